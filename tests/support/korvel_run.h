#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/client/client_inputs.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "game/world.h"
#include "gameplay/messages.h"
#include "platform/file_read.h"
#include "shell/settings_record.h"
#include "support/dev_asset_host.h"
#include "support/korvel_process.h"

// The built `korvel` started by a test as a user starts it, with a folder of
// its own for each test (its user folder, its output) and a client host over
// the same development asset set as the server process.
namespace kr::test {

// What the fixture's client saw of a dedicated server it played on: the
// server's world step of the newest snapshot and the snapshots received,
// at the first snapshot and at the end, and the kills announced.
struct JoinedPlay {
    std::optional<std::pair<std::uint32_t, std::uint64_t>> first;
    std::pair<std::uint32_t, std::uint64_t> last;
    std::size_t kills = 0;

    // The seconds of the server's own steps between the first snapshot and
    // the last: a busy machine that holds either process back changes how
    // many steps run in the client's time, not how many snapshots come for
    // each.
    double server_seconds() const {
        return first ? static_cast<double>(last.first - first->first) *
                           static_cast<double>(game::kStepMs) / 1e3
                     : 0.0;
    }
};

// The client is the fixture's host: a second machine over the same asset
// set as the server process.
class KorvelRun : public DevAssetHost {
protected:
    KorvelRun() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        run_ = *root_ / info->name();
        std::filesystem::remove_all(run_);
        std::filesystem::create_directories(run_ / "user");
    }
    ~KorvelRun() override {
        std::error_code ec;
        std::filesystem::remove_all(run_, ec);
    }

    KorvelProcess::Start start(std::vector<std::string> args) const {
        KorvelProcess::Start s;
        s.args = std::move(args);
        s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string()};
        s.out = run_ / "out.txt";
        s.err = run_ / "err.txt";
        return s;
    }

    // The user folder's settings for a dedicated server: its name, and no
    // asking this machine's router for a port mapping.
    void write_server_settings(const std::string& name = "Korvel Server") const {
        shell::Settings settings;
        settings.net.port_mapping = false;
        settings.server.name = name;
        std::filesystem::create_directories(run_ / "user");
        std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
    }

    // A dedicated server on `mission` of `assets` on a free port the system
    // gives it (listening_port names it), with the user folder of the run;
    // the empty master list keeps it off the real masters.
    KorvelProcess::Start dedicated(const std::string& mission,
                                   const std::filesystem::path& assets) const {
        return start({"--dedicated", "--mission", mission, "--port", "0", "--data",
                      (run_ / "user").string(), "--assets", assets.string(), "--master-server",
                      ""});
    }

    // A dedicated server on kr1_5 of the development set, with the settings
    // of write_server_settings.
    KorvelProcess::Start server(const std::string& name = "Korvel Server") const {
        write_server_settings(name);
        return dedicated("kr1_5", host.data.asset_dir);
    }

    // Waits, at most `limit`, for the text on the process's standard output.
    bool wait_for_output(KorvelProcess& process, const std::string& text,
                         std::chrono::milliseconds limit) {
        return wait_for_text(process, run_ / "out.txt", text, limit);
    }

    // The free port the server started by server() took, once it listens.
    std::optional<std::uint16_t> listening_port(KorvelProcess& process) {
        return wait_for_port(process, run_ / "out.txt", "dedicated server listening on ",
                             std::chrono::seconds(30));
    }

    // Joins the dedicated server on the loopback `port` and drives forward
    // in the client's own 32 ms steps, by the real clock, for `length`.
    JoinedPlay play_joined(std::uint16_t port, std::chrono::milliseconds length) {
        return play_joined_until(port, length, [](const JoinedPlay&) { return false; });
    }

    // The same until `done` holds for what the client has seen so far (its
    // kills counted after every step), or `length` has passed.
    template <typename Done>
    JoinedPlay play_joined_until(std::uint16_t port, std::chrono::milliseconds length, Done done) {
        engine::HostParts parts(host, hooks);
        (void)engine::join_remote_server(host.link, host.client, host.loading, host.user,
                                         {"127.0.0.1:" + std::to_string(port), ""});
        game::TankInput forward;
        forward.throttle = 1.0f;
        const auto received = [&]() -> std::pair<std::uint32_t, std::uint64_t> {
            if (!host.client.client_replication) {
                return {0, 0};
            }
            return {host.client.client_replication->newest_tick,
                    host.client.client_replication->snapshots_received};
        };
        JoinedPlay play;
        const auto started = std::chrono::steady_clock::now();
        auto next = started;
        while (std::chrono::steady_clock::now() - started < length) {
            engine::pace_client_input(host.client, forward);
            engine::host_tick(host, hooks, parts);
            const auto now = received();
            if (now.second > 0 && !play.first) {
                play.first = now;
            }
            play.last = now;
            play.kills = kill_messages();
            if (done(play)) {
                break;
            }
            next += std::chrono::milliseconds(game::kStepMs);
            std::this_thread::sleep_until(next);
        }
        return play;
    }

    // The kills the server announced to the fixture's client.
    std::size_t kill_messages() const {
        std::size_t n = 0;
        for (const gameplay::GameMessage& m : sink.messages) {
            if (const auto* s = std::get_if<gameplay::ServerMessage>(&m)) {
                n += std::holds_alternative<gameplay::MsgClientKilled>(s->kind) ? 1 : 0;
            }
        }
        return n;
    }

    std::filesystem::path run_;
};

}  // namespace kr::test
