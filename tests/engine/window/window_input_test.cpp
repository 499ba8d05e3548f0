/*
 * Feeds made-up window events to a whole engine and checks where each one ends up: the game's
 * bindings, the chat line, the menu's toolkit, the viewer's camera or the surface. The fixture
 * joins a client to its own server, puts it on the play screen and gives the engine a fake window
 * that records what is asked of it. Most tests push events through the engine's entry point and
 * read the resulting move state, queued commands, log lines or window calls. What takes the input
 * depends on shared engine state such as the focus, the open dialogs and the two menu callbacks,
 * so the order of events within a test matters.
 */
#include <SDL2/SDL_scancode.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/local_link.h"
#include "engine/window/engine.h"
#include "engine/window/gui_input.h"
#include "engine/window/gui_input_adapter.h"
#include "engine/window/input_routing.h"
#include "engine/window/key_names.h"
#include "engine/window/window_events.h"
#include "gameplay/action_maps.h"
#include "gameplay/binds_load.h"
#include "gameplay/messages.h"
#include "platform/decimal_text.h"
#include "platform/overload.h"
#include "render/gpu/surface.h"
#include "render/gpu_choice.h"
#include "shell/vars.h"
#include "support/fake_window.h"
#include "support/headless_gpu.h"
#include "support/host_dialogs.h"
#include "support/local_client_host.h"
#include "support/recording_audio.h"

namespace kr::engine {
namespace {

using gameplay::BindAction;
using gameplay::ClientCommand;
using gameplay::Device;

// A client joined to its own server through the local link, after the boot,
// come to the play screen from the loading screen with the default bindings,
// in an 800 x 600 window; the test map on top binds the mouse's axes and
// middle button to actions that keep their value text, so a test reads what
// reached the game.
class WindowInput : public ::testing::Test {
protected:
    // The client has to be joined and the bindings loaded before the play screen is shown, and the
    // window and surface come last. Failures are reported with EXPECT, since a constructor cannot
    // return early through an ASSERT.
    WindowInput() {
        engine.host = std::make_unique<HostContext>();
        HostContext& host = *engine.host;
        test::join_local_client(host);
        gameplay::create_action_map(host.console.action_maps, "GlobalActionMap");
        const gameplay::KeyBindsLoadReport report = gameplay::load_key_binds(
            host.console.action_maps, {KR_BUILTIN_DIR, nullptr, std::nullopt}, {false, "linux"});
        EXPECT_TRUE(report.error_lines.empty() && report.notices.empty());
        host.console.booted = true;
        test::set_dialog_content(host, LegacyGui::loadingGui);
        test::set_dialog_content(host, LegacyGui::PlayGui);
        // Mouse left and right land in `move_left`, up and down in `move_right`, the wheel in
        // `move_forward` and the middle button in `move_backward`. The tests read those fields,
        // whatever their names say about driving.
        for (const auto& [key, action] :
             {std::pair{"xaxis", BindAction::MoveLeft}, std::pair{"yaxis", BindAction::MoveRight},
              std::pair{"zaxis", BindAction::MoveForward},
              std::pair{"button2", BindAction::MoveBackward}}) {
            gameplay::bind_in_action_map(host.console.action_maps, "TestMap",
                                         {Device::Mouse, key, false, action});
        }
        // Activated after the default maps were loaded, so its mouse bindings win over theirs,
        // while keys it does not bind still reach the defaults.
        gameplay::activate_action_map(host.console.action_maps, "TestMap");
        auto audio = std::make_unique<test::RecordingAudio>();
        // The plain pointer is taken before ownership moves to the host; it stays valid as long as
        // the host keeps this audio object.
        audio_ = audio.get();
        host.audio = std::move(audio);
        // Joining and loading may have written to the console, and tests compare the full list of
        // log lines with their own.
        host.console.log.lines.clear();

        window = std::make_shared<test::FakeWindow>();
        engine.graphics.emplace();
        engine.graphics->window = window;
        // Resizes and display modes configure the surface again: one over a
        // context without a window, on the software rasteriser.
#ifdef _WIN32
        if (!test::headless_gl_available()) {
            // Leaves the engine without a surface; `SetUp` then skips the test before its body
            // could use one.
            return;
        }
#endif
        test::rasterise_on_the_calling_thread();
        auto context = render::gpu::create_headless_context();
        EXPECT_TRUE(context.ok()) << context.error();
        auto surface = render::gpu::create_surface(
            std::shared_ptr<render::gpu::GlContext>(std::move(*context)));
        EXPECT_TRUE(surface.ok()) << surface.error();
        auto gpu = render::create_gpu(&*surface, render::gpu::Instance{});
        EXPECT_TRUE(gpu.ok()) << gpu.error();
        engine.graphics->surface = *surface;
        engine.graphics->adapter = gpu->adapter;
        engine.graphics->device = gpu->device;
        engine.graphics->queue = gpu->queue;
        // The starting size agrees with the 800 x 600 window the fixture describes; the resize
        // tests change it from here.
        engine.graphics->config = *surface->default_configuration(gpu->adapter, 800, 600);
    }
#ifdef _WIN32
    void SetUp() override {
        if (!test::headless_gl_available()) {
            GTEST_SKIP() << test::kNoHeadlessGl;
        }
    }
#endif

    HostContext& host() {
        return *engine.host;
    }
    gameplay::MoveState& move() {
        return host().client.client_play.move;
    }
    // A field no event has touched reads as an empty text, which differs from the "0" of a
    // released binding. Tests use that difference to tell "never reached" from "let go".
    static std::string text(const shell::SettingValue& value) {
        return shell::setting_value_to_string(value);
    }

    void push(const WindowEvent& event) {
        on_window_event(engine, loop, event);
    }
    // The two flags after `pressed` are false for an ordinary key. The focus test builds its event
    // by hand, because it needs the last of them set.
    void key(SDL_Scancode code, bool pressed, std::optional<std::string> typed = std::nullopt) {
        push(KeyboardEvent{static_cast<KeyCode>(code), pressed, false, false, std::move(typed)});
    }
    // The typed text travels with the press alone, and the release carries none.
    void tap(SDL_Scancode code, std::optional<std::string> typed = std::nullopt) {
        key(code, true, typed);
        key(code, false);
    }

    std::vector<ClientCommand> sent() const {
        return test::queued_commands(*engine.host);
    }
    std::vector<std::string> log_texts() const {
        return test::console_texts(*engine.host);
    }

    Engine engine;
    test::FakeWindowSystem loop;
    std::shared_ptr<test::FakeWindow> window;
    test::RecordingAudio* audio_ = nullptr;
};

TEST(KeyNames, NamesKeysByTheirPlaceAndLeavesTheRestUnnamed) {
    struct Case {
        SDL_Scancode code;
        std::optional<std::string_view> name;
    };
    // Names go by the key's place on the board, so the grave key is "tilde" and the keypad's plus
    // is "add". The keys from F13 on in this table have no name and must give an empty result
    // rather than a guess.
    const Case kCases[] = {
        {SDL_SCANCODE_GRAVE, "tilde"},
        {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
        {SDL_SCANCODE_0, "0"},
        {SDL_SCANCODE_9, "9"},
        {SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_Z, "z"},
        {SDL_SCANCODE_RCTRL, "rcontrol"},
        {SDL_SCANCODE_LSHIFT, "lshift"},
        {SDL_SCANCODE_RETURN, "return"},
        {SDL_SCANCODE_KP_ENTER, "numpadenter"},
        {SDL_SCANCODE_KP_0, "numpad0"},
        {SDL_SCANCODE_KP_PLUS, "add"},
        {SDL_SCANCODE_KP_PERIOD, "decimal"},
        {SDL_SCANCODE_KP_MINUS, "subtract"},
        {SDL_SCANCODE_PRINTSCREEN, "print"},
        {SDL_SCANCODE_PAGEDOWN, "pagedown"},
        {SDL_SCANCODE_F12, "f12"},
        {SDL_SCANCODE_F13, std::nullopt},
        {SDL_SCANCODE_NONUSBACKSLASH, {}},
        {SDL_SCANCODE_KP_EQUALS, std::nullopt},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(key_name(static_cast<KeyCode>(c.code)), c.name);
    }
    // A code far beyond SDL's scancodes must also come back without a name.
    EXPECT_EQ(key_name(65535), std::nullopt);
}

TEST_F(WindowInput, FocusLossReleasesHeldBindingsWithZeroAndTheRegainedFocusPressIsIgnored) {
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_F13, true);
    EXPECT_EQ(text(move().move_forward), "1");
    // An unnamed key reaches no binding but is held all the same.
    EXPECT_TRUE(engine.held_keys.contains(SDL_SCANCODE_F13));
    // Modifiers are kept apart from the held keys, so losing the focus has to clear both; a
    // control left set would turn the next plain key into a shortcut.
    key(SDL_SCANCODE_LCTRL, true);
    EXPECT_EQ(host().console.action_maps.modifiers, gameplay::kModControl);
    push(MouseButtonEvent{MouseButtonKind::Right, true});
    ASSERT_TRUE(engine.right_button_held);

    // The window gets no releases while another one has the focus, so the loss itself must send
    // them: the forward binding goes from "1" to "0" as if the key had come up.
    push(FocusEvent{false});
    EXPECT_EQ(text(move().move_forward), "0");
    EXPECT_TRUE(engine.held_keys.empty());
    EXPECT_FALSE(engine.right_button_held);
    EXPECT_EQ(host().console.action_maps.modifiers, 0);
    EXPECT_TRUE(host().console.action_maps.held.empty());

    push(FocusEvent{true});
    // The last flag marks the press reported along with the regained focus. It must neither move
    // the player nor count as held, whereas the ordinary press that follows does both.
    push(KeyboardEvent{SDL_SCANCODE_W, true, false, true, std::nullopt});
    EXPECT_EQ(text(move().move_forward), "0");
    EXPECT_TRUE(engine.held_keys.empty());
    key(SDL_SCANCODE_W, true);
    EXPECT_EQ(text(move().move_forward), "1");
}

TEST_F(WindowInput, AKeyHeldBeforeTheGuiTookTheInputIsReleasedInTheGame) {
    engine.graphics->gui_input = std::make_unique<GuiInputAdapter>();
    GuiInputAdapter& gui = *engine.graphics->gui_input;
    key(SDL_SCANCODE_W, true);
    // The game's own input does not reach the toolkit; other events do.
    EXPECT_TRUE(gui.keys.empty());
    push(FocusEvent{true});
    EXPECT_EQ(gui.focused, true);

    // From here on the menu takes the input while W is still down in the game.
    engine.menu_takes_input = [](const Engine&) { return true; };
    key(SDL_SCANCODE_S, true);
    key(SDL_SCANCODE_W, false);
    key(SDL_SCANCODE_S, false);
    push(MouseButtonEvent{MouseButtonKind::Left, true});
    // The release reached the binding in spite of the menu; without that the player would keep
    // moving for as long as the menu is open.
    EXPECT_EQ(text(move().move_forward), "0");
    EXPECT_FALSE(engine.held_keys.contains(SDL_SCANCODE_W));
    // Pressed and released under the menu: never seen by the game.
    EXPECT_EQ(text(move().move_backward), "");
    EXPECT_TRUE(engine.held_keys.empty());
    EXPECT_EQ(text(move().fire_count), "");
    // The toolkit got every key while it took the input.
    std::vector<std::pair<KeyCode, bool>> keys;
    for (const GuiKeyEvent& k : gui.keys) {
        keys.emplace_back(k.key, k.pressed);
    }
    // The press of W is missing because it came before the menu; its release is there, so the
    // toolkit may see a release without a press.
    EXPECT_EQ(keys, (std::vector<std::pair<KeyCode, bool>>{
                        {SDL_SCANCODE_S, true}, {SDL_SCANCODE_W, false}, {SDL_SCANCODE_S, false}}));
}

// Over a menu the program-wide keys still act, and the menu never sees
// them; its own keys (Escape, Enter, the arrows, letters) stay its own and
// reach no game binding. An open text field takes every printable key, the
// console's too, while a key with control or alt held still goes to its
// global binding.
TEST_F(WindowInput, GlobalKeysActOverTheMenuAndAnOpenFieldTakesWhatIsTyped) {
    engine.graphics->gui_input = std::make_unique<GuiInputAdapter>();
    GuiInputAdapter& gui = *engine.graphics->gui_input;
    bool field_open = false;
    engine.menu_takes_input = [](const Engine&) { return true; };
    // The callback refers to the local flag, so setting `field_open` below opens and closes the
    // field without touching the engine.
    engine.menu_takes_text = [&field_open](const Engine&) { return field_open; };
    // A command that has not been used has no entry in the map, which counts as zero here.
    const auto console_uses = [&] {
        const auto& counts = host().console.key_functions.command_use_counts;
        const auto found = counts.find("toggleConsole");
        return found == counts.end() ? 0u : found->second;
    };

    key(SDL_SCANCODE_LCTRL, true);
    tap(SDL_SCANCODE_P);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(host().console.key_functions.pending_screenshot, "screenshots/screenshot_00001.png");
    // Cleared first, so that the flag found below can come from alt and Return alone.
    host().frame.video_mode_pending = false;
    const bool full_screen = host().frame.display.full_screen;
    key(SDL_SCANCODE_LALT, true);
    tap(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_LALT, false);
    EXPECT_TRUE(host().frame.video_mode_pending);
    EXPECT_NE(host().frame.display.full_screen, full_screen);
    // The console's key is counted as it goes down and as it comes up.
    tap(SDL_SCANCODE_GRAVE, "`");
    EXPECT_EQ(console_uses(), 2u);
    EXPECT_EQ(gui.text, "");

    // These keys have bindings in play, such as moving, pausing or opening the chat, and the
    // checks below show that none of those happened.
    for (const SDL_Scancode own : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP,
                                   SDL_SCANCODE_W, SDL_SCANCODE_SPACE}) {
        tap(own);
    }
    EXPECT_EQ(text(move().move_forward), "");
    EXPECT_FALSE(host().console.key_functions.pause_requested);
    EXPECT_FALSE(host().client.client_play.chat.chat_open);

    field_open = true;
    tap(SDL_SCANCODE_GRAVE, "`");
    tap(SDL_SCANCODE_P, "p");
    // The count is still 2: with a field open the grave key is a character and no longer opens the
    // console.
    EXPECT_EQ(console_uses(), 2u);
    EXPECT_EQ(gui.text, "`p");
    key(SDL_SCANCODE_LCTRL, true);
    tap(SDL_SCANCODE_P);
    key(SDL_SCANCODE_LCTRL, false);
    // The number rises to 2, which shows that this is a second screenshot and not the first
    // request left over.
    EXPECT_EQ(host().console.key_functions.pending_screenshot, "screenshots/screenshot_00002.png");

    std::vector<std::pair<KeyCode, bool>> keys;
    for (const GuiKeyEvent& k : gui.keys) {
        keys.emplace_back(k.key, k.pressed);
    }
    const auto both = [](SDL_Scancode code) {
        return std::vector<std::pair<KeyCode, bool>>{{code, true}, {code, false}};
    };
    std::vector<std::pair<KeyCode, bool>> want;
    // The order shows what was withheld: the P under control, the Return under alt and the first
    // grave key are absent, while the modifiers are present. Grave and P appear once the field is
    // open, and the last P, with control held, is missing again.
    for (const SDL_Scancode seen :
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN,
          SDL_SCANCODE_UP, SDL_SCANCODE_W, SDL_SCANCODE_SPACE, SDL_SCANCODE_GRAVE, SDL_SCANCODE_P,
          SDL_SCANCODE_LCTRL}) {
        const auto pair = both(seen);
        want.insert(want.end(), pair.begin(), pair.end());
    }
    EXPECT_EQ(keys, want);
}

TEST_F(WindowInput, CtrlPTakesAScreenshotWhileTheChatLineIsOpenAndPlainPTypes) {
    // The key that opens the chat brings its own "u", which must not end up as the first letter of
    // the line.
    tap(SDL_SCANCODE_U, "u");
    ASSERT_TRUE(host().client.client_play.chat.chat_open);
    EXPECT_EQ(host().client.client_play.chat.chat_text, "");

    key(SDL_SCANCODE_LCTRL, true);
    // The event carries a "p" on purpose: with control held the text is dropped and the key goes
    // to its binding.
    key(SDL_SCANCODE_P, true, "p");
    key(SDL_SCANCODE_P, false);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(host().console.key_functions.pending_screenshot, "screenshots/screenshot_00001.png");
    EXPECT_EQ(host().client.client_play.chat.chat_text, "");

    // Reset so that the plain P below can be shown to request no screenshot.
    host().console.key_functions.pending_screenshot.reset();
    tap(SDL_SCANCODE_P, "p");
    EXPECT_EQ(host().client.client_play.chat.chat_text, "p");
    EXPECT_EQ(host().console.key_functions.pending_screenshot, std::nullopt);
    // The chat line also keeps the movement keys from the tank.
    tap(SDL_SCANCODE_W, "w");
    EXPECT_EQ(host().client.client_play.chat.chat_text, "pw");
    EXPECT_EQ(text(move().move_forward), "");
}

TEST_F(WindowInput, ChatLinesGoOutAsVotesOrMessages) {
    struct Case {
        const char* line;
        bool team;
        std::vector<ClientCommand> sent;
        bool map_list_asked;
    };
    // A bare "/vote" asks for the map list and opens the vote menu; with words after it, it calls
    // a vote on them, trimmed at both ends. The prefix needs a blank after it and is
    // case-sensitive, so "/votekick" and "/Vote x" go out as ordinary messages. A blank line sends
    // nothing.
    const Case kCases[] = {
        {"/vote", false, {gameplay::MapListRequest{}}, true},
        {"/vote  kick bob ", false, {gameplay::CallVote{"kick bob"}}, false},
        {"/vote\xE3\x80\x80"
         "kr1_5\xE3\x80\x80",
         false,
         {gameplay::CallVote{"kr1_5"}},
         false},
        {"/votekick", false, {gameplay::MessageSent{"/votekick"}}, false},
        {"/Vote x", false, {gameplay::MessageSent{"/Vote x"}}, false},
        {"", false, {}, false},
        {"   ", true, {}, false},
        {"hello all", false, {gameplay::MessageSent{"hello all"}}, false},
        {"hello team", true, {gameplay::TeamMessageSent{"hello team"}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // Commands from the previous row would otherwise still be in the queue that `sent` reads.
        host().link.events.clear();
        host().console.key_functions.vote_menu_requested = false;
        tap(c.team ? SDL_SCANCODE_Y : SDL_SCANCODE_U);
        ASSERT_TRUE(host().client.client_play.chat.chat_open);
        ASSERT_EQ(host().legacy.dialogs.back().kind, LegacyGui::MessageHud);
        // The line is set directly, so the rows can hold characters that no key in these tests
        // types.
        host().client.client_play.chat.chat_text = c.line;
        tap(SDL_SCANCODE_RETURN);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(host().console.key_functions.vote_menu_requested, c.map_list_asked);
        EXPECT_FALSE(host().client.client_play.chat.chat_open);
        EXPECT_EQ(host().client.client_play.chat.chat_text, "");
        // The message dialog is gone even when nothing was sent, and the two dialogs of the play
        // screen remain.
        EXPECT_EQ(
            host().legacy.dialogs,
            (std::vector<LegacyDialog>{{LegacyGui::PlayGui, 0}, {LegacyGui::PlayerListGui, 0}}));
    }
}

TEST_F(WindowInput, EscapeCancelsTheChatLine) {
    tap(SDL_SCANCODE_U);
    host().client.client_play.chat.chat_text = "never mind";
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(host().client.client_play.chat.chat_open);
    EXPECT_TRUE(sent().empty());
    // The chat line took the key: the game was not paused.
    EXPECT_FALSE(host().console.key_functions.pause_requested);
}

TEST_F(WindowInput, WheelNotchesAreWorth120AndPixelsCountAsThey) {
    struct Case {
        WheelEvent wheel;
        const char* value;
    };
    // A notch counts 120, so half a notch gives 60, while a wheel event in pixels passes its
    // number through: -7.5 stays -7.5. The sideways 3.0 in the third row is ignored.
    const Case kCases[] = {
        {{false, 0.0f, 1.0f}, "120"},
        {{false, 0.0f, -1.0f}, "-120"},
        {{false, 3.0f, 0.5f}, "60"},
        {{true, 0.0f, -7.5f}, "-7.5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        push(c.wheel);
        EXPECT_EQ(text(move().move_forward), c.value);
    }
    // A dialog with a cursor keeps the wheel and the buttons from the game.
    move() = {};
    test::push_dialog(host(), LegacyGui::EndGameGui, 0);
    push(WheelEvent{false, 0.0f, 1.0f});
    push(MouseButtonEvent{MouseButtonKind::Left, true});
    EXPECT_EQ(move(), gameplay::MoveState{});
}

TEST_F(WindowInput, MouseButtonsGoByTheirNames) {
    push(MouseButtonEvent{MouseButtonKind::Middle, true});
    EXPECT_EQ(text(move().move_backward), "1");
    push(MouseButtonEvent{MouseButtonKind::Middle, false});
    EXPECT_EQ(text(move().move_backward), "0");
    push(MouseButtonEvent{MouseButtonKind::Left, true});
    push(MouseButtonEvent{MouseButtonKind::Left, false});
    // The count goes up on the press and again on the release, so one click makes 2.
    EXPECT_EQ(text(move().fire_count), "2");
    // The back and forward buttons have no name.
    const gameplay::MoveState before = move();
    push(MouseButtonEvent{MouseButtonKind::Other, true});
    push(MouseButtonEvent{MouseButtonKind::Other, false});
    EXPECT_EQ(move(), before);
    EXPECT_TRUE(host().console.action_maps.held.empty());
}

TEST_F(WindowInput, MouseMotionIsScaledByTheMouseScaleSetting) {
    struct Case {
        std::optional<const char*> setting;
        const char* x;
    };
    // With 100 units of motion the results show the factor: 0.25 when the setting is absent or
    // empty, at most 4 (for "10") and at least 0.01 (for "0"). Text that starts with a number uses
    // that part, as "2.5x" does; "abc" has none and falls to the minimum. The absent row must come
    // first, because a setting written by one row stays for the next.
    const Case kCases[] = {
        {std::nullopt, "25"}, {"", "25"},   {"1", "100"},    {"10", "400"},
        {"0", "1"},           {"abc", "1"}, {"2.5x", "250"},
    };
    push(FocusEvent{true});
    // Raw motion counts as game input while the cursor is locked, so without this the table would
    // test nothing.
    ASSERT_EQ(engine.cursor_mode, CursorMode::Locked);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting.value_or("(absent)"));
        if (c.setting) {
            shell::set_setting_value(host().user.vars, "input.mouse_scale",
                                     shell::TextForm{*c.setting});
        }
        // Starts from an empty state, so a value left by the previous row cannot pass for this
        // one's.
        move() = {};
        on_mouse_motion(engine, {100.0, 0.0});
        EXPECT_EQ(text(move().move_left), c.x);
        // No vertical motion, no "yaxis".
        EXPECT_EQ(text(move().move_right), "");
    }
    // Unlocked, raw motion is not game input.
    push(FocusEvent{false});
    move() = {};
    on_mouse_motion(engine, {100.0, 40.0});
    EXPECT_EQ(move(), gameplay::MoveState{});
}

TEST_F(WindowInput, TheMouseIsCapturedLockedElseConfinedWhenPlayWantsIt) {
    push(FocusEvent{true});
    EXPECT_EQ(engine.cursor_mode, CursorMode::Locked);
    EXPECT_EQ(window->grab, GrabMode::Locked);
    EXPECT_FALSE(window->cursor_visible);
    EXPECT_EQ(log_texts(), std::vector<std::string>{"Mouse captured (Locked)"});
    EXPECT_EQ(host().console.log.lines.back().level, LogLevel::normal);

    push(FocusEvent{false});
    EXPECT_EQ(engine.cursor_mode, CursorMode::Released);
    EXPECT_EQ(window->grab, GrabMode::None);
    EXPECT_TRUE(window->cursor_visible);
    EXPECT_EQ(log_texts(), (std::vector<std::string>{"Mouse captured (Locked)", "Mouse released"}));

    // Both grabs refused: the cursor stays free and nothing is said.
    window->refuse_locked = true;
    window->refuse_confined = true;
    push(FocusEvent{true});
    EXPECT_EQ(engine.cursor_mode, CursorMode::Released);
    EXPECT_EQ(log_texts().size(), 2u);

    // Nothing to capture for: a dialog with a cursor, the loading screen,
    // the viewer, the menu, the pause Escape asks for.
    window->refuse_locked = false;
    window->refuse_confined = false;
    const std::function<void()> kNotWanted[] = {
        [&] { test::push_dialog(host(), LegacyGui::tankSelectionGui, 1); },
        [&] { test::set_dialog_content(host(), LegacyGui::loadingGui); },
        [&] { engine.free_camera_mode = true; },
        [&] { engine.menu_takes_input = [](const Engine&) { return true; }; },
        [&] {
            // Needed for Escape to ask for the pause here. It is not set back, which does no harm
            // as this is the last entry.
            host().legacy.front_end = true;
            tap(SDL_SCANCODE_ESCAPE);
        },
    };
    for (const auto& setup : kNotWanted) {
        // Undoes what any of the setups may have left, so each one starts from a play screen that
        // wants the mouse.
        test::pop_dialog(host(), LegacyGui::tankSelectionGui);
        test::set_dialog_content(host(), LegacyGui::loadingGui);
        test::set_dialog_content(host(), LegacyGui::PlayGui);
        engine.free_camera_mode = false;
        engine.menu_takes_input = nullptr;
        host().console.key_functions.pause_requested = false;
        update_cursor_capture(engine);
        // Proves the reset worked; otherwise a cursor still free from the previous setup would
        // pass the checks below.
        ASSERT_EQ(engine.cursor_mode, CursorMode::Locked);
        // Cleared after the recapture, whose own line would otherwise stand before "Mouse
        // released".
        host().console.log.lines.clear();
        setup();
        // Most setups change state without an event, so the engine has to be told to look again.
        update_cursor_capture(engine);
        EXPECT_EQ(engine.cursor_mode, CursorMode::Released);
        EXPECT_EQ(log_texts(), std::vector<std::string>{"Mouse released"});
    }
}

TEST_F(WindowInput, ConfinedMotionIsMeasuredFromTheCentreAndWarpedBack) {
    // Odd sizes show the rounding: half of 801 by 601 is 400.5 by 300.5, and the warp goes to 400,
    // 300.
    window->size = {801, 601};
    window->refuse_locked = true;
    push(FocusEvent{true});
    ASSERT_EQ(engine.cursor_mode, CursorMode::Confined);
    EXPECT_EQ(log_texts(), std::vector<std::string>{"Mouse captured (Confined)"});
    // The capture puts the cursor in the middle, in whole pixels.
    EXPECT_EQ(window->warps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{400, 300}}));

    // The warp itself comes back as a cursor event at the centre. It must count as no motion and
    // cause no further warp, or the two would feed each other.
    push(CursorMovedEvent{400.0, 300.0});
    EXPECT_EQ(window->warps.size(), 1u);
    EXPECT_EQ(move(), gameplay::MoveState{});

    // 10 right and 4 up of the centre, times the default factor 0.25, give 2.5 and -1. The cursor
    // then returns to the centre, so the next event is again measured from there.
    push(CursorMovedEvent{410.0, 296.0});
    EXPECT_EQ(window->warps.back(), (std::pair<std::int32_t, std::int32_t>{400, 300}));
    EXPECT_EQ(text(move().move_left), "2.5");
    EXPECT_EQ(text(move().move_right), "-1");
}

TEST_F(WindowInput, TheViewerFliesWithTheKeysAndHearsWhereItIs) {
    engine.free_camera_mode = true;
    engine.graphics->frame = std::make_unique<FrameState>();
    ViewerCamera& camera = engine.graphics->frame->viewer_camera;
    // Position x, y, z, then the two angles. At yaw 0 the view runs along +y, which is why W
    // changes y below.
    camera = {0.0f, 0.0f, 10.0f, 0.0f, 0.0f};

    // A 250 ms hitch moves it as 100 ms would: 5 units at 50 a second.
    key(SDL_SCANCODE_W, true);
    move_free_camera(engine, 250.0f);
    EXPECT_FLOAT_EQ(camera.y, 5.0f);
    EXPECT_FLOAT_EQ(camera.x, 0.0f);
    // Shift: 200 a second. D goes right of the view: +x at yaw 0.
    key(SDL_SCANCODE_W, false);
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_D, true);
    // 50 ms at 200 units a second make 10 units.
    move_free_camera(engine, 50.0f);
    EXPECT_FLOAT_EQ(camera.x, 10.0f);
    key(SDL_SCANCODE_D, false);
    key(SDL_SCANCODE_LSHIFT, false);
    key(SDL_SCANCODE_E, true);
    // E climbs at the plain speed, as shift is up again: 10 + 0.1 s * 50 = 15.
    move_free_camera(engine, 100.0f);
    EXPECT_FLOAT_EQ(camera.z, 15.0f);
    key(SDL_SCANCODE_E, false);
    ASSERT_FALSE(audio_->calls.empty());
    // The listener gets the camera's place, the direction of view and the up vector, so sound
    // follows the viewer and not the player.
    EXPECT_EQ(audio_->calls.back(), "set_listener((10, 5, 15), (0, 1, 0), (0, 0, 1))");

    // Looking up stops at 1.5 radians.
    key(SDL_SCANCODE_UP, true);
    // Two seconds of turning, more than enough to pass the limit, so the check sees the clamp and
    // not the speed.
    for (int frame = 0; frame < 20; ++frame) {
        move_free_camera(engine, 100.0f);
    }
    EXPECT_FLOAT_EQ(camera.pitch, 1.5f);
    key(SDL_SCANCODE_UP, false);

    // Mouse look with the right button held, over a loaded scene.
    engine.graphics->frame->has_scene = true;
    // The button is up, so this motion must leave the view alone.
    on_mouse_motion(engine, {100.0, 0.0});
    EXPECT_FLOAT_EQ(camera.yaw, 0.0f);
    push(MouseButtonEvent{MouseButtonKind::Right, true});
    // 100 units turn the view by 0.3 radians, or 0.003 a unit. The 1000 units upwards would add 3
    // to the pitch, which already stands at its limit and stays there.
    on_mouse_motion(engine, {100.0, -1000.0});
    EXPECT_FLOAT_EQ(camera.yaw, 0.3f);
    EXPECT_FLOAT_EQ(camera.pitch, 1.5f);

    EXPECT_FALSE(host().quit_requested);
    key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(host().quit_requested);
}

TEST_F(WindowInput, WindowEventsSizeTheSurfaceAndAskToQuit) {
    // A minimised window may report no size at all; the configuration keeps at least one pixel
    // each way.
    push(ResizedEvent{0, 0});
    EXPECT_EQ(engine.graphics->config.width, 1u);
    EXPECT_EQ(engine.graphics->config.height, 1u);
    push(ResizedEvent{1024, 768});
    EXPECT_EQ(engine.graphics->config.width, 1024u);
    EXPECT_EQ(engine.graphics->config.height, 768u);

    // Closing only raises the flag: the save and exit wait for the redraw.
    push(CloseRequestedEvent{});
    EXPECT_TRUE(host().quit_requested);
    EXPECT_EQ(loop.exit_requests, 0u);

    // The next redraw saves and tells the loop to exit, and asks for no
    // further frame.
    engine.hooks = std::make_unique<HostRulesHooks>(host());
    push(RedrawRequestedEvent{});
    EXPECT_EQ(loop.exit_requests, 1u);
    EXPECT_EQ(window->redraw_requests, 0u);

    // Without graphics every event is dropped.
    engine.graphics.reset();
    // The earlier close had set the flag, so it is lowered first; if it is still down afterwards,
    // the second close was dropped.
    host().quit_requested = false;
    push(CloseRequestedEvent{});
    key(SDL_SCANCODE_W, true);
    EXPECT_FALSE(host().quit_requested);
    EXPECT_TRUE(engine.held_keys.empty());
}

TEST_F(WindowInput, TheTitleNamesTheMissionAndIsSetOnlyWhenItChanges) {
    // Called twice in a row, here and again with a scene: two titles recorded from four calls show
    // that an unchanged title is not sent to the window.
    update_window_title(engine);
    update_window_title(engine);
    engine.graphics->frame = std::make_unique<FrameState>();
    engine.graphics->frame->has_scene = true;
    engine.graphics->frame->scene_display_name = "Canyon Run";
    update_window_title(engine);
    update_window_title(engine);
    EXPECT_EQ(window->titles, (std::vector<std::string>{"Korvel", "Korvel - Canyon Run"}));
    EXPECT_EQ(engine.title_shown, "Korvel - Canyon Run");
}

TEST_F(WindowInput, ADisplayModeChangeSetsTheWindowSizeOrFullScreen) {
    // A surface without a window offers first-in-first-out only, which then
    // serves without vertical sync too (the choice among more modes is the
    // surface's own test).
    engine.present_modes = {render::gpu::PresentMode::fifo};
    host().frame.vsync = false;
    host().frame.display.window = {1024, 768};
    apply_display_mode(engine);
    EXPECT_EQ(engine.graphics->config.present_mode, render::gpu::PresentMode::fifo);
    EXPECT_EQ(window->full_screen_calls, std::vector<bool>{false});
    EXPECT_EQ(window->size_requests, (std::vector<DisplayMode>{{1024, 768}}));

    host().frame.vsync = true;
    host().frame.display.full_screen = true;
    apply_display_mode(engine);
    EXPECT_EQ(engine.graphics->config.present_mode, render::gpu::PresentMode::fifo);
    EXPECT_EQ(window->full_screen_calls, (std::vector<bool>{false, true}));
    // Still the one request from before: in full screen the stored window size is not applied.
    EXPECT_EQ(window->size_requests.size(), 1u);
}

// Joins two coordinates into one text, so that expected events can be written as plain strings.
std::string number_text(float x, float y) {
    return platform::format_f64(x) + " " + platform::format_f64(y);
}

TEST(GuiInputQueue, PointerEventsAreInCanvasUnitsAndClicksNeedTheGui) {
    GuiInputQueue queue;
    // 2560 x 1440 is twice the canvas.
    collect_gui_input(queue, ModifiersEvent{false, true, true}, 2560, 1440, true, true);
    // Left out of the result: no move has come yet, so the click has no position.
    collect_gui_input(queue, MouseButtonEvent{MouseButtonKind::Left, true}, 2560, 1440, true, true);
    collect_gui_input(queue, CursorMovedEvent{200.0, 100.0}, 2560, 1440, true, true);
    // The flag before the last is off, and the move is dropped: the click after it still reports
    // 100, 50 and not a position made from 10, 10.
    collect_gui_input(queue, CursorMovedEvent{10.0, 10.0}, 2560, 1440, false, true);
    collect_gui_input(queue, MouseButtonEvent{MouseButtonKind::Right, true}, 2560, 1440, true,
                      true);
    collect_gui_input(queue, MouseButtonEvent{MouseButtonKind::Other, true}, 2560, 1440, true,
                      true);
    // With the last flag off the click is not queued, and neither is the wheel event in points
    // further down.
    collect_gui_input(queue, MouseButtonEvent{MouseButtonKind::Left, true}, 2560, 1440, true,
                      false);
    collect_gui_input(queue, WheelEvent{false, 0.0f, -1.0f}, 2560, 1440, true, true);
    collect_gui_input(queue, WheelEvent{true, 2.0f, 3.0f}, 2560, 1440, true, false);
    // Keys do not belong in the pointer queue, so this adds no event to it.
    collect_gui_input(queue, KeyboardEvent{SDL_SCANCODE_A, true, false, false, "a"}, 2560, 1440,
                      true, true);
    collect_gui_input(queue, CursorLeftEvent{}, 2560, 1440, true, true);
    // A small window still counts the canvas at half size.
    collect_gui_input(queue, CursorMovedEvent{50.0, 30.0}, 320, 200, true, true);

    std::vector<std::string> seen;
    // Renders each event as a line of text, so that one comparison covers kind, order and
    // position, and a failure prints readably.
    for (const GuiPointerEvent& event : queue.events) {
        seen.push_back(std::visit(
            Overload{
                [](const GuiPointerMoved& e) { return "moved " + number_text(e.x, e.y); },
                [](const GuiPointerGone&) { return std::string("gone"); },
                [](const GuiWheel& e) {
                    return std::string(e.points ? "points " : "lines ") + number_text(e.dx, e.dy);
                },
                [](const GuiPointerButton& e) {
                    return "button " + std::to_string(static_cast<int>(e.button)) +
                           (e.pressed ? " down " : " up ") + number_text(e.x, e.y);
                },
            },
            event));
    }
    // The move to 200, 100 is halved to 100, 50. In the 320 x 200 window the divisor stops at one
    // half, so 50, 30 becomes 100, 60. Of the clicks just the right one remains.
    EXPECT_EQ(seen, (std::vector<std::string>{"moved 100 50", "button 1 down 100 50", "lines 0 -1",
                                              "gone", "moved 100 60"}));
    EXPECT_EQ(queue.modifiers, (GuiModifiers{true, true, false, true}));
    // The pointer had left the window, and the last move brought it back in.
    EXPECT_TRUE(queue.pointer_inside);
}

}  // namespace
}  // namespace kr::engine
