/*
 * Draws the box that describes the selected server, as a list of players or a table of facts, and
 * keeps it scrollable. The content's height is known only after drawing, so each tab returns its
 * height, and details_area stores that under the tab's own id to size the scroll area in the next
 * frame. Both tabs draw from a scrolled top inside a clip that server_details_panel pushes and
 * pops.
 */
#include "menu/screens/online_details.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "menu/display_text.h"
#include "menu/lists.h"
#include "menu/panels.h"
#include "menu/theme.h"
#include "platform/unicode_lower.h"

namespace kr::menu {

namespace {

constexpr float kPanelCut = 4.0f;
constexpr float kFrameInset = 2.0f;
constexpr float kContentInsetX = 12.0f;
constexpr float kContentInsetY = 10.0f;
// The painted content stays one pixel inside the inner fill.
constexpr float kClipInset = 1.0f;
// The 10 px content inset above and below, which the measured heights leave out.
constexpr float kHeightRoom = 20.0f;

constexpr Rgba kGreen = opaque(0x5CC846);
constexpr Rgba kBlue = opaque(0x4A8CE0);

constexpr float kNoServerSize = 24.0f;
constexpr float kNobodySize = 22.0f;
constexpr float kPlayerRow = 26.0f;
constexpr float kPlayerSize = 20.0f;
constexpr float kDotRadius = 5.0f;
constexpr float kDotX = 6.0f;
constexpr float kNameX = 20.0f;
constexpr float kNameRoom = 80.0f;
constexpr float kScoreFromRight = 6.0f;

constexpr float kInfoRight = 6.0f;
constexpr float kInfoHeight = 10000.0f;
constexpr float kServerNameSize = 26.0f;
constexpr float kNameGap = 6.0f;
constexpr float kFactLabelSize = 18.0f;
constexpr float kFactValueSize = 20.0f;
constexpr float kFactValueX = 92.0f;
constexpr float kFactGap = 2.0f;

WidgetId height_id(DetailsTab tab) {
    return widget_id("details-height", static_cast<std::uint64_t>(tab));
}

// Drops one leading "IP:", matched with its case. "IP:" alone gives an empty text, and other
// addresses are shown as they are.
std::string address_text(const std::string& address) {
    return address.size() >= 3 && address.starts_with("IP:") ? address.substr(3) : address;
}

std::string players_fact(const ServerRow& row) {
    std::string text = std::to_string(row.player_count) + "/" + std::to_string(row.max_players);
    if (row.bot_count == 1) {
        text += ", 1 bot";
    } else if (row.bot_count > 1) {
        text += ", " + std::to_string(row.bot_count) + " bots";
    }
    return text;
}

std::string version_fact(const ServerRow& row) {
    const std::string version = sanitize_display_text(row.version);
    if (row.compatible) {
        return version.empty() ? "Same as yours" : version;
    }
    return version.empty() ? "Other game version: cannot join" : version + ": cannot join";
}

// The flag decides before the list: an unmodded server reads "None" even if names came with it,
// and a modded one with an empty list says that they are not listed.
std::string mods_fact(const ServerRow& row) {
    if (!row.modded) {
        return "None";
    }
    if (row.mods.empty()) {
        return "Modded (not listed)";
    }
    std::string text;
    for (const std::string& mod : row.mods) {
        text += (text.empty() ? "" : ", ") + sanitize_display_text(mod);
    }
    return text;
}

// Higher scores go first and equal scores go by name, so 7 "bo", 7 "al" and 9 "cy" come out as cy,
// al, bo. The names must already be lower-cased. Two equal players give false both ways, as the
// sort requires.
bool player_goes_before(const ServerPlayer& a, const ServerPlayer& b, std::string_view a_name,
                        std::string_view b_name) {
    return a.score != b.score ? a.score > b.score : a_name < b_name;
}

float players_tab(MenuCanvas& canvas, const ServerRow& row, float top, const Rect& content) {
    std::vector<ServerPlayer> players =
        row.players.empty() ? players_from_names(row.player_names) : row.players;
    // Each name is lower-cased once, not once per comparison.
    const platform::UnicodeLower lower;
    std::vector<std::string> names;
    names.reserve(players.size());
    for (const ServerPlayer& player : players) {
        names.push_back(lower.or_same(player.name));
    }
    // Sorts indices instead of players, so that `players` and `names` stay matched by position
    // while the comparison reads both. The sort is stable: players with equal scores and equal
    // lower-cased names keep the order they came in.
    std::vector<std::size_t> order(players.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return player_goes_before(players[a], players[b], names[a], names[b]);
    });
    // Placed at content.y0, not at the scrolled `top`, so the message stays put. The zero height
    // leaves only the fixed room for the scroll area.
    if (players.empty()) {
        paint_text(canvas, content.x0, content.y0, "Nobody is playing", FontFamily::game,
                   kNobodySize, kThemeTextDim, kLeftTop);
        return 0.0f;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ServerPlayer& player = players[order[i]];
        const float y = top + kPlayerRow * static_cast<float>(i) + kPlayerRow / 2.0f;
        if (player.team == 1 || player.team == 2) {
            canvas.painter.circle_filled({content.x0 + kDotX, y}, kDotRadius,
                                         player.team == 1 ? kGreen : kBlue);
        }
        // In the 344 px wide content of details_area the name gets 264 px from x = 20, so it ends
        // by 284 and leaves the rest of the row to the score.
        text_at(canvas, content.x0 + kNameX, y, sanitize_one_line(player.name), kPlayerSize,
                kThemeText, content.width() - kNameRoom);
        paint_text(canvas, content.x1 - kScoreFromRight, y, std::to_string(player.score),
                   FontFamily::game, kPlayerSize, kThemeTextSecondary, kRightCentre);
    }
    return kPlayerRow * static_cast<float>(players.size());
}

}  // namespace

// With equal zero scores these players sort by name alone, and with team 0 they get no dot.
std::vector<ServerPlayer> players_from_names(std::span<const std::string> names) {
    std::vector<ServerPlayer> players;
    players.reserve(names.size());
    for (const std::string& name : names) {
        players.push_back(ServerPlayer{name, 0, 0});
    }
    return players;
}

// Keeps the same order as players_tab, but lower-cases both names on each call, a cost the sort
// there avoids.
bool player_order(const ServerPlayer& a, const ServerPlayer& b) {
    const platform::UnicodeLower lower;
    return player_goes_before(a, b, lower.or_same(a.name), lower.or_same(b.name));
}

// Returns the height used from layout.y0 down. `y` moves on by what each paragraph returns, so a
// value that wraps pushes the later facts down instead of running into them.
float server_info_tab(MenuCanvas& canvas, const ServerRow& row, const Rect& layout) {
    float y =
        layout.y0 +
        paragraph(canvas, layout, sanitize_display_text(row.name), kServerNameSize, kThemeText) +
        kNameGap;
    struct Fact {
        const char* label;
        std::string value;
        Rgba colour;
    };
    const Fact facts[] = {
        {"Address", address_text(row.address), kThemeText},
        {"Map", sanitize_display_text(row.map), kThemeText},
        {"Mode", sanitize_display_text(row.mode), kThemeText},
        {"Players", players_fact(row), kThemeText},
        {"Ping", std::to_string(row.ping_ms) + " ms", kThemeText},
        {"Host", row.dedicated ? "Dedicated server" : "Hosted by a player", kThemeText},
        {"Password", row.needs_password ? "Needed" : "None",
         row.needs_password ? kThemeWarning : kThemeText},
        {"Version", version_fact(row), row.compatible ? kThemeText : kThemeError},
        {"Mods", mods_fact(row), row.modded ? kThemeWarning : kThemeText},
    };
    for (const Fact& fact : facts) {
        field_label(canvas, layout.x0, y + 1.0f, fact.label, kFactLabelSize, kThemeTextSecondary,
                    kLeftTop);
        y += paragraph(canvas, {layout.x0 + kFactValueX, y, layout.x1, layout.y1}, fact.value,
                       kFactValueSize, fact.colour) +
             kFactGap;
    }
    return y - layout.y0;
}

float server_details_panel(MenuCanvas& canvas, const Rect& clip, const ServerRow* row,
                           DetailsTab details_tab, float content_top, const Rect& content) {
    canvas.painter.push_clip(clip);
    float height = 0.0f;
    if (row == nullptr) {
        paint_text(canvas, content.x0, content.y0, "No server selected", FontFamily::game,
                   kNoServerSize, kThemeTextDim, kLeftTop);
    } else if (details_tab == DetailsTab::Players) {
        height = players_tab(canvas, *row, content_top, content);
    } else {
        // The 10000 px layout keeps the visible box from limiting the text, so that the full
        // height can be measured. The clip cuts what falls outside.
        height = server_info_tab(
            canvas, *row,
            {content.x0, content_top, content.x1 - kInfoRight, content_top + kInfoHeight});
    }
    canvas.painter.pop_clip();
    return height;
}

void details_area(MenuCanvas& canvas, const ServerRow* row, DetailsTab details_tab) {
    const Point o{canvas.canvas.x0, canvas.canvas.y0};
    const Rect frame = translate({852.0f, 228.0f, 1224.0f, 610.0f}, o);
    well_panel(canvas, frame, kPanelCut);
    const Rect inner{frame.x0 + kFrameInset, frame.y0 + kFrameInset, frame.x1 - kFrameInset,
                     frame.y1 - kFrameInset};
    const Rect content{inner.x0 + kContentInsetX, inner.y0 + kContentInsetY,
                       inner.x1 - kContentInsetX, inner.y1 - kContentInsetY};
    // The height last stored for this tab. The inner box is 378 px high, so 13 players (338 + 20 =
    // 358) fit and 14 (364 + 20 = 384) need scrolling. Before the first measurement only the 20 px
    // room counts.
    const float* remembered = canvas.ui.recall<float>(height_id(details_tab));
    const float height = remembered ? *remembered + kHeightRoom : kHeightRoom;
    const float offset = menu_scroll_area(
        canvas, details_tab == DetailsTab::Players ? "details-players" : "details-info", inner,
        height);
    const Rect clip{inner.x0 + kClipInset, inner.y0 + kClipInset, inner.x1 - kClipInset,
                    inner.y1 - kClipInset};
    canvas.ui.remember(height_id(details_tab), server_details_panel(canvas, clip, row, details_tab,
                                                                    content.y0 - offset, content));
}

}  // namespace kr::menu
