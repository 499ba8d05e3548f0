// Writes the terrain textures: the six moon materials, the green map's
// grass, the moon detail texture and the developer grid. Every one tiles:
// the noise, the craters and the relief shading all wrap at the edges.
//
//   pictures_terrain <builtin folder>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "pictures_noise.h"

namespace {

using namespace kr::content;
using namespace kr::content::pictures;

constexpr int kSize = 512;

// A height field over the tile, wrapping at its edges.
struct Heights {
    std::vector<double> h = std::vector<double>(std::size_t(kSize) * kSize, 0.0);
    double& at(int x, int y) { return h[std::size_t(wrap(y, kSize)) * kSize + wrap(x, kSize)]; }
    double at(int x, int y) const {
        return h[std::size_t(wrap(y, kSize)) * kSize + wrap(x, kSize)];
    }
};

template <typename F>
void for_pixels(F&& f) {
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            f(x, y, (x + 0.5) / kSize, (y + 0.5) / kSize);
        }
    }
}

// Adds bowl-shaped craters with raised rims; a crater near an edge carries
// on across it, so the tile stays seamless.
void add_craters(Heights& heights, std::uint64_t seed, int count, double min_r, double max_r,
                 double depth) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const double cx = rng.unit() * kSize;
        const double cy = rng.unit() * kSize;
        // Small craters far outnumber large ones.
        const double r = min_r * std::pow(max_r / min_r, rng.unit() * rng.unit());
        const double d0 = depth * r / max_r * rng.between(0.6, 1.0);
        const int reach = static_cast<int>(std::ceil(r * 1.8));
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = static_cast<int>(std::floor(cx)) + dx;
                const int py = static_cast<int>(std::floor(cy)) + dy;
                const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy) / r;
                if (d > 1.8) {
                    continue;
                }
                double v = std::exp(-std::pow((d - 0.95) / 0.22, 2.0)) * 0.35;
                if (d < 1.0) {
                    v -= (1.0 - d * d);
                }
                heights.at(px, py) += v * d0;
            }
        }
    }
}

// Light falling from the upper left onto the height field: about 1 on flat
// ground, brighter on slopes facing the light, darker on those turned away.
std::vector<double> relief(const Heights& heights, double strength) {
    std::vector<double> shade(std::size_t(kSize) * kSize);
    const double lx = -0.55, ly = -0.55, lz = 0.63;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double gx = (heights.at(x + 1, y) - heights.at(x - 1, y)) * strength;
            const double gy = (heights.at(x, y + 1) - heights.at(x, y - 1)) * strength;
            const double len = std::sqrt(gx * gx + gy * gy + 1.0);
            const double lambert = (-gx * lx - gy * ly + lz) / len;
            shade[std::size_t(y) * kSize + x] = lambert / lz;
        }
    }
    return shade;
}

double shade_at(const std::vector<double>& shade, int x, int y) {
    return shade[std::size_t(y) * kSize + x];
}

// Scattered single-pixel grains, brighter or darker, a few per hundred pixels.
double grain(Rng& rng, double chance, double amount) {
    const double r = rng.unit();
    if (r < chance) {
        return amount;
    }
    if (r < chance * 2) {
        return -amount;
    }
    return 0.0;
}

Canvas regolith() {
    TileFbm broad(101, 4, 7, 0.55);
    TileFbm fine(102, 32, 3, 0.6);
    Heights heights;
    for_pixels([&](int x, int y, double u, double v) { heights.at(x, y) = broad.at(u, v) * 6.0; });
    add_craters(heights, 103, 140, 2.5, 40.0, 9.0);
    const auto shade = relief(heights, 0.5);
    Rng grains(104);
    Canvas c(kSize, kSize, 3);
    const Rgb base = hex(0x8C8984);
    for_pixels([&](int x, int y, double u, double v) {
        const double tone =
            1.0 + 0.10 * broad.at(v, u) + 0.07 * fine.at(u, v) + grain(grains, 0.02, 0.12);
        c.set(x, y, base * (tone * (0.72 + 0.28 * shade_at(shade, x, y))));
    });
    return c;
}

Canvas mare_basalt() {
    TileFbm broad(201, 4, 6, 0.5);
    TileFbm fine(202, 64, 2, 0.5);
    TileFbm bend(208, 4, 3, 0.5);
    TileCells flows(203, 6);
    const auto flow_tone = cell_values(205, 6);
    Heights heights;
    std::vector<double> crack(std::size_t(kSize) * kSize);
    std::vector<double> tone_of(std::size_t(kSize) * kSize);
    for_pixels([&](int x, int y, double u, double v) {
        // Old lava sheets: wide patches of slightly different grey parted
        // by faint, wandering cracks.
        const double wu = u + bend.at(u, v) * 0.06;
        const double wv = v + bend.at(v, u) * 0.06;
        const auto p = flows.at(wu, wv);
        const double edge = smoothstep(0.0, 0.05, p.f2 - p.f1);
        crack[std::size_t(y) * kSize + x] = edge;
        tone_of[std::size_t(y) * kSize + x] = flow_tone[std::size_t(p.cell)];
        heights.at(x, y) = broad.at(u, v) * 4.0 + edge * 0.8;
    });
    add_craters(heights, 206, 90, 1.5, 16.0, 4.5);
    // Gas bubbles frozen into the rock: small pits.
    add_craters(heights, 209, 400, 0.8, 2.0, 1.5);
    const auto shade = relief(heights, 0.7);
    Rng grains(207);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const std::size_t i = std::size_t(y) * kSize + x;
        const Rgb base = mix(hex(0x4C4B4A), hex(0x5B5854), tone_of[i] * 0.6 + 0.2 * broad.at(v, u));
        const double tone =
            (0.8 + 0.2 * crack[i]) * (1.0 + 0.09 * fine.at(u, v)) + grain(grains, 0.02, 0.09);
        c.set(x, y, base * (tone * (0.68 + 0.32 * shade_at(shade, x, y))));
    });
    return c;
}

Canvas mare_dark() {
    TileFbm broad(301, 2, 7, 0.55);
    TileFbm fine(302, 64, 2, 0.5);
    Heights heights;
    for_pixels([&](int x, int y, double u, double v) { heights.at(x, y) = broad.at(u, v) * 3.0; });
    add_craters(heights, 303, 45, 2.0, 22.0, 5.0);
    const auto shade = relief(heights, 0.45);
    Rng grains(304);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const Rgb base = mix(hex(0x343333), hex(0x403D3A), clamp01(0.5 + broad.at(v, u)));
        const double tone = 1.0 + 0.06 * fine.at(u, v) + grain(grains, 0.01, 0.1);
        c.set(x, y, base * (tone * (0.75 + 0.25 * shade_at(shade, x, y))));
    });
    return c;
}

Canvas highland_dust() {
    TileFbm broad(401, 3, 7, 0.55);
    TileFbm drift(402, 8, 4, 0.5);
    TileFbm fine(403, 64, 2, 0.5);
    Heights heights;
    for_pixels([&](int x, int y, double u, double v) {
        // Soft ripples the dust settled into, bent by the broad noise.
        const double ripple = std::sin((u * 24.0 + drift.at(u, v) * 3.0) * 2.0 * std::numbers::pi);
        heights.at(x, y) = broad.at(u, v) * 5.0 + ripple * 0.25;
    });
    add_craters(heights, 404, 60, 3.0, 30.0, 4.0);
    const auto shade = relief(heights, 0.35);
    Rng grains(405);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const Rgb base = mix(hex(0xA9A398), hex(0xBDB6A9), clamp01(0.5 + drift.at(v, u)));
        const double tone = 1.0 + 0.05 * fine.at(u, v) + grain(grains, 0.01, 0.06);
        c.set(x, y, base * (tone * (0.8 + 0.2 * shade_at(shade, x, y))));
    });
    return c;
}

Canvas ice() {
    TileFbm broad(501, 3, 6, 0.5);
    TileFbm frost(502, 32, 3, 0.6);
    TileCells sheets(503, 7);
    TileCells fractures(504, 22);
    Heights heights;
    std::vector<double> crack(std::size_t(kSize) * kSize);
    for_pixels([&](int x, int y, double u, double v) {
        // Bending the lookup keeps the cracks from looking like cells.
        const double wu = u + broad.at(u, v) * 0.02;
        const double wv = v + broad.at(v, u) * 0.02;
        const auto a = sheets.at(wu, wv);
        const auto b = fractures.at(wu, wv);
        const double big = 1.0 - smoothstep(0.0, 0.05, a.f2 - a.f1);
        const double small = (1.0 - smoothstep(0.0, 0.06, b.f2 - b.f1)) * 0.5;
        const double k = std::max(big, small);
        crack[std::size_t(y) * kSize + x] = k;
        heights.at(x, y) = broad.at(u, v) * 2.0 - k * 1.2;
    });
    const auto shade = relief(heights, 0.6);
    Rng sparkle(505);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const double k = crack[std::size_t(y) * kSize + x];
        Rgb col = mix(hex(0xC4D6E2), hex(0xE4EEF3), clamp01(0.5 + broad.at(v, u) * 0.8));
        col = mix(col, hex(0x6F93AB), k * 0.8);
        col = mix(col, hex(0xF4F8FA), clamp01(frost.at(u, v) * 0.8));
        const double glint = sparkle.unit() < 0.004 ? 0.25 : 0.0;
        c.set(x, y, col * (0.82 + 0.18 * shade_at(shade, x, y)) + Rgb{glint, glint, glint});
    });
    return c;
}

// Loose rocks of all sizes lying on dust, each with its own size and grey;
// only some cells of the cellular noise hold a rock, so dust shows between.
struct RockLayer {
    TileCells cells;
    std::vector<double> size;
    std::vector<double> tone;
    double fill;  // share of cells that hold a rock

    RockLayer(std::uint64_t seed, int count, double fill_share)
        : cells(seed, count),
          size(cell_values(seed + 1, count)),
          tone(cell_values(seed + 2, count)),
          fill(fill_share) {}

    // Height of the rock over (u, v) (0 on dust) and its cell's grey.
    std::pair<double, double> at(double u, double v, double& near) const {
        const auto hit = cells.at(u, v);
        const std::size_t k = std::size_t(hit.cell);
        if (tone[k] > fill) {
            near = 0;
            return {0.0, 0.0};
        }
        const double r = 0.18 + 0.24 * size[k];
        const double d = hit.f1 / r;
        near = 1.0 - smoothstep(1.0, 1.6, d);
        if (d >= 1.0) {
            return {0.0, tone[k] / fill};
        }
        return {std::sqrt(1.0 - d * d) * r, tone[k] / fill};
    }
};

Canvas rim_rubble() {
    TileFbm broad(601, 4, 6, 0.5);
    TileFbm surface(602, 32, 3, 0.55);
    TileFbm bend(608, 8, 3, 0.5);
    const RockLayer boulders(603, 9, 0.55);
    const RockLayer stones(613, 22, 0.5);
    const RockLayer pebbles(623, 56, 0.45);
    Heights heights;
    std::vector<double> occlusion(std::size_t(kSize) * kSize);
    std::vector<double> grey(std::size_t(kSize) * kSize);
    std::vector<double> rockiness(std::size_t(kSize) * kSize);
    for_pixels([&](int x, int y, double u, double v) {
        // Bent lookups make the rocks lumpy instead of round.
        const double wu = u + bend.at(u, v) * 0.03;
        const double wv = v + bend.at(v, u) * 0.03;
        double n1 = 0, n2 = 0, n3 = 0;
        const auto [h1, g1] = boulders.at(wu, wv, n1);
        const auto [h2, g2] = stones.at(wu, wv, n2);
        const auto [h3, g3] = pebbles.at(wu, wv, n3);
        const double rough = surface.at(u, v) * 0.06;
        const double b = h1 > 0 ? h1 * 12.0 + rough * 4 : 0;
        const double s2 = h2 > 0 ? h2 * 7.0 + rough * 2 : 0;
        const double p = h3 > 0 ? h3 * 4.0 : 0;
        double h = broad.at(u, v) * 1.5;
        double g = 0.5;
        double rock = 0;
        if (b >= s2 && b >= p && b > 0) {
            h += b;
            g = g1;
            rock = 1;
        } else if (s2 >= p && s2 > 0) {
            h += s2;
            g = g2;
            rock = 1;
        } else if (p > 0) {
            h += p;
            g = g3;
            rock = 1;
        }
        const std::size_t i = std::size_t(y) * kSize + x;
        heights.at(x, y) = h;
        grey[i] = g;
        rockiness[i] = rock;
        // Dust beside a rock lies in its shadow.
        occlusion[i] = rock > 0 ? 1.0 : 1.0 - 0.35 * std::max({n1, n2 * 0.8, n3 * 0.5});
    });
    const auto shade = relief(heights, 0.6);
    Rng grains(607);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const std::size_t i = std::size_t(y) * kSize + x;
        const Rgb dust = mix(hex(0x77726B), hex(0x86807A), clamp01(0.5 + broad.at(v, u)));
        const Rgb rock = mix(hex(0x55524E), hex(0x96918A), grey[i]);
        const Rgb col = rockiness[i] > 0 ? rock : dust;
        const double tone =
            (1.0 + 0.08 * surface.at(v, u) + grain(grains, 0.015, 0.08)) * occlusion[i];
        c.set(x, y, col * (tone * (0.5 + 0.5 * shade_at(shade, x, y))));
    });
    return c;
}

Canvas grass() {
    TileFbm patches(701, 3, 5, 0.5);
    TileFbm moisture(702, 6, 4, 0.5);
    TileCells tufts(703, 40);
    const auto tuft_tone = cell_values(704, 40);
    // Blades: noise stretched along one direction, several scales.
    TileNoise blades_a(705, 256, 64);
    TileNoise blades_b(706, 128, 32);
    TileCells stones(707, 24);
    Heights heights;
    for_pixels([&](int x, int y, double u, double v) {
        const double blade =
            blades_a.at(u * 256.0, v * 64.0) + 0.6 * blades_b.at(u * 128.0, v * 32.0);
        heights.at(x, y) = blade * 1.2 + patches.at(u, v) * 2.0;
    });
    const auto shade = relief(heights, 0.6);
    Rng grains(708);
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double u, double v) {
        const auto t = tufts.at(u, v);
        const double wet = smoothstep(0.1, 0.6, moisture.at(u, v));
        Rgb col = mix(hex(0x4F7A2C), hex(0x6E8F36), clamp01(0.5 + patches.at(u, v)));
        col = mix(col, hex(0x3C6230), tuft_tone[std::size_t(t.cell)] * 0.5);
        // Wet hollows by the water: darker, bluer grass with bare mud.
        col = mix(col, hex(0x37502E), wet * 0.7);
        const double mud =
            smoothstep(0.55, 0.8, moisture.at(u, v)) * smoothstep(0.2, 0.6, patches.at(v, u) + 0.5);
        col = mix(col, hex(0x5A4E3A), mud * 0.8);
        const auto s = stones.at(u, v);
        if (mud > 0.3 && s.f1 < 0.18) {
            col = mix(col, hex(0x8A847A), smoothstep(0.18, 0.1, s.f1));
        }
        const double tone = 1.0 + grain(grains, 0.02, 0.1);
        c.set(x, y, col * (tone * (0.6 + 0.4 * shade_at(shade, x, y))));
    });
    return c;
}

// Grey with an average near 128: the terrain shader multiplies by twice it.
Canvas moon_detail() {
    TileFbm broad(801, 8, 6, 0.6);
    Heights heights;
    for_pixels([&](int x, int y, double u, double v) { heights.at(x, y) = broad.at(u, v) * 3.0; });
    add_craters(heights, 802, 220, 1.5, 18.0, 5.0);
    const auto shade = relief(heights, 0.6);
    Rng grains(803);
    Canvas c(kSize, kSize, 1);
    for_pixels([&](int x, int y, double, double) {
        const double v = 0.5 * (0.65 + 0.35 * shade_at(shade, x, y)) + grain(grains, 0.03, 0.05);
        c.at(x, y, 0) = v;
    });
    // Pull the average to exactly mid-grey so the detail neither darkens
    // nor brightens the ground.
    double sum = 0;
    for (const double v : c.px) {
        sum += v;
    }
    const double k = (128.0 / 255.0) / (sum / double(c.px.size()));
    for (double& v : c.px) {
        v *= k;
    }
    return c;
}

// Squares of 64 texels in two greys, fine lines every 32 texels and strong
// ones every 128; the strong lines are split over both edges of the tile so
// that tiles meet in one line of the same width.
Canvas devgrid() {
    Canvas c(kSize, kSize, 3);
    for_pixels([&](int x, int y, double, double) {
        Rgb col = ((x / 64 + y / 64) % 2 == 0) ? hex(0x7C7C7C) : hex(0x707070);
        const auto major = [](int i) { return i % 128 == 0 || i % 128 == 127; };
        if (x % 32 == 0 || y % 32 == 0) {
            col = hex(0x999999);
        }
        if (major(x) || major(y)) {
            col = hex(0xD8D8D8);
        }
        // An orange mark at the middle of every strong square.
        if ((std::abs(x % 128 - 64) <= 3 && y % 128 == 64) ||
            (std::abs(y % 128 - 64) <= 3 && x % 128 == 64)) {
            col = hex(0xE08030);
        }
        c.set(x, y, col);
    });
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures_terrain <builtin folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        save(out / "terrain/moon/moon_mare_regolith.png", regolith());
        save(out / "terrain/moon/moon_mare_basalt.png", mare_basalt());
        save(out / "terrain/moon/moon_mare_dark.png", mare_dark());
        save(out / "terrain/moon/moon_highland_dust.png", highland_dust());
        save(out / "terrain/moon/moon_ice.png", ice());
        save(out / "terrain/moon/moon_rim_rubble.png", rim_rubble());
        save(out / "terrain/green/stream.png", grass());
        save(out / "terrain/detail/moon_detail.png", moon_detail());
        save(out / "terrain/dev/devgrid.png", devgrid());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictures_terrain: %s\n", e.what());
        return 1;
    }
    return 0;
}
