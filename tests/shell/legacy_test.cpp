/*
 * Tests the path from the earlier game's script files to typed settings. read_legacy_texts fetches
 * the files and decodes them to UTF-8, parse_legacy_script_vars cuts a text into lines and types
 * each value, and map_legacy_key turns each script name into a dotted key or rejects it. The name
 * table is checked against legacy_generic_key, so a row either agrees with the generic rule or
 * stands in the list of overrides here. The end-to-end test runs fetching, parsing and mapping
 * together on fixture bytes, while the others feed one stage at a time.
 */
#include "shell/legacy.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"
#include "support/legacy_prefs.h"
#include "support/memory_user_files.h"

namespace kr::shell {

// Readable failure messages; kept to this file so no other test program sees
// them.
static void PrintTo(const SettingValue& value, std::ostream* os);
static void PrintTo(const Vars& vars, std::ostream* os);

namespace {

using Text = SettingValue::Text;
using Int = SettingValue::Int;
using Float = SettingValue::Float;

// The kind is named along with the value because Int 60, Float 60 and Text "60" are different
// settings that would otherwise print almost alike. Nine significant digits are enough to tell two
// different floats apart.
std::string describe(const SettingValue& value) {
    if (const auto* t = std::get_if<Text>(&value.v)) {
        return "Text \"" + t->value + "\"";
    }
    if (const auto* i = std::get_if<Int>(&value.v)) {
        return "Int " + std::to_string(i->value);
    }
    return "Float " + platform::format_number_g(std::get<Float>(value.v).value, 9);
}

std::string describe(const Vars& vars) {
    std::string out;
    for (const SettingEntry& e : vars.entries) {
        out += e.key + " = " + describe(e.value) + "\n";
    }
    return out;
}

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type. That
// lookup does not see into an unnamed namespace, so the function has to sit in kr::shell itself,
// with static keeping it local.
static void PrintTo(const SettingValue& value, std::ostream* os) {
    *os << describe(value);
}
static void PrintTo(const Vars& vars, std::ostream* os) {
    *os << describe(vars);
}

namespace {

// --- The name table ----------------------------------------------------------

// The rows whose key the generic rule would spell differently.
constexpr std::string_view kOverrides[] = {
    "$pref::Audio::channelVolume2",
    "$pref::Audio::channelVolume4",
    "$pref::ChatHudLength",
    "$pref::Client::parentalLock",
    "$pref::Hud::scale",
    "$pref::HudMessageLogSize",
    "$pref::Master0",
    "$pref::OpenGL::anisotropy",
    "$pref::OpenGL::force16BitTexture",
    "$pref::playCount",
    "$pref::Player::tankSelection",
    "$pref::Tank::autoTurn",
    "$pref::TS::skipRenderDLs",
    "$pref::Unix::OpenALFrequency",
    "$pref::Video::allowD3D",
    "$pref::Video::allowOpenGL",
    "$pref::Video::preferOpenGL",
    "$pref::visibleDistanceMod",
};

// The comparison is exact, including letter case, so an entry of kOverrides must be spelled just
// as its table row is. A differently spelled entry would send that row to the branch that expects
// agreement with the generic rule.
bool is_override(std::string_view name) {
    for (const std::string_view o : kOverrides) {
        if (o == name) {
            return true;
        }
    }
    return false;
}

TEST(LegacyKeyTable, Holds114RowsInStrictlyAscendingOrderIgnoringCase) {
    const auto table = legacy_key_table();
    ASSERT_EQ(table.size(), 114u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_TRUE(table[i].name.starts_with('$'));
        EXPECT_FALSE(table[i].key.empty());
        if (i > 0) {
            // Strictly less, not less or equal: two rows that differ only in letter case would
            // compare equal, and one script name would then have two rows.
            EXPECT_TRUE(compare_ignore_ascii_case(table[i - 1].name, table[i].name) < 0)
                << "after " << table[i - 1].name;
        }
    }
}

// Works in both directions. A plain row must get its key from the generic rule, and an override
// must differ from it, so an override that has become needless fails too. The two counts add up to
// the 114 rows; an entry of kOverrides that matches no row shows up as fewer than 18 overrides.
TEST(LegacyKeyTable, RowsOutsideTheOverridesAgreeWithTheGenericRule) {
    std::size_t agreeing = 0;
    std::size_t overrides = 0;
    for (const LegacyKeyRow& row : legacy_key_table()) {
        SCOPED_TRACE(row.name);
        const auto generic = legacy_generic_key(row.name);
        if (is_override(row.name)) {
            ++overrides;
            EXPECT_NE(generic, std::optional<std::string>(row.key));
        } else {
            ++agreeing;
            EXPECT_EQ(generic, std::optional<std::string>(row.key));
        }
    }
    EXPECT_EQ(overrides, 18u);
    EXPECT_EQ(agreeing, 96u);
}

TEST(LegacyKeyTable, EveryRowMapsToItsKeyInAnyLetterCase) {
    for (const LegacyKeyRow& row : legacy_key_table()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(map_legacy_key(row.name), std::optional<std::string>(row.key));
        // Lowering the name removes the capitals that mark word breaks, so the generic rule alone
        // could not find ao_strength in aostrength; the match has to come from the table.
        EXPECT_EQ(map_legacy_key(to_ascii_lower(row.name)), std::optional<std::string>(row.key));
    }
}

// A section name that the table leaves unchanged becomes the first part of the key as it is. The
// branches compare with lower-case names, so the two renamed rows must be stored in lower case.
TEST(LegacyKeyTable, SectionTableRenamesOnlyTheTwoSections) {
    const auto sections = legacy_section_table();
    ASSERT_EQ(sections.size(), 19u);
    for (const LegacySection& s : sections) {
        SCOPED_TRACE(s.name);
        if (s.name == "ts") {
            EXPECT_EQ(s.key_section, "shapes");
        } else if (s.name == "scenelighting") {
            EXPECT_EQ(s.key_section, "lighting");
        } else {
            EXPECT_EQ(s.key_section, s.name);
        }
    }
}

// --- map_legacy_key -------------------------------------------------------------

TEST(MapLegacyKey, TakesTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
    };
    // Order matters where several rules fit. channelVolume2 also has the form of a numbered name,
    // yet the table gives audio.sound_volume; channelVolume7 has no such row and becomes
    // audio.channel_volume.7. Bot3a fails the digits-only rule and falls through to the generic
    // one, giving server.bot3a. There an unknown section moves into the name under misc, so
    // Foo::barBaz becomes misc.foo_bar_baz. Brackets pass in a copied rest but make a generic name
    // invalid, as do empty parts, spaces and non-ASCII letters.
    const Case cases[] = {
        // The table, in any letter case.
        {"$pref::Graphics::aoStrength", "graphics.ao_strength"},
        {"$PREF::GRAPHICS::AOSTRENGTH", "graphics.ao_strength"},
        {"$pref::Net::LagThreshold", "net.lag_threshold"},
        {"$pref::OpenGL::disableARBTextureCompression", "opengl.disable_arb_texture_compression"},
        {"$pref::Audio::channelVolume2", "audio.sound_volume"},
        {"$pref::Audio::channelVolume4", "audio.music_volume"},
        // Copy-rest prefixes keep the rest exactly as written.
        {"$playerList::name[0]", "players.name[0]"},
        {"$PLAYERLIST::Count", "players.Count"},
        {"$solohi::name0", "hiscores.name0"},
        {"$krProgress::reached[1, 2]", "progress.reached[1, 2]"},
        {"$playerList::", std::nullopt},
        {"$solohi::", std::nullopt},
        {"$krProgress::", std::nullopt},
        // Numbered prefixes take digits and nothing else.
        {"$pref::Server::Bot3", "server.bot.3"},
        {"$pref::server::botname3", "server.bot_name.3"},
        {"$pref::Server::BotTeam12", "server.bot_team.12"},
        {"$pref::Audio::channelVolume7", "audio.channel_volume.7"},
        {"$pref::Server::BotName", "server.bot_name"},
        {"$pref::Server::BotX", "server.bot_x"},
        {"$pref::Server::Bot3a", "server.bot3a"},
        {"$pref::Audio::channelVolume", "audio.channel_volume"},
        // The generic rule.
        {"$pref::Foo::barBaz", "misc.foo_bar_baz"},
        {"$pref::someFlag", "misc.some_flag"},
        {"$pref::TS::newThing", "shapes.new_thing"},
        {"$pref::SceneLighting::bakeTime", "lighting.bake_time"},
        {"$pref::Hud::opacity", "hud.opacity"},
        {"$pref::Video::a::bC", "video.a_b_c"},
        {"$pref::Foo::x::ABCName", "misc.foo_x_abc_name"},
        {"$pref::Net::x-y", std::nullopt},
        {"$pref::A::::B", std::nullopt},
        {"$pref::Net::", std::nullopt},
        {"$pref::", std::nullopt},
        {"$pref::Video::res[0]", std::nullopt},
        {"$pref::Player::Name ", std::nullopt},
        {"$pref::Player::N\xC3\xA9", std::nullopt},
        // Names outside the preferences.
        {"$Server::Status", std::nullopt},
        {"$missionName", std::nullopt},
        {"pref::Player::Name", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_legacy_key(c.name), c.key);
    }
}

// --- parse_legacy_script_vars ---------------------------------------------------

TEST(ParseLegacyScriptVars, TypesEachValueByItsForm) {
    struct Case {
        const char* line;
        const char* key;  // nullptr: the line is skipped
        SettingValue value;
    };
    // A whole number outside the 32-bit range becomes a Float instead of wrapping: 2147483647 is
    // still an Int, 2147483648 is not. Number-like scraps are read as far as they go, so "-" and
    // "e" give 0, "3e" gives 3 and "1.2.3" gives 1.2, while 0x3C stays a Text. Semicolons are cut
    // only at the end of the line, which is why "60; // cap" survives whole. A quoted text ends at
    // its first unescaped quote, dropping what follows, or at the end of the line.
    const Case cases[] = {
        {"$pref::Player::Name = \"Bob\";", "player.name", Text{"Bob"}},
        {"   $pref::Player::Name = \"Bob\";\r\n", "player.name", Text{"Bob"}},
        {"$pref::Player::Name=\"Bob\"", "player.name", Text{"Bob"}},
        {"$ pref::Player::Name  = \"Bob\";", "player.name", Text{"Bob"}},
        {"$pref::Video::maxFps = 60;", "video.max_fps", Int{60}},
        {"$pref::Video::maxFps = +7;", "video.max_fps", Int{7}},
        {"$pref::Video::maxFps = -2147483648;", "video.max_fps",
         Int{std::numeric_limits<std::int32_t>::min()}},
        {"$pref::Video::maxFps = 2147483647;", "video.max_fps",
         Int{std::numeric_limits<std::int32_t>::max()}},
        {"$pref::Video::maxFps = 2147483648;", "video.max_fps", Float{2147483648.0f}},
        {"$pref::Video::maxFps = -2147483649;", "video.max_fps", Float{-2147483648.0f}},
        {"$pref::Video::maxFps = 99999999999999999999;", "video.max_fps", Float{1e20f}},
        {"$pref::Video::maxFps = 60 ;;;", "video.max_fps", Int{60}},
        {"$pref::Graphics::bloom = 0.7;", "graphics.bloom", Float{0.7f}},
        {"$pref::Graphics::bloom = -;", "graphics.bloom", Float{0.0f}},
        {"$pref::Graphics::bloom = e;", "graphics.bloom", Float{0.0f}},
        {"$pref::Graphics::bloom = 3e;", "graphics.bloom", Float{3.0f}},
        {"$pref::Graphics::bloom = 1.5e-1;", "graphics.bloom", Float{0.15f}},
        {"$pref::Graphics::bloom = 1.2.3;", "graphics.bloom", Float{1.2f}},
        {"$pref::Video::resolution = 800 600 32;", "video.resolution", Text{"800 600 32"}},
        {"$pref::Net::PortMapping = true;", "net.port_mapping", Text{"true"}},
        {"$pref::Video::maxFps = 0x3C;", "video.max_fps", Text{"0x3C"}},
        {"$pref::Net::PortMapping = \"a\\n\";", "net.port_mapping", Text{"a\n"}},
        // Unquoted texts are kept as written: no escapes, a comment stays.
        {"$pref::Net::MasterServer = a\\tb;", "net.master_server", Text{"a\\tb"}},
        {"$pref::Video::maxFps = 60; // cap", "video.max_fps", Text{"60; // cap"}},
        // Quotes and escapes.
        {"$pref::Player::Name = \"say \\\"hi\\\" now\" + 1;", "player.name",
         Text{"say \"hi\" now"}},
        {"$pref::Player::Name = \"back\\\\\";", "player.name", Text{"back\\"}},
        {"$pref::Player::Name = \"open \\x41", "player.name", Text{"open A"}},
        {"$pref::Player::Name = \"open \\\"", "player.name", Text{"open \""}},
        {"$pref::Player::Name = \"\";", "player.name", Text{""}},
        {"$pref::Player::Name = ;", "player.name", Text{""}},
        {"$pref::Player::Name =", "player.name", Text{""}},
        {"$pref::Player::Name = \" keep \";", "player.name", Text{" keep "}},
        // A no-break space (Latin-1 A0) is white space at the ends.
        {"$pref::Video::maxFps = 60\xC2\xA0;\xC2\xA0", "video.max_fps", Int{60}},
        // Skipped lines.
        {"$pref::Player::Name", nullptr, {}},
        {"// $pref::Player::Name = \"x\";", nullptr, {}},
        {"echo(\"$pref::Player::Name = 1\");", nullptr, {}},
        {"$Server::Status = \"x\";", nullptr, {}},
        {"$pref::Video::res[0] = 1;", nullptr, {}},
        {"", nullptr, {}},
        {"   \t ", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Vars vars = parse_legacy_script_vars(c.line);
        // A skipped line must leave no entry at all, not one with an empty value; an empty value
        // is itself valid, as in the case with nothing after the equals sign.
        if (c.key == nullptr) {
            EXPECT_EQ(vars, Vars{});
            continue;
        }
        // Asserted rather than expected because entries[0] is read next; the message lists what
        // the parser did produce.
        ASSERT_EQ(vars.entries.size(), 1u) << describe(vars);
        EXPECT_EQ(vars.entries[0].key, c.key);
        EXPECT_EQ(vars.entries[0].value, c.value);
    }
}

// Keys are matched ignoring case even where the rest is copied as written. Alone, the third line
// would give players.NAME0; here it finds players.Name0 from the first line and changes only its
// value, so both the spelling and the position of the first line stay.
TEST(ParseLegacyScriptVars, LaterLineReplacesTheValueUnderTheFirstSpelling) {
    const Vars vars = parse_legacy_script_vars(
        "$playerList::Name0 = \"a\";\n"
        "$pref::Video::maxFps = 60;\n"
        "$PLAYERLIST::NAME0 = \"b\";\n"
        "$PREF::video::MAXFPS = 75;\n");
    const Vars expected{{
        {"players.Name0", Text{"b"}},
        {"video.max_fps", Int{75}},
    }};
    EXPECT_EQ(vars, expected);
}

TEST(ParseLegacyScriptVars, CutsLinesAtLfWithOrWithoutCr) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t entries;
    };
    // An expected count of 0 for the line ends shows that empty lines add no entries, and the last
    // line counts without its LF.
    const Case cases[] = {
        {"empty", "", 0},
        {"only line ends", "\n\r\n\n", 0},
        {"lf", "$pref::A = 1;\n$pref::B = 2;\n", 2},
        {"crlf", "$pref::A = 1;\r\n$pref::B = 2;\r\n", 2},
        {"last line without lf", "$pref::A = 1;\n$pref::B = 2", 2},
        // A bare CR does not end a line: what follows belongs to the value.
        {"bare cr", "$pref::A = 1;\r$pref::B = 2;", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_legacy_script_vars(c.text).entries.size(), c.entries);
    }
    // The unquoted y is the telling value: with CR LF line ends, a CR left on the line would end
    // up in its text. In the quoted x it would fall after the closing quote and be dropped anyway.
    const Vars crlf = parse_legacy_script_vars("$pref::A = \"x\"\r\n$pref::B = y\r\n");
    const Vars expected{{{"misc.a", Text{"x"}}, {"misc.b", Text{"y"}}}};
    EXPECT_EQ(crlf, expected);
}

// --- The earlier game's prefs files, end to end -------------------------------

const std::vector<std::string> kPrefsFiles = {"game/client/prefs.cs", "game/server/prefs.cs"};

TEST(LegacyPrefsFiles, ClientAndServerScriptsGiveTheirKeysInOrder) {
    test::MemoryUserFiles files;
    files.put("game/client/prefs.cs", test::legacy_client_prefs_bytes());
    // The earlier game's folders are found in any letter case.
    files.put("Game/Server/Prefs.cs", test::legacy_server_prefs_bytes());

    const auto texts = read_legacy_texts(kPrefsFiles, files);
    ASSERT_EQ(texts.size(), 2u);
    // Both texts are dereferenced below, so a file that was not found has to stop the test here.
    ASSERT_TRUE(texts[0] && texts[1]);
    // The names come back as they were asked for, in lower case, although the server file is
    // stored as Game/Server/Prefs.cs.
    EXPECT_EQ(names_of_found_files(kPrefsFiles, texts), kPrefsFiles);

    const Vars client = parse_legacy_script_vars(*texts[0]);
    // The first text is split into two literals because a hex escape takes in every hex digit that
    // follows: "\x04A" would be read as a single escape instead of the byte 04 and the letter A.
    // The accented letter is expected as UTF-8, C3 A9.
    const Vars expected_client{{
        {"player.name", Text{"Ren\xC3\xA9 \"Ace\" \x04"
                             "A"}},
        {"video.max_fps", Int{75}},
        {"graphics.bloom", Float{0.7f}},
        {"video.resolution", Text{"800 600 32"}},
        {"net.port_mapping", Text{"true"}},
        {"audio.sound_volume", Text{"0.8"}},
        {"audio.channel_volume.3", Float{0.5f}},
        {"player.tank", Int{2}},
        {"video.window_mode", Text{""}},
        {"input.mouse_sensitivity", Float{-0.15f}},
    }};
    EXPECT_EQ(client, expected_client);

    const Vars server = parse_legacy_script_vars(*texts[1]);
    const Vars expected_server{{
        {"server.name", Text{"Caf\xC3\xA9 LAN"}},
        {"server.port", Int{28000}},
        {"server.password", Text{""}},
        {"server.bot_name.0", Text{"Sarge"}},
        {"server.bot.0", Text{"Heavy"}},
        {"server.bot_team.0", Int{1}},
        {"server.map_rotation", Text{"Desert\tCanyon"}},
        {"server.max_players", Int{16}},
    }};
    EXPECT_EQ(server, expected_server);
}

// --- Fetching the files ---------------------------------------------------------

TEST(ReadLegacyTexts, DecodesLatin1AndLeavesMissingFilesEmpty) {
    test::MemoryUserFiles files;
    // The length is given because the bytes include a NUL, at which a plain C string would end.
    // Byte E9 decodes to C3 A9 and 80 to C2 80, while 00 and z stay single, so four bytes become
    // six. Byte 80 maps to U+0080, as Latin-1 has it, and not to a printable sign as in
    // Windows-1252.
    files.put("game/client/players.cs", std::string("\xE9\x80\x00z", 4));
    files.put("game/client/hiscores.cs", "x");
    // The file has contents but cannot be read, and must give the same empty result as
    // progress.cs, which was not put there.
    files.put_unreadable("game/client/hiscores.cs");
    const std::vector<std::string> names = {"game/client/players.cs", "game/client/progress.cs",
                                            "game/client/hiscores.cs"};

    const auto texts = read_legacy_texts(names, files);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::optional<std::string>(std::string("\xC3\xA9\xC2\x80\x00z", 6)));
    EXPECT_EQ(texts[1], std::nullopt);
    EXPECT_EQ(texts[2], std::nullopt);
    // One read per name, in the order given: a missing file does not stop the ones after it. The
    // log is compared before the next line fetches the same names again.
    EXPECT_EQ(files.reads(), names);
    EXPECT_EQ(read_legacy_candidates(files, names), texts);
}

TEST(NamesOfFoundFiles, GivesOnlyTheNamesWhoseTextWasFound) {
    test::MemoryUserFiles files;
    files.put("game/server/prefs.cs", "$Pref::Server::Port = 1;\n");
    const auto texts = read_legacy_texts(kPrefsFiles, files);
    EXPECT_EQ(names_of_found_files(kPrefsFiles, texts),
              std::vector<std::string>{"game/server/prefs.cs"});

    // Names and texts pair by position as far as the shorter list goes, and
    // the count limits the names looked at.
    const std::vector<std::string> names = {"a", "b", "c"};
    // The first text is empty but present. Being found depends on the optional holding a value,
    // not on its length, so "a" is reported and "b" is not.
    const std::vector<std::optional<std::string>> found = {"", std::nullopt, "z"};
    EXPECT_EQ(names_of_found_files(names, found), (std::vector<std::string>{"a", "c"}));
    // With two names and three texts, the third text has no name to go with it and is passed over;
    // the next line has the opposite case, a third name without a text.
    EXPECT_EQ(names_of_found_files({"a", "b"}, found), std::vector<std::string>{"a"});
    EXPECT_EQ(names_of_found_files(names, {"", std::nullopt}), std::vector<std::string>{"a"});
    // A count of 2 stops before "c" although its text was found. A count of 9 is past the end of
    // both lists and acts as if it were 3.
    EXPECT_EQ(found_legacy_sources(names, found, 2), std::vector<std::string>{"a"});
    EXPECT_EQ(found_legacy_sources(names, found, 0), std::vector<std::string>{});
    EXPECT_EQ(found_legacy_sources(names, found, 9), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace kr::shell
