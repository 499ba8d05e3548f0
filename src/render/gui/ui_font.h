#pragma once

// The program's three built-in TrueType faces (a regular and a bold UI face,
// a display face) and the engine GUI's text path over them: layout into
// positioned glyphs, rasterising into a shared 1024 x 1024 glyph atlas with a
// cache, one textured quad per glyph; and measuring a text the same way.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kr::render {

struct ParsedFace;  // stb_truetype's view of the bytes

struct UiFontFace {
    std::shared_ptr<const ParsedFace> parsed;
    // A view of data inside the program.
    std::span<const std::uint8_t> bytes;
    // In font units: every text size of the program is tied to it.
    float cap_height = 0.0f;
    float units_per_em = 1000.0f;
};

struct UiFontPair {
    const UiFontFace& regular;
    const UiFontFace& bold;
};

// Parses face index 0 of the bytes, which must outlive the face; a face that
// does not parse is a broken invariant (the faces are the program's own).
UiFontFace load_ui_face(std::span<const std::uint8_t> bytes);

// Created on first use, once per process, from any thread; never dropped.
UiFontPair ui_font();
const UiFontFace& display_font();
// cap height / units per em: the share of the em a capital letter fills.
float font_scale_factor(const UiFontFace& face);

// The glyph of a character, or of its stand-in when the face lacks it
// (dashes as hyphens, curly quotes as straight ones, the no-break space as a
// space, anything else as a question mark).
std::uint16_t glyph_for(const UiFontFace& face, char32_t character);
// The character drawn for one the face lacks.
char32_t stand_in_for(char32_t character);

struct GlyphKey {
    std::uint16_t glyph = 0;
    std::uint16_t size_quarters = 0;
    std::uint8_t bold = 0;
    std::uint8_t outline_eighths = 0;
    std::uint8_t sub_quarter = 0;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const;
};

struct GlyphSlot {
    bool has_image = false;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The image's top-left corner from the pen position and the baseline.
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
};

inline constexpr std::uint32_t kAtlasSize = 1024;

struct GlyphAtlas {
    // RGBA, every pixel white with alpha 0 at first; only alpha is written.
    std::vector<std::uint8_t> image;
    std::unordered_map<GlyphKey, GlyphSlot, GlyphKeyHash> cache;
    std::uint32_t cursor_x = 1;
    std::uint32_t cursor_y = 1;
    std::uint32_t row_height = 0;
    // Raised whenever the image changes (a glyph placed, the atlas cleared).
    std::uint64_t generation = 1;
    // Raised each time the atlas was full and started again empty: a draw
    // that sees it move lays its texts out again.
    std::uint64_t clears = 0;
};
GlyphAtlas make_glyph_atlas();

struct GuiClip {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One line of text of the engine's GUI.
struct GuiText {
    std::string text;
    // The cap height in GUI units.
    float size = 10.0f;
    bool bold = false;
    // Pen start and baseline, GUI units.
    float x = 0.0f;
    float y = 0.0f;
    // What the draw clips the text to (canvas units); the layout ignores it.
    GuiClip clip;
    // RGBA 8-bit, red in the lowest byte; alpha 0 draws no fill (or no
    // outline).
    std::uint32_t colour = 0xffffffff;
    std::uint32_t outline_colour = 0;
};

struct GlyphQuad {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t atlas_x = 0;
    std::uint32_t atlas_y = 0;
    std::uint32_t atlas_width = 0;
    std::uint32_t atlas_height = 0;
    std::uint32_t colour = 0;
};

// Where a glyph of a text goes: its whole pixel and quarter-pixel position.
struct PositionedGlyph {
    std::int32_t x = 0;
    std::uint16_t glyph = 0;
    std::uint8_t sub_quarter = 0;
};

// The glyphs of one text at one size, face and baseline.
struct GlyphRun {
    const UiFontFace* face = nullptr;
    bool bold = false;
    std::uint16_t size_quarters = 0;
    std::int32_t baseline = 0;
    std::vector<PositionedGlyph> glyphs;
};

// The text's quads in target pixels: the outline's (when its colour is
// visible) before the fill's. `scale` is pixels per GUI unit, (dx, dy) a
// pixel offset.
void layout_gui_text(GlyphAtlas& atlas, const GuiText& item, float scale, float dx, float dy,
                     std::vector<GlyphQuad>& quads);
// The run's glyphs found in, or rasterised into, the atlas.
void rasterize_glyph_run(const GlyphRun& run, GlyphAtlas& atlas, std::uint8_t outline_eighths,
                         std::uint32_t colour, std::vector<GlyphQuad>& quads);

// The text's width in the units of `size`.
float measure_gui_text(std::string_view text, float size, bool bold);

}  // namespace kr::render
