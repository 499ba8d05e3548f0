#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/local_link.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// A host whose player is joined to its own server through the local link,
// with the video set up: what the player's keys find in a local game.
namespace kr::test {

inline void join_local_client(engine::HostContext& host) {
    host.console.log.echo = false;
    host.rules.server_state = gameplay::new_server_state();
    host.link.client_end = 1;
    host.link.server_end = 2;
    host.link.player_session = 1;
    host.link.local_sessions = {1, 2};
    engine::init_video_mode(host.frame, host.user.vars, host.console.log, "Korvel");
    host.console.log.lines.clear();
}

// The commands the player's side queued for the server so far.
inline std::vector<gameplay::ClientCommand> queued_commands(const engine::HostContext& host) {
    std::vector<gameplay::ClientCommand> commands;
    for (const engine::HostEvent& event : host.link.events) {
        if (const auto* c = std::get_if<engine::HostEvent::Command>(&event.detail)) {
            commands.push_back(c->command);
        }
    }
    return commands;
}

// The texts of the console's lines, oldest first.
inline std::vector<std::string> console_texts(const engine::HostContext& host) {
    std::vector<std::string> texts;
    for (const engine::ConsoleLine& line : host.console.log.lines) {
        texts.push_back(line.text);
    }
    return texts;
}

}  // namespace kr::test
