// Stand-ins for rule operations that other work delivers, so the match flow
// tests link before those land. Each does the least its real counterpart is
// known to ask of the host; delete this file once the real ones are merged.
#include <cmath>
#include <string>

#include "game/fmt.h"
#include "gameplay/bots.h"
#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/power_ups.h"
#include "gameplay/spawn_points.h"
#include "gameplay/timed_event.h"
#include "gameplay/vector_text.h"

namespace kr::gameplay {

namespace {

// The fallback spawn point when a mission has no spawn group.
constexpr const char* kDefaultSpawn = "0 0 300 1 0 0 0";

std::string first_transform(const std::vector<GroupMember>& members) {
    for (const GroupMember& member : members) {
        if (const std::string* transform = std::get_if<std::string>(&member)) {
            return *transform;
        }
    }
    return kDefaultSpawn;
}

void give_tank(ServerState& state, HostHooks& host, PlayerId player, const std::string& where) {
    const auto found = state.players.find(player);
    if (found == state.players.end() || !found->second.tank_def) {
        return;
    }
    if (found->second.tank) {
        remove_object_links(state, host, *found->second.tank);
    }
    const auto tank = host.spawn_tank(*found->second.tank_def, kOwnerPlayer, player);
    if (!tank) {
        return;
    }
    found->second.tank = *tank;
    state.object_owners[*tank] = ObjectOwner{kOwnerPlayer, player};
    host.set_object_transform(*tank, where);
    host.set_control_object(player, *tank);
}

}  // namespace

std::string pick_spawn_point(ServerState&, HostHooks& host, std::string_view prefix) {
    const auto members = host.mission_group_members(std::string(prefix) + "PlayerDropPoints");
    return members ? first_transform(*members) : std::string(kDefaultSpawn);
}

void respawn_player(ServerState& state, HostHooks& host, PlayerId player) {
    give_tank(state, host, player, pick_spawn_point(state, host, ""));
}

std::optional<ObjectId> ensure_goal(ServerState&, HostHooks& host) {
    return host.find_object_by_name("Goal");
}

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
    give_tank(state, host, player, pick_spawn_point(state, host, ""));
}

void balance_bots(ServerState&, HostHooks&) {}

std::string add_vector_texts(std::string_view a, std::string_view b) {
    const auto numbers = [](std::string_view text) {
        std::vector<double> out;
        std::size_t pos = 0;
        while ((pos = text.find_first_not_of(' ', pos)) != std::string_view::npos) {
            const std::size_t end = std::min(text.find(' ', pos), text.size());
            out.push_back(game::parse_number_lenient(text.substr(pos, end - pos)));
            pos = end;
        }
        return out;
    };
    const auto x = numbers(a);
    const auto y = numbers(b);
    std::string out;
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const double sum = (i < x.size() ? x[i] : 0.0) + (i < y.size() ? y[i] : 0.0);
        out += (i == 0 ? "" : " ") + game::format_f64(sum);
    }
    return out;
}

// A taken power-up is switched off and comes back 5 s later.
void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up,
                    ObjectId power_up_object, ObjectId) {
    schedule_timed_event(
        state, host, 5000,
        encode_timed_event(TimedEventKind::ReEnableObject, power_up, power_up_object));
}

}  // namespace kr::gameplay
