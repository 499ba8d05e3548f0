#pragma once

#include <cstdint>

#include "menu/menu_canvas.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The arrow-key focus of a keyboard-driven menu over `count` items:
// ArrowDown moves `index` to the next item and ArrowUp to the previous one,
// both wrapping (pressed together they cancel out); the index is then
// clamped to the last item, so a list that shrank pulls the focus onto its
// end. Answers whether Enter or Space was pressed, the caller activating the
// item at `index`. With no items it answers false and leaves the index.
// The keys are read even while the canvas is covered: a prompt that owns the
// keyboard reads them through the canvas of the screen under it.
bool keyboard_focus_cycle(const MenuCanvas& canvas, std::uint64_t& index, std::uint64_t count);

// Whether the pointer has just come onto the item (a sounding widget's
// response), which then takes the keyboard focus: only its arrival does, so
// a pointer resting on an item leaves the arrow keys their say. Under a
// dialog the pointer only shows where it is.
bool pointer_takes_focus(const MenuCanvas& canvas, const MenuState& state,
                         const Response& response);

}  // namespace kr::menu
