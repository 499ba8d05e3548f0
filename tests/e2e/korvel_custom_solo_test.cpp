// A custom game and the solo campaign started from the menu, end to end:
// `korvel` on the development assets and a player who has used the menu
// before, under Xvfb on Mesa's software rasteriser, driven only by the SDL
// events of its test input script. The custom game is set up by clicks (the
// round stepped down to one minute, a map picked from the list) and
// launched: Loading, the bot match with the three bots of the first visit,
// and the results once the round is over, counting down to the next map.
// Solo's Launch starts the campaign's first level whose map the asset set
// holds, and a run lost there ends on the high scores. Every step's mark
// (the frame and the texts it painted) is read back: the screen's texts at
// their places, and known pixels (the primary button's face). The window is
// 1280 x 720, so canvas points are window pixels.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "gameplay/server_state.h"
#include "shell/campaign_level.h"
#include "shell/catalog.h"
#include "support/custom_game_board.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using test::listing;
using test::Mark;

constexpr float kZoom = 1.0f;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// Marks of the round running out and its results, three frames apart and
// not waiting for the test: far more than the minute, the round pause and
// the next map's load take at any frame rate the software rasteriser
// reaches. The host clock advances at most 8 ticks of 32 ms a frame, so
// three frames stay within a second of it however slow the machine is:
// every second of the countdown comes into some mark.
constexpr int kRoundMarks = 8000;

// The seconds of a "Next map in N s" text.
long seconds_of(const std::string& text) {
    return std::strtol(text.c_str() + std::string("Next map in ").size(), nullptr, 10);
}

// The Solo chooser's Launch button.
constexpr float kSoloLaunchX = 1120.0f;
constexpr float kSoloLaunchFaceX = 1012.0f;
using test::custom_screen::kButtonFaceY;
using test::custom_screen::kButtonY;

void click_at(std::vector<std::string>& s, float x, float y) {
    test::add_click(s, x, y, kZoom);
}

// Marks of a solo run driven out of the mission area, ten frames apart,
// each once the test has read the one before: far more than its three
// tanks take to wear down to wrecks at any frame rate the software
// rasteriser reaches.
constexpr int kRunMarks = 600;
// Space is pressed before every fourth of them: it takes the next tank
// after a loss, as the centre print asks, and after the last one it ends
// the run; while the tank lives it does nothing.
constexpr int kMarksPerSpace = 4;

// From the player list to the main menu, whose first card has the focus.
std::vector<std::string> to_main_menu() {
    return {"move 1 1", "wait 10 frames", "key Escape", "wait 5 frames", "mark main"};
}

// From the player list to the Solo chooser (mark solo), whose Launch starts
// the campaign, then Loading and the match's marks.
std::vector<std::string> solo_launch_script() {
    std::vector<std::string> s = to_main_menu();
    // Solo campaign is the focused first card.
    s.insert(s.end(), {"key Return", "wait 5 frames", "mark solo"});
    click_at(s, kSoloLaunchX, kButtonY);
    test::add_loading_and_play(s);
    return s;
}

class KorvelCustomSolo : public test::KorvelMarkedRun {
protected:
    void SetUp() override {
        test::KorvelMarkedRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(write_menu_user("Tester"));
    }

    std::optional<shell::MapListing> map_of(const std::string& id) const {
        for (const shell::MapListing& map : map_listings()) {
            if (map.id == id) {
                return map;
            }
        }
        return std::nullopt;
    }

    // The campaign's first level whose map the asset set holds, the level
    // Solo's Launch starts: its index in the list and its map.
    struct HeldLevel {
        std::size_t index = 0;
        shell::MapListing map;
    };
    std::optional<HeldLevel> first_held_level(
        const std::vector<shell::CampaignLevel>& levels) const {
        for (std::size_t k = 0; k < levels.size(); ++k) {
            if (std::filesystem::exists(dev() / assets::mission_asset_path(levels[k].mission))) {
                const std::optional<shell::MapListing> map = map_of(levels[k].mission);
                if (!map) {
                    ADD_FAILURE() << levels[k].mission << " is not in the map list";
                    return std::nullopt;
                }
                return HeldLevel{k, *map};
            }
        }
        return std::nullopt;
    }

    void expect_main_menu(const Mark& main) const {
        for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line"}) {
            EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main) << logs();
        }
    }
};

std::string without_tag(const std::string& name) {
    return name.ends_with(" [Bot]") ? name.substr(0, name.size() - 6) : name;
}

bool custom_match_shows(const Mark& m) {
    return test::custom_board_painted(m, "Tester");
}

TEST_F(KorvelCustomSolo, CustomGameOfOneMinuteOnAPickedMapPlaysToTheResults) {
    const std::vector<shell::MapListing> maps = map_listings();
    ASSERT_FALSE(maps.empty());
    const auto picked = std::find_if(maps.begin(), maps.end(),
                                     [](const shell::MapListing& m) { return m.id == "kr1_5"; });
    ASSERT_NE(picked, maps.end());
    const auto row = static_cast<std::size_t>(picked - maps.begin());
    ASSERT_LT(row, test::custom_screen::kMapRowsShown);

    std::vector<std::string> s = to_main_menu();
    // Custom game is the third card.
    s.insert(s.end(), {"key Down", "wait 2 frames", "key Down", "wait 2 frames", "key Return",
                       "wait 5 frames", "mark first"});
    test::add_one_minute_round_on(s, row, kZoom);
    s.push_back("mark custom");
    click_at(s, test::custom_screen::kLaunchX, kButtonY);
    test::add_loading_and_play(s);
    // The round runs out on its own.
    for (int k = 0; k < kRoundMarks; ++k) {
        s.push_back("wait 2 frames");
        s.push_back("mark round" + std::to_string(k));
    }
    window_ = start_window(dev(), {}, s, {});

    expect_main_menu(marked("main", false));

    // The first visit: the first map, Battlemode, 15 min, the three bots
    // without their tags; no Team row.
    const Mark first = marked("first", false);
    EXPECT_TRUE(test::painted_near(first, "Map", 40, 126, kZoom));
    EXPECT_TRUE(test::painted_near(first, maps.front().name, 440, 126, kZoom));
    for (const std::string& text :
         {std::string("Battlemode"), std::string("15 min"), std::string("Bots  3/10"),
          std::string("Bronze"), std::string("Silver"), std::string("Gold"), std::string("Launch"),
          std::string("Back")}) {
        EXPECT_TRUE(first.shows(text)) << text << "\n" << listing(first);
    }
    for (const std::string& bot : test::first_custom_bots()) {
        EXPECT_TRUE(first.shows(without_tag(bot))) << bot << "\n" << listing(first);
        EXPECT_FALSE(first.shows(bot)) << bot;
    }
    EXPECT_FALSE(first.shows("Team")) << listing(first);

    // Clicked: one minute on the picked map, its name over the picture box
    // and its world under it.
    const Mark custom = marked("custom");
    EXPECT_TRUE(custom.shows("1 min")) << listing(custom);
    EXPECT_FALSE(custom.shows("15 min")) << listing(custom);
    EXPECT_TRUE(test::painted_near(custom, picked->name, 440, 126, kZoom));
    EXPECT_TRUE(custom.shows("Green world")) << listing(custom);
    ASSERT_TRUE(custom.picture) << logs();
    EXPECT_EQ(custom.picture->width, kWindowWidth);
    EXPECT_EQ(custom.picture->height, kWindowHeight);
    EXPECT_TRUE(test::gold_face_at(custom, test::custom_screen::kLaunchFaceX, kButtonFaceY, kZoom));

    // Launch: Loading, then the match on that map with the player and the
    // three bots on the board.
    ASSERT_TRUE(loaded_match({picked->name}, custom_match_shows, kZoom));

    // A minute later the round is over: the final scores of the player and
    // the three bots, and the countdown to the next map of the rotation,
    // which steps down through the round pause's seconds until that map
    // loads. Each mark is dropped once read: there are hundreds.
    std::optional<Mark> results;
    std::vector<long> countdown;
    std::string seen;
    for (int k = 0; k < kRoundMarks; ++k) {
        const std::string name = "round" + std::to_string(k);
        const Mark m = marked(name, false);
        std::filesystem::remove(mark(name).string() + ".png");
        std::filesystem::remove(mark(name).string() + ".txt");
        if (m.title.empty()) {
            break;
        }
        if (!m.shows("Final scores")) {
            if (results) {
                break;
            }
            continue;
        }
        if (!results) {
            results = m;
        }
        for (const test::MarkText& t : m.texts) {
            if (t.text.starts_with("Next map in ")) {
                seen += name + ": " + t.text + "\n";
                if (countdown.empty() || countdown.back() != seconds_of(t.text)) {
                    countdown.push_back(seconds_of(t.text));
                }
            }
        }
    }
    ASSERT_TRUE(results) << logs();
    // From the pause's seconds down, never up, through at least three.
    ASSERT_GE(countdown.size(), 3u) << seen;
    EXPECT_LE(countdown.front(), static_cast<long>(gameplay::kRoundPauseSeconds)) << seen;
    for (std::size_t i = 1; i < countdown.size(); ++i) {
        EXPECT_LT(countdown[i], countdown[i - 1]) << seen;
    }
    EXPECT_TRUE(results->shows("Leave game")) << listing(*results);
    EXPECT_TRUE(results->shows("Tester")) << listing(*results);
    for (const std::string& bot : test::first_custom_bots()) {
        EXPECT_TRUE(results->shows(bot)) << bot << "\n" << listing(*results);
    }
}

TEST_F(KorvelCustomSolo, SoloLaunchStartsTheFirstLevelTheAssetSetHolds) {
    // The campaign's first level whose map the set holds; the levels before
    // it are skipped, each with its console line.
    const std::vector<shell::CampaignLevel> levels = shell::load_campaign_levels(dev());
    ASSERT_FALSE(levels.empty());
    const std::optional<HeldLevel> held = first_held_level(levels);
    ASSERT_TRUE(held);
    const std::size_t start = held->index;
    const shell::MapListing& map = held->map;
    window_ = start_window(dev(), {}, solo_launch_script(), {});

    expect_main_menu(marked("main", false));

    // The chooser of a new player: level 1 chosen and unlocked, the later
    // ones locked; Launch for level 1.
    const Mark solo = marked("solo");
    EXPECT_TRUE(test::painted_near(solo, "Solo campaign  /  level 1", 40, 126, kZoom));
    EXPECT_TRUE(test::painted_near(solo, "Choose a level", 830, 126, kZoom));
    for (const char* text : {"Launch", "High scores", "Back", "Locked", "1", "2"}) {
        EXPECT_TRUE(solo.shows(text)) << text << "\n" << listing(solo);
    }
    if (start == 0) {
        EXPECT_TRUE(solo.shows(map.name)) << map.name << "\n" << listing(solo);
    }
    ASSERT_TRUE(solo.picture) << logs();
    EXPECT_TRUE(test::gold_face_at(solo, kSoloLaunchFaceX, kButtonFaceY, kZoom));

    ASSERT_TRUE(loaded_match(
        {map.name},
        [](const Mark& m) { return !m.shows("Loading") && m.title.starts_with("Korvel - "); },
        kZoom));
    const std::string console = out();
    for (std::size_t k = 0; k <= start; ++k) {
        const std::string skipped = "solo: " + assets::mission_asset_path(levels[k].mission) +
                                    " is not in the game data; level " + std::to_string(k + 1) +
                                    " skipped";
        EXPECT_EQ(console.find(skipped) != std::string::npos, k < start) << skipped << "\n"
                                                                         << logs();
    }
}

// A solo run lost on purpose: the tank driven out of the mission area,
// where it wears down to a wreck, with W held throughout, and Space pressed
// now and then as the centre print of a loss asks. After the third loss the
// run is over and its records saved: the high scores come up over the main
// menu.
TEST_F(KorvelCustomSolo, SoloRunLostOnPurposeEndsOnTheHighScores) {
    const std::optional<HeldLevel> held = first_held_level(shell::load_campaign_levels(dev()));
    ASSERT_TRUE(held);
    std::vector<std::string> s = solo_launch_script();
    s.push_back("down W");
    for (int k = 0; k < kRunMarks; ++k) {
        s.push_back("wait file ask" + std::to_string(k));
        if (k % kMarksPerSpace == kMarksPerSpace - 1) {
            s.push_back("key Space");
        }
        s.insert(s.end(), {"wait 10 frames", "mark run" + std::to_string(k)});
    }
    window_ = start_window(dev(), {}, s, {});

    expect_main_menu(marked("main", false));
    marked("solo", false);
    ASSERT_TRUE(loaded_match(
        {held->map.name},
        [](const Mark& m) { return !m.shows("Loading") && m.title.starts_with("Korvel - "); },
        kZoom));

    std::optional<Mark> high_scores;
    bool game_over_shown = false;
    for (int k = 0; k < kRunMarks && !high_scores; ++k) {
        go("ask" + std::to_string(k));
        const Mark m = marked("run" + std::to_string(k), false);
        if (m.title.empty()) {
            break;
        }
        game_over_shown =
            game_over_shown || std::any_of(m.hud.begin(), m.hud.end(), [](const test::MarkText& t) {
                return t.text.find("G A M E") != std::string::npos;
            });
        if (m.shows("Solo high scores")) {
            high_scores = test::read_mark(m.file);
        }
    }
    ASSERT_TRUE(high_scores) << "game over shown: " << game_over_shown << "\n" << logs();
    for (const char* text : {"OK", "Player", "Score", "Level"}) {
        EXPECT_TRUE(high_scores->shows(text)) << text << "\n" << listing(*high_scores);
    }
    EXPECT_TRUE(test::painted_near(*high_scores, "Solo high scores", 40, 126, kZoom));
}

}  // namespace
}  // namespace kr::engine
