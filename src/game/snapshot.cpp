/*
 * Converts world tanks into the integers a snapshot carries. pack_tank_entry makes a small, lossy
 * TankEntry through the quantise and orientation functions, while collect_tank_state copies raw
 * bits into a fixed row of words that restore_tank_state puts back. That row carries no tags, so
 * both functions must walk it in the same order and agree with the kState indices in the header.
 * No state is kept between calls.
 */
#include "game/snapshot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/fnv1a.h"
#include "platform/half_round.h"

namespace kr::game {

namespace {

// These are 2^18 - 1 and 2^12 - 1, the largest magnitudes that fit the 19 and 13 signed bits the
// decoder reads for a full component.
constexpr std::int32_t kPositionLimit = 262143;
constexpr std::int32_t kVelocityLimit = 4095;

// value × scale rounded half away from zero and clamped; a value that is not
// a number is 0.
std::int32_t quantise(float value, double scale, std::int32_t limit) {
    const double scaled = platform::round_half_away(static_cast<double>(value) * scale);
    // This must come before the cast, since converting a NaN to an integer is undefined.
    // Infinities need no such case, because the clamp brings them to the limit.
    if (std::isnan(scaled)) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::clamp(scaled, -static_cast<double>(limit), static_cast<double>(limit)));
}

// A fraction −1..1 over 0..steps; a fraction that is not a number is the
// middle.
std::uint32_t unit_range(float fraction, float steps) {
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, -1.0f, 1.0f);
    // With 2047 steps, -1 gives 0, 1 gives 2047, and 0 gives 1023.5, which rounds to 1024.
    return static_cast<std::uint32_t>(platform::round_half_away((f + 1.0f) * 0.5f * steps));
}

std::uint32_t float_word(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::uint32_t weapon_hash(const SharedProjectileParams& weapon) {
    return weapon ? fnv1a_lower(weapon->name) : 0;
}

std::uint32_t id_word(const std::optional<EntityId>& id) {
    return id ? static_cast<std::uint32_t>(*id) + 1 : 0;
}
}  // namespace

std::uint32_t fnv1a_lower(std::string_view name) {
    platform::Fnv1a32 hash;
    for (const char c : name) {
        // The unsigned cast makes bytes above 127 hash alike whether char is signed or not.
        auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
        }
        hash.feed_byte(byte);
    }
    return hash.value;
}
// Turns the matrix into a quaternion, drops its largest component and packs the other three in 10
// bits each below a 2-bit index. For the identity matrix t is 4 and q is (0, 0, 0, 1), so the
// index is 3 and each field is 511.5 rounded to 512.
std::uint32_t pack_orientation(const RotationMatrix& r) {
    // m[i][j]: component j of the local axis i.
    const float m00 = r[0].x, m01 = r[0].y, m02 = r[0].z;
    const float m10 = r[1].x, m11 = r[1].y, m12 = r[1].z;
    const float m20 = r[2].x, m21 = r[2].y, m22 = r[2].z;
    std::array<float, 4> q{};
    float t = 0.0f;
    // The diagonal picks the branch where t, four times the square of one component, is at least 1
    // for finite input. That keeps the root real and the divisor well away from zero.
    if (m22 <= 0.0f) {
        if (m11 - m00 <= 0.0f) {
            t = 1.0f - m22 - (m11 - m00);
            const float k = 0.5f / std::sqrt(t);
            q = {t * k, (m01 + m10) * k, (m02 + m20) * k, (m12 - m21) * k};
        } else {
            t = 1.0f - m22 + (m11 - m00);
            const float k = 0.5f / std::sqrt(t);
            q = {(m01 + m10) * k, t * k, (m12 + m21) * k, (m20 - m02) * k};
        }
    } else if (m00 + m11 <= 0.0f) {
        t = 1.0f + m22 - (m00 + m11);
        const float k = 0.5f / std::sqrt(t);
        q = {(m02 + m20) * k, (m12 + m21) * k, t * k, (m01 - m10) * k};
    } else {
        t = 1.0f + m22 + (m00 + m11);
        const float k = 0.5f / std::sqrt(t);
        q = {(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, t * k};
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated comparison also catches a length that is not a number.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        // A matrix that is no rotation (all zero, not a number) would give no
        // quaternion at all; it travels as the identity.
        q = {0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        for (float& c : q) {
            c /= length;
        }
    }
    std::uint32_t idx = 0;
    for (std::uint32_t i = 1; i < 4; ++i) {
        if (std::fabs(q[i]) > std::fabs(q[idx])) {
            idx = i;
        }
    }
    // q and -q are the same rotation, so the signs are flipped to make the dropped component
    // positive. unpack_orientation relies on this when it takes the positive root.
    const float s = q[idx] < 0.0f ? -1.0f : 1.0f;
    std::uint32_t word = idx << 30;
    std::uint32_t shift = 20;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i == idx) {
            continue;
        }
        // Apart from the largest, no component of a unit quaternion exceeds 1/√2, so scaling by √2
        // uses the whole range -1..1.
        const float c = std::clamp(s * q[i] * 1.4142135f, -1.0f, 1.0f);
        word |= static_cast<std::uint32_t>(platform::round_half_away((c + 1.0f) * 0.5f * 1023.0f))
                << shift;
        // The shifts used are 20, 10 and 0; the last subtraction wraps, but no component is left
        // to use it.
        shift -= 10;
    }
    return word;
}

Quaternion unpack_orientation(std::uint32_t word) {
    const std::uint32_t idx = word >> 30;
    std::array<float, 4> q{};
    float squares = 0.0f;
    std::uint32_t shift = 20;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The skip must not move the shift, as the word has no field for the dropped component.
        if (i == idx) {
            continue;
        }
        const auto v = static_cast<float>((word >> shift) & 1023u);
        q[i] = (v / 1023.0f * 2.0f - 1.0f) / 1.4142135f;
        squares += q[i] * q[i];
        shift -= 10;
    }
    // The squares of a unit quaternion sum to 1, which gives back the dropped component. Three
    // fields of 1023 sum to 1.5, so the max keeps the root real and normalising restores the
    // length.
    q[idx] = std::sqrt(std::max(0.0f, 1.0f - squares));
    return quaternion_normalise({q[0], q[1], q[2], q[3]});
}

std::array<std::int32_t, 3> quantise_position(const Vec3& p) {
    return {quantise(p.x, 64.0, kPositionLimit), quantise(p.y, 64.0, kPositionLimit),
            quantise(p.z, 64.0, kPositionLimit)};
}

std::array<std::int32_t, 3> quantise_velocity(const Vec3& v) {
    return {quantise(v.x, 32.0, kVelocityLimit), quantise(v.y, 32.0, kVelocityLimit),
            quantise(v.z, 32.0, kVelocityLimit)};
}

TankEntry pack_tank_entry(const Tank& tank) {
    TankEntry e;
    e.position = quantise_position(tank.position);
    e.orientation = pack_orientation(tank.rotation);
    e.velocity = quantise_velocity(tank.velocity);
    e.aim_yaw = static_cast<std::uint16_t>(unit_range(tank.turret_yaw, 2047.0f));
    e.aim_pitch = static_cast<std::uint16_t>(unit_range(tank.gun_pitch, 2047.0f));
    // For a tank that is not destroyed the time stays 0, which is also what read_tank_entry gives
    // it. Fractions are cut, not rounded: 2.49 s is 79.68 ticks and travels as 79.
    if (tank.destroyed) {
        const float ticks = tank.time_dead * 32.0f;
        e.time_destroyed =
            std::isnan(ticks) ? 0 : static_cast<std::uint16_t>(std::clamp(ticks, 0.0f, 1023.0f));
    }
    const float most = tank.params ? tank.params->damage_amount : 0.0f;
    // Without params, or with a maximum that is not above zero, damage stays 0 and nothing is
    // divided. Otherwise 50 of 200 gives 63.75, sent as 64.
    if (most > 0.0f) {
        const float share = tank.damage / most;
        if (!std::isnan(share)) {
            e.damage = static_cast<std::uint8_t>(
                platform::round_half_away(std::clamp(share, 0.0f, 1.0f) * 255.0f));
        }
    }
    e.flags = static_cast<std::uint8_t>(
        (tank.destroyed ? kTankDestroyed : 0) | (tank.wheels_down ? kTankTouching : 0) |
        (tank.all_wheels_down ? kTankResting : 0) | (tank.brain_ejected ? kTankBrainEjected : 0) |
        (tank.death ? kTankDeathChosen : 0));
    if (tank.death) {
        // The decoder reads 4 bits, so index 20 travels as 15. The minimum comes before the cast,
        // or index 256 would turn into 0.
        e.death_sequence =
            static_cast<std::uint8_t>(std::min<std::uint64_t>(tank.death->index, 15));
    }
    return e;
}

// Each put fills the next word, so the puts must add up to kTankStateWords. Position to rotation
// take words 0 to 20, and damage has to land on 33, as kStateDamage says. A field added or moved
// here shifts all later words, so the header's indices and restore_tank_state must change with it.
TankState collect_tank_state(const Tank& tank) {
    TankState w{};
    std::size_t at = 0;
    const auto put = [&](std::uint32_t word) { w[at++] = word; };
    const auto put_vec = [&](const Vec3& v) {
        put(float_word(v.x));
        put(float_word(v.y));
        put(float_word(v.z));
    };
    put_vec(tank.position);
    put_vec(tank.velocity);
    put_vec(tank.previous_velocity);
    put_vec(tank.boost_velocity);
    for (const Vec3& axis : tank.rotation) {
        put_vec(axis);
    }
    for (const float v : tank.suspension_speed) {
        put(float_word(v));
    }
    for (const float v : tank.suspension_offset) {
        put(float_word(v));
    }
    put(float_word(tank.drive_axes[0]));
    put(float_word(tank.drive_axes[1]));
    put(float_word(tank.turret_yaw));
    put(float_word(tank.gun_pitch));
    put(float_word(tank.damage));
    put(float_word(tank.time_dead));
    put(static_cast<std::uint32_t>(tank.boost_ticks));
    put(static_cast<std::uint32_t>(tank.stuck_ticks));
    // These bits are not those of TankEntry::flags: destroyed is 4 here and 1 there.
    put((tank.wheels_down ? 1u : 0u) | (tank.all_wheels_down ? 2u : 0u) |
        (tank.destroyed ? 4u : 0u) | (tank.trigger_armed ? 8u : 0u));
    put(static_cast<std::uint32_t>(tank.rounds));
    put(static_cast<std::uint32_t>(tank.volley_left));
    put(static_cast<std::uint32_t>(tank.shots_fired));
    put(id_word(tank.zone));
    put(id_word(tank.carried_flag));
    // The low half goes first: 5000000000 is stored as 705032704, then 1.
    const auto last_shot = static_cast<std::uint64_t>(tank.last_shot_ms);
    put(static_cast<std::uint32_t>(last_shot));
    put(static_cast<std::uint32_t>(last_shot >> 32));
    put(weapon_hash(tank.weapon));
    put(weapon_hash(tank.kept_weapon));
    put(static_cast<std::uint32_t>(tank.kept_rounds));
    put(static_cast<std::uint32_t>(tank.dry_fires));
    return w;
}

void restore_tank_state(Tank& tank, const TankState& w) {
    std::size_t at = 0;
    const auto take = [&] { return w[at++]; };
    const auto take_float = [&] { return std::bit_cast<float>(take()); };
    const auto take_int = [&] { return static_cast<std::int32_t>(take()); };
    const auto take_vec = [&](Vec3& v) {
        v.x = take_float();
        v.y = take_float();
        v.z = take_float();
    };
    take_vec(tank.position);
    take_vec(tank.velocity);
    take_vec(tank.previous_velocity);
    take_vec(tank.boost_velocity);
    for (Vec3& axis : tank.rotation) {
        take_vec(axis);
    }
    for (float& v : tank.suspension_speed) {
        v = take_float();
    }
    for (float& v : tank.suspension_offset) {
        v = take_float();
    }
    tank.drive_axes[0] = take_float();
    tank.drive_axes[1] = take_float();
    tank.turret_yaw = take_float();
    tank.gun_pitch = take_float();
    tank.damage = take_float();
    tank.time_dead = take_float();
    tank.boost_ticks = take_int();
    tank.stuck_ticks = take_int();
    const std::uint32_t status = take();
    tank.wheels_down = (status & 1u) != 0;
    tank.all_wheels_down = (status & 2u) != 0;
    tank.destroyed = (status & kStateDestroyedBit) != 0;
    tank.trigger_armed = (status & 8u) != 0;
    tank.rounds = take_int();
    tank.volley_left = take_int();
    tank.shots_fired = take_int();
    // Jumps over words 41 and 42, the zone and the carried flag, to the shot time at 43.
    at = kStateCarriedFlag + 1;
    // Two statements fix the order of the reads, which the operands of a single | would not.
    const std::uint64_t low = take();
    const std::uint64_t high = take();
    tank.last_shot_ms = static_cast<std::int64_t>(low | (high << 32));
    // Passes both weapon hashes, words 45 and 46, to reach the kept rounds at 47.
    at = kStateKeptWeapon + 1;
    tank.kept_rounds = take_int();
    tank.dry_fires = take_int();
}

}  // namespace kr::game
