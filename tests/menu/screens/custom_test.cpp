// The Custom game screen in the whole menu frame over the recording host
// (the development set's maps, the engine's four modes, tanks and bot
// roster): the first record, the option rows and their steps, launching,
// Back, and the picture box; and its two picture painters on their own.

#include "menu/screens/custom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::RecordedTexture;
using Stack = std::vector<Screen>;

// The options panel's content runs from (456, 382) to (824, 610): five rows
// 45.6 high, each control from x 556 to 824, 40 high, its arrows 40 wide.
float option_row_middle(int k) {
    return 382.0f + 45.6f * static_cast<float>(k) + 22.8f;
}
Point left_arrow(int k) {
    return {576.0f, option_row_middle(k)};
}
Point right_arrow(int k) {
    return {804.0f, option_row_middle(k)};
}
constexpr int kMode = 0;
constexpr int kRound = 1;
constexpr int kTank = 3;
constexpr int kTeam = 4;
// The Team row's three segments share the control's 268 px.
Point team_segment(int i) {
    return {556.0f + 268.0f / 6.0f * static_cast<float>(2 * i + 1), option_row_middle(kTeam)};
}
constexpr Point kBack{140.0f, 671.0f};
constexpr Point kLaunch{1130.0f, 671.0f};
// The picture box's inside, (447, 163) to (833, 349).
constexpr Rect kInner{447.0f, 163.0f, 833.0f, 349.0f};

std::vector<MissionRow> development_maps() {
    return {{"missions/kr1_1.ron", "kr1_1", "Proving Ground", "Green"},
            {"missions/kr1_5.ron", "kr1_5", "kr1_5", "Green"},
            {"missions/poweruptest.ron", "poweruptest", "poweruptest", "Special"}};
}

std::vector<std::string> engine_roster() {
    return {"Hum [Bot]", "Tom [Bot]", "Mal [Bot]", "Ri [Bot]",  "Gul [Bot]",
            "Fez [Bot]", "Bo [Bot]",  "Kit [Bot]", "Dax [Bot]", "Nub [Bot]"};
}

struct Custom : MenuFrameRig {
    Custom() {
        host.missions = development_maps();
        host.bots = engine_roster();
        host.tank = 1;
        state.screen_stack = {Screen::MainMenu, Screen::CustomGame};
        // Away from every widget.
        menu.pointer_at(1270.0f, 20.0f);
    }
    const CustomGame& record() const { return *state.custom_game; }
    std::optional<MenuAction> click(Point p) {
        const std::optional<MenuAction> action = click_at(p);
        menu.pointer_at(1270.0f, 20.0f);
        frame();
        return action;
    }
    std::size_t shown(const std::string& text) const { return panel.texts(text).size(); }
    // The value text between option row k's arrows.
    std::string row_value(int k) const {
        for (const test::TextCall& t : panel.calls_of<test::TextCall>()) {
            const float cx = t.origin.x + t.text.width / 2.0f;
            const float cy = t.origin.y + t.text.height / 2.0f;
            if (cx > 596.0f && cx < 784.0f && std::abs(cy - option_row_middle(k)) < 20.0f) {
                return t.joined();
            }
        }
        return {};
    }
};

CustomGame launched(const std::optional<MenuAction>& action) {
    EXPECT_TRUE(action && std::holds_alternative<StartCustom>(*action));
    return action && std::holds_alternative<StartCustom>(*action)
               ? std::get<StartCustom>(*action).game
               : CustomGame{};
}

TEST(CustomGame, TheFirstVisitStartsFromTheHostsFirstRows) {
    Custom c;
    c.host.replace = true;
    EXPECT_FALSE(c.frame());
    ASSERT_TRUE(c.state.custom_game);
    const CustomGame& g = c.record();
    EXPECT_EQ(g.mission, "missions/kr1_1.ron");
    EXPECT_EQ(g.mode, 0u);
    EXPECT_EQ(g.minutes, 15u);
    EXPECT_EQ(g.player_tank, 1u);
    EXPECT_EQ(g.player_team, TeamChoice::Auto);
    EXPECT_TRUE(g.replace_bots);
    const std::vector<BotSetup> bots = {{"Hum [Bot]", BotSkill::Bronze, 0, TeamChoice::Auto},
                                        {"Tom [Bot]", BotSkill::Silver, 1, TeamChoice::Auto},
                                        {"Mal [Bot]", BotSkill::Gold, 2, TeamChoice::Auto}};
    EXPECT_EQ(g.bots, bots);

    EXPECT_EQ(c.row_value(kMode), "Battlemode");
    EXPECT_EQ(c.row_value(kRound), "15 min");
    EXPECT_EQ(c.row_value(kTank), "Medium");
    // The bots' names without their tag, and their skills.
    for (const char* text : {"Hum", "Tom", "Mal", "Bronze", "Silver", "Gold"}) {
        EXPECT_EQ(c.shown(text), 1u) << text;
    }
    // The chosen map's name heads the picture box.
    EXPECT_GE(c.shown("Proving Ground"), 1u);
    EXPECT_EQ(c.shown("Team"), 0u);
    EXPECT_EQ(c.shown("Auto"), 0u);

    // Made once: the host's tank and setting are asked only then (the top
    // bar asks for the tank in every frame).
    const std::size_t first_tank_calls = c.host.calls_to("player_tank").size();
    c.host.calls.clear();
    c.frame();
    EXPECT_EQ(c.host.calls_to("player_tank").size() + 1, first_tank_calls);
    EXPECT_TRUE(c.host.calls_to("replace_bots").empty());
}

TEST(CustomGame, EmptyListsGiveAnEmptyMissionAndInertControls) {
    Custom c;
    c.host.missions.clear();
    c.host.modes.clear();
    c.host.tanks.clear();
    c.frame();
    EXPECT_EQ(c.record().mission, "");
    EXPECT_EQ(c.record().mode, 0u);
    EXPECT_EQ(c.shown("-"), 1u);
    c.click(right_arrow(kMode));
    c.click(right_arrow(kTank));
    EXPECT_EQ(c.record().mode, 0u);
    EXPECT_EQ(c.record().player_tank, 1u);
    // Launch does not check: the empty mission goes to the engine.
    c.menu.ctrl_key(MenuKey::Enter);
    EXPECT_EQ(launched(c.frame()).mission, "");
}

TEST(CustomGame, ATeamModeShowsTheTeamRowAndBackHidesItKeepingTheTeam) {
    Custom c;
    c.frame();
    c.click(right_arrow(kMode));
    EXPECT_EQ(c.record().mode, 1u);
    EXPECT_EQ(c.shown("Team Battlemode"), 1u);
    // The Team row's label and the bots' Team column, the row's choice and
    // each bot's team cell (no map's world is Blue).
    EXPECT_EQ(c.shown("Team"), 2u);
    EXPECT_EQ(c.shown("Auto"), 4u);
    EXPECT_EQ(c.shown("Blue"), 1u);
    c.click(team_segment(2));
    EXPECT_EQ(c.record().player_team, TeamChoice::Blue);

    c.click(left_arrow(kMode));
    EXPECT_EQ(c.record().mode, 0u);
    EXPECT_EQ(c.shown("Team"), 0u);
    EXPECT_EQ(c.shown("Auto"), 0u);
    EXPECT_EQ(c.shown("Blue"), 0u);
    c.menu.ctrl_key(MenuKey::Enter);
    const CustomGame g = launched(c.frame());
    EXPECT_EQ(g.mode, 0u);
    EXPECT_EQ(g.player_team, TeamChoice::Blue);

    // Left from the first mode wraps to the last.
    c.click(left_arrow(kMode));
    EXPECT_EQ(c.record().mode, 3u);
}

TEST(CustomGame, AModeThatMatchesNoRowShowsTheFirstAndKeepsItsNumber) {
    Custom c;
    c.frame();
    c.state.custom_game->mode = 7;
    c.frame();
    EXPECT_EQ(c.shown("Battlemode"), 1u);
    EXPECT_EQ(c.shown("Team"), 0u);
    c.menu.ctrl_key(MenuKey::Enter);
    EXPECT_EQ(launched(c.frame()).mode, 7u);
}

TEST(CustomGame, TheRoundStepsByOneBelowTenAndByFiveAbove) {
    EXPECT_EQ(step_round_minutes(60, 1), 60u);
    EXPECT_EQ(step_round_minutes(1, -1), 1u);
    EXPECT_EQ(step_round_minutes(0, -1), 1u);
    EXPECT_EQ(step_round_minutes(10, -1), 5u);
    EXPECT_EQ(step_round_minutes(58, 1), 60u);

    Custom c;
    c.frame();
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 7; ++i) {
        c.click(left_arrow(kRound));
        seen.push_back(c.record().minutes);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 5, 4, 3, 2, 1, 1}));
    EXPECT_EQ(c.shown("1 min"), 1u);

    c.state.custom_game->minutes = 9;
    seen.clear();
    for (int i = 0; i < 2; ++i) {
        c.click(right_arrow(kRound));
        seen.push_back(c.record().minutes);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 15}));
    c.state.custom_game->minutes = 60;
    c.click(right_arrow(kRound));
    EXPECT_EQ(c.record().minutes, 60u);
}

TEST(CustomGame, TheTankStepPassesLockedTanksAndLeavesTheSettingAlone) {
    std::vector<TankChoice> tanks = test::RecordingMenuHost::default_tanks();
    EXPECT_EQ(step_unlocked_tank(tanks, 2, 1), 0u);
    EXPECT_EQ(step_unlocked_tank(tanks, 0, -1), 2u);
    // An index beyond the list moves from its place modulo the count.
    EXPECT_EQ(step_unlocked_tank(tanks, 5, 1), 2u);
    for (TankChoice& t : tanks) {
        t.locked = true;
    }
    EXPECT_EQ(step_unlocked_tank(tanks, 1, 1), 1u);
    EXPECT_EQ(step_unlocked_tank(tanks, 1, -1), 1u);
    EXPECT_EQ(step_unlocked_tank({}, 3, 1), 0u);

    Custom c;
    c.host.tank = 2;
    c.frame();
    c.click(right_arrow(kTank));
    EXPECT_EQ(c.record().player_tank, 0u);
    EXPECT_EQ(c.row_value(kTank), "Light");
    c.click(left_arrow(kTank));
    EXPECT_EQ(c.record().player_tank, 2u);
    EXPECT_TRUE(c.host.calls_to("set_player_tank").empty());

    // A tank gone from the list shows an empty text; the record keeps it.
    c.host.tanks.resize(2);
    c.frame();
    EXPECT_EQ(c.row_value(kTank), "");
    EXPECT_EQ(c.record().player_tank, 2u);
}

TEST(CustomGame, CtrlEnterOrLaunchLaunchesButNotUnderADialog) {
    struct Case {
        const char* name;
        bool ctrl;
        bool dialog;
        bool launches;
    };
    const Case cases[] = {
        {"Ctrl+Enter", true, false, true},
        {"Enter alone", false, false, false},
        {"Ctrl+Enter under the engine's message", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Custom s;
        s.frame();
        if (c.dialog) {
            s.host.dialog = PendingDialog{"Connection lost.", false};
        }
        if (c.ctrl) {
            s.menu.ctrl_key(MenuKey::Enter);
        } else {
            s.menu.key(MenuKey::Enter);
        }
        const std::optional<MenuAction> action = s.frame();
        const bool started = action && std::holds_alternative<StartCustom>(*action);
        EXPECT_EQ(started, c.launches);
        EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::CustomGame}));
    }

    Custom s;
    s.frame();
    s.click(left_arrow(kRound));
    const CustomGame g = launched(s.click_at(kLaunch));
    EXPECT_EQ(g, s.record());
    EXPECT_EQ(g.minutes, 10u);
    // Launch keeps the record for the next visit.
    s.frame();
    EXPECT_EQ(s.record().minutes, 10u);

    s.host.dialog = PendingDialog{"Connection lost.", false};
    s.menu.pointer_at(kLaunch.x, kLaunch.y);
    s.frame();
    s.menu.press();
    s.frame();
    s.menu.release();
    EXPECT_FALSE(s.frame());
}

TEST(CustomGame, BackPopsTheScreenOnlyWithAnotherBelow) {
    Custom c;
    c.frame();
    c.click(left_arrow(kRound));
    c.click_at(kBack);
    EXPECT_EQ(c.state.screen_stack, (Stack{Screen::MainMenu}));
    // The choices outlast the screen.
    ASSERT_TRUE(c.state.custom_game);
    EXPECT_EQ(c.record().minutes, 10u);

    Custom alone;
    alone.state.screen_stack = {Screen::CustomGame};
    alone.click(kBack);
    EXPECT_EQ(alone.state.screen_stack, (Stack{Screen::CustomGame}));
}

TEST(CustomGame, TheEnginesRefusalShowsOnTheScreen) {
    Custom c;
    c.state.notice = "Map not found: missions/kr9_9.ron";
    c.frame();
    const std::vector<test::TextCall> notice = c.panel.texts("Map not found: missions/kr9_9.ron");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].colour(), opaque(0xF5806E));
}

std::shared_ptr<RecordedTexture> texture(const char* name, std::uint32_t w, std::uint32_t h) {
    auto t = std::make_shared<RecordedTexture>();
    t->name = name;
    t->width = w;
    t->height = h;
    return t;
}

std::vector<test::ImageCall> images_of(const test::RecordingPainter& painter,
                                       const std::string& name) {
    std::vector<test::ImageCall> out;
    for (const test::ImageCall& image : painter.calls_of<test::ImageCall>()) {
        if (image.texture == name) {
            out.push_back(image);
        }
    }
    return out;
}

TEST(CustomGame, ThePictureBoxShowsTheCatalogPictureFittedOrTheNameOverNoPicture) {
    // Smaller than the box: its natural size, centred.
    Custom c;
    c.host.images = {{image_key::Mission{"kr1_1"}, texture("kr1_1", 200, 100)}};
    c.frame();
    EXPECT_EQ(c.host.calls_to("mission_preview"),
              std::vector<std::string>{"mission_preview missions/kr1_1.ron 400 200"});
    std::vector<test::ImageCall> shown = images_of(c.panel, "kr1_1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rect, (Rect{540.0f, 206.0f, 740.0f, 306.0f}));
    EXPECT_EQ(c.shown("no picture"), 0u);
    const std::vector<test::TextCall> world = c.panel.texts("Green world");
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0].colour(), opaque(0x5CC846));

    // Larger: scaled down into the inside, from its top-left corner.
    c.host.images = {{image_key::Mission{"kr1_1"}, texture("kr1_1", 772, 372)}};
    c.frame();
    shown = images_of(c.panel, "kr1_1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rect, (Rect{447.0f, 163.0f, 833.0f, 349.0f}));

    // None: the name over "no picture", in the dim colour.
    c.host.images.clear();
    c.frame();
    EXPECT_EQ(c.shown("no picture"), 1u);
    const std::vector<test::TextCall> name = c.panel.texts("Proving Ground");
    bool in_box = false;
    for (const test::TextCall& t : name) {
        in_box = in_box || (t.colour() == opaque(0x74705E) && t.origin.y < 256.0f &&
                            t.origin.y + t.text.height > 226.0f && t.origin.x > kInner.x0);
    }
    EXPECT_TRUE(in_box);

    // A Special map's world in the label colour.
    c.state.custom_game->mission = "missions/poweruptest.ron";
    c.frame();
    const std::vector<test::TextCall> special = c.panel.texts("Special world");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0].colour(), opaque(0xB4AA8A));

    // A mission that matches no row: no name, picture text or world.
    c.state.custom_game->mission = "missions/gone.ron";
    c.host.calls.clear();
    c.frame();
    EXPECT_EQ(c.shown("no picture"), 0u);
    EXPECT_TRUE(c.panel.texts("Special world").empty());
    EXPECT_TRUE(c.host.calls_to("ui_image").empty());
}

TEST(CustomGame, AHostPreviewFillsTheBoxCroppedWithoutTheWorld) {
    Custom c;
    // Made at the box's size (aspect 2), shown in the inside's slightly
    // wider proportions: a band of its height is cut off.
    c.host.mission_picture = texture("preview", 400, 200);
    c.frame();
    const std::vector<test::ImageCall> shown = images_of(c.panel, "preview");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rect, kInner);
    const float r = kInner.width() / kInner.height();
    const float a = 400.0f / 200.0f;
    EXPECT_EQ(shown[0].uv0.x, 0.0f);
    EXPECT_EQ(shown[0].uv1.x, 1.0f);
    EXPECT_FLOAT_EQ(shown[0].uv0.y, 0.5f - a / (2.0f * r));
    EXPECT_FLOAT_EQ(shown[0].uv1.y, 0.5f + a / (2.0f * r));
    EXPECT_TRUE(c.panel.texts("Green world").empty());
    EXPECT_TRUE(c.host.calls_to("ui_image").empty());
}

TEST(CustomGame, MapPictureCellCropsToTheCellsProportions) {
    test::MenuHarness h;
    const auto picture = texture("p", 100, 100);
    struct Case {
        Rect cell;
        float aspect;
        Point uv0;
        Point uv1;
    };
    // Insides 100 x 50 (r 2) and 50 x 100 (r 0.5).
    const Case cases[] = {
        {{0, 0, 114, 64}, 1.0f, {0.0f, 0.25f}, {1.0f, 0.75f}},
        {{0, 0, 64, 114}, 1.0f, {0.25f, 0.0f}, {0.75f, 1.0f}},
        {{0, 0, 114, 64}, 2.0f, {0.0f, 0.0f}, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        h.painter.calls.clear();
        h.frame(
            [&](MenuCanvas& canvas) { map_picture_cell(canvas, picture.get(), c.cell, c.aspect); });
        const std::vector<test::ImageCall> shown = images_of(h.painter, "p");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rect, (Rect{7.0f, 7.0f, c.cell.x1 - 7.0f, c.cell.y1 - 7.0f}));
        EXPECT_EQ(shown[0].uv0, c.uv0);
        EXPECT_EQ(shown[0].uv1, c.uv1);
        EXPECT_EQ(shown[0].tint, (Rgba{255, 255, 255, 255}));
    }
}

TEST(CustomGame, FittedTextureAtSnapsItsCornerAndNeverEnlarges) {
    struct Case {
        float ppp;
        std::uint32_t tw;
        std::uint32_t th;
        float x;
        float y;
        float mw;
        float mh;
        Rect painted;
    };
    const Case cases[] = {
        // Natural size at ppp 1, the corner on whole pixels.
        {1.0f, 200, 100, 10.4f, 20.6f, 400.0f, 400.0f, {10.0f, 21.0f, 210.0f, 121.0f}},
        // Scaled down to the narrower bound.
        {1.0f, 400, 100, 0.0f, 0.0f, 200.0f, 200.0f, {0.0f, 0.0f, 200.0f, 50.0f}},
        // At ppp 1.5, 300 x 150 pixels are 200 x 100 points; the corner at
        // 10.2 x 1.5 = 15.3 pixels snaps to 15, that is 10 points.
        {1.5f, 300, 150, 10.2f, 10.2f, 400.0f, 400.0f, {10.0f, 10.0f, 210.0f, 110.0f}},
        // Halved to fit 100 points: 150 x 75 pixels.
        {1.5f, 300, 150, 0.0f, 0.0f, 100.0f, 400.0f, {0.0f, 0.0f, 100.0f, 50.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppp);
        test::MenuHarness h(1280.0f, 720.0f, c.ppp);
        const auto t = texture("t", c.tw, c.th);
        Rect answered;
        h.frame([&](MenuCanvas& canvas) {
            answered = fitted_texture_at(canvas, *t, c.x, c.y, c.mw, c.mh);
        });
        const std::vector<test::ImageCall> shown = images_of(h.painter, "t");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(answered, c.painted);
        EXPECT_FLOAT_EQ(shown[0].rect.x0, c.painted.x0);
        EXPECT_FLOAT_EQ(shown[0].rect.y0, c.painted.y0);
        EXPECT_FLOAT_EQ(shown[0].rect.x1, c.painted.x1);
        EXPECT_FLOAT_EQ(shown[0].rect.y1, c.painted.y1);
        EXPECT_EQ(shown[0].uv0, (Point{0.0f, 0.0f}));
        EXPECT_EQ(shown[0].uv1, (Point{1.0f, 1.0f}));
        // The corner lies on whole physical pixels.
        EXPECT_FLOAT_EQ(std::round(answered.x0 * c.ppp), answered.x0 * c.ppp);
        EXPECT_FLOAT_EQ(std::round(answered.y0 * c.ppp), answered.y0 * c.ppp);
    }
}

}  // namespace
}  // namespace kr::menu
