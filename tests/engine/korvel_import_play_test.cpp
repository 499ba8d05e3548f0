// A dedicated server on the game data that `korvel --import` made from the
// stand-in install of the earlier game: a client of our own, over the same
// data, joins it over loopback, the bots fight on the imported first
// mission for a minute, and SIGTERM ends the server cleanly.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/korvel_run.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_output;
using test::read_text;

#ifdef KR_STANDIN_EXE
class KorvelImportPlay : public test::KorvelRun {};

TEST_F(KorvelImportPlay, BotsFightOnTheImportedMissionWithAJoinedClientThenSigtermExits) {
    const fs::path install = run_ / "standin";
    const fs::path assets = run_ / "imported";
    {
        test::KorvelProcess::Start s = start({install.string()});
        s.program = KR_STANDIN_EXE;
        test::KorvelProcess standin(s);
        ASSERT_EQ(standin.wait_exit(60s), std::optional<int>(0)) << read_output(run_ / "err.txt");
    }
    // The server's settings go first: the import keeps them when it records
    // where the data came from.
    write_server_settings();
    {
        test::KorvelProcess import(start({"--import", install.string(), "--assets", assets.string(),
                                          "--data", (run_ / "user").string(), "--no-sound"}));
        ASSERT_EQ(import.wait_exit(600s), std::optional<int>(0)) << read_output(run_ / "err.txt");
    }
    // The client plays on the same imported data as the server.
    host.data.asset_dir = assets;
    host.data.assets = assets::build_asset_index(assets, *root_ / "user", {});
    hooks.reload_game_data();

    test::KorvelProcess::Start server = dedicated("kr1_1", assets);
#ifdef _WIN32
    // Windows has no SIGTERM to send (test::kNoSigterm): the server is told
    // to quit on its console instead.
    server.stdin_pipe = true;
#endif
    test::KorvelProcess process(server);
    ASSERT_TRUE(process.started());
    const std::optional<std::uint16_t> port = listening_port(process);
    ASSERT_TRUE(port) << read_output(run_ / "out.txt") << read_output(run_ / "err.txt");

    const test::JoinedPlay play = play_joined(*port, 60s);
    ASSERT_TRUE(play.first.has_value()) << "no snapshot arrived";
    EXPECT_GT(play.server_seconds(), 0.0) << "the server's steps did not move";
    EXPECT_GT(play.last.second, play.first->second);
    EXPECT_GT(play.kills, 0u);

#ifdef _WIN32
    ASSERT_TRUE(process.write_stdin("quit\n"));
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(0)) << read_output(run_ / "err.txt");
#else
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(0)) << read_text(run_ / "err.txt");
    EXPECT_NE(read_text(run_ / "out.txt").find("Signal: quit"), std::string::npos);
#endif
    // The server ran with the settings the import kept: no router was asked.
    const auto saved = shell::load_settings_file(read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->net.port_mapping, std::optional<bool>(false));
#ifdef _WIN32
    GTEST_SKIP() << "the end by SIGTERM: " << test::kNoSigterm;
#endif
}
#endif

}  // namespace
}  // namespace kr::engine
