#include "assets/image_resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <type_traits>

#include "platform/byte_round.h"
#include "platform/half_round.h"
#include "platform/panic.h"

namespace kr::assets {

namespace {

constexpr double kLobes = 3.0;

double lanczos3(double x) {
    const double ax = std::fabs(x);
    if (ax == 0.0) {
        return 1.0;
    }
    // The zeros of sin(πx) are exact here, not merely close, which is what
    // makes a same-size resample the identity.
    if (ax >= kLobes || ax == std::floor(ax)) {
        return 0.0;
    }
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

double triangle(double x) {
    const double ax = std::fabs(x);
    return ax < 1.0 ? 1.0 - ax : 0.0;
}

double kernel(ResampleFilter filter, double x) {
    return filter == ResampleFilter::triangle ? triangle(x) : lanczos3(x);
}

// How far from its centre, in unstretched pixels, a kernel weighs anything.
double kernel_radius(ResampleFilter filter) {
    return filter == ResampleFilter::triangle ? 1.0 : kLobes;
}

// The weights of one direction: output pixel i reads `count[i]` source
// pixels from `first[i]` on, with the weights from `offset[i]` on.
struct Taps {
    std::vector<std::size_t> first;
    std::vector<std::size_t> count;
    std::vector<std::size_t> offset;
    std::vector<double> weights;
};

// Weights are held as whole multiples of 2^-24 that add up to exactly 1.
// With them a constant row sums to exactly its value in doubles (every
// partial sum is an integer below 2^26 times a 24-bit float), so flat
// pictures stay flat to the bit instead of wavering at half steps.
constexpr double kWeightUnit = 16777216.0;

Taps make_taps(std::uint32_t source, std::uint32_t target, ResampleFilter filter) {
    Taps taps;
    taps.first.reserve(target);
    taps.count.reserve(target);
    taps.offset.reserve(target);
    const double scale = static_cast<double>(source) / static_cast<double>(target);
    const double stretch = std::max(scale, 1.0);
    const double support = kernel_radius(filter) * stretch;
    std::vector<double> row;
    for (std::uint32_t i = 0; i < target; ++i) {
        const double centre = (static_cast<double>(i) + 0.5) * scale;
        const double lo_edge = std::max(std::floor(centre - support), 0.0);
        const double hi_edge =
            std::min(std::ceil(centre + support), static_cast<double>(source) - 1);
        auto lo = static_cast<std::size_t>(lo_edge);
        auto hi = static_cast<std::size_t>(hi_edge);
        row.clear();
        double sum = 0.0;
        for (std::size_t j = lo; j <= hi; ++j) {
            const double w = kernel(filter, (static_cast<double>(j) + 0.5 - centre) / stretch);
            row.push_back(w);
            sum += w;
        }
        // Cannot happen with the central lobe inside the picture; kept so
        // that a degenerate sum never divides by zero.
        if (sum == 0.0) {
            row.assign(1, 1.0);
            sum = 1.0;
            lo = static_cast<std::size_t>(std::min(std::floor(centre), hi_edge));
        }
        double total = 0.0;
        std::size_t biggest = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            row[k] = platform::round_half_away(row[k] / sum * kWeightUnit);
            total += row[k];
            if (row[k] > row[biggest]) {
                biggest = k;
            }
        }
        row[biggest] += kWeightUnit - total;
        // Zero weights at the ends cost time and change nothing.
        std::size_t begin = 0;
        std::size_t end = row.size();
        while (begin + 1 < end && row[begin] == 0.0) {
            ++begin;
        }
        while (end > begin + 1 && row[end - 1] == 0.0) {
            --end;
        }
        taps.first.push_back(lo + begin);
        taps.count.push_back(end - begin);
        taps.offset.push_back(taps.weights.size());
        taps.weights.insert(taps.weights.end(), row.begin() + static_cast<std::ptrdiff_t>(begin),
                            row.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return taps;
}

float clamp_unit(float v) {
    if (!(v > 0.0f)) {
        return 0.0f;
    }
    return v > 1.0f ? 1.0f : v;
}

// A sample on the 0..255 scale, one overload for each sample type a picture
// holds.
float scaled(std::uint8_t s) {
    return static_cast<float>(s);
}

float scaled(std::uint16_t s) {
    return static_cast<float>(static_cast<double>(s) * 255.0 / 65535.0);
}

float scaled(float s) {
    return clamp_unit(s) * 255.0f;
}

// One row of the picture as floats on the 0..255 scale, `Out` channels a
// pixel: RGB, or RGBA with 255 for a layout without alpha.
template <std::size_t Out>
void convert_row(const Picture& picture, std::uint32_t y, std::vector<float>& out) {
    const int channels = channel_count(picture.layout);
    const bool grey = channels < 3;
    const bool has_alpha = channels == 2 || channels == 4;
    const std::size_t width = picture.width;
    const std::size_t start =
        static_cast<std::size_t>(y) * width * static_cast<std::size_t>(channels);
    std::visit(
        [&](const auto& samples) {
            using Sample = typename std::decay_t<decltype(samples)>::value_type;
            for (std::size_t x = 0; x < width; ++x) {
                const Sample* p = samples.data() + start + x * static_cast<std::size_t>(channels);
                float* o = out.data() + x * Out;
                if (grey) {
                    const float v = scaled(p[0]);
                    o[0] = v;
                    o[1] = v;
                    o[2] = v;
                } else {
                    o[0] = scaled(p[0]);
                    o[1] = scaled(p[1]);
                    o[2] = scaled(p[2]);
                }
                if constexpr (Out == 4) {
                    o[3] = has_alpha ? scaled(p[channels - 1]) : 255.0f;
                }
            }
        },
        picture.samples);
}

std::size_t sample_count(const Picture& picture) {
    return std::visit([](const auto& samples) { return samples.size(); }, picture.samples);
}

// The separable resample of both public forms, `Out` channels a pixel.
template <std::size_t Out>
std::vector<std::uint8_t> resample_pixels(const Picture& picture, std::uint32_t width,
                                          std::uint32_t height, ResampleFilter filter) {
    const std::uint64_t expected = static_cast<std::uint64_t>(picture.width) * picture.height *
                                   static_cast<std::uint64_t>(channel_count(picture.layout));
    if (picture.width == 0 || picture.height == 0 || sample_count(picture) != expected) {
        platform::panic("picture of " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + " holds " +
                        std::to_string(sample_count(picture)) + " samples");
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * Out);
    if (width == 0 || height == 0) {
        return pixels;
    }

    // Rows first: every source row filtered to the new width.
    const Taps across = make_taps(picture.width, width, filter);
    const std::size_t row_floats = static_cast<std::size_t>(width) * Out;
    std::vector<float> narrowed(row_floats * picture.height);
    std::vector<float> source_row(static_cast<std::size_t>(picture.width) * Out);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        convert_row<Out>(picture, y, source_row);
        float* dst = narrowed.data() + row_floats * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double* w = across.weights.data() + across.offset[x];
            const float* src = source_row.data() + across.first[x] * Out;
            double acc[Out] = {};
            for (std::size_t k = 0; k < across.count[x]; ++k) {
                for (std::size_t c = 0; c < Out; ++c) {
                    acc[c] += w[k] * src[k * Out + c];
                }
            }
            for (std::size_t c = 0; c < Out; ++c) {
                dst[x * Out + c] = static_cast<float>(acc[c] / kWeightUnit);
            }
        }
    }

    // Then columns, a whole output row at a time so that the inner loop runs
    // along memory.
    const Taps down = make_taps(picture.height, height, filter);
    std::vector<double> sum(row_floats);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        const double* w = down.weights.data() + down.offset[y];
        for (std::size_t k = 0; k < down.count[y]; ++k) {
            const float* src = narrowed.data() + row_floats * (down.first[y] + k);
            const double wk = w[k];
            for (std::size_t i = 0; i < row_floats; ++i) {
                sum[i] += wk * src[i];
            }
        }
        std::uint8_t* dst = pixels.data() + row_floats * y;
        for (std::size_t i = 0; i < row_floats; ++i) {
            dst[i] = platform::rounded_byte(sum[i] / kWeightUnit);
        }
    }
    return pixels;
}

}  // namespace

int channel_count(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::grey:
            return 1;
        case PixelLayout::grey_alpha:
            return 2;
        case PixelLayout::rgb:
            return 3;
        case PixelLayout::rgba:
            return 4;
    }
    return 3;
}

RgbImage resample_to_rgb8(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    return RgbImage{width, height,
                    resample_pixels<3>(picture, width, height, ResampleFilter::lanczos3)};
}

RgbaImage resample_to_rgba8(const Picture& picture, std::uint32_t width, std::uint32_t height,
                            ResampleFilter filter) {
    return RgbaImage{width, height, resample_pixels<4>(picture, width, height, filter)};
}

}  // namespace kr::assets
