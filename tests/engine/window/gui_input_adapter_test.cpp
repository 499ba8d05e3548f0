#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/window/gui_input_adapter.h"

// The toolkit's window-input adapter, on a real toolkit context: window
// events pushed in, frames run, and what the toolkit then sees.
namespace kr::engine {
namespace {

// SDL scancodes.
constexpr KeyCode kTab = 43;
constexpr KeyCode kKeyA = 4;
constexpr KeyCode kKeyB = 5;
constexpr KeyCode kEscape = 41;

// A window that records the cursor shapes it is given; the rest of the seam
// does nothing.
struct CursorWindow : Window {
    std::vector<CursorShape> shapes;
    void set_title(const std::string&) override {}
    bool set_grab(GrabMode) override { return true; }
    void set_cursor_visible(bool) override {}
    bool set_cursor_position(std::int32_t, std::int32_t) override { return true; }
    DisplayMode inner_size() const override { return {}; }
    void set_full_screen(bool) override {}
    void request_inner_size(std::uint32_t, std::uint32_t) override {}
    void request_redraw() override {}
    double scale_factor() const override { return 1.0; }
    DisplayMode monitor_size() const override { return {}; }
    std::vector<DisplayMode> monitor_modes() const override { return {}; }
    std::optional<double> refresh_rate_hz() const override { return std::nullopt; }
    Result<std::shared_ptr<render::gpu::GlContext>> gl_context() override {
        return err("no GL in this test");
    }
    void set_cursor_shape(CursorShape shape) override { shapes.push_back(shape); }
};

// A toolkit context with its default font built (no GPU: the texture is
// never drawn) and the adapter feeding it.
class GuiInputAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = ImGui::GetCurrentContext();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    }
    void TearDown() override {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }

    void push(const WindowEvent& event) { gui_window_event(adapter_, event); }
    void key(KeyCode code, bool pressed) {
        KeyboardEvent event;
        event.key = code;
        event.pressed = pressed;
        push(event);
    }

    // One frame: the adapter's input (plus the routing's pointer events)
    // applied, then the toolkit's frame begun; `inside` runs in it.
    template <typename Inside>
    GuiFrameInput frame(Inside&& inside, std::vector<GuiPointerEvent> routing = {}) {
        time_ += 0.016;
        GuiFrameInput input = take_gui_input(adapter_, time_, 800, 600, zoom_);
        input.pointer = std::move(routing);
        apply_gui_input(adapter_, context_, input);
        ImGui::NewFrame();
        inside();
        ImGui::EndFrame();
        return input;
    }
    GuiFrameInput frame() {
        return frame([] {});
    }

    ImGuiContext* previous_ = nullptr;
    ImGuiContext* context_ = nullptr;
    GuiInputAdapter adapter_ = new_gui_input_adapter(1.0, 8192);
    double time_ = 10.0;
    float zoom_ = 1.0f;
};

TEST_F(GuiInputAdapterTest, ScreenIsTheConfiguredSizeOverTheZoomAndTimeNeverStands) {
    GuiFrameInput input = take_gui_input(adapter_, 5.0, 800, 600, 0.625f);
    EXPECT_FLOAT_EQ(input.screen_width, 1280.0f);
    EXPECT_FLOAT_EQ(input.screen_height, 960.0f);
    EXPECT_FLOAT_EQ(input.pixels_per_point, 0.625f);
    EXPECT_FLOAT_EQ(input.delta_seconds, 1.0f / 60.0f);
    input = take_gui_input(adapter_, 5.5, 800, 600, 0.625f);
    EXPECT_FLOAT_EQ(input.delta_seconds, 0.5f);
    // The same time again, or an earlier one: a tiny step, never 0.
    for (double time : {5.5, 5.0}) {
        input = take_gui_input(adapter_, time, 800, 600, 0.625f);
        EXPECT_GT(input.delta_seconds, 0.0f);
        EXPECT_LT(input.delta_seconds, 0.001f);
    }
    apply_gui_input(adapter_, context_, input);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 1280.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 0.625f);
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    EXPECT_FLOAT_EQ(empty_gui_input(640.0f, 360.0f, 0.0f).screen_width, 640.0f);
    EXPECT_GT(empty_gui_input(640.0f, 360.0f, 0.0f).delta_seconds, 0.0f);
}

TEST_F(GuiInputAdapterTest, KeysAreScancodesWithTheNavigationKeysMapped) {
    struct Case {
        KeyCode scancode;
        std::optional<int> toolkit;
    };
    const Case kCases[] = {{kTab, ImGuiKey_Tab},       {kKeyA, ImGuiKey_A},
                           {kEscape, ImGuiKey_Escape}, {40, ImGuiKey_Enter},
                           {88, ImGuiKey_KeyPadEnter}, {kKeyB, std::nullopt}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.scancode);
        EXPECT_EQ(toolkit_key_for(c.scancode), c.toolkit);
    }

    key(kTab, true);
    frame([] {
        EXPECT_TRUE(ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab)));
        EXPECT_EQ(ImGui::GetKeyIndex(ImGuiKey_Tab), kTab);
    });
    frame([] { EXPECT_TRUE(ImGui::IsKeyDown(kTab)); });
    key(kTab, false);
    frame([] { EXPECT_FALSE(ImGui::IsKeyDown(kTab)); });
}

TEST_F(GuiInputAdapterTest, APressReleasedBeforeTheFrameStillShowsForOneFrame) {
    key(kEscape, true);
    key(kEscape, false);
    push(CursorMovedEvent{30.0, 40.0});
    push(MouseButtonEvent{MouseButtonKind::Left, true});
    push(MouseButtonEvent{MouseButtonKind::Left, false});
    frame([] {
        EXPECT_TRUE(ImGui::IsKeyPressed(kEscape));
        EXPECT_TRUE(ImGui::IsMouseClicked(ImGuiMouseButton_Left));
        EXPECT_FLOAT_EQ(ImGui::GetIO().MouseClickedPos[0].x, 30.0f);
    });
    frame([] {
        EXPECT_TRUE(ImGui::IsKeyReleased(kEscape));
        EXPECT_TRUE(ImGui::IsMouseReleased(ImGuiMouseButton_Left));
    });
    frame([] { EXPECT_FALSE(ImGui::IsMouseDown(ImGuiMouseButton_Left)); });
}

TEST_F(GuiInputAdapterTest, TextModifiersAndFocus) {
    push(ModifiersEvent{true, true, false});  // shift, control
    push(KeyboardEvent{kKeyA, true, false, false, std::string("a")});
    push(TextEvent{"\xc3\xa9!"});
    const GuiFrameInput input = frame([] {
        EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
        EXPECT_TRUE(ImGui::GetIO().KeyShift);
        EXPECT_FALSE(ImGui::GetIO().KeyAlt);
    });
    EXPECT_EQ(input.text, "a\xc3\xa9!");
    EXPECT_EQ(input.modifiers, (GuiModifiers{false, true, true, true}));
    // The characters reached the toolkit's queue (it empties it at the end
    // of a frame that reads no text, so it is read straight after applying).
    push(TextEvent{"xy"});
    GuiFrameInput next = take_gui_input(adapter_, time_ + 1.0, 800, 600, 1.0f);
    apply_gui_input(adapter_, context_, next);
    ASSERT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 2);
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters[0], 'x');
    ImGui::NewFrame();
    ImGui::EndFrame();

    // Losing the focus lets go of every key the toolkit holds.
    key(kTab, true);
    frame([] { EXPECT_TRUE(ImGui::IsKeyDown(kTab)); });
    push(FocusEvent{false});
    frame([] { EXPECT_FALSE(ImGui::IsKeyDown(kTab)); });
}

TEST_F(GuiInputAdapterTest, PointerIsInCanvasUnits) {
    // A zoom of 0.5: pixels are half a unit, so (100, 50) is (200, 100).
    zoom_ = 0.5f;
    frame();
    push(CursorMovedEvent{100.0, 50.0});
    push(WheelEvent{false, 0.0f, -1.0f});
    push(WheelEvent{true, 0.0f, 10.0f});
    push(MouseButtonEvent{MouseButtonKind::Right, true});
    const GuiFrameInput input = frame([] {
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_FLOAT_EQ(io.MousePos.x, 200.0f);
        EXPECT_FLOAT_EQ(io.MousePos.y, 100.0f);
        // One line down, then 10 pixels = 20 units = one line up.
        EXPECT_FLOAT_EQ(io.MouseWheel, 0.0f);
        EXPECT_TRUE(ImGui::IsMouseDown(ImGuiMouseButton_Right));
    });
    ASSERT_EQ(input.adapter_pointer.size(), 4u);
    const auto* pixels = std::get_if<GuiWheel>(&input.adapter_pointer[2]);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->points);
    EXPECT_FLOAT_EQ(pixels->dy, 20.0f);

    push(WheelEvent{false, 0.0f, 1.0f});
    frame([] { EXPECT_FLOAT_EQ(ImGui::GetIO().MouseWheel, 1.0f); });
    push(CursorLeftEvent{});
    frame([] { EXPECT_FALSE(ImGui::IsMousePosValid()); });
}

TEST_F(GuiInputAdapterTest, TheRoutingsPointerEventsStandForTheAdapters) {
    push(CursorMovedEvent{10.0, 10.0});
    push(WheelEvent{false, 0.0f, 1.0f});
    // The routing saw the same wheel and a move: the wheel counts once.
    frame(
        [] {
            EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 640.0f);
            EXPECT_FLOAT_EQ(ImGui::GetIO().MouseWheel, 1.0f);
        },
        {GuiPointerMoved{640.0f, 360.0f}, GuiWheel{false, 0.0f, 1.0f}});
}

TEST_F(GuiInputAdapterTest, CursorShapeGoesToTheWindowWhenItChanges) {
    CursorWindow window;
    frame([] { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); });
    GuiFrameOutput output = take_gui_output(context_);
    EXPECT_EQ(output.cursor, CursorShape::Hand);
    apply_gui_output(adapter_, window, output);
    apply_gui_output(adapter_, window, output);
    frame([] { ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput); });
    apply_gui_output(adapter_, window, take_gui_output(context_));
    frame([] { ImGui::SetMouseCursor(ImGuiMouseCursor_None); });
    apply_gui_output(adapter_, window, take_gui_output(context_));
    EXPECT_EQ(window.shapes, (std::vector<CursorShape>{CursorShape::Hand, CursorShape::Text,
                                                       CursorShape::Hidden}));
}

TEST_F(GuiInputAdapterTest, ClipboardHooksAreTheSystems) {
    attach_gui_clipboard(context_);
    EXPECT_NE(ImGui::GetIO().GetClipboardTextFn, nullptr);
    EXPECT_NE(ImGui::GetIO().SetClipboardTextFn, nullptr);
    // Without a video subsystem SDL has no clipboard: pasting gives an empty
    // text rather than failing.
    EXPECT_NE(ImGui::GetClipboardText(), nullptr);
}

}  // namespace
}  // namespace kr::engine
