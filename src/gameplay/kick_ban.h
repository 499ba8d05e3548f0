#pragma once

#include <string_view>

#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"

// The operator's kick and ban: everybody is told, the player's address is
// banned for the time in the setting, and a connected player is dropped.
namespace kr::gameplay {

// The console's kick: notice "The Admin has kicked %1.", ban for
// server.kick_ban_time.
void admin_kick_player(ServerState& state, HostHooks& host, PlayerId player);
// The console's ban: notice "The Admin has banned %1.", ban for server.ban_time.
void admin_ban_player(ServerState& state, HostHooks& host, PlayerId player);
// Both in one: tells everybody the notice, bans the player's address for the
// time in the setting and drops the connection with the reason.
void kick_or_ban_player(ServerState& state, HostHooks& host, PlayerId player,
                        std::string_view notice, SettingKey ban_time, std::string_view reason);

}  // namespace kr::gameplay
