#include "game/input_command.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/saturating.h"

namespace kr::game {

namespace {

// 65536 / 2π and 2π / 65536 as 32-bit floats: an angle travels in units of
// 1/65536 turn.
constexpr double kUnitsPerRadian = 10430.3779296875;
constexpr float kRadiansPerUnit = 9.58738e-5f;

// The three levels of a move axis: −1, 0 and +1.
constexpr std::uint64_t kAxisNegative = 0;
constexpr std::uint64_t kAxisZero = 1;
constexpr std::uint64_t kAxisPositive = 2;

// The axis as the byte (v + 1) × 16 would be, then cut to three levels:
// below 0 is −1, 0 up to 1/16 is 0, from 1/16 on is +1. The sum is taken in
// double precision, so a value a hair below 0 still reads −1 rather than
// rounding up to 0; a value that is not a number reads −1.
std::uint64_t axis_code(float v) {
    if (v < -1.0f) {
        return kAxisNegative;
    }
    if (v > 1.0f) {
        return kAxisPositive;
    }
    const double scaled = std::trunc((static_cast<double>(v) + 1.0) * 16.0);
    if (std::isnan(scaled)) {
        return kAxisNegative;
    }
    const auto k = static_cast<int>(std::clamp(scaled, 0.0, 255.0));
    if (k < 16) {
        return kAxisNegative;
    }
    return k == 16 ? kAxisZero : kAxisPositive;
}

float axis_value(std::uint64_t code) {
    switch (code) {
        case kAxisNegative:
            return -1.0f;
        case kAxisPositive:
            return 1.0f;
        default:
            return 0.0f;
    }
}

// The angle in 1/65536 turns, truncated toward zero and taken modulo a turn;
// a value that is not a number is 0 and one beyond the range holds at its end.
std::uint16_t angle_units(float radians) {
    const std::int64_t a = saturating_trunc(static_cast<double>(radians) * kUnitsPerRadian);
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(a) & 0xffff);
}

// A zero angle, the usual case of a still turret, costs one bit.
void write_angle(float radians, platform::BitWriter& writer) {
    const std::uint16_t u = angle_units(radians);
    if (u == 0) {
        writer.write_bit(false);
        return;
    }
    writer.write_bit(true);
    writer.write_bits(u, 16);
}

// The middle of the unit the angle was truncated into: the truncation went
// toward zero, so the quarter goes away from it.
platform::WireResult<float> read_angle(platform::BitReader& reader) {
    KR_TRY(present, reader.read_bit());
    if (!*present) {
        return 0.0f;
    }
    KR_TRY(bits, reader.read_bits(16));
    const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(*bits));
    const float quarter = s >= 0 ? 0.25f : -0.25f;
    return (static_cast<float>(s) + quarter) * kRadiansPerUnit;
}

}  // namespace

void write_input_command(const TankInput& input, platform::BitWriter& writer) {
    writer.write_bits(axis_code(input.turn), 2);
    writer.write_bits(axis_code(input.throttle), 2);
    write_angle(input.yaw_turn, writer);
    write_angle(input.pitch_turn, writer);
    // Only the fire button travels: the no-control marker is the server's
    // own and never comes from a client.
    writer.write_bit((input.buttons & kFireButton) != 0);
}

platform::WireResult<TankInput> read_input_command(platform::BitReader& reader) {
    TankInput input;
    KR_TRY(turn, reader.read_bits(2));
    input.turn = axis_value(*turn);
    KR_TRY(throttle, reader.read_bits(2));
    input.throttle = axis_value(*throttle);
    KR_TRY(yaw, read_angle(reader));
    input.yaw_turn = *yaw;
    KR_TRY(pitch, read_angle(reader));
    input.pitch_turn = *pitch;
    KR_TRY(fire, reader.read_bit());
    input.buttons = *fire ? kFireButton : 0;
    return input;
}

TankInput quantise_input_command(const TankInput& input) {
    platform::BitWriter writer(8);
    write_input_command(input, writer);
    const std::vector<std::uint8_t> bytes = writer.finish_bits();
    platform::BitReader reader(bytes);
    auto read = read_input_command(reader);
    // Bytes just written always read back; the fallback only keeps the
    // function total.
    return read.ok() ? *read : TankInput{};
}

bool TankInputCodec::same(const TankInput& a, const TankInput& b) {
    // The word stands in the record's sixth number, so it compares as that
    // number does. The flag bytes compared are the fire byte and the five
    // after it.
    constexpr std::size_t kComparedExtraBytes = 5;
    return a.turn == b.turn && a.throttle == b.throttle && a.third_axis == b.third_axis &&
           a.yaw_turn == b.yaw_turn && a.pitch_turn == b.pitch_turn &&
           std::bit_cast<float>(a.word) == std::bit_cast<float>(b.word) && a.buttons == b.buttons &&
           std::equal(a.extra.begin(), a.extra.begin() + kComparedExtraBytes, b.extra.begin());
}

}  // namespace kr::game
