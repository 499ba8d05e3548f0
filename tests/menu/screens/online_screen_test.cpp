/*
 * Drives the server browser with clicks, keys and typed text, then checks the menu state, the
 * calls that reached the recording host and the texts that were painted. Most tests build a
 * Browser, seed its host and state, and only then run a frame, because the first frame already
 * announces the source and may start a search. An action comes back as the result of the frame
 * that handled the input, so a test compares that result or looks at the state straight
 * afterwards. Clicks go to fixed points, which must move along with the layout. The test of a
 * covered browser does without the rig and calls server_browser directly.
 */
#include "menu/screens/online_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "menu/menu_frame_rig.h"

// The Online screen's Join tab through the whole menu frame with the
// built-in screens, over the recording host. The window is 1280 x 720
// points, so canvas and screen coordinates agree.
namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::TextCall;
using Stack = std::vector<Screen>;

// Expected of the line that reports a Find the host could not send.
constexpr Rgba kRed = opaque(0xF5806E);
// A disabled button's label.
constexpr Rgba kGrey = opaque(0x74705E);

// Click targets, given as points inside each control and not looked up from the drawing. A control
// that moves away from its point makes the click miss, and the test then fails on the state or the
// host call it expected.
constexpr Point kInternet{117.0f, 200.0f};
constexpr Point kLan{235.0f, 200.0f};
constexpr Point kMasters{988.0f, 148.0f};
constexpr Point kField{282.0f, 590.0f};
constexpr Point kFind{470.0f, 590.0f};
constexpr Point kJoinAddress{574.0f, 590.0f};
// The two recent addresses stand in one column only 20 points apart, so a small shift of the
// layout can send a click to the wrong one.
constexpr Point kRecentFirst{735.0f, 580.0f};
constexpr Point kRecentSecond{735.0f, 600.0f};
// Between the panel and the bottom bar: nothing there takes a click.
constexpr Point kNowhere{900.0f, 635.0f};
constexpr Point kRefresh{900.0f, 671.0f};
constexpr Point kJoin{1130.0f, 671.0f};
// The list's rows are 46 high from y 270.
Point row_centre(int i) {
    // 293 is the first row's top plus half its height, 270 + 23. Row 1 is therefore clicked at y
    // 339.
    return {300.0f, 293.0f + 46.0f * static_cast<float>(i)};
}

// Two constants because the tests look up each line by itself. The second one must also be absent
// as soon as a master server is set.
const std::string kNoMasterFirst =
    "No master server set: add one at the top right to list internet games.";
const std::string kNoMasterSecond =
    "A master server lists games on the internet (run your own: korvel --master).";

// A row that can be joined: compatible, in a mode without teams unless the caller names another.
// Tests change single fields afterwards to lock a server or make it incompatible.
ServerRow server(std::string address, std::string mode = "Battlemode") {
    ServerRow row;
    row.address = std::move(address);
    // Reads row.address and not the parameter, which has just been moved from.
    row.name = "Server " + row.address;
    row.map = "Canyon";
    row.mode = std::move(mode);
    row.compatible = true;
    return row;
}

// The rig on the Online screen over the main menu.
struct Browser : MenuFrameRig {
    Browser() {
        state = new_menu_state(Screen::MainMenu);
        // The main menu stays underneath, so Escape has a screen to return to.
        push_screen(state, Screen::Online);
        // With a master set, the first frame on the internet source starts a search. Tests for the
        // case without one replace this before they draw a frame.
        host.master_list = "master.example.org";
    }
    bool drawn(const std::string& text) const { return !panel.texts(text).empty(); }
    // Takes the last match, so where a text is painted twice, as with a shadow, the one on top
    // counts. A text that was not drawn gives a default Rgba and no failure.
    Rgba colour_of(const std::string& text) const {
        const std::vector<TextCall> found = panel.texts(text);
        return found.empty() ? Rgba{} : found.back().colour();
    }
    // Queues all the keys first and draws once, so they arrive in the same frame. The result is
    // the action of that frame.
    std::optional<MenuAction> keys(std::initializer_list<MenuKey> pressed) {
        for (const MenuKey key : pressed) {
            menu.key(key);
        }
        return frame();
    }
    std::optional<MenuAction> type(const std::string& text) {
        menu.type(text);
        return frame();
    }
    // Counts by the operation's name alone; calls with different arguments add up. Compare
    // calls_to itself where the argument matters.
    std::size_t count(const std::string& operation) const {
        return host.calls_to(operation).size();
    }
};

// Turns both "no action" and "some other action" into nullopt, so one comparison with the expected
// Join covers the kind of the action and its contents.
std::optional<Join> join_of(const std::optional<MenuAction>& action) {
    if (!action) {
        return std::nullopt;
    }
    if (const Join* join = std::get_if<Join>(&*action)) {
        return *join;
    }
    return std::nullopt;
}

TEST(OnlineBrowser, FirstVisitWithoutMasterServerStartsNoSearchAndSaysWhereToAddOne) {
    // A list of nothing but blanks and tabs counts as having no master server.
    for (const char* list : {"", " \t "}) {
        SCOPED_TRACE(list);
        Browser b;
        b.host.master_list = list;
        b.frame();
        // The host still learns which source is shown, 1 for the internet, although no search
        // follows. Announcing and searching are separate steps.
        EXPECT_EQ(b.host.calls_to("set_browser_source"),
                  std::vector<std::string>{"set_browser_source 1"});
        EXPECT_EQ(b.count("refresh_servers"), 0u);
        EXPECT_TRUE(b.drawn(kNoMasterFirst));
        EXPECT_TRUE(b.drawn(kNoMasterSecond));
        EXPECT_TRUE(b.drawn("No master server set"));
        EXPECT_TRUE(b.drawn("Master servers: none"));
        EXPECT_FALSE(b.drawn("Searching..."));
        // Grey means disabled, so the click below must not reach the host.
        EXPECT_EQ(b.colour_of("Refresh"), kGrey);
        // The source is announced only once.
        b.click_at(kRefresh);
        EXPECT_EQ(b.count("refresh_servers"), 0u);
        EXPECT_EQ(b.count("set_browser_source"), 1u);
    }
}

TEST(OnlineBrowser, FirstVisitWithAMasterServerSearchesOnceAndShowsWhatTheSearchSays) {
    struct Case {
        const char* name;
        bool internet;
        bool searching;
        const char* message;
        const char* heading;
    };
    // The message depends on both flags, the heading on the source alone. That is why each heading
    // appears twice and each message once.
    const Case cases[] = {
        {"internet, searching", true, true, "Asking the master server...",
         "Games listed by the master servers"},
        {"LAN, searching", false, true, "Looking for servers on your network...",
         "Servers on your network"},
        {"internet, done", true, false,
         "No internet servers listed. Refresh, or join one by its address.",
         "Games listed by the master servers"},
        {"LAN, done", false, false, "No servers found. Refresh, or join one by its address.",
         "Servers on your network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        // Set before the first frame, as that frame announces the source.
        b.state.browse_internet = c.internet;
        b.host.searching = c.searching;
        b.frame();
        // A second frame without input must neither announce the source nor search again.
        b.frame();
        EXPECT_EQ(
            b.host.calls_to("set_browser_source"),
            std::vector<std::string>{c.internet ? "set_browser_source 1" : "set_browser_source 0"});
        EXPECT_EQ(b.count("refresh_servers"), 1u);
        EXPECT_TRUE(b.drawn(c.message));
        EXPECT_TRUE(b.drawn(c.heading));
        EXPECT_FALSE(b.drawn(kNoMasterSecond));
        EXPECT_EQ(b.drawn("Searching..."), c.searching);
        EXPECT_EQ(b.drawn("Master servers: master.example.org"), c.internet);
        // Compares two truths: the button is grey exactly when a search runs.
        EXPECT_EQ(b.colour_of("Refresh") == kGrey, c.searching);
        // Refresh starts another search only while none runs.
        b.click_at(kRefresh);
        // The first visit made one search by itself. With none running the click adds the second;
        // during a search the count stays at 1.
        EXPECT_EQ(b.count("refresh_servers"), c.searching ? 1u : 2u);
    }
}

TEST(OnlineBrowser, TheMastersButtonNamesTheFirstEntryAndOpensTheDialogWithAll) {
    struct Case {
        const char* list;
        const char* text;
        std::vector<std::string> rows;
    };
    // Entries are split at commas and trimmed, and blank ones are dropped: " a , , b , c" leaves
    // a, b and c, so the button names a and counts 2 more. A list with no entry left still opens
    // the dialog with one empty row.
    const Case cases[] = {
        {" a , , b , c", "Master servers: a (+2)", {"a", "b", "c"}},
        {"solo.example:28100", "Master servers: solo.example:28100", {"solo.example:28100"}},
        {" , ", "Master servers: none", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Browser b;
        b.host.master_list = c.list;
        b.frame();
        EXPECT_TRUE(b.drawn(c.text));
        b.click_at(kMasters);
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(b.state.master_dialog);
        EXPECT_EQ(*b.state.master_dialog, (MasterServersDialog{c.rows, 0, false}));
        // The dialog is drawn from the next frame on.
        b.frame();
        EXPECT_FALSE(b.overlay.texts("Master servers").empty());
    }
}

TEST(OnlineBrowser, EnterInTheAddressFieldJoinsTheTrimmedAddressWithTheTeam) {
    Browser b;
    // A selected server in a mode without teams does not change the team
    // the address join asks for.
    b.host.servers = {server("IP:192.0.2.1:28100")};
    // Joining the row itself would ask for Auto, as its mode has no teams. Green in the result
    // shows that the address join takes the team from the state.
    b.state.join_team = TeamChoice::Green;
    b.click_at(kField);
    EXPECT_EQ(b.state.browser_focus, OnlineField::Address);
    // Typing alone gives no action; the text only collects in the field.
    EXPECT_FALSE(b.type("  game.example.org:28100 "));
    b.menu.key(MenuKey::Enter);
    const std::optional<Join> join = join_of(b.frame());
    ASSERT_TRUE(join);
    // The blanks around the address are trimmed for the join only, while the field keeps them as
    // typed. The empty second value is the password.
    EXPECT_EQ(*join, (Join{"game.example.org:28100", "", TeamChoice::Green}));
    // A join by Enter gives up the focus, unlike Enter on a blank address, which keeps it.
    EXPECT_EQ(b.state.browser_focus, OnlineField::None);
    EXPECT_EQ(b.state.address_text, "  game.example.org:28100 ");
    // The Join beside the field does the same.
    EXPECT_EQ(join_of(b.click_at(kJoinAddress)), join);
}

TEST(OnlineBrowser, ABlankAddressFindsAndJoinsNothing) {
    Browser b;
    b.host.servers = {server("IP:192.0.2.1:28100")};
    b.click_at(kField);
    // Three blanks trim to nothing, so there is no address to join or find.
    b.type("   ");
    // Enter in the field belongs to the field, even with a server selected.
    EXPECT_FALSE(b.keys({MenuKey::Enter}));
    EXPECT_EQ(b.state.browser_focus, OnlineField::Address);
    // The buttons beside the field follow the same rule as Enter: no join, and no find request to
    // the host.
    EXPECT_FALSE(b.click_at(kJoinAddress));
    b.click_at(kFind);
    EXPECT_EQ(b.count("find_server"), 0u);
}

TEST(OnlineBrowser, JoiningTheSelectedServerAsksForTheTeamOnlyInTeamModes) {
    struct Case {
        const char* mode;
        TeamChoice team;
    };
    // A mode counts as a team mode when it begins with "team" in any letter case. "teamplay"
    // qualifies; " Team Scrum" does not, because of its leading blank, and is joined with Auto.
    const Case cases[] = {
        {"Team Battlemode", TeamChoice::Blue}, {"TEAM scrum", TeamChoice::Blue},
        {"teamplay", TeamChoice::Blue},        {"Battlemode", TeamChoice::Auto},
        {" Team Scrum", TeamChoice::Auto},     {"Scrum", TeamChoice::Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Browser b;
        b.host.servers = {server("IP:192.0.2.1:28100", c.mode)};
        // Blue is chosen in every case, so an Auto in the result can only come from the mode.
        b.state.join_team = TeamChoice::Blue;
        // Drawing the list selects its first server, which is why the Join button and Enter work
        // below without a click on a row.
        b.frame();
        EXPECT_EQ(b.drawn("Team"), c.team != TeamChoice::Auto);
        EXPECT_EQ(b.drawn("Green"), c.team != TeamChoice::Auto);
        const Join expected{"IP:192.0.2.1:28100", "", c.team};
        // The Join button, Enter without a focused field and a double click on the row must all
        // ask for the same join.
        EXPECT_EQ(join_of(b.click_at(kJoin)), expected);
        EXPECT_EQ(join_of(b.keys({MenuKey::Enter})), expected);
        EXPECT_EQ(join_of(b.click_at(row_centre(0), 2)), expected);
    }
}

// The drawn texts that begin with `prefix`, top to bottom.
std::vector<std::string> drawn_starting(const Browser& b, const std::string& prefix) {
    std::vector<test::TextCall> found;
    for (const test::TextCall& call : b.panel.calls_of<test::TextCall>()) {
        const std::string text = call.joined();
        // rfind with position 0 matches at the start only. Equal texts are kept once, so rows must
        // have different names to be counted apart.
        if (text.rfind(prefix, 0) == 0 &&
            std::none_of(found.begin(), found.end(), [&](const test::TextCall& seen) {
                return seen.joined() == text;  // a shadow's twin
            })) {
            found.push_back(call);
        }
    }
    // The order of the paint calls need not be the order on the screen, so the texts are sorted by
    // height.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.origin.y < b.origin.y; });
    std::vector<std::string> out;
    for (const test::TextCall& call : found) {
        // Cuts a text of several lines after the first. Without a line break find gives npos, and
        // substr keeps the whole text.
        out.push_back(call.joined().substr(0, call.joined().find('\n')));
    }
    return out;
}

TEST(OnlineBrowser, TheRowsAreReadAgainOnlyWhenTheirVersionMovesOrTheOrderChanges) {
    Browser b;
    ServerRow bravo = server("IP:192.0.2.2:28100");
    bravo.name = "Srv Bravo";
    ServerRow alpha = server("IP:192.0.2.1:28100");
    alpha.name = "Srv Alpha";
    ServerRow charlie = server("IP:192.0.2.3:28100");
    charlie.name = "Srv Charlie";
    // Given in the wrong order, so that the sorting shows. Names and addresses sort alike here,
    // and the expected order holds by either.
    b.host.servers = {bravo, alpha};
    // The number itself has no meaning to the test; only a change from it matters.
    b.host.servers_version = 7;
    b.frame();
    EXPECT_EQ(b.count("server_rows"), 1u);
    EXPECT_EQ(drawn_starting(b, "Srv "), (std::vector<std::string>{"Srv Alpha", "Srv Bravo"}));

    // The same version: the kept rows are drawn, the host is not asked.
    b.host.servers.push_back(charlie);
    b.frame();
    EXPECT_EQ(b.count("server_rows"), 1u);
    EXPECT_EQ(drawn_starting(b, "Srv "), (std::vector<std::string>{"Srv Alpha", "Srv Bravo"}));

    // Only now does the row added above appear, through a second read.
    b.host.servers_version = 8;
    b.frame();
    EXPECT_EQ(b.count("server_rows"), 2u);
    EXPECT_EQ(drawn_starting(b, "Srv "),
              (std::vector<std::string>{"Srv Alpha", "Srv Bravo", "Srv Charlie"}));

    // A new order sorts again, from the host's rows.
    b.state.sort_ascending = false;
    b.frame();
    EXPECT_EQ(b.count("server_rows"), 3u);
    EXPECT_EQ(drawn_starting(b, "Srv "),
              (std::vector<std::string>{"Srv Charlie", "Srv Bravo", "Srv Alpha"}));
    b.frame();
    EXPECT_EQ(b.count("server_rows"), 3u);

    // A host that cannot tell is asked every frame.
    b.host.servers_version.reset();
    b.host.servers = {alpha};
    b.frame();
    b.frame();
    // Three reads from before plus one for each of the two frames.
    EXPECT_EQ(b.count("server_rows"), 5u);
    EXPECT_EQ(drawn_starting(b, "Srv "), std::vector<std::string>{"Srv Alpha"});
}

TEST(OnlineBrowser, TheTeamChoiceChangesTheTeamOfTheJoin) {
    Browser b;
    b.host.servers = {server("IP:192.0.2.1:28100", "Team Scrum")};
    b.frame();
    // Found by its drawn label, so a frame must have been drawn before.
    b.click_at(MenuFrameRig::centre_of(b.panel, "Green"));
    EXPECT_EQ(b.state.join_team, TeamChoice::Green);
    EXPECT_EQ(join_of(b.click_at(kJoin)), (Join{"IP:192.0.2.1:28100", "", TeamChoice::Green}));
}

TEST(OnlineBrowser, APasswordServerOpensThePromptAndAnotherVersionCannotBeJoined) {
    Browser b;
    ServerRow locked = server("IP:192.0.2.1:28100");
    locked.needs_password = true;
    ServerRow old = server("IP:192.0.2.2:28100");
    old.compatible = false;
    b.host.servers = {locked, old};
    b.frame();
    // The locked server is the selected first row. Joining it gives no action and opens a prompt
    // that holds its address and an empty password.
    EXPECT_FALSE(b.click_at(kJoin));
    EXPECT_EQ(b.state.password_prompt, (PendingJoin{"IP:192.0.2.1:28100", ""}));
    // Closed by hand, as an open prompt would take the clicks meant for the list.
    b.state.password_prompt.reset();

    b.click_at(row_centre(1));
    EXPECT_EQ(b.state.selected_server, "IP:192.0.2.2:28100");
    // The incompatible server can be selected, but double click, Enter and the Join button all
    // refuse it, and no prompt opens either.
    EXPECT_FALSE(b.click_at(row_centre(1), 2));
    EXPECT_FALSE(b.keys({MenuKey::Enter}));
    EXPECT_FALSE(b.click_at(kJoin));
    EXPECT_FALSE(b.state.password_prompt);
}

TEST(OnlineBrowser, TheEnterThatOpensThePasswordPromptDoesNotAnswerIt) {
    Browser b;
    ServerRow locked = server("IP:192.0.2.1:28100");
    locked.needs_password = true;
    b.host.servers = {locked};
    b.frame();
    // The browser opens the prompt while it handles this Enter. If the prompt saw the same key, it
    // would answer at once with an empty password and yield a join.
    EXPECT_FALSE(b.keys({MenuKey::Enter}));
    EXPECT_EQ(b.state.password_prompt, (PendingJoin{"IP:192.0.2.1:28100", ""}));
    // Nor does the Enter of the frame a notice comes in.
    b.state.password_prompt.reset();
    // With no servers left, the next prompt can only come from the notice.
    b.host.servers.clear();
    b.host.online_notice = "IP:192.0.2.7:28100";
    EXPECT_FALSE(b.keys({MenuKey::Enter}));
    EXPECT_EQ(b.state.password_prompt, (PendingJoin{"IP:192.0.2.7:28100", ""}));
    // The prompt has to be on the screen before it takes text; the Enter after that answers it.
    b.frame();
    EXPECT_FALSE(b.overlay.texts("Password").empty());
    b.type("pw");
    EXPECT_EQ(join_of(b.keys({MenuKey::Enter})),
              (Join{"IP:192.0.2.7:28100", "pw", TeamChoice::Auto}));
}

TEST(OnlineBrowser, EscapeLeavesTheAddressFieldAndTheNextOneTheScreen) {
    // Tab gives up the focus just as Escape does. The Escape that follows then closes the screen.
    for (const MenuKey key : {MenuKey::Escape, MenuKey::Tab}) {
        SCOPED_TRACE(key == MenuKey::Escape ? "Escape" : "Tab");
        Browser b;
        b.click_at(kField);
        ASSERT_EQ(b.state.browser_focus, OnlineField::Address);
        b.keys({key});
        EXPECT_EQ(b.state.browser_focus, OnlineField::None);
        // The first key was used up by the field; had it reached the screen too, only the main
        // menu would be left.
        EXPECT_EQ(b.state.screen_stack, (Stack{Screen::MainMenu, Screen::Online}));
        b.keys({MenuKey::Escape});
        EXPECT_EQ(b.state.screen_stack, Stack{Screen::MainMenu});
    }
}

TEST(OnlineBrowser, AnOnlineNoticeOpensThePasswordPromptOnEitherTab) {
    for (const OnlineTab tab : {OnlineTab::Join, OnlineTab::Host}) {
        SCOPED_TRACE(static_cast<int>(tab));
        Browser b;
        b.state.online_tab = tab;
        // An open prompt for another server is replaced by the notice, and the password typed for
        // it is dropped.
        b.state.password_prompt = PendingJoin{"IP:192.0.2.9:28100", "old"};
        b.host.online_notice = "IP:192.0.2.1:28100";
        b.frame();
        EXPECT_EQ(b.state.password_prompt, (PendingJoin{"IP:192.0.2.1:28100", ""}));
        EXPECT_FALSE(b.overlay.texts("Password").empty());
    }
}

TEST(OnlineBrowser, NothingIsJoinedUnderADialog) {
    struct Case {
        const char* name;
        bool masters;
        bool engine_message;
    };
    const Case cases[] = {{"master servers", true, false}, {"engine message", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        ServerRow locked = server("IP:192.0.2.1:28100");
        locked.needs_password = true;
        // The list's first row, selected, needs a password.
        b.host.servers = {server("IP:192.0.2.2:28100"), locked};
        // Draws once before the dialog opens, so the first server is already selected.
        b.frame();
        if (c.masters) {
            b.state.master_dialog = MasterServersDialog{{"master.example.org"}, 0, false};
        }
        if (c.engine_message) {
            b.host.dialog = PendingDialog{"Disconnected.", false};
        }
        // Sorted, the locked server is row 0. Without a dialog the first double click would open
        // the password prompt and the second would join, so both outcomes are tried.
        EXPECT_FALSE(b.click_at(row_centre(0), 2));
        EXPECT_FALSE(b.click_at(row_centre(1), 2));
        EXPECT_FALSE(b.state.password_prompt);
        // Enter goes to the dialog, which closes; the browser answers
        // nothing in that frame.
        EXPECT_FALSE(b.keys({MenuKey::Enter}));
        // Still the first row: the clicks on the other one did not even select it.
        EXPECT_EQ(b.state.selected_server, "IP:192.0.2.1:28100");
    }
}

TEST(OnlineBrowser, ACoveredBrowserAnswersNothingAndTakesNoTypedText) {
    test::MenuHarness menu;
    test::RecordingMenuHost host;
    host.master_list = "master.example.org";
    host.servers = {server("IP:192.0.2.1:28100")};
    MenuState state = new_menu_state(Screen::Online);
    // Focus, address and Enter are all there for a join, so only the cover can stop it.
    state.browser_focus = OnlineField::Address;
    state.address_text = "game.example.org";
    menu.covered = true;
    menu.type("x");
    menu.key(MenuKey::Enter);
    std::optional<MenuAction> action;
    menu.frame([&](MenuCanvas& c) {
        action = server_browser(c, state, host, {56.0f, 184.0f, 1224.0f, 610.0f});
    });
    EXPECT_FALSE(action);
    EXPECT_EQ(state.address_text, "game.example.org");
    // The key stays unclaimed for whatever lies above the browser.
    EXPECT_FALSE(state.key_taken);
}

TEST(OnlineBrowser, SwitchingTheSourceDropsTheSelectionAndSearchesUnlessNoMasterIsSet) {
    struct Case {
        const char* name;
        bool from_internet;
        const char* list;
        const char* announced;
        std::size_t searches;
    };
    // The local network needs no master server, so switching to it searches in both cases.
    // Switching to the internet without one announces the source but searches nothing.
    const Case cases[] = {
        {"to the LAN", true, "master.example.org", "set_browser_source 0", 1},
        {"to the LAN without masters", true, "", "set_browser_source 0", 1},
        {"to the internet", false, "master.example.org", "set_browser_source 1", 1},
        {"to the internet without masters", false, " ", "set_browser_source 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        b.host.master_list = c.list;
        b.state.browse_internet = c.from_internet;
        // Marks the first visit as done, so the counts below belong to the click alone.
        b.state.browser_started = true;
        b.host.servers = {server("IP:192.0.2.1:28100"), server("IP:192.0.2.2:28100")};
        // The second row, so that falling back to the first one is visible.
        b.state.selected_server = "IP:192.0.2.2:28100";
        b.frame();
        b.click_at(c.from_internet ? kLan : kInternet);
        EXPECT_EQ(b.state.browse_internet, !c.from_internet);
        EXPECT_EQ(b.host.calls_to("set_browser_source"), std::vector<std::string>{c.announced});
        EXPECT_EQ(b.count("refresh_servers"), c.searches);
        // The old selection is gone: the list's first server is selected
        // again.
        EXPECT_EQ(b.state.selected_server, "IP:192.0.2.1:28100");
        // The chosen source again changes nothing.
        b.click_at(c.from_internet ? kLan : kInternet);
        EXPECT_EQ(b.count("set_browser_source"), 1u);
    }
}

TEST(OnlineBrowser, ARecentAddressFillsTheFieldAndFocusesIt) {
    Browser b;
    b.host.recent = {"IP:192.0.2.5:28100", "old.example.org", "older.example.org"};
    b.frame();
    EXPECT_TRUE(b.drawn("old.example.org"));
    // Three addresses are known, but only two have a place beside the field.
    EXPECT_FALSE(b.drawn("older.example.org"));
    b.click_at(kRecentSecond);
    EXPECT_EQ(b.state.address_text, "old.example.org");
    b.click_at(kRecentFirst);
    EXPECT_EQ(b.state.address_text, "IP:192.0.2.5:28100");
    EXPECT_EQ(b.state.browser_focus, OnlineField::Address);
    // Typing goes on from it, and Find is enabled.
    b.type("1");
    b.click_at(kFind);
    EXPECT_EQ(b.host.calls_to("find_server"),
              std::vector<std::string>{"find_server IP:192.0.2.5:281001"});
    // The click on Find was a click outside the field.
    EXPECT_EQ(b.state.browser_focus, OnlineField::None);
    // Choosing a recent address replaces the whole text, including the digit typed before.
    b.click_at(kRecentFirst);
    EXPECT_EQ(join_of(b.keys({MenuKey::Enter})),
              (Join{"IP:192.0.2.5:28100", "", TeamChoice::Auto}));
}

TEST(OnlineBrowser, AClickElsewhereTakesTheFocusFromTheField) {
    Browser b;
    b.click_at(kField);
    // A second click inside the field keeps the focus; it does not toggle it.
    b.click_at(kField);
    EXPECT_EQ(b.state.browser_focus, OnlineField::Address);
    b.click_at(kNowhere);
    EXPECT_EQ(b.state.browser_focus, OnlineField::None);
    // Without focus the typed text is dropped and does not reach the field.
    b.type("x");
    EXPECT_EQ(b.state.address_text, "");
}

TEST(OnlineBrowser, AFindThatCannotBeSentSaysSoUntilTheNextSearch) {
    Browser b;
    // The host reports that the request could not be sent.
    b.host.find_result = false;
    b.click_at(kField);
    b.type(" nowhere.example ");
    b.click_at(kFind);
    EXPECT_EQ(b.host.calls_to("find_server"),
              std::vector<std::string>{"find_server nowhere.example"});
    // The search state is painted before the address row: the failure
    // shows from the next frame on.
    b.frame();
    const std::vector<TextCall> shown = b.panel.texts("Cannot find nowhere.example");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour(), kRed);
    // The message ends at x 832 whatever its length, and its middle lies at the height of the
    // source buttons, y 200.
    EXPECT_NEAR(shown[0].origin.x + shown[0].text.width, 832.0f, 1.0f);
    EXPECT_NEAR(shown[0].origin.y + shown[0].text.height / 2.0f, 200.0f, 2.0f);
    // Starting a new search clears the failure.
    b.click_at(kRefresh);
    b.frame();
    EXPECT_FALSE(b.drawn("Cannot find nowhere.example"));

    // A Find that is sent shows nothing.
    b.host.find_result = true;
    // The address is still in the field although the focus is gone, so Find can send it again.
    b.click_at(kFind);
    b.frame();
    EXPECT_EQ(b.count("find_server"), 2u);
    EXPECT_FALSE(b.drawn("Cannot find nowhere.example"));
}

}  // namespace
}  // namespace kr::menu
