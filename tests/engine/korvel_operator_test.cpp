// The built `korvel` as an operator runs it, over the development asset
// set: what it answers when a start cannot go on (each case's exit code and
// the line the operator reads), what a running server tells the operator
// about its command line and its console, and what a client of our own
// hears over loopback when the server is stopped.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/local_link.h"
#include "net/address.h"
#include "net/transport.h"
#include "shell/banlist.h"
#include "support/korvel_process.h"
#include "support/korvel_run.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
const std::string kUsage =
    "usage: korvel [--assets DIR] [--import VARNATH_DIR] [--data DIR] [--windowed] [--no-sound] "
    "[--quiet] [--mission MISSION] [--debug] [--dedicated [--port N]] [--connect HOST[:PORT]] "
    "[--net-stats] [--master-server HOST[:PORT][,...]] [--port-mapping] [--master [--port N]] "
    "[game args] [-- game args]\n"
    "(game args: the earlier game's options, such as -prefs FILE; developer switches: the "
    "environment variables KR_LOAD_STATS, KR_GPU_TIMING and KR_TEST_INPUT)\n";
const std::string kNoNetworkServerLine =
    "error: dedicated server: no network server (missing or bad --mission?)\n";

// Ten consecutive ports held on both loopback addresses, which a server's
// wildcard binds of the same ports cannot share; none when no such range
// came free.
struct HeldPorts {
    std::uint16_t first = 0;
    std::vector<std::unique_ptr<net::UdpSocketPair>> sockets;
};

std::optional<HeldPorts> hold_ten_ports() {
    const auto both = [](const std::unique_ptr<net::UdpSocketPair>& pair) {
        return pair->has_v4() && pair->has_v6();
    };
    // The system's free port starts a range; another socket may hold one of
    // the nine after it, and then the system is asked again.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HeldPorts held;
        auto first = net::bind_udp_sockets(0, net::BindScope::Loopback);
        if (!first.ok() || !both(*first) || (*first)->local_address().port > 0xFFFF - 9) {
            continue;
        }
        held.first = (*first)->local_address().port;
        held.sockets.push_back(std::move(*first));
        for (std::uint32_t p = held.first + 1u; p < held.first + 10u; ++p) {
            auto next =
                net::bind_udp_sockets(static_cast<std::uint16_t>(p), net::BindScope::Loopback);
            if (!next.ok() || !both(*next)) {
                break;
            }
            held.sockets.push_back(std::move(*next));
        }
        if (held.sockets.size() == 10) {
            return held;
        }
    }
    return std::nullopt;
}

class KorvelOperator : public test::KorvelRun {
protected:
    std::string out() const { return test::read_output(run_ / "out.txt"); }
    std::string err() const { return test::read_output(run_ / "err.txt"); }

    // The client host's ticks, by the real clock, until `done` or the guard.
    template <typename Done>
    bool tick_client_until(HostParts& parts, Done done) {
        const auto guard = Clock::now() + 60s;
        while (!done()) {
            if (Clock::now() > guard) {
                return false;
            }
            host_tick(host, hooks, parts);
            std::this_thread::sleep_for(32ms);
        }
        return true;
    }

    // Joins the started server with the fixture's host and waits for its
    // snapshots.
    void join_until_snapshots(test::KorvelProcess& process, HostParts& parts) {
        const std::optional<std::uint16_t> port = listening_port(process);
        ASSERT_TRUE(port) << out() << err();
        (void)join_remote_server(host.link, host.client, host.loading, host.user,
                                 {"127.0.0.1:" + std::to_string(*port), ""});
        ASSERT_TRUE(tick_client_until(parts, [&] {
            return host.client.client_replication &&
                   host.client.client_replication->snapshots_received > 0;
        })) << "no snapshot arrived";
    }

    // Joins a dedicated server with the fixture's host, waits for its
    // snapshots, stops the server with `stop` and follows the client until
    // its connection has ended.
    template <typename Stop>
    void client_hears_the_shut_down(Stop stop) {
        test::KorvelProcess::Start s = server();
        s.stdin_pipe = true;
        test::KorvelProcess process(s);
        HostParts parts(host, hooks);
        ASSERT_NO_FATAL_FAILURE(join_until_snapshots(process, parts));

        ASSERT_TRUE(stop(process));
        EXPECT_TRUE(tick_client_until(parts, [&] { return !host.session.block.client; }))
            << "the client still holds its connection";
        EXPECT_TRUE(client_logged("Connection ended: Server shut down"));
        const ConnectionEvent told{ConnectionEvent::Dropped{"Server shut down"}};
        EXPECT_EQ(sink.count(told.kind()), 1u);
        EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), told), sink.events.end());
        EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
        EXPECT_NE(out().find("Saving settings"), std::string::npos);
    }

    bool client_logged(const std::string& text) const {
        for (const ConsoleLine& line : host.console.log.lines) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }
};

// Starts that cannot give the operator what was asked for end at once, with
// the exit code and the line that says why; nothing is saved, and no crash
// report is written.
TEST_F(KorvelOperator, AStartThatCannotServeEndsWithItsLine) {
    const std::string user = (run_ / "user").string();
    const std::string assets = host.data.asset_dir.string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_code;
        // The whole standard error, or (when `ends` is set) how it ends.
        std::string err;
        bool ends;
        // A line the standard output holds, when set.
        std::string out_line = {};
    };
    const Case cases[] = {
        {"a mission that does not exist",
         {"--dedicated", "--mission", "nosuch", "--port", "0", "--data", user, "--assets", assets,
          "--master-server", ""},
         1,
         kNoNetworkServerLine,
         true},
        {"no mission",
         {"--dedicated", "--port", "0", "--data", user, "--assets", assets, "--master-server", ""},
         1,
         kNoNetworkServerLine,
         true,
         "No mission specified (use --mission MISSION)\n"},
        {"an asset folder that does not exist",
         {"--dedicated", "--mission", "kr1_5", "--port", "0", "--data", user, "--assets",
          (run_ / "nosuch").string(), "--master-server", ""},
         1,
         "error: " + (run_ / "nosuch").string() +
             ": no game data (missions/) found; point --assets at the asset directory\n",
         false},
        {"a mission option without its mission",
         {"--dedicated", "--mission", "--data", user, "--port", "0", "--assets", assets},
         2,
         "--mission needs a mission (kr1_1)\n" + kUsage,
         false},
        {"a data option followed by an option",
         {"--dedicated", "--mission", "kr1_5", "--data", "--port", "0", "--assets", assets},
         2,
         "--data needs a directory\n" + kUsage,
         false},
        {"a port that is no number",
         {"--dedicated", "--mission", "kr1_5", "--port", "abc", "--data", user, "--assets", assets},
         2,
         "--port needs a number\n" + kUsage,
         false},
        {"a dedicated server and a master at once",
         {"--dedicated", "--master", "--mission", "kr1_5", "--port", "0", "--data", user,
          "--assets", assets},
         2,
         "--master and --dedicated are two roles: give one of them\n" + kUsage,
         false},
        {"a mission for the master",
         {"--master", "--mission", "kr1_5", "--port", "0", "--data", user},
         2,
         "--mission is for a game server: --master runs no mission\n" + kUsage,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(run_ / "user");
        test::KorvelProcess process(start(c.args));
        ASSERT_TRUE(process.started());
        EXPECT_EQ(process.wait_exit(60s), std::optional<int>(c.exit_code)) << out() << err();
        if (c.ends) {
            EXPECT_TRUE(err().ends_with(c.err)) << err();
        } else {
            EXPECT_EQ(err(), c.err);
        }
        if (!c.out_line.empty()) {
            EXPECT_NE(out().find(c.out_line), std::string::npos) << out();
        }
        EXPECT_FALSE(fs::exists(run_ / "user" / "settings.ron"));
        // The operator's mistake is no crash.
        EXPECT_FALSE(fs::exists(run_ / "user" / "logs" / "crash.log"));
    }
}

// The boot's own account of the bad mission, and the page the no-game-data
// warning sends the operator to, which tells how to lay out an asset set.
TEST_F(KorvelOperator, TheMissingMissionIsNamedAndTheWarningsPageExists) {
    // The development set without the mission the asset-root probe looks
    // for holds no game data: its files linked, kr1_1.ron left out.
    const fs::path assets = run_ / "no_game_data";
    fs::create_directories(assets / "missions");
    // Copied where the system makes no symbolic links (Wine).
    const auto link = [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::create_symlink(from, to, ec);
        if (ec) {
            fs::copy(from, to, fs::copy_options::recursive);
        }
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(host.data.asset_dir)) {
        if (entry.path().filename() != "missions") {
            link(entry.path(), assets / entry.path().filename());
        }
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(host.data.asset_dir / "missions")) {
        if (entry.path().filename() != "kr1_1.ron") {
            link(entry.path(), assets / "missions" / entry.path().filename());
        }
    }
    test::KorvelProcess process(
        start({"--dedicated", "--mission", "nosuch", "--port", "0", "--data",
               (run_ / "user").string(), "--assets", assets.string(), "--master-server", ""}));
    ASSERT_EQ(process.wait_exit(60s), std::optional<int>(1)) << out() << err();
    EXPECT_NE(out().find("Could not find mission nosuch\n"), std::string::npos) << out();
    EXPECT_EQ(out().find("dedicated server listening on "), std::string::npos) << out();

    const std::string warning = "warning: " + assets.string() + ": no game data.";
    ASSERT_TRUE(err().starts_with(warning)) << err();
    const std::size_t page_at = err().find("(docs/import.md)\n");
    ASSERT_NE(page_at, std::string::npos) << err();
    const fs::path source_tree = fs::path(KR_BUILTIN_DIR).parent_path();
    const std::string page = test::read_text(source_tree / "docs" / "import.md");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("tools/content/dev_asset_dir.sh DIR"), std::string::npos);
    EXPECT_NE(page.find("--assets DIR"), std::string::npos);
}

// With the ten ports from --port all held, the operator learns which ports
// were tried, and nothing of the mission.
TEST_F(KorvelOperator, AllTenPortsTakenNamesTheRangeTried) {
    const std::optional<HeldPorts> held = hold_ten_ports();
    ASSERT_TRUE(held) << "no ten consecutive loopback ports came free";
    const std::string first = std::to_string(held->first);
    const std::string last = std::to_string(held->first + 9);
    test::KorvelProcess process(start({"--dedicated", "--mission", "kr1_5", "--port", first,
                                       "--data", (run_ / "user").string(), "--assets",
                                       host.data.asset_dir.string(), "--master-server", ""}));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(1)) << out() << err();
    // The ports are the cause, and the line names them alone.
    EXPECT_TRUE(err().ends_with("error: dedicated server: UDP ports " + first + "-" + last +
                                " are in use\n"))
        << err();
    EXPECT_EQ(err().find("mission"), std::string::npos) << err();
    EXPECT_NE(out().find("allowConnections: could not open UDP port " + first + ": "),
              std::string::npos)
        << out();
    EXPECT_FALSE(fs::exists(run_ / "user" / "settings.ron"));
}

// A master entry that can be no address is named when the server starts; a
// setting the server reads only at start says when it takes effect.
TEST_F(KorvelOperator, ARunningServerNamesWhatItCannotUseNow) {
    test::KorvelProcess::Start s = server();
    // The later --master-server replaces the fixture's empty one.
    s.args.insert(s.args.end(), {"--master-server", "a:b:c, ,host:99999"});
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    EXPECT_NE(out().find("--master-server: \"a:b:c\" is not HOST[:PORT]; skipped\n"
                         "--master-server: \"host:99999\" is not HOST[:PORT]; skipped\n"),
              std::string::npos)
        << out();

    ASSERT_TRUE(process.write_stdin("set server.max_bots 2\nset server.name Box\nquit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    EXPECT_NE(out().find("server.max_bots = 2 (takes effect on the next start)\n"
                         "server.name = Box\n"),
              std::string::npos)
        << out();
}

// The operator's console takes a number key's value only within its range:
// a refused value leaves what the server starts with next, and a lower
// player limit than the match holds says that nobody is dropped.
TEST_F(KorvelOperator, TheConsoleRefusesAValueOutsideItsKeysRange) {
    test::KorvelProcess::Start s = server();
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    ASSERT_TRUE(
        process.write_stdin("set server.max_bots abc\nset server.max_bots -5\n"
                            "set server.max_players 4\nstatus\nquit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    EXPECT_NE(out().find("server.max_bots: abc refused (a whole number from 0 to 255)\n"
                         "server.max_bots: -5 refused (a whole number from 0 to 255)\n"
                         "server.max_players = 4 (6 are in, 6 of them bots: nobody is dropped, "
                         "and a player joins in a bot's place while fewer than 4 people play)\n"),
              std::string::npos)
        << out();
    // The status that follows says why the six are more than the limit.
    EXPECT_NE(out().find("; 6/4 players, 6 bots (over the limit: nobody is dropped, and a player "
                         "joins in a bot's place while fewer than 4 people play)\n"),
              std::string::npos)
        << out();
    // The next start runs the bots it ran.
    const auto saved = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value().server.max_bots, std::optional<std::uint32_t>(6));
    EXPECT_EQ(saved.value().server.max_players, std::optional<std::uint32_t>(4));
}

// The number that follows `label` in `text`, up to the next blank.
std::string word_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + label.size();
    return text.substr(from, text.find(' ', from) - from);
}

// The operator kicks the player by the connection id the log named, hears
// how long its address stays banned, and hears which missions a refused
// rotation change left out.
TEST_F(KorvelOperator, KickTakesTheLoggedConnectionAndSaysHowLongItBans) {
    test::KorvelProcess::Start s = server();
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    HostParts parts(host, hooks);
    ASSERT_NO_FATAL_FAILURE(join_until_snapshots(process, parts));
    ASSERT_TRUE(wait_for_output(process, "CADD: ", 30s)) << out();
    const std::string connection = word_after(out(), "Connection established: ");
    const std::string player = word_after(out(), "CADD: ");
    ASSERT_FALSE(connection.empty()) << out();
    ASSERT_NE(connection, player);

    ASSERT_TRUE(process.write_stdin("kick " + connection + "\nrotation add kr4_1 nosuch\n"));
    EXPECT_TRUE(tick_client_until(parts, [&] { return !host.session.block.client; }))
        << "the client still holds its connection";
    ASSERT_TRUE(process.write_stdin("quit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    EXPECT_NE(out().find(" (" + player + ") and banned for 300 s (server.kick_ban_time)\n"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find("\nno mission nosuch: the rotation is unchanged, kr4_1 not added\n"),
              std::string::npos)
        << out();
    EXPECT_EQ(out().find("kr4_1.ron"), std::string::npos) << out();
}

// A dedicated server registering with a master of our own is told listed
// once the master answers, and never "not listed" while it waits for that.
TEST_F(KorvelOperator, ARegistrationIsToldListedWithoutANotListedFirst) {
    test::KorvelProcess::Start m = start({"--master", "--port", "0"});
    m.out = run_ / "master_out.txt";
    m.err = run_ / "master_err.txt";
    test::KorvelProcess master(m);
    const std::optional<std::uint16_t> master_port =
        test::wait_for_port(master, m.out, "Korvel master server on UDP ", 60s);
    ASSERT_TRUE(master_port) << test::read_output(m.err);
    const std::string master_address = "127.0.0.1:" + std::to_string(*master_port);

    test::KorvelProcess::Start s = server();
    s.args.insert(s.args.end(), {"--master-server", master_address});
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    ASSERT_TRUE(wait_for_output(process, "Master server " + master_address + ": listed; ", 60s))
        << out();
    ASSERT_TRUE(process.write_stdin("quit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    EXPECT_EQ(out().find("not listed"), std::string::npos) << out();
#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    master.signal(SIGTERM);
    EXPECT_EQ(master.wait_exit(60s), std::optional<int>(0));
}

// A master name the resolver cannot find is told at once, with the
// resolver's reason; the server goes on with the masters it found.
TEST_F(KorvelOperator, AMasterNameThatDoesNotResolveIsToldOnce) {
    test::KorvelProcess::Start s = server();
    s.args.insert(s.args.end(), {"--master-server", "nosuch.invalid,127.0.0.1:9"});
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    ASSERT_TRUE(wait_for_output(process, "master server nosuch.invalid: cannot resolve (", 60s))
        << out();
    ASSERT_TRUE(process.write_stdin("quit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    const std::string text = out();
    const std::size_t at = text.find("master server nosuch.invalid: cannot resolve (");
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(std::string_view(text).substr(0, end).ends_with("); retrying")) << text;
    EXPECT_EQ(text.find("master server nosuch.invalid", end), std::string::npos) << text;
    EXPECT_EQ(text.find("master server 127.0.0.1"), std::string::npos) << text;
}

// A server name far longer than the host form takes is refused at the
// console, and the settings the server saves keep the name it had.
TEST_F(KorvelOperator, AHugeServerNameIsRefusedAndNotWrittenBack) {
    test::KorvelProcess::Start s = server("Box");
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    ASSERT_TRUE(
        process.write_stdin("set server.name " + std::string(10'000'000, 'x') + "\nquit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    EXPECT_NE(out().find("server.name: 10000000 characters refused (at most 24)\n"),
              std::string::npos);
    const auto saved = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value().server.name, std::optional<std::string>("Box"));
}

// The texts a settings file gives are held to what the forms take, as typed
// ones are: a server name of megabytes, a long password and a player's name
// of more characters than the form holds (counted as characters, not bytes)
// keep their first characters, each cut said once with its key and limit and
// never the value; the server runs and saves the cut texts, and the file's
// other values hold.
TEST_F(KorvelOperator, LongTextsInTheSettingsFileAreCutToTheirLimits) {
    const std::string name = "Big Box " + std::string(10'000'000, 'x');
    const std::string password = "opensesame-0123456789";
    std::string player;
    for (int i = 0; i < 20; ++i) {
        player += "\xc3\xbc";
    }
    test::KorvelProcess::Start s = server(name);
    auto settings = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(settings.ok()) << settings.error();
    settings.value().server.password = password;
    settings.value().server.max_bots = 3;
    settings.value().player.name = player;
    std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
        << shell::save_settings_file(settings.value(), shell::kSettingsHeader);
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << err();
    ASSERT_TRUE(process.write_stdin("status\nquit\n"));
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();
    const std::string text = out();
    for (const std::string line :
         {"settings.ron: server.name: 10000008 characters cut to 24 (at most 24)\n",
          "settings.ron: server.password: 21 characters cut to 16 (at most 16)\n",
          "settings.ron: player.name: 20 characters cut to 16 (at most 16)\n"}) {
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line << text.substr(0, 2000);
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("opensesame"), std::string::npos);
    EXPECT_NE(text.find("server Big Box xxxxxxxxxxxxxxxx on "), std::string::npos);
    EXPECT_EQ(text.find("xxxxxxxxxxxxxxxxx"), std::string::npos);
    EXPECT_LT(text.size(), 100'000u);
    const auto saved = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value().server.name, std::optional<std::string>(name.substr(0, 24)));
    EXPECT_EQ(saved.value().server.password, std::optional<std::string>(password.substr(0, 16)));
    EXPECT_EQ(saved.value().player.name, std::optional<std::string>(player.substr(0, 32)));
    EXPECT_EQ(saved.value().server.max_bots, std::optional<std::uint32_t>(3));
}

// An import that cannot run leaves no gamedata folder beside the program and
// no user folder: the program runs from a folder of its own, with its own
// home.
TEST_F(KorvelOperator, AFailedImportLeavesNothingBehind) {
    const fs::path bin = run_ / "bin";
    fs::create_directories(bin);
    // korvel, or on Windows korvel.exe, copied there: a link to the build's
    // korvel.exe, which other tests are running, could not be removed
    // afterwards, and the folder left would stand in the way of a later
    // test program given the same process id.
    const fs::path program = bin / fs::path(KR_KORVEL_EXE).filename();
    bool linked = false;
#ifndef _WIN32
    std::error_code ec;
    fs::create_hard_link(KR_KORVEL_EXE, program, ec);
    linked = !ec;
#endif
    if (!linked) {
        fs::copy_file(KR_KORVEL_EXE, program);
    }
    fs::create_directories(run_ / "cwd");
    const std::string nowhere = (run_ / "no-varnath").string();
    test::KorvelProcess::Start s = start({"--import", nowhere});
    s.program = program.string();
    s.cwd = run_ / "cwd";
    // An empty KR_ASSETS names no asset folder: the import picks its own.
    s.env.insert(s.env.end(), {"HOME=" + (run_ / "home").string(), "KR_ASSETS="});
    test::KorvelProcess process(s);
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(1)) << err();
    EXPECT_EQ(err(), "importing " + nowhere + " into " + (bin / "gamedata").string() +
                         "\nerror: " + nowhere + ": there is no such folder.\n");
    EXPECT_FALSE(fs::exists(bin / "gamedata"));
    EXPECT_FALSE(fs::exists(run_ / "xdg"));
    EXPECT_FALSE(fs::exists(run_ / "home"));
    EXPECT_TRUE(fs::is_empty(run_ / "cwd"));
}

// One mistyped value in a hand-edited banlist.ron costs only that ban: the
// server says which line it left out, keeps every other ban, and the file
// as the operator left it stays beside the one it writes.
TEST_F(KorvelOperator, OneBadBanIsLeftOutWithItsLineAndTheOthersHold) {
    const std::int64_t until = 4'000'000'000;
    const std::string text = std::string("BanList(\n    bans: [\n") +
                             "        Ban(guid: \"a\", ip: \"192.0.2.1\", until: 4000000000),\n" +
                             "        Ban(guid: \"b\", ip: \"192.0.2.2\", until: soon),\n" +
                             "        Ban(guid: \"c\", ip: \"192.0.2.3\", until: 4000000000),\n" +
                             "    ],\n)\n";
    test::KorvelProcess::Start s = server();
    std::ofstream(run_ / "user" / "banlist.ron", std::ios::binary) << text;
    s.stdin_pipe = true;
    test::KorvelProcess process(s);
    ASSERT_TRUE(listening_port(process)) << out() << err();
    ASSERT_TRUE(process.write_stdin("quit\n"));
    ASSERT_EQ(process.wait_exit(60s), std::optional<int>(0)) << err();

    EXPECT_NE(
        out().find(
            "ban list banlist.ron: the ban at line 4 is left out: 4:47-4:48: Expected integer\n"),
        std::string::npos)
        << out();
    const auto saved = shell::read_banlist_file(test::read_text(run_ / "user" / "banlist.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->bans, (std::vector<shell::Ban>{shell::Ban{"a", "192.0.2.1", until},
                                                    shell::Ban{"c", "192.0.2.3", until}}));
    EXPECT_EQ(test::read_text(run_ / "user" / "banlist.ron.bad"), text);
}

// A client of our own in the game when the operator stops the server hears
// that the server shut down, which it can tell from a fault; the server
// still saves and exits 0.
TEST_F(KorvelOperator, AConnectedClientHearsTheServerShutDownOnSigterm) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    client_hears_the_shut_down([](test::KorvelProcess& process) {
        process.signal(SIGTERM);
        return true;
    });
}

TEST_F(KorvelOperator, AConnectedClientHearsTheServerShutDownOnQuit) {
    client_hears_the_shut_down(
        [](test::KorvelProcess& process) { return process.write_stdin("quit\n"); });
}

}  // namespace
}  // namespace kr::engine
