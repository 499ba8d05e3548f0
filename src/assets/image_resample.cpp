#include "assets/image_resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <type_traits>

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

Taps make_taps(std::uint32_t source, std::uint32_t target) {
    Taps taps;
    taps.first.reserve(target);
    taps.count.reserve(target);
    taps.offset.reserve(target);
    const double scale = static_cast<double>(source) / static_cast<double>(target);
    const double stretch = std::max(scale, 1.0);
    const double support = kLobes * stretch;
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
            const double w = lanczos3((static_cast<double>(j) + 0.5 - centre) / stretch);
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
            row[k] = std::round(row[k] / sum * kWeightUnit);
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

// One row of the picture as RGB floats on the 0..255 scale.
void convert_row(const Picture& picture, std::uint32_t y, std::vector<float>& out) {
    const int channels = channel_count(picture.layout);
    const bool grey = channels < 3;
    const std::size_t width = picture.width;
    const std::size_t start =
        static_cast<std::size_t>(y) * width * static_cast<std::size_t>(channels);
    std::visit(
        [&](const auto& samples) {
            using Sample = typename std::decay_t<decltype(samples)>::value_type;
            auto scaled = [](Sample s) -> float {
                if constexpr (std::is_same_v<Sample, std::uint8_t>) {
                    return static_cast<float>(s);
                } else if constexpr (std::is_same_v<Sample, std::uint16_t>) {
                    return static_cast<float>(static_cast<double>(s) * 255.0 / 65535.0);
                } else {
                    return clamp_unit(s) * 255.0f;
                }
            };
            for (std::size_t x = 0; x < width; ++x) {
                const Sample* p = samples.data() + start + x * static_cast<std::size_t>(channels);
                if (grey) {
                    const float v = scaled(p[0]);
                    out[x * 3] = v;
                    out[x * 3 + 1] = v;
                    out[x * 3 + 2] = v;
                } else {
                    out[x * 3] = scaled(p[0]);
                    out[x * 3 + 1] = scaled(p[1]);
                    out[x * 3 + 2] = scaled(p[2]);
                }
            }
        },
        picture.samples);
}

std::uint8_t to_byte(double v) {
    const double r = std::round(v);
    if (!(r > 0.0)) {
        return 0;
    }
    return r >= 255.0 ? 255 : static_cast<std::uint8_t>(r);
}

std::size_t sample_count(const Picture& picture) {
    return std::visit([](const auto& samples) { return samples.size(); }, picture.samples);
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
    const std::uint64_t expected = static_cast<std::uint64_t>(picture.width) * picture.height *
                                   static_cast<std::uint64_t>(channel_count(picture.layout));
    if (picture.width == 0 || picture.height == 0 || sample_count(picture) != expected) {
        platform::panic("picture of " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + " holds " +
                        std::to_string(sample_count(picture)) + " samples");
    }
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    if (width == 0 || height == 0) {
        return out;
    }

    // Rows first: every source row filtered to the new width.
    const Taps across = make_taps(picture.width, width);
    const std::size_t row_floats = static_cast<std::size_t>(width) * 3;
    std::vector<float> narrowed(row_floats * picture.height);
    std::vector<float> source_row(static_cast<std::size_t>(picture.width) * 3);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        convert_row(picture, y, source_row);
        float* dst = narrowed.data() + row_floats * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double* w = across.weights.data() + across.offset[x];
            const float* src = source_row.data() + across.first[x] * 3;
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            for (std::size_t k = 0; k < across.count[x]; ++k) {
                r += w[k] * src[k * 3];
                g += w[k] * src[k * 3 + 1];
                b += w[k] * src[k * 3 + 2];
            }
            dst[x * 3] = static_cast<float>(r / kWeightUnit);
            dst[x * 3 + 1] = static_cast<float>(g / kWeightUnit);
            dst[x * 3 + 2] = static_cast<float>(b / kWeightUnit);
        }
    }

    // Then columns, a whole output row at a time so that the inner loop runs
    // along memory.
    const Taps down = make_taps(picture.height, height);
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
        std::uint8_t* dst = out.pixels.data() + row_floats * y;
        for (std::size_t i = 0; i < row_floats; ++i) {
            dst[i] = to_byte(sum[i] / kWeightUnit);
        }
    }
    return out;
}

}  // namespace kr::assets
