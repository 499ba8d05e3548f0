// A new user's first start, end to end: `korvel` on the development assets
// and an empty user folder, under Xvfb on Mesa's software rasteriser, driven
// only by the SDL events of its test input script. The new-player dialog
// opens by itself, the user names a player, plays a quick bot match, pauses
// it, leaves it and quits. Every step's mark (the frame and the texts it
// painted) is read back: the screen's title among the texts, and known
// pixels (the dimmed backdrop behind a dialog, the primary button's face).
// Runs under `xvfb-run -a` with a 1920 x 1080 screen (tests/e2e/CMakeLists.txt):
// the window fills it, so the menu's 1280 x 720 canvas is drawn at 1.5
// pixels a point.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/roster.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using test::is_dimmed;
using test::Mark;
using test::read_text;

// Marks of the match once it has begun, until its score board shows; each
// comes ten frames after the one before, once the test has read it.
constexpr int kPlayMarks = 6;

// The window the script's pointer positions are written for.
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr float kZoom = 1.5f;

int px(float canvas) {
    return test::px(canvas, kZoom);
}
::testing::AssertionResult gold_face_at(const Mark& mark, float x, float y) {
    return test::gold_face_at(mark, x, y, kZoom);
}
::testing::AssertionResult painted_near(const Mark& mark, const std::string& text, float x,
                                        float y) {
    return test::painted_near(mark, text, x, y, kZoom);
}

// The HUD's score board of a bot match: the player and six bots.
bool bot_board_painted(const Mark& mark, const std::string& player) {
    return mark.hud_shows(player) && mark.hud_bot_names().size() == 6;
}

class KorvelFirstStart : public test::KorvelMarkedRun {
protected:
    // The display names of the maps of worlds 1 to 3 in the asset set.
    std::vector<std::string> quick_play_maps() const {
        std::vector<std::string> names;
        for (const shell::MapListing& map : map_listings()) {
            if (map.world >= 1 && map.world <= 3) {
                names.push_back(map.name);
            }
        }
        return names;
    }
};

// The script: keys, typed text and two pointer moves, marks at each step.
std::vector<std::string> first_start_script() {
    std::vector<std::string> s = {
        // The pointer rests on the banner, over no widget that takes the
        // focus by hover.
        "move 1 1",
        "wait 10 frames",
        "mark dialog",
        // Escape cancels the dialog, which does not open again by itself.
        "key Escape",
        "wait 5 frames",
        "mark list",
    };
    // "New player" opens it again.
    test::add_click(s, 150, 671, kZoom);
    const std::vector<std::string> named = {
        "wait 2 frames",
        "move 1 1",
        "wait 5 frames",
        "mark reopened",
        "text Ann",
        "wait 5 frames",
        "mark typed",
        "key Return",
        "wait 5 frames",
        "mark main",
        // Quick play is the second card.
        "key Down",
        "wait 2 frames",
        "key Return",
        "wait 1 frames",
        "mark loading",
        // The test says when the game has begun (its console line).
        "wait file go_game",
        "wait 10 frames",
    };
    s.insert(s.end(), named.begin(), named.end());
    // The test reads each mark and says when the next may come.
    for (int k = 0; k < kPlayMarks; ++k) {
        s.push_back("mark play" + std::to_string(k));
        s.push_back("wait file more" + std::to_string(k));
        s.push_back("wait 10 frames");
    }
    const std::vector<std::string> rest = {
        "mark game",
        "key Escape",
        "wait 3 frames",
        "mark pause",
        // "Leave game" is the last entry but one, whether or not the vote's
        // entry shows.
        "key Up",
        "wait 1 frames",
        "key Up",
        "wait 2 frames",
        "key Return",
        "wait 10 frames",
        "mark back",
        "key Escape",
        "wait 5 frames",
        "mark confirm",
        "key Return",
    };
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// The dialog's backdrop: canvas points outside the new-player dialog's
// panel (310, 195)-(970, 525), away from the bottom buttons (drawn disabled
// under the dialog), the fps counter and the dialog's own texts.
std::vector<std::array<float, 2>> backdrop_points() {
    std::vector<std::array<float, 2>> points;
    for (float y : {110.0f, 170.0f, 240.0f, 330.0f, 420.0f, 500.0f, 560.0f, 600.0f}) {
        for (float x : {12.0f, 60.0f, 180.0f, 280.0f, 1000.0f, 1100.0f, 1200.0f, 1268.0f}) {
            points.push_back({x, y});
        }
    }
    return points;
}

TEST_F(KorvelFirstStart, NamesAPlayerPlaysQuickPlayPausesLeavesAndQuits) {
    window_ = start_window(dev(), {}, first_start_script(), {});

    // The development set counts as game data: the menu, not the setup, and
    // on the empty folder the new-player dialog over the empty player list.
    const Mark dialog = marked("dialog");
    ASSERT_TRUE(dialog.picture) << logs();
    ASSERT_EQ(dialog.picture->width, kWindowWidth);
    ASSERT_EQ(dialog.picture->height, kWindowHeight);
    EXPECT_TRUE(painted_near(dialog, "New player", 338, 219));
    for (const char* text : {"Name", "Cancel", "Create", "Players  0/6"}) {
        EXPECT_TRUE(dialog.shows(text)) << text << "\n" << listing(dialog);
    }
    // The Create button's face, left of its label.
    EXPECT_TRUE(gold_face_at(dialog, 814, 477));

    const Mark list = marked("list");
    EXPECT_FALSE(list.shows("Create")) << listing(list);
    EXPECT_TRUE(painted_near(list, "Players  0/6", 40, 126));
    for (const char* text :
         {"No players yet - create one", "Name", "Combat ratio", "New player", "Accept"}) {
        EXPECT_TRUE(list.shows(text)) << text << "\n" << listing(list);
    }
    // The list frame behind the dialog was dimmed with black at alpha 160.
    ASSERT_TRUE(list.picture);
    for (const auto& [x, y] : backdrop_points()) {
        EXPECT_TRUE(
            is_dimmed(dialog.picture->at(px(x), px(y)), list.picture->at(px(x), px(y)), 160, 3))
            << "canvas (" << x << ", " << y << ")";
    }

    const Mark reopened = marked("reopened");
    EXPECT_TRUE(painted_near(reopened, "New player", 338, 219)) << logs();
    EXPECT_TRUE(reopened.shows("Create"));
    const Mark typed = marked("typed");
    EXPECT_TRUE(typed.shows("Ann")) << listing(typed);

    // Created: her profile saved and chosen; without the tutorial's pictures
    // the main menu follows, Solo campaign focused.
    const Mark main = marked("main");
    EXPECT_FALSE(main.shows("Create")) << listing(main);
    for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line", "Play"}) {
        EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main);
    }
    EXPECT_TRUE(gold_face_at(main, 1012, 667));
    {
        auto roster = shell::load_players_text(read_text(run_ / "user" / "players.ron"));
        ASSERT_TRUE(roster.ok()) << read_text(run_ / "user" / "players.ron");
        ASSERT_EQ(shell::player_count(*roster), 1u);
        EXPECT_EQ(shell::player_name_at(*roster, 0), "Ann");
    }

    // Quick play: Loading, then the match: the HUD's score board lists Ann and
    // the six bots.
    const Mark loading = marked("loading");
    EXPECT_TRUE(painted_near(loading, "Loading", 318, 234));
    EXPECT_TRUE(loading.shows("Cancel")) << listing(loading);
    EXPECT_FALSE(loading.shows("Solo campaign")) << listing(loading);
    // Its dialog dims what lies behind it with black at alpha 160: the top
    // bar, the same as over the main menu (away from the fps counter).
    ASSERT_TRUE(loading.picture && main.picture);
    for (float y : {5.0f, 30.0f, 60.0f, 75.0f, 100.0f, 130.0f}) {
        for (float x : {8.0f, 240.0f, 300.0f, 720.0f, 760.0f, 1000.0f, 1100.0f}) {
            EXPECT_TRUE(is_dimmed(loading.picture->at(px(x), px(y)), main.picture->at(px(x), px(y)),
                                  160, 3))
                << "canvas (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(
        test::wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object", kMarkLimit))
        << logs();
    go("go_game");
    std::optional<Mark> playing;
    int k = 0;
    for (; k < kPlayMarks && !playing; ++k) {
        const Mark m = marked("play" + std::to_string(k));
        if (bot_board_painted(m, "Ann")) {
            playing = m;
        }
        go("more" + std::to_string(k));
    }
    for (; k < kPlayMarks; ++k) {
        go("more" + std::to_string(k));
    }
    ASSERT_TRUE(playing) << logs();
    EXPECT_FALSE(playing->shows("Solo campaign")) << listing(*playing);
    // On a built-in map of worlds 1 to 3: the window is titled after it.
    const std::vector<std::string> maps = quick_play_maps();
    ASSERT_FALSE(maps.empty());
    EXPECT_TRUE(std::any_of(maps.begin(), maps.end(), [&](const std::string& name) {
        return playing->title == "Korvel - " + name;
    })) << playing->title;

    // Escape: Pause over the match, the game behind it dimmed with black at
    // alpha 150 (away from the panel, where the scene stood still).
    const Mark game = marked("game");
    const Mark pause = marked("pause");
    EXPECT_TRUE(pause.shows("Paused")) << listing(pause);
    for (const char* text : {"Return to game", "Options", "Help", "Leave game", "Quit"}) {
        EXPECT_TRUE(pause.shows(text)) << text << "\n" << listing(pause);
    }
    const bool vote = pause.shows("Vote for a map");
    // The panel: 460 wide, 70 a button plus 120 high, centred.
    const float panel_height = 70.0f * (vote ? 6.0f : 5.0f) + 120.0f;
    const float top = 360.0f - panel_height / 2.0f;
    EXPECT_TRUE(painted_near(pause, "Paused", 440, top + 26));
    EXPECT_TRUE(gold_face_at(pause, 452, top + 90 + 27));
    ASSERT_TRUE(game.picture && pause.picture);
    int points = 0;
    int dim = 0;
    for (float y = 110.0f; y < 700.0f; y += 37.0f) {
        for (float x = 8.0f; x < 1272.0f; x += 41.0f) {
            if (x > 400.0f && x < 880.0f) {
                continue;
            }
            ++points;
            dim +=
                is_dimmed(pause.picture->at(px(x), px(y)), game.picture->at(px(x), px(y)), 150, 6)
                    ? 1
                    : 0;
        }
    }
    EXPECT_GT(dim * 10, points * 7) << dim << " of " << points << " points dimmed";

    // "Leave game" back to the main menu; Quit through its confirmation.
    const Mark back = marked("back");
    EXPECT_FALSE(back.shows("Paused")) << listing(back);
    for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line", "Play"}) {
        EXPECT_TRUE(back.shows(text)) << text << "\n" << listing(back);
    }
    EXPECT_TRUE(gold_face_at(back, 1012, 667));
    EXPECT_TRUE(marked("confirm").shows("Quit Korvel?"));
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();

    auto roster = shell::load_players_text(read_text(run_ / "user" / "players.ron"));
    ASSERT_TRUE(roster.ok());
    ASSERT_EQ(shell::player_count(*roster), 1u);
    EXPECT_EQ(shell::player_name_at(*roster, 0), "Ann");
}

}  // namespace
}  // namespace kr::engine
