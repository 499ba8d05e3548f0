/*
 * Takes pictures through decoding, conversion to 8-bit RGB or RGBA, and PNG writing, with small
 * files built in memory as input. Decoding keeps the layout and sample depth of the source;
 * narrowing to 8 bits and spreading grey over three channels happen only in to_rgb8_or_rgba8,
 * whose result save_png takes. Failures come back as values with a text, and the tests compare
 * that text, so rewording a message breaks them. Results are checked with ok() before they are
 * dereferenced.
 */
#include "assets/image_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/picture_file.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

// The span borrows the string's memory, so the string must outlive it. A temporary passed within
// one call expression lives long enough for that call.
std::span<const std::uint8_t> bytes_of(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

using Samples =
    std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<float>>;

TEST(StoredPicture, KeepsTheFilesLayoutAndDepth) {
    struct Case {
        const char* what;
        std::string file;
        PixelLayout layout;
        Samples samples;
    };
    // PNG stores 16-bit samples high byte first, so 0x12, 0x34 reads as 0x1234. In the
    // transparency row the chunk names grey value 7: that pixel gets alpha 0, and the 9 gets 255.
    // The chunk's string is given its length because it begins with a zero byte. The palette row
    // looks up index 0 and yields 0x0A, 0x14, 0x1E, which is 10, 20, 30.
    const Case kCases[] = {
        {"grey 16-bit", test::png_file({2, 1, 16, 0, {0x12, 0x34, 0xFF, 0xFF}, {}, {}}),
         PixelLayout::grey, std::vector<std::uint16_t>{0x1234, 0xFFFF}},
        {"RGBA 16-bit",
         test::png_file({1, 1, 16, 6, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00}, {}, {}}),
         PixelLayout::rgba, std::vector<std::uint16_t>{0x1234, 0xABCD, 0x00FF, 0xFF00}},
        {"grey with a transparency chunk",
         test::png_file({2, 1, 8, 0, {7, 9}, {}, std::string("\0\x07", 2)}),
         PixelLayout::grey_alpha, std::vector<std::uint8_t>{7, 0, 9, 255}},
        {"palette", test::png_file({1, 1, 8, 3, {0}, "\x0A\x14\x1E", {}}), PixelLayout::rgb,
         std::vector<std::uint8_t>{10, 20, 30}},
        {"RGB", test::png_file({1, 1, 8, 2, {1, 2, 3}, {}, {}}), PixelLayout::rgb,
         std::vector<std::uint8_t>{1, 2, 3}},
        {"grey JPEG", test::jpeg_file({.width = 2, .height = 1}), PixelLayout::grey,
         std::vector<std::uint8_t>{128, 128}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result<Picture> picture = decode_stored_picture(bytes_of(c.file), "");
        ASSERT_TRUE(picture.ok()) << picture.error();
        EXPECT_EQ(picture->layout, c.layout);
        // Variants are equal only if they hold the same type, so this checks the sample depth
        // along with the values.
        EXPECT_EQ(picture->samples, c.samples);
    }
}

TEST(StoredPicture, RefusesAClaimedSizeAboveTheLimitBeforeDecoding) {
    // The limit applies to each side, not to the area: 100000 x 2 is only 200000 pixels, far fewer
    // than 16384 x 16384, and is still refused.
    const Result<Picture> png = decode_stored_picture(bytes_of(test::png_claiming(100000, 2)), "");
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error(), "the picture claims 100000 x 2 pixels, more than 16384 a side");
    const Result<Picture> gif = decode_stored_picture(bytes_of(test::gif_claiming(20000, 16)), "");
    ASSERT_FALSE(gif.ok());
    EXPECT_EQ(gif.error(), "the picture claims 20000 x 16 pixels, more than 16384 a side");
}

class ImageFile : public test::TempDirTest {};

TEST_F(ImageFile, TheFormatComesFromTheBytesThenTheExtension) {
    const std::string png = test::png_file({1, 1, 8, 2, {1, 2, 3}, {}, {}});
    // PNG bytes under a JPEG name: decoding succeeds because the signature outranks the extension.
    write(dir_ / "named.jpg", png);
    const Result<Picture> picture = decode_image(dir_ / "named.jpg");
    ASSERT_TRUE(picture.ok()) << picture.error();
    EXPECT_EQ(picture->layout, PixelLayout::rgb);
    EXPECT_EQ(picture->samples, Samples(std::vector<std::uint8_t>{1, 2, 3}));

    // Bytes of no format go to the extension's decoder, whose reason it is
    // (stb_image's for a BMP).
    const std::string noise = "no signature of any picture";
    write(dir_ / "noise.BMP", noise);
    write(dir_ / "noise.txt", noise);
    const std::string bmp_path = (dir_ / "noise.BMP").string();
    const Result<Picture> bmp = decode_image(dir_ / "noise.BMP");
    ASSERT_FALSE(bmp.ok());
    EXPECT_EQ(bmp.error(), bmp_path + ": unknown image type");

    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    // The extension .txt has no decoder to fall back on, so the reason lists the known formats.
    // For a missing file the reason is the system's own text.
    const Case kCases[] = {
        {dir_ / "noise.txt", "the file is no PNG, JPEG, GIF or BMP picture"},
        {dir_ / "missing.png", "No such file or directory"},
    };
    for (const Case& c : kCases) {
        const Result<Picture> failed = decode_image(c.path);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.path.string() + ": " + c.reason);
    }
}

TEST_F(ImageFile, SixteenBitGreyIsWrittenAsEightBitRgb) {
    write(dir_ / "deep.png",
          test::png_file({3, 1, 16, 0, {0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00}, {}, {}}));
    const Result<Picture> deep = decode_image(dir_ / "deep.png");
    ASSERT_TRUE(deep.ok()) << deep.error();
    const Rgb8OrRgba8 converted = to_rgb8_or_rgba8(*deep);
    // Grey without alpha becomes RGB, each value repeated three times, since the converted form
    // has no grey variant here.
    ASSERT_TRUE(std::holds_alternative<RgbImage>(converted));
    // v × 255 / 65535, rounded: 18.13, 255 and 127.50.
    const std::vector<std::uint8_t> rgb{18, 18, 18, 255, 255, 255, 128, 128, 128};
    // 0x8000 is 32768, and 32768 / 257 is about 127.502, so rounding gives 128 where cutting off
    // would give 127.
    EXPECT_EQ(std::get<RgbImage>(converted).pixels, rgb);

    // Written into folders that do not exist yet, read back as 8-bit RGB.
    const std::filesystem::path out = dir_ / "new" / "folder" / "deep.png";
    const Status saved = save_png(converted, out);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const Result<Picture> back = decode_image(out);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->layout, PixelLayout::rgb);
    EXPECT_EQ(back->samples, Samples(rgb));
}

TEST_F(ImageFile, AlphaSurvivesTheRoundTripAndFailuresNameThePlace) {
    // Samples are interleaved, grey then alpha: the pixels are (9, 0) and (200, 77).
    const Picture grey_alpha{2, 1, PixelLayout::grey_alpha,
                             std::vector<std::uint8_t>{9, 0, 200, 77}};
    const Rgb8OrRgba8 converted = to_rgb8_or_rgba8(grey_alpha);
    ASSERT_TRUE(std::holds_alternative<RgbaImage>(converted));
    ASSERT_TRUE(save_png(converted, dir_ / "a.png").ok());
    const Result<Picture> back = decode_image(dir_ / "a.png");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->layout, PixelLayout::rgba);
    // The first pixel is fully transparent and still keeps its grey of 9: colour is neither
    // cleared nor scaled by alpha.
    EXPECT_EQ(back->samples, Samples(std::vector<std::uint8_t>{9, 9, 9, 0, 200, 200, 200, 77}));

    write(dir_ / "file", "x");
    // "file" is a regular file, so no folder can be made beneath it.
    const Status under_file = save_png(converted, dir_ / "file" / "sub" / "b.png");
    ASSERT_FALSE(under_file.ok());
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // message must begin with the folder that could not be made, not with the picture's path; the
    // wording after it is left open.
    EXPECT_EQ(under_file.error().rfind((dir_ / "file" / "sub").string() + ": ", 0), 0u)
        << under_file.error();
    // 2 x 2 RGB pixels need 12 bytes and only 3 are given, so the size has to be checked before
    // encoding.
    const Status short_pixels = save_png(RgbImage{2, 2, {1, 2, 3}}, dir_ / "c.png");
    ASSERT_FALSE(short_pixels.ok());
    EXPECT_EQ(short_pixels.error(), (dir_ / "c.png").string() + ": bad frame size");
}

TEST(PngDeflate, BothDeflatesWriteTheSamePixels) {
    // A gradient with runs and noise, in each layout the encoder takes.
    for (int channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        const std::uint32_t width = 37;
        const std::uint32_t height = 23;
        std::vector<std::uint8_t> pixels(std::size_t{width} * height * channels);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The first half rises by one every seven bytes, giving short runs. It reaches at most
            // 1701 / 7 = 243 with four channels, so it does not wrap. The second half takes bits
            // 24 to 31 of a product, which looks like noise but is the same on every run.
            pixels[i] =
                static_cast<std::uint8_t>(i < pixels.size() / 2 ? i / 7 : (i * 2654435761u) >> 24);
        }
        const auto builtin = encode_png_pixels(pixels, width, height, channels);
        const auto zlib = encode_png_pixels(pixels, width, height, channels, PngDeflate::Zlib);
        ASSERT_TRUE(builtin.ok() && zlib.ok());
        // Different bytes show that the last argument really selects another deflate; otherwise
        // comparing the decoded pixels would prove little.
        EXPECT_NE(*builtin, *zlib);
        const auto a = decode_stored_picture(*builtin, "png");
        const auto b = decode_stored_picture(*zlib, "png");
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(a->width, width);
        EXPECT_EQ(a->samples, b->samples);
        // Together with the line above, this ties both encodings to the input, not merely to each
        // other.
        EXPECT_EQ(b->samples, Samples(pixels));
    }
    // The size check holds on the zlib path too: no bytes are given where 2 x 2 x 3 = 12 are
    // needed.
    EXPECT_EQ(encode_png_pixels({}, 2, 2, 3, PngDeflate::Zlib).error(), "bad frame size");
}

}  // namespace
}  // namespace kr::assets
