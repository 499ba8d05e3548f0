/*
 * Moves a client through the load by the phase kept in its player record. send_mission_load sets
 * 0, the client's phase-1 acknowledgement 1, the host's report through ack_mission_phase1 2, the
 * phase-2 acknowledgement 3 and the last one 4, which also starts the mission and the round. From
 * phase 1 on, a step is accepted only from the phase just before it, so a repeated or early
 * acknowledgement changes nothing.
 */
#include "gameplay/mission_phases.h"

#include <string>

#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/round_start.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

std::string counter_text(const ServerState& state) {
    return std::to_string(state.mission_counter);
}

// The pointer refers into state.players, so it is good only while that entry stays there; null
// means the player has no record.
MatchPlayer* find_player(ServerState& state, PlayerId id) {
    const auto found = state.players.find(id);
    return found == state.players.end() ? nullptr : &found->second;
}

void send(HostHooks& host, PlayerId player, const GameMessage& message) {
    host.send_to_player(kTargetPlayer, player, message);
}

}  // namespace

bool counter_matches(const ServerState& state, std::string_view counter) {
    // Both sides are rounded to float, so a counter too large for a float to hold exactly still
    // matches its own echo: 16777217 becomes 16777216 on either side.
    const auto received = static_cast<float>(platform::parse_number_lenient(counter));
    return received == static_cast<float>(state.mission_counter);
}

void send_load_info(ServerState& state, HostHooks& host, PlayerId player) {
    send(host, player,
         build_scripted_message(MsgLoadInfo{MessageText::plain(state.mission_title)},
                                MessageText::plain("")));
    send(host, player, build_scripted_message(MsgLoadInfoDone{}, MessageText::plain("")));
}

void send_mission_load(ServerState& state, HostHooks& host, PlayerId player) {
    // Without a record there is no phase to reset, but the message is still sent.
    if (MatchPlayer* record = find_player(state, player)) {
        record->phase = 0;
    }
    send(host, player,
         MissionStartPhase1{counter_text(state), state.mission_name, host.mission_music_track()});
    host.console_print("*** Sending mission load to client: " + state.mission_name);
}

std::optional<Status> handle_phase_ack(ServerState& state, HostHooks& host, PlayerId player,
                                       std::uint8_t phase, std::string_view counter) {
    if (!state.mission_loaded || !counter_matches(state, counter)) {
        return std::nullopt;
    }
    MatchPlayer* record = find_player(state, player);
    if (phase == 1) {
        // 255 reads as -1 here: a client without a load under way may start.
        if (record != nullptr && static_cast<std::int8_t>(record->phase) >= 1) {
            return std::nullopt;
        }
        // A player without a record passes the check above and is still sent the phase-1 data; the
        // later phases do require a record.
        if (record != nullptr) {
            record->phase = 1;
        }
        host.send_load_phase1(player, counter_text(state));
        return std::nullopt;
    }
    if (phase == 2) {
        if (record == nullptr || record->phase != 2) {
            return std::nullopt;
        }
        // The phase advances before the host is called and stays 3 whatever status comes back, so
        // a second phase-2 acknowledgement does not send the mission again.
        record->phase = 3;
        return host.send_load_phase2(player, state.mission_name, 2, counter);
    }
    // Every phase value other than 1 and 2 ends up here and is handled as the last
    // acknowledgement.
    if (record == nullptr || record->phase != 3) {
        return std::nullopt;
    }
    // Set before the calls below, so a repeated acknowledgement fails the check above and cannot
    // start the round twice.
    record->phase = 4;
    send_mission_start(state, host, player);
    start_round_for_player(state, host, player);
    return std::nullopt;
}

void ack_mission_phase1(ServerState& state, HostHooks& host, PlayerId player,
                        std::string_view counter) {
    if (!counter_matches(state, counter)) {
        return;
    }
    MatchPlayer* record = find_player(state, player);
    if (record == nullptr || record->phase != 1) {
        return;
    }
    record->phase = 2;
    send(host, player, MissionStartPhase2{counter_text(state), state.mission_name});
}

// Leaves the phase alone: the record already went to 3 when the phase-2 acknowledgement was
// accepted, which is what the client's answer to this message is checked against.
void send_mission_phase3(ServerState& state, HostHooks& host, PlayerId player) {
    send(host, player, MissionStartPhase3{counter_text(state), state.mission_name});
}

void send_mission_start(ServerState& state, HostHooks& host, PlayerId player) {
    send(host, player, MissionStart{counter_text(state)});
}

void send_mission_end(ServerState& state, HostHooks& host, PlayerId player) {
    send(host, player, MissionEnd{counter_text(state)});
}

}  // namespace kr::gameplay
