#pragma once

// The menu GUI's input: the queue of pointer events in canvas units that the
// window events fill (collect_gui_input), and our window-input adapter of the
// GUI toolkit (keys, text, modifiers, cursor shape, clipboard).

namespace kr::engine {

struct GuiInputQueue {
    // (filled in by the input routing)
};

struct GuiInputAdapter;

}  // namespace kr::engine
