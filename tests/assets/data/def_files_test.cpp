/*
 * Checks the readers of the definition, sounds and pickups files with GoogleTest, from whole texts
 * down to single values. The first tests pass complete file texts to the read functions and look
 * at the records or the error that come back. Later ones put a ron::Reader on a short text and
 * call the entry, struct, field and list element readers directly. Small helpers turn differently
 * typed results into strings, so that one table can drive many readers. Most failure checks
 * compare error codes, names and counts, so a change to a record's fields or a union's variants
 * has to be carried into the tables here.
 */
#include "assets/data/def_files.h"

#include <functional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace kr::assets {
namespace {

using ron::ErrorCode;

// The layout the built-in files use: comment lines, the two attribute lines,
// then the value, with CRLF line ends.
std::string with_header(const std::string& value) {
    return "// Test data.\r\n"
           "// See the definitions for the fields.\r\n"
           "#![enable(implicit_some)]\r\n"
           "#![enable(unwrap_variant_newtypes)]\r\n" +
           value;
}

// One optional field is written bare and the other inside Some, so a single entry covers both
// spellings. The entry ends in its own comma and line break and can be put straight between list
// brackets.
const char* const kTankMiscEntry =
    "TankMiscDef(\r\n  name: \"DefaultTankMisc\",\r\n"
    "  boost_ticks: 5,\r\n  unstuck_boost: Some(5),\r\n),\r\n";

// The fields go in unchanged, so an empty argument gives "()", a record with no fields at all,
// which the missing field cases use.
std::string sounds_text(const std::string& fields) {
    return "(" + fields + ")";
}

// Holds all three lists with the trailing commas a file may have: one after the last interface
// entry and one after the last list. The entry tagged Other is expected to come back as a Generic
// whose class_name is taken from the class field.
constexpr const char* kSoundsAll =
    "game: [SoundDef(name: \"Boom\", file: \"b.wav\"), TankDef(name: \"T\")],"
    "interface: [ClientSoundDesc(name: \"AudioGui\", channel: \"gui\"),"
    "            ClientSound(name: \"Click\", description: \"AudioGui\"),"
    "            MusicDef(name: \"Lush\"),],"
    "music: [Other(class: \"Jingle\", name: \"J\")],";

// The first weapon leaves out the record name and gives a weight; the second writes the name, has
// an empty sound and no weight. Together they cover both forms of an element and show that an
// empty string is a value, while a missing weight is not.
constexpr const char* kWeapons =
    "weapons: [(projectile: \"SpeedyProjectile\", sound: \"ActivateSpeedy\", weight: 2),"
    "          PowerUpWeapon(projectile: \"MortarProjectile\", sound: \"\")],";

TEST(DefList, HeaderOnlyEmptyListReadsEmpty) {
    auto defs = read_def_list(with_header("[\r\n]\r\n"));
    ASSERT_TRUE(defs.ok()) << defs.error().to_string();
    EXPECT_TRUE(defs->empty());
}

// The same body is read with and without the attribute lines and must give equal results both
// times. This pins down that a bare 5 is accepted for an optional field even when the text does
// not ask for implicit_some.
TEST(DefList, ReadsTheSameWithoutTheAttributeLines) {
    const std::string body = std::string("[\r\n  ") + kTankMiscEntry + "]\r\n";
    for (const auto& text : {with_header(body), body}) {
        SCOPED_TRACE(text);
        auto defs = read_def_list(text);
        ASSERT_TRUE(defs.ok()) << defs.error().to_string();
        ASSERT_EQ(defs->size(), 1u);
        const auto& misc = std::get<TankMiscDef>(defs->front());
        EXPECT_EQ(misc.name, "DefaultTankMisc");
        ASSERT_TRUE(misc.boost_ticks);
        // Numbers are compared as text because the record keeps them as they were written. The
        // bare 5 and Some(5) must both end up as the text "5", with the wrapper gone.
        EXPECT_EQ(misc.boost_ticks->text(), "5");
        ASSERT_TRUE(misc.unstuck_boost);
        EXPECT_EQ(misc.unstuck_boost->text(), "5");
    }
}

// Tags are matched by exact letter case. The error gives the refused tag, the union it was looked
// up in and the accepted names; the count of 19 changes when a variant is added to Def, as does
// the same count in the dispatcher test near the end.
TEST(DefList, RefusesATagInAnotherLetterCase) {
    auto defs = read_def_list(with_header("[tankdef(name: \"T\")]"));
    ASSERT_FALSE(defs.ok());
    EXPECT_EQ(defs.error().code, ErrorCode::no_such_enum_variant);
    EXPECT_EQ(defs.error().name, "tankdef");
    EXPECT_EQ(defs.error().outer, "Def");
    EXPECT_EQ(defs.error().expected.size(), 19u);
    EXPECT_EQ(defs.error().span.start.line, 5u);
}

TEST(DataFiles, OnlyBlanksAndCommentsMayFollowTheValue) {
    struct Case {
        const char* tail;
        bool ok;
    };
    // A comma after the value is refused just like a second value or a stray word, although
    // trailing commas are fine inside lists and records. The first tail mixes blank lines with
    // both comment styles and must pass.
    const Case kCases[] = {
        {"\r\n// done\r\n\r\n/* block */\r\n", true},
        {" []", false},
        {"\r\n,", false},
        {" x", false},
    };
    // These are the smallest complete values of the two record files, so the tail alone decides
    // whether a case passes. The same tails go to all three file readers, which have to agree.
    const std::string sounds = sounds_text("game: [], interface: [], music: []");
    const std::string pickups = "(pickups: [], weapons: [])";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tail);
        auto list = read_def_list(std::string("[]") + c.tail);
        auto sound = read_sounds_file(sounds + c.tail);
        auto pickup = read_pickups_file(pickups + c.tail);
        EXPECT_EQ(list.ok(), c.ok);
        EXPECT_EQ(sound.ok(), c.ok);
        EXPECT_EQ(pickup.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(list.error().code, ErrorCode::trailing_characters);
            EXPECT_EQ(sound.error().code, ErrorCode::trailing_characters);
            EXPECT_EQ(pickup.error().code, ErrorCode::trailing_characters);
        }
    }
}

TEST(SoundsFile, ReadsEveryListInFileOrder) {
    auto file = read_sounds_file(with_header(sounds_text(kSoundsAll)));
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    ASSERT_EQ(file->game.size(), 2u);
    // std::get throws if the variant holds another alternative, so each of these lines checks the
    // kind of entry at that position as well as its field. The size assertions come first because
    // indexing past the end of a vector is undefined.
    EXPECT_EQ(std::get<SoundDef>(file->game[0]).file, "b.wav");
    EXPECT_EQ(std::get<TankDef>(file->game[1]).name, "T");
    ASSERT_EQ(file->interface.size(), 3u);
    EXPECT_EQ(std::get<ClientSoundDesc>(file->interface[0]).channel, "gui");
    EXPECT_EQ(std::get<ClientSound>(file->interface[1]).description, "AudioGui");
    EXPECT_EQ(std::get<MusicDef>(file->interface[2]).name, "Lush");
    ASSERT_EQ(file->music.size(), 1u);
    EXPECT_EQ(std::get<Generic>(file->music[0]).class_name, "Jingle");
}

// Empty lists are valid, but the three fields still have to be written; leaving one out is an
// error, as the field error cases show. The comma after the last field is accepted.
TEST(SoundsFile, ReadsThreeEmptyLists) {
    auto file = read_sounds_file("(game: [], interface: [], music: [],)");
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    EXPECT_TRUE(file->game.empty() && file->interface.empty() && file->music.empty());
}

TEST(DataFiles, RecordNameIsOptionalButMustBeTheRecords) {
    struct Case {
        const char* prefix;
        bool ok;
    };
    // An empty prefix is the form without a name, and a blank between the name and the parenthesis
    // is allowed. The name of the other file's record is refused, and so is the right name in the
    // wrong letter case.
    const Case kSounds[] = {{"", true},
                            {"SoundsFile", true},
                            {"SoundsFile ", true},
                            {"PickupsFile", false},
                            {"soundsfile", false}};
    for (const auto& c : kSounds) {
        SCOPED_TRACE(c.prefix);
        auto file =
            read_sounds_file(std::string(c.prefix) + "(game: [], interface: [], music: [])");
        // The assertion stops the test on a mismatch, so error() below is read from a result that
        // did fail.
        ASSERT_EQ(file.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(file.error().code, ErrorCode::expected_different_struct_name);
        }
    }
    const Case kPickups[] = {{"", true}, {"PickupsFile", true}, {"SoundsFile", false}};
    for (const auto& c : kPickups) {
        SCOPED_TRACE(c.prefix);
        auto file = read_pickups_file(std::string(c.prefix) + "(pickups: [], weapons: [])");
        ASSERT_EQ(file.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(file.error().code, ErrorCode::expected_different_struct_name);
        }
    }
}

// One faulty text with the error it must give. The name is the offending field or variant, and
// outer is the record or union in which it was looked up, which may be nested well inside the
// file's own record.
struct FieldErrorCase {
    std::string text;
    ErrorCode code;
    const char* name;
    const char* outer;
};

void expect_field_error(const ron::Error& e, const FieldErrorCase& c) {
    EXPECT_EQ(e.code, c.code) << e.to_string();
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.outer, c.outer);
}

TEST(SoundsFile, FailsAsAWholeOnAnyFieldError) {
    // Fields may come in any order, and the first missing one in declaration order is reported:
    // "()" names game, while music and game without interface names interface. An unknown or
    // repeated field is reported in preference to a missing one. For a fault inside an entry,
    // outer is the inner record, so nmae is reported against MusicDef and not SoundsFile. The two
    // SoundDef and MusicDef variant cases show that game and interface accept different sets of
    // tags.
    const FieldErrorCase kCases[] = {
        {sounds_text("game: [SoundDef(name: \"A\")], interface: []"),
         ErrorCode::missing_struct_field, "music", "SoundsFile"},
        {sounds_text(""), ErrorCode::missing_struct_field, "game", "SoundsFile"},
        {sounds_text("music: [], game: []"), ErrorCode::missing_struct_field, "interface",
         "SoundsFile"},
        {sounds_text("Game: [], interface: [], music: []"), ErrorCode::no_such_struct_field, "Game",
         "SoundsFile"},
        {sounds_text("game: [], interface: [], interface: [], music: []"),
         ErrorCode::duplicate_struct_field, "interface", "SoundsFile"},
        {sounds_text("game: [], interface: [SoundDef(name: \"A\")], music: []"),
         ErrorCode::no_such_enum_variant, "SoundDef", "ClientObject"},
        {sounds_text("game: [MusicDef(name: \"A\")], interface: [], music: []"),
         ErrorCode::no_such_enum_variant, "MusicDef", "Def"},
        {sounds_text("game: [], interface: [], music: [MusicDef(nmae: \"A\")]"),
         ErrorCode::no_such_struct_field, "nmae", "MusicDef"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto file = read_sounds_file(c.text);
        ASSERT_FALSE(file.ok());
        expect_field_error(file.error(), c);
    }
    // game, interface and music are all absent here, yet the error is about the unknown Game. The
    // names offered in its place are compared as an ordered vector, so they must follow
    // declaration order.
    auto unknown = read_sounds_file(sounds_text("Game: []"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().expected, (std::vector<std::string>{"game", "interface", "music"}));
}

TEST(PickupsFile, ReadsDefinitionsAndWeapons) {
    auto file =
        read_pickups_file(with_header("(\r\n  pickups: [PowerUpDef(name: \"Heal\", kind: "
                                      "\"health\", max_off_ms: 120000)],\r\n  " +
                                      std::string(kWeapons) + "\r\n)\r\n"));
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    ASSERT_EQ(file->pickups.size(), 1u);
    const auto& heal = std::get<PowerUpDef>(file->pickups[0]);
    EXPECT_EQ(heal.kind, "health");
    EXPECT_EQ(heal.max_off_ms->text(), "120000");
    // The whole vector is compared, so order, names and weights must all match. The omitted weight
    // must stay empty and not turn into 0, which is a different, valid weight.
    const std::vector<PowerUpWeapon> expected = {
        {"SpeedyProjectile", "ActivateSpeedy", 2u},
        {"MortarProjectile", "", std::nullopt},
    };
    EXPECT_EQ(file->weapons, expected);
}

TEST(PickupsFile, FailsAsAWholeOnAnyFieldError) {
    // Each text has a single fault among otherwise good content, which shows that no partly filled
    // file is returned. The third case has valid weapons but still fails for lack of pickups. In a
    // weapon, projectile and sound are both required, even though sound may be an empty string,
    // and weight may be left out.
    const FieldErrorCase kCases[] = {
        {"(pickups: [PowerUpDef(name: \"Heal\")])", ErrorCode::missing_struct_field, "weapons",
         "PickupsFile"},
        {"()", ErrorCode::missing_struct_field, "pickups", "PickupsFile"},
        {std::string("(") + kWeapons + ")", ErrorCode::missing_struct_field, "pickups",
         "PickupsFile"},
        {"(pickups: [], weapons: [], pickups: [])", ErrorCode::duplicate_struct_field, "pickups",
         "PickupsFile"},
        {"(pickups: [], weapons: [(projectile: \"P\")])", ErrorCode::missing_struct_field, "sound",
         "PowerUpWeapon"},
        {"(pickups: [], weapons: [(sound: \"S\")])", ErrorCode::missing_struct_field, "projectile",
         "PowerUpWeapon"},
        {"(pickups: [], weapons: [(projectile: \"P\", sound: \"S\", Weight: 1)])",
         ErrorCode::no_such_struct_field, "Weight", "PowerUpWeapon"},
        {"(pickups: [PowerUpDef(Kind: \"weapon\")], weapons: [])", ErrorCode::no_such_struct_field,
         "Kind", "PowerUpDef"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto file = read_pickups_file(c.text);
        ASSERT_FALSE(file.ok());
        expect_field_error(file.error(), c);
    }
}

TEST(PowerUpWeapon, WeightIsAnOptionalUnsignedWholeNumber) {
    struct Case {
        const char* weight;
        std::optional<std::uint32_t> value;
        bool ok;
    };
    // The accepted range is that of a 32-bit unsigned integer: 4294967295 is the largest value and
    // 4294967296 must be refused, not wrapped round to 0. Leaving the field out and writing None
    // both give an empty optional, whereas a written 0 gives a value of 0. Negative, fractional
    // and quoted numbers fail the read.
    const Case kCases[] = {
        {"", std::nullopt, true},
        {", weight: None", std::nullopt, true},
        {", weight: 0", 0u, true},
        {", weight: Some(3)", 3u, true},
        {", weight: 4294967295", 4294967295u, true},
        {", weight: -1", std::nullopt, false},
        {", weight: 1.5", std::nullopt, false},
        {", weight: \"2\"", std::nullopt, false},
        {", weight: 4294967296", std::nullopt, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.weight);
        // Each weight text brings its own leading comma, so the empty case leaves the record
        // ending right after the sound. With ", weight: 0" the element becomes (projectile: "P",
        // sound: "S", weight: 0).
        auto file = read_pickups_file(std::string("(pickups: [], weapons: [(projectile: \"P\", "
                                                  "sound: \"S\"") +
                                      c.weight + ")])");
        ASSERT_EQ(file.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(file->weapons.at(0).weight, c.value);
        }
    }
}

// A weapon's record name may be left out, as in the cases above, but when one is written it has to
// be PowerUpWeapon.
TEST(PowerUpWeapon, RefusesAnotherRecordName) {
    auto file =
        read_pickups_file("(pickups: [], weapons: [Weapon(projectile: \"P\", sound: \"S\")])");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, ErrorCode::expected_different_struct_name);
}

// Runs `read` on a reader that has just taken the tag at the head of `text`;
// a record read must end the text.
std::string after_tag(const std::string& text,
                      const std::function<std::string(ron::Reader&)>& read) {
    ron::Reader r(text, def_reader_options());
    // The variant readers expect the tag to be consumed already and start at whatever follows it,
    // so the tag has to be taken off first.
    EXPECT_TRUE(r.read_identifier().ok());
    std::string result = read(r);
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the result begins with "error:". The reader's position is checked for successful reads and
    // left unchecked after a failure.
    if (result.rfind("error:", 0) != 0) {
        EXPECT_TRUE(r.at_end()) << "stopped before " << r.rest();
    }
    return result;
}

// Serves the readers that return a union. It checks the alternative before taking the name, so a
// wrong one gives a readable mismatch in the table instead of an exception. Errors get the
// "error:" prefix that after_tag and the tables look for.
template <typename Alt, typename Union>
std::string name_in(const ron::ReadResult<Union>& result) {
    if (!result.ok()) {
        return "error: " + result.error().to_string();
    }
    if (!std::holds_alternative<Alt>(*result)) {
        return "wrong alternative";
    }
    return std::get<Alt>(*result).name;
}

// Serves the readers that return the record itself, with the same "error:" prefix as name_in.
// Reducing both kinds of result to a string lets readers with different return types share one
// std::function signature.
template <typename R>
std::string name_of(const ron::ReadResult<R>& result) {
    if (!result.ok()) {
        return "error: " + result.error().to_string();
    }
    return result->name;
}

TEST(DefEntries, EveryNamedEntryReadsItsTaggedRecord) {
    using Read = std::function<std::string(ron::Reader&)>;
    struct Case {
        const char* tag;
        Read read;
    };
    // A tag that appears twice is read once by its plain reader and once by its engine reader, and
    // both must behave alike. The choice between name_of and name_in follows what the reader
    // returns: a record or a union.
    const Case kCases[] = {
        {"TankDef", [](auto& r) { return name_of(read_tank_def_variant(r)); }},
        {"TankFxDef", [](auto& r) { return name_of(read_tank_fx_def_variant(r)); }},
        {"TankMiscDef", [](auto& r) { return name_of(read_tank_misc_def_variant(r)); }},
        {"ReticleDef", [](auto& r) { return name_of(read_reticle_def_variant(r)); }},
        {"ProjectileDef", [](auto& r) { return name_of(read_projectile_def_variant(r)); }},
        {"CameraDef", [](auto& r) { return name_of(read_camera_def_variant(r)); }},
        {"MarkerDef", [](auto& r) { return name_of(read_marker_def_variant(r)); }},
        {"BoostDef", [](auto& r) { return name_of(read_boost_def_variant(r)); }},
        {"VolcanoDef", [](auto& r) { return name_of(read_volcano_def_variant(r)); }},
        {"FlagDef", [](auto& r) { return name_of(read_flag_def_variant(r)); }},
        {"TankCameraDef", [](auto& r) { return name_of(read_tank_camera_def_variant(r)); }},
        {"SoundDescDef",
         [](auto& r) { return name_in<SoundDescDef>(read_sound_desc_def_variant(r)); }},
        {"SoundDef", [](auto& r) { return name_in<SoundDef>(read_sound_def_variant(r)); }},
        {"ExplosionDef",
         [](auto& r) { return name_in<ExplosionDef>(read_explosion_def_variant(r)); }},
        {"ParticleDef", [](auto& r) { return name_in<ParticleDef>(read_particle_def_variant(r)); }},
        {"EmitterDef", [](auto& r) { return name_in<EmitterDef>(read_emitter_def_variant(r)); }},
        {"PowerUpDef", [](auto& r) { return name_in<PowerUpDef>(read_power_up_def_variant(r)); }},
        {"TankAiDef", [](auto& r) { return name_in<TankAiDef>(read_tank_ai_def_variant(r)); }},
        {"ClientSoundDesc",
         [](auto& r) { return name_in<ClientSoundDesc>(read_client_sound_desc_variant(r)); }},
        {"ClientSound", [](auto& r) { return name_in<ClientSound>(read_client_sound_variant(r)); }},
        {"MusicDef", [](auto& r) { return name_in<MusicDef>(read_music_def_variant(r)); }},
        {"TankDef", [](auto& r) { return name_of(read_tank_def_variant_engine(r)); }},
        {"TankFxDef", [](auto& r) { return name_of(read_tank_fx_def_variant_engine(r)); }},
        {"TankMiscDef", [](auto& r) { return name_of(read_tank_misc_def_variant_engine(r)); }},
        {"ReticleDef", [](auto& r) { return name_of(read_reticle_def_variant_engine(r)); }},
        {"ProjectileDef", [](auto& r) { return name_of(read_projectile_def_variant_engine(r)); }},
        {"BoostDef", [](auto& r) { return name_of(read_boost_def_variant_engine(r)); }},
        {"VolcanoDef", [](auto& r) { return name_of(read_volcano_def_variant_engine(r)); }},
        {"FlagDef", [](auto& r) { return name_of(read_flag_def_variant_engine(r)); }},
        {"TankCameraDef", [](auto& r) { return name_of(read_tank_camera_def_variant_engine(r)); }},
        {"CameraDef", [](auto& r) { return name_of(read_camera_def_variant_engine(r)); }},
        {"MarkerDef", [](auto& r) { return name_of(read_marker_def_variant_engine(r)); }},
        {"SoundDescDef", [](auto& r) { return name_of(read_sound_desc_def_variant_engine(r)); }},
        {"SoundDef", [](auto& r) { return name_of(read_sound_def_variant_engine(r)); }},
        {"ExplosionDef", [](auto& r) { return name_of(read_explosion_def_variant_engine(r)); }},
        {"ParticleDef", [](auto& r) { return name_of(read_particle_def_variant_engine(r)); }},
        {"EmitterDef", [](auto& r) { return name_of(read_emitter_def_variant_engine(r)); }},
        {"PowerUpDef", [](auto& r) { return name_of(read_power_up_def_variant_engine(r)); }},
        {"TankAiDef", [](auto& r) { return name_of(read_tank_ai_def_variant_engine(r)); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        // Blanks and a comment between the tag and "(", a comma after the last field.
        EXPECT_EQ(after_tag(std::string(c.tag) + " /* c */ (name: \"N\",)", c.read), "N");
        // A field error names the tag as its record.
        const std::string twice = std::string(c.tag) + "(name: \"a\", name: \"b\")";
        ron::Reader r(twice, def_reader_options());
        ASSERT_TRUE(r.read_identifier().ok());
        const std::string error = c.read(r);
        EXPECT_NE(error.find(std::string("in `") + c.tag + "`"), std::string::npos) << error;
        // A tag without its parentheses.
        EXPECT_EQ(after_tag(std::string(c.tag) + ", ", c.read).rfind("error:", 0), 0u);
    }
}

// Unlike the variant readers above, these start at the head of the record, so no tag is taken off
// beforehand. The record name is part of what they read and may be absent.
TEST(DefEntries, StructReadersReadTheRecordUnderItsOwnName) {
    using Read = std::function<std::string(ron::Reader&)>;
    struct Case {
        const char* name;
        Read read;
    };
    const Case kCases[] = {
        {"TankDef", [](auto& r) { return name_of(read_tank_def_struct(r)); }},
        {"TankFxDef", [](auto& r) { return name_of(read_tank_fx_def_struct(r)); }},
        {"TankMiscDef", [](auto& r) { return name_of(read_tank_misc_def_struct(r)); }},
        {"ReticleDef", [](auto& r) { return name_of(read_reticle_def(r)); }},
        {"ProjectileDef", [](auto& r) { return name_of(read_projectile_def(r)); }},
        {"CameraDef", [](auto& r) { return name_of(read_camera_def_struct(r)); }},
        {"MarkerDef", [](auto& r) { return name_of(read_marker_def_struct(r)); }},
        {"BoostDef", [](auto& r) { return name_of(read_boost_def_struct(r)); }},
        {"VolcanoDef", [](auto& r) { return name_of(read_volcano_def_struct(r)); }},
        {"FlagDef", [](auto& r) { return name_of(read_flag_def_struct(r)); }},
        {"TankCameraDef", [](auto& r) { return name_of(read_tank_camera_def_struct(r)); }},
        {"SoundDescDef", [](auto& r) { return name_of(read_sound_desc_def_struct(r)); }},
        {"SoundDef", [](auto& r) { return name_of(read_sound_def_struct(r)); }},
        {"ExplosionDef", [](auto& r) { return name_of(read_explosion_def_struct(r)); }},
        {"ParticleDef", [](auto& r) { return name_of(read_particle_def_struct(r)); }},
        {"EmitterDef", [](auto& r) { return name_of(read_emitter_def_struct(r)); }},
        {"PowerUpDef", [](auto& r) { return name_of(read_power_up_def_struct(r)); }},
        {"TankAiDef", [](auto& r) { return name_of(read_tank_ai_def_struct(r)); }},
        {"ClientSoundDesc", [](auto& r) { return name_of(read_client_sound_desc_struct(r)); }},
        {"ClientSound", [](auto& r) { return name_of(read_client_sound_struct(r)); }},
        {"MusicDef", [](auto& r) { return name_of(read_music_def_struct(r)); }},
        {"TankDef", [](auto& r) { return name_of(read_tank_def_struct_engine(r)); }},
        {"TankFxDef", [](auto& r) { return name_of(read_tank_fx_def_struct_engine(r)); }},
        {"TankMiscDef", [](auto& r) { return name_of(read_tank_misc_def_struct_engine(r)); }},
        {"ReticleDef", [](auto& r) { return name_of(read_reticle_def_struct_engine(r)); }},
        {"ProjectileDef", [](auto& r) { return name_of(read_projectile_def_struct_engine(r)); }},
        {"BoostDef", [](auto& r) { return name_of(read_boost_def_struct_engine(r)); }},
        {"VolcanoDef", [](auto& r) { return name_of(read_volcano_def_struct_engine(r)); }},
        {"FlagDef", [](auto& r) { return name_of(read_flag_def_struct_engine(r)); }},
        {"TankCameraDef", [](auto& r) { return name_of(read_tank_camera_def_struct_engine(r)); }},
        {"CameraDef", [](auto& r) { return name_of(read_camera_def_struct_engine(r)); }},
        {"MarkerDef", [](auto& r) { return name_of(read_marker_def_struct_engine(r)); }},
        {"SoundDescDef", [](auto& r) { return name_of(read_sound_desc_def_struct_engine(r)); }},
        {"SoundDef", [](auto& r) { return name_of(read_sound_def_struct_engine(r)); }},
        {"ExplosionDef", [](auto& r) { return name_of(read_explosion_def_struct_engine(r)); }},
        {"ParticleDef", [](auto& r) { return name_of(read_particle_def_struct_engine(r)); }},
        {"EmitterDef", [](auto& r) { return name_of(read_emitter_def_struct_engine(r)); }},
        {"PowerUpDef", [](auto& r) { return name_of(read_power_up_def_struct_engine(r)); }},
        {"TankAiDef", [](auto& r) { return name_of(read_tank_ai_def_struct_engine(r)); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The empty prefix gives (name: "N") and the other gives, for example, TankDef(name: "N").
        // Both must yield the same name and use up the whole text.
        for (const auto& prefix : {std::string(), std::string(c.name)}) {
            const std::string text = prefix + "(name: \"N\")";
            ron::Reader r(text, def_reader_options());
            EXPECT_EQ(c.read(r), "N");
            EXPECT_TRUE(r.at_end());
        }
        ron::Reader wrong("Wrong(name: \"N\")", def_reader_options());
        EXPECT_NE(c.read(wrong).find("Expected struct"), std::string::npos);
    }
}

TEST(DefEntries, MatchersGiveTheDeclarationIndex) {
    using Match = ron::ReadResult<std::size_t> (*)(std::string_view);
    struct Case {
        Match match;
        const char* field;
        std::size_t index;
        std::size_t names;
    };
    // The index counts from 0 in declaration order, and the last column is how many names the
    // matcher accepts. For the rows that look up "extra" the index is one less than the count, as
    // in 47 of 48, because that field comes last. Adding a field changes the count, and moves the
    // index of the fields after it, in the plain and the engine row alike.
    const Case kCases[] = {
        {match_tank_def_field, "name", 0, 31},
        {match_tank_fx_def_field, "extra", 47, 48},
        {match_tank_misc_def_field, "boost_ticks", 2, 9},
        {match_reticle_def_field, "extra", 20, 21},
        {match_projectile_def_field, "extra", 43, 44},
        {match_reticle_def_field_engine, "size", 3, 21},
        {match_projectile_def_field_engine, "velocity", 2, 44},
        {match_tank_def_field_engine, "name", 0, 31},
        {match_tank_fx_def_field_engine, "extra", 47, 48},
        {match_tank_misc_def_field_engine, "boost_ticks", 2, 9},
        {match_boost_def_field_engine, "velocity1", 9, 22},
        {match_volcano_def_field_engine, "projectile", 31, 34},
        {match_flag_def_field_engine, "no_pickup", 19, 21},
        {match_tank_camera_def_field_engine, "cam_near", 10, 12},
        {match_camera_def_field_engine, "mode", 2, 4},
        {match_marker_def_field_engine, "shape", 3, 5},
        {match_sound_desc_def_field_engine, "max_distance", 7, 9},
        {match_sound_def_field_engine, "preload", 4, 6},
        {match_tank_ai_def_field_engine, "revenge_weight", 19, 21},
        {match_explosion_def_field_engine, "sound", 6, 8},
        {match_particle_def_field_engine, "times", 14, 16},
        {match_emitter_def_field_engine, "override_advances", 11, 14},
        {match_power_up_def_field_engine, "test_sound", 17, 19},
        {match_client_sound_field, "preload", 4, 6},
        {match_camera_def_field, "mode", 2, 4},
        {match_marker_def_field, "extra", 4, 5},
        {match_boost_def_field, "extra", 21, 22},
        {match_volcano_def_field, "extra", 33, 34},
        {match_flag_def_field, "extra", 20, 21},
        {match_tank_camera_def_field, "extra", 11, 12},
        {match_sound_desc_def_field, "extra", 8, 9},
        {match_sound_def_field, "extra", 5, 6},
        {match_explosion_def_field, "extra", 7, 8},
        {match_particle_def_field, "extra", 15, 16},
        {match_emitter_def_field, "extra", 13, 14},
        {match_power_up_def_field, "kind", 4, 19},
        {match_tank_ai_def_field, "extra", 20, 21},
        {match_client_sound_desc_field, "extra", 7, 8},
        {match_music_def_field, "extra", 13, 14},
        {match_sounds_file_field, "music", 2, 3},
        {match_pickups_file_field, "weapons", 1, 2},
        {match_power_up_weapon_field, "weight", 2, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.field);
        auto index = c.match(c.field);
        ASSERT_TRUE(index.ok());
        EXPECT_EQ(*index, c.index);
        std::string other = c.field;
        // Turns the first letter into a capital to get a name that must not match: "kind" becomes
        // "Kind". The arithmetic holds for lower-case ASCII letters, so a field added to the table
        // has to begin with one.
        other[0] = static_cast<char>(other[0] - 'a' + 'A');
        auto refused = c.match(other);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, ErrorCode::no_such_struct_field);
        EXPECT_EQ(refused.error().expected.size(), c.names);
        // A matcher sees just the field name, so its error has no outer. The errors from whole
        // record reads above do carry the record's name.
        EXPECT_FALSE(refused.error().outer);
    }
}

// These readers take an identifier from the text and match it in one step, giving the same indexes
// as the matcher table: weapons is 1 and weight is 2. An unknown name fails with the matcher's
// error code.
TEST(DefEntries, FieldIdReadersReadAndMatchOneName) {
    ron::Reader r("weapons", def_reader_options());
    auto pickups = read_pickups_file_field_id(r);
    ASSERT_TRUE(pickups.ok());
    EXPECT_EQ(*pickups, 1u);
    ron::Reader w("weight", def_reader_options());
    EXPECT_EQ(read_power_up_weapon_field_id(w).value(), 2u);
    ron::Reader p("Kind", def_reader_options());
    auto kind = read_power_up_def_field_id(p);
    ASSERT_FALSE(kind.ok());
    EXPECT_EQ(kind.error().code, ErrorCode::no_such_struct_field);
}

// Collects a list through one of the element readers.
template <typename T, typename F>
ron::ReadResult<std::vector<T>> collect(const std::string& text, F&& next) {
    ron::Reader r(text, def_reader_options());
    // The element readers work inside the list, so the caller takes both brackets. The state is
    // created once per list and handed to every call, which is how a reader can tell whether a
    // comma is due before the next element.
    EXPECT_TRUE(r.take_char('['));
    ListElementState state;
    std::vector<T> out;
    for (;;) {
        // A failed element leaves the function here with its error, so the closing bracket is
        // checked after a complete list and not after a fault.
        KR_TRY(element, next(r, state));
        // A successful result holding no element marks the end of the list. The closing bracket is
        // still unread at that point and is taken after the loop.
        if (!*element) {
            break;
        }
        out.push_back(std::move(**element));
    }
    EXPECT_TRUE(r.take_char(']'));
    return out;
}

TEST(ListElements, ReadUntilTheClosingBracketWithTheCommaRule) {
    auto defs = collect<Def>("[CameraDef(name: \"A\"), Other(class: \"X\"),]", next_def_element);
    ASSERT_TRUE(defs.ok()) << defs.error().to_string();
    ASSERT_EQ(defs->size(), 2u);
    EXPECT_EQ(std::get<Generic>((*defs)[1]).class_name, "X");

    // Both entries are well formed and the fault is the missing comma between them. The list above
    // shows the other side of the rule: a comma after the last element is allowed.
    auto objects = collect<ClientObject>("[MusicDef(name: \"M\") ClientSound(name: \"S\")]",
                                         read_client_object_list_element);
    ASSERT_FALSE(objects.ok());
    EXPECT_EQ(objects.error().code, ErrorCode::expected_comma);

    auto unknown =
        collect<ClientObject>("[SoundDef(name: \"S\")]", read_client_object_list_element);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().outer, "ClientObject");
    EXPECT_EQ(unknown.error().expected.size(), 4u);

    // Both weapon readers are run over the same list and must accept named and unnamed elements
    // alike. They need the same function type, or the braced list would not compile.
    for (auto next : {read_power_up_weapon_list_element, read_power_up_weapon_entry}) {
        auto weapons = collect<PowerUpWeapon>(
            "[PowerUpWeapon(projectile: \"P\", sound: \"S\"), (projectile: \"Q\", sound: \"\")]",
            next);
        ASSERT_TRUE(weapons.ok()) << weapons.error().to_string();
        ASSERT_EQ(weapons->size(), 2u);
        EXPECT_EQ((*weapons)[1].projectile, "Q");
    }

    // This reader takes a single entry with its tag and needs no list state, so it can be called
    // without any brackets around the entry.
    ron::Reader entry("Other(class: \"Jingle\")", def_reader_options());
    auto other = read_client_object_entry(entry);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(std::get<Generic>(*other).class_name, "Jingle");
}

TEST(DataFiles, NestingLimitFailsTheWholeRead) {
    ron::ReaderOptions tight = def_reader_options();
    // The same text is read again below with the default options and must succeed, which ties the
    // failure to the limit and not to the content.
    tight.recursion_limit = 3;
    auto file = read_pickups_file("(pickups: [PowerUpDef(name: \"A\")], weapons: [])", tight);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, ErrorCode::exceeded_recursion_limit);
    EXPECT_TRUE(read_pickups_file("(pickups: [PowerUpDef(name: \"A\")], weapons: [])").ok());
}

TEST(EngineRoad, DispatcherWrapsTheEntrysRecord) {
    // Both dispatchers have to read the tag, choose the record and return it wrapped in the Def
    // union, with identical results and errors.
    for (auto dispatch : {read_def_entry_engine, visit_def_variant_engine}) {
        ron::Reader r(
            "SoundDescDef(name: \"AudioDefault3d\", channel: \"sim\", volume: 1, is_looping: 0, "
            "is_3d: 1, reference_distance: 50, max_distance: 100,)",
            def_reader_options());
        auto def = dispatch(r);
        ASSERT_TRUE(def.ok()) << def.error().to_string();
        // Fields the text does not mention stay at their defaults here, and the whole record is
        // compared. A value stored in the wrong field, or a field set without being written,
        // therefore fails the test.
        SoundDescDef expected;
        expected.name = "AudioDefault3d";
        expected.channel = "sim";
        expected.volume = check_number_text("1");
        expected.is_looping = check_number_text("0");
        expected.is_3d = check_number_text("1");
        expected.reference_distance = check_number_text("50");
        expected.max_distance = check_number_text("100");
        EXPECT_EQ(std::get<SoundDescDef>(*def), expected);

        ron::Reader wrong("soundDescDef()", def_reader_options());
        auto refused = dispatch(wrong);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, ErrorCode::no_such_enum_variant);
        EXPECT_EQ(refused.error().expected.size(), 19u);
    }
}

TEST(EngineRoad, ValueReadersTakeTheColonTheValueAndOneComma) {
    // Each reader reports through this flag whether it took a comma after its value. The flag is
    // reused between calls, so a reader must also clear it: the optional read below expects false
    // after the text read left it true.
    bool comma = false;
    // In a raw string with one hash mark, a quote ends the text only when a hash mark follows it,
    // so the quotes around hi belong to the value.
    ron::Reader text(": r#\"say \"hi\"\"# , next", def_reader_options());
    EXPECT_EQ(read_text_value(text, comma).value(), "say \"hi\"");
    EXPECT_TRUE(comma);

    // The comma inside the parentheses belongs to Some and must not be reported. After Some closes
    // there is just a parenthesis, so the flag is false.
    ron::Reader optional(": Some( \"sim\" , ) )", def_reader_options());
    EXPECT_EQ(read_optional_text_value(optional, comma).value(), "sim");
    EXPECT_FALSE(comma);

    // The four spellings must give the same number text and report the outer comma. In the last
    // one the inner comma is taken as part of Some and the one after the parenthesis sets the
    // flag.
    for (const char* written : {": 0.6,", ": Some(0.6),", ": 0.6 ,", ": Some( 0.6 , ),"}) {
        SCOPED_TRACE(written);
        ron::Reader r(written, def_reader_options());
        auto number = read_optional_number_value(r, comma);
        ASSERT_TRUE(number.ok()) << number.error().to_string();
        EXPECT_EQ((*number)->text(), "0.6");
        EXPECT_TRUE(comma);
    }
    ron::Reader none(": None", def_reader_options());
    EXPECT_FALSE(read_optional_number_value(none, comma).value().has_value());

    ron::Reader list(": [1, -2, 1e3,]", def_reader_options());
    auto numbers = read_number_list_value(list, comma);
    ASSERT_TRUE(numbers.ok());
    ASSERT_EQ(numbers->size(), 3u);
    EXPECT_EQ((*numbers)[2].text(), "1e3");

    // A repeated key is kept, with both pairs in written order, so the result is a list and not a
    // map.
    ron::Reader pairs(": [(\"a\", \"1\"), (\"a\", \"2\")]", def_reader_options());
    EXPECT_EQ(read_pairs_value(pairs, comma).value(), (FieldList{{"a", "1"}, {"a", "2"}}));

    struct Case {
        const char* text;
        const char* error;
    };
    const Case kFaults[] = {
        {" \"a\"", "Expected colon"},
        {": None", "Expected string"},
        {": 5", "Expected string"},
        {": [(\"a\")]", "Expected a tuple of size 2 but found one element instead"},
        {": [(\"a\", \"b\", \"c\")]", "Expected closing `)`"},
        {": None,", "Expected opening `[`"},
    };
    for (std::size_t i = 0; i < std::size(kFaults); ++i) {
        const auto& c = kFaults[i];
        SCOPED_TRACE(c.text);
        ron::Reader r(c.text, def_reader_options());
        // The first three faults go to the text reader and the rest to the pairs reader. The split
        // is by position, so a new row must be put in the right group and the 3 adjusted if the
        // first group grows.
        const auto message = i < 3 ? read_text_value(r, comma).error().message()
                                   : read_pairs_value(r, comma).error().message();
        EXPECT_EQ(message, c.error);
    }
    ron::Reader word(": true", def_reader_options());
    EXPECT_EQ(read_optional_number_value(word, comma).error().message(), "not a number: true");
    // This reader starts at the number itself, with no colon before it. A leading zero is refused,
    // and the message quotes the whole text 085, not just the part after the zero.
    ron::Reader num("085", def_reader_options());
    EXPECT_EQ(read_number_text_engine(num).error().message(), "not a number: 085");
}

}  // namespace
}  // namespace kr::assets
