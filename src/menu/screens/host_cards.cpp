/*
 * Runs one frame of an editable grid of bot cards, working directly on the caller's vector. The
 * grid's size and capacity come first, from the area and the bot limit; then the bots are drawn in
 * order, the index of a bot giving its cell, its widget ids and its place in the vector. Clicks on
 * values change the bot at once, while a removal waits until the loop over the cards has ended.
 * The add card then takes the cell after the last remaining bot, if both the limit and the
 * capacity leave one.
 */
#include "menu/screens/host_cards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/selectors.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

constexpr float kGap = 10.0f;
constexpr float kMaxCardHeight = 84.0f;
constexpr std::size_t kColumns = 3;

constexpr float kTickRight = 40.0f;
constexpr float kTickTop = 2.0f;
constexpr float kTickBottom = 32.0f;
constexpr float kTickLabelSize = 20.0f;
constexpr std::string_view kReplaceLabel = "Players who join replace bots";

constexpr float kCardCut = 6.0f;
// The name's and the remove button's centre line, as a share of the card.
constexpr float kNameLine = 0.3f;
constexpr float kNameLeft = 12.0f;
constexpr float kNameSize = 24.0f;
// The name starts 12 from the left and may be the face's width less 48, so it ends 36 from the
// right edge. The remove button reaches 18 + 12 = 30 from that edge, which leaves 6 between them.
constexpr float kNameRoom = 48.0f;
constexpr float kRemoveInset = 18.0f;
constexpr float kRemoveSize = 24.0f;
constexpr float kRemoveCut = 4.0f;
// The values' strip, from this share of the card above its bottom.
constexpr float kValueRise = 0.42f;
constexpr float kValueHeight = 26.0f;
constexpr float kValueLeft = 8.0f;
constexpr float kValueSize = 21.0f;
constexpr float kValuePadding = 10.0f;
constexpr float kValueTextInset = 5.0f;
constexpr float kValueGap = 4.0f;
constexpr float kOutlineCut = 2.0f;
constexpr float kAddSize = 23.0f;
constexpr std::string_view kBotTag = "[Bot]";

constexpr Rgba kAddFill = opaque(0x121412);
// Indexed by the numeric value of the bot's skill, modulo 3, so the order must follow that enum.
constexpr std::array<Rgba, 3> kSkillColours{kThemeWarning, opaque(0xC8CCD0), kThemeGold};

// Cells fill row by row: k = 4 is column 1 of row 1, so with cards of 200 by 84 it starts 210
// right of and 94 below the area's corner.
Rect cell_rect(const Rect& area, const BotCardGrid& grid, std::size_t k) {
    const float x = area.x0 + static_cast<float>(k % kColumns) * (grid.card_width + kGap);
    const float y = area.y0 + static_cast<float>(k / kColumns) * (grid.card_height + kGap);
    return {x, y, x + grid.card_width, y + grid.card_height};
}

// The remove button: a square with a cross. True when clicked.
bool remove_button(MenuCanvas& canvas, std::size_t k, Point centre) {
    const float half = kRemoveSize / 2.0f;
    const Rect square{centre.x - half, centre.y - half, centre.x + half, centre.y + half};
    const Response response = interact_id(canvas, "botx", k, square, true);
    const Rect face = button_face(canvas, square, ButtonKind::Normal, response.hovered,
                                  response.pressed, false, kRemoveCut);
    remove_cross(canvas, face, response.hovered);
    return response.clicked;
}

// The card of bot k; true when its remove button was clicked.
bool bot_card(MenuCanvas& canvas, const Rect& cell, std::size_t k, BotSetup& bot,
              std::span<const TankChoice> bot_tanks, bool teams) {
    const float ch = cell.height();
    const Rect face = button_face(canvas, cell, ButtonKind::Normal, false, false, false, kCardCut);
    const float line = face.y0 + kNameLine * ch;
    text_at(canvas, face.x0 + kNameLeft, line, bot_card_name(bot.name), kNameSize, kThemeText,
            face.width() - kNameRoom);
    const bool removed = remove_button(canvas, k, {face.x1 - kRemoveInset, line});

    // On a card 84 high the strip starts 35.28 above the bottom and is 26 high, leaving about 9
    // below it.
    const float top = face.y1 - kValueRise * ch;
    const float middle = top + kValueHeight / 2.0f;
    float x = face.x0 + kValueLeft;
    // Value 0 is the skill; the third value, the team, is left out when the mode has no teams.
    const std::size_t values = teams ? 3 : 2;
    for (std::size_t j = 0; j < values; ++j) {
        const std::string text = bot_cell_text(bot, j, bot_tanks);
        const Rect area{x, top, x + measure_text(canvas, text, kValueSize) + kValuePadding,
                        top + kValueHeight};
        const Response response = interact_indexed(canvas, area, "bot", k, j, true);
        if (response.hovered) {
            canvas.painter.polyline(chamfer_octagon(area, kOutlineCut), true, 1.0f, kThemeGold);
        }
        const Rgba colour = response.hovered ? kThemeTextBright
                            : j == 0 ? kSkillColours[static_cast<std::size_t>(bot.skill) % 3]
                                     : kThemeTextSecondary;
        paint_text(canvas, area.x0 + kValueTextInset, middle, text, FontFamily::game, kValueSize,
                   colour, kLeftCentre);
        // The step comes after the painting, so this frame still shows the old value. The new
        // text, which may have another width and shift the values after it, appears in the next
        // frame.
        if (response.clicked) {
            step_bot_cell(bot, j, bot_tanks);
        }
        x = area.x1 + kValueGap;
    }
    return removed;
}

}  // namespace

BotCardGrid bot_card_grid(const Rect& area, std::uint64_t limit) {
    // Room for every bot and the add card: ceil((limit + 1) / 3) rows,
    // written so that the largest limit does not overflow.
    const auto rows = static_cast<float>(limit / kColumns + 1);
    BotCardGrid grid;
    // For a limit of 8 there are 8 / 3 + 1 = 3 rows, enough for 9 cells; a limit of 9 needs 4. An
    // area 300 high then gives (300 - 20) / 3 = 93.3, cut to 84.
    grid.card_height = std::min((area.height() - kGap * (rows - 1.0f)) / rows, kMaxCardHeight);
    grid.card_width =
        (area.width() - kGap * static_cast<float>(kColumns - 1)) / static_cast<float>(kColumns);
    // A card of no height would be drawn upside down; such an area holds
    // no card at all.
    if (!(grid.card_height > 0.0f) || !(grid.card_width > 0.0f)) {
        // The negated tests also catch NaN. Capacity is still 0 here while the sizes may be
        // negative, so a caller must check capacity before using them.
        return grid;
    }
    // One gap is added to the height because n rows need only n - 1 gaps: 310 / 94 gives 3 rows, 9
    // cells. A tall area can hold more cells than the limit needs, so the caller checks both.
    const float fit = std::floor((area.height() + kGap) / (grid.card_height + kGap));
    grid.capacity = kColumns * static_cast<std::size_t>(std::max(fit, 0.0f));
    return grid;
}

std::string bot_card_name(std::string_view name) {
    std::string_view shown = trim_end(name);
    // Only one tag comes off: "Rusty [Bot]" becomes "Rusty", and a name that is just the tag
    // becomes empty.
    if (shown.ends_with(kBotTag)) {
        shown = trim_end(shown.substr(0, shown.size() - kBotTag.size()));
    }
    return std::string(shown);
}

void host_bot_cards(MenuCanvas& canvas, const Rect& content, const Rect& area,
                    std::vector<BotSetup>& bots, bool& replace_bots,
                    std::span<const TankChoice> bot_tanks, std::span<const std::string> roster,
                    std::uint64_t limit, bool teams) {
    const float w = measure_text(canvas, kReplaceLabel, kTickLabelSize);
    tick_row(
        canvas, "replace-bots",
        {content.x1 - w - kTickRight, content.y0 + kTickTop, content.x1, content.y0 + kTickBottom},
        kReplaceLabel, replace_bots, true);

    const BotCardGrid grid = bot_card_grid(area, limit);
    std::optional<std::size_t> removed;
    // Bots past the capacity are not drawn but stay in the vector.
    for (std::size_t k = 0; k < bots.size() && k < grid.capacity; ++k) {
        if (bot_card(canvas, cell_rect(area, grid, k), k, bots[k], bot_tanks, teams)) {
            removed = k;
        }
    }
    // Erasing inside the loop would shift the later bots down while their cards are still being
    // drawn by index.
    if (removed) {
        bots.erase(bots.begin() + static_cast<std::ptrdiff_t>(*removed));
    }

    // Counted after the removal, so with one of five bots removed the add card is drawn in cell 4,
    // over the card painted there earlier in this frame.
    const std::size_t n = bots.size();
    if (n >= limit || n >= grid.capacity) {
        return;
    }
    const Rect cell = cell_rect(area, grid, n);
    const Response response = interact_named(canvas, "botadd", cell, true);
    framed_panel(canvas, cell, kAddFill, kThemeWellBottom,
                 response.hovered ? kThemeGold : kThemeWellBorder, kCardCut);
    field_label(canvas, (cell.x0 + cell.x1) / 2.0f, (cell.y0 + cell.y1) / 2.0f, "+ Add bot",
                kAddSize, response.hovered ? kThemeTextBright : kThemeTextSecondary, kCentre);
    if (response.clicked) {
        // The loop over the cards has already run, so the new bot's card shows from the next
        // frame.
        bots.push_back({free_bot_name(bots, roster), BotSkill::Bronze, 0, TeamChoice::Auto});
    }
}

}  // namespace kr::menu
