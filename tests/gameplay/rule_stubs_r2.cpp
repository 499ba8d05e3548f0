// Stand-ins for rules that land in other branches, so the joining and
// command tests link; deleted once those rules are merged.
#include <string>

#include "gameplay/bots.h"
#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/mission_phases.h"
#include "gameplay/spawn_points.h"

namespace kr::gameplay {

// Does nothing, so the number of bots never changes through this call.
void balance_bots(ServerState&, HostHooks&) {}

// Sends the mission title first and the closing message second, both to this one player.
void send_load_info(ServerState& state, HostHooks& host, PlayerId player) {
    host.send_to_player(kTargetPlayer, player,
                        build_scripted_message(
                            MsgLoadInfo{MessageText::tagged(state.mission_title)}, MessageText{}));
    host.send_to_player(kTargetPlayer, player,
                        build_scripted_message(MsgLoadInfoDone{}, MessageText{}));
}

void send_mission_load(ServerState& state, HostHooks& host, PlayerId player) {
    // Resets the phase before the message goes out. The lookup throws if the player is unknown.
    state.players.at(player).phase = 0;
    host.send_to_player(kTargetPlayer, player,
                        MissionStartPhase1{std::to_string(state.mission_counter),
                                           state.mission_name, host.mission_music_track()});
}

std::optional<Status> handle_phase_ack(ServerState&, HostHooks&, PlayerId, std::uint8_t,
                                       std::string_view) {
    // Ignores the acknowledgement: no status is returned and the player's phase stays as it was.
    return std::nullopt;
}

void respawn_player(ServerState& state, HostHooks& host, PlayerId player) {
    MatchPlayer& record = state.players.at(player);
    if (!record.tank_def) {
        // Without a tank definition nothing is spawned, and the tank field keeps its value.
        return;
    }
    // A failed spawn leaves the tank field empty, and then no owner entry is written.
    record.tank = host.spawn_tank(*record.tank_def, kOwnerPlayer, player);
    if (record.tank) {
        state.object_owners[*record.tank] = ObjectOwner{kOwnerPlayer, player};
    }
}

}  // namespace kr::gameplay
