/*
 * Checks the tutorial slide show and the prompt that offers it: the timing of changes, keys,
 * clicks, fading and where each way out leads. Slides and Prompt call one screen function inside a
 * harness frame and keep the action it returns, while the last tests run the whole menu through
 * MenuFrameRig. The show keeps its progress in state.tutorial, which a test either lets run from
 * the start or sets to a chosen slide and moment. Slides takes its time from the test, so a change
 * can begin or land only in a frame run at or after its moment.
 */
#include "menu/screens/tutorial.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using test::RecordedTexture;
using test::RecordingMenuHost;
using Stack = std::vector<Screen>;

constexpr Point kBackButton{140.0f, 671.0f};

// The text has to match the screen's heading to the character, including the two spaces on either
// side of the slash.
std::string heading(int n) {
    return "Tutorial  /  " + std::to_string(n) + " of 8";
}

std::shared_ptr<RecordedTexture> picture(const std::string& name) {
    auto texture = std::make_shared<RecordedTexture>();
    texture->name = name;
    texture->width = 320;
    texture->height = 240;
    return texture;
}

// The slide show driven frame by frame on a clock the test sets; the frame
// moves no time of its own.
struct Slides {
    MenuHarness menu;
    RecordingMenuHost host;
    MenuState state = new_menu_state(Screen::MainMenu);

    Slides() {
        push_screen(state, Screen::Tutorial);
        menu.frame_seconds = 0.0;
    }
    std::optional<MenuAction> frame_at(double seconds) {
        menu.input.time = seconds;
        std::optional<MenuAction> action;
        // The screen runs inside a callback, so its result is carried out through a captured
        // variable. Only this screen function runs, so a changed stack does not bring up another
        // screen.
        menu.frame([&](MenuCanvas& c) { action = tutorial_screen(c, state, host); });
        return action;
    }
    bool shows(const std::string& text) const { return !menu.painter.texts(text).empty(); }
};

TEST(Tutorial, LeftAloneTheShowReachesSlideEightAfterSevenChangesAndStaysThere) {
    Slides s;
    // The moments each slide became the current one, at 60 frames a second.
    std::vector<double> reached(9, -1.0);
    bool heading_ran_ahead = false;
    // The loop covers 60 s at 60 frames a second. Seven changes take 7 x 5.45 = 38.15 s, which
    // leaves more than 20 s in which a show that wrapped round or moved on from slide 8 would be
    // noticed.
    for (int frame = 0; frame <= 60 * 60; ++frame) {
        const double now = frame / 60.0;
        EXPECT_FALSE(s.frame_at(now));
        const TutorialState& show = s.state.tutorial;
        // Only the first frame of a slide is recorded. Slides count from 1, so index 0 stands for
        // none of them. A slide that is not reached keeps -1 and fails the lower bound below.
        if (reached[show.slide] < 0.0) {
            reached[show.slide] = now;
        }
        // While 1 gives way to 2 the heading names the new slide over the
        // old slide's caption.
        if (show.slide == 1 && show.transition && s.shows(heading(2)) &&
            s.shows("Charge in, take aim, take off.")) {
            heading_ran_ahead = true;
        }
    }
    EXPECT_TRUE(heading_ran_ahead);
    // 5 s shown, 300 ms fading out and 150 ms dark: 5.45 s a slide, each
    // change starting on the first frame at or past its moment.
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // For slide 8 the bounds are 38.15 s and 38.15 + 14 / 60, about 38.38 s. The 1e-9 absorbs
        // rounding in the computed times.
        EXPECT_GE(reached[n], 5.45 * (n - 1) - 1e-9);
        // A change may start a frame late and land a frame late.
        EXPECT_LE(reached[n], 5.45 * (n - 1) + 2.0 * (n - 1) / 60.0 + 1e-9);
    }
    EXPECT_EQ(s.state.tutorial.slide, 8u);
    EXPECT_FALSE(s.state.tutorial.transition);
    EXPECT_TRUE(s.shows(heading(8)));
    EXPECT_TRUE(s.shows("Try target practice now!!!."));
    // On the last slide the button reads "Target practice" in place of "Next", as no slide
    // follows.
    EXPECT_TRUE(s.shows("Target practice"));
    EXPECT_FALSE(s.shows("Next"));
}

TEST(Tutorial, NextDuringAChangeLandsItAndStartsAQuickOneToTheSlideAfter) {
    Slides s;
    s.frame_at(0.0);
    // After 5 s the automatic change to slide 2 begins. It would land at 5.45 s, so Enter at 5.1 s
    // comes in the middle of it.
    s.frame_at(5.0);
    ASSERT_TRUE(s.state.tutorial.transition);
    EXPECT_EQ(s.state.tutorial.transition->target, 2u);

    s.menu.key(MenuKey::Enter);
    s.frame_at(5.1);
    // Enter does two things in this frame: it lands the running change, which makes slide 2
    // current, and starts a change to slide 3 that fades for 75 ms instead of 300. As show is a
    // reference, the checks further down see the state after the later frames.
    const TutorialState& show = s.state.tutorial;
    EXPECT_EQ(show.slide, 2u);
    ASSERT_TRUE(show.transition);
    EXPECT_DOUBLE_EQ(show.transition->start, 5.1);
    EXPECT_EQ(show.transition->target, 3u);
    EXPECT_DOUBLE_EQ(show.transition->duration_ms, 75.0);

    // 75 ms of fading out and 37.5 ms dark, then slide 3 fades in over 75 ms.
    s.frame_at(5.2);
    EXPECT_EQ(show.slide, 2u);
    s.frame_at(5.22);
    EXPECT_EQ(show.slide, 3u);
    EXPECT_FALSE(show.transition);
    // The landing is due at 5.1 + 0.075 + 0.0375 = 5.2125 s, between the last two frames. The
    // slide counts as shown from that moment, not from the frame at 5.22 s, so the frame's delay
    // is not added to the show's timing.
    EXPECT_DOUBLE_EQ(show.slide_shown_at, 5.1 + 0.1125);
    EXPECT_DOUBLE_EQ(show.fade_in_ms, 75.0);
    EXPECT_TRUE(s.shows(heading(3)));
}

TEST(Tutorial, ArrowKeysStepWithinTheEightSlides) {
    struct Case {
        const char* name;
        std::uint32_t slide;
        // A change to the next slide runs when the key comes.
        bool changing;
        std::vector<MenuKey> keys;
        std::uint32_t slide_after;
        std::optional<std::uint32_t> target;
    };
    // An empty target means that no change may be running afterwards. A key pressed during a
    // change lands it first: with 3 giving way to 4, Left makes 4 current and then heads back to
    // 3. With 7 giving way to 8, Right lands on 8 and finds no slide beyond it.
    const Case cases[] = {
        {"Right from 3", 3, false, {MenuKey::ArrowRight}, 3, 4},
        {"Left from 3", 3, false, {MenuKey::ArrowLeft}, 3, 2},
        {"Right wins over Left", 3, false, {MenuKey::ArrowRight, MenuKey::ArrowLeft}, 3, 4},
        {"Left on 1 does nothing", 1, false, {MenuKey::ArrowLeft}, 1, std::nullopt},
        {"Right on 8 does nothing", 8, false, {MenuKey::ArrowRight}, 8, std::nullopt},
        {"Right on 7 changing to 8 only lands it", 7, true, {MenuKey::ArrowRight}, 8, std::nullopt},
        {"Left during a change steps back from its target", 3, true, {MenuKey::ArrowLeft}, 4, 3},
        {"Space acts as Next", 5, false, {MenuKey::Space}, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slides s;
        s.state.tutorial.started = true;
        s.state.tutorial.slide = c.slide;
        // At 10.6 s the slide has been up for 0.6 s of its 5 s, and a change begun at 10.5 s is
        // 100 ms into its 450 ms. Neither would move on by itself in that frame, so what changes
        // is the work of the keys.
        s.state.tutorial.slide_shown_at = 10.0;
        s.state.tutorial.fade_in_ms = 150.0;
        if (c.changing) {
            s.state.tutorial.transition = TutorialState::Transition{10.5, c.slide + 1, 300.0};
        }
        for (MenuKey key : c.keys) {
            s.menu.key(key);
        }
        EXPECT_FALSE(s.frame_at(10.6));
        EXPECT_EQ(s.state.tutorial.slide, c.slide_after);
        // Asserted so that the transition is read below only when there is one.
        ASSERT_EQ(s.state.tutorial.transition.has_value(), c.target.has_value());
        if (c.target) {
            EXPECT_EQ(s.state.tutorial.transition->target, *c.target);
            EXPECT_DOUBLE_EQ(s.state.tutorial.transition->duration_ms, 75.0);
        }
        EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::Tutorial}));
    }
}

TEST(Tutorial, EnterOnTheLastSlideStartsTargetPracticeOverTheMainMenu) {
    Slides s;
    // Reached from the player list: the main menu alone stays.
    s.state = new_menu_state(Screen::PlayerSelect);
    push_screen(s.state, Screen::Tutorial);
    // The values stand in the order of the fields: the running change, the moment the slide was
    // shown, the fade-in in milliseconds, the slide and whether the show has started.
    s.state.tutorial = {std::nullopt, 1.0, 300.0, 8, true};
    s.menu.key(MenuKey::Enter);
    const std::optional<MenuAction> action = s.frame_at(2.0);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<StartTutorial>(*action));
    // The main menu was not on the stack before, so leaving the show has to put it there and drop
    // the player list, not just pop one screen.
    EXPECT_EQ(s.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(Tutorial, UnderADialogTheKeysDoNothing) {
    Slides s;
    s.menu.covered = true;
    // On slide 8 both keys would act without the dialog: Enter would start target practice and
    // Left would begin a change to slide 7.
    s.state.tutorial = {std::nullopt, 1.0, 300.0, 8, true};
    s.menu.key(MenuKey::Enter);
    s.menu.key(MenuKey::ArrowLeft);
    EXPECT_FALSE(s.frame_at(2.0));
    EXPECT_FALSE(s.state.tutorial.transition);
    EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::Tutorial}));
}

TEST(Tutorial, BackLeavesForTheMainMenu) {
    // The second stack holds the show alone. Popping would leave it empty, so Back has to bring in
    // the main menu itself.
    for (const Stack& start :
         {Stack{Screen::MainMenu, Screen::Tutorial}, Stack{Screen::Tutorial}}) {
        SCOPED_TRACE(start.size());
        Slides s;
        s.state.screen_stack = start;
        // A click takes three frames here: the pointer rests on the button, is pressed, and is
        // released. The result is checked after the third.
        s.menu.pointer_at(kBackButton.x, kBackButton.y);
        s.frame_at(0.0);
        s.menu.press();
        s.frame_at(0.1);
        s.menu.release();
        EXPECT_FALSE(s.frame_at(0.2));
        EXPECT_EQ(s.state.screen_stack, Stack{Screen::MainMenu});
    }
}

// The tips of the arrows' triangles drawn in the last frame.
std::vector<float> arrow_tips(const test::RecordingPainter& painter) {
    std::vector<float> tips;
    for (const test::PolygonCall& p : painter.calls_of<test::PolygonCall>()) {
        // An arrow is recognised by its three corners and its tip is taken to be the first point.
        // These tests therefore depend on the order of the points and on no other triangle being
        // drawn. The tips come out in drawing order.
        if (p.points.size() == 3) {
            tips.push_back(p.points[0].x);
        }
    }
    return tips;
}

TEST(Tutorial, TheArrowsStandOnlyWhereTheyLeadToASlide) {
    // Squares of 64 centred at x 268 and 1012; the triangles' tips 12.8
    // from their centres.
    struct Case {
        std::uint32_t slide;
        std::vector<float> tips;
    };
    // The left tip is at 268 - 12.8 = 255.2 and the right one at 1012 + 12.8 = 1024.8. The left
    // arrow has to be drawn first, as the lists are compared by position.
    const Case cases[] = {{1, {1024.8f}}, {4, {255.2f, 1024.8f}}, {8, {255.2f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slide);
        Slides s;
        s.state.tutorial = {std::nullopt, 1.0, 150.0, c.slide, true};
        s.frame_at(2.0);
        const std::vector<float> tips = arrow_tips(s.menu.painter);
        // Asserted because the loop below indexes both lists by the length of the first.
        ASSERT_EQ(tips.size(), c.tips.size());
        for (std::size_t i = 0; i < tips.size(); ++i) {
            EXPECT_NEAR(tips[i], c.tips[i], 0.01f);
        }
    }
}

TEST(Tutorial, AClickOnAnArrowStepsButAKeyOfTheSameFrameWins) {
    struct Case {
        const char* name;
        Point arrow;
        std::vector<MenuKey> keys;
        std::uint32_t target;
    };
    // From slide 4 the arrows lead to 5 and 3. In the last case the click asks for 3 and the key
    // for 5, and only the key may count.
    const Case cases[] = {
        {"right arrow", {1012.0f, 355.0f}, {}, 5},
        {"left arrow", {268.0f, 355.0f}, {}, 3},
        {"left arrow with Right", {268.0f, 355.0f}, {MenuKey::ArrowRight}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slides s;
        s.state.tutorial = {std::nullopt, 1.0, 150.0, 4, true};
        s.menu.pointer_at(c.arrow.x, c.arrow.y);
        s.frame_at(2.0);
        s.menu.press();
        s.frame_at(2.1);
        s.menu.release();
        // The keys are queued between the release and the frame, so the click and the keys are
        // handled together. The slide has been up since 1.0 s, so no automatic change is due
        // before 6.0 s.
        for (MenuKey key : c.keys) {
            s.menu.key(key);
        }
        s.frame_at(2.2);
        ASSERT_TRUE(s.state.tutorial.transition);
        EXPECT_EQ(s.state.tutorial.transition->target, c.target);
    }
}

TEST(Tutorial, TheSlideFadesInOverTheBackdrop) {
    Slides s;
    s.host.images = {{image_key::SlideBackdrop{}, picture("backdrop")},
                     {image_key::Slide{1}, picture("slide 1")}};
    // The show starts in this frame, so the next one is 90 ms into the fade-in.
    s.frame_at(0.0);
    s.frame_at(0.09);
    const std::vector<test::ImageCall> images = s.menu.painter.calls_of<test::ImageCall>();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].texture, "backdrop");
    EXPECT_EQ(images[1].texture, "slide 1");
    for (const test::ImageCall& image : images) {
        EXPECT_EQ(image.rect, (Rect{328.0f, 158.0f, 952.0f, 552.0f}));
        EXPECT_EQ(image.uv0, (Point{0.0f, 0.0f}));
        // On a picture 240 high, 0.8458333 is 203 rows, so the last 37 are left out. The backdrop
        // and the slide share the rectangle and the crop, and so lie exactly over each other.
        EXPECT_EQ(image.uv1, (Point{1.0f, 0.8458333f}));
    }
    EXPECT_EQ(images[0].tint, (Rgba{255, 255, 255, 255}));
    // 90 of the 150 ms fade-in: 0.6 x 255 + 0.5 gives 153 in every channel,
    // and the caption's #E3D6B0 is faded the same way.
    EXPECT_EQ(images[1].tint, (Rgba{153, 153, 153, 153}));
    const std::vector<test::TextCall> caption =
        s.menu.painter.texts("Charge in, take aim, take off.");
    ASSERT_EQ(caption.size(), 1u);
    // 227, 214 and 176 times 0.6 give 136.2, 128.4 and 105.6, rounded to 136, 128 and 106. The
    // colour channels shrink together with the alpha, so the colours are premultiplied.
    EXPECT_EQ(caption[0].colour(), (Rgba{136, 128, 106, 153}));
    EXPECT_EQ(s.menu.ui.repaint_after(), std::optional<double>(0.016));
}

// The prompt after a new player, driven with the keys.
struct Prompt {
    MenuHarness menu;
    RecordingMenuHost host;
    MenuState state = new_menu_state(Screen::TutorialPrompt);
    // Runs the prompt alone. A choice shows up in the stack, but the screen it leads to has not
    // run yet when the frame ends.
    std::optional<MenuAction> frame() {
        std::optional<MenuAction> action;
        menu.frame([&](MenuCanvas& c) { action = tutorial_prompt_screen(c, state, host); });
        return action;
    }
};

TEST(TutorialPrompt, EnterTakesTheFocusedChoice) {
    struct Case {
        const char* name;
        std::vector<MenuKey> keys;
        Stack stack;
    };
    // The focus begins on the tutorial, and the keys of one frame act in order, so Down and Enter
    // together take Skip. The focus wraps, so Up from the first choice reaches Skip too, and Space
    // chooses like Enter.
    const Case cases[] = {
        {"Enter alone takes the tutorial", {MenuKey::Enter}, {Screen::MainMenu, Screen::Tutorial}},
        {"Down then Enter skips", {MenuKey::ArrowDown, MenuKey::Enter}, {Screen::MainMenu}},
        {"Up wraps onto Skip", {MenuKey::ArrowUp, MenuKey::Space}, {Screen::MainMenu}},
        {"arrows alone choose nothing", {MenuKey::ArrowDown}, {Screen::TutorialPrompt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prompt p;
        // A show left from an earlier visit starts over.
        p.state.tutorial = {std::nullopt, 3.0, 75.0, 6, true};
        for (MenuKey key : c.keys) {
            p.menu.key(key);
        }
        EXPECT_FALSE(p.frame());
        EXPECT_EQ(p.state.screen_stack, c.stack);
        // Slide 0 with started false is a show that has not had its first frame, so nothing is
        // left of slide 6. The focus is back at 0 as well.
        if (c.stack.back() == Screen::Tutorial) {
            EXPECT_FALSE(p.state.tutorial.started);
            EXPECT_EQ(p.state.tutorial.slide, 0u);
            EXPECT_EQ(p.state.focus_index, 0u);
        }
    }
}

TEST(TutorialPrompt, UnderADialogEnterChoosesNothing) {
    Prompt p;
    p.menu.covered = true;
    // Down is queued as well, so the unchanged focus shows that the dialog holds back the arrows
    // and not just Enter.
    p.menu.key(MenuKey::ArrowDown);
    p.menu.key(MenuKey::Enter);
    p.frame();
    EXPECT_EQ(p.state.screen_stack, Stack{Screen::TutorialPrompt});
    EXPECT_EQ(p.state.focus_index, 0u);
}

TEST(TutorialPrompt, AClickOnSkipBeatsTheFocusedTutorial) {
    Prompt p;
    // Skip spans (582, 454) to (732, 504).
    p.menu.pointer_at(657.0f, 479.0f);
    p.frame();
    p.menu.press();
    p.frame();
    // The release and Enter share a frame. Enter alone would take the tutorial and leave two
    // screens on the stack, so a lone main menu shows that the click won. In the slide show it is
    // the other way round: there a key beats a click on an arrow.
    p.menu.release();
    p.menu.key(MenuKey::Enter);
    p.frame();
    EXPECT_EQ(p.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(TutorialScreens, WithoutTheSlidesBothGiveWayToTheMainMenu) {
    // Neither stack contains the main menu, so it has to be put there, and the player list beneath
    // the show has to go too.
    for (const Stack& start :
         {Stack{Screen::TutorialPrompt}, Stack{Screen::PlayerSelect, Screen::Tutorial}}) {
        SCOPED_TRACE(static_cast<int>(start.back()));
        MenuFrameRig rig;
        rig.host.tutorial = false;
        rig.state.screen_stack = start;
        // Enter arrives in the very frame in which the screen gives way. It must neither count as
        // a choice nor set off anything on the main menu that takes over.
        rig.menu.key(MenuKey::Enter);
        EXPECT_FALSE(rig.frame());
        EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
        EXPECT_TRUE(rig.panel.texts("Welcome, recruit").empty());
        EXPECT_TRUE(rig.panel.texts(heading(1)).empty());
        EXPECT_TRUE(rig.host.calls_to("ui_image Slide").empty());
    }
}

TEST(TutorialScreens, TheShowAsksForAFrameEvery16Ms) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::MainMenu, Screen::Tutorial};
    rig.frame();
    rig.frame();
    EXPECT_TRUE(rig.panel.texts(heading(1)).size() == 1);
    // The fade test reads this request after calling the screen function alone. Here it has to
    // come through the whole menu's frame, which must not drop it or replace it with a longer
    // wait.
    EXPECT_EQ(rig.menu.ui.repaint_after(), std::optional<double>(0.016));
}

}  // namespace
}  // namespace kr::menu
