#pragma once

#include <string>
#include <vector>

#include "engine/console/boot_state.h"
#include "engine/console/console_log.h"
#include "engine/console/key_functions.h"
#include "gameplay/action_maps.h"

// The host's console: the log every engine line goes to, the game arguments,
// the boot script's state and whether it has run, the key-bound console
// functions and the action maps the boot binds.
namespace kr::engine {

struct ConsolePart {
    ConsoleLog log;
    std::vector<std::string> game_args;
    bool booted = false;
    BootState boot;
    KeyFunctionState key_functions;
    gameplay::ActionMaps action_maps;
};

}  // namespace kr::engine
