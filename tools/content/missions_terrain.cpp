/*
 * Turns a plan and its finished ground into a terrain file and a macro picture. write_terrain
 * stores each cell's height and blends the plan's materials by cell_weights, while write_macro
 * colours each pixel through macro_colour. Both read the same height, slope and wetness fields and
 * leave them unchanged, so the heights must be final before either runs.
 */
#include "missions_terrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "assets/terrain.h"
#include "missions_field.h"
#include "pictures_noise.h"

namespace kr::content::missions {

namespace {

using pictures::mix;
using pictures::Rgb;

// Weights of the eight slots in one cell, before normalising.
std::array<double, 8> cell_weights(const Plan& plan, const Ground& g, int x, int y) {
    // Slots not set below stay 0. With wetness in 0..1, the green, red and moon weights add up to
    // 1; blue puts `high` on top and can reach 2, so the caller divides by the total.
    std::array<double, 8> w{};
    const double h = g.field.at(x, y);
    const double s = g.field.slope(x, y);
    const double wet = g.wet.at(x, y);
    // Runs from 0 at a slope of 1.5 to 1 at 4.5: on dry green ground a slope of 3 splits the cell
    // evenly between slots 0 and 2.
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

// The macro colour of a place: the renderer multiplies the ground by twice
// this value (in display space), so 128 leaves it unchanged; the world's
// colour lives here, the materials give the grain.
Rgb macro_colour(const Plan& plan, const Ground& g, const Fbm& tint, double u, double v) {
    const int x = int(u), y = int(v);
    const double h = g.field.at(x, y);
    const double s = g.field.slope(x, y);
    const double wet = g.wet.at(x, y);
    const double n = tint.at(u, v);
    // This ramp starts lower and is longer than the one in cell_weights: a height of 111 gives 0.5
    // here but only about 0.21 there.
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
    // The order decides which colour wins: rock covers the height blend and the bed covers both,
    // so a fully wet cell shows only `bed`, however steep.
    Rgb c = mix(low, top, high);
    c = mix(c, rock, steep);
    c = mix(c, bed, wet);
    return c * (1 + 0.08 * n);
}

// Without the clamp the cast would wrap, and 260 would come out as 4.
std::uint8_t to_byte(double channel) {
    return std::uint8_t(std::clamp(std::lround(channel), 0l, 255l));
}

}  // namespace

void write_macro(const std::filesystem::path& path, const Plan& plan, const Ground& g, Rng& rng) {
    // Two pixels a square. Row 0 is the block's first row of cells (its
    // south edge), as the renderer samples it.
    constexpr int kSize = 256;
    Fbm tint(rng, 8, 4);
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 3);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            // Samples lie at pixel centres: pixels 0 and 1 read 0.25 and 0.75, both in cell 0, so
            // along a row they differ only by the tint noise.
            const double u = (px + 0.5) * kSide / kSize;
            const double v = (py + 0.5) * kSide / kSize;
            const Rgb c = macro_colour(plan, g, tint, u, v);
            std::uint8_t* out = &pixels[(std::size_t(py) * kSize + px) * 3];
            out[0] = to_byte(c.r);
            out[1] = to_byte(c.g);
            out[2] = to_byte(c.b);
        }
    }
    write_png(path, kSize, kSize, 3, pixels);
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
        // Only named slots get an alpha map; the blend loop below skips a slot without one.
        if (!plan.materials[slot].empty()) {
            t.alpha_maps[slot] = std::vector<std::uint8_t>(cells, 0);
        }
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::size_t i = std::size_t(x) + std::size_t(y) * kSide;
            // Heights are stored in steps of 1/32, so 100.5 becomes 3216. Anything below 0 is
            // stored as 0.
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
            // Happens when all the weight fell in unnamed slots. Slot 0 then takes the whole cell,
            // so it must be a named one with an alpha map.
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
                // Rounding down leaves a remainder to hand out, not an excess. Two equal weights
                // give 127 each, a sum of 254; the strict comparison below keeps the lower slot as
                // best, and it ends at 128.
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
    write_file(path, *bytes);
}

}  // namespace kr::content::missions
