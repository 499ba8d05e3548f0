/*
 * Drives the pause, map vote, results and loading screens without a window, and checks the actions
 * they return and what they paint. Most tests fill a recording host, queue keys or pointer input,
 * run one frame and then read the painter's calls, the menu state or the host's call list.
 * Positions are taken from the frame drawn last, so a frame has to run before a button can be
 * found and clicked. Tests on Escape or on the engine's message mostly go through the whole menu
 * frame instead, since more than the screen's own draw function takes part there.
 */
#include "menu/screens/in_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../menu_frame_rig.h"
#include "../polygon_extent.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using test::PolygonCall;
using test::RecordingMenuHost;
using test::RecordingPainter;
using test::TextCall;
using Stack = std::vector<Screen>;

constexpr Rgba kPanelShadow{0, 0, 0, 80};
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kText = opaque(0xE3D6B0);
constexpr Rgba kHighlighted = opaque(0xF3EACD);

// The screen's card: the box of its shadow, which lies 3 px below it.
Rect panel_of(const RecordingPainter& painter) {
    // The first polygon with the shadow's fill wins, and its box is moved up by 3 to give the card
    // itself. A shadow from y 103 to 573 gives a card from 100 to 570. The colour is the only mark
    // looked for, so it has to match the fill the screen uses exactly.
    for (const PolygonCall& call : painter.calls_of<PolygonCall>()) {
        if (call.fill == kPanelShadow) {
            const Rect r = test::polygon_extent(call);
            return {r.x0, r.y0 - 3.0f, r.x1, r.y1 - 3.0f};
        }
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller still gets a
    // rectangle, an empty one, and its own size checks may fail as well.
    ADD_FAILURE() << "no panel drawn";
    return {};
}

bool drew(const RecordingPainter& painter, const std::string& text) {
    return !painter.texts(text).empty();
}

// The centre of a text drawn last frame (a button's label: the button).
Point centre_of(const RecordingPainter& painter, const std::string& text) {
    return MenuFrameRig::centre_of(painter, text);
}

// One in-game screen over the headless harness, on a canvas at the origin.
struct InGame {
    using Draw = std::optional<MenuAction> (*)(MenuCanvas&, MenuState&, MenuHost&);
    MenuHarness menu;
    RecordingMenuHost host;
    MenuState state;
    // A plain function pointer is enough because the screens keep their state in MenuState and the
    // host; the lambdas below capture nothing into it.
    Draw draw;

    InGame(Screen screen, Draw d) : state(new_menu_state(screen)), draw(d) {}
    // Runs one frame of this screen alone, so nothing that the surrounding menu frame does, such
    // as handling a dialog, happens here. Input queued on the harness beforehand is what this
    // frame sees.
    std::optional<MenuAction> frame() {
        std::optional<MenuAction> action;
        menu.frame([&](MenuCanvas& c) { action = draw(c, state, host); });
        return action;
    }
    std::optional<MenuAction> key(MenuKey key) {
        menu.key(key);
        return frame();
    }
    // A whole click at p over three frames; answers the last one's action.
    std::optional<MenuAction> click_at(Point p, std::uint32_t clicks = 1) {
        // The pointer gets a frame of its own first, so the press falls on a widget that is
        // already hovered. An action from that first frame is dropped, so queue no keys before a
        // click whose result matters.
        menu.pointer_at(p.x, p.y);
        frame();
        menu.press(0, clicks);
        std::optional<MenuAction> pressed = frame();
        menu.release();
        std::optional<MenuAction> released = frame();
        // A button may act on the press or on the release. The release is preferred and the press
        // is the fallback, so a double click that acts on the press is not lost.
        return released ? released : pressed;
    }
    RecordingPainter& painter() { return menu.painter; }
};

InGame pause() {
    return InGame(Screen::Pause, pause_screen);
}
InGame vote() {
    return InGame(Screen::VoteMap, vote_map_screen);
}
InGame results() {
    return InGame(Screen::Results, results_screen);
}
InGame loading() {
    return InGame(Screen::Loading, loading_screen);
}

// Numbers start at 1 to agree with the digit keys: maps(3) gives map1 to map3, titled "Map 1" to
// "Map 3". A count of 0 gives an empty list.
std::vector<VoteMap> maps(int n) {
    std::vector<VoteMap> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back({"map" + std::to_string(i), "Map " + std::to_string(i)});
    }
    return out;
}

// ---- Pause ----

TEST(PauseScreen, WithoutAVoteFiveButtonsAndTheActionGoesByTheEntry) {
    InGame p = pause();
    EXPECT_FALSE(p.frame());
    // Counted before pause_entries gets the same host, so the count covers the frame alone.
    EXPECT_EQ(p.host.calls_to("vote_available").size(), 1u);
    // The number in each entry stays the same whether or not the vote is shown. Without it 1 is
    // skipped, so "Leave game" is entry 4 but stands at position 3.
    EXPECT_EQ(
        pause_entries(p.host),
        (std::vector<PauseEntry>{
            {0, "Return to game"}, {2, "Options"}, {3, "Help"}, {4, "Leave game"}, {5, "Quit"}}));
    const Rect panel = panel_of(p.painter());
    // Five buttons at 70 px each and 120 px for the rest: 5 x 70 + 120 = 470. A sixth button makes
    // it 540, as the next test expects.
    EXPECT_FLOAT_EQ(panel.height(), 470.0f);
    EXPECT_FLOAT_EQ(panel.width(), 460.0f);
    EXPECT_TRUE(drew(p.painter(), "Paused"));
    EXPECT_FALSE(drew(p.painter(), "Vote for a map"));
    // Button i is 54 high, one every 70 px from 90 below the panel's top.
    EXPECT_NEAR(centre_of(p.painter(), "Leave game").y, panel.y0 + 90.0f + 3 * 70.0f + 26.0f, 3.0f);

    // Position 3 by the keys: "Leave game".
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(p.key(MenuKey::ArrowDown));
    }
    // The focus counts positions in the visible list, not entry numbers. Choosing the action by
    // position alone would open Help here, since Help is entry 3.
    EXPECT_EQ(p.state.focus_index, 3u);
    EXPECT_EQ(p.key(MenuKey::Enter), std::optional<MenuAction>(LeaveGame{}));
    // And by the pointer.
    InGame q = pause();
    q.frame();
    EXPECT_EQ(q.click_at(centre_of(q.painter(), "Leave game")),
              std::optional<MenuAction>(LeaveGame{}));
}

TEST(PauseScreen, WithAVoteSixButtonsEachWithItsAction) {
    struct Case {
        std::uint64_t position;
        std::optional<MenuAction> action;
        Stack stack;
    };
    // With the vote shown, positions and entry numbers agree. Options and Help push a screen and
    // return no action; the other four return an action and leave the stack as it was.
    const Case cases[] = {
        {0, Resume{}, {Screen::Pause}},
        {1, VoteMenu{}, {Screen::Pause}},
        {2, std::nullopt, {Screen::Pause, Screen::Settings}},
        {3, std::nullopt, {Screen::Pause, Screen::Help}},
        {4, LeaveGame{}, {Screen::Pause}},
        {5, Quit{}, {Screen::Pause}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        InGame p = pause();
        p.host.can_vote = true;
        p.state.focus_index = c.position;
        // Set beforehand so that the push has something to clear; with no notice to begin with,
        // the check below would pass whatever the push did.
        p.state.notice = "left over";
        EXPECT_EQ(p.key(MenuKey::Space), c.action);
        EXPECT_FLOAT_EQ(panel_of(p.painter()).height(), 540.0f);
        EXPECT_EQ(p.state.screen_stack, c.stack);
        if (c.stack.size() == 2) {
            // Pushed as push_screen does: back on Pause the focus is on
            // "Return to game".
            EXPECT_EQ(p.state.focus_index, 0u);
            EXPECT_FALSE(p.state.notice);
        }
    }
}

TEST(PauseScreen, TheFocusWrapsFollowsThePointerAndShrinksWithTheList) {
    InGame p = pause();
    EXPECT_FALSE(p.key(MenuKey::ArrowUp));
    // Up from position 0 goes to the last of the five entries, 4, and Down from there comes back
    // to 0.
    EXPECT_EQ(p.state.focus_index, 4u);
    EXPECT_FALSE(p.key(MenuKey::ArrowDown));
    EXPECT_EQ(p.state.focus_index, 0u);

    // Without a vote Help is at position 2. Hovering moves the focus there, and Enter then opens
    // Help without a click, which shows that keys and pointer share one focus.
    p.menu.pointer_at(centre_of(p.painter(), "Help").x, centre_of(p.painter(), "Help").y);
    EXPECT_FALSE(p.frame());
    EXPECT_EQ(p.state.focus_index, 2u);
    EXPECT_FALSE(p.key(MenuKey::Enter));
    EXPECT_EQ(p.state.screen_stack, (Stack{Screen::Pause, Screen::Help}));

    // Quit focused with the vote shown; the vote goes away: still the last.
    InGame q = pause();
    // Six entries make 5 a valid position for Quit. When the vote goes, five remain and the focus
    // is brought down to 4, which is Quit again, so Enter still does what the player last saw.
    q.host.can_vote = true;
    q.state.focus_index = 5;
    q.frame();
    q.host.can_vote = false;
    // With no pointer on the canvas, no hover can set the focus, so the change from 5 to 4 can
    // come only from the shorter list.
    q.menu.pointer_gone();
    EXPECT_FALSE(q.frame());
    EXPECT_EQ(q.state.focus_index, 4u);
    EXPECT_EQ(q.key(MenuKey::Enter), std::optional<MenuAction>(Quit{}));
}

// The engine's message is up over the pause menu: the keys are the
// message's, and Options or Help never open under it.
TEST(PauseScreen, NoKeyActsUnderADialog) {
    MenuFrameRig rig;
    rig.state = new_menu_state(Screen::Pause);
    rig.host.dialog = PendingDialog{"Server full", false};
    rig.state.focus_index = 1;  // Options, without a vote
    // If these keys reached the menu, Down would move the focus from 1 to 2 and Space would open
    // Help. The stack and the focus are both checked so that either leak shows.
    rig.menu.key(MenuKey::ArrowDown);
    rig.menu.key(MenuKey::Space);
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::Pause});
    EXPECT_EQ(rig.state.focus_index, 1u);
    // The pointer over a button under the dialog moves no focus either.
    const Point help = centre_of(rig.panel, "Help");
    rig.menu.pointer_at(help.x, help.y);
    rig.frame();
    EXPECT_EQ(rig.state.focus_index, 1u);
    // Enter answered the message, not the menu.
    rig.menu.key(MenuKey::Enter);
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::Pause});
    // The list is compared whole, so it also shows that the Down and Space of the first frame did
    // not answer the message; Enter gave the one answer.
    EXPECT_EQ(rig.host.calls_to("answer_dialog"), std::vector<std::string>{"answer_dialog 1"});
}

// A pointer left resting on a button took the focus as it came; the arrows
// then move the focus on from there, and coming onto another button takes it
// again.
TEST(PauseScreen, APointerRestingOnAButtonLeavesTheArrowsTheirSay) {
    MenuFrameRig rig;
    rig.state = new_menu_state(Screen::Pause);
    rig.frame();
    const Point help = centre_of(rig.panel, "Help");
    rig.menu.pointer_at(help.x, help.y);
    rig.frame();
    EXPECT_EQ(rig.state.focus_index, 2u);
    rig.menu.key(MenuKey::ArrowDown);
    rig.frame();
    EXPECT_EQ(rig.state.focus_index, 3u);
    // One more frame with the pointer still and no key. If hovering set the focus in each frame,
    // this one would pull it back from 3 to 2.
    rig.frame();
    EXPECT_EQ(rig.state.focus_index, 3u);
    const Point options = centre_of(rig.panel, "Options");
    rig.menu.pointer_at(options.x, options.y);
    rig.frame();
    EXPECT_EQ(rig.state.focus_index, 1u);
}

TEST(PauseScreen, EscapeResumesThroughTheFrame) {
    // Both screens answer Escape with Resume and leave the stack alone; leaving the menu is up to
    // whoever receives the action.
    for (const Screen screen : {Screen::Pause, Screen::VoteMap}) {
        SCOPED_TRACE(static_cast<int>(screen));
        MenuFrameRig rig;
        rig.state = new_menu_state(screen);
        rig.host.maps = maps(3);
        rig.menu.key(MenuKey::Escape);
        EXPECT_EQ(rig.frame(), std::optional<MenuAction>(Resume{}));
        EXPECT_EQ(rig.state.screen_stack, Stack{screen});
    }
}

// ---- Vote ----

TEST(VoteMapScreen, DigitsPickTheRowsThatExist) {
    struct Case {
        const char* name;
        std::vector<MenuKey> keys;
        std::optional<MenuAction> action;
    };
    // All keys of a case are queued before a single frame, so the cases fix which key wins within
    // one frame. Down with Enter gives map2 because the focus moves before Enter is acted on.
    const Case cases[] = {
        {"4 past the end", {MenuKey::Digit4}, std::nullopt},
        {"2 the second", {MenuKey::Digit2}, CallVote{"map2"}},
        // The keys are looked at from 1 up, whatever their order.
        {"the lowest digit wins", {MenuKey::Digit3, MenuKey::Digit1}, CallVote{"map1"}},
        {"a digit beats Enter", {MenuKey::Enter, MenuKey::Digit2}, CallVote{"map2"}},
        {"Enter the focused row", {MenuKey::ArrowDown, MenuKey::Enter}, CallVote{"map2"}},
        {"Up wraps to the last", {MenuKey::ArrowUp, MenuKey::Space}, CallVote{"map3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InGame v = vote();
        v.host.maps = maps(3);
        for (const MenuKey key : c.keys) {
            v.menu.key(key);
        }
        EXPECT_EQ(v.frame(), c.action);
        // The list is asked for before any other call to the host, so the digits are checked
        // against the maps of this same frame.
        EXPECT_EQ(v.host.calls.front(), "vote_maps");
    }
}

TEST(VoteMapScreen, ThePanelGrowsToNineRowsAndTheListScrolls) {
    struct Case {
        int count;
        float d;
    };
    // The list's height is 40 px a row, with at least one row and at most nine: 0 maps give 40, 3
    // give 120, and both 9 and 12 give 360. The panel adds 226, so it stops growing at 586.
    for (const Case c : {Case{0, 40.0f}, Case{3, 120.0f}, Case{9, 360.0f}, Case{12, 360.0f}}) {
        SCOPED_TRACE(c.count);
        InGame v = vote();
        v.host.maps = maps(c.count);
        v.frame();
        const Rect panel = panel_of(v.painter());
        EXPECT_FLOAT_EQ(panel.height(), c.d + 226.0f);
        EXPECT_FLOAT_EQ(panel.width(), 620.0f);
        // Nine rows at most are shown; the others scroll into view.
        EXPECT_EQ(drew(v.painter(), "Map 9"), c.count >= 9);
        EXPECT_FALSE(drew(v.painter(), "Map 10"));
    }
    InGame v = vote();
    v.host.maps = maps(12);
    EXPECT_EQ(v.key(MenuKey::Digit9), std::optional<MenuAction>(CallVote{"map9"}));
    // Up from the first row: the last, brought into view.
    v.state.focus_index = 0;
    EXPECT_FALSE(v.key(MenuKey::ArrowUp));
    EXPECT_EQ(v.state.focus_index, 11u);
    // Looked for in the very frame that took the key: the scrolling follows the focus at once, not
    // a frame later.
    EXPECT_TRUE(drew(v.painter(), "Map 12"));
}

TEST(VoteMapScreen, TheRowsCellsAndTheServersTextsCleaned) {
    // The second entry holds a tag, control characters, a tab and a carriage return. The tag, the
    // \x01 and the carriage return are gone from the cells, while the tab stays.
    const std::vector<VoteMap> entries = {{"crater", "Crater"}, {"<b>x\x01y", "Two\tlines\r"}};
    const std::vector<ListRow> rows = vote_map_rows(entries, {100.0f, 0.0f, 648.0f, 40.0f});
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].cells.size(), 3u);
    EXPECT_EQ(rows[1].cells[0].text, "2");
    EXPECT_EQ(rows[1].cells[0].x, 14.0f);
    EXPECT_EQ(rows[1].cells[0].colour, kGold);
    EXPECT_EQ(rows[1].cells[1].text, "Two\tlines");
    EXPECT_EQ(rows[1].cells[1].x, 52.0f);
    EXPECT_EQ(rows[1].cells[2].text, "xy");
    // Cell positions count from the row's left edge. The row runs from 100 to 648, which is 548
    // wide, so the last cell stands at 548 - 110 = 438 and the 100 is not added.
    EXPECT_EQ(rows[1].cells[2].x, 548.0f - 110.0f);

    // The vote carries the server's own name for the map.
    InGame v = vote();
    v.host.maps = entries;
    // Only the drawn text is cleaned. Sending "xy" instead would name a map that is not in the
    // server's list.
    EXPECT_EQ(v.key(MenuKey::Digit2), std::optional<MenuAction>(CallVote{"<b>x\x01y"}));
    EXPECT_TRUE(drew(v.painter(), "xy"));
}

TEST(VoteMapScreen, TheButtonsAndTheRowClicks) {
    InGame v = vote();
    v.host.maps = maps(3);
    v.frame();
    EXPECT_EQ(v.click_at(centre_of(v.painter(), "Cancel")), std::optional<MenuAction>(Resume{}));

    // A single click selects, Call vote calls for the selection.
    InGame w = vote();
    w.host.maps = maps(3);
    w.frame();
    // The click returns no action and leaves the focus on position 2. The Call vote button then
    // uses that focus, so the two clicks have to come in this order on the same state.
    EXPECT_FALSE(w.click_at(centre_of(w.painter(), "Map 3")));
    EXPECT_EQ(w.state.focus_index, 2u);
    EXPECT_EQ(w.click_at(centre_of(w.painter(), "Call vote")),
              std::optional<MenuAction>(CallVote{"map3"}));
    // A double click calls at once.
    EXPECT_EQ(w.click_at(centre_of(w.painter(), "Map 2"), 2),
              std::optional<MenuAction>(CallVote{"map2"}));
}

TEST(VoteMapScreen, AnEmptyListCallsNothing) {
    InGame v = vote();
    v.frame();
    // The button is drawn even with no maps, so it can be found and clicked. Enter, a digit and
    // the click each have to cope with a focus of 0 in a list without rows.
    const Point call = centre_of(v.painter(), "Call vote");
    EXPECT_FALSE(v.key(MenuKey::Enter));
    EXPECT_FALSE(v.key(MenuKey::Digit1));
    EXPECT_FALSE(v.click_at(call));
    EXPECT_EQ(v.click_at(centre_of(v.painter(), "Cancel")), std::optional<MenuAction>(Resume{}));
}

TEST(VoteMapScreen, NoKeyActsUnderADialog) {
    InGame v = vote();
    v.host.maps = maps(3);
    // The screen is drawn alone here, so the flag on the harness takes the place of a real dialog.
    // All three ways a key can act are tried: a digit, Enter and an arrow.
    v.menu.covered = true;
    for (const MenuKey key : {MenuKey::Digit2, MenuKey::Enter, MenuKey::ArrowDown}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_FALSE(v.key(key));
        EXPECT_EQ(v.state.focus_index, 0u);
    }
}

// ---- Results ----

ResultsView players_only(int n) {
    ResultsView view;
    for (int i = 1; i <= n; ++i) {
        view.players.push_back({"P" + std::to_string(i), 100 - i, 0, 0, 0, false, -1});
    }
    return view;
}

TEST(ResultsScreen, RowsThatDoNotFitAreLeftOut) {
    struct Case {
        const char* name;
        int players;
        int teams;
        float height;
        int rows;
    };
    // The rows shown follow from the height: 680 - 246 = 434 leaves room for 11 rows of 38. Team
    // cards take 78 of that, and 356 holds 9. With no players the panel still keeps the height of
    // one row.
    const Case cases[] = {
        // 12 x 38 + 246 = 702, cut to the canvas less 40.
        {"12 players", 12, 0, 680.0f, 11},
        {"3 players", 3, 0, 3 * 38.0f + 246.0f, 3},
        {"no players", 0, 0, 38.0f + 246.0f, 0},
        // The table 78 px lower.
        {"12 players in teams", 12, 2, 680.0f, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InGame r = results();
        r.host.results = players_only(c.players);
        for (int t = 0; t < c.teams; ++t) {
            // The cast is needed because braces forbid narrowing an int that is not a constant.
            r.host.results->teams.push_back({"Team", 0, 0, 0, 0, false, std::int8_t(t + 1)});
        }
        EXPECT_FALSE(r.frame());
        EXPECT_EQ(r.host.calls_to("final_scores").size(), 1u);
        const Rect panel = panel_of(r.painter());
        EXPECT_FLOAT_EQ(panel.height(), c.height);
        EXPECT_FLOAT_EQ(panel.width(), 860.0f);
        for (int i = 1; i <= c.players; ++i) {
            // Each name is checked both ways: the first c.rows players must be drawn and the rest
            // must not, so a row half outside the table would fail as well.
            EXPECT_EQ(drew(r.painter(), "P" + std::to_string(i)), i <= c.rows) << i;
        }
    }
}

TEST(ResultsScreen, TeamCardsShareTheWidthAndTheFirstLeads) {
    InGame r = results();
    r.host.results = players_only(2);
    // Green and Blue are level on 7 on purpose: only the first card gets the gold score, even on a
    // tie. The player scores are 99 and 98, so they cannot be taken for a team's 7.
    r.host.results->teams = {{"Green", 7, 0, 0, 0, false, 1},
                             {"Blue", 7, 0, 0, 0, false, 2},
                             {"<i>Red", 3, 0, 0, 0, false, -1}};
    r.frame();
    const Rect panel = panel_of(r.painter());
    std::vector<float> strips;
    for (const test::RectCall& rect : r.painter().calls_of<test::RectCall>()) {
        // The cards are found by their 6 px colour strips, one fill for each of the three teams.
        // They are collected in drawing order, which the checks below expect to be left to right.
        if (rect.fill == opaque(0x3CDC3C) || rect.fill == opaque(0x3C78FF) ||
            rect.fill == opaque(0xF5806E)) {
            strips.push_back(rect.rect.x0);
            EXPECT_FLOAT_EQ(rect.rect.width(), 6.0f);
        }
    }
    // (800 - 32) / 3 = 256 wide, 16 apart.
    ASSERT_EQ(strips.size(), 3u);
    // The cards start 30 px inside the panel, which leaves 860 - 60 = 800 for them, and the strip
    // stands 2 px inside its card. Neighbours are 256 + 16 = 272 apart.
    EXPECT_FLOAT_EQ(strips[0], panel.x0 + 32.0f);
    EXPECT_FLOAT_EQ(strips[1] - strips[0], 272.0f);
    EXPECT_FLOAT_EQ(strips[2] - strips[1], 272.0f);
    const std::vector<TextCall> sevens = r.painter().texts("7");
    ASSERT_EQ(sevens.size(), 2u);
    EXPECT_EQ(sevens[0].colour(), kGold);
    EXPECT_EQ(sevens[1].colour(), kText);
    // The score ends 18 px before the card's right edge, so its right end is checked rather than
    // its origin, which moves with the width of the digits.
    EXPECT_NEAR(sevens[0].origin.x + sevens[0].text.width, panel.x0 + 30.0f + 256.0f - 18.0f, 1.0f);
    EXPECT_TRUE(drew(r.painter(), "Red"));
}

TEST(ResultsScreen, TheColumnsTheHostAsksFor) {
    struct Case {
        bool scrum;
        bool kda;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.kda);
        InGame r = results();
        r.host.results = ResultsView{};
        // The local player's counters 11, 12 and 13 differ from the ranks, the scores and the
        // other player's counters, so finding one of them means the column itself was drawn.
        r.host.results->players = {{"Ann", 5, 11, 12, 13, true, 1},
                                   {"Bo\x02", 4, 1, 2, 3, false, 2}};
        r.host.results->scrum = c.scrum;
        r.host.results->show_kda = c.kda;
        r.frame();
        EXPECT_TRUE(drew(r.painter(), "#"));
        EXPECT_TRUE(drew(r.painter(), "Player"));
        EXPECT_EQ(drew(r.painter(), "Goals"), c.scrum);
        EXPECT_EQ(drew(r.painter(), "Score"), !c.scrum);
        for (const char* counter : {"K", "D", "A", "11", "12", "13"}) {
            EXPECT_EQ(drew(r.painter(), counter), c.kda) << counter;
        }
        // The local player's name and score stand out; the counters do not.
        EXPECT_EQ(r.painter().texts("Ann").at(0).colour(), kHighlighted);
        EXPECT_EQ(r.painter().texts("5").at(0).colour(), kHighlighted);
        EXPECT_EQ(r.painter().texts("4").at(0).colour(), kText);
        if (c.kda) {
            EXPECT_EQ(r.painter().texts("11").at(0).colour(), kText);
        }
        EXPECT_TRUE(drew(r.painter(), "Bo"));
    }
}

TEST(ResultsScreen, TheStatusLineAndTheNextMapsBar) {
    struct Case {
        const char* name;
        std::optional<float> in;
        std::optional<float> progress;
        const char* text;
        float fill;
    };
    // Known progress takes precedence over the countdown. Seconds are rounded up, so 4.2 reads 5
    // while 3.0 stays 3; the percentage is rounded to the nearest, 45.6 to 46. Progress above 1 is
    // held at 100%, with the bar's full inside of 538.
    const Case cases[] = {
        // 0.456 x (540 - 2).
        {"loading", 4.2f, 0.456f, "Loading the next map  46%", 245.328f},
        {"counting down", 4.2f, std::nullopt, "Next map in 5 s", 0.0f},
        {"at the end", 0.0f, std::nullopt, "Next map in 0 s", 0.0f},
        {"a whole second", 3.0f, std::nullopt, "Next map in 3 s", 0.0f},
        {"nothing known", std::nullopt, std::nullopt, "Next map", 0.0f},
        {"past the end", std::nullopt, 1.5f, "Loading the next map  100%", 538.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InGame r = results();
        r.host.results = players_only(1);
        r.host.results->next_map_in = c.in;
        r.host.results->load_progress = c.progress;
        r.frame();
        EXPECT_TRUE(drew(r.painter(), c.text));
        const std::vector<Rect> fills = test::bar_fills(r.painter());
        const Rect panel = panel_of(r.painter());
        // A fill of 0 stands for no fill rectangle at all, not for one of zero width.
        if (c.fill == 0.0f) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_NEAR(fills[0].width(), c.fill, 0.01f);
        // The bar starts 30 px inside the panel and its fill 1 px further in, on account of the
        // border that also takes 2 px off the width.
        EXPECT_FLOAT_EQ(fills[0].x0, panel.x0 + 31.0f);
        EXPECT_FLOAT_EQ(fills[0].y0, panel.y1 - 43.0f);
    }
}

TEST(ResultsScreen, WithoutResultsAnEmptyTableAndTheWayOut) {
    // The host has no results at all here, which is not the same as results with no players; the
    // screen must still draw and let the player leave.
    InGame r = results();
    EXPECT_FALSE(r.frame());
    EXPECT_TRUE(drew(r.painter(), "Final scores"));
    EXPECT_TRUE(drew(r.painter(), "Next map"));
    // Asked to come back within 100 ms, for the countdown.
    EXPECT_EQ(r.menu.ui.repaint_after(), std::optional<double>(0.1));
    EXPECT_EQ(r.click_at(centre_of(r.painter(), "Leave game")),
              std::optional<MenuAction>(LeaveGame{}));
}

TEST(ResultsScreen, EscapeDoesNothing) {
    MenuFrameRig rig;
    rig.state = new_menu_state(Screen::Results);
    rig.host.results = players_only(2);
    rig.menu.key(MenuKey::Escape);
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::Results});
    // The table was drawn in the same frame, so the missing action is not due to a screen that
    // never ran.
    EXPECT_TRUE(drew(rig.panel, "P2"));
}

// ---- Loading ----

TEST(LoadingScreen, TheBarFillsWithTheProgress) {
    struct Case {
        float progress;
        float fill;
    };
    // The bar is 644 wide: 700 less 28 on each side; its inside 642.
    const Case cases[] = {
        {0.5f, 321.0f}, {1.0f, 642.0f}, {2.0f, 642.0f}, {0.0004f, 0.0f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        InGame l = loading();
        l.host.loading = LoadingStatus{"Crater", "Loading objects...", c.progress};
        EXPECT_FALSE(l.frame());
        EXPECT_TRUE(drew(l.painter(), "Crater"));
        EXPECT_TRUE(drew(l.painter(), "Loading objects..."));
        const std::vector<Rect> fills = test::bar_fills(l.painter());
        if (c.fill == 0.0f) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        const Rect panel = panel_of(l.painter());
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_FLOAT_EQ(fills[0].width(), c.fill);
        // 28 px of margin and 1 px of border put the fill at 29 from the panel's left edge.
        EXPECT_FLOAT_EQ(fills[0].x0, panel.x0 + 29.0f);
        EXPECT_FLOAT_EQ(fills[0].y0, panel.y0 + 76.0f + 85.0f);
    }
}

TEST(LoadingScreen, WithoutAStatusTheStageReadsLoading) {
    InGame l = loading();
    EXPECT_FALSE(l.frame());
    EXPECT_TRUE(drew(l.painter(), "Loading"));
    // The title and the stage line.
    EXPECT_EQ(l.painter().texts("Loading").size(), 2u);
    EXPECT_TRUE(test::bar_fills(l.painter()).empty());
    // Comparing the whole list shows that the screen asks the host this one thing in a frame and
    // nothing more.
    EXPECT_EQ(l.host.calls, std::vector<std::string>{"loading_status"});
}

TEST(LoadingScreen, CancelAndEscapeLeaveTheGame) {
    InGame l = loading();
    // The title carries a tag and a control character, and both are gone from the drawn text.
    l.host.loading = LoadingStatus{"<c>Joining x\x07", "Connecting...", 0.0f};
    l.frame();
    EXPECT_TRUE(drew(l.painter(), "Joining x"));
    EXPECT_EQ(l.click_at(centre_of(l.painter(), "Cancel")), std::optional<MenuAction>(LeaveGame{}));

    // Escape through the frame, which leaves the key to the screen.
    MenuFrameRig rig;
    rig.state = new_menu_state(Screen::Loading);
    rig.menu.key(MenuKey::Escape);
    EXPECT_EQ(rig.frame(), std::optional<MenuAction>(LeaveGame{}));
    // Under the engine's message the key answers the message.
    rig.host.dialog = PendingDialog{"Server full", false};
    rig.menu.key(MenuKey::Escape);
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.host.calls_to("answer_dialog"), std::vector<std::string>{"answer_dialog 1"});
}

}  // namespace
}  // namespace kr::menu
