#include "gameplay/prints.h"

#include <cmath>
#include <limits>

#include "game/fmt.h"
#include "gameplay/script_text.h"
#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

constexpr std::string_view kCentred = "<just:center>";
constexpr std::uint32_t kTeamLineDelayMs = 10;

PrintSlot& slot_of(ClientPrints& prints, PrintWhich which) {
    return which == PrintWhich::Center ? prints.center_print : prints.bottom_print;
}

// Seconds to whole milliseconds, to nearest; a time past the timer range
// waits as long as a timer can.
std::uint32_t print_delay_ms(float secs) {
    const double ms = static_cast<double>(secs) * 1000.0;
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    if (ms >= kMax) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(std::llround(ms));
}

}  // namespace

void show_print(ClientPrints& prints, PrintTimers& timers, PrintWhich which, std::string text,
                std::string_view time, std::uint64_t now) {
    PrintSlot& slot = slot_of(prints, which);
    if (slot.visible && slot.has_timer) {
        timers.cancel_timer(slot.timer_seq);
    }
    const float secs = game::parse_f32_text(time);
    std::optional<std::uint64_t> seq;
    if (secs > 0.0f) {
        seq = timers.file_hide_print(which, now, print_delay_ms(secs));
    }
    slot.text = std::move(text);
    slot.visible = true;
    if (seq) {
        slot.has_timer = true;
        slot.timer_seq = *seq;
    }
}

void show_center_print(ClientPrints& prints, PrintTimers& timers, std::string message,
                       std::string_view time, std::string_view /*lines*/, std::uint64_t now) {
    show_print(prints, timers, PrintWhich::Center, std::move(message), time, now);
}

void show_bottom_print(ClientPrints& prints, PrintTimers& timers, std::string_view message,
                       std::string_view time, std::string_view /*lines*/, std::uint64_t now) {
    show_print(prints, timers, PrintWhich::Bottom, std::string(kCentred) + std::string(message),
               time, now);
}

void hide_print(ClientPrints& prints, PrintTimers& timers, PrintWhich which) {
    PrintSlot& slot = slot_of(prints, which);
    if (slot.has_timer) {
        timers.cancel_timer(slot.timer_seq);
    }
    slot.visible = false;
    slot.has_timer = false;
}

void print_timer_ran(ClientPrints& prints, PrintWhich which) {
    PrintSlot& slot = slot_of(prints, which);
    slot.visible = false;
    slot.has_timer = false;
}

void show_team_line(ClientPrints& prints, PrintTimers& timers, std::string_view text,
                    std::uint64_t due) {
    show_print(prints, timers, PrintWhich::Bottom, std::string(kCentred) + std::string(text), "4",
               due);
}

void set_team_text(ClientPrints& prints, std::string_view join_text, std::string_view team,
                   bool solo) {
    prints.team_text.clear();
    if (solo || count_chars(join_text) <= 3) {
        return;
    }
    prints.team_text = std::string(join_text);
    if (equals_ignore_ascii_case(team, "BlueTeam")) {
        prints.team_text += "  You are on the BLUE team.";
    } else if (equals_ignore_ascii_case(team, "GreenTeam")) {
        prints.team_text += "  You are on the GREEN team.";
    }
}

void start_play_hud(ClientPrints& prints, PrintTimers& timers, std::uint64_t now) {
    if (count_chars(prints.team_text) >= 4) {
        timers.file_team_line(prints.team_text, now, kTeamLineDelayMs);
    }
    prints.team_text.clear();
}

void set_vote_status(ClientPrints& prints, std::string_view mission, std::uint32_t yes_votes,
                     std::uint32_t no_votes, std::uint32_t voters, std::uint32_t seconds_left,
                     std::optional<bool> own_vote, std::uint64_t now) {
    if (mission.empty()) {
        prints.vote_state.reset();
        return;
    }
    VoteState vote;
    vote.mission = std::string(mission);
    const std::uint64_t left_ms = static_cast<std::uint64_t>(seconds_left) * 1000u;
    constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
    vote.ends_at_ms = now > kLast - left_ms ? kLast : now + left_ms;
    vote.yes_votes = yes_votes;
    vote.no_votes = no_votes;
    vote.voters = voters;
    vote.own_vote = own_vote;
    prints.vote_state = std::move(vote);
}

void clear_client_prints(ClientPrints& prints, PrintTimers& timers) {
    prints.vote_state.reset();
    hide_print(prints, timers, PrintWhich::Center);
    hide_print(prints, timers, PrintWhich::Bottom);
}

}  // namespace kr::gameplay
