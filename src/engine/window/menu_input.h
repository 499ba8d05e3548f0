#pragma once

// The menu's input of one frame, from the window's GUI input: the pointer
// in canvas points, the buttons held across frames, the presses with their
// click counts, the wheel in points, the navigation and editing keys with
// their repeats, and the text typed and pasted.

#include <array>
#include <optional>

#include "engine/window/gui_input_adapter.h"
#include "menu/menu_canvas.h"

namespace kr::engine {

// What the menu's input keeps between frames: where the pointer is and the
// buttons held.
struct MenuInputState {
    std::optional<menu::Point> pointer;
    std::array<bool, 3> buttons_down{};
};

// The menu's key an SDL scancode stands for; none for the other keys.
std::optional<menu::MenuKey> menu_key_for(KeyCode scancode);

// The frame's menu input at `time` (seconds, never decreasing): the input
// routing's pointer events when it collected any, else the adapter's (as
// apply_gui_input takes them); a wheel in lines moves 20 points a line. A
// button pressed and let go within the frame is a press and is not held
// after it.
menu::MenuInput menu_input_of(MenuInputState& state, const GuiFrameInput& input, double time);

}  // namespace kr::engine
