/*
 * Turns the GUI input of one frame into the menu's input. Pointer events queue in the state and
 * are taken from the front until one would hide an earlier change of a button; that one and all
 * behind it wait for a later frame. Keys, typed text and pasted text are not queued and go out in
 * the frame they arrive with. The same MenuInputState must be passed each frame, as it carries the
 * queue, the settling buttons, the pointer and the count that menu_input_pending reads.
 */
#include "engine/window/menu_input.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace kr::engine {

// Navigation keys and digits go by their place on the keyboard, and N is the one letter looked
// for. For any other key the result is empty, and menu_input_of drops the key.
std::optional<menu::MenuKey> menu_key_for(KeyCode scancode) {
    using menu::MenuKey;
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return MenuKey::Enter;
        case SDL_SCANCODE_ESCAPE:
            return MenuKey::Escape;
        case SDL_SCANCODE_SPACE:
            return MenuKey::Space;
        case SDL_SCANCODE_TAB:
            return MenuKey::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return MenuKey::Backspace;
        case SDL_SCANCODE_DELETE:
            return MenuKey::Delete;
        case SDL_SCANCODE_UP:
            return MenuKey::ArrowUp;
        case SDL_SCANCODE_DOWN:
            return MenuKey::ArrowDown;
        case SDL_SCANCODE_LEFT:
            return MenuKey::ArrowLeft;
        case SDL_SCANCODE_RIGHT:
            return MenuKey::ArrowRight;
        case SDL_SCANCODE_HOME:
            return MenuKey::Home;
        case SDL_SCANCODE_END:
            return MenuKey::End;
        case SDL_SCANCODE_PAGEUP:
            return MenuKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return MenuKey::PageDown;
        default:
            break;
    }
    // The digit row: SDL keeps its key codes the digits 1 to 9 on every
    // layout (AZERTY's shifted digits too), so the scancode is the key code.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        // Relies on Digit1 to Digit9 following one another in MenuKey as the scancodes do:
        // SDL_SCANCODE_3 is two past SDL_SCANCODE_1 and gives Digit1 + 2. SDL places 0 after 9, so
        // it falls outside the range.
        return static_cast<MenuKey>(static_cast<int>(MenuKey::Digit1) +
                                    (static_cast<int>(scancode) - SDL_SCANCODE_1));
    }
    // Letters go by what the layout types, so Ctrl+N is the key labelled N
    // on an AZERTY keyboard too; before the window knows a layout the key
    // reads as the US one.
    SDL_Keycode typed = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if (typed == SDLK_UNKNOWN) {
        typed = scancode == SDL_SCANCODE_N ? SDLK_n : SDLK_UNKNOWN;
    }
    if (typed == SDLK_n) {
        return MenuKey::N;
    }
    return std::nullopt;
}

namespace {

// What one frame has taken so far of each button: nothing, a press, a
// release, or a press and its release.
enum class ButtonTaken : std::uint8_t { none, press, release, click };

// Decides how much of the queue fits into one frame. For press, release, press of one button, the
// first frame takes the first two as a click, the second finds the button closed and takes
// nothing, and the third takes the last press.
struct PointerFrame {
    std::array<ButtonTaken, 3> buttons{};
    // Buttons that cannot change again in this frame (`settling`).
    std::array<bool, 3> closed{};
    bool button_changed = false;

    // Whether the frame can take the event without the toolkit losing it.
    bool takes(const GuiPointerEvent& event) const {
        const auto* button = std::get_if<GuiPointerButton>(&event);
        if (button == nullptr) {
            // The pointer stays where the frame's clicks were made.
            return !button_changed &&
                   !std::any_of(closed.begin(), closed.end(), [](bool c) { return c; });
        }
        const std::optional<std::size_t> slot = gui_button_slot(button->button);
        if (!slot) {
            // A button without a slot is let through so that it cannot block the queue; only its
            // position is used.
            return true;
        }
        if (closed[*slot]) {
            return false;
        }
        const ButtonTaken taken = buttons[*slot];
        // A release may follow a press in the same frame, but nothing follows a release: a new
        // press then would leave the button down at the end and hide that it was let go.
        return taken == ButtonTaken::none || (taken == ButtonTaken::press && !button->pressed);
    }

    void took(const GuiPointerButton& button, std::size_t slot) {
        ButtonTaken& taken = buttons[slot];
        if (button.pressed) {
            taken = ButtonTaken::press;
        } else {
            // A release on its own ends a press of an earlier frame and does not become a click,
            // so the button need not settle.
            taken = taken == ButtonTaken::press ? ButtonTaken::click : ButtonTaken::release;
        }
        button_changed = true;
    }
};

}  // namespace

bool menu_input_pending(const MenuInputState& state) {
    // Settling counts by itself: after a click the queue can be empty while the button still needs
    // a frame to open again.
    return !state.held.empty() ||
           std::any_of(state.settling.begin(), state.settling.end(), [](bool s) { return s; }) ||
           state.frames_since_input < kInputAnswerFrames;
}

menu::MenuInput menu_input_of(MenuInputState& state, const GuiFrameInput& input, double time) {
    menu::MenuInput out;
    out.time = time;
    const std::vector<GuiPointerEvent>& pointer =
        input.pointer.empty() ? input.adapter_pointer : input.pointer;
    // New events go behind those left over, which keeps them in the order they happened.
    state.held.insert(state.held.end(), pointer.begin(), pointer.end());
    PointerFrame frame;
    // The exchange also clears settling, so a button stays closed for one frame only.
    frame.closed = std::exchange(state.settling, {});
    bool wheeled = false;
    // Stops at the first event refused, even if a later one would fit, so that none overtakes
    // another.
    while (!state.held.empty() && frame.takes(state.held.front())) {
        const GuiPointerEvent event = std::move(state.held.front());
        state.held.pop_front();
        if (const auto* moved = std::get_if<GuiPointerMoved>(&event)) {
            state.pointer = menu::Point{moved->x, moved->y};
        } else if (std::holds_alternative<GuiPointerGone>(event)) {
            state.pointer.reset();
        } else if (const auto* wheel = std::get_if<GuiWheel>(&event)) {
            const float unit = wheel->points ? 1.0f : kGuiPointsPerLine;
            out.wheel.x += wheel->dx * unit;
            out.wheel.y += wheel->dy * unit;
            wheeled = true;
        } else if (const auto* button = std::get_if<GuiPointerButton>(&event)) {
            const menu::Point at{button->x, button->y};
            state.pointer = at;
            const std::optional<std::size_t> slot = gui_button_slot(button->button);
            if (!slot) {
                continue;
            }
            frame.took(*button, *slot);
            if (button->pressed) {
                // The press is recorded with its place because buttons_down cannot show a click:
                // after a press and release in one frame it is false again. A click count of 0 is
                // raised to 1.
                out.presses.push_back({static_cast<std::uint8_t>(*slot), at,
                                       std::max<std::uint32_t>(button->clicks, 1)});
            }
            state.buttons_down[*slot] = button->pressed;
        }
    }
    for (std::size_t slot = 0; slot < state.settling.size(); ++slot) {
        state.settling[slot] = frame.buttons[slot] == ButtonTaken::click;
    }
    out.pointer = state.pointer;
    out.buttons_down = state.buttons_down;
    for (const GuiKeyEvent& key : input.keys) {
        if (!key.pressed) {
            continue;
        }
        if (const std::optional<menu::MenuKey> k = menu_key_for(key.key)) {
            out.keys.push_back({*k, key.repeat, key.control, key.text_before});
        }
    }
    out.text = input.text;
    out.pasted = input.pasted;
    // Pointer moves alone do not count as input here, nor do keys menu_key_for has no match for.
    const bool answered = frame.button_changed || wheeled || !out.keys.empty() ||
                          !out.text.empty() || !out.pasted.empty();
    // The count stops at kInputAnswerFrames, the value at which menu_input_pending no longer waits
    // for it, so it cannot overflow in a long idle time.
    state.frames_since_input =
        answered ? 0 : std::min(state.frames_since_input + 1, kInputAnswerFrames);
    return out;
}

}  // namespace kr::engine
