/*
 * Carries out the commands a client sends: each kind in the variant has its own case, and a new
 * kind needs one here before the code compiles. Chat lines are cleaned, cut to the length setting,
 * relayed and then echoed to the console. Spawn requests and the AI switch work on the player's
 * record in ServerState and on the tank it names, which may be gone and is looked up with the host
 * first.
 */
#include "gameplay/client_commands.h"

#include <string>
#include <vector>

#include "gameplay/chat.h"
#include "gameplay/chat_wrap.h"
#include "gameplay/host_hooks.h"
#include "gameplay/mission_phases.h"
#include "gameplay/script_text.h"
#include "gameplay/spawn_points.h"
#include "gameplay/vote.h"
#include "platform/decimal_text.h"
#include "platform/overload.h"

namespace kr::gameplay {

void handle_client_command(ServerState& state, HostHooks& host, PlayerId player,
                           const ClientCommand& command) {
    std::visit(
        Overload{
            [&](const MissionStartPhaseAck& c) {
                handle_phase_ack(state, host, player, c.phase, c.mission_counter);
            },
            [&](const SpawnPlayer&) { handle_spawn_request(state, host, player); },
            [&](const MessageSent& c) { handle_chat_command(state, host, player, c.text, false); },
            [&](const TeamMessageSent& c) {
                handle_chat_command(state, host, player, c.text, true);
            },
            [&](const ObjectCommand& c) {
                // The camera, selection and tank-cycling commands are the
                // client's own; the server ignores them.
                if (c.kind == ObjectCommandKind::TogglePlayerAI) {
                    toggle_player_ai(state, host, player);
                }
            },
            [&](const CallVote& c) { call_vote(state, host, player, c.mission); },
            [&](const CastVote& c) { cast_vote(state, host, player, c.yes); },
            [&](const MapListRequest&) { handle_map_list_request(state, host, player); },
        },
        command);
}

std::string chat_line_within_limit(HostHooks& host, std::string_view text) {
    const auto limit = static_cast<float>(
        platform::parse_number_lenient(host.get_setting(SettingKey::max_chat_len)));
    std::string line(text);
    // The floating-point reading decides whether to cut, the integer reading how much to keep: at
    // a limit of 100, a line of 130 characters keeps 100. A negative setting gives an empty line,
    // because the cast to size_t would turn it into a huge count.
    if (static_cast<float>(count_chars(line)) >= limit) {
        const std::int32_t keep = parse_int_text(host.get_setting(SettingKey::max_chat_len));
        line = keep < 0 ? std::string() : take_chars(line, static_cast<std::size_t>(keep));
    }
    return line;
}

void handle_chat_command(ServerState& state, HostHooks& host, PlayerId player,
                         std::string_view text, bool team) {
    // Only the colour codes the message area draws survive; any other control
    // character of a player's line (a tag marker, a line break) would reach
    // the other players' screens raw. Dropped before the cut, so the limit
    // counts what is shown.
    std::string line =
        chat_line_within_limit(host, strip_control_chars_except(text, kMessageColourChars));
    MessageText sender;
    const auto found = state.players.find(player);
    if (found != state.players.end() && found->second.name) {
        sender = MessageText::tagged(*found->second.name);
    }
    // The format is not empty even when the line is, so an empty line is still relayed and counts
    // for the flood check.
    const MessageText format = MessageText::tagged(team ? "\x04%1: %2" : "\x05%1: %2");
    const std::vector<MessageText> args{sender, MessageText::plain(line)};
    const bool relayed = team ? relay_team_chat(state, host, player, format, args)
                              : relay_chat(state, host, player, format, args);
    // The server's operator reads the players' chat in the console.
    if (relayed) {
        // A line the flood check refused is not printed. No exceptions are passed here, so the
        // colour codes go as well.
        host.console_print(std::string(team ? "Team chat " : "Chat ") +
                           strip_control_chars_except(sender.text, {}) + ": " +
                           strip_control_chars_except(line, {}));
    }
}

void handle_spawn_request(ServerState& state, HostHooks& host, PlayerId player) {
    const auto found = state.players.find(player);
    // In the campaign a player with no record, no score keeping or no lives left gets the
    // game-over command instead of a tank; an absent life count reads as 0.
    if (flag_set(state.solo_campaign)) {
        if (found == state.players.end() || !keeps_scores(found->second) ||
            found->second.lives.value_or(0) == 0) {
            host.deliver_message(kTargetPlayer, player, HudCommand{HudKind::soloGameOver, ""});
            return;
        }
    }
    if (found == state.players.end() || !found->second.tank) {
        return;
    }
    const ObjectId tank = *found->second.tank;
    // Only a tank that still exists and is destroyed is replaced, so a repeated request does not
    // give a living player a new one.
    if (!host.object_exists(tank) || !host.tank_is_destroyed(tank)) {
        return;
    }
    // Cleared first, so that the record no longer names the wreck when respawn_player runs.
    found->second.tank.reset();
    respawn_player(state, host, player);
}

void toggle_player_ai(ServerState& state, HostHooks& host, PlayerId player) {
    if (host.is_release_build()) {
        return;
    }
    const auto found = state.players.find(player);
    if (found == state.players.end()) {
        return;
    }
    MatchPlayer& record = found->second;
    const bool was_driving = record.ai_driving;
    // The flag flips even when the player has no tank; the steps below need one.
    record.ai_driving = !was_driving;
    if (!record.tank || !host.object_exists(*record.tank)) {
        return;
    }
    const ObjectId tank = *record.tank;
    if (was_driving) {
        host.set_object_secondary_def(tank, std::nullopt);
        return;
    }
    const std::optional<std::uint16_t> def = host.object_def_index(tank);
    if (!def) {
        host.set_object_secondary_def(tank, std::nullopt);
        return;
    }
    const GameplayData& data = host.game_data();
    // The index is checked against the table before at(); an index outside it, like a tank entry
    // without an AI, sets the secondary definition to none.
    host.set_object_secondary_def(
        tank, *def < data.tanks.size() ? data.tanks.at(*def).ai : std::optional<std::uint16_t>());
}

}  // namespace kr::gameplay
