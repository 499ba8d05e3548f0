#include "engine/window/menu_input.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <variant>

namespace kr::engine {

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

menu::MenuInput menu_input_of(MenuInputState& state, const GuiFrameInput& input, double time) {
    menu::MenuInput out;
    out.time = time;
    const std::vector<GuiPointerEvent>& pointer =
        input.pointer.empty() ? input.adapter_pointer : input.pointer;
    for (const GuiPointerEvent& event : pointer) {
        if (const auto* moved = std::get_if<GuiPointerMoved>(&event)) {
            state.pointer = menu::Point{moved->x, moved->y};
        } else if (std::holds_alternative<GuiPointerGone>(event)) {
            state.pointer.reset();
        } else if (const auto* wheel = std::get_if<GuiWheel>(&event)) {
            const float unit = wheel->points ? 1.0f : kGuiPointsPerLine;
            out.wheel.x += wheel->dx * unit;
            out.wheel.y += wheel->dy * unit;
        } else if (const auto* button = std::get_if<GuiPointerButton>(&event)) {
            const menu::Point at{button->x, button->y};
            state.pointer = at;
            const std::optional<std::size_t> slot = gui_button_slot(button->button);
            if (!slot) {
                continue;
            }
            if (button->pressed) {
                out.presses.push_back({static_cast<std::uint8_t>(*slot), at,
                                       std::max<std::uint32_t>(button->clicks, 1)});
            }
            state.buttons_down[*slot] = button->pressed;
        }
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
    return out;
}

}  // namespace kr::engine
