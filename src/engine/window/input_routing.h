#pragma once

// Where the game's keys, buttons and mouse motion go once the menu GUI has
// let them through: the action maps (the global one before the chat line,
// the chat line before the pushed ones), the chat line and its commands, the
// mouse's buttons, wheel and axes, the release of everything held, and the
// mouse capture.

#include <optional>
#include <string>
#include <string_view>

#include "engine/window/engine.h"

namespace kr::engine {

// Whether the menu GUI takes the input from the game: never while the engine
// has no menu.
bool gui_wants_input(const Engine& engine);

// A named key, pressed or released, with the text it typed: the modifier
// mask follows the modifier keys, then the global map, the chat line and the
// pushed maps are asked in that order. True when one of them took the key.
bool route_key(Engine& engine, std::string_view name, bool pressed,
               const std::optional<std::string>& text);

// Runs the action the event reaches through the global map and/or the
// pushed maps. True when a binding fired.
bool dispatch_action(Engine& engine, const InputEvent& event, bool use_global, bool use_pushed);

// The chat line's answer to a key; true when the line took it.
bool chat_line_input(Engine& engine, std::string_view name, bool pressed,
                     const std::optional<std::string>& text);

// A confirmed chat line: "/vote" asks for the map list or calls a vote, an
// empty line only closes, anything else goes to the players (the team when
// the line was opened for it).
void send_chat_line(Engine& engine, std::string_view line);

// Mouse button 0 left, 1 right, 2 middle; nothing reaches the game while a
// dialog is open.
void mouse_button(Engine& engine, std::uint8_t index, bool pressed);
// The wheel's motion, 120 a notch.
void mouse_wheel(Engine& engine, float value);
// Mouse motion in counts (raw) or pixels from the centre (confined), scaled
// by input.mouse_scale: "xaxis" and "yaxis".
void mouse_axes(Engine& engine, double dx, double dy);

// Focus loss: the modifiers clear and every held binding that a release
// reaches gets its "0".
void release_all_bindings(Engine& engine);

// Grabs the mouse for play (locked, else confined to the window) and frees
// it when play stops wanting it. Nothing without graphics.
void update_cursor_capture(Engine& engine);

}  // namespace kr::engine
