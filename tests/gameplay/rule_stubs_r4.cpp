// Stand-ins for rule operations that other rule files define, so that the bot
// and power-up rules can be tested on their own. Each does the least its
// caller observes: messages go out through the host as the real ones send
// them, so the call log shows where they were made.
#include <cstdio>
#include <string>
#include <vector>

#include "game/random.h"
#include "gameplay/host_hooks.h"
#include "gameplay/join_leave.h"
#include "gameplay/respawn.h"
#include "gameplay/score_notice.h"
#include "gameplay/script_values.h"
#include "gameplay/server_messages.h"

namespace kr::gameplay {

// The fallback to the unprefixed group happens only when the prefixed lookup returns nullopt. A
// prefixed group that exists but is empty does not fall back; it ends at the fixed transform
// below.
std::string pick_spawn_point(ServerState& state, HostHooks& host, std::string_view prefix) {
    std::optional<std::vector<GroupMember>> members =
        host.mission_group_members(std::string(prefix) + "PlayerDropPoints");
    if (!members) {
        members = host.mission_group_members("PlayerDropPoints");
    }
    if (!members || members->empty()) {
        return "0 0 300 1 0 0 0";
    }
    // Reached only with at least one member, so size() - 1 cannot wrap. It is the highest valid
    // index, which is what the draw takes as its bound.
    const auto last = static_cast<std::int32_t>(members->size() - 1);
    const std::size_t i = game::gameplay_random(state.random_seed, last);
    if (const std::string* point = std::get_if<std::string>(&(*members)[i])) {
        return *point;
    }
    // A nested group costs a second draw from the same seed, so the mix of plain and nested
    // members affects later random results in a test.
    const NestedGroup& nested = std::get<NestedGroup>((*members)[i]);
    if (nested.transforms.empty()) {
        return {};
    }
    const auto bound = static_cast<std::int32_t>(nested.transforms.size() - 1);
    return nested.transforms[game::gameplay_random(state.random_seed, bound)];
}

void award_extra_lives(ServerState&, HostHooks& host, std::optional<PlayerId> target,
                       double old_score, double new_score) {
    // A missing target is logged as "none". The scores go through std::to_string, not
    // format_script_number, so an expected log line must use that format.
    host.console_print("award_extra_lives " + (target ? std::to_string(*target) : "none") + " " +
                       std::to_string(old_score) + " " + std::to_string(new_score));
}

ScriptedMessageKind client_join_message(const std::map<PlayerId, MatchPlayer>& players,
                                        PlayerId id) {
    MsgClientJoin join;
    // players.at throws std::out_of_range for an unknown id, while a known player without a name
    // joins with an empty tagged text.
    join.name = MessageText::tagged(players.at(id).name.value_or(""));
    join.client_id = std::to_string(id);
    return join;
}

void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& text) {
    const GameMessage message = ServerMessage{text, kind};
    // Sends follow the order of client_ids, and an id listed twice gets the message twice.
    for (const PlayerId id : state.client_ids) {
        host.send_to_player(kTargetPlayer, id, message);
    }
}

void send_goal_message(ServerState& state, HostHooks& host, std::string_view text,
                       std::string_view time, std::string_view lines) {
    // The final true selects the lower-case "bottomPrint" spelling of the tag;
    // center_print_to_player passes false and so gets "CenterPrint".
    const GameMessage message = BottomPrint{MessageText::plain(std::string(text)),
                                            std::string(time), std::string(lines), true};
    for (const PlayerId id : state.client_ids) {
        host.send_to_player(kTargetPlayer, id, message);
    }
}

void center_print_to_player(HostHooks& host, std::optional<PlayerId> target,
                            const MessageText& text, std::string_view time,
                            std::string_view lines) {
    if (target) {
        host.send_to_player(kTargetPlayer, *target,
                            CenterPrint{text, std::string(time), std::string(lines), false});
    }
}

void play_pickup_sound(ServerState& state, HostHooks& host, std::uint16_t sound,
                       std::string_view position) {
    for (const PlayerId id : state.client_ids) {
        const auto found = state.players.find(id);
        // A listed id may have no player record, so the lookup is checked before the kind is read.
        // Scoreless connections hear nothing.
        if (found != state.players.end() && found->second.kind != ConnectionKind::scoreless) {
            host.play_sound_at(id, sound, position);
        }
    }
}

void score_notice(ServerState&, HostHooks& host, std::optional<PlayerId> player, double delta,
                  double team_delta) {
    host.console_print("score_notice " + (player ? std::to_string(*player) : "none") + " " +
                       std::to_string(delta) + " " + std::to_string(team_delta));
}

std::string format_script_number(double value) {
    char text[64];
    // Trailing zeros stay, so 1.5 becomes "1.500". snprintf cuts a longer result to 63 characters
    // instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace kr::gameplay
