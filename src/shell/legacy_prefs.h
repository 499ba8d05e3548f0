#pragma once

#include <string_view>

#include "shell/vars.h"

namespace kr::shell {

// The earlier game's client and server preference scripts (decoded; either
// may be empty) as one settings store: the client's keys in their order, each
// server key stored over them (a key both set takes the server's value and
// keeps the client's spelling; a new one is appended). When the scripts give
// input.link_mouse_sensitivity but no input.mouse_sensitivity, the latter is
// made from it as the text of 0.25 + 0.75 x the link value clamped to 0..1.
Vars import_legacy_prefs(std::string_view client_text, std::string_view server_text);

}  // namespace kr::shell
