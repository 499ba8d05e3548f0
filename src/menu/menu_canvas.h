#pragma once

// What every menu widget stands on: the menu's toolkit context (ids,
// interaction responses, per-id memory and the frame's input over Dear
// ImGui), the drawing context of one frame (MenuCanvas), the text widgets
// and the interaction primitives with their UI sounds.
//
// Everything is laid out by absolute coordinates in canvas pixels, the
// toolkit's points; y grows downwards.

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "menu/painter.h"

struct ImGuiContext;
struct ImDrawList;

namespace kr::menu {

// ---- The frame's input ----

enum class MenuKey : std::uint8_t {
    Enter,
    Escape,
    Space,
    Tab,
    Backspace,
    Delete,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Home,
    End,
    PageUp,
    PageDown,
    // The letter key that types N on the keyboard's layout.
    N,
    // The digit keys of the main block, read where a screen picks a row by
    // its number.
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
};

struct MenuKeyPress {
    MenuKey key = MenuKey::Enter;
    // An auto-repeat of a key held down.
    bool repeat = false;
    // Ctrl was held as the key went down.
    bool ctrl = false;
    // The bytes of the frame's text typed before the key; a key made without
    // that order (kAfterText) counts as pressed after all of it.
    std::size_t text_before = kAfterText;
    static constexpr std::size_t kAfterText = static_cast<std::size_t>(-1);
    bool operator==(const MenuKeyPress&) const = default;
};

// A pointer button that went down in the frame; `clicks` counts the quick
// successive presses it completes (2 for a double click).
struct PointerPress {
    // 0 primary, 1 secondary, 2 middle.
    std::uint8_t button = 0;
    Point at;
    std::uint32_t clicks = 1;
    bool operator==(const PointerPress&) const = default;
};

// How many points one line (one notch) of a wheel that counts in lines
// moves; the window turns such a wheel into points by it.
inline constexpr float kWheelPointsPerLine = 20.0f;

// One frame's input, in canvas units. The toolkit reads the buttons as
// held or not at the frame's start: a click is a press in one frame and
// the release in a later one.
struct MenuInput {
    // Where the pointer is; none when it is outside the window.
    std::optional<Point> pointer;
    // The buttons held during the frame.
    std::array<bool, 3> buttons_down{};
    // The presses of this frame, in order.
    std::vector<PointerPress> presses;
    // The wheel in points, positive up (y) and right (x).
    Point wheel;
    // Seconds since the context started; never decreasing.
    double time = 0.0;
    // The key presses of this frame in order, auto-repeats included.
    std::vector<MenuKeyPress> keys;
    // The text typed in this frame.
    std::string text;
    // The text pasted in this frame (Ctrl+V, Shift+Insert), from the
    // clipboard; only a folder path takes it, ahead of the typed text.
    std::string pasted;
};

// ---- Ids and responses ----

using WidgetId = std::uint64_t;

// A stable 64-bit hash of a key pair, never 0.
WidgetId widget_id(std::string_view a, std::string_view b);
WidgetId widget_id(std::string_view name, std::uint64_t index);

struct Response {
    // The pointer is over the rectangle and nothing covers it.
    bool hovered = false;
    // A pointer button went down on the widget and is still held.
    bool pressed = false;
    // A primary click released on it.
    bool clicked = false;
    // The frame's presses hold a primary press of two clicks on it.
    bool double_clicked = false;
    Rect rect;
    WidgetId id = 0;
};

// ---- The menu's toolkit context ----

// One toolkit context of the menu: the toolkit's own context (borrowed;
// its fonts installed) and what the menu keeps beside it: the per-id
// memory and the input of the running frame. A frame is
//   begin_frame(input, width, height, ppp); [panel and overlay]; end_frame();
// between which the widgets run.
class MenuUi {
public:
    explicit MenuUi(ImGuiContext* context);
    ~MenuUi();
    MenuUi(const MenuUi&) = delete;
    MenuUi& operator=(const MenuUi&) = delete;

    ImGuiContext* context() const { return context_; }

    // Feeds the input to the toolkit and starts its frame over a window of
    // width x height points at `ppp` physical pixels per point. With a GUI
    // layer the caller starts the frame itself (its atlas upload): it passes
    // `start_frame` false and calls new_gui_frame right after; the typed
    // text is then the layer's input's, not fed again.
    void begin_frame(const MenuInput& input, float width, float height, float ppp,
                     bool start_frame = true);
    // Ends the toolkit frame (its draw data is then ready to paint).
    void end_frame();

    // The central panel: a window over the whole screen with no margin,
    // fill or border, under every other; and the overlay, a window as large
    // as the screen on the foreground order, taking pointer input, its id
    // from ("kr-menu-layer", the foreground order). Each returns the draw
    // list its widgets paint into; interaction registers in the window
    // open at the time.
    ImDrawList* begin_panel();
    void end_panel();
    ImDrawList* begin_overlay();
    void end_overlay();

    const MenuInput& input() const { return input_; }
    float pixels_per_point() const { return ppp_; }
    // The whole window in points.
    Rect screen() const { return screen_; }
    // Presses of the key in this frame, repeats included.
    bool key_pressed(MenuKey key) const;
    // A press of the primary button in this frame.
    bool primary_pressed() const;
    // A pointer button, any of the three, held before was let go in this
    // frame: a click completed, wherever it was.
    bool click_completed() const;
    // Asks the toolkit for another frame within `seconds`.
    void request_repaint(double seconds);
    // The soonest repaint asked for in this frame, if any.
    std::optional<double> repaint_after() const { return repaint_after_; }

    // Registers the rectangle under the id in the window open now and
    // answers the toolkit's response; `hover_only` senses hover alone (no
    // press, click or drag), for content under a dialog.
    Response interact(WidgetId id, const Rect& rect, bool hover_only);
    // Narrows where the open window's widgets sense the pointer to `rect`
    // (intersected with what it was) until the matching pop_clip; drawing
    // is clipped by the painter.
    void push_clip(const Rect& rect);
    void pop_clip();

    // Per-id memory: a value of any copyable type under an id, living as
    // long as the context.
    template <class T>
    const T* recall(WidgetId id) const {
        const auto it = memory_.find(id);
        return it == memory_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T>
    void remember(WidgetId id, T value) {
        memory_[id] = std::move(value);
    }

private:
    ImGuiContext* context_ = nullptr;
    MenuInput input_;
    float ppp_ = 1.0f;
    Rect screen_;
    double last_time_ = 0.0;
    bool started_ = false;
    std::optional<double> repaint_after_;
    // The pushed clips and what each replaced.
    std::vector<Rect> clips_;
    std::vector<Rect> saved_clips_;
    std::unordered_map<WidgetId, std::any> memory_;
};

// ---- The drawing context of one frame ----

struct MenuCanvas {
    // UiSound codes queued in the frame; the menu frame plays them after it.
    std::vector<std::uint8_t> sounds;
    Painter& painter;
    MenuUi& ui;
    // The 1280 x 720 canvas centred in the window.
    Rect canvas;
    // The whole window.
    Rect screen;
    // The sound-enabled widget under the pointer in this frame; 0 for none.
    WidgetId hovered = 0;
    // Content under a dialog or prompt: widgets sense hover only and queue
    // no sound.
    bool covered = false;
};

// ---- Text ----

// Alignment: horizontal + 256 x vertical, each 0 start, 1 centre, 2 end.
using Align = std::uint16_t;
inline constexpr Align kLeftTop = 0;
inline constexpr Align kCentreTop = 1;
inline constexpr Align kRightTop = 2;
inline constexpr Align kLeftCentre = 256;
inline constexpr Align kCentre = 257;
inline constexpr Align kRightCentre = 258;
inline constexpr Align kLeftBottom = 512;

// The toolkit font size of a nominal size s in the family: 0.62 s / k, k
// the family's face size factor.
float toolkit_font_size(FontFamily family, float s);

// A text on one line placed by its nominal size s: the box is
// (x', y', x' + width, y' + s) and the baseline lies at y' + 0.8 s, snapped
// to whole physical pixels. An empty text draws nothing.
Rect paint_text(MenuCanvas& canvas, float x, float y, std::string_view text, FontFamily family,
                float s, Rgba colour, Align align);
// paint_text in the regular face and in the display face.
Rect field_label(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
                 Align align);
Rect screen_title(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
                  Align align);
// The display face at 22, #B4AA8A, left-top.
Rect section_heading(MenuCanvas& canvas, float x, float y, std::string_view text);
// The regular face, left edge at x, centred on y, elided with "..." to
// `max_width` by whole characters.
void text_at(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
             float max_width);
// The text, or its longest start with "..." after it that fits `max_width`
// at s in the regular face ("..." alone when none fits).
std::string elide_end(MenuCanvas& canvas, std::string_view text, float s, float max_width);
// The text, or "..." and the text without as few of its first characters as
// it takes to fit `max_width` at s in the regular face ("..." alone when none
// fits): the end of a text stays in view.
std::string elide_start(MenuCanvas& canvas, std::string_view text, float s, float max_width);
// Word-wrapped to the rect's width in lines of s + 3, drawn while whole
// lines fit above its bottom; answers the height of all lines.
float paragraph(MenuCanvas& canvas, const Rect& rect, std::string_view text, float s, Rgba colour);
float measure_text(MenuCanvas& canvas, std::string_view text, float s);
float measure_display_text(MenuCanvas& canvas, std::string_view text, float s);

// ---- Interaction ----

// Each registers the rectangle (hover only while the canvas is covered);
// with `with_sound`, an uncovered hovered widget writes its id to the
// canvas's `hovered` and a primary press on it queues AudioButtonDown.
Response interact_named(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                        bool with_sound);
Response interact_hashed(MenuCanvas& canvas, std::string_view a, std::string_view b,
                         const Rect& rect, bool with_sound);
Response interact_id(MenuCanvas& canvas, std::string_view name, std::uint64_t index,
                     const Rect& rect, bool with_sound);
// No sound; for list rows.
Response widget_id_response(MenuUi& ui, std::string_view name, std::uint64_t index,
                            const Rect& rect, bool covered);
// Whether this frame's pointer is known and over the rectangle, its edges
// included: where a widget takes the wheel.
bool pointer_inside(const MenuCanvas& canvas, const Rect& rect);

}  // namespace kr::menu
