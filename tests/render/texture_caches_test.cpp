/*
 * Follows pictures from files in a temporary folder through decoding to shared layers, mip tails
 * and normal maps, and on to the grey fallback for scene images. A first request fills a cache and
 * later ones get the same buffer, so the tests compare pointers to show reuse and count the
 * decoder's reads to show that no work was repeated. Failed decodes are remembered as well. A trim
 * forgets errors, tails and normal maps but keeps the layers that a caller still holds. Read
 * counts add up over a whole test, so the order of its steps matters.
 */
#include "render/textures/texture_caches.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/textures/mip_chain.h"
#include "render/textures/scene_image.h"
#include "support/counting_image_source.h"
#include "support/image_files.h"
#include "support/picture_files.h"
#include "support/recording_lines.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

namespace fs = std::filesystem;

// Each test has caches of its own over a counting decoder and a folder of
// pictures it writes.
class TextureCachesTest : public test::TempDirTest {
protected:
    // The name may contain folders, which are made first. The bytes are PNG whatever the extension
    // says, which is enough for tests that only look names up. A failed write is reported with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    fs::path png(const std::string& name, const test::RgbaPicture& picture) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(test::write_png(path, picture));
        return path;
    }
    fs::path red_png(const std::string& name) {
        return png(name, test::filled_picture(8, 8, 255, 0, 0));
    }

    static std::array<std::uint8_t, 4> pixel(const SharedPixels& layer, int x, int y) {
        // Rows are 512 texels of 4 bytes, so (511, 300) starts at byte (300 × 512 + 511) × 4 =
        // 616444. This holds for full layers only; a 16 × 16 map would be read past its end.
        const std::uint8_t* p = layer->data() + (static_cast<std::size_t>(y) * 512 + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    test::CountingImageSource source_;
    TextureCaches caches_{source_};
};

using Rgba = std::array<std::uint8_t, 4>;

TEST_F(TextureCachesTest, EveryFormatDecodesToA512Layer) {
    const test::RgbaPicture green = test::filled_picture(16, 16, 0, 255, 0);
    ASSERT_TRUE(test::write_png(dir_ / "g.png", green));
    // The upper-case extension has to select the BMP decoder too.
    ASSERT_TRUE(test::write_bmp(dir_ / "g.BMP", green));
    ASSERT_TRUE(test::write_jpg(dir_ / "g.jpg", green));
    // A picture of a single texel has to fill the whole layer.
    write(dir_ / "r.gif", test::one_red_pixel_gif());
    struct Case {
        const char* name;
        Rgba colour;
    };
    const Case kCases[] = {
        {"g.png", {0, 255, 0, 255}},
        {"g.BMP", {0, 255, 0, 255}},
        {"r.gif", {255, 0, 0, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Result<SharedPixels> layer = texture_registry_get(dir_ / c.name, caches_);
        ASSERT_TRUE(layer.ok()) << layer.error();
        // The size is asserted first because pixel() indexes the buffer without a bounds check.
        ASSERT_EQ((*layer)->size(), kLayerBytes);
        EXPECT_EQ(pixel(*layer, 0, 0), c.colour);
        EXPECT_EQ(pixel(*layer, 511, 300), c.colour);
    }
    // JPEG is lossy: green within a few steps.
    const Result<SharedPixels> jpg = texture_registry_get(dir_ / "g.jpg", caches_);
    ASSERT_TRUE(jpg.ok()) << jpg.error();
    EXPECT_NEAR(pixel(*jpg, 200, 200)[1], 255, 4);
    EXPECT_NEAR(pixel(*jpg, 200, 200)[0], 0, 4);
}

TEST_F(TextureCachesTest, AJpegWithAnOversizedHuffmanTableIsRefused) {
    // More than 256 codes in one table would overrun the decoder's tables.
    ASSERT_TRUE(test::write_jpg(dir_ / "t.jpg", test::filled_picture(8, 8, 10, 200, 30)));
    std::string bytes = read(dir_ / "t.jpg");
    // FF C4 is the marker that opens a Huffman table segment.
    const std::size_t dht = bytes.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    for (std::size_t k = 0; k < 16; ++k) {
        // Two marker bytes, two length bytes and one table id come before the 16 counts of codes
        // per length, hence the offset of 5.
        bytes[dht + 5 + k] = 0x20;  // 16 × 32 = 512 codes
    }
    write(dir_ / "bad.jpg", bytes);
    const Result<SharedPixels> layer = texture_registry_get(dir_ / "bad.jpg", caches_);
    ASSERT_FALSE(layer.ok());
    EXPECT_EQ(layer.error(), "Bogus Huffman table definition");
    // The file that was not patched still decodes, so the refusal comes from the changed counts.
    EXPECT_TRUE(texture_registry_get(dir_ / "t.jpg", caches_).ok());
}

TEST_F(TextureCachesTest, AWideSourceIsStretchedNotLetterBoxed) {
    // 64 × 32: left half blue, right half half-transparent yellow.
    test::RgbaPicture p{64, 32, {}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x < 32) {
                p.rgba.insert(p.rgba.end(), {0, 0, 255, 255});
            } else {
                p.rgba.insert(p.rgba.end(), {255, 255, 0, 128});
            }
        }
    }
    const Result<SharedPixels> layer = texture_registry_get(png("wide.png", p), caches_);
    ASSERT_TRUE(layer.ok()) << layer.error();
    // Rows 0 and 511 would lie in the bars of a letter-boxed picture. Columns 10 and 500 are far
    // from the seam, where filtering could mix the two colours.
    EXPECT_EQ(pixel(*layer, 10, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*layer, 10, 511), (Rgba{0, 0, 255, 255}));
    // The colour stays 255 beside an alpha of 128, so it is not multiplied by alpha.
    EXPECT_EQ(pixel(*layer, 500, 511), (Rgba{255, 255, 0, 128}));
}

TEST_F(TextureCachesTest, EightThreadsAskingAtOnceCauseOneDecode) {
    const fs::path path = red_png("one.png");
    std::vector<SharedPixels> got(8);
    {
        // The jthreads join when this scope closes, so the results are complete before they are
        // read below.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i) {
            // The index is captured by value because the loop goes on changing it. Every thread
            // writes its own slot, so the vector needs no lock.
            threads.emplace_back([&, i] {
                Result<SharedPixels> layer = texture_registry_get(path, caches_);
                if (layer) {
                    got[i] = *layer;
                }
            });
        }
    }
    EXPECT_EQ(source_.reads(path), 1);
    // Without this check, eight failed loads would leave eight null pointers that compare equal
    // and pass.
    ASSERT_NE(got[0], nullptr);
    for (const SharedPixels& layer : got) {
        EXPECT_EQ(layer.get(), got[0].get());
    }
}

TEST_F(TextureCachesTest, PathsAreKeyedByComponents) {
    const fs::path lower = red_png("a/b.png");
    const fs::path upper = red_png("A/b.png");
    const std::string root = dir_.string();
    const SharedPixels first = *texture_registry_get(lower, caches_);
    // The spellings differ by a backslash as separator, by a doubled slash with a "." component,
    // and by a trailing slash.
    for (const std::string& same : {root + "/a\\b.png", root + "//a/./b.png", root + "/a/b.png/"}) {
        SCOPED_TRACE(same);
        const Result<SharedPixels> again = texture_registry_get(same, caches_);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->get(), first.get());
    }
    EXPECT_EQ(source_.total_reads(), 1);
    // Letter case is a different key, and a second decode.
    const SharedPixels other = *texture_registry_get(upper, caches_);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(source_.total_reads(), 2);
}

TEST_F(TextureCachesTest, ABrokenFileKeepsItsErrorUntilATrim) {
    const fs::path broken = dir_ / "broken.png";
    write(broken, "not a picture at all");
    const Result<SharedPixels> first = texture_registry_get(broken, caches_);
    ASSERT_FALSE(first.ok());
    EXPECT_FALSE(first.error().empty());
    const Result<SharedPixels> second = texture_registry_get(broken, caches_);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), first.error());
    // The second request was answered from the remembered error, without touching the file. A file
    // mended on disk would therefore go on failing until a trim.
    EXPECT_EQ(source_.reads(broken), 1);

    trim_texture_caches(caches_);
    EXPECT_FALSE(texture_registry_get(broken, caches_).ok());
    EXPECT_EQ(source_.reads(broken), 2);

    const Result<SharedPixels> missing = texture_registry_get(dir_ / "none.png", caches_);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
    const Result<SharedPixels> tga = texture_registry_get(dir_ / "x.tga", caches_);
    ASSERT_FALSE(tga.ok());
    // No x.tga exists either, yet the error is about the extension: the format is settled before
    // the file is opened.
    EXPECT_EQ(tga.error(), "the image format could not be determined from the file extension");
}

TEST_F(TextureCachesTest, ABatchDecodesEachDistinctPathOnce) {
    const fs::path a = red_png("a.png");
    const fs::path b = red_png("b.png");
    const std::vector<fs::path> batch = {a, b, a};
    for (const std::size_t parallelism : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(parallelism);
        // Nobody holds the layers, so this empties the caches. Without it the second round would
        // find the first round's layers and read nothing.
        trim_texture_caches(caches_);
        // The counter is never reset, so each round measures from its own start.
        const int before = source_.total_reads();
        load_textures_parallel(batch, caches_, parallelism);
        EXPECT_EQ(source_.total_reads() - before, 2);
        // The path listed twice takes up room once: two layers, not three.
        EXPECT_EQ(texture_cache_stats(caches_).layers, 2 * kLayerBytes);
        // Already there: nothing more is read.
        load_textures_parallel(batch, caches_, parallelism);
        EXPECT_EQ(source_.total_reads() - before, 2);
    }
}

TEST_F(TextureCachesTest, ATrimKeepsOnlyWhatSomeoneHolds) {
    const fs::path kept_path = red_png("kept.png");
    const fs::path dropped_path = red_png("dropped.png");
    png("kept.normal.png", test::filled_picture(4, 4, 10, 20, 250));
    SharedPixels kept = *texture_registry_get(kept_path, caches_);
    (void)texture_registry_get(dropped_path, caches_);
    const SharedPixels tail = mip_tail_get(kept, true, caches_);
    const std::optional<SharedPixels> normals = normal_map_get(kept_path, 512, caches_);
    ASSERT_TRUE(normals.has_value());
    const std::uint64_t tail_bytes = mip_chain_bytes(512, 10) - kLayerBytes;
    EXPECT_EQ(tail->size(), tail_bytes);
    // The fields are the bytes of layers, normal maps and mip tails, in that order. The tail is
    // 1398100 - 1048576 = 349524 bytes.
    EXPECT_EQ(texture_cache_stats(caches_),
              (TextureCacheStats{2 * kLayerBytes, kLayerBytes, tail_bytes}));

    trim_texture_caches(caches_);
    // Being held saves a layer but not the other two kinds: the test still holds the tail and the
    // normal map, and both have left the caches.
    EXPECT_EQ(texture_cache_stats(caches_), (TextureCacheStats{kLayerBytes, 0, 0}));
    // The kept layer is the same buffer; the dropped one decodes again.
    EXPECT_EQ(texture_registry_get(kept_path, caches_)->get(), kept.get());
    EXPECT_EQ(source_.reads(kept_path), 1);

    kept.reset();
    trim_texture_caches(caches_);
    // The tail is still held here, and that does not keep the layer it was built from in the
    // cache.
    EXPECT_EQ(texture_cache_stats(caches_), (TextureCacheStats{0, 0, 0}));
    // Holders keep their bytes whatever the caches drop.
    EXPECT_EQ(tail->size(), tail_bytes);
}

TEST_F(TextureCachesTest, MipTailsAreBuiltOncePerBufferAndMode) {
    const SharedPixels layer = *texture_registry_get(red_png("m.png"), caches_);
    const SharedPixels srgb = mip_tail_get(layer, true, caches_);
    EXPECT_EQ(mip_tail_get(layer, true, caches_).get(), srgb.get());
    const SharedPixels linear = mip_tail_get(layer, false, caches_);
    // Pure red averages to the same bytes in either mode, so the pointers are compared and not the
    // contents.
    EXPECT_NE(linear.get(), srgb.get());
    const std::vector<std::uint8_t> chain = build_mip_chain(*layer, 512, ChannelMode::srgb);
    // A tail is the chain without its base level, which the layer itself already stores.
    EXPECT_EQ(*srgb, std::vector<std::uint8_t>(chain.begin() + kLayerBytes, chain.end()));
    // The last level, 1 × 1, is still pure red.
    EXPECT_EQ(std::vector<std::uint8_t>(srgb->end() - 4, srgb->end()),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(TextureCachesTest, NormalMapsComeFromTheirCompanionFile) {
    const fs::path with = red_png("rock.png");
    png("rock.normal.png", test::filled_picture(2, 2, 100, 150, 200));
    const fs::path without = red_png("x.png");
    // Only the last extension gives way to ".normal.png"; the earlier dot stays part of the name.
    const fs::path dotted = red_png("many.dots.png");
    // The companion need not match its texture in size or shape: 3 × 5 is stretched to the full
    // square.
    png("many.dots.normal.png", test::filled_picture(3, 5, 1, 2, 3));

    const std::optional<SharedPixels> rock = normal_map_get(with, 512, caches_);
    ASSERT_TRUE(rock.has_value());
    ASSERT_EQ((*rock)->size(), kLayerBytes);
    EXPECT_EQ(pixel(*rock, 300, 7), (Rgba{100, 150, 200, 255}));
    EXPECT_EQ(normal_map_get(with, 512, caches_)->get(), rock->get());
    // The size asked for counts as well: the 512 map is already cached, yet this request gets a
    // buffer of 1024 bytes.
    const std::optional<SharedPixels> small = normal_map_get(with, 16, caches_);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ((*small)->size(), 16u * 16 * 4);

    EXPECT_FALSE(normal_map_get(without, 512, caches_).has_value());
    // This path has no file name, which counts as having no normal map and is not an error.
    EXPECT_FALSE(normal_map_get(dir_ / "", 512, caches_).has_value());
    const std::optional<SharedPixels> many = normal_map_get(dotted, 512, caches_);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(pixel(*many, 0, 0), (Rgba{1, 2, 3, 255}));

    EXPECT_EQ(pixel(flat_normal_map(), 511, 511), (Rgba{128, 128, 255, 255}));
    EXPECT_EQ(flat_normal_map()->size(), kLayerBytes);
    EXPECT_EQ(pixel(default_texture(), 3, 3), (Rgba{255, 255, 255, 255}));
}

TEST_F(TextureCachesTest, TextureNamesResolveToImageFiles) {
    red_png("textures/grass.png");
    red_png("textures/grass.jpg");
    red_png("textures/Dirt.BMP");
    red_png("textures/rock.tga");
    red_png("textures/rock.tga.gif");
    red_png("textures/sand.gif");
    const fs::path t = dir_ / "textures";
    // Where the file system folds letter case (Windows), the name as asked
    // already opens the stored file and is kept as asked.
    const bool folds = fs::exists(t / "DIRT.BMP");
    struct Case {
        const char* name;
        const char* file;  // null: none
    };
    // A known image extension is dropped before the search, and .png wins over .jpg: "grass.jpg"
    // gives grass.png although grass.jpg exists. An unknown one stays in the name, so "rock.tga"
    // finds rock.tga.gif and not rock.tga, and "grass.tga" finds nothing. Letter case is ignored,
    // as "dirt" shows.
    const Case kCases[] = {
        {"grass.PNG", "grass.png"}, {"grass.jpg", "grass.png"},   {"grass", "grass.png"},
        {"dirt", "Dirt.BMP"},       {"rock.tga", "rock.tga.gif"}, {"sand.png", "sand.gif"},
        {"missing", nullptr},       {"grass.tga", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<fs::path> found = split_texture_name(t, c.name);
        if (c.file == nullptr) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            if (folds) {
                // The names may differ in case here, so the test asks whether both open the same
                // file.
                EXPECT_TRUE(fs::equivalent(*found, t / c.file));
            } else {
                EXPECT_EQ(found->filename(), c.file);
            }
        }
    }
}

TEST_F(TextureCachesTest, ASceneImageFallsBackToGreyWithAWarning) {
    test::RecordingLines lines;
    RegistrySceneImages images(caches_);
    const std::vector<std::uint8_t> grey(kLayerBytes, 128);

    // An empty name means that no texture was asked for, so grey comes back without a warning.
    EXPECT_EQ(load_scene_image("", images, lines), grey);
    EXPECT_TRUE(lines.lines().empty());

    const fs::path missing = dir_ / "terrain" / "nothing";
    EXPECT_EQ(load_scene_image(missing, images, lines), grey);
    ASSERT_EQ(lines.lines().size(), 1u);
    // Nothing was found, so the warning shows the path as it was asked for; the later ones name
    // the file found, with its extension.
    EXPECT_EQ(lines.lines()[0], "warning: texture not found: " + missing.string());

    write(dir_ / "bad.png", "garbage");
    EXPECT_EQ(load_scene_image(dir_ / "bad", images, lines), grey);
    ASSERT_EQ(lines.lines().size(), 2u);
    // The images go through the same caches, so this returns the remembered error that the warning
    // quoted.
    const std::string error = texture_registry_get(dir_ / "bad.png", caches_).error();
    EXPECT_EQ(lines.lines()[1], "warning: " + (dir_ / "bad.png").string() + ": " + error);

    // A tiny file claiming a picture of 40 GB: refused before it is
    // allocated, and the line names the file.
    write(dir_ / "huge.png", test::png_claiming(100000, 100000));
    EXPECT_EQ(load_scene_image(dir_ / "huge", images, lines), grey);
    ASSERT_EQ(lines.lines().size(), 3u);
    EXPECT_EQ(lines.lines()[2], "warning: " + (dir_ / "huge.png").string() +
                                    ": the picture claims 100000 x 100000 pixels, more than "
                                    "16384 a side");

    const fs::path good = red_png("good.png");
    const std::vector<std::uint8_t> image = load_scene_image(dir_ / "good", images, lines);
    // The first star unwraps the result and the second the shared buffer, so bytes are compared
    // and not pointers.
    EXPECT_EQ(image, **texture_registry_get(good, caches_));
    // Three failures gave three lines, and the good picture adds none.
    EXPECT_EQ(lines.lines().size(), 3u);
}

}  // namespace
}  // namespace kr::render
