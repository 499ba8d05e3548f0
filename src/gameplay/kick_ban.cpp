#include "gameplay/kick_ban.h"

namespace kr::gameplay {

void admin_kick_player(ServerState& state, HostHooks& host, PlayerId player) {
    kick_or_ban_player(state, host, player, "\x03The Admin has kicked %1.",
                       SettingKey::kick_ban_time, "You have been kicked from this server");
}

void admin_ban_player(ServerState& state, HostHooks& host, PlayerId player) {
    kick_or_ban_player(state, host, player, "\x03The Admin has banned %1.", SettingKey::ban_time,
                       "You have been banned from this server");
}

// The removal itself comes with the kick and ban work.
void kick_or_ban_player(ServerState&, HostHooks&, PlayerId, std::string_view, SettingKey,
                        std::string_view) {}

}  // namespace kr::gameplay
