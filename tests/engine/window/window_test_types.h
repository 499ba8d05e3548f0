#pragma once

// The window-input adapter is the toolkit's; an engine in these tests never
// has one, but destroying an engine needs the type.
#if __has_include("engine/window/gui_input_adapter.h")
#include "engine/window/gui_input_adapter.h"
#else
namespace kr::engine {
struct GuiInputAdapter {};
}  // namespace kr::engine
#endif
