/*
 * Draws the Settings tabs for controls, sound, game data and mods one at a time inside the menu
 * frame and checks them against the recorded paint calls. Each rig puts a closure around one tab
 * function in the place of the Settings screen, so input and actions pass through the frame. The
 * controls and sound tabs write to an OptionsRecord owned by the rig; the game data and mods tabs
 * read from the host, and the mods tab also keeps its list and selection in the menu state. Most
 * positions follow one grid: row middles start at y 210 and lie 52 apart, and values start at x
 * 396.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../menu_frame_rig.h"
#include "menu/lists.h"
#include "menu/menu_state.h"
#include "menu/screens/options_data.h"
#include "menu/screens/options_grid.h"
#include "menu/screens/options_sound.h"
#include "support/recording_menu_host.h"
#include "support/recording_painter.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::TextCall;

// Colours are compared exactly. kText marks row labels and enabled mods, kLabel quieter text, kLit
// the chosen segment and kWarning notes about gameplay changes and restarts.
constexpr Rgba kText = opaque(0xE3D6B0);
constexpr Rgba kLabel = opaque(0xB4AA8A);
constexpr Rgba kLit = opaque(0xF3EACD);
constexpr Rgba kWarning = opaque(0xE28E52);

// At 1280 x 720 the canvas is the window: the content rectangle's numbers
// are window points.
constexpr Rect kContent = kSettingsContent;

using Tab = std::function<std::optional<MenuAction>(MenuCanvas&, MenuState&, MenuHost&)>;

// The menu on the Settings screen over the main menu, the screen's place
// taken by one tab drawn into the panel's content rectangle.
struct TabRig : MenuFrameRig {
    explicit TabRig(Tab tab) {
        push_screen(state, Screen::Settings);
        // The table is indexed by the enum's value, so this replaces the entry for Settings and
        // leaves the others as they were.
        screens.screens[static_cast<std::size_t>(Screen::Settings)] = std::move(tab);
    }
    // The last frame's one text that reads `text`.
    TextCall only(const std::string& text) const {
        // A wrong count is reported, but the test goes on. With no match an empty TextCall is
        // returned, so the caller's own checks can run without reading from an empty vector.
        const std::vector<TextCall> found = panel.texts(text);
        EXPECT_EQ(found.size(), 1u) << text;
        return found.empty() ? TextCall{} : found.front();
    }
    bool drew(const std::string& text) const { return !panel.texts(text).empty(); }
    // The first line of a paragraph that begins with `start`; none when no
    // text of the last frame does.
    std::optional<TextCall> paragraph_from(const std::string& start) const {
        for (const TextCall& t : panel.calls_of<TextCall>()) {
            if (t.joined().rfind(start, 0) == 0) {
                return t;
            }
        }
        return std::nullopt;
    }
};

// A text's origin is its top left corner. Measuring to its middle lets the tests state row centres
// without knowing the height of the text.
Point left_centre(const TextCall& t) {
    return {t.origin.x, t.origin.y + t.text.height / 2.0f};
}

// ---- Controls ----

struct ControlsRig : TabRig {
    // The closure keeps this and uses options only when a frame is drawn, after the member has
    // been built. The rig must stay where it is: a copy's closure would still write to the options
    // of the first.
    ControlsRig()
        : TabRig([this](MenuCanvas& c, MenuState&, MenuHost& h) -> std::optional<MenuAction> {
              controls_tab(c, kContent, options, h.bindable_actions());
              return std::nullopt;
          }) {}
    OptionsRecord options;
};

TEST(ControlsTab, SevenBindingsFillFourRowsOnTheLeftAndThreeOnTheRight) {
    EXPECT_EQ(bindings_per_column(7), 4u);
    ControlsRig rig;
    for (int i = 0; i < 7; ++i) {
        rig.host.bindings.push_back({"Action " + std::to_string(i), {"K" + std::to_string(i)}});
    }
    // One row with two keys and one with none; every other row has a single key.
    rig.host.bindings[2].keys = {"W", "Arrow Up"};
    rig.host.bindings[5].keys = {};
    rig.frame();

    // The list starts below the separator at y 400: area (56, 410) to
    // (1224, 610), columns 584 px apart, rows 30 px high.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TextCall label = rig.only("Action " + std::to_string(i));
        // The first column takes indexes 0 to 3. Action 5 is row 1 of the second column, so its
        // middle is 410 + 30 + 15 = 455 at x 640.
        const float x = i < 4 ? 56.0f : 640.0f;
        const float y = 410.0f + 30.0f * static_cast<float>(i % 4) + 15.0f;
        EXPECT_NEAR(left_centre(label).x, x, 0.5f);
        EXPECT_NEAR(left_centre(label).y, y, 1.0f);
        EXPECT_EQ(label.colour(), kLabel);
        // One clip covers both columns.
        EXPECT_EQ(label.clip, (Rect{56.0f, 410.0f, 1224.0f, 610.0f}));
        // Row 2 shows its two keys as one text and row 5 shows none, so neither has a "K" text to
        // find.
        if (i != 2 && i != 5) {
            const TextCall keys = rig.only("K" + std::to_string(i));
            // Keys start 230 px right of their label: x 286 on the left and 870 on the right.
            EXPECT_NEAR(left_centre(keys).x, x + 230.0f, 0.5f);
            EXPECT_NEAR(left_centre(keys).y, y, 1.0f);
            EXPECT_EQ(keys.colour(), kText);
        }
    }
    // Both keys in their order; a row without keys shows its label alone.
    EXPECT_NEAR(left_centre(rig.only("W, Arrow Up")).y, 410.0f + 60.0f + 15.0f, 1.0f);
    EXPECT_FALSE(rig.drew("K5"));
    // 4 rows of 30 px fit the 200 px area: the wheel moves nothing.
    rig.menu.pointer_at(300.0f, 500.0f);
    // The rows need 4 * 30 = 120 px, less than the area has, so there is nothing to scroll. Action
    // 0 keeps its middle at 410 + 15.
    rig.menu.wheel(0.0f, -300.0f);
    rig.frame();
    EXPECT_NEAR(left_centre(rig.only("Action 0")).y, 425.0f, 1.0f);
    // The separator across the content at y 400.
    bool separator = false;
    for (const test::LineCall& l : rig.panel.calls_of<test::LineCall>()) {
        // Any one of the recorded lines may be the separator, so the matches are gathered with or.
        // Its ends count in order, left to right.
        separator |= l.from == Point{56.0f, 400.0f} && l.to == Point{1224.0f, 400.0f} &&
                     l.width == 1.0f && l.colour == opaque(0x4C5247);
    }
    EXPECT_TRUE(separator);
}

TEST(ControlsTab, RowsPerColumnAreHalfRoundedUpAndAtLeastOne) {
    struct Case {
        std::size_t rows;
        std::uint32_t per_column;
    };
    // An odd row goes to the left column: 9 rows split into 5 and 4. No rows still give 1 per
    // column.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{8, 4}, Case{9, 5}}) {
        EXPECT_EQ(bindings_per_column(c.rows), c.per_column) << c.rows;
    }
}

TEST(ControlsTab, ALongListScrollsWithinItsAreaAndIsClippedAtItsEdge) {
    ControlsRig rig;
    // 30 rows: 15 per column, 450 px of content in the 200 px area.
    for (int i = 0; i < 30; ++i) {
        rig.host.bindings.push_back({"Action " + std::to_string(i), {}});
    }
    // The pointer is put over the list so that the wheel is meant for it.
    rig.menu.pointer_at(300.0f, 500.0f);
    // Far more than the 450 - 200 = 250 px there are to scroll, so the offset must stop at the
    // end.
    rig.menu.wheel(0.0f, -1000.0f);
    rig.frame();
    rig.frame();
    // Scrolled to the end, 250 px: row 14 of each column sits at the bottom.
    EXPECT_NEAR(left_centre(rig.only("Action 14")).y, 410.0f + 14.0f * 30.0f + 15.0f - 250.0f,
                1.0f);
    // 29 is 15 + 14: the last row of the right column.
    EXPECT_NEAR(left_centre(rig.only("Action 29")).x, 640.0f, 0.5f);
    // Row 0, far above the area, is still drawn but only inside the area.
    EXPECT_EQ(rig.only("Action 0").clip, (Rect{56.0f, 410.0f, 1224.0f, 610.0f}));
    // Each clip that was pushed has been popped again by the end of the frame.
    EXPECT_EQ(rig.panel.clip_depth(), 0u);
}

TEST(ControlsTab, AimingShowsTheModeAndTheSwitchesFlip) {
    ControlsRig rig;
    rig.options.aim_mode = 1;
    rig.frame();
    for (const char* label :
         {"Mouse sensitivity", "Invert mouse", "Invert steering when reversing", "Aiming"}) {
        EXPECT_EQ(rig.only(label).colour(), kText) << label;
    }
    // Row 3 of the grid: 210 + 3 * 52.
    EXPECT_NEAR(left_centre(rig.only("Aiming")).y, 366.0f, 1.0f);
    // The chosen segment is raised with its label lit.
    EXPECT_EQ(rig.only("Camera").colour(), kLit);
    EXPECT_NE(rig.only("Classic").colour(), kLit);

    rig.click_at(rig.centre_of(rig.panel, "Classic"));
    // The click's own frame stores the mode, Classic being 0 and Camera 1. The frame after it
    // shows the lit label.
    EXPECT_EQ(rig.options.aim_mode, 0u);
    rig.frame();
    EXPECT_EQ(rig.only("Classic").colour(), kLit);

    // The toggles of rows 1 and 2, each 160 x 40 from x 396.
    rig.click_at({476.0f, 262.0f});
    EXPECT_TRUE(rig.options.invert_mouse);
    EXPECT_FALSE(rig.options.reverse_steering);
    rig.click_at({476.0f, 314.0f});
    EXPECT_TRUE(rig.options.reverse_steering);
}

// ---- Sound ----

struct SoundRig : TabRig {
    // As in ControlsRig, the closure writes through this to the options below.
    SoundRig()
        : TabRig([this](MenuCanvas& c, MenuState&, MenuHost&) -> std::optional<MenuAction> {
              sound_tab(c, kContent, options);
              return std::nullopt;
          }) {}
    OptionsRecord options;
};

TEST(SoundTab, ThreeVolumeRowsOnTheGrid) {
    SoundRig rig;
    rig.frame();
    const char* labels[] = {"Master", "Music", "Sound effects"};
    for (int k = 0; k < 3; ++k) {
        const TextCall label = rig.only(labels[k]);
        EXPECT_NEAR(left_centre(label).x, 56.0f, 0.5f);
        EXPECT_NEAR(left_centre(label).y, 210.0f + 52.0f * static_cast<float>(k), 1.0f);
        EXPECT_EQ(label.colour(), kText);
    }
    // Drawing alone must not write to the record.
    EXPECT_EQ(rig.options, OptionsRecord{});
}

// Needs the percent slider: it is built beside these tabs.
TEST(SoundTab, EachSliderSetsItsOwnVolume) {
    SoundRig rig;
    rig.frame();
    // The sliders run from x 396 to 876: x 636 is half way, 516 a quarter.
    rig.click_at({636.0f, 262.0f});
    EXPECT_FLOAT_EQ(rig.options.music_volume, 0.5f);
    // The other two still have their starting value, so the click reached one slider only.
    EXPECT_FLOAT_EQ(rig.options.master_volume, 1.0f);
    EXPECT_FLOAT_EQ(rig.options.sound_volume, 1.0f);
    rig.frame();
    EXPECT_TRUE(rig.drew("50%"));
    rig.click_at({516.0f, 210.0f});
    EXPECT_FLOAT_EQ(rig.options.master_volume, 0.25f);
    // (756 - 396) / 480 is three quarters.
    rig.click_at({756.0f, 314.0f});
    EXPECT_FLOAT_EQ(rig.options.sound_volume, 0.75f);
    EXPECT_FLOAT_EQ(rig.options.music_volume, 0.5f);

    // The first row of the controls tab has a slider in the same place, so the same click sets the
    // mouse sensitivity to a quarter.
    ControlsRig controls;
    controls.frame();
    controls.click_at({516.0f, 210.0f});
    EXPECT_FLOAT_EQ(controls.options.mouse_sensitivity, 0.25f);
}

// ---- Game data ----

struct GameDataRig : TabRig {
    // Nothing is captured: the tab takes all it needs from the host, and its action is passed on
    // as the frame's result.
    GameDataRig()
        : TabRig([](MenuCanvas& c, MenuState&, MenuHost& h) {
              return game_data_tab(c, kContent, h);
          }) {}
    // The text drawn left-centre at the value column of row k.
    std::vector<std::string> values_of_row(int k) const {
        std::vector<std::string> out;
        for (const TextCall& t : panel.calls_of<TextCall>()) {
            const Point p = left_centre(t);
            if (std::abs(p.x - 396.0f) < 0.5f && std::abs(p.y - (210.0f + 52.0f * k)) < 1.0f) {
                out.push_back(t.joined());
            }
        }
        return out;
    }
};

TEST(GameDataTab, ShowsTheRecordAndReimports) {
    GameDataRig rig;
    rig.host.data_info = GameDataInfo{"/games/varnath", "2024-05-01 10:00", "/home/u/gamedata"};
    rig.frame();
    // One frame asks the host once.
    EXPECT_EQ(rig.host.calls_to("game_data_info").size(), 1u);
    for (const char* label : {"Imported from", "Imported on", "Stored in", "Game data"}) {
        EXPECT_EQ(rig.only(label).colour(), kText) << label;
    }
    EXPECT_EQ(rig.values_of_row(0), std::vector<std::string>{"/games/varnath"});
    EXPECT_EQ(rig.values_of_row(1), std::vector<std::string>{"2024-05-01 10:00"});
    EXPECT_EQ(rig.values_of_row(2), std::vector<std::string>{"/home/u/gamedata"});
    EXPECT_EQ(rig.only("Converts it again; the game restarts afterwards.").colour(), kLabel);
    EXPECT_TRUE(rig.drew("Which folder?"));
    EXPECT_TRUE(rig.drew("3."));
    // The button (396, 346) to (616, 386).
    EXPECT_EQ(rig.click_at({506.0f, 366.0f}), MenuAction(ReimportGameData{}));
}

TEST(GameDataTab, EmptyFieldsAndAMissingRecord) {
    GameDataRig rig;
    // Empty fields differ by row: the source folder then reads "not recorded", while the storage
    // place shows nothing at all.
    rig.host.data_info = GameDataInfo{"", "2024-05-01 10:00", ""};
    rig.frame();
    EXPECT_EQ(rig.values_of_row(0), std::vector<std::string>{"not recorded"});
    EXPECT_EQ(rig.values_of_row(1), std::vector<std::string>{"2024-05-01 10:00"});
    EXPECT_TRUE(rig.values_of_row(2).empty());

    // Without any record the date reads "not recorded" too, and the button turns grey and gives no
    // action.
    rig.host.data_info.reset();
    rig.frame();
    EXPECT_EQ(rig.values_of_row(0), std::vector<std::string>{"not recorded"});
    EXPECT_EQ(rig.values_of_row(1), std::vector<std::string>{"not recorded"});
    EXPECT_TRUE(rig.values_of_row(2).empty());
    EXPECT_EQ(rig.only("Re-import...").colour(), opaque(0x74705E));
    EXPECT_EQ(rig.click_at({506.0f, 366.0f}), std::nullopt);
}

// ---- Mods ----

ModEntry mod(const std::string& key, bool enabled) {
    ModEntry e;
    e.key = key;
    e.name = "Mod " + key;
    e.enabled = enabled;
    return e;
}

// Packs order and state into short strings: an enabled A and a disabled B read "A+", "B-".
std::vector<std::string> keys_of(const std::vector<ModEntry>& entries) {
    std::vector<std::string> out;
    for (const ModEntry& e : entries) {
        out.push_back(e.key + (e.enabled ? "+" : "-"));
    }
    return out;
}

// The mods list's rows: below the 2 px frame and the 40 px header, 44 px
// each; the On box 30 px into the row.
constexpr float kFirstRowMiddle = 226.0f + 22.0f;
// A slot is a place on the screen, not an index into the entries. After scrolling by three rows,
// slot 0 holds entry 3.
Point on_box(std::size_t slot) {
    return {88.0f, kFirstRowMiddle + 44.0f * static_cast<float>(slot)};
}
Point row_of(std::size_t slot) {
    return {400.0f, kFirstRowMiddle + 44.0f * static_cast<float>(slot)};
}
// One button serves both ways: it reads Disable for a mod that is on and Enable for one that is
// off.
constexpr Point kToggle{1032.0f, 461.0f};
constexpr Point kMoveUp{933.0f, 523.0f};
constexpr Point kMoveDown{1131.0f, 523.0f};
constexpr Point kOpenFolder{1032.0f, 585.0f};
constexpr Point kRestartNow{900.0f, 671.0f};

struct ModsRig : TabRig {
    // active holds the keys the game is running with. A test that leaves it empty while mods are
    // enabled also gets the offer to restart.
    explicit ModsRig(std::vector<ModEntry> entries, std::vector<std::string> active = {})
        : TabRig([](MenuCanvas& c, MenuState& s, MenuHost& h) {
              return mods_tab(c, kContent, s, h);
          }) {
        // Filled before the first frame, because the tab reads the list once and then works on the
        // copy in the menu state.
        host.mod_view = ModList{std::move(entries), std::move(active), "/home/u/mods"};
    }
    // Reads the menu's copy of the list and not the host's; empty as long as no list has been
    // taken over.
    std::vector<std::string> listed() const {
        return state.mod_list ? keys_of(state.mod_list->entries) : std::vector<std::string>{};
    }
    // The ticks of the On boxes drawn in the last frame: their middles' y.
    std::vector<float> ticks() const {
        std::vector<float> ys;
        for (const test::PolylineCall& p : panel.calls_of<test::PolylineCall>()) {
            // A tick is recognised by a closed outline in translucent black whose first point lies
            // within 18 px of the boxes' middle at x 88. Other outlines are skipped.
            if (!p.closed || p.colour != Rgba{0, 0, 0, 120} || p.points.empty() ||
                p.points[0].x < 70.0f || p.points[0].x > 106.0f) {
                continue;
            }
            // The middle between the highest and the lowest point does not depend on where the
            // outline begins.
            float y0 = p.points[0].y;
            float y1 = y0;
            for (const Point q : p.points) {
                y0 = std::min(y0, q.y);
                y1 = std::max(y1, q.y);
            }
            ys.push_back((y0 + y1) / 2.0f);
        }
        return ys;
    }
};

TEST(ModsTab, ASwitchedModMovesToTheEdgeOfTheEnabledBlockAndIsSavedAtOnce) {
    const std::vector<ModEntry> start{mod("A", true), mod("B", true), mod("C", true),
                                      mod("D", false)};
    {
        ModsRig rig(start);
        rig.frame();
        // B leaves the enabled block and becomes the first of the disabled mods, ahead of D.
        rig.click_at(on_box(1));
        EXPECT_EQ(rig.listed(), (std::vector<std::string>{"A+", "C+", "B-", "D-"}));
        // Each change saves the complete list of enabled keys in order. One click, so one entry.
        EXPECT_EQ(rig.host.enabled_mods, (std::vector<std::vector<std::string>>{{"A", "C"}}));
        // The box switched the mod without selecting its row.
        EXPECT_EQ(rig.state.selected_mod, "A");
    }
    {
        ModsRig rig(start);
        rig.frame();
        // Switched on, D joins the end of the enabled block, which is the place it already had.
        rig.click_at(on_box(3));
        EXPECT_EQ(rig.listed(), (std::vector<std::string>{"A+", "B+", "C+", "D+"}));
        EXPECT_EQ(rig.host.enabled_mods,
                  (std::vector<std::vector<std::string>>{{"A", "B", "C", "D"}}));
        // Selected, then Disable: back as the first of the others.
        rig.click_at(row_of(3));
        EXPECT_EQ(rig.state.selected_mod, "D");
        rig.click_at(kToggle);
        EXPECT_EQ(rig.listed(), (std::vector<std::string>{"A+", "B+", "C+", "D-"}));
        EXPECT_EQ(rig.host.enabled_mods.back(), (std::vector<std::string>{"A", "B", "C"}));
        // Two changes later the host has still been asked for the list only once.
        EXPECT_EQ(rig.host.calls_to("mods").size(), 1u);
    }
}

TEST(ModsTab, MovingStaysInsideTheEnabledBlock) {
    ModsRig rig({mod("A", true), mod("C", true), mod("B", false), mod("D", false)});
    rig.frame();
    // A first: Move up off, Move down on.
    EXPECT_EQ(rig.only("Move up").colour(), opaque(0x74705E));
    EXPECT_NE(rig.only("Move down").colour(), opaque(0x74705E));
    rig.click_at(row_of(1));
    // The buttons are checked in a frame drawn after the selecting click.
    rig.frame();
    // C is the last enabled one.
    EXPECT_NE(rig.only("Move up").colour(), opaque(0x74705E));
    EXPECT_EQ(rig.only("Move down").colour(), opaque(0x74705E));
    rig.click_at(kMoveDown);
    // A greyed button saves nothing; an order sent again unchanged would show up here.
    EXPECT_TRUE(rig.host.enabled_mods.empty());
    // Disabled mods have no order to change, so neither button works for them, not even for the
    // first one below the enabled block.
    for (std::size_t slot : {2u, 3u}) {
        rig.click_at(row_of(slot));
        rig.frame();
        EXPECT_EQ(rig.only("Move up").colour(), opaque(0x74705E)) << slot;
        EXPECT_EQ(rig.only("Move down").colour(), opaque(0x74705E)) << slot;
        EXPECT_EQ(rig.only("Enable").colour(), kText) << slot;
    }
    rig.click_at(kOpenFolder);
    EXPECT_EQ(rig.host.calls_to("open_mods_folder").size(), 1u);
}

TEST(ModsTab, ReorderingTheRunningModsOffersARestartUntilItIsUndone) {
    // The enabled keys equal the running ones at the start, so no restart is offered.
    ModsRig rig({mod("A", true), mod("B", true), mod("C", false)}, {"A", "B"});
    rig.frame();
    ASSERT_TRUE(rig.paragraph_from("Lower in the list wins"));
    EXPECT_EQ(rig.paragraph_from("Lower in the list wins")->colour(), kLabel);
    EXPECT_FALSE(rig.drew("Restart now"));

    rig.click_at(row_of(1));
    rig.click_at(kMoveUp);
    EXPECT_EQ(rig.listed(), (std::vector<std::string>{"B+", "A+", "C-"}));
    EXPECT_EQ(rig.host.enabled_mods.back(), (std::vector<std::string>{"B", "A"}));
    ASSERT_TRUE(rig.paragraph_from("Changes apply when the game"));
    EXPECT_EQ(rig.paragraph_from("Changes apply when the game")->colour(), kWarning);
    EXPECT_TRUE(rig.drew("Restart now"));
    // The button only returns the action; the list is already saved.
    EXPECT_EQ(rig.click_at(kRestartNow), MenuAction(Restart{}));

    // B stays selected where it went: moving it down again restores the order.
    rig.click_at(kMoveDown);
    EXPECT_EQ(rig.listed(), (std::vector<std::string>{"A+", "B+", "C-"}));
    EXPECT_FALSE(rig.drew("Restart now"));
    EXPECT_FALSE(rig.paragraph_from("Changes apply when the game"));
    EXPECT_TRUE(rig.paragraph_from("Lower in the list wins"));
    // With the offer gone, the same point gives no action.
    EXPECT_EQ(rig.click_at(kRestartNow), std::nullopt);

    // Switching C on and straight off leaves the enabled keys as they ran.
    rig.click_at(on_box(2));
    EXPECT_TRUE(rig.drew("Restart now"));
    rig.click_at(on_box(2));
    EXPECT_EQ(rig.listed(), (std::vector<std::string>{"A+", "B+", "C-"}));
    EXPECT_FALSE(rig.drew("Restart now"));
}

TEST(ModsTab, TheOnBoxesFollowTheScrolledRows) {
    std::vector<ModEntry> entries;
    for (int i = 0; i < 12; ++i) {
        // Entries 0 to 8 are on, 9 to 11 off.
        entries.push_back(mod(std::to_string(i), i < 9));
    }
    ModsRig rig(entries);
    rig.frame();
    // Eight rows fit the 382 px below the header: ticks on all of them.
    EXPECT_EQ(rig.ticks().size(), 8u);
    rig.menu.pointer_at(400.0f, 400.0f);
    // Three rows of 44 px, so each row lands exactly on a slot again.
    rig.menu.wheel(0.0f, -132.0f);
    rig.frame();
    rig.frame();
    // Entries 3 to 10 are shown; 3 to 8 are on, each tick on its row.
    const std::vector<float> ticks = rig.ticks();
    // An ASSERT, so that the loop does not run over a wrong set of ticks.
    ASSERT_EQ(ticks.size(), 6u);
    for (std::size_t j = 0; j < ticks.size(); ++j) {
        EXPECT_NEAR(ticks[j], on_box(j).y, 0.5f) << j;
    }
    EXPECT_NEAR(left_centre(rig.only("Mod 3")).y, on_box(0).y, 1.0f);
    EXPECT_FALSE(rig.drew("Mod 2"));
    EXPECT_NEAR(left_centre(rig.only("Mod 10")).y, on_box(7).y, 1.0f);
    EXPECT_FALSE(rig.drew("Mod 11"));
    // The top box is entry 3's.
    rig.click_at(on_box(0));
    // Only "3" is missing. Had the box used its slot as the index, "0" would be gone.
    EXPECT_EQ(rig.host.enabled_mods.back(),
              (std::vector<std::string>{"0", "1", "2", "4", "5", "6", "7", "8"}));
}

TEST(ModsTab, KindsDetailsAndTheExampleMod) {
    // This one has a version and no author, the other an author and no version, so each detail
    // line is seen with one part alone.
    ModEntry example = mod("example", true);
    example.name = "Example";
    example.version = "1.2";
    example.affects_gameplay = true;
    example.example = true;
    ModEntry looks = mod("looks", false);
    looks.author = "Ada";
    looks.description = "Greener grass.";

    // The numbers are the x positions of the three columns; they come back in the cells.
    const std::vector<ListRow> rows = mod_table_rows({example, looks}, {70.0f, 300.0f, 500.0f});
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].cells.size(), 3u);
    // The version follows the name after two blanks and is left out when there is none. The row's
    // colour tells enabled from disabled.
    EXPECT_EQ(rows[0].cells[0].text, "Example  1.2");
    EXPECT_EQ(rows[0].cells[0].colour, kText);
    EXPECT_EQ(rows[0].cells[2].text, "Gameplay · Example");
    // A mod that changes the game has its kind in the warning colour, apart from the colour of its
    // name.
    EXPECT_EQ(rows[0].cells[2].colour, kWarning);
    EXPECT_EQ(rows[1].cells[0].text, "Mod looks");
    EXPECT_EQ(rows[1].cells[0].colour, kLabel);
    EXPECT_EQ(rows[1].cells[1].text, "Ada");
    EXPECT_EQ(rows[1].cells[1].x, 300.0f);
    EXPECT_EQ(rows[1].cells[2].text, "Cosmetic");
    EXPECT_EQ(rows[1].cells[2].colour, kLabel);

    ModsRig rig({example, looks});
    rig.frame();
    EXPECT_EQ(rig.only("Gameplay · Example").colour(), kWarning);
    // The details of the selected first entry: version alone, no comma.
    EXPECT_TRUE(rig.drew("version 1.2"));
    ASSERT_TRUE(rig.paragraph_from("Changes the game: everyone"));
    EXPECT_EQ(rig.paragraph_from("Changes the game: everyone")->colour(), kWarning);
    EXPECT_EQ(rig.only("Disable").colour(), kText);
    ASSERT_TRUE(rig.paragraph_from("Example mod that ships"));
    EXPECT_EQ(rig.paragraph_from("Example mod that ships")->colour(), opaque(0xC9B648));

    rig.click_at(row_of(1));
    EXPECT_TRUE(rig.drew("by Ada"));
    EXPECT_EQ(rig.only("Greener grass.").colour(), kText);
    ASSERT_TRUE(rig.paragraph_from("Cosmetic: other players"));
    EXPECT_EQ(rig.paragraph_from("Cosmetic: other players")->colour(), kLabel);
}

TEST(ModsTab, NoModsExplainsTheFolderAndNoListDrawsNothing) {
    ModsRig rig({});
    rig.frame();
    // With no entries there is nothing to select, so the button to enable or disable is not drawn
    // either.
    EXPECT_EQ(rig.state.selected_mod, std::nullopt);
    bool explained = false;
    for (const TextCall& t : rig.panel.calls_of<TextCall>()) {
        // The folder is part of a longer sentence, so it is searched for within the text.
        explained |= t.joined().find("/home/u/mods") != std::string::npos;
    }
    EXPECT_TRUE(explained);
    EXPECT_TRUE(rig.drew("Open mods folder"));
    EXPECT_FALSE(rig.drew("Disable"));
    EXPECT_FALSE(rig.drew("Enable"));

    ModsRig none({});
    // Having no list differs from having an empty one: the tab draws nothing and asks the host
    // again in each frame, since it has nothing to keep.
    none.host.mod_view.reset();
    none.frame();
    none.frame();
    EXPECT_EQ(none.host.calls_to("mods").size(), 2u);
    EXPECT_FALSE(none.drew("Open mods folder"));
}

TEST(ModsNeedRestart, ComparesTheEnabledKeysWithTheRunningOnesInOrder) {
    struct Case {
        const char* what;
        std::vector<ModEntry> entries;
        std::vector<std::string> active;
        bool restart;
    };
    // Disabled entries do not count, but order does: B, A against the running A, B needs a restart
    // with the same two mods.
    const Case cases[] = {
        {"same", {mod("A", true), mod("B", true), mod("C", false)}, {"A", "B"}, false},
        {"reordered", {mod("B", true), mod("A", true)}, {"A", "B"}, true},
        {"one more", {mod("A", true), mod("B", true)}, {"A"}, true},
        {"one fewer", {mod("A", true), mod("B", false)}, {"A", "B"}, true},
        {"none", {mod("A", false)}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mods_need_restart(ModList{c.entries, c.active, ""}), c.restart) << c.what;
    }
    // The result holds keys, not display names: the entry is called "Mod A", and "A" comes back.
    EXPECT_EQ(enabled_mod_names({mod("A", true), mod("B", false), mod("C", true)}),
              (std::vector<std::string>{"A", "C"}));
}

}  // namespace
}  // namespace kr::menu
