/*
 * Chooses where a mission's objects stand, in two passes. `place` draws positions from the random
 * source in a fixed order, spawns, power-ups, pads, then props, and collects the first three kinds
 * in `taken` so that later ones keep their distance. It also levels the ground under those three.
 * Wisps come last because they hang on finished props. `settle` then reads the heights, so it has
 * to run after the last change to the field. A flat plan draws nothing and gets fixed rows
 * instead.
 */
#include "missions_layout.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

namespace kr::content::missions {

namespace {

Placed spot(double x, double y, double heading = 0) {
    Placed p;
    p.x = x;
    p.y = y;
    p.heading = heading;
    return p;
}

// From (50, 0) to the centre this is atan2(50, 0), or 90 degrees, which faces west. A target equal
// to the start gives 0.
double heading_towards(double x, double y, double tx, double ty) {
    // Forward is +y; a positive angle turns it towards -x.
    return std::atan2(-(tx - x), ty - y) * 180 / std::numbers::pi;
}

void face_the_middle(std::vector<Placed>& placed) {
    for (Placed& p : placed) {
        p.heading = heading_towards(p.x, p.y, 0, 0);
    }
}

void flatten_sites(Field& f, const std::vector<Placed>& placed, double radius) {
    for (const Placed& p : placed) {
        flatten_site(f, p.x, p.y, radius);
    }
}

// Heights `lift` metres over the ground.
void stand(const Field& f, std::vector<Placed>& placed, double lift) {
    for (Placed& p : placed) {
        p.z = f.height(p.x, p.y) + lift;
    }
}

// A point exactly `distance` away passes, and so does any point when the list is empty.
bool clear_of(const std::vector<Placed>& others, double x, double y, double distance) {
    for (const Placed& p : others) {
        if (std::hypot(p.x - x, p.y - y) < distance) {
            return false;
        }
    }
    return true;
}

// Picks points until `count` of them pass both tests. Only misses in a row are counted: after 4001
// of them the spacing shrinks by a tenth, and it stays shrunk for the points still to come.
// `allowed` is never relaxed, so `pick` must be able to reach ground that it accepts. The heading
// is drawn for accepted points alone; dropping that draw would shift every later one.
template <typename Pick>
std::vector<Placed> scatter(Rng& rng, int count, double spacing, Pick&& pick,
                            const std::function<bool(double, double)>& allowed) {
    std::vector<Placed> out;
    int tries = 0;
    while (int(out.size()) < count) {
        const auto [x, y] = pick();
        if (allowed(x, y) && clear_of(out, x, y, spacing)) {
            out.push_back(spot(x, y, rng.between(-180, 180)));
            tries = 0;
        } else if (++tries > 4000) {
            // A crowded map: loosen the spacing rather than give up.
            spacing *= 0.9;
            tries = 0;
        }
    }
    return out;
}

// The test ground is laid out in rows: spawns on the south edge, the
// power-ups in a line across the middle, the pads to the east.
Layout place_test_ground(const Plan& plan) {
    Layout l;
    for (int i = 0; i < plan.spawns_per_team; ++i) {
        const double x = -90 + 24 * i;
        l.green.push_back(spot(x, -100, heading_towards(x, -100, x, 0)));
        l.blue.push_back(spot(-x, 100, heading_towards(-x, 100, -x, 0)));
    }
    for (int i = 0; i < plan.power_ups; ++i) {
        // Fifteen power-ups at 14 m steps run from x = -98 to x = 98, centred on the map.
        l.power_ups.push_back(spot(-98 + 14.0 * i, -40));
    }
    for (int i = 0; i < plan.boosts; ++i) {
        // A heading of -90 turns forward from +y to +x, so these pads throw east.
        l.boosts.push_back(spot(24, -60 + 40.0 * i, -90));
    }
    for (int i = 0; i < plan.props; ++i) {
        // `t` runs from -112 to 112 in steps of 32. The first eight boxes line the south edge, the
        // next eight the west edge; from the seventeenth on, places would repeat.
        const double t = -112 + 224.0 * (i % 8) / 7;
        const double s = i < 8 ? -1 : 1;
        Placed box = i < 8 ? spot(t, 120.0 * s) : spot(-120.0, t * 0.9);
        box.what = "models/props/dev/devbox.dts";
        l.props.push_back(box);
    }
    return l;
}

}  // namespace

// Takes each weight off a random share of the total until nothing is left. With weights 6, 3 and 2
// a draw of 7 leaves 1 after the first and -2 after the second, so the second wins. The last name
// catches a remainder left by rounding; `items` must not be empty.
std::string pick_weighted(Rng& rng, const std::vector<std::pair<std::string, double>>& items) {
    double total = 0;
    for (const auto& [_, w] : items) {
        total += w;
    }
    double r = rng.between(0, total);
    for (const auto& [name, w] : items) {
        if ((r -= w) <= 0) {
            return name;
        }
    }
    return items.back().first;
}

Layout place(const Plan& plan, Ground& g, Rng& rng) {
    if (plan.style == Style::flat) {
        return place_test_ground(plan);
    }
    Layout l;
    const double half = plan.area / 2;
    auto in_area = [&](double inset) {
        return [&, inset] {
            return std::pair{rng.between(-half + inset, half - inset),
                             rng.between(-half + inset, half - inset)};
        };
    };
    auto dry = [&](double x, double y) {
        return g.wet.at(cell_of_world(x), cell_of_world(y)) < 0.05;
    };
    // Green's spawns in the west part of the area; blue's are their mirror
    // through the centre, so neither side starts better placed.
    l.green = scatter(
        rng, plan.spawns_per_team, 26,
        [&] {
            // In an area of 320 this is x from -140 to -90. The braces fix the order of the two
            // draws, x before y.
            return std::pair{rng.between(-half + 20, -half + 70),
                             rng.between(-half + 28, half - 28)};
        },
        [&](double x, double y) { return dry(x, y) && dry(-x, -y); });
    for (Placed& p : l.green) {
        // The mirror keeps distances, so blue's spawns are spaced as well as green's without a
        // check of their own.
        l.blue.push_back(spot(-p.x, -p.y));
    }
    std::vector<Placed> taken = l.green;
    taken.insert(taken.end(), l.blue.begin(), l.blue.end());
    face_the_middle(l.green);
    face_the_middle(l.blue);
    l.power_ups =
        scatter(rng, plan.power_ups, plan.area / 4.5, in_area(24),
                [&](double x, double y) { return dry(x, y) && clear_of(taken, x, y, 34); });
    taken.insert(taken.end(), l.power_ups.begin(), l.power_ups.end());
    l.boosts = scatter(rng, plan.boosts, plan.area / 4, in_area(30),
                       [&](double x, double y) { return dry(x, y) && clear_of(taken, x, y, 30); });
    // Pads launch towards the middle of the area.
    face_the_middle(l.boosts);
    taken.insert(taken.end(), l.boosts.begin(), l.boosts.end());
    flatten_sites(g.field, l.green, 10);
    flatten_sites(g.field, l.blue, 10);
    flatten_sites(g.field, l.power_ups, 6);
    flatten_sites(g.field, l.boosts, 8);
    // Props: most inside the area, for cover, the rest on the hills round it.
    std::vector<std::pair<std::string, double>> weights;
    for (const Palette& p : plan.prop_palette) {
        weights.emplace_back(p.shape, p.weight);
    }
    const double ring = half + 70;
    auto props = scatter(
        rng, plan.props, 9,
        [&, n = 0]() mutable {
            // `n` counts tries, not props kept: seven tries in ten fall inside the area. The
            // others cover the whole wider square, so some of those land inside too.
            ++n;
            if (n % 10 < 7) {
                return std::pair{rng.between(-half + 6, half - 6),
                                 rng.between(-half + 6, half - 6)};
            }
            return std::pair{rng.between(-ring, ring), rng.between(-ring, ring)};
        },
        [&](double x, double y) { return clear_of(taken, x, y, 14); });
    for (Placed& p : props) {
        p.what = pick_weighted(rng, weights);
        for (const Palette& pal : plan.prop_palette) {
            if (pal.shape == p.what) {
                p.scale = rng.between(pal.min_scale, pal.max_scale);
            }
        }
        // Driftwood and boats belong on the stream banks.
        if (p.what.find("/green/") != std::string::npos) {
            // The stream's path is asked for in cells, so y is turned into cells and the answer
            // back into world units, 3.5 to 5.5 cells to one side of the centre.
            const double v = (p.y - kOrigin) / kSquare;
            const double side = rng.unit() < 0.5 ? -1 : 1;
            double x = kOrigin + kSquare * (stream_centre(v) + side * rng.between(3.5, 5.5));
            if (x > -kOrigin) {
                x -= kSide * kSquare;
            }
            // When the bank is too near a spawn, power-up or pad, the prop keeps its scattered
            // place.
            if (clear_of(taken, x, p.y, 14)) {
                p.x = x;
            }
        }
    }
    l.props = std::move(props);
    if (plan.wisps > 0) {
        // Embers drift round the lanterns.
        std::vector<const Placed*> lanterns;
        for (const Placed& p : l.props) {
            if (p.what.find("lantern") != std::string::npos) {
                // These pointers reach into `l.props`, so that list must not grow or move while
                // the wisps are placed.
                lanterns.push_back(&p);
            }
        }
        for (int i = 0; i < plan.wisps; ++i) {
            // Wisps go round the lanterns in turn: with four lanterns, wisps 0, 4 and 8 share the
            // first.
            const Placed& at = *lanterns[std::size_t(i) % lanterns.size()];
            l.wisps.push_back(spot(at.x + rng.between(-3, 3), at.y + rng.between(-3, 3)));
        }
    }
    return l;
}

// Each z is replaced, not added to, so a second call after a change of ground gives correct
// heights again.
void settle(const Field& f, Layout& l) {
    stand(f, l.green, 1);
    stand(f, l.blue, 1);
    stand(f, l.power_ups, 0.5);
    stand(f, l.boosts, 0.05);
    for (Placed& p : l.props) {
        // Sunk a little, so that no prop floats over a slope.
        p.z = f.height(p.x, p.y) - 0.3 * p.scale;
    }
    stand(f, l.wisps, 2.5);
}

}  // namespace kr::content::missions
