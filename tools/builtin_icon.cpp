// The window icon: a tank seen from the side on a round badge, drawn from
// shapes at four by four samples a pixel and written as a 256 × 256 RGBA
// PNG. The program carries it (src/engine/window/embed_icon.cmake).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "builtin_data.h"
#include "content_files.h"

namespace kr::assets::builtin {

namespace {

// The shapes in layers() use fixed coordinates for this size, centred on 128, so changing it alone
// would crop or pad the drawing, not scale it.
constexpr int kSide = 256;
// Sixteen samples a pixel, so alpha moves in steps of 1/16.
constexpr int kSamples = 4;

struct Colour {
    double r, g, b;
};

// One layer: where it covers (in pixel units, y down) and its colour.
struct Layer {
    std::function<bool(double, double)> covers;
    Colour colour;
};

// Measures the distance to the nearest point of the box shrunk by the radius, which rounds only
// the corners. The radius must not exceed half the shorter side, or clamp's bounds would cross.
// The track sits at that limit: 146 + 20 and 186 - 20 are both 166, giving half-round ends.
bool in_rounded_box(double x, double y, double left, double top, double right, double bottom,
                    double radius) {
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return x >= left && x <= right && y >= top && y <= bottom &&
           (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool in_circle(double x, double y, double cx, double cy, double radius) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Ordered back to front: a later layer hides the earlier ones where they overlap.
std::vector<Layer> layers() {
    const Colour rim{0.10, 0.16, 0.10};
    const Colour badge{0.78, 0.70, 0.42};
    const Colour body{0.20, 0.30, 0.18};
    const Colour track{0.09, 0.10, 0.09};
    const Colour wheel{0.55, 0.55, 0.50};
    std::vector<Layer> out;
    out.push_back({[](double x, double y) { return in_circle(x, y, 128, 128, 126); }, rim});
    out.push_back({[](double x, double y) { return in_circle(x, y, 128, 128, 114); }, badge});
    // The barrel, then the turret over its root.
    out.push_back(
        {[](double x, double y) { return in_rounded_box(x, y, 120, 92, 222, 104, 4); }, body});
    out.push_back(
        {[](double x, double y) { return in_rounded_box(x, y, 84, 76, 148, 116, 16); }, body});
    // The hull with a sloped front and back.
    out.push_back({[](double x, double y) {
                       if (y < 112 || y > 148) {
                           return false;
                       }
                       // The sides lean in by 0.6 pixels a row going up: x spans 40 to 216 at y
                       // 148 and 61.6 to 194.4 at y 112.
                       const double slope = (148 - y) * 0.6;
                       return x >= 40 + slope && x <= 216 - slope;
                   },
                   body});
    // The track and its wheels.
    out.push_back(
        {[](double x, double y) { return in_rounded_box(x, y, 38, 146, 218, 186, 20); }, track});
    for (int i = 0; i < 5; ++i) {
        // Centres fall at 66, 97, 128, 159 and 190, symmetric about the middle.
        const double cx = 66 + 31 * i;
        // cx is captured by value because the function is called after this loop has ended.
        out.push_back({[cx](double x, double y) { return in_circle(x, y, cx, 166, 12); }, wheel});
    }
    return out;
}

}  // namespace

void make_window_icon(const std::filesystem::path& dir) {
    const std::vector<Layer> shapes = layers();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py) {
        for (int px = 0; px < kSide; ++px) {
            // Premultiplied sums over the pixel's samples.
            std::array<double, 4> sum{};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid: 0.125, 0.375, 0.625 and 0.875
                    // into the pixel.
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    // Walks from the front layer back and stops at the first hit, so a sample adds
                    // one colour at most.
                    for (auto layer = shapes.rbegin(); layer != shapes.rend(); ++layer) {
                        if (layer->covers(x, y)) {
                            sum[0] += layer->colour.r;
                            sum[1] += layer->colour.g;
                            sum[2] += layer->colour.b;
                            sum[3] += 1.0;
                            break;
                        }
                    }
                }
            }
            const std::size_t at = (static_cast<std::size_t>(py) * kSide + px) * 4;
            const double alpha = sum[3] / (kSamples * kSamples);
            for (int c = 0; c < 3; ++c) {
                // Dividing by the covered samples, not all 16, keeps edge colours from darkening:
                // a pixel half covered by the rim keeps the rim's colour with alpha 128. With no
                // sample covered, the guard avoids 0/0 and the pixel is all zero.
                const double straight = sum[3] > 0 ? sum[c] / sum[3] : 0.0;
                pixels[at + c] = static_cast<std::uint8_t>(std::lround(straight * 255.0));
            }
            pixels[at + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
        }
    }
    content::write_png(dir / "ui" / "window_icon.png", kSide, kSide, 4, pixels);
}

}  // namespace kr::assets::builtin
