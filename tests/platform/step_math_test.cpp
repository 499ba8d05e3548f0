#include "platform/step_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/float_order.h"
#include "platform/fnv1a.h"

namespace kr::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

std::int64_t ulps_apart(float a, float b) {
    return std::llabs(std::int64_t{total_order_key(a)} - total_order_key(b));
}

std::string bits_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// What C's functions give at zeros, ones, infinities and outside their
// domain, to the bit (the sign of a zero included).
TEST(StepMath, EdgesAreCs) {
    struct Case {
        const char* what;
        double got;
        double want;
    };
    const Case kCases[] = {
        {"sin(-0)", sin(-0.0), -0.0},
        {"cos(0)", cos(0.0), 1.0},
        {"tan(-0)", tan(-0.0), -0.0},
        {"sin(inf)", sin(kInf), kNaN},
        {"asin(-0)", asin(-0.0), -0.0},
        {"asin(1)", asin(1.0), kPi / 2},
        {"asin(1.5)", asin(1.5), kNaN},
        {"acos(1)", acos(1.0), 0.0},
        {"acos(-1)", acos(-1.0), kPi},
        {"atan(-inf)", atan(-kInf), -kPi / 2},
        {"atan2(0, -0)", atan2(0.0, -0.0), kPi},
        {"atan2(-0, 1)", atan2(-0.0, 1.0), -0.0},
        {"atan2(-0, -1)", atan2(-0.0, -1.0), -kPi},
        {"atan2(1, 0)", atan2(1.0, 0.0), kPi / 2},
        {"atan2(inf, -inf)", atan2(kInf, -kInf), 3 * kPi / 4},
        {"atan2(-1, inf)", atan2(-1.0, kInf), -0.0},
        {"atan2(nan, 1)", atan2(kNaN, 1.0), kNaN},
        {"exp(0)", exp(0.0), 1.0},
        {"exp(-inf)", exp(-kInf), 0.0},
        {"exp(1000)", exp(1000.0), kInf},
        {"exp(-1074 ln 2)", exp(-1074 * 0.6931471805599453), 0x1p-1074},
        {"log(1)", log(1.0), 0.0},
        {"log(0)", log(0.0), -kInf},
        {"log(-1)", log(-1.0), kNaN},
        {"log(inf)", log(kInf), kInf},
        {"pow(nan, 0)", pow(kNaN, 0.0), 1.0},
        {"pow(1, nan)", pow(1.0, kNaN), 1.0},
        {"pow(-0, -3)", pow(-0.0, -3.0), -kInf},
        {"pow(-0, 3)", pow(-0.0, 3.0), -0.0},
        {"pow(0, -2)", pow(0.0, -2.0), kInf},
        {"pow(-1, inf)", pow(-1.0, kInf), 1.0},
        {"pow(0.5, -inf)", pow(0.5, -kInf), kInf},
        {"pow(2, -inf)", pow(2.0, -kInf), 0.0},
        {"pow(-inf, 3)", pow(-kInf, 3.0), -kInf},
        {"pow(-inf, -2)", pow(-kInf, -2.0), 0.0},
        {"pow(-2, 3)", pow(-2.0, 3.0), -8.0},
        {"pow(-2, 0.5)", pow(-2.0, 0.5), kNaN},
        {"pow(2, 10)", pow(2.0, 10.0), 1024.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(c.got)) << bits_text(c.got);
        } else {
            EXPECT_EQ(bits_text(c.got), bits_text(c.want));
        }
    }
}

// Within a float's last bit of the C library's double function over the
// ranges the world step asks for; far off at any point means a wrong term.
TEST(StepMath, FloatResultsAreWithinOneUnitOfTheLastPlace) {
    struct Case {
        const char* what;
        float (*mine)(float);
        double (*reference)(double);
        float from, to;
    };
    const Case kCases[] = {
        {"sin", [](float x) { return sin(x); }, [](double x) { return std::sin(x); }, -40, 40},
        {"cos", [](float x) { return cos(x); }, [](double x) { return std::cos(x); }, -40, 40},
        {"tan", [](float x) { return tan(x); }, [](double x) { return std::tan(x); }, -1.5, 1.5},
        {"asin", [](float x) { return asin(x); }, [](double x) { return std::asin(x); }, -1, 1},
        {"acos", [](float x) { return acos(x); }, [](double x) { return std::acos(x); }, -1, 1},
        {"atan", [](float x) { return atan(x); }, [](double x) { return std::atan(x); }, -90, 90},
        {"exp", [](float x) { return exp(x); }, [](double x) { return std::exp(x); }, -87, 88},
        // Spaced by powers of two from 2^-100 to 2^100 below.
        {"log", [](float x) { return log(x); }, [](double x) { return std::log(x); }, 0, 0},
    };
    constexpr int kPoints = 200000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int off = 0;
        for (int i = 0; i <= kPoints; ++i) {
            const float x =
                c.from == c.to
                    ? std::ldexp(1.0f + static_cast<float>(i % 7) / 7.0f, -100 + 200 * i / kPoints)
                    : c.from + (c.to - c.from) * (static_cast<float>(i) / kPoints);
            const float want = static_cast<float>(c.reference(x));
            if (ulps_apart(c.mine(x), want) > 1 && off++ < 5) {
                ADD_FAILURE() << c.what << "(" << bits_text(x) << ") = " << bits_text(c.mine(x))
                              << ", not " << bits_text(want);
            }
        }
    }
    for (int i = 0; i <= 400; ++i) {
        for (int j = 0; j <= 400; ++j) {
            const float y = -5.0f + 0.025f * static_cast<float>(i);
            const float x = -5.0f + 0.025f * static_cast<float>(j);
            ASSERT_LE(ulps_apart(atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))),
                      1)
                << "atan2(" << y << ", " << x << ")";
            const float base = 0.01f + 0.05f * static_cast<float>(i);
            const float power = -4.0f + 0.02f * static_cast<float>(j);
            ASSERT_LE(ulps_apart(pow(base, power),
                                 static_cast<float>(std::pow(double(base), double(power)))),
                      1)
                << "pow(" << base << ", " << power << ")";
        }
    }
}

// Beyond the range the world step asks for, an angle that large still has
// a sine and cosine on the unit circle, near the C library's while the
// double still resolves the turn: a sky sprite's direction from a text of
// 1e19 degrees came out far off unit length.
TEST(StepMath, HugeAnglesStayOnTheUnitCircle) {
    for (const double x : {1.0e6, -3.0e6, 1.0e9, 1.7e17, -1.7e17, 1.0e300, 3.4e38}) {
        SCOPED_TRACE(x);
        const double s = sin(x);
        const double c = cos(x);
        EXPECT_LE(std::fabs(s), 1.0);
        EXPECT_LE(std::fabs(c), 1.0);
        EXPECT_NEAR(s * s + c * c, 1.0, 1e-12);
        if (std::fabs(x) <= 1.0e9) {
            EXPECT_NEAR(s, std::sin(x), 1e-6);
            EXPECT_NEAR(c, std::cos(x), 1e-6);
        }
    }
    const float f = 1.0e19f * 0.017453292f;
    EXPECT_NEAR(sin(f) * sin(f) + cos(f) * cos(f), 1.0f, 1e-5f);
}

// The results of a sweep of every function, hashed: the recorded hash
// holds on Linux and on Windows alike, where the C libraries' own
// functions give other last bits.
TEST(StepMath, EverySystemGivesTheRecordedBits) {
    platform::Fnv1a64 digest;
    const auto feed = [&](double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int b = 0; b < 64; b += 8) {
            digest.feed_byte(static_cast<std::uint8_t>(bits >> b));
        }
    };
    for (int i = 0; i <= 20000; ++i) {
        const double t = -50.0 + 100.0 * i / 20000.0;
        const double u = t / 50.0;
        feed(sin(t));
        feed(cos(t));
        feed(tan(t));
        feed(asin(u));
        feed(acos(u));
        feed(atan(t));
        feed(atan2(t, u));
        feed(exp(t));
        feed(log(std::fabs(t)));
        feed(pow(std::fabs(t), u * 3.0));
        feed(sin(static_cast<float>(t)));
        feed(pow(static_cast<float>(std::fabs(u)), static_cast<float>(t / 10.0)));
    }
    EXPECT_EQ(digest.value, 5181000012881168089u);
}

}  // namespace
}  // namespace kr::platform
