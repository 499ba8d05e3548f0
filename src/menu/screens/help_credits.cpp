/*
 * Draws two menu screens under one tab strip: the host's key bindings beside a fixed set of rules,
 * and a scrolling credits text. A frame lays its panels out from the canvas corner, runs the
 * strip, then paints the contents at the offset the scroll area answers. The credits are prepared
 * once per frame, and the line count and the painting must both use that prepared string, or the
 * scroll range would not match the lines. Neither screen answers an action; a tab click changes
 * the screen stack in the menu state instead.
 */
#include "menu/screens/help_credits.h"

#include <algorithm>
#include <array>
#include <vector>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/lists.h"
#include "menu/panels.h"
#include "menu/theme.h"
#include "platform/text_replace.h"
#include "platform/version.h"

namespace kr::menu {

namespace {

// Offsets from the canvas's top-left corner.
constexpr Rect kControlsPanel{40.0f, 168.0f, 560.0f, 626.0f};
constexpr Rect kRulesPanel{580.0f, 168.0f, 1240.0f, 626.0f};
// Spans the controls and rules panels together, 40 to 1240, so that the tab strip at the top-left
// corner stays in place when the tab changes.
constexpr Rect kCreditsPanel{40.0f, 168.0f, 1240.0f, 626.0f};
constexpr float kPanelInset = 16.0f;

constexpr float kHeadingSize = 28.0f;
constexpr float kRowsTop = 48.0f;
constexpr float kRowStep = 34.0f;
constexpr float kRowSize = 22.0f;
constexpr float kScrollBarOut = 10.0f;
constexpr float kRuleTextLeft = 130.0f;
constexpr float kRuleGap = 12.0f;

constexpr float kCreditsLineHeight = 28.0f;
constexpr float kCreditsSize = 24.0f;

constexpr std::string_view kProductMarker = "{product}";

struct Rule {
    std::string_view title;
    std::string_view text;
};
// The count is written out: with fewer than six initialisers the rest would be empty rules, each
// still taking at least 46 pixels of the panel.
constexpr std::array<Rule, 6> kRules{{
    {"Goal", "Destroy the other tanks. Every kill scores a point."},
    {"Power-ups",
     "Drive through them: weapon power-ups give special shots, health power-ups heal you fully."},
    {"Reload", "Out of shots? Drive through the arch to reload."},
    {"Pads", "Boost and jump pads launch you: escape or charge."},
    {"Scrum", "Grab the ball and drive it into any goal."},
    {"Solo", "Three lives. Quick kills in a row multiply the points."},
}};

// Must follow the order of the labels in help_tabs; an index other than 0 means Credits.
Screen tab_target(std::size_t tab) {
    return tab == 0 ? Screen::Help : Screen::Credits;
}

}  // namespace

void help_tabs(MenuCanvas& canvas, MenuState& state, std::size_t selected, const Rect& panel) {
    static const std::array<std::string, 2> labels = {"How to play", "Credits"};
    const std::optional<std::size_t> clicked =
        tab_bar(canvas, "htab", labels, selected, {panel.x0, panel.y0});
    if (!clicked) {
        return;
    }
    // Help opened from the pause menu stays in that menu: the shell's main
    // menu under it would be drawn over the running game.
    const bool in_game = !state.screen_stack.empty() && state.screen_stack.front() == Screen::Pause;
    // The root is tested before this reset, because the reset replaces the stack the test reads.
    // The calling screen still paints the rest of its own frame afterwards.
    reset_screen_stack(state, in_game ? Screen::Pause : Screen::MainMenu);
    push_screen(state, tab_target(*clicked));
}

std::string prepare_credits(std::string_view text) {
    // The marker is replaced after sanitising, so the product name goes in exactly as it stands.
    return replace_all(sanitize_display_text(text), kProductMarker, platform::kProductName);
}

std::size_t credits_line_count(std::string_view text) {
    const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // "a\nb" gives 1 + 1 = 2 lines, "a\n" gives 1 and an empty text gives 0, the same lines that
    // the loop in credits_lines walks.
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void credits_lines(MenuCanvas& canvas, const Rect& content, std::string_view text,
                   float line_height, float offset) {
    // Lines that only partly overlap the content are painted too, so the clip cuts them at its
    // edges. It must be popped again on the way out.
    canvas.painter.push_clip(content);
    const float centre = (content.x0 + content.x1) * 0.5f;
    float top = content.y0 - offset;
    for (std::size_t pos = 0, i = 0; pos < text.size() && top <= content.y1;
         ++i, top += line_height) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (top + line_height >= content.y0) {
            paint_text(canvas, centre, top, text.substr(pos, end - pos), FontFamily::game,
                       kCreditsSize, i == 0 ? kThemeGold : kThemeText, kCentreTop);
        }
        // After a last line without a line feed this is one past the size, which ends the loop.
        pos = end + 1;
    }
    canvas.painter.pop_clip();
}

std::optional<MenuAction> help_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};

    const Rect controls_panel = translate(kControlsPanel, origin);
    const Rect controls = chamfered_panel(canvas, controls_panel, kPanelInset);
    help_tabs(canvas, state, 0, controls_panel);
    field_label(canvas, controls.x0, controls.y0, "Controls", kHeadingSize, kThemeGold, kLeftTop);
    // More actions than the panel holds scroll under the wheel, so that every
    // key is reachable; only the rows wholly inside the list are drawn.
    const std::vector<BindingRow> rows = host.bindable_actions();
    const Rect list{controls.x0, controls.y0 + kRowsTop, controls.x1, controls.y1};
    // The scroll bar stands in the panel's margin, clear of the keys.
    const Rect scrolling{list.x0, list.y0, list.x1 + kScrollBarOut, list.y1};
    const float scrolled = menu_scroll_area(canvas, "help-controls", scrolling,
                                            kRowStep * static_cast<float>(rows.size()));
    float y = list.y0 - scrolled;
    for (const BindingRow& row : rows) {
        // Rows come in order from the top, so the first one that crosses the bottom ends the loop.
        // Rows above the top are skipped below but still move y on.
        if (y + kRowStep > list.y1) {
            break;
        }
        if (y >= list.y0) {
            field_label(canvas, list.x0, y, row.label, kRowSize, kThemeTextSecondary, kLeftTop);
            // An action without a key shows its label alone; one with several keys shows only the
            // first.
            if (!row.keys.empty()) {
                field_label(canvas, list.x1, y, row.keys.front(), kRowSize, kThemeText, kRightTop);
            }
        }
        y += kRowStep;
    }

    const Rect rules = chamfered_panel(canvas, translate(kRulesPanel, origin), kPanelInset);
    field_label(canvas, rules.x0, rules.y0, "Rules", kHeadingSize, kThemeGold, kLeftTop);
    y = rules.y0 + kRowsTop;
    for (const Rule& rule : kRules) {
        field_label(canvas, rules.x0, y, rule.title, kRowSize, kThemeWarning, kLeftTop);
        const float height = paragraph(canvas, {rules.x0 + kRuleTextLeft, y, rules.x1, rules.y1},
                                       rule.text, kRowSize, kThemeText);
        // The next rule starts below the taller of the wrapped text and one row: a text 60 high
        // moves y by 72, one 22 high by 34 + 12 = 46.
        y += std::max(height, kRowStep) + kRuleGap;
    }
    return std::nullopt;
}

std::optional<MenuAction> credits_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const std::string text = prepare_credits(host.credits_text());
    const std::size_t lines = credits_line_count(text);

    const Rect panel = translate(kCreditsPanel, {canvas.canvas.x0, canvas.canvas.y0});
    const Rect content = chamfered_panel(canvas, panel, kPanelInset);
    help_tabs(canvas, state, 1, panel);
    const float scrolled = menu_scroll_area(canvas, "credits", content,
                                            kCreditsLineHeight * static_cast<float>(lines));
    credits_lines(canvas, content, text, kCreditsLineHeight, scrolled);
    return std::nullopt;
}

}  // namespace kr::menu
