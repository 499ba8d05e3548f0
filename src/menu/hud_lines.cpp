#include "menu/hud_lines.h"

#include <algorithm>
#include <optional>
#include <string>

#include "gameplay/client_text.h"
#include "menu/hud.h"
#include "menu/menu_canvas.h"
#include "menu/theme.h"
#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::menu {
namespace {

// ---- Message lines ----

constexpr Rgba kTeamLineColour = opaque(0x6CE6EE);
constexpr float kLineTextSize = 17.0f;
constexpr float kLinesLeft = 18.0f;
// The message area runs from this far above the bottom edge to kLinesBase
// above it, at most kLinesMaxWidth wide.
constexpr float kLinesTop = 272.0f;
constexpr float kLinesBase = 56.0f;
constexpr float kLinesMaxWidth = 620.0f;
constexpr float kLineRowHeight = 24.0f;
constexpr float kLinePlateHeight = 22.0f;
constexpr float kLineMinOpacity = 0.01f;

// Name matching in one line looks at most at this many names of the list,
// never matches a name longer than kMaxNameBytes, starts matches only in
// this many first bytes and makes at most this many name tests (one name at
// one position); past them the rest of the line stays in the line colour. A
// server holds at most 255 players, a player name is at most 16 characters,
// a chat or server line is far shorter than the 1024 bytes of a small
// message (and far wider than the area), and 256 names tested at each of 64
// word starts is a line of a full server: a real game reaches none of them,
// and a hostile server's line costs at most that many tests of at most that
// many bytes.
constexpr std::size_t kMaxMatchedNames = 256;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxMatchedBytes = 1024;
constexpr std::size_t kMaxNameTests = 256 * 64;

// ---- Chat input ----

constexpr float kChatBottom = 48.0f;
constexpr float kChatHeight = 30.0f;
constexpr float kChatMaxWidth = 520.0f;
constexpr Rgba kChatFillUnmultiplied{0x17, 0x19, 0x16, 220};
constexpr Rgba kBadgeText = opaque(0x1D1B10);
constexpr Rgba kTeamBadge = opaque(0x3C78FF);
constexpr Rgba kAllBadge = kHudAccentYellow;
constexpr float kBadgeTextSize = 13.0f;
constexpr float kChatTextSize = 17.0f;
// The typed text's room ends this far short of the box's right edge.
constexpr float kChatTextEnd = 6.0f;
constexpr std::uint64_t kCaretPhaseMs = 500;

bool word_char_at(std::string_view text, std::size_t pos) {
    return ron::is_alphanumeric(decode_utf8(text, pos).cp);
}

// The end of the character run that covers `bytes` bytes from `pos`, or
// none when those bytes end inside a character; `last` is where the run's
// last character starts.
std::optional<std::size_t> whole_characters(std::string_view text, std::size_t pos,
                                            std::size_t bytes, std::size_t& last) {
    std::size_t at = pos;
    last = pos;
    while (at < pos + bytes) {
        last = at;
        at += decode_utf8(text, at).len;
    }
    if (at != pos + bytes) {
        return std::nullopt;
    }
    return at;
}

// Whether `name` matches at `pos` given that no word character ends just
// before it: the exact bytes, on whole characters, and no word character
// right after.
bool matches_at(std::string_view name, std::string_view text, std::size_t pos) {
    if (name.empty() || name.size() > kMaxNameBytes || text.size() - pos < name.size() ||
        text.compare(pos, name.size(), name) != 0) {
        return false;
    }
    std::size_t last = 0;
    const std::optional<std::size_t> end = whole_characters(text, pos, name.size(), last);
    return end && (*end == text.size() || !word_char_at(text, *end));
}

}  // namespace

std::size_t longest_name_match(std::span<const HighlightName> names, std::string_view text,
                               std::size_t position, std::size_t first) {
    std::size_t best = first;
    for (std::size_t k = first + 1; k < names.size(); ++k) {
        if (names[k].text.size() >= names[best].text.size() &&
            matches_at(names[k].text, text, position)) {
            best = k;
        }
    }
    return best;
}

std::vector<TextSection> line_sections(std::string_view text, Rgba line_colour,
                                       std::span<const HighlightName> all_names) {
    const std::span<const HighlightName> names =
        all_names.first(std::min(all_names.size(), kMaxMatchedNames));
    std::vector<TextSection> out;
    std::string pending;
    const auto flush = [&] {
        if (!pending.empty()) {
            out.push_back({std::move(pending), line_colour});
            pending.clear();
        }
    };
    std::size_t i = 0;
    std::size_t tests_left = kMaxNameTests;
    // Whether the character before i is a word character: no name starts
    // right after one, whichever name it is.
    bool after_word = false;
    while (i < text.size()) {
        if (i >= kMaxMatchedBytes || tests_left == 0) {
            pending.append(text.substr(i));
            break;
        }
        std::optional<std::size_t> first;
        if (!after_word) {
            for (std::size_t k = 0; k < names.size() && tests_left > 0; ++k) {
                --tests_left;
                if (matches_at(names[k].text, text, i)) {
                    first = k;
                    break;
                }
            }
        }
        if (first) {
            tests_left -= std::min(tests_left, names.size() - *first - 1);
            const HighlightName& winner = names[longest_name_match(names, text, i, *first)];
            flush();
            out.push_back({winner.text, winner.colour});
            std::size_t last = i;
            i = *whole_characters(text, i, winner.text.size(), last);
            after_word = word_char_at(text, last);
            continue;
        }
        const Decoded d = decode_utf8(text, i);
        pending.append(text.substr(i, d.len));
        after_word = ron::is_alphanumeric(d.cp);
        i += d.len;
    }
    flush();
    return out;
}

void draw_message_lines(Painter& painter, const HudView& view) {
    const Rect screen = painter.screen();
    const float left = screen.x0 + kLinesLeft;
    const float base = screen.y1 - kLinesBase;
    const Rect area{left, screen.y1 - kLinesTop,
                    left + std::min(0.5f * (screen.x1 - screen.x0), kLinesMaxWidth), base};
    painter.push_clip(area);
    for (const HudMessageLine& line : view.message_lines) {
        const float o = line.opacity;
        const float top = base - kLineRowHeight * line.row;
        // A line wholly above or below the area would be clipped away
        // whole: it is neither matched nor laid out, so lines pushed out of
        // view cost nothing however many there are.
        if (!(o > kLineMinOpacity) || !(top < area.y1 && top + kLinePlateHeight > area.y0)) {
            continue;
        }
        const Rgba colour = line.team ? kTeamLineColour : kHudText;
        const std::string clean = strip_hud_control_chars(gameplay::strip_markup(line.text));
        TextLayoutJob job;
        job.sections = line_sections(clean, colour, view.highlight_names);
        job.family = FontFamily::game;
        job.size = toolkit_font_size(FontFamily::game, kLineTextSize);
        const LaidOutText text = painter.lay_out(std::move(job));

        hud_plate(painter, {left, top, left + text.width + 16.0f, top + kLinePlateHeight},
                  fade(kHudPlateFill, 0.85f * o));
        if (line.team) {
            painter.rect_filled({left, top + 4.0f, left + 2.0f, top + 18.0f},
                                fade(kTeamLineColour, o));
        }
        hud_text(painter, left + 8.0f, top + 11.0f - text.height / 2.0f, text, o);
    }
    painter.pop_clip();
}

void draw_chat_input(Painter& painter, const HudView& view) {
    if (!view.chat_input) {
        return;
    }
    const ChatInput& chat = *view.chat_input;
    const Rect screen = painter.screen();
    const float left = screen.x0 + kLinesLeft;
    const float top = screen.y1 - kChatBottom;
    const float right = left + std::min(0.45f * (screen.x1 - screen.x0), kChatMaxWidth);
    const Rect box{left, top, right, top + kChatHeight};
    const std::vector<Point> outline =
        cut_corner_octagon(box, std::min({4.0f, box.width() / 2.0f, box.height() / 2.0f}));
    painter.convex_polygon(outline, premultiply(kChatFillUnmultiplied));
    painter.polyline(outline, true, 1.0f, kThemeSeparator);

    const LaidOutText label = lay_out_hud_text(painter, chat.team ? "Team" : "All",
                                               FontFamily::heading, kBadgeTextSize, kBadgeText);
    const Rect badge{left + 5.0f, top + 5.0f, left + 19.0f + label.width, top + 25.0f};
    painter.rect_filled(badge, chat.team ? kTeamBadge : kAllBadge, 2.0f);
    painter.text(snap_to_pixels(painter, {(badge.x0 + badge.x1 - label.width) / 2.0f,
                                          (badge.y0 + badge.y1 - label.height) / 2.0f}),
                 label);

    // The typed text is the player's own, but what the toolkit is handed is
    // always UTF-8.
    const LaidOutText typed = lay_out_hud_text(painter, to_valid_utf8(chat.text), FontFamily::game,
                                               kChatTextSize, kHudText);
    const float room_left = badge.x1 + 8.0f;
    const float room_right = right - kChatTextEnd;
    // A text too long for its room keeps its end in view.
    const float text_left = room_left - std::max(0.0f, typed.width - (room_right - room_left));
    const Point origin =
        snap_to_pixels(painter, {text_left, top + kChatHeight / 2.0f - typed.height / 2.0f});
    painter.push_clip({room_left, top, room_right, top + kChatHeight});
    if (!typed.empty()) {
        painter.text(origin, typed);
    }
    if ((view.caret_clock_ms / kCaretPhaseMs) % 2 == 0) {
        const float caret_x = snap_to_pixels(painter, {origin.x + typed.width + 1.0f, 0.0f}).x;
        painter.rect_filled({caret_x, top + 7.0f, caret_x + 2.0f, top + 23.0f}, kHudAccentYellow);
    }
    painter.pop_clip();
}

}  // namespace kr::menu
