/*
 * Turns UTF-8 text into coloured quads over an atlas of glyph images, and measures text with the
 * same walk, so widths and drawn lines agree. layout_gui_text places characters to a quarter
 * pixel; rasterize_glyph_run then looks each glyph up in the atlas cache and has stb_truetype draw
 * the missing ones. The built-in faces are parsed on first use and kept. The atlas is the state
 * carried between calls: images fill it row by row, a full atlas is emptied and started again, and
 * its generation rises whenever its pixels change.
 */
#include "render/gui/ui_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/saturating.h"
#include "platform/panic.h"
#include "platform/utf8.h"

// stb_truetype's code, private to this file.
#include "platform/splitmix.h"
#include "render/gui/stb_truetype_static.h"

namespace kr::render {

// The arrays are declared without a bound, so sizeof cannot be used on them and each length comes
// as a constant of its own.
extern const std::uint8_t kUiFaceRegular[];
extern const std::size_t kUiFaceRegular_size;
extern const std::uint8_t kUiFaceBold[];
extern const std::size_t kUiFaceBold_size;
extern const std::uint8_t kUiFaceDisplay[];
extern const std::size_t kUiFaceDisplay_size;

// stbtt_fontinfo points into the font's bytes and does not copy them, so the bytes must outlive
// every use of the parsed face.
struct ParsedFace {
    stbtt_fontinfo info{};
};

namespace {

const stbtt_fontinfo& info_of(const UiFontFace& face) {
    return face.parsed->info;
}

// Font files store numbers high byte first: 0x03 0xE8 reads as 1000. A read past the end gives 0,
// which load_ui_face treats as a missing value.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Kerning and advance are both in font units; walk_text scales them by its `k`.
float kerning(const UiFontFace& face, std::uint16_t left, std::uint16_t right) {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&info_of(face), left, right));
}

float advance(const UiFontFace& face, std::uint16_t glyph) {
    int advance_width = 0;
    int left_bearing = 0;
    stbtt_GetGlyphHMetrics(&info_of(face), glyph, &advance_width, &left_bearing);
    return static_cast<float>(advance_width);
}

// Walks the text's characters as the layout and the measure do: control
// characters add nothing and keep the previous glyph; every other character
// takes the kerning with the previous glyph, then `visit` (character, glyph,
// pen before its advance), then its advance.
template <typename Visit>
float walk_text(const UiFontFace& face, std::string_view text, float k, Visit&& visit) {
    // With k = 0.02, advances of 600 and 500 and a kerning of -50, the first glyph is visited at 0
    // and the pen moves to 12; the second is visited at 11, and the walk returns 21.
    float pen = 0.0f;
    bool has_previous = false;
    std::uint16_t previous = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = decode_utf8(text, pos);
        // The decoded length must be at least 1, even for malformed bytes, or the loop would not
        // end.
        pos += decoded.len;
        const char32_t c = decoded.cp;
        // Newlines are among these characters, so a text is always laid out as a single line.
        if (c < 32) {
            continue;
        }
        const std::uint16_t glyph = glyph_for(face, c);
        if (has_previous) {
            pen += k * kerning(face, previous, glyph);
        }
        previous = glyph;
        has_previous = true;
        visit(c, glyph, pen);
        pen += k * advance(face, glyph);
    }
    return pen;
}

// The outline's dilation: every cell of the (2W + 3)-wide square with a
// weight above 0, the weight falling off over the last half pixel of R.
struct KernelCell {
    // Steps from an output pixel to the source pixel it samples. The image's growth is already
    // taken off, so both are 0 or negative.
    int dx = 0;
    int dy = 0;
    float weight = 0.0f;
};

std::vector<std::uint8_t> outline_image(const std::vector<std::uint8_t>& src, int width, int height,
                                        std::uint8_t eighths, int& out_width, int& out_height,
                                        int& grow) {
    // For 12 eighths the radius is 1.5, w is 2 and grow is 3. A cell at distance 1 weighs 1, a
    // diagonal neighbour about 0.59, and one at distance 2 weighs 0 and is left out.
    const float radius = static_cast<float>(eighths) / 8.0f;
    const int w = static_cast<int>(std::ceil(radius));
    grow = w + 1;
    std::vector<KernelCell> kernel;
    for (int ky = -grow; ky <= grow; ++ky) {
        for (int kx = -grow; kx <= grow; ++kx) {
            const float distance = std::sqrt(static_cast<float>(kx * kx + ky * ky));
            const float weight = std::clamp(radius + 0.5f - distance, 0.0f, 1.0f);
            if (weight > 0.0f) {
                kernel.push_back({kx - grow, ky - grow, weight});
            }
        }
    }
    // Grows by `grow` pixels on each side, which is 2 * w + 2 in all, so the source's top left
    // pixel lies at (grow, grow) here.
    out_width = width + 2 * w + 2;
    out_height = height + 2 * w + 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_width) * out_height, 0);
    for (int y = 0; y < out_height; ++y) {
        for (int x = 0; x < out_width; ++x) {
            float best = 0.0f;
            for (const KernelCell& cell : kernel) {
                const int sx = x + cell.dx;
                const int sy = y + cell.dy;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
                    continue;
                }
                // The strongest cell wins instead of a sum, so overlapping neighbours cannot
                // thicken the edge. The glyph's own body is covered too, and the fill is drawn
                // over it later.
                best = std::max(best, cell.weight * src[static_cast<std::size_t>(sy) * width + sx]);
            }
            out[static_cast<std::size_t>(y) * out_width + x] =
                static_cast<std::uint8_t>(std::clamp(std::round(best), 0.0f, 255.0f));
        }
    }
    return out;
}

// Only the alpha bytes are wiped; the colour bytes stay at the 255 that make_glyph_atlas gave
// them. The cache has to go with the pixels, because its slots name places that new images will
// take.
void clear_atlas(GlyphAtlas& atlas) {
    for (std::size_t i = 3; i < atlas.image.size(); i += 4) {
        atlas.image[i] = 0;
    }
    atlas.cache.clear();
    atlas.cursor_x = 1;
    atlas.cursor_y = 1;
    atlas.row_height = 0;
    ++atlas.generation;
    ++atlas.clears;
}

// The glyph's image at the key's size, quarter-pixel shift and outline, in
// a slot of its own (placed into the atlas by the caller).
GlyphSlot rasterize_into(GlyphAtlas& atlas, const UiFontFace& face, const GlyphKey& key) {
    GlyphSlot slot;
    const stbtt_fontinfo& info = info_of(face);
    // The key's size is the height of a capital in quarter pixels: 56 means 14 pixels, and with a
    // cap height of 700 units the scale is 0.02 pixels per unit.
    const float s = (static_cast<float>(key.size_quarters) / 4.0f) / face.cap_height;
    const float v = static_cast<float>(key.sub_quarter) * 0.25f;
    int x_min = 0;
    int y_min = 0;
    int x_max = 0;
    int y_max = 0;
    // A glyph without an outline, such as the space, returns a slot without an image. The caller
    // caches that as well, so the face is not asked again.
    if (stbtt_IsGlyphEmpty(&info, key.glyph) ||
        !stbtt_GetGlyphBox(&info, key.glyph, &x_min, &y_min, &x_max, &y_max)) {
        return slot;
    }
    const int left = static_cast<int>(std::floor(static_cast<float>(x_min) * s + v));
    // Font units have y upwards and the image has it downwards, so the top comes from y_max. At
    // scale 0.02 a box from -190 to 710 gives top -15 and bottom 4, a height of 19 pixels around
    // the baseline at 0.
    const int top = static_cast<int>(std::floor(-static_cast<float>(y_max) * s));
    const int right = static_cast<int>(std::ceil(static_cast<float>(x_max) * s + v));
    const int bottom = static_cast<int>(std::ceil(-static_cast<float>(y_min) * s));
    int width = right - left;
    int height = bottom - top;
    if (width < 1 || height < 1) {
        return slot;
    }
    // stb's rasteriser accumulates the signed area each edge covers per
    // pixel and writes round(min(|c|, 1) x 255): the coverage rule wanted.
    // It takes the same floor/ceil bounds from the same box.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height, 0);
    // The shift is horizontal only, because the baseline is rounded to a whole pixel. It must be
    // the same `v` that went into the box above, or the glyph would be cut off at one side.
    stbtt_MakeGlyphBitmapSubpixel(&info, coverage.data(), width, height, width, s, s, v, 0.0f,
                                  key.glyph);
    int offset_x = left;
    int offset_y = top;
    if (key.outline_eighths > 0) {
        int grow = 0;
        // The sizes go in by value and come back through the references enlarged. The offsets then
        // step back by the same growth, so the outline stays centred on the glyph.
        coverage = outline_image(coverage, width, height, key.outline_eighths, width, height, grow);
        offset_x -= grow;
        offset_y -= grow;
    }
    // An image this large is not placed; the glyph is cached as having none and its quad is left
    // out.
    if (width >= 1022 || height >= 1022) {
        return slot;
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    // Images fill rows from the left with one pixel between them: one of width 10 placed at 1 puts
    // the next at 12. A new row starts below the tallest image of the row before it.
    if (atlas.cursor_x + w + 1 > kAtlasSize) {
        atlas.cursor_x = 1;
        atlas.cursor_y += atlas.row_height + 1;
        atlas.row_height = 0;
    }
    // Tested after the row change, which may have moved the cursor down. Clearing puts the cursor
    // back to (1, 1), and the copy below reads it afresh.
    if (atlas.cursor_y + h + 1 > kAtlasSize) {
        clear_atlas(atlas);
    }
    for (std::uint32_t row = 0; row < h; ++row) {
        std::uint8_t* dest =
            &atlas.image[((atlas.cursor_y + row) * kAtlasSize + atlas.cursor_x) * 4];
        const std::uint8_t* source = &coverage[row * w];
        for (std::uint32_t col = 0; col < w; ++col) {
            // Coverage goes into alpha alone, so one image serves every text colour; the colour
            // travels with the quad.
            dest[col * 4 + 3] = source[col];
        }
    }
    slot.has_image = true;
    slot.x = atlas.cursor_x;
    slot.y = atlas.cursor_y;
    slot.width = w;
    slot.height = h;
    slot.offset_x = offset_x;
    slot.offset_y = offset_y;
    atlas.cursor_x += w + 1;
    atlas.row_height = std::max(atlas.row_height, h);
    ++atlas.generation;
    return slot;
}

}  // namespace

UiFontFace load_ui_face(std::span<const std::uint8_t> bytes) {
    auto parsed = std::make_shared<ParsedFace>();
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    // The faces are built into the program, so one that does not parse cannot be worked around at
    // run time, and the panic ends it here.
    if (offset < 0 || !stbtt_InitFont(&parsed->info, bytes.data(), offset)) {
        platform::panic("the built-in UI font face does not parse");
    }
    UiFontFace face;
    face.bytes = bytes;
    // unitsPerEm lies 18 bytes into the font's head table. A missing table or a value of 0 falls
    // back to 1000, which keeps font_scale_factor from dividing by 0.
    const std::uint16_t per_em =
        parsed->info.head > 0 ? read_u16(bytes, static_cast<std::size_t>(parsed->info.head) + 18)
                              : 0;
    face.units_per_em = per_em == 0 ? 1000.0f : static_cast<float>(per_em);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    const int h = stbtt_FindGlyphIndex(&parsed->info, 'H');
    // Sizes are given as cap heights, so the face is measured by its H. Without a usable H, 0.7 of
    // the ascent stands in: an ascent of 1000 gives 700.
    const int extent = h != 0 && stbtt_GetGlyphBox(&parsed->info, h, &x0, &y0, &x1, &y1)
                           ? std::max(std::abs(y1), std::abs(y0))
                           : 0;
    if (extent > 0) {
        face.cap_height = static_cast<float>(extent);
    } else {
        int ascent = 0;
        int descent = 0;
        int line_gap = 0;
        stbtt_GetFontVMetrics(&parsed->info, &ascent, &descent, &line_gap);
        face.cap_height = 0.7f * static_cast<float>(ascent);
    }
    face.parsed = std::move(parsed);
    return face;
}

UiFontPair ui_font() {
    // Function statics are initialised once, on the first call, even when several threads arrive
    // together.
    static const UiFontFace regular = load_ui_face({kUiFaceRegular, kUiFaceRegular_size});
    static const UiFontFace bold = load_ui_face({kUiFaceBold, kUiFaceBold_size});
    return {regular, bold};
}

const UiFontFace& display_font() {
    static const UiFontFace display = load_ui_face({kUiFaceDisplay, kUiFaceDisplay_size});
    return display;
}

// The cap height as a share of the em: 700 of 1000 units gives 0.7, so capitals 14 pixels high
// belong to an em of 20.
float font_scale_factor(const UiFontFace& face) {
    return face.cap_height / face.units_per_em;
}

// Dashes, curly quotes and the no-break space have close ASCII relatives; anything else becomes a
// question mark.
char32_t stand_in_for(char32_t character) {
    switch (character) {
        case 8211:
        case 8212:
            return U'-';
        case 8216:
        case 8217:
            return U'\'';
        case 8220:
        case 8221:
            return U'"';
        case 160:
            return U' ';
        default:
            return U'?';
    }
}

std::uint16_t glyph_for(const UiFontFace& face, char32_t character) {
    const stbtt_fontinfo& info = info_of(face);
    const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(character));
    if (glyph != 0) {
        return static_cast<std::uint16_t>(glyph);
    }
    return static_cast<std::uint16_t>(
        stbtt_FindGlyphIndex(&info, static_cast<int>(stand_in_for(character))));
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const {
    // Each field has bits of its own, so different keys never pack to the same number: glyph 36 at
    // size 56 gives 56 * 65536 + 36 = 3670052.
    const std::uint64_t packed = static_cast<std::uint64_t>(key.glyph) |
                                 (static_cast<std::uint64_t>(key.size_quarters) << 16) |
                                 (static_cast<std::uint64_t>(key.bold) << 32) |
                                 (static_cast<std::uint64_t>(key.outline_eighths) << 40) |
                                 (static_cast<std::uint64_t>(key.sub_quarter) << 48);
    // A 64-bit mix (splitmix's finaliser): the keys differ in few bits.
    return static_cast<std::size_t>(platform::SplitMix64::mix(packed));
}

GlyphAtlas make_glyph_atlas() {
    GlyphAtlas atlas;
    // White everywhere, then alpha 0: drawing a glyph only has to write its alpha.
    atlas.image.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 255);
    for (std::size_t i = 3; i < atlas.image.size(); i += 4) {
        atlas.image[i] = 0;
    }
    return atlas;
}

void rasterize_glyph_run(const GlyphRun& run, GlyphAtlas& atlas, std::uint8_t outline_eighths,
                         std::uint32_t colour, std::vector<GlyphQuad>& quads) {
    for (const PositionedGlyph& glyph : run.glyphs) {
        // The key holds the bold flag and not the face, so a run's flag must agree with its face
        // or the two weights would share images.
        const GlyphKey key{glyph.glyph, run.size_quarters, static_cast<std::uint8_t>(run.bold),
                           outline_eighths, glyph.sub_quarter};
        auto found = atlas.cache.find(key);
        if (found == atlas.cache.end()) {
            // The slot is made before it is inserted because rasterize_into may empty the cache,
            // which would take an entry added earlier with it.
            const GlyphSlot slot = rasterize_into(atlas, *run.face, key);
            found = atlas.cache.emplace(key, slot).first;
        }
        const GlyphSlot& slot = found->second;
        if (!slot.has_image) {
            continue;
        }
        // The offsets lead from the pen on the baseline to the image's corner: pen 100, baseline
        // 50 and offsets 1 and -15 put the quad at (101, 35). It has the image's own size, so
        // atlas pixels are not scaled.
        quads.push_back({glyph.x + slot.offset_x, run.baseline + slot.offset_y, slot.width,
                         slot.height, slot.x, slot.y, slot.width, slot.height, colour});
    }
}

void layout_gui_text(GlyphAtlas& atlas, const GuiText& item, float scale, float dx, float dy,
                     std::vector<GlyphQuad>& quads) {
    // Images are made at whole pixel sizes of 3 or more, which limits how many sizes the atlas
    // must hold: scale 1.5 and size 9 give 13.5, rounded to 14, or 56 quarters. The clamp keeps
    // the quarters within 16 bits.
    const float px = std::max(std::round(scale * item.size), 3.0f);
    const float quarters = std::clamp(std::round(4.0f * px), 0.0f, 65535.0f);
    const UiFontPair font = ui_font();
    const UiFontFace& face = item.bold ? font.bold : font.regular;
    GlyphRun run;
    run.face = &face;
    run.bold = item.bold;
    run.size_quarters = static_cast<std::uint16_t>(quarters);
    run.baseline = game::saturating_trunc_i32(std::round(item.y * scale + dy));
    run.glyphs.reserve(item.text.size());
    // Uses the item's unrounded size, so the pen advances exactly as in measure_gui_text; the
    // scale is applied to the finished position.
    const float k = item.size / face.cap_height;
    walk_text(face, item.text, k, [&](char32_t c, std::uint16_t glyph, float pen) {
        // White space has already moved the pen in walk_text and needs no image.
        if (is_white_space(c)) {
            return;
        }
        const float n = (item.x + pen) * scale + dx;
        const float whole = std::floor(n);
        std::int32_t ix = game::saturating_trunc_i32(whole);
        // The rest is rounded to quarters: 12.3 becomes pixel 12 with shift 1. At 12.9 the rest
        // rounds to 4 quarters, which is carried over to pixel 13 with shift 0, so the key only
        // sees shifts from 0 to 3.
        int sub = static_cast<int>(std::round((n - whole) * 4.0f));
        if (sub == 4) {
            ix = ix + 1;
            sub = 0;
        }
        run.glyphs.push_back({ix, glyph, static_cast<std::uint8_t>(sub)});
    });
    // The top byte is alpha, and a wholly transparent colour adds no quads. The outline goes first
    // so that the fill lies over it. At 14 pixels the radius is 1.68, stored as 13 eighths.
    if ((item.outline_colour >> 24) != 0) {
        const float radius = std::clamp(0.12f * px, 1.0f, 3.0f);
        const auto eighths = static_cast<std::uint8_t>(std::round(8.0f * radius));
        rasterize_glyph_run(run, atlas, eighths, item.outline_colour, quads);
    }
    if ((item.colour >> 24) != 0) {
        rasterize_glyph_run(run, atlas, 0, item.colour, quads);
    }
}

float measure_gui_text(std::string_view text, float size, bool bold) {
    const UiFontPair font = ui_font();
    const UiFontFace& face = bold ? font.bold : font.regular;
    // The width is in the units of `size`, before any scale. Trailing spaces count, the outline
    // does not.
    return walk_text(face, text, size / face.cap_height, [](char32_t, std::uint16_t, float) {});
}

}  // namespace kr::render
