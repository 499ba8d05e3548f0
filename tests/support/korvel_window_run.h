#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/roster.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/dev_asset_dir.h"
#include "support/korvel_process.h"
#include "support/wine_prefix.h"

// The windowed `korvel` as a user starts it, for a test program run under
// `xvfb-run -a` on Mesa's software rasteriser: a development asset set for
// the suite, a folder of its own for each test (the user folder, the input
// script, the marks and the output) and a test input script (KR_TEST_INPUT)
// whose marks write the frame and the texts painted. Needs KR_KORVEL_EXE,
// KR_BUILTIN_DIR and KR_DEV_ASSETS_DIR from the test program's build.
//
// A test program's Wine entries (KR_TEST_UNDER_WINE=1, tests/CMakeLists.txt)
// start the Windows build's korvel.exe that KR_TEST_KORVEL_WINE names in
// place of the window, under Wine in a prefix of each test's own (copied from
// one the suite makes first), and are skipped without it. The dedicated
// servers a test starts stay this machine's korvel.
namespace kr::test {

// Whether a dedicated server's answer to `status` (its console from the
// question on) lists a player of that name from this machine, at `host`
// (one of its addresses).
inline bool status_lists(const std::string& console, const std::string& name,
                         const std::string& host = "127.0.0.1") {
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" " + name + " ") != std::string::npos &&
            line.find(" " + host + ":") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class KorvelWindowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* program = std::getenv("KR_TEST_KORVEL_WINE");
        wine_program_.clear();
        if (wine_entry() && program != nullptr) {
            wine_program_ = program;
        }
        root_ = make_dev_asset_dir(::testing::UnitTest::GetInstance()->current_test_suite()->name(),
                                   "dev");
        if (under_wine()) {
            ASSERT_TRUE(std::filesystem::is_regular_file(wine_program_))
                << "KR_TEST_KORVEL_WINE: no program " << wine_program_;
            ASSERT_TRUE(make_wine_prefix(root_ / "wine", root_, kWineLimit))
                << read_text(root_ / "wineboot_out.txt") << read_text(root_ / "wineboot_err.txt");
        }
    }
    static void TearDownTestSuite() { remove_dev_asset_dir(root_); }

    KorvelWindowRun() {
        run_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(run_);
        std::filesystem::create_directories(run_ / "user");
        if (under_wine()) {
            std::filesystem::copy(root_ / "wine", prefix(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::copy_symlinks);
        }
    }
    ~KorvelWindowRun() override {
        if (under_wine()) {
            EXPECT_TRUE(end_wineserver(prefix(), run_, kWineLimit));
            std::error_code ec;
            std::filesystem::remove_all(prefix(), ec);
        }
    }

    // A subclass's own SetUp calls this first, and returns when it skipped.
    void SetUp() override {
        if (wine_entry() && !under_wine()) {
            GTEST_SKIP() << "KR_TEST_KORVEL_WINE names no korvel.exe (test.sh's Windows game "
                            "stage sets it to the whole cross build's)";
        }
    }

    // Whether the test program runs as a Wine entry.
    static bool wine_entry() {
        const char* entry = std::getenv("KR_TEST_UNDER_WINE");
        return entry != nullptr && std::string_view(entry) == "1";
    }
    // Whether the window is korvel.exe under Wine.
    static bool under_wine() { return !wine_program_.empty(); }
    // A path of this system as the window was given it, and so shows it.
    static std::string window_path(const std::filesystem::path& path) {
        return under_wine() ? wine_path(path) : path.string();
    }
    // A path of this system as the window writes it back once it has taken
    // it in: under Wine in a Windows program's form, Z:\tmp\name.
    static std::string window_written_path(const std::filesystem::path& path) {
        std::string text = window_path(path);
        if (under_wine()) {
            std::replace(text.begin(), text.end(), '/', '\\');
        }
        return text;
    }
    // A path the window wrote in its console, as a path of this system:
    // under Wine a drive's path (Z: this system's root, C: the prefix's
    // drive_c), with either separator.
    std::filesystem::path path_from_window(std::string text) const {
        if (!under_wine() || text.size() < 2 || text[1] != ':') {
            return text;
        }
        std::replace(text.begin(), text.end(), '\\', '/');
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const std::string rest = text.substr(2);
        return drive == 'C' ? std::filesystem::path((prefix() / "drive_c").string() + rest)
                            : std::filesystem::path(rest);
    }
    // The end of a line of the window's console: a Windows program's text
    // output ends its lines with CR LF.
    static std::string line_end() { return under_wine() ? "\r\n" : "\n"; }
    // The run's own Wine prefix.
    std::filesystem::path prefix() const { return run_ / "wine"; }

    // The development asset set.
    std::filesystem::path dev() const { return root_ / "dev"; }
    // Where a mark of that name writes its files (NAME.png, NAME.txt).
    std::filesystem::path mark(const std::string& name) const { return run_ / name; }

    void write_user_settings(const shell::Settings& settings) const {
        std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
    }

    // The settings of write_menu_user: a 1280 x 720 window, no outside
    // services, no frame counter.
    static shell::Settings menu_user_settings() {
        shell::Settings settings;
        settings.video.full_screen = false;
        settings.video.shell_resolution = shell::Resolution{1280, 720, 32};
        settings.net.port_mapping = false;
        settings.net.master_server = "";
        settings.graphics.show_fps = false;
        return settings;
    }

    // The user folder of a player who has used the menu before: windowed
    // settings at 1280 x 720 without the outside services, and a roster with
    // `name` chosen, so that the start shows the menu rather than the
    // new-player prompt. False when the roster refuses the name.
    bool write_menu_user(const std::string& name) const {
        shell::Settings settings = menu_user_settings();
        settings.player.name = name;
        write_user_settings(settings);
        shell::Vars roster = shell::new_roster();
        shell::Vars main;
        if (!shell::create_player(roster, name, main).ok()) {
            return false;
        }
        std::ofstream(run_ / "user" / "players.ron", std::ios::binary)
            << shell::save_players(roster);
        return true;
    }

    // Starts korvel with `args` on `assets` and the run's user folder, its
    // input the script's lines; `env` adds to the window's own variables.
    std::unique_ptr<KorvelProcess> start_window(const std::filesystem::path& assets,
                                                std::vector<std::string> args,
                                                const std::vector<std::string>& script,
                                                const std::vector<std::string>& env) {
        args.insert(args.end(), {"--assets", assets.string(), "--data", (run_ / "user").string()});
        return std::make_unique<KorvelProcess>(window_start(std::move(args), script, env));
    }

    // Starts korvel as ./run.sh does on a fresh machine: only `--assets`
    // with the asset set, the user folder the one of a fresh HOME and
    // XDG_DATA_HOME (fresh_user_folder()), its input the script's lines.
    std::unique_ptr<KorvelProcess> start_fresh_window(const std::filesystem::path& assets,
                                                      const std::vector<std::string>& script) {
        std::filesystem::create_directories(run_ / "home");
        return std::make_unique<KorvelProcess>(window_start({"--assets", assets.string()}, script,
                                                            {"HOME=" + (run_ / "home").string()}));
    }
    // Where the user folder of start_fresh_window is: under Wine in the
    // prefix's %APPDATA%.
    std::filesystem::path fresh_user_folder() const {
        return under_wine() ? wine_app_data(prefix()) / "korvel" : run_ / "xdg" / "korvel";
    }

    // start_window, then waits until the window ends. Its exit code, none
    // when it outlives `limit`.
    std::optional<int> run_window(const std::filesystem::path& assets,
                                  std::vector<std::string> args,
                                  const std::vector<std::string>& script,
                                  const std::vector<std::string>& env, std::chrono::seconds limit) {
        return start_window(assets, std::move(args), script, env)->wait_exit(limit);
    }

    // Which ports a dedicated server tries: a free one the system gives
    // (`--port 0`), or those a user's server takes without the option (the
    // first free one of the ten from its settings' port, 28000 by default),
    // which the LAN search asks.
    enum class ServerPorts { Free, Default };

    // `korvel --dedicated --mission MISSION --port 0` over the asset set, its
    // user folder server/ in the run's folder with `settings`: its console
    // in server_out.txt, its console input a pipe. `port` is the port it
    // names, none when it names none within a minute.
    std::unique_ptr<KorvelProcess> start_dedicated(const std::string& mission,
                                                   const shell::Settings& settings,
                                                   std::optional<std::uint16_t>& port,
                                                   ServerPorts ports = ServerPorts::Free) {
        return launch_dedicated(dedicated_start(mission, settings, ports), port);
    }
    // Starts what dedicated_start gives; `port` as start_dedicated's, none
    // when the server names none within `limit`.
    static std::unique_ptr<KorvelProcess> launch_dedicated(
        const KorvelProcess::Start& s, std::optional<std::uint16_t>& port,
        std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto server = std::make_unique<KorvelProcess>(s);
        port = wait_for_port(*server, s.out, "dedicated server listening on ", limit);
        return server;
    }
    // What start_dedicated starts, its settings written.
    KorvelProcess::Start dedicated_start(const std::string& mission,
                                         const shell::Settings& settings,
                                         ServerPorts ports = ServerPorts::Free) const {
        std::filesystem::create_directories(run_ / "server");
        std::ofstream(run_ / "server" / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
        KorvelProcess::Start s;
        s.args = {"--dedicated", "--mission", mission};
        if (ports == ServerPorts::Free) {
            s.args.insert(s.args.end(), {"--port", "0"});
        }
        s.args.insert(s.args.end(), {"--data", (run_ / "server").string(), "--assets",
                                     dev().string(), "--master-server", ""});
        s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string()};
        s.out = run_ / "server_out.txt";
        s.err = run_ / "server_err.txt";
        s.stdin_pipe = true;
        return s;
    }

    // A dedicated server's settings without bots, kept off the master list.
    static shell::Settings botless_server_settings() {
        shell::Settings server;
        server.net.port_mapping = false;
        server.server.max_bots = 0;
        server.server.replace_bots = false;
        server.server.display_on_master = "never";
        return server;
    }
    // Tells a dedicated server to quit and expects it to end well.
    void quit_dedicated(KorvelProcess& server) const {
        EXPECT_TRUE(server.write_stdin("quit\n"));
        EXPECT_EQ(server.wait_exit(std::chrono::seconds(60)), std::optional<int>(0))
            << server_err();
    }

    // A window's input script written, with the variables every window run
    // starts with and `env`; its console in out.txt and err.txt.
    KorvelProcess::Start window_start(std::vector<std::string> args,
                                      const std::vector<std::string>& script,
                                      const std::vector<std::string>& env) const {
        std::ofstream file(run_ / "script.txt", std::ios::binary);
        for (const std::string& line : script) {
            file << line << "\n";
        }
        file.close();
        KorvelProcess::Start start;
        start.args = std::move(args);
        start.env = {"KR_TEST_INPUT=" + (run_ / "script.txt").string(),
                     "XDG_DATA_HOME=" + (run_ / "xdg").string(),
                     "KR_NO_UPDATE_CHECK=1",
                     "KR_NO_ERROR_DIALOG=1",
                     "SDL_AUDIODRIVER=dummy",
                     "LIBGL_ALWAYS_SOFTWARE=1"};
        start.env.insert(start.env.end(), env.begin(), env.end());
        start.out = run_ / "out.txt";
        start.err = run_ / "err.txt";
        return under_wine() ? under_wine_start(std::move(start), wine_program_, prefix()) : start;
    }

    std::string out() const { return read_text(run_ / "out.txt"); }
    std::string server_out() const { return read_text(run_ / "server_out.txt"); }
    std::string server_err() const { return read_text(run_ / "server_err.txt"); }
    std::string err() const { return read_text(run_ / "err.txt"); }

    // Wine's first start in a fresh prefix, or its end, on a loaded machine.
    static constexpr std::chrono::seconds kWineLimit{300};

    static inline std::filesystem::path root_;
    static inline std::filesystem::path wine_program_;
    std::filesystem::path run_;
};

}  // namespace kr::test
