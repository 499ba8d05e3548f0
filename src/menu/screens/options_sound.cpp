/*
 * Draws two tabs of the Settings screen and writes each change straight into the options passed by
 * reference, in the same call that draws the control. A label and its control share a row number
 * on the grid of options_grid.h, which keeps them in line. The Controls tab puts a scrolled list
 * under its fixed rows. One line count, from bindings_per_column, gives both the scroll height and
 * the split into columns, so the two stay in step.
 */
#include "menu/screens/options_sound.h"

#include <algorithm>
#include <array>
#include <string>

#include "menu/buttons.h"
#include "menu/lists.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/options_grid.h"
#include "menu/theme.h"
#include "platform/text_replace.h"

namespace kr::menu {
namespace {

constexpr float kLabelSize = 26.0f;

// Every slider of these tabs shows its fraction as 0 to 100 %.
constexpr float kPercentLow = 0.0f;
constexpr float kPercentHigh = 100.0f;

// The bindings below the four control rows: the separator and the list
// area's top, from the content's top.
constexpr float kSeparatorTop = 216.0f;
constexpr float kBindingsTop = 226.0f;
constexpr float kBindingRowHeight = 30.0f;
constexpr float kBindingTextSize = 22.0f;
constexpr float kBindingLabelWidth = 220.0f;
// The keys start this far right of the label and keep this much of the
// column free.
constexpr float kKeysOffset = 230.0f;
// With kSettingsContent a column is 1168 / 2 = 584 px wide, so the keys get 584 - 250 = 334 px and
// end 230 + 334 = 564 px in, 20 px short of the next column.
constexpr float kKeysRoom = 250.0f;

struct VolumeRow {
    const char* label;
    float OptionsRecord::*field;
};
// The labels double as the sliders' ids.
constexpr std::array<VolumeRow, 3> kVolumeRows{{{"Master", &OptionsRecord::master_volume},
                                                {"Music", &OptionsRecord::music_volume},
                                                {"Sound effects", &OptionsRecord::sound_volume}}};

// The index is the row. controls_tab places each control by a literal row number, so moving a
// label here means moving its control there too.
constexpr std::array<const char*, 4> kControlLabels{"Mouse sensitivity", "Invert mouse",
                                                    "Invert steering when reversing", "Aiming"};

void row_label(MenuCanvas& canvas, const Rect& content, int row, std::string_view text) {
    field_label(canvas, content.x0, settings_row_y(content, row), text, kLabelSize, kThemeText,
                kLeftCentre);
}

}  // namespace

void sound_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options) {
    for (std::size_t k = 0; k < kVolumeRows.size(); ++k) {
        const int row = static_cast<int>(k);
        row_label(canvas, content, row, kVolumeRows[k].label);
        percent_slider(canvas, kVolumeRows[k].label, settings_row_control(content, row),
                       options.*kVolumeRows[k].field, kPercentLow, kPercentHigh);
    }
}

void controls_tab(MenuCanvas& canvas, const Rect& content, OptionsRecord& options,
                  const std::vector<BindingRow>& bindings) {
    for (std::size_t k = 0; k < kControlLabels.size(); ++k) {
        row_label(canvas, content, static_cast<int>(k), kControlLabels[k]);
    }
    percent_slider(canvas, "mouse", settings_row_control(content, 0), options.mouse_sensitivity,
                   kPercentLow, kPercentHigh);
    on_off_toggle(canvas, "invert", settings_row_toggle(content, 1), options.invert_mouse);
    on_off_toggle(canvas, "revsteer", settings_row_toggle(content, 2), options.reverse_steering);
    static const std::array<std::string, 2> kAimLabels{"Classic", "Camera"};
    // Any stored value but 0 shows as Camera, since the comparison gives index 0 or 1. The field
    // is written only on a choice, so a stored 2 stays 2 until the player picks.
    if (const std::optional<std::size_t> chosen = option_row(
            canvas, "aim", settings_row_control(content, 3), kAimLabels, options.aim_mode != 0)) {
        options.aim_mode = static_cast<std::uint8_t>(*chosen);
    }

    const float line_y = content.y0 + kSeparatorTop;
    canvas.painter.line({content.x0, line_y}, {content.x1, line_y}, 1.0f, kThemeSeparator);

    const Rect area{content.x0, content.y0 + kBindingsTop, content.x1, content.y1};
    const std::uint32_t per_column = bindings_per_column(bindings.size());
    // With kSettingsContent the area is 426 - 226 = 200 px high: six lines need 180 px, while 13
    // bindings make seven lines and 210 px, so the list has to scroll.
    const float scroll = menu_scroll_area(canvas, "bindings", area,
                                          static_cast<float>(per_column) * kBindingRowHeight);
    binding_list(canvas, area, bindings, per_column, content.width() / 2.0f, kBindingRowHeight,
                 scroll);
}

std::uint32_t bindings_per_column(std::size_t count) {
    // Taking away the floored half rounds up: 7 gives 7 - 3 = 4. A count of 0 gives 0, which is
    // raised to 1.
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(count - count / 2), 1);
}

void binding_list(MenuCanvas& canvas, const Rect& area, const std::vector<BindingRow>& bindings,
                  std::uint32_t per_column, float column_width, float row_height, float scroll) {
    const std::uint32_t r = std::max<std::uint32_t>(per_column, 1);
    canvas.painter.push_clip(area);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const float column = i < r ? 0.0f : 1.0f;
        const auto line = static_cast<float>(i % r);
        const float x = area.x0 + column * column_width;
        const float cy = area.y0 + line * row_height + row_height / 2.0f - scroll;
        text_at(canvas, x, cy, bindings[i].label, kBindingTextSize, kThemeTextSecondary,
                kBindingLabelWidth);
        text_at(canvas, x + kKeysOffset, cy, join_texts(bindings[i].keys, ", "), kBindingTextSize,
                kThemeText, column_width - kKeysRoom);
    }
    canvas.painter.pop_clip();
}

}  // namespace kr::menu
