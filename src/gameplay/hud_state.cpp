/*
 * Turns the text values of HUD commands into the records the view draws. apply_hud_command picks a
 * setter by the command's kind, and each setter parses its text and overwrites the fields it owns.
 * The clock keeps only its text and arrival time, so the seconds left are worked out anew at each
 * query. The brains line uses the maximum stored at that moment, so brainsMax has to arrive before
 * the brainsCount it belongs to.
 */
#include "gameplay/hud_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gameplay/script_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

HudState new_hud_state() {
    return HudState{};
}

void set_clock_time(ClockState& clock, std::string_view value, std::uint64_t now) {
    clock.set_text = std::string(value);
    clock.time_set = now;
}

std::int32_t clock_seconds_left(const ClockState& clock, std::uint64_t now) {
    const double seconds = platform::parse_number_lenient(clock.set_text);
    // The times are unsigned, so subtracting a later set time would wrap to a huge elapsed value.
    const double elapsed = now > clock.time_set ? static_cast<double>(now - clock.time_set) : 0.0;
    // A clock of "90" set at 1000 and read at 2500 leaves 88.5 seconds, shown as 89.
    const double left = std::ceil(seconds - elapsed / 1000.0);
    // Not a number (an infinite clock less infinite time) shows as 0.
    if (!(left > 0.0)) {
        return 0;
    }
    // Converting a double beyond the int32 range is undefined, so large values stop at the maximum
    // first.
    if (left >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(left);
}

std::optional<std::string> score_text(const HudState& hud) {
    std::string joined;
    for (const std::string& cell : hud.score_digits) {
        joined += cell;
    }
    // all_of is true for an empty string, so cells that were never set also count as blank.
    const bool blank =
        std::all_of(joined.begin(), joined.end(), [](char c) { return is_ascii_space(c); });
    if (blank) {
        return std::nullopt;
    }
    return joined;
}

void set_score(HudState& hud, std::string_view value) {
    // The digits come off an integer and a float side by side, as the
    // earlier game's script did it. A negative score takes the same steps
    // with its integer read as unsigned: the cells hold digits, never a sign.
    std::int32_t d = parse_int_text(value);
    float x = platform::parse_f32_text(value);
    // Fills the cells from the last to the first: 123 gives 3, then x is 12 and gives 2, then 1,
    // then zeros, for "0000123". Digits beyond the seventh are dropped.
    for (int i = 0; i < 7; ++i) {
        const std::uint32_t digit = static_cast<std::uint32_t>(d) % 10U;
        hud.score_digits[static_cast<std::size_t>(6 - i)] =
            std::string(1, static_cast<char>('0' + digit));
        x = static_cast<float>((static_cast<double>(x) - digit) / 10.0);
        // The cast is defined only within the int32 range, so an infinite, NaN or too large x
        // continues as 0.
        d = std::isfinite(x) && std::fabs(x) < 2147483648.0f ? static_cast<std::int32_t>(x) : 0;
    }
}

void set_lives(HudState& hud, std::string_view value) {
    const float x = platform::parse_f32_text(value);
    // Three lives light three icons and four light all four; from five on, one icon stands beside
    // the number. NaN fails the comparison and also lights one.
    const float shown = x < 5.0f ? x : 1.0f;
    for (std::size_t i = 0; i < hud.lives_icons.size(); ++i) {
        hud.lives_icons[i] = static_cast<float>(i) < shown;
    }
    hud.lives_number_shown = x > 4.0f;
    hud.lives_text = " X " + std::string(value);
}

void set_brains_count(HudState& hud, std::string_view value) {
    const double max = platform::parse_number_lenient(hud.brains_max);
    const float count = platform::parse_f32_text(value);
    std::string text;
    // Pads to two digits when the maximum has two: 7 of 12 reads "07 / 12", while 7 of 9 reads "7
    // / 9".
    if (max > 9.0 && count < 10.0f) {
        text = "0";
    }
    text += value;
    text += " / ";
    text += hud.brains_max;
    hud.brains_text = std::move(text);
}

bool parse_hud_flag(std::string_view value) {
    if (platform::parse_number_lenient(value) != 0.0) {
        return true;
    }
    return equals_ignore_ascii_case(value, "true");
}

void apply_hud_command(HudState& hud, ClockState& clock, const HudCommand& command,
                       std::uint64_t now) {
    const std::string& value = command.value;
    switch (command.kind) {
        case HudKind::clockShowTime:
            clock.show_text = value;
            break;
        case HudKind::clockSetTime:
            set_clock_time(clock, value, now);
            break;
        case HudKind::clockVisible:
            clock.visible = parse_hud_flag(value);
            break;
        case HudKind::brainsMax:
            // The displayed text is not rebuilt here; it changes with the next brainsCount.
            hud.brains_max = value;
            break;
        case HudKind::brainsCount:
            set_brains_count(hud, value);
            break;
        case HudKind::brainsVisible:
            hud.brains_visible = parse_hud_flag(value);
            break;
        case HudKind::score:
            set_score(hud, value);
            break;
        case HudKind::lives:
            set_lives(hud, value);
            break;
        case HudKind::sound:
        case HudKind::targetPracticeDone:
        case HudKind::soloGameOver:
            break;
    }
}

}  // namespace kr::gameplay
