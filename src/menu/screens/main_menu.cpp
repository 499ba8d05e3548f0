/*
 * Draws the main menu and turns the player's choice into a pushed screen or a returned action. The
 * order within a call matters: the keyboard moves the focus, then the cards are drawn and may take
 * it with the pointer, and then the details panel and the Play button use the resulting
 * state.focus_index. The choice is kept as one index and acted on only after the whole frame has
 * been drawn. Quick play returns an action, while the other cards push a screen onto the state and
 * return nothing.
 */
#include "menu/screens/main_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "menu/buttons.h"
#include "menu/focus_cycle.h"
#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

struct Card {
    const char* title;
    const char* description;
};

// A card's index is its identity: it is the focus index, part of the widget id and the value of
// the switch in main_menu_screen. Reordering the cards means changing the constants below with
// them.
constexpr std::array<Card, 4> kCards = {{
    {"Solo campaign",
     "Fight through the worlds level by level with three lives. Bots get tougher, bosses guard "
     "the brains, and your best runs go into the high score table."},
    {"Quick play", "Jump straight into a deathmatch on a random map, against six bots."},
    {"Custom game",
     "Any map, any mode: pick the arena, game type, round length and your own bot opponents."},
    {"On-line",
     "Play with others: join a game on your network or by address, or host one that friends "
     "join while you play."},
}};
constexpr std::uint64_t kSoloCard = 0;
constexpr std::uint64_t kQuickPlayCard = 1;
constexpr std::uint64_t kCustomCard = 2;
constexpr std::uint64_t kOnlineCard = 3;

// Offsets from the canvas's top-left corner.
constexpr float kCardLeft = 40.0f;
constexpr float kCardTop = 142.0f;
// Cards are 95 high, so a step of 115 leaves 20 between them. The fourth starts at 142 + 3 * 115 =
// 487 and ends at 582, level with the bottom of the details panel.
constexpr float kCardStep = 115.0f;
constexpr float kCardWidth = 420.0f;
constexpr float kCardHeight = 95.0f;
constexpr float kCardCut = 10.0f;
constexpr float kCardTextLeft = 34.0f;
constexpr float kCardTextSize = 34.0f;

constexpr Rect kDetails{490.0f, 142.0f, 1240.0f, 582.0f};
constexpr float kDetailsInset = 26.0f;
constexpr float kDetailsTitleSize = 30.0f;
constexpr float kDescriptionTop = 224.0f;
constexpr float kDescriptionSize = 26.0f;
constexpr float kPictureTop = 218.0f;
// The panel's inner width: 1240 - 490 = 750, less the 26 inset on both sides.
constexpr float kPictureWidth = 698.0f;
constexpr float kPictureHeight = 230.0f;
constexpr float kPictureGap = 18.0f;
constexpr float kNextLevelSize = 24.0f;
constexpr float kSoloTextGap = 36.0f;
constexpr float kSoloTextSize = 22.0f;

constexpr Rect kPlay{1000.0f, 640.0f, 1240.0f, 698.0f};
constexpr float kPlayTextSize = 32.0f;
constexpr Rect kChat{40.0f, 640.0f, 240.0f, 698.0f};
constexpr float kChatTextSize = 26.0f;
constexpr Point kChatLogo{86.0f, 667.0f};
constexpr float kChatLogoSize = 34.0f;
constexpr Point kChatLabel{118.0f, 667.0f};
constexpr Point kProductTitle{260.0f, 669.0f};
constexpr float kProductTitleSize = 18.0f;
// The update notice stands right of the product title.
constexpr float kUpdateGap = 24.0f;
// A 42 high button from 648 is centred on 669, the line shared by the product title and the
// middles of the Play and chat buttons.
constexpr float kUpdateTop = 648.0f;
constexpr float kUpdateWidth = 250.0f;
constexpr float kUpdateHeight = 42.0f;
constexpr float kUpdateTextSize = 22.0f;
constexpr float kNoticeGap = 16.0f;
constexpr float kNoticeSize = 20.0f;

constexpr Rgba kChatBlue = opaque(0x5865F2);
constexpr Rgba kWhite = opaque(0xFFFFFF);
constexpr int kEllipseSegments = 24;

// Approximates the ellipse by 24 points, 15 degrees apart. The last lies at 345 degrees, so the
// first is not repeated.
void filled_ellipse(Painter& painter, Point centre, float rx, float ry, Rgba fill) {
    std::array<Point, kEllipseSegments> points;
    for (int i = 0; i < kEllipseSegments; ++i) {
        const double a = 2.0 * std::numbers::pi * i / kEllipseSegments;
        points[static_cast<std::size_t>(i)] = {centre.x + rx * static_cast<float>(std::cos(a)),
                                               centre.y + ry * static_cast<float>(std::sin(a))};
    }
    painter.convex_polygon(points, fill);
}

}  // namespace

// The parts scale with `s`, and the painting order matters: the white ellipses go last, over the
// blue body. For s = 34, w is 24.48, the body is 34 by about 19.6 and its corner radius rounds
// from 8.32 to 8.
void chat_logo(MenuCanvas& canvas, Point centre, float s) {
    Painter& painter = canvas.painter;
    const float w = 0.72f * s;
    const float body_h = 0.8f * w;
    const float radius = std::clamp(std::round(0.34f * w), 0.0f, 255.0f);
    painter.rect_filled({centre.x - s / 2.0f, centre.y - body_h / 2.0f, centre.x + s / 2.0f,
                         centre.y + body_h / 2.0f},
                        kChatBlue, radius);
    // The lower circles reach 0.24w + 0.16s below the centre, about 11.3 for s = 34, so they stick
    // out past the body's lower edge at about 9.8.
    painter.circle_filled({centre.x - 0.36f * s, centre.y + 0.24f * w}, 0.16f * s, kChatBlue);
    painter.circle_filled({centre.x + 0.36f * s, centre.y + 0.24f * w}, 0.16f * s, kChatBlue);
    filled_ellipse(painter, {centre.x - 0.18f * s, centre.y - 0.02f * w}, 0.085f * s, 0.1f * s,
                   kWhite);
    filled_ellipse(painter, {centre.x + 0.18f * s, centre.y - 0.02f * w}, 0.085f * s, 0.1f * s,
                   kWhite);
}

std::optional<MenuAction> main_menu_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    // The entry opened this frame; a later source (cards, then Play)
    // replaces an earlier one.
    std::optional<std::uint64_t> opened;
    // Runs before the cards are drawn, so that a focus moved by key is highlighted in the same
    // frame. A covered menu skips it, so keys neither move its focus nor open a card.
    if (!canvas.covered && keyboard_focus_cycle(canvas, state.focus_index, kCards.size())) {
        opened = state.focus_index;
    }

    for (std::uint64_t i = 0; i < kCards.size(); ++i) {
        const float top = kCardTop + kCardStep * static_cast<float>(i);
        const Rect rect =
            translate({kCardLeft, top, kCardLeft + kCardWidth, top + kCardHeight}, origin);
        const Response response = interact_id(canvas, "mode", i, rect, true);
        if (pointer_takes_focus(canvas, state, response)) {
            state.focus_index = i;
        }
        const bool selected = state.focus_index == i;
        const Rect face =
            button_face(canvas, rect, selected ? ButtonKind::Accent : ButtonKind::Normal,
                        response.hovered, response.pressed, true, kCardCut);
        screen_title(canvas, face.x0 + kCardTextLeft, (face.y0 + face.y1) / 2.0f, kCards[i].title,
                     kCardTextSize, selected ? kThemeTextBright : kThemeText, kLeftCentre);
        if (response.clicked) {
            opened = i;
        }
    }

    const Rect d = chamfered_panel(canvas, translate(kDetails, origin), kDetailsInset);
    // Guards the array lookup against a focus index past the last card. Such an index shows the
    // on-line card, which is also where the switch's default leads if Play is pressed.
    const std::uint64_t k = std::min<std::uint64_t>(state.focus_index, kCards.size() - 1);
    screen_title(canvas, d.x0, d.y0, kCards[k].title, kDetailsTitleSize, kThemeText, kLeftTop);
    if (k != kSoloCard) {
        paragraph(canvas, {d.x0, origin.y + kDescriptionTop, d.x1, d.y1}, kCards[k].description,
                  kDescriptionSize, kThemeTextSecondary);
    } else {
        const SoloOverview overview = host.solo_overview();
        const TextureHandle picture =
            host.ui_image(canvas.painter, image_key::Mission{overview.mission});
        // `y` runs down the panel. With a picture of the full 230 height it becomes 218 + 230 + 18
        // = 466, and the description starts at 502. A picture that ends higher pulls both up, and
        // without one the level line starts at 218.
        float y = origin.y + kPictureTop;
        if (picture) {
            y = fitted_picture(canvas, *picture, d.x0, y, kPictureWidth, kPictureHeight).y1 +
                kPictureGap;
        }
        field_label(
            canvas, d.x0, y,
            "Next: level " + std::to_string(overview.level) + "  \u00B7  " + overview.mission_title,
            kNextLevelSize, kThemeWarning, kLeftTop);
        paragraph(canvas, {d.x0, y + kSoloTextGap, d.x1, d.y1}, kCards[k].description,
                  kSoloTextSize, kThemeTextSecondary);
    }

    if (menu_button(canvas, "play", translate(kPlay, origin), "Play", ButtonFlags{.primary = true},
                    kPlayTextSize)
            .clicked) {
        opened = state.focus_index;
    }

    if (menu_button(canvas, "discord", translate(kChat, origin), "", {}, kChatTextSize).clicked) {
        host.open_link(std::string(kCommunityChatAddress));
    }
    // Painted after the button, so that the logo and the label lie over its face.
    chat_logo(canvas, {origin.x + kChatLogo.x, origin.y + kChatLogo.y}, kChatLogoSize);
    screen_title(canvas, origin.x + kChatLabel.x, origin.y + kChatLabel.y, "Discord", kChatTextSize,
                 kThemeText, kLeftCentre);

    const Rect title =
        field_label(canvas, origin.x + kProductTitle.x, origin.y + kProductTitle.y,
                    host.product_title(), kProductTitleSize, kThemeTextSecondary, kLeftCentre);
    if (const std::optional<std::string> version = host.newer_version()) {
        // The notice is laid out from the title's right edge: a title ending at x = 400 puts the
        // button at 424 to 674 and the text beside it at 690.
        const float left = title.x1 + kUpdateGap;
        field_label(canvas, left + kUpdateWidth + kNoticeGap, origin.y + kProductTitle.y,
                    "A new version is out", kNoticeSize, kThemeTextSecondary, kLeftCentre);
        const Rect update{left, origin.y + kUpdateTop, left + kUpdateWidth,
                          origin.y + kUpdateTop + kUpdateHeight};
        if (menu_button(canvas, "update", update, "Get " + *version, {}, kUpdateTextSize).clicked) {
            host.open_release_page();
        }
    }

    if (!opened) {
        return std::nullopt;
    }
    switch (*opened) {
        case kSoloCard:
            push_screen(state, Screen::Solo);
            break;
        case kQuickPlayCard:
            return QuickPlay{};
        case kCustomCard:
            push_screen(state, Screen::CustomGame);
            break;
        case kOnlineCard:
        default:
            // The browser searches afresh and no field of it has the focus.
            state.browser_started = false;
            state.browser_focus = OnlineField::None;
            push_screen(state, Screen::Online);
            break;
    }
    return std::nullopt;
}

}  // namespace kr::menu
