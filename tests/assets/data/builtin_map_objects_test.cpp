// The program's own data/map_objects.ron, data/markers.ron and
// data/cameras.ron as shipped: their exact size and layout, the records they
// read into, what the registry makes of them, and that writing the records
// read gives the shipped bytes again.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/builtin_files.h"

#include "assets/data/def_convert.h"
#include "assets/data/def_reader.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "assets/data/registry.h"

namespace kr::assets {
namespace {

// Splits a text on CR LF, failing on a bare CR or LF, a byte outside
// printable ASCII or a last line without its line end.
std::vector<std::string> crlf_lines(const std::string& text) {
    // An accepted text gives one entry per line, without its line end. An empty text gives an
    // empty list and no failure, so callers that index into the result check its size first.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // The test for a following LF comes first because CR is itself below 0x20. A CR on its
        // own, or an LF that no CR precedes, drops to the next branch and fails like any other
        // control byte, a tab included.
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // Steps over the LF so that the loop does not meet it as a bare one. For "ab\r\nc" the
            // CR is at 2: "ab" is stored, i becomes 3 and start 4, where the loop goes on.
            start = ++i + 1;
        } else if (ch < 0x20 || ch > 0x7e) {
            // Bytes of 0x80 and above are caught whether char is signed or not: as negative values
            // they are below 0x20, as positive ones above 0x7e.
            ADD_FAILURE() << "byte " << int(ch) << " at " << i;
            return {};
        }
    }
    EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
    return lines;
}

// What one file must look like. The byte count includes both bytes of each line end; the line
// count includes the heading lines and the two brackets.
struct FileCase {
    const char* path;
    std::size_t bytes;
    std::size_t lines;
    const char* first_line;
    // Kind and name of every record, in file order.
    std::vector<std::pair<std::string_view, std::string_view>> records;
};

const std::vector<FileCase>& file_cases() {
    // Built on the first call and shared by the tests that loop over the files. The views in the
    // records point to string literals, so they stay valid for the whole run.
    static const std::vector<FileCase> cases = {
        {"data/map_objects.ron",
         2523,
         104,
         "// Objects of the maps: boost and jump pads, the volcano, the ball.",
         {{"BoostDef", "TestBoost"},
          {"BoostDef", "Boost4"},
          {"BoostDef", "Boost1"},
          {"BoostDef", "TestJump"},
          {"VolcanoDef", "VolcanoDB"},
          {"FlagDef", "DefaultFlag"}}},
        {"data/markers.ron",
         387,
         16,
         "// The mission editor's markers.",
         {{"MarkerDef", "WayPointMarker"}, {"MarkerDef", "SpawnSphereMarker"}}},
        {"data/cameras.ron",
         526,
         22,
         "// The cameras: the observer's and the tanks' chase camera.",
         {{"CameraDef", "Observer"}, {"TankCameraDef", "DefaultTankCamera"}}},
    };
    return cases;
}

TEST(BuiltinMapObjectFiles, HaveTheirExactSizeAndLayout) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        EXPECT_EQ(text.size(), c.bytes);
        const std::vector<std::string> lines = crlf_lines(text);
        // Stops the test before the fixed indexes below are used, which also covers the empty list
        // that crlf_lines returns after a bad byte.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines[0], c.first_line);
        EXPECT_EQ(lines[1], "// See kr_assets::data::defs for the fields.");
        EXPECT_EQ(lines[2], "#![enable(implicit_some)]");
        EXPECT_EQ(lines[3], "#![enable(unwrap_variant_newtypes)]");
        EXPECT_EQ(lines[4], "[");
        EXPECT_EQ(lines.back(), "]");
        // Between the brackets: an opening line per record, its field lines,
        // and its closing line; nothing else.
        std::size_t records = 0;
        for (std::size_t i = 5; i + 1 < lines.size(); ++i) {
            const std::string& line = lines[i];
            SCOPED_TRACE(line);
            // A search from the end that may only match at position 0 is a prefix test. Four
            // spaces mark a field line; record lines are indented by two, so they fall through to
            // the branches below.
            if (line.rfind("    ", 0) == 0) {
                EXPECT_NE(line.find(": "), std::string::npos);
                EXPECT_EQ(line.back(), ',');
                EXPECT_EQ(line.find("extra"), std::string::npos);
            } else if (line == "  ),") {
                ++records;
            } else {
                // The counter rises only at a closing line, so here it is the index of the record
                // being opened. After the first closing line it is 1, and the next opening line is
                // held against records[1]. A surplus record stops the test here instead of
                // indexing past the list.
                ASSERT_LT(records, c.records.size());
                EXPECT_EQ(line, "  " + std::string(c.records[records].first) + "(");
            }
            EXPECT_NE(line.back(), ' ');
        }
        // Catches a file with too few records, which the check inside the loop cannot see.
        EXPECT_EQ(records, c.records.size());
    }
}

TEST(BuiltinMapObjectFiles, ReadIntoTheirRecordsInFileOrder) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::vector<Def> defs = read_defs(read_builtin(c.path));
        ASSERT_EQ(defs.size(), c.records.size());
        for (std::size_t i = 0; i < defs.size(); ++i) {
            EXPECT_EQ(def_tag_name(defs[i]), c.records[i].first) << i;
            EXPECT_EQ(def_name(defs[i]), c.records[i].second) << i;
            // Only the two pads built on the test pad name a parent.
            const bool child = c.records[i].second == "Boost4" || c.records[i].second == "Boost1";
            // The parent is compared as an optional, so a record outside the two children must
            // have none at all; an empty parent name would fail.
            EXPECT_EQ(def_parent(defs[i]),
                      child ? std::optional<std::string_view>("TestBoost") : std::nullopt)
                << c.records[i].second;
        }
    }
}

TEST(BuiltinMapObjectFiles, WritingWhatWasReadGivesTheSameBytes) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        const std::vector<Def> defs = read_defs(text);
        // Only the comment text is handed to the writer. The enable lines, brackets, indents and
        // line ends have to come from write_def_list itself for the bytes to match.
        DefListLayout layout;
        for (const std::string& line : crlf_lines(text)) {
            if (line.rfind("// ", 0) == 0) {
                // Drops the slashes and the space after them, so "// The mission editor's
                // markers." goes in as "The mission editor's markers."
                layout.header.push_back(line.substr(3));
            }
        }
        auto written = write_def_list(defs, layout);
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(*written, text);
    }
}

TEST(BuiltinMapObjectFiles, ReadTheSameWithoutTheEnableLines) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        std::string bare = text;
        for (const std::string_view line :
             {"#![enable(implicit_some)]\r\n", "#![enable(unwrap_variant_newtypes)]\r\n"}) {
            const auto at = bare.find(line);
            ASSERT_NE(at, std::string::npos);
            // The searched text includes the CR LF, so the whole line goes and no blank one stays
            // behind.
            bare.erase(at, line.size());
        }
        // Compares the full records, which shows that the reader takes bare values for optional
        // fields whether or not the file enables them.
        EXPECT_EQ(read_defs(bare), read_defs(text));
    }
}

// The records of the three files, in load order.
std::vector<Def> all_records() {
    // Appending file by file keeps the order within each file, so TestBoost stands ahead of Boost4
    // and Boost1, which name it as parent.
    std::vector<Def> defs;
    for (const char* path : {"data/cameras.ron", "data/markers.ron", "data/map_objects.ron"}) {
        const std::vector<Def> file = read_defs(read_builtin(path));
        defs.insert(defs.end(), file.begin(), file.end());
    }
    return defs;
}

// Returns a reference into the given list, so the list must outlive it and must not be a
// temporary. The first record of that name wins.
const Def& record_named(const std::vector<Def>& defs, std::string_view name) {
    for (const Def& def : defs) {
        if (def_name(def) == name) {
            return def;
        }
    }
    ADD_FAILURE() << "no record " << name;
    // Static, so that the returned reference stays valid after the failure is recorded. A caller's
    // std::get then throws if the default record is of another kind.
    static const Def kNone;
    return kNone;
}

TEST(BuiltinMapObjectFiles, RecordsHoldTheValuesOfTheTables) {
    const std::vector<Def> defs = all_records();
    const auto& test_boost = std::get<BoostDef>(record_named(defs, "TestBoost"));
    // Numbers are compared by their text, so a value such as 0.99 is checked as written, with no
    // rounding.
    EXPECT_EQ(test_boost.velocity1->text(), "24.5");
    EXPECT_EQ(test_boost.state_name4, "schemp");
    EXPECT_EQ(test_boost.advance_delay_on_enter->text(), "200");
    EXPECT_EQ(test_boost.sound, "ZoomSound");

    const auto& boost1 = std::get<BoostDef>(record_named(defs, "Boost1"));
    EXPECT_EQ(boost1.num_states->text(), "1");
    // Reading does not fill in what the parent gives: these fields are unset here although
    // TestBoost has them. They appear only once the record is registered.
    EXPECT_FALSE(boost1.category || boost1.shape || boost1.state_name1 || boost1.velocity1);

    const auto& jump = std::get<BoostDef>(record_named(defs, "TestJump"));
    // A field written as an empty string is present and empty, which differs from one left out,
    // such as state_name2 below. The registry test shows that this empty value is not stored
    // there.
    EXPECT_EQ(jump.state_name1, std::optional<std::string>(""));
    EXPECT_EQ(jump.velocity1->text(), "16.5");
    EXPECT_FALSE(jump.advance_delay_on_enter || jump.min_duration1 || jump.state_name2);
    EXPECT_EQ(jump.shape, "models/items/jumppad.dts");

    const auto& volcano = std::get<VolcanoDef>(record_named(defs, "VolcanoDB"));
    EXPECT_EQ(volcano.static_shadow->text(), "1");
    EXPECT_EQ(volcano.max_attack_delay->text(), "25000");
    EXPECT_EQ(volcano.zone_name1, "target1");
    EXPECT_EQ(volcano.zone_name5, "target5");
    EXPECT_EQ(volcano.zone_focus_weight3->text(), "4");
    EXPECT_EQ(volcano.zone_radius5->text(), "15");
    EXPECT_EQ(volcano.projectile, "VolcanoRock");

    const auto& flag = std::get<FlagDef>(record_named(defs, "DefaultFlag"));
    EXPECT_EQ(flag.bounce_terrain->text(), "0.7");
    EXPECT_EQ(flag.spring_correct_scale2->text(), "0.99");
    EXPECT_EQ(flag.hard_collision_sound, "SoftCollSound");
    EXPECT_EQ(flag.soft_collision_sound, std::optional<std::string>(""));
    EXPECT_EQ(flag.snag_sound, "PupOffSound");
    EXPECT_EQ(flag.no_pickup->text(), "0");

    const auto& marker = std::get<MarkerDef>(record_named(defs, "SpawnSphereMarker"));
    EXPECT_EQ(marker.category, "Misc");
    EXPECT_EQ(marker.shape, "models/markers/octahedron.dts");

    const auto& observer = std::get<CameraDef>(record_named(defs, "Observer"));
    EXPECT_EQ(observer.mode, "Observer");

    const auto& chase = std::get<TankCameraDef>(record_named(defs, "DefaultTankCamera"));
    EXPECT_EQ(chase.cam_float_height->text(), "6.22");
    EXPECT_EQ(chase.cam_fov->text(), "90");
    EXPECT_EQ(chase.cam_near->text(), "0.5");
}

TEST(BuiltinMapObjectFiles, RegistryStoresWhatTheRecordsAndTheirParentsGive) {
    DefRegistry registry;
    for (const Def& def : all_records()) {
        ASSERT_TRUE(register_def(registry, def)) << def_name(def);
    }
    // Two cameras, two markers and six map objects.
    ASSERT_EQ(registry.entries.size(), 10u);

    struct Count {
        const char* record;
        const char* class_name;
        std::size_t fields;
    };
    // The counts are taken after inheritance. Boost1 has 19 like its parent because its num_states
    // replaces the inherited one instead of adding a field.
    const Count counts[] = {
        {"Observer", "CameraDef", 1},       {"DefaultTankCamera", "TankCameraDef", 9},
        {"WayPointMarker", "MarkerDef", 2}, {"SpawnSphereMarker", "MarkerDef", 2},
        {"TestBoost", "BoostDef", 19},      {"Boost4", "BoostDef", 19},
        {"Boost1", "BoostDef", 19},         {"TestJump", "BoostDef", 7},
        {"VolcanoDB", "VolcanoDef", 31},    {"DefaultFlag", "FlagDef", 17},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.record);
        const FieldRecord* record = find_def_record(registry, c.record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->class_name, c.class_name);
        EXPECT_EQ(record->fields.size(), c.fields);
        // Name and parent are fields of the written record but are not kept among the stored ones,
        // so neither adds to the counts.
        EXPECT_EQ(find_field_value(*record, "name"), std::nullopt);
        EXPECT_EQ(find_field_value(*record, "parent"), std::nullopt);
    }

    struct Case {
        const char* record;
        const char* field;
        const char* value;  // null: not stored
    };
    const Case cases[] = {
        {"Boost4", "num_states", "4"},
        {"Boost4", "shape", "models/items/boostpad.dts"},
        {"Boost1", "num_states", "1"},
        {"Boost1", "state_name2", "larry"},
        {"Boost1", "velocity4", "24.5"},
        {"Boost1", "sound", "ZoomSound"},
        {"TestJump", "state_name1", nullptr},
        {"TestJump", "velocity1", "16.5"},
        {"DefaultFlag", "soft_collision_sound", nullptr},
        {"DefaultFlag", "soft_collision_speed", "1"},
        {"VolcanoDB", "zone_radius5", "15"},
        {"DefaultTankCamera", "cam_smooth_turn", "0.77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        // Each record named in these cases was found by the loop above, which ends the test on a
        // null pointer, so the result can be dereferenced here.
        const auto value = find_field_value(*find_def_record(registry, c.record), c.field);
        // A null value is turned into an empty optional first, since a string_view must not be
        // built from a null pointer.
        EXPECT_EQ(value, c.value ? std::optional<std::string_view>(c.value) : std::nullopt);
    }

    // The jump pad keeps its written order, less the empty state name.
    FieldList jump_fields = {{"category", "Boost"}, {"shape", "models/items/jumppad.dts"},
                             {"kind", "additive"},  {"shadow", "0"},
                             {"num_states", "1"},   {"velocity1", "16.5"},
                             {"sound", "BlowSound"}};
    EXPECT_EQ(find_def_record(registry, "TestJump")->fields, jump_fields);
    // A child keeps its parent's order and overrides in place.
    FieldRecord boost1 = *find_def_record(registry, "TestBoost");
    // Works on a copy, so the stored TestBoost stays as it was. The copy with this one value
    // changed must then equal the stored Boost1 in both values and order.
    set_record_field(boost1, "num_states", "1");
    EXPECT_EQ(find_def_record(registry, "Boost1")->fields, boost1.fields);
}

TEST(BuiltinMapObjectFiles, NamesTheyShareWithTheOtherFilesResolve) {
    // LightTank and the volcano's projectile are not among the records of the three files, so the
    // weapon and tank records are added before names are followed in both directions.
    std::vector<Def> defs = all_records();
    for (const char* path : {"data/weapons.ron", "data/tanks.ron"}) {
        const std::vector<Def> file = read_defs(read_builtin(path));
        defs.insert(defs.end(), file.begin(), file.end());
    }
    DefRegistry registry;
    for (const Def& def : defs) {
        register_def(registry, def);
    }
    const auto camera = find_field_value(*find_def_record(registry, "LightTank"), "camera");
    ASSERT_TRUE(camera.has_value());
    const FieldRecord* chase = find_def_record(registry, *camera);
    ASSERT_NE(chase, nullptr);
    // A name that is found could still belong to another kind of record, so the class is checked
    // as well.
    EXPECT_EQ(chase->class_name, "TankCameraDef");

    const auto rock = find_field_value(*find_def_record(registry, "VolcanoDB"), "projectile");
    ASSERT_TRUE(rock.has_value());
    const FieldRecord* projectile = find_def_record(registry, *rock);
    ASSERT_NE(projectile, nullptr);
    EXPECT_EQ(projectile->class_name, "ProjectileDef");
}

}  // namespace
}  // namespace kr::assets
