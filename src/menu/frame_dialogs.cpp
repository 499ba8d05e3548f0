/*
 * Draws the engine's message or question, and the quit confirmation, each as a titled frame with a
 * paragraph and a row of buttons. Both are called anew for each frame and keep nothing themselves:
 * the message hands its result out through the caller's optional, while the confirmation keeps its
 * focus in MenuState and returns an action.
 */
#include "menu/frame_dialogs.h"

#include <string>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/focus_cycle.h"
#include "menu/panels.h"
#include "menu/theme.h"
#include "platform/version.h"

namespace kr::menu {

namespace {

constexpr float kMessageWidth = 660.0f;
constexpr float kMessageHeight = 330.0f;
constexpr float kMessageTextSize = 26.0f;
constexpr float kQuitWidth = 620.0f;
constexpr float kQuitHeight = 270.0f;
constexpr float kQuitTextSize = 24.0f;
// The button row's labels at half its height (at most 26); the primary
// button is the row's last, 140 wide.
constexpr float kLabelSize = 25.0f;
constexpr float kPrimaryWidth = 140.0f;

// The quit confirmation's focus items.
constexpr std::uint64_t kFocusQuit = 0;
constexpr std::uint64_t kFocusStay = 1;

}  // namespace

void message_dialog(MenuCanvas& canvas, const PendingDialog& dialog,
                    std::optional<std::uint8_t>& answer) {
    const DialogFrame frame = dialog_title(canvas, kMessageWidth, kMessageHeight,
                                           dialog.question ? "Question" : "Message");
    // The body keeps its line feeds, so the engine's text may span several lines.
    paragraph(canvas, frame.content, sanitize_display_text(dialog.text), kMessageTextSize,
              kThemeText);
    const ButtonFlags primary{.primary = true};
    if (dialog.question) {
        if (menu_button(canvas, "msg-no", dialog_button(frame, 290.0f, 160.0f), "No", ButtonFlags{},
                        kLabelSize)
                .clicked) {
            // An optional holding 0 is still an answer; without a click it stays as the caller
            // passed it.
            answer = 0;
        }
        if (menu_button(canvas, "msg-yes", dialog_button(frame, kPrimaryWidth, 0.0f), "Yes",
                        primary, kLabelSize)
                .clicked) {
            answer = 1;
        }
    } else if (menu_button(canvas, "msg-ok", dialog_button(frame, kPrimaryWidth, 0.0f), "OK",
                           primary, kLabelSize)
                   .clicked) {
        answer = 1;
    }
}

std::optional<MenuAction> quit_confirm(MenuCanvas& canvas, MenuState& state) {
    // Read before the buttons are drawn, so that their selected marks show the moved focus in this
    // same frame. The 2 counts the focus items above.
    const bool activated = keyboard_focus_cycle(canvas, state.focus_index, 2);
    const std::string title = "Quit " + std::string(platform::kProductName) + "?";
    const DialogFrame frame = dialog_title(canvas, kQuitWidth, kQuitHeight, title);
    paragraph(canvas, frame.content, "Your players and scores are saved.", kQuitTextSize,
              kThemeTextSecondary);
    // The click is only noted here: acting on it at once would leave the Quit button undrawn in
    // this frame.
    const bool stay =
        menu_button(canvas, "q-no", dialog_button(frame, 300.0f, 160.0f), "Stay",
                    ButtonFlags{.selected = state.focus_index == kFocusStay}, kLabelSize)
            .clicked;
    if (menu_button(canvas, "q-yes", dialog_button(frame, kPrimaryWidth, 0.0f), "Quit",
                    ButtonFlags{.primary = true, .selected = state.focus_index == kFocusQuit},
                    kLabelSize)
            .clicked) {
        return Quit{};
    }
    if (stay || (activated && state.focus_index == kFocusStay)) {
        // Leaves the screen under it, as the back key would; the only entry
        // stays until Quit or the engine changes the stack.
        pop_screen(state);
        return std::nullopt;
    }
    // The focus can only be on Quit here: two items bound the index to 0 or 1, and Stay was
    // handled above.
    if (activated) {
        return Quit{};
    }
    return std::nullopt;
}

}  // namespace kr::menu
