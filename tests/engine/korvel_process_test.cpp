// The built `korvel` as a user starts it: the command line's answers, and a
// dedicated server over the development asset set that a client of our own
// joins over loopback, whose bots fight for a minute, and which saves its
// files and exits 0 when told to stop by SIGTERM or by `quit` on its
// console.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/browser.h"
#include "engine/client/client_connect.h"
#include "engine/client/client_inputs.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/session/session.h"
#include "game/world.h"
#include "gameplay/messages.h"
#include "shell/banlist.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/korvel_process.h"
#include "support/korvel_run.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::read_output;
using test::read_text;

class KorvelProcess : public test::KorvelRun {
protected:
    // Runs the server that `s` starts until it listens, then quits it on its
    // console; it must exit cleanly.
    void run_then_quit(test::KorvelProcess::Start s) {
        s.stdin_pipe = true;
        test::KorvelProcess process(s);
        ASSERT_TRUE(wait_for_output(process, "dedicated server listening on ", 30s))
            << read_output(run_ / "err.txt");
        ASSERT_TRUE(process.write_stdin("quit\n"));
        EXPECT_EQ(process.wait_exit(30s), std::optional<int>(0)) << read_output(run_ / "err.txt");
    }

    // settings.ron and banlist.ron of the user folder read back as records.
    void expect_saved_files() {
        const std::string settings = read_text(run_ / "user" / "settings.ron");
        ASSERT_FALSE(settings.empty());
        auto record = shell::load_settings_file(settings);
        EXPECT_TRUE(record.ok()) << record.error();
        const std::string bans = read_text(run_ / "user" / "banlist.ron");
        ASSERT_FALSE(bans.empty());
        auto list = shell::read_banlist_file(bans);
        EXPECT_TRUE(list.ok()) << list.error();
    }
};

TEST_F(KorvelProcess, HelpPrintsTheUsageAndUnknownOptionsFail) {
    {
        test::KorvelProcess help(start({"--help"}));
        ASSERT_TRUE(help.started());
        EXPECT_EQ(help.wait_exit(20s), std::optional<int>(0));
        EXPECT_EQ(read_output(run_ / "err.txt"),
                  "usage: korvel [--assets DIR] [--import VARNATH_DIR] [--data DIR] [--windowed] "
                  "[--no-sound] [--quiet] [--mission MISSION] [--debug] [--dedicated [--port N]] "
                  "[--connect HOST[:PORT]] [--net-stats] [--master-server HOST[:PORT][,...]] "
                  "[--port-mapping] [--master [--port N]] [game args] [-- game args]\n"
                  "(game args: the earlier game's options, such as -prefs FILE; developer "
                  "switches: the environment variables KR_LOAD_STATS, KR_GPU_TIMING and "
                  "KR_TEST_INPUT)\n");
    }
    {
        test::KorvelProcess unknown(start({"--fullscreen"}));
        EXPECT_EQ(unknown.wait_exit(20s), std::optional<int>(2));
        EXPECT_TRUE(
            read_output(run_ / "err.txt").starts_with("unknown option --fullscreen\nusage: "));
    }
    {
        // The engine thread names itself when asked to, even by an empty
        // value, before its role starts (here a server without a mission).
        test::KorvelProcess::Start s = start({"--dedicated", "--data", (run_ / "user").string(),
                                              "--assets", host.data.asset_dir.string()});
        s.env.push_back("KR_PRINT_ENGINE_THREAD=");
        test::KorvelProcess named(s);
        EXPECT_EQ(named.wait_exit(20s), std::optional<int>(1));
        EXPECT_TRUE(read_output(run_ / "err.txt").starts_with("engine thread: engine\n"))
            << read_output(run_ / "err.txt");
    }
}

// The windowed game resolves its --mission before any window opens: one
// that is not there ends the start with the resolver's text.
TEST_F(KorvelProcess, AWindowedStartOnAMissingMissionEndsWithTheResolversText) {
    // Nothing asks this machine's router for a port mapping.
    shell::Settings settings;
    settings.net.port_mapping = false;
    std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
        << shell::save_settings_file(settings, shell::kSettingsHeader);
    test::KorvelProcess::Start s = start({"--mission", "nosuch", "--data", (run_ / "user").string(),
                                          "--assets", host.data.asset_dir.string()});
    s.env.push_back("KR_NO_UPDATE_CHECK=1");
    s.env.push_back("KR_NO_ERROR_DIALOG=1");
    s.env.push_back("SDL_AUDIODRIVER=dummy");
    test::KorvelProcess windowed(s);
    EXPECT_EQ(windowed.wait_exit(60s), std::optional<int>(1));
    EXPECT_TRUE(read_output(run_ / "err.txt")
                    .ends_with("error: nosuch: not a mission of the asset directory " +
                               host.data.asset_dir.string() + "\n"))
        << read_output(run_ / "err.txt");
}

TEST_F(KorvelProcess, ADedicatedServerWithoutAMissionHasNoNetworkServer) {
    test::KorvelProcess process(start({"--dedicated", "--data", (run_ / "user").string(),
                                       "--assets", host.data.asset_dir.string()}));
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(1));
    EXPECT_NE(read_output(run_ / "err.txt")
                  .find("error: dedicated server: no network server (missing or bad --mission?)\n"),
              std::string::npos)
        << read_output(run_ / "err.txt");
    // Nothing is saved by a server that never ran.
    EXPECT_FALSE(fs::exists(run_ / "user" / "settings.ron"));
}

// What saves killed half-way left in the user folder goes at the next
// start; a file of the user's that only looks alike stays.
TEST_F(KorvelProcess, AStartRemovesTheTemporaryFilesOfInterruptedSaves) {
    const fs::path user = run_ / "user";
    // No system gives a process this id: its writer is surely gone.
    const std::string gone = ".2147483646.";
    const std::vector<std::string> left = {
        "settings.ron" + gone + "0.tmp", "players.ron" + gone + "3.tmp",
        "progress.ron" + gone + "1.tmp", "hiscores.ron" + gone + "2.tmp",
        "banlist.ron" + gone + "4.tmp",  "binds.ron" + gone + "5.tmp"};
    const std::vector<std::string> alike = {"settings.ron.tmp", "notes" + gone + "1.tmp",
                                            "players.ron" + gone + "tmp"};
    for (const auto& name : left) {
        std::ofstream(user / name, std::ios::binary) << std::string(609 * 1024, 'x');
    }
    for (const auto& name : alike) {
        std::ofstream(user / name, std::ios::binary) << "mine";
    }
    test::KorvelProcess process(
        start({"--dedicated", "--data", user.string(), "--assets", host.data.asset_dir.string()}));
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(1)) << read_output(run_ / "err.txt");
    for (const auto& name : left) {
        EXPECT_FALSE(fs::exists(user / name)) << name;
    }
    for (const auto& name : alike) {
        EXPECT_EQ(read_text(user / name), "mine") << name;
    }
}

TEST_F(KorvelProcess, BotsFightForAMinuteWithAJoinedClientThenSigtermSavesAndExits) {
    test::KorvelProcess process(server());
    ASSERT_TRUE(process.started());
    const std::optional<std::uint16_t> port = listening_port(process);
    ASSERT_TRUE(port) << read_output(run_ / "out.txt") << read_output(run_ / "err.txt");
    EXPECT_NE(read_output(run_ / "out.txt").find("console: type `help` for commands\n"),
              std::string::npos);

    const test::JoinedPlay play = play_joined(*port, 60s);
    ASSERT_TRUE(play.first.has_value()) << "no snapshot arrived";
    const double seconds = play.server_seconds();
    ASSERT_GT(seconds, 0.0) << "the server's steps did not move";
    const double rate = static_cast<double>(play.last.second - play.first->second) / seconds;
    EXPECT_NEAR(rate, 31.0, 1.0) << "over " << seconds << " s of the server's steps";
    EXPECT_GT(play.kills, 0u);

#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(0)) << read_output(run_ / "err.txt");
    expect_saved_files();
    const std::string out = read_output(run_ / "out.txt");
    EXPECT_NE(out.find("Signal: quit"), std::string::npos);
    EXPECT_NE(out.find("Saving settings"), std::string::npos);
}

TEST_F(KorvelProcess, QuitOnTheConsoleSavesAndExits) {
    ASSERT_NO_FATAL_FAILURE(run_then_quit(server()));
    expect_saved_files();
    EXPECT_NE(read_output(run_ / "out.txt").find("shutting down"), std::string::npos);
}

// A settings.ron edited by hand, with fields this version does not know in
// shapes of their own, is read whole: the server takes its name from it and
// saves it back under that name, and nothing is set aside as unreadable.
TEST_F(KorvelProcess, AHandEditedSettingsFileWithUnknownFieldsIsRead) {
    test::KorvelProcess::Start s = server();
    std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
        << "#![enable(implicit_some)]\n"
           "(\n"
           "    junk: 18446744073709551616,\n"
           "    net: (port_mapping: false, offset: Some-1, scale: Some.5),\n"
           "    server: (name: \"Edited Server\", later: [Some+1, -99999999999999999999]),\n"
           ")\n";
    ASSERT_NO_FATAL_FAILURE(run_then_quit(s));
    EXPECT_EQ(read_output(run_ / "out.txt").find("unreadable"), std::string::npos)
        << read_output(run_ / "out.txt");
    const auto saved = shell::load_settings_file(read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->server.name, "Edited Server");
    EXPECT_EQ(saved->net.port_mapping, false);
}

// The menus' LAN search, as the player's host ticks it, finds a dedicated
// server on this machine before the search ends. The search scans the ten
// ports from server.port, which the test sets to the server's own free port:
// no fixed port is shared with tests running beside it. Other servers in
// that range may answer too, so the test looks for its own by name and port.
TEST_F(KorvelProcess, LanSearchFindsADedicatedServerBeforeItEnds) {
    const std::string name = "LAN search " + std::to_string(::getpid());
    test::KorvelProcess process(server(name));
    const std::optional<std::uint16_t> port = listening_port(process);
    ASSERT_TRUE(port) << read_output(run_ / "out.txt") << read_output(run_ / "err.txt");

    HostParts parts(host, hooks);
    shell::set_setting_string(host.user.vars, "server.port", std::to_string(*port));
    set_browser_source(host.client.browser, BrowserSource::Lan);
    refresh_servers(host.client, host.session.block, host.console.log, host.user.vars);
    ASSERT_TRUE(browser_searching(host.client.browser));
    const net::NetTime began = session_now(host.session.block);
    // The host's own 32 ms steps; the search ends by the session clock.
    const auto guard = Clock::now() + 30s;
    while (browser_searching(host.client.browser) && Clock::now() < guard) {
        host_tick(host, hooks, parts);
        std::this_thread::sleep_for(32ms);
    }
    ASSERT_FALSE(browser_searching(host.client.browser));
    EXPECT_LT(session_now(host.session.block) - began, 3s);
    const auto rows = server_rows(host.client.browser);
    const auto ours = std::find_if(rows.begin(), rows.end(), [&](const net::ServerRow& row) {
        return row.name == name && row.address_text.ends_with(":" + std::to_string(*port));
    });
    ASSERT_NE(ours, rows.end()) << host.client.browser.status;
    EXPECT_TRUE(ours->dedicated);
    EXPECT_TRUE(ours->compatible);
    EXPECT_EQ(ours->mission_id, "missions/kr1_5.ron");
    EXPECT_EQ(host.client.browser.status,
              "Found " + std::to_string(rows.size()) + " server" + (rows.size() == 1 ? "" : "s"));

#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(30s), std::optional<int>(0)) << read_output(run_ / "err.txt");
    // The server ran with the user's settings: no router was asked.
    const auto saved = shell::load_settings_file(read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->net.port_mapping, std::optional<bool>(false));
}

}  // namespace
}  // namespace kr::engine
