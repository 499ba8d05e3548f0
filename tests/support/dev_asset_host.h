#pragma once

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "gameplay/server_start.h"
#include "gameplay/server_state.h"
#include "net/client.h"
#include "net/transport.h"
#include "shell/vars.h"
#include "support/dev_asset_dir.h"
#include "support/menu_sink.h"
#include "support/recording_audio.h"

// A host over the development asset set with the real host interface of the
// rules, and a stand-in for the local client's menus and message receiver.
namespace kr::test {

namespace fs = std::filesystem;

// The development asset set as tools/content/dev_asset_dir.sh lays it out:
// the built-in files with the stand-ins over them.
class DevAssetHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(test::make_dev_asset_dir("host_hooks", "assets"));
        fs::create_directories(*root_ / "user");
    }
    static void TearDownTestSuite() {
        // A suite whose set-up failed has no folder: its failure must show as
        // itself, not as a crash here.
        if (root_ == nullptr) {
            return;
        }
        test::remove_dev_asset_dir(*root_);
        delete root_;
        root_ = nullptr;
    }

    DevAssetHost() {
        host.console.log.echo = false;
        auto audio = std::make_unique<test::RecordingAudio>();
        host.audio = std::move(audio);
        host.data.asset_dir = *root_ / "assets";
        host.data.assets = assets::build_asset_index(host.data.asset_dir, *root_ / "user", {});
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
        sink.host = &host;
        shell::set_setting_value(host.user.vars, "server.display_on_master",
                                 shell::TextForm{"never"});
        // Only the loopback addresses: nothing off this machine can join.
        host.session.block.fixed_port = 0;
        host.session.block.transport_factory =
            [](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            return std::unique_ptr<net::Transport>(std::move(*pair));
        };
        // What the boot does: the game data, kept across missions.
        hooks.reload_game_data();
        for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
            entry.permanent = true;
        }
    }

    // The multiplayer game on the mission with room for eight players,
    // listening on a loopback port.
    void start_network_game(std::string_view mission = "missions/kr1_5.ron") {
        hooks.set_setting(gameplay::SettingKey::max_players, "8");
        engine::lend_server_state_or_stop(
            host.rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                gameplay::createServer(state, h, true, mission);
            });
    }

    // The host's own player "Ace" hosting kr1_5 with room for eight, on the
    // session clock the test sets (0 ms, a step 32 ms of it).
    void host_game_for_remote_players() {
        shell::set_setting_value(host.user.vars, "server.max_players", shell::TextForm{"8"});
        shell::set_setting_value(host.user.vars, "player.name", shell::TextForm{"Ace"});
        host.session.block.fixed_clock_ms = 0.0;
        engine::HostClientSide client_side(host, hooks);
        host.local_games.start_hosted_game(hooks, client_side, "missions/kr1_5.ron", false, false);
    }

    // The shipped campaign's first missions are not in the development set;
    // the valley map stands in for them under their names.
    void provide_missions(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            // Removed first: MinGW's copy_file reports "File exists" for an
            // existing target even when told to overwrite it.
            const fs::path target = host.data.asset_dir / "missions" / (std::string(id) + ".ron");
            fs::remove(target);
            fs::copy_file(host.data.asset_dir / "missions" / "kr1_5.ron", target);
        }
        host.data.assets = assets::build_asset_index(host.data.asset_dir, *root_ / "user", {});
    }

    // A client on a loopback port of its own that has asked the host's game
    // to let it in as `name`; null when the host is not listening or the
    // client's socket or request failed.
    std::unique_ptr<net::NetClient> connect_loopback_client(const std::string& name) {
        const auto local = engine::server_local_address(host.session.block);
        auto bound = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
        if (!local || !bound.ok()) {
            return nullptr;
        }
        auto client = std::make_unique<net::NetClient>(
            std::move(bound.value()), engine::kProtocolIdentity, engine::password_digest(""));
        const std::string texts[] = {name, "", ""};
        if (!client
                 ->connect(net::SocketAddress::loopback_v4(local->port),
                           engine::connect_payload(texts), engine::session_now(host.session.block))
                 .ok()) {
            return nullptr;
        }
        return client;
    }

    static inline fs::path* root_ = nullptr;
    engine::HostContext host;
    engine::HostRulesHooks hooks{host};
    MenuSink sink;
};

}  // namespace kr::test
