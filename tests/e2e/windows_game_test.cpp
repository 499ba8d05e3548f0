// The Windows build's whole game, korvel.exe under Wine, in a window on
// Xvfb and Mesa's software rasteriser (through WGL): a new user's first
// start on the development asset set shows the main menu with the
// New-player dialog over it, in the window size of the settings, and the
// window closes well, saving the settings. And the release a player
// unpacks (tools/windows_release.sh): its zip alone, unpacked in a fresh
// prefix's C:\Games\Korvel and started from there without options, shows
// the first-start setup, since a new player has no game data yet. Joined
// to this machine's own dedicated server on kr1_5 without bots, the Windows
// client drives its tank and its prediction agrees with the Linux server's
// steps to the bit all the while; where that server's bots fight, it plays
// until a kill; the other way, korvel.exe serves kr1_5 with its bots
// fighting and this machine's korvel joins it and drives until a kill.
//
// KR_WINDOWS_GAME names the program, the cross build's korvel.exe with its
// DLLs beside it; test.sh's Windows stage sets it where it builds the whole
// game for Windows, and without it the tests are skipped. KR_WINDOWS_ZIP
// names the release's zip; without it the test makes it from the build of
// KR_WINDOWS_GAME. Each run makes its Wine prefix afresh in its own folder,
// without Wine's own messages or its offers of the .NET and HTML engines.

#include <algorithm>
#include <chrono>
#include <cmath>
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

#include "audio/decode.h"
#include "support/file_tree.h"
#include "support/joined_drive.h"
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

class KorvelWindowsGame : public KorvelJoinedDrive {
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

    // The variables of a run in the run's own fresh prefix.
    std::vector<std::string> wine_env() const {
        std::vector<std::string> env = wine_variables(run_ / "wine");
        env.push_back("KR_TEST_INPUT=" + wine_path(run_ / "script.txt"));
        return env;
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
        args.insert(args.end(), {"--assets", dev().string(), "--data", (run_ / "user").string()});
        return under_wine_start(window_start(std::move(args), script, {}), program_, run_ / "wine");
    }

    // korvel.exe's import under Wine in the run's prefix, from `install` into
    // `assets` with the user folder `user`, without sound or error dialog.
    KorvelProcess::Start wine_import(const fs::path& install, const fs::path& assets,
                                     const fs::path& user) const {
        KorvelProcess::Start windows;
        windows.program = "/usr/bin/env";
        windows.args = {"wine",      program_.string(), "--import", wine_path(install),
                        "--assets",  wine_path(assets), "--data",   wine_path(user),
                        "--no-sound"};
        windows.env = wine_env();
        windows.env.push_back("KR_NO_ERROR_DIALOG=1");
        windows.out = run_ / "windows_out.txt";
        windows.err = run_ / "windows_err.txt";
        return windows;
    }

    // start_dedicated's server as korvel.exe under Wine in the run's prefix.
    // Wine may make the prefix first.
    std::unique_ptr<KorvelProcess> start_wine_dedicated(const std::string& mission,
                                                        const shell::Settings& settings,
                                                        std::optional<std::uint16_t>& port) const {
        return launch_dedicated(
            under_wine_start(dedicated_start(mission, settings), program_, run_ / "wine"), port,
            kRunLimit);
    }

    // The server whose bots fight on kr1_5.
    static shell::Settings fighting_server_settings() {
        shell::Settings settings;
        settings.net.port_mapping = false;
        settings.server.display_on_master = "never";
        return settings;
    }

    // Drives the joined window in window_ and closes it, then quits the
    // server. On a server without bots the client's prediction of its own
    // tank is held to the server's steps to the bit on the lossless
    // loopback, however promptly its commands reach them; where bots fight
    // the play goes on until a kill and the prediction is only reported: a
    // bump with a bot cannot be predicted so, the client knowing the bots
    // only as the snapshots show them.
    void expect_drive(KorvelProcess& server, DriveUntil until) {
        const auto logs_both = [&] {
            return logs() + "--- server\n" + server_out() + server_err();
        };
        const std::optional<PredictionLine> prediction = drive(logs_both, until);
        if (prediction) {
            std::cout << "prediction: " << prediction->mispredicted << " of "
                      << prediction->reconciles << " reconciles mispredicted\n";
            EXPECT_GT(prediction->reconciles, 0u) << "the server acknowledged no command\n"
                                                  << logs_both();
            if (until == DriveUntil::TheLooksWithoutBots) {
                EXPECT_EQ(prediction->mispredicted, 0u) << logs_both();
            }
        }
        EXPECT_EQ(window_->wait_exit(kExitLimit), std::optional<int>(0)) << logs_both();
        quit_dedicated(server);
    }

    // korvel.exe under Wine joined to this machine's dedicated server on
    // kr1_5 with `settings`, driven as expect_drive drives it.
    void join_linux_server(const shell::Settings& settings, DriveUntil until) {
        write_user_settings(menu_user_settings());
        std::optional<std::uint16_t> port;
        std::unique_ptr<KorvelProcess> server = start_dedicated("kr1_5", settings, port);
        ASSERT_TRUE(port) << server_out() << server_err();
        window_ = std::make_unique<KorvelProcess>(wine_window(
            {"--connect", "127.0.0.1:" + std::to_string(*port), "--net-stats"}, drive_script()));
        expect_drive(*server, until);
    }

    // What Wine says of a start that failed, which a run keeps quiet: the
    // unpacked folder's files, then the same start again with the loader's
    // errors and every DLL it loads.
    std::string start_account(KorvelProcess::Start start, const fs::path& folder) const {
        std::string account = "--- the files of " + folder.string() + "\n";
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            account += entry.path().filename().string() + "\n";
        }
        for (std::string& variable : start.env) {
            if (variable.starts_with("WINEDEBUG=")) {
                variable = "WINEDEBUG=err+module,+loaddll";
            }
        }
        start.out = run_ / "account_out.txt";
        start.err = run_ / "account_err.txt";
        KorvelProcess again(start);
        const std::optional<int> ended = again.wait_exit(kRunLimit);
        account += "--- started again: ";
        account += ended ? "exit " + std::to_string(*ended) : std::string("no end");
        return account + "\n" + read_text(start.out) + read_text(start.err);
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

    // Unpacked as a player does, into the C:\Games of a fresh prefix made
    // beforehand, as a player's Wine has its prefix before a game is put
    // in it.
    ASSERT_TRUE(make_wine_prefix(run_ / "wine", run_, kRunLimit))
        << read_text(run_ / "wineboot_out.txt") << read_text(run_ / "wineboot_err.txt");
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
    const std::optional<int> ended = game.wait_exit(kRunLimit);
    ASSERT_EQ(ended, std::optional<int>(0))
        << out() << err() << start_account(start, games / "Korvel");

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

TEST_F(KorvelWindowsGame, JoinedToALinuxServerItsPredictionAgreesWithTheServerToTheBit) {
    join_linux_server(botless_server_settings(), DriveUntil::TheLooksWithoutBots);
}

// The same join where the Linux server's bots fight: korvel.exe plays
// until a kill. A bump with a bot cannot be predicted to the bit (the
// snapshots carry the other tanks rounded), so the prediction is reported.
TEST_F(KorvelWindowsGame, JoinedToALinuxServerWhoseBotsFightItDrivesUntilAKill) {
    join_linux_server(fighting_server_settings(), DriveUntil::AKill);
}

TEST_F(KorvelWindowsGame, ALinuxWindowJoinedToItsServerWhoseBotsFightDrivesUntilAKill) {
    write_user_settings(menu_user_settings());
    std::optional<std::uint16_t> port;
    std::unique_ptr<KorvelProcess> server =
        start_wine_dedicated("kr1_5", fighting_server_settings(), port);
    ASSERT_TRUE(port) << server_out() << server_err();
    window_ =
        start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port), "--net-stats"},
                     drive_script(), {});
    expect_drive(*server, DriveUntil::AKill);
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

// How far apart two samples of the same sound may lie, in steps of 16 bits.
constexpr float kSoundSteps = 4.0f;

// Whether two sound files hold the same sound: the same form and length,
// and every sample within kSoundSteps of the other's.
::testing::AssertionResult same_sound(const std::string& a, const std::string& b) {
    const auto first = audio::decode_sound_bytes(a);
    const auto second = audio::decode_sound_bytes(b);
    if (!first.ok() || !second.ok()) {
        return ::testing::AssertionFailure() << "does not decode";
    }
    if (first->channels != second->channels || first->sample_rate != second->sample_rate ||
        first->samples.size() != second->samples.size()) {
        return ::testing::AssertionFailure()
               << first->samples.size() << " and " << second->samples.size() << " samples";
    }
    float largest = 0.0f;
    for (std::size_t i = 0; i < first->samples.size(); ++i) {
        largest = std::max(largest, std::abs(first->samples[i] - second->samples[i]));
    }
    if (largest > kSoundSteps / 32768.0f) {
        return ::testing::AssertionFailure()
               << "samples apart by up to " << largest * 32768.0f << " steps of 16 bits";
    }
    return ::testing::AssertionSuccess();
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
// one's bytes (the mixer's filters and loudness, the pictures' codecs, the
// rendered mission pictures, the converted shapes, missions and lists), but
// for the mixed sounds, held to the same sound.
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

    const KorvelProcess::Start windows =
        wine_import(install, run_ / "windows", run_ / "windows-user");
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
    // The built-in mixer's sounds: WAV data under their .ogg names.
    const auto mixed = [&](const std::string& path) {
        const auto found = linux_files.find(path);
        return path.ends_with(".ogg") && found != linux_files.end() &&
               found->second.starts_with("RIFF");
    };
    std::size_t same = 0;
    std::size_t pictures = 0;
    std::size_t same_pictures = 0;
    for (const auto& [path, bytes] : linux_files) {
        pictures += mission_picture(path) ? 1 : 0;
        const auto found = windows_files.find(path);
        if (found == windows_files.end()) {
            ADD_FAILURE() << path << ": not written by the Windows import";
        } else if (found->second != bytes && mixed(path)) {
            // The mixed sounds are made from decoded sources, and libvorbis
            // decodes through tables of the C library's sines and cosines,
            // whose last bits differ between glibc and MinGW-w64: the same
            // sound within a few steps of the 16-bit samples.
            EXPECT_TRUE(same_sound(bytes, found->second)) << path;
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

// A player whose folders are named in a script the system's code page
// cannot spell (Cyrillic on a Western Windows) imports as any other: the
// installation, the game data folder and the user folder all so named,
// korvel.exe under Wine renders every mission picture with the shapes and
// sprites of the folder it fills. Without ffmpeg, which no Windows player
// installs, the report says once, in the player's words, that Korvel mixed
// the sounds, and names no program.
TEST_F(KorvelWindowsGame, AnImportBetweenFoldersOfAnotherScriptRendersEveryPicture) {
    const fs::path install = run_ / "Игры" / "Варнат";
    ASSERT_TRUE(run_tool({KR_STANDIN_EXE, install.string()}, run_, "standin"));
    const fs::path assets = run_ / "Данные" / "gamedata";

    const KorvelProcess::Start windows = wine_import(install, assets, run_ / "Пользователь");
    ASSERT_EQ(KorvelProcess(windows).wait_exit(kImportLimit), std::optional<int>(0))
        << read_text(windows.out) << read_text(windows.err);

    const std::string err = read_text(windows.err);
    const std::string report = report_body(err);
    EXPECT_NE(report.find("import: result: imported\n"), std::string::npos) << err;
    EXPECT_EQ(report.find("not found: "), std::string::npos) << report;
    EXPECT_EQ(report.find("ffmpeg"), std::string::npos) << report;
    const std::string mixed = "import:   The game's combined sounds were mixed by Korvel itself.\n";
    const std::size_t first = report.find(mixed);
    EXPECT_NE(first, std::string::npos) << report;
    EXPECT_EQ(report.find(mixed, first + 1), std::string::npos) << report;
    EXPECT_TRUE(fs::is_regular_file(assets / "missions" / "kr1_1.png"));
    EXPECT_TRUE(fs::is_regular_file(assets / "sound" / "sfx" / "mortarfire.ogg"));
}
#endif

}  // namespace
}  // namespace kr::test
