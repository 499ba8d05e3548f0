#pragma once

// A second machine in the test process: a client host over the same asset
// set as the server fixture, with its own rules hooks, host parts and menu
// stand-in, that joins the server over loopback UDP as the game's client
// does.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "assets/data/registry.h"
#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/session/session_port.h"
#include "gameplay/server_state.h"
#include "net/transport.h"
#include "support/dev_asset_host.h"
#include "support/recording_audio.h"

namespace kr::test {

struct ClientMachine {
    engine::HostContext host;
    engine::HostRulesHooks hooks{host};
    engine::HostParts parts{host, hooks};
    MenuSink sink;

    // Shares the server's assets; `wrap` may put the client's socket behind a
    // faulty link.
    explicit ClientMachine(
        const engine::HostContext& server,
        std::function<std::unique_ptr<net::Transport>(std::unique_ptr<net::Transport>)> wrap = {}) {
        host.console.log.echo = false;
        host.audio = std::make_unique<RecordingAudio>();
        host.data.asset_dir = server.data.asset_dir;
        host.data.assets = server.data.assets;
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
        sink.host = &host;
        host.session.block.transport_factory =
            [wrap](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            std::unique_ptr<net::Transport> socket = std::move(*pair);
            return wrap ? wrap(std::move(socket)) : std::move(socket);
        };
        hooks.reload_game_data();
        for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
            entry.permanent = true;
        }
    }

    // Joins the game of `server`, in this process, over loopback, up to the
    // end of the lookup of its address (at most 10 s): false when the lookup
    // has not ended or the server has no local address.
    bool join(const engine::HostContext& server) {
        const auto local = engine::server_local_address(server.session.block);
        if (!local) {
            return false;
        }
        (void)engine::join_remote_server(host.link, host.client, host.loading, host.user,
                                         {"127.0.0.1:" + std::to_string(local->port), ""});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (host.client.pending_join && std::chrono::steady_clock::now() < deadline) {
            engine::poll_pending_join(host.client, host.session, host.link, host.console.log);
            std::this_thread::yield();
        }
        return !host.client.pending_join;
    }
};

}  // namespace kr::test
