#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/host/local_link.h"
#include "engine/session/session_message.h"
#include "gameplay/host_hooks.h"

// The client's half of joining a remote server: it loads what the server
// names, checks that it plays the very same game (mods, definitions,
// mission), tells the menus how far the load has come, answers each load
// phase, and leaves the server with the reason when anything differs.
namespace kr::engine {

struct HostContext;

// Every path a server names is an asset path: relative, without a ".."
// step, a drive or a NUL. The reason given to leave_server otherwise.
std::optional<std::string> server_path_problem(std::string_view path);

// One message of the remote server for session `session_id`; dropped when
// that is not the host's current client session.
void check_join_mission(HostContext& host, gameplay::HostHooks& hooks, ClientId session_id,
                        const SessionMessage& message);

}  // namespace kr::engine
