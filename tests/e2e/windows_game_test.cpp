// The Windows build's whole game, korvel.exe under Wine, in a window on
// Xvfb and Mesa's software rasteriser (through WGL): a new user's first
// start on the development asset set shows the main menu with the
// New-player dialog over it, in the window size of the settings, and the
// window closes well, saving the settings. And the release a player
// unpacks (tools/windows_release.sh): its zip alone, unpacked in a fresh
// prefix's C:\Games\Korvel and started from there without options, shows
// the first-start setup, since a new player has no game data yet.
//
// KR_WINDOWS_GAME names the program, the cross build's korvel.exe with its
// DLLs beside it; test.sh's Windows stage sets it where it builds the whole
// game for Windows, and without it the tests are skipped. KR_WINDOWS_ZIP
// names the release's zip; without it the test makes it from the build of
// KR_WINDOWS_GAME. Each run makes its Wine prefix afresh in its own folder,
// without Wine's own messages or its offers of the .NET and HTML engines.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/korvel_window_run.h"
#include "support/png_decode.h"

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

class KorvelWindowsGame : public KorvelWindowRun {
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

    KorvelProcess::Start start =
        window_start({"--assets", game_path(dev()), "--data", game_path(run_ / "user")},
                     {"wait 30 frames", "mark menu", "close"}, wine_env());
    start.program = "/usr/bin/env";
    start.args.insert(start.args.begin(), {"wine", program_.string()});
    KorvelProcess game(start);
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

}  // namespace
}  // namespace kr::test
