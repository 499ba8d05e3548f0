// Writes the development set's own mission, missions/kr1_1.ron with its
// terrain and macro picture: the mission the asset-root probe looks for, so
// that the development set counts as game data and a newcomer's first start
// has a field to drive on.
//
//   dev_missions <assets/dev folder>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "missions_plans.h"
#include "missions_write.h"

using namespace kr::content::missions;

namespace {

// A small green field of low hills, open enough to learn the controls on.
Plan proving_ground() {
    Plan p;
    p.id = "kr1_1";
    p.style = Style::green;
    p.seed = 0x6b72315f31ull;
    p.display_name = "Proving Ground";
    p.description = {"A small green field of low hills and scattered boulders for a",
                     "first drive. Four spawn points a team."};
    p.desc0 = "Low hills and a few boulders: room to learn how a tank turns, climbs and shoots.";
    p.music = "Lush";
    p.area = 224;
    p.detail = "terrain/detail/moon_detail.png";
    p.materials = {"terrain/moon/moon_highland_dust.png", "terrain/green/stream.png",
                   "terrain/moon/moon_rim_rubble.png"};
    p.sky_list = "sky/darkcortex.dml";
    p.solid = {0.547, 0.641, 0.789, 0};
    p.fog = {0.62, 0.72, 0.8, 1};
    p.visible = 800, p.fog_distance = 400;
    p.sun_azimuth = 120, p.sun_elevation = 45;
    p.sun_color = {0.988, 0.985, 0.98, 1};
    p.ambient = {0.5, 0.5, 0.5, 1};
    p.spawns_per_team = 4;
    p.props = 40, p.power_ups = 6, p.boosts = 2;
    p.prop_palette = {{"models/props/moon/boulder.dts", 3, 0.7, 1.6},
                      {"models/props/moon/boulder2.dts", 3, 0.7, 1.6},
                      {"models/props/moon/rockslab.dts", 2, 0.8, 1.4}};
    p.power_up_defs = {{"TestPowerup", 3}, {"Heal", 2}, {"Reload", 1}};
    p.boost_defs = {"Boost1", "TestJump"};
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dev_missions <assets/dev folder>\n");
        return 2;
    }
    try {
        write_mission(proving_ground(), std::filesystem::path(argv[1]) / "missions");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dev_missions: %s\n", e.what());
        return 1;
    }
    return 0;
}
