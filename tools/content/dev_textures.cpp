// Writes the development stand-ins for the sprite pictures an import would
// bring in: projectile dots, explosion and smoke puffs, and the reticle
// marks. Each is a small radial figure in RGBA that fades to transparent
// corners, so it draws sensibly with alpha or additively.
//
// Usage: dev_textures <assets/dev folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "content_files.h"

namespace {

using kr::content::Rng;

enum class Figure { Dot, Puff, Ring, Cross };

// The colour is RGB in 0..255; transparency comes from the figure alone.
struct Sprite {
    const char* path;  // below assets/dev
    Figure figure;
    std::array<int, 3> colour;
};

// Coverage 0..1 of the figure at distance r (0 centre, 1 rim) and angle a.
double coverage(Figure f, double r, double a, double noise) {
    switch (f) {
        case Figure::Dot:
            // Reaches zero at r = 0.91, a little inside the rim; halfway out it is still 0.7.
            return std::clamp(1.0 - r * r * 1.2, 0.0, 1.0);
        case Figure::Puff:
            // For noise in 0..1 the factor runs from 0.75 to 1.25, so at r = 0.5 the grain lies
            // between 0.375 and 0.625. The first factor takes it to zero at the rim whatever the
            // noise.
            return std::clamp((1.0 - r) * (0.75 + 0.5 * noise), 0.0, 1.0);
        case Figure::Ring:
            // A band that peaks at r = 0.75 and is gone 0.1 to either side, about 3 pixels in a
            // 64-pixel sprite.
            return std::clamp(1.0 - std::fabs(r - 0.75) * 10.0, 0.0, 1.0);
        case Figure::Cross: {
            // This is the distance to the nearer axis, so the arms keep the same width along their
            // length. Coverage ends at 1/12 from the axis, under 3 pixels at size 64.
            const double arm = std::min(std::fabs(std::sin(a)), std::fabs(std::cos(a))) * r;
            // Stops the arms just short of the picture's edge.
            return r < 0.95 ? std::clamp(1.0 - arm * 12.0, 0.0, 1.0) : 0.0;
        }
    }
    return 0.0;
}

// Returns size * size * 4 bytes, row by row, and the same seed gives the same picture.
std::vector<std::uint8_t> draw(const Sprite& s, int size, std::uint64_t seed) {
    Rng rng(seed);
    std::vector<std::uint8_t> px;
    px.reserve(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Samples pixel centres, so the figure is symmetric: at size 64 the first and last
            // columns fall at -0.984 and 0.984.
            const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            // Outside the circle the pixel is transparent and no random number is drawn. Inside,
            // one is drawn for every figure, though only Puff uses it.
            const double c = r >= 1.0 ? 0.0 : coverage(s.figure, r, a, rng.unit());
            // Brighter towards the middle of what is drawn.
            const double lift = 0.6 + 0.4 * c;
            for (int channel : s.colour) {
                px.push_back(static_cast<std::uint8_t>(std::clamp(channel * lift, 0.0, 255.0)));
            }
            px.push_back(static_cast<std::uint8_t>(std::lround(c * 255.0)));
        }
    }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dev_textures <assets/dev folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const Sprite sprites[] = {
            {"models/projectiles/defaultprojectile.png", Figure::Dot, {255, 230, 120}},
            {"models/projectiles/speedyprojectile.png", Figure::Dot, {140, 220, 255}},
            {"models/projectiles/bounceprojectile.png", Figure::Dot, {120, 255, 160}},
            {"models/projectiles/areaprojectile.png", Figure::Dot, {200, 140, 255}},
            {"models/projectiles/mortarprojectile.png", Figure::Dot, {255, 140, 60}},
            {"models/effects/tankexplosion02.png", Figure::Puff, {255, 170, 70}},
            {"models/effects/bouncebump.png", Figure::Puff, {130, 210, 255}},
            {"models/effects/smoke.png", Figure::Puff, {150, 150, 150}},
            {"models/volcano/volcanoexplosion.png", Figure::Puff, {255, 110, 40}},
            {"models/volcano/volcanobump.png", Figure::Puff, {200, 90, 50}},
            {"models/reticles/reticle.png", Figure::Ring, {110, 255, 110}},
            {"models/reticles/reticlespot.png", Figure::Cross, {110, 255, 110}},
            {"models/reticles/speedyreticle.png", Figure::Ring, {140, 220, 255}},
            {"models/reticles/bouncereticle.png", Figure::Ring, {120, 255, 160}},
            {"models/reticles/splashreticle.png", Figure::Ring, {200, 140, 255}},
            {"models/reticles/mortarreticle.png", Figure::Ring, {255, 150, 60}},
        };
        // Counts up by one a sprite, so the order of the table decides which grain each puff gets.
        std::uint64_t seed = 0x5B21E5ull;
        for (const Sprite& s : sprites) {
            // The size given to draw must match the width and height given to write_png, and the 4
            // is the channel count draw produces.
            kr::content::write_png(out / s.path, 64, 64, 4, draw(s, 64, seed++));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dev_textures: %s\n", e.what());
        return 1;
    }
    return 0;
}
