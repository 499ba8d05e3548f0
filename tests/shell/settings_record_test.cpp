/*
 * Checks how the settings record is read from and written to its text notation. Text goes through
 * load_settings_file to a record or to an error with its position, and a record goes through
 * save_settings_text, or through write_record for the bare writer output. The reading tests fix
 * which spellings are accepted and the exact wording of refusals; the writing tests fix the layout
 * byte for byte and then read the result back. The last test ties the file's header line to the
 * documentation page it cites.
 */
#include "shell/settings_record.h"
#include "ron/error.h"
#include "shell/user_file_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

// With this declaration in front, an optional field takes a bare value, name: "Ann"; without it
// the value has to be written Some("Ann").
constexpr const char* kImplicitSome = "#![enable(implicit_some)]\r\n";

Settings read_ok(const std::string& text) {
    auto settings = load_settings_file(text);
    EXPECT_TRUE(settings.ok()) << settings.error();
    // EXPECT_TRUE records a failure but does not stop the test, so a default record is returned
    // instead of dereferencing an error.
    return settings.ok() ? *settings : Settings{};
}

std::string read_error(const std::string& text) {
    auto settings = load_settings_file(text);
    // The marker "(read)" makes a text that was wrongly accepted show up as a plain mismatch with
    // the expected error.
    return settings.ok() ? "(read)" : settings.error();
}

// The record as the writer lays it out, declaration line included.
std::string write_record(const Settings& settings) {
    // Gives the text without the header comment and the final line break that save_settings_text
    // adds.
    ron::Writer w(ron::user_file_config());
    const Status st = write_settings_struct(settings, w);
    EXPECT_TRUE(st.ok()) << st.error();
    auto text = w.finish();
    return text.ok() ? *text : "(failed: " + text.error() + ")";
}

std::uint32_t bits_of(float f) {
    std::uint32_t bits = 0;
    // Copies the bits because == cannot tell -0.0 from 0.0 and is false for NaN compared with
    // itself.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// --- Reading

TEST(SettingsRecord, ReadsEmptyRecordsAsEverythingUnset) {
    // The struct name may be left out, comments and blanks may stand anywhere between tokens, and
    // a section present but empty equals one left out.
    for (const char* text : {"Settings()", "()", "  // head\n( /* none */ )\r\n// tail",
                             "#![enable(implicit_some)]\r\n// Korvel settings.\nSettings()\n",
                             "Settings(player: (), video: VideoSettings(), bots: [], other: {})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_ok(text), Settings{});
    }
}

TEST(SettingsRecord, ReadsEveryKindOfField) {
    // Mixes named and unnamed structs and trailing commas, and puts tank, play_count and port at
    // the top of their ranges. The anisotropy value 16 has no decimal point but still reads into a
    // float field.
    const Settings s =
        read_ok(std::string(kImplicitSome) +
                "// Korvel settings (keys: docs/layout.md \u00a7 Settings).\n"
                "Settings(\n"
                "  player: PlayerSettings(name: \"Ann\", tank: 255, unlock_baby_boss: "
                "true, play_count: 4294967295),\n"
                "  video: (resolution: Resolution(1280, 720, 32), sim_resolution: "
                "(800, 600, 16,), max_fps: -1, render_scale: 0.75, anisotropy: 16),\n"
                "  net: (recent_servers: [], default_masters_added: \"a,b\"),\n"
                "  server: (name: \"Box\", port: 65535, display_on_master: \"Always\", "
                "map_rotation: [\"m1\", \"m2\",]),\n"
                ")\n");
    EXPECT_EQ(s.player.name, "Ann");
    EXPECT_EQ(s.player.tank, 255);
    EXPECT_EQ(s.player.unlock_baby_boss, true);
    EXPECT_EQ(s.player.play_count, 4294967295u);
    // A field left out stays unset even when its section is present.
    EXPECT_FALSE(s.player.team);
    EXPECT_EQ(s.video.resolution, (Resolution{1280, 720, 32}));
    EXPECT_EQ(s.video.sim_resolution, (Resolution{800, 600, 16}));
    EXPECT_FALSE(s.video.shell_resolution);
    EXPECT_EQ(s.video.max_fps, -1);
    EXPECT_EQ(s.video.render_scale, 0.75f);
    EXPECT_EQ(s.video.anisotropy, 16.0f);
    // Set to no servers, which is not the same as leaving it out.
    EXPECT_EQ(s.net.recent_servers, TextList{});
    EXPECT_EQ(s.net.default_masters_added, "a,b");
    EXPECT_FALSE(s.net.port_mapping);
    EXPECT_EQ(s.server.name, "Box");
    EXPECT_EQ(s.server.port, 65535);
    EXPECT_EQ(s.server.display_on_master, "Always");
    EXPECT_EQ(s.server.map_rotation, (TextList{"m1", "m2"}));
    EXPECT_EQ(s.graphics, GraphicsSettings{});
    EXPECT_TRUE(s.bots.empty());
    EXPECT_TRUE(s.other.empty());
}

TEST(SettingsRecord, ReadsOptionalFormsAndSkipsUndeclaredFields) {
    struct Case {
        const char* text;
        // An empty optional in these three members means the field must stay unset.
        std::optional<std::string> name;
        std::optional<std::uint8_t> tank;
        std::optional<std::string> team;
    };
    const Case kCases[] = {
        {"(player: (name: Some(\"Ann\")))", "Ann", {}, {}},
        {"(player: (name: Some ( \"Ann\" , )))", "Ann", {}, {}},
        {"(player: (name: None))", {}, {}, {}},
        {"#![enable(implicit_some)] (player: (name: \"Ann\"))", "Ann", {}, {}},
        {"#![enable(implicit_some)] (player: (name: Some(\"Ann\")))", "Ann", {}, {}},
        // Names match exactly: `Name` is some other field.
        {"#![enable(implicit_some)] (player: (Name: \"x\", name: \"Ann\"))", "Ann", {}, {}},
        {"#![enable(implicit_some)] (player: (junk: [Foo(a: {\"k\": [(1, 'c')]})], tank: 3))",
         {},
         3,
         {}},
        {"#![enable(implicit_some)] (extra: Outer(inner: Inner(deep: [[], {}])), player: "
         "(team: \"red\"))",
         {},
         {},
         "red"},
        // An undeclared field's value is read in whatever shape it has: a
        // number behind a bare `Some`, an integer past 64 bits.
        {"#![enable(implicit_some)] (player: (junk: Some-1, more: Some+1, last: Some.5, name: "
         "\"Ann\"))",
         "Ann",
         {},
         {}},
        {"#![enable(implicit_some)] (junk: 18446744073709551616, player: (tank: 3, big: "
         "[-99999999999999999999]))",
         {},
         3,
         {}},
        // The same field name in another record is no duplicate.
        {"#![enable(implicit_some)] (player: (name: \"A\"), server: (name: \"B\"))", "A", {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Undeclared fields such as junk must be skipped without an error and without leaving a
        // trace in the record.
        const Settings s = read_ok(c.text);
        PlayerSettings player;
        player.name = c.name;
        player.tank = c.tank;
        player.team = c.team;
        EXPECT_EQ(s.player, player);
        // Everything outside the player section has to equal the default. The server name is
        // cleared too, because the last case sets it to show that `name` may occur in two records.
        Settings rest = s;
        rest.player = {};
        rest.server.name.reset();
        EXPECT_EQ(rest, Settings{});
    }
}

TEST(SettingsRecord, KeepsBotSlotsInPlaceEvenWhenEmpty) {
    // BotSlot() takes index 0, so Bob stays at index 1. The text notation can hold an empty slot
    // in the middle of a list, which the flat store keys cannot.
    const Settings s = read_ok(
        "#![enable(implicit_some)] (bots: [BotSlot(), (name: \"Bob\"), (tank: "
        "\"GoldHeavyTank\", team: \"blue\",),])");
    ASSERT_EQ(s.bots.size(), 3u);
    EXPECT_EQ(s.bots[0], BotSlot{});
    EXPECT_EQ(s.bots[1], (BotSlot{std::nullopt, "Bob", std::nullopt}));
    EXPECT_EQ(s.bots[2], (BotSlot{"GoldHeavyTank", std::nullopt, "blue"}));
}

TEST(SettingsRecord, RefusesWhatTheRecordDoesNotAllow) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Positions are line:column, counted from 1, with the end column not included: in the tank
    // case 256 fills columns 43 to 45, giving 1:43-1:46. When an opening bracket is missing, the
    // span covers the character before the value, so "(player: 5)" reports the blank at column 9
    // and not the 5 at column 10. An empty text has no span, just 1:1.
    const Case kCases[] = {
        {"", "1:1: Expected opening `(` for struct Settings"},
        {"// only a comment\n", "1:1-2:1: Expected opening `(` for struct Settings"},
        {"Setting()", "1:1-1:8: Expected struct Settings but found `Setting`"},
        {"(player: None)", "1:10-1:14: Expected struct PlayerSettings but found `None`"},
        {"(player: Some((name: None)))",
         "1:10-1:14: Expected struct PlayerSettings but found `Some`"},
        {"(player: 5)", "1:9-1:10: Expected opening `(` for struct PlayerSettings"},
        {"(video: PlayerSettings())",
         "1:9-1:23: Expected struct VideoSettings but found `PlayerSettings`"},
        {"(player: (), player: ())",
         "1:14-1:20: Unexpected duplicate field named `player` in `Settings`"},
        {"(player: (name: None, name: Some(\"x\")))",
         "1:23-1:27: Unexpected duplicate field named `name` in `PlayerSettings`"},
        {"(bots: [(name: None, name: None)])",
         "1:22-1:26: Unexpected duplicate field named `name` in `BotSlot`"},
        {"(player: (name: \"Ann\"))", "1:16-1:17: Expected option"},
        {"#![enable(implicit_some)] (player: (tank: 256))", "1:43-1:46: Integer is out of bounds"},
        {"#![enable(implicit_some)] (server: (port: 65536))",
         "1:43-1:48: Integer is out of bounds"},
        {"#![enable(implicit_some)] (host: (minutes: -1))", "1:44-1:46: Integer is out of bounds"},
        {"#![enable(implicit_some)] (player: (play_count: -1))",
         "1:49-1:51: Integer is out of bounds"},
        {"#![enable(implicit_some)] (video: (max_fps: 2147483648))",
         "1:45-1:55: Integer is out of bounds"},
        {"#![enable(implicit_some)] (player: (tank: 1.5))", "1:43-1:46: Expected integer"},
        {"#![enable(implicit_some)] (graphics: (hdr: 1))", "1:43-1:44: Expected boolean"},
        {"#![enable(implicit_some)] (graphics: (bloom: \"1\"))", "1:45-1:46: Expected float"},
        {"#![enable(implicit_some)] (player: (name: 5))", "1:42-1:43: Expected string"},
        {"#![enable(implicit_some)] (server: (display_on_master: true))",
         "1:55-1:56: Expected string"},
        {"#![enable(implicit_some)] (video: (resolution: Resolution(1280, 720)))",
         "1:65-1:68: Expected tuple struct Resolution with 3 elements but found 2 elements "
         "instead"},
        {"#![enable(implicit_some)] (video: (resolution: ()))",
         "1:48-1:49: Expected tuple struct Resolution with 3 elements but found zero elements "
         "instead"},
        {"#![enable(implicit_some)] (video: (resolution: (1, 2, 3, 4)))",
         "1:57-1:58: Expected closing `)`"},
        {"#![enable(implicit_some)] (video: (resolution: Res(1, 2, 3)))",
         "1:48-1:51: Expected struct Resolution but found `Res`"},
        {"#![enable(implicit_some)] (video: (resolution: (1, 2, -3)))",
         "1:55-1:57: Integer is out of bounds"},
        {"#![enable(implicit_some)] (net: (recent_servers: \"a\"))",
         "1:49-1:50: Expected opening `[`"},
        {"#![enable(implicit_some)] (net: (recent_servers: [1]))", "1:50-1:51: Expected string"},
        {"(bots: None)", "1:7-1:8: Expected opening `[`"},
        {"(bots: [5])", "1:8-1:9: Expected opening `(` for struct BotSlot"},
        {"(other: None)", "1:8-1:9: Expected opening `{`"},
        {"(other: {5: 1})", "1:9-1:10: Expected string"},
        {"() ()", "1:3-1:4: Non-whitespace trailing characters"},
        {"() // fine\nx", "1:3-2:1: Non-whitespace trailing characters"},
        {"(player: (name: Some(\"x\"))", "1:26-1:27: Expected comma"},
        // Undeclared or not, a value has the notation's shapes only.
        {"(junk: Some(1, 2))", "1:15-1:16: Expected closing `)`"},
        {"(junk: None(1))", "1:8-1:12: Expected comma"},
        {"(player: (junk: true(x: 1)))", "1:17-1:21: Expected comma"},
        // A declared field past its width still fails, however wide the integer.
        {"#![enable(implicit_some)] (player: (play_count: 18446744073709551616))",
         "1:49-1:69: Integer is out of bounds"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Whole messages are compared, so a change in wording or position fails here.
        EXPECT_EQ(read_error(c.text), c.error);
    }
}

TEST(SettingsRecord, NamesEveryExpectedRecordAsStructAndItsName) {
    const std::pair<const char*, const char*> kSections[] = {
        {"player", "PlayerSettings"},     {"video", "VideoSettings"},
        {"graphics", "GraphicsSettings"}, {"audio", "AudioSettings"},
        {"input", "InputSettings"},       {"host", "HostSettings"},
        {"net", "NetSettings"},           {"server", "ServerSettings"},
        {"mods", "ModsSettings"},
    };
    for (const auto& [field, record] : kSections) {
        SCOPED_TRACE(field);
        // The column of the blank after the field's colon.
        const std::size_t blank = std::string_view(field).size() + 3;
        const auto span = [&](std::size_t from, std::size_t to) {
            return "1:" + std::to_string(from) + "-1:" + std::to_string(to) + ": ";
        };
        // The wrong name has five letters and starts right after the blank, hence blank + 1 to
        // blank + 6. For player that is 10 to 15.
        EXPECT_EQ(read_error("(" + std::string(field) + ": Other())"),
                  span(blank + 1, blank + 6) + "Expected struct " + record + " but found `Other`");
        // With no parenthesis to read, the span is the blank itself.
        EXPECT_EQ(read_error("(" + std::string(field) + ": [])"),
                  span(blank, blank + 1) + "Expected opening `(` for struct " + record);
    }
    // This declaration makes the struct name compulsory, so the unnamed form accepted elsewhere is
    // refused here.
    EXPECT_EQ(read_error("#![enable(explicit_struct_names)] ()"),
              "1:34-1:35: Expected the explicit struct name Settings, but none was found");
}

TEST(SettingsRecord, RefusesNestingDeeperThan128Levels) {
    // The first square bracket stands at column 8, so the reported column 134 is the 127th of
    // them, or the 128th level with the outer parenthesis counted.
    const std::string deep = "(junk: " + std::string(200, '[') + std::string(200, ']') + ")";
    // Where the file nests too deeply, in the notation's own words.
    EXPECT_EQ(read_error(deep), "1:134-1:135: " + std::string(ron::kRecursionLimitText));
    // A hundred levels pass, even under an undeclared field whose value is dropped.
    const std::string fits = "(junk: " + std::string(100, '[') + std::string(100, ']') + ")";
    EXPECT_EQ(read_ok(fits), Settings{});
}

TEST(SettingsRecord, OtherValuesTakeTheFirstFormThatFits) {
    struct Case {
        std::string value;
        PrefValue expected;
    };
    // Int is tried first, then Float, then Text. 2147483647 is the largest Int, so 2147483648
    // becomes a Float, and 5.0 is a Float because of its point. A quoted number stays Text. Near
    // 2^64 floats lie 2^41 apart, so 2^64 + 2^40 is a tie and one more must round up to
    // 0x1.000002p64. Ten to the 40th exceeds the float range and gives infinity. The octal case is
    // 8^22 = 2^66.
    const Case kCases[] = {
        {"5", PrefValue::Int{5}},
        {"-2147483648", PrefValue::Int{std::numeric_limits<std::int32_t>::min()}},
        {"2147483648", PrefValue::Float{2147483648.0f}},
        {"3000000000", PrefValue::Float{3000000000.0f}},
        {"5.0", PrefValue::Float{5.0f}},
        {"5.5", PrefValue::Float{5.5f}},
        {"1e3", PrefValue::Float{1000.0f}},
        {"-inf", PrefValue::Float{-std::numeric_limits<float>::infinity()}},
        // Integers past 64 bits, or past the i64 range when negative, are numbers too.
        {"18446744073709551615", PrefValue::Float{0x1p64f}},
        {"-9223372036854775809", PrefValue::Float{-0x1p63f}},
        {"18446744073709551616", PrefValue::Float{0x1p64f}},
        {"-18446744073709551616", PrefValue::Float{-0x1p64f}},
        {"1000000000000000000000000000000", PrefValue::Float{1e30f}},
        {"+1_000_000_000_000_000_000_000_000_000_000", PrefValue::Float{1e30f}},
        // 2^64 + 2^40 + 1: through a double the +1 is lost and the tie rounds down.
        {"18446745173221179393", PrefValue::Float{0x1.000002p64f}},
        {"0x1_0000_0000_0000_0000", PrefValue::Float{0x1p64f}},
        {"0o1_0000000000_0000000000_00", PrefValue::Float{0x1p66f}},
        {"-0b11_0000000000_0000000000_0000000000_0000000000_0000000000_0000000000_0000",
         PrefValue::Float{-0x1.8p65f}},
        {"1" + std::string(40, '0'), PrefValue::Float{std::numeric_limits<float>::infinity()}},
        // Rounded once, from the text: through a double this would be 1.0000001.
        {"1.00000005960464477539062500001", PrefValue::Float{1.00000011920928955078125f}},
        {"\"5\"", PrefValue::Text{"5"}},
        {"\"060\"", PrefValue::Text{"060"}},
        {"\"0.750\"", PrefValue::Text{"0.750"}},
        {"r#\"raw\"#", PrefValue::Text{"raw"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        const Settings s = read_ok("(other: {\"k\": " + c.value + "})");
        ASSERT_EQ(s.other.size(), 1u);
        EXPECT_EQ(s.other.at("k"), c.expected);
    }
    // NaN is unequal to itself, so it cannot sit in the table above and is checked with isnan.
    const Settings nan = read_ok("(other: {\"k\": NaN})");
    const auto* f = std::get_if<PrefValue::Float>(&nan.other.at("k").v);
    // Stops the test if the value took another form, as f is dereferenced next.
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(std::isnan(f->value));
}

TEST(SettingsRecord, AWideIntegerInOtherLeavesTheRestOfTheFileToRead) {
    // 100000000000000000000 is 10^20, past 64 bits. It must not end the reading: the entry after
    // it and the player section behind the map still have to arrive.
    const Settings s = read_ok(std::string(kImplicitSome) +
                               "(other: {\"a\": 100000000000000000000, \"b\": 2}, "
                               "player: (name: \"Ann\"))");
    EXPECT_EQ(s.other.at("a"), PrefValue(PrefValue::Float{1e20f}));
    EXPECT_EQ(s.other.at("b"), PrefValue(PrefValue::Int{2}));
    EXPECT_EQ(s.player.name, "Ann");
    // Saved as the float it became, it reads back as that float.
    EXPECT_EQ(read_ok(write_record(s)), s);
}

TEST(SettingsRecord, OtherValuesOfNoFormFail) {
    for (const char* value :
         {"true", "None", "Some(1)", "[1]", "{}", "(a: 1)", "Foo", "'c'", "()", "b\"x\""}) {
        SCOPED_TRACE(value);
        const std::string error = read_error(std::string("(other: {\"k\": ") + value + "})");
        // The value starts at column 15, after the 14 characters of (other: {"k": and its blank.
        // The end column is left open because it depends on the value.
        EXPECT_NE(error.find("1:15-"), std::string::npos) << error;
        EXPECT_NE(error.find(": data did not match any variant of untagged enum PrefValue"),
                  std::string::npos)
            << error;
    }
}

TEST(SettingsRecord, OtherKeepsTheLastValueOfAKeyInByteOrder) {
    // A repeated key is allowed here, unlike a repeated field of a record, and the later value
    // replaces the earlier: b is 1 and then 4. Upper case B sorts before a by byte value.
    const Settings s = read_ok("(other: {\"b\": 1, \"a\": 2, \"B\": 3, \"b\": 4})");
    std::string keys;
    for (const auto& [key, value] : s.other) {
        // std::get throws if an entry is not an Int, so a wrong form fails the test as well.
        keys += key + "=" + std::to_string(std::get<PrefValue::Int>(value.v).value) + " ";
    }
    EXPECT_EQ(keys, "B=3 a=2 b=4 ");
}

// --- Writing

TEST(SettingsRecord, WritesTheWorkedExampleByteForByte) {
    Settings s;
    s.player.name = "Ann";
    s.video.resolution = Resolution{800, 600, 32};
    s.net.recent_servers = TextList{"192.168.1.20:28000"};
    s.other["audio.channel_volume.2"] = PrefValue::Float{0.75f};
    // The writer ends its lines with CR LF, but the header line and the end of the file have a
    // bare LF. Sections with nothing set, such as audio, are left out altogether.
    const std::string expected =
        "#![enable(implicit_some)]\r\n"
        "// Korvel settings (keys: docs/layout.md \xC2\xA7 Settings).\n"
        "Settings(\r\n"
        "    player: PlayerSettings(\r\n"
        "        name: \"Ann\",\r\n"
        "    ),\r\n"
        "    video: VideoSettings(\r\n"
        "        resolution: Resolution(800, 600, 32),\r\n"
        "    ),\r\n"
        "    net: NetSettings(\r\n"
        "        recent_servers: [\r\n"
        "            \"192.168.1.20:28000\",\r\n"
        "        ],\r\n"
        "    ),\r\n"
        "    other: {\r\n"
        "        \"audio.channel_volume.2\": 0.75,\r\n"
        "    },\r\n"
        ")\n";
    EXPECT_EQ(save_settings_text(s), expected);
    EXPECT_EQ(read_ok(expected), s);
}

TEST(SettingsRecord, WritesOnlyWhatIsSetInTheFileLayout) {
    Settings s;
    s.video.max_fps = -1;
    s.server.display_on_master = "Always";
    s.server.password = "q\"\\'\t\n\r" + std::string(1, '\0') + "\u00e4\u00a0e\u0301\x7f";
    // A list that is set but empty is written as enabled: [], so that reading it does not give an
    // unset field.
    s.mods.enabled = TextList{};
    // The empty slot is written as BotSlot() to keep Bob at index 1.
    s.bots = {BotSlot{}, BotSlot{std::nullopt, "Bob", std::nullopt}};
    // Three values of five, one in each form, must stay apart in the text: "5" in quotes, 5 and
    // 5.0.
    s.other["b"] = PrefValue::Text{"5"};
    s.other["a"] = PrefValue::Int{5};
    s.other["B"] = PrefValue::Float{5};
    // Keys are ordered by bytes and not by number, so the entry ending in 10 comes before the one
    // ending in 2.
    s.other["audio.channel_volume.10"] = PrefValue::Int{1};
    s.other["audio.channel_volume.2"] = PrefValue::Int{2};
    const std::string expected =
        "#![enable(implicit_some)]\r\n"
        "Settings(\r\n"
        "    video: VideoSettings(\r\n"
        "        max_fps: -1,\r\n"
        "    ),\r\n"
        "    server: ServerSettings(\r\n"
        "        password: \"q\\\"\\\\\\'\\t\\n\\r\\0\u00e4\\u{a0}e\\u{301}\\u{7f}\",\r\n"
        "        display_on_master: \"Always\",\r\n"
        "    ),\r\n"
        "    mods: ModsSettings(\r\n"
        "        enabled: [],\r\n"
        "    ),\r\n"
        "    bots: [\r\n"
        "        BotSlot(),\r\n"
        "        BotSlot(\r\n"
        "            name: \"Bob\",\r\n"
        "        ),\r\n"
        "    ],\r\n"
        "    other: {\r\n"
        "        \"B\": 5.0,\r\n"
        "        \"a\": 5,\r\n"
        "        \"audio.channel_volume.10\": 1,\r\n"
        "        \"audio.channel_volume.2\": 2,\r\n"
        "        \"b\": \"5\",\r\n"
        "    },\r\n"
        ")";
    EXPECT_EQ(write_record(s), expected);
    EXPECT_EQ(write_record(Settings{}), "#![enable(implicit_some)]\r\nSettings()");
    // The three forms of `other` and the escaped text come back as they went.
    EXPECT_EQ(read_ok(save_settings_text(s)), s);
}

TEST(SettingsRecord, WritesNumbersInTheirShortestForm) {
    struct Case {
        float value;
        const char* text;
    };
    // A float gets the fewest digits that read back to the same bits, so 0.1f is 0.1 and not
    // 0.100000001. No exponent is used, and whole values keep .0, which in `other` sets them apart
    // from integers.
    const Case kCases[] = {
        {1.0f, "1.0"},
        {100000.0f, "100000.0"},
        {3000000000.0f, "3000000000.0"},
        {0.75f, "0.75"},
        {0.1f, "0.1"},
        {-0.0f, "-0.0"},
        {1e-7f, "0.0000001"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Settings s;
        s.audio.music_volume = c.value;
        const std::string text = write_record(s);
        // Searching up to the comma and line break makes the whole number match, not just its
        // first digits.
        EXPECT_NE(text.find(std::string("music_volume: ") + c.text + ",\r\n"), std::string::npos)
            << text;
        const Settings back = read_ok(text);
        ASSERT_TRUE(back.audio.music_volume);
        // Bits are compared so that the sign of -0.0 and of -NaN has to survive too.
        EXPECT_EQ(bits_of(*back.audio.music_volume), bits_of(c.value));
    }
}

TEST(SettingsRecord, FramesTheWriterOutputWithTheHeaderLine) {
    // The header goes in after the declaration line, because the declaration must stay first.
    // Without one, the header itself is the first line.
    EXPECT_EQ(frame_user_file(std::string("#![enable(implicit_some)]\r\nSettings()"), "H"),
              "#![enable(implicit_some)]\r\n// H\nSettings()\n");
    EXPECT_EQ(frame_user_file(std::string("Settings()"), "H"), "// H\nSettings()\n");
    // A writer error is not carried into the text: the header is followed by an empty body.
    EXPECT_EQ(frame_user_file(kr::err("broken"), "H"), "// H\n\n");
}

TEST(SettingsRecord, EveryFieldSurvivesWritingAndReading) {
    // Each section is filled by position, so the values follow the order in which its members are
    // declared. A member inserted in the middle shifts those after it, and the initialisers here
    // have to be changed along with it.
    Settings s;
    s.player = {"Ann", 7, "red", true, 4294967295u, "lock"};
    s.video = {Resolution{1, 2, 3},
               Resolution{4294967295u, 0, 8},
               Resolution{640, 480, 16},
               false,
               "borderless",
               true,
               2,
               1.25f,
               std::numeric_limits<std::int32_t>::min(),
               16.0f};
    s.graphics = {true, false, 0.3f, true, 1.5f, 255, 0.0f, 1, false, 2.0f, true, 1e10f};
    s.audio = {1.0f, 0.5f, 0.25f};
    s.input = {3.0f, 1.0f, 0.001f, true, false, 2, true};
    s.host = {"missions/desert.ron", 3, 20};
    // The empty name between a and b checks that a list keeps its blank elements and their
    // positions.
    s.net = {"master.example:28100", true, TextList{"a", "", "b"}, "x"};
    s.server = {"srv", 28000, 16, "pw", "Never", 8, true, 2, TextList{"m1"}, false};
    s.mods = {TextList{"one", "two"}};
    s.bots = {BotSlot{"t", "n", "e"}, BotSlot{}};
    s.other = {{"x", PrefValue::Int{-3}}, {"y", PrefValue::Float{2}}, {"z", PrefValue::Text{""}}};
    const std::string text = save_settings_text(s);
    EXPECT_EQ(read_ok(text), s);
    // Writing what was read must give the same bytes, so loading and saving a file without changes
    // leaves it as it was.
    EXPECT_EQ(save_settings_text(read_ok(text)), text);
}

// The page the settings file's header sends its reader to is shipped, and
// tells every key the record can carry.
TEST(SettingsHeader, ThePageItCitesExistsAndNamesEveryKey) {
    const std::string header(kSettingsHeader);
    // The path runs from "docs/" to the next blank. With the header seen in the worked example
    // this gives docs/layout.md.
    const std::size_t start = header.find("docs/");
    ASSERT_NE(start, std::string::npos) << header;
    const std::string page = header.substr(start, header.find(' ', start) - start);
    // The page is looked for beside the folder KR_BUILTIN_DIR names, since the path climbs one
    // level first.
    std::ifstream in(std::string(KR_BUILTIN_DIR) + "/../" + page);
    ASSERT_TRUE(in) << page;
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    // The line breaks on both sides make a whole heading line match, and not a longer heading or a
    // mention in running text.
    const std::size_t section = body.find("\n## Settings\n");
    ASSERT_NE(section, std::string::npos) << page;
    Settings settings;
    // Visiting the record's own sections and fields means a newly added field is checked without
    // touching this test, and fails until the page has a row for it.
    for_each_section(settings, [&](std::string_view name, const auto& record) {
        for_each_field(record, [&](std::string_view field, const auto&) {
            const std::string key = std::string(name) + "." + std::string(field);
            // A key counts as documented when it fills a table cell in backquotes, such as |
            // `player.name` |. The search starts at the Settings heading, so a row above it does
            // not count.
            EXPECT_NE(body.find("| `" + key + "` |", section), std::string::npos) << key;
        });
    });
}

}  // namespace
}  // namespace kr::shell
