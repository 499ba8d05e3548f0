#pragma once

// The program-wide keys (a screenshot, full screen, the console, the quit)
// on a screen that takes the keys for itself: the menus over the game, and
// the setup screen, which has no game and no host and keeps the global
// action map of its own here.

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/console/console_log.h"
#include "engine/console/key_functions.h"
#include "engine/window/window_system.h"
#include "gameplay/action_maps.h"

namespace kr::engine {

// What the global map made of a key.
struct GlobalKey {
    // The action it reached, for the caller to perform.
    std::optional<gameplay::ActionValue> command;
    // A binding took it: the screen never sees it (alt+Enter does not also
    // press the focused button). The release of a key whose press a binding
    // took is the binding's too, though a make-only action does nothing
    // with it.
    bool taken = false;
};

// The key offered to the global map first, unless it types into an open
// text field (`takes_text`) without control or alt held.
GlobalKey global_map_key(gameplay::ActionMaps& maps, const KeyboardEvent& key,
                         const std::function<bool()>& takes_text);

// The setup screen's side of the program-wide keys.
struct SetupKeys {
    // "GlobalActionMap" with the default bindings and the player's
    // binds.ron over them, as the game's boot loads them.
    gameplay::ActionMaps maps;
    // The screenshot count and request, the use counts.
    KeyFunctionState key_functions;
    // Where the screenshots' lines go: standard output, as in the game.
    ConsoleLog console;
    // Set while the setup fills the screen; the window's size before it.
    bool full_screen = false;
    DisplayMode windowed_size;
};

// The keys with the program's own default bindings (the asset folder may
// hold none yet) and the player's binds.ron of `user_dir` merged over them.
SetupKeys new_setup_keys(const std::optional<std::filesystem::path>& user_dir, bool echo);

}  // namespace kr::engine
