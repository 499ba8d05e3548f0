// The game data the windowed game loads, as a user starts it: the built
// `korvel` under Xvfb on the development asset set, its console read after
// the window closed. Runs under `xvfb-run -a` (tests/engine/CMakeLists.txt).

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_window_run.h"

namespace kr::engine {
namespace {

using namespace std::chrono_literals;
using test::read_text;

class KorvelGameData : public test::KorvelWindowRun {};

// A game played and left: its power-up weapons name projectiles the data
// files declare, and leaving the game, which drops those files' records
// for the next mission, reports none of them as missing.
TEST_F(KorvelGameData, APlayedGameReportsNoUndeclaredName) {
    shell::Settings settings;
    settings.video.full_screen = false;
    settings.net.port_mapping = false;
    settings.net.master_server = "";
    write_user_settings(settings);
    const std::string played = mark("played").string();
    // A mission's start under the sanitizers, beside a dozen other windows
    // drawing on the software rasteriser, takes minutes.
    ASSERT_EQ(run_window(dev(), {"--mission", "kr1_1"},
                         {"wait 5 frames", "mark " + played, "wait 5 frames", "close"}, {}, 480s),
              std::optional<int>(0))
        << out() << err();

    const std::string console = read_text(run_ / "user" / "logs" / "console.log");
    ASSERT_NE(console.find("\nSimulation: "), std::string::npos) << console;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("which is not declared"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kr::engine
