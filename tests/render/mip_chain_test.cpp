#include "render/textures/mip_chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/half_round.h"

namespace kr::render {
namespace {

// Halves away from zero, and never through the C library's round, which
// MinGW-w64 takes from just under a half up to 1.
int nearest(float x) {
    const float r = platform::round_half_away(x);
    return r <= 0.0f ? 0 : (r >= 255.0f ? 255 : static_cast<int>(r));
}

TEST(ChannelTables, EncodingMatchesTheRoundedPowerAtEveryStep) {
    // Every byte's decoded value, and values a hair either side of every
    // threshold, encode as the direct formula would.
    for (const ChannelMode mode : {ChannelMode::linear, ChannelMode::srgb}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ChannelTables& t = channel_tables(mode);
        for (int i = 1; i < 256; ++i) {
            for (const float v :
                 {t.threshold[i], std::nextafter(t.threshold[i], -1.0f), t.decode[i]}) {
                const int expected = mode == ChannelMode::srgb
                                         ? nearest(std::pow(v, 0.45454544f) * 255.0f)
                                         : nearest(v * 255.0f);
                EXPECT_EQ(encode_rgb8_by_table({v, v, v, 1.0f}, mode)[0], expected) << v;
            }
            EXPECT_EQ(encode_rgb8_by_table({t.decode[i], 0, 0, 1}, mode)[0], i);
        }
        EXPECT_EQ(t.threshold[0], -std::numeric_limits<float>::infinity());
    }
    EXPECT_FLOAT_EQ(channel_tables(ChannelMode::srgb).decode[128], std::pow(128.0f / 255, 2.2f));
}

// The encoder's quick start gives the byte a search of the whole table
// gives (the largest whose threshold the value reaches) for values spread
// over every binade of 0..1 and a hair either side of every threshold;
// alpha encodes as its rounded product, and so does the linear table.
TEST(ChannelTables, QuickEncodingIsTheFullSearchOverTheWholeRange) {
    for (const ChannelMode mode : {ChannelMode::linear, ChannelMode::srgb}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ChannelTables& t = channel_tables(mode);
        const auto searched = [&t](float v) {
            return static_cast<int>(std::upper_bound(t.threshold.begin(), t.threshold.end(), v) -
                                    t.threshold.begin()) -
                   1;
        };
        std::vector<float> values;
        for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 331) {
            values.push_back(std::bit_cast<float>(bits));
        }
        for (int i = 1; i < 256; ++i) {
            for (float v = t.threshold[i], k = 0; k < 3; ++k) {
                values.push_back(v);
                values.push_back(std::nextafter(v, -1.0f));
                v = std::nextafter(v, 2.0f);
            }
        }
        for (std::size_t s = 0; s <= kEncodeSteps; ++s) {
            const float at = static_cast<float>(s) / static_cast<float>(kEncodeSteps);
            values.push_back(at);
            values.push_back(std::nextafter(at, -1.0f));
            values.push_back(std::nextafter(at, 2.0f));
        }
        for (const float v : values) {
            if (v < 0.0f || v > 1.0f) {
                continue;
            }
            const auto bytes = encode_rgb8_by_table({v, v, v, v}, mode);
            ASSERT_EQ(bytes[0], searched(v)) << v;
            ASSERT_EQ(bytes[3], nearest(v * 255.0f)) << v;
            if (mode == ChannelMode::linear) {
                // The mip chains encode alpha through these tables.
                ASSERT_EQ(bytes[0], bytes[3]) << v;
            }
        }
    }
}

TEST(ChannelTables, OutOfRangeValuesAreHeldToTheEnds) {
    struct Case {
        float value;
        std::uint8_t colour;
    };
    const Case kCases[] = {
        {1.5f, 255}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f, 255}, {0.0f, 0},
    };
    for (const ChannelMode mode : {ChannelMode::linear, ChannelMode::srgb}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.value);
            const auto bytes = encode_rgb8_by_table({c.value, c.value, c.value, 0.998f}, mode);
            EXPECT_EQ(bytes[0], c.colour);
            EXPECT_EQ(bytes[2], c.colour);
            EXPECT_EQ(bytes[3], 254);  // nearest(254.49), in both modes
        }
    }
    const auto decoded = decode_rgb8_by_table({255, 0, 51, 102}, ChannelMode::srgb);
    EXPECT_EQ(decoded[0], 1.0f);
    EXPECT_EQ(decoded[1], 0.0f);
    EXPECT_FLOAT_EQ(decoded[3], 0.4f);  // alpha stays linear
}

TEST(MipChain, HalfBlackHalfWhiteAveragesAsLightInSrgb) {
    const std::vector<std::uint8_t> level0 = {0,   0,   0,   0,   255, 255, 255, 255,
                                              255, 255, 255, 255, 0,   0,   0,   0};
    struct Case {
        ChannelMode mode;
        std::uint8_t colour;
    };
    // 0.5^(1/2.2) × 255 = 186.08; 0.5 × 255 = 127.5 rounds up. Alpha is 128
    // either way.
    for (const Case c : {Case{ChannelMode::srgb, 186}, Case{ChannelMode::linear, 128}}) {
        const std::vector<std::uint8_t> chain = build_mip_chain(level0, 2, c.mode);
        ASSERT_EQ(chain.size(), 20u);
        EXPECT_EQ(std::vector<std::uint8_t>(chain.begin(), chain.begin() + 16), level0);
        EXPECT_EQ(chain[16], c.colour);
        EXPECT_EQ(chain[17], c.colour);
        EXPECT_EQ(chain[18], c.colour);
        EXPECT_EQ(chain[19], 128);
    }
}

TEST(MipChain, LevelsComeFromUnroundedValues) {
    // Level 1 holds 1.75, 1.75, 1.75 and 0.25 (in 1/255 steps): bytes 2, 2,
    // 2, 0. Level 2 is the mean of the values, 1.375, so byte 1; averaging
    // the bytes again would give 1.5 and byte 2.
    const std::uint8_t blocks[4][4] = {{1, 2, 2, 2}, {1, 2, 2, 2}, {1, 2, 2, 2}, {0, 0, 0, 1}};
    std::vector<std::uint8_t> level0(4 * 4 * 4, 255);
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            for (int k = 0; k < 4; ++k) {
                const int x = bx * 2 + k % 2;
                const int y = by * 2 + k / 2;
                level0[(y * 4 + x) * 4] = blocks[by * 2 + bx][k];
            }
        }
    }
    const std::vector<std::uint8_t> chain = build_mip_chain(level0, 4, ChannelMode::linear);
    ASSERT_EQ(chain.size(), mip_chain_bytes(4, 3));
    EXPECT_EQ(chain[64], 2);
    EXPECT_EQ(chain[68], 2);
    EXPECT_EQ(chain[72], 2);
    EXPECT_EQ(chain[76], 0);
    EXPECT_EQ(chain[80], 1);
}

TEST(MipChain, LevelCountsAndSizes) {
    struct Case {
        std::uint32_t size;
        std::uint32_t levels;
    };
    const Case kCases[] = {{1, 1}, {2, 2}, {4, 3}, {512, 10}, {600, 1}, {0, 1}, {16384, 15}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(mip_level_count(c.size), c.levels);
    }
    EXPECT_EQ(mip_chain_bytes(512, 10), 1398100u);  // 4 × (512² + 256² + ... + 1²)
    const std::vector<std::uint8_t> layer(512 * 512 * 4, 77);
    EXPECT_EQ(build_mip_chain(layer, 512, ChannelMode::srgb).size(), 1398100u);
}

}  // namespace
}  // namespace kr::render
