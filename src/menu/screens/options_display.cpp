/*
 * Paints the Display and Graphics tabs anew on each call and edits the caller's options record in
 * place; nothing is applied to the screen from here. Each row turns a stored field into a slider,
 * toggle or segment and writes the result back. resolution_choices prepares the size list that
 * display_tab is given, and its largest-first order is what the resolution arrows count on. The
 * Graphics tab keeps its scroll position in the UI's memory, not in the options, and paints just
 * the rows that fit. Its Look row stores nothing itself: it is worked out from the other fields,
 * one of which, the shadows, is set on the Display tab.
 */
#include "menu/screens/options_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "menu/buttons.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/options_grid.h"
#include "menu/theme.h"

namespace kr::menu {
namespace {

constexpr float kLabelSize = 26.0f;

// Smaller modes than this are not offered: the menu's canvas would not fit.
constexpr std::uint32_t kMinWidth = 640;
constexpr std::uint32_t kMinHeight = 480;
constexpr std::string_view kDesktopMark = "  (desktop)";

struct FrameLimit {
    std::int32_t max_fps;
    std::string_view text;
};
// The stepper walks this table in order. The first entry also stands in for a stored limit that is
// not listed.
constexpr std::array<FrameLimit, 6> kFrameLimits{{
    {0, "Monitor rate"},
    {30, "30 FPS"},
    {60, "60 FPS"},
    {120, "120 FPS"},
    {144, "144 FPS"},
    {-1, "Unlimited"},
}};

// The window segments in strip order and the window_mode each stands for.
constexpr std::array<std::uint8_t, 3> kWindowSegmentModes{1, 2, 0};

// The vsync hint stands right of the frame limit's row.
constexpr float kHintLeft = 836.0f;
constexpr float kHintSize = 22.0f;
constexpr int kFrameLimitRow = 5;

// The Graphics rows scroll by whole rows of the grid.
constexpr std::string_view kRowsKey = "kr-menu-opt-rows";
// Sizes the label table and bounds the scrolling; a new row also needs its label and a case in
// graphics_row.
constexpr std::uint64_t kGraphicsRows = 10;
constexpr float kRowStep = 52.0f;
// The wheel counts over the content and a margin round it.
constexpr float kWheelMargin = 16.0f;
constexpr float kWheelNotchThreshold = 0.5f;
constexpr float kTrackLeft = 6.0f;
constexpr float kTrackRight = 10.0f;
constexpr float kBarRounding = 2.0f;
constexpr Rgba kTrack{0, 0, 0, 90};

// Below this strength the dynamic lights count as off.
constexpr float kLightsOffBelow = 0.005f;
// The surface detail slider's full travel.
constexpr float kNormalStrengthTravel = 0.4f;
constexpr float kPresetBloom = 0.7f;

// For detail, shadows and ambient occlusion the label's index is the stored value, so reordering
// them would change what saved options mean. The window strip goes through kWindowSegmentModes
// instead, and the look is derived by look_of.
const std::array<std::string, 3> kWindowLabels{"Fullscreen", "Borderless", "Windowed"};
const std::array<std::string, 3> kDetailLabels{"Low", "Medium", "High"};
const std::array<std::string, 3> kShadowLabels{"Classic", "Soft", "High"};
const std::array<std::string, 3> kLookLabels{"Classic", "Modern", "Custom"};
const std::array<std::string, 3> kAmbientLabels{"Off", "Low", "High"};

// The index is the row number that graphics_row switches on.
constexpr std::array<std::string_view, kGraphicsRows> kGraphicsLabels{
    "Look",           "Glass brain jars",  "HDR and glow", "Bloom strength", "Normal maps",
    "Surface detail", "Ambient occlusion", "AO strength",  "Dynamic lights", "Show FPS"};

void row_label(MenuCanvas& canvas, const Rect& content, int slot, std::string_view label) {
    field_label(canvas, content.x0, settings_row_y(content, slot), label, kLabelSize, kThemeText,
                kLeftCentre);
}

std::string resolution_text(DisplayMode shown, PixelSize desktop) {
    std::string text = std::to_string(shown.width) + " x " + std::to_string(shown.height);
    if (shown.width == desktop.width && shown.height == desktop.height) {
        text += kDesktopMark;
    }
    return text;
}

void resolution_row(MenuCanvas& canvas, const Rect& content, OptionsRecord& o,
                    const std::vector<DisplayMode>& choices, PixelSize desktop) {
    row_label(canvas, content, 0, "Resolution");
    const DisplayMode current{o.width, o.height};
    const auto found = std::find(choices.begin(), choices.end(), current);
    // A stored size that is no choice shows the first one, and stays stored
    // until an arrow picks one.
    const std::size_t u =
        found == choices.end() ? 0 : static_cast<std::size_t>(found - choices.begin());
    // With no choices the row shows the desktop's size, and the arrows change nothing.
    const DisplayMode shown =
        choices.empty() ? DisplayMode{desktop.width, desktop.height} : choices[u];
    const int step = value_stepper(canvas, "res", settings_row_control(content, 0),
                                   resolution_text(shown, desktop));
    if (step == 0 || choices.empty()) {
        return;
    }
    // The list runs largest first: right (+1) goes one larger, wrapping.
    const auto n = static_cast<std::int64_t>(choices.size());
    // Signed arithmetic, because the remainder can be negative. With 5 sizes, right from index 0
    // gives -1, then 4: it wraps from the largest to the smallest. Left from index 4 gives 5, then
    // 0.
    const std::int64_t next = ((static_cast<std::int64_t>(u) - step) % n + n) % n;
    o.width = choices[static_cast<std::size_t>(next)].width;
    o.height = choices[static_cast<std::size_t>(next)].height;
}

// The inverse of kWindowSegmentModes: mode 1 gives segment 0, 2 gives 1 and 0 gives 2. An unknown
// mode gives 3, an index that no label has.
std::size_t window_segment(std::uint8_t mode) {
    const auto* found = std::find(kWindowSegmentModes.begin(), kWindowSegmentModes.end(), mode);
    return static_cast<std::size_t>(found - kWindowSegmentModes.begin());
}

void frame_limit_row(MenuCanvas& canvas, const Rect& content, OptionsRecord& o) {
    row_label(canvas, content, kFrameLimitRow, "FPS limit");
    // A limit missing from the table, say 90, shows as the first entry and stays stored until an
    // arrow is used; right then goes to 30.
    std::size_t index = 0;
    for (std::size_t i = 0; i < kFrameLimits.size(); ++i) {
        if (kFrameLimits[i].max_fps == o.max_fps) {
            index = i;
        }
    }
    const int step =
        value_stepper(canvas, "fpslimit", settings_row_control(content, kFrameLimitRow),
                      kFrameLimits[index].text);
    if (step != 0) {
        const auto last = static_cast<std::int64_t>(kFrameLimits.size()) - 1;
        // Unlike the resolution, this stops at the ends: right from index 5 gives 6, which is
        // clamped back to 5.
        const std::int64_t next =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(index) + step, 0, last);
        o.max_fps = kFrameLimits[static_cast<std::size_t>(next)].max_fps;
    }
}

// 0 Classic, 1 Modern, 2 Custom.
std::size_t look_of(const OptionsRecord& o) {
    // Bloom and the strengths do not count towards the look, and any level above 0 counts as on
    // for ambient occlusion and shadows. Modern with High shadows is still Modern; with the glass
    // jars off it becomes Custom.
    const bool all_off = !o.glass_jar && !o.hdr && !o.normal_maps && !o.dynamic_lights;
    const bool all_on = o.glass_jar && o.hdr && o.normal_maps && o.dynamic_lights;
    if (all_off && o.ssao == 0 && o.shadows == 0) {
        return 0;
    }
    if (all_on && o.ssao != 0 && o.shadows != 0) {
        return 1;
    }
    return 2;
}

// Must leave the record in a state that look_of names the same way, or the strip would jump to
// Custom after a click. Modern takes level 1 of both graded settings, Low ambient occlusion and
// Soft shadows; bloom is reset by either look.
void apply_look(OptionsRecord& o, bool modern) {
    o.glass_jar = modern;
    o.hdr = modern;
    o.normal_maps = modern;
    o.dynamic_lights = modern;
    o.ssao = modern ? 1 : 0;
    o.shadows = modern ? 1 : 0;
    o.bloom = kPresetBloom;
    // Lights switched on at no strength would still look off.
    if (modern && o.dynamic_light_strength <= kLightsOffBelow) {
        o.dynamic_light_strength = 1.0f;
    }
}

void graphics_row(MenuCanvas& canvas, const Rect& content, OptionsRecord& o, std::uint64_t row,
                  int slot) {
    row_label(canvas, content, slot, kGraphicsLabels[row]);
    const Rect control = settings_row_control(content, slot);
    const Rect toggle = settings_row_toggle(content, slot);
    switch (row) {
        case 0:
            // Custom only describes a mixture, so clicking it changes nothing.
            if (const auto chosen =
                    option_row(canvas, "gfxpreset", control, kLookLabels, look_of(o));
                chosen && *chosen < 2) {
                apply_look(o, *chosen == 1);
            }
            break;
        case 1:
            on_off_toggle(canvas, "glass", toggle, o.glass_jar);
            break;
        case 2:
            on_off_toggle(canvas, "hdr", toggle, o.hdr);
            break;
        case 3:
            percent_slider(canvas, "bloom", control, o.bloom, 0.0f, 100.0f);
            break;
        case 4:
            on_off_toggle(canvas, "normals", toggle, o.normal_maps);
            break;
        case 5: {
            // A strength beyond the travel shows full and is kept until the
            // slider moves.
            const float before = std::min(o.normal_strength / kNormalStrengthTravel, 1.0f);
            float f = before;
            percent_slider(canvas, "surfdetail", control, f, 0.0f, 100.0f);
            // The slider starts from an exact copy of before, so any difference means it was
            // moved. A stored 0.2 shows as half; 0.6 would be 1.5 and shows as full, yet stays 0.6
            // while untouched.
            if (f != before) {
                o.normal_strength = f * kNormalStrengthTravel;
            }
            break;
        }
        case 6:
            // A stored level above 2 shows as High and is replaced only when a segment is chosen.
            if (const auto chosen = option_row(canvas, "ssao", control, kAmbientLabels,
                                               std::min<std::size_t>(o.ssao, 2))) {
                o.ssao = static_cast<std::uint8_t>(*chosen);
            }
            break;
        case 7: {
            // Strength runs from 0 to 2 and the slider's value from 0 to 1, so 1.5 becomes 0.75
            // and reads 150. The result is written back on every paint, which also brings a stored
            // value beyond 2 down to 2.
            float f = o.ao_strength * 0.5f;
            percent_slider(canvas, "aostrength", control, f, 0.0f, 200.0f);
            o.ao_strength = std::clamp(2.0f * f, 0.0f, 2.0f);
            break;
        }
        case 8: {
            // The slider is the lights' switch as well: at 0 they are off.
            float f = o.dynamic_lights ? o.dynamic_light_strength * 0.5f : 0.0f;
            percent_slider(canvas, "dynlights", control, f, 0.0f, 200.0f);
            // With the lights off the slider starts at 0, so painting this row also sets the
            // stored strength to 0. That is why apply_look restores 1.0 when Modern switches the
            // lights on again.
            o.dynamic_light_strength = std::clamp(2.0f * f, 0.0f, 2.0f);
            o.dynamic_lights = o.dynamic_light_strength > kLightsOffBelow;
            break;
        }
        case 9:
            on_off_toggle(canvas, "showfps", toggle, o.show_fps);
            break;
        default:
            break;
    }
}

}  // namespace

std::vector<DisplayMode> resolution_choices(const std::vector<DisplayMode>& modes,
                                            PixelSize desktop) {
    std::vector<DisplayMode> choices;
    choices.reserve(modes.size() + 1);
    const auto offer = [&choices](DisplayMode mode) {
        if (mode.width >= kMinWidth && mode.height >= kMinHeight) {
            choices.push_back(mode);
        }
    };
    for (const DisplayMode& mode : modes) {
        offer(mode);
    }
    // The desktop's size is offered even if the modes lack it, under the same minimum, so the
    // result can still be empty. If it is there twice, the last step drops one.
    offer({desktop.width, desktop.height});
    // Most pixels first, and the wider one first on a tie: 1280 x 720 and 960 x 960 both have
    // 921600, so 1280 x 720 leads. Equal sizes end up side by side, which std::unique needs to
    // remove them.
    std::stable_sort(choices.begin(), choices.end(), [](DisplayMode a, DisplayMode b) {
        // The product as 32 bits, wrapping as the host's own pixel counts do.
        const std::uint32_t pa = a.width * a.height;
        const std::uint32_t pb = b.width * b.height;
        return pa != pb ? pa > pb : a.width > b.width;
    });
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    return choices;
}

void display_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& o,
                 const std::vector<DisplayMode>& choices, PixelSize desktop) {
    resolution_row(canvas, content, o, choices, desktop);

    row_label(canvas, content, 1, "Window");
    if (const auto chosen = option_row(canvas, "win", settings_row_control(content, 1),
                                       kWindowLabels, window_segment(o.window_mode))) {
        o.window_mode = kWindowSegmentModes[*chosen];
    }

    row_label(canvas, content, 2, "Detail");
    if (const auto chosen = option_row(canvas, "detail", settings_row_control(content, 2),
                                       kDetailLabels, o.detail_level)) {
        o.detail_level = static_cast<std::uint8_t>(*chosen);
    }

    row_label(canvas, content, 3, "VSync");
    on_off_toggle(canvas, "VSync", settings_row_toggle(content, 3), o.vsync);

    row_label(canvas, content, 4, "HUD size");
    // The slider's value lies 0.5 below the scale: a scale of 1.0 gives 0.5, the middle of 50 to
    // 150, and reads 100. The clamp holds the stored scale between 0.5 and 1.5.
    float f = o.hud_scale - 0.5f;
    percent_slider(canvas, "hudsize", settings_row_control(content, 4), f, 50.0f, 150.0f);
    o.hud_scale = std::clamp(f + 0.5f, 0.5f, 1.5f);

    frame_limit_row(canvas, content, o);

    row_label(canvas, content, 6, "Shadows");
    // A stored value above 2 shows as High until a segment is chosen.
    if (const auto chosen = option_row(canvas, "shadows", settings_row_control(content, 6),
                                       kShadowLabels, std::min<std::size_t>(o.shadows, 2))) {
        o.shadows = static_cast<std::uint8_t>(*chosen);
    }

    // Vertical sync caps the rate at the monitor's whatever the limit says.
    if (o.max_fps < 0 && o.vsync) {
        const float x = content.x0 + kHintLeft;
        text_at(canvas, x, settings_row_y(content, kFrameLimitRow), "Turn VSync off to uncap",
                kHintSize, kThemeTextSecondary, content.x1 - x);
    }
}

void graphics_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& o) {
    const float height = content.height();
    // A height of 300 gives 301 / 52 = 5.78, so 5 rows, and the last first row is 10 - 5 = 5. At
    // least one row is shown however low the content is.
    const auto visible =
        static_cast<std::uint64_t>(std::max(std::floor((height + 1.0f) / kRowStep), 1.0f));
    const std::uint64_t last_first = kGraphicsRows > visible ? kGraphicsRows - visible : 0;

    const WidgetId id = widget_id(kRowsKey, "graphics");
    const std::uint64_t* stored = canvas.ui.recall<std::uint64_t>(id);
    std::uint64_t first = stored ? *stored : 0;
    const Rect wheel_area{content.x0 - kWheelMargin, content.y0 - kWheelMargin,
                          content.x1 + kWheelMargin, content.y1 + kWheelMargin};
    if (!canvas.covered && pointer_inside(canvas, wheel_area)) {
        // The input counts the wheel in points; a row goes per notch's worth.
        const float notches = canvas.ui.input().wheel.y / kWheelPointsPerLine;
        // One row a frame at most, however far the wheel turned. The test against 0 matters
        // because the counter is unsigned and would wrap.
        if (notches > kWheelNotchThreshold) {
            first = first > 0 ? first - 1 : 0;
        } else if (notches < -kWheelNotchThreshold) {
            ++first;
        }
    }
    // Catches a step past the end, and also a remembered row that is too far down now that more
    // rows fit. It must come before the value is stored and used for painting.
    first = std::min(first, last_first);
    canvas.ui.remember(id, first);

    if (visible < kGraphicsRows && last_first > 0) {
        const float x0 = content.x1 + kTrackLeft;
        const float x1 = content.x1 + kTrackRight;
        canvas.painter.rect_filled({x0, content.y0, x1, content.y1}, kTrack, kBarRounding);
        // The thumb takes the visible share of the track. At height 260 with 5 of 10 rows it is
        // 130 high, and at first row 5 it starts 130 down, so it ends exactly at the bottom. The
        // condition above keeps last_first from being 0 in the division.
        const float thumb =
            height * static_cast<float>(visible) / static_cast<float>(kGraphicsRows);
        const float top = content.y0 + static_cast<float>(first) * (height - thumb) /
                                           static_cast<float>(last_first);
        canvas.painter.rect_filled({x0, top, x1, top + thumb}, kThemeSeparator, kBarRounding);
    }

    const std::uint64_t end = std::min(first + visible, kGraphicsRows);
    for (std::uint64_t row = first; row < end; ++row) {
        // The row picks the setting, the slot its place on the grid: scrolled to 5, row 7 is
        // painted in slot 2.
        graphics_row(canvas, content, o, row, static_cast<int>(row - first));
    }
}

}  // namespace kr::menu
