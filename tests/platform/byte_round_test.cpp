#include "platform/byte_round.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/half_round.h"

namespace kr::platform {
namespace {

template <typename Real>
std::uint8_t by_half_round(Real v) {
    if (std::isnan(v)) {
        return 0;
    }
    const Real r = round_half_away(v);
    return r <= 0 ? 0 : (r >= 255 ? 255 : static_cast<std::uint8_t>(r));
}

// The byte is round_half_away's, held to 0..255, for values spread over the whole
// range and beyond it, and a few steps either side of every half and every
// whole number; in float and in double.
TEST(RoundedByte, IsTheHalfAwayRoundHeldToAByte) {
    std::vector<float> floats;
    for (std::uint32_t bits = 0; bits < 0x43900000u; bits += 4099) {  // up to 288
        floats.push_back(std::bit_cast<float>(bits));
        floats.push_back(-std::bit_cast<float>(bits));
    }
    for (int k = -2; k <= 258; ++k) {
        for (const float at : {static_cast<float>(k), static_cast<float>(k) + 0.5f}) {
            float up = at;
            float down = at;
            for (int step = 0; step < 4; ++step) {
                floats.push_back(up);
                floats.push_back(down);
                up = std::nextafter(up, 1000.0f);
                down = std::nextafter(down, -1000.0f);
            }
        }
    }
    floats.push_back(std::numeric_limits<float>::infinity());
    floats.push_back(-std::numeric_limits<float>::infinity());
    floats.push_back(std::numeric_limits<float>::quiet_NaN());
    for (const float f : floats) {
        ASSERT_EQ(rounded_byte(f), by_half_round(f)) << f;
        const double d = f;
        ASSERT_EQ(rounded_byte(d), by_half_round(d)) << d;
        for (const double nudged : {std::nextafter(d, 1000.0), std::nextafter(d, -1000.0)}) {
            ASSERT_EQ(rounded_byte(nudged), by_half_round(nudged)) << nudged;
        }
    }
}

}  // namespace
}  // namespace kr::platform
