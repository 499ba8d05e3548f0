/*
 * Decodes small PNG, JPEG, BMP and GIF files built in memory and checks the pixels, or the exact
 * reason for a refusal. The builders in test:: turn a layout into file bytes, bytes_of views those
 * bytes, and decode_picture gives a result whose samples rgba_of unpacks. read_picture_header is
 * checked beside it, since it reports size and channel count without decoding. Size limits are
 * tested on both sides of 16384, and files cut short must fail instead of yielding partly filled
 * pixels.
 */
#include "assets/picture_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/picture_files.h"

namespace kr::assets {
namespace {

// The span points into the string and owns nothing, so the string must outlive its use. Passing a
// temporary straight into a decode call works because the temporary lives until the end of that
// full expression.
std::span<const std::uint8_t> bytes_of(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// Returns a reference into the picture, which must stay alive while the samples are read. If the
// variant holds another sample type, std::get throws, after the layout mismatch has been recorded.
const std::vector<std::uint8_t>& rgba_of(const Picture& picture) {
    EXPECT_EQ(picture.layout, PixelLayout::rgba);
    return std::get<std::vector<std::uint8_t>>(picture.samples);
}

TEST(PictureFile, EveryKindOfPngDecodesToEightBitRgba) {
    // Each pixel as the game has always seen it: a 16-bit sample keeps its
    // high byte, grey goes to R, G and B, a transparency chunk becomes alpha
    // 0 on the colour it names, the palette's alpha comes from tRNS.
    struct Case {
        const char* what;
        test::PngLayout png;
        // The channel count the header reader reports, not that of the decoded pixels, which are
        // RGBA in all these rows. A palette with tRNS counts as 4, while grey or RGB with tRNS
        // stays at 1 or 3.
        int channels;
        std::vector<std::uint8_t> rgba;
    };
    // In the 1-bit row, 0x80 is binary 10000000: the first pixel is 1 and becomes 255, the second
    // is 0. In the 16-bit grey row, 0x0102 and 0x0103 share the high byte 1, yet only the first
    // matches the transparent colour, so the match must be made on all 16 bits before the low byte
    // is dropped. The one-byte tRNS covers palette entry 0 alone, and entry 1 stays opaque at 255.
    const Case kCases[] = {
        {"RGB",
         {2, 1, 8, 2, {10, 20, 30, 40, 50, 60}, {}, {}},
         3,
         {10, 20, 30, 255, 40, 50, 60, 255}},
        {"RGBA 16-bit",
         {1, 1, 16, 6, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00}, {}, {}},
         4,
         {0x12, 0xAB, 0x00, 0xFF}},
        {"grey 1-bit", {2, 1, 1, 0, {0x80}, {}, {}}, 1, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey and alpha", {1, 1, 8, 4, {77, 128}, {}, {}}, 2, {77, 77, 77, 128}},
        {"palette with tRNS",
         {2, 1, 8, 3, {0, 1}, std::string("\x01\x02\x03\x04\x05\x06", 6), std::string("\x09")},
         4,
         {1, 2, 3, 9, 4, 5, 6, 255}},
        {"grey 16-bit with tRNS",
         {2, 1, 16, 0, {0x01, 0x02, 0x01, 0x03}, {}, std::string("\x01\x02", 2)},
         1,
         {1, 1, 1, 0, 1, 1, 1, 255}},
        {"RGB with tRNS",
         {2, 1, 8, 2, {10, 20, 30, 40, 50, 60}, {}, std::string("\x00\x0A\x00\x14\x00\x1E", 6)},
         3,
         {10, 20, 30, 0, 40, 50, 60, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A named string, because both the decoder and the header reader below look at the same
        // bytes.
        const std::string file = test::png_file(c.png);
        const Result<Picture> picture = decode_picture(bytes_of(file));
        ASSERT_TRUE(picture.ok()) << picture.error();
        EXPECT_EQ(picture->width, c.png.width);
        EXPECT_EQ(picture->height, 1u);
        EXPECT_EQ(rgba_of(*picture), c.rgba);
        const auto header = read_picture_header(bytes_of(file));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->channels, c.channels);
    }
}

TEST(PictureFile, AJpegOfSegmentsWrittenByHandDecodes) {
    const std::string file = test::jpeg_file({});
    const Result<Picture> picture = decode_picture(bytes_of(file));
    ASSERT_TRUE(picture.ok()) << picture.error();
    ASSERT_EQ(picture->width, 8u);
    ASSERT_EQ(picture->height, 8u);
    const std::vector<std::uint8_t>& rgba = rgba_of(*picture);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // JPEG stores samples shifted by 128, so a block whose coefficients are all zero decodes
        // to an even grey of 128. The inner parentheses protect the commas from the macro.
        ASSERT_EQ((std::array{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}),
                  (std::array<std::uint8_t, 4>{128, 128, 128, 255}))
            << i / 4;
    }
}

TEST(PictureFile, BrokenPicturesAreRefusedWithTheirReason) {
    // Each of these once read memory it had not written, or allocated what
    // its header claimed, before the decoder noticed.
    const std::string too_large =
        "the picture claims 100000 x 100000 pixels, more than 16384 a side";
    struct Case {
        const char* what;
        std::string file;
        const char* error;
    };
    // With both kinds of table missing, the Huffman table is the one reported, so that check comes
    // first. The size limit applies to each side and not to the area: 20000 x 16 is only 320000
    // pixels and is still refused. A PNG's signature and IHDR chunk take 8 + 25 = 33 bytes, so the
    // cut at 45 falls twelve bytes into what follows.
    const Case kCases[] = {
        {"JPEG scan naming an AC table no segment defines", test::jpeg_file({.scan_ac_table = 1}),
         "the scan names AC Huffman table 1, which no segment defines"},
        {"JPEG of no Huffman and no quantisation table",
         test::jpeg_file({.quantisation_table = false, .huffman_tables = false}),
         "the scan names DC Huffman table 0, which no segment defines"},
        {"JPEG of no quantisation table", test::jpeg_file({.quantisation_table = false}),
         "Quantization table 0x00 was not defined"},
        {"JPEG cut after its header", test::jpeg_file({}).substr(0, 20),
         "JPEG datastream contains no image"},
        {"PNG claiming 100000 x 100000", test::png_claiming(100000, 100000), too_large.c_str()},
        {"BMP claiming 100000 x 100000", test::bmp_claiming(100000, 100000), too_large.c_str()},
        {"GIF claiming 20000 x 16", test::gif_claiming(20000, 16),
         "the picture claims 20000 x 16 pixels, more than 16384 a side"},
        {"JPEG claiming 16385 x 8", test::jpeg_file({.width = 16385}),
         "the picture claims 16385 x 8 pixels, more than 16384 a side"},
        {"PNG cut inside its pixels",
         test::png_file({2, 1, 8, 2, {1, 2, 3, 4, 5, 6}, {}, {}}).substr(0, 45),
         "the file ends inside a chunk"},
        {"BMP of no rows", test::bmp_claiming(4, 0), "the image has no pixels"},
        {"no picture at all", "GIF7 is not a picture",
         "the file is no PNG, JPEG, GIF or BMP picture"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result<Picture> picture = decode_picture(bytes_of(c.file));
        // ASSERT stops the test here, because the next line reads an error that a successful
        // result does not have.
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(picture.error(), c.error);
    }
}

TEST(PictureFile, BmpAndGifRowsComeTopFirstInEitherRowOrder) {
    // Two columns, three rows: red, green and blue from the top, the right
    // column white; the palette of the 8-bit ones in that order too.
    const std::vector<std::uint8_t> rgba = {255, 0,   0,   255, 255, 255, 255, 255,
                                            0,   255, 0,   255, 255, 255, 255, 255,
                                            0,   0,   255, 255, 255, 255, 255, 255};
    // Four bytes an entry in the order blue, green, red, unused: 00 00 FF 00 is red. The fourth
    // byte is 0 here while the expected alpha is 255, so it must not be read as alpha. The length
    // 16 is needed because the literal begins with a NUL.
    const std::string bgrx = std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0\xFF\xFF\xFF\0", 16);
    const std::vector<std::uint8_t> bgr_top_first = {0,   0,   255, 255, 255, 255, 0,   255, 0,
                                                     255, 255, 255, 255, 0,   0,   255, 255, 255};
    // The rows of the array above in reverse order, six bytes each with no padding: blue row,
    // green row, red row.
    const std::vector<std::uint8_t> bgr_bottom_first = {
        255, 0, 0, 255, 255, 255, 0, 255, 0, 255, 255, 255, 0, 0, 255, 255, 255, 255};
    struct Case {
        const char* what;
        std::string file;
    };
    // Index 3 is white in both palettes, so each pair such as 0, 3 is one row. The bottom-first
    // table starts with 2, 3, the blue row, and must still decode to the same picture.
    const Case kCases[] = {
        {"24-bit BMP, bottom row first", test::bmp_file({2, 3, false, 24, {}, bgr_bottom_first})},
        {"24-bit BMP, top row first", test::bmp_file({2, 3, true, 24, {}, bgr_top_first})},
        {"8-bit BMP, top row first", test::bmp_file({2, 3, true, 8, bgrx, {0, 3, 1, 3, 2, 3}})},
        {"8-bit BMP, bottom row first", test::bmp_file({2, 3, false, 8, bgrx, {2, 3, 1, 3, 0, 3}})},
        {"GIF",
         test::gif_file(
             {2, 3, std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12), {0, 3, 1, 3, 2, 3}})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result<Picture> picture = decode_picture(bytes_of(c.file));
        ASSERT_TRUE(picture.ok()) << picture.error();
        EXPECT_EQ(picture->width, 2u);
        EXPECT_EQ(picture->height, 3u);
        EXPECT_EQ(rgba_of(*picture), rgba);
        const auto header = read_picture_header(bytes_of(c.file));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->height, 3u);
    }
}

TEST(PictureFile, PicturesWhoseDataEndsEarlyAreRefused) {
    // Each of these once decoded, the part the file lacks black or grey. The
    // complete files of the same layouts decode (above, and the JPEG writer's
    // own test).
    // Rows of nine bytes, each padded to twelve.
    const std::string bmp24 = test::bmp_file({3, 4, false, 24, {}, std::vector<std::uint8_t>(36)});
    const std::string bmp8 =
        test::bmp_file({4, 4, true, 8, std::string(16, '\x40'), std::vector<std::uint8_t>(16, 1)});
    const std::string gif = test::gif_file({8, 8, {}, std::vector<std::uint8_t>(64, 2)});
    // 80 blocks of two bits each: 20 bytes of scan before the end marker.
    const std::string jpeg = test::jpeg_file({.width = 640, .height = 8});
    // Drops the 20 bytes of scan and the two of the end marker. The cases below put back 12 bytes,
    // 96 bits, which is room for 48 of the 80 blocks.
    const std::string jpeg_header = jpeg.substr(0, jpeg.size() - 22);
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    // Both 12808 and 1528 are under the side limit, so the size check alone lets that JPEG
    // through. It has to be refused because 141 bytes cannot hold the pixels claimed.
    const Case kCases[] = {
        {"24-bit BMP cut inside its rows", bmp24.substr(0, bmp24.size() - 5),
         "the file ends before the 3 x 4 pixels its header claims"},
        {"8-bit top-down BMP cut inside its rows", bmp8.substr(0, bmp8.size() - 5),
         "the file ends before the 4 x 4 pixels its header claims"},
        {"GIF cut inside its LZW data", gif.substr(0, gif.size() - 20),
         "the file ends before the 8 x 8 pixels its header claims"},
        // The 141 bytes of a file that once took a minute and 600 megabytes
        // to read.
        {"JPEG claiming 12808 x 1528 in 141 bytes",
         test::jpeg_file({.width = 12808, .height = 1528}).substr(0, 141),
         "the file ends before the 12808 x 1528 pixels its header claims"},
        {"JPEG cut inside its scan", jpeg_header + std::string(12, '\0'),
         "Premature end of JPEG file"},
        {"JPEG whose scan stops at the end marker early",
         jpeg_header + std::string(12, '\0') + "\xFF\xD9",
         "Corrupt JPEG data: premature end of data segment"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result<Picture> picture = decode_picture(bytes_of(c.file));
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(picture.error(), c.error);
        // The second decoding entry point must refuse the same files with the same words.
        const Result<Picture> stored = decode_stored_picture(bytes_of(c.file), "");
        ASSERT_FALSE(stored.ok());
        EXPECT_EQ(stored.error(), c.error);
    }
    // A BMP lacking only its last row's padding still decodes: every pixel
    // is there.
    const Result<Picture> unpadded = decode_picture(bytes_of(bmp24.substr(0, bmp24.size() - 3)));
    ASSERT_TRUE(unpadded.ok()) << unpadded.error();
}

// 16384 is the largest side allowed, and the broken-picture test refuses 16385. The limit is tried
// once in width and once in height.
TEST(PictureFile, SixteenThousandThreeHundredEightyFourPixelsASideStillDecode) {
    const test::JpegLayout wide{.width = 16384};
    const Result<Picture> jpeg = decode_picture(bytes_of(test::jpeg_file(wide)));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    EXPECT_EQ(jpeg->width, 16384u);
    const test::PngLayout tall{1, 16384, 8, 0, std::vector<std::uint8_t>(16384, 7), {}, {}};
    const Result<Picture> png = decode_picture(bytes_of(test::png_file(tall)));
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->height, 16384u);
    // The picture is one pixel wide, so the last row starts at byte 4 * 16383. Its red value of 7
    // shows that decoding reached the end.
    EXPECT_EQ(rgba_of(*png)[4 * 16383], 7);
    // The header alone tells a claim it does not decode.
    const auto header = read_picture_header(bytes_of(test::png_claiming(100000, 100000)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 100000u);
}

}  // namespace
}  // namespace kr::assets
