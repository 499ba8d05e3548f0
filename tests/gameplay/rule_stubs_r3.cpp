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

// Only the first steps of the real rules, which the tests here observe.
void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId player) {
    MatchPlayer& bot = state.players.at(player);
    if (!state.bot_tanks || !bot.tank_def) {
        return;
    }
    if (const std::optional<ObjectId> tank = host.spawn_tank(*bot.tank_def, kOwnerPlayer, player)) {
        state.object_owners[*tank] = ObjectOwner{kOwnerPlayer, player};
        bot.tank = *tank;
        state.bot_tanks->push_back(*tank);
    }
}

void update_pickups(ServerState&, HostHooks& host, std::uint16_t power_up, ObjectId,
                    ObjectId tank) {
    if (host.game_data().power_ups.at(power_up).kind == PickupKind::health) {
        host.damage_tank_by_text(tank, -100.0f);
    }
}

}  // namespace kr::gameplay
