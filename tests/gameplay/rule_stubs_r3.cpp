// Stand-ins for rule operations that other work in progress provides; this
// file goes once those have landed.
#include "gameplay/bots.h"
#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/power_ups.h"

namespace kr::gameplay {

void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& message) {
    const GameMessage built = ServerMessage{message, kind};
    for (const PlayerId id : state.client_ids) {
        host.send_to_player(kTargetPlayer, id, built);
    }
}

bool is_player_tank_object(const ServerState& state, HostHooks& host, ObjectId object) {
    const auto found = state.object_owners.find(object);
    return found != state.object_owners.end() && host.object_exists(object) &&
           found->second.kind == kOwnerPlayer && state.players.contains(found->second.player);
}

void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId player) {
    host.console_print("stub spawn_bot_tank " + std::to_string(player));
    (void)state;
}

void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up, ObjectId object,
                    ObjectId tank) {
    host.console_print("stub update_pickups " + std::to_string(power_up) + " " +
                       std::to_string(object) + " " + std::to_string(tank));
    (void)state;
}

}  // namespace kr::gameplay
