#include "menu/menu_canvas.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>
#include <vector>

#include "menu/display_text.h"
// The one line layout and pixel snap of the menu's and the HUD's texts.
#include "menu/hud.h"
#include "menu/theme.h"
#include "platform/fnv1a.h"
#include "platform/utf8.h"
#include "render/gui/toolkit_layer.h"
#include "render/gui/ui_font.h"

namespace kr::menu {

namespace {

// The toolkit refuses a frame of no time.
constexpr float kMinDeltaSeconds = 1e-6f;

constexpr const char* kPanelName = "kr-menu-panel";
constexpr const char* kOverlayName = "kr-menu-layer";

// A full-screen window that only carries the widgets: no padding, fill,
// border, decoration, scrolling or keyboard navigation, never moved by the
// toolkit; the widgets read the wheel themselves.
constexpr ImGuiWindowFlags kWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoFocusOnAppearing;

ImDrawList* begin_menu_window(const char* name, const Rect& screen, ImGuiWindowFlags flags) {
    ImGui::SetNextWindowPos(ImVec2(screen.x0, screen.y0));
    ImGui::SetNextWindowSize(ImVec2(screen.width(), screen.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
    ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleVar(4);
    // The toolkit finds the window under the pointer among the last frame's
    // windows. The menu's two cover the whole screen, so the one opened last
    // is under the pointer from its first frame on: a dialog takes its first
    // click, and the panel takes the pointer back the frame the overlay
    // closes. A window of someone else's on top keeps it.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const bool ours = g.HoveredWindow == nullptr ||
                      g.HoveredWindow == ImGui::FindWindowByName(kPanelName) ||
                      g.HoveredWindow == ImGui::FindWindowByName(kOverlayName);
    if (ours &&
        ImGui::IsMouseHoveringRect(
            window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y),
            false)) {
        g.HoveredWindow = window;
    }
    return ImGui::GetWindowDrawList();
}

// The first key's length goes in, so ("ab", "c") and ("a", "bc") differ;
// the separator tells a text key from an index, so (name, 3) and
// (name, "3") differ too.
WidgetId pair_id(std::string_view a, std::string_view separator, std::string_view b) {
    platform::Fnv1a64 hash;
    char length[24];
    const auto end_a = std::to_chars(length, length + sizeof length, a.size()).ptr;
    hash.feed(std::string_view(length, static_cast<std::size_t>(end_a - length)));
    hash.feed(":");
    hash.feed(a);
    hash.feed(separator);
    hash.feed(b);
    return hash.value == 0 ? 1 : hash.value;
}

// The toolkit's ids are 32 bits and 0 means none.
ImGuiID toolkit_id(WidgetId id) {
    const auto folded = static_cast<ImGuiID>(id ^ (id >> 32));
    return folded == 0 ? 1u : folded;
}

bool contains(const Rect& rect, Point p) {
    return p.x >= rect.x0 && p.x < rect.x1 && p.y >= rect.y0 && p.y < rect.y1;
}

}  // namespace

WidgetId widget_id(std::string_view a, std::string_view b) {
    return pair_id(a, "/", b);
}

WidgetId widget_id(std::string_view name, std::uint64_t index) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    return pair_id(name, "#", std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

MenuUi::MenuUi(ImGuiContext* context) : context_(context) {}

MenuUi::~MenuUi() = default;

void MenuUi::begin_frame(const MenuInput& input, float width, float height, float ppp,
                         bool start_frame) {
    input_ = input;
    ppp_ = ppp;
    screen_ = {0.0f, 0.0f, width, height};
    repaint_after_.reset();
    const float delta = started_ ? static_cast<float>(input.time - last_time_) : 0.0f;
    last_time_ = input.time;
    started_ = true;

    render::ToolkitContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    io.DeltaTime = delta > kMinDeltaSeconds ? delta : kMinDeltaSeconds;
    io.MousePos =
        input.pointer ? ImVec2(input.pointer->x, input.pointer->y) : ImVec2(-FLT_MAX, -FLT_MAX);
    // A button pressed and let go within the frame still counts as held,
    // so that its release in a later frame clicks.
    for (std::size_t b = 0; b < input.buttons_down.size(); ++b) {
        io.MouseDown[b] = input.buttons_down[b];
    }
    for (const PointerPress& press : input.presses) {
        if (press.button < input.buttons_down.size()) {
            io.MouseDown[press.button] = true;
        }
    }
    // The widgets read the wheel from the input; the toolkit never scrolls.
    io.MouseWheel = 0.0f;
    io.MouseWheelH = 0.0f;
    if (start_frame) {
        if (!input.text.empty()) {
            io.AddInputCharactersUTF8(input.text.c_str());
        }
        ImGui::NewFrame();
    }
}

void MenuUi::end_frame() {
    render::ToolkitContextScope scope(context_);
    ImGui::Render();
}

ImDrawList* MenuUi::begin_panel() {
    render::ToolkitContextScope scope(context_);
    return begin_menu_window(kPanelName, screen_,
                             kWindowFlags | ImGuiWindowFlags_NoBringToFrontOnFocus);
}

void MenuUi::end_panel() {
    render::ToolkitContextScope scope(context_);
    ImGui::End();
}

ImDrawList* MenuUi::begin_overlay() {
    render::ToolkitContextScope scope(context_);
    ImDrawList* list = begin_menu_window(kOverlayName, screen_, kWindowFlags);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    return list;
}

void MenuUi::end_overlay() {
    render::ToolkitContextScope scope(context_);
    ImGui::End();
}

bool MenuUi::key_pressed(MenuKey key) const {
    return std::any_of(input_.keys.begin(), input_.keys.end(),
                       [key](const MenuKeyPress& press) { return press.key == key; });
}

bool MenuUi::primary_pressed() const {
    return std::any_of(input_.presses.begin(), input_.presses.end(),
                       [](const PointerPress& press) { return press.button == 0; });
}

bool MenuUi::button_released() const {
    render::ToolkitContextScope scope(context_);
    for (int b = 0; b < static_cast<int>(input_.buttons_down.size()); ++b) {
        if (ImGui::IsMouseReleased(b)) {
            return true;
        }
    }
    return false;
}

void MenuUi::request_repaint(double seconds) {
    const double after = std::max(seconds, 0.0);
    if (!repaint_after_ || after < *repaint_after_) {
        repaint_after_ = after;
    }
}

Response MenuUi::interact(WidgetId id, const Rect& rect, bool hover_only) {
    Response response;
    response.rect = rect;
    response.id = id;
    render::ToolkitContextScope scope(context_);
    const ImRect bb(rect.x0, rect.y0, rect.x1, rect.y1);
    const ImGuiID tid = toolkit_id(id);
    if (hover_only) {
        ImGui::ItemAdd(bb, tid);
        response.hovered = input_.pointer && contains(rect, *input_.pointer) &&
                           (clips_.empty() || contains(clips_.back(), *input_.pointer));
        return response;
    }
    if (!ImGui::ItemAdd(bb, tid)) {
        return response;
    }
    // The toolkit drops an active id nobody kept alive in a frame: a button
    // held down over several frames must stay active until its release.
    ImGui::KeepAliveID(tid);
    const ImGuiContext& g = *context_;
    // The button a release answers is the one that made the widget active.
    const int holding = g.ActiveId == tid ? g.ActiveIdMouseButton : -1;
    bool hovered = false;
    bool held = false;
    const bool released_on =
        ImGui::ButtonBehavior(bb, tid, &hovered, &held,
                              ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                  ImGuiButtonFlags_MouseButtonMiddle);
    response.hovered = hovered;
    response.pressed = held;
    response.clicked = released_on && holding == 0;
    response.double_clicked = hovered && std::any_of(input_.presses.begin(), input_.presses.end(),
                                                     [&rect](const PointerPress& press) {
                                                         return press.button == 0 &&
                                                                press.clicks == 2 &&
                                                                contains(rect, press.at);
                                                     });
    return response;
}

void MenuUi::push_clip(const Rect& rect) {
    render::ToolkitContextScope scope(context_);
    ImGuiWindow* window = context_->CurrentWindow;
    const Rect was = window != nullptr ? Rect{window->ClipRect.Min.x, window->ClipRect.Min.y,
                                              window->ClipRect.Max.x, window->ClipRect.Max.y}
                                       : rect;
    const Rect now = intersect(was, rect);
    saved_clips_.push_back(was);
    clips_.push_back(now);
    if (window != nullptr) {
        window->ClipRect = ImRect(now.x0, now.y0, now.x1, now.y1);
    }
}

void MenuUi::pop_clip() {
    if (clips_.empty()) {
        return;
    }
    render::ToolkitContextScope scope(context_);
    const Rect was = saved_clips_.back();
    saved_clips_.pop_back();
    clips_.pop_back();
    if (ImGuiWindow* window = context_->CurrentWindow) {
        window->ClipRect = ImRect(was.x0, was.y0, was.x1, was.y1);
    }
}

// ---- Text ----

namespace {

constexpr float kBaselineDepth = 0.8f;
constexpr float kParagraphLeading = 3.0f;
constexpr float kSectionHeadingSize = 22.0f;
constexpr std::string_view kEllipsis = "...";

// The widgets lay out valid UTF-8 only: a text that is not is shown with
// U+FFFD for its broken bytes, so that eliding by characters stays whole.
std::string_view valid_text(std::string_view text, std::string& storage) {
    if (is_valid_utf8(text)) {
        return text;
    }
    storage = to_valid_utf8(text);
    return storage;
}

float measure(MenuCanvas& canvas, std::string_view text, FontFamily family, float s) {
    if (text.empty()) {
        return 0.0f;
    }
    std::string storage;
    return lay_out_hud_text(canvas.painter, valid_text(text, storage), family, s, {}).width;
}

// The offset of a box of `extent` from its anchor for an alignment
// component: start, centre or end.
float aligned(float at, float extent, unsigned component) {
    return component == 1 ? at - extent / 2.0f : component == 2 ? at - extent : at;
}

}  // namespace

float toolkit_font_size(FontFamily family, float s) {
    const render::UiFontPair pair = render::ui_font();
    const render::UiFontFace& face = family == FontFamily::heading   ? pair.bold
                                     : family == FontFamily::display ? render::display_font()
                                                                     : pair.regular;
    return 0.62f * s / render::font_scale_factor(face);
}

Rect paint_text(MenuCanvas& canvas, float x, float y, std::string_view text, FontFamily family,
                float s, Rgba colour, Align align) {
    std::string storage;
    const std::string_view shown = valid_text(text, storage);
    std::optional<LaidOutText> laid;
    if (!shown.empty()) {
        laid = lay_out_hud_text(canvas.painter, shown, family, s, colour);
    }
    const float w = laid ? laid->width : 0.0f;
    const float x0 = aligned(x, w, align % 256u);
    const float y0 = aligned(y, s, align / 256u);
    if (laid && !laid->empty()) {
        // The first glyph's baseline goes to 0.8 s below the box's top,
        // whatever the face's own ascent.
        const Point at = snap_to_pixels(canvas.painter, {x0, y0 + kBaselineDepth * s});
        canvas.painter.text({at.x, at.y - laid->baseline}, *laid);
    }
    return {x0, y0, x0 + w, y0 + s};
}

Rect field_label(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
                 Align align) {
    return paint_text(canvas, x, y, text, FontFamily::game, s, colour, align);
}

Rect screen_title(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
                  Align align) {
    return paint_text(canvas, x, y, text, FontFamily::display, s, colour, align);
}

Rect section_heading(MenuCanvas& canvas, float x, float y, std::string_view text) {
    return screen_title(canvas, x, y, text, kSectionHeadingSize, kThemeTextSecondary, kLeftTop);
}

namespace {

// Where each character of a valid UTF-8 text starts, and its size last.
std::vector<std::size_t> character_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += decode_utf8(text, at).len) {
        starts.push_back(at);
    }
    starts.push_back(text.size());
    return starts;
}

// The fewest characters k below n to cut for a text to fit, given that a
// text that fits still fits with more cut; n when none fits. Bisection: a
// pasted text of thousands of characters costs a dozen measures a frame,
// not thousands.
template <class Fits>
std::size_t fewest_cut(std::size_t n, const Fits& fits) {
    std::size_t lo = 0;
    std::size_t hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace

void text_at(MenuCanvas& canvas, float x, float y, std::string_view text, float s, Rgba colour,
             float max_width) {
    field_label(canvas, x, y, elide_end(canvas, text, s, max_width), s, colour, kLeftCentre);
}

namespace {

// The text, or it less the fewest characters at one end, with "..." where
// they were, that fits.
std::string elided(MenuCanvas& canvas, std::string_view text, float s, float max_width,
                   bool keep_end) {
    std::string storage;
    const std::string_view whole = valid_text(text, storage);
    if (measure_text(canvas, whole, s) <= max_width) {
        return std::string(whole);
    }
    const std::vector<std::size_t> starts = character_starts(whole);
    const std::size_t n = starts.size() - 1;
    std::string candidate;
    const auto shortened = [&](std::size_t k) -> const std::string& {
        if (keep_end) {
            candidate.assign(kEllipsis);
            candidate += whole.substr(starts[k]);
        } else {
            candidate.assign(whole.substr(0, starts[n - k]));
            candidate += kEllipsis;
        }
        return candidate;
    };
    const std::size_t k = fewest_cut(
        n, [&](std::size_t k) { return measure_text(canvas, shortened(k), s) <= max_width; });
    return k < n ? shortened(k) : std::string(kEllipsis);
}

}  // namespace

std::string elide_end(MenuCanvas& canvas, std::string_view text, float s, float max_width) {
    return elided(canvas, text, s, max_width, false);
}

std::string elide_start(MenuCanvas& canvas, std::string_view text, float s, float max_width) {
    return elided(canvas, text, s, max_width, true);
}

float paragraph(MenuCanvas& canvas, const Rect& rect, std::string_view text, float s, Rgba colour) {
    std::string storage;
    const std::string_view whole = valid_text(text, storage);
    const float step = s + kParagraphLeading;
    float y = rect.y0;
    std::size_t lines = 0;
    const auto finish = [&](const std::string& line) {
        if (y + step <= rect.y1) {
            field_label(canvas, rect.x0, y, line, s, colour, kLeftTop);
        }
        y += step;
        ++lines;
    };
    std::string line;
    std::string candidate;
    std::size_t from = 0;
    while (true) {
        const std::size_t feed = whole.find('\n', from);
        const std::string_view source = whole.substr(
            from, feed == std::string_view::npos ? std::string_view::npos : feed - from);
        line.clear();
        std::size_t word_from = 0;
        while (true) {
            const std::size_t space = source.find(' ', word_from);
            const std::string_view word =
                source.substr(word_from, space == std::string_view::npos ? std::string_view::npos
                                                                         : space - word_from);
            if (line.empty()) {
                candidate.assign(word);
            } else {
                candidate = line;
                candidate += ' ';
                candidate += word;
            }
            if (line.empty() || measure_text(canvas, candidate, s) <= rect.width()) {
                line.swap(candidate);
            } else {
                finish(line);
                line.assign(word);
            }
            if (space == std::string_view::npos) {
                break;
            }
            word_from = space + 1;
        }
        finish(line);
        if (feed == std::string_view::npos) {
            break;
        }
        from = feed + 1;
    }
    return static_cast<float>(lines) * step;
}

float measure_text(MenuCanvas& canvas, std::string_view text, float s) {
    return measure(canvas, text, FontFamily::game, s);
}

float measure_display_text(MenuCanvas& canvas, std::string_view text, float s) {
    return measure(canvas, text, FontFamily::display, s);
}

// ---- Interaction ----

namespace {

constexpr std::uint8_t kAudioButtonDown = 1;

Response sounding(MenuCanvas& canvas, WidgetId id, const Rect& rect, bool with_sound) {
    const Response response = canvas.ui.interact(id, rect, canvas.covered);
    if (!canvas.covered && with_sound && response.hovered) {
        canvas.hovered = id;
        if (canvas.ui.primary_pressed()) {
            canvas.sounds.push_back(kAudioButtonDown);
        }
    }
    return response;
}

}  // namespace

Response interact_named(MenuCanvas& canvas, std::string_view name, const Rect& rect,
                        bool with_sound) {
    return sounding(canvas, widget_id("kr-menu", name), rect, with_sound);
}

Response interact_hashed(MenuCanvas& canvas, std::string_view a, std::string_view b,
                         const Rect& rect, bool with_sound) {
    return sounding(canvas, widget_id(a, b), rect, with_sound);
}

Response interact_id(MenuCanvas& canvas, std::string_view name, std::uint64_t index,
                     const Rect& rect, bool with_sound) {
    return sounding(canvas, widget_id(name, index), rect, with_sound);
}

Response widget_id_response(MenuUi& ui, std::string_view name, std::uint64_t index,
                            const Rect& rect, bool covered) {
    return ui.interact(widget_id(name, index), rect, covered);
}

bool pointer_inside(const MenuCanvas& canvas, const Rect& rect) {
    const std::optional<Point>& p = canvas.ui.input().pointer;
    return p && p->x >= rect.x0 && p->x <= rect.x1 && p->y >= rect.y0 && p->y <= rect.y1;
}

}  // namespace kr::menu
