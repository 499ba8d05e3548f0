#include "game/random.h"

#include <cmath>

#include "game/angles.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

using assets::Point3;

constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kQuotient = 127773;  // kModulus / kMultiplier
constexpr std::uint32_t kOutputMask = 0x75bd924u;

Point3 cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit vector along v, or none (a zero length) when v has no direction
// that a 32-bit float can express.
bool normalise(Point3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0.0f) || !std::isfinite(len)) {
        return false;
    }
    v = {v.x / len, v.y / len, v.z / len};
    return true;
}

}  // namespace

std::uint32_t world_random_step(std::uint32_t& state) {
    // 16807 × s − trunc(s / 127773) × (2^31 − 1) is Schrage's form of the
    // product modulo 2^31 − 1: its true value fits in 32 bits, so the wrapping
    // of both products in unsigned arithmetic cancels out.
    const auto s = static_cast<std::int32_t>(state);
    const std::uint32_t product = static_cast<std::uint32_t>(kMultiplier) * state;
    const std::uint32_t multiple =
        static_cast<std::uint32_t>(s / kQuotient) * static_cast<std::uint32_t>(kModulus);
    auto t = static_cast<std::int32_t>(product - multiple);
    if (t < 0) {
        t += kModulus;
    }
    state = static_cast<std::uint32_t>(t);
    return state;
}

std::uint32_t world_random_output(std::uint32_t& state) {
    return world_random_step(state) ^ kOutputMask;
}

double random_unit_f64(std::uint32_t& state) {
    return static_cast<double>(world_random_output(state)) * 0x1p-31;
}

float random_unit(std::uint32_t& state) {
    return static_cast<float>(random_unit_f64(state));
}

std::int32_t random_int(std::uint32_t& state, std::int32_t a, std::int32_t b) {
    const std::uint32_t x = world_random_output(state);
    const auto span =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
    std::uint32_t r = span < 65536 ? x >> 16 : x;
    const std::uint32_t count = static_cast<std::uint32_t>(span) + 1u;
    if (count != 0u) {
        r %= count;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + r);
}

Point3 random_cone_direction(std::uint32_t& state, const Point3& axis, float min_tilt,
                             float max_tilt, float min_azimuth, float max_azimuth) {
    const float u1 = random_unit(state);
    const float u2 = random_unit(state);
    const float tilt = min_tilt + u1 * (max_tilt - min_tilt);
    const float azimuth = min_azimuth + u2 * (max_azimuth - min_azimuth);

    Point3 w = axis;
    if (!normalise(w)) {
        w = {0.0f, 0.0f, 1.0f};
    }
    // p and q span the plane across the axis; p lies in the plane through the
    // axis and the horizontal vector the azimuth starts from.
    Point3 p = cross(w, Point3{0.0f, 0.0f, 1.0f});
    if (!normalise(p)) {
        p = {1.0f, 0.0f, 0.0f};
    }
    const Point3 q = cross(w, p);

    const double t = static_cast<double>(tilt) * kDegToRadDouble;
    const double az = static_cast<double>(azimuth) * kDegToRadDouble;
    const auto along = static_cast<float>(platform::cos(t));
    const auto across = static_cast<float>(platform::sin(t));
    const auto cos_az = static_cast<float>(platform::cos(az));
    const auto sin_az = static_cast<float>(platform::sin(az));
    const float pa = across * cos_az;
    const float qa = across * sin_az;
    return {along * w.x + pa * p.x + qa * q.x, along * w.y + pa * p.y + qa * q.y,
            along * w.z + pa * p.z + qa * q.z};
}

std::uint32_t gameplay_random(std::uint32_t& state, std::int32_t n) {
    const std::int64_t product =
        static_cast<std::int64_t>(static_cast<std::int32_t>(state)) * kMultiplier;
    const std::int64_t r = product % kModulus;
    state = static_cast<std::uint32_t>(r > 0 ? r : r + 2147483646);
    const std::uint32_t m = n > 0 ? static_cast<std::uint32_t>(n) + 1u : 1u;
    return state % m;
}

void seed_gameplay_random(std::uint32_t& state, std::int64_t seed) {
    // A seed of 0 (or any multiple of the modulus) lands on 1 below.
    std::int64_t r = seed % kModulus;
    if (r < 0) {
        r += kModulus;
    }
    state = r >= 2 ? static_cast<std::uint32_t>(r) : 1u;
}

}  // namespace kr::game
