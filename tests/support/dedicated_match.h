#pragma once

// The host as the dedicated server has it after its boot, over the
// development asset set and without a local player: a hosted network game on
// a built-in battle map with bots, and remote players on an in-memory
// network that have passed every load phase. Needs KR_BUILTIN_DIR and
// KR_DEV_ASSETS_DIR from the program's build.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/session/session.h"
#include "shell/vars.h"
#include "support/dev_asset_dir.h"
#include "support/host_clients.h"
#include "support/memory_network.h"

namespace kr::test {

struct DedicatedMatch {
    std::filesystem::path root;
    std::shared_ptr<MemoryNetwork> network = std::make_shared<MemoryNetwork>();
    engine::HostContext host;
    engine::HostRulesHooks hooks{host};
    engine::HostParts parts{hooks};
    std::unique_ptr<HostClients> clients;

    // One tick of the dedicated server's loop.
    void tick() { engine::host_tick(host, hooks, parts); }
    std::size_t bots() const {
        const auto& ids = host.rules.server_state->bot_ids;
        return ids ? ids->size() : 0;
    }

    ~DedicatedMatch() { remove_dev_asset_dir(root); }
};

// The match on missions/kr1_5.ron with `bots` bots and `players` remote
// players in the game (those the join brought in within 2,000 ticks).
inline std::unique_ptr<DedicatedMatch> start_dedicated_match(std::string_view suite,
                                                             std::size_t bots, std::size_t players,
                                                             std::size_t max_players) {
    namespace fs = std::filesystem;
    auto g = std::make_unique<DedicatedMatch>();
    g->root = make_dev_asset_dir(suite, "assets");
    fs::create_directories(g->root / "user");
    engine::HostContext& host = g->host;
    host.console.log.echo = false;
    host.data.asset_dir = g->root / "assets";
    host.data.assets = assets::build_asset_index(host.data.asset_dir, g->root / "user", {});
    host.rules.server_state = gameplay::new_server_state();
    shell::set_setting_value(host.user.vars, "server.display_on_master", shell::TextForm{"never"});
    g->hooks.reload_game_data();
    for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
        entry.permanent = true;
    }

    use_memory_network(host, g->network);
    host_network_game(host, g->hooks, "missions/kr1_5.ron", bots, max_players);
    g->clients = std::make_unique<HostClients>(g->network, memory_server_address(28000));
    const std::vector<std::string> tanks = {"GoldHeavyTank", "SilverMediumTank", "BronzeLightTank"};
    g->clients->join(players, tanks, engine::session_now(host.session.block));
    run_until_all_started(
        host, *g->clients, [&] { g->tick(); }, 2000);
    return g;
}

}  // namespace kr::test
