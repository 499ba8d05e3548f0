#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <string>
#include <vector>

#include "engine/window/gui_input_adapter.h"
#include "engine/window/menu_input.h"

// The window's events, through the toolkit adapter as the window takes
// them, become the menu's input of each frame.
namespace kr::engine {
namespace {

using menu::MenuKey;
using menu::MenuKeyPress;
using menu::Point;
using menu::PointerPress;

struct Frames {
    GuiInputAdapter adapter = new_gui_input_adapter(1.0, 4096);
    MenuInputState state;
    double time = 0.0;

    void push(const WindowEvent& event) { gui_window_event(adapter, event); }
    menu::MenuInput frame() {
        time += 0.016;
        const GuiFrameInput input = take_gui_input(adapter, time, 1280, 720, 1.0f);
        return menu_input_of(state, input, time);
    }
};

TEST(MenuInput, PointerPressesAndClicksAcrossFrames) {
    Frames f;
    EXPECT_FALSE(f.frame().pointer);

    f.push(CursorMovedEvent{100.0, 50.0});
    f.push(MouseButtonEvent{MouseButtonKind::Left, true, 1});
    menu::MenuInput a = f.frame();
    ASSERT_TRUE(a.pointer);
    EXPECT_EQ(*a.pointer, (Point{100.0f, 50.0f}));
    EXPECT_EQ(a.presses, (std::vector<PointerPress>{{0, {100.0f, 50.0f}, 1}}));
    EXPECT_TRUE(a.buttons_down[0]);

    // Held: no new press, still down, the pointer kept without a move.
    menu::MenuInput b = f.frame();
    EXPECT_TRUE(b.presses.empty());
    EXPECT_TRUE(b.buttons_down[0]);
    EXPECT_EQ(*b.pointer, (Point{100.0f, 50.0f}));

    // Released, then a second press the window counts as a double click,
    // released in the same frame: a press of two clicks, not held after.
    f.push(MouseButtonEvent{MouseButtonKind::Left, false, 1});
    EXPECT_FALSE(f.frame().buttons_down[0]);
    f.push(MouseButtonEvent{MouseButtonKind::Left, true, 2});
    f.push(MouseButtonEvent{MouseButtonKind::Left, false, 2});
    menu::MenuInput d = f.frame();
    EXPECT_EQ(d.presses, (std::vector<PointerPress>{{0, {100.0f, 50.0f}, 2}}));
    EXPECT_FALSE(d.buttons_down[0]);

    // Right and middle take slots 1 and 2; other buttons none.
    f.push(MouseButtonEvent{MouseButtonKind::Right, true, 1});
    f.push(MouseButtonEvent{MouseButtonKind::Middle, true, 1});
    f.push(MouseButtonEvent{MouseButtonKind::Other, true, 1});
    menu::MenuInput e = f.frame();
    ASSERT_EQ(e.presses.size(), 2u);
    EXPECT_EQ(e.presses[0].button, 1);
    EXPECT_EQ(e.presses[1].button, 2);
    EXPECT_TRUE(e.buttons_down[1] && e.buttons_down[2]);

    f.push(CursorLeftEvent{});
    EXPECT_FALSE(f.frame().pointer);
}

// A slow frame brings a player's click and the move on after it, or two
// clicks: the frames that follow take them apart, so that each press and
// its release are the toolkit's where the click was made.
TEST(MenuInput, AFramesClicksAndMovesOnReachTheMenuOneAfterTheOther) {
    Frames f;
    f.push(CursorMovedEvent{100.0, 50.0});
    f.push(MouseButtonEvent{MouseButtonKind::Left, true, 1});
    f.push(MouseButtonEvent{MouseButtonKind::Left, false, 1});
    f.push(CursorMovedEvent{400.0, 300.0});
    f.push(MouseButtonEvent{MouseButtonKind::Left, true, 1});
    f.push(MouseButtonEvent{MouseButtonKind::Left, false, 1});
    f.push(CursorMovedEvent{1.0, 1.0});
    f.push(WheelEvent{false, 0.0f, 1.0f});

    struct Frame {
        Point pointer;
        std::vector<PointerPress> presses;
        float wheel;
    };
    const Frame kFrames[] = {
        // The first click, pressed and let go where it was made.
        {{100.0f, 50.0f}, {{0, {100.0f, 50.0f}, 1}}, 0.0f},
        // The toolkit sees the button go up there.
        {{100.0f, 50.0f}, {}, 0.0f},
        {{400.0f, 300.0f}, {{0, {400.0f, 300.0f}, 1}}, 0.0f},
        {{400.0f, 300.0f}, {}, 0.0f},
        // Then the move on, and the wheel with it.
        {{1.0f, 1.0f}, {}, 20.0f},
    };
    for (std::size_t k = 0; k < std::size(kFrames); ++k) {
        SCOPED_TRACE(k);
        const menu::MenuInput m = f.frame();
        ASSERT_TRUE(m.pointer);
        EXPECT_EQ(*m.pointer, kFrames[k].pointer);
        EXPECT_EQ(m.presses, kFrames[k].presses);
        EXPECT_FALSE(m.buttons_down[0]);
        EXPECT_EQ(m.wheel.y, kFrames[k].wheel);
        // The warm-up waits while anything is left to take.
        EXPECT_TRUE(menu_input_pending(f.state));
    }
    // And for the frames that answer the last of it.
    for (std::uint32_t k = 0; k + 1 < kInputAnswerFrames; ++k) {
        EXPECT_TRUE(f.frame().presses.empty());
        EXPECT_TRUE(menu_input_pending(f.state));
    }
    (void)f.frame();
    EXPECT_FALSE(menu_input_pending(f.state));
}

TEST(MenuInput, TheRoutingsPointerEventsStandForTheAdapters) {
    MenuInputState state;
    GuiFrameInput input = empty_gui_input(1280.0f, 720.0f, 0.016f);
    input.adapter_pointer.emplace_back(GuiPointerMoved{1.0f, 1.0f});
    input.pointer.emplace_back(GuiPointerMoved{640.0f, 360.0f});
    input.pointer.emplace_back(GuiPointerButton{640.0f, 360.0f, MouseButtonKind::Left, true, 1});
    const menu::MenuInput m = menu_input_of(state, input, 2.5);
    EXPECT_EQ(*m.pointer, (Point{640.0f, 360.0f}));
    EXPECT_EQ(m.presses.size(), 1u);
    EXPECT_EQ(m.time, 2.5);
}

TEST(MenuInput, WheelInPointsAndLines) {
    MenuInputState state;
    GuiFrameInput input = empty_gui_input(1280.0f, 720.0f, 0.016f);
    input.pointer.emplace_back(GuiWheel{false, 0.0f, 2.0f});
    input.pointer.emplace_back(GuiWheel{true, 3.0f, -5.0f});
    const menu::MenuInput m = menu_input_of(state, input, 0.0);
    EXPECT_EQ(m.wheel.x, 3.0f);
    EXPECT_EQ(m.wheel.y, 35.0f);
}

TEST(MenuInput, KeysWithRepeatsAndText) {
    Frames f;
    f.push(KeyboardEvent{SDL_SCANCODE_DOWN, true, false, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_DOWN, true, true, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_DOWN, false, false, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_A, true, false, false, std::string("a")});
    f.push(TextEvent{"\xc3\xa9"});
    f.push(KeyboardEvent{SDL_SCANCODE_KP_ENTER, true, false, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_ESCAPE, true, false, false, std::nullopt});
    const menu::MenuInput m = f.frame();
    // Each key knows the text typed before it in the frame.
    EXPECT_EQ(m.keys, (std::vector<MenuKeyPress>{{MenuKey::ArrowDown, false, false, 0},
                                                 {MenuKey::ArrowDown, true, false, 0},
                                                 {MenuKey::Enter, false, false, 3},
                                                 {MenuKey::Escape, false, false, 3}}));
    EXPECT_EQ(m.text, "a\xc3\xa9");
    EXPECT_TRUE(f.frame().keys.empty());
}

// Ctrl+N pressed, Ctrl let go and N again, all within one frame: each press
// keeps the Ctrl it went down with.
TEST(MenuInput, AKeyCarriesTheCtrlHeldAsItWentDown) {
    Frames f;
    f.push(KeyboardEvent{SDL_SCANCODE_LCTRL, true, false, false, std::nullopt});
    f.push(ModifiersEvent{false, true, false});
    f.push(KeyboardEvent{SDL_SCANCODE_N, true, false, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_N, false, false, false, std::nullopt});
    f.push(KeyboardEvent{SDL_SCANCODE_LCTRL, false, false, false, std::nullopt});
    f.push(ModifiersEvent{false, false, false});
    f.push(KeyboardEvent{SDL_SCANCODE_N, true, false, false, std::string("n")});
    const menu::MenuInput m = f.frame();
    EXPECT_EQ(m.keys, (std::vector<MenuKeyPress>{{MenuKey::N, false, true, 0},
                                                 {MenuKey::N, false, false, 0}}));
}

// Ctrl+V and Shift+Insert, auto-repeats too, paste what the clipboard
// holds at the time; V and Insert alone, or with the other modifier, do not.
TEST(MenuInput, CtrlVAndShiftInsertPasteTheClipboard) {
    Frames f;
    std::vector<std::string> clipboard{"/games/", "varnath", " "};
    std::size_t reads = 0;
    f.adapter.clipboard = [&] { return clipboard.at(reads++); };
    const auto key = [&](SDL_Scancode code, bool repeat = false) {
        f.push(KeyboardEvent{code, true, repeat, false, std::nullopt});
        f.push(KeyboardEvent{code, false, false, false, std::nullopt});
    };
    f.push(ModifiersEvent{false, true, false});
    key(SDL_SCANCODE_V);
    key(SDL_SCANCODE_INSERT);
    f.push(ModifiersEvent{true, false, false});
    key(SDL_SCANCODE_V);
    key(SDL_SCANCODE_INSERT, true);
    f.push(ModifiersEvent{false, false, false});
    key(SDL_SCANCODE_V);
    key(SDL_SCANCODE_INSERT);
    EXPECT_EQ(f.frame().pasted, "/games/varnath");
    EXPECT_EQ(reads, 2u);
    f.push(ModifiersEvent{false, true, false});
    key(SDL_SCANCODE_V, true);
    const menu::MenuInput m = f.frame();
    EXPECT_EQ(m.pasted, " ");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(f.frame().pasted, "");
}

TEST(MenuInput, EveryMenuKeyHasItsScancode) {
    const struct {
        SDL_Scancode code;
        MenuKey key;
    } cases[] = {
        {SDL_SCANCODE_RETURN, MenuKey::Enter},
        {SDL_SCANCODE_ESCAPE, MenuKey::Escape},
        {SDL_SCANCODE_SPACE, MenuKey::Space},
        {SDL_SCANCODE_TAB, MenuKey::Tab},
        {SDL_SCANCODE_BACKSPACE, MenuKey::Backspace},
        {SDL_SCANCODE_DELETE, MenuKey::Delete},
        {SDL_SCANCODE_UP, MenuKey::ArrowUp},
        {SDL_SCANCODE_DOWN, MenuKey::ArrowDown},
        {SDL_SCANCODE_LEFT, MenuKey::ArrowLeft},
        {SDL_SCANCODE_RIGHT, MenuKey::ArrowRight},
        {SDL_SCANCODE_HOME, MenuKey::Home},
        {SDL_SCANCODE_END, MenuKey::End},
        {SDL_SCANCODE_PAGEUP, MenuKey::PageUp},
        {SDL_SCANCODE_PAGEDOWN, MenuKey::PageDown},
        {SDL_SCANCODE_1, MenuKey::Digit1},
        {SDL_SCANCODE_5, MenuKey::Digit5},
        {SDL_SCANCODE_9, MenuKey::Digit9},
        {SDL_SCANCODE_N, MenuKey::N},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu_key_for(c.code), c.key) << c.code;
    }
    EXPECT_FALSE(menu_key_for(SDL_SCANCODE_W));
    // 0 picks no row, and the keypad's digits are other keys.
    EXPECT_FALSE(menu_key_for(SDL_SCANCODE_0));
    EXPECT_FALSE(menu_key_for(SDL_SCANCODE_KP_1));
}

}  // namespace
}  // namespace kr::engine
