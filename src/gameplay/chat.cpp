/*
 * Sends a player's chat line to the clients, one message per receiver, and refuses lines from a
 * player who sends too many. Both relay functions first run check_chat_flood, which counts the
 * line or gags the sender, so a caller must not run that check a second time for the same line.
 * The count and the gag live in the player's record in ServerState, and the timed events filed for
 * them fall due ten seconds later.
 */
#include "gameplay/chat.h"

#include <cstdint>
#include <string>

#include "gameplay/host_hooks.h"
#include "gameplay/match_helpers.h"
#include "gameplay/message_builders.h"
#include "gameplay/script_forms.h"
#include "gameplay/script_text.h"
#include "gameplay/timed_event.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

// A ChatMessage's script form: sender, voice, pitch, format, then these many
// arguments at most.
constexpr std::size_t kChatMessageArgs = 14;

// The literal is split after \x04 because a hex escape takes in every hex digit that follows, and
// the F of FLOOD is one.
const MessageText kFloodNotice = MessageText::tagged(
    "\x04"
    "FLOOD PROTECTION:\x0f You must wait another %1 seconds.");

// The receivers are a copy: nothing a send does can reorder them.
void relay_to(HostHooks& host, PlayerId sender, const MessageText& format,
              const std::vector<MessageText>& args, const std::vector<PlayerId> receivers) {
    for (const PlayerId receiver : receivers) {
        build_chat_message(host, receiver, sender, format, args);
    }
}

}  // namespace

bool check_chat_flood(ServerState& state, HostHooks& host, PlayerId sender) {
    if (platform::parse_f32_text(host.get_setting(SettingKey::flood_protection_enabled)) != 1.0f) {
        return false;
    }
    const auto found = state.players.find(sender);
    if (found == state.players.end()) {
        return false;
    }
    MatchPlayer& player = found->second;
    const std::uint32_t now = host.now_ms();
    // Lines at 0, 1, 2 and 3 s bring the count to 4, so one at 4 s sets the gag and files its
    // Ungag for 14 s. Refused lines neither count nor file another event, so they do not lengthen
    // the gag.
    if (!player.gagged && player.chat_count >= kChatFloodLines) {
        player.gagged = true;
        player.gag_time_ms = now;
        schedule_timed_event(state, host, kChatFloodWindowMs,
                             encode_timed_event(TimedEventKind::Ungag, 0, sender));
    }
    if (player.gagged) {
        // Signed 64-bit arithmetic gives a negative rest, not a huge one, when the Ungag comes
        // late. The division drops the fraction: 6500 ms left reads as 6 seconds.
        const std::int64_t remaining = static_cast<std::int64_t>(player.gag_time_ms) +
                                       kChatFloodWindowMs - static_cast<std::int64_t>(now);
        host.send_to_player(
            kTargetPlayer, sender,
            build_server_message({MessageText{}, kFloodNotice,
                                  MessageText::plain(std::to_string(remaining / 1000))}));
        return true;
    }
    ++player.chat_count;
    schedule_timed_event(state, host, kChatFloodWindowMs,
                         encode_timed_event(TimedEventKind::ChatCountDown, 0, sender));
    return false;
}

bool relay_chat(ServerState& state, HostHooks& host, PlayerId sender, const MessageText& format,
                const std::vector<MessageText>& args) {
    // The empty format is tested first, so such a call neither counts towards the flood limit nor
    // draws a notice.
    if (format.text.empty() || check_chat_flood(state, host, sender)) {
        return false;
    }
    relay_to(host, sender, format, args, state.client_ids);
    return true;
}

bool relay_team_chat(ServerState& state, HostHooks& host, PlayerId sender,
                     const MessageText& format, const std::vector<MessageText>& args) {
    if (format.text.empty() || check_chat_flood(state, host, sender)) {
        return false;
    }
    const auto found = state.players.find(sender);
    const std::uint8_t team = found == state.players.end() ? kNoTeam : found->second.team;
    relay_to(host, sender, format, args, team_client_ids(state, state.client_ids, team));
    return true;
}

void build_chat_message(HostHooks& host, PlayerId receiver, PlayerId sender,
                        const MessageText& format, const std::vector<MessageText>& args) {
    std::vector<MessageText> form{MessageText::plain(std::to_string(sender)), MessageText{},
                                  MessageText{}, format};
    form.insert(form.end(), args.begin(), args.end());
    // The form has 14 entries in all, four of them taken by sender, voice, pitch and format. Two
    // arguments are padded with eight empty entries; of twelve, the last two are cut.
    form.resize(kChatMessageArgs);
    if (std::optional<GameMessage> message = script_to_message("ChatMessage", form)) {
        host.send_to_player(kTargetPlayer, receiver, *message);
    }
}

ServerMessage console_say(std::string_view type, std::string_view text,
                          const std::vector<std::string>& extra) {
    std::vector<MessageText> args{
        type.empty() ? MessageText{} : MessageText::tagged(std::string(type)),
        MessageText::tagged(std::string(text))};
    for (const std::string& arg : extra) {
        args.push_back(MessageText::plain(arg));
    }
    // build_server_message ends the thread on anything but a ServerMessage.
    return std::get<ServerMessage>(build_server_message(std::move(args)));
}

}  // namespace kr::gameplay
