/*
 * Plays the score tally of a finished level on a clock set by hand and checks which values, icons
 * and sounds each moment gives. Panel keeps the TallyAnimation from frame to frame, and at() sets
 * the input time and draws the panel once. The first step falls due one second after the tally is
 * first shown, and each step's delay holds back the one after it. A step's sound belongs to the
 * frame that reaches it, so the order of the at() calls matters. The last test goes through the
 * whole menu frame instead, to leave the screen and come back.
 */
#include "menu/screens/solo_tally.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::CircleFilledCall;
using test::ImageCall;
using test::MenuFrameRig;
using test::MenuHarness;
using test::RecordedTexture;
using test::RecordingMenuHost;
using test::RecordingPainter;
using Sounds = std::vector<UiSound>;

// Away from the origin on both axes, so a position that forgot the panel's corner would show up.
constexpr Rect kPanel{700.0f, 100.0f, 1180.0f, 600.0f};
// The input time at which each tally is first shown.
constexpr double kShown = 10.0;

// The pixel size matters to the tests that check how an icon is fitted into its box.
std::shared_ptr<RecordedTexture> texture(const std::string& name, std::uint32_t width,
                                         std::uint32_t height) {
    auto made = std::make_shared<RecordedTexture>();
    made->name = name;
    made->width = width;
    made->height = height;
    return made;
}

// The top of a text's box of nominal size s: its baseline lies 0.8 s down.
float box_top(const test::TextCall& t, float s) {
    // Measuring from the baseline keeps the font's own line height out of the expected positions;
    // for size 30 the top lies 24 above the baseline.
    return t.origin.y + t.text.baseline - 0.8f * s;
}

// The harness keeps sounds as plain byte codes; as enum values they can be compared with the
// names.
Sounds as_sounds(const std::vector<std::uint8_t>& codes) {
    Sounds out;
    for (const std::uint8_t code : codes) {
        out.push_back(static_cast<UiSound>(code));
    }
    return out;
}

// The panel alone, drawn on a clock the test sets; frames move no time.
struct Panel {
    MenuHarness menu;
    RecordingMenuHost host;
    // Remembers between frames when the tally was first shown and what has been played. A second
    // Panel starts anew.
    TallyAnimation animation;
    SoloTally tally;
    // When false the panel gets no tally and shows the plain score 4242 and the lives below.
    bool with_tally = true;
    std::int32_t lives = 3;

    // Without this the harness could move the clock on its own, and the times given to at() would
    // not be exact.
    Panel() { menu.frame_seconds = 0.0; }
    // One frame `ms` milliseconds after the tally was first shown; the
    // first frame of all shows it at 0.
    void at(double ms) {
        // A new panel asked for 999 ms draws at 10.0 s first and at 10.999 s after that; otherwise
        // the later time would itself become the start. The inner call passes 0, so it goes no
        // deeper.
        if (!animation.active && ms > 0.0) {
            at(0.0);
        }
        menu.input.time = kShown + ms / 1000.0;
        const std::optional<SoloTally> shown =
            with_tally ? std::optional<SoloTally>(tally) : std::nullopt;
        menu.frame([&](MenuCanvas& c) {
            level_tally_panel(c, host, kPanel, animation, 3, 4242, lives, shown);
        });
    }
    Sounds sounds() const { return as_sounds(menu.sounds); }
    bool shows(const std::string& text) const { return !menu.painter.texts(text).empty(); }
    // A request for another frame stands only while something is left to play, so this also tells
    // whether the panel has come to rest.
    bool repaints() const { return menu.ui.repaint_after().has_value(); }
};

TEST(LevelTally, OneStepIsReachedAtOneSecondWithItsSoundOnceAndFinishes) {
    Panel p;
    p.tally.start_score = 100;
    p.tally.start_lives = 2;
    // The values in order are the score, the delay in milliseconds before the next step, the
    // lives, the kind of step and the counted line. The 500 here holds nothing back, since no step
    // follows.
    p.tally.events = {{600, 500, 3, 1, 0}};
    for (const double ms : {0.0, 500.0, 999.0}) {
        p.at(ms);
        EXPECT_TRUE(p.sounds().empty()) << ms;
        EXPECT_TRUE(p.shows("100") && !p.shows("600")) << ms;
        // There is no life texture, so lives are drawn as discs: two, from start_lives, until the
        // step is reached.
        EXPECT_EQ(p.menu.painter.calls_of<CircleFilledCall>().size(), 2u) << ms;
        ASSERT_TRUE(p.repaints()) << ms;
        EXPECT_LE(*p.menu.ui.repaint_after(), 0.016);
        EXPECT_FALSE(p.animation.finished);
    }
    p.at(1000.0);
    EXPECT_EQ(p.sounds(), (Sounds{UiSound::SPCount1}));
    EXPECT_TRUE(p.shows("600"));
    EXPECT_TRUE(p.animation.finished);
    EXPECT_FALSE(p.repaints());
    // The first of these repeats the same moment: the step is still reached, but its sound has
    // already been played.
    for (const double ms : {1000.0, 1500.0, 60000.0}) {
        p.at(ms);
        EXPECT_TRUE(p.sounds().empty()) << ms;
        EXPECT_TRUE(p.shows("600"));
        EXPECT_FALSE(p.repaints());
    }
}

// With no steps there is nothing to wait for: the tally is finished in its first frame, without
// the second of delay.
TEST(LevelTally, WithoutStepsItShowsTheStartValuesFinished) {
    Panel p;
    p.tally.start_score = 77;
    p.tally.start_lives = 1;
    p.at(0.0);
    EXPECT_TRUE(p.shows("77"));
    EXPECT_EQ(p.menu.painter.calls_of<CircleFilledCall>().size(), 1u);
    EXPECT_TRUE(p.animation.finished);
    EXPECT_FALSE(p.repaints());
    EXPECT_TRUE(p.sounds().empty());
}

TEST(LevelTally, StepsWithoutDelayComeInOneFrameTheirSoundsInOrder) {
    Panel p;
    // A delay of 0 or below holds nothing back, so the first six steps all fall due at 1000 ms.
    // Only the 400 of the sixth counts, and puts the last at 1400. Kinds 7 and 9 have no sound, so
    // six steps give five sounds.
    p.tally.events = {{10, 0, 3, 1, 0}, {20, -5, 3, 2, 0},  {30, 0, 3, 3, 0}, {40, 0, 4, 6, 0},
                      {50, 0, 4, 0, 0}, {60, 400, 4, 7, 0}, {70, -1, 4, 9, 0}};
    p.at(999.0);
    EXPECT_TRUE(p.sounds().empty());
    // A slow frame reaches the steps all at once.
    p.at(1300.0);
    EXPECT_EQ(p.sounds(), (Sounds{UiSound::SPCount1, UiSound::SPCount2, UiSound::SPSurvival,
                                  UiSound::SPExtra, UiSound::SPBonus}));
    EXPECT_TRUE(p.shows("60"));
    EXPECT_FALSE(p.animation.finished);
    p.at(1400.0);
    EXPECT_TRUE(p.sounds().empty());
    EXPECT_TRUE(p.shows("70"));
    EXPECT_TRUE(p.animation.finished);
}

TEST(LevelTally, DelaysSummingPastTwoToThe31MillisecondsDoNotWrap) {
    constexpr std::int32_t kLong = std::numeric_limits<std::int32_t>::max();
    Panel p;
    // The steps fall due at 1000, 2147484647 and 4294968294 ms. The second no longer fits a signed
    // 32-bit number, and the third would wrap to 998 in an unsigned one and play far too early.
    p.tally.events = {{1, kLong, 3, 2, 0}, {2, kLong, 3, 2, 0}, {3, 0, 3, 2, 0}};
    p.at(1000.0);
    EXPECT_EQ(p.sounds(), (Sounds{UiSound::SPCount2}));
    p.at(2000.0);
    EXPECT_TRUE(p.sounds().empty());
    EXPECT_TRUE(p.repaints());
    const double second = 1000.0 + kLong;
    p.at(second - 1.0);
    EXPECT_TRUE(p.sounds().empty());
    EXPECT_TRUE(p.shows("1"));
    // Half a millisecond past the step, because the time goes through seconds as a double and
    // might otherwise land just short of it.
    p.at(second + 0.5);
    EXPECT_EQ(p.sounds(), (Sounds{UiSound::SPCount2}));
    EXPECT_TRUE(p.shows("2"));
    EXPECT_FALSE(p.animation.finished);
    p.at(second + kLong + 0.5);
    EXPECT_EQ(p.sounds(), (Sounds{UiSound::SPCount2}));
    EXPECT_TRUE(p.animation.finished);
}

TEST(LevelTally, LivesShowAsIconsAndFromFiveAsOneIconAndTheirNumber) {
    struct Case {
        std::int32_t lives;
        std::size_t icons;
        std::string text;
    };
    // Four is the last number shown as single icons; from five on there is one icon and a text. No
    // lives draws neither.
    for (const Case& c : {Case{4, 4, ""}, Case{5, 1, "x 5"}, Case{0, 0, ""}, Case{12, 1, "x 12"}}) {
        Panel p;
        p.with_tally = false;
        p.lives = c.lives;
        p.host.images = {{image_key::Life{}, texture("life", 64, 64)}};
        p.at(0.0);
        const std::vector<ImageCall> icons = p.menu.painter.calls_of<ImageCall>();
        ASSERT_EQ(icons.size(), c.icons) << c.lives;
        float text_width = 0.0f;
        if (!c.text.empty()) {
            const std::vector<test::TextCall> text = p.menu.painter.texts(c.text);
            ASSERT_EQ(text.size(), 1u) << c.lives;
            // The text's room includes a gap of 10. The block is aligned to the right as a whole:
            // the text starts 46 after its left edge and so ends 6 short of the panel's, just as a
            // row of icons does.
            text_width = text[0].text.width + 10.0f;
            const float x0 = kPanel.x1 - (42.0f + text_width);
            EXPECT_NEAR(text[0].origin.x, x0 + 46.0f, 1.0f);
            EXPECT_NEAR(box_top(text[0], 30.0f) + 15.0f, kPanel.y0 + 48.0f, 1.0f);
        }
        // Each icon takes 42, of which 36 is picture. Four lives start at 1180 - 168 = 1012 and
        // the last icon ends at 1174.
        const float x0 = kPanel.x1 - (42.0f * static_cast<float>(c.icons) + text_width);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const float x = x0 + 42.0f * static_cast<float>(i);
            EXPECT_EQ(icons[i].rect, (Rect{x, 130.0f, x + 36.0f, 166.0f})) << c.lives;
            EXPECT_EQ(icons[i].tint, opaque(0xFFFFFF));
        }
        EXPECT_TRUE(p.shows("Lives") && p.shows("Score") && p.shows("4242"));
        EXPECT_FALSE(p.shows("x 4") || p.shows("x 0"));
    }
    // Without the life texture each icon is a pink disc at its square's centre.
    Panel p;
    p.with_tally = false;
    p.lives = 2;
    p.at(0.0);
    const std::vector<CircleFilledCall> discs = p.menu.painter.calls_of<CircleFilledCall>();
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].centre, (Point{1180.0f - 84.0f + 18.0f, 148.0f}));
    EXPECT_EQ(discs[1].radius, 14.0f);
    EXPECT_EQ(discs[1].fill, opaque(0xE07AC0));
}

TEST(LevelTally, ExtraLifeBlinksWithItsStepsAndTheNextOtherStepHidesIt) {
    Panel p;
    // Kind 6 shows the notice and plays its sound, kind 7 turns it over without one, and kind 8
    // hides it. The row therefore reads on, off, on, off, on.
    p.tally.events = {{0, 100, 4, 6, 0},
                      {0, 100, 4, 7, 0},
                      {0, 100, 4, 7, 0},
                      {0, 100, 4, 8, 0},
                      {0, 100, 4, 7, 0}};
    const std::vector<bool> shown{true, false, true, false, true};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The half millisecond keeps rounding from putting the frame just before its step.
        p.at(1000.5 + 100.0 * static_cast<double>(i));
        EXPECT_EQ(p.shows("EXTRA LIFE!"), shown[i]) << i;
        EXPECT_EQ(p.sounds(), i == 0 ? Sounds{UiSound::SPExtra} : Sounds{}) << i;
    }
    // The notice stands after the first step as well as after the last, so setting the clock back
    // is fine for measuring it.
    p.at(1000.0);
    const std::vector<test::TextCall> notice = p.menu.painter.texts("EXTRA LIFE!");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_NEAR(notice[0].origin.x + notice[0].text.width, kPanel.x1, 1.0f);
    EXPECT_NEAR(box_top(notice[0], 24.0f), kPanel.y0 + 74.0f, 1.0f);
    EXPECT_EQ(notice[0].colour(), opaque(0xE07AC0));
}

TEST(LevelTally, CountedLinesAndBonusesShowTheirPointsCountsAndProducts) {
    Panel p;
    // The points for one item on each counted line, picked by the last value of a step.
    p.tally.unit_points = {50, 70, 90, 200};
    p.tally.brains_total = 5;
    p.tally.survival_bonus = 1000;
    p.tally.boss_bonus = 3000;
    p.tally.completion_bonus = 2500;
    p.tally.events = {{0, 0, 3, 1, 0}, {0, 0, 3, 2, 0}, {0, 0, 3, 2, 0},
                      {0, 0, 3, 2, 0}, {0, 0, 3, 1, 3}, {0, 0, 3, 2, 3},
                      {0, 0, 3, 2, 3}, {0, 0, 3, 3, 0}, {0, 0, 3, 5, 0}};
    p.host.images = {{image_key::TallyIcon{TallyKind::Brain}, texture("brain", 80, 40)}};
    // With no delays all nine steps are reached in this one frame, so the picture is the finished
    // one.
    p.at(1000.0);
    ASSERT_TRUE(p.animation.finished);
    const RecordingPainter& painter = p.menu.painter;
    // Centred on its row's y + 22, rows 44 apart from y0 + 140; lines 1 and
    // 2 and the boss bonus never shown leave no gap.
    const auto centre_y = [&](const std::string& text, float size) {
        const std::vector<test::TextCall> found = painter.texts(text);
        EXPECT_EQ(found.size(), 1u) << text;
        return found.empty() ? 0.0f : box_top(found[0], size) + size / 2.0f;
    };
    EXPECT_NEAR(centre_y("50 points", 22.0f), 262.0f, 1.0f);
    EXPECT_NEAR(centre_y("x 3", 24.0f), 262.0f, 1.0f);
    EXPECT_NEAR(centre_y("150", 26.0f), 262.0f, 1.0f);
    EXPECT_NEAR(centre_y("200 points", 22.0f), 306.0f, 1.0f);
    EXPECT_NEAR(centre_y("x 2/5", 24.0f), 306.0f, 1.0f);
    EXPECT_NEAR(centre_y("400", 26.0f), 306.0f, 1.0f);
    EXPECT_NEAR(centre_y("Survival bonus", 22.0f), 350.0f, 1.0f);
    EXPECT_NEAR(centre_y("1000", 26.0f), 350.0f, 1.0f);
    EXPECT_NEAR(centre_y("Completion bonus", 22.0f), 394.0f, 1.0f);
    EXPECT_NEAR(centre_y("2500", 26.0f), 394.0f, 1.0f);
    EXPECT_FALSE(p.shows("70 points") || p.shows("Boss bonus") || p.shows("3000"));
    EXPECT_EQ(painter.texts("=").size(), 4u);
    const test::TextCall product = painter.texts("150")[0];
    EXPECT_NEAR(product.origin.x + product.text.width, kPanel.x1, 1.0f);
    EXPECT_NEAR(painter.texts("x 3")[0].origin.x, 876.0f, 0.5f);
    EXPECT_EQ(painter.texts("Survival bonus")[0].colour(), opaque(0xE28E52));
    // The bronze icon has no texture: a disc; the brain's is fitted into its
    // 40 x 36 box and centred.
    const std::vector<CircleFilledCall> discs = painter.calls_of<CircleFilledCall>();
    ASSERT_EQ(discs.size(), 4u);  // three lives and the bronze line
    EXPECT_EQ(discs[3].centre, (Point{720.0f, 262.0f}));
    EXPECT_EQ(discs[3].radius, 12.0f);
    const std::vector<ImageCall> icons = painter.calls_of<ImageCall>();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].texture, "brain");
    // 80 x 40 is halved to 40 x 20 to fit the width, and centred on its row's 306 it runs from 296
    // to 316.
    EXPECT_EQ(icons[0].rect, (Rect{700.0f, 296.0f, 740.0f, 316.0f}));
}

TEST(LevelTally, BonusPointsFadeInOverHalfASecondFromItsStep) {
    Panel p;
    // The middle step, due at 1100 ms, brings up the bonus points; the kind 9 steps around it
    // neither show nor hide them.
    p.tally.events = {{0, 100, 3, 9, 0}, {0, 1000, 3, 0, 0}, {0, 0, 3, 9, 0}};
    p.at(1099.0);
    EXPECT_FALSE(p.shows("Bonus points"));
    // A fifth of the fade: each channel times 0.2, rounded.
    p.at(1200.0);
    const std::vector<test::TextCall> fifth = p.menu.painter.texts("Bonus points");
    ASSERT_EQ(fifth.size(), 1u);
    // 100 of the fade's 500 ms have passed. From B4AA8A that gives 180 to 36, 170 to 34, 138 to
    // 27.6 and so 28, and alpha 255 to 51.
    EXPECT_EQ(fifth[0].colour(), (Rgba{36, 34, 28, 51}));
    EXPECT_NEAR(fifth[0].origin.x, kPanel.x0, 0.5f);
    EXPECT_NEAR(box_top(fifth[0], 22.0f), kPanel.y0 + 104.0f, 1.0f);
    // The end of the fade, a moment well after it, and the last step at 2100, which must not start
    // the fade again.
    for (const double ms : {1600.0, 1900.0, 2100.0}) {
        p.at(ms);
        const std::vector<test::TextCall> full = p.menu.painter.texts("Bonus points");
        ASSERT_EQ(full.size(), 1u) << ms;
        EXPECT_EQ(full[0].colour(), opaque(0xB4AA8A)) << ms;
    }
}

// Through the menu frame: leaving Solo marks the playback finished.
TEST(LevelTally, LeavingSoloAndComingBackShowsTheTallyCompleteAndSilent) {
    MenuFrameRig rig;
    rig.menu.input.time = kShown;
    rig.screens.screens[static_cast<std::size_t>(Screen::Solo)] =
        [](MenuCanvas& c, MenuState& state, MenuHost& host) -> std::optional<MenuAction> {
        const SoloOverview overview = host.solo_overview();
        level_tally_panel(c, host, kPanel, state.tally_animation, overview.level, overview.score,
                          overview.lives, overview.tally);
        return std::nullopt;
    };
    rig.screens.screens[static_cast<std::size_t>(Screen::HighScores)] =
        [](MenuCanvas&, MenuState&, MenuHost&) -> std::optional<MenuAction> {
        return std::nullopt;
    };
    SoloTally tally;
    tally.start_score = 500;
    tally.events = {{600, 1000, 3, 1, 0}, {700, 1000, 3, 2, 0}, {800, 0, 3, 2, 0}};
    rig.host.overview.tally = tally;
    rig.host.overview.level = 2;
    push_screen(rig.state, Screen::Solo);
    // Drops the button sounds the menu itself may play. The host's list is not cleared between
    // frames, so each expected list holds everything since the start.
    const auto solo_sounds = [&] {
        Sounds out;
        for (const UiSound s : rig.host.sounds) {
            if (s != UiSound::AudioButtonOver && s != UiSound::AudioButtonDown) {
                out.push_back(s);
            }
        }
        return out;
    };
    const auto frame_at = [&](double seconds) {
        rig.menu.input.time = seconds;
        rig.frame();
    };
    frame_at(kShown);
    // The steps fall due at 1, 2 and 3 seconds, so only the first has played when the screen is
    // left.
    frame_at(kShown + 1.5);
    EXPECT_EQ(solo_sounds(), (Sounds{UiSound::SPCount1}));
    push_screen(rig.state, Screen::HighScores);
    frame_at(kShown + 1.6);
    pop_screen(rig.state);
    // 1.7 seconds after the start the last score, 800, would not be due for more than a second; it
    // is there because leaving marked the playback finished.
    frame_at(kShown + 1.7);
    EXPECT_EQ(solo_sounds(), (Sounds{UiSound::SPCount1}));
    EXPECT_FALSE(rig.panel.texts("800").empty());
    // Past the time of all the steps: the sounds skipped by leaving must not be made up for later.
    frame_at(kShown + 5.0);
    EXPECT_EQ(solo_sounds(), (Sounds{UiSound::SPCount1}));
    // The next level's tally plays from its start.
    tally.start_score = 800;
    tally.events = {{900, 0, 3, 1, 1}};
    rig.host.overview.tally = tally;
    rig.host.overview.level = 3;
    // First shown here, so its only step is due at 7 seconds. Until then the start score of 800
    // stands, and the finished mark of the tally before must not carry over.
    frame_at(kShown + 6.0);
    EXPECT_FALSE(rig.panel.texts("800").empty());
    frame_at(kShown + 7.0);
    EXPECT_EQ(solo_sounds(), (Sounds{UiSound::SPCount1, UiSound::SPCount1}));
    EXPECT_FALSE(rig.panel.texts("900").empty());
}

}  // namespace
}  // namespace kr::menu
