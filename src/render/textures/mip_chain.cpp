#include "render/textures/mip_chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "platform/byte_round.h"
#include "platform/panic.h"
#include "platform/step_math.h"

namespace kr::render {

namespace {

int nearest_byte(float x) {
    return platform::rounded_byte(x);
}

int encoded(float x, ChannelMode mode) {
    if (mode == ChannelMode::srgb) {
        return nearest_byte(platform::pow(x, 0.45454544f) * 255.0f);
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

// The largest byte whose threshold is at most `value`, by bisection.
int search_thresholds(const std::array<float, 256>& threshold, float value) {
    int i = 0;
    for (int step = 128; step >= 1; step /= 2) {
        if (threshold[i + step] <= value) {
            i += step;
        }
    }
    return i;
}

ChannelTables make_tables(ChannelMode mode) {
    ChannelTables t{};
    for (int i = 0; i < 256; ++i) {
        const float unit = static_cast<float>(i) / 255.0f;
        t.decode[i] = mode == ChannelMode::srgb ? platform::pow(unit, 2.2f) : unit;
        t.threshold[i] =
            i == 0 ? -std::numeric_limits<float>::infinity() : smallest_encoding_to(i, mode);
    }
    for (std::size_t s = 0; s <= kEncodeSteps; ++s) {
        const float at = static_cast<float>(s) / static_cast<float>(kEncodeSteps);
        t.start[s] = static_cast<std::uint8_t>(search_thresholds(t.threshold, at));
    }
    return t;
}

// The largest byte whose threshold is at most `value`: from the byte of the
// step just below it, a step or two up (a few more only in the steep dark
// end of the sRGB curve). The thresholds rise with the byte, so this is the
// byte the bisection finds, without its unpredictable branches.
std::uint8_t encode_channel(float value, const ChannelTables& t) {
    if (value > 1.0f) {
        return 255;
    }
    if (!(value >= 0.0f)) {
        return 0;
    }
    int i = t.start[static_cast<std::size_t>(value * static_cast<float>(kEncodeSteps))];
    // The product may round up into the next step.
    while (i > 0 && t.threshold[i] > value) {
        --i;
    }
    while (i < 255 && t.threshold[i + 1] <= value) {
        ++i;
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
    std::vector<std::uint8_t> out(mip_chain_bytes(size, mip_level_count(size)));
    std::copy(level0.begin(), level0.end(), out.begin());
    std::uint8_t* written = out.data() + base;

    const ChannelTables& t = channel_tables(mode);
    // Alpha is linear in both modes; the linear tables encode exactly as the
    // rounded product does.
    const ChannelTables& linear = channel_tables(ChannelMode::linear);
    const auto value_of = [&t](const std::uint8_t* texel, std::size_t c) {
        return c < 3 ? t.decode[texel[c]] : static_cast<float>(texel[3]) / 255.0f;
    };
    const auto encode = [&](const float* value) {
        *written++ = encode_channel(value[0], t);
        *written++ = encode_channel(value[1], t);
        *written++ = encode_channel(value[2], t);
        *written++ = encode_channel(value[3], linear);
    };
    // Level 1 straight from the bytes, each decoded where it is summed; the
    // smaller levels from the unrounded values of the one before.
    std::size_t s = size;
    std::vector<float> level;
    if (s > 1) {
        const std::size_t half = s / 2;
        level.resize(half * half * 4);
        for (std::size_t y = 0; y < half; ++y) {
            const std::uint8_t* row0 = level0.data() + (2 * y) * s * 4;
            const std::uint8_t* row1 = row0 + s * 4;
            for (std::size_t x = 0; x < half; ++x) {
                float* dst = level.data() + (y * half + x) * 4;
                for (std::size_t c = 0; c < 4; ++c) {
                    const float sum =
                        value_of(row0 + 2 * x * 4, c) + value_of(row0 + (2 * x + 1) * 4, c) +
                        value_of(row1 + 2 * x * 4, c) + value_of(row1 + (2 * x + 1) * 4, c);
                    dst[c] = sum / 4.0f;
                }
                encode(dst);
            }
        }
        s = half;
    }
    std::vector<float> next;
    while (s > 1) {
        const std::size_t half = s / 2;
        next.resize(half * half * 4);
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
                encode(dst);
            }
        }
        level.swap(next);
        s = half;
    }
    return out;
}

}  // namespace kr::render
