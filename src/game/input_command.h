#pragma once

#include "game/world.h"
#include "platform/bits.h"

// The wire form of one tank control record: what a client sends its server
// for each step, and what the server's simulation and the client's
// prediction both use, so that both sides see exactly the same command.
namespace kr::game {

// Appends the record's wire form (7 to 39 bits). Never fails.
void write_input_command(const TankInput& input, platform::BitWriter& writer);

// Reads one record written by write_input_command; the fields the wire does
// not carry are zero.
platform::WireResult<TankInput> read_input_command(platform::BitReader& reader);

// The record the server will decode from this one.
TankInput quantise_input_command(const TankInput& input);

// The coding of tank input commands for the network library's move
// sections.
struct TankInputCodec {
    using Command = TankInput;
    static void write(const TankInput& input, platform::BitWriter& writer) {
        write_input_command(input, writer);
    }
    static platform::WireResult<TankInput> read(platform::BitReader& reader) {
        return read_input_command(reader);
    }
    // Whether the next command of a move section may go as a repeat: the six
    // numbers (the word as the number it holds) with exact float equality, a
    // NaN unequal to everything, and the fire byte with the five flag bytes
    // after it byte for byte.
    static bool same(const TankInput& a, const TankInput& b);
};

}  // namespace kr::game
