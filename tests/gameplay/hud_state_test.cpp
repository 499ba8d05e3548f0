/*
 * Pins how the text in HUD commands becomes what the player sees. A test feeds values to a fresh
 * HudState through the setters or apply_hud_command, then compares fields or score_text. The clock
 * is kept apart in ClockState as a text and the time it was set, so the seconds left are computed
 * on demand from a millisecond time the caller supplies.
 */
#include "gameplay/hud_state.h"

#include <array>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

// This start is not what set_lives gives for 5: the text has no leading blank, and all four icons
// are lit beside the number instead of one.
TEST(HudState, StartsWithNoScoreAndFiveLives) {
    const HudState hud = new_hud_state();
    EXPECT_EQ(score_text(hud), std::nullopt);
    EXPECT_EQ(hud.brains_text, "0 / 0");
    EXPECT_EQ(hud.lives_text, "X 5");
    EXPECT_TRUE(hud.lives_number_shown);
    EXPECT_EQ(hud.lives_icons, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(hud.score_visible);
    EXPECT_TRUE(hud.lives_visible);
    EXPECT_FALSE(hud.brains_visible);
}

// The value is read as a number first, so blanks and the fraction go (" 42.9" gives 42) and text
// that is no number counts as 0.
TEST(HudState, ScoreShowsItsLastSevenDigits) {
    struct Case {
        const char* value;
        const char* digits;
    };
    const Case kCases[] = {
        {"0", "0000000"},
        {"123", "0000123"},
        {"9999999", "9999999"},
        // Eight digits lose the first.
        {"12345678", "2345678"},
        {"16777216", "6777216"},
        {"abc", "0000000"},
        {"", "0000000"},
        {" 42.9", "0000042"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        HudState hud = new_hud_state();
        set_score(hud, c.value);
        EXPECT_EQ(score_text(hud), c.digits);
    }
    // A negative score still fills every cell with one digit.
    HudState hud = new_hud_state();
    set_score(hud, "-5");
    const auto text = score_text(hud);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 7u);
    EXPECT_EQ(text->find_first_not_of("0123456789"), std::string::npos);
}

// Whole counts up to 4 light that many icons and hide the number; 5 and 7 light one icon beside
// it. 4.5 gets both, four icons and the number. The text keeps the value as given and is updated
// even while the number is hidden.
TEST(HudState, LivesShowIconsOrANumber) {
    struct Case {
        const char* value;
        std::array<bool, 4> icons;
        bool number_shown;
        const char* text;
    };
    const Case kCases[] = {
        {"3", {true, true, true, false}, false, " X 3"},
        {"1", {true, false, false, false}, false, " X 1"},
        {"7", {true, false, false, false}, true, " X 7"},
        {"5", {true, false, false, false}, true, " X 5"},
        {"0", {false, false, false, false}, false, " X 0"},
        {"4.5", {true, true, true, true}, true, " X 4.5"},
        {"x", {false, false, false, false}, false, " X x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        HudState hud = new_hud_state();
        set_lives(hud, c.value);
        EXPECT_EQ(hud.lives_icons, c.icons);
        EXPECT_EQ(hud.lives_number_shown, c.number_shown);
        EXPECT_EQ(hud.lives_text, c.text);
    }
}

TEST(HudState, BrainsCounterPadsBelowTenWhenTheMaximumHasTwoDigits) {
    struct Case {
        const char* max;
        const char* count;
        const char* text;
    };
    const Case kCases[] = {
        {"12", "5", "05 / 12"}, {"9", "5", "5 / 9"}, {"12", "10", "10 / 12"},
        {"10", "0", "00 / 10"}, {"", "3", "3 / "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.max) + " " + c.count);
        HudState hud = new_hud_state();
        ClockState clock;
        // The maximum must come first: it is stored without redrawing, and the next brainsCount
        // builds the text from both.
        apply_hud_command(hud, clock, {HudKind::brainsMax, c.max}, 0);
        EXPECT_EQ(hud.brains_text, "0 / 0");  // the maximum alone changes nothing shown
        apply_hud_command(hud, clock, {HudKind::brainsCount, c.count}, 0);
        EXPECT_EQ(hud.brains_text, c.text);
    }
}

// A number may follow a blank, but the word may not: " 2" is set, " true" is not. The letter case
// of the word is ignored.
TEST(HudState, FlagsAreNonZeroNumbersOrTrue) {
    struct Case {
        const char* value;
        bool flag;
    };
    const Case kCases[] = {
        {"1", true},    {" 2", true},     {"TRUE", true},   {"True", true},
        {"-0.5", true}, {"0", false},     {"0.0", false},   {"", false},
        {"yes", false}, {"true ", false}, {" true", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_hud_flag(c.value), c.flag);
    }
}

TEST(HudState, ClockCountsDownWholeSecondsRoundedUp) {
    ClockState clock;
    set_clock_time(clock, "30", 1000);
    struct Case {
        std::uint64_t now;
        std::int32_t left;
    };
    // Set to 30 at 1000: at 1500 there are 29.5 seconds left, shown as 30, and at 30999 the last
    // 0.001 still shows as 1.
    const Case kCases[] = {
        {1000, 30},
        {1500, 30},
        {2000, 29},
        {2001, 29},
        {30999, 1},
        {31000, 0},
        {90000, 0},
        // Set later than now: nothing has elapsed yet.
        {0, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(clock_seconds_left(clock, c.now), c.left);
    }
    // Text that is no number gives a clock that has already run out; a value too large is held at
    // the largest signed 32-bit integer.
    set_clock_time(clock, "soon", 1000);
    EXPECT_EQ(clock_seconds_left(clock, 1000), 0);
    set_clock_time(clock, "1e20", 0);
    EXPECT_EQ(clock_seconds_left(clock, 0), 2147483647);
}

TEST(HudState, CommandsReachTheirFields) {
    HudState hud = new_hud_state();
    ClockState clock;
    apply_hud_command(hud, clock, {HudKind::clockSetTime, "45"}, 3200);
    apply_hud_command(hud, clock, {HudKind::clockShowTime, "10"}, 3200);
    apply_hud_command(hud, clock, {HudKind::clockVisible, "1"}, 3200);
    apply_hud_command(hud, clock, {HudKind::brainsVisible, "true"}, 3200);
    apply_hud_command(hud, clock, {HudKind::score, "77"}, 3200);
    apply_hud_command(hud, clock, {HudKind::lives, "2"}, 3200);
    // These two commands share the entry point with the rest, so the snapshot shows they leave the
    // lives text and score digits alone.
    const HudState before_sound = hud;
    apply_hud_command(hud, clock, {HudKind::sound, "beep"}, 3200);
    apply_hud_command(hud, clock, {HudKind::soloGameOver, ""}, 3200);
    EXPECT_EQ(clock.set_text, "45");
    EXPECT_EQ(clock.time_set, 3200u);
    EXPECT_EQ(clock.show_text, "10");
    EXPECT_TRUE(clock.visible);
    EXPECT_TRUE(hud.brains_visible);
    EXPECT_EQ(score_text(hud), "0000077");
    EXPECT_EQ(hud.lives_icons, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(hud.lives_text, before_sound.lives_text);
    EXPECT_EQ(hud.score_digits, before_sound.score_digits);
}

}  // namespace
}  // namespace kr::gameplay
