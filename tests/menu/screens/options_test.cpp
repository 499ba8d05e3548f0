/*
 * Drives the settings screen at three levels: one slider, each tab body drawn alone over its own
 * options record, and the whole screen running against a recording host. Input is set on the
 * harness first and takes effect only when a frame runs; the draw function then edits the record,
 * and the painter holds what that latest frame painted. In the whole-screen tests host.options is
 * the store and state.settings_edit the working copy: a visit loads it, clicks change it, Apply
 * hands it to the host, and leaving drops it. Clicks go to fixed window pixels, so a change to the
 * layout has to be carried into the position helpers as well.
 */
#include "menu/screens/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "menu/screens/options_display.h"
#include "menu/screens/options_grid.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using test::MeshCall;
using test::RecordingPainter;
using test::RectCall;
using Stack = std::vector<Screen>;

// Text colour of the chosen segment in an option row; the look tests compare label colours with it
// to tell which preset is lit.
constexpr Rgba kLit = opaque(0xF3EACD);
// Fill of the scroll thumb, used to find its rectangle among those painted.
constexpr Rgba kThumb = opaque(0x4C5247);

// On a 1280 x 720 window the canvas starts at the origin, so the grid's
// numbers are the window's: controls from x 396 to 876 round y 210 + 52 k,
// toggles from 396 to 556.
float row_y(int k) {
    // Gives a row's middle, not its top: slot 0 spans y 184 to 236, so its middle is 210, and slot
    // 4 is at 418. On a scrolled tab k counts visible slots, not rows of the list.
    return 210.0f + 52.0f * static_cast<float>(k);
}
// The stepper's arrows are 40 x 40 squares at the control's two ends.
Point left_arrow(int k) {
    return {416.0f, row_y(k)};
}
Point right_arrow(int k) {
    return {856.0f, row_y(k)};
}
// The middle of segment i of a three-segment option row.
Point segment(int k, int i) {
    // The segments share the control's width less 2 px at each end, 480 - 4 = 476. Segment 1 is
    // therefore centred on 398 + 158.67 x 1.5 = 636, the middle of the control.
    return {398.0f + (476.0f / 3.0f) * (static_cast<float>(i) + 0.5f), row_y(k)};
}
Point toggle(int k) {
    return {420.0f, row_y(k)};
}
constexpr Point kBack{140.0f, 671.0f};
constexpr Point kApply{1140.0f, 671.0f};

bool drawn(const RecordingPainter& painter, const std::string& text) {
    return !painter.texts(text).empty();
}

// The slider's fill bar: a gradient mesh whose top-left corner is 1 px in
// from the track's left end, 3 px above its middle.
std::size_t fill_bars(const RecordingPainter& painter, Point corner) {
    std::size_t found = 0;
    // A mesh counts once however many of its vertices lie on the corner, hence the break. The
    // tolerance absorbs float rounding in the painted positions.
    for (const MeshCall& mesh : painter.calls_of<MeshCall>()) {
        for (const MeshVertex& v : mesh.vertices) {
            if (std::abs(v.pos.x - corner.x) < 1e-3f && std::abs(v.pos.y - corner.y) < 1e-3f) {
                ++found;
                break;
            }
        }
    }
    return found;
}

// ---- The percent slider ----

TEST(PercentSlider, ShowsTheRoundedPercentAndTakesAClickAsTheFraction) {
    // The slider works on a fraction from 0 to 1; the last two arguments are the percentages shown
    // at its ends and do not scale the stored value.
    MenuHarness menu;
    const Rect rect = settings_row_control(kSettingsContent, 4);
    ASSERT_EQ(rect.x0, 396.0f);
    ASSERT_EQ(rect.x1, 876.0f);
    float f = 0.25f;
    const auto slider = [&](MenuCanvas& c) {
        percent_slider(c, "hudsize", rect, f, 50.0f, 150.0f);
    };
    // With no pointer on the control the first frame can only display, so f has to come out
    // exactly as it went in.
    menu.pointer_gone();
    menu.frame(slider);
    // round(50 + 100 x 0.25).
    EXPECT_TRUE(drawn(menu.painter, "75%"));
    EXPECT_EQ(f, 0.25f);

    menu.pointer_at(636.0f, row_y(4));
    menu.click(slider);
    // (636 - 396) / 480.
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_TRUE(drawn(menu.painter, "100%"));
    // No sound: a slider is not a button.
    EXPECT_TRUE(menu.sounds.empty());

    // Pressed and dragged past the end: held to 1.
    menu.press();
    // This frame sees the press while the pointer is still on the track at x 636. The next one, at
    // x 2000, is then a drag under way and not a press begun outside the control.
    menu.frame(slider);
    menu.pointer_at(2000.0f, row_y(4));
    menu.frame(slider);
    menu.release();
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(drawn(menu.painter, "150%"));
}

TEST(PercentSlider, AFillUnderHalfAPixelIsNotPainted) {
    MenuHarness menu;
    menu.pointer_gone();
    const Rect rect = settings_row_control(kSettingsContent, 0);
    // The track starts at x 396 and its middle is y 210, so the bar's corner is (397, 207).
    const Point corner{397.0f, row_y(0) - 3.0f};
    struct Case {
        float f;
        std::size_t bars;
    };
    // t = 478 f: 0.478 at 0.001, 0.956 at 0.002.
    const Case cases[] = {{0.0f, 0}, {0.001f, 0}, {0.002f, 1}, {0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        float f = c.f;
        menu.frame([&](MenuCanvas& canvas) { percent_slider(canvas, "s", rect, f, 0.0f, 100.0f); });
        EXPECT_EQ(fill_bars(menu.painter, corner), c.bars);
    }
}

// ---- The frame ----

struct SettingsRig : MenuFrameRig {
    // Settings is pushed on top of the main menu, which is why leaving it is expected to give a
    // stack of MainMenu alone. Window mode 1 is what segment 0 of its row stands for, so a click
    // on segment 2 is a real edit, from 1 to 0.
    SettingsRig() {
        host.display_list = {{1920, 1080}, {1280, 720}, {800, 600}};
        host.options.width = 1280;
        host.options.height = 720;
        host.options.window_mode = 1;
        push_screen(state, Screen::Settings);
    }
    // Counts the host calls whose recorded text equals the given one in full; a partial match does
    // not count.
    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const std::string& c : host.calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }
    void tab_key() {
        // The key is only queued here; the tab changes when the following frame reads it.
        menu.key(MenuKey::Tab);
        frame();
    }
};

// Switching tabs must keep the one working copy. If each tab loaded its own, the window mode edit
// would be lost by the time Apply is clicked.
TEST(SettingsScreen, EditsOnTwoTabsGoOutInOneApply) {
    SettingsRig rig;
    rig.frame();
    EXPECT_EQ(rig.count("load_options"), 1u);
    // Display: Windowed.
    rig.click_at(segment(1, 2));
    rig.tab_key();
    ASSERT_EQ(rig.state.settings_tab, SettingsTab::Graphics);
    // Graphics: the glass jars off.
    rig.click_at(toggle(1));
    // The copy was loaded once for the whole visit.
    EXPECT_EQ(rig.count("load_options"), 1u);
    EXPECT_TRUE(rig.host.applied_options.empty());

    // Taken before Apply, so the expected record rests on what the store held during the visit,
    // whatever applying does to the host.
    const OptionsRecord stored = rig.host.options;
    rig.click_at(kApply);
    ASSERT_EQ(rig.host.applied_options.size(), 1u);
    // Both edits, and nothing else changed.
    OptionsRecord expected = stored;
    expected.window_mode = 0;
    expected.glass_jar = false;
    EXPECT_EQ(rig.host.applied_options.front(), expected);
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu}));
    EXPECT_FALSE(rig.state.settings_edit);
}

TEST(SettingsScreen, BackAppliesNothingAndTheNextVisitReadsTheStore) {
    SettingsRig rig;
    rig.frame();
    rig.click_at(segment(1, 2));
    // Shows that the click did reach the working copy; without it, a missed click would also lead
    // to no apply and an unchanged store.
    ASSERT_EQ(rig.state.settings_edit->window_mode, 0);
    rig.click_at(kBack);
    EXPECT_EQ(rig.count("apply_options"), 0u);
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu}));

    push_screen(rig.state, Screen::Settings);
    rig.frame();
    // Leaving dropped the first copy, so the second visit has to load again, and the window mode
    // of 0 set before must not turn up in it.
    EXPECT_EQ(rig.count("load_options"), 2u);
    ASSERT_TRUE(rig.state.settings_edit);
    EXPECT_EQ(*rig.state.settings_edit, rig.host.options);
}

TEST(SettingsScreen, ApplyWithoutEditsStillApplies) {
    SettingsRig rig;
    // No frame is run beforehand, so the frames of this click have to load the copy as well as
    // apply it.
    rig.click_at(kApply);
    ASSERT_EQ(rig.host.applied_options.size(), 1u);
    EXPECT_EQ(rig.host.applied_options.front(), rig.host.options);
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu}));
}

TEST(SettingsScreen, TabCyclesThroughTheTabsTheHostSupports) {
    {
        SettingsRig rig;
        // GameData stands just before Mods, so two presses cover both the step onto Mods and the
        // wrap from the last tab to Display.
        rig.state.settings_tab = SettingsTab::GameData;
        rig.tab_key();
        EXPECT_EQ(rig.state.settings_tab, SettingsTab::Mods);
        rig.tab_key();
        EXPECT_EQ(rig.state.settings_tab, SettingsTab::Display);
        // Asked once for the menu state, and once more for the list of the
        // Mods tab shown in between.
        EXPECT_EQ(rig.count("mods"), 2u);
    }
    {
        SettingsRig rig;
        // Without a mod view the host has no Mods tab, and the cycle goes from GameData straight
        // to Display.
        rig.host.mod_view.reset();
        rig.state.settings_tab = SettingsTab::GameData;
        rig.tab_key();
        EXPECT_EQ(rig.state.settings_tab, SettingsTab::Display);
        EXPECT_EQ(rig.state.mods_supported, false);
        // A stored tab the host lacks counts as the first.
        rig.state.settings_tab = SettingsTab::Mods;
        // Mods is read as Display here, so one step forward lands on Graphics.
        rig.tab_key();
        EXPECT_EQ(rig.state.settings_tab, SettingsTab::Graphics);
    }
}

TEST(SettingsScreen, ATabOfTheStripIsShownWhenClicked) {
    SettingsRig rig;
    rig.frame();
    // The label's place is looked up in what was painted, so a frame must have run before this
    // click.
    rig.click_at(MenuFrameRig::centre_of(rig.panel, "Graphics"));
    EXPECT_EQ(rig.state.settings_tab, SettingsTab::Graphics);
    // Run again so that the recording comes from a frame that began with the new tab; only then
    // does the absence of the other tab's rows mean anything.
    rig.frame();
    EXPECT_TRUE(drawn(rig.panel, "Glass brain jars"));
    EXPECT_FALSE(drawn(rig.panel, "Resolution"));
}

TEST(SettingsScreen, BackAndEscapeShowTheMainMenu) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        SettingsRig rig;
        rig.frame();
        // Proves that the label is painted while the screen is up, which gives weight to its
        // absence after leaving.
        ASSERT_TRUE(drawn(rig.panel, "Apply"));
        if (escape) {
            rig.menu.key(MenuKey::Escape);
            rig.frame();
        } else {
            rig.click_at(kBack);
        }
        EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu}));
        EXPECT_FALSE(rig.state.settings_edit);
        rig.frame();
        EXPECT_FALSE(drawn(rig.panel, "Apply"));
        EXPECT_EQ(rig.count("apply_options"), 0u);
    }
}

TEST(SettingsScreen, LeavingAStackOfOneDropsTheEdits) {
    SettingsRig rig;
    // Nothing lies under Settings here, so leaving cannot simply uncover the screen below: the
    // main menu has to be put in its place, and the edits still have to go.
    reset_screen_stack(rig.state, Screen::Settings);
    rig.frame();
    rig.click_at(segment(1, 2));
    rig.click_at(kBack);
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu}));
    EXPECT_FALSE(rig.state.settings_edit);
}

// ---- Display ----

TEST(ResolutionChoices, KeepLargeEnoughModesLargestFirstWithoutRepeats) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        PixelSize desktop;
        std::vector<DisplayMode> choices;
    };
    // The desktop size joins the list even when no mode names it, and it must pass the same size
    // test: 600 x 480 is dropped, which leaves an empty list. In the second case both modes have
    // 1,440,000 pixels, so width decides, and 1024 x 768 follows with fewer.
    const Case cases[] = {
        {"small ones dropped, the desktop once",
         {{1920, 1080}, {1280, 720}, {800, 600}, {640, 400}},
         {1920, 1080},
         {{1920, 1080}, {1280, 720}, {800, 600}}},
        {"equal pixel counts: wider first",
         {{1440, 1000}, {1600, 900}},
         {1024, 768},
         {{1600, 900}, {1440, 1000}, {1024, 768}}},
        {"the desktop alone", {}, {1366, 768}, {{1366, 768}}},
        {"nothing large enough", {{320, 200}}, {600, 480}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolution_choices(c.modes, c.desktop), c.choices);
    }
}

// Draws the tab body without the screen round it. The record lives across frames, so edits add up
// from click to click, and a test may change the fields between two draws.
struct DisplayTab {
    MenuHarness menu;
    OptionsRecord options;
    // Listed largest first, the order resolution_choices gives; the arrow tests depend on it.
    std::vector<DisplayMode> choices{{1920, 1080}, {1280, 720}, {800, 600}};
    PixelSize desktop{1920, 1080};
    DisplayTab() { menu.pointer_gone(); }
    void draw() {
        menu.frame(
            [&](MenuCanvas& c) { display_tab(c, kSettingsContent, options, choices, desktop); });
    }
    void click(Point at) {
        menu.pointer_at(at.x, at.y);
        menu.click(
            [&](MenuCanvas& c) { display_tab(c, kSettingsContent, options, choices, desktop); });
        // Takes the pointer off the control again, so that later draws are not affected by where
        // the last click was.
        menu.pointer_gone();
    }
};

TEST(DisplayTab, TheResolutionStepperShowsAndStepsTheChoices) {
    DisplayTab tab;
    tab.options.width = 1920;
    tab.options.height = 1080;
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "1920 x 1080  (desktop)"));

    // A stored size that is no choice shows the first and is kept.
    tab.options.width = 1000;
    tab.options.height = 700;
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "1920 x 1080  (desktop)"));
    EXPECT_EQ(tab.options.width, 1000u);
    // An unlisted size counts as the first choice, 1920 x 1080. The right arrow goes one larger,
    // and from the largest it wraps to the smallest, 800 x 600.
    tab.click(right_arrow(0));
    EXPECT_EQ(tab.options.width, 800u);
    EXPECT_EQ(tab.options.height, 600u);
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "800 x 600"));

    tab.options.width = 1000;
    tab.options.height = 700;
    // The left arrow goes one smaller: from 1920 x 1080, which stands in for the unlisted size, to
    // 1280 x 720.
    tab.click(left_arrow(0));
    EXPECT_EQ(tab.options.width, 1280u);

    // Both ends wrap.
    tab.click(left_arrow(0));
    // The first click went from 1280 to 800, the smallest; this one wraps round to 1920.
    tab.click(left_arrow(0));
    EXPECT_EQ(tab.options.width, 1920u);
    tab.click(right_arrow(0));
    EXPECT_EQ(tab.options.width, 800u);

    // No choices: the desktop, and the arrows do nothing.
    tab.choices.clear();
    tab.desktop = {1366, 768};
    // An empty list leaves nothing to step to, so the record keeps 800 x 600 although the label
    // shows the desktop size.
    tab.click(right_arrow(0));
    EXPECT_TRUE(drawn(tab.menu.painter, "1366 x 768  (desktop)"));
    EXPECT_EQ(tab.options.width, 800u);
}

TEST(DisplayTab, TheFrameLimitStepsWithinItsTable) {
    struct Case {
        std::int32_t stored;
        const char* shown;
        Point arrow;
        std::int32_t after;
    };
    // A stored 0 means the monitor rate and stands first in the table, -1 means unlimited and
    // stands last. Unlike the resolution, the steps stop at both ends. 75 is not in the table and
    // counts as the first entry, so the left arrow stays there but still writes 0, while the right
    // one goes on to 30.
    const Case cases[] = {
        {75, "Monitor rate", left_arrow(5), 0}, {75, "Monitor rate", right_arrow(5), 30},
        {0, "Monitor rate", left_arrow(5), 0},  {144, "144 FPS", right_arrow(5), -1},
        {-1, "Unlimited", right_arrow(5), -1},  {-1, "Unlimited", left_arrow(5), 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DisplayTab tab;
        tab.options.max_fps = c.stored;
        tab.draw();
        EXPECT_TRUE(drawn(tab.menu.painter, c.shown));
        // Untouched, the stored value stays.
        EXPECT_EQ(tab.options.max_fps, c.stored);
        tab.click(c.arrow);
        EXPECT_EQ(tab.options.max_fps, c.after);
    }
}

TEST(DisplayTab, TheUncapHintFollowsVSyncAndTheLimit) {
    DisplayTab tab;
    tab.options.max_fps = -1;
    tab.draw();
    const auto hints = tab.menu.painter.texts("Turn VSync off to uncap");
    ASSERT_EQ(hints.size(), 1u);
    // The hint starts 16 px right of the control's edge at x 876.
    EXPECT_NEAR(hints[0].origin.x, 892.0f, 1.0f);
    // The limit stays at -1; switching VSync off is enough to remove the hint.
    tab.click(toggle(3));
    EXPECT_FALSE(tab.options.vsync);
    EXPECT_FALSE(drawn(tab.menu.painter, "Turn VSync off to uncap"));
}

TEST(DisplayTab, RowsSetTheWindowDetailShadowsAndHudSize) {
    DisplayTab tab;
    // The segments do not follow the stored numbers: segments 0, 1 and 2 of the window row store
    // 1, 2 and 0. The detail and shadow segments tested here store their own index.
    tab.click(segment(1, 1));
    EXPECT_EQ(tab.options.window_mode, 2);
    tab.click(segment(1, 0));
    EXPECT_EQ(tab.options.window_mode, 1);
    tab.click(segment(2, 0));
    EXPECT_EQ(tab.options.detail_level, 0);
    tab.click(segment(6, 2));
    EXPECT_EQ(tab.options.shadows, 2);
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "75%"));
    // The HUD slider runs from 0.5 to 1.5, so its fraction is the scale less 0.5, and 1.5 sits at
    // the right end.
    tab.options.hud_scale = 1.5f;
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "150%"));
    // 396 + 480 x 0.5: f 0.5, a scale of 1.
    tab.click({636.0f, row_y(4)});
    EXPECT_FLOAT_EQ(tab.options.hud_scale, 1.0f);
}

// ---- Graphics ----

struct GraphicsTab {
    MenuHarness menu;
    OptionsRecord options;
    GraphicsTab() { menu.pointer_gone(); }
    void draw() {
        menu.frame([&](MenuCanvas& c) { graphics_tab(c, kSettingsContent, options); });
    }
    // The pointer stays where it clicked, unlike in DisplayTab, so a test that turns the wheel
    // afterwards should place it first.
    void click(Point at) {
        menu.pointer_at(at.x, at.y);
        menu.click([&](MenuCanvas& c) { graphics_tab(c, kSettingsContent, options); });
    }
    // The label of the top row and of the bottom one.
    std::pair<bool, bool> shows(const char* first, const char* last) const {
        return {drawn(menu.painter, first), drawn(menu.painter, last)};
    }
    Rgba colour_of(const std::string& text) const {
        const auto found = menu.painter.texts(text);
        // Takes the last painted text of that name if there are several, and a default colour if
        // there is none.
        return found.empty() ? Rgba{} : found.back().colour();
    }
};

TEST(GraphicsTab, TheLookReadsAndSetsThePresets) {
    GraphicsTab tab;
    // Every effect on but the classic shadows.
    tab.options.shadows = 0;
    tab.draw();
    // The look is worked out from the effect fields: with the classic shadows among modern effects
    // neither preset matches, so Custom is lit.
    EXPECT_EQ(tab.colour_of("Custom"), kLit);
    EXPECT_NE(tab.colour_of("Modern"), kLit);

    // Moved off 0.7 so that the preset can be seen to write the bloom; the classic preset below is
    // tested the same way, since it sets 0.7 too.
    tab.options.bloom = 0.2f;
    tab.click(segment(0, 1));
    EXPECT_EQ(tab.options.shadows, 1);
    EXPECT_EQ(tab.options.ssao, 1);
    EXPECT_FLOAT_EQ(tab.options.bloom, 0.7f);
    tab.draw();
    EXPECT_EQ(tab.colour_of("Modern"), kLit);

    tab.options.bloom = 0.2f;
    tab.click(segment(0, 0));
    EXPECT_FALSE(tab.options.glass_jar);
    EXPECT_FALSE(tab.options.hdr);
    EXPECT_FALSE(tab.options.normal_maps);
    EXPECT_FALSE(tab.options.dynamic_lights);
    EXPECT_EQ(tab.options.ssao, 0);
    EXPECT_EQ(tab.options.shadows, 0);
    EXPECT_FLOAT_EQ(tab.options.bloom, 0.7f);
    tab.draw();
    EXPECT_EQ(tab.colour_of("Classic"), kLit);

    // Custom changes nothing.
    const OptionsRecord before = tab.options;
    // Custom only names a mixture of settings, so there are no values for the click to write.
    tab.click(segment(0, 2));
    EXPECT_EQ(tab.options, before);
}

TEST(GraphicsTab, ModernLightsAStrengthOfNothing) {
    struct Case {
        float strength;
        float after;
    };
    // Switching the lights on at a strength near zero would show nothing, so Modern raises 0 and
    // 0.005 to 1, while 0.3 is kept as a visible choice.
    const Case cases[] = {{0.0f, 1.0f}, {0.005f, 1.0f}, {0.3f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        GraphicsTab tab;
        // At the top of the list the lights' row is out of view, so drawing does not zero the
        // strength before the preset reads it.
        tab.options.dynamic_lights = false;
        tab.options.dynamic_light_strength = c.strength;
        tab.click(segment(0, 1));
        EXPECT_TRUE(tab.options.dynamic_lights);
        EXPECT_FLOAT_EQ(tab.options.dynamic_light_strength, c.after);
    }
}

TEST(GraphicsTab, TheWheelScrollsTheRowsUnderTheThumb) {
    GraphicsTab tab;
    // The wheel counts only with the pointer on the content or close to it.
    tab.menu.pointer_at(600.0f, 400.0f);
    const auto thumb = [&tab]() -> std::optional<Rect> {
        for (const RectCall& r : tab.menu.painter.calls_of<RectCall>()) {
            // The fill and the left edge together pick out the thumb; either might fit another
            // rectangle.
            if (r.fill == kThumb && r.rect.x0 == 1230.0f) {
                return r.rect;
            }
        }
        return std::nullopt;
    };
    // The labels expected in the top and bottom slots, one that must be scrolled out of view, and
    // the top of the thumb. Ten rows in eight slots leave two rows of scroll, 42.6 px of thumb
    // each: 184, 226.6, 269.2. The fourth step turns the wheel at the end and must change nothing.
    struct Step {
        const char* first;
        const char* last;
        const char* hidden;
        float thumb_top;
    };
    // The thumb is 426 x 8 / 10 high; it travels 85.2 px over two rows.
    const Step steps[] = {
        {"Look", "AO strength", "Dynamic lights", 184.0f},
        {"Glass brain jars", "Dynamic lights", "Look", 226.6f},
        {"HDR and glow", "Show FPS", "Glass brain jars", 269.2f},
        {"HDR and glow", "Show FPS", "Glass brain jars", 269.2f},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            // One notch down, in points.
            tab.menu.wheel(0.0f, -kWheelPointsPerLine);
        }
        tab.draw();
        EXPECT_EQ(tab.shows(steps[i].first, steps[i].last), std::make_pair(true, true));
        EXPECT_FALSE(drawn(tab.menu.painter, steps[i].hidden));
        // The top row stands in the first slot.
        const auto label = tab.menu.painter.texts(steps[i].first);
        ASSERT_FALSE(label.empty());
        // Compares the middle of the label with the middle of slot 0, since the text's origin is
        // its top.
        EXPECT_NEAR(label[0].origin.y + label[0].text.height / 2.0f, 210.0f, 2.0f);
        const std::optional<Rect> bar = thumb();
        ASSERT_TRUE(bar);
        EXPECT_NEAR(bar->height(), 340.8f, 1e-3f);
        EXPECT_NEAR(bar->y0, steps[i].thumb_top, 1e-3f);
    }

    // More than 16 px outside the content the wheel does nothing; at the
    // margin's edge it still counts.
    tab.menu.pointer_at(39.0f, 400.0f);
    tab.menu.wheel(0.0f, kWheelPointsPerLine);
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "HDR and glow"));
    tab.menu.pointer_at(40.0f, 400.0f);
    tab.menu.wheel(0.0f, kWheelPointsPerLine);
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "Glass brain jars"));
    // Less than half a notch is not a notch.
    tab.menu.wheel(0.0f, 0.4f * kWheelPointsPerLine);
    tab.draw();
    EXPECT_TRUE(drawn(tab.menu.painter, "Glass brain jars"));
    // The list is still one row down. Had the turn at x 39 or the 0.4 notch counted, row 0 would
    // be back in view.
    EXPECT_FALSE(drawn(tab.menu.painter, "Look"));
}

TEST(GraphicsTab, SlidersConvertTheirFields) {
    GraphicsTab tab;
    // Scrolled to the end, rows 2 to 9: surface detail in slot 3, AO
    // strength in slot 5, the lights in slot 6.
    tab.menu.pointer_at(600.0f, 400.0f);
    // Three notches exceed the two rows of travel, so the scroll is held at its end.
    tab.menu.wheel(0.0f, -3.0f * kWheelPointsPerLine);
    tab.draw();
    tab.menu.wheel(0.0f, -3.0f * kWheelPointsPerLine);
    tab.options.normal_strength = 0.8f;
    tab.options.ao_strength = 1.5f;
    tab.draw();
    // A strength past the travel shows full and stays.
    EXPECT_TRUE(drawn(tab.menu.painter, "100%"));
    EXPECT_TRUE(drawn(tab.menu.painter, "150%"));
    EXPECT_FLOAT_EQ(tab.options.normal_strength, 0.8f);
    // The middle of a slider that runs from 0 to 0.4 gives 0.2. The stored 0.8 lay beyond that
    // range and was kept until this click.
    tab.click({636.0f, row_y(3)});
    EXPECT_FLOAT_EQ(tab.options.normal_strength, 0.2f);
    // Dragged to nothing, the lights go off.
    tab.click({396.0f, row_y(6)});
    EXPECT_FALSE(tab.options.dynamic_lights);
    EXPECT_EQ(tab.options.dynamic_light_strength, 0.0f);
    // This slider runs from 0 to 2, so its middle is 1. A strength above zero also switches the
    // lights back on, so one control sets both fields.
    tab.click({636.0f, row_y(6)});
    EXPECT_TRUE(tab.options.dynamic_lights);
    EXPECT_FLOAT_EQ(tab.options.dynamic_light_strength, 1.0f);
}

// The row shows lights that are off as a strength of nothing and writes that 0 back when it is
// drawn, without a click. The stored strength thus survives only as long as the row stays out of
// view.
TEST(GraphicsTab, LightsThatArriveOffLoseTheirStrengthOnceShown) {
    GraphicsTab tab;
    tab.options.dynamic_lights = false;
    tab.options.dynamic_light_strength = 1.2f;
    // Rows 0 to 7: the lights' row is not drawn and the strength is kept.
    tab.draw();
    EXPECT_FLOAT_EQ(tab.options.dynamic_light_strength, 1.2f);
    tab.menu.pointer_at(600.0f, 400.0f);
    // One notch brings the lights, row 8 of the list, into the bottom slot.
    tab.menu.wheel(0.0f, -kWheelPointsPerLine);
    tab.draw();
    EXPECT_EQ(tab.options.dynamic_light_strength, 0.0f);
}

}  // namespace
}  // namespace kr::menu
