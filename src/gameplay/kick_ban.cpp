#include "gameplay/kick_ban.h"

#include <string>

#include "gameplay/broadcast.h"
#include "gameplay/join_leave.h"
#include "gameplay/messages.h"

namespace kr::gameplay {

void admin_kick_player(ServerState& state, HostHooks& host, PlayerId player) {
    kick_or_ban_player(state, host, player, "\x03The Admin has kicked %1.",
                       SettingKey::kick_ban_time, "You have been kicked from this server");
}

void admin_ban_player(ServerState& state, HostHooks& host, PlayerId player) {
    kick_or_ban_player(state, host, player, "\x03The Admin has banned %1.", SettingKey::ban_time,
                       "You have been banned from this server");
}

void kick_or_ban_player(ServerState& state, HostHooks& host, PlayerId player,
                        std::string_view notice, SettingKey ban_time, std::string_view reason) {
    const auto found = state.players.find(player);
    const MatchPlayer* record = found == state.players.end() ? nullptr : &found->second;
    const MessageText name =
        record != nullptr && record->name ? MessageText::tagged(*record->name) : MessageText{};
    const std::string ban_key = record != nullptr ? record->ban_key : std::string();
    const bool human = record != nullptr && (record->kind == ConnectionKind::local_client ||
                                             record->kind == ConnectionKind::remote_client);
    // The player, still connected, hears the notice too.
    broadcast_message(state, host, MsgAdminForce{name}, MessageText::tagged(std::string(notice)));
    const std::string address = host.player_address(player);
    // A bot has no address and the player at this machine only "local": an
    // entry for either would match nobody, or every later local join.
    if (!address.empty() && address != kLocalAddress) {
        host.ban_player(ban_key, address, host.get_setting(ban_time));
    }
    if (human) {
        drop_client(state, host, player);
        host.drop_player(player, reason);
    } else {
        // A bot leaves no tank behind to fight on without it.
        clear_player_tank(state, host, player);
    }
    remove_player(state, host, player);
}

}  // namespace kr::gameplay
