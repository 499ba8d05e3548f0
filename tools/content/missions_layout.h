#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content_files.h"
#include "missions_field.h"
#include "missions_ground.h"
#include "missions_plans.h"

// Where a mission's objects stand: the teams' spawn points (blue's the mirror
// of green's through the centre), the power-ups and pads on dry ground clear of
// them, the props for cover, and the embers round the lanterns.
namespace kr::content::missions {

struct Placed {
    double x = 0, y = 0, z = 0;
    double heading = 0;  // degrees about +z
    double scale = 1;
    std::string what;
};

struct Layout {
    std::vector<Placed> green, blue, power_ups, boosts, props, wisps;
};

// A name drawn from `items` with chances in proportion to their weights.
std::string pick_weighted(Rng& rng, const std::vector<std::pair<std::string, double>>& items);

// Places the plan's objects and levels the ground under the spawn points,
// power-ups and pads. Their heights come later, from `settle`.
Layout place(const Plan& plan, Ground& g, Rng& rng);

// Stands every object on the field as it finally is.
void settle(const Field& f, Layout& l);

}  // namespace kr::content::missions
