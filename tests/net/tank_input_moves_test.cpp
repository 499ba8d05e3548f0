#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "game/input_command.h"
#include "game/world.h"
#include "net/input_moves.h"
#include "platform/bits.h"

// The tank's input commands in the input datagram's section, as the client
// writes them and the server reads them.
namespace kr::net {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

game::TankInput with_angles(float yaw, float pitch) {
    game::TankInput input;
    input.yaw_turn = yaw;
    input.pitch_turn = pitch;
    return input;
}

using Move = InputMove<game::TankInput>;

std::vector<Move> history_of(const std::vector<game::TankInput>& inputs, std::uint32_t first) {
    std::vector<Move> history;
    for (const game::TankInput& input : inputs) {
        history.push_back({first++, input});
    }
    return history;
}

TEST(InputCommandSection, EightIdenticalCommandsCostOneCommandAndSevenBits) {
    game::TankInput input = with_angles(-0.5f, 0.5f);
    input.turn = 1.0f;
    input.buttons = game::kFireButton;
    const auto history = history_of(std::vector<game::TankInput>(8, input), 1);
    platform::BitWriter writer;
    write_input_moves<game::TankInputCodec>(std::span<const Move>(history), std::nullopt, writer);
    // 16 bits of sequence, 3 of count, 39 of the first command, 7 repeats.
    EXPECT_EQ(writer.bit_count(), 16u + 3u + 39u + 7u);

    // A NaN axis is never a repeat, though it travels as −1 every time.
    game::TankInput nan = input;
    nan.throttle = kNaN;
    const auto nans = history_of(std::vector<game::TankInput>(8, nan), 1);
    platform::BitWriter nan_writer;
    write_input_moves<game::TankInputCodec>(std::span<const Move>(nans), std::nullopt, nan_writer);
    EXPECT_EQ(nan_writer.bit_count(), 16u + 3u + 39u + 7u * 40u);
}

TEST(InputCommandSection, ADatagramBodyReadsBackAsTheQuantisedCommands) {
    std::vector<game::TankInput> inputs;
    for (int i = 0; i < 8; ++i) {
        game::TankInput input;
        input.turn = i % 3 == 0 ? -0.7f : 0.02f;
        input.throttle = 0.9f;
        input.yaw_turn = i < 4 ? 0.0f : -0.5f;  // the middle pair repeats
        input.pitch_turn = 0.01f * static_cast<float>(i % 2);
        input.buttons = i == 7 ? game::kFireButton : 0;
        input.third_axis = 0.5f;  // not carried
        inputs.push_back(input);
    }
    // Sequences 65533..65540 cross the 16-bit boundary.
    const auto history = history_of(inputs, 65533);
    platform::BitWriter writer;
    write_input_moves<game::TankInputCodec>(std::span<const Move>(history), 65532, writer);
    writer.write_bit(true);
    writer.write_bits(24, 32);  // a display clock of 1.5 ticks
    const auto body = writer.finish_bits();

    ClientInputState<game::TankInput> state;
    state.last_applied = 65532;
    ASSERT_TRUE(read_client_input<game::TankInputCodec>(body, state).ok());
    ASSERT_EQ(state.input_queue.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.input_queue[i].sequence, 65533u + i);
        EXPECT_EQ(state.input_queue[i].command, game::quantise_input_command(inputs[i]));
    }
    EXPECT_EQ(state.input_queue[7].command.buttons, game::kFireButton);
    EXPECT_EQ(state.input_queue[0].command.turn, -1.0f);
    EXPECT_EQ(state.input_queue[1].command.turn, 0.0f);
    EXPECT_EQ(state.last_applied, 65540u);
    EXPECT_EQ(state.clock_sample, (ClockSample{65540, 1.5}));

    // The same datagram again brings nothing new; a cut one is refused and
    // leaves the state alone.
    ASSERT_TRUE(read_client_input<game::TankInputCodec>(body, state).ok());
    EXPECT_EQ(state.input_queue.size(), 8u);
    ClientInputState<game::TankInput> fresh;
    const auto cut = std::span<const std::uint8_t>(body).first(6);
    EXPECT_FALSE(read_client_input<game::TankInputCodec>(cut, fresh).ok());
    EXPECT_FALSE(fresh.last_applied);
    EXPECT_TRUE(fresh.input_queue.empty());
}

}  // namespace
}  // namespace kr::net
