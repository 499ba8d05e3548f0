#pragma once

// The in-game HUD: one drawing function over the frame's HudView, painted
// over the scene in every frame of a running game, with its texture cache,
// the drawing rules every HUD element shares and the elements of the top
// corners and the prints. Lengths are HUD points of the painter.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/image_resample.h"
#include "menu/hud_view.h"
#include "menu/painter.h"
#include "menu/theme.h"

namespace kr::menu {

// ---- Palette ----

inline constexpr Rgba kHudText = kThemeText;
inline constexpr Rgba kHudLabel = kThemeTextSecondary;
inline constexpr Rgba kHudEmphasis = kThemeTextBright;
inline constexpr Rgba kHudPlateFill{19, 21, 18, 165};
// Given unmultiplied: premultiply(kHudPanelFillUnmultiplied) is drawn.
inline constexpr Rgba kHudPanelFillUnmultiplied{0x23, 0x26, 0x22, 205};
inline constexpr Rgba kHudPanelOutline{61, 66, 57, 204};
inline constexpr Rgba kHudAccentOrange = kThemeWarning;
inline constexpr Rgba kHudAccentOlive = opaque(0x5B6330);
inline constexpr Rgba kHudAccentYellow = kThemeGold;
inline constexpr Rgba kHudHighlightRow{64, 69, 33, 217};
inline constexpr Rgba kHudPrintBar{161, 146, 58, 204};

// ---- Teams ----

struct HudTeam {
    const char* icon;
    Rgba colour;
};
// By a score row's `team`: 0 red, 1 green, 2 blue.
inline constexpr HudTeam kHudTeams[3] = {
    {"ui/icons/reddot.png", kThemeError},
    {"ui/icons/greendot.png", opaque(0x3CDC3C)},
    {"ui/icons/bluedot.png", opaque(0x3C78FF)},
};
// A team number outside the table reads as the last team.
const HudTeam& hud_team(std::uint8_t team);

// ---- Texture cache ----

struct HudTexture {
    TextureHandle texture;
    // Pixels.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Owned by the engine and kept across frames.
struct HudTextures {
    // Image paths are relative to it.
    std::filesystem::path asset_dir;
    // Decoded once each into 8-bit RGBA; absent when loading failed. Never
    // removed.
    std::map<std::string, std::optional<assets::Picture>, std::less<>> images;
    // By (image path, pixel height); at most kHudTextureLimit + 1 entries.
    std::map<std::pair<std::string, std::uint32_t>, std::optional<HudTexture>> textures;
    // Textures dropped when the map was emptied: a draw of this frame may
    // still show them, so they live until the next hud_ui, after the frame
    // that drew them has been painted.
    std::vector<TextureHandle> retired;
};

// The texture map is emptied when it holds more than this many entries and
// a new one is needed.
inline constexpr std::size_t kHudTextureLimit = 64;
inline constexpr std::uint32_t kHudTextureMaxHeight = 4096;

// The image at `path` (relative to the asset directory) `pixel_height`
// pixels high (clamped to 1..4096, never enlarged), decoded, resized and
// uploaded once; none when the image is unavailable.
std::optional<HudTexture> hud_texture(HudTextures& textures, Painter& painter,
                                      std::string_view path, std::uint32_t pixel_height);

// Draws the image with its top-left corner at (x, y), `height` points high,
// keeping its proportions; the rectangle drawn, or none when the image is
// unavailable.
std::optional<Rect> hud_image(Painter& painter, HudTextures& textures, std::string_view path,
                              float x, float y, float height);

// ---- Text ----

// One section, one line feed breaks, no width limit.
LaidOutText lay_out_hud_text(Painter& painter, std::string_view text, FontFamily family, float n,
                             Rgba colour);

// Shadow alpha for opacity o: trunc(190 o + 0.5).
std::uint8_t hud_shadow_alpha(float opacity);

// Draws the text with its top-left corner at (x, y) snapped to physical
// pixels, its black shadow 1 point right and down, faded by `opacity`.
void hud_text(Painter& painter, float x, float y, const LaidOutText& text, float opacity);

// The point snapped to physical pixels.
Point snap_to_pixels(const Painter& painter, Point point);

// ---- Shapes ----

// The rectangle with its corners cut by `cut`, clockwise from the top-left
// corner's right end.
std::vector<Point> cut_corner_octagon(const Rect& rect, float cut);

// The framed panel: panel fill, outline, accent bar along the top.
void hud_panel(Painter& painter, const Rect& rect, Rgba accent);
// The plain plate, corners cut by at most 4.
void hud_plate(Painter& painter, const Rect& rect, Rgba colour);

// Each premultiplied channel times f (clamped to 0..1), rounded.
Rgba fade(Rgba colour, float f);

// Without the control characters U+0000..U+0009, U+000B..U+001F and
// U+007F..U+009F; the line feed stays. Bytes that are no UTF-8 become
// U+FFFD.
std::string strip_hud_control_chars(std::string_view text);

// ---- Elements ----

// One print: cleaned, wrapped at `wrap_width`, centred on (screen centre,
// centre_y) on a plate with a bar; nothing when the text cleans to empty.
void print_panel(Painter& painter, std::string_view text, float n, float centre_y,
                 float wrap_width);

struct ScoreColumn {
    const char* title;
    float width;
};

// The score board's columns and edges, from its flags and the stack's left.
struct ScoreBoardLayout {
    float left = 0.0f;
    float right = 0.0f;
    std::vector<ScoreColumn> columns;
    bool show_kda = false;
    bool show_ping = false;
};
ScoreBoardLayout score_board_layout(const ScoreBoard& board, float left);

// One row spanning top_y to top_y + 21.
void score_row(Painter& painter, HudTextures& textures, const ScoreBoardLayout& layout,
               const ScoreRow& row, float top_y, bool first_group);

// The whole HUD of one frame, in drawing order: name tags, lag icon, radar,
// the top-left stack, the top-centre stack, the prints, the message lines,
// the chat input.
void hud_ui(Painter& painter, const HudView& view, HudTextures& textures);

}  // namespace kr::menu
