#include "engine/client/client_inputs.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "game/input_command.h"
#include "net/input_moves.h"
#include "platform/bits.h"

namespace kr::engine {
namespace {

game::TankInput moving(float throttle) {
    game::TankInput command;
    command.throttle = throttle;
    command.yaw_turn = 0.25f;
    return command;
}

// A state whose ring holds commands 1..count, each different from the last.
ClientReplication with_commands(std::uint32_t count) {
    ClientReplication state = new_client_replication();
    for (std::uint32_t k = 1; k <= count; ++k) {
        state.inputs.recent_commands.push_back({k, moving(k % 2 == 0 ? 1.0f : -1.0f)});
        if (state.inputs.recent_commands.size() > kRecentCommands) {
            state.inputs.recent_commands.pop_front();
        }
    }
    state.inputs.next_sequence = count + 1;
    return state;
}

struct ServerView {
    std::vector<net::InputMove<game::TankInput>> moves;
    std::optional<double> clock;
};

// What a server makes of the datagram, read with its own reader.
ServerView read_as_server(const std::vector<std::uint8_t>& bytes) {
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 2);
    net::ClientInputState<game::TankInput> server;
    const auto status = net::read_client_input<game::TankInputCodec>(
        std::span<const std::uint8_t>(bytes).subspan(1), server);
    EXPECT_TRUE(status.ok());
    ServerView view;
    view.moves.assign(server.input_queue.begin(), server.input_queue.end());
    if (server.clock_sample) {
        view.clock = server.clock_sample->value;
    }
    return view;
}

TEST(ClientInputDatagram, SendsEveryUnacknowledgedCommandWithinFourToEight) {
    struct Case {
        std::uint32_t made;
        std::uint32_t acknowledged;
        std::size_t sent;
    };
    const Case cases[] = {
        {6, 5, 4},   // one unacknowledged of six: the 4 newest
        {8, 1, 7},   // seven of eight
        {12, 2, 8},  // more than eight: never beyond 8
        {2, 0, 2},   // fewer than four exist
    };
    for (const Case& c : cases) {
        ClientReplication state = with_commands(c.made);
        state.inputs.acknowledged = c.acknowledged;
        const auto bytes = encode_client_input(state, false, 0);
        ASSERT_TRUE(bytes);
        const ServerView view = read_as_server(*bytes);
        ASSERT_EQ(view.moves.size(), c.sent) << c.made;
        // The newest ones, numbered as the client numbered them, as quantised.
        for (std::size_t k = 0; k < c.sent; ++k) {
            const auto& made =
                state.inputs.recent_commands[state.inputs.recent_commands.size() - c.sent + k];
            EXPECT_EQ(view.moves[k].sequence, made.sequence);
            EXPECT_EQ(view.moves[k].command, game::quantise_input_command(made.command));
        }
    }
}

TEST(ClientInputDatagram, NothingBeforeTheFirstCommand) {
    ClientReplication state = new_client_replication();
    EXPECT_FALSE(encode_client_input(state, true, 5));
    EXPECT_TRUE(state.inputs.packet_ring.empty());
}

TEST(ClientInputDatagram, CarriesTheDisplayClockInSixteenthsOfATick) {
    struct Case {
        double display_clock;
        std::optional<double> server_reads;
    };
    for (const Case c : {Case{0.0, std::nullopt}, Case{-3.0, std::nullopt}, Case{1.5, 1.5},
                         Case{1e12, 4294967295.0 / 16.0}}) {
        ClientReplication state = with_commands(1);
        state.display_clock = c.display_clock;
        const auto bytes = encode_client_input(state, false, 0);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(read_as_server(*bytes).clock, c.server_reads) << c.display_clock;
    }
    // 1.5 ticks travel as the 32-bit value 24 after one presence bit: tag,
    // 16-bit sequence, 3-bit count and one command of 7 bits come first.
    ClientReplication state = with_commands(1);
    state.inputs.recent_commands.back().command = {};
    state.display_clock = 1.5;
    const auto bytes = encode_client_input(state, false, 0);
    ASSERT_TRUE(bytes);
    platform::BitReader reader(*bytes);
    ASSERT_TRUE(reader.read_bits(8 + 16 + 3 + 7).ok());
    EXPECT_EQ(*reader.read_bit(), true);
    EXPECT_EQ(*reader.read_bits(32), 24u);
}

TEST(ClientInputDatagram, AcknowledgedPacketsRaiseTheAcknowledgedInput) {
    ClientReplication state = with_commands(3);
    ASSERT_TRUE(encode_client_input(state, true, 70));
    state.inputs.recent_commands.push_back({4, moving(0.0f)});
    state.inputs.next_sequence = 5;
    ASSERT_TRUE(encode_client_input(state, true, 71));
    // The local link records nothing.
    ASSERT_TRUE(encode_client_input(state, false, 72));
    EXPECT_EQ(state.inputs.packet_ring,
              (std::deque<std::pair<std::uint32_t, std::uint32_t>>{{70, 3}, {71, 4}}));

    const std::vector<std::uint16_t> unknown = {72, 9};
    acknowledge_input_packets(state.inputs, unknown);
    EXPECT_EQ(state.inputs.acknowledged, 0u);
    const std::vector<std::uint16_t> both = {71, 70};
    acknowledge_input_packets(state.inputs, both);
    EXPECT_EQ(state.inputs.acknowledged, 4u);

    // Never past the last command made.
    state.inputs.packet_ring.push_back({80, 99});
    const std::vector<std::uint16_t> ahead = {80};
    acknowledge_input_packets(state.inputs, ahead);
    EXPECT_EQ(state.inputs.acknowledged, 4u);

    // The ring keeps the 64 newest packets.
    for (std::uint32_t packet = 100; packet < 200; ++packet) {
        ASSERT_TRUE(encode_client_input(state, true, packet));
    }
    EXPECT_EQ(state.inputs.packet_ring.size(), 64u);
    EXPECT_EQ(state.inputs.packet_ring.front().first, 136u);
}

TEST(ClientInputRecord, KeepsTheQuantisedCommandForPrediction) {
    PredictionState prediction;
    game::TankInput command;
    command.turn = 0.05f;       // travels as 0
    command.throttle = -0.01f;  // travels as -1
    command.third_axis = 0.7f;  // does not travel
    for (std::uint32_t sequence = 1; sequence <= 130; ++sequence) {
        record_input_command(prediction, sequence, command);
    }
    ASSERT_EQ(prediction.unacked_inputs.size(), 128u);
    EXPECT_EQ(prediction.unacked_inputs.front().sequence, 3u);
    EXPECT_EQ(prediction.new_inputs.size(), 130u);
    EXPECT_EQ(prediction.statistics.recorded_commands, 130u);
    const game::TankInput& kept = prediction.unacked_inputs.back().command;
    EXPECT_EQ(kept.turn, 0.0f);
    EXPECT_EQ(kept.throttle, -1.0f);
    EXPECT_EQ(kept.third_axis, 0.0f);
}

// How many commands each of the first `ticks` paced ticks issued.
std::vector<std::uint32_t> paced(double queue_average, double delay, int ticks) {
    ClientReplication state = new_client_replication();
    state.prediction.queue_average = queue_average;
    state.interp_delay = delay;
    std::vector<std::uint32_t> issued;
    for (int k = 0; k < ticks; ++k) {
        issued.push_back(pace_client_input(state, moving(1.0f)));
    }
    return issued;
}

std::vector<int> ticks_issuing(const std::vector<std::uint32_t>& issued, std::uint32_t count) {
    std::vector<int> ticks;
    for (std::size_t k = 0; k < issued.size(); ++k) {
        if (issued[k] == count) {
            ticks.push_back(static_cast<int>(k) + 1);
        }
    }
    return ticks;
}

TEST(ClientInputPacing, SteersTheServerQueueTowardItsTarget) {
    // On target: one command every tick.
    EXPECT_EQ(ticks_issuing(paced(1.0, 2.0, 200), 1).size(), 200u);
    // A starved server: one extra command every 50 ticks.
    const auto starved = paced(0.0, 2.0, 200);
    EXPECT_EQ(ticks_issuing(starved, 2), (std::vector<int>{50, 100, 150, 200}));
    EXPECT_EQ(ticks_issuing(starved, 1).size(), 196u);
    // A long queue: the first tick and every 20th after it issue nothing.
    const auto flooded = paced(10.0, 2.0, 100);
    EXPECT_EQ(ticks_issuing(flooded, 0), (std::vector<int>{1, 20, 40, 60, 80, 100}));
    EXPECT_TRUE(ticks_issuing(flooded, 2).empty());
    // A delay of exactly 3 ticks keeps the target at 1; more makes it 2, so
    // a queue of 1 is then short.
    EXPECT_TRUE(ticks_issuing(paced(1.0, 3.0, 100), 2).empty());
    EXPECT_EQ(ticks_issuing(paced(1.0, 3.01, 100), 2), (std::vector<int>{50, 100}));
}

TEST(ClientInputPacing, NumbersCommandsAndKeepsTheEightNewest) {
    ClientReplication state = new_client_replication();
    state.prediction.queue_average = 1.0;
    for (int k = 0; k < 9; ++k) {
        ASSERT_EQ(pace_client_input(state, moving(0.05f)), 1u);
    }
    ASSERT_EQ(state.inputs.recent_commands.size(), 8u);
    EXPECT_EQ(state.inputs.recent_commands.front().sequence, 2u);
    EXPECT_EQ(state.inputs.recent_commands.back().sequence, 9u);
    EXPECT_EQ(state.inputs.next_sequence, 10u);
    EXPECT_EQ(state.prediction.pace_carry, 0.0);
    EXPECT_EQ(state.prediction.statistics.paced_ticks, 9u);
    // The ring keeps the command as made; the prediction its quantised form.
    EXPECT_EQ(state.inputs.recent_commands.back().command.throttle, 0.05f);
    EXPECT_EQ(state.prediction.unacked_inputs.back().command.throttle, 0.0f);
    EXPECT_EQ(state.prediction.unacked_inputs.size(), 9u);

    // A host without a client session paces nothing.
    HostContext host;
    pace_client_input(host, moving(1.0f));
    EXPECT_FALSE(host.client.client_replication);
}

}  // namespace
}  // namespace kr::engine
