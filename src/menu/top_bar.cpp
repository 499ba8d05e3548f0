/*
 * Draws the backdrop and header of the menu's shell screens and reports which tab or button was
 * clicked. top_bar paints from back to front, then measures the tab strip with fit_top_bar_tabs
 * and draws and tests each tab at that size. It changes no screen itself; the pick is returned for
 * the caller to act on. The picture behind the lower part comes from menu_backdrop_picture, which
 * builds a blur from shifted, translucent copies and lays a shading mesh over them.
 */
#include "menu/top_bar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "menu/buttons.h"
#include "menu/logo.h"
#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// The bar reaches this far below the canvas's top; its tabs and Quit are
// centred this far down.
constexpr float kBarHeight = 108.0f;
// With the half heights below, tabs span 29 to 79 and Quit spans 31 to 77 of the bar's 108.
constexpr float kBarCentre = 54.0f;
// The strip's ends: past the logo, from the canvas's left edge, and before
// the canvas's right edge (where Quit stands).
constexpr float kTabsAfterLogo = 36.0f;
constexpr float kTabsFromLeft = 360.0f;
constexpr float kTabsBeforeRight = 176.0f;
constexpr float kTabHalfHeight = 25.0f;
constexpr float kTabGap = 6.0f;
// Enough for both ways of shrinking: two steps take the padding from 40 to 24, and four take the
// size from 30 to 18.
constexpr int kFitTries = 6;
constexpr float kPaddingFloor = 24.0f;
constexpr float kPaddingStep = 8.0f;
constexpr float kSizeStep = 3.0f;
constexpr float kTabCut = 5.0f;
constexpr Rgba kTabTop = opaque(0x404522);
constexpr Rgba kTabBottom = opaque(0x565E2E);
constexpr Rgba kTabAccent = opaque(0xBFAD44);
// Quit: 152 to 40 before the canvas's right edge, 46 high.
constexpr float kQuitLeft = 152.0f;
constexpr float kQuitRight = 40.0f;
constexpr float kQuitHalfHeight = 23.0f;
constexpr float kQuitTextSize = 24.0f;

// The backdrop picture: the copies reach this far past the area, the tint
// that darkens them, and the darkening mesh over them.
constexpr float kBlurMargin = 36.0f;
constexpr std::uint32_t kBlurTint = 0x42403A;
constexpr std::uint32_t kShade = 0x23262A;
// Nine rows bound eight strips. The 8.0 and 0.125 in the row loop belong to this count and must
// change with it.
constexpr int kShadeRows = 9;

// Loading, QuitConfirm and the in-game screens have no tab of their own.
bool has_tabs(Screen under) {
    return screen_tab_group(under).has_value();
}

std::uint8_t clamp_alpha(long value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

// The centre offset, then a ring of 6 at radius 14 and one of 10 at 28;
// offset k of a ring of n at radius r lies at the angle 2 pi k / n + r.
std::array<Point, 17> blur_offsets() {
    std::array<Point, 17> out{};
    // Slot 0 stays at zero as the centre, and the rings fill slots 1 to 6 and 7 to 16. Their
    // counts plus one must equal the array's 17.
    std::size_t i = 1;
    for (const auto& [n, r] : {std::pair{6, 14.0f}, std::pair{10, 28.0f}}) {
        for (int k = 0; k < n; ++k) {
            // The radius is added as radians and so turns each ring: 14 leaves about 1.43 past two
            // full turns, 28 about 2.87 past four. The two rings therefore do not line up.
            const float angle =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n) +
                r;
            out[i++] = {std::cos(angle) * r, std::sin(angle) * r};
        }
    }
    return out;
}

}  // namespace

TabFit fit_top_bar_tabs(MenuCanvas& canvas, float logo_right,
                        std::span<const std::string_view> captions) {
    TabFit fit;
    const float after_logo = logo_right + kTabsAfterLogo;
    const float from_left = canvas.canvas.x0 + kTabsFromLeft;
    // With the logo ending at 300 and the canvas starting at 0, the strip starts at 360 and not at
    // 336. A left edge that is not a number leaves the place after the logo.
    fit.x0 = std::isnan(from_left) ? after_logo : std::max(after_logo, from_left);
    const float limit = canvas.canvas.x1 - kTabsBeforeRight;
    for (int attempt = 0; attempt < kFitTries; ++attempt) {
        // The sum starts at the strip's own x, so it is a position that compares directly with the
        // limit. It counts a gap after the last tab too.
        float total = fit.x0;
        for (std::string_view caption : captions) {
            total += measure_display_text(canvas, caption, fit.size) + fit.padding + kTabGap;
        }
        if (total <= limit) {
            break;
        }
        // Padding gives way first, so the captions keep their size as long as possible. After the
        // last try the smallest values are returned whether or not they fit.
        if (fit.padding > kPaddingFloor) {
            fit.padding -= kPaddingStep;
        } else {
            fit.size -= kSizeStep;
        }
    }
    return fit;
}

TopBarPick top_bar(MenuCanvas& canvas, Screen under, MenuHost& host,
                   const PainterTexture* picture) {
    const Rect& screen = canvas.screen;
    const Rect& area = canvas.canvas;
    // Painting order matters from here on: steel over the whole window, the picture below the bar,
    // the vignette over both, then the header's steel, on which the banner and tabs are drawn.
    steel_texture_panel(canvas, screen);
    if (picture != nullptr) {
        // The height is taken as at least 1, so a picture without height does not divide by zero.
        const float aspect = static_cast<float>(picture->width) /
                             static_cast<float>(std::max<std::uint32_t>(picture->height, 1));
        menu_backdrop_picture(canvas, {screen.x0, area.y0 + kBarHeight, screen.x1, screen.y1},
                              *picture, aspect);
    }
    steel_vignette(canvas, screen);
    steel_backdrop(canvas, {screen.x0, screen.y0, screen.x1, area.y0 + kBarHeight});

    const std::vector<TankChoice> choices = host.tank_choices();
    const std::uint64_t tank = host.player_tank();
    std::optional<std::string> subtitle;
    // An index past the list, as with an empty list, leaves the banner without a second line.
    if (tank < choices.size()) {
        subtitle = choices[tank].label + " tank";
    }
    const std::optional<std::string> player = host.current_player();
    const Rect logo = player ? header_banner(canvas, *player, subtitle)
                             : header_banner(canvas, "No player", std::nullopt);

    const std::optional<std::uint8_t> selected = screen_tab_group(under);
    const bool enabled = has_tabs(under) && player.has_value();
    const float cy = area.y0 + kBarCentre;
    const TabFit fit = fit_top_bar_tabs(canvas, logo.x1, kTopBarTabs);

    TopBarPick pick = TopBarPick::Nothing;
    float x = fit.x0;
    for (std::uint8_t tab = 0; tab < kTopBarTabs.size(); ++tab) {
        const std::string_view caption = kTopBarTabs[tab];
        // Must stay the same sum as in fit_top_bar_tabs, or the strip would end elsewhere than
        // where it was fitted.
        const float w = measure_display_text(canvas, caption, fit.size) + fit.padding;
        const Rect rect{x, cy - kTabHalfHeight, x + w, cy + kTabHalfHeight};
        // An empty selected equals no tab, so screens without a tab group light none.
        const bool is_selected = selected == tab;
        const Response response =
            interact_hashed(canvas, "tab", caption, rect, enabled && !is_selected);
        Rgba colour = kThemeTextSecondary;
        if (is_selected) {
            framed_panel(canvas, rect, kTabTop, kTabBottom, kTabAccent, kTabCut);
            colour = kThemeTextBright;
        } else if (enabled && response.hovered) {
            colour = kThemeText;
        }
        screen_title(canvas, (rect.x0 + rect.x1) * 0.5f, cy, caption, fit.size, colour, kCentre);
        if (enabled && response.clicked) {
            // The cast relies on the first five values of TopBarPick following the order of
            // kTopBarTabs.
            pick = static_cast<TopBarPick>(tab);
        }
        x += w + kTabGap;
    }

    const Rect quit{area.x1 - kQuitLeft, cy - kQuitHalfHeight, area.x1 - kQuitRight,
                    cy + kQuitHalfHeight};
    // Quit does not depend on enabled, so it also answers without a current player, and it is
    // tested last, so its click replaces a tab's.
    if (menu_button(canvas, "top-quit", quit, "Quit", ButtonFlags{}, kQuitTextSize).clicked) {
        pick = TopBarPick::Quit;
    }
    return pick;
}

void menu_backdrop_picture(MenuCanvas& canvas, const Rect& rect, const PainterTexture& texture,
                           float aspect) {
    Painter& painter = canvas.painter;
    // The copies reach past the rectangle on every side, so they are clipped to it, as is the
    // shading.
    painter.push_clip(rect);
    // The margin of 36 exceeds the largest shift of 28, so each copy still covers the whole
    // rectangle and no edge shows inside it.
    const Rect target{rect.x0 - kBlurMargin, rect.y0 - kBlurMargin, rect.x1 + kBlurMargin,
                      rect.y1 + kBlurMargin};
    // The picture cropped, centred, to the area's proportions.
    const float o = rect.width() / rect.height();
    Point uv0{0.0f, 0.0f};
    Point uv1{1.0f, 1.0f};
    // A picture of aspect 1.5 in an area of proportion 2 is too tall: v runs from 0.125 to 0.875
    // and u stays whole. A picture wider than the area is cut in u in the same way.
    if (aspect < o) {
        uv0.y = 0.5f - aspect / (2.0f * o);
        uv1.y = 0.5f + aspect / (2.0f * o);
    } else {
        uv0.x = 0.5f - o / (2.0f * aspect);
        uv1.x = 0.5f + o / (2.0f * aspect);
    }
    const std::array<Point, 17> offsets = blur_offsets();
    for (std::size_t n = 0; n < offsets.size(); ++n) {
        // Copy n over the n before it at 1 / (n + 1) keeps their average.
        Rgba tint = opaque(kBlurTint);
        // The alphas run 255, 128, 85 and so on down to 15 for the last copy. The first is opaque,
        // so nothing drawn earlier enters the average.
        tint[3] = clamp_alpha(std::lround(255.0 / static_cast<double>(n + 1)));
        const Point d = offsets[n];
        painter.image(texture, {target.x0 + d.x, target.y0 + d.y, target.x1 + d.x, target.y1 + d.y},
                      uv0, uv1, premultiply(tint));
    }

    // Opaque at the top and bottom rows, lightest in the middle.
    std::array<MeshVertex, 2 * kShadeRows> vertices{};
    for (int e = 0; e < kShadeRows; ++e) {
        const float y = rect.y0 + static_cast<float>(e) / 8.0f * rect.height();
        // t is the distance from the middle row, 1 at both ends and 0 at row 4. The alpha below is
        // then 255 at rows 0 and 8, 145 at row 2 and 115 at row 4.
        const float t =
            std::clamp(std::abs(static_cast<float>(e) * 0.125f - 0.5f) * 2.0f, 0.0f, 1.0f);
        Rgba colour = opaque(kShade);
        colour[3] = clamp_alpha(static_cast<long>(std::pow(t, 2.2f) * 140.0f + 115.0f));
        colour = premultiply(colour);
        vertices[2 * e] = {{rect.x0, y}, {}, colour};
        vertices[2 * e + 1] = {{rect.x1, y}, {}, colour};
    }
    std::array<std::uint32_t, 6 * (kShadeRows - 1)> indices{};
    // Each row has its left vertex at an even index and its right one at the next. Strip 0 is made
    // of the triangles 0, 1, 2 and 1, 3, 2.
    for (std::uint32_t k = 0; k + 1 < kShadeRows; ++k) {
        const std::uint32_t quad[6] = {2 * k,     2 * k + 1, 2 * k + 2,
                                       2 * k + 1, 2 * k + 3, 2 * k + 2};
        std::copy(std::begin(quad), std::end(quad), indices.begin() + 6 * k);
    }
    painter.mesh(vertices, indices, nullptr);
    painter.pop_clip();
}

}  // namespace kr::menu
