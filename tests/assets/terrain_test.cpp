/*
 * Checks the terrain file reader, the writer and the height lookup against hand-laid bytes,
 * generated terrains and exact error texts. Expected input comes from two sources: a byte builder
 * that knows the layout on its own, and an in-memory terrain the writer accepts, which individual
 * tests then alter. Most tests send data through one direction and often back through the other,
 * so a mistake shared by reader and writer still shows against the hand-laid bytes. Each result is
 * asserted to hold a value before it is dereferenced, because a failed one carries only an error
 * text.
 */
#include "assets/terrain.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/terrain_gen.h"

namespace kr::assets {
namespace {

// Lays out a terrain file field by field, independently of the writer, so
// that the reader is checked against the layout itself.
class TerBytes {
public:
    TerBytes& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    // Low byte first, so 0x1234 becomes 34 12. u32 builds on this and emits its low half first,
    // which makes every multi-byte field little-endian.
    TerBytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(v >> 8); }
    TerBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(v >> 16); }
    // A literal passed here becomes a std::string that ends at its first zero byte, so zeros have
    // to come from fill, u8 or a string built from a range.
    TerBytes& raw(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    TerBytes& fill(std::size_t n, std::uint8_t v) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    // Refers to the builder's own storage. Callers that use a temporary builder must copy the
    // vector before the statement ends.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The smallest file there is: a 2 × 2 grid, eight empty names, no alpha
// maps and two empty texts.
TerBytes minimal_file() {
    TerBytes f;
    // Block shift 1 means a side of 1 << 1 = 2 cells, so four heights and four material bytes
    // follow the eight header bytes.
    f.u8(4).u8(1).raw("HEADER!!");
    f.u16(0).u16(32).u16(64).u16(65535);
    f.u8(10).u8(11).u8(12).u8(13);
    // One zero length byte for each of the eight names. An unnamed slot has no alpha map in the
    // file, so the text lengths come next.
    f.fill(8, 0);
    f.u32(0).u32(0);
    return f;
}

// A 2 × 2 terrain with one named slot, which the writer accepts.
TerrainFile small_terrain() {
    TerrainFile t;
    t.block_shift = 1;
    t.heights = {1, 2, 3, 4};
    t.material_map = {0, 0, 0, 0};
    t.material_names[2] = "grass";
    // One alpha value per cell: a named slot needs exactly four on a 2 × 2 grid, or the writer
    // refuses the terrain.
    t.alpha_maps[2] = std::vector<std::uint8_t>{9, 9, 9, 9};
    return t;
}

// Success yields "(read)", which matches none of the expected messages, so a file wrongly accepted
// shows up as a plain text mismatch.
std::string read_error(const std::vector<std::uint8_t>& bytes) {
    auto r = read_terrain_file(bytes);
    return r ? std::string("(read)") : r.error();
}

std::string write_error(const TerrainFile& t) {
    auto r = write_terrain_file(t);
    return r ? std::string("(written)") : r.error();
}

TEST(TerrainFile, RandomTerrainsRoundTripByteIdentically) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        const TerrainFile t = test::random_terrain(seed);
        auto first = write_terrain_file(t);
        ASSERT_TRUE(first) << first.error();
        auto read = read_terrain_file(*first);
        ASSERT_TRUE(read) << read.error();
        // Equality holds only if the generator gives unnamed slots no alpha map, since the writer
        // would drop it and the terrain read back would differ.
        EXPECT_EQ(*read, t);
        auto second = write_terrain_file(*read);
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(*second, *first);
    }
}

TEST(TerrainFile, MinimalFileParsesAndWritesBack) {
    const auto bytes = minimal_file().bytes();
    // 2 bytes for version and shift, 8 header, 8 heights, 4 material map, 8 name lengths and 8
    // text lengths make 38.
    ASSERT_EQ(bytes.size(), 38u);
    auto t = read_terrain_file(bytes);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->version, 4);
    EXPECT_EQ(t->block_shift, 1);
    EXPECT_EQ(std::string(t->header_bytes.begin(), t->header_bytes.end()), "HEADER!!");
    EXPECT_EQ(t->heights, (std::vector<std::uint16_t>{0, 32, 64, 65535}));
    EXPECT_EQ(t->material_map, (std::vector<std::uint8_t>{10, 11, 12, 13}));
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(t->material_names[slot], "");
        EXPECT_FALSE(t->alpha_maps[slot].has_value());
    }
    EXPECT_EQ(t->first_text, "");
    EXPECT_EQ(t->second_text, "");
    auto written = write_terrain_file(*t);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, bytes);
}

TEST(TerrainFile, ReadsAlphaMapsOfNamedSlotsOnlyAndBothTexts) {
    TerBytes f;
    f.u8(4).u8(1).fill(8, 0).fill(8, 0).fill(4, 0);
    for (int slot = 0; slot < 8; ++slot) {
        if (slot == 2) {
            f.u8(5).raw("grass");
        } else if (slot == 6) {
            f.u8(3).raw("mud");
        } else {
            f.u8(0);
        }
    }
    // Alpha maps come after all eight names, not beside their own name, and follow slot order: the
    // first four bytes belong to slot 2, the next four to slot 6.
    f.raw("\x01\x02\x03\x04").raw("\x05\x06\x07\x08");
    f.u32(5).raw("first").u32(2).raw("2d");
    auto t = read_terrain_file(f.bytes());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->material_names[2], "grass");
    EXPECT_EQ(t->material_names[6], "mud");
    ASSERT_TRUE(t->alpha_maps[2].has_value());
    ASSERT_TRUE(t->alpha_maps[6].has_value());
    EXPECT_EQ(*t->alpha_maps[2], (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(*t->alpha_maps[6], (std::vector<std::uint8_t>{5, 6, 7, 8}));
    for (int slot : {0, 1, 3, 4, 5, 7}) {
        EXPECT_FALSE(t->alpha_maps[slot].has_value()) << slot;
    }
    EXPECT_EQ(t->first_text, "first");
    EXPECT_EQ(t->second_text, "2d");
}

TEST(TerrainFile, ReaderErrorsHaveTheirTexts) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // Takes the vector by value, so the padding goes onto a copy.
    auto with_tail = [](std::vector<std::uint8_t> bytes, std::size_t extra) {
        bytes.insert(bytes.end(), extra, 0);
        return bytes;
    };
    auto without_last = [](std::vector<std::uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    };
    // The first text claims 6 bytes where 5 follow.
    auto short_text = [] {
        auto b = minimal_file().bytes();
        // Drops both four-byte text lengths from the 38 bytes. The new length then occupies
        // offsets 30 to 33 and its text starts at 34, the 0x22 in the expected error.
        b.resize(30);
        // The string is built from a range because the kept bytes contain zeros. The lambda
        // returns a copy of the vector, so it outlives the temporary builder.
        return TerBytes().raw(std::string(b.begin(), b.end())).u32(6).raw("abcde").bytes();
    };
    // Offsets name the start of the field that did not fit, not the end of the input: a header
    // with three of its eight bytes reports 0x2. The version is judged before the next byte is
    // read, so a lone 3 is unsupported while a lone 4 runs out at 0x1.
    const Case kCases[] = {
        {"empty input", {}, "unexpected end of file at 0x0"},
        {"version 3, nothing after it", {3}, "unsupported terrain version 3"},
        {"version 5", {5, 1}, "unsupported terrain version 5"},
        {"version 0", {0}, "unsupported terrain version 0"},
        {"no block shift", {4}, "unexpected end of file at 0x1"},
        {"block shift 0", {4, 0}, "implausible block shift 0"},
        {"block shift 13", {4, 13}, "implausible block shift 13"},
        {"block shift 255", {4, 255}, "implausible block shift 255"},
        {"header cut short", {4, 1, 0, 0, 0}, "unexpected end of file at 0x2"},
        {"second text length cut short", without_last(minimal_file().bytes()),
         "unexpected end of file at 0x22"},
        {"text longer than the file", short_text(), "unexpected end of file at 0x22"},
        {"one trailing byte", with_tail(minimal_file().bytes(), 1), "1 trailing bytes"},
        {"300 trailing bytes", with_tail(minimal_file().bytes(), 300), "300 trailing bytes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_error(c.bytes), c.error);
    }
}

// Any proper prefix must fail for lack of bytes and never as another error or as a shorter valid
// file. The small limits keep the file short, because the loop parses it once per length.
TEST(TerrainFile, EveryCutShortFileFailsAtTheEnd) {
    test::TerrainGenOptions options;
    options.max_block_shift = 2;
    options.max_name_bytes = 6;
    options.max_text_bytes = 6;
    const auto bytes = write_terrain_file(test::random_terrain(7, options));
    ASSERT_TRUE(bytes) << bytes.error();
    for (std::size_t n = 0; n < bytes->size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> prefix(bytes->begin(), bytes->begin() + n);
        EXPECT_TRUE(read_error(prefix).starts_with("unexpected end of file at 0x"));
    }
}

TEST(TerrainFile, LargestBlockShiftGivesA4096Grid) {
    TerrainFile t;
    t.block_shift = 12;
    t.heights.assign(4096 * 4096, 7);
    // The last height is cell (4095, 4095), the far corner, so the lookup below reaches the end of
    // the row-major array.
    t.heights.back() = 65535;
    t.material_map.assign(4096 * 4096, 1);
    auto bytes = write_terrain_file(t);
    ASSERT_TRUE(bytes) << bytes.error();
    // Each cell costs three bytes, two for height and one for material. The last two eights are
    // the empty name lengths and the two empty text lengths.
    EXPECT_EQ(bytes->size(), 2 + 8 + 3u * 4096 * 4096 + 8 + 8);
    auto read = read_terrain_file(*bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->heights.size(), 4096u * 4096);
    EXPECT_EQ(terrain_height_at_cell(*read, 4095, 4095), 2047.96875f);
    // Column 4096 wraps to column 0, which holds 7; heights are in steps of 1/32.
    EXPECT_EQ(terrain_height_at_cell(*read, 4096, 0), 7 * 0.03125f);
}

TEST(TerrainFile, HighLatin1BytesReadAsTheirCodePointsAndWriteBack) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high += static_cast<char>(b);
    }
    TerBytes f;
    f.u8(4).u8(1).fill(8, 0).fill(8, 0).fill(4, 0);
    // All 128 high bytes form the name of slot 0, and the seven zeros leave the other slots
    // unnamed. Slot 0 therefore needs the four alpha bytes added next.
    f.u8(static_cast<std::uint8_t>(high.size())).raw(high).fill(7, 0);
    f.fill(4, 0);
    f.u32(2).raw("\xE9\xFF").u32(0);
    auto t = read_terrain_file(f.bytes());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->material_names[0], latin1_to_string(high));
    // Four bytes cover only two characters, as each of these code points takes two bytes in UTF-8.
    EXPECT_EQ(t->material_names[0].substr(0, 4), "\u0080\u0081");
    EXPECT_EQ(t->first_text, "\u00E9\u00FF");
    auto written = write_terrain_file(*t);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, f.bytes());
}

TEST(TerrainFile, HeightLookupWrapsAndScales) {
    TerrainFile t;
    t.block_shift = 2;  // 4 × 4
    t.heights.resize(16);
    for (std::uint16_t i = 0; i < 16; ++i) {
        // Multiples of 32 make the height of a cell equal its index x + 4 * y, so the expected
        // values can be read as indices.
        t.heights[i] = static_cast<std::uint16_t>(i * 32);
    }
    t.heights[3 + 2 * 4] = 65535;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t x, y;
        float height;
    };
    // Negative coordinates wrap upwards: (-5, 5) becomes (3, 1), index 7. The 64-bit limits must
    // wrap too: the minimum is a multiple of 4 and lands on 0, the maximum lands on 3.
    const Case kCases[] = {
        {0, 0, 0.0f},          {1, 0, 1.0f},    {0, 1, 4.0f},    {-1, 0, 3.0f},
        {0, -1, 12.0f},        {4, 4, 0.0f},    {-5, 5, 7.0f},   {3, 2, 2047.96875f},
        {-1, -2, 2047.96875f}, {kMin, 0, 0.0f}, {kMax, 0, 3.0f}, {kMax, kMax, 15.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(terrain_height_at_cell(t, c.x, c.y), c.height);
    }
}

TEST(TerrainFile, WriterErrorsHaveTheirTexts) {
    struct Case {
        const char* what;
        void (*change)(TerrainFile&);
        const char* error;
    };
    // Each change starts from a fresh small terrain and has to trigger the listed error first.
    // Shift 200 must end in the ordinary size mismatch, although it exceeds the width of any
    // built-in integer.
    const Case kCases[] = {
        {"too few heights", [](TerrainFile& t) { t.heights.pop_back(); },
         "heights/material map do not match the block size"},
        {"material map too long", [](TerrainFile& t) { t.material_map.push_back(0); },
         "heights/material map do not match the block size"},
        {"block shift not matching", [](TerrainFile& t) { t.block_shift = 2; },
         "heights/material map do not match the block size"},
        {"absurd block shift", [](TerrainFile& t) { t.block_shift = 200; },
         "heights/material map do not match the block size"},
        {"name above U+00FF", [](TerrainFile& t) { t.material_names[2] = "gr\u0100ss"; },
         "gr\u0100ss is not latin-1"},
        {"name not UTF-8", [](TerrainFile& t) { t.material_names[2] = "gr\xC3"; },
         "gr\xC3 is not latin-1"},
        {"name of 256 characters",
         [](TerrainFile& t) { t.material_names[2] = std::string(256, 'a'); },
         "material path aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaa too long"},
        {"name with a line break, without alpha map",
         [](TerrainFile& t) {
             // The message shows the break as a backslash and an n, in quotes, while plain names
             // appear bare.
             t.material_names[2] = "gr\nass";
             t.alpha_maps[2].reset();
         },
         "material \"gr\\nass\" needs 4 alpha values"},
        {"named slot without alpha map", [](TerrainFile& t) { t.alpha_maps[2].reset(); },
         "material grass needs 4 alpha values"},
        {"alpha map of another length",
         [](TerrainFile& t) { t.alpha_maps[2] = std::vector<std::uint8_t>(5, 0); },
         "material grass needs 4 alpha values"},
        {"first text above U+00FF", [](TerrainFile& t) { t.first_text = "\u20AC"; },
         "\u20AC is not latin-1"},
        {"second text above U+00FF", [](TerrainFile& t) { t.second_text = "x\u4E2D"; },
         "x\u4E2D is not latin-1"},
        {"names are checked before alpha maps",
         [](TerrainFile& t) {
             // Slot 0 now lacks its alpha map, yet the bad name in the later slot 5 is reported,
             // so all names are converted before any alpha map is checked.
             t.material_names[0] = "rock";
             t.material_names[5] = "\u0100";
         },
         "\u0100 is not latin-1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TerrainFile t = small_terrain();
        c.change(t);
        EXPECT_EQ(write_error(t), c.error);
    }
}

TEST(TerrainFile, WritesTheLongestNameCountedInLatin1Bytes) {
    TerrainFile t = small_terrain();
    // 255 characters that take two bytes each in UTF-8 but one in the file.
    std::string name;
    for (int i = 0; i < 255; ++i) {
        name += "\u00E9";
    }
    t.material_names[2] = name;
    auto bytes = write_terrain_file(t);
    ASSERT_TRUE(bytes) << bytes.error();
    auto read = read_terrain_file(*bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->material_names[2], name);

    // One more character makes 256, beyond what the single length byte can hold. The error quotes
    // the name in its UTF-8 form.
    t.material_names[2] = name + "\u00E9";
    EXPECT_EQ(write_error(t), "material path " + t.material_names[2] + " too long");
}

TEST(TerrainFile, AlphaMapOfAnEmptySlotIsDropped) {
    TerrainFile t = small_terrain();
    // Three values would be the wrong length for a named slot, but slot 3 has no name, so the
    // writer neither checks nor stores them.
    t.alpha_maps[3] = std::vector<std::uint8_t>{1, 2, 3};
    auto bytes = write_terrain_file(t);
    ASSERT_TRUE(bytes) << bytes.error();
    auto read = read_terrain_file(*bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->alpha_maps[3].has_value());
    // The dropped map is the only expected difference, so clearing it here lets the comparison
    // cover everything else.
    t.alpha_maps[3].reset();
    EXPECT_EQ(*read, t);
}

}  // namespace
}  // namespace kr::assets
