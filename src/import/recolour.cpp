#include "import/recolour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/picture_convert.h"
#include "platform/byte_round.h"

namespace kr::import {

namespace {

// c / 255 for every byte, the very quotient the division gives.
const std::array<float, 256>& unit_of_byte() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[static_cast<std::size_t>(c)] = static_cast<float>(c) / 255.0f;
        }
        return t;
    }();
    return table;
}

// The hue's sector and the F the sector's second component is scaled by, the
// same for every pixel.
struct HueSector {
    unsigned sector = 0;
    float f = 0.0f;
};

HueSector hue_sector(float hue) {
    float h = std::fmod(hue / 60.0f, 6.0f);
    if (h < 0.0f) {
        h += 6.0f;
    }
    // An infinite or undefined hue has no sector; it takes the first, as 0
    // does, rather than an undefined conversion.
    if (!(h >= 0.0f)) {
        h = 0.0f;
    }
    return HueSector{static_cast<unsigned>(h), 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f)};
}

// One sector's pass over the pixels, the component order fixed at compile time
// so that the loop has no branch on it: `Big`, `Mid` and `Zero` are the output
// channels that take C, X and 0.
template <int Big, int Mid, int Zero>
void recolour_sector(std::uint8_t* pixels, std::size_t count, float f, float min_saturation,
                     float value) {
    const std::array<float, 256>& unit = unit_of_byte();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = pixels + i * 4;
        const float r = unit[p[0]];
        const float g = unit[p[1]];
        const float b = unit[p[2]];
        const float big = std::max(std::max(r, g), b);
        const float small = std::min(std::min(r, g), b);
        const float s = big == 0.0f ? 0.0f : (big - small) / big;
        const float v = std::min(value * big, 1.0f);
        const float sat = std::max(s, min_saturation);
        const float c = sat * v;
        const float x = f * c;
        const float m = v - c;
        p[Big] = platform::rounded_byte((c + m) * 255.0f);
        p[Mid] = platform::rounded_byte((x + m) * 255.0f);
        p[Zero] = platform::rounded_byte((0.0f + m) * 255.0f);
    }
}

// The transparency's mean colour, every pixel weighed by its alpha; black
// when the picture is wholly transparent.
std::array<std::uint8_t, 3> mean_colour(const assets::RgbaImage& image) {
    double sums[4] = {};
    const std::size_t count = image.pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image.pixels.data() + i * 4;
        const double a = p[3];
        sums[0] += p[0] * a;
        sums[1] += p[1] * a;
        sums[2] += p[2] * a;
        sums[3] += a;
    }
    std::array<std::uint8_t, 3> mean{};
    if (sums[3] > 0.0) {
        for (std::size_t c = 0; c < 3; ++c) {
            mean[c] = platform::rounded_byte(sums[c] / sums[3]);
        }
    }
    return mean;
}

// Each value the largest of the mask over the square of 2r + 1 pixels a side
// around it, cut at the edges; done as a run along rows and then along
// columns, which takes the same largest value.
std::vector<std::uint8_t> spread_largest(const std::vector<std::uint8_t>& mask, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t r) {
    const auto window = [r](std::uint32_t at, std::uint32_t size) {
        const std::uint32_t lo = at >= r ? at - r : 0;
        const std::uint32_t hi =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{at} + r, size - 1));
        return std::pair{lo, hi};
    };
    std::vector<std::uint8_t> across(mask.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.data() + std::size_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto [lo, hi] = window(x, width);
            across[std::size_t{y} * width + x] = *std::max_element(row + lo, row + hi + 1);
        }
    }
    std::vector<std::uint8_t> out(mask.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto [lo, hi] = window(y, height);
        std::uint8_t* dst = out.data() + std::size_t{y} * width;
        for (std::uint32_t k = lo; k <= hi; ++k) {
            const std::uint8_t* src = across.data() + std::size_t{k} * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                dst[x] = std::max(dst[x], src[x]);
            }
        }
    }
    return out;
}

// The weights of one axis of the triangle resize: for each output sample the
// first input it reads and the normalised weights from there.
struct AxisTaps {
    std::vector<std::uint32_t> first;
    std::vector<std::vector<float>> weights;
};

AxisTaps triangle_taps(std::uint32_t n_in, std::uint32_t n_out) {
    AxisTaps taps;
    const float q = static_cast<float>(n_in) / static_cast<float>(n_out);
    const float u = std::max(1.0f, q);
    const std::int64_t last = std::int64_t{n_in} - 1;
    for (std::uint32_t i = 0; i < n_out; ++i) {
        const float c = (static_cast<float>(i) + 0.5f) * q;
        const std::int64_t lo =
            std::clamp(static_cast<std::int64_t>(std::floor(c - u)), std::int64_t{0}, last);
        const std::int64_t hi =
            std::clamp(static_cast<std::int64_t>(std::ceil(c + u)), std::int64_t{0}, last);
        std::vector<float> w;
        float sum = 0.0f;
        for (std::int64_t j = lo; j <= hi; ++j) {
            const float wj =
                std::max(0.0f, 1.0f - std::fabs(static_cast<float>(j) - (c - 0.5f)) / u);
            w.push_back(wj);
            sum += wj;
        }
        for (float& wj : w) {
            wj /= sum;
        }
        taps.first.push_back(static_cast<std::uint32_t>(lo));
        taps.weights.push_back(std::move(w));
    }
    return taps;
}

// The mask resized with the triangle filter, along x and then along y, in
// 32-bit floats; the rows' results stay floats, the final ones are clamped to
// 0..255 and rounded. Both sizes at least 1.
std::vector<std::uint8_t> triangle_resize_grey(const std::vector<std::uint8_t>& grey,
                                               std::uint32_t width, std::uint32_t height,
                                               std::uint32_t new_width, std::uint32_t new_height) {
    const AxisTaps across = triangle_taps(width, new_width);
    std::vector<float> rows(std::size_t{new_width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = grey.data() + std::size_t{y} * width;
        for (std::uint32_t x = 0; x < new_width; ++x) {
            const std::vector<float>& w = across.weights[x];
            float acc = 0.0f;
            for (std::size_t k = 0; k < w.size(); ++k) {
                acc += w[k] * static_cast<float>(src[across.first[x] + k]);
            }
            rows[std::size_t{y} * new_width + x] = acc;
        }
    }
    const AxisTaps down = triangle_taps(height, new_height);
    std::vector<std::uint8_t> out(std::size_t{new_width} * new_height);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        const std::vector<float>& w = down.weights[y];
        for (std::uint32_t x = 0; x < new_width; ++x) {
            float acc = 0.0f;
            for (std::size_t k = 0; k < w.size(); ++k) {
                acc += w[k] * rows[std::size_t{down.first[y] + k} * new_width + x];
            }
            out[std::size_t{y} * new_width + x] = platform::rounded_byte(acc);
        }
    }
    return out;
}

}  // namespace

void recolour_pixels(assets::RgbaImage& image, const RecolourParams& params) {
    const HueSector hs = hue_sector(params.hue);
    std::uint8_t* p = image.pixels.data();
    const std::size_t n = image.pixels.size() / 4;
    const float f = hs.f;
    const float sat = params.min_saturation;
    const float val = params.value;
    switch (hs.sector) {
        case 0:
            recolour_sector<0, 1, 2>(p, n, f, sat, val);
            break;
        case 1:
            recolour_sector<1, 0, 2>(p, n, f, sat, val);
            break;
        case 2:
            recolour_sector<1, 2, 0>(p, n, f, sat, val);
            break;
        case 3:
            recolour_sector<2, 1, 0>(p, n, f, sat, val);
            break;
        case 4:
            recolour_sector<2, 0, 1>(p, n, f, sat, val);
            break;
        default:
            recolour_sector<0, 2, 1>(p, n, f, sat, val);
            break;
    }
}

assets::RgbaImage recolour_image(const assets::Picture& picture, const RecolourParams& params) {
    assets::RgbaImage image = assets::to_rgba8(picture);
    recolour_pixels(image, params);
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    if (params.thicken == 0 || params.at_width == 0 || w == 0 || h == 0) {
        return image;
    }

    const std::array<std::uint8_t, 3> mean = mean_colour(image);
    std::vector<std::uint8_t> mask(std::size_t{w} * h);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        mask[i] = image.pixels[i * 4 + 3];
    }
    // A narrow picture's lines would swell by whole pixels of its own; worked
    // at the wider size they swell by the same share of the picture whatever
    // its size.
    const bool resized = w < params.at_width;
    const std::uint32_t work_w = resized ? params.at_width : w;
    const std::uint32_t work_h =
        resized
            ? static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::uint64_t{h} * work_w / w))
            : h;
    if (resized) {
        mask = triangle_resize_grey(mask, w, h, work_w, work_h);
    }
    mask = spread_largest(mask, work_w, work_h, params.thicken / 2);
    if (resized) {
        mask = triangle_resize_grey(mask, work_w, work_h, w, h);
    }
    for (std::size_t i = 0; i < mask.size(); ++i) {
        std::uint8_t* p = image.pixels.data() + i * 4;
        p[0] = mean[0];
        p[1] = mean[1];
        p[2] = mean[2];
        p[3] = mask[i];
    }
    return image;
}

}  // namespace kr::import
