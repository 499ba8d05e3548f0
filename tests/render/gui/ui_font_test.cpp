#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/gui/ui_font.h"

// The UI font's text path on the built-in faces: sizes snapping to whole
// pixels, pen positions to quarter pixels, outlines, white space and control
// characters, stand-in glyphs, and the atlas filling up.
namespace kr::render {
namespace {

GuiText text_at(std::string text, float size, float x = 0.0f, float y = 20.0f) {
    GuiText item;
    item.text = std::move(text);
    item.size = size;
    item.x = x;
    item.y = y;
    return item;
}

std::vector<GlyphQuad> layout(GlyphAtlas& atlas, const GuiText& item, float scale = 1.0f) {
    std::vector<GlyphQuad> quads;
    layout_gui_text(atlas, item, scale, 0.0f, 0.0f, quads);
    return quads;
}

// The keys the atlas holds, in no order.
std::vector<GlyphKey> keys_of(const GlyphAtlas& atlas) {
    std::vector<GlyphKey> keys;
    for (const auto& [key, slot] : atlas.cache) {
        keys.push_back(key);
    }
    return keys;
}

bool same_place(const GlyphQuad& a, const GlyphQuad& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(UiFont, FacesCarryTheirCapHeightAndScaleFactor) {
    const UiFontPair pair = ui_font();
    for (const UiFontFace* face : {&pair.regular, &pair.bold, &display_font()}) {
        // DejaVu's capitals stand 1493 of its 2048 units.
        EXPECT_FLOAT_EQ(face->cap_height, 1493.0f);
        EXPECT_FLOAT_EQ(face->units_per_em, 2048.0f);
        EXPECT_FLOAT_EQ(font_scale_factor(*face), 1493.0f / 2048.0f);
        EXPECT_FALSE(face->bytes.empty());
    }
    EXPECT_NE(pair.regular.bytes.data(), pair.bold.bytes.data());
    // Created once: a second call hands out the same faces.
    EXPECT_EQ(&ui_font().regular, &pair.regular);
}

TEST(UiFont, SizeSnapsToWholePixelsNeverBelowThree) {
    struct Case {
        float size;
        float scale;
        std::uint16_t quarters;
    };
    const Case kCases[] = {{10.4f, 1.0f, 40},
                           {10.6f, 1.0f, 44},
                           {1.0f, 1.0f, 12},
                           {2.0f, 0.5f, 12},
                           {10.0f, 2.0f, 80}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        GlyphAtlas atlas = make_glyph_atlas();
        const auto quads = layout(atlas, text_at("H", c.size), c.scale);
        ASSERT_EQ(atlas.cache.size(), 1u);
        EXPECT_EQ(keys_of(atlas)[0].size_quarters, c.quarters);
        ASSERT_EQ(quads.size(), 1u);
        // The cap height is the size: an "H" stands (about) that many pixels
        // on the baseline.
        const int px = c.quarters / 4;
        EXPECT_NEAR(static_cast<int>(quads[0].height), px, 1);
        EXPECT_EQ(quads[0].y + static_cast<int>(quads[0].height), 20 * c.scale);
    }
}

TEST(UiFont, PenSnapsToQuarterPixelsAndCarriesAWholeOne) {
    GlyphAtlas atlas = make_glyph_atlas();
    // 12.9 rounds to four quarters: pixel 13, quarter 0, the same image and
    // place as a pen at exactly 13.
    const auto at_12_9 = layout(atlas, text_at("H", 10.0f, 12.9f));
    const auto at_13 = layout(atlas, text_at("H", 10.0f, 13.0f));
    ASSERT_EQ(atlas.cache.size(), 1u);
    EXPECT_EQ(keys_of(atlas)[0].sub_quarter, 0);
    ASSERT_EQ(at_12_9.size(), 1u);
    ASSERT_EQ(at_13.size(), 1u);
    EXPECT_TRUE(same_place(at_12_9[0], at_13[0]));
    EXPECT_EQ(at_12_9[0].atlas_x, at_13[0].atlas_x);

    // 12.3: pixel 12 and quarter 1, a second image, drawn where a pen at
    // 12.25 draws.
    const auto at_12_3 = layout(atlas, text_at("H", 10.0f, 12.3f));
    const auto at_12_25 = layout(atlas, text_at("H", 10.0f, 12.25f));
    ASSERT_EQ(atlas.cache.size(), 2u);
    auto keys = keys_of(atlas);
    std::sort(keys.begin(), keys.end(),
              [](const GlyphKey& a, const GlyphKey& b) { return a.sub_quarter < b.sub_quarter; });
    EXPECT_EQ(keys[1].sub_quarter, 1);
    ASSERT_EQ(at_12_3.size(), 1u);
    EXPECT_TRUE(same_place(at_12_3[0], at_12_25[0]));
    EXPECT_NE(at_12_3[0].atlas_x, at_13[0].atlas_x);
    // The "H"'s stem starts a pixel from the pen: 13 + 1 and 12 + 1.
    EXPECT_EQ(at_13[0].x, 14);
    EXPECT_EQ(at_12_3[0].x, 13);
}

TEST(UiFont, OutlineRadiusFollowsTheSizeAndDrawsUnderTheFill) {
    struct Case {
        float size;
        std::uint8_t eighths;
        int grow;  // ceil(radius) + 1 on every side
    };
    const Case kCases[] = {{10.0f, 10, 3}, {40.0f, 24, 4}, {4.0f, 8, 2}, {100.0f, 24, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        GlyphAtlas atlas = make_glyph_atlas();
        GuiText item = text_at("H", c.size);
        item.colour = 0xff0000ff;
        item.outline_colour = 0xff000000;
        const auto quads = layout(atlas, item);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].colour, 0xff000000u);
        EXPECT_EQ(quads[1].colour, 0xff0000ffu);
        EXPECT_EQ(quads[0].width, quads[1].width + 2 * c.grow);
        EXPECT_EQ(quads[0].height, quads[1].height + 2 * c.grow);
        EXPECT_EQ(quads[0].x, quads[1].x - c.grow);
        EXPECT_EQ(quads[0].y, quads[1].y - c.grow);
        std::uint8_t outline = 0;
        for (const GlyphKey& key : keys_of(atlas)) {
            outline = std::max(outline, key.outline_eighths);
        }
        EXPECT_EQ(outline, c.eighths);
    }
}

TEST(UiFont, OutlineKernelReachesHalfAPixelBeyondItsRadius) {
    // A 10-pixel "H" with a 1.25-pixel outline: the kernel reaches 1.75
    // pixels, so the image's two outer columns (of the W + 1 = 3 it grew)
    // stay empty; one pixel beside a full stem pixel weighs 0.75.
    GlyphAtlas atlas = make_glyph_atlas();
    GuiText item = text_at("H", 10.0f, 0.0f);
    item.colour = 0;
    item.outline_colour = 0xff000000;
    const auto quads = layout(atlas, item);
    ASSERT_EQ(quads.size(), 1u);
    GlyphAtlas fill_atlas = make_glyph_atlas();
    const auto fill = layout(fill_atlas, text_at("H", 10.0f));
    ASSERT_EQ(fill.size(), 1u);
    auto alpha = [](const GlyphAtlas& a, const GlyphQuad& q, std::uint32_t x, std::uint32_t y) {
        return static_cast<int>(a.image[((q.atlas_y + y) * kAtlasSize + q.atlas_x + x) * 4 + 3]);
    };
    const GlyphQuad& outline = quads[0];
    for (std::uint32_t y = 0; y < outline.height; ++y) {
        for (std::uint32_t x : {0u, 1u, outline.width - 2, outline.width - 1}) {
            EXPECT_EQ(alpha(atlas, outline, x, y), 0) << x << ", " << y;
        }
    }
    const std::uint32_t row = fill[0].height / 2;
    std::uint32_t stem = 0;
    for (std::uint32_t x = 0; x < fill[0].width; ++x) {
        if (alpha(fill_atlas, fill[0], x, row) > alpha(fill_atlas, fill[0], stem, row)) {
            stem = x;
        }
    }
    const int darkest = alpha(fill_atlas, fill[0], stem, row);
    ASSERT_GT(darkest, 128);
    const std::uint32_t grow = 3;
    EXPECT_GE(alpha(atlas, outline, stem + grow, row + grow), darkest);
    EXPECT_GE(alpha(atlas, outline, stem + grow - 1, row + grow),
              static_cast<int>(0.75f * static_cast<float>(darkest)));
}

TEST(UiFont, AlphaZeroColourDrawsOnlyTheOutline) {
    GlyphAtlas atlas = make_glyph_atlas();
    GuiText item = text_at("Hi", 10.0f);
    item.colour = 0x00ffffff;
    item.outline_colour = 0x80000000;
    const auto quads = layout(atlas, item);
    ASSERT_EQ(quads.size(), 2u);
    for (const GlyphQuad& q : quads) {
        EXPECT_EQ(q.colour, 0x80000000u);
    }
    item.outline_colour = 0;
    EXPECT_TRUE(layout(atlas, item).empty());
}

TEST(UiFont, WhiteSpaceAdvancesWithoutAGlyph) {
    GlyphAtlas atlas = make_glyph_atlas();
    const auto spaced = layout(atlas, text_at("A B", 20.0f));
    const auto no_break = layout(atlas, text_at("A\u00a0B", 20.0f));
    ASSERT_EQ(spaced.size(), 2u);
    ASSERT_EQ(no_break.size(), 2u);
    // DejaVu's no-break space is as wide as its space.
    EXPECT_TRUE(same_place(spaced[1], no_break[1]));
    EXPECT_FLOAT_EQ(measure_gui_text("A\u00a0B", 20.0f, false),
                    measure_gui_text("A B", 20.0f, false));
    EXPECT_GT(measure_gui_text("\u00a0", 20.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(measure_gui_text("\u00a0", 20.0f, false), measure_gui_text(" ", 20.0f, false));
    // The thin space and the ideographic space are white space too.
    EXPECT_EQ(layout(atlas, text_at("\u2009\u3000", 20.0f)).size(), 0u);
}

TEST(UiFont, ControlCharactersAddNothingAndKeepTheKerning) {
    // "AV" kerns in DejaVu: a tab or line feed between them changes neither
    // the width nor where the V goes.
    const float kerned = measure_gui_text("AV", 30.0f, false);
    const float apart = measure_gui_text("A", 30.0f, false) + measure_gui_text("V", 30.0f, false);
    ASSERT_LT(kerned, apart);
    for (const char* text : {"A\tV", "A\nV", "\tA\r\nV\t"}) {
        SCOPED_TRACE(text);
        EXPECT_FLOAT_EQ(measure_gui_text(text, 30.0f, false), kerned);
        GlyphAtlas atlas = make_glyph_atlas();
        const auto plain = layout(atlas, text_at("AV", 30.0f));
        const auto with_control = layout(atlas, text_at(text, 30.0f));
        ASSERT_EQ(with_control.size(), 2u);
        EXPECT_TRUE(same_place(plain[1], with_control[1]));
    }
    EXPECT_FLOAT_EQ(measure_gui_text("\t\n", 30.0f, false), 0.0f);
}

TEST(UiFont, MeasureScalesWithSizeAndBoldness) {
    const float ten = measure_gui_text("Korvel", 10.0f, false);
    EXPECT_GT(ten, 0.0f);
    EXPECT_NEAR(measure_gui_text("Korvel", 20.0f, false), 2.0f * ten, 1e-4f);
    EXPECT_GT(measure_gui_text("Korvel", 10.0f, true), ten);
    // A layout's glyphs sit within the measured width.
    GlyphAtlas atlas = make_glyph_atlas();
    const auto quads = layout(atlas, text_at("Korvel", 10.0f));
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_LE(quads.back().x + static_cast<int>(quads.back().width), static_cast<int>(ten) + 2);
}

TEST(UiFont, MissingCharactersTakeTheirStandIns) {
    const UiFontFace& face = ui_font().regular;
    // U+E000 (private use) is in no face: it draws as a question mark.
    EXPECT_EQ(glyph_for(face, 0xE000), glyph_for(face, U'?'));
    EXPECT_NE(glyph_for(face, U'?'), 0);
    EXPECT_FLOAT_EQ(measure_gui_text("\uE000", 10.0f, false), measure_gui_text("?", 10.0f, false));
    // The dashes and curly quotes stand in only when the face lacks them.
    struct Case {
        char32_t character;
        char32_t stand_in;
    };
    const Case kCases[] = {{8211, U'-'}, {8212, U'-'}, {8216, U'\''}, {8217, U'\''},
                           {8220, U'"'}, {8221, U'"'}, {160, U' '},   {0xE001, U'?'}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.character));
        EXPECT_EQ(stand_in_for(c.character), c.stand_in);
    }
    // DejaVu has its own curly apostrophe.
    EXPECT_NE(glyph_for(face, 8217), glyph_for(face, U'\''));
}

TEST(UiFont, GlyphsAreRasterisedOncePerKey) {
    GlyphAtlas atlas = make_glyph_atlas();
    layout(atlas, text_at("Hello", 12.0f));
    const std::uint64_t generation = atlas.generation;
    // H, e, o and two l's (at different quarter pixels), each with an image.
    const std::size_t slots = atlas.cache.size();
    EXPECT_EQ(slots, 5u);
    EXPECT_EQ(generation, 1u + slots);
    layout(atlas, text_at("Hello", 12.0f));
    EXPECT_EQ(atlas.generation, generation);
    // A space has no outline: a slot without image, no change.
    layout(atlas, text_at("Hello ", 12.0f, 0.0f));
    EXPECT_EQ(atlas.generation, generation);
    // Bold is a key of its own.
    GuiText bold = text_at("H", 12.0f);
    bold.bold = true;
    layout(atlas, bold);
    EXPECT_EQ(atlas.cache.size(), slots + 1);
}

TEST(UiFont, AFullAtlasStartsAgainFromTheCorner) {
    GlyphAtlas atlas = make_glyph_atlas();
    // Rows of big glyphs until the atlas must clear.
    std::uint32_t sizes = 0;
    while (atlas.clears == 0) {
        layout(atlas, text_at("MW", 150.0f + static_cast<float>(sizes)));
        ++sizes;
        ASSERT_LT(sizes, 200u);
    }
    EXPECT_EQ(atlas.clears, 1u);
    // Only the glyphs placed since the clear remain, from (1, 1) on.
    std::uint32_t min_x = kAtlasSize;
    std::uint32_t min_y = kAtlasSize;
    for (const auto& [key, slot] : atlas.cache) {
        ASSERT_TRUE(slot.has_image);
        min_x = std::min(min_x, slot.x);
        min_y = std::min(min_y, slot.y);
    }
    EXPECT_LE(atlas.cache.size(), 2u);
    EXPECT_EQ(min_x, 1u);
    EXPECT_EQ(min_y, 1u);
    // Nothing below the new row keeps an old glyph's alpha.
    std::uint32_t last_row = 0;
    for (const auto& [key, slot] : atlas.cache) {
        last_row = std::max(last_row, slot.y + slot.height);
    }
    for (std::uint32_t y = last_row + 1; y < kAtlasSize; y += 7) {
        for (std::uint32_t x = 0; x < kAtlasSize; x += 13) {
            ASSERT_EQ(atlas.image[(y * kAtlasSize + x) * 4 + 3], 0) << x << ", " << y;
        }
    }
}

TEST(UiFont, HugeGlyphsGetNoImage) {
    GlyphAtlas atlas = make_glyph_atlas();
    EXPECT_TRUE(layout(atlas, text_at("W", 900.0f)).empty());
    ASSERT_EQ(atlas.cache.size(), 1u);
    EXPECT_FALSE(atlas.cache.begin()->second.has_image);
    EXPECT_EQ(atlas.generation, 1u);
}

}  // namespace
}  // namespace kr::render
