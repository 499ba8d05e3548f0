#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/browser.h"
#include "engine/client/client_replication.h"
#include "engine/client/event_sounds.h"
#include "engine/client/received_texts.h"
#include "game/reticle.h"
#include "game/vec.h"
#include "gameplay/client_play.h"
#include "net/address.h"

// The host's client side: the server browser, the HUD and its delayed
// actions, the sounds of the game's events, the local tank's reticle, a join
// under way, the server's texts and the copy of a remote server's game.
namespace kr::engine {

// A join waiting for its server's address (client_connect.h).
struct PendingJoin;

struct ClientPart {
    // The menus' server browser: its status text, socket and running query.
    BrowserState browser;
    // The HUD, the delayed actions and the message lines.
    gameplay::ClientPlay client_play;
    // What the game's events sound like, kept between steps.
    EventSounds event_sounds;
    // The local tank's reticle as the game view last drew it: the first tick
    // mark's position (none without marks), which the debug overlay reads,
    // and the marks' smoothing between frames.
    std::optional<game::Vec3> reticle_point;
    game::ReticleState reticle_state;
    // The join whose server address is being looked up off the engine thread.
    std::shared_ptr<PendingJoin> pending_join;
    // Replaces the system's host-name lookup when set (tests).
    std::function<std::vector<net::SocketAddress>(const std::string& name, std::uint16_t port)>
        name_lookup;
    ReceivedTexts received;
    // The client session's copy of the server's game; present while the
    // host plays on a remote server.
    std::optional<ClientReplication> client_replication;
};

}  // namespace kr::engine
