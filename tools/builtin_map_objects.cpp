/*
 * Builds the records for the pads, the volcano and the ball in memory, then writes them in one go
 * to data/map_objects.ron under the given folder. Each record is made from pairs of field name and
 * text value and joins one ordered list, where a parent has to come before its children. The
 * volcano alone is kept in a local first, since a loop fills in its numbered zone fields.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/map_objects.ron ---------------------------------------------------

void make_map_objects(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "Objects of the maps: boost and jump pads, the volcano, the ball.",
        "See kr_assets::data::defs for the fields.",
    };

    defs.push_back(make<BoostDef>({
        {"name", "TestBoost"},  {"category", "Boost"},     {"shape", "models/items/boostpad.dts"},
        {"kind", "additive"},   {"shadow", "0"},           {"advance_delay_on_enter", "200"},
        {"num_states", "4"},    {"state_name1", "moe"},    {"velocity1", "24.5"},
        {"min_duration1", "0"}, {"state_name2", "larry"},  {"velocity2", "24.5"},
        {"min_duration2", "0"}, {"state_name3", "curly"},  {"velocity3", "24.5"},
        {"min_duration3", "0"}, {"state_name4", "schemp"}, {"velocity4", "24.5"},
        {"min_duration4", "0"}, {"sound", "ZoomSound"},
    }));
    // The two pads that differ from the test pad only in their state count;
    // the parent must stand before them, since the registry copies it when
    // the child is stored.
    for (const auto& [name, states] : {std::pair{"Boost4", "4"}, std::pair{"Boost1", "1"}}) {
        // Boost1 overrides the count alone, so the fields copied for states 2 to 4 stay in the
        // record while num_states says 1.
        defs.push_back(make<BoostDef>({
            {"name", name},
            {"parent", "TestBoost"},
            {"num_states", states},
        }));
    }
    // TestJump names no parent, so nothing carries over from TestBoost, such as its
    // advance_delay_on_enter of 200.
    defs.push_back(make<BoostDef>({
        {"name", "TestJump"},
        {"category", "Boost"},
        {"shape", "models/items/jumppad.dts"},
        {"kind", "additive"},
        {"shadow", "0"},
        {"num_states", "1"},
        {"state_name1", ""},
        {"velocity1", "16.5"},
        {"sound", "BlowSound"},
    }));

    VolcanoDef volcano = make<VolcanoDef>({
        {"name", "VolcanoDB"},
        {"category", "Volcano"},
        {"shadow", "0"},
        {"static_shadow", "1"},
        {"shape", "models/volcano/volcano.dts"},
        {"num_zones", "5"},
        {"min_attack_delay", "15000"},
        {"max_attack_delay", "25000"},
        {"min_attack_rocks", "3"},
        {"max_attack_rocks", "20"},
        {"projectile", "VolcanoRock"},
        {"sound", "EruptSound"},
    });
    // The bound must agree with num_zones above. Zones are numbered from 1, so the last pass sets
    // zone_name5 to target5, and a sixth zone needs both numbers raised.
    for (int zone = 1; zone <= 5; ++zone) {
        const std::string n = std::to_string(zone);
        set(volcano, "zone_name" + n, "target" + n);
        set(volcano, "zone_weight" + n, "1");
        set(volcano, "zone_focus_weight" + n, "4");
        set(volcano, "zone_radius" + n, "15");
    }
    // Stored only after the loop, as later calls to set on the local would not reach the record in
    // the list.
    defs.push_back(std::move(volcano));

    defs.push_back(make<FlagDef>({
        {"name", "DefaultFlag"},
        {"category", "Flags"},
        {"shape", "models/items/scrumball.dts"},
        {"bounce_terrain", "0.7"},
        {"bounce_static", "0.5"},
        {"friction_terrain", "0.4"},
        {"unstuck_time", "2500"},
        {"unstuck_boost", "10"},
        {"spring_range", "0.3"},
        {"spring_vel_scale", "1"},
        {"spring_correct_scale1", "2"},
        {"spring_correct_scale2", "0.99"},
        {"hard_collision_sound", "SoftCollSound"},
        {"hard_collision_speed", "1"},
        {"soft_collision_sound", ""},
        {"soft_collision_speed", "1"},
        {"collision_interval_ms", "200"},
        {"snag_sound", "PupOffSound"},
        {"no_pickup", "0"},
    }));

    write_file(dir / "data" / "map_objects.ron", defs, layout);
}

}  // namespace kr::assets::builtin
