// Stand-ins for the bot and power-up rules, which land in other work, so the
// rule tests link before then. Each does the first steps of its real
// counterpart, which is what the tests here observe; delete this file once
// the real ones are merged.
#include "gameplay/bots.h"
#include "gameplay/host_hooks.h"
#include "gameplay/power_ups.h"

namespace kr::gameplay {

PlayerId create_bots(ServerState& state, HostHooks& host, std::uint32_t slot) {
    const PlayerId id = state.next_id++;
    MatchPlayer bot;
    bot.id = id;
    bot.kind = ConnectionKind::bot;
    bot.score = 0.0;
    bot.bot_slot = slot;
    bot.name = state.bot_roster[slot].name;
    bot.tank_def = host.game_data().tanks.find(state.bot_roster[slot].tank);
    state.players[id] = bot;
    state.bot_ids->push_back(id);
    ++state.player_count;
    return id;
}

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

void balance_bots(ServerState&, HostHooks&) {}

void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up,
                    ObjectId power_up_object, ObjectId tank) {
    if (host.game_data().power_ups.at(power_up).kind == PickupKind::health) {
        host.damage_tank_by_text(tank, -100.0f);
    }
    schedule_timed_event(
        state, host, 5000,
        encode_timed_event(TimedEventKind::ReEnableObject, power_up, power_up_object));
}

}  // namespace kr::gameplay
