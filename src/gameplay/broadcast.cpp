/*
 * Delivers notices and sounds of the match rules to players through the host. Messages for the
 * whole match pass through send_to_clients, which walks client_ids and can leave out one id. A
 * center print goes straight to its target, and the pickup sound goes to the ids that
 * sound_client_ids derives from the same list.
 */
#include "gameplay/broadcast.h"

#include <string>

#include "gameplay/host_hooks.h"
#include "gameplay/match_helpers.h"
#include "gameplay/message_builders.h"

namespace kr::gameplay {

namespace {

void send_to_clients(const ServerState& state, HostHooks& host, std::optional<PlayerId> skip,
                     const GameMessage& message) {
    // The list is walked in place, so send_to_player must not change client_ids during the loop.
    for (PlayerId id : state.client_ids) {
        if (skip && id == *skip) {
            continue;
        }
        host.send_to_player(kTargetPlayer, id, message);
    }
}

}  // namespace

void broadcast_message(ServerState& state, HostHooks& host, const ScriptedMessageKind& kind,
                       const MessageText& message) {
    send_to_clients(state, host, std::nullopt, build_scripted_message(kind, message));
}

void broadcast_message_except(ServerState& state, HostHooks& host, PlayerId skip,
                              const ScriptedMessageKind& kind, const MessageText& message) {
    send_to_clients(state, host, skip, build_scripted_message(kind, message));
}

void center_print_to_player(HostHooks& host, std::optional<PlayerId> target,
                            const MessageText& text, std::string_view time,
                            std::string_view lines) {
    if (!target) {
        return;
    }
    // The target is not checked against client_ids. `time` goes out as the text it came in, while
    // the line count is clamped.
    host.send_to_player(kTargetPlayer, *target,
                        CenterPrint{text, std::string(time), clamp_print_lines(lines), false});
}

void send_goal_message(ServerState& state, HostHooks& host, const MessageText& text,
                       std::string_view time, std::string_view lines) {
    // The goal notice goes in the print's alternate wire form.
    send_to_clients(state, host, std::nullopt,
                    BottomPrint{text, std::string(time), clamp_print_lines(lines), true});
}

void play_pickup_sound(ServerState& state, HostHooks& host, std::uint16_t sound,
                       std::string_view position) {
    for (const PlayerId id : sound_client_ids(state, state.client_ids)) {
        host.play_sound_at(id, sound, position);
    }
}

}  // namespace kr::gameplay
