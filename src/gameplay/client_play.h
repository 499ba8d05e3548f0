#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gameplay/chat_entry.h"
#include "gameplay/client_players.h"
#include "gameplay/hud_state.h"
#include "gameplay/messages.h"
#include "gameplay/move_input.h"

// The client's side of a match in one record owned by the engine's host: the
// prints, the message area, the HUD, the score board, the chat line, the vote
// and a queue of delayed actions run against the host clock. Everything here
// runs on the engine thread; times are host times in milliseconds.
namespace kr::gameplay {

struct PrintSlot {
    // A hide timer was filed for the text, under `timer_seq`.
    bool has_timer = false;
    std::uint64_t timer_seq = 0;
    std::string text;
    bool visible = false;
};

enum class PrintWhich : std::uint8_t { center = 0, bottom = 1 };

struct VoteState {
    std::string mission;
    // Host time at which the vote ends.
    std::uint64_t ends_at_ms = 0;
    std::uint32_t yes_votes = 0;
    std::uint32_t no_votes = 0;
    std::uint32_t voters = 0;
    // None before this player voted; true for yes.
    std::optional<bool> own_vote;
    bool operator==(const VoteState&) const = default;
};

// A line of the message area: shown for 8 s, faded out over 4 s, removed.
struct MessageLine {
    std::string text;
    // The opacity as a number text: "1.0" when added, then the fade value.
    std::string alpha_text;
    // False once the line has faded out.
    bool aging = true;
    std::uint32_t age_ms = 0;
    std::uint64_t seq = 0;
    // 1 for the newest line, 2 for the one before...; never renumbered.
    double slot = 0;
    // 190 - 20 x slot; the view draws the row (190 - y) / 20.
    double y = 0;
    bool is_chat = false;
};

struct AddLine {
    std::string text;
    bool is_chat = false;
};
struct RemoveLine {
    std::uint64_t seq = 0;
};
struct HideCenterPrint {};
struct HideBottomPrint {};
struct ShowTeamLine {
    std::string text;
};
using TimerAction =
    std::variant<AddLine, RemoveLine, HideCenterPrint, HideBottomPrint, ShowTeamLine>;

// Ordered by due time, then by the order of filing.
struct TimerKey {
    std::uint64_t due = 0;
    std::uint64_t seq = 0;
    auto operator<=>(const TimerKey&) const = default;
};

struct ClientPlay {
    PrintSlot center_print;
    PrintSlot bottom_print;
    // Oldest line first.
    std::vector<MessageLine> message_lines;
    std::uint64_t next_line_seq = 1;
    bool lines_visible = true;
    ClockState clock;
    HudState hud = new_hud_state();
    PlayerList player_list;
    FinalRows final_rows;
    ChatEntry chat;
    // The pending team line.
    std::string team_text;
    // The vote maps of the last map list.
    std::vector<MapListEntry> map_list;
    std::optional<VoteState> vote_state;
    // What the player's keys and mouse make of the next input command.
    MoveState move;
    std::map<TimerKey, TimerAction> timer_queue;
    // The last sequence number given out; the first timer gets 1.
    std::uint64_t next_timer_seq = 0;
    bool lagging = false;
};

// Files the action due at now + delay; returns its sequence number, which is
// never given out again.
std::uint64_t schedule_client_action(ClientPlay& client, std::uint64_t now, std::uint32_t delay,
                                     TimerAction action);
// Drops a still queued action; nothing when it has run already.
void cancel_client_action(ClientPlay& client, std::uint64_t seq);
// Runs every action due by now, earliest first and in filing order among
// equal times; an action filed by one that ran and already due runs too.
void run_client_timers(ClientPlay& client, std::uint64_t now);

std::uint64_t push_message_line(ClientPlay& client, std::string text, bool is_chat);
// Called once per drawn frame with its elapsed ms, or once per step with 32.
void age_message_lines(ClientPlay& client, std::uint32_t elapsed);
// Files each wrapped line of the text 100 ms after the one before, when the
// caller lets the message area take messages now.
void add_chat_lines(ClientPlay& client, std::string_view text, bool is_chat, bool show,
                    std::uint64_t now);

// Shows the text in the slot for the time text's seconds (0, negative or not
// a number: until replaced or hidden), replacing the slot's hide timer.
void show_print(ClientPlay& client, PrintWhich which, std::string_view text, std::string_view time,
                std::uint64_t now);
// Hides the slot and cancels its hide timer; the text stays.
void hide_print(ClientPlay& client, PrintWhich which);

}  // namespace kr::gameplay
