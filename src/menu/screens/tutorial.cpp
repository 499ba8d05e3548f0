/*
 * Runs the yes-or-no tutorial prompt and the timed slide show it can lead to, both drawn afresh
 * each frame from MenuState. The prompt answers by rewriting the screen stack and, on yes,
 * clearing the show's state. The slide screen moves the show on by the input clock before drawing,
 * then turns clicks and keys into a change that later frames fade. Both navigate through the state
 * and return no action, except on the last slide, where going on returns StartTutorial.
 */
#include "menu/screens/tutorial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "menu/buttons.h"
#include "menu/focus_cycle.h"
#include "menu/hud.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// ---- The prompt ----
constexpr float kPromptWidth = 700.0f;
constexpr float kPromptHeight = 330.0f;
constexpr float kPromptTextSize = 26.0f;
// Both buttons stand left of the content's right edge, on the dialog's
// button row.
constexpr float kSkipLeft = 380.0f;
constexpr float kSkipWidth = 150.0f;
// Offsets count leftwards from the content's right edge: Tutorial spans 210 to 0 and Skip 380 to
// 230, which leaves a gap of 20.
constexpr float kYesLeft = 210.0f;
constexpr float kYesWidth = 210.0f;
constexpr float kPromptButtonTextSize = 25.0f;
constexpr std::uint64_t kFocusYes = 0;
constexpr std::uint64_t kFocusSkip = 1;

// ---- The slides, offsets from the canvas's top-left corner ----
constexpr std::uint32_t kSlideCount = 8;
// Counted from the start of the fade-in, so the fade is part of the 5 seconds.
constexpr double kSlideShownMs = 5000.0;
// With kChangeSpan, an automatic change fades out for 300 ms, stays dark until 450 ms and is whole
// again at 750 ms; an asked one takes 75, 112.5 and 187.5 ms.
constexpr double kAutoChangeMs = 300.0;
constexpr double kAskedChangeMs = 75.0;
constexpr double kFirstFadeInMs = 150.0;
// A change fades the old slide out over its duration and keeps the picture
// dark for half as long again.
constexpr double kChangeSpan = 1.5;
constexpr double kRepaintSeconds = 0.016;

constexpr Point kHeading{40.0f, 126.0f};
constexpr Rect kSlidePanel{326.0f, 156.0f, 954.0f, 554.0f};
constexpr float kPictureInset = 2.0f;
constexpr float kPanelCut = 4.0f;
// The pictures' lower part below 203 of 240 rows is not shown.
constexpr Point kPictureUv{1.0f, 0.8458333f};
constexpr Point kCaption{640.0f, 586.0f};
constexpr float kCaptionSize = 30.0f;
// The backdrop unchanged; the slide over it faded to grey as a whole.
constexpr Rgba kWhite = opaque(0xFFFFFF);
constexpr float kArrowSide = 64.0f;
// The arrows' centres lie level with the panel's middle, y 355, and equally far from its centre
// line, x 640; moving the panel means moving these and the caption too.
constexpr Point kLeftArrow{268.0f, 355.0f};
constexpr Point kRightArrow{1012.0f, 355.0f};
constexpr Rect kGo{960.0f, 644.0f, 1240.0f, 698.0f};
constexpr Rect kBack{40.0f, 644.0f, 240.0f, 698.0f};
constexpr float kBottomTextSize = 26.0f;

// Entry k belongs to slide k + 1. A list shorter than kSlideCount still compiles and leaves null
// captions at the end.
constexpr std::array<const char*, kSlideCount> kCaptions = {
    "Charge in, take aim, take off.",
    "Use the W,A,S,D keys to drive the tank.",
    "Use the mouse to aim and fire the weapon.",
    "Pick up power-ups for special weapons.",
    "Pick up health power-ups to fully heal yourself.",
    "Drive through the ammo station to reload.",
    "When the head pops off the tank is destroyed.",
    "Try target practice now!!!.",
};

Rect square_at(Point centre, float side, Point by) {
    const float h = side / 2.0f;
    return {centre.x - h + by.x, centre.y - h + by.y, centre.x + h + by.x, centre.y + h + by.y};
}

// Moves the show on to `now` and answers how far the shown picture is
// faded in, 0 dark to 1 whole (not yet clamped).
double advance_show(TutorialState& show, double now) {
    // The first frame only sets the clock: it falls through with 0 ms shown and so answers 0,
    // fully dark.
    if (!show.started) {
        show = {};
        show.slide_shown_at = now;
        show.fade_in_ms = kFirstFadeInMs;
        show.slide = 1;
        show.started = true;
    } else if (show.transition) {
        const TutorialState::Transition change = *show.transition;
        const double elapsed = (now - change.start) * 1000.0;
        // The answer runs from 1 down to -0.5; the part below 0 is the dark pause, once the caller
        // has clamped it.
        if (elapsed < kChangeSpan * change.duration_ms) {
            return 1.0 - elapsed / change.duration_ms;
        }
        show.slide = change.target;
        // Dated to when the change was due to end, not to `now`, so a late frame loses no time: a
        // 300 ms change begun at 10.0 s ends at 10.45 s, and a frame at 10.46 s is already 10 ms
        // into the fade-in.
        show.slide_shown_at = change.start + kChangeSpan * change.duration_ms / 1000.0;
        show.fade_in_ms = change.duration_ms;
        show.transition.reset();
    }
    const double shown = (now - show.slide_shown_at) * 1000.0;
    // The last slide never moves on by itself. On the frame that starts a change the answer below
    // is still far above 1, which matches the 1 the fade-out begins with.
    if (shown >= kSlideShownMs && show.slide < kSlideCount) {
        show.transition = TutorialState::Transition{now, show.slide + 1, kAutoChangeMs};
    }
    // The floor of 1 ms keeps a zero fade time from dividing by zero.
    return shown / std::max(show.fade_in_ms, 1.0);
}

// One of the slide pictures over the area; a missing picture draws nothing.
void slide_picture(MenuCanvas& canvas, MenuHost& host, const UiImageKey& key, const Rect& area,
                   Rgba tint) {
    const TextureHandle picture = host.ui_image(canvas.painter, key);
    if (picture) {
        canvas.painter.image(*picture, area, {0.0f, 0.0f}, kPictureUv, tint);
    }
}

}  // namespace

std::optional<MenuAction> tutorial_prompt_screen(MenuCanvas& canvas, MenuState& state, MenuHost&) {
    // Under a dialog the keys are the dialog's: Enter there must not start
    // the tutorial as well.
    const bool activated = !canvas.covered && keyboard_focus_cycle(canvas, state.focus_index, 2);

    const DialogFrame frame = dialog_title(canvas, kPromptWidth, kPromptHeight, "Welcome, recruit");
    const Rect& c = frame.content;
    paragraph(canvas, c,
              "Take a quick look at the tutorial and practice on the target range, or jump right "
              "into battle?",
              kPromptTextSize, kThemeText);

    const Rect skip = dialog_button(frame, kSkipLeft, kSkipLeft - kSkipWidth);
    const Rect yes = dialog_button(frame, kYesLeft, kYesLeft - kYesWidth);
    const bool skip_clicked =
        menu_button(canvas, "tut-no", skip, "Skip",
                    ButtonFlags{.selected = state.focus_index == kFocusSkip}, kPromptButtonTextSize)
            .clicked;
    const bool yes_clicked =
        menu_button(canvas, "tut-yes", yes, "Tutorial",
                    ButtonFlags{.primary = true, .selected = state.focus_index == kFocusYes},
                    kPromptButtonTextSize)
            .clicked;

    // Stays empty while nothing is chosen, which keeps the prompt up; a click wins over the
    // keyboard's choice.
    std::optional<bool> take_tutorial;
    if (yes_clicked) {
        take_tutorial = true;
    } else if (skip_clicked) {
        take_tutorial = false;
    } else if (activated) {
        take_tutorial = state.focus_index != kFocusSkip;
    }
    if (take_tutorial) {
        // The main menu stays under the tutorial, so Back there lands on it.
        reset_screen_stack(state, Screen::MainMenu);
        if (*take_tutorial) {
            push_screen(state, Screen::Tutorial);
            // Clears `started`, so the show begins again at slide 1 instead of resuming where an
            // earlier visit left it.
            state.tutorial = {};
        }
    }
    return std::nullopt;
}

std::optional<MenuAction> tutorial_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    MenuUi& ui = canvas.ui;
    const double now = ui.input().time;
    TutorialState& show = state.tutorial;

    const float f = static_cast<float>(std::clamp(advance_show(show, now), 0.0, 1.0));
    // Asked for even while a slide stands still, because the automatic change is only noticed when
    // a frame is drawn.
    ui.request_repaint(kRepaintSeconds);
    // Read after advance_show, which may start or land a change. During a change from 3 to 4 the
    // heading, arrows and buttons already go by 4, while picture and caption stay with 3 until the
    // dark pause ends.
    const std::uint32_t n = show.transition ? show.transition->target : show.slide;

    section_heading(canvas, origin.x + kHeading.x, origin.y + kHeading.y,
                    "Tutorial  /  " + std::to_string(n) + " of 8");
    const Rect panel = translate(kSlidePanel, origin);
    well_panel(canvas, panel, kPanelCut);
    const Rect area{panel.x0 + kPictureInset, panel.y0 + kPictureInset, panel.x1 - kPictureInset,
                    panel.y1 - kPictureInset};
    slide_picture(canvas, host, image_key::SlideBackdrop{}, area, kWhite);
    slide_picture(canvas, host, image_key::Slide{show.slide}, area, fade(kWhite, f));

    // Keeps the index below within the eight captions, whatever slide number the state holds.
    const std::uint32_t captioned = std::clamp<std::uint32_t>(show.slide, 1, kSlideCount);
    field_label(canvas, origin.x + kCaption.x, origin.y + kCaption.y, kCaptions[captioned - 1],
                kCaptionSize, fade(kThemeText, f), kCentre);

    int step = 0;
    // The test on `n` comes first, so on slide 1 the left arrow is not drawn at all; the right one
    // is missing likewise on slide 8.
    if (n >= 2 && stepper_arrow(canvas, "slide", 0, square_at(kLeftArrow, kArrowSide, origin), true)
                      .clicked) {
        step = -1;
    }
    if (n <= kSlideCount - 1 &&
        stepper_arrow(canvas, "slide", 1, square_at(kRightArrow, kArrowSide, origin), false)
            .clicked) {
        step = 1;
    }
    bool go_key = false;
    // The keys are read after the arrows and override a click; with both arrow keys down in one
    // frame, right wins.
    if (!canvas.covered) {
        if (ui.key_pressed(MenuKey::ArrowLeft)) {
            step = -1;
        }
        if (ui.key_pressed(MenuKey::ArrowRight)) {
            step = 1;
        }
        go_key = ui.key_pressed(MenuKey::Enter) || ui.key_pressed(MenuKey::Space);
    }

    const bool last = n == kSlideCount;
    // The button stands before the `||` because the call also draws it; with `go_key` first, a key
    // press would skip the drawing for that frame.
    const bool go =
        menu_button(canvas, "tut-go", translate(kGo, origin), last ? "Target practice" : "Next",
                    ButtonFlags{.primary = true}, kBottomTextSize)
            .clicked ||
        go_key;
    const bool back =
        menu_button(canvas, "tut-back", translate(kBack, origin), "Back", {}, kBottomTextSize)
            .clicked;

    // Handled only after every control is drawn, and ahead of the rest, so Back wins over a step
    // or Next in the same frame. An empty-handed pop falls back to the main menu.
    if (back) {
        if (!pop_screen(state)) {
            reset_screen_stack(state, Screen::MainMenu);
        }
        return std::nullopt;
    }
    // The stack is reset before the action is returned, so the slides are no longer on it when the
    // caller acts.
    if (go && last) {
        reset_screen_stack(state, Screen::MainMenu);
        return StartTutorial{};
    }
    // Next replaces whatever step the arrows gave.
    if (go) {
        step = 1;
    }
    if (step != 0) {
        // A change asked for while one runs lands that one at once.
        if (show.transition) {
            show.slide = show.transition->target;
            show.transition.reset();
        }
        // Counted from `n`, so quick presses add up: right during a change from 3 to 4 lands 4 and
        // starts one to 5. A step to 0 or 9 starts no change.
        const std::int64_t to = static_cast<std::int64_t>(n) + step;
        if (to >= 1 && to <= static_cast<std::int64_t>(kSlideCount)) {
            show.transition =
                TutorialState::Transition{now, static_cast<std::uint32_t>(to), kAskedChangeMs};
        }
    }
    return std::nullopt;
}

}  // namespace kr::menu
