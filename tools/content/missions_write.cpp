/*
 * Runs one plan from seed to files, passing a single Rng through ground, layout, macro picture and
 * mission text in that order.
 */
#include "missions_write.h"

#include <algorithm>

#include "content_files.h"
#include "missions_ground.h"
#include "missions_layout.h"
#include "missions_terrain.h"
#include "missions_text.h"

namespace kr::content::missions {

void write_mission(const Plan& plan, const std::filesystem::path& missions) {
    kr::content::Rng rng(plan.seed);
    Ground ground;
    if (plan.style == Style::flat) {
        shape_test_ground(ground.field);
    } else {
        ground = grow_ground(plan, rng);
    }
    Layout layout = place(plan, ground, rng);
    // The world's floor must stay below the lowest ground.
    for (double& h : ground.field.h) {
        // With a floor of 90, ground lower than 94 is raised to 94.
        h = std::max(h, plan.floor + 4.0);
    }
    settle(ground.field, layout);
    write_terrain(missions / (plan.id + ".ter"), plan, ground);
    if (plan.macro) {
        // Draws from `rng` before mission_text does, so turning the macro picture on or off also
        // changes the wind.
        write_macro(missions / (plan.id + "_macro.png"), plan, ground, rng);
    }
    kr::content::write_file(missions / (plan.id + ".ron"), mission_text(plan, layout, rng));
}

}  // namespace kr::content::missions
