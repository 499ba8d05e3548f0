/*
 * Builds the bot driver records in memory and writes them in one go to data/ai.ron under the given
 * directory. Records are gathered in call order: first a family of drivers that build on one
 * another through a parent name, then the practice targets, which have no parent and take their
 * fields from a table. A parent is stored as a name only and is not looked up here, so renaming a
 * driver means renaming it in each record that builds on it.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/ai.ron ------------------------------------------------------------

void make_ai(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The bot drivers, by tank colour and weight.",
        "See kr_assets::data::defs for the fields.",
    };
    // The listed values go in first and the name and parent are set afterwards, so these two win
    // over a name or parent in the list. An empty parent leaves the record's parent as make left
    // it.
    const auto driver = [&](std::string_view name, std::string_view parent, Values values) {
        auto record = make<TankAiDef>(values);
        record.name = std::string(name);
        if (!parent.empty()) {
            record.parent = std::string(parent);
        }
        defs.push_back(std::move(record));
    };

    driver("BronzeLightAI", "",
           {
               {"home_range", "1000"},
               {"target_range", "500"},
               {"disengage_range", "500"},
               {"aim", "15"},
               {"aim_speed", "0.1"},
               {"trigger_happy", "5"},
               {"long_shot_scale", "4"},
               {"flee_damage", "0.7"},
               {"flee_on_time", "8000"},
               {"flee_off_time", "10000"},
               {"scan_delay", "1500"},
               {"follow", "1"},
               {"snipe_weight", "1"},
               {"ram_weight", "0.2"},
               {"flank_weight", "1"},
               {"back_weight", "1"},
               {"oc_weight", "2"},
               {"revenge_weight", "1"},
           });
    driver("BronzeMediumAI", "BronzeLightAI",
           {
               {"snipe_weight", "1"},
               {"ram_weight", "1"},
               {"flank_weight", "1"},
               {"back_weight", "1"},
           });
    driver("BronzeHeavyAI", "BronzeLightAI",
           {
               {"flee_damage", "1.1"},
               {"snipe_weight", "1"},
               {"ram_weight", "1"},
               {"flank_weight", "0"},
               {"back_weight", "0"},
           });
    driver("SilverLightAI", "BronzeLightAI",
           {{"aim", "10"}, {"aim_speed", "0.2"}, {"trigger_happy", "4"}, {"flee_damage", "0.8"}});
    driver("SilverMediumAI", "BronzeMediumAI",
           {{"aim", "10"}, {"aim_speed", "0.2"}, {"trigger_happy", "4"}, {"flee_damage", "0.8"}});
    driver("SilverHeavyAI", "BronzeHeavyAI",
           {{"aim", "10"}, {"aim_speed", "0.2"}, {"trigger_happy", "4"}});
    driver("GoldLightAI", "SilverLightAI",
           {{"aim", "4"}, {"aim_speed", "0.5"}, {"trigger_happy", "2"}, {"flee_damage", "0.9"}});
    driver("GoldMediumAI", "SilverMediumAI",
           {{"aim", "4.2"}, {"aim_speed", "0.5"}, {"trigger_happy", "2"}, {"flee_damage", "0.9"}});
    // No flee_damage is listed here or in SilverHeavyAI, so the nearest value up the parent chain
    // is the 1.1 of BronzeHeavyAI. Changing that one number therefore reaches all three heavy
    // drivers, but not BossAI, which sets its own 2.
    driver("GoldHeavyAI", "SilverHeavyAI",
           {{"aim", "4.4"}, {"aim_speed", "0.5"}, {"trigger_happy", "2"}});
    driver("BossAI", "GoldHeavyAI",
           {
               {"aim", "2"},
               {"aim_speed", "0.5"},
               {"trigger_happy", "2"},
               {"long_shot_scale", "2"},
               {"flee_damage", "2"},
               {"flank_weight", "0"},
               {"back_weight", "0"},
           });

    // The practice targets: each flees or holds its ground in its own way.
    struct Target {
        const char* name;
        const char* flee_damage;
        const char* flee_on_time;
        const char* flee_off_time;
        const char* snipe;
        const char* ram;
        const char* flank;
    };
    // The rows are matched to the members by position, and all are text, so the compiler would not
    // notice two swapped columns. TargetMediumAI, for example, reads as flee_damage 0.72,
    // flee_on_time 9000, flee_off_time 5000, snipe 1, ram 0 and flank 0.
    const Target targets[] = {
        {"TargetLightAI", "-1", "30000", "0", "0", "0", "1"},
        {"TargetMediumAI", "0.72", "9000", "5000", "1", "0", "0"},
        {"TargetHeavyAI", "1", "30000", "0", "1", "0", "0"},
        {"TargetSaucerAI", "1", "30000", "0", "0", "1", "0"},
    };
    for (const Target& t : targets) {
        driver(t.name, "",
               {
                   {"flee_damage", t.flee_damage},
                   {"flee_on_time", t.flee_on_time},
                   {"flee_off_time", t.flee_off_time},
                   {"snipe_weight", t.snipe},
                   {"ram_weight", t.ram},
                   {"flank_weight", t.flank},
                   {"back_weight", "0"},
               });
    }

    write_file(dir / "data/ai.ron", defs, layout);
}

}  // namespace kr::assets::builtin
