/*
 * Checks the handshake that takes a client through loading a mission, judged by the player's phase
 * and by the calls the recording host noted. A fixture sets up a loaded mission at counter 7 and
 * one joined client; a test then feeds in an acknowledgement, a host report or a new load. The
 * counter ties an acknowledgement to one load, so one left over from an earlier load changes
 * nothing.
 */
#include "gameplay/mission_phases.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/host_hooks.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

// A loaded mission at counter 7 and one client at the given phase.
struct PhaseFixture {
    RecordingHost host;
    ServerState state = new_server_state();
    PlayerId client = 0;

    explicit PhaseFixture(std::uint8_t phase) {
        state.mission_counter = 7;
        state.mission_loaded = true;
        state.mission_name = "missions/kr1_1.ron";
        client = add_match_player(state, host, ConnectionKind::remote_client);
        state.players[client].phase = phase;
        // Drops whatever joining recorded, so a test can compare the whole list with what the
        // tested call alone produced.
        host.calls.clear();
    }
};

TEST(MissionPhases, AcknowledgementsAdvanceOnlyFromTheirPhaseWithTheCurrentCounter) {
    struct Case {
        const char* name;
        bool loaded;
        std::uint8_t phase_before;
        std::uint8_t ack;
        const char* counter;
        std::uint8_t phase_after;
        std::vector<std::string> calls;
    };
    // Ack 1 is taken from phases 0 and 255 and leaves 1; ack 2 is taken from 2 and leaves 3. The
    // counter is compared as a number, so "7.0" matches 7, yet the phase 1 call carries "7" while
    // the phase 2 call carries the text as it came.
    const Case kCases[] = {
        {"counter as integer", true, 0, 1, "7", 1, {R"(send_load_phase1 2000 "7")"}},
        {"counter as decimal", true, 0, 1, "7.0", 1, {R"(send_load_phase1 2000 "7")"}},
        {"no load under way", true, 255, 1, "7", 1, {R"(send_load_phase1 2000 "7")"}},
        {"older load", true, 0, 1, "8", 0, {}},
        {"mission not loaded", false, 0, 1, "7", 0, {}},
        {"repeated phase 1", true, 1, 1, "7", 1, {}},
        {"phase 2 in order",
         true,
         2,
         2,
         "7.0",
         3,
         {R"(send_load_phase2 2000 "missions/kr1_1.ron" 2 "7.0")"}},
        {"phase 2 early", true, 1, 2, "7", 1, {}},
        {"phase 3 from phase 2", true, 2, 3, "7", 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PhaseFixture f(c.phase_before);
        f.state.mission_loaded = c.loaded;
        const auto answer = handle_phase_ack(f.state, f.host, f.client, c.ack, c.counter);
        EXPECT_EQ(f.state.players[f.client].phase, c.phase_after);
        EXPECT_EQ(f.host.calls, c.calls);
        // An answer comes back just for an accepted ack 2, which is the single row "phase 2 in
        // order".
        EXPECT_EQ(answer.has_value(), c.ack == 2 && !c.calls.empty());
    }
}

TEST(MissionPhases, HostReportOfPhaseOneSendsPhaseTwoOnlyFromPhaseOne) {
    for (const std::uint8_t phase : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(phase));
        PhaseFixture f(phase);
        // The host's report does not look at whether the mission is loaded.
        f.state.mission_loaded = false;
        ack_mission_phase1(f.state, f.host, f.client, "7");
        // From phase 1 the report before this one has already moved the player to 2, so this one,
        // with an old counter, must not send a second time.
        ack_mission_phase1(f.state, f.host, f.client, "6");
        EXPECT_EQ(f.state.players[f.client].phase, phase == 1 ? 2 : 0);
        EXPECT_EQ(f.host.calls_to("send_to_player").size(), phase == 1 ? 1u : 0u);
    }
}

TEST(MissionPhases, ANewLoadRestartsAClientMidLoadAndItsOldAckIsIgnored) {
    PhaseFixture f(3);
    f.host.music_track = "track2";
    f.state.mission_counter = 8;
    send_mission_load(f.state, f.host, f.client);
    handle_phase_ack(f.state, f.host, f.client, 3, "7");
    EXPECT_EQ(f.state.players[f.client].phase, 0);
    // The music track is asked for first because its answer, track2, goes into the message. The
    // late ack adds no fourth call.
    EXPECT_EQ(f.host.calls,
              (std::vector<std::string>{
                  "mission_music_track",
                  R"(send_to_player 1 2000 MissionStartPhase1 "8" "missions/kr1_1.ron" "track2")",
                  R"(console_print "*** Sending mission load to client: missions/kr1_1.ron")",
              }));
}

TEST(MissionPhases, APhaseOneAckOfAnUnknownIdStillReachesTheHost) {
    PhaseFixture f(0);
    handle_phase_ack(f.state, f.host, 4242, 1, "7");
    EXPECT_EQ(f.host.calls, std::vector<std::string>{R"(send_load_phase1 4242 "7")"});
}

}  // namespace
}  // namespace kr::gameplay
