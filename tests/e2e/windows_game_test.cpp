// The Windows build's whole game, korvel.exe under Wine, in a window on
// Xvfb and Mesa's software rasteriser (through WGL): a new user's first
// start on the development asset set shows the main menu with the
// New-player dialog over it, in the window size of the settings, and the
// window closes well, saving the settings. And the release a player
// unpacks (tools/windows_release.sh): its zip alone, unpacked in a fresh
// prefix's C:\Games\Korvel and started from there without options, shows
// the first-start setup, since a new player has no game data yet. Joined
// to this machine's own dedicated server, whose bots fight on kr1_5, the
// Windows client drives its tank until a kill, the server acknowledging
// the commands its prediction ran ahead of.
//
// KR_WINDOWS_GAME names the program, the cross build's korvel.exe with its
// DLLs beside it; test.sh's Windows stage sets it where it builds the whole
// game for Windows, and without it the tests are skipped. KR_WINDOWS_ZIP
// names the release's zip; without it the test makes it from the build of
// KR_WINDOWS_GAME. Each run makes its Wine prefix afresh in its own folder,
// without Wine's own messages or its offers of the .NET and HTML engines.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_tree.h"
#include "support/korvel_window_run.h"
#include "support/png_decode.h"
#include "support/window_marks.h"

#ifndef KR_WINDOWS_RELEASE_SCRIPT
#error "KR_WINDOWS_RELEASE_SCRIPT names tools/windows_release.sh"
#endif

namespace kr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine's first start in a fresh prefix makes the prefix, which on a loaded
// machine takes half a minute or more; then the menu's frames on the
// software rasteriser.
constexpr auto kRunLimit = 300s;
constexpr auto kExitLimit = 120s;
// A whole import of the stand-in: seconds on Linux, a minute or more under
// Wine with the prefix made first.
constexpr auto kImportLimit = 600s;

// The play is looked at once every statistics line of the client (every
// 5 s of its clock): 48 looks give the bots four minutes for a kill, and
// the tank drives for 4 looks at least.
constexpr int kLooks = 48;
constexpr int kLeastLooks = 4;
constexpr auto kJoinLimit = 300s;
constexpr auto kLookLimit = 120s;

// The client's prediction statistics as its --net-stats line gives them.
struct PredictionLine {
    unsigned long long mispredicted = 0;
    unsigned long long reconciles = 0;
};

// The last prediction line of the console output, none before the first.
std::optional<PredictionLine> last_prediction_line(const std::string& console) {
    const std::size_t at = console.rfind("[net] prediction: ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    PredictionLine line;
    if (std::sscanf(console.c_str() + at, "[net] prediction: %llu of %llu reconciles mispredicted",
                    &line.mispredicted, &line.reconciles) != 2) {
        return std::nullopt;
    }
    return line;
}

// A kill line of the HUD's messages: any tank's, the bots' or the player's.
std::optional<std::string> kill_line(const Mark& mark) {
    for (const std::vector<MarkText>* texts : {&mark.hud, &mark.texts}) {
        for (const MarkText& t : *texts) {
            if (t.text.find(" has been eliminated") != std::string::npos) {
                return t.text;
            }
        }
    }
    return std::nullopt;
}

class KorvelWindowsGame : public KorvelMarkedRun {
protected:
    void SetUp() override {
        const char* program = std::getenv("KR_WINDOWS_GAME");
        if (program == nullptr || *program == '\0') {
            GTEST_SKIP() << "KR_WINDOWS_GAME names no program (test.sh's Windows stage sets it to "
                            "the whole cross build's korvel.exe)";
        }
        program_ = program;
        ASSERT_TRUE(fs::is_regular_file(program_)) << "KR_WINDOWS_GAME: no program " << program_;
    }
    void TearDown() override {
        if (program_.empty()) {
            return;
        }
        EXPECT_TRUE(end_wineserver(run_ / "wine", run_, kExitLimit));
    }

    // A path as the game reads it: on the drive Z: that a fresh prefix maps
    // to the root of this system.
    static std::string game_path(const fs::path& path) { return "Z:" + path.string(); }

    // The variables of a run in the run's own fresh prefix.
    std::vector<std::string> wine_env() const {
        return {"KR_TEST_INPUT=" + game_path(run_ / "script.txt"),
                "WINEPREFIX=" + (run_ / "wine").string(), "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml="};
    }

    // Runs a program of this machine (through env) to its end in `cwd`;
    // whether it ended well, and else what it wrote.
    ::testing::AssertionResult run_tool(const std::vector<std::string>& args, const fs::path& cwd,
                                        const std::string& log) const {
        KorvelProcess::Start s;
        s.program = "/usr/bin/env";
        s.args = args;
        s.cwd = cwd;
        s.out = run_ / (log + "_out.txt");
        s.err = run_ / (log + "_err.txt");
        KorvelProcess tool(s);
        if (tool.wait_exit(kRunLimit) == std::optional<int>(0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << args.front() << " failed:\n"
                                             << read_text(s.out) << read_text(s.err);
    }

    // The release's zip: KR_WINDOWS_ZIP's, or made from the build that holds
    // KR_WINDOWS_GAME (BUILD/src/engine/korvel.exe) into the run's folder.
    fs::path release_zip(::testing::AssertionResult& made) const {
        if (const char* zip = std::getenv("KR_WINDOWS_ZIP"); zip != nullptr && *zip != '\0') {
            return zip;
        }
        const fs::path build = program_.parent_path().parent_path().parent_path();
        made = run_tool(
            {"bash", KR_WINDOWS_RELEASE_SCRIPT, build.string(), (run_ / "release").string()}, run_,
            "release");
        return run_ / "release" / "korvel-win64.zip";
    }

    // korvel.exe under Wine with `args` on the asset set and the run's user
    // folder, in the run's own prefix, its input the script's lines.
    KorvelProcess::Start wine_window(std::vector<std::string> args,
                                     const std::vector<std::string>& script) const {
        args.insert(args.end(), {"--assets", game_path(dev()), "--data", game_path(run_ / "user")});
        KorvelProcess::Start start = window_start(std::move(args), script, wine_env());
        start.program = "/usr/bin/env";
        start.args.insert(start.args.begin(), {"wine", program_.string()});
        return start;
    }

    fs::path program_;
};

// The colours of every fourth pixel of every fourth row: a cleared or failed
// frame has one or a few.
std::size_t sampled_colours(const DecodedPicture& picture) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height; y += 4) {
        for (int x = 0; x < picture.width; x += 4) {
            const std::uint8_t* p = picture.at(x, y);
            colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    }
    return colours.size();
}

TEST_F(KorvelWindowsGame, FirstStartShowsTheMenuAndClosesSavingTheSettings) {
    write_user_settings(menu_user_settings());

    KorvelProcess game(wine_window({}, {"wait 30 frames", "mark menu", "close"}));
    ASSERT_EQ(game.wait_exit(kRunLimit), std::optional<int>(0)) << out() << err();

    // What the frame painted: the menu's tabs, the empty roster and the
    // dialog a user without players meets.
    const std::string texts = read_text(mark("menu").replace_extension(".txt"));
    EXPECT_NE(texts.find("title: Korvel"), std::string::npos) << texts;
    for (const char* text : {"Play", "Garage", "Players", "Options", "Help", "Quit",
                             "No players yet - create one", "New player", "Create"}) {
        EXPECT_NE(texts.find(" " + std::string(text) + "\n"), std::string::npos) << text << " in:\n"
                                                                                 << texts;
    }

    // The frame itself: the settings' window size, and drawn (a cleared or
    // failed frame is one colour or a few).
    std::string why;
    const auto picture = decode_png(read_text(mark("menu").replace_extension(".png")), &why);
    ASSERT_TRUE(picture.has_value()) << why;
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
    EXPECT_GT(sampled_colours(*picture), 200u);

    // Closed as a user closes it: the settings saved on the way out.
    EXPECT_NE((out() + err()).find("Saving settings"), std::string::npos) << out() << err();
    EXPECT_TRUE(fs::is_regular_file(run_ / "user" / "settings.ron"));
}

TEST_F(KorvelWindowsGame, ReleaseZipUnpackedAloneShowsTheFirstStartSetup) {
    ::testing::AssertionResult made = ::testing::AssertionSuccess();
    const fs::path zip = release_zip(made);
    ASSERT_TRUE(made);
    ASSERT_TRUE(fs::is_regular_file(zip)) << zip;

    // Unpacked as a player does, into a prefix that Wine makes around it on
    // the first start.
    const fs::path games = run_ / "wine" / "drive_c" / "Games";
    fs::create_directories(games);
    ASSERT_TRUE(run_tool({"cmake", "-E", "tar", "xf", fs::absolute(zip).string()}, games, "unzip"));
    ASSERT_TRUE(fs::is_directory(games / "korvel-win64"));
    fs::rename(games / "korvel-win64", games / "Korvel");
    ASSERT_TRUE(fs::is_regular_file(games / "Korvel" / "korvel.exe"));
    EXPECT_TRUE(fs::is_regular_file(games / "Korvel" / "licenses" / "SDL2" / "LICENSE.txt"));

    // Started from its folder with no option: no asset set, and the user
    // folder the prefix's own, which is new.
    KorvelProcess::Start start =
        window_start({}, {"wait 30 frames", "mark setup", "close"}, wine_env());
    start.program = "/usr/bin/env";
    start.args = {"wine", "C:\\Games\\Korvel\\korvel.exe"};
    start.cwd = games / "Korvel";
    KorvelProcess game(start);
    ASSERT_EQ(game.wait_exit(kRunLimit), std::optional<int>(0)) << out() << err();

    // The built-in content is no game data: the setup's first page asks for
    // the installation to import from.
    const std::string texts = read_text(mark("setup").replace_extension(".txt"));
    EXPECT_NE(texts.find("title: Korvel - game data\n"), std::string::npos) << texts;
    for (const char* text :
         {"Locate your Varnath installation", "Varnath folder", "Browse...", "Import", "Quit"}) {
        EXPECT_NE(texts.find(" " + std::string(text) + "\n"), std::string::npos) << text << " in:\n"
                                                                                 << texts;
    }
    // Where the import would put the data: beside the program, in the folder
    // it was unpacked to.
    EXPECT_NE(texts.find("C:\\Games\\Korvel\\gamedata"), std::string::npos) << texts;
    std::string why;
    const auto picture = decode_png(read_text(mark("setup").replace_extension(".png")), &why);
    ASSERT_TRUE(picture.has_value()) << why;
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
    EXPECT_GT(sampled_colours(*picture), 50u);
}

TEST_F(KorvelWindowsGame, JoinedToALinuxServerItsTankDrivesUntilAKillAndTheServerAcksItsCommands) {
    write_user_settings(menu_user_settings());
    shell::Settings server_settings;
    server_settings.net.port_mapping = false;
    server_settings.server.display_on_master = "never";
    std::optional<std::uint16_t> port;
    std::unique_ptr<KorvelProcess> server = start_dedicated("kr1_5", server_settings, port);
    ASSERT_TRUE(port) << server_out() << server_err();

    // Each look presses W afresh, so the tank drives from the first look
    // the play screen takes keys on, and turns now and then; the test lets
    // the script go on once the client has written its next statistics.
    std::vector<std::string> script;
    for (int i = 0; i < kLooks; ++i) {
        script.insert(script.end(), {"wait file look" + std::to_string(i), "up W", "down W"});
        if (i % 4 == 1) {
            script.push_back("down D");
        } else if (i % 4 == 2) {
            script.push_back("up D");
        }
        script.push_back("mark look" + std::to_string(i));
    }
    script.insert(script.end(), {"up W", "up D", "wait file go_close", "close"});
    window_ = std::make_unique<KorvelProcess>(
        wine_window({"--connect", "127.0.0.1:" + std::to_string(*port), "--net-stats"}, script));

    const auto logs_both = [&] { return logs() + "--- server\n" + server_out() + server_err(); };
    ASSERT_TRUE(wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object", kJoinLimit))
        << logs_both();
    std::optional<std::string> kill;
    int look = 0;
    for (; look < kLooks && (!kill || look < kLeastLooks); ++look) {
        const std::size_t from = out().size();
        go("look" + std::to_string(look));
        if (!kill) {
            kill = kill_line(marked("look" + std::to_string(look), false));
        }
        // The next statistics line: the play of the next 5 s.
        ASSERT_TRUE(
            wait_for_text(*window_, run_ / "out.txt", " reconciles mispredicted", kLookLimit, from))
            << logs_both();
    }
    ASSERT_TRUE(kill) << "no kill line in " << look << " looks\n" << logs_both();

    // The counts cover the whole connection, up to the look after the kill:
    // the server acknowledged the commands the client predicted. How often
    // the client then corrects its tank depends on how promptly its
    // commands reach the server's steps, which a busy machine's slow frames
    // delay, so the counts are reported rather than held to a figure.
    const std::optional<PredictionLine> prediction = last_prediction_line(out());
    ASSERT_TRUE(prediction) << logs_both();
    EXPECT_GT(prediction->reconciles, 0u) << "the server acknowledged no command\n" << logs_both();
    std::cout << "prediction: " << prediction->mispredicted << " of " << prediction->reconciles
              << " reconciles mispredicted\n";

    for (; look < kLooks; ++look) {
        go("look" + std::to_string(look));
    }
    go("go_close");
    EXPECT_EQ(window_->wait_exit(kExitLimit), std::optional<int>(0)) << logs_both();
    quit_dedicated(*server);
}

#ifdef KR_STANDIN_EXE
// The import's report as standard error gives it, from its result on: what
// it made and what it warned of, without the time and the two folders of
// its head, and without the Windows console's carriage returns.
std::string report_body(const std::string& err) {
    std::string body;
    bool in_body = false;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        in_body = in_body || line.starts_with("import: result: ");
        if (in_body && line.starts_with("import: ")) {
            body += line + "\n";
        }
    }
    return body;
}

// What a player on Windows imports of the earlier game is what a player on
// Linux imports of the same installation: its stand-in, imported by
// korvel.exe under Wine and by this machine's korvel, gives the same files
// byte for byte. Both render the mission pictures on a headless context of
// Mesa's software rasteriser, korvel.exe through WGL on Wine's X11 driver
// (so under Xvfb), korvel through EGL. Both go without ffmpeg, which makes
// the mixed sounds where it is found (a Linux PATH may have it, the
// prefix's has none and the Windows build never uses it): the Linux run has
// an empty PATH. Every file of the asset folder is held to the Windows
// one's bytes: the mixer's filters and loudness, the pictures' codecs, the
// rendered mission pictures, the converted shapes, missions and lists.
TEST_F(KorvelWindowsGame, TheStandinImportWritesWhatTheLinuxImportWrites) {
    const fs::path install = run_ / "standin";
    ASSERT_TRUE(run_tool({KR_STANDIN_EXE, install.string()}, run_, "standin"));
    fs::create_directories(run_ / "no-programs");

    KorvelProcess::Start native;
    native.args = {"--import",  install.string(),
                   "--assets",  (run_ / "linux").string(),
                   "--data",    (run_ / "linux-user").string(),
                   "--no-sound"};
    native.env = {"HOME=" + (run_ / "home").string(), "XDG_DATA_HOME=" + (run_ / "xdg").string(),
                  "PATH=" + (run_ / "no-programs").string(), "KR_NO_ERROR_DIALOG=1"};
    native.out = run_ / "linux_out.txt";
    native.err = run_ / "linux_err.txt";
    ASSERT_EQ(KorvelProcess(native).wait_exit(kImportLimit), std::optional<int>(0))
        << read_text(native.err);

    KorvelProcess::Start windows;
    windows.program = "/usr/bin/env";
    windows.args = {
        "wine",      program_.string(),           "--import", game_path(install),
        "--assets",  game_path(run_ / "windows"), "--data",   game_path(run_ / "windows-user"),
        "--no-sound"};
    windows.env = wine_env();
    windows.env.push_back("KR_NO_ERROR_DIALOG=1");
    windows.out = run_ / "windows_out.txt";
    windows.err = run_ / "windows_err.txt";
    ASSERT_EQ(KorvelProcess(windows).wait_exit(kImportLimit), std::optional<int>(0))
        << read_text(windows.out) << read_text(windows.err);

    // Both reports tell the same: as many files made, the same warnings
    // (the mixed sounds among them), and every mission picture rendered:
    // none left to the shaded terrain, none whose rendering failed.
    const std::string linux_report = report_body(read_text(native.err));
    EXPECT_EQ(linux_report.find("placeholder picture"), std::string::npos) << linux_report;
    EXPECT_EQ(linux_report.find("not rendered"), std::string::npos) << linux_report;
    EXPECT_EQ(report_body(read_text(windows.err)), linux_report);

    const std::map<std::string, std::string> linux_files = files_with_bytes(run_ / "linux");
    const std::map<std::string, std::string> windows_files = files_with_bytes(run_ / "windows");
    ASSERT_FALSE(linux_files.empty());
    const auto mission_picture = [](const std::string& path) {
        return path.starts_with("missions/") && path.ends_with(".png");
    };
    std::size_t same = 0;
    std::size_t pictures = 0;
    std::size_t same_pictures = 0;
    for (const auto& [path, bytes] : linux_files) {
        pictures += mission_picture(path) ? 1 : 0;
        const auto found = windows_files.find(path);
        if (found == windows_files.end()) {
            ADD_FAILURE() << path << ": not written by the Windows import";
        } else if (found->second != bytes) {
            ADD_FAILURE() << path << ": " << found->second.size() << " bytes on Windows, "
                          << bytes.size() << " on Linux, first unlike at byte "
                          << (std::mismatch(bytes.begin(), bytes.end(), found->second.begin(),
                                            found->second.end())
                                  .first -
                              bytes.begin());
        } else {
            ++same;
            same_pictures += mission_picture(path) ? 1 : 0;
        }
    }
    EXPECT_GT(pictures, 0u) << "the Linux import wrote no mission picture";
    for (const auto& [path, bytes] : windows_files) {
        EXPECT_TRUE(linux_files.count(path)) << path << ": written by the Windows import alone";
    }
    std::cout << linux_files.size() << " files of the Linux import, " << windows_files.size()
              << " of the Windows import, " << same << " byte for byte the same; " << same_pictures
              << " of the " << pictures << " mission pictures\n";
}
#endif

}  // namespace
}  // namespace kr::test
