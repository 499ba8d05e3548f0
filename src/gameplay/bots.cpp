/*
 * Turns roster slots into bot players, gives them tanks and keeps their number in step with the
 * humans. balance_bots calls adjust_bots_for_humans for the whole match or team by team; that
 * counts the slots in use and either drops a bot or passes a free slot to create_bots and the new
 * id to spawn_bot_tank. The slot index stored in a bot links it back to the roster, and the
 * counting depends on it. The player map, bot_ids, the team member lists, object_owners and
 * bot_tanks share the record of a bot, so adding or dropping one touches several of them.
 */
#include "gameplay/bots.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "gameplay/join_leave.h"
#include "gameplay/match_helpers.h"
#include "gameplay/spawn_points.h"
#include "platform/panic.h"

namespace kr::gameplay {

// Row order carries meaning: the default roster takes the first six rows and default_bot_slots
// puts rows 0 to 2 in the green team, so moving a row can change a bot's team or leave it out.
const std::array<BuiltinBot, 10> kBuiltinBots = {{
    {"GoldHeavyTank", "Hum [Bot]"},
    {"SilverMediumTank", "Tom [Bot]"},
    {"BronzeLightTank", "Mal [Bot]"},
    {"GoldLightTank", "Ri [Bot]"},
    {"SilverMediumTank", "Gul [Bot]"},
    {"BronzeHeavyTank", "Gum [Bot]"},
    {"GoldMediumTank", "Zed [Bot]"},
    {"SilverLightTank", "Pip [Bot]"},
    {"BronzeMediumTank", "Bix [Bot]"},
    {"SilverHeavyTank", "Nub [Bot]"},
}};

namespace {

constexpr std::size_t kDefaultRosterRows = 6;

// Whether the slot's team text names a team whose id is team_id.
bool slot_in_team(const ServerState& state, const BotSlot& slot, std::int32_t team_id) {
    const Team* team = team_with_index(state, team_index_of(state, slot.team));
    // Team ids are unsigned but are passed as std::int32_t; the cast back restores the value
    // balance_bots started from.
    return team != nullptr && team->id == static_cast<std::uint32_t>(team_id);
}

// Looks in the player map alone and does not test the entry's kind. The pointer refers into that
// map, so it must not be used once the entry is removed.
const MatchPlayer* live_bot(const ServerState& state, PlayerId id) {
    const auto found = state.players.find(id);
    return found == state.players.end() ? nullptr : &found->second;
}

// Slots in the order bots are added: 0, h, 1, h + 1, ... alternating between
// the two halves; with an odd roster the last slot is never reached.
std::uint32_t add_order_slot(std::uint32_t k, std::uint32_t h) {
    // With six slots h is 3, and k = 0 to 5 gives 0, 3, 1, 4, 2, 5.
    return k / 2 + (k % 2 == 1 ? h : 0);
}

// h - 1, 2h - 1, h - 2, 2h - 2, ...: the ends of the two halves first.
std::optional<std::uint32_t> drop_order_slot(std::uint32_t k, std::uint32_t h) {
    const std::uint32_t j = k / 2;
    const std::uint32_t b = k % 2 == 1 ? 2 * h : h;
    // j must stay below b or the unsigned subtraction would wrap. With h = 3 the slots come as 2,
    // 5, 1, 4, 0, 3. A roster of three has h = 1, where k = 2 gives j = 1 and b = 1, so no slot.
    if (j < b) {
        return b - 1 - j;
    }
    return std::nullopt;
}

}  // namespace

std::vector<BotSlot> default_bot_slots(std::size_t n) {
    std::vector<BotSlot> slots;
    // The minimum keeps the row inside the table: n = 12 yields ten slots, n = 0 none.
    for (std::size_t row = 0; row < std::min(n, kBuiltinBots.size()); ++row) {
        slots.push_back(new_bot_slot(kBuiltinBots[row].tank, kBuiltinBots[row].name,
                                     row < 3 ? "GreenTeam" : "BlueTeam"));
    }
    return slots;
}

void set_default_bot_roster(ServerState& state) {
    state.bot_roster = default_bot_slots(kDefaultRosterRows);
}

void reload_bot_roster(ServerState& state, HostHooks& host) {
    state.bot_roster = host.bot_slots();
}

std::string bot_display_name(std::string_view name) {
    std::string shown = "\x10\x0c";
    shown += name;
    shown += '\x11';
    return shown;
}

PlayerId create_bots(ServerState& state, HostHooks& host, std::uint32_t slot) {
    const std::uint32_t roster_size = static_cast<std::uint32_t>(state.bot_roster.size());
    const BotSlot texts = slot < roster_size ? state.bot_roster[slot] : BotSlot{};

    const GameplayData& data = host.game_data();
    // An unknown tank name does not keep the bot from joining: bot_def stays empty, and
    // spawn_bot_tank later returns without making a tank.
    const DefIndex tank_def = data.tanks.find(texts.tank);
    std::optional<std::string> ai_name;
    if (tank_def) {
        if (const DefIndex ai = data.tanks.entries[*tank_def].ai) {
            ai_name = data.tank_ais.entries[*ai].name;
        }
    }

    const PlayerId id = state.next_id++;
    MatchPlayer bot;
    bot.id = id;
    bot.kind = ConnectionKind::bot;
    bot.score = 0.0;
    bot.score_total = 0.0;
    if (!texts.name.empty()) {
        bot.plain_name = texts.name;
    }
    bot.bot_ai = ai_name;
    bot.bot_slot = slot;
    bot.bot_def = tank_def;
    bot.team = kNoTeam;
    state.players.insert_or_assign(id, std::move(bot));
    if (state.bot_ids) {
        state.bot_ids->push_back(id);
    }
    publish_match_lists(state, host);

    std::uint8_t team = kNoTeam;
    if (state.teams) {
        team = team_index_of(state, texts.team);
        if (team == kNoTeam) {
            team = slot >= roster_size / 2 ? kGreenTeam : kBlueTeam;
        }
        if (Team* entry = team_with_index(state, team)) {
            if (std::find(entry->members.begin(), entry->members.end(), id) ==
                entry->members.end()) {
                entry->members.push_back(id);
            }
        }
    }
    // `bot` was moved from, so the remaining fields are set on the entry in the map. This comes
    // before the join message, which is built from that map.
    MatchPlayer& stored = state.players.at(id);
    stored.team = team;
    stored.named = true;
    // The colour bytes go into the shown name alone; plain_name keeps the bare text, which
    // spawn_bot_tank puts on the tank.
    stored.name = bot_display_name(stored.plain_name.value_or(""));

    broadcast_message(state, host, client_join_message(state.players, id),
                      MessageText::tagged("\x02%1 joined the game."));
    ++state.player_count;
    return id;
}

void drop_bot(ServerState& state, HostHooks& host, PlayerId id) {
    const auto found = state.players.find(id);
    if (found != state.players.end()) {
        const MatchPlayer& bot = found->second;
        // A stored tank id can outlast its object, so the tank is removed only while it has an
        // owner record and the host still knows it.
        if (bot.tank && state.object_owners.contains(*bot.tank) && host.object_exists(*bot.tank)) {
            const ObjectId tank = *bot.tank;
            host.remove_object(tank);
            state.object_owners.erase(tank);
            if (state.bot_tanks) {
                std::erase(*state.bot_tanks, tank);
            }
        }
        if (bot.team != kNoTeam) {
            if (Team* team = team_with_index(state, bot.team)) {
                std::erase(team->members, id);
            }
        }
    }
    // The message takes the name from the player's entry, so it is built and sent before
    // remove_player.
    MsgClientDrop drop;
    if (found != state.players.end() && found->second.name) {
        drop.name = MessageText::tagged(*found->second.name);
    }
    drop.client_id = std::to_string(id);
    broadcast_message(state, host, drop, MessageText::tagged("\x02%1 has left the game."));
    remove_player(state, host, id);
    --state.player_count;
}

void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId id) {
    if (!state.bot_tanks) {
        return;
    }
    const auto found = state.players.find(id);
    if (found == state.players.end()) {
        platform::panic("spawn_bot_tank: no player " + std::to_string(id));
    }
    const std::optional<std::uint16_t> tank_def = found->second.bot_def;
    if (!tank_def) {
        return;
    }
    const std::optional<ObjectId> tank = host.spawn_tank(*tank_def, kOwnerPlayer, id);
    if (!tank) {
        return;
    }
    state.object_owners[*tank] = ObjectOwner{kOwnerPlayer, id};
    // The host may have changed the map under the call; look the bot up anew.
    MatchPlayer& bot = state.players.at(id);
    bot.tank = *tank;
    state.bot_tanks->push_back(*tank);

    const Team* team = bot.team != kNoTeam ? team_with_index(state, bot.team) : nullptr;
    const std::string team_name = team != nullptr ? team->colour : std::string();
    const std::string name = bot.plain_name.value_or("");

    // Without a team the spawn point is picked for an empty team name, and the tank is given no
    // team further down.
    host.set_object_transform(*tank, pick_spawn_point(state, host, team_name));
    host.set_object_secondary_def(*tank, host.game_data().tanks.entries[*tank_def].ai);
    host.set_tank_name(*tank, name);
    if (team != nullptr) {
        host.set_tank_team(*tank, team_name);
    }
}

void adjust_bots_for_humans(ServerState& state, HostHooks& host, bool per_team,
                            std::int32_t team_id) {
    const std::uint32_t roster_size = static_cast<std::uint32_t>(state.bot_roster.size());
    const std::uint32_t h = roster_size / 2;

    // One flag per roster slot, set from the slot stored in the bots. A bot created for a slot
    // past the roster is left out, which keeps the index in range.
    std::vector<bool> used(roster_size, false);
    if (state.bot_ids) {
        for (const PlayerId id : *state.bot_ids) {
            const MatchPlayer* bot = live_bot(state, id);
            if (bot != nullptr && bot->bot_slot && *bot->bot_slot < roster_size) {
                used[*bot->bot_slot] = true;
            }
        }
    }

    const GameplayData& data = host.game_data();
    auto in_team = [&](const BotSlot& slot) {
        return !per_team || slot_in_team(state, slot, team_id);
    };
    double slots = 0.0;
    double used_slots = 0.0;
    for (std::uint32_t s = 0; s < roster_size; ++s) {
        const BotSlot& slot = state.bot_roster[s];
        // A slot whose tank kind is unknown counts neither as available nor as used.
        if (data.tanks.find(slot.tank) && in_team(slot)) {
            slots += 1.0;
            if (used[s]) {
                used_slots += 1.0;
            }
        }
    }

    double humans = 0.0;
    if (!per_team) {
        humans = static_cast<double>(state.client_ids.size());
    } else if (state.team_table) {
        for (const PlayerId id : state.client_ids) {
            const auto found = state.players.find(id);
            if (found == state.players.end() || found->second.team == kNoTeam) {
                continue;
            }
            const Team* team = team_with_index(state, found->second.team);
            if (team != nullptr && team->id == static_cast<std::uint32_t>(team_id)) {
                humans += 1.0;
            }
        }
    }

    // The balance point is slots = used_slots + humans - 1, as the first human costs no bot. With
    // 6 slots, 6 bots and 2 humans, 6 < 7 drops one; at 5 bots 6 < 6 fails and nothing more
    // happens.
    if (humans > 1.0 && used_slots > 0.0 && slots < used_slots + humans - 1.0) {
        for (std::uint32_t k = 0; k < roster_size; ++k) {
            const std::optional<std::uint32_t> s = drop_order_slot(k, h);
            if (!s || !used[*s] || !in_team(state.bot_roster[*s])) {
                continue;
            }
            // bot_ids has a value here, because a slot is marked used only from that list.
            for (const PlayerId id : *state.bot_ids) {
                const MatchPlayer* bot = live_bot(state, id);
                if (bot != nullptr && bot->bot_slot == *s) {
                    host.console_print("Dropping bot because human player joined");
                    drop_bot(state, host, id);
                    return;
                }
            }
            return;
        }
    } else if (used_slots < slots && slots > used_slots + humans - 1.0) {
        // When the second human leaves, 5 bots and 1 human give 6 > 5 and a slot is filled. With
        // no humans the sum is lower still, and used_slots < slots is what stops at a full roster.
        for (std::uint32_t k = 0; k < roster_size; ++k) {
            const std::uint32_t s = add_order_slot(k, h);
            if (used[s] || !in_team(state.bot_roster[s])) {
                continue;
            }
            host.console_print("Adding bot because human player left");
            const PlayerId id = create_bots(state, host, s);
            spawn_bot_tank(state, host, id);
            return;
        }
    }
}

void balance_bots(ServerState& state, HostHooks& host) {
    if (!state.teams) {
        adjust_bots_for_humans(state, host, false, 0);
        return;
    }
    if (!state.team_table) {
        return;
    }
    // Teams are balanced separately, so one call can change up to one bot in each of them.
    for (const std::uint32_t id : team_ids(state)) {
        adjust_bots_for_humans(state, host, true, static_cast<std::int32_t>(id));
    }
}

}  // namespace kr::gameplay
