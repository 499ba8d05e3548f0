/*
 * Builds a mission's ground from its plan in layers that depend on order: noise hills, then a
 * stream or craters according to style, then wear. Height changes gather in the field, while a
 * second grid, wet, records how deep a cell lies in a channel or crater. One generator feeds all
 * the random steps, so an added or moved draw changes everything after it. The test ground uses no
 * randomness and overwrites the whole field.
 */
#include "missions_ground.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kr::content::missions {

using std::numbers::pi;

// One and three whole waves fit the block, so the stream meets itself at the edge. It stays within
// 25 cells of the middle column, 64.
double stream_centre(double u) {
    return 0.5 * kSide + 18 * std::sin(2 * pi * u / kSide) + 7 * std::sin(6 * pi * u / kSide);
}

Ground grow_ground(const Plan& plan, Rng& rng) {
    Ground g;
    // Hills use periods 4 to 64 and detail 16 to 64. Both are built for every style, and hills
    // must come first to keep its numbers.
    Fbm hills(rng, 4, 5);
    Fbm detail(rng, 16, 3);
    const double half = plan.area / 2;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double wx = world_of_cell(x), wy = world_of_cell(y);
            double h = 100;
            switch (plan.style) {
                case Style::green:
                    h += 22 * hills.at(x, y) + 3 * detail.at(x, y);
                    break;
                case Style::blue:
                    h += 26 * hills.at(x, y) + 4 * detail.at(x, y);
                    break;
                case Style::red:
                    h += 30 * hills.at(x, y, true) + 4 * detail.at(x, y);
                    break;
                case Style::moon_base:
                case Style::moon_wreck:
                    h += 16 * hills.at(x, y) + 2 * detail.at(x, y);
                    break;
                case Style::flat:
                    break;
            }
            // The play area is gentler than the land round it, which rises
            // into a ring of hills.
            const double m = area_mask(wx, wy, half, 96);
            // Flat ground is left out, since the blend would lift its surroundings to 114 m.
            if (plan.style != Style::flat) {
                // Inside, relief shrinks to 30 %; outside, it keeps its size and rises 14 m. A
                // height of 120 becomes 106 inside and 134 outside.
                h = (100 + (h - 100) * 0.3) * m + (h + 14) * (1 - m);
            }
            g.field.at(x, y) = h;
        }
    }
    if (plan.style == Style::green || plan.style == Style::blue) {
        // A stream bed: a shallow channel along the winding path.
        const double depth = plan.style == Style::green ? 5.5 : 7.0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                double d = std::abs(x - stream_centre(y));
                d = std::min(d, kSide - d);
                if (d < 4) {
                    const double t = d / 4;
                    // A rounded bed, full depth in the middle: two cells out the weight is 0.75,
                    // which cuts 4.1 of green's 5.5 m.
                    const double w = 1 - t * t;
                    g.field.at(x, y) -= depth * w;
                    g.wet.at(x, y) = std::max(g.wet.at(x, y), w);
                }
            }
        }
    }
    if (plan.style == Style::moon_base || plan.style == Style::moon_wreck) {
        const int count = plan.style == Style::moon_base ? 14 : 20;
        for (int i = 0; i < count; ++i) {
            // Braces fix the order of the draws as x, y, radius; ordinary function arguments would
            // leave it open.
            Crater c{rng.between(kOrigin, -kOrigin), rng.between(kOrigin, -kOrigin),
                     rng.between(12, 60), 0};
            // Depth follows size: a 50 m radius gives 5 to 9 m.
            c.depth = c.radius * rng.between(0.1, 0.18);
            g.craters.push_back(c);
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Overlapping craters add up in height, but wet keeps only the strongest value, so
                // it stays within 1.
                for (const Crater& c : g.craters) {
                    // Distance on the wrapping block.
                    double dx = std::abs(world_of_cell(x) - c.x);
                    double dy = std::abs(world_of_cell(y) - c.y);
                    dx = std::min(dx, kSide * kSquare - dx);
                    dy = std::min(dy, kSide * kSquare - dy);
                    const double r = std::hypot(dx, dy) / c.radius;
                    if (r < 1) {
                        g.field.at(x, y) -= c.depth * (1 - r * r);
                        g.wet.at(x, y) = std::max(g.wet.at(x, y), 1 - r);
                    } else if (r < 1.6) {
                        // Outside the bowl a raised lip starts at 35 % of the depth and fades out
                        // at 1.6 radii. For a depth of 8 m it is 2.8 m at the edge and 0.7 m at r
                        // = 1.3.
                        const double t = (r - 1) / 0.6;
                        g.field.at(x, y) += c.depth * 0.35 * (1 - t) * (1 - t);
                    }
                }
            }
        }
    }
    if (plan.style != Style::flat) {
        // Comes last so that banks and crater lips are softened too; wet keeps its values from
        // before the wear.
        erode(g.field, 12, 2.5);
        smooth(g.field, 0.5);
    }
    return g;
}

void shape_test_ground(Field& f) {
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double wx = world_of_cell(x), wy = world_of_cell(y);
            double h = 100;
            // The ramp climbs 8 m over 56 m, reaching 4 m at wx = 68, and drops straight back to
            // 100 m past its east end.
            if (wx >= 40 && wx <= 96 && std::abs(wy) <= 24) {
                h += (wx - 40) / 56 * 8;  // a ramp rising to the east
            }
            const double d = std::hypot(wx + 64, wy - 64);
            if (d < 32) {
                // A cosine mound centred on (-64, 64): 6 m at the top, 3 m at d = 16, and level
                // with the ground at 32, so it has no edge.
                h += 6 * (1 + std::cos(pi * d / 32)) / 2;
            }
            f.at(x, y) = h;
        }
    }
}

}  // namespace kr::content::missions
