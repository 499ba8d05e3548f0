// The Windows build's whole game, korvel.exe under Wine, in a window on
// Xvfb and Mesa's software rasteriser (through WGL): a new user's first
// start on the development asset set shows the main menu with the
// New-player dialog over it, in the window size of the settings, and the
// window closes well, saving the settings.
//
// KR_WINDOWS_GAME names the program, the cross build's korvel.exe with its
// DLLs beside it; test.sh's Windows stage sets it where it builds the whole
// game for Windows, and without it the test is skipped. Each run makes its
// Wine prefix afresh in its own folder, without Wine's own messages or its
// offers of the .NET and HTML engines.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/korvel_window_run.h"
#include "support/png_decode.h"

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

    fs::path program_;
};

TEST_F(KorvelWindowsGame, FirstStartShowsTheMenuAndClosesSavingTheSettings) {
    write_user_settings(menu_user_settings());

    KorvelProcess::Start start =
        window_start({"--assets", game_path(dev()), "--data", game_path(run_ / "user")},
                     {"wait 30 frames", "mark menu", "close"},
                     {"KR_TEST_INPUT=" + game_path(run_ / "script.txt"),
                      "WINEPREFIX=" + (run_ / "wine").string(), "WINEDEBUG=-all",
                      "WINEDLLOVERRIDES=mscoree,mshtml="});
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
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture->height; y += 4) {
        for (int x = 0; x < picture->width; x += 4) {
            const std::uint8_t* p = picture->at(x, y);
            colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    }
    EXPECT_GT(colours.size(), 200u);

    // Closed as a user closes it: the settings saved on the way out.
    EXPECT_NE((out() + err()).find("Saving settings"), std::string::npos) << out() << err();
    EXPECT_TRUE(fs::is_regular_file(run_ / "user" / "settings.ron"));
}

}  // namespace
}  // namespace kr::test
