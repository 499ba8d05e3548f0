/*
 * Paints one frame of the HUD from a HudView, back to front, with a cache that turns image files
 * into textures of the pixel height asked for. The elements of each stack take their top edge and
 * return where the next may start, so an absent element leaves no hole. Text is first laid out,
 * which gives the size its panel needs, and is drawn after that panel. Images go from hud_image
 * through hud_texture, which decodes a file once and keeps one texture per height. The cache
 * outlives the frame, and hud_ui must run once per frame to release the textures it dropped.
 */
#include "menu/hud.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "assets/layout.h"
#include "assets/picture_file.h"
#include "gameplay/client_text.h"
#include "menu/display_text.h"
#include "menu/hud_lines.h"
#include "menu/hud_tags.h"
#include "menu/menu_canvas.h"
#include "platform/file_read.h"
#include "render/gui/ui_font.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

// Distance of the corner stacks from the screen's edges.
constexpr float kStackInset = 18.0f;

// Score board.
constexpr float kBoardNameColumns = 190.0f;
constexpr float kBoardHeaderHeight = 28.0f;
constexpr float kBoardRowHeight = 21.0f;
constexpr float kBoardSeparatorGap = 8.0f;
constexpr float kBoardBottomGap = 8.0f;
constexpr float kBoardFirstColumn = 180.0f;
constexpr float kBoardNameLeft = 30.0f;
constexpr float kBoardHeaderCentre = 17.0f;
// Names start at 30, so they end by 172, which leaves 8 before the first score column at 180.
constexpr float kBoardNameRoom = 142.0f;
constexpr float kStackGap = 10.0f;

// The image's own height or less, never 0.
std::uint32_t texture_height(std::uint32_t pixel_height) {
    // Only the fixed limits apply here, so 0 becomes 1 and 5000 becomes 4096; hud_texture compares
    // the result with the picture's own height.
    return std::clamp<std::uint32_t>(pixel_height, 1, kHudTextureMaxHeight);
}

// A path that does not resolve, a failed read, a failed decode and a picture without pixels all
// end in nullopt. The caller stores that result too, so a missing image costs one attempt and not
// one per frame.
std::optional<assets::Picture> load_hud_picture(const std::filesystem::path& asset_dir,
                                                std::string_view path) {
    const std::optional<std::filesystem::path> file =
        assets::resolve_asset_path(asset_dir / std::filesystem::path(std::string(path)));
    if (!file) {
        return std::nullopt;
    }
    Result<std::string> bytes = platform::read_whole_file(*file);
    if (!bytes) {
        return std::nullopt;
    }
    const std::string& b = *bytes;
    Result<assets::Picture> picture = assets::decode_picture(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    if (!picture || picture->width == 0 || picture->height == 0) {
        return std::nullopt;
    }
    return std::move(*picture);
}

// The picture's RGBA bytes at its own size (the decoder gives 8-bit RGBA).
std::vector<std::uint8_t> own_size_rgba(const assets::Picture& picture) {
    // 8-bit RGBA samples are copied as they are. Other sample types or layouts go through the
    // resampler at an unchanged size, which serves purely as a conversion.
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&picture.samples);
        bytes != nullptr && picture.layout == assets::PixelLayout::rgba) {
        return *bytes;
    }
    return assets::resample_to_rgba8(picture, picture.width, picture.height).pixels;
}

float snap(float v, float ppp) {
    return std::round(v * ppp) / ppp;
}

std::string trimmed(std::string_view text) {
    return std::string(ron::trim_white_space(text));
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
        // such as C3 A9 counts once.
        count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return count;
}

// The text's top-left corner for a text centred on (x, y).
void draw_centred(Painter& painter, const LaidOutText& text, float x, float y) {
    hud_text(painter, x - text.width * 0.5f, y - text.height * 0.5f, text, 1.0f);
}

// ---- The top-left stack ----

float draw_score_board(Painter& painter, HudTextures& textures, const ScoreBoard& board, float left,
                       float top) {
    const ScoreBoardLayout layout = score_board_layout(board, left);
    const auto teams = static_cast<float>(board.team_rows.size());
    // A board without players still reserves the height of one row. With 2 teams and 3 players the
    // frame is 28 + 42 + 8 + 63 + 8 = 149 high.
    const auto players = static_cast<float>(std::max<std::size_t>(board.player_rows.size(), 1));
    const float separator = board.team_rows.empty() ? 0.0f : kBoardSeparatorGap;
    const Rect frame{left, top, layout.right,
                     top + kBoardHeaderHeight + kBoardRowHeight * teams + separator +
                         kBoardRowHeight * players + kBoardBottomGap};
    hud_panel(painter, frame, kHudAccentOlive);

    const float header_y = top + kBoardHeaderCentre;
    const LaidOutText player =
        lay_out_hud_text(painter, "Player", FontFamily::display, 11, kHudLabel);
    hud_text(painter, left + kBoardNameLeft, header_y - player.height * 0.5f, player, 1.0f);
    // The titles advance by the same column widths from the same start as the cells in score_row;
    // a change to one must be made in both or the titles drift off their values.
    float column_x = left + kBoardFirstColumn;
    for (const ScoreColumn& column : layout.columns) {
        const LaidOutText title =
            lay_out_hud_text(painter, column.title, FontFamily::display, 11, kHudLabel);
        draw_centred(painter, title, column_x + column.width * 0.5f, header_y);
        column_x += column.width;
    }

    float y = top + kBoardHeaderHeight;
    for (const ScoreRow& row : board.team_rows) {
        score_row(painter, textures, layout, row, y, true);
        y += kBoardRowHeight;
    }
    if (!board.team_rows.empty()) {
        painter.rect_filled({left + 10, y + 3, layout.right - 10, y + 4}, kHudPanelOutline);
        y += kBoardSeparatorGap;
    }
    for (const ScoreRow& row : board.player_rows) {
        // Rows below the screen cost nothing.
        if (y > painter.screen().y1) {
            break;
        }
        score_row(painter, textures, layout, row, y, false);
        y += kBoardRowHeight;
    }
    // Taken from the frame and not from y, which falls short when the loop stopped at the screen's
    // edge or when there are no players.
    return frame.y1 + kStackGap;
}

float draw_solo_score(Painter& painter, const std::string& value, float left, float top) {
    const LaidOutText label = lay_out_hud_text(painter, "Score", FontFamily::game, 12, kHudLabel);
    const LaidOutText number = lay_out_hud_text(painter, value, FontFamily::display, 28, kHudText);
    // As wide as the wider of the two texts plus 12 on either side. The panel is 62 high, so the
    // returned 70 leaves a gap of 8.
    hud_panel(painter, {left, top, left + std::max(label.width, number.width) + 24, top + 62},
              kHudAccentOrange);
    hud_text(painter, left + 12, top + 9, label, 1.0f);
    hud_text(painter, left + 12, top + 26, number, 1.0f);
    return top + 70;
}

void draw_lives(Painter& painter, HudTextures& textures, const LivesView& lives, float left,
                float top) {
    const std::uint32_t n = lives.icons;
    // Without icons the text is not drawn either.
    if (n == 0) {
        return;
    }
    std::optional<LaidOutText> text;
    if (lives.text) {
        text = lay_out_hud_text(painter, trimmed(*lives.text), FontFamily::display, 22, kHudText);
    }
    const float icons = static_cast<float>(n);
    // Icons repeat every 38, and the last one needs no gap of 4 after it: 3 icons take 110, and
    // the plate adds 8 on both sides for 126.
    float content = 38 * icons - 4;
    if (text) {
        content += text->width + 8;
    }
    hud_plate(painter, {left, top, left + content + 16, top + 46}, kHudPlateFill);
    // Icons past the screen's right edge are not drawn: the count is the
    // server's and may be anything.
    const float right = painter.screen().x1;
    for (std::uint32_t j = 0; j < n; ++j) {
        const float x = left + 8 + 38 * static_cast<float>(j);
        if (x > right) {
            break;
        }
        hud_image(painter, textures, "ui/icons/lives.png", x, top + 6, 34);
    }
    if (text) {
        // This is 8 past the icons: 8 of padding, 38 n - 4 of icons and 8 of gap add up to 12 + 38
        // n.
        hud_text(painter, left + 12 + 38 * icons, top + 23 - text->height * 0.5f, *text, 1.0f);
    }
}

// ---- The top-centre stack ----

float draw_clock(Painter& painter, const std::string& clock, float cx, float top) {
    const LaidOutText text = lay_out_hud_text(painter, clock, FontFamily::display, 34, kHudText);
    const float width = text.width + 28;
    const Rect panel{cx - width * 0.5f, top, cx + width * 0.5f, top + text.height + 12};
    hud_panel(painter, panel, kHudAccentOrange);
    hud_text(painter, panel.x0 + 14, top + 6, text, 1.0f);
    return panel.y1 + 8;
}

// The width the 30-high brain icon takes.
constexpr float kBrainIconWidth = 47.090908f;

float draw_brains(Painter& painter, HudTextures& textures, const std::string& brains, float cx,
                  float top) {
    const LaidOutText text = lay_out_hud_text(painter, brains, FontFamily::display, 24, kHudText);
    // The icon's room is reserved from the constant, so the plate keeps its width whether or not
    // the image loads.
    const float width = text.width + kBrainIconWidth + 20;
    const Rect plate{cx - width * 0.5f, top, cx + width * 0.5f, top + 40};
    hud_plate(painter, plate, kHudPlateFill);
    const std::optional<Rect> icon =
        hud_image(painter, textures, "ui/icons/brainicon.png", plate.x0 + 10, top + 5, 30);
    // Without the icon the number starts 48 from the plate's left edge, about where it would stand
    // beside one.
    const float text_x = (icon ? icon->x1 : plate.x0 + 40) + 8;
    hud_text(painter, text_x, top + 20 - text.height * 0.5f, text, 1.0f);
    return top + 48;
}

void draw_vote_panel(Painter& painter, const VotePanel& vote, float cx, float top) {
    const LaidOutText title =
        lay_out_hud_text(painter, vote.title, FontFamily::heading, 20, kHudEmphasis);
    const LaidOutText text = lay_out_hud_text(painter, vote.text, FontFamily::game, 15, kHudText);
    // Both lines are centred on cx separately, so the wider one sets the width and keeps 16 free
    // at each end.
    const float width = std::max(title.width, text.width) + 32;
    hud_panel(painter,
              {cx - width * 0.5f, top, cx + width * 0.5f, top + text.height + title.height + 22},
              kHudAccentYellow);
    hud_text(painter, cx - title.width * 0.5f, top + 8, title, 1.0f);
    hud_text(painter, cx - text.width * 0.5f, top + title.height + 12, text, 1.0f);
}

}  // namespace

const HudTeam& hud_team(std::uint8_t team) {
    return kHudTeams[std::min<std::uint8_t>(team, 2)];
}

// ---- Texture cache ----

std::optional<HudTexture> hud_texture(HudTextures& textures, Painter& painter,
                                      std::string_view path, std::uint32_t pixel_height) {
    // The key holds the requested height after clamping, not the height the texture ends up with:
    // a picture 64 high asked for at 100 and at 200 fills two entries of equal size.
    const std::uint32_t h = texture_height(pixel_height);
    std::pair<std::string, std::uint32_t> key{std::string(path), h};
    if (const auto found = textures.textures.find(key); found != textures.textures.end()) {
        return found->second;
    }
    // The map's transparent comparison allows a lookup by string_view; a string is built only when
    // the path is new.
    auto image = textures.images.find(path);
    if (image == textures.images.end()) {
        image =
            textures.images.emplace(std::string(path), load_hud_picture(textures.asset_dir, path))
                .first;
    }
    // Stays empty when the picture could not be loaded, and is stored like that below, so later
    // calls return at the first lookup.
    std::optional<HudTexture> made;
    if (image->second) {
        const assets::Picture& picture = *image->second;
        std::vector<std::uint8_t> pixels;
        std::uint32_t width = picture.width;
        std::uint32_t height = picture.height;
        if (h < picture.height) {
            // The width follows the height in proportion: a 200 by 100 picture at height 30
            // becomes 60 wide. A very narrow picture would round to 0, hence the lower bound of 1
            // below.
            const float scaled = static_cast<float>(h) *
                                 static_cast<float>(std::max<std::uint32_t>(picture.width, 1)) /
                                 static_cast<float>(std::max<std::uint32_t>(picture.height, 1));
            width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(scaled)));
            height = h;
            pixels =
                assets::resample_to_rgba8(picture, width, height, assets::ResampleFilter::lanczos3)
                    .pixels;
        } else {
            pixels = own_size_rgba(picture);
        }
        // Works on the copy in `pixels`. The decoded picture must stay unmultiplied, since a
        // request for another height starts from it again.
        premultiply_pixels(pixels);
        const std::string name = "kr-hud:" + key.first + ":" + std::to_string(h);
        made = HudTexture{painter.new_texture(name, width, height, pixels, {}), width, height};
    }
    // Checked before the insertion, so the map reaches 65 entries and the next new key empties it.
    // The handles move to `retired` first, because draws already queued in this frame may refer to
    // them. The decoded pictures stay, so refilling needs no file access.
    if (textures.textures.size() > kHudTextureLimit) {
        for (auto& entry : textures.textures) {
            if (entry.second) {
                textures.retired.push_back(std::move(entry.second->texture));
            }
        }
        textures.textures.clear();
    }
    textures.textures.emplace(std::move(key), made);
    return made;
}

std::optional<Rect> hud_image(Painter& painter, HudTextures& textures, std::string_view path,
                              float x, float y, float height) {
    const float ppp = painter.pixels_per_point();
    // The texture is requested in physical pixels so that it maps closely onto the screen: 34
    // points at 1.5 pixels per point ask for 51.
    const float wanted = std::round(height * ppp);
    // Saturated to the u32 range; not-a-number counts as 0.
    const std::uint32_t pixels = !(wanted > 0.0f) ? 0u
                                 : wanted >= 4294967295.0f
                                     ? std::numeric_limits<std::uint32_t>::max()
                                     : static_cast<std::uint32_t>(wanted);
    const std::optional<HudTexture> texture = hud_texture(textures, painter, path, pixels);
    if (!texture || !texture->texture) {
        return std::nullopt;
    }
    const float x0 = snap(x, ppp);
    const float y0 = snap(y, ppp);
    // The drawn height is the one asked for even when the texture has fewer pixels, in which case
    // it is stretched. A 60 by 30 texture at height 10 is drawn 20 wide. Only the corner is
    // snapped, not the far edges.
    const float width = static_cast<float>(texture->width) * height /
                        static_cast<float>(std::max<std::uint32_t>(texture->height, 1));
    const Rect rect{x0, y0, x0 + width, y0 + height};
    painter.image(*texture->texture, rect, {0, 0}, {1, 1}, {255, 255, 255, 255});
    return rect;
}

// ---- Text ----

LaidOutText lay_out_hud_text(Painter& painter, std::string_view text, FontFamily family, float n,
                             Rgba colour) {
    TextLayoutJob job;
    job.sections.push_back({std::string(text), colour});
    job.family = family;
    job.size = toolkit_font_size(family, n);
    return painter.lay_out(std::move(job));
}

std::uint8_t hud_shadow_alpha(float opacity) {
    // clamp passes not-a-number through, and converting that to an integer is undefined, so it is
    // replaced first. An opacity of 0.5 gives 95.5, cut to 95.
    const float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::trunc(190.0f * o + 0.5f));
}

Point snap_to_pixels(const Painter& painter, Point point) {
    const float ppp = painter.pixels_per_point();
    return {snap(point.x, ppp), snap(point.y, ppp)};
}

void hud_text(Painter& painter, float x, float y, const LaidOutText& text, float opacity) {
    const float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    const Point origin = snap_to_pixels(painter, {x, y});
    if (text.empty()) {
        return;
    }
    // Drawn first so the text covers it. Both use the snapped origin, which keeps their distance
    // at exactly 1 point.
    painter.text({origin.x + 1, origin.y + 1}, recoloured(text, {0, 0, 0, hud_shadow_alpha(o)}));
    // Opaque text is the common case in this code and skips the copy of the layout made below.
    if (o >= 0.999f) {
        painter.text(origin, text);
        return;
    }
    // Fading changes no glyph's place: the layout is kept, its colours faded.
    LaidOutText faded = text;
    // The layout carries its colours twice, in the job's sections and in the finished runs; both
    // are faded so that they agree.
    for (TextSection& section : faded.job.sections) {
        section.colour = fade(section.colour, o);
    }
    for (TextRun& run : faded.runs) {
        run.colour = fade(run.colour, o);
    }
    painter.text(origin, faded);
}

// ---- Shapes ----

std::vector<Point> cut_corner_octagon(const Rect& r, float c) {
    // The cut must not exceed half of either side, or neighbouring corners would cross; hud_panel
    // and hud_plate limit it before calling. A 20 by 10 rectangle with a cut of 4 starts (4, 0),
    // (16, 0), (20, 4).
    return {{r.x0 + c, r.y0}, {r.x1 - c, r.y0}, {r.x1, r.y0 + c}, {r.x1, r.y1 - c},
            {r.x1 - c, r.y1}, {r.x0 + c, r.y1}, {r.x0, r.y1 - c}, {r.x0, r.y0 + c}};
}

void hud_panel(Painter& painter, const Rect& rect, Rgba accent) {
    // A small panel gets smaller cuts: 20 by 8 gives 4 instead of 6.
    const float c = std::min({rect.width() * 0.5f, rect.height() * 0.5f, 6.0f});
    const std::vector<Point> outline = cut_corner_octagon(rect, c);
    painter.convex_polygon(outline, premultiply(kHudPanelFillUnmultiplied));
    painter.polyline(outline, true, 1.0f, kHudPanelOutline);
    // Inset by 6, the largest cut, so the bar stays on the straight part of the top edge.
    painter.rect_filled({rect.x0 + 6, rect.y0, rect.x1 - 6, rect.y0 + 2}, accent);
}

void hud_plate(Painter& painter, const Rect& rect, Rgba colour) {
    const float c = std::min({rect.width() * 0.5f, rect.height() * 0.5f, 4.0f});
    painter.convex_polygon(cut_corner_octagon(rect, c), colour);
}

// Alpha is scaled along with the colour channels, as premultiplied colours require. A channel of
// 200 at 0.5 gives 100.5, cut to 100.
Rgba fade(Rgba colour, float f) {
    const float k = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    Rgba out{};
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(
            std::trunc(std::clamp(static_cast<float>(colour[i]) * k + 0.5f, 0.0f, 255.0f)));
    }
    return out;
}

std::string strip_hud_control_chars(std::string_view text) {
    return keep_characters(text, [](char32_t c) {
        // Code 10 is the one control character kept. TAB goes too, unlike in
        // sanitize_display_text, so words parted only by a TAB run together.
        return !(c <= 9 || (c >= 11 && c <= 31) || (c >= 127 && c <= 159));
    });
}

// ---- Elements ----

void print_panel(Painter& painter, std::string_view text, float n, float centre_y,
                 float wrap_width) {
    // Trimming comes last because removing tags and control characters can lay bare blanks at the
    // ends. A text of nothing but tags is therefore empty here and draws no plate.
    const std::string clean = trimmed(strip_hud_control_chars(gameplay::strip_markup(text)));
    if (clean.empty()) {
        return;
    }
    const Rect screen = painter.screen();
    TextLayoutJob job;
    job.sections.push_back({clean, kHudText});
    job.family = FontFamily::heading;
    job.size = toolkit_font_size(FontFamily::heading, n);
    job.wrap_width = wrap_width;
    job.centred = true;
    // A print taller than the screen shows no more than the screen holds, so
    // only those lines are laid out, whatever the print's length.
    if (job.size > 0.0f) {
        // The size test above keeps this division from a zero divisor. A screen 700 high at size
        // 30 allows ceil(23.3) + 1 = 25 lines; a result outside the range, or not-a-number, falls
        // to the 4096 below.
        const float lines = std::ceil(screen.height() / job.size) + 1.0f;
        job.max_lines = lines < 4096.0f && lines >= 1.0f ? static_cast<std::size_t>(lines) : 4096;
    }
    const LaidOutText laid = painter.lay_out(std::move(job));
    const float cx = (screen.x0 + screen.x1) * 0.5f;
    const float w = laid.width + 36;
    const float h = laid.height + 14;
    const Rect panel{cx - w * 0.5f, centre_y - h * 0.5f, cx + w * 0.5f, centre_y + h * 0.5f};
    hud_plate(painter, panel, kHudPlateFill);
    painter.rect_filled({panel.x0 + 4, panel.y0, panel.x1 - 4, panel.y0 + 2}, kHudPrintBar);
    hud_text(painter, cx - laid.width * 0.5f, panel.y0 + 7, laid, 1.0f);
}

ScoreBoardLayout score_board_layout(const ScoreBoard& board, float left) {
    ScoreBoardLayout layout;
    layout.left = left;
    layout.show_kda = board.show_kda;
    layout.show_ping = board.show_ping;
    // The order Score, K, D, A, Ping is shared with score_row, which pairs its cells with these
    // columns by position alone.
    layout.columns.push_back({"Score", 52});
    if (board.show_kda) {
        layout.columns.push_back({"K", 30});
        layout.columns.push_back({"D", 30});
        layout.columns.push_back({"A", 30});
    }
    if (board.show_ping) {
        layout.columns.push_back({"Ping", 46});
    }
    float sum = 0.0f;
    for (const ScoreColumn& column : layout.columns) {
        sum += column.width;
    }
    // The columns start at 180, so 10 remain to the right of the last one. With all five, their
    // widths sum to 188 and the board is 378 wide.
    layout.right = left + kBoardNameColumns + sum;
    return layout;
}

void score_row(Painter& painter, HudTextures& textures, const ScoreBoardLayout& layout,
               const ScoreRow& row, float top_y, bool first_group) {
    const float left = layout.left;
    const float yc = top_y + kBoardRowHeight * 0.5f;
    const HudTeam& team = hud_team(row.team);
    if (row.highlight) {
        painter.rect_filled({left + 2, top_y, layout.right - 2, top_y + kBoardRowHeight},
                            kHudHighlightRow);
        painter.rect_filled({left + 2, top_y, left + 5, top_y + kBoardRowHeight}, kHudAccentYellow);
    }
    // The dot replaces a missing icon at the same centre: 12 plus half of the icon's 10 is 17.
    if (!hud_image(painter, textures, team.icon, left + 12, yc - 5, 10)) {
        painter.circle_filled({left + 17, yc}, 4, team.colour);
    }
    // The highlight outranks the team colour, which is used only in the team rows.
    const Rgba colour = row.highlight ? kHudEmphasis : first_group ? team.colour : kHudText;

    std::string base = trimmed(row.name);
    LaidOutText name = lay_out_hud_text(painter, base, FontFamily::game, 15, colour);
    // Drops one character per round and measures again with the dots included. It stops at one
    // character, so it ends even if that alone is too wide. Blanks before the dots are trimmed:
    // "Ann B" cut to "Ann " shows as "Ann...".
    while (name.width > kBoardNameRoom && character_count(base) >= 2) {
        base = std::string(drop_last_character(base));
        name = lay_out_hud_text(painter, std::string(trim_end(base)) + "...", FontFamily::game, 15,
                                colour);
    }
    hud_text(painter, left + kBoardNameLeft, yc - name.height * 0.5f, name, 1.0f);

    std::vector<std::string_view> cells{row.score};
    // The cells are views, so the empty strings must outlive the block below; being static, they
    // do.
    static const std::array<std::string, 3> kNoKda{};
    if (layout.show_kda) {
        // A row without these values still adds three blank cells; otherwise its ping would slide
        // into the K column.
        const std::array<std::string, 3>& kda = row.kda ? *row.kda : kNoKda;
        cells.insert(cells.end(), kda.begin(), kda.end());
    }
    if (layout.show_ping) {
        cells.emplace_back(row.ping ? std::string_view(*row.ping) : std::string_view());
    }
    float column_x = left + kBoardFirstColumn;
    for (std::size_t i = 0; i < layout.columns.size() && i < cells.size(); ++i) {
        const LaidOutText cell = lay_out_hud_text(painter, cells[i], FontFamily::game, 15, colour);
        draw_centred(painter, cell, column_x + layout.columns[i].width * 0.5f, yc);
        column_x += layout.columns[i].width;
    }
}

void hud_ui(Painter& painter, const HudView& view, HudTextures& textures) {
    // The frame that could still show them has been painted.
    textures.retired.clear();
    const Rect r = painter.screen();
    // Paired with pop_clip at the end; an early return in between would leave the clip on the
    // painter.
    painter.push_clip(r);

    draw_name_tags(painter, view);
    draw_lag_icon(painter, textures, view);
    draw_radar(painter, textures, view);

    const float left = r.x0 + kStackInset;
    // Handed from element to element down the left side; without a board the solo score takes its
    // place at the top. The centre stack below works alike with its own running edge.
    float top = r.y0 + kStackInset;
    if (view.score_board) {
        top = draw_score_board(painter, textures, *view.score_board, left, top);
    }
    if (view.score_text) {
        top = draw_solo_score(painter, *view.score_text, left, top);
    }
    if (view.lives) {
        draw_lives(painter, textures, *view.lives, left, top);
    }

    const float cx = (r.x0 + r.x1) * 0.5f;
    float middle_top = r.y0 + kStackInset;
    if (view.clock_text) {
        middle_top = draw_clock(painter, *view.clock_text, cx, middle_top);
    }
    if (view.brains_text) {
        middle_top = draw_brains(painter, textures, *view.brains_text, cx, middle_top);
    }
    if (view.vote_panel) {
        draw_vote_panel(painter, *view.vote_panel, cx, middle_top);
    }

    // A screen 1000 wide wraps at 700, while one 1600 wide stops at the limit of 820.
    const float wrap = std::min(0.7f * r.width(), 820.0f);
    if (view.center_print) {
        // The position is the middle of the print, not its top, so a longer text grows both up and
        // down from 36% of the height.
        print_panel(painter, *view.center_print, 26, r.y0 + 0.36f * r.height(), wrap);
    }
    if (view.bottom_print) {
        print_panel(painter, *view.bottom_print, 21, r.y0 + 0.74f * r.height(), wrap);
    }

    // Drawn after the prints, so the message lines and the chat input lie over them where they
    // overlap.
    draw_message_lines(painter, view);
    draw_chat_input(painter, view);
    painter.pop_clip();
}

}  // namespace kr::menu
