/*
 * Runs one frame of the tank choice. The stored tank is read from the host into a local selection,
 * which the arrow keys move first and a click on a row may then replace. The preview and the stats
 * are painted after that, so they follow a change in the same frame, and the selection is written
 * back to the host before OK or Enter can leave the screen. Rows, preview and stats are laid out
 * from the canvas's top-left corner, the OK button from its bottom-right one.
 */
#include "menu/screens/garage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/screens/custom.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// Offsets from the canvas's top-left corner.
constexpr Point kHeading{40.0f, 126.0f};
constexpr float kRowLeft = 40.0f;
constexpr float kRowRight = 370.0f;
constexpr float kRowTop = 156.0f;
constexpr float kRowBottom = 230.0f;
// Rows are 74 high, so this step leaves a gap of 10 between them.
constexpr float kRowStep = 84.0f;
constexpr Rect kPreview{400.0f, 156.0f, 920.0f, 576.0f};
constexpr Rect kStats{940.0f, 156.0f, 1240.0f, 576.0f};
constexpr float kStatsInset = 16.0f;
// OK, from the canvas's bottom-right corner.
constexpr Rect kOk{-240.0f, -76.0f, -40.0f, -22.0f};
constexpr float kOkTextSize = 26.0f;

constexpr float kRowCut = 8.0f;
constexpr float kRowTextLeft = 26.0f;
constexpr float kRowTextSize = 30.0f;
constexpr float kLockedRight = 20.0f;
constexpr float kLockedSize = 20.0f;

constexpr float kPreviewTextSize = 26.0f;

constexpr float kNameSize = 30.0f;
constexpr float kStatsTop = 60.0f;
constexpr float kStatStep = 64.0f;
constexpr float kStatLabelSize = 22.0f;
constexpr float kMeterTop = 28.0f;
constexpr float kMeterBottom = 40.0f;
constexpr std::array<const char*, 4> kStatLabels = {"Speed", "Acceleration", "Handling", "Armor"};
constexpr float kHintGap = 6.0f;
constexpr float kHintSize = 20.0f;

// The preview's cell: the picture fitted into it, or the placeholder text.
void preview_cell(MenuCanvas& canvas, const PainterTexture* picture, const Rect& cell) {
    // The preview is made at the cell's size, so it fills the cell whole.
    map_picture_cell(canvas, picture, cell, cell.width() / cell.height());
    // The cell's frame is painted either way; the text only fills it while there is no picture.
    if (picture != nullptr) {
        return;
    }
    const Point c = centre_of(cell);
    field_label(canvas, c.x, c.y, "3D preview", kPreviewTextSize, kThemeTextDim, kCentre);
}

// "Baby Boss: {hint}." — the hint may end its sentence itself.
std::string hint_line(const std::string& hint) {
    std::string line = "Baby Boss: " + hint;
    // A hint "Win a game" becomes "Baby Boss: Win a game.", and "Win a game." gets no second full
    // stop.
    if (line.empty() || line.back() != '.') {
        line += '.';
    }
    return line;
}

}  // namespace

std::optional<MenuAction> garage_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    const std::vector<TankChoice> choices = host.tank_choices();
    const std::uint64_t n = choices.size();
    // Holds a stored index within the list: 7 with five tanks becomes 4. An empty list gives 0,
    // which is not below n, so the later `sel < n` tests keep choices[sel] from being read.
    std::uint64_t sel = n == 0 ? 0 : std::min<std::uint64_t>(host.player_tank(), n - 1);

    const MenuUi& ui = canvas.ui;
    if (!canvas.covered) {
        // Down and Right pressed in the same frame make one step, not two.
        if (ui.key_pressed(MenuKey::ArrowDown) || ui.key_pressed(MenuKey::ArrowRight)) {
            sel = step_unlocked_tank(choices, sel, 1);
        }
        if (ui.key_pressed(MenuKey::ArrowUp) || ui.key_pressed(MenuKey::ArrowLeft)) {
            sel = step_unlocked_tank(choices, sel, -1);
        }
    }

    section_heading(canvas, origin.x + kHeading.x, origin.y + kHeading.y, "Tanks");
    for (std::uint64_t j = 0; j < n; ++j) {
        const TankChoice& choice = choices[j];
        const float top = static_cast<float>(j) * kRowStep;
        const Rect row = translate({kRowLeft, kRowTop + top, kRowRight, kRowBottom + top}, origin);
        // The last argument is the sound switch, as interact_indexed passes it on, so a locked row
        // is silent but may still report a press or a click. That is why both are tested against
        // `locked` again below.
        const Response response = interact_id(canvas, "tank", j, row, !choice.locked);
        const Rect face =
            button_face(canvas, row, j == sel ? ButtonKind::Accent : ButtonKind::Normal, false,
                        response.pressed && !choice.locked, !choice.locked, kRowCut);
        const float cy = (face.y0 + face.y1) * 0.5f;
        const Rgba colour = choice.locked ? kThemeTextDim
                            : j == sel    ? kThemeTextBright
                                          : kThemeText;
        screen_title(canvas, face.x0 + kRowTextLeft, cy, choice.label, kRowTextSize, colour,
                     kLeftCentre);
        if (choice.locked) {
            field_label(canvas, face.x1 - kLockedRight, cy, "locked", kLockedSize, kThemeWarning,
                        kRightCentre);
        }
        if (response.clicked && !choice.locked) {
            // The row's face is already painted with the old selection, so its accent appears in
            // the next frame.
            sel = j;
        }
    }

    const float ppp = ui.pixels_per_point();
    // The picture is requested in physical pixels to stay sharp on scaled displays: the 520 x 420
    // cell at 1.5 pixels per point asks for 780 x 630.
    const PixelSize size{physical_pixels(kPreview.width(), ppp),
                         physical_pixels(kPreview.height(), ppp)};
    const TextureHandle picture = host.tank_preview(sel, size);
    preview_cell(canvas, picture.get(), translate(kPreview, origin));

    const Rect content = chamfered_panel(canvas, translate(kStats, origin), kStatsInset);
    if (sel < n) {
        const TankChoice& chosen = choices[sel];
        screen_title(canvas, content.x0, content.y0, chosen.label, kNameSize, kThemeText, kLeftTop);
        float y = content.y0 + kStatsTop;
        // Labels and stats share the index k, so the order of kStatLabels must match that of the
        // tank's stats, which needs at least as many entries.
        for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
            field_label(canvas, content.x0, y, kStatLabels[k], kStatLabelSize, kThemeTextSecondary,
                        kLeftTop);
            segment_meter(canvas, {content.x0, y + kMeterTop, content.x1, y + kMeterBottom},
                          chosen.stats[k]);
            y += kStatStep;
        }
        // The first hint of the whole list, whichever tank is chosen.
        const auto hinted = std::find_if(choices.begin(), choices.end(),
                                         [](const TankChoice& c) { return c.lock_hint; });
        // By now y has passed the four meters, 60 + 4 * 64 = 316 below the content's top, so the
        // hint starts at 322. Without a hint in the list that space stays empty.
        if (hinted != choices.end()) {
            paragraph(canvas, {content.x0, y + kHintGap, content.x1, content.y1},
                      hint_line(*hinted->lock_hint), kHintSize, kThemeWarning);
        }
    }

    // Saved at once: the next frame starts from the stored tank again.
    if (sel < n && sel != host.player_tank() && !choices[sel].locked) {
        // Reached only when the selection differs from the stored tank, so an idle frame writes
        // nothing. A stored index that was beyond the list is replaced here too, provided the last
        // tank is unlocked.
        host.set_player_tank(sel);
    }

    // The offsets are negative, so the button keeps its distance from the corner: on a 1280 x 720
    // canvas at the origin it spans 1040 to 1240 across and 644 to 698 down.
    const Rect ok{canvas.canvas.x1 + kOk.x0, canvas.canvas.y1 + kOk.y0, canvas.canvas.x1 + kOk.x1,
                  canvas.canvas.y1 + kOk.y1};
    if (menu_button(canvas, "ok", ok, "OK", ButtonFlags{.primary = true}, kOkTextSize).clicked) {
        reset_screen_stack(state, Screen::MainMenu);
    } else if (ui.key_pressed(MenuKey::Enter) && !canvas.covered) {
        reset_screen_stack(state, Screen::MainMenu);
    }
    // Every effect has already gone through the host or the screen stack, which leaves no action
    // for the caller.
    return std::nullopt;
}

}  // namespace kr::menu
