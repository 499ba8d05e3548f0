#pragma once

// The earlier game's names of the physical keys: what the bindings and the
// scripts call a key ("w", "lshift", "numpadenter").

#include <optional>
#include <string_view>

#include "engine/window/window_system.h"

namespace kr::engine {

// The name of the key at that place on the keyboard; none for a key the
// earlier game had no name for (it reaches no binding).
std::optional<std::string_view> key_name(KeyCode key);

}  // namespace kr::engine
