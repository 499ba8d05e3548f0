#include "render/textures/mip_chain.h"

#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "platform/panic.h"

namespace kr::render {

namespace {

// Halves away from zero, then held to a byte.
int nearest_byte(float x) {
    if (!(x == x)) {
        return 0;
    }
    const float r = std::round(x);
    if (r <= 0.0f) {
        return 0;
    }
    return r >= 255.0f ? 255 : static_cast<int>(r);
}

int encoded(float x, ChannelMode mode) {
    if (mode == ChannelMode::srgb) {
        return nearest_byte(std::pow(x, 0.45454544f) * 255.0f);
    }
    return nearest_byte(x * 255.0f);
}

// The smallest non-negative float up to 1 that encodes to at least `target`,
// by bisection over the bit patterns (ordered like the values they hold).
float smallest_encoding_to(int target, ChannelMode mode) {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0x3F800000u;  // 1.0f
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (encoded(std::bit_cast<float>(mid), mode) >= target) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return std::bit_cast<float>(lo);
}

ChannelTables make_tables(ChannelMode mode) {
    ChannelTables t{};
    for (int i = 0; i < 256; ++i) {
        const float unit = static_cast<float>(i) / 255.0f;
        t.decode[i] = mode == ChannelMode::srgb ? std::pow(unit, 2.2f) : unit;
        t.threshold[i] =
            i == 0 ? -std::numeric_limits<float>::infinity() : smallest_encoding_to(i, mode);
    }
    return t;
}

std::uint8_t encode_channel(float value, const ChannelTables& t) {
    if (value > 1.0f) {
        return 255;
    }
    if (!(value >= 0.0f)) {
        return 0;
    }
    int i = 0;
    for (int step = 128; step >= 1; step /= 2) {
        if (t.threshold[i + step] <= value) {
            i += step;
        }
    }
    return static_cast<std::uint8_t>(i);
}

}  // namespace

const ChannelTables& channel_tables(ChannelMode mode) {
    // Function-local statics: built once, even under concurrent first calls.
    static const ChannelTables linear = make_tables(ChannelMode::linear);
    static const ChannelTables srgb = make_tables(ChannelMode::srgb);
    return mode == ChannelMode::srgb ? srgb : linear;
}

std::array<std::uint8_t, 4> encode_rgb8_by_table(std::array<float, 4> rgba, ChannelMode mode) {
    const ChannelTables& t = channel_tables(mode);
    return {encode_channel(rgba[0], t), encode_channel(rgba[1], t), encode_channel(rgba[2], t),
            static_cast<std::uint8_t>(nearest_byte(rgba[3] * 255.0f))};
}

std::array<float, 4> decode_rgb8_by_table(std::array<std::uint8_t, 4> rgba, ChannelMode mode) {
    const ChannelTables& t = channel_tables(mode);
    return {t.decode[rgba[0]], t.decode[rgba[1]], t.decode[rgba[2]],
            static_cast<float>(rgba[3]) / 255.0f};
}

std::uint32_t mip_level_count(std::uint32_t size) {
    if (size <= 1 || !std::has_single_bit(size)) {
        return 1;
    }
    return static_cast<std::uint32_t>(std::countr_zero(size)) + 1;
}

std::size_t mip_chain_bytes(std::uint32_t size, std::uint32_t levels) {
    std::size_t total = 0;
    std::size_t s = size;
    for (std::uint32_t l = 0; l < levels; ++l) {
        total += s * s * 4;
        s = s > 1 ? s / 2 : 1;
    }
    return total;
}

std::vector<std::uint8_t> build_mip_chain(std::span<const std::uint8_t> level0, std::uint32_t size,
                                          ChannelMode mode) {
    const std::size_t base = std::size_t{size} * size * 4;
    if (size == 0 || !std::has_single_bit(size) || level0.size() != base) {
        platform::panic("mip chain of a " + std::to_string(size) + " x " + std::to_string(size) +
                        " layer given " + std::to_string(level0.size()) + " bytes");
    }
    std::vector<std::uint8_t> out;
    out.reserve(base + base / 3 + 4);
    out.insert(out.end(), level0.begin(), level0.end());

    const ChannelTables& t = channel_tables(mode);
    std::vector<float> level(base);
    for (std::size_t i = 0; i < base; i += 4) {
        level[i] = t.decode[level0[i]];
        level[i + 1] = t.decode[level0[i + 1]];
        level[i + 2] = t.decode[level0[i + 2]];
        level[i + 3] = static_cast<float>(level0[i + 3]) / 255.0f;
    }
    std::vector<float> next;
    std::size_t s = size;
    while (s > 1) {
        const std::size_t half = s / 2;
        next.assign(half * half * 4, 0.0f);
        for (std::size_t y = 0; y < half; ++y) {
            const float* row0 = level.data() + (2 * y) * s * 4;
            const float* row1 = row0 + s * 4;
            for (std::size_t x = 0; x < half; ++x) {
                float* dst = next.data() + (y * half + x) * 4;
                for (std::size_t c = 0; c < 4; ++c) {
                    const float sum = row0[2 * x * 4 + c] + row0[(2 * x + 1) * 4 + c] +
                                      row1[2 * x * 4 + c] + row1[(2 * x + 1) * 4 + c];
                    dst[c] = sum / 4.0f;
                }
                const auto bytes = encode_rgb8_by_table({dst[0], dst[1], dst[2], dst[3]}, mode);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
        level.swap(next);
        s = half;
    }
    return out;
}

}  // namespace kr::render
