#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/korvel_process.h"
#include "support/window_marks.h"

// A window joined to a dedicated server, its tank driven until the HUD
// shows a kill where the server's bots fight, or for a while where it has
// none: the script the window runs, the test's side of it and what the
// client's --net-stats lines tell of its prediction.
namespace kr::test {

// The play is looked at once every statistics line of the client (every
// 5 s of its clock): 48 looks give the bots four minutes for a kill, and
// the tank drives for 4 looks at least; on a server without bots it drives
// for 8 (40 s of play).
inline constexpr int kDriveLooks = 48;
inline constexpr int kLeastDriveLooks = 4;
inline constexpr int kBotlessDriveLooks = 8;
// Generous: a window under Wine, or on a busy machine's software
// rasteriser, joins and plays slowly.
inline constexpr std::chrono::seconds kDriveJoinLimit{300};
inline constexpr std::chrono::seconds kDriveLookLimit{120};

// The client's prediction statistics as its --net-stats line gives them.
struct PredictionLine {
    unsigned long long mispredicted = 0;
    unsigned long long reconciles = 0;
};

// The last prediction line of the console output, none before the first.
inline std::optional<PredictionLine> last_prediction_line(const std::string& console) {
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
inline std::optional<std::string> kill_line(const Mark& mark) {
    for (const std::vector<MarkText>* texts : {&mark.hud, &mark.texts}) {
        for (const MarkText& t : *texts) {
            if (t.text.find(" has been eliminated") != std::string::npos) {
                return t.text;
            }
        }
    }
    return std::nullopt;
}

// The window's script: each look presses W afresh, so the tank drives from
// the first look the play screen takes keys on, and turns now and then; the
// test lets the script go on once the client has written its next
// statistics, and lets it close the window after the last look.
inline std::vector<std::string> drive_script() {
    std::vector<std::string> script;
    for (int i = 0; i < kDriveLooks; ++i) {
        script.insert(script.end(), {"wait file look" + std::to_string(i), "up W", "down W"});
        if (i % 4 == 1) {
            script.push_back("down D");
        } else if (i % 4 == 2) {
            script.push_back("up D");
        }
        script.push_back("mark look" + std::to_string(i));
    }
    script.insert(script.end(), {"up W", "up D", "wait file go_close", "close"});
    return script;
}

class KorvelJoinedDrive : public KorvelMarkedRun {
protected:
    // How long the play goes on: until a kill line of the HUD, or for
    // kBotlessDriveLooks looks on a server without bots.
    enum class DriveUntil { AKill, TheLooksWithoutBots };

    // The test's side of drive_script for the window in window_, whose
    // console is out.txt: the play from the join until a kill line, at
    // least kLeastDriveLooks looks (or for kBotlessDriveLooks), then the
    // rest of the looks and the close. The client's last prediction line up
    // to the look after the kill (or the last look); none, with a failure,
    // when the play shows no kill or the client wrote no statistics. `logs`
    // gives what a failure shows.
    std::optional<PredictionLine> drive(const std::function<std::string()>& logs,
                                        DriveUntil until) {
        std::optional<PredictionLine> prediction;
        [&] {
            ASSERT_TRUE(wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object",
                                      kDriveJoinLimit))
                << logs();
            std::optional<std::string> kill;
            const auto going_on = [&](int look) {
                if (until == DriveUntil::TheLooksWithoutBots) {
                    return look < kBotlessDriveLooks;
                }
                return look < kDriveLooks && (!kill || look < kLeastDriveLooks);
            };
            int look = 0;
            for (; going_on(look); ++look) {
                const std::size_t from = out().size();
                go("look" + std::to_string(look));
                if (!kill) {
                    kill = kill_line(marked("look" + std::to_string(look), false));
                }
                // The next statistics line: the play of the next 5 s.
                ASSERT_TRUE(wait_for_text(*window_, run_ / "out.txt", " reconciles mispredicted",
                                          kDriveLookLimit, from))
                    << logs();
            }
            if (until == DriveUntil::AKill) {
                ASSERT_TRUE(kill) << "no kill line in " << look << " looks\n" << logs();
            }
            prediction = last_prediction_line(out());
            ASSERT_TRUE(prediction) << logs();
            for (; look < kDriveLooks; ++look) {
                go("look" + std::to_string(look));
            }
        }();
        go("go_close");
        return prediction;
    }
};

}  // namespace kr::test
