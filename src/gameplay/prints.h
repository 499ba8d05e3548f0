#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts the server puts in the middle or at the bottom of the screen for
// a while, the team line shown once when play starts, and the running map
// vote as the client keeps them.
namespace kr::gameplay {

enum class PrintWhich { Center, Bottom };

struct PrintSlot {
    // A hide timer was filed for the text, under this sequence number.
    bool has_timer = false;
    std::uint64_t timer_seq = 0;
    std::string text;
    bool visible = false;
};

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

// The prints' part of the client's play record.
struct ClientPrints {
    PrintSlot center_print;
    PrintSlot bottom_print;
    // The pending team line; empty when there is none.
    std::string team_text;
    std::optional<VoteState> vote_state;
};

// The client's timer queue as the prints use it: each call files the named
// action at now + delay and returns its sequence number; a cancelled number
// that already ran, or was never filed, is ignored.
struct PrintTimers {
    virtual ~PrintTimers() = default;
    // HideCenterPrint or HideBottomPrint.
    virtual std::uint64_t file_hide_print(PrintWhich which, std::uint64_t now,
                                          std::uint32_t delay_ms) = 0;
    // ShowTeamLine with the text.
    virtual std::uint64_t file_team_line(std::string text, std::uint64_t now,
                                         std::uint32_t delay_ms) = 0;
    virtual void cancel_timer(std::uint64_t seq) = 0;
};

// Shows the text in the slot, replacing any earlier one, and hides it after
// `time` seconds (a lenient number; 0, negative or not a number shows it
// until it is replaced or hidden).
void show_print(ClientPrints& prints, PrintTimers& timers, PrintWhich which, std::string text,
                std::string_view time, std::uint64_t now);
// A CenterPrint; the message's line count is not used.
void show_center_print(ClientPrints& prints, PrintTimers& timers, std::string message,
                       std::string_view time, std::string_view lines, std::uint64_t now);
// A BottomPrint, centred; the message's line count is not used.
void show_bottom_print(ClientPrints& prints, PrintTimers& timers, std::string_view message,
                       std::string_view time, std::string_view lines, std::uint64_t now);
// Cancels the slot's hide timer; the text stays but is not drawn.
void hide_print(ClientPrints& prints, PrintTimers& timers, PrintWhich which);
// A HideCenterPrint or HideBottomPrint timer ran.
void print_timer_ran(ClientPrints& prints, PrintWhich which);
// A ShowTeamLine timer ran at `due`: the line as a centred bottom print for
// four seconds.
void show_team_line(ClientPrints& prints, PrintTimers& timers, std::string_view text,
                    std::uint64_t due);

// The team line of a join message (both texts already detagged); none in
// the solo campaign or for a join text of 3 characters or fewer.
void set_team_text(ClientPrints& prints, std::string_view join_text, std::string_view team,
                   bool solo);
// Play starts: a pending team line shows once, 10 ms later. The caller sets
// the HUD's score and lives visibility to `solo` beside this.
void start_play_hud(ClientPrints& prints, PrintTimers& timers, std::uint64_t now);

// A VoteStatus: an empty mission means no vote runs.
void set_vote_status(ClientPrints& prints, std::string_view mission, std::uint32_t yes_votes,
                     std::uint32_t no_votes, std::uint32_t voters, std::uint32_t seconds_left,
                     std::optional<bool> own_vote, std::uint64_t now);

// The player left the game: no vote, both prints hidden. The caller also
// clears `lagging`, the player list and the map list; message lines, timers,
// the clock and the HUD state stay.
void clear_client_prints(ClientPrints& prints, PrintTimers& timers);

}  // namespace kr::gameplay
