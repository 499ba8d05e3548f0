// The program's own data/effects.ron, data/ai.ron and data/pickups.ron as
// shipped: their exact size and layout, the records they read into, what the
// registry makes of the drivers, and that writing the records read gives the
// shipped bytes again.
#include <cstddef>
#include <cstdint>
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
#include "assets/data/def_files.h"
#include "assets/data/def_reader.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "assets/data/registry.h"

namespace kr::assets {
namespace {

// Returns the first record with exactly this name, or null if there is none. The pointer leads
// into defs, so it is valid only as long as that vector lives unchanged.
const Def* find_def(const std::vector<Def>& defs, std::string_view name) {
    for (const Def& d : defs) {
        if (name_of(d) == name) {
            return &d;
        }
    }
    return nullptr;
}

// The text's lines without their CR LF; fails on a bare CR, a byte outside
// printable ASCII or a last line without its end.
std::vector<std::string> crlf_lines(const std::string& text) {
    // The checks here do not stop the scan, because a function that returns a value cannot use the
    // fatal ones. One bad file can thus report several positions in one run.
    std::vector<std::string> lines;
    // Start of the line being scanned. For "ab" with its CR LF the CR is at 2, the line is the two
    // characters from 0, and start becomes 4, the size of the text.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
            lines.push_back(text.substr(start, i - start));
            // Steps over the LF that belongs to this CR. An LF met in the other branch is a bare
            // one and fails as a byte below 0x20.
            ++i;
            start = i + 1;
        } else {
            EXPECT_TRUE(ch >= 0x20 && ch <= 0x7e) << "byte " << int(ch) << " at " << i;
        }
    }
    // Text after the last CR LF would leave start short of the size, and that text is in none of
    // the returned lines.
    EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
    return lines;
}

// The comments of a definitions list in the data-file layout: the head lines
// and those before an element (the built-in files here have no others).
DefListLayout comments_of(std::string_view text) {
    DefListLayout layout;
    std::size_t element = 0;
    // Turns true at the opening bracket and stays so. Until then a comment belongs to the head,
    // afterwards to an element.
    bool in_list = false;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            // The CR has to go before the comparisons with whole lines below, none of which
            // includes it.
            line.pop_back();
        }
        if (!in_list) {
            if (line.rfind("// ", 0) == 0) {
                layout.header.push_back(line.substr(3));
            }
            in_list = line == "[";
        } else if (line.rfind("  // ", 0) == 0) {
            // The list grows as far as the element just reached, so elements passed without a
            // comment get empty entries and those after the last comment get none.
            layout.elements.resize(element + 1);
            layout.elements[element].comments.push_back(line.substr(5));
        } else if (line == "  ),") {
            // The closing line of an element moves the index on, so the comments that follow are
            // stored with the next element.
            ++element;
        }
    }
    return layout;
}

// --- All three files --------------------------------------------------------

struct FileCase {
    const char* path;
    std::size_t bytes;  // 0: no size is fixed
    // The opening lines in full. The last one is the bracket that opens the content, and the
    // layout test derives the closing bracket from it.
    std::vector<std::string_view> head;
};

// The first two files are plain lists and open with "[". The pickups file holds two lists in one
// group, power-ups and weapons, and so opens with "(".
const std::vector<FileCase>& file_cases() {
    static const std::vector<FileCase> cases = {
        {"data/effects.ron",
         7271,
         {"// Visual effects: explosions, particles and particle emitters.",
          "// See kr_assets::data::defs for the fields.", "#![enable(implicit_some)]",
          "#![enable(unwrap_variant_newtypes)]", "["}},
        {"data/ai.ron",
         2905,
         {"// The bot drivers, by tank colour and weight.",
          "// See kr_assets::data::defs for the fields.", "#![enable(implicit_some)]",
          "#![enable(unwrap_variant_newtypes)]", "["}},
        {"data/pickups.ron",
         0,
         {"// The power-ups, and the power-up weapons a weapon pick-up rolls: per",
          "// weapon its projectile and the sound played when it is picked up;",
          "// `weight` (default 1): how many slots of the roll the weapon fills,",
          "// i.e. its share of the random pick.", "// See kr_assets::data::defs for the fields.",
          "#![enable(implicit_some)]", "#![enable(unwrap_variant_newtypes)]", "("}},
    };
    return cases;
}

TEST(BuiltinEffectsAiPickupsFile, HasItsExactSizeAndLayout) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.path);
        const std::string text = read_builtin(c.path);
        if (c.bytes != 0) {
            EXPECT_EQ(text.size(), c.bytes);
        }
        const std::vector<std::string> lines = crlf_lines(text);
        // Fatal, because the loop below reads as many lines as the head has and back() needs at
        // least one.
        ASSERT_GE(lines.size(), c.head.size());
        for (std::size_t i = 0; i < c.head.size(); ++i) {
            EXPECT_EQ(lines[i], c.head[i]) << "line " << i + 1;
        }
        // The closing bracket must pair with the last head line, "]" for the two lists and ")" for
        // the pickups.
        EXPECT_EQ(lines.back(), c.head.back() == "[" ? "]" : ")");
        // Nesting goes by two blanks, and every nested line that opens no
        // group is a comment or ends with a comma.
        for (const std::string& line : lines) {
            // Skips the head lines and the outermost brackets, which have no indentation and
            // follow other rules.
            if (line.rfind("  ", 0) != 0) {
                continue;
            }
            const std::size_t indent = line.find_first_not_of(' ');
            EXPECT_EQ(indent % 2, 0u) << line;
            // A line that opens a group ends with its bracket and can have no comma. The line that
            // closes the group does need one.
            const bool opens = line.back() == '(' || line.back() == '[';
            if (line.compare(indent, 2, "//") != 0 && !opens) {
                EXPECT_EQ(line.back(), ',') << line;
            }
        }
    }
}

// --- data/effects.ron -------------------------------------------------------

class BuiltinEffectsFile : public ::testing::Test {
protected:
    // Keeps the raw text beside the records, since the comments and the exact bytes can be checked
    // only against the text.
    void SetUp() override {
        text_ = read_builtin("data/effects.ron");
        defs_ = read_defs(text_);
    }

    const Def& def(std::string_view name) const {
        const Def* d = find_def(defs_, name);
        // Reports a missing name without stopping. The static default record below then stands in,
        // so callers always get a reference they can read.
        EXPECT_NE(d, nullptr) << name;
        static const Def kNone;
        return d ? *d : kNone;
    }

    std::string text_;
    std::vector<Def> defs_;
};

TEST_F(BuiltinEffectsFile, ReadsTheExplosionsThenEachParticleBeforeItsEmitter) {
    // 16 explosions come first, then four pairs, 24 records in all. Within a pair the particle
    // stands above the emitter that names it, as Rocket at index 16 does for RocketEmitter at 17.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"ExplosionDef", "DefaultExplosion"},
        {"ExplosionDef", "DefaultTankExplosion"},
        {"ExplosionDef", "DefaultOwnTankExplosion"},
        {"ExplosionDef", "SpeedyExplosion"},
        {"ExplosionDef", "SpeedyTankExplosion"},
        {"ExplosionDef", "SpeedyOwnTankExplosion"},
        {"ExplosionDef", "bounceExplosion"},
        {"ExplosionDef", "BounceTankExplosion"},
        {"ExplosionDef", "BounceOwnTankExplosion"},
        {"ExplosionDef", "BounceBump"},
        {"ExplosionDef", "RockExplosion"},
        {"ExplosionDef", "RockBump"},
        {"ExplosionDef", "SplashExplosion"},
        {"ExplosionDef", "MortarExplosion"},
        {"ExplosionDef", "ScatterExplosion"},
        {"ExplosionDef", "ScatterTankExplosion"},
        {"ParticleDef", "Rocket"},
        {"EmitterDef", "RocketEmitter"},
        {"ParticleDef", "MortarSmoke"},
        {"EmitterDef", "MortarSmokeEmitter"},
        {"ParticleDef", "Rocksmoke"},
        {"EmitterDef", "RocksmokeEmitter"},
        {"ParticleDef", "Smoke"},
        {"EmitterDef", "SmokeEmitter"},
    };
    ASSERT_EQ(defs_.size(), std::size(expected));
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        EXPECT_EQ(def_tag_name(defs_[i]), expected[i].first) << i;
        EXPECT_EQ(name_of(defs_[i]), expected[i].second) << i;
        EXPECT_TRUE(std::visit(
            [](const auto& r) {
                // Makes the visitor compile for a kind that has no extra member. Such a kind gives
                // false and so fails the check, as it has no place in this list.
                if constexpr (requires { r.extra; }) {
                    return r.extra.empty();
                } else {
                    return false;
                }
            },
            defs_[i]))
            << i;
    }
}

TEST_F(BuiltinEffectsFile, RecordsHoldTheValuesOfTheTables) {
    struct Case {
        const char* record;
        const char* field;
        const char* value;  // null: not written
    };
    // Only what a record writes itself counts here. SpeedyTankExplosion replaces the resource of
    // its parent DefaultTankExplosion and leaves start_size and sound unwritten, so those two are
    // null.
    const Case cases[] = {
        {"DefaultExplosion", "parent", nullptr},
        {"DefaultExplosion", "start_size", "0.05"},
        {"DefaultExplosion", "end_size", "0.8"},
        {"DefaultExplosion", "resource", "models/effects/tankexplosion02.png"},
        {"DefaultOwnTankExplosion", "duration_ms", "1600"},
        {"DefaultOwnTankExplosion", "sound", "OwnTankBoom"},
        {"SpeedyTankExplosion", "parent", "DefaultTankExplosion"},
        {"SpeedyTankExplosion", "resource", "models/effects/defaultexplosion.dts"},
        {"SpeedyTankExplosion", "start_size", nullptr},
        {"SpeedyTankExplosion", "sound", nullptr},
        {"bounceExplosion", "end_size", "2.15"},
        {"RockBump", "end_size", "10.15"},
        {"RockBump", "resource", "models/volcano/volcanobump.png"},
        {"SplashExplosion", "resource", "models/effects/areaexplosion.dts"},
        {"MortarExplosion", "end_size", "41"},
        {"MortarExplosion", "duration_ms", "550"},
        {"ScatterTankExplosion", "end_size", "1.1"},
        {"ScatterTankExplosion", "sound", "ScatterBoom"},
        {"Rocket", "parent", nullptr},
        {"Rocket", "texture", "models/effects/smoke.png"},
        {"Rocket", "drag_coefficient", "1"},
        {"Rocket", "constant_acceleration", "0"},
        {"Rocket", "spin_random_min", "-90"},
        {"Rocket", "spin_random_max", "500"},
        {"MortarSmoke", "gravity_coefficient", "-0.15"},
        {"MortarSmoke", "inherit_velocity", "0.1"},
        {"MortarSmoke", "lifetime_variance_ms", "300"},
        {"Rocksmoke", "lifetime_ms", "1200"},
        {"Smoke", "inverse_alpha", "1"},
        {"RocketEmitter", "parent", nullptr},
        {"RocketEmitter", "ejection_period_ms", "28"},
        {"RocketEmitter", "particles", "Rocket"},
        {"MortarSmokeEmitter", "period_variance_ms", "6"},
        {"MortarSmokeEmitter", "ejection_velocity", "1"},
        {"MortarSmokeEmitter", "velocity_variance", "0.4"},
        {"RocksmokeEmitter", "ejection_period_ms", "60"},
        {"SmokeEmitter", "ejection_period_ms", "73"},
        {"SmokeEmitter", "period_variance_ms", "50"},
        {"SmokeEmitter", "ejection_offset", "0"},
        {"SmokeEmitter", "theta_min", "90"},
        {"SmokeEmitter", "theta_max", "90"},
        {"SmokeEmitter", "phi_reference_vel", "0"},
        {"SmokeEmitter", "phi_variance", "360"},
        {"SmokeEmitter", "override_advances", "0"},
        {"SmokeEmitter", "particles", "Smoke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const auto value = value_of(written_fields(def(c.record)), c.field);
        if (c.value) {
            // The expected text is wrapped in an optional, so an absent field compares as unequal
            // instead of being dereferenced.
            EXPECT_EQ(value, std::optional<std::string>(c.value));
        } else {
            EXPECT_EQ(value, std::nullopt);
        }
    }
    EXPECT_EQ(written_fields(def("DefaultExplosion")).size(), 5u);
    // The counts guard against fields that no row above asks for. They include the parent where a
    // record has one.
    EXPECT_EQ(written_fields(def("SpeedyExplosion")).size(), 2u);
    EXPECT_EQ(written_fields(def("Rocket")).size(), 10u);
    EXPECT_EQ(written_fields(def("SmokeEmitter")).size(), 11u);
}

TEST_F(BuiltinEffectsFile, ParticleKeyFramesKeepTheirWrittenTexts) {
    // Generic so that it takes both a colour tuple and the lists of sizes and times. It gives the
    // numbers as written, so "1.0" and "1" are told apart where a comparison by value would not.
    const auto texts = [](const auto& numbers) {
        std::vector<std::string> out;
        for (const NumberText& n : numbers) {
            out.push_back(n.text());
        }
        return out;
    };
    // Three of the four particles share these colours, so the table is held once and the cases
    // point to it.
    const std::vector<std::vector<std::string>> brown = {
        {"0.56", "0.36", "0.26", "1.0"},
        {"0.56", "0.36", "0.26", "1.0"},
        {"0.36", "0.21", "0.21", "0.4"},
        {"0", "0", "0", "0"},
    };
    const std::vector<std::vector<std::string>> sand = {
        {"0.85", "0.7", "0.5", "0.9"},
        {"0.62", "0.58", "0.54", "0.7"},
        {"0.5", "0.48", "0.46", "0.35"},
        {"0", "0", "0", "0"},
    };
    struct Case {
        const char* name;
        // Points to one of the two local tables above, which have to outlive the cases.
        const std::vector<std::vector<std::string>>* colors;
        std::vector<std::string> sizes;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {"Rocket", &brown, {"0.35", "0.85", "1.95", "2.95"}, {"0", "0.2", "0.5", "1"}},
        {"MortarSmoke", &sand, {"0.45", "1.1", "1.9", "2.7"}, {"0", "0.15", "0.5", "1"}},
        {"Rocksmoke", &brown, {"1.75", "2.55", "3.65", "4.95"}, {"0", "0.2", "0.5", "1"}},
        {"Smoke", &brown, {"0.52", "1.25", "1.75", "2.95"}, {"0", "0.2", "0.5", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* particle = std::get_if<ParticleDef>(&def(c.name));
        // get_if gives null when the record is of another kind, and the loops below need the
        // particle itself.
        ASSERT_NE(particle, nullptr);
        // The tuples are turned into plain nested vectors of text, so one comparison covers their
        // number, their order and each digit.
        std::vector<std::vector<std::string>> colors;
        for (const QuadText& q : particle->colors) {
            colors.push_back(texts(q));
        }
        EXPECT_EQ(colors, *c.colors);
        EXPECT_EQ(texts(particle->sizes), c.sizes);
        EXPECT_EQ(texts(particle->times), c.times);
    }
}

TEST_F(BuiltinEffectsFile, CommentsStandBeforeMortarExplosionAndMortarSmoke) {
    const DefListLayout layout = comments_of(text_);
    // The layout ends at the last commented element. With MortarSmoke at index 18 that makes 19
    // entries, and a comment before any of the five records after it would make the list longer.
    ASSERT_EQ(layout.elements.size(), 19u);
    for (std::size_t i = 0; i < layout.elements.size(); ++i) {
        SCOPED_TRACE(name_of(defs_[i]));
        // Asks for comments at exactly these two places and for none at the other 17, so a stray
        // comment fails too.
        const bool commented = i == 13 || i == 18;
        EXPECT_EQ(layout.elements[i].comments.empty(), !commented);
    }
    EXPECT_EQ(name_of(defs_[13]), "MortarExplosion");
    EXPECT_EQ(layout.elements[13].comments,
              (std::vector<std::string>{
                  "The mortar's blast: the volcano's fireball, wider than the",
                  "Splash explosion; the scatter shot's pellets: small puffs.",
              }));
    EXPECT_EQ(name_of(defs_[18]), "MortarSmoke");
    EXPECT_EQ(layout.elements[18].comments,
              (std::vector<std::string>{
                  "The mortar rocket's trail: a denser, lighter, quicker smoke",
                  "than RocketEmitter's, so its arc reads as one streak.",
              }));
    // One colour tuple to a line.
    EXPECT_NE(text_.find("\r\n      (0.56, 0.36, 0.26, 1.0),\r\n"), std::string::npos);
}

TEST_F(BuiltinEffectsFile, WritingWhatWasReadGivesTheSameBytes) {
    // The comments are taken from the same text the result is compared with. The layout therefore
    // only carries them across, and the records have to account for all the rest.
    auto written = write_def_list(defs_, comments_of(text_));
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, text_);
}

// --- data/ai.ron ------------------------------------------------------------

class BuiltinAiFile : public ::testing::Test {
protected:
    // Runs before each test, so the text and the records always come from the same read of the
    // file.
    void SetUp() override {
        text_ = read_builtin("data/ai.ron");
        defs_ = read_defs(text_);
    }

    std::string text_;
    std::vector<Def> defs_;
};

// The column order of the merged table further down. Its rows have 18 values without names, so
// moving a name here means moving that column in each row.
constexpr std::string_view kDriverFields[] = {
    "home_range",    "target_range",    "disengage_range", "aim",          "aim_speed",
    "trigger_happy", "long_shot_scale", "flee_damage",     "flee_on_time", "flee_off_time",
    "scan_delay",    "follow",          "snipe_weight",    "ram_weight",   "flank_weight",
    "back_weight",   "oc_weight",       "revenge_weight",
};

TEST_F(BuiltinAiFile, ReadsFourteenDriversInOrderWithTheirParents) {
    // An empty second text means that the driver has no parent. Each parent is listed above its
    // children, which the merge test relies on.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"BronzeLightAI", ""},
        {"BronzeMediumAI", "BronzeLightAI"},
        {"BronzeHeavyAI", "BronzeLightAI"},
        {"SilverLightAI", "BronzeLightAI"},
        {"SilverMediumAI", "BronzeMediumAI"},
        {"SilverHeavyAI", "BronzeHeavyAI"},
        {"GoldLightAI", "SilverLightAI"},
        {"GoldMediumAI", "SilverMediumAI"},
        {"GoldHeavyAI", "SilverHeavyAI"},
        {"BossAI", "GoldHeavyAI"},
        {"TargetLightAI", ""},
        {"TargetMediumAI", ""},
        {"TargetHeavyAI", ""},
        {"TargetSaucerAI", ""},
    };
    ASSERT_EQ(defs_.size(), std::size(expected));
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* driver = std::get_if<TankAiDef>(&defs_[i]);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->name, expected[i].first);
        EXPECT_EQ(driver->parent.value_or(""), expected[i].second);
        // value_or above turns a missing parent and an empty one into the same text. This line
        // tells them apart: a root driver must have no parent at all.
        EXPECT_EQ(driver->parent.has_value(), !expected[i].second.empty());
        EXPECT_TRUE(driver->extra.empty());
    }
    // What each one writes, beyond its parent.
    const std::pair<std::string_view, std::size_t> counts[] = {
        {"BronzeLightAI", 18}, {"BronzeMediumAI", 5}, {"BronzeHeavyAI", 6},
        {"SilverHeavyAI", 4},  {"BossAI", 8},         {"TargetLightAI", 7},
    };
    // A written parent is counted too. BronzeLightAI has none, and its 18 are the 18 names in
    // kDriverFields. TargetLightAI writes seven, the same seven that its merged row shows as
    // present.
    for (const auto& [name, count] : counts) {
        EXPECT_EQ(written_fields(*find_def(defs_, name)).size(), count) << name;
    }
}

TEST_F(BuiltinAiFile, MergedDriversHoldTheValuesOfTheTable) {
    DefRegistry registry;
    for (const Def& def : defs_) {
        FieldList fields = written_fields(def);
        // The name of the parent goes in as an argument below and is not to be stored among the
        // driver's own fields.
        remove_named_fields(fields, "parent");
        const auto& driver = std::get<TankAiDef>(def);
        // Fatal here, since a driver that failed to merge would make the rows of all its
        // descendants fail as well.
        ASSERT_TRUE(merge_def_record(
            registry, "TankAiDef", driver.name,
            driver.parent ? std::optional<std::string_view>(*driver.parent) : std::nullopt, false,
            fields));
    }
    // One row per driver, the fields in kDriverFields' order; "-" absent.
    const std::pair<const char*, std::vector<std::string_view>> rows[] = {
        {"BronzeLightAI",
         {"1000", "500", "500", "15", "0.1", "5", "4", "0.7", "8000", "10000", "1500", "1", "1",
          "0.2", "1", "1", "2", "1"}},
        {"BronzeMediumAI",
         {"1000", "500", "500", "15", "0.1", "5", "4", "0.7", "8000", "10000", "1500", "1", "1",
          "1", "1", "1", "2", "1"}},
        {"BronzeHeavyAI",
         {"1000", "500", "500", "15", "0.1", "5", "4", "1.1", "8000", "10000", "1500", "1", "1",
          "1", "0", "0", "2", "1"}},
        {"SilverLightAI",
         {"1000", "500", "500", "10", "0.2", "4", "4", "0.8", "8000", "10000", "1500", "1", "1",
          "0.2", "1", "1", "2", "1"}},
        {"SilverMediumAI",
         {"1000", "500", "500", "10", "0.2", "4", "4", "0.8", "8000", "10000", "1500", "1", "1",
          "1", "1", "1", "2", "1"}},
        {"SilverHeavyAI",
         {"1000", "500", "500", "10", "0.2", "4", "4", "1.1", "8000", "10000", "1500", "1", "1",
          "1", "0", "0", "2", "1"}},
        {"GoldLightAI",
         {"1000", "500", "500", "4", "0.5", "2", "4", "0.9", "8000", "10000", "1500", "1", "1",
          "0.2", "1", "1", "2", "1"}},
        {"GoldMediumAI",
         {"1000", "500", "500", "4.2", "0.5", "2", "4", "0.9", "8000", "10000", "1500", "1", "1",
          "1", "1", "1", "2", "1"}},
        {"GoldHeavyAI",
         {"1000", "500", "500", "4.4", "0.5", "2", "4", "1.1", "8000", "10000", "1500", "1", "1",
          "1", "0", "0", "2", "1"}},
        {"BossAI",
         {"1000", "500", "500", "2", "0.5", "2", "2", "2", "8000", "10000", "1500", "1", "1", "1",
          "0", "0", "2", "1"}},
        {"TargetLightAI",
         {"-", "-", "-", "-", "-", "-", "-", "-1", "30000", "0", "-", "-", "0", "0", "1", "0", "-",
          "-"}},
        {"TargetMediumAI",
         {"-", "-", "-", "-", "-", "-", "-", "0.72", "9000", "5000", "-", "-", "1", "0", "0", "0",
          "-", "-"}},
        {"TargetHeavyAI",
         {"-", "-", "-", "-", "-", "-", "-", "1", "30000", "0", "-", "-", "1", "0", "0", "0", "-",
          "-"}},
        {"TargetSaucerAI",
         {"-", "-", "-", "-", "-", "-", "-", "1", "30000", "0", "-", "-", "0", "1", "0", "0", "-",
          "-"}},
    };
    // A row shows the end of a chain. SilverHeavyAI writes its parent, aim, aim_speed and
    // trigger_happy, which are the four fields counted above. Its flank_weight of 0 therefore
    // comes from BronzeHeavyAI, which replaced the 1 of BronzeLightAI.
    for (const auto& [name, values] : rows) {
        SCOPED_TRACE(name);
        const FieldRecord* record = find_def_record(registry, name);
        ASSERT_NE(record, nullptr);
        // A row with a value too few or too many would pair values with the wrong names or run
        // past the array, so the test stops here.
        ASSERT_EQ(values.size(), std::size(kDriverFields));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto value = find_field_value(*record, kDriverFields[i]);
            // The whole text has to be a dash. "-1", the flee_damage of TargetLightAI, is a real
            // value and goes to the other branch.
            if (values[i] == "-") {
                EXPECT_EQ(value, std::nullopt) << kDriverFields[i];
            } else {
                EXPECT_EQ(value, std::optional<std::string_view>(values[i])) << kDriverFields[i];
            }
        }
    }
}

TEST_F(BuiltinAiFile, WritingWhatWasReadGivesTheSameBytes) {
    // The inherited fields must stay out of the result, so the records are written as read and not
    // as the registry merged them.
    auto written = write_def_list(defs_, comments_of(text_));
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, text_);
}

// --- data/pickups.ron -------------------------------------------------------

class BuiltinPickupsFile : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = read_builtin("data/pickups.ron");
        auto file = read_pickups_file(text_);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // an empty file_.
        ASSERT_TRUE(file.ok()) << file.error().to_string();
        // Moves the lists out of the local result, which is not used again.
        file_ = std::move(*file);
    }

    std::string text_;
    PickupsFile file_;
};

TEST_F(BuiltinPickupsFile, ReadsFivePowerUpsAndFiveWeaponsInOrder) {
    const char* const names[] = {"BrainData", "TestPowerup", "Heal", "Reload", "DefaultGoal"};
    ASSERT_EQ(file_.pickups.size(), std::size(names));
    for (std::size_t i = 0; i < file_.pickups.size(); ++i) {
        // The list can hold records of any kind, so each one is checked to be a power-up before
        // its members are read.
        const auto* power_up = std::get_if<PowerUpDef>(&file_.pickups[i]);
        ASSERT_NE(power_up, nullptr) << i;
        EXPECT_EQ(power_up->name, names[i]);
        // These members must be unset on each power-up, and one that is set is enough to fail.
        // With no parent there is nothing to inherit, so what a power-up writes is all it has.
        EXPECT_FALSE(power_up->parent || power_up->behavior || power_up->test_projectile ||
                     power_up->test_sound)
            << names[i];
        EXPECT_TRUE(power_up->extra.empty()) << names[i];
    }
    const PowerUpWeapon weapons[] = {
        {"SpeedyProjectile", "ActivateSpeedy", 2u}, {"BounceProjectile", "ActivateBounce", 2u},
        {"SplashProjectile", "ActivateSplash", 2u}, {"ScatterProjectile", "ActivateScatter", 2u},
        {"MortarProjectile", "ActivateMortar", 1u},
    };
    ASSERT_EQ(file_.weapons.size(), std::size(weapons));
    // Adds up the slots of the roll: four weapons with 2 and the mortar with 1 make 9. The mortar
    // thus comes up in one of nine rolls and each other weapon in two of nine.
    std::uint32_t roll = 0;
    for (std::size_t i = 0; i < file_.weapons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file_.weapons[i].projectile, weapons[i].projectile);
        EXPECT_EQ(file_.weapons[i].sound, weapons[i].sound);
        // Compares the weight as stored, so the mortar's 1 has to be written in the file. Left to
        // the default, it would give the same sum but fail here.
        EXPECT_EQ(file_.weapons[i].weight, weapons[i].weight);
        // A weapon without a weight fills one slot, the default that the file's head states.
        roll += file_.weapons[i].weight.value_or(1);
    }
    EXPECT_EQ(roll, 9u);
}

TEST_F(BuiltinPickupsFile, PowerUpsHoldTheValuesOfTheTable) {
    // The fields in the table's order; "-" absent.
    constexpr std::string_view kFields[] = {
        "category",
        "shape",
        "kind",
        "shadow",
        "shadow_animation",
        "starts_on",
        "min_off_ms",
        "max_off_ms",
        "sound",
        "sound_off",
        "ai_pickup",
        "activate_sequence",
        "static_shadow",
    };
    const std::pair<const char*, std::vector<std::string_view>> rows[] = {
        {"BrainData",
         {"PowerUp", "models/tanks/brain.dts", "brain", "1", "1", "1", "120000", "120000",
          "PupOnSound", "PupOffSound", "-", "-", "-"}},
        {"TestPowerup",
         {"PowerUp", "models/items/powerup.dts", "weapon", "1", "1", "0", "60000", "90000",
          "PupOnSound", "PupOffSound", "1", "-", "-"}},
        {"Heal",
         {"PowerUp", "models/items/health.dts", "health", "1", "1", "0", "90000", "120000",
          "PupOnSound", "PupOffSound", "1", "-", "-"}},
        {"Reload",
         {"PowerUp", "models/items/recharge.dts", "ammo", "1", "-", "-", "-", "-", "-",
          "ReloadSound", "-", "activate", "1"}},
        {"DefaultGoal",
         {"Goal", "models/items/scrumgoal.dts", "goal", "0", "0", "1", "0", "0", "PupOnSound", "",
          "-", "-", "-"}},
    };
    for (const auto& [name, values] : rows) {
        SCOPED_TRACE(name);
        const Def* power_up = find_def(file_.pickups, name);
        ASSERT_NE(power_up, nullptr);
        // The fields as the power-up writes them, with no registry involved.
        const FieldList fields = written_fields(*power_up);
        ASSERT_EQ(values.size(), std::size(kFields));
        // Counts the values that are not a dash. Reload has seven: category, shape, kind, shadow,
        // sound_off, activate_sequence and static_shadow.
        std::size_t present = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto value = value_of(fields, kFields[i]);
            // A dash means not written. The empty sound_off of DefaultGoal is a written value and
            // must be found as an empty text.
            if (values[i] == "-") {
                EXPECT_EQ(value, std::nullopt) << kFields[i];
            } else {
                ++present;
                EXPECT_EQ(value, std::optional<std::string>(values[i])) << kFields[i];
            }
        }
        // The loop asks only for names in the table. Equal counts show that the record has no
        // further field the table would miss.
        EXPECT_EQ(fields.size(), present) << "no field beyond the table";
    }
}

TEST_F(BuiltinPickupsFile, WritingWhatWasReadGivesTheSameBytes) {
    PickupsFileLayout layout;
    // The head has five comment lines. The two enable lines and the opening bracket after them are
    // not in the layout and have to come from the writer.
    for (std::size_t i = 0; i < 5; ++i) {
        const std::vector<std::string> lines = crlf_lines(text_);
        // Drops the two slashes and the blank, since the layout holds comments without their
        // marks.
        layout.header.push_back(lines[i].substr(3));
    }
    auto written = write_pickups_file(file_, layout);
    ASSERT_TRUE(written.ok()) << written.error();
    // Covers both lists in one comparison, along with their order, the optional weights and the CR
    // LF line ends.
    EXPECT_EQ(*written, text_);
}

TEST_F(BuiltinPickupsFile, ReadsTheSameWithoutTheEnableLines) {
    std::string bare = text_;
    for (const std::string_view line :
         {"#![enable(implicit_some)]\r\n", "#![enable(unwrap_variant_newtypes)]\r\n"}) {
        const auto at = bare.find(line);
        // Stops if the line is not there, because erase would throw on npos.
        ASSERT_NE(at, std::string::npos);
        bare.erase(at, line.size());
    }
    auto file = read_pickups_file(bare);
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    // Both lists are compared with those SetUp read from the full text, so the enable lines may
    // change neither of them.
    EXPECT_EQ(file->pickups, file_.pickups);
    EXPECT_EQ(file->weapons, file_.weapons);
}

}  // namespace
}  // namespace kr::assets
