#include "assets/normal_map.h"

#include <cmath>
#include <string>

#include "platform/panic.h"

namespace kr::assets {

namespace {

constexpr int kSide = static_cast<int>(kNormalMapSize);
constexpr std::size_t kRow = kNormalMapSize;

// The side is a power of two, so masking is the mathematical remainder for
// negative indexes too.
static_assert((kSide & (kSide - 1)) == 0);
constexpr std::size_t wrap(int i) {
    return static_cast<std::size_t>(i & (kSide - 1));
}

// The horizontal half of the blur. Each row is first copied with `radius`
// wrapped cells on either side, so that the sums need no index arithmetic;
// they still run from x − r upwards, cell by cell, as the result depends on
// that order.
void blur_rows(const float* in, float* out, int radius) {
    const float divisor = static_cast<float>(2 * radius + 1);
    const int taps = 2 * radius + 1;
    std::vector<float> padded(kRow + 2 * static_cast<std::size_t>(radius));
    for (std::size_t y = 0; y < kRow; ++y) {
        const float* row = in + y * kRow;
        for (std::size_t i = 0; i < padded.size(); ++i) {
            padded[i] = row[wrap(static_cast<int>(i) - radius)];
        }
        float* o = out + y * kRow;
        for (std::size_t x = 0; x < kRow; ++x) {
            o[x] = padded[x];
        }
        for (int k = 1; k < taps; ++k) {
            const float* p = padded.data() + k;
            for (std::size_t x = 0; x < kRow; ++x) {
                o[x] += p[x];
            }
        }
        for (std::size_t x = 0; x < kRow; ++x) {
            o[x] /= divisor;
        }
    }
}

// The vertical half: whole rows are summed at once, which keeps every cell's
// order of additions (row y − r upwards) and runs along memory.
void blur_columns(const float* in, float* out, int radius) {
    const float divisor = static_cast<float>(2 * radius + 1);
    const int taps = 2 * radius + 1;
    for (int y = 0; y < kSide; ++y) {
        float* o = out + static_cast<std::size_t>(y) * kRow;
        const float* first = in + wrap(y - radius) * kRow;
        for (std::size_t x = 0; x < kRow; ++x) {
            o[x] = first[x];
        }
        for (int k = 1; k < taps; ++k) {
            const float* src = in + wrap(y - radius + k) * kRow;
            for (std::size_t x = 0; x < kRow; ++x) {
                o[x] += src[x];
            }
        }
        for (std::size_t x = 0; x < kRow; ++x) {
            o[x] /= divisor;
        }
    }
}

// Sobel differences of one cell from its three rows and the columns left
// and right of it, added to the accumulator with the pass's weight.
inline void add_gradient(const float* up, const float* mid, const float* down, std::size_t x,
                         std::size_t left, std::size_t right, float weight, float& gx, float& gy) {
    const float sx = ((2.0f * mid[right] + up[right]) + down[right]) -
                     ((2.0f * mid[left] + up[left]) + down[left]);
    const float sy =
        ((2.0f * down[x] + down[left]) + down[right]) - ((2.0f * up[x] + up[left]) + up[right]);
    gx += sx * 0.125f * weight;
    gy += sy * 0.125f * weight;
}

void accumulate_gradients(const std::vector<float>& blurred, float weight, std::vector<float>& gx,
                          std::vector<float>& gy) {
    for (int y = 0; y < kSide; ++y) {
        const float* up = blurred.data() + wrap(y - 1) * kRow;
        const float* mid = blurred.data() + static_cast<std::size_t>(y) * kRow;
        const float* down = blurred.data() + wrap(y + 1) * kRow;
        float* ax = gx.data() + static_cast<std::size_t>(y) * kRow;
        float* ay = gy.data() + static_cast<std::size_t>(y) * kRow;
        add_gradient(up, mid, down, 0, kRow - 1, 1, weight, ax[0], ay[0]);
        for (std::size_t x = 1; x + 1 < kRow; ++x) {
            add_gradient(up, mid, down, x, x - 1, x + 1, weight, ax[x], ay[x]);
        }
        add_gradient(up, mid, down, kRow - 1, kRow - 2, 0, weight, ax[kRow - 1], ay[kRow - 1]);
    }
}

// round_half_away of the scaled value, clamped to 0..255. Between 0 and 255
// the rounding is the truncation plus one when the fraction left is a half
// or more, which is what round_half_away does there, without its checks for
// the values the clamp takes first: a map has three channels a cell.
std::uint8_t channel(float v) {
    const float scaled = (v * 0.5f + 0.5f) * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    const int whole = static_cast<int>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

std::vector<float> heights_of(const Picture& picture) {
    const RgbImage rgb = resample_to_rgb8(picture, kNormalMapSize, kNormalMapSize);
    std::vector<float> heights(kNormalMapCells);
    for (std::size_t i = 0; i < kNormalMapCells; ++i) {
        const float r = rgb.pixels[i * 3];
        const float g = rgb.pixels[i * 3 + 1];
        const float b = rgb.pixels[i * 3 + 2];
        heights[i] = ((0.299f * r + 0.587f * g) + 0.114f * b) / 255.0f;
    }
    return heights;
}

struct Pass {
    int radius;
    float weight;
};
// Fine detail first, then ever broader slopes, each counting a little more.
constexpr Pass kPasses[] = {{1, 1.0f}, {2, 1.2f}, {5, 1.5f}};

}  // namespace

std::vector<float> box_blur_wrapped(std::span<const float> values, int radius) {
    if (values.size() != kNormalMapCells || radius < 0) {
        platform::panic("box blur of " + std::to_string(values.size()) + " cells, radius " +
                        std::to_string(radius));
    }
    std::vector<float> across(kNormalMapCells);
    std::vector<float> out(kNormalMapCells);
    blur_rows(values.data(), across.data(), radius);
    blur_columns(across.data(), out.data(), radius);
    return out;
}

std::optional<RgbImage> make_normal_map(const Picture& picture) {
    if (picture.width < kNormalMapMinInputSize || picture.height < kNormalMapMinInputSize) {
        return std::nullopt;
    }
    const std::vector<float> heights = heights_of(picture);

    std::vector<float> gx(kNormalMapCells, 0.0f);
    std::vector<float> gy(kNormalMapCells, 0.0f);
    {
        // Two grids serve all four half-blurs of a pass: each half reads one
        // and writes the other, and the last write leaves the twice-blurred
        // heights in `twice`.
        std::vector<float> scratch(kNormalMapCells);
        std::vector<float> twice(kNormalMapCells);
        for (const Pass& pass : kPasses) {
            blur_rows(heights.data(), scratch.data(), pass.radius);
            blur_columns(scratch.data(), twice.data(), pass.radius);
            blur_rows(twice.data(), scratch.data(), pass.radius);
            blur_columns(scratch.data(), twice.data(), pass.radius);
            accumulate_gradients(twice, pass.weight, gx, gy);
        }
    }

    RgbImage out;
    out.width = kNormalMapSize;
    out.height = kNormalMapSize;
    out.pixels.resize(kNormalMapCells * 3);
    for (std::size_t i = 0; i < kNormalMapCells; ++i) {
        const float nx = -20.0f * gx[i];
        const float ny = 20.0f * gy[i];
        const float length = std::sqrt((nx * nx + ny * ny) + 1.0f);
        out.pixels[i * 3] = channel(nx / length);
        out.pixels[i * 3 + 1] = channel(ny / length);
        out.pixels[i * 3 + 2] = channel(1.0f / length);
    }
    return out;
}

}  // namespace kr::assets
