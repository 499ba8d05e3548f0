#include "game/input_command.h"

namespace kr::game {

void write_input_command(const TankInput&, net::BitWriter&) {}

net::WireResult<TankInput> read_input_command(net::BitReader&) {
    return TankInput{};
}

TankInput quantise_input_command(const TankInput& input) {
    return input;
}

bool TankInputCodec::same(const TankInput& a, const TankInput& b) {
    return a == b;
}

}  // namespace kr::game
