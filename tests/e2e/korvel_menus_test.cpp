// The menus as a player meets them, end to end: `korvel` on the development
// assets and a player who has used the menu before, under Xvfb on Mesa's
// software rasteriser, driven only by the SDL events of its test input
// script. The Help screen's list of keys scrolled by the wheel, the solo
// campaign's level list, the Loading dialog of a quick match and a refused
// new player's name are read back from the texts their marks painted. The
// window is 1280 x 720, so canvas points are window pixels.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "shell/campaign_level.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using test::listing;
using test::Mark;

constexpr float kZoom = 1.0f;

// Where the Help screen's list of keys lies: inside the Controls panel,
// below its heading.
constexpr float kControlsX = 300.0f;
constexpr float kControlsY = 420.0f;

// The Solo chooser's name column: the list's left edge (the panel's 830
// and its 2 px border) and the column's 56.
constexpr float kLevelNameX = 888.0f;

// The Loading dialog, 700 x 300 in the middle of the canvas: its mission
// line at the content's top-left corner.
constexpr float kMissionX = 318.0f;
constexpr float kMissionY = 286.0f;
// Marks a frame apart from the launch on: the dialog shows in the first
// ones, however few frames the load takes.
constexpr int kLoadingMarks = 10;

// Every key the game binds for play, as the Help screen labels them.
const std::vector<std::string> kBindingLabels = {
    "Forward",        "Backward", "Turn left", "Turn right", "Aim left/right", "Aim up/down",
    "Fire",           "Respawn",  "Chat",      "Team chat",  "Chat page up",   "Chat page down",
    "Vote for a map", "Vote yes", "Vote no",   "Menu"};

// From the player list to the main menu, whose first card has the focus.
std::vector<std::string> to_main_menu() {
    return {"move 1 1", "wait 10 frames", "key Escape", "wait 5 frames"};
}

class KorvelMenus : public test::KorvelMarkedRun {
protected:
    void SetUp() override {
        test::KorvelMarkedRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(write_menu_user("Tester"));
    }

    void run(const std::vector<std::string>& script) {
        window_ = start_window(dev(), {}, script, {});
    }
    void quits() { EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs(); }
};

TEST_F(KorvelMenus, HelpListsEveryBindingWithTheWheel) {
    // Where the top bar's Help tab is painted in this window, from a first
    // start; the second clicks it.
    std::vector<std::string> s = to_main_menu();
    s.insert(s.end(), {"mark bar", "close"});
    run(s);
    const std::optional<test::MarkText> tab = marked("bar", false).find("Help");
    quits();
    ASSERT_TRUE(tab) << logs();

    s = to_main_menu();
    test::add_click(s, tab->x + 8.0f, tab->y + 6.0f, kZoom);
    s.insert(s.end(), {"wait 5 frames", "mark help",
                       "move " + std::to_string(static_cast<int>(kControlsX)) + " " +
                           std::to_string(static_cast<int>(kControlsY)),
                       "wait 2 frames", "wheel -10", "wait 5 frames", "mark scrolled", "close"});
    run(s);

    const Mark help = marked("help", false);
    ASSERT_TRUE(help.shows("Controls")) << listing(help) << logs();
    ASSERT_TRUE(help.shows("Forward")) << listing(help);
    const Mark scrolled = marked("scrolled", false);
    quits();
    // Each label shows in one of the two frames: the first rows before the
    // wheel turned, the last ones after.
    for (const std::string& label : kBindingLabels) {
        EXPECT_TRUE(help.shows(label) || scrolled.shows(label))
            << label << "\n"
            << listing(help) << listing(scrolled);
    }
    EXPECT_TRUE(scrolled.shows("Menu")) << listing(scrolled);
    EXPECT_FALSE(scrolled.shows("Forward")) << listing(scrolled);
}

TEST_F(KorvelMenus, LockedSoloLevelsShowNoMapFileNames) {
    std::vector<std::string> s = to_main_menu();
    // Solo campaign is the focused first card.
    s.insert(s.end(), {"key Return", "wait 5 frames", "mark solo", "close"});
    run(s);

    const Mark solo = marked("solo", false);
    quits();
    ASSERT_TRUE(solo.shows("Choose a level")) << listing(solo) << logs();
    // The campaign's levels play maps the development set mostly lacks: the
    // list names none of them by its file.
    const std::vector<shell::CampaignLevel> levels = shell::load_campaign_levels(dev());
    ASSERT_GE(levels.size(), 2u);
    for (const shell::CampaignLevel& level : levels) {
        EXPECT_FALSE(solo.shows(level.mission)) << level.mission << "\n" << listing(solo);
    }
    // Without a title a locked level is named "Locked" in the name column.
    EXPECT_TRUE(std::any_of(solo.texts.begin(), solo.texts.end(), [](const test::MarkText& t) {
        return t.text == "Locked" && std::abs(t.x - kLevelNameX * kZoom) <= 2.0f;
    })) << listing(solo);
}

TEST_F(KorvelMenus, LoadingNamesTheMissionOfAQuickMatch) {
    std::vector<std::string> s = to_main_menu();
    // Quick play is the second card.
    s.insert(s.end(), {"key Down", "wait 2 frames", "key Return"});
    for (int k = 0; k < kLoadingMarks; ++k) {
        s.push_back("wait 1 frames");
        s.push_back("mark loading" + std::to_string(k));
    }
    s.push_back("close");
    run(s);

    std::vector<std::string> names;
    for (const shell::MapListing& map : map_listings()) {
        names.push_back(map.name);
    }
    ASSERT_FALSE(names.empty());
    // A frame of the dialog names the map on its mission line, under the
    // dialog's title.
    bool loading_seen = false;
    std::optional<Mark> named;
    std::string seen;
    for (int k = 0; k < kLoadingMarks; ++k) {
        const Mark m = marked("loading" + std::to_string(k), false);
        if (!m.shows("Cancel") || named) {
            continue;
        }
        loading_seen = true;
        seen += listing(m);
        for (const std::string& name : names) {
            if (test::painted_near(m, name, kMissionX, kMissionY, kZoom)) {
                named = m;
            }
        }
    }
    quits();
    ASSERT_TRUE(loading_seen) << logs();
    ASSERT_TRUE(named) << seen;
    EXPECT_TRUE(test::painted_near(*named, "Loading", 318, 234, kZoom));
}

TEST_F(KorvelMenus, ARefusedNameShowsOnceInTheNewPlayerDialog) {
    // Ctrl+N on the player list opens the dialog; Enter with no name.
    run({"move 1 1", "wait 10 frames", "key ctrl+N", "wait 5 frames", "key Return", "wait 5 frames",
         "mark refused", "close"});
    const Mark refused = marked("refused", false);
    quits();
    ASSERT_TRUE(refused.shows("Create")) << listing(refused) << logs();
    EXPECT_EQ(std::count_if(
                  refused.texts.begin(), refused.texts.end(),
                  [](const test::MarkText& t) { return t.text == "Please enter a player name."; }),
              1)
        << listing(refused);
}

}  // namespace
}  // namespace kr::engine
