// The Windows build's dedicated server, korvel.exe under Wine, joined over
// loopback by this machine's own client: the bots fight on kr1_5 of the
// development asset set until the client is told of a kill, then `quit` on
// the server's console saves settings.ron into the Windows user folder
// (the shell's roaming application data folder) inside the Wine prefix.
//
// KR_WINDOWS_KORVEL names the server program; test.sh's Windows stage sets
// it to the cross build's korvel.exe, and without it the test is skipped.
// A program not ending in ".exe" runs natively, its user folder under
// XDG_DATA_HOME, so the same test also checks the native server.
//
// Each run makes its Wine prefix afresh in its own folder, without a
// display, Wine's own messages or its offers of the .NET and HTML engines.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/korvel_run.h"
#include "support/wine_prefix.h"

namespace kr::load_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// Wine's first start in a fresh prefix makes the prefix, which on a loaded
// machine takes half a minute or more.
constexpr auto kListenLimit = 240s;
// The bots of a minute's play destroy several tanks; a busy machine slows
// the server's steps but not what they do.
constexpr auto kKillLimit = 240s;
constexpr auto kExitLimit = 120s;

class WindowsServer : public test::KorvelRun {
protected:
    void SetUp() override {
        const char* program = std::getenv("KR_WINDOWS_KORVEL");
        if (program == nullptr || *program == '\0') {
            GTEST_SKIP() << "KR_WINDOWS_KORVEL names no server program (test.sh's Windows stage "
                            "sets it to the cross build's korvel.exe)";
        }
        program_ = program;
        ASSERT_TRUE(fs::is_regular_file(program_)) << "KR_WINDOWS_KORVEL: no program " << program_;
        wine_ = program_.extension() == ".exe";
    }
    void TearDown() override {
        if (!wine_) {
            return;
        }
        EXPECT_TRUE(test::end_wineserver(prefix(), run_, kExitLimit));
    }

    fs::path prefix() const { return run_ / "wine"; }

    // Where the server keeps its user files when no --data names a folder.
    fs::path user_folder() const {
        if (wine_) {
            return test::wine_app_data(prefix()) / "korvel";
        }
        return run_ / "xdg" / "korvel";
    }

    // A path as the server reads it: under Wine, on the drive Z: that a
    // fresh prefix maps to the root of this system.
    std::string server_path(const fs::path& path) const {
        return wine_ ? test::wine_path(path) : path.string();
    }

    // `korvel --dedicated` on kr1_5 of the development set, on a free port,
    // standard input from the test.
    test::KorvelProcess::Start windows_server() const {
        const std::vector<std::string> game_args = {"--dedicated",
                                                    "--mission",
                                                    "kr1_5",
                                                    "--port",
                                                    "0",
                                                    "--assets",
                                                    server_path(host.data.asset_dir),
                                                    "--master-server",
                                                    ""};
        test::KorvelProcess::Start s;
        s.out = run_ / "out.txt";
        s.err = run_ / "err.txt";
        s.stdin_pipe = true;
        if (wine_) {
            s.program = "/usr/bin/env";
            s.args = test::wine_variables(prefix());
            s.args.insert(s.args.begin(), {"-u", "DISPLAY"});
            s.args.insert(s.args.end(), {"wine", program_.string()});
            s.args.insert(s.args.end(), game_args.begin(), game_args.end());
        } else {
            s.program = program_.string();
            s.args = game_args;
            s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string()};
        }
        return s;
    }

    // The settings the server starts with: no asking the router for a port
    // mapping, and off the master list.
    void write_start_settings() const {
        shell::Settings settings;
        settings.net.port_mapping = false;
        settings.server.name = "Before The Round";
        settings.server.display_on_master = "never";
        fs::create_directories(user_folder());
        std::ofstream(user_folder() / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
    }

    fs::path program_;
    bool wine_ = false;
};

TEST_F(WindowsServer, JoinedByTheNativeClientItsBotsKillThenQuitSavesIntoTheUserFolder) {
    write_start_settings();
    test::KorvelProcess server(windows_server());
    ASSERT_TRUE(server.started());
    const std::optional<std::uint16_t> port = test::wait_for_port(
        server, run_ / "out.txt", "dedicated server listening on ", kListenLimit);
    ASSERT_TRUE(port) << read_text(run_ / "out.txt") << read_text(run_ / "err.txt");

    const test::JoinedPlay play =
        play_joined_until(*port, kKillLimit, [](const test::JoinedPlay& p) { return p.kills > 0; });
    ASSERT_TRUE(play.first.has_value()) << "no snapshot arrived\n" << read_text(run_ / "err.txt");
    EXPECT_GT(play.last.first, play.first->first) << "the server's steps did not move";
    EXPECT_GT(play.kills, 0u) << "no kill announced in " << play.server_seconds()
                              << " s of the server's steps";

    // A name set on the console, saved on the way out: the file read back
    // below is the one this round wrote.
    ASSERT_TRUE(server.write_stdin("set server.name \"After The Round\"\nget server.name\n"));
    ASSERT_TRUE(
        test::wait_for_text(server, run_ / "out.txt", "server.name = After The Round", kExitLimit))
        << read_text(run_ / "out.txt");
    ASSERT_TRUE(server.write_stdin("quit\n"));
    EXPECT_EQ(server.wait_exit(kExitLimit), std::optional<int>(0)) << read_text(run_ / "err.txt");
    EXPECT_NE(read_text(run_ / "out.txt").find("Saving settings"), std::string::npos)
        << read_text(run_ / "out.txt");

    const std::string saved = read_text(user_folder() / "settings.ron");
    ASSERT_FALSE(saved.empty()) << "no settings.ron in " << user_folder();
    const auto record = shell::load_settings_file(saved);
    ASSERT_TRUE(record.ok()) << record.error() << "\n" << saved;
    EXPECT_EQ(record.value().server.name, std::optional<std::string>("After The Round")) << saved;
}

}  // namespace
}  // namespace kr::load_test
