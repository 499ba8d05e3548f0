#pragma once

#include <cstdint>

#include "net/bytes.h"
#include "platform/bits.h"

namespace kr::test {

// A command with the wire shape of the game's input command: two three-level
// move axes, two optional 16-bit aim angles and a fire bit, 7 to 39 bits.
// The angles are kept in wire units; 0 means "not sent".
struct StubCommand {
    float forward = 0.0f;
    float turn = 0.0f;
    std::uint16_t yaw = 0;
    std::uint16_t pitch = 0;
    bool fire = false;
};

struct StubCommandCodec {
    using Command = StubCommand;

    static void write(const StubCommand& c, platform::BitWriter& w) {
        w.write_bits(axis_code(c.forward), 2);
        w.write_bits(axis_code(c.turn), 2);
        write_angle(c.yaw, w);
        write_angle(c.pitch, w);
        w.write_bit(c.fire);
    }

    static platform::WireResult<StubCommand> read(platform::BitReader& r) {
        StubCommand c;
        KR_TRY(forward, r.read_bits(2));
        c.forward = axis_value(*forward);
        KR_TRY(turn, r.read_bits(2));
        c.turn = axis_value(*turn);
        for (std::uint16_t* angle : {&c.yaw, &c.pitch}) {
            KR_TRY(present, r.read_bit());
            if (*present) {
                KR_TRY(value, r.read_bits(16));
                *angle = static_cast<std::uint16_t>(*value);
            }
        }
        KR_TRY(fire, r.read_bit());
        c.fire = *fire;
        return c;
    }

    // Field by field; float equality, so a NaN axis never counts as a repeat.
    static bool same(const StubCommand& a, const StubCommand& b) {
        return a.forward == b.forward && a.turn == b.turn && a.yaw == b.yaw && a.pitch == b.pitch &&
               a.fire == b.fire;
    }

    // Below 0 is back, up to 1/16 is still, above is forward; NaN is back.
    static std::uint64_t axis_code(float v) {
        if (!(v >= 0.0f)) {
            return 0;
        }
        return v < 0.0625f ? 1 : 2;
    }
    static float axis_value(std::uint64_t code) {
        return code == 0 ? -1.0f : code == 2 ? 1.0f : 0.0f;
    }
    static void write_angle(std::uint16_t angle, platform::BitWriter& w) {
        w.write_bit(angle != 0);
        if (angle != 0) {
            w.write_bits(angle, 16);
        }
    }
};

// Bits of one command in full.
inline std::uint64_t stub_command_bits(const StubCommand& c) {
    return 7 + (c.yaw != 0 ? 16 : 0) + (c.pitch != 0 ? 16 : 0);
}

}  // namespace kr::test
