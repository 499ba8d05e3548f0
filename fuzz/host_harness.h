#pragma once

// Whole hosts on the development asset set for the session targets: a
// server host playing a network game on an in-memory network, and a client
// host that joins it, each stepped by the real host tick with one clock the
// harness moves. After every tick the harness checks what a host promises
// whatever its peers send: every console line is one line, and its tables
// of remote players and waiting objects stay within their limits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "../tests/support/dev_asset_dir.h"
#include "../tests/support/host_clients.h"
#include "../tests/support/memory_network.h"
#include "../tests/support/menu_sink.h"
#include "../tests/support/recording_audio.h"
#include "assets/asset_index.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "fuzz_require.h"
#include "gameplay/server_state.h"
#include "net/address.h"
#include "shell/vars.h"

namespace kr::fuzz {

// The asset set, copied once for the whole run.
inline const std::filesystem::path& dev_asset_root() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path made = test::make_dev_asset_dir("fuzz_hosts", "assets");
        std::filesystem::create_directories(made / "user");
        return made;
    }();
    return root;
}

// The asset index over it, built once and copied into every host.
inline const assets::AssetIndex& dev_asset_index() {
    static const assets::AssetIndex index =
        assets::build_asset_index(dev_asset_root() / "assets", dev_asset_root() / "user", {});
    return index;
}

// A host as the boot leaves it, with the menus' stand-in, on the in-memory
// network: a server at test::memory_server_address, anything else at
// `address` (its port the one asked for, or the address's own for 0).
struct FuzzHost {
    engine::HostContext host;
    engine::HostRulesHooks hooks{host};
    engine::HostParts parts{host, hooks};
    test::MenuSink sink;
    std::size_t lines_checked = 0;

    FuzzHost(const std::shared_ptr<test::MemoryNetwork>& network, bool server,
             net::SocketAddress address = test::memory_server_address(28000)) {
        host.console.log.echo = false;
        host.audio = std::make_unique<test::RecordingAudio>();
        host.data.asset_dir = dev_asset_root() / "assets";
        host.data.assets = dev_asset_index();
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
        sink.host = &host;
        shell::set_setting_value(host.user.vars, "server.display_on_master",
                                 shell::TextForm{"never"});
        if (server) {
            test::use_memory_network(host, network);
        } else {
            host.session.block.fixed_clock_ms = 0.0;
            host.session.block.transport_factory =
                [network, address](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
                net::SocketAddress at = address;
                at.port = port == 0 ? address.port : port;
                return std::unique_ptr<net::Transport>(
                    std::make_unique<test::MemoryTransport>(network, at));
            };
        }
        hooks.reload_game_data();
        for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
            entry.permanent = true;
        }
    }

    // One host tick, then the host's promises.
    void tick() {
        engine::host_tick(host, hooks, parts);
        test::advance_host_clock(host);
        check();
    }

    // Forgets the kept console lines, once checked: a host that lives for
    // the whole run keeps up to the log's limit otherwise, and each input
    // would leave more memory taken than it found, which libFuzzer's leak
    // check takes for a leak until it gives up checking.
    void forget_lines() {
        check();
        host.console.log.lines.clear();
        lines_checked = 0;
    }

    void check() {
        const auto& lines = host.console.log.lines;
        for (; lines_checked < lines.size(); ++lines_checked) {
            require(lines[lines_checked].text.find_first_of("\r\n") == std::string::npos);
            require(lines[lines_checked].level <= engine::LogLevel::error);
        }
        require(host.session.block.clients.size() <= host.session.block.max_connections);
        require(host.session.block.connection_map.size() <= host.session.block.clients.size());
        require(host.rules.match.pending_objects.size() <= 64);
        require(host.link.events.size() <= 4096);
        if (host.rules.server_state) {
            require(host.rules.server_state->client_ids.size() <=
                    host.session.block.max_connections + 1);
        }
    }
};

// The in-memory network of the run.
inline const std::shared_ptr<test::MemoryNetwork>& harness_network() {
    static const std::shared_ptr<test::MemoryNetwork> network =
        std::make_shared<test::MemoryNetwork>();
    return network;
}

// The wait after a join before a player may call a vote: three minutes in a
// game, five seconds here, so that an input reaches a vote's tally and the
// mission change it brings in a few hundred ticks.
inline constexpr std::uint32_t kHarnessVoteCooldownMs = 5000;

// The server lives for the whole run, as a server does: the menu's hosted
// network game on the mission, with one bot and room for four players, and
// a second mission in its rotation to vote for or move on to. Each input's
// players join it afresh and leave at the end.
inline FuzzHost& network_game_server() {
    static FuzzHost* server = [] {
        auto* made = new FuzzHost(harness_network(), true);
        shell::set_setting_value(made->host.user.vars, "server.map_rotation",
                                 shell::TextForm{"kr1_5 kr2_5"});
        test::host_network_game(made->host, made->hooks, "missions/kr1_5.ron", 1, 4);
        require(made->host.session.block.server && made->host.session.block.accepting);
        engine::change_server_state(made->host.rules).vote_cooldown_ms = kHarnessVoteCooldownMs;
        return made;
    }();
    return *server;
}

}  // namespace kr::fuzz
