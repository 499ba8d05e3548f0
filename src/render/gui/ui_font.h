#pragma once

// The program's three built-in TrueType faces (a regular and a bold UI face,
// a display face) and the engine GUI's text path over them: layout into
// positioned glyphs, rasterising into a shared 1024 x 1024 glyph atlas with a
// cache, one textured quad per glyph; and measuring a text the same way.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kr::render {

struct UiFontFace;  // parsed face, its bytes and cap height

struct UiFontPair {
    const UiFontFace& regular;
    const UiFontFace& bold;
};

// Created on first use, once per process, from any thread; never dropped.
UiFontPair ui_font();
const UiFontFace& display_font();
// The face's bytes (for the toolkit's fonts).
std::span<const std::uint8_t> face_bytes(const UiFontFace& face);
float cap_height(const UiFontFace& face);
// cap height / units per em.
float font_scale_factor(const UiFontFace& face);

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
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
};

inline constexpr std::uint32_t kAtlasSize = 1024;

struct GlyphAtlas {
    // RGBA, every pixel white with alpha 0 at first; only alpha is written.
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kAtlasSize * kAtlasSize * 4, 255);
    std::unordered_map<GlyphKey, GlyphSlot, GlyphKeyHash> cache;
    std::uint32_t cursor_x = 1;
    std::uint32_t cursor_y = 1;
    std::uint32_t row_height = 0;
    std::uint64_t generation = 1;
    // Raised each time the atlas was full and started again empty.
    std::uint64_t clears = 0;
};
// (The image's alpha bytes start at 0: make_glyph_atlas sets them.)
GlyphAtlas make_glyph_atlas();

struct GuiTextItem {
    std::string text;
    // The cap height in GUI units.
    float size = 10.0f;
    bool bold = false;
    // Pen start and baseline, GUI units.
    float x = 0.0f;
    float y = 0.0f;
    // RGBA 8-bit, red in the lowest byte, premultiplied.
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

void layout_gui_text(GlyphAtlas& atlas, const GuiTextItem& item, float scale, float dx, float dy,
                     std::vector<GlyphQuad>& quads);

float measure_gui_text(std::string_view text, float size, bool bold);

}  // namespace kr::render
