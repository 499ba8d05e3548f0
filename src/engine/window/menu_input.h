#pragma once

// The menu's input of one frame, from the window's GUI input: the pointer
// in canvas points, the buttons held across frames, the presses with their
// click counts, the wheel in points, the navigation and editing keys with
// their repeats, and the text typed and pasted.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/window/gui_input_adapter.h"
#include "menu/menu_canvas.h"

namespace kr::engine {

// The frames after a frame with input that draw its answer.
inline constexpr std::uint32_t kInputAnswerFrames = 3;

// What the menu's input keeps between frames: where the pointer is, the
// buttons held, and the pointer's events a slow frame brought more of than
// one frame of the toolkit tells apart.
struct MenuInputState {
    std::optional<menu::Point> pointer;
    std::array<bool, 3> buttons_down{};
    // Events held back for the frames that follow, in order.
    std::deque<GuiPointerEvent> held;
    // The buttons pressed and let go within the last frame: the toolkit
    // sees them go up in this one, where they went down.
    std::array<bool, 3> settling{};
    // Frames drawn since one took a press, a release, a key, text or the
    // wheel (counted up to kInputAnswerFrames).
    std::uint32_t frames_since_input = kInputAnswerFrames;
};

// Whether the menu still has input to take or to answer: events held back,
// a release the toolkit sees next frame, or input within the last
// kInputAnswerFrames frames.
bool menu_input_pending(const MenuInputState& state);

// The menu's key an SDL scancode stands for; none for the other keys.
std::optional<menu::MenuKey> menu_key_for(KeyCode scancode);

// The frame's menu input at `time` (seconds, never decreasing): the input
// routing's pointer events when it collected any, else the adapter's (as
// apply_gui_input takes them); a wheel in lines moves 20 points a line. A
// button pressed and let go within the frame is a press and is not held
// after it.
//
// However few frames are drawn, every click is the toolkit's where it was
// made: a frame takes the pointer's events (those held back first) up to a
// second change of one button, or a move or wheel after a button changed;
// the frame after a press and release takes no move, nor that button's
// events. The rest waits for the frames that follow.
menu::MenuInput menu_input_of(MenuInputState& state, const GuiFrameInput& input, double time);

}  // namespace kr::engine
