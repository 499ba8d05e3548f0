#pragma once

#include <vector>

#include "content_files.h"
#include "missions_field.h"
#include "missions_plans.h"

// The ground a plan grows: hills of its world's style round a gentler play
// area, a stream bed on the green and blue worlds, craters on the Moon, and
// the level test ground of the power-up map.
namespace kr::content::missions {

struct Crater {
    double x, y, radius, depth;
};

struct Ground {
    Field field;
    // 0..1: stream bed or crater floor, for materials and colour.
    Field wet{std::vector<double>(kSide * kSide, 0.0)};
    std::vector<Crater> craters;
};

// Where the stream runs, in cells across the block, at `u` cells along it.
// The stream winds across the block from south to north, crossing the play
// area twice; its path wraps with the block.
double stream_centre(double u);

// The ground of a grown map, drawn from `rng`.
Ground grow_ground(const Plan& plan, Rng& rng);

// The power-up test ground: level at 100 m with a ramp and a mound to try
// the pads and the ball on.
void shape_test_ground(Field& f);

}  // namespace kr::content::missions
