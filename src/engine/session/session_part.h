#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/world/object_event_translate.h"
#include "net/server_info.h"
#include "shell/vars.h"

// The host's session layer: the session block, the server's information
// answer, the settings the layer reads by name and the object events of the
// step for the remote clients.
namespace kr::engine {

// What the server's information answer was last encoded from, so that a step
// whose record would come out the same encodes nothing; `next` and `scores`
// are the step's own working copies, kept for their storage.
struct ServerInfoCache {
    net::ServerInfo info;
    std::vector<std::uint8_t> record;
    net::ServerInfo next;
    std::vector<std::optional<double>> scores;
    std::string text;
    // The settings' stamp when the fields taken from them were last read:
    // while it stands they are what the settings give.
    std::optional<std::uint64_t> settings_revision;
};

struct SessionPart {
    // The remote players of this server, the server's port and endpoint,
    // and the player's own session on a remote server.
    SessionBlock block;
    ServerInfoCache server_info_cache;
    // The settings the session layer asks for by name every step.
    shell::SettingTextCache settings;
    // The step's object events for the remote clients and the projectiles
    // they have been told of.
    ServerReplication server_replication;
};

}  // namespace kr::engine
