// The program's own data/tanks.ron and data/weapons.ron as shipped: their
// exact size and layout, the records they read into, what the registry makes
// of them, and that writing the records read gives the shipped bytes again.
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/builtin_files.h"

#include "assets/data/def_fields.h"
#include "assets/data/def_reader.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "assets/data/registry.h"

namespace kr::assets {
namespace {

// Registers the records in file order the way the game data loading does:
// each flattened without its name and parent, inheriting from its parent.
DefRegistry register_all(const std::vector<Def>& defs) {
    DefRegistry registry;
    // Each merge sees only the records merged before it, so the vector has to list a parent above
    // its children.
    for (const Def& def : defs) {
        FieldList fields = written_fields(def);
        // The parent is handed to the merge as an argument of its own, so it must not also be
        // stored as an ordinary field.
        remove_named_fields(fields, "parent");
        const auto parent = parent_of(def);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function returns a registry. A failed merge is reported under the record's name and the
        // loop goes on with the next one.
        EXPECT_TRUE(merge_def_record(
            registry, def_tag_name(def), name_of(def),
            parent ? std::optional<std::string_view>(*parent) : std::nullopt, false, fields))
            << name_of(def);
    }
    return registry;
}

// Looks a record up for tests that have no use for a null check. An unknown name fails the test
// and yields an empty record, so the field comparisons that follow still run. The registry must
// outlive the reference.
const FieldRecord& stored(const DefRegistry& registry, std::string_view name) {
    const FieldRecord* record = find_def_record(registry, name);
    EXPECT_NE(record, nullptr) << name;
    // Static, because the function returns a reference and a local record would be gone by then.
    static const FieldRecord kNone;
    return record ? *record : kNone;
}

// The comments of a text in the data-file layout, as the writer takes them:
// the head lines, those before an element and those before a field.
DefListLayout comments_of(std::string_view text) {
    // Works line by line and tells the kinds of line apart by indentation alone: none for the
    // head, two blanks for an element, four for a field. The text must therefore be in exactly
    // that layout.
    DefListLayout layout;
    // Comment lines that wait for the field line below them, since only that line tells which
    // field they belong to.
    std::vector<std::string> pending;
    // Index of the element being read. It moves on at the closing line, so a comment between two
    // elements counts for the later one.
    std::size_t element = 0;
    bool in_list = false;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // getline splits at LF and leaves the CR, which would make the comparisons with "[" and "
        // )," fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!in_list) {
            if (line.rfind("// ", 0) == 0) {
                layout.header.push_back(line.substr(3));
            }
            // The enable lines match neither test and are dropped. The layout does not carry them,
            // so the writer has to produce them itself for the round trip to hold.
            in_list = line == "[";
        } else if (line.rfind("  // ", 0) == 0) {
            // Entries are added only up to the last element with a comment, so the list can be
            // shorter than the records. A first comment before the element at index 5 makes six
            // entries, the first five of them empty.
            layout.elements.resize(element + 1);
            layout.elements[element].comments.push_back(line.substr(5));
        } else if (line.rfind("    // ", 0) == 0) {
            // This test must come before the one for plain fields, because a field's comment line
            // starts with four blanks too.
            pending.push_back(line.substr(7));
        } else if (line.rfind("    ", 0) == 0 && !pending.empty()) {
            layout.elements.resize(element + 1);
            // The name runs from column 4 to the colon. In "    turn_rate: 68," the colon is at
            // 13, so 13 - 4 = 9 characters are taken.
            layout.elements[element].field_comments.push_back(
                {line.substr(4, line.find(':') - 4), std::move(pending)});
            // A moved-from vector may hold anything, so it is emptied before it collects the next
            // field's comments.
            pending.clear();
        } else if (line == "  ),") {
            ++element;
        }
    }
    return layout;
}

// --- Both files -------------------------------------------------------------

struct FileCase {
    const char* path;
    // Counts the CR LF line ends, so a copy with bare LF ends fails at once: 7589 bytes in 284
    // lines would shrink to 7305.
    std::size_t bytes;
    std::size_t lines;
    std::size_t records;
    // The opening lines in full, down to and including the bracket that starts the list.
    std::vector<std::string_view> head;
};

// Built on the first call and shared by the tests. The views refer to string literals, so they
// stay valid for the whole run.
const std::vector<FileCase>& file_cases() {
    static const std::vector<FileCase> cases = {
        {"data/tanks.ron",
         7589,
         284,
         22,
         {"// The tanks: their sounds and effects, shared physics, and each tank",
          "// by colour and weight with its default cartridge and driver.",
          "// See kr_assets::data::defs for the fields.", "#![enable(implicit_some)]",
          "#![enable(unwrap_variant_newtypes)]", "["}},
        {"data/weapons.ron",
         10905,
         389,
         19,
         {"// The cartridges a tank fires (projectiles) and their aiming reticles.",
          "// See kr_assets::data::defs for the fields.", "#![enable(implicit_some)]",
          "#![enable(unwrap_variant_newtypes)]", "["}},
    };
    return cases;
}

TEST(BuiltinDataFile, HasItsExactSizeAndLayout) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        EXPECT_EQ(text.size(), c.bytes);

        std::size_t lines = 0;
        std::vector<std::string> all;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            if (ch == '\r') {
                // The LF is checked here and then skipped by the extra step of i. An LF that
                // reaches the other branch therefore has no CR before it and fails there as a byte
                // below 0x20.
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
                all.push_back(text.substr(start, i - start));
                ++lines;
                ++i;
                start = i + 1;
            } else {
                // Printable ASCII only: tabs fail the lower bound and 0x7f the upper one. A byte
                // from 0x80 up fails one or the other, depending on whether char is signed.
                ASSERT_TRUE(ch >= 0x20 && ch <= 0x7e) << "byte " << int(ch) << " at " << i;
            }
        }
        // start moves past each CR LF, so it equals the size only when nothing follows the last
        // line end. Text after it would be in no entry of all.
        EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
        EXPECT_EQ(lines, c.lines);
        // Fatal, since the loop below indexes all by the head's length and back() needs at least
        // one line.
        ASSERT_GE(all.size(), c.head.size());
        for (std::size_t i = 0; i < c.head.size(); ++i) {
            EXPECT_EQ(all[i], c.head[i]) << "line " << i + 1;
        }
        EXPECT_EQ(all.back(), "]");
        // Every field and element line ends with a comma.
        for (const std::string& line : all) {
            // A match has at least four characters, so back() has one to return. Comments are left
            // out because they end as their wording does.
            if (line.rfind("    ", 0) == 0 && line.rfind("    //", 0) != 0) {
                EXPECT_EQ(line.back(), ',') << line;
            }
        }
    }
}

// The round trip needs two inputs: the records give the values, and the layout gives what the
// records do not keep, namely the comments and an unusual field order.
TEST(BuiltinDataFile, WritingWhatWasReadGivesTheSameBytes) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        const std::vector<Def> defs = read_defs(text);
        ASSERT_EQ(defs.size(), c.records);
        DefListLayout layout = comments_of(text);
        // The one entry that gives its fields out of its kind's order.
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (name_of(defs[i]) == "ScatterProjectile") {
                // Taking the larger size keeps the entries comments_of already made. A plain
                // resize to i + 1 would cut off comments that belong to later elements.
                layout.elements.resize(std::max(layout.elements.size(), i + 1));
                auto& order = layout.elements[i].field_order;
                order.assign(kFieldNames<ProjectileDef>.begin(), kFieldNames<ProjectileDef>.end());
                // The kind's own order has spread_jitter before spread_inner and the file has them
                // the other way round. Swapping the two places leaves the other names where they
                // are. Both names must be in kFieldNames, or find would give the end iterator,
                // which must not be swapped.
                std::iter_swap(std::find(order.begin(), order.end(), "spread_jitter"),
                               std::find(order.begin(), order.end(), "spread_inner"));
            }
        }
        auto written = write_def_list(defs, layout);
        // Stops here on an error, because the result may be dereferenced only when it holds a
        // text.
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(*written, text);
    }
}

TEST(BuiltinDataFile, ReadsTheSameWithoutTheEnableLines) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        std::string bare = text;
        for (const std::string_view line :
             {"#![enable(implicit_some)]\r\n", "#![enable(unwrap_variant_newtypes)]\r\n"}) {
            const auto at = bare.find(line);
            // Fatal, because erase throws when it is given npos as the position.
            ASSERT_NE(at, std::string::npos);
            // The searched text includes the CR LF, so the whole line goes and no blank line is
            // left in its place.
            bare.erase(at, line.size());
        }
        const std::vector<Def> defs = read_defs(text);
        EXPECT_EQ(defs.size(), c.records);
        // Whole records are compared, so the enable lines may not influence a single value.
        EXPECT_EQ(read_defs(bare), defs);
        for (const Def& def : defs) {
            EXPECT_TRUE(extra_is_empty(def)) << name_of(def);
        }
    }
}

// --- data/tanks.ron ---------------------------------------------------------

// The records of one built-in file, found by name.
class BuiltinRecords : public ::testing::Test {
protected:
    // Replaces the records held so far. The derived fixtures call it from SetUp, which runs before
    // each test body, so a test starts with freshly read records.
    void load(std::string_view path) { defs_ = read_defs(read_builtin(path)); }

    // Finds the first record whose name matches letter for letter, unlike find_def_record, which
    // takes a name in another letter case as well. The reference points into defs_ and ends with
    // any change to that vector.
    const Def& def(std::string_view name) const {
        for (const Def& d : defs_) {
            if (name_of(d) == name) {
                return d;
            }
        }
        // A missing name marks the test as failed but does not stop it. The default record handed
        // back is static, so the reference stays valid.
        ADD_FAILURE() << "no record " << name;
        static const Def kNone;
        return kNone;
    }

    std::vector<Def> defs_;
};

class BuiltinTanksFile : public BuiltinRecords {
protected:
    void SetUp() override { load("data/tanks.ron"); }
};

TEST_F(BuiltinTanksFile, ReadsTwentyTwoRecordsInOrder) {
    // The order is part of the check: three effect records and one physics record first, then 18
    // tanks, 22 in all.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"TankFxDef", "DefaultTankFx"},  {"TankFxDef", "ufoFX"},
        {"TankFxDef", "BabyBossFX"},     {"TankMiscDef", "DefaultTankMisc"},
        {"TankDef", "MediumTank"},       {"TankDef", "LightTank"},
        {"TankDef", "HeavyTank"},        {"TankDef", "BabyBoss"},
        {"TankDef", "BronzeLightTank"},  {"TankDef", "BronzeMediumTank"},
        {"TankDef", "BronzeHeavyTank"},  {"TankDef", "SilverLightTank"},
        {"TankDef", "SilverMediumTank"}, {"TankDef", "SilverHeavyTank"},
        {"TankDef", "GoldLightTank"},    {"TankDef", "GoldMediumTank"},
        {"TankDef", "GoldHeavyTank"},    {"TankDef", "BossTank"},
        {"TankDef", "TargetLight"},      {"TankDef", "TargetMedium"},
        {"TankDef", "TargetHeavy"},      {"TankDef", "TargetSaucer"},
    };
    // Fatal on a different count, which keeps expected[i] within the array.
    ASSERT_EQ(defs_.size(), std::size(expected));
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        EXPECT_EQ(def_tag_name(defs_[i]), expected[i].first) << i;
        EXPECT_EQ(name_of(defs_[i]), expected[i].second) << i;
    }
}

TEST_F(BuiltinTanksFile, RecordsHoldTheValuesOfTheTables) {
    struct Case {
        const char* record;
        const char* field;
        const char* value;  // null: not written
    };
    // These are the fields a record writes itself, before any inheritance. LightTank has null for
    // misc because it leaves that to MediumTank, while the empty text for TargetHeavy's ai is a
    // written value. Values are compared as text, so "4" and "4.0" would differ.
    const Case cases[] = {
        {"DefaultTankFx", "parent", nullptr},
        {"DefaultTankFx", "corpse_rotate_rate", "0.06"},
        {"DefaultTankFx", "soft_ground_collision_speed", "4"},
        {"DefaultTankFx", "tank_collision_interval_ms", "200"},
        {"DefaultTankFx", "engine_sound_a", "TankIdleSound"},
        {"DefaultTankFx", "damage_emitter_node", "smoke1"},
        {"DefaultTankFx", "brain_projectile", "BrainProjectile"},
        {"ufoFX", "parent", "DefaultTankFx"},
        {"ufoFX", "engine_sound_b", "SaucerEngineSound"},
        {"ufoFX", "engine_vol_b1", "0.6"},
        {"ufoFX", "corpse_rotate_rate", nullptr},
        {"BabyBossFX", "parent", "ufoFX"},
        {"BabyBossFX", "engine_pitch_a0", "1"},
        {"DefaultTankMisc", "parent", nullptr},
        {"DefaultTankMisc", "bounce_tank", "0.75"},
        {"DefaultTankMisc", "unstuck_time", "1000"},
        {"DefaultTankMisc", "repair_rate", "0"},
        {"MediumTank", "parent", nullptr},
        {"MediumTank", "category", "Tanks"},
        {"MediumTank", "misc", "DefaultTankMisc"},
        {"MediumTank", "turn_rate", "68"},
        {"MediumTank", "anti_slide_rate", "11.1"},
        {"MediumTank", "spring_correct_scale2", "0.99"},
        {"MediumTank", "default_projectile", "DefaultProjectile"},
        {"LightTank", "parent", "MediumTank"},
        {"LightTank", "misc", nullptr},
        {"LightTank", "coast_decel_rate", nullptr},
        {"LightTank", "damage_amount", "11.8"},
        {"HeavyTank", "decel_rate", "7.85"},
        {"HeavyTank", "suspension_range", nullptr},
        {"HeavyTank", "turret_pitch_range", "24"},
        {"BabyBoss", "fx", "BabyBossFX"},
        {"BabyBoss", "armor_scale", "1.8"},
        {"BossTank", "parent", "HeavyTank"},
        {"BossTank", "brain_shape", "models/tanks/bot03.dts"},
        {"BossTank", "turret_yaw_range", nullptr},
        {"BossTank", "default_projectile", nullptr},
        {"BossTank", "ai", "BossAI"},
        {"BronzeLightTank", "brain_shape", "models/tanks/bot01.dts"},
        {"SilverMediumTank", "ai", "SilverMediumAI"},
        {"GoldHeavyTank", "parent", "HeavyTank"},
        {"GoldHeavyTank", "max_speed", nullptr},
        {"TargetLight", "max_speed", "15.9"},
        {"TargetMedium", "damage_amount", "12"},
        {"TargetHeavy", "max_speed", "0.1"},
        {"TargetHeavy", "ai", ""},
        {"TargetSaucer", "parent", "BabyBoss"},
        {"TargetSaucer", "damage_amount", "3.5"},
        {"TargetSaucer", "default_projectile", "ZeroProjectile"},
        {"TargetSaucer", "brain_shape", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const auto value = value_of(written_fields(def(c.record)), c.field);
        if (c.value) {
            // Optionals are compared whole, so a missing field shows up as a failed comparison and
            // nothing is dereferenced.
            EXPECT_EQ(value, std::optional<std::string>(c.value));
        } else {
            EXPECT_EQ(value, std::nullopt);
        }
    }
    // Only the two bases of the chains and the bot and target rows are short.
    EXPECT_EQ(written_fields(def("DefaultTankFx")).size(), 45u);
    // The sizes catch a field that was added or lost without a row in the table above. A written
    // parent counts as one of the fields.
    EXPECT_EQ(written_fields(def("MediumTank")).size(), 28u);
    EXPECT_EQ(written_fields(def("SilverHeavyTank")).size(), 3u);
    EXPECT_EQ(written_fields(def("TargetHeavy")).size(), 5u);
}

TEST_F(BuiltinTanksFile, EveryTankResolvesItsMiscAndCameraThroughMediumTank) {
    const DefRegistry registry = register_all(defs_);
    // 22 entries for 22 records means that no two of them fell together under one name.
    ASSERT_EQ(registry.entries.size(), 22u);
    for (const Def& d : defs_) {
        // The effect and physics records have none of the fields checked below, so only the tanks
        // are followed.
        if (!std::holds_alternative<TankDef>(d)) {
            continue;
        }
        SCOPED_TRACE(name_of(d));
        const FieldRecord& tank = stored(registry, name_of(d));
        EXPECT_EQ(find_field_value(tank, "misc"), "DefaultTankMisc");
        EXPECT_EQ(find_field_value(tank, "category"), "Tanks");
        EXPECT_EQ(find_field_value(tank, "camera"), "DefaultTankCamera");
        const std::string_view misc = *find_field_value(tank, "misc");
        // The second lookup uses the name the tank itself holds, so a misc that names no stored
        // record fails here.
        const FieldRecord& physics = stored(registry, misc);
        EXPECT_EQ(find_field_value(physics, "boost_ticks"), "5");
        EXPECT_EQ(find_field_value(physics, "bounce_static"), "0.4");
        EXPECT_EQ(find_field_value(physics, "bounce_tank"), "0.75");
        EXPECT_EQ(find_field_value(physics, "unstuck_time"), "1000");
        EXPECT_EQ(find_field_value(physics, "unstuck_boost"), "5");
        EXPECT_EQ(find_field_value(physics, "repair_rate"), "0");
    }
}

TEST_F(BuiltinTanksFile, InheritanceFollowsTheChains) {
    const DefRegistry registry = register_all(defs_);
    struct Case {
        const char* record;
        const char* field;
        const char* value;  // null: no such field after merging
    };
    // Each row is a value after merging. BabyBossFX gets its corpse_rotate_rate of 0.06 from two
    // steps up: its parent ufoFX does not write the field and takes it from DefaultTankFx.
    // BossTank likewise writes no turret_pitch_range and gets HeavyTank's 24.
    const Case cases[] = {
        {"LightTank", "fx", "DefaultTankFx"},
        {"BabyBoss", "fx", "BabyBossFX"},
        {"TargetSaucer", "fx", "BabyBossFX"},
        {"BossTank", "fx", "ufoFX"},
        {"GoldLightTank", "fx", "DefaultTankFx"},
        // The heavy target's empty driver removes GoldHeavyAI.
        {"TargetHeavy", "ai", nullptr},
        {"TargetHeavy", "turn_rate", "82"},
        {"BronzeHeavyTank", "ai", "BronzeHeavyAI"},
        {"BronzeHeavyTank", "shape", "models/tanks/tank03.dts"},
        {"SilverLightTank", "default_projectile", "LightProjectile"},
        {"BossTank", "turret_pitch_range", "24"},
        {"BossTank", "default_projectile", "HeavyProjectile"},
        {"BossTank", "spring_range_x", "0.06"},
        {"TargetSaucer", "armor_scale", "1.8"},
        {"TargetSaucer", "ai", "TargetSaucerAI"},
        {"BabyBossFX", "engine_sound_a", "SaucerEngineSound"},
        {"BabyBossFX", "corpse_rotate_rate", "0.06"},
        {"BabyBossFX", "brain_projectile", "BrainProjectile"},
        {"ufoFX", "hard_tank_collision_sound", "TankCollSound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const auto value = find_field_value(stored(registry, c.record), c.field);
        if (c.value) {
            EXPECT_EQ(value, std::optional<std::string_view>(c.value));
        } else {
            EXPECT_EQ(value, std::nullopt);
        }
    }
}

// --- data/weapons.ron -------------------------------------------------------

class BuiltinWeaponsFile : public BuiltinRecords {
protected:
    void SetUp() override { load("data/weapons.ron"); }
};

TEST_F(BuiltinWeaponsFile, ReadsEightReticlesThenElevenCartridges) {
    const std::string_view names[] = {
        "DefaultReticle",    "LightReticle",    "HeavyReticle",     "SpeedyReticle",
        "BounceReticle",     "OtherReticle",    "MortarReticle",    "ScatterReticle",
        "defaultProjectile", "LightProjectile", "HeavyProjectile",  "SpeedyProjectile",
        "BounceProjectile",  "brainProjectile", "SplashProjectile", "MortarProjectile",
        "ScatterProjectile", "VolcanoRock",     "ZeroProjectile",
    };
    // A longer or shorter file stops the test before names[i] can run past the array.
    ASSERT_EQ(defs_.size(), std::size(names));
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        EXPECT_EQ(def_tag_name(defs_[i]), i < 8 ? "ReticleDef" : "ProjectileDef") << i;
        EXPECT_EQ(name_of(defs_[i]), names[i]) << i;
        // Expects a parent on each reticle but the first and on three named cartridges, 7 + 3 = 10
        // of the 19 records. The others must have none, so a parent added by mistake fails as
        // well.
        EXPECT_EQ(parent_of(defs_[i]).has_value(),
                  (i > 0 && i < 8) || names[i] == "LightProjectile" ||
                      names[i] == "HeavyProjectile" || names[i] == "ZeroProjectile")
            << names[i];
        // get_if gives null for a reticle, so only the cartridges are asked about this field.
        if (const auto* p = std::get_if<ProjectileDef>(&defs_[i])) {
            EXPECT_FALSE(p->spread_exponent.has_value()) << names[i];
        }
    }
}

TEST_F(BuiltinWeaponsFile, RecordsHoldTheValuesOfTheTables) {
    struct Case {
        const char* record;
        const char* field;
        const char* value;  // null: not written
    };
    // An empty text and null mean different things here: brainProjectile writes an empty reticle
    // but does not write own_tank_explosion at all. Numbers keep their written digits, so
    // exhaust_glow_size has to be "2.0" and not "2".
    const Case cases[] = {
        {"DefaultReticle", "spot_image", "models/reticles/reticlespot.png"},
        {"DefaultReticle", "spot_size_near", "0.72"},
        {"LightReticle", "parent", "DefaultReticle"},
        {"LightReticle", "smooth_far", "0.83"},
        {"LightReticle", "image", nullptr},
        {"HeavyReticle", "spacing_exponent", nullptr},
        {"SpeedyReticle", "tick_count", nullptr},
        {"OtherReticle", "image", "models/reticles/splashreticle.png"},
        {"MortarReticle", "tick_count", "20"},
        {"MortarReticle", "ring_image", "models/reticles/mortarreticle.png"},
        {"ScatterReticle", "time_step", "0.029"},
        {"ScatterReticle", "show_spot", "0"},
        {"defaultProjectile", "velocity", "85"},
        {"defaultProjectile", "own_tank_explosion", "DefaultOwnTankExplosion"},
        {"LightProjectile", "bounces", nullptr},
        {"LightProjectile", "damage", "0.87"},
        {"BounceProjectile", "other_explosion", "BounceExplosion"},
        {"brainProjectile", "resource", ""},
        {"brainProjectile", "tank_explosion", ""},
        {"brainProjectile", "bounce_explosion", ""},
        {"brainProjectile", "other_explosion", ""},
        {"brainProjectile", "reticle", ""},
        {"brainProjectile", "own_tank_explosion", nullptr},
        {"brainProjectile", "emitter", "RocketEmitter"},
        {"MortarProjectile", "exhaust_glow_size", "2.0"},
        {"MortarProjectile", "exhaust_offset", "1.0"},
        {"MortarProjectile", "launch_range_max", "150"},
        {"MortarProjectile", "display_shape", "models/projectiles/mortarrocket.dts"},
        {"ScatterProjectile", "spread_inner", "1"},
        {"ScatterProjectile", "spread_jitter", "0.2"},
        {"ScatterProjectile", "max_life_ms", "600"},
        {"VolcanoRock", "resource", "models/volcano/volcanorock01.dts"},
        {"VolcanoRock", "max_rotation", "25"},
        {"ZeroProjectile", "rounds", "0"},
        {"ZeroProjectile", "velocity", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const auto value = value_of(written_fields(def(c.record)), c.field);
        if (c.value) {
            EXPECT_EQ(value, std::optional<std::string>(c.value));
        } else {
            EXPECT_EQ(value, std::nullopt);
        }
    }
}

TEST_F(BuiltinWeaponsFile, StoredCartridgesInheritFromDefaultProjectile) {
    const DefRegistry registry = register_all(defs_);
    // LightProjectile shows both cases: bounces is not among its own fields and comes from
    // defaultProjectile, while velocity ends up as its own 77 and not the parent's 85.
    const FieldRecord& light = stored(registry, "LightProjectile");
    EXPECT_EQ(find_field_value(light, "resource"), "models/projectiles/defaultprojectile.png");
    EXPECT_EQ(find_field_value(light, "bounces"), "0");
    EXPECT_EQ(find_field_value(light, "velocity"), "77");
    EXPECT_EQ(find_field_value(light, "reticle"), "LightReticle");

    // Copies, because fields are removed from both lists below and the registry's records have to
    // stay whole.
    FieldList zero = stored(registry, "ZeroProjectile").fields;
    FieldList base = stored(registry, "defaultProjectile").fields;
    EXPECT_EQ(find_field_value(zero, "rounds"), "0");
    remove_named_fields(zero, "rounds");
    remove_named_fields(base, "rounds");
    // With rounds out of the way the two lists must match completely, so the record with no rounds
    // differs from its parent in that one field only.
    EXPECT_EQ(zero, base);

    // This cartridge has no parent to fill a gap. Five of the six fields are written empty, which
    // removes them on merging, and own_tank_explosion is not written, so all six must be absent.
    const FieldRecord& brain = stored(registry, "brainProjectile");
    for (const char* key : {"resource", "tank_explosion", "own_tank_explosion", "bounce_explosion",
                            "other_explosion", "reticle"}) {
        EXPECT_EQ(find_field_value(brain, key), std::nullopt) << key;
    }
    // Both reticle values come from a parent: HeavyReticle writes no spacing_exponent of its own,
    // and the stored record still has 1.4.
    EXPECT_EQ(find_field_value(stored(registry, "HeavyReticle"), "spacing_exponent"), "1.4");
    EXPECT_EQ(find_field_value(stored(registry, "ScatterReticle"), "spot_image"),
              "models/reticles/reticlespot.png");
}

TEST_F(BuiltinWeaponsFile, ScatterFieldOrderDoesNotChangeTheRecord) {
    const Def& scatter = def("ScatterProjectile");
    // Written without a layout, so the fields come out in the kind's own order, which is not the
    // order of the shipped file.
    const std::string text = *write_def_list(std::vector<Def>{scatter});
    EXPECT_LT(text.find("spread_jitter"), text.find("spread_inner"));
    const std::vector<Def> again = read_defs(text);
    ASSERT_EQ(again.size(), 1u);
    // Reading the reordered text has to give an equal record, which shows that a record does not
    // remember the order its fields were written in.
    EXPECT_EQ(again[0], scatter);
}

TEST(BuiltinDataFile, TankNamesFindTheirCartridgesWhateverTheLetterCase) {
    // Weapons are loaded before tanks; several tank texts spell a cartridge's
    // name in another case than its declaration.
    std::vector<Def> defs = read_defs(read_builtin("data/weapons.ron"));
    const std::vector<Def> tanks = read_defs(read_builtin("data/tanks.ron"));
    // Appending keeps the cartridges in front, so they are registered by the time the tanks are
    // merged.
    defs.insert(defs.end(), tanks.begin(), tanks.end());
    const DefRegistry registry = register_all(defs);
    const std::pair<const char*, const char*> cases[] = {
        {"MediumTank", "defaultProjectile"}, {"LightTank", "LightProjectile"},
        {"HeavyTank", "HeavyProjectile"},    {"BossTank", "HeavyProjectile"},
        {"TargetSaucer", "ZeroProjectile"},
    };
    for (const auto& [tank, cartridge] : cases) {
        SCOPED_TRACE(tank);
        const auto named = find_field_value(stored(registry, tank), "default_projectile");
        ASSERT_TRUE(named.has_value());
        const FieldRecord* found = find_def_record(registry, *named);
        ASSERT_NE(found, nullptr);
        // The stored name keeps the spelling of the declaration: MediumTank asks for
        // "DefaultProjectile" and the record found is called "defaultProjectile".
        EXPECT_EQ(found->name, cartridge);
    }
    // The same check for a name held by an effect record: the field says "BrainProjectile", the
    // declaration "brainProjectile".
    const auto brain = find_field_value(stored(registry, "DefaultTankFx"), "brain_projectile");
    ASSERT_TRUE(brain.has_value());
    const FieldRecord* found = find_def_record(registry, *brain);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "brainProjectile");
}

}  // namespace
}  // namespace kr::assets
