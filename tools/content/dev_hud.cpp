// Writes the development stand-ins for the HUD's pictures an import would
// bring in: the lag icon, the radar's ring, the team dots, the life icon
// and the brain icon. Flat figures with smooth edges on transparency, each
// an implicit shape sampled 4 x 4 times a pixel.
//
// Usage: dev_hud <assets/dev folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "content_files.h"

namespace {

using Colour = std::array<double, 3>;

// A figure: at (x, y) in -1..1 (y down), the colour and its coverage 0..1.
struct Sample {
    Colour colour{};
    double coverage = 0.0;
};
using Figure = std::function<Sample(double x, double y)>;

std::vector<std::uint8_t> paint(int width, int height, const Figure& figure) {
    constexpr int kSub = 4;
    std::vector<std::uint8_t> px;
    px.reserve(static_cast<std::size_t>(width) * height * 4);
    const double half = std::max(width, height) * 0.5;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour sum{};
            double cover = 0.0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double fx = (x + (sx + 0.5) / kSub - width * 0.5) / half;
                    const double fy = (y + (sy + 0.5) / kSub - height * 0.5) / half;
                    const Sample s = figure(fx, fy);
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += s.colour[c] * s.coverage;
                    }
                    cover += s.coverage;
                }
            }
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = cover > 0.0 ? sum[c] / cover : 0.0;
                px.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
            }
            px.push_back(static_cast<std::uint8_t>(
                std::clamp(std::lround(cover / (kSub * kSub) * 255.0), 0L, 255L)));
        }
    }
    return px;
}

Sample inside(bool in, Colour colour) {
    return {colour, in ? 1.0 : 0.0};
}

// A disc with a darker rim and a highlight towards the top-left.
Figure dot(Colour colour) {
    return [colour](double x, double y) {
        const double r = std::hypot(x, y);
        if (r > 0.9) {
            return Sample{};
        }
        const double light = r > 0.75 ? 0.6 : 1.0 + 0.25 * std::max(0.0, -(x + y) * 0.7);
        return Sample{{colour[0] * light, colour[1] * light, colour[2] * light}, 1.0};
    };
}

// A ring with tick marks every 45 degrees and a transparent middle.
Sample radar_ring(double x, double y) {
    const double r = std::hypot(x, y);
    const Colour rim{74, 82, 58};
    const Colour tick{201, 182, 72};
    if (r > 0.98) {
        return {};
    }
    if (r > 0.9) {
        return {rim, 1.0};
    }
    const double angle = std::atan2(y, x);
    const double nearest = std::round(angle / (std::numbers::pi / 4)) * (std::numbers::pi / 4);
    if (r > 0.82 && std::fabs(angle - nearest) * r < 0.02) {
        return {tick, 1.0};
    }
    // A faint cross through the middle, and the player's mark.
    if (r < 0.05) {
        return {tick, 1.0};
    }
    if (std::fabs(x) < 0.006 || std::fabs(y) < 0.006) {
        return {rim, 0.5};
    }
    return {};
}

// A warning triangle with a bar and a dot: the connection stalls.
Sample lag_icon(double x, double y) {
    const Colour orange{226, 142, 82};
    const Colour dark{29, 27, 16};
    const double top = -0.85;
    const double bottom = 0.8;
    const bool in_triangle =
        y < bottom && y > top && std::fabs(x) < (y - top) / (bottom - top) * 0.95;
    if (!in_triangle) {
        return {};
    }
    const bool bar = std::fabs(x) < 0.08 && y > -0.35 && y < 0.35;
    const bool point = std::hypot(x, y - 0.55) < 0.1;
    return inside(true, bar || point ? dark : orange);
}

// A heart.
Sample life_icon(double x, double y) {
    const double hx = x * 1.15;
    const double hy = -(y * 1.15) + 0.25;
    const double f = std::pow(hx * hx + hy * hy - 0.5, 3) - hx * hx * hy * hy * hy * 1.4;
    return inside(f < 0.0, {222, 72, 64});
}

// A jar with a pink brain in it, wider than high.
Sample brain_icon(double x, double y) {
    const Colour glass{160, 196, 204};
    const Colour pink{232, 150, 170};
    const Colour fold{170, 90, 112};
    const double ex = x / 0.62;
    const double ey = (y - 0.02) / 0.36;
    const double e = ex * ex + ey * ey;
    if (e < 1.0) {
        const double wave = std::sin(x * 28.0 + std::sin(y * 20.0) * 2.0);
        return {std::fabs(wave) < 0.18 ? fold : pink, 1.0};
    }
    const bool jar = std::fabs(x) < 0.8 && std::fabs(y) < 0.5;
    const bool jar_wall = jar && (std::fabs(x) > 0.74 || std::fabs(y) > 0.44);
    if (jar_wall) {
        return {glass, 1.0};
    }
    return jar ? Sample{glass, 0.25} : Sample{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dev_hud <assets/dev folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        struct Picture {
            const char* path;
            int width;
            int height;
            Figure figure;
        };
        const Picture pictures[] = {
            {"ui/hud/lagicon.png", 64, 64, lag_icon},
            {"ui/hud/radar_base.png", 176, 176, radar_ring},
            {"ui/icons/reddot.png", 32, 32, dot({245, 128, 110})},
            {"ui/icons/greendot.png", 32, 32, dot({60, 220, 60})},
            {"ui/icons/bluedot.png", 32, 32, dot({60, 120, 255})},
            {"ui/icons/lives.png", 64, 64, life_icon},
            // 259 x 165: 30 high it is 47.09 wide, as the brains counter
            // leaves room for.
            {"ui/icons/brainicon.png", 259, 165, brain_icon},
        };
        for (const Picture& p : pictures) {
            kr::content::write_png(out / p.path, p.width, p.height, 4,
                                   paint(p.width, p.height, p.figure));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dev_hud: %s\n", e.what());
        return 1;
    }
    return 0;
}
