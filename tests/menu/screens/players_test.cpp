/*
 * Drives the player list, the new-player dialog and the delete dialog with pointer, key and text
 * input, then checks the menu state, the calls recorded by the host and the text painted on the
 * panel or the overlay. Players puts the menu on the list with a numbered roster, and Dialog
 * builds on it with the new-player dialog already open. Input is handed to the menu first and
 * acted on when a frame runs, so a test runs a frame before it looks at the result. A message
 * raised by a click is looked for one frame later still.
 */
#include "menu/screens/players.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame_rig.h"

// The player list and its two dialogs through the whole menu frame with the
// built-in screens: the list on the panel, a dialog on the overlay above it.
// The window is 1280 x 720 points, so canvas and screen coordinates agree.
namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::RecordingPainter;
using Stack = std::vector<Screen>;

// Gold marks the current player's name, whether or not its row is highlighted; kCell is the colour
// of an ordinary row.
constexpr Rgba kGold = opaque(0xC9B648);
constexpr Rgba kCell = opaque(0xE3D6B0);
constexpr Rgba kError = opaque(0xF5806E);

// The bottom row's buttons and the dialogs' buttons, at their centres.
constexpr Point kNewButton{150.0f, 671.0f};
constexpr Point kDeleteButton{360.0f, 671.0f};
constexpr Point kTutorialButton{560.0f, 671.0f};
constexpr Point kAcceptButton{1130.0f, 671.0f};
// The two dialogs place their buttons at different heights, 479 for Cancel and Create and 464 for
// Keep and Delete, so the points cannot be shared between them.
constexpr Point kCancel{697.0f, 479.0f};
constexpr Point kCreate{872.0f, 479.0f};
constexpr Point kKeep{712.0f, 464.0f};
constexpr Point kConfirmDelete{872.0f, 464.0f};

// Row j of the list: the list area starts at y 198, rows 52 high.
Point row_centre(int j) {
    // The first centre is 198 + 52 / 2 = 224, so row 2 is at 224 + 2 * 52 = 328. The x only has to
    // fall somewhere within the row.
    return {300.0f, 224.0f + 52.0f * static_cast<float>(j)};
}

// Names count from 1 while rows count from 0, so row j shows P(j + 1): roster(3) gives P1, P2 and
// P3 on rows 0, 1 and 2. The other fields are the same for every profile.
std::vector<PlayerProfile> roster(int n) {
    std::vector<PlayerProfile> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back({"P" + std::to_string(i), "1.0", "2", "300"});
    }
    return out;
}

struct Players : MenuFrameRig {
    // The current player is P1, the first row, unless the roster is empty; then there is no
    // current player at all.
    explicit Players(int n = 3) {
        state = new_menu_state(Screen::PlayerSelect);
        host.profiles = roster(n);
        host.player = n > 0 ? std::optional<std::string>("P1") : std::nullopt;
    }
    bool drawn(const RecordingPainter& painter, const std::string& text) const {
        return !painter.texts(text).empty();
    }
    // Calls of the host whose line starts with `name`.
    std::vector<std::string> calls_of(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& call : host.calls) {
            // rfind with start position 0 can only match at the very beginning, which makes it a
            // prefix test that does not search the rest of the line.
            if (call.rfind(name, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Sends one press with a click count of 2 and no single click before it. The press and the
    // release get separate frames, so the list sees them one after the other.
    void double_click_at(Point p) {
        menu.pointer_at(p.x, p.y);
        frame();
        menu.press(0, 2);
        frame();
        menu.release();
        frame();
    }
};

// The limit is enforced twice: the button is disabled at 6 of 6, while Ctrl+N still opens the
// dialog and leaves the refusal to the host.
TEST(PlayerSelect, SixProfilesStillOpenTheNewPlayerDialogByCtrlN) {
    Players p(6);
    p.frame();
    EXPECT_TRUE(p.drawn(p.panel, "Players  6/6"));
    // New player is disabled, and N alone is only a letter.
    p.click_at(kNewButton);
    p.menu.key(MenuKey::N);
    p.frame();
    EXPECT_FALSE(p.state.new_player_name);

    p.menu.ctrl_key(MenuKey::N);
    p.frame();
    // An engaged optional means that the dialog is open, even when the string in it is empty;
    // nullopt means closed. Comparing with "" therefore checks both that it opened and that it
    // starts blank.
    ASSERT_EQ(p.state.new_player_name, std::optional<std::string>(""));
    // Drawn in the same frame, on the overlay.
    EXPECT_TRUE(p.drawn(p.overlay, "New player"));

    p.menu.type("Gus");
    p.click_at(kCreate);
    EXPECT_EQ(p.calls_of("create_player"), std::vector<std::string>{"create_player Gus"});
    // The click stored the error, and this frame paints it. The dialog stays open with the typed
    // name, so the user can still change it.
    p.frame();
    EXPECT_EQ(p.state.new_player_name, std::optional<std::string>("Gus"));
    const std::vector<test::TextCall> error = p.overlay.texts("There can be at most 6 players.");
    ASSERT_FALSE(error.empty());
    // The same text may be painted more than once in a frame; back() takes the last call, the one
    // that ends up on top.
    EXPECT_EQ(error.back().colour(), kError);
    EXPECT_EQ(p.state.screen_stack, Stack{Screen::PlayerSelect});
}

// As with Ctrl+N, the key goes further than the disabled button: the dialog opens for the last
// profile, and the host turns the deletion down after the confirmation.
TEST(PlayerSelect, TheDeleteKeyOpensTheDialogForTheOnlyProfile) {
    Players p(1);
    // The Delete button is disabled with one profile.
    p.click_at(kDeleteButton);
    EXPECT_FALSE(p.state.delete_prompt);

    p.menu.key(MenuKey::Delete);
    p.frame();
    ASSERT_EQ(p.state.delete_prompt, std::optional<std::string>("P1"));
    EXPECT_TRUE(p.drawn(p.overlay, "Delete player"));

    p.click_at(kConfirmDelete);
    EXPECT_EQ(p.calls_of("delete_player"), std::vector<std::string>{"delete_player P1"});
    // Confirming closes the dialog even when the host refuses, which is why the message below is
    // looked for on the panel and not on the overlay.
    EXPECT_FALSE(p.state.delete_prompt);
    p.frame();
    const std::vector<test::TextCall> notice = p.panel.texts("The last player cannot be deleted.");
    ASSERT_FALSE(notice.empty());
    EXPECT_EQ(notice.back().colour(), kError);
    EXPECT_NEAR(notice.back().origin.x, 40.0f, 0.5f);
    EXPECT_EQ(p.host.profiles.size(), 1u);
}

TEST(PlayerSelect, KeepOrEscapeClosesTheDeleteDialogUntouched) {
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Keep");
        Players p(3);
        p.menu.key(MenuKey::ArrowDown);
        // No frame has run yet, so the first one has to put the highlight on P1, move it down and
        // then open the dialog. P2 in the prompt shows that the keys act in the order they were
        // pressed.
        p.menu.key(MenuKey::Delete);
        p.frame();
        ASSERT_EQ(p.state.delete_prompt, std::optional<std::string>("P2"));
        if (by_escape) {
            p.menu.key(MenuKey::Escape);
            p.frame();
        } else {
            p.click_at(kKeep);
        }
        EXPECT_FALSE(p.state.delete_prompt);
        EXPECT_TRUE(p.calls_of("delete_player").empty());
        // Escape belonged to the dialog: the list stays.
        EXPECT_EQ(p.state.screen_stack, Stack{Screen::PlayerSelect});
    }
}

TEST(PlayerSelect, ConfirmingADeletionShowsTheShorterList) {
    Players p(3);
    // The click moves the highlight to row 2, which is P3, and the Delete button then acts on the
    // highlighted row, not on the current player P1.
    p.click_at(row_centre(2));
    p.click_at(kDeleteButton);
    ASSERT_EQ(p.state.delete_prompt, std::optional<std::string>("P3"));
    EXPECT_TRUE(p.drawn(p.overlay, "Delete \"P3\" and all of their scores?"));
    p.click_at(kConfirmDelete);
    p.frame();
    // With P3 gone the valid rows are 0 and 1, so a highlight left at 2 would point past the end
    // of the list.
    EXPECT_TRUE(p.drawn(p.panel, "Players  2/6"));
    // The highlight that fell off the end is clamped to the last row.
    EXPECT_EQ(p.state.selected_profile, 1u);
    EXPECT_FALSE(p.state.notice);
}

TEST(PlayerSelect, TheArrowsMoveTheHighlightAndWrap) {
    struct Case {
        const char* name;
        std::uint32_t from;
        std::vector<MenuKey> keys;
        std::uint32_t to;
    };
    const Case cases[] = {
        {"Up on the first row goes to the last", 0, {MenuKey::ArrowUp}, 3},
        {"Down on the last row goes to the first", 3, {MenuKey::ArrowDown}, 0},
        {"each press of a frame counts", 1, {MenuKey::ArrowDown, MenuKey::ArrowDown}, 3},
        {"Down then Up comes back", 2, {MenuKey::ArrowDown, MenuKey::ArrowUp}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Players p(4);
        // The first frame moves the highlight to the current player. It has to run before the
        // case's start row is set, or it would overwrite that row.
        p.frame();
        p.state.selected_profile = c.from;
        // All keys of a case arrive before a single frame. Two presses of Down from row 1 must
        // therefore end on row 3; handling one press per frame would stop at 2.
        for (const MenuKey key : c.keys) {
            p.menu.key(key);
        }
        p.frame();
        EXPECT_EQ(p.state.selected_profile, c.to);
    }
}

TEST(PlayerSelect, TheHighlightStartsOnTheCurrentPlayerWhoseNameStaysGold) {
    Players p(3);
    // Replaces the fixture's P1 before the first frame, because the highlight is taken from the
    // current player only once. P3 is on row 2.
    p.host.player = "P3";
    p.frame();
    EXPECT_EQ(p.state.selected_profile, 2u);
    EXPECT_TRUE(p.state.selection_initialised);
    p.menu.key(MenuKey::ArrowDown);
    p.frame();
    // Down from row 2 of three wraps to row 0. Now P3 is current but not highlighted and P2 is
    // neither, so the two colours below do not depend on the highlight.
    EXPECT_EQ(p.state.selected_profile, 0u);
    EXPECT_EQ(p.panel.texts("P3").back().colour(), kGold);
    EXPECT_EQ(p.panel.texts("P2").back().colour(), kCell);
    // Moved once only: the next frames keep the user's highlight.
    p.frame();
    EXPECT_EQ(p.state.selected_profile, 0u);
}

TEST(PlayerSelect, WithoutProfilesOnlyNewPlayerActs) {
    Players p(0);
    // With no rows, Enter and Delete have no profile to act on and Down has no row to wrap to, so
    // the highlight has to remain 0. Ctrl+N does nothing here either, unlike the New player button
    // clicked at the end.
    p.menu.key(MenuKey::Enter);
    p.menu.key(MenuKey::Delete);
    p.menu.ctrl_key(MenuKey::N);
    p.menu.key(MenuKey::ArrowDown);
    p.frame();
    EXPECT_TRUE(p.drawn(p.panel, "Players  0/6"));
    EXPECT_TRUE(p.drawn(p.panel, "No players yet - create one"));
    EXPECT_FALSE(p.state.new_player_name);
    EXPECT_FALSE(p.state.delete_prompt);
    EXPECT_TRUE(p.calls_of("select_player").empty());
    EXPECT_EQ(p.state.selected_profile, 0u);
    p.click_at(kNewButton);
    EXPECT_EQ(p.state.new_player_name, std::optional<std::string>(""));
}

// The tutorial is offered only when both flags are set: the profiles have changed and the tutorial
// is available. The cases switch off one flag at a time.
TEST(PlayerSelect, AcceptGoesOnWithTheHighlightedProfile) {
    struct Case {
        const char* name;
        bool profiles_changed;
        bool tutorial;
        Screen next;
    };
    const Case cases[] = {
        {"a known profile goes to the main menu", false, true, Screen::MainMenu},
        {"a new profile is offered the tutorial", true, true, Screen::TutorialPrompt},
        {"without the tutorial's pictures the main menu", true, false, Screen::MainMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Players p(3);
        p.host.profiles_changed = c.profiles_changed;
        p.host.tutorial = c.tutorial;
        p.menu.key(MenuKey::ArrowDown);
        p.menu.key(MenuKey::Enter);
        p.frame();
        EXPECT_EQ(p.calls_of("select_player"), std::vector<std::string>{"select_player P2"});
        // Comparing the whole stack shows that the next screen replaces the player list instead of
        // being pushed on top of it.
        EXPECT_EQ(p.state.screen_stack, Stack{c.next});
    }
}

TEST(PlayerSelect, AClickHighlightsARowAndADoubleClickAcceptsIt) {
    Players p(3);
    p.click_at(row_centre(2));
    EXPECT_EQ(p.state.selected_profile, 2u);
    EXPECT_TRUE(p.calls_of("select_player").empty());
    // The highlight is on row 2 when row 1 is double-clicked, so selecting P2 proves that the row
    // under the pointer is accepted and not the one highlighted before.
    p.double_click_at(row_centre(1));
    EXPECT_EQ(p.calls_of("select_player"), std::vector<std::string>{"select_player P2"});
    EXPECT_EQ(p.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(PlayerSelect, ARefusedSelectionShowsUnderTheList) {
    Players p(2);
    // Makes the host refuse the selection. The list must then stay on the stack and carry the
    // host's message unchanged as its notice.
    p.host.select_error = "No player named \"P1\"";
    p.click_at(kAcceptButton);
    EXPECT_EQ(p.state.screen_stack, Stack{Screen::PlayerSelect});
    EXPECT_EQ(p.state.notice, p.host.select_error);
    p.frame();
    EXPECT_TRUE(p.drawn(p.panel, *p.host.select_error));
}

TEST(PlayerSelect, TutorialStartsTheSlidesAfreshWithTheHighlightedProfile) {
    Players p(2);
    // Leftovers of an earlier run through the slides, which the Tutorial button has to reset.
    p.state.tutorial.slide = 5;
    p.state.tutorial.started = true;
    p.menu.key(MenuKey::ArrowDown);
    p.frame();
    p.click_at(kTutorialButton);
    EXPECT_EQ(p.calls_of("select_player"), std::vector<std::string>{"select_player P2"});
    // The main menu lies under the slides, in place of the player list. The extra parentheses keep
    // the preprocessor from splitting the macro argument at the comma inside the braces.
    EXPECT_EQ(p.state.screen_stack, (Stack{Screen::MainMenu, Screen::Tutorial}));
    EXPECT_EQ(p.state.tutorial.slide, 0u);
    EXPECT_FALSE(p.state.tutorial.started);

    // Without the pictures there is no Tutorial button.
    Players bare(2);
    bare.host.tutorial = false;
    bare.frame();
    EXPECT_FALSE(bare.drawn(bare.panel, "Tutorial"));
    // Shows that the bottom row was drawn at all, so the absent Tutorial label above really means
    // a missing button.
    EXPECT_TRUE(bare.drawn(bare.panel, "Accept"));
}

TEST(PlayerSelect, AnIdleListAsksForNoRepaintAndTheDialogForItsCaret) {
    Players p(3);
    p.frame();
    // The second frame is the idle one; the first still has the highlight to set up.
    p.frame();
    EXPECT_FALSE(p.menu.ui.repaint_after());
    p.menu.ctrl_key(MenuKey::N);
    p.frame();
    EXPECT_EQ(p.menu.ui.repaint_after(), std::optional<double>(0.25));
}

// ---- The new-player dialog ----

struct Dialog : Players {
    // Opens the dialog by writing the state directly, so these tests do not depend on the button
    // or on Ctrl+N. The frame puts the dialog up before any input arrives.
    explicit Dialog(int n = 2) : Players(n) {
        state.new_player_name = std::string();
        frame();
    }
    // Types the text and presses the keys in one frame.
    void enter(const std::string& text, std::vector<MenuKey> keys = {}) {
        // The text goes in ahead of the keys, so a Backspace in the same frame removes the last
        // typed character and Enter submits the complete text.
        menu.type(text);
        for (const MenuKey key : keys) {
            menu.key(key);
        }
        frame();
    }
};

TEST(NewPlayerDialog, TheNameKeepsSixteenCharacters) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<MenuKey> keys;
        std::string name_after;
    };
    const std::string sixteen = "abcdefghijklmnop";
    // Sixteen characters of two UTF-8 bytes each, 32 bytes in all: a limit counted in bytes would
    // cut the name after eight of them.
    std::string e_acutes;
    for (int i = 0; i < 16; ++i) {
        e_acutes += "\xC3\xA9";
    }
    // The literal with \x7F is split in two because a hex escape takes in every hex digit after
    // it, and the following c would become part of it.
    const Case cases[] = {
        {"a 17th character is ignored", sixteen + "q", {}, sixteen},
        {"characters, not bytes, count", e_acutes + "x", {}, e_acutes},
        {"control characters are dropped",
         "a\tb\x7F"
         "c",
         {},
         "abc"},
        {"Backspace takes a whole character", "A\xC3\xA9", {MenuKey::Backspace}, "A"},
        {"Backspace on nothing does nothing", "", {MenuKey::Backspace}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        d.enter(c.typed, c.keys);
        EXPECT_EQ(d.state.new_player_name, std::optional<std::string>(c.name_after));
        // An empty name leaves no text to look for, so that case is settled by the state alone.
        EXPECT_TRUE(d.drawn(d.overlay, c.name_after) || c.name_after.empty());
    }
}

TEST(NewPlayerDialog, ABlankNameIsRefusedAndTheDialogStays) {
    Dialog d;
    d.enter("   ", {MenuKey::Enter});
    // The dialog hands the name over exactly as typed, and the refusal comes back from the host.
    // The expected line has four spaces: one separator and the three that were typed.
    EXPECT_EQ(d.calls_of("create_player"), std::vector<std::string>{"create_player    "});
    EXPECT_EQ(d.state.new_player_name, std::optional<std::string>("   "));
    EXPECT_EQ(d.state.notice, std::optional<std::string>("Please enter a player name."));
    d.frame();
    const std::vector<test::TextCall> error = d.overlay.texts("Please enter a player name.");
    ASSERT_FALSE(error.empty());
    // On the error line, 96 below the content's top (338, 271): a line
    // 20 high from y 367.
    EXPECT_NEAR(error.back().origin.x, 338.0f, 0.5f);
    // The middle of the error line is 367 + 20 / 2 = 377.
    EXPECT_NEAR(MenuFrameRig::centre_of(d.overlay, "Please enter a player name.").y, 377.0f, 3.0f);
    EXPECT_EQ(d.state.screen_stack, Stack{Screen::PlayerSelect});
}

// The refusal is the dialog's error line; the list under the dialog keeps
// its own notice line empty until the dialog closes.
TEST(NewPlayerDialog, ARefusalShowsInTheDialogAlone) {
    Dialog d;
    d.enter("   ", {MenuKey::Enter});
    d.frame();
    EXPECT_EQ(d.overlay.texts("Please enter a player name.").size(), 1u);
    EXPECT_FALSE(d.drawn(d.panel, "Please enter a player name."));
}

TEST(NewPlayerDialog, EnterWithEscapeCancelsAndClearsTheError) {
    Dialog d;
    // P1 is already in the roster, so this attempt fails and leaves an error for the cancel to
    // clear.
    d.enter("P1", {MenuKey::Enter});
    ASSERT_EQ(d.state.notice, std::optional<std::string>("A player named \"P1\" already exists."));
    d.host.calls.clear();
    // Enter is pressed first, yet Escape wins when both arrive in one frame: nothing is created
    // and the dialog closes.
    d.enter("x", {MenuKey::Enter, MenuKey::Escape});
    EXPECT_TRUE(d.calls_of("create_player").empty());
    EXPECT_FALSE(d.state.new_player_name);
    EXPECT_FALSE(d.state.notice);
    d.frame();
    EXPECT_FALSE(d.drawn(d.panel, "A player named \"P1\" already exists."));
    // Once the dialog is closed the overlay receives no drawing at all, not merely none of the
    // dialog's texts.
    EXPECT_TRUE(d.overlay.calls.empty());
    EXPECT_EQ(d.state.screen_stack, Stack{Screen::PlayerSelect});
}

TEST(NewPlayerDialog, CancelClosesIt) {
    Dialog d;
    d.enter("Bob");
    d.click_at(kCancel);
    EXPECT_FALSE(d.state.new_player_name);
    EXPECT_TRUE(d.calls_of("create_player").empty());
}

TEST(NewPlayerDialog, WhileOpenTheListTakesNoKeys) {
    Dialog d(3);
    // Were the list still listening, Down would move the highlight to row 1 and Delete would open
    // the other dialog.
    d.enter("", {MenuKey::ArrowDown, MenuKey::Delete});
    EXPECT_EQ(d.state.selected_profile, 0u);
    EXPECT_FALSE(d.state.delete_prompt);
    // Enter goes to the dialog: a create, not a selection.
    d.enter("Zed", {MenuKey::Enter});
    EXPECT_TRUE(d.calls_of("select_player").empty());
    EXPECT_EQ(d.calls_of("create_player"), std::vector<std::string>{"create_player Zed"});
}

TEST(NewPlayerDialog, ACreatedProfileIsHighlightedAndTheStackMovesOn) {
    struct Case {
        const char* name;
        std::string typed;
        bool tutorial;
        std::optional<std::string> stored;
        std::uint32_t highlighted;
        Screen next;
    };
    const Case cases[] = {
        {"the tutorial is offered", "Zed", true, std::nullopt, 2, Screen::TutorialPrompt},
        {"blanks round the name are trimmed", "  Zed ", true, std::nullopt, 2,
         Screen::TutorialPrompt},
        {"without the pictures the main menu", "Zed", false, std::nullopt, 2, Screen::MainMenu},
        // The host cleaned the name: the lit row is the one it made current.
        {"the host's cleaned name", "Zed.", true, std::string("Zed"), 2, Screen::TutorialPrompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The roster has two profiles on rows 0 and 1, so a newly added one is expected on row 2
        // in every case.
        Dialog d;
        d.host.tutorial = c.tutorial;
        // When set, this is the name the host stores in place of the typed one, so looking up the
        // typed text "Zed." in the list would find no row.
        d.host.stored_name = c.stored;
        d.enter(c.typed);
        d.click_at(kCreate);
        // The call carries the untrimmed text: for "  Zed " the blanks are still there, so
        // trimming is the host's work and not the dialog's.
        EXPECT_EQ(d.calls_of("create_player"),
                  std::vector<std::string>{"create_player " + c.typed});
        EXPECT_FALSE(d.state.new_player_name);
        EXPECT_FALSE(d.state.notice);
        EXPECT_EQ(d.state.selected_profile, c.highlighted);
        EXPECT_EQ(d.state.screen_stack, Stack{c.next});
    }
}

}  // namespace
}  // namespace kr::menu
