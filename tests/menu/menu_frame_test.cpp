/*
 * Runs whole menu frames against a recording host and recording painters and checks what comes
 * out: the screen stack, the returned action, the host's calls and the texts drawn. A test sets
 * the state, host and input of its rig, calls frame() and then looks at the panel, with the screen
 * and its bar, or at the overlay, with the dialogs. To isolate the frame's own part, a test puts a
 * function of its own into the rig's screen table. Clicks need an earlier frame, because their
 * target is found among the texts it drew. One test renders on a headless device and reads pixels
 * instead.
 */
#include "menu/menu_frame.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/buttons.h"
#include "menu/focus_cycle.h"
#include "menu/frame_dialogs.h"
#include "menu_frame_rig.h"
#include "render/device_setup.h"
#include "support/headless_gpu.h"
#include "support/rgba_pixels.h"

namespace kr::menu {
namespace {

using test::MenuFrameRig;
using test::MenuHarness;
using Stack = std::vector<Screen>;

// The bar shows by colour which tab is lit: this one marks the selected tab, the next the others.
constexpr Rgba kSelectedCaption = opaque(0xF3EACD);
constexpr Rgba kCaption = opaque(0xB4AA8A);

// The screen table is indexed by the enum's value.
std::size_t at(Screen s) {
    return static_cast<std::size_t>(s);
}

// A screen that draws its name, so a test sees whether it was drawn.
ScreenFunction marker(std::string name) {
    // The name is captured by value because the function lives on in the screen table after marker
    // has returned.
    return [name](MenuCanvas& c, MenuState&, MenuHost&) -> std::optional<MenuAction> {
        field_label(c, c.canvas.x0 + 600.0f, c.canvas.y0 + 400.0f, name, 20.0f, opaque(0xFFFFFF),
                    kLeftTop);
        return std::nullopt;
    };
}

TEST(MenuFrame, TheFirstFrameOfAContextOnlyInstallsTheFonts) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* bare = ImGui::CreateContext();
    // CreateContext leaves its context current when there was none before, so the former one, null
    // included, is set back. The new context then reaches the frame through MenuUi alone.
    ImGui::SetCurrentContext(previous);
    ASSERT_FALSE(render::theme_installed(bare));
    {
        // The block ends the MenuUi before the context it was given is destroyed.
        MenuFrameRig rig;
        MenuUi ui(bare);
        // The rig's frame() would use the rig's own MenuUi, so menu_frame is called directly with
        // the one on the bare context.
        const std::optional<MenuAction> action =
            menu_frame(rig.state, ui, rig.host, rig.menu.input, rig.window, rig.hooks, rig.screens);
        EXPECT_FALSE(action);
        EXPECT_TRUE(render::theme_installed(bare));
        // A delay of 0 asks for another frame at once. Apart from that and the theme this frame
        // leaves no trace: no action, no drawing, no host call and the same stack.
        EXPECT_EQ(ui.repaint_after(), std::optional<double>(0.0));
        EXPECT_TRUE(rig.panel.calls.empty());
        EXPECT_TRUE(rig.overlay.calls.empty());
        EXPECT_TRUE(rig.host.calls.empty());
        EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
    }
    ImGui::DestroyContext(bare);
}

TEST(MenuFrame, EscapeByTheScreenOnTop) {
    struct Case {
        const char* name;
        Stack stack;
        bool player;
        Stack after;
        std::optional<MenuAction> action;
    };
    // What Escape does depends on the top screen and, for PlayerSelect, on whether the host has a
    // player: with one it leads to the main menu, without one it asks to quit. TutorialPrompt goes
    // past the PlayerSelect under it. Solo is popped, while Credits, alone on its stack, is
    // replaced by the main menu, so the stack is not left empty.
    const Case cases[] = {
        {"main menu asks to quit",
         {Screen::MainMenu},
         true,
         {Screen::MainMenu, Screen::QuitConfirm},
         std::nullopt},
        {"the quit confirmation ignores it",
         {Screen::MainMenu, Screen::QuitConfirm},
         true,
         {Screen::MainMenu, Screen::QuitConfirm},
         std::nullopt},
        {"no player: asks to quit",
         {Screen::PlayerSelect},
         false,
         {Screen::PlayerSelect, Screen::QuitConfirm},
         std::nullopt},
        {"a player: back to the main menu",
         {Screen::PlayerSelect},
         true,
         {Screen::MainMenu},
         std::nullopt},
        {"pause resumes", {Screen::Pause}, true, {Screen::Pause}, Resume{}},
        {"vote map resumes", {Screen::VoteMap}, true, {Screen::VoteMap}, Resume{}},
        // The frame leaves it to the Loading screen, which gives up the load.
        {"loading reads it itself", {Screen::Loading}, true, {Screen::Loading}, LeaveGame{}},
        {"results ignore it", {Screen::Results}, true, {Screen::Results}, std::nullopt},
        {"tutorial prompt",
         {Screen::PlayerSelect, Screen::TutorialPrompt},
         true,
         {Screen::MainMenu},
         std::nullopt},
        {"others pop", {Screen::MainMenu, Screen::Solo}, true, {Screen::MainMenu}, std::nullopt},
        {"or reset", {Screen::Credits}, true, {Screen::MainMenu}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFrameRig rig;
        rig.state.screen_stack = c.stack;
        if (!c.player) {
            // The rig comes with a player, so a row that wants none has to take it away.
            rig.host.player.reset();
        }
        rig.menu.key(MenuKey::Escape);
        const std::optional<MenuAction> action = rig.frame();
        EXPECT_EQ(rig.state.screen_stack, c.after);
        EXPECT_EQ(action, c.action);
    }
}

// The frame must notice that the screen itself changed the stack. Otherwise Escape would act on
// the new top as well: in the second half Solo pops itself, and the main menu now on top would
// answer the same key with QuitConfirm.
TEST(MenuFrame, EscapeDoesNothingMoreInAFrameThatChangedTheStack) {
    MenuFrameRig rig;
    rig.screens.screens[at(Screen::MainMenu)] = [](MenuCanvas&, MenuState& s,
                                                   MenuHost&) -> std::optional<MenuAction> {
        push_screen(s, Screen::Solo);
        return std::nullopt;
    };
    rig.screens.screens[at(Screen::Solo)] = [](MenuCanvas&, MenuState& s,
                                               MenuHost&) -> std::optional<MenuAction> {
        pop_screen(s);
        return std::nullopt;
    };
    rig.menu.key(MenuKey::Escape);
    rig.frame();
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu, Screen::Solo}));
    rig.menu.key(MenuKey::Escape);
    rig.frame();
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});

    // A text entry that took the key keeps it from the frame once.
    rig.screens.screens[at(Screen::MainMenu)] = [](MenuCanvas&, MenuState& s,
                                                   MenuHost&) -> std::optional<MenuAction> {
        // With key_taken a screen says that it has used the key. The frame clears the flag again,
        // so it covers one frame and does not swallow a later Escape.
        s.key_taken = true;
        return std::nullopt;
    };
    rig.menu.key(MenuKey::Escape);
    rig.frame();
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
    EXPECT_FALSE(rig.state.key_taken);
}

TEST(MenuFrame, TabsKeepTheirOwnScreensAndStartOthersFromTheMainMenu) {
    struct Case {
        Stack stack;
        const char* tab;
        Stack after;
    };
    // Play counts Solo, HighScores, CustomGame and Online as its own and leaves their stacks
    // alone; Help does so with Credits. A tab clicked from a screen that is not its own rebuilds
    // the stack from the main menu, so Options on Credits gives MainMenu and Settings, with no
    // Credits between them.
    const Case cases[] = {
        {{Screen::MainMenu, Screen::Solo}, "Play", {Screen::MainMenu, Screen::Solo}},
        {{Screen::MainMenu, Screen::HighScores}, "Play", {Screen::MainMenu, Screen::HighScores}},
        {{Screen::MainMenu, Screen::CustomGame}, "Play", {Screen::MainMenu, Screen::CustomGame}},
        {{Screen::MainMenu, Screen::Online}, "Play", {Screen::MainMenu, Screen::Online}},
        {{Screen::MainMenu, Screen::Settings}, "Play", {Screen::MainMenu}},
        {{Screen::MainMenu, Screen::Credits}, "Help", {Screen::MainMenu, Screen::Credits}},
        {{Screen::MainMenu, Screen::Credits}, "Options", {Screen::MainMenu, Screen::Settings}},
        {{Screen::MainMenu}, "Garage", {Screen::MainMenu, Screen::Garage}},
        {{Screen::MainMenu}, "Players", {Screen::MainMenu, Screen::PlayerSelect}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        MenuFrameRig rig;
        rig.state.screen_stack = c.stack;
        // Needed before the click: centre_of finds the caption among the texts of the last frame.
        rig.frame();
        const Point tab = MenuFrameRig::centre_of(rig.panel, c.tab);
        rig.click_at(tab);
        EXPECT_EQ(rig.state.screen_stack, c.after);
    }
}

// The bar's Quit does not return the Quit action; it opens the same confirmation as Escape on the
// main menu.
TEST(MenuFrame, QuitOnTheBarPushesTheConfirmation) {
    MenuFrameRig rig;
    rig.frame();
    rig.click_at(MenuFrameRig::centre_of(rig.panel, "Quit"));
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu, Screen::QuitConfirm}));
}

TEST(MenuFrame, TheQuitConfirmationAloneLightsPlayOverNothing) {
    MenuFrameRig rig;
    rig.screens.screens[at(Screen::MainMenu)] = marker("main menu");
    // The confirmation has no screen under it here, so none is drawn, and the bar falls back to
    // lighting Play.
    rig.state.screen_stack = {Screen::QuitConfirm};
    rig.frame();
    ASSERT_EQ(rig.panel.texts("Play").size(), 1u);
    EXPECT_EQ(rig.panel.texts("Play")[0].colour(), kSelectedCaption);
    EXPECT_EQ(rig.panel.texts("Garage")[0].colour(), kCaption);
    EXPECT_TRUE(rig.panel.texts("main menu").empty());
    EXPECT_EQ(rig.overlay.texts("Quit Korvel?").size(), 1u);

    // With the main menu under it, the main menu is drawn, covered, and
    // whatever it does to the stack is undone.
    bool covered = false;
    rig.screens.screens[at(Screen::MainMenu)] = [&](MenuCanvas& c, MenuState& s,
                                                    MenuHost&) -> std::optional<MenuAction> {
        covered = c.covered;
        field_label(c, 600.0f, 400.0f, "main menu", 20.0f, opaque(0xFFFFFF), kLeftTop);
        // The covered screen tries both ways to act, a new stack and an action. Neither may get
        // through while the confirmation is up.
        reset_screen_stack(s, Screen::Credits);
        return StartSolo{};
    };
    rig.state.screen_stack = {Screen::MainMenu, Screen::QuitConfirm};
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.panel.texts("main menu").size(), 1u);
    EXPECT_TRUE(covered);
    EXPECT_EQ(rig.state.screen_stack, (Stack{Screen::MainMenu, Screen::QuitConfirm}));
    EXPECT_EQ(rig.panel.texts("Play")[0].colour(), kSelectedCaption);
}

TEST(MenuFrame, TheKeysAnswerTheEnginesDialog) {
    struct Case {
        const char* name;
        bool question;
        std::optional<MenuKey> key;
        std::vector<std::uint8_t> answers;
    };
    // The host is told 1 for yes and 0 for no. A message offers nothing to refuse, so Escape
    // answers 1 there too and the dialog is taken note of either way.
    const Case cases[] = {
        {"Enter says yes", true, MenuKey::Enter, {1}},
        {"Escape says no", true, MenuKey::Escape, {0}},
        {"Enter takes a message", false, MenuKey::Enter, {1}},
        {"so does Escape", false, MenuKey::Escape, {1}},
        {"no key, no answer", true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFrameRig rig;
        rig.host.dialog = PendingDialog{"Leave the game?", c.question};
        if (c.key) {
            rig.menu.key(*c.key);
        }
        // The answer goes to the host, so the frame itself returns no action.
        EXPECT_FALSE(rig.frame());
        EXPECT_EQ(rig.host.answers, c.answers);
        // The dialog's Escape is not the screen's back key.
        EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
        EXPECT_EQ(rig.overlay.texts(c.question ? "Question" : "Message").size(), 1u);
    }
}

TEST(MenuFrame, AClickOnNoWinsOverEnter) {
    MenuFrameRig rig;
    rig.host.dialog = PendingDialog{"Leave the game?", true};
    // This frame draws the dialog so that No can be found; the next two hover and press it.
    rig.frame();
    const Point no = MenuFrameRig::centre_of(rig.overlay, "No");
    rig.menu.pointer_at(no.x, no.y);
    rig.frame();
    rig.menu.press();
    rig.frame();
    // Release and Enter fall in the same frame. Enter alone would answer 1, but the click decides,
    // and exactly one answer may come out: if both were obeyed, the host would get two for a
    // single dialog.
    rig.menu.release();
    rig.menu.key(MenuKey::Enter);
    rig.frame();
    EXPECT_EQ(rig.host.answers, std::vector<std::uint8_t>{0});
}

TEST(MenuFrame, AMessageLosesItsCarriageReturnsAndKeepsItsLines) {
    MenuFrameRig rig;
    // The \r\n breaks the line once and the tags vanish from the text, so the second line is found
    // as plain words.
    rig.host.dialog = PendingDialog{"Connection lost.\r\nThe server <b>closed</b>.", false};
    rig.frame();
    EXPECT_EQ(rig.overlay.texts("Connection lost.").size(), 1u);
    EXPECT_EQ(rig.overlay.texts("The server closed.").size(), 1u);
    for (const test::TextCall& t : rig.overlay.calls_of<test::TextCall>()) {
        EXPECT_EQ(t.joined().find('\r'), std::string::npos) << t.joined();
    }
}

TEST(MenuFrame, ACoveredScreensActionNeverReachesTheEngine) {
    struct Case {
        const char* name;
        // This is a plain function pointer, so the lambdas in the table must capture nothing; the
        // rig reaches them as their argument.
        void (*open)(MenuFrameRig&);
    };
    const Case cases[] = {
        {"engine dialog",
         [](MenuFrameRig& r) {
             r.host.dialog = PendingDialog{"Hello", false};
         }},
        {"new player", [](MenuFrameRig& r) { r.state.new_player_name = "Bo"; }},
        {"delete player", [](MenuFrameRig& r) { r.state.delete_prompt = "Ada"; }},
        {"password",
         [](MenuFrameRig& r) {
             r.state.password_prompt = PendingJoin{"IP:1.2.3.4:28100", ""};
         }},
        {"master servers",
         [](MenuFrameRig& r) { r.state.master_dialog = MasterServersDialog{{"master"}}; }},
        {"quit confirmation", [](MenuFrameRig& r) { push_screen(r.state, Screen::QuitConfirm); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFrameRig rig;
        bool covered = false;
        rig.screens.screens[at(Screen::MainMenu)] = [&](MenuCanvas& canvas, MenuState&,
                                                        MenuHost&) -> std::optional<MenuAction> {
            covered = canvas.covered;
            return StartSolo{};
        };
        // The uncovered frame comes first as a control. It shows that the action does get out, so
        // its absence in the next frame is due to what was opened in between.
        EXPECT_EQ(rig.frame(), std::optional<MenuAction>(StartSolo{}));
        EXPECT_FALSE(covered);
        c.open(rig);
        EXPECT_FALSE(rig.frame());
        EXPECT_TRUE(covered);
    }
}

TEST(MenuFrame, APromptDrawsUncoveredOnTheOverlayAndAnswersForTheFrame) {
    MenuFrameRig rig;
    rig.state.password_prompt = PendingJoin{"IP:1.2.3.4:28100", ""};
    // Starts as true, so that finding it false also proves that the dialog's function ran.
    bool covered = true;
    rig.screens.password_dialog = [&](MenuCanvas& c, MenuState&,
                                      MenuHost&) -> std::optional<MenuAction> {
        covered = c.covered;
        field_label(c, 600.0f, 300.0f, "Password", 22.0f, opaque(0xFFFFFF), kLeftTop);
        // This action becomes the result of the frame, unlike one from the screen under the
        // prompt.
        return Join{"IP:1.2.3.4:28100", "secret", TeamChoice::Auto};
    };
    // Escape is down as well: were it to reach the main menu behind the prompt, QuitConfirm would
    // be pushed.
    rig.menu.key(MenuKey::Escape);
    EXPECT_EQ(rig.frame(),
              std::optional<MenuAction>(Join{"IP:1.2.3.4:28100", "secret", TeamChoice::Auto}));
    EXPECT_FALSE(covered);
    EXPECT_EQ(rig.overlay.texts("Password").size(), 1u);
    EXPECT_TRUE(rig.panel.texts("Password").empty());
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
}

TEST(MenuFrame, ThePointerEnteringAndPressingAButtonSoundsOverThenDown) {
    MenuFrameRig rig;
    const Rect probe{500.0f, 400.0f, 700.0f, 450.0f};
    rig.screens.screens[at(Screen::MainMenu)] = [&](MenuCanvas& c, MenuState&,
                                                    MenuHost&) -> std::optional<MenuAction> {
        menu_button(c, "probe", probe, "Probe", ButtonFlags{}, 24.0f);
        return std::nullopt;
    };
    rig.frame();
    EXPECT_TRUE(rig.host.sounds.empty());
    // Arrival and press fall in one frame, so both sounds are due together, the one for over
    // first. The queue in the state is empty afterwards because the frame has handed its sounds to
    // the host.
    rig.menu.pointer_at(600.0f, 425.0f);
    rig.menu.press();
    rig.frame();
    EXPECT_EQ(rig.host.sounds,
              (std::vector<UiSound>{UiSound::AudioButtonOver, UiSound::AudioButtonDown}));
    EXPECT_TRUE(rig.state.sound_queue.empty());
    // Staying on it is silent; leaving it and coming back sounds again.
    rig.menu.release();
    rig.frame();
    EXPECT_EQ(rig.host.sounds.size(), 2u);
    // The pointer needs a frame off the button. Moved away and back between two frames, it would
    // look as if it had stayed, and no third sound would come.
    rig.menu.pointer_at(600.0f, 600.0f);
    rig.frame();
    rig.menu.pointer_at(600.0f, 425.0f);
    rig.frame();
    EXPECT_EQ(rig.host.sounds,
              (std::vector<UiSound>{UiSound::AudioButtonOver, UiSound::AudioButtonDown,
                                    UiSound::AudioButtonOver}));
}

TEST(MenuFrame, AWideWindowCentresTheCanvas) {
    // 2560 x 1080 pixels at ppp 1.5 are 1706.667 x 720 points. The canvas is 1280 wide, so
    // (1706.667 - 1280) / 2 = 213.333 is left on either side and its right edge lies at 1493.333.
    MenuFrameRig rig({2560, 1080});
    EXPECT_EQ(rig.window.ppp, 1.5f);
    Rect canvas;
    Rect screen;
    rig.screens.screens[at(Screen::MainMenu)] = [&](MenuCanvas& c, MenuState&,
                                                    MenuHost&) -> std::optional<MenuAction> {
        canvas = c.canvas;
        screen = c.screen;
        return std::nullopt;
    };
    rig.frame();
    // The widths in thirds have no exact float, hence the tolerance; 720 is exact and compared as
    // such.
    EXPECT_NEAR(screen.x1, 1706.667f, 0.001f);
    EXPECT_EQ(screen.y1, 720.0f);
    EXPECT_NEAR(canvas.x0, 213.333f, 0.001f);
    EXPECT_EQ(canvas.y0, 0.0f);
    EXPECT_NEAR(canvas.x1, 1493.333f, 0.001f);
    EXPECT_EQ(canvas.y1, 720.0f);
}

TEST(MenuFrame, TheMainMenuWithItsFirstCardFocusedShowsTheSoloMission) {
    MenuFrameRig rig;
    // The overview names the mission, the mission is the key of the picture, and the picture
    // becomes the backdrop while the focus is on index 0, where a new state starts.
    rig.host.overview.mission = "m07";
    auto picture = std::make_shared<test::RecordedTexture>();
    picture->name = "mission m07";
    picture->width = 1528;
    picture->height = 528;
    rig.host.images = {{image_key::Mission{"m07"}, picture}};
    // The frame's backdrop alone: the main menu asks for the same picture.
    rig.screens.screens[static_cast<std::size_t>(Screen::MainMenu)] = nullptr;
    rig.frame();
    // One request serves the frame, although the picture is drawn many times.
    EXPECT_EQ(rig.host.calls_to("ui_image").size(), 1u);
    std::size_t copies = 0;
    for (const test::ImageCall& image : rig.panel.calls_of<test::ImageCall>()) {
        // The comparison adds 1 or 0, so this counts the image calls that use the picture.
        copies += image.texture == "mission m07";
    }
    EXPECT_EQ(copies, 17u);

    rig.state.focus_index = 1;
    // The host's log runs on from frame to frame, so it is emptied to see the second frame alone.
    // With the focus on another card, neither the overview nor a picture is asked for.
    rig.host.calls.clear();
    rig.frame();
    EXPECT_TRUE(rig.host.calls_to("solo_overview").empty());
    EXPECT_TRUE(rig.host.calls_to("ui_image").empty());
}

TEST(MenuFrame, TutorialScreensWithoutTheirArtTurnIntoTheMainMenu) {
    MenuFrameRig rig;
    // The stack is put right before anything is drawn: in the same frame it becomes the main menu
    // alone, without the PlayerSelect that lay under the tutorial, and the marker does not appear.
    rig.host.tutorial = false;
    rig.screens.screens[at(Screen::Tutorial)] = marker("tutorial");
    rig.state.screen_stack = {Screen::PlayerSelect, Screen::Tutorial};
    rig.frame();
    EXPECT_EQ(rig.state.screen_stack, Stack{Screen::MainMenu});
    EXPECT_TRUE(rig.panel.texts("tutorial").empty());
}

TEST(MenuFrameInAGuiLayer, TheSteelFillsTheWindowUnderTheDimmedConfirmation) {
    KR_HEADLESS_GPU(g);
    constexpr std::uint32_t kWidth = 1280;
    constexpr std::uint32_t kHeight = 720;
    // The clear colour passed below is these bytes divided by 255, so a pixel that nothing was
    // painted on reads back as exactly this value.
    const test::RgbaPixel background{51, 102, 153, 255};
    test::RecordingMenuHost host;
    host.profiles = {{"Ada", "1.0", "3", "1200"}};
    host.player = "Ada";
    MenuState state = new_menu_state(Screen::MainMenu);
    // The order matters: the Garage goes on first and so lies under the confirmation.
    push_screen(state, Screen::Garage);
    push_screen(state, Screen::QuitConfirm);
    const test::GpuMenuFrame frame = test::gpu_menu_frame(
        g, state, host, built_in_screens(), {51 / 255.0, 102 / 255.0, 153 / 255.0, 1.0});
    EXPECT_FALSE(frame.action);
    const std::vector<std::uint8_t>& pixels = frame.pixels;
    std::size_t bare = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // Counts the pixels that still show the clear colour; a single one would mean a gap in
            // what the frame paints.
            bare += test::rgba_pixel_at(pixels, kWidth, static_cast<int>(x), static_cast<int>(y)) ==
                    background;
        }
    }
    EXPECT_EQ(bare, 0u);
    // The dialog's primary Quit, (782, 424) to (922, 474), is the one
    // yellow face: right of the content's edge at 922 lies the panel.
    const test::RgbaPixel quit = test::rgba_pixel_at(pixels, kWidth, 805, 449);
    // Yellow has far more red than blue. The point (805, 449) lies near the button's left end,
    // halfway down; (935, 449) is 13 to the right of its edge and must lack that excess.
    EXPECT_GT(quit.r, quit.b + 60);
    const test::RgbaPixel panel = test::rgba_pixel_at(pixels, kWidth, 935, 449);
    EXPECT_LT(panel.r, panel.b + 30);
    // The Garage was drawn under the dialog: its tanks are listed.
    EXPECT_FALSE(host.calls_to("tank_choices").empty());
}

// ---- The quit confirmation ----

TEST(QuitConfirm, KeysAndClicks) {
    struct Case {
        const char* name;
        Stack stack;
        std::vector<MenuKey> keys;
        bool click_stay;
        bool quits;
        Stack after;
        // The focus expected after the frame: 0 is Quit, 1 is Stay.
        std::uint64_t focus;
    };
    const Stack confirming{Screen::MainMenu, Screen::QuitConfirm};
    // The keys of one frame are taken in order: Down moves the focus to Stay, and Enter then
    // activates it in the same frame. With two entries Up from 0 lands on Stay as well. A pop sets
    // the focus back to 0; in the last row there is nothing to pop to, so stack and focus stay as
    // they are.
    const Case cases[] = {
        {"Enter on a fresh one quits", confirming, {MenuKey::Enter}, false, true, confirming, 0},
        {"Space acts as Enter", confirming, {MenuKey::Space}, false, true, confirming, 0},
        {"Down then Enter stays",
         confirming,
         {MenuKey::ArrowDown, MenuKey::Enter},
         false,
         false,
         {Screen::MainMenu},
         0},
        {"Up wraps to Stay", confirming, {MenuKey::ArrowUp}, false, false, confirming, 1},
        {"Escape does nothing", confirming, {MenuKey::Escape}, false, false, confirming, 0},
        {"Stay clicked with Enter stays",
         confirming,
         {MenuKey::Enter},
         true,
         false,
         {Screen::MainMenu},
         0},
        {"Stay on the only entry does nothing",
         {Screen::QuitConfirm},
         {MenuKey::ArrowDown, MenuKey::Enter},
         false,
         false,
         {Screen::QuitConfirm},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFrameRig rig;
        rig.state.screen_stack = c.stack;
        // Leaving a screen through pop_screen drops the settings being edited, so this value shows
        // afterwards whether a pop took place.
        rig.state.settings_edit = OptionsRecord{};
        if (c.click_stay) {
            rig.frame();
            const Point stay = MenuFrameRig::centre_of(rig.overlay, "Stay");
            rig.menu.pointer_at(stay.x, stay.y);
            rig.frame();
            rig.menu.press();
            EXPECT_FALSE(rig.frame());
            // The release is left for the frame below, where it meets the row's Enter. The focus
            // rule alone would quit there, so the row shows that the click on Stay wins.
            rig.menu.release();
        }
        for (MenuKey key : c.keys) {
            rig.menu.key(key);
        }
        const std::optional<MenuAction> action = rig.frame();
        EXPECT_EQ(action, c.quits ? std::optional<MenuAction>(Quit{}) : std::nullopt);
        EXPECT_EQ(rig.state.screen_stack, c.after);
        EXPECT_EQ(rig.state.focus_index, c.focus);
        // Stay leaves as pop_screen does.
        EXPECT_EQ(rig.state.settings_edit.has_value(), c.after == c.stack);
    }
}

TEST(QuitConfirm, DrawsItsDialogOverTheDimmedWindow) {
    MenuFrameRig rig;
    rig.state.screen_stack = {Screen::MainMenu, Screen::QuitConfirm};
    rig.frame();
    // The dialog's texts must be on the overlay, the layer above the panel that holds the screen
    // and the bar.
    EXPECT_EQ(rig.overlay.texts("Quit Korvel?").size(), 1u);
    EXPECT_EQ(rig.overlay.texts("Your players and scores are saved.").size(), 1u);
    EXPECT_EQ(rig.overlay.texts("Stay").size(), 1u);
    EXPECT_EQ(rig.overlay.texts("Quit").size(), 1u);
    // The only Quit on the panel is the bar's.
    EXPECT_EQ(rig.panel.texts("Quit").size(), 1u);
}

// ---- The focus cycle ----

TEST(KeyboardFocusCycle, MovesWrapsAndClamps) {
    struct Case {
        // The index is unsigned, so Up at 0 has to be wrapped on purpose; plain subtraction would
        // give a huge number.
        std::uint64_t index;
        std::uint64_t count;
        std::vector<MenuKey> keys;
        std::uint64_t after;
        // Enter and Space both set it, provided there is an entry to act on.
        bool activated;
    };
    // Down from 2 of 3 wraps to 0, and Up from 0 to 2. An index past the end is brought back to
    // the last entry even without a key, so 5 of 3 gives 2. With a count of 0 there is nothing to
    // move to or activate: 7 stays 7 and Enter gives false.
    const Case cases[] = {
        {2, 3, {MenuKey::ArrowDown}, 0, false},
        {0, 3, {MenuKey::ArrowUp}, 2, false},
        {1, 3, {MenuKey::ArrowDown, MenuKey::ArrowUp}, 1, false},
        {5, 3, {}, 2, false},
        {1, 3, {MenuKey::Enter}, 1, true},
        {0, 2, {MenuKey::ArrowDown, MenuKey::Space}, 1, true},
        {7, 0, {MenuKey::ArrowDown, MenuKey::Enter}, 7, false},
        // Left and right are no focus keys.
        {0, 3, {MenuKey::ArrowRight, MenuKey::ArrowLeft}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
        MenuHarness menu;
        for (MenuKey key : c.keys) {
            menu.key(key);
        }
        std::uint64_t index = c.index;
        bool activated = false;
        // The index is passed by reference and changed in place; the return value tells only
        // whether the focused entry was activated.
        menu.frame(
            [&](MenuCanvas& canvas) { activated = keyboard_focus_cycle(canvas, index, c.count); });
        EXPECT_EQ(index, c.after);
        EXPECT_EQ(activated, c.activated);
    }
}

}  // namespace
}  // namespace kr::menu
