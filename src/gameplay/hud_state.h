#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/messages.h"

// What the client's head-up display shows during a match, as the server's HUD
// commands set it: the countdown clock, the seven score digits, the lives
// icons with their number and the solo campaign's brains counter. The game
// view reads these records every frame.
namespace kr::gameplay {

struct HudState {
    // One decimal digit each, cell 0 the most significant.
    std::array<std::string, 7> score_digits;
    std::string brains_max;
    std::string brains_text = "0 / 0";
    bool lives_number_shown = true;
    std::string lives_text = "X 5";
    std::array<bool, 4> lives_icons = {true, true, true, true};
    bool score_visible = true;
    bool lives_visible = true;
    bool brains_visible = false;
};

struct ClockState {
    // Seconds, as the last clockSetTime sent them.
    std::string set_text;
    // While not empty the view shows the clock only while the seconds left
    // are at most this value (a negative value leaves `visible` alone).
    std::string show_text;
    // What the view drew last; it ticks whenever the drawn value changes.
    std::optional<std::int32_t> last_shown;
    // The HUD clock's time in ms at which `set_text` arrived: the host time,
    // or for a player joined to another machine the server's steps it has seen.
    std::uint64_t time_set = 0;
    // The countdown: drawn, and ticking as its seconds change.
    bool visible = false;
    // A timed round's time left is known: the view draws it all round long,
    // silently outside the countdown.
    bool shows_time_left = false;
};

HudState new_hud_state();

void set_clock_time(ClockState& clock, std::string_view value, std::uint64_t now);
// Whole seconds left, rounded up, never below 0; a clock set later than now
// has counted down nothing yet.
std::int32_t clock_seconds_left(const ClockState& clock, std::uint64_t now);

// The seven digits joined; none until the first score arrives.
std::optional<std::string> score_text(const HudState& hud);
void set_score(HudState& hud, std::string_view value);
void set_lives(HudState& hud, std::string_view value);
void set_brains_count(HudState& hud, std::string_view value);
// A non-zero number, or "true" in any ASCII case with nothing around it.
bool parse_hud_flag(std::string_view value);

// One HUD command of the server applied at host time now. The sound and the
// two solo endings are the engine's and change nothing here.
void apply_hud_command(HudState& hud, ClockState& clock, const HudCommand& command,
                       std::uint64_t now);

}  // namespace kr::gameplay
