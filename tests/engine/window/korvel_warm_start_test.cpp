// The game's programs linked before a mission asks for them: the built
// `korvel` joins a loopback dedicated server twice with the same user
// folder, as a player starts it twice, with Mesa's own shader cache off (so
// that only the game's own warm-up can spare the compiling). The first start
// keeps its programs in the user folder; the second links them while its
// menu and loading screens show, so its mission's load compiles fewer than
// were kept (none when those screens showed long enough), as its load
// statistics count. Runs under `xvfb-run -a`
// (tests/engine/CMakeLists.txt).

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/korvel_process.h"
#include "support/korvel_window_run.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using KorvelWarmStart = test::KorvelWindowRun;

// The load statistics' count of programs, from "[load] programs: " to the
// end of its line; empty when the console has none.
std::string programs_line(const std::string& console) {
    const std::string label = "[load] programs: ";
    const std::size_t at = console.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = console.find('\n', at);
    return console.substr(at + label.size(),
                          end == std::string::npos ? end : end - at - label.size());
}

// The numbers of the "[load] draw states: " line: warmed ahead, drawn
// before, first drawn in the mission by the scene and by the HUD; none
// without the line.
std::optional<std::array<unsigned long, 4>> draw_state_counts(const std::string& console) {
    const std::string label = "[load] draw states: ";
    const std::size_t at = console.find(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::array<unsigned long, 4> counts{};
    const int read = std::sscanf(
        console.c_str() + at + label.size(),
        "%lu warmed ahead, %lu drawn before; first drawn in the mission: %lu by the scene, %lu",
        &counts[0], &counts[1], &counts[2], &counts[3]);
    if (read != 4) {
        return std::nullopt;
    }
    return counts;
}

// The number of programs a "[load] programs: " line says were compiled.
std::size_t compiled_count(const std::string& line) {
    return static_cast<std::size_t>(std::strtoul(line.c_str(), nullptr, 10));
}

TEST_F(KorvelWarmStart, TheSecondStartLinksWhatTheFirstKeptBeforeItsMissionLoads) {
    std::optional<std::uint16_t> port;
    const std::unique_ptr<test::KorvelProcess> server =
        start_dedicated("kr2_5", botless_server_settings(), port);
    ASSERT_TRUE(port) << server_err();
    const fs::path programs = run_ / "user" / "programs";
    const fs::path played = run_ / "played";

    std::vector<std::string> lines;
    std::size_t kept_count = 0;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        fs::remove(played);
        // The window plays until the test has seen its first game frame.
        const std::unique_ptr<test::KorvelProcess> window = start_window(
            dev(), {"--connect", "127.0.0.1:" + std::to_string(*port)},
            {"wait file played", "close"}, {"KR_LOAD_STATS=1", "MESA_SHADER_CACHE_DISABLE=true"});
        EXPECT_TRUE(
            test::wait_for_text(*window, run_ / "out.txt", "ms: first game frame drawn", 300s))
            << out() << err();
        std::ofstream(played) << "";
        EXPECT_EQ(window->wait_exit(120s), std::optional<int>(0)) << out() << err();
        lines.push_back(programs_line(out()));
        EXPECT_FALSE(lines.back().empty()) << out();
        // The programs are kept, each in a file of its own.
        std::size_t kept = 0;
        if (fs::exists(programs)) {
            for (const auto& entry : fs::directory_iterator(programs)) {
                kept += entry.path().extension() == ".bin" ? 1 : 0;
            }
        }
        EXPECT_GT(kept, 10u);
        kept_count = kept;
    }
    // The second start links what the first kept while its menu and loading
    // screens show, so its mission's load compiles fewer programs than were
    // kept. How many it still compiles moves with the machine's speed: with
    // `--connect` the mission loads after however many menu frames the join
    // takes, and the warm-up links the kept programs after the next Quick
    // Play's scene, so the count is not held against the first start's.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(compiled_count(lines[1]), kept_count) << lines[0] << " / " << lines[1];
    quit_dedicated(*server);
}

// A first start that shows the menu long enough (counted in frames, not
// time) and then plays Quick Play: the menu's frames drew the game frame's
// pipelines with their real state, the map Quick Play picks and the game's
// moving shapes and sprites, and the HUD's elements with its painter, so
// the mission's first frame draws no state of the scene or of the HUD for
// the first time (the software rasteriser makes no code then), nor does its
// load compile a program or build the scene the menu built ahead.
TEST_F(KorvelWarmStart, TheMenuDrawsTheGameFramesStatesAheadOfQuickPlay) {
    const fs::path played = run_ / "played";
    // A user folder with only the window's settings: the new-player prompt
    // takes a name, then the pointer on the main menu's Quick Play card
    // gives it the focus, and Return opens it.
    write_user_settings(menu_user_settings());
    const std::unique_ptr<test::KorvelProcess> window =
        start_window(dev(), {},
                     {"wait 30 frames", "text Tester", "key Return", "wait 10 frames",
                      "move 200 300", "wait 150 frames", "key Return", "wait file played", "close"},
                     {"KR_LOAD_STATS=1", "MESA_SHADER_CACHE_DISABLE=true"});
    EXPECT_TRUE(test::wait_for_text(*window, run_ / "out.txt", "ms: first game frame drawn", 300s))
        << out() << err();
    std::ofstream(played) << "";
    EXPECT_EQ(window->wait_exit(120s), std::optional<int>(0)) << out() << err();
    const std::string console = out();
    // The start's own line comes once, with the first menu frame, ahead of
    // the mission.
    const std::string start_line = "[load] process start to the first menu frame: ";
    const std::size_t first_menu = console.find(start_line);
    EXPECT_NE(first_menu, std::string::npos) << console;
    EXPECT_EQ(console.find("process start to the first", first_menu + start_line.size()),
              std::string::npos)
        << console;
    EXPECT_LT(first_menu, console.find("[load] ---- Quick Play ----")) << console;
    EXPECT_NE(console.find("[load] ---- Quick Play ----"), std::string::npos) << console;
    const std::optional<std::array<unsigned long, 4>> counts = draw_state_counts(console);
    ASSERT_TRUE(counts) << console;
    // The terrain (lit and unlit), the static and moving shapes, the sky,
    // the additive shapes and the sprites at the least.
    EXPECT_GE((*counts)[0], 6u) << console;
    EXPECT_EQ((*counts)[2], 0u) << console;
    EXPECT_EQ((*counts)[3], 0u) << console;
    // Nothing was left to compile in the load.
    EXPECT_EQ(compiled_count(programs_line(console)), 0u) << console;
    // The map was the one the menu built ahead: the mission took that
    // scene and renderer rather than building its own.
    EXPECT_NE(console.find("ms: scene + renderer taken from the menu's warm-up"), std::string::npos)
        << console;
    EXPECT_EQ(console.find("[load] build_scene: "), std::string::npos) << console;
}

}  // namespace
}  // namespace kr::engine
