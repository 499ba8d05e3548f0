// Writes the program's own missions: the six mission files, their terrains,
// the macro colour pictures of the five generated maps and the map catalog.
//
//   missions_make <builtin folder>
//
// Every map is grown from its own seed, so a rerun writes the same bytes.
// The terrain block is 128 × 128 squares of 8 m centred on the origin (the
// renderer and the world both centre the block), and it repeats beyond its
// edges, so the noise that shapes it wraps with the block.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/terrain.h"
#include "content_files.h"

namespace {

using kr::content::Rng;

constexpr int kShift = 7;
constexpr int kSide = 1 << kShift;  // squares along an edge
constexpr double kSquare = 8.0;     // metres a square
constexpr double kOrigin = -0.5 * kSide * kSquare;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kEol = "\r\n";

// --- Numbers as the mission files write them ----------------------------------

// At most `decimals` places, no trailing zeros, never "-0": always a plain
// number that the mission reader accepts.
std::string num(double v, int decimals = 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    if (s == "-0") {
        s = "0";
    }
    return s;
}

std::string tuple(std::initializer_list<double> values, int decimals = 4) {
    std::string out = "(";
    bool first = true;
    for (double v : values) {
        out += first ? "" : ", ";
        out += num(v, decimals);
        first = false;
    }
    return out + ")";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The header line names a mission by its id in capitals.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

// --- The height field -----------------------------------------------------------

struct Field {
    std::vector<double> h = std::vector<double>(kSide * kSide, 100.0);

    static int wrap(int i) { return ((i % kSide) + kSide) % kSide; }
    double& at(int x, int y) { return h[wrap(x) + wrap(y) * kSide]; }
    double at(int x, int y) const { return h[wrap(x) + wrap(y) * kSide]; }

    // Bilinear height at a world position.
    double height(double wx, double wy) const {
        const double fx = (wx - kOrigin) / kSquare;
        const double fy = (wy - kOrigin) / kSquare;
        const int x0 = int(std::floor(fx));
        const int y0 = int(std::floor(fy));
        const double tx = fx - x0;
        const double ty = fy - y0;
        const double a = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
        const double b = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
        return a * (1 - ty) + b * ty;
    }
    // Height difference to the neighbours, metres per square.
    double slope(int x, int y) const {
        const double dx = at(x + 1, y) - at(x - 1, y);
        const double dy = at(x, y + 1) - at(x, y - 1);
        return 0.5 * std::sqrt(dx * dx + dy * dy);
    }
};

double world_of_cell(int i) {
    return kOrigin + kSquare * i;
}

// Value noise on a wrapping lattice of `period` points along each edge, so
// that it repeats with the terrain block.
class WrapNoise {
public:
    WrapNoise(Rng& rng, int period) : period_(period), values_(period * period) {
        for (double& v : values_) {
            v = rng.between(-1.0, 1.0);
        }
    }
    // u, v in cells of the terrain block.
    double at(double u, double v) const {
        const double fx = u * period_ / kSide;
        const double fy = v * period_ / kSide;
        const int x0 = int(std::floor(fx));
        const int y0 = int(std::floor(fy));
        const double tx = smooth(fx - x0);
        const double ty = smooth(fy - y0);
        const double a = lattice(x0, y0) * (1 - tx) + lattice(x0 + 1, y0) * tx;
        const double b = lattice(x0, y0 + 1) * (1 - tx) + lattice(x0 + 1, y0 + 1) * tx;
        return a * (1 - ty) + b * ty;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y) const {
        x = ((x % period_) + period_) % period_;
        y = ((y % period_) + period_) % period_;
        return values_[x + y * period_];
    }
    int period_;
    std::vector<double> values_;
};

// Several octaves of wrapping noise, in about -1..1.
class Fbm {
public:
    Fbm(Rng& rng, int first_period, int octaves) {
        for (int i = 0, p = first_period; i < octaves && p <= kSide; ++i, p *= 2) {
            layers_.emplace_back(rng, p);
        }
    }
    double at(double u, double v, bool ridged = false) const {
        double sum = 0, amp = 1, norm = 0;
        for (const WrapNoise& n : layers_) {
            double s = n.at(u, v);
            if (ridged) {
                s = 1 - 2 * std::abs(s);
            }
            sum += amp * s;
            norm += amp;
            amp *= 0.5;
        }
        return sum / norm;
    }

private:
    std::vector<WrapNoise> layers_;
};

// Material moves downhill where a step is steeper than `talus` metres, so
// hills settle into rounded shoulders instead of noise spikes.
void erode(Field& f, int iterations, double talus) {
    for (int it = 0; it < iterations; ++it) {
        Field next = f;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                static constexpr int kDx[4] = {1, -1, 0, 0};
                static constexpr int kDy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    const double d = f.at(x, y) - f.at(x + kDx[k], y + kDy[k]);
                    if (d > talus) {
                        const double move = 0.2 * (d - talus);
                        next.at(x, y) -= move;
                        next.at(x + kDx[k], y + kDy[k]) += move;
                    }
                }
            }
        }
        f = std::move(next);
    }
}

void smooth(Field& f, double amount) {
    Field next = f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double avg =
                (f.at(x + 1, y) + f.at(x - 1, y) + f.at(x, y + 1) + f.at(x, y - 1)) * 0.25;
            next.at(x, y) = f.at(x, y) * (1 - amount) + avg * amount;
        }
    }
    f = std::move(next);
}

// 1 inside the square play area, falling to 0 over `fall` metres outside it.
double area_mask(double wx, double wy, double half, double fall) {
    const double d = std::max(std::abs(wx), std::abs(wy)) - half;
    if (d <= 0) {
        return 1;
    }
    if (d >= fall) {
        return 0;
    }
    const double t = d / fall;
    return 1 - t * t * (3 - 2 * t);
}

// Levels the ground round a site (a spawn point, a pad, a power-up) so that
// a tank stands level there: full inside `radius`, blending out over as much
// again.
void flatten_site(Field& f, double wx, double wy, double radius) {
    const double level = f.height(wx, wy);
    const int reach = int(std::ceil(2 * radius / kSquare)) + 1;
    const int cx = int(std::lround((wx - kOrigin) / kSquare));
    const int cy = int(std::lround((wy - kOrigin) / kSquare));
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const double d = std::hypot(world_of_cell(x) - wx, world_of_cell(y) - wy);
            double w = d <= radius ? 1 : d >= 2 * radius ? 0 : 1 - (d - radius) / radius;
            w = w * w * (3 - 2 * w);
            f.at(x, y) = f.at(x, y) * (1 - w) + level * w;
        }
    }
}

// --- Plans ------------------------------------------------------------------------

enum class Style { green, blue, red, moon_base, moon_wreck, flat };

struct Palette {
    std::string shape;
    double weight;
    double min_scale, max_scale;
};

struct Plan {
    std::string id;
    std::string display_name;
    std::vector<std::string> description;  // header lines
    std::string desc0;
    std::string music;
    std::optional<std::string> gravity;
    double area = 256;
    int floor = 90;
    std::uint64_t seed = 1;
    Style style = Style::green;
    std::array<std::string, 8> materials;
    std::string detail;
    bool macro = true;
    // Sky
    std::string sky_list;
    std::optional<std::string> sky_sprites;
    std::array<double, 4> solid{};
    std::array<double, 4> fog{};
    double visible = 900, fog_distance = 400;
    std::array<double, 3> fog_volume1{0, 0, 0};
    // Sun: azimuth and elevation of the sun, in degrees.
    double sun_azimuth = 135, sun_elevation = 40;
    std::array<double, 4> sun_color{}, ambient{};
    // Objects
    int spawns_per_team = 8;
    int props = 0, power_ups = 0, boosts = 0, wisps = 0;
    std::vector<Palette> prop_palette;
    std::vector<std::pair<std::string, double>> power_up_defs;
    std::vector<std::string> boost_defs;
    std::vector<std::string> defs;  // entries of `defs`, written as they stand
    bool converted_style_locks = false;
};

struct Placed {
    double x = 0, y = 0, z = 0;
    double heading = 0;  // degrees about +z
    double scale = 1;
    std::string what;
};

Placed spot(double x, double y, double heading = 0) {
    Placed p;
    p.x = x;
    p.y = y;
    p.heading = heading;
    return p;
}

struct Layout {
    std::vector<Placed> green, blue, power_ups, boosts, props, wisps;
};

double heading_towards(double x, double y, double tx, double ty) {
    // Forward is +y; a positive angle turns it towards -x.
    return std::atan2(-(tx - x), ty - y) * 180 / kPi;
}

bool clear_of(const std::vector<Placed>& others, double x, double y, double distance) {
    for (const Placed& p : others) {
        if (std::hypot(p.x - x, p.y - y) < distance) {
            return false;
        }
    }
    return true;
}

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

// --- Terrain shapes ------------------------------------------------------------------

struct Crater {
    double x, y, radius, depth;
};

struct Ground {
    Field field;
    // 0..1: stream bed or crater floor, for materials and colour.
    Field wet{std::vector<double>(kSide * kSide, 0.0)};
    std::vector<Crater> craters;
};

double stream_centre(double u) {
    // The stream winds across the block from south to north, crossing the
    // play area twice; its path wraps with the block.
    return 0.5 * kSide + 18 * std::sin(2 * kPi * u / kSide) + 7 * std::sin(6 * kPi * u / kSide);
}

Ground grow_ground(const Plan& plan, Rng& rng) {
    Ground g;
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
            if (plan.style != Style::flat) {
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
            Crater c{rng.between(kOrigin, -kOrigin), rng.between(kOrigin, -kOrigin),
                     rng.between(12, 60), 0};
            c.depth = c.radius * rng.between(0.1, 0.18);
            g.craters.push_back(c);
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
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
                        const double t = (r - 1) / 0.6;
                        g.field.at(x, y) += c.depth * 0.35 * (1 - t) * (1 - t);
                    }
                }
            }
        }
    }
    if (plan.style != Style::flat) {
        erode(g.field, 12, 2.5);
        smooth(g.field, 0.5);
    }
    return g;
}

// The power-up test ground: level at 100 m with a ramp and a mound to try
// the pads and the ball on.
void shape_test_ground(Field& f) {
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double wx = world_of_cell(x), wy = world_of_cell(y);
            double h = 100;
            if (wx >= 40 && wx <= 96 && std::abs(wy) <= 24) {
                h += (wx - 40) / 56 * 8;  // a ramp rising to the east
            }
            const double d = std::hypot(wx + 64, wy - 64);
            if (d < 32) {
                h += 6 * (1 + std::cos(kPi * d / 32)) / 2;
            }
            f.at(x, y) = h;
        }
    }
}

// --- Placing the objects ----------------------------------------------------------------

Layout place(const Plan& plan, Ground& g, Rng& rng) {
    Layout l;
    const double half = plan.area / 2;
    auto in_area = [&](double inset) {
        return [&, inset] {
            return std::pair{rng.between(-half + inset, half - inset),
                             rng.between(-half + inset, half - inset)};
        };
    };
    auto dry = [&](double x, double y) {
        const int cx = int(std::lround((x - kOrigin) / kSquare));
        const int cy = int(std::lround((y - kOrigin) / kSquare));
        return g.wet.at(cx, cy) < 0.05;
    };
    if (plan.style == Style::flat) {
        // The test ground is laid out in rows: spawns on the south edge,
        // the power-ups in a line across the middle, the pads to the east.
        for (int i = 0; i < plan.spawns_per_team; ++i) {
            const double x = -90 + 24 * i;
            l.green.push_back(spot(x, -100, heading_towards(x, -100, x, 0)));
            l.blue.push_back(spot(-x, 100, heading_towards(-x, 100, -x, 0)));
        }
        for (int i = 0; i < plan.power_ups; ++i) {
            l.power_ups.push_back(spot(-98 + 14.0 * i, -40));
        }
        for (int i = 0; i < plan.boosts; ++i) {
            l.boosts.push_back(spot(24, -60 + 40.0 * i, -90));
        }
        for (int i = 0; i < plan.props; ++i) {
            const double t = -112 + 224.0 * (i % 8) / 7;
            const double s = i < 8 ? -1 : 1;
            Placed box = i < 8 ? spot(t, 120.0 * s) : spot(-120.0, t * 0.9);
            box.what = "models/props/dev/devbox.dts";
            l.props.push_back(box);
        }
        return l;
    }
    // Green's spawns in the west part of the area; blue's are their mirror
    // through the centre, so neither side starts better placed.
    l.green = scatter(
        rng, plan.spawns_per_team, 26,
        [&] {
            return std::pair{rng.between(-half + 20, -half + 70),
                             rng.between(-half + 28, half - 28)};
        },
        [&](double x, double y) { return dry(x, y) && dry(-x, -y); });
    for (Placed& p : l.green) {
        l.blue.push_back(spot(-p.x, -p.y));
    }
    std::vector<Placed> taken = l.green;
    taken.insert(taken.end(), l.blue.begin(), l.blue.end());
    for (Placed& p : l.green) {
        p.heading = heading_towards(p.x, p.y, 0, 0);
    }
    for (Placed& p : l.blue) {
        p.heading = heading_towards(p.x, p.y, 0, 0);
    }
    l.power_ups =
        scatter(rng, plan.power_ups, plan.area / 4.5, in_area(24),
                [&](double x, double y) { return dry(x, y) && clear_of(taken, x, y, 34); });
    taken.insert(taken.end(), l.power_ups.begin(), l.power_ups.end());
    l.boosts = scatter(rng, plan.boosts, plan.area / 4, in_area(30),
                       [&](double x, double y) { return dry(x, y) && clear_of(taken, x, y, 30); });
    for (Placed& p : l.boosts) {
        // Pads launch towards the middle of the area.
        p.heading = heading_towards(p.x, p.y, 0, 0);
    }
    taken.insert(taken.end(), l.boosts.begin(), l.boosts.end());
    for (const Placed& p : l.green) {
        flatten_site(g.field, p.x, p.y, 10);
    }
    for (const Placed& p : l.blue) {
        flatten_site(g.field, p.x, p.y, 10);
    }
    for (const Placed& p : l.power_ups) {
        flatten_site(g.field, p.x, p.y, 6);
    }
    for (const Placed& p : l.boosts) {
        flatten_site(g.field, p.x, p.y, 8);
    }
    // Props: most inside the area, for cover, the rest on the hills round it.
    std::vector<std::pair<std::string, double>> weights;
    for (const Palette& p : plan.prop_palette) {
        weights.emplace_back(p.shape, p.weight);
    }
    const double ring = half + 70;
    auto props = scatter(
        rng, plan.props, 9,
        [&, n = 0]() mutable {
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
            const double v = (p.y - kOrigin) / kSquare;
            const double side = rng.unit() < 0.5 ? -1 : 1;
            double x = kOrigin + kSquare * (stream_centre(v) + side * rng.between(3.5, 5.5));
            if (x > -kOrigin) {
                x -= kSide * kSquare;
            }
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
                lanterns.push_back(&p);
            }
        }
        for (int i = 0; i < plan.wisps; ++i) {
            const Placed& at = *lanterns[std::size_t(i) % lanterns.size()];
            l.wisps.push_back(spot(at.x + rng.between(-3, 3), at.y + rng.between(-3, 3)));
        }
    }
    return l;
}

void settle(const Field& f, Layout& l) {
    for (Placed& p : l.green) {
        p.z = f.height(p.x, p.y) + 1;
    }
    for (Placed& p : l.blue) {
        p.z = f.height(p.x, p.y) + 1;
    }
    for (Placed& p : l.power_ups) {
        p.z = f.height(p.x, p.y) + 0.5;
    }
    for (Placed& p : l.boosts) {
        p.z = f.height(p.x, p.y) + 0.05;
    }
    for (Placed& p : l.props) {
        // Sunk a little, so that no prop floats over a slope.
        p.z = f.height(p.x, p.y) - 0.3 * p.scale;
    }
    for (Placed& p : l.wisps) {
        p.z = f.height(p.x, p.y) + 2.5;
    }
}

// --- Materials and the macro picture -------------------------------------------------------

// Weights of the eight slots in one cell, before normalising.
std::array<double, 8> cell_weights(const Plan& plan, const Ground& g, int x, int y) {
    std::array<double, 8> w{};
    const double h = g.field.at(x, y);
    const double s = g.field.slope(x, y);
    const double wet = g.wet.at(x, y);
    const double steep = std::clamp((s - 1.5) / 3.0, 0.0, 1.0);
    const double high = std::clamp((h - 108) / 14, 0.0, 1.0);
    switch (plan.style) {
        case Style::green:
        case Style::blue:
            w[0] = (1 - wet) * (1 - steep);
            w[1] = wet;
            w[2] = (1 - wet) * steep;
            w[3] = plan.style == Style::blue ? high * (1 - steep) : 0;
            break;
        case Style::red:
            w[0] = (1 - steep) * (1 - high);
            w[1] = steep;
            w[2] = high * (1 - steep);
            break;
        case Style::moon_base:
        case Style::moon_wreck:
            w[0] = (1 - wet) * (1 - steep) * (1 - high);
            w[1] = wet * (1 - steep);
            w[2] = steep;
            w[3] = high * (1 - steep) * (1 - wet);
            break;
        case Style::flat:
            w[0] = 1;
            break;
    }
    return w;
}

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The macro colour of a place: the renderer multiplies the ground by twice
// this value (in display space), so 128 leaves it unchanged; the world's
// colour lives here, the materials give the grain.
Rgb macro_colour(const Plan& plan, const Ground& g, const Fbm& tint, double u, double v) {
    const int x = int(u), y = int(v);
    const double h = g.field.at(x, y);
    const double s = g.field.slope(x, y);
    const double wet = g.wet.at(x, y);
    const double n = tint.at(u, v);
    const double high = std::clamp((h - 96) / 30, 0.0, 1.0);
    const double steep = std::clamp((s - 1.5) / 3.0, 0.0, 1.0);
    Rgb low{}, top{}, rock{}, bed{};
    switch (plan.style) {
        case Style::green:
            low = {96, 142, 78}, top = {124, 150, 90}, rock = {128, 120, 104},
            bed = {104, 116, 122};
            break;
        case Style::blue:
            low = {98, 122, 146}, top = {150, 160, 176}, rock = {112, 118, 134},
            bed = {84, 108, 140};
            break;
        case Style::red:
            low = {150, 98, 80}, top = {132, 84, 76}, rock = {110, 80, 76}, bed = {120, 80, 70};
            break;
        case Style::moon_base:
        case Style::moon_wreck:
            low = {126, 126, 128}, top = {138, 138, 140}, rock = {112, 112, 116},
            bed = {108, 108, 112};
            break;
        case Style::flat:
            low = top = rock = bed = {128, 128, 128};
            break;
    }
    Rgb c = mix(low, top, high);
    c = mix(c, rock, steep);
    c = mix(c, bed, wet);
    const double k = 1 + 0.08 * n;
    return {c.r * k, c.g * k, c.b * k};
}

void write_macro(const std::filesystem::path& path, const Plan& plan, const Ground& g, Rng& rng) {
    // Two pixels a square. Row 0 is the block's first row of cells (its
    // south edge), as the renderer samples it.
    constexpr int kSize = 256;
    Fbm tint(rng, 8, 4);
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 3);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            const double u = (px + 0.5) * kSide / kSize;
            const double v = (py + 0.5) * kSide / kSize;
            const Rgb c = macro_colour(plan, g, tint, u, v);
            std::uint8_t* out = &pixels[(std::size_t(py) * kSize + px) * 3];
            out[0] = std::uint8_t(std::clamp(std::lround(c.r), 0l, 255l));
            out[1] = std::uint8_t(std::clamp(std::lround(c.g), 0l, 255l));
            out[2] = std::uint8_t(std::clamp(std::lround(c.b), 0l, 255l));
        }
    }
    kr::content::write_png(path, kSize, kSize, 3, pixels);
}

void write_terrain(const std::filesystem::path& path, const Plan& plan, const Ground& g) {
    kr::assets::TerrainFile t;
    t.version = 4;
    t.block_shift = kShift;
    const std::size_t cells = std::size_t(kSide) * kSide;
    t.heights.resize(cells);
    t.material_map.resize(cells);
    for (std::size_t slot = 0; slot < 8; ++slot) {
        t.material_names[slot] = plan.materials[slot];
        if (!plan.materials[slot].empty()) {
            t.alpha_maps[slot] = std::vector<std::uint8_t>(cells, 0);
        }
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::size_t i = std::size_t(x) + std::size_t(y) * kSide;
            t.heights[i] =
                std::uint16_t(std::clamp(std::lround(g.field.at(x, y) * 32), 0l, 65535l));
            auto w = cell_weights(plan, g, x, y);
            double total = 0;
            for (std::size_t s = 0; s < 8; ++s) {
                if (plan.materials[s].empty()) {
                    w[s] = 0;
                }
                total += w[s];
            }
            if (total <= 0) {
                w[0] = total = 1;
            }
            // Whole bytes summing to 255; the rounding remainder goes to the
            // strongest layer, which also names the cell in the material map.
            std::size_t best = 0;
            int sum = 0;
            for (std::size_t s = 0; s < 8; ++s) {
                if (!t.alpha_maps[s]) {
                    continue;
                }
                const int a = int(std::floor(w[s] / total * 255));
                (*t.alpha_maps[s])[i] = std::uint8_t(a);
                sum += a;
                if (w[s] > w[best]) {
                    best = s;
                }
            }
            (*t.alpha_maps[best])[i] = std::uint8_t((*t.alpha_maps[best])[i] + (255 - sum));
            t.material_map[i] = std::uint8_t(best);
        }
    }
    auto bytes = kr::assets::write_terrain_file(t);
    if (!bytes.ok()) {
        throw std::runtime_error(path.string() + ": " + bytes.error());
    }
    kr::content::write_file(path, *bytes);
}

// --- The mission text -------------------------------------------------------------------------

class Text {
public:
    void line(int indent, const std::string& s) {
        out_.append(std::size_t(indent) * 2, ' ');
        out_ += s;
        out_ += kEol;
    }
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

std::string rotation_about_z(double degrees) {
    return tuple({0, 0, 1, degrees});
}

void write_spawn(Text& t, int in, const Placed& p, bool locked) {
    t.line(in, "SpawnPoint(");
    t.line(in + 1, "position: " + tuple({p.x, p.y, p.z}) + ",");
    t.line(in + 1, "rotation: " + rotation_about_z(p.heading) + ",");
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(in + 1, "def: \"SpawnSphereMarker\",");
    t.line(in + 1, "radius: 1,");
    t.line(in + 1, "sphere_weight: 100,");
    t.line(in + 1, "indoor_weight: 100,");
    t.line(in + 1, "outdoor_weight: 100,");
    t.line(in + 1, "lock_count: 0,");
    t.line(in + 1, "homing_count: 0,");
    if (locked) {
        t.line(in + 1, "locked: \"false\",");
    }
    t.line(in, "),");
}

void write_placed(Text& t, int in, const char* tag, const std::string& name, const Placed& p,
                  const std::string& def) {
    t.line(in, std::string(tag) + "(");
    t.line(in + 1, "name: " + quoted(name) + ",");
    t.line(in + 1, "position: " + tuple({p.x, p.y, p.z}) + ",");
    t.line(in + 1, "rotation: " + rotation_about_z(p.heading) + ",");
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(in + 1, "def: " + quoted(def) + ",");
    t.line(in + 1, "light_boost: 0,");
    t.line(in, "),");
}

std::string mission_text(const Plan& plan, const Layout& l, Rng& rng) {
    Text t;
    t.line(0, "// Mission " + upper(plan.id) + ", Korvel's own map: generated.");
    for (const std::string& d : plan.description) {
        t.line(0, "// " + d);
    }
    t.line(0, "// See kr_assets::data::mission for the keys and their forms.");
    t.line(0, "#![enable(implicit_some)]");
    t.line(0, "#![enable(unwrap_variant_newtypes)]");
    t.line(0, "(");
    if (!plan.defs.empty()) {
        t.line(1, "defs: [");
        for (const std::string& d : plan.defs) {
            t.line(2, d + ",");
        }
        t.line(1, "],");
    }
    t.line(1, "objects: [");
    t.line(2, "Group(");
    t.line(3, "name: \"MissionGroup\",");
    t.line(3, "music_track: " + quoted(plan.music) + ",");
    t.line(3, "children: [");
    const int in = 4;
    const bool locks = plan.converted_style_locks;

    t.line(in, "Info(");
    t.line(in + 1, "name: \"MissionInfo\",");
    t.line(in + 1, "display_name: " + quoted(plan.display_name) + ",");
    t.line(in + 1, "desc0: " + quoted(plan.desc0) + ",");
    if (plan.gravity) {
        t.line(in + 1, "gravity: " + *plan.gravity + ",");
    }
    t.line(in, "),");

    const double half = plan.area / 2;
    t.line(in, "MissionArea(");
    t.line(in + 1, "name: \"MissionArea\",");
    t.line(in + 1, "area: " + tuple({-half, -half, plan.area, plan.area}) + ",");
    t.line(in + 1, "flight_ceiling: 200,");
    t.line(in + 1, "flight_ceiling_range: 0,");
    t.line(in + 1, "floor: " + std::to_string(plan.floor) + ",");
    if (locks) {
        t.line(in + 1, "locked: \"false\",");
    }
    t.line(in, "),");

    t.line(in, "Sky(");
    t.line(in + 1, "name: \"Sky\",");
    t.line(in + 1, "position: (0, 0, 0),");
    t.line(in + 1, "rotation: (1, 0, 0, 0),");
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(in + 1, "material_list: " + quoted(plan.sky_list) + ",");
    t.line(in + 1, "visible_distance: " + num(plan.visible) + ",");
    t.line(in + 1, "use_sky_textures: 1,");
    t.line(in + 1, "render_bottom_texture: 0,");
    const auto& s = plan.solid;
    t.line(in + 1, "sky_solid_color: " + tuple({s[0], s[1], s[2], s[3]}) + ",");
    t.line(in + 1, "fog_distance: " + num(plan.fog_distance) + ",");
    const auto& f = plan.fog;
    t.line(in + 1, "fog_color: " + tuple({f[0], f[1], f[2], f[3]}) + ",");
    const auto& v = plan.fog_volume1;
    t.line(in + 1, "fog_volume1: " + tuple({v[0], v[1], v[2]}) + ",");
    t.line(in + 1, "fog_volume2: (0, 0, 0),");
    t.line(in + 1, "fog_volume3: (0, 0, 0),");
    for (int i = 1; i <= 3; ++i) {
        t.line(in + 1, "fog_volume_color" + std::to_string(i) + ": (128, 128, 128, 0),");
    }
    t.line(in + 1, "wind_velocity: " + tuple({rng.between(-1, 1), rng.between(-1, 1), 0}, 2) + ",");
    t.line(in + 1, "wind_effect_precipitation: 0,");
    t.line(in + 1, "no_render_bans: 0,");
    t.line(in + 1, "cloud_height_per0: 0.35,");
    t.line(in + 1, "cloud_height_per1: 0.25,");
    t.line(in + 1, "cloud_height_per2: 0.2,");
    t.line(in + 1, "cloud_speed1: 0.0001,");
    t.line(in + 1, "cloud_speed2: 0.0002,");
    t.line(in + 1, "cloud_speed3: 0.0003,");
    if (plan.sky_sprites) {
        t.line(in + 1, "sky_sprites: " + quoted(*plan.sky_sprites) + ",");
    }
    if (locks) {
        t.line(in + 1, "locked: \"true\",");
    }
    t.line(in, "),");

    // The light travels away from the sun.
    const double az = plan.sun_azimuth * kPi / 180, el = plan.sun_elevation * kPi / 180;
    t.line(in, "Sun(");
    t.line(in + 1, "position: (0, 0, 0),");
    t.line(in + 1, "rotation: (1, 0, 0, 0),");
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(
        in + 1,
        "direction: " +
            tuple({-std::sin(az) * std::cos(el), -std::cos(az) * std::cos(el), -std::sin(el)}, 5) +
            ",");
    const auto& c = plan.sun_color;
    t.line(in + 1, "color: " + tuple({c[0], c[1], c[2], c[3]}, 6) + ",");
    const auto& a = plan.ambient;
    t.line(in + 1, "ambient: " + tuple({a[0], a[1], a[2], a[3]}, 6) + ",");
    if (locks) {
        t.line(in + 1, "locked: \"true\",");
    }
    t.line(in, "),");

    t.line(in, "Terrain(");
    t.line(in + 1, "name: \"Terrain\",");
    t.line(in + 1, plan.style == Style::flat ? "position: (-512, -512, 0),"
                                             : "position: (-1024, -1024, 0),");
    t.line(in + 1, "rotation: (1, 0, 0, 0),");
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(in + 1, "terrain_file: " + quoted("missions/" + plan.id + ".ter") + ",");
    t.line(in + 1, "detail_texture: " + quoted(plan.detail) + ",");
    if (plan.macro) {
        t.line(in + 1, "macro_texture: " + quoted("missions/" + plan.id + "_macro.png") + ",");
    }
    t.line(in + 1, "square_size: 8,");
    t.line(in + 1, "tile: 0,");
    t.line(in + 1, "block_shift: " + std::to_string(kShift) + ",");
    if (locks) {
        t.line(in + 1, "locked: \"false\",");
    }
    t.line(in, "),");

    t.line(in, "Group(");
    t.line(in + 1, "name: \"PlayerDropPoints\",");
    t.line(in + 1, "children: [");
    for (const auto& [team, points] : {std::pair{"Green", &l.green}, std::pair{"Blue", &l.blue}}) {
        t.line(in + 2, "Group(");
        t.line(in + 3, "name: " + quoted(std::string(team) + "PlayerDropPoints") + ",");
        t.line(in + 3, "children: [");
        for (const Placed& p : *points) {
            write_spawn(t, in + 4, p, locks);
        }
        t.line(in + 3, "],");
        t.line(in + 2, "),");
    }
    t.line(in + 1, "],");
    t.line(in, "),");

    for (const Placed& p : l.props) {
        t.line(in, "Prop(");
        t.line(in + 1, "position: " + tuple({p.x, p.y, p.z}) + ",");
        t.line(in + 1, "rotation: " + rotation_about_z(p.heading) + ",");
        t.line(in + 1, "scale: " + tuple({p.scale, p.scale, p.scale}, 3) + ",");
        t.line(in + 1, "shape: " + quoted(p.what) + ",");
        t.line(in + 1, "tree_lighting: 0,");
        t.line(in + 1, "light_boost: 0,");
        t.line(in, "),");
    }
    int pad = 0;
    for (const Placed& p : l.boosts) {
        ++pad;
        const std::string& def = plan.boost_defs[std::size_t(pad - 1) % plan.boost_defs.size()];
        write_placed(t, in, "Boost", "Pad" + std::to_string(pad), p, def);
    }
    int pup = 0;
    for (const Placed& p : l.power_ups) {
        ++pup;
        const std::string def =
            plan.style == Style::flat
                ? plan.power_up_defs[std::size_t(pup - 1) % plan.power_up_defs.size()].first
                : pick_weighted(rng, plan.power_up_defs);
        write_placed(t, in, "PowerUp", "PowerUp" + std::to_string(pup), p, def);
    }
    for (const Placed& p : l.wisps) {
        t.line(in, "Other(class: \"Wisp\", fields: [(\"position\", \"" + num(p.x) + " " + num(p.y) +
                       " " + num(p.z) + "\"), (\"size\", \"1\"), (\"kind\", \"ember\")]),");
    }
    if (plan.style == Style::flat) {
        // Where the practice ball goes back to after a goal.
        t.line(in, "Group(");
        t.line(in + 1, "name: \"PracticeBall\",");
        t.line(in + 1, "children: [");
        t.line(in + 2, "Info(");
        t.line(in + 3, "name: \"PracticeBallStart\",");
        t.line(in + 3, "extra: [(\"position\", \"0 0 101\"), (\"rotation\", \"1 0 0 0\")],");
        t.line(in + 2, "),");
        t.line(in + 1, "],");
        t.line(in, "),");
    }
    t.line(3, "],");
    t.line(2, "),");
    t.line(1, "],");
    t.line(0, ")");
    return t.str();
}

// --- The six maps -----------------------------------------------------------------------------

std::vector<Plan> plans() {
    std::vector<Plan> out;
    {
        Plan p;
        p.id = "kr1_5";
        p.display_name = "Driftwood Bend";
        p.description = {"A green valley cut by a winding stream, with driftwood on its",
                         "banks and low hills round the field. Eight spawn points a team,",
                         "the teams facing each other across the water."};
        p.desc0 =
            "A stream winds twice across this grassy valley. Its banks give cover and its "
            "leap pads carry a tank clean over the water.";
        p.music = "Lush";
        p.area = 320;
        p.seed = 0x6b72315f35ull;
        p.style = Style::green;
        p.materials = {"terrain/moon/moon_highland_dust.png", "terrain/green/stream.png",
                       "terrain/moon/moon_rim_rubble.png"};
        p.detail = "terrain/detail/moon_detail.png";
        p.sky_list = "sky/darkcortex.dml";
        p.solid = {0.547, 0.641, 0.789, 0};
        p.fog = {0.62, 0.72, 0.8, 1};
        p.visible = 900, p.fog_distance = 450;
        p.sun_azimuth = 140, p.sun_elevation = 42;
        p.sun_color = {0.988, 0.985, 0.98, 1};
        p.ambient = {0.5, 0.5, 0.5, 1};
        p.props = 120, p.power_ups = 10, p.boosts = 6;
        p.prop_palette = {{"models/props/green/driftlog.dts", 4, 0.8, 1.3},
                          {"models/props/green/rowboat.dts", 1, 1, 1},
                          {"models/props/moon/boulder.dts", 3, 0.7, 1.6},
                          {"models/props/moon/boulder2.dts", 3, 0.7, 1.6},
                          {"models/props/moon/rockslab.dts", 2, 0.8, 1.4},
                          {"models/props/moon/rubble.dts", 2, 0.8, 1.2}};
        p.power_up_defs = {{"TestPowerup", 6}, {"Heal", 3}, {"Reload", 2}};
        p.boost_defs = {"LeapBoost", "Boost1", "TestJump"};
        p.defs = {
            "BoostDef(name: \"LeapBoost\", parent: \"Boost1\", kind: \"overridedir\", "
            "velocity1: 40)"};
        out.push_back(p);
    }
    {
        Plan p;
        p.id = "kr2_5";
        p.display_name = "Eclipse Creek";
        p.description = {"A cold blue upland under an eclipsed sun: a deep creek, frosted",
                         "tops and boulder fields. Eight spawn points a team."};
        p.desc0 =
            "Under a darkened sun a cold creek splits the upland. Hold the frosted heights or "
            "fight through the boulders below.";
        p.music = "Spooky";
        p.area = 352;
        p.seed = 0x6b72325f35ull;
        p.style = Style::blue;
        p.materials = {"terrain/moon/moon_mare_regolith.png", "terrain/green/stream.png",
                       "terrain/moon/moon_rim_rubble.png", "terrain/moon/moon_ice.png"};
        p.detail = "terrain/detail/moon_detail.png";
        p.sky_list = "sky/darkcortex.dml";
        p.sky_sprites = "sky/eclipse.png 76 20 9";
        p.solid = {0.42, 0.5, 0.66, 0};
        p.fog = {0.5, 0.58, 0.7, 1};
        p.visible = 850, p.fog_distance = 380;
        p.sun_azimuth = 76, p.sun_elevation = 20;
        p.sun_color = {0.72, 0.76, 0.86, 1};
        p.ambient = {0.42, 0.45, 0.52, 1};
        p.props = 112, p.power_ups = 10, p.boosts = 4;
        p.prop_palette = {{"models/props/moon/boulder.dts", 4, 0.8, 1.8},
                          {"models/props/moon/boulder2.dts", 4, 0.8, 1.8},
                          {"models/props/moon/rockslab.dts", 3, 0.8, 1.5},
                          {"models/props/moon/rockspire.dts", 2, 0.8, 1.3},
                          {"models/props/green/driftlog.dts", 2, 0.8, 1.2},
                          {"models/props/green/rowboat.dts", 1, 1, 1}};
        p.power_up_defs = {{"TestPowerup", 6}, {"Heal", 3}, {"Reload", 2}};
        p.boost_defs = {"Boost4", "TestJump"};
        out.push_back(p);
    }
    {
        Plan p;
        p.id = "kr3_5";
        p.display_name = "Lantern Hollow";
        p.description = {"A red hollow among sharp ridges, lit by lanterns and carved",
                         "pumpkins, with a dark tower and a fallen fighter. Embers drift",
                         "round the lanterns. Eight spawn points a team."};
        p.desc0 =
            "Lanterns glow along the ridges of this red hollow. Mind the dark tower, and the "
            "pumpkins that heal whoever finds them first.";
        p.music = "Frantic";
        p.area = 384;
        p.seed = 0x6b72335f35ull;
        p.style = Style::red;
        p.materials = {"terrain/moon/moon_mare_dark.png", "terrain/moon/moon_rim_rubble.png",
                       "terrain/moon/moon_mare_basalt.png"};
        p.detail = "terrain/detail/moon_detail.png";
        p.sky_list = "sky/darkcortex.dml";
        p.sky_sprites = "sky/halloween_moon.png 140 28 8; sky/halloween_cloud.png 160 22 20";
        p.solid = {0.3, 0.16, 0.14, 0};
        p.fog = {0.36, 0.2, 0.18, 1};
        p.visible = 800, p.fog_distance = 320;
        p.fog_volume1 = {120, 0, 98};
        p.sun_azimuth = 140, p.sun_elevation = 28;
        p.sun_color = {0.86, 0.7, 0.62, 1};
        p.ambient = {0.42, 0.34, 0.34, 1};
        p.props = 152, p.power_ups = 10, p.boosts = 4, p.wisps = 9;
        p.prop_palette = {{"models/props/halloween/lantern.dts", 3, 1, 1},
                          {"models/props/halloween/lantern_tall.dts", 2, 1, 1},
                          {"models/props/halloween/pumpkin_carved.dts", 3, 0.8, 1.4},
                          {"models/props/red/darktower.dts", 0.3, 1, 1},
                          {"models/props/red/wreck_fighter.dts", 0.5, 1, 1},
                          {"models/props/moon/rockspire.dts", 2, 0.8, 1.5},
                          {"models/props/moon/rubble.dts", 2, 0.8, 1.3},
                          {"models/props/moon/boulder2.dts", 2, 0.8, 1.5}};
        p.power_up_defs = {{"TestPowerup", 6}, {"PumpkinHeal", 3}, {"Reload", 2}};
        p.boost_defs = {"Boost1", "TestJump"};
        p.defs = {
            "PowerUpDef(name: \"PumpkinHeal\", parent: \"Heal\", min_off_ms: 60000, "
            "max_off_ms: 75000)"};
        out.push_back(p);
    }
    for (int which = 1; which <= 2; ++which) {
        Plan p;
        p.id = "kr4_" + std::to_string(which);
        p.music = "Lunar";
        p.gravity = "0.45";
        p.style = which == 1 ? Style::moon_base : Style::moon_wreck;
        p.seed = which == 1 ? 0x6b72345f31ull : 0x6b72345f32ull;
        p.detail = "terrain/detail/moon_detail.png";
        p.sky_list = "sky/moon.dml";
        p.sky_sprites = "sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4";
        p.solid = {0, 0, 0, 0};
        p.fog = {0.02, 0.02, 0.03, 1};
        p.visible = 1200, p.fog_distance = 700;
        p.sun_azimuth = 225, p.sun_elevation = 15;
        p.sun_color = {1, 0.98, 0.95, 1};
        p.ambient = {0.25, 0.25, 0.28, 1};
        p.props = 128, p.power_ups = 10, p.boosts = 4;
        p.power_up_defs = {{"TestPowerup", 6}, {"Heal", 3}, {"Reload", 2}};
        p.boost_defs = {"TestJump", "Boost4"};
        if (which == 1) {
            p.display_name = "Rille Station";
            p.description = {"A moon base on the edge of a rille: modules, dishes and solar",
                             "panels among craters. Low gravity. Eight spawn points a team."};
            p.desc0 =
                "A small base keeps watch over the rille. Gravity is low: pads throw a tank "
                "far, and the craters make fine cover.";
            p.area = 432;
            p.materials = {"terrain/moon/moon_highland_dust.png",
                           "terrain/moon/moon_mare_regolith.png",
                           "terrain/moon/moon_rim_rubble.png", "terrain/moon/moon_ice.png"};
            p.prop_palette = {{"models/props/moon/basemodule.dts", 1, 1, 1},
                              {"models/props/moon/lander.dts", 0.4, 1, 1},
                              {"models/props/moon/landingpad.dts", 0.4, 1, 1},
                              {"models/props/moon/radardish.dts", 0.6, 1, 1},
                              {"models/props/moon/solarpanel.dts", 1.5, 1, 1},
                              {"models/props/moon/boulder.dts", 3, 0.7, 1.8},
                              {"models/props/moon/boulder2.dts", 3, 0.7, 1.8},
                              {"models/props/moon/rockslab.dts", 2, 0.8, 1.5},
                              {"models/props/moon/rubble.dts", 2, 0.8, 1.4},
                              {"models/props/moon/rockspire.dts", 1, 0.8, 1.3}};
        } else {
            p.display_name = "Wreck Plain";
            p.description = {"A cratered plain strewn with the wreck of a great ship: engine,",
                             "nose, pipes and tanks. Low gravity. Eight spawn points a team."};
            p.desc0 =
                "The wreck of a great ship lies scattered over the plain. Fight from crater to "
                "crater in the low gravity.";
            p.area = 400;
            p.floor = 90;
            p.materials = {"terrain/moon/moon_mare_basalt.png", "terrain/moon/moon_mare_dark.png",
                           "terrain/moon/moon_rim_rubble.png",
                           "terrain/moon/moon_highland_dust.png"};
            p.prop_palette = {{"models/props/moon/wreck_engine.dts", 0.6, 1, 1},
                              {"models/props/moon/wreck_nose.dts", 0.4, 1, 1},
                              {"models/props/moon/wreck_pipe.dts", 1.5, 1, 1},
                              {"models/props/moon/wreck_sphere.dts", 0.8, 1, 1},
                              {"models/props/moon/wreck_tank.dts", 0.8, 1, 1},
                              {"models/props/moon/boulder.dts", 3, 0.7, 1.8},
                              {"models/props/moon/boulder2.dts", 3, 0.7, 1.8},
                              {"models/props/moon/rubble.dts", 2, 0.8, 1.4},
                              {"models/props/moon/rockslab.dts", 2, 0.8, 1.5},
                              {"models/props/moon/rockspire.dts", 1, 0.8, 1.3}};
        }
        out.push_back(p);
    }
    {
        Plan p;
        p.id = "poweruptest";
        p.display_name = "Power-up Test";
        p.description = {"A level grid for trying every power-up, the pads and the practice",
                         "ball: the test power-ups stand in a row across the middle, the pads",
                         "to the east, a ramp and a mound beside them. Four spawn points a team."};
        p.desc0 = "Try each power-up, the pads and the practice ball on level ground.";
        p.music = "Lush";
        p.area = 256;
        p.floor = 95;
        p.seed = 0x70757074ull;
        p.style = Style::flat;
        p.materials = {"terrain/dev/devgrid.png"};
        p.detail = "";
        p.macro = false;
        p.sky_list = "sky/darkcortex.dml";
        p.solid = {0.547, 0.641, 0.789, 0};
        p.fog = {0.6, 0.65, 0.7, 1};
        p.visible = 700, p.fog_distance = 350;
        p.sun_color = {0.9, 0.9, 0.9, 1};
        p.ambient = {0.5, 0.5, 0.5, 1};
        p.spawns_per_team = 4;
        p.props = 16, p.power_ups = 15, p.boosts = 4;
        p.converted_style_locks = true;
        struct Cartridge {
            const char* name;
            const char* projectile;
            const char* sound;
        };
        static constexpr Cartridge kCartridges[] = {
            {"TestSpeedy", "SpeedyProjectile", "ActivateSpeedy"},
            {"TestBounce", "BounceProjectile", "ActivateBounce"},
            {"TestSplash", "SplashProjectile", "ActivateSplash"},
            {"TestMortar", "MortarProjectile", "ActivateMortar"},
            {"TestScatter", "ScatterProjectile", "ActivateScatter"},
        };
        for (const Cartridge& c : kCartridges) {
            p.defs.push_back(std::string("PowerUpDef(name: \"") + c.name +
                             "\", parent: \"TestPowerup\", starts_on: 1, min_off_ms: 5000, "
                             "max_off_ms: 5000, behavior: \"PowerupTestCartridge\", "
                             "test_projectile: \"" +
                             c.projectile + "\", test_sound: \"" + c.sound + "\")");
            p.power_up_defs.emplace_back(c.name, 1);
        }
        p.defs.push_back(
            "PowerUpDef(name: \"TestRandom\", parent: \"TestPowerup\", starts_on: 1, "
            "min_off_ms: 5000, max_off_ms: 5000, behavior: \"PowerupTestRandom\")");
        p.defs.push_back(
            "PowerUpDef(name: \"TestHeal\", parent: \"Heal\", starts_on: 1, min_off_ms: 5000, "
            "max_off_ms: 5000, behavior: \"PowerupTestHeal\")");
        p.defs.push_back(
            "FlagDef(name: \"PracticeBallData\", parent: \"DefaultFlag\", unstuck_time: 3600000, "
            "extra: [(\"practice\", \"1\")])");
        p.power_up_defs.emplace_back("TestRandom", 1);
        p.power_up_defs.emplace_back("TestHeal", 1);
        // Fifteen stations: each cartridge twice, then random, heal, random,
        // heal, random.
        std::vector<std::pair<std::string, double>> stations;
        for (int i = 0; i < 10; ++i) {
            stations.push_back(p.power_up_defs[std::size_t(i) % 5]);
        }
        for (int i = 0; i < 5; ++i) {
            stations.push_back(p.power_up_defs[5 + std::size_t(i) % 2]);
        }
        p.power_up_defs = stations;
        p.boost_defs = {"Boost1", "Boost4", "TestJump", "TestJump"};
        out.push_back(p);
    }
    return out;
}

std::string catalog_text() {
    Text t;
    t.line(0, "// The menus' map list: which missions are maps, in which order, and the");
    t.line(0, "// world of each (1 green, 2 blue, 3 red, 4 the Moon, 0 a special map).");
    t.line(0, "// A map's name comes from its MissionInfo and its music from its");
    t.line(0, "// MissionGroup, unless an entry gives `name` or `music`. `hidden` names");
    t.line(0, "// mission files that are not maps of the list. Every other missions/*.ron");
    t.line(0, "// follows the listed maps, by world and then by id. A mod may add a");
    t.line(0, "// missions/catalog.ron of its own; the copies are merged.");
    t.line(0, "#![enable(implicit_some)]");
    t.line(0, "(");
    t.line(1, "missions: [");
    for (int world = 1; world <= 4; ++world) {
        const int count = world == 4 ? 2 : 5;
        for (int i = 1; i <= count; ++i) {
            t.line(2, "(id: \"kr" + std::to_string(world) + "_" + std::to_string(i) +
                          "\", world: " + std::to_string(world) + "),");
        }
    }
    t.line(2, "(id: \"poweruptest\", world: 0),");
    t.line(1, "],");
    t.line(1, "hidden: [\"greenbrain\", \"bluebrain\", \"redbrain\", \"target\"],");
    t.line(0, ")");
    return t.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: missions_make <builtin folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path missions = std::filesystem::path(argv[1]) / "missions";
        for (const Plan& plan : plans()) {
            Rng rng(plan.seed);
            Ground ground;
            if (plan.style == Style::flat) {
                shape_test_ground(ground.field);
            } else {
                ground = grow_ground(plan, rng);
            }
            Layout layout = place(plan, ground, rng);
            // The world's floor must stay below the lowest ground.
            for (double& h : ground.field.h) {
                h = std::max(h, plan.floor + 4.0);
            }
            settle(ground.field, layout);
            write_terrain(missions / (plan.id + ".ter"), plan, ground);
            if (plan.macro) {
                write_macro(missions / (plan.id + "_macro.png"), plan, ground, rng);
            }
            kr::content::write_file(missions / (plan.id + ".ron"), mission_text(plan, layout, rng));
        }
        kr::content::write_file(missions / "catalog.ron", catalog_text());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "missions_make: %s\n", e.what());
        return 1;
    }
    return 0;
}
