#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/server_state.h"

// The match's bot roster and its bots: roster slots become bot players, a bot
// gets a tank at a spawn point, and the number of bots follows the number of
// humans (one human plays the full roster, each further human replaces one
// bot). A bot's tank kind is kept in `bot_def`, its AI name in `bot_ai`.
namespace kr::gameplay {

struct HostHooks;

struct BuiltinBot {
    const char* tank;
    const char* name;
};

// The fixed table the default roster and Quick Play draw from.
extern const std::array<BuiltinBot, 10> kBuiltinBots;

// A slot for each of the first n rows of the built-in table (at most all
// ten): "GreenTeam" for rows 0 to 2, "BlueTeam" from row 3 on.
std::vector<BotSlot> default_bot_slots(std::size_t n);

// Rows 0 to 5 of the built-in table.
void set_default_bot_roster(ServerState& state);
// The roster the host builds from its bot settings.
void reload_bot_roster(ServerState& state, HostHooks& host);

// The shown name of a bot: its name inside the client's colour bytes.
std::string bot_display_name(std::string_view name);

// Adds one bot player for the roster slot (empty texts past the roster) and
// announces it; returns its id.
PlayerId create_bots(ServerState& state, HostHooks& host, std::uint32_t slot);
// Removes the bot, its tank and its team membership, and announces it.
void drop_bot(ServerState& state, HostHooks& host, PlayerId id);
// Gives an existing bot a tank at a spawn point of its team; nothing without
// a round's tank list, without a known tank kind, or when the host makes no
// tank.
void spawn_bot_tank(ServerState& state, HostHooks& host, PlayerId id);

// Adds or drops at most one bot so the bots follow the humans; with per_team
// only the slots and humans of the team whose id is team_id count.
void adjust_bots_for_humans(ServerState& state, HostHooks& host, bool per_team,
                            std::int32_t team_id);
// Once without teams, once per team of the team table otherwise.
void balance_bots(ServerState& state, HostHooks& host);

}  // namespace kr::gameplay
