/*
 * Stores and shapes the height grid of one terrain block. Grid access goes through Field::at,
 * which wraps its indexes, so slopes, erosion, smoothing and levelling carry on across the block's
 * edges. Fbm adds up WrapNoise layers whose lattices wrap in the same way. The erosion and
 * smoothing passes read the old grid and write a copy, while flatten_site edits in place.
 */
#include "missions_field.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pictures_noise.h"

namespace kr::content::missions {

namespace {

using pictures::smoothstep;
using pictures::wrap;

// Blends the corner values of a lattice square, first along x, then along y.
double bilinear(double v00, double v10, double v01, double v11, double tx, double ty) {
    const double a = v00 * (1 - tx) + v10 * tx;
    const double b = v01 * (1 - tx) + v11 * tx;
    return a * (1 - ty) + b * ty;
}

}  // namespace

// Cell 0 lies at -512 m, cell 64 at 0 and cell 127 at 504 m.
double world_of_cell(int i) {
    return kOrigin + kSquare * i;
}

int cell_of_world(double w) {
    // The result is not wrapped: 512 m gives 128, which Field::at takes back to column 0.
    return int(std::lround((w - kOrigin) / kSquare));
}

double& Field::at(int x, int y) {
    return h[wrap(x, kSide) + wrap(y, kSide) * kSide];
}

double Field::at(int x, int y) const {
    return h[wrap(x, kSide) + wrap(y, kSide) * kSide];
}

double Field::height(double wx, double wy) const {
    const double fx = (wx - kOrigin) / kSquare;
    const double fy = (wy - kOrigin) / kSquare;
    // Floor, not a cast, keeps the fraction in 0..1 below zero too: -0.25 gives square -1 and
    // fraction 0.75.
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    return bilinear(at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx - x0,
                    fy - y0);
}

double Field::slope(int x, int y) const {
    // The two neighbours lie two squares apart, hence the half below: 102 and 98 m on either side
    // make a slope of 2.
    const double dx = at(x + 1, y) - at(x - 1, y);
    const double dy = at(x, y + 1) - at(x, y - 1);
    return 0.5 * std::sqrt(dx * dx + dy * dy);
}

WrapNoise::WrapNoise(Rng& rng, int period) : period_(period), values_(period * period) {
    for (double& v : values_) {
        v = rng.between(-1.0, 1.0);
    }
}

double WrapNoise::at(double u, double v) const {
    // Scales cells to lattice points: with a period of 4, u = 48 falls at 1.5, and u = 128 falls
    // on point 4, which wraps to 0.
    const double fx = u * period_ / kSide;
    const double fy = v * period_ / kSide;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    // Easing the fractions flattens the noise at lattice points, so no creases show along the
    // lattice lines.
    return bilinear(lattice(x0, y0), lattice(x0 + 1, y0), lattice(x0, y0 + 1),
                    lattice(x0 + 1, y0 + 1), smoothstep(0.0, 1.0, fx - x0),
                    smoothstep(0.0, 1.0, fy - y0));
}

double WrapNoise::lattice(int x, int y) const {
    return values_[wrap(x, period_) + wrap(y, period_) * period_];
}

Fbm::Fbm(Rng& rng, int first_period, int octaves) {
    // Each layer is twice as fine as the last, ending early once the period would exceed one point
    // a cell. A start of 16 with 3 octaves gives 16, 32 and 64.
    for (int i = 0, p = first_period; i < octaves && p <= kSide; ++i, p *= 2) {
        layers_.emplace_back(rng, p);
    }
}

double Fbm::at(double u, double v, bool ridged) const {
    double sum = 0, amp = 1, norm = 0;
    for (const WrapNoise& n : layers_) {
        double s = n.at(u, v);
        if (ridged) {
            // Folds the noise so that its zero crossings become crests at 1 and its extremes
            // valleys at -1.
            s = 1 - 2 * std::abs(s);
        }
        sum += amp * s;
        norm += amp;
        amp *= 0.5;
    }
    // Dividing by the summed weights keeps the range independent of the octave count. At least one
    // layer is needed, or this is 0 / 0.
    return sum / norm;
}

void erode(Field& f, int iterations, double talus) {
    for (int it = 0; it < iterations; ++it) {
        // All steps are measured on the old heights, so the visiting order favours no direction.
        Field next = f;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                static constexpr int kDx[4] = {1, -1, 0, 0};
                static constexpr int kDy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    const double d = f.at(x, y) - f.at(x + kDx[k], y + kDy[k]);
                    // Only the higher cell of a pair passes this test, so each step is handled
                    // once; what one cell loses the other gains.
                    if (d > talus) {
                        // With a talus of 2.5, a step of 7.5 m moves 1 m. The small share keeps a
                        // cell with four low neighbours from overshooting.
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

double area_mask(double wx, double wy, double half, double fall) {
    // Taking the larger axis distance makes the area square. With half = 200 and fall = 96, a
    // point at 248 m gets 0.5.
    return 1 - smoothstep(0.0, fall, std::max(std::abs(wx), std::abs(wy)) - half);
}

void flatten_site(Field& f, double wx, double wy, double radius) {
    // Read before the loop, which changes the very heights this is interpolated from.
    const double level = f.height(wx, wy);
    // The extra cell makes up for rounding the centre: a radius of 12 m needs 3 cells and gets 4.
    const int reach = int(std::ceil(2 * radius / kSquare)) + 1;
    const int cx = cell_of_world(wx);
    const int cy = cell_of_world(wy);
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const double d = std::hypot(world_of_cell(x) - wx, world_of_cell(y) - wy);
            const double w = d <= radius ? 1 : d >= 2 * radius ? 0 : 1 - (d - radius) / radius;
            const double s = smoothstep(0.0, 1.0, w);
            f.at(x, y) = f.at(x, y) * (1 - s) + level * s;
        }
    }
}

}  // namespace kr::content::missions
