/*
 * Drives the solo campaign screen and the high score screen through menu frames and checks what
 * they draw, what they do to the screen stack and which action a frame returns. A test fills the
 * recording host with levels or scores, queues keys or clicks, runs a frame, then reads the
 * recorded panel, the menu state and the action. A change of selection is drawn a frame after the
 * input that caused it, so some tests run one more frame before they read text. The row builders
 * and the level naming function are also called directly, without a frame.
 */
#include "menu/screens/solo.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::TextCall;
using Stack = std::vector<Screen>;

// The chosen level or latest score is gold, other open rows use the text colour, secondary cells
// the label colour and locked rows the dim one. The values are compared for equality with what the
// screens produce, so a change of palette there has to be repeated here.
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kText = opaque(0xE3D6B0);
constexpr Rgba kLabel = opaque(0xB4AA8A);
constexpr Rgba kDim = opaque(0x74705E);

// The bottom buttons' centres.
constexpr Point kBack{140.0f, 671.0f};
// The chooser and the status page put the same two buttons at different centres, 865 against 885
// and 1120 against 1130, so a test has to use the set that belongs to the page it expects.
constexpr Point kChooserScores{865.0f, 671.0f};
constexpr Point kChooserLaunch{1120.0f, 671.0f};
constexpr Point kStatusScores{885.0f, 671.0f};
constexpr Point kStatusLaunch{1130.0f, 671.0f};
constexpr Point kOk{1140.0f, 671.0f};

// A campaign of n levels, each its own mission, the first `reached`
// unlocked.
std::vector<SoloLevelEntry> campaign(std::uint32_t n, std::uint32_t reached) {
    std::vector<SoloLevelEntry> levels;
    // Levels count from 1 and the vector from 0, so level k sits at index k - 1. campaign(20, 3)
    // gives m1 to m20, with m4 the first locked one; with n at 0 the list is empty.
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::string id = "m" + std::to_string(k);
        // The 1 after the level number is the occurrence, which leaves the title plain. Tests of
        // repeated missions overwrite it.
        levels.push_back(
            {id, "Mission " + std::to_string(k), "Battle", "Briefing " + id, k, 1, k <= reached});
    }
    return levels;
}

// The whole menu on Solo over the main menu.
struct Solo : MenuFrameRig {
    // The overview's mission and briefing differ from the texts campaign() puts in the list, so
    // the drawn text tells whether a page read the overview or the chosen level. Solo is pushed
    // over the main menu, which gives Back and Escape a screen to return to.
    explicit Solo(std::vector<SoloLevelEntry> levels) {
        host.overview.levels = std::move(levels);
        host.overview.mission = "now";
        host.overview.mission_title = "Current mission";
        host.overview.briefing = "Current briefing";
        host.overview.level = 4;
        state = new_menu_state(Screen::MainMenu);
        push_screen(state, Screen::Solo);
    }
    // Queues the keys in order and then runs a single frame, so they reach the screen together. To
    // press one key after another with a frame between them, call this once per key.
    std::optional<MenuAction> keys(const std::vector<MenuKey>& pressed) {
        for (MenuKey key : pressed) {
            menu.key(key);
        }
        return frame();
    }
    bool drew(const std::string& text) const { return !panel.texts(text).empty(); }
    // The launch button's label, as the last frame drew it.
    std::string launch_label() const {
        // The fixed labels are looked for first, then a drawn text that begins with "Start level
        // ", because its number varies. rfind from position 0 can match only at the start. If no
        // such label was drawn the result is an empty string, so a comparison with the expected
        // label fails without stopping the test.
        for (const char* label : {"Launch", "Next level"}) {
            if (drew(label)) {
                return label;
            }
        }
        for (const TextCall& t : panel.calls_of<TextCall>()) {
            if (t.joined().rfind("Start level ", 0) == 0) {
                return t.joined();
            }
        }
        return {};
    }
    // A click on the text the last frame drew.
    std::optional<MenuAction> click_text(const std::string& text, std::uint32_t clicks = 1) {
        // The position is taken from the last recorded frame, so a frame must have drawn the text
        // before this is called.
        return click_at(centre_of(panel, text), clicks);
    }
};

TEST(SoloChooser, OpensOnTheHighestUnlockedLevelInGoldAndStartsThere) {
    Solo s(campaign(20, 3));
    // This first frame also makes the selection: the test sets none, and of the 20 levels 3 is the
    // highest unlocked.
    EXPECT_FALSE(s.frame());
    EXPECT_EQ(s.state.solo_selection, 3u);
    EXPECT_TRUE(s.drew("Solo campaign  /  level 3"));
    EXPECT_TRUE(s.drew("Choose a level"));
    EXPECT_TRUE(s.drew("Mission 3"));
    EXPECT_EQ(s.launch_label(), "Start level 3");
    // The left card shows the chosen level: its picture is asked for.
    EXPECT_EQ(s.host.calls_to("ui_image"), std::vector<std::string>{"ui_image Mission m3"});

    // The row index is the level minus one: rows[2] is the chosen level 3, rows[1] the unlocked
    // level 2 and rows[3] the locked level 4. Cell 1 holds the title and cell 2 the kind of level,
    // which gives way to "Locked" on a locked row.
    const std::vector<ListRow> rows = solo_level_rows(s.host.overview.levels, 3);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[2].cells[1].colour, kGold);
    EXPECT_EQ(rows[1].cells[1].colour, kText);
    EXPECT_EQ(rows[1].cells[0].colour, kLabel);
    EXPECT_EQ(rows[1].cells[2].text, "Battle");
    EXPECT_EQ(rows[3].cells[0].colour, kDim);
    EXPECT_EQ(rows[3].cells[1].colour, kDim);
    EXPECT_EQ(rows[3].cells[2].text, "Locked");
    EXPECT_EQ(rows[3].cells[2].colour, kDim);

    EXPECT_EQ(s.click_at(kChooserLaunch), MenuAction(StartSoloAt{3}));
    EXPECT_EQ(s.keys({MenuKey::Enter}), MenuAction(StartSoloAt{3}));
}

TEST(SoloChooser, LevelOneReadsLaunchAndStartsTheCampaign) {
    Solo s(campaign(20, 3));
    s.frame();
    // Each call runs its own frame, so the selection goes from 3 to 2 and then to 1.
    s.keys({MenuKey::ArrowUp});
    s.keys({MenuKey::ArrowUp});
    EXPECT_EQ(s.state.solo_selection, 1u);
    // A new selection shows from the next frame on.
    s.frame();
    EXPECT_EQ(s.launch_label(), "Launch");
    // Level 1 starts with StartSolo, which carries no level number, where level 3 gave
    // StartSoloAt{3}.
    EXPECT_EQ(s.click_at(kChooserLaunch), MenuAction(StartSolo{}));
}

TEST(SoloChooser, ArrowsStayWithinTheUnlockedLevels) {
    struct Case {
        const char* name;
        std::uint32_t from;
        std::vector<MenuKey> keys;
        std::uint32_t to;
    };
    // Levels 1 to 3 are unlocked, so Down stops at 3. Up and Down in one frame give a single step
    // up, from 2 to 1, even with Down queued first. The selection 9 is a locked level and is
    // treated as level 1, so Down leads to 2, not 10.
    const Case cases[] = {
        {"Up on the first", 1, {MenuKey::ArrowUp}, 1},
        {"Down on the last unlocked", 3, {MenuKey::ArrowDown}, 3},
        {"Down", 1, {MenuKey::ArrowDown}, 2},
        {"Up wins over Down", 2, {MenuKey::ArrowDown, MenuKey::ArrowUp}, 1},
        {"a stale selection steps from the first", 9, {MenuKey::ArrowDown}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solo s(campaign(20, 3));
        s.state.solo_selection = c.from;
        EXPECT_FALSE(s.keys(c.keys));
        EXPECT_EQ(s.state.solo_selection, c.to);
    }
}

TEST(SoloChooser, UnderADialogKeysAndLaunchDoNothing) {
    Solo s(campaign(20, 3));
    s.frame();
    // The dialog is raised after a normal frame, when the selection is already 3. An Up that got
    // through would make it 2.
    s.host.dialog = PendingDialog{"Connection lost.", false};
    EXPECT_FALSE(s.keys({MenuKey::ArrowUp}));
    EXPECT_EQ(s.state.solo_selection, 3u);
    EXPECT_FALSE(s.click_at(kChooserLaunch));
    s.host.dialog.reset();
    // One frame without the dialog checks that no input held back from before now changes the
    // screen stack.
    s.frame();
    EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::Solo}));
}

TEST(SoloChooser, ClicksPickUnlockedRowsOnlyAndADoubleClickStarts) {
    Solo s(campaign(20, 3));
    s.frame();
    // Level 5 is locked, yet its title is drawn and can be aimed at. Neither a single nor a double
    // click may select or start it.
    EXPECT_FALSE(s.click_text("Mission 5"));
    EXPECT_FALSE(s.click_text("Mission 5", 2));
    EXPECT_EQ(s.state.solo_selection, 3u);

    EXPECT_FALSE(s.click_text("Mission 2"));
    EXPECT_EQ(s.state.solo_selection, 2u);
    s.frame();
    EXPECT_EQ(s.launch_label(), "Start level 2");
    // A double click's first click selects the row, its second starts it.
    EXPECT_FALSE(s.click_text("Mission 1"));
    EXPECT_EQ(s.click_text("Mission 1", 2), MenuAction(StartSolo{}));
}

TEST(SoloChooser, RepeatedMissionsAreNumbered) {
    struct Case {
        std::uint32_t occurrence;
        const char* name;
    };
    // Occurrences 0 and 1 give the bare title and 2 to 6 add a Roman numeral, while 7 and 12 show
    // the number in brackets.
    const Case cases[] = {{0, "Arena"},     {1, "Arena"},     {2, "Arena II"},
                          {3, "Arena III"}, {4, "Arena IV"},  {5, "Arena V"},
                          {6, "Arena VI"},  {7, "Arena (7)"}, {12, "Arena (12)"}};
    for (const Case& c : cases) {
        EXPECT_EQ(level_display_name("Arena", c.occurrence), c.name) << c.occurrence;
    }

    std::vector<SoloLevelEntry> levels = campaign(3, 3);
    // The list holds no first Arena, as level 1 is still Mission 1. The suffixes must therefore
    // come from the occurrence field: counting equal titles would name the third level "Arena II"
    // instead of "Arena (7)".
    levels[1].mission_title = "Arena";
    levels[1].occurrence = 2;
    levels[2].mission_title = "Arena";
    levels[2].occurrence = 7;
    Solo s(levels);
    s.frame();
    EXPECT_TRUE(s.drew("Arena II"));
    // The chosen third level names the card too.
    EXPECT_EQ(s.panel.texts("Arena (7)").size(), 2u);
}

// A level whose map the game data does not title has no name of its own:
// locked, its lock names it; unlocked, the name cell stays empty.
TEST(SoloChooser, AnUntitledLevelIsNamedByItsLock) {
    // An occurrence of 2 adds no numeral to an empty title, so a name never consists of the suffix
    // alone.
    EXPECT_EQ(level_display_name("", 2), "");
    std::vector<SoloLevelEntry> levels = campaign(3, 2);
    levels[1].mission_title.clear();
    levels[2].mission_title.clear();
    levels[2].occurrence = 2;
    const std::vector<ListRow> rows = solo_level_rows(levels, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].cells[1].text, "");
    EXPECT_EQ(rows[2].cells[1].text, "Locked");
    EXPECT_EQ(rows[2].cells[1].colour, kDim);
    EXPECT_EQ(rows[2].cells[2].text, "Locked");
}

TEST(SoloChooser, BriefingIsCleanedAndMovesUpWithoutAPicture) {
    std::vector<SoloLevelEntry> levels = campaign(2, 2);
    // The tags and the control character must be gone from the drawn text, while the word between
    // the tags stays.
    levels[1].briefing = "Hold <b>the</b> bridge\x01";
    Solo s(levels);
    s.frame();
    // The card's content starts at (56, 172); the briefing 50 below it.
    const std::vector<TextCall> plain = s.panel.texts("Hold the bridge");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FLOAT_EQ(plain[0].origin.x, 56.0f);
    EXPECT_NEAR(plain[0].origin.y, 222.0f, 3.0f);
    EXPECT_EQ(plain[0].colour(), kLabel);

    auto picture = std::make_shared<test::RecordedTexture>();
    picture->name = "m2";
    picture->width = 400;
    picture->height = 200;
    // The image arrives while the screen state stays the same, so the next frame lays out the same
    // card with a picture and the briefing has to move below it.
    s.host.images = {{image_key::Mission{"m2"}, picture}};
    s.frame();
    const std::vector<test::ImageCall> images = s.panel.calls_of<test::ImageCall>();
    const auto shown = std::find_if(images.begin(), images.end(),
                                    [](const test::ImageCall& i) { return i.texture == "m2"; });
    // Asserted because shown is dereferenced below and must not be the end iterator.
    ASSERT_NE(shown, images.end());
    EXPECT_LE(shown->rect.height(), 214.0f);
    const std::vector<TextCall> below = s.panel.texts("Hold the bridge");
    ASSERT_EQ(below.size(), 1u);
    EXPECT_GT(below[0].origin.y, shown->rect.y1 + 16.0f);
}

TEST(SoloStatus, AOneLevelCampaignShowsTheStatusPage) {
    // Neither an empty list nor a single level leaves anything to choose, so both give the status
    // page. Its title, briefing and level 4 come from the overview; with n at 0 there is no list
    // entry they could come from.
    for (std::uint32_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        Solo s(campaign(n, 1));
        s.host.overview.score = 12345;
        EXPECT_FALSE(s.frame());
        EXPECT_FALSE(s.drew("Choose a level"));
        // The tally panel fills the right card's content, from (846, 172).
        const std::vector<TextCall> score = s.panel.texts("12345");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_FLOAT_EQ(score[0].origin.x, 846.0f);
        EXPECT_TRUE(s.drew("Lives"));
        EXPECT_TRUE(s.drew("Solo campaign  /  level 4"));
        EXPECT_TRUE(s.drew("Current mission"));
        EXPECT_TRUE(s.drew("Current briefing"));
        EXPECT_TRUE(s.drew("Back"));
        EXPECT_EQ(s.launch_label(), "Launch");
        EXPECT_EQ(s.click_at(kStatusLaunch), MenuAction(StartSolo{}));
    }
}

TEST(SoloStatus, InGameAbandonLeavesAndNextLevelGoesOn) {
    Solo s(campaign(20, 3));
    // A run in progress takes precedence over the list: with 20 levels the chooser would open
    // otherwise.
    s.host.overview.run_in_progress = true;
    s.frame();
    EXPECT_FALSE(s.drew("Choose a level"));
    EXPECT_TRUE(s.drew("Abandon"));
    EXPECT_EQ(s.launch_label(), "Next level");
    EXPECT_EQ(s.click_at(kStatusLaunch), MenuAction(StartSolo{}));
    EXPECT_EQ(s.keys({MenuKey::Enter}), MenuAction(StartSolo{}));

    // Abandon stands where Back does, so the same point is clicked. The click both returns
    // LeaveGame and takes Solo off the stack.
    EXPECT_EQ(s.click_at(kBack), MenuAction(LeaveGame{}));
    EXPECT_EQ(s.state.screen_stack, Stack{Screen::MainMenu});

    // Alone on the stack it still leaves the game.
    s.state = new_menu_state(Screen::Solo);
    EXPECT_EQ(s.click_at(kBack), MenuAction(LeaveGame{}));
    EXPECT_EQ(s.state.screen_stack, Stack{Screen::Solo});
}

TEST(SoloChooser, TheSelectionSurvivesTheHighScoresAndResetsViaTheMainMenu) {
    Solo s(campaign(20, 3));
    s.frame();
    // Up moves the selection to 2, which the screen would not pick by itself. "Start level 2"
    // later on thus proves that the selection was kept, and "Start level 3" that it was made
    // afresh.
    s.keys({MenuKey::ArrowUp});
    EXPECT_FALSE(s.click_at(kChooserScores));
    EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::Solo, Screen::HighScores}));
    s.frame();
    EXPECT_TRUE(s.drew("Solo high scores"));
    EXPECT_FALSE(s.click_at(kOk));
    EXPECT_EQ(s.state.screen_stack, (Stack{Screen::MainMenu, Screen::Solo}));
    s.frame();
    EXPECT_EQ(s.launch_label(), "Start level 2");

    s.keys({MenuKey::Escape});
    EXPECT_EQ(s.state.screen_stack, Stack{Screen::MainMenu});
    s.frame();
    EXPECT_FALSE(s.state.solo_selection);
    push_screen(s.state, Screen::Solo);
    s.frame();
    EXPECT_EQ(s.launch_label(), "Start level 3");
}

TEST(SoloChooser, AButtonClickWinsOverEnter) {
    struct Case {
        const char* name;
        Point button;
        Stack stack;
    };
    const Case cases[] = {
        {"High scores", kChooserScores, {Screen::MainMenu, Screen::Solo, Screen::HighScores}},
        {"Back", kBack, {Screen::MainMenu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solo s(campaign(20, 3));
        // The click is spelled out so that its release and Enter fall in the same frame. The
        // pointer rests on the button for one frame, is pressed in the second and released in the
        // third. Had Enter counted, that frame would return StartSoloAt{3}.
        s.menu.pointer_at(c.button.x, c.button.y);
        s.frame();
        s.menu.press();
        s.frame();
        s.menu.release();
        s.menu.key(MenuKey::Enter);
        EXPECT_FALSE(s.frame());
        EXPECT_EQ(s.state.screen_stack, c.stack);
    }
}

// ---- High scores ----

struct HighScores : MenuFrameRig {
    // Sets the stack directly, so that a test can place the screen over another one or alone.
    explicit HighScores(Stack stack) { state.screen_stack = std::move(stack); }
    bool drew(const std::string& text) const { return !panel.texts(text).empty(); }
};

TEST(HighScores, RowsShowTheStartedLevelAndTheLatestInGold) {
    const std::vector<HighScoreRow> rows = {{"Ada", 4u, 9000, 7}, {"Bo", std::nullopt, 800, 7}};
    // The second argument is the index of the latest score, counted from 0, so 1 marks Bo. Only
    // the name and the score turn gold. Ada has a starting level, which is added to her last cell;
    // Bo has none and shows the bare 7.
    const std::vector<ListRow> shown = high_score_rows(rows, 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].cells[0].text, "1");
    EXPECT_EQ(shown[0].cells[1].text, "Ada");
    EXPECT_EQ(shown[0].cells[2].text, "9000");
    EXPECT_EQ(shown[0].cells[3].text, "7  (from 4)");
    EXPECT_EQ(shown[1].cells[3].text, "7");
    EXPECT_EQ(shown[0].cells[1].colour, kText);
    EXPECT_EQ(shown[0].cells[2].colour, kText);
    EXPECT_EQ(shown[1].cells[1].colour, kGold);
    EXPECT_EQ(shown[1].cells[2].colour, kGold);
    EXPECT_EQ(shown[1].cells[0].colour, kLabel);
    EXPECT_EQ(shown[1].cells[3].colour, kLabel);

    for (const ListRow& row : high_score_rows(rows, std::nullopt)) {
        EXPECT_EQ(row.cells[1].colour, kText);
    }
}

TEST(HighScores, TheLatestRowIsScrolledIntoView) {
    HighScores h({Screen::MainMenu, Screen::HighScores});
    h.host.scores.clear();
    for (int i = 1; i <= 15; ++i) {
        h.host.scores.push_back({"Player " + std::to_string(i), std::nullopt, 100 * i, 1});
    }
    // The index counts from 0, so 13 is Player 14. The check for "Player 1" relies on texts()
    // matching a whole text, since "Player 14" begins with the same characters.
    h.host.latest_score = 13;
    EXPECT_FALSE(h.frame());
    EXPECT_TRUE(h.drew("Solo high scores"));
    EXPECT_TRUE(h.drew("Player 14"));
    EXPECT_FALSE(h.drew("Player 1"));
}

TEST(HighScores, OkAndEnterGoBackUnlessAloneOrUnderADialog) {
    struct Case {
        const char* name;
        Stack stack;
        bool dialog;
        bool use_ok;
        Stack after;
    };
    const Stack two{Screen::MainMenu, Screen::HighScores};
    const Stack one{Screen::HighScores};
    // Where the expected stack equals the first one, nothing may change: a screen alone is not
    // popped, as that would leave the stack empty, and a dialog keeps Enter from the screen
    // beneath it.
    const Case cases[] = {
        {"OK", two, false, true, {Screen::MainMenu}},
        {"Enter", two, false, false, {Screen::MainMenu}},
        {"OK alone", one, false, true, one},
        {"Enter alone", one, false, false, one},
        {"Enter under a dialog", two, true, false, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HighScores h(c.stack);
        h.frame();
        if (c.dialog) {
            h.host.dialog = PendingDialog{"Game over.", true};
        }
        if (c.use_ok) {
            EXPECT_FALSE(h.click_at(kOk));
        } else {
            h.menu.key(MenuKey::Enter);
            EXPECT_FALSE(h.frame());
        }
        EXPECT_EQ(h.state.screen_stack, c.after);
    }
}

}  // namespace
}  // namespace kr::menu
