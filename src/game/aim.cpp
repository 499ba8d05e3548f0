/*
 * Turns an aim value into a launch pitch and speed, finds the aim value that reaches a given
 * distance, and spreads one shot into pellet directions. The lob functions build on each other:
 * lob_parameter feeds pitch and range, these give the speed, launch_reach flies it, and
 * solve_launch_aim bisects over launch_reach. pellet_directions fixes the centre direction first
 * and then fills a PelletRing or a PelletFan around it. Nothing is kept between calls; the ring's
 * jitter comes from hashing the seed with the pellet's index, so equal inputs give equal pellets.
 */
#include "game/aim.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/angles.h"
#include "game/params.h"
#include "game/quaternion.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

using assets::Point3;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHashScale = 1.0f / 16777216.0f;  // 2^-24: a hash lands in [0, 1)
constexpr std::uint32_t kSeedMix = 0x9E3779B9u;
constexpr std::uint32_t kIndexMix = 0x85EBCA6Bu;
// Each halving splits an interval that starts 2 wide, so 24 of them leave about 1.2e-7, close to a
// float's resolution near 1.
constexpr int kBisections = 24;

float clamp_aim(float aim) {
    return std::clamp(aim, -1.0f, 1.0f);
}

// 0 at aim +1 (the highest, shortest lob), 1 at aim -1.
float lob_parameter(float aim) {
    return (1.0f - clamp_aim(aim)) * 0.5f;
}

float downward_acceleration(const ProjectileParams& params, float gravity) {
    return 10.0f * params.gravity_scale * gravity;
}

// v / |v| (a division, where game::normalised_or multiplies by the
// inverse), or `fallback` when v has no usable length.
Point3 unit_or(const Point3& v, const Point3& fallback) {
    const float len = length(v);
    const float inv = 1.0f / len;
    // A zero vector gives an infinite inverse, an infinite length gives 0, and a NaN fails the
    // comparison; all three end in the fallback.
    if (!(inv > 0.0f) || !std::isfinite(inv)) {
        return fallback;
    }
    return {v.x / len, v.y / len, v.z / len};
}

// Has no fallback, so v must have a length above zero.
Point3 normalised(const Point3& v) {
    const float len = length(v);
    return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

bool is_lobbed(const ProjectileParams& params) {
    return params.launch_pitch_min < params.launch_pitch_max;
}

// Linear in the aim: with a pitch range of 20 to 80 degrees, aim 0 has lob parameter 0.5 and gives
// 50 degrees.
float launch_pitch_for_aim(const ProjectileParams& params, float aim) {
    return params.launch_pitch_max -
           (params.launch_pitch_max - params.launch_pitch_min) * lob_parameter(aim);
}

float launch_speed_for_aim(const ProjectileParams& params, float aim, float gravity) {
    if (!is_lobbed(params) || params.launch_range_max <= 0.0f) {
        return params.velocity;
    }
    const float g = downward_acceleration(params, gravity);
    // Without a downward pull no lob comes back down: fire at the weapon's
    // own speed rather than at the square root of a negative number.
    if (!(g > 0.0f)) {
        return params.velocity;
    }
    // Aim +1 takes launch_range_min and aim -1 takes launch_range_max, so the steepest lob is also
    // the shortest.
    const float t = lob_parameter(aim);
    const float range =
        params.launch_range_min + (params.launch_range_max - params.launch_range_min) * t;
    const float pitch = launch_pitch_for_aim(params, aim) * kDegToRad;
    // On flat ground range = v * v * sin(2 * pitch) / g, solved here for v: 100 m at 45 degrees
    // with g = 10 needs about 31.6. The floor of 0.001 keeps the divisor positive at a pitch of 90
    // degrees, where the sine reaches zero.
    const float s = std::max(platform::sin(2.0f * pitch), 0.001f);
    return std::sqrt(std::max(range, 0.0f) * g / s);
}

std::optional<float> launch_reach(const ProjectileParams& params, float aim, float height,
                                  float gravity) {
    const float v = launch_speed_for_aim(params, aim, gravity);
    const float p = launch_pitch_for_aim(params, aim) * kDegToRad;
    const float g = downward_acceleration(params, gravity);
    if (!(g > 0.0f)) {
        return std::nullopt;
    }
    // The half-step term matches the world's stepwise integration.
    const float w = platform::sin(p) * v + 0.5f * g * kLaunchStepSeconds;
    // The discriminant of the height equation; below zero the top of the arc lies under `height`.
    const float d = w * w - 2.0f * g * height;
    if (d < 0.0f) {
        return std::nullopt;
    }
    // The larger root is the later crossing, on the way down. With speed 31.62, 45 degrees, g = 10
    // and height 0, w is 22.52, the flight takes 4.504 s and the reach is about 100.7 m.
    return (w + std::sqrt(d)) / g * platform::cos(p) * v;
}

float solve_launch_aim(const ProjectileParams& params, float distance, float height,
                       float gravity) {
    const auto longest = launch_reach(params, -1.0f, height, gravity);
    if (!longest || *longest - distance <= 0.0f) {
        return -1.0f;
    }
    const auto shortest = launch_reach(params, 1.0f, height, gravity);
    if (shortest && *shortest - distance >= 0.0f) {
        return 1.0f;
    }
    // The search relies on reach shrinking as the aim rises. At lo the shot carries past the
    // distance, at hi it falls short or never gets to the height, so a missing reach moves hi
    // down.
    float lo = -1.0f;
    float hi = 1.0f;
    for (int i = 0; i < kBisections; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const auto reach = launch_reach(params, mid, height, gravity);
        if (reach && *reach > distance) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) * 0.5f;
}

std::uint32_t pellet_hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    // The first term has 24 bits and the second 8, so the result stays below 2^24, converts to
    // float exactly and scales to less than 1.
    return (x >> 8) ^ (x >> 24);
}

void pellet_ring_offsets(std::uint32_t count, const PelletRing& ring, std::vector<Point3>& out) {
    const std::uint32_t shot = ring.seed * kSeedMix;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float phi = static_cast<float>(i) * ring.step + ring.start;
        // With i + 1 the first pellet's term is not zero. With plain i its key would be `shot`
        // itself, which pellet_directions already hashes for the ring's start, and the two draws
        // would be the same.
        const std::uint32_t key = shot ^ std::rotl((i + 1) * kIndexMix, 13);
        const float u = static_cast<float>(pellet_hash(key)) * kHashScale;
        const float scale = (i % 2 == 1) ? ring.inner : 1.0f;
        // Jitter 1 changes the cone angle by up to a fifth either way. With half_spread 0.1, inner
        // 0.5 and u = 0.75 the factor is 1.1: an even pellet gets 0.11, an odd one 0.055.
        const float theta = ((u - 0.5f) * (ring.jitter * 0.4f) + 1.0f) * scale * ring.half_spread;
        const float cp = platform::cos(phi);
        const float sp = platform::sin(phi);
        const float ct = platform::cos(theta);
        const float st = platform::sin(theta);
        const Point3 across{cp * ring.right.x + sp * ring.side.x,
                            cp * ring.right.y + sp * ring.side.y,
                            cp * ring.right.z + sp * ring.side.z};
        out.push_back(normalised({st * across.x + ct * ring.aim.x, st * across.y + ct * ring.aim.y,
                                  st * across.z + ct * ring.aim.z}));
    }
}

void pellet_fan_directions(const PelletFan& fan, std::vector<Point3>& out) {
    // Divides below, hence the minimum count of 2.
    const float last = static_cast<float>(fan.count - 1);
    for (std::uint32_t i = 0; i < fan.count; ++i) {
        const float k = 2.0f * static_cast<float>(i) / last - 1.0f;
        const float sign = k < 0.0f ? -1.0f : 1.0f;
        // The power is taken of |k| and the sign put back, since a negative base with a fractional
        // exponent gives NaN. Five pellets with exponent 2 sit at -1, -0.25, 0, 0.25 and 1 times
        // half_spread: a larger exponent gathers them around the centre.
        const float angle = sign * platform::pow(std::fabs(k), fan.exponent) * fan.half_spread;
        out.push_back(rotate_about_axis(fan.aim, fan.axis, angle));
    }
}

std::vector<Point3> pellet_directions(const ProjectileParams& params, const Mat4& muzzle, float aim,
                                      std::uint32_t seed) {
    Point3 d = mat4_column(muzzle, 1);
    if (is_lobbed(params)) {
        // A lob keeps only the muzzle's heading; its own elevation is replaced by the pitch of the
        // aim. A muzzle pointing straight up or down has no heading and takes +y.
        const Point3 h = unit_or({d.x, d.y, 0.0f}, {0.0f, 1.0f, 0.0f});
        const float pitch = launch_pitch_for_aim(params, aim) * kDegToRad;
        const float c = platform::cos(pitch);
        d = {h.x * c, h.y * c, platform::sin(pitch)};
    }

    const std::uint32_t n =
        params.pellet_count < 2 ? 1u : static_cast<std::uint32_t>(params.pellet_count);
    std::vector<Point3> out;
    out.reserve(n);
    if (n < 2) {
        out.push_back(d);
        return out;
    }

    const Point3 up = unit_or(mat4_column(muzzle, 2), {0.0f, 0.0f, 1.0f});
    const float half = params.spread_angle * kDegToRad * 0.5f;
    if (params.spread_ring) {
        PelletRing ring;
        ring.aim = d;
        ring.right = unit_or(cross(d, up), {1.0f, 0.0f, 0.0f});
        ring.side = normalised(cross(ring.right, d));
        // One pellet flies along the centre, so n - 1 share the circle: 7 pellets put 6 on the
        // ring, 60 degrees apart.
        ring.step = kTwoPi / static_cast<float>(n - 1);
        ring.jitter = std::clamp(params.spread_jitter, 0.0f, 1.0f);
        const float u = static_cast<float>(pellet_hash(seed * kSeedMix)) * kHashScale;
        // Turns the whole ring by at most half a step times the jitter either way, for example 30
        // degrees for 6 ring pellets at full jitter.
        ring.start = (u - 0.5f) * ring.jitter * ring.step;
        ring.half_spread = half;
        ring.inner = params.spread_inner;
        ring.seed = seed;
        // The centre pellet goes first, so ring pellet i ends up at index i + 1 of the result.
        out.push_back(d);
        pellet_ring_offsets(n - 1, ring, out);
    } else {
        PelletFan fan;
        fan.count = n;
        fan.half_spread = half;
        fan.exponent = params.spread_exponent > 0.1f ? params.spread_exponent : 0.1f;
        fan.axis = up;
        fan.aim = d;
        pellet_fan_directions(fan, out);
    }
    return out;
}

}  // namespace kr::game
