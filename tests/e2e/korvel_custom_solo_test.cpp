// A custom game and the solo campaign started from the menu, end to end:
// `korvel` on the development assets and a player who has used the menu
// before, under Xvfb on Mesa's software rasteriser, driven only by the SDL
// events of its test input script. The custom game is set up by clicks (the
// round stepped down to one minute, a map picked from the list) and
// launched: Loading, the bot match with the three bots of the first visit,
// and the results once the round is over. Solo's Launch starts the
// campaign's first level whose map the asset set holds. Every step's mark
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
#include "gameplay/bots.h"
#include "shell/campaign_level.h"
#include "shell/catalog.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using test::listing;
using test::Mark;

constexpr float kZoom = 1.0f;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// Marks of the match once it has begun, until its score board shows; each
// comes ten frames after the one before, once the test has read it.
constexpr int kPlayMarks = 6;
// Marks looked at while the round runs out, thirty frames apart: far more
// than a minute's frames need at any frame rate the software rasteriser
// reaches.
constexpr int kRoundMarks = 4000;

// The Custom game screen's layout: the map list's rows below its header,
// the Round row's left arrow in the options panel, the Launch button.
constexpr float kMapListX = 230.0f;
constexpr float kMapRowsTop = 198.0f;
constexpr float kMapRowHeight = 35.0f;
constexpr std::size_t kMapRowsShown = 12;
constexpr float kRoundLeftX = 576.0f;
constexpr float kRoundLeftY = 450.0f;
constexpr float kCustomLaunchX = 1130.0f;
constexpr float kCustomLaunchFaceX = 1032.0f;
// The Solo chooser's Launch button.
constexpr float kSoloLaunchX = 1120.0f;
constexpr float kSoloLaunchFaceX = 1012.0f;
constexpr float kButtonY = 671.0f;
constexpr float kButtonFaceY = 667.0f;

void click_at(std::vector<std::string>& s, float x, float y) {
    test::add_click(s, x, y, kZoom);
}

// From the player list to the main menu, whose first card has the focus.
std::vector<std::string> to_main_menu() {
    return {"move 1 1", "wait 10 frames", "key Escape", "wait 5 frames", "mark main"};
}

// Loading, then the test says when the game has begun (its console line);
// marks of the match follow.
void load_and_play(std::vector<std::string>& s) {
    s.insert(s.end(), {"wait 1 frames", "mark loading", "wait file go_game", "wait 10 frames"});
    for (int k = 0; k < kPlayMarks; ++k) {
        s.push_back("mark play" + std::to_string(k));
        s.push_back("wait file more" + std::to_string(k));
        s.push_back("wait 10 frames");
    }
}

class KorvelCustomSolo : public test::KorvelMarkedRun {
protected:
    void SetUp() override { ASSERT_TRUE(write_menu_user("Tester")); }

    std::optional<shell::MapListing> map_of(const std::string& id) const {
        for (const shell::MapListing& map : map_listings()) {
            if (map.id == id) {
                return map;
            }
        }
        return std::nullopt;
    }

    void expect_main_menu(const Mark& main) const {
        for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line"}) {
            EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main) << logs();
        }
    }

    // Loading, then marks until one shows the match, which ends the play
    // marks; the window is then titled after `map_name`. The match's mark.
    std::optional<Mark> loaded_match(const std::string& map_name,
                                     bool (*shows_match)(const Mark&)) {
        const Mark loading = marked("loading");
        EXPECT_TRUE(test::painted_near(loading, "Loading", 318, 234, kZoom));
        EXPECT_TRUE(loading.shows("Cancel")) << listing(loading);
        EXPECT_TRUE(test::wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object",
                                        kMarkLimit))
            << logs();
        go("go_game");
        std::optional<Mark> playing;
        int k = 0;
        for (; k < kPlayMarks && !playing; ++k) {
            const Mark m = marked("play" + std::to_string(k));
            if (shows_match(m)) {
                playing = m;
            }
            go("more" + std::to_string(k));
        }
        for (; k < kPlayMarks; ++k) {
            go("more" + std::to_string(k));
        }
        EXPECT_TRUE(playing) << logs();
        if (!playing) {
            return std::nullopt;
        }
        EXPECT_EQ(playing->title, "Korvel - " + map_name);
        EXPECT_FALSE(playing->shows("Loading")) << listing(*playing);
        // The scene, not the menu: the frame differs from Loading's almost
        // everywhere.
        EXPECT_TRUE(playing->picture && loading.picture);
        if (playing->picture && loading.picture) {
            EXPECT_EQ(playing->picture->width, kWindowWidth);
            EXPECT_EQ(playing->picture->height, kWindowHeight);
            int points = 0;
            int changed = 0;
            for (int y = 20; y < kWindowHeight; y += 40) {
                for (int x = 20; x < kWindowWidth; x += 40) {
                    const std::uint8_t* a = playing->picture->at(x, y);
                    const std::uint8_t* b = loading.picture->at(x, y);
                    ++points;
                    changed +=
                        std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12
                            ? 1
                            : 0;
                }
            }
            EXPECT_GT(changed * 10, points * 7) << changed << " of " << points << " changed";
        }
        return playing;
    }
};

// The first three of the built-in roster: the custom game's bots at first.
std::vector<std::string> first_bots() {
    return {gameplay::kBuiltinBots[0].name, gameplay::kBuiltinBots[1].name,
            gameplay::kBuiltinBots[2].name};
}

std::string without_tag(const std::string& name) {
    return name.ends_with(" [Bot]") ? name.substr(0, name.size() - 6) : name;
}

bool custom_match_shows(const Mark& m) {
    std::vector<std::string> bots = m.hud_bot_names();
    std::vector<std::string> want = first_bots();
    std::sort(bots.begin(), bots.end());
    std::sort(want.begin(), want.end());
    return m.hud_shows("Tester") && bots == want;
}

TEST_F(KorvelCustomSolo, CustomGameOfOneMinuteOnAPickedMapPlaysToTheResults) {
    const std::vector<shell::MapListing> maps = map_listings();
    ASSERT_FALSE(maps.empty());
    const auto picked = std::find_if(maps.begin(), maps.end(),
                                     [](const shell::MapListing& m) { return m.id == "kr1_5"; });
    ASSERT_NE(picked, maps.end());
    const auto row = static_cast<std::size_t>(picked - maps.begin());
    ASSERT_LT(row, kMapRowsShown);

    std::vector<std::string> s = to_main_menu();
    // Custom game is the third card.
    s.insert(s.end(), {"key Down", "wait 2 frames", "key Down", "wait 2 frames", "key Return",
                       "wait 5 frames", "mark first"});
    // Round 15 min to 1 min: 10, 5, 4, 3, 2, 1.
    for (int k = 0; k < 6; ++k) {
        click_at(s, kRoundLeftX, kRoundLeftY);
        s.push_back("wait 2 frames");
    }
    click_at(s, kMapListX, kMapRowsTop + kMapRowHeight * static_cast<float>(row) + 17.0f);
    // The release counts before the pointer leaves the row.
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 5 frames", "mark custom"});
    click_at(s, kCustomLaunchX, kButtonY);
    load_and_play(s);
    // The round runs out; the test asks for each look.
    for (int k = 0; k < kRoundMarks; ++k) {
        s.push_back("wait file ask" + std::to_string(k));
        s.push_back("wait 30 frames");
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
    for (const std::string& bot : first_bots()) {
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
    EXPECT_TRUE(test::gold_face_at(custom, kCustomLaunchFaceX, kButtonFaceY, kZoom));

    // Launch: Loading, then the match on that map with the player and the
    // three bots on the board.
    ASSERT_TRUE(loaded_match(picked->name, custom_match_shows));

    // A minute later the round is over: the final scores of the player and
    // the three bots.
    std::optional<Mark> results;
    for (int k = 0; k < kRoundMarks && !results; ++k) {
        go("ask" + std::to_string(k));
        const Mark m = marked("round" + std::to_string(k), false);
        if (m.title.empty()) {
            break;
        }
        if (m.shows("Final scores")) {
            results = m;
        }
    }
    ASSERT_TRUE(results) << logs();
    EXPECT_TRUE(results->shows("Leave game")) << listing(*results);
    EXPECT_TRUE(results->shows("Tester")) << listing(*results);
    for (const std::string& bot : first_bots()) {
        EXPECT_TRUE(results->shows(bot)) << bot << "\n" << listing(*results);
    }
}

TEST_F(KorvelCustomSolo, SoloLaunchStartsTheFirstLevelTheAssetSetHolds) {
    // The campaign's first level whose map the set holds; the levels before
    // it are skipped, each with its console line.
    const std::vector<shell::CampaignLevel> levels = shell::load_campaign_levels(dev());
    ASSERT_FALSE(levels.empty());
    std::size_t start = 0;
    while (start < levels.size() &&
           !std::filesystem::exists(dev() / assets::mission_asset_path(levels[start].mission))) {
        ++start;
    }
    ASSERT_LT(start, levels.size());
    const std::optional<shell::MapListing> map = map_of(levels[start].mission);
    ASSERT_TRUE(map) << levels[start].mission;

    std::vector<std::string> s = to_main_menu();
    // Solo campaign is the focused first card.
    s.insert(s.end(), {"key Return", "wait 5 frames", "mark solo"});
    click_at(s, kSoloLaunchX, kButtonY);
    load_and_play(s);
    window_ = start_window(dev(), {}, s, {});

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
        EXPECT_TRUE(solo.shows(map->name)) << map->name << "\n" << listing(solo);
    }
    ASSERT_TRUE(solo.picture) << logs();
    EXPECT_TRUE(test::gold_face_at(solo, kSoloLaunchFaceX, kButtonFaceY, kZoom));

    ASSERT_TRUE(loaded_match(map->name, [](const Mark& m) {
        return !m.shows("Loading") && m.title.starts_with("Korvel - ");
    }));
    const std::string console = out();
    for (std::size_t k = 0; k <= start; ++k) {
        const std::string skipped = "solo: " + assets::mission_asset_path(levels[k].mission) +
                                    " is not in the game data; level " + std::to_string(k + 1) +
                                    " skipped";
        EXPECT_EQ(console.find(skipped) != std::string::npos, k < start) << skipped << "\n"
                                                                         << logs();
    }
}

}  // namespace
}  // namespace kr::engine
