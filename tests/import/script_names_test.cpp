/*
 * Checks the tables that turn the earlier game's class and field names into new ones, and the
 * functions that look names up in them. The first tests take the tables apart: row counts,
 * clashing lookups, and each row found again from its own source field. The next feed in single
 * names, where a miss gives the name as written, the snake-case rule or nothing. The last two run
 * convert_object_fields, which joins these lookups over one object.
 */
#include "import/script_names.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ascii.h"

namespace kr::import {
namespace {

// The rows each kind has, in the table's order (class order, Group last).
struct KindCount {
    const char* kind;
    std::size_t rows;
};
// The rows add up to 424, the total checked below, so a new field row changes both numbers. The
// order counts too: SoundDescDef takes rows 0 to 6, SoundDef 7 to 9, and so on.
constexpr KindCount kKindCounts[] = {
    {"SoundDescDef", 7},  {"SoundDef", 3},       {"MusicDef", 11},    {"CameraDef", 1},
    {"MarkerDef", 2},     {"ExplosionDef", 5},   {"ParticleDef", 13}, {"EmitterDef", 11},
    {"ReticleDef", 18},   {"ProjectileDef", 41}, {"PowerUpDef", 16},  {"BoostDef", 19},
    {"VolcanoDef", 31},   {"FlagDef", 18},       {"TankAiDef", 18},   {"TankDef", 28},
    {"TankCameraDef", 9}, {"TankFxDef", 45},     {"TankMiscDef", 6},  {"Level", 34},
    {"Info", 4},          {"MissionArea", 5},    {"Sky", 26},         {"Sun", 7},
    {"Terrain", 9},       {"SpawnPoint", 11},    {"Prop", 6},         {"PowerUp", 5},
    {"Boost", 5},         {"Volcano", 5},        {"Flag", 4},         {"Group", 1},
};

TEST(ScriptNames, TheTablesHoldTheirRowsGroupedByKind) {
    EXPECT_EQ(class_table().size(), 32u);
    EXPECT_EQ(field_table().size(), 424u);
    EXPECT_EQ(audio_type_table().size(), 5u);
    std::size_t renames = 0;
    for (const FieldRow& row : field_table()) {
        renames += row.from.empty() ? 0 : 1;
    }
    EXPECT_EQ(renames, 74u);

    // Row counts per kind, in order: each kind's rows stand together.
    std::size_t at = 0;
    for (const KindCount& expected : kKindCounts) {
        SCOPED_TRACE(expected.kind);
        std::size_t rows = 0;
        // The index runs on across the kinds and never goes back. If a kind's rows were split in
        // two, its count would come out short and a later kind would stall at the stray rows. The
        // bound is tested first, so no row past the end is read.
        while (at < field_table().size() && field_table()[at].kind == expected.kind) {
            ++rows;
            ++at;
        }
        EXPECT_EQ(rows, expected.rows);
    }
    // Fails if rows of an unlisted kind are left over at the end.
    EXPECT_EQ(at, field_table().size());
}

TEST(ScriptNames, NoTwoRowsShareALookupAndEveryFieldKindIsAClassKind) {
    const auto classes = class_table();
    for (std::size_t i = 0; i < classes.size(); ++i) {
        // Starting at i + 1 takes each pair once and never a row against itself: 496 pairs for 32
        // classes. Case is ignored because the lookups ignore it, so two rows differing only in
        // case would compete for the same name.
        for (std::size_t j = i + 1; j < classes.size(); ++j) {
            EXPECT_FALSE(equals_ignore_ascii_case(classes[i].source_class, classes[j].source_class))
                << classes[i].source_class;
        }
    }
    const auto fields = field_table();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string source = source_field(fields[i]);
        for (std::size_t j = i + 1; j < fields.size(); ++j) {
            // The kind is part of the lookup, so the same source field under two kinds is no
            // clash. Testing the kind first also spares building the source field for rows of
            // other kinds.
            EXPECT_FALSE(equals_ignore_ascii_case(fields[i].kind, fields[j].kind) &&
                         equals_ignore_ascii_case(source, source_field(fields[j])))
                << fields[i].kind << "." << source;
        }
        bool known_kind = false;
        for (const ClassRow& c : classes) {
            // Compared exactly, unlike the lookups: both tables must spell a kind alike.
            known_kind = known_kind || c.kind == fields[i].kind;
        }
        EXPECT_TRUE(known_kind) << fields[i].kind;
        // A rename exists only where the snake-case rule would miss the key.
        if (!fields[i].from.empty()) {
            // For is3D under SoundDescDef the rule gives is3_d but the key is is_3d, so that row
            // needs its rename.
            EXPECT_NE(snake_case_key(fields[i].from), fields[i].key) << fields[i].from;
        }
    }
}

TEST(ScriptNames, EveryFieldRowIsFoundByItsSourceFieldInAnyCase) {
    for (const FieldRow& row : field_table()) {
        const std::string source = source_field(row);
        SCOPED_TRACE(std::string(row.kind) + "." + source);
        EXPECT_EQ(map_field_name(row.kind, source), row.key);
        EXPECT_EQ(map_field_name(to_ascii_lower(row.kind), to_ascii_lower(source)), row.key);
        std::string upper = source;
        for (char& c : upper) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        // The upper-case spelling proves that the row itself was found. The rule alone would make
        // maxspeed of MAXSPEED, having no lower-case letter to split after, where the TankDef row
        // gives max_speed.
        EXPECT_EQ(map_field_name(row.kind, upper), row.key);
    }
}

struct TextCase {
    const char* in;
    const char* out;
};

TEST(ScriptNames, SnakeCaseKeySplitsOnlyAfterALowerCaseLetterOrDigit) {
    // An underscore goes in before a capital that follows a lower-case ASCII letter or a digit.
    // lifetimeMS gets one before M, after the e, but none before S, after a capital. In is3D the D
    // follows a digit, hence is3_d. The non-ASCII literal is cut in two because \xA9A would read
    // the A as one more hex digit.
    const TextCase kCases[] = {
        {"shapeFile", "shape_file"},
        {"flightCeiling", "flight_ceiling"},
        {"SkySolidColor", "sky_solid_color"},
        {"fogVolume1", "fog_volume1"},
        {"lifetimeMS", "lifetime_ms"},
        {"collISI", "coll_isi"},
        {"is3D", "is3_d"},
        {"xPos", "x_pos"},
        {"ABC", "abc"},
        // The settings-key rule makes abc_name of this one.
        {"ABCName", "abcname"},
        {"cloud_Height", "cloud_height"},
        {"a.B", "a.b"},
        // No "_" after a non-ASCII letter, and a capital outside ASCII is kept.
        {"\xC3\xA9"
         "A",
         "\xC3\xA9"
         "a"},
        {"x\xC3\x89t", "x\xC3\x89t"},
        {"", ""},
    };
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(snake_case_key(c.in), c.out);
    }
}

TEST(ScriptNames, AClassMapsInAnyCaseAndAnUnlistedOneIsKeptAsWritten) {
    // No blank is trimmed: TankData with a blank after it matches no row and comes back with the
    // blank. Sky and WaterPlane both come back unchanged, one listed and one not, so the result
    // alone doesn't tell a hit from a miss.
    const TextCase kCases[] = {
        {"TankData", "TankDef"},
        {"tankdata", "TankDef"},
        {"TANKDATA", "TankDef"},
        {"AUDIOPROFILE", "SoundDef"},
        {"audioprofile", "SoundDef"},
        {"TankAIData", "TankAiDef"},
        {"TSStatic", "Prop"},
        {"ScriptObject", "Info"},
        {"SimObject", "Level"},
        {"missionarea", "MissionArea"},
        {"sky", "Sky"},
        {"SKY", "Sky"},
        {"ShapeBaseImageData", "ShapeBaseImageData"},
        {"WaterPlane", "WaterPlane"},
        {"TankData ", "TankData "},
        {"", ""},
    };
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(map_class_name(c.in), c.out);
    }
}

TEST(ScriptNames, AFieldMapsThroughItsKindsRowElseTheSnakeCaseRule) {
    struct Case {
        const char* kind;
        const char* field;
        const char* key;
    };
    // One field can map differently by kind: type becomes channel or kind, or stays type. The kind
    // passed in must be the mapped one, as the rows are looked up by it: MAXSPEED gives max_speed
    // under TankDef but maxspeed under TankData. A blank at the end makes the row miss, and the
    // rule then keeps the blank.
    const Case kCases[] = {
        {"SoundDescDef", "type", "channel"},
        {"PowerUpDef", "type", "kind"},
        {"BoostDef", "type", "kind"},
        {"Sky", "type", "type"},
        {"SoundDescDef", "is3D", "is_3d"},
        {"SoundDef", "is3D", "is3_d"},
        {"SoundDescDef", "isLooping", "is_looping"},
        {"Level", "gotolevel", "goto_level"},
        {"Info", "name", "display_name"},
        {"Level", "name", "name"},
        {"SpawnPoint", "dataBlock", "def"},
        {"PowerUp", "dataBlock", "def"},
        {"Boost", "dataBlock", "def"},
        {"Volcano", "dataBlock", "def"},
        {"Flag", "dataBlock", "def"},
        {"Sky", "dataBlock", "data_block"},
        {"FlagDef", "collISI", "collision_interval_ms"},
        {"TankDef", "collISI", "coll_isi"},
        {"Sky", "cloudHeightPer0", "cloud_height_per0"},
        {"Sky", "cloud_Height", "cloud_height"},
        {"TankDef", "maxSpeed", "max_speed"},
        {"TankDef", "MAXSPEED", "max_speed"},
        {"tankdef", "MAXSPEED", "max_speed"},
        // The earlier game's class in the place of the kind matches no row.
        {"TankData", "MAXSPEED", "maxspeed"},
        {"TankDef", "maxSpeed ", "max_speed "},
        {"TankDef", "fooBar", "foo_bar"},
        {"WaterPlane", "shapeFile", "shape_file"},
        {"VolcanoDef", "Projectile", "projectile"},
        {"TankDef", "Camera", "camera"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + "." + c.field);
        EXPECT_EQ(map_field_name(c.kind, c.field), c.key);
    }
}

TEST(ScriptNames, AnAudioTypeVariableGivesItsChannel) {
    struct Case {
        const char* variable;
        std::optional<std::string_view> channel;
    };
    // A name may have no $ in front, one or two; they are dropped before the rest is compared
    // without regard to case. A $ in the middle or a blank at the end stays and spoils the match,
    // and a lone $ leaves nothing to match.
    const Case kCases[] = {
        {"$SimAudioType", "sim"},
        {"$$GuiAudioType", "gui"},
        {"$GUIAUDIOTYPE", "gui"},
        {"$$guiAudioType", "gui"},
        {"$MUSICAUDIOTYPE", "music"},
        {"$DefaultAudioType", "default"},
        {"$messageaudiotype", "message"},
        {"SimAudioType", "sim"},
        {"$", std::nullopt},
        {"$$", std::nullopt},
        {"", std::nullopt},
        {"$SimAudioType ", std::nullopt},
        {"$AudioVolume", std::nullopt},
        {"$Sim$AudioType", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(audio_type_name(c.variable), c.channel);
    }
}

struct Flat {
    std::string key;
    std::string suffix;
    std::string value;
    bool operator==(const Flat&) const = default;
};

std::vector<Flat> flat(const std::vector<assets::FlatField>& fields) {
    std::vector<Flat> out;
    for (const assets::FlatField& f : fields) {
        out.push_back({f.key, f.key_suffix, f.value});
    }
    return out;
}

ConvertedField constant(const char* name, const char* value, const char* index = "") {
    // ConvertedField takes the value before the name, the reverse of this helper's parameters, and
    // swapping the two texts would still compile. The false marks the value as a constant, kept as
    // it stands.
    return {false, value, name, index};
}
ConvertedField variable(const char* name, const char* value) {
    // The true marks the value as a variable's name, to be replaced by its audio channel.
    return {true, value, name, ""};
}

TEST(ScriptNames, ConvertingFieldsKeepsTheirOrderIndexAndConstantTexts) {
    struct Case {
        const char* class_name;
        std::vector<ConvertedField> fields;
        const char* kind;
        std::vector<Flat> out;
    };
    // Taking the AudioDescription row: the class gives SoundDescDef, under that kind type gives
    // channel, and $MessageAudioType gives message. Constants are neither parsed nor trimmed, so
    // 0.547000 keeps the blank in front. An object with no fields still gets its kind, and an
    // unlisted class is no failure.
    const Case kCases[] = {
        {"SimGroup", {}, "Group", {}},
        {"TankData",
         {constant("shapeFile", "tanks/t1.dts"), constant("maxSpeed", " 0.547000")},
         "TankDef",
         {{"shape", "", "tanks/t1.dts"}, {"max_speed", "", " 0.547000"}}},
        {"AudioDescription",
         {variable("type", "$MessageAudioType"), constant("volume", "1.0")},
         "SoundDescDef",
         {{"channel", "", "message"}, {"volume", "", "1.0"}}},
        {"scriptobject",
         {constant("desc", "Line two", "2"), constant("name", "Eden")},
         "Info",
         {{"desc", "2", "Line two"}, {"display_name", "", "Eden"}}},
        // A field assigned twice is kept twice; any variable-valued field maps.
        {"Sky",
         {constant("fogColor", "1 0 0"), constant("FOGCOLOR", "0 1 0"),
          variable("windVelocity", "$$SimAudioType")},
         "Sky",
         {{"fog_color", "", "1 0 0"}, {"fog_color", "", "0 1 0"}, {"wind_velocity", "", "sim"}}},
        {"WaterPlane",
         {constant("surfaceTexture", "water.png", "1_2"), constant("", "")},
         "WaterPlane",
         {{"surface_texture", "1_2", "water.png"}, {"", "", ""}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.class_name);
        const Result<MappedFields> mapped = convert_object_fields(c.class_name, c.fields);
        ASSERT_TRUE(mapped.ok()) << mapped.error();
        EXPECT_EQ(mapped->kind, c.kind);
        EXPECT_EQ(flat(mapped->fields), c.out);
    }
}

TEST(ScriptNames, AVariableThatIsNoAudioTypeFailsTheWholeObject) {
    struct Case {
        const char* class_name;
        std::vector<ConvertedField> fields;
        const char* error;
    };
    // The first variable that is unknown decides the message. In the last row both fields would
    // fail and only the first is named; the blank at its end shows as two blanks before "is".
    const Case kCases[] = {
        {"AudioDescription",
         {variable("type", "$OtherType")},
         "AudioDescription.type: the variable $OtherType is not supported"},
        // The class and field as written, not as mapped; the fourth field fails.
        {"audioDescription",
         {constant("volume", "1"), variable("type", "$GuiAudioType"), constant("is3D", "0"),
          variable("TYPE", "$")},
         "audioDescription.TYPE: the variable $ is not supported"},
        {"WaterPlane",
         {variable("level", "$SimAudioType "), variable("level", "$OtherType")},
         "WaterPlane.level: the variable $SimAudioType  is not supported"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.class_name);
        const Result<MappedFields> mapped = convert_object_fields(c.class_name, c.fields);
        ASSERT_FALSE(mapped.ok());
        EXPECT_EQ(mapped.error(), c.error);
    }
}

}  // namespace
}  // namespace kr::import
