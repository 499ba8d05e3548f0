/*
 * Checks the path from a screenshot request to files on disk, in layers: the free-name search and
 * the PNG encoder alone, then saving given pixels, then capturing a rendered image on a headless
 * GPU. In the saving and capture tests a console command marks a request as pending, and the save
 * or capture call uses it up, so the command has to come first. Results are read back from the
 * temporary user directory, the console log and the centre print. The capture fixture builds on
 * the saving one, so both share one engine host and its screenshot counter.
 */
#include "engine/window/screenshot.h"

#include <set>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "assets/picture_file.h"
#include "engine/console/legacy_commands.h"
#include "engine/window/frame_draw.h"
#include "frame_fixture.h"
#include "platform/decimal_text.h"
#include "render/device_setup.h"
#include "support/headless_gpu.h"
#include "support/png_decode.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Each row gives the requested path, the set of taken paths and the expected result. A stem ending
// in digits is counted up, while one without gets "_2", then "_3", so the second file of a series
// is number 2.
TEST(ScreenshotName, CountsOnFromTheTakenName) {
    struct Case {
        const char* path;
        std::set<std::string> taken;
        const char* name;
    };
    const Case kCases[] = {
        {"screenshots/screenshot_00001.png",
         {"screenshots/screenshot_00001.png"},
         "screenshots/screenshot_00002.png"},
        {"screenshots/screenshot_00001.png",
         {"screenshots/screenshot_00001.png", "screenshots/screenshot_00002.png"},
         "screenshots/screenshot_00003.png"},
        {"shot.png", {"shot.png"}, "shot_2.png"},
        {"shot.png", {"shot.png", "shot_2.png"}, "shot_3.png"},
        // The digits' count is a minimum width.
        {"a099.png", {"a099.png"}, "a100.png"},
        {"a009.png", {"a009.png"}, "a010.png"},
        {"a99.png", {"a99.png"}, "a100.png"},
        {"screenshot_123456.png", {"screenshot_123456.png"}, "screenshot_123457.png"},
        // A dot before a "/" starts no extension.
        {"shots.old/frame", {"shots.old/frame"}, "shots.old/frame_2"},
        {"noext", {"noext"}, "noext_2"},
        // The numbers would pass the largest 64-bit value: the file is replaced.
        {"x18446744073709551615.png", {"x18446744073709551615.png"}, "x18446744073709551615.png"},
        {"x99999999999999999999999.png",
         {"x99999999999999999999999.png"},
         "x99999999999999999999999.png"},
    };
    for (const Case& c : kCases) {
        // Names the row's path in a failure message, since the rows share one expectation.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            free_screenshot_name(
                c.path, [&](std::string_view p) { return c.taken.count(std::string(p)) > 0; }),
            c.name);
    }
    // All 100,000 candidates taken: the request path itself.
    std::uint64_t asked = 0;
    // The predicate calls every name taken, so the search can only end at its own limit. Counting
    // the calls pins that limit and shows that the search stops instead of running forever.
    EXPECT_EQ(free_screenshot_name("shot.png",
                                   [&](std::string_view) {
                                       ++asked;
                                       return true;
                                   }),
              "shot.png");
    EXPECT_EQ(asked, 100000u);
}

TEST(ScreenshotPng, EncodesEightBitRgbAndRefusesShortFrames) {
    // Six RGBA pixels in two rows of three. The alpha of 9 is a marker: it must not turn up in the
    // picture, which has three channels.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9,
                                            1,   2, 3, 9, 4, 5,   6, 9, 7, 8, 9,   9};
    auto png = assets::encode_png(rgba, 3, 2);
    ASSERT_TRUE(png.ok()) << png.error();
    const auto picture =
        test::decode_png(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->channels, 3);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    // Pixel (1, 1) is number 1 * 3 + 1 = 4, so its bytes start at 16: 4, 5, 6, 9. The decoder
    // hands out four bytes per pixel, and 255 in the last one shows that the 9 was dropped.
    EXPECT_EQ(std::vector<std::uint8_t>(picture->at(1, 1), picture->at(1, 1) + 4),
              (std::vector<std::uint8_t>{4, 5, 6, 255}));

    // A 3x3 frame needs 3 * 3 * 4 = 36 bytes and the buffer holds 24.
    auto short_frame = assets::encode_png(rgba, 3, 3);
    ASSERT_FALSE(short_frame.ok());
    EXPECT_EQ(short_frame.error(), "bad frame size");
    // Here 2^31 * 2^31 * 4 is 2^64, which wraps to 0 in 64 bits. A plain comparison of that
    // product with the buffer's size would let the frame through.
    EXPECT_FALSE(assets::encode_png(rgba, 0x80000000u, 0x80000000u).ok());
}

// A host over a temporary asset directory; screenshots land in the user's
// files, as the store writes them.
struct Screenshots : test::TempDirTest {
    // The base class comes first because dir_ is used right after it, and both directories exist
    // before the index is built over them.
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(dir_ / "assets");
        fs::create_directories(dir_ / "user");
        f.host().data.assets = assets::build_asset_index(dir_ / "assets", dir_ / "user", {});
    }
    // Picks the log texts of one level, in the order they were logged. The tests find the success
    // message at level 0 and the failure at level 1.
    std::vector<std::string> lines(std::uint8_t level) const {
        std::vector<std::string> texts;
        for (const auto& line : f.engine->host->console.log.lines) {
            if (static_cast<std::uint8_t>(line.level) == level) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    // A missing screenshots directory counts as no files, so a test can call this before anything
    // was saved. The names are sorted because directory iteration has no fixed order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (fs::exists(dir_ / "user" / "screenshots")) {
            for (const auto& entry : fs::directory_iterator(dir_ / "user" / "screenshots")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::FrameEngine f;
    // Exactly one 2x2 RGBA frame, 16 bytes. Passing any larger size with it makes the encoder
    // refuse.
    const std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(2 * 2 * 4, 200);
};

TEST_F(Screenshots, SaveTakesTheRequestAndNumbersOnPastEarlierRuns) {
    // With no request pending nothing is saved, even though the frame itself is valid.
    EXPECT_FALSE(save_screenshot(*f.engine, pixels, 2, 2));

    legacy_console_command(f.host(), gameplay::BindAction::Screenshot, "1");
    const auto first = save_screenshot(*f.engine, pixels, 2, 2);
    ASSERT_TRUE(first);
    // Saving clears the request, so the next save needs a new command.
    EXPECT_FALSE(f.host().console.key_functions.pending_screenshot);
    EXPECT_EQ(files(), (std::vector<std::string>{"screenshot_00001.png"}));
    EXPECT_EQ(lines(0), (std::vector<std::string>{"Screenshot saved: " + *first}));
    EXPECT_TRUE(f.host().client.client_play.center_print.visible);
    EXPECT_EQ(f.host().client.client_play.center_print.text, "Screenshot saved: " + *first);

    // The next run counts from 1 again: the free-name search goes on to 2,
    // and the centre print already showing is left alone.
    f.host().console.key_functions.screenshot_counter = 0;
    // Replaces the text while the print is still visible from the first save, so an overwrite by
    // the second save would show.
    f.host().client.client_play.center_print.text = "respawn";
    legacy_console_command(f.host(), gameplay::BindAction::Screenshot, "1");
    const auto second = save_screenshot(*f.engine, pixels, 2, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(files(), (std::vector<std::string>{"screenshot_00001.png", "screenshot_00002.png"}));
    EXPECT_EQ(f.host().client.client_play.center_print.text, "respawn");
    EXPECT_EQ(lines(0).back(), "Screenshot saved: " + *second);
}

TEST_F(Screenshots, AFrameThatDoesNotEncodeIsReportedAndWritesNothing) {
    legacy_console_command(f.host(), gameplay::BindAction::Screenshot, "1");
    // 3x2 needs 24 bytes against the 16 given. The encoder's own error text ends up in the log
    // line, after the path that was to be written.
    EXPECT_FALSE(save_screenshot(*f.engine, pixels, 3, 2));
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(
        lines(1),
        (std::vector<std::string>{"screenShot(screenshots/screenshot_00001.png): bad frame size"}));
    EXPECT_FALSE(f.host().client.client_play.center_print.visible);
}

// Capture on the headless device.
struct Capture : Screenshots {
    void SetUp() override {
        Screenshots::SetUp();
        auto made = test::make_headless_gpu();
        // The result is checked before it is dereferenced, and the device is moved into the member
        // before the engine is told to use it.
        KR_HEADLESS_GPU_REQUIRE(made);
        gpu = std::move(*made);
        f.use(gpu);
    }
    // Makes a new view on each call. The size is always kWidth by kHeight, so the image passed in
    // has to be created with those same constants.
    render::DrawTarget target_for(const render::gpu::Texture& image) const {
        return {gpu.device, gpu.queue, image.create_view(), kWidth, kHeight};
    }
    std::optional<test::DecodedPicture> picture(const fs::path& path) const {
        return test::decode_png(read(path));
    }

    static constexpr std::uint32_t kWidth = 40;
    static constexpr std::uint32_t kHeight = 30;
    test::HeadlessGpu gpu;
};

TEST_F(Capture, ThreeRequestsInAFrameWriteOneFile) {
    const auto image = render::create_capture_texture(gpu.device, "image", kWidth, kHeight,
                                                      render::gpu::TextureFormat::rgba8unorm);
    draw_frame(*f.engine, target_for(image), 16);
    // Each command raises the counter, but only one request can be pending, so the last one wins:
    // three commands leave the counter at 3 and a single file numbered 3.
    for (int i = 0; i < 3; ++i) {
        legacy_console_command(f.host(), gameplay::BindAction::Screenshot, "1");
    }
    capture_screenshot(*f.engine, image, target_for(image));
    EXPECT_EQ(files(), (std::vector<std::string>{"screenshot_00003.png"}));
    EXPECT_FLOAT_EQ(f.host().console.key_functions.screenshot_counter, 3.0f);
    const auto shot = picture(dir_ / "user/screenshots/screenshot_00003.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->channels, 3);
    EXPECT_EQ(shot->width, 40);
    // Nothing drawn but the clear colour (0.02, 0.02, 0.03).
    EXPECT_EQ(std::vector<std::uint8_t>(shot->at(3, 25), shot->at(3, 25) + 3),
              (std::vector<std::uint8_t>{5, 5, 8}));
    // Nothing pending: nothing more is written.
    capture_screenshot(*f.engine, image, target_for(image));
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(Capture, AnImageThatCannotBeCopiedIsDrawnAgainWithoutTime) {
    render::gpu::TextureDescriptor d;
    d.label = "surface image";
    d.size = {kWidth, kHeight, 1};
    d.format = render::gpu::TextureFormat::rgba8unorm;
    // Without a copy-source usage the texture can be drawn to but not read back, which forces the
    // capture to take its other route.
    d.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT;
    const auto image = gpu.device.create_texture(d);
    draw_frame(*f.engine, target_for(image), 16);
    f.frame().scaled_dt = 16;
    // Drops the calls of the first draw, so what is logged afterwards comes from the capture
    // alone.
    f.layers->calls.clear();
    legacy_console_command(f.host(), gameplay::BindAction::Screenshot, "1");
    capture_screenshot(*f.engine, image, target_for(image));
    // The frame was drawn a second time.
    EXPECT_EQ(f.layers->calls, (std::vector<std::string>{"prepare_world", "game_view"}));
    const auto shot = picture(dir_ / "user/screenshots/screenshot_00001.png");
    ASSERT_TRUE(shot);
    // The clear colour (0.02, 0.02, 0.03) in 8 bits; the driver may round
    // 7.65 either way.
    EXPECT_EQ(shot->at(20, 15)[0], 5);
    EXPECT_EQ(shot->at(20, 15)[1], 5);
    // The exact value is 0.03 * 255 = 7.65, so 7 and 8 both pass. The other channels give 5.1 and
    // need no such margin.
    EXPECT_NEAR(shot->at(20, 15)[2], 8, 1);
}

TEST_F(Capture, ATestMarkWritesThePictureAndThePaintedTexts) {
    const auto image = render::create_capture_texture(gpu.device, "image", kWidth, kHeight,
                                                      render::gpu::TextureFormat::rgba8unorm);
    f.engine->title_shown = "Korvel";
    draw_frame(*f.engine, target_for(image), 16);
    // The mark is a path without an extension: the capture adds ".png" for the picture and ".txt"
    // for the texts.
    f.engine->pending_mark = (dir_ / "first").string();
    capture_screenshot(*f.engine, image, target_for(image));
    EXPECT_FALSE(f.engine->pending_mark);
    // A mark goes to its own path and leaves the user's screenshots directory without files.
    EXPECT_TRUE(files().empty());
    const auto mark = picture(dir_ / "first.png");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->channels, 3);
    EXPECT_EQ(mark->height, 30);
    const auto& painted = f.frame().gui_pipeline->painted;
    ASSERT_EQ(painted.size(), 1u);
    // The position is taken from the painted text itself, so a change of layout does not break
    // this test; the title line, the order and the number format are what it pins.
    EXPECT_EQ(read(dir_ / "first.txt"), "title: Korvel\ntext " +
                                            platform::format_f64(painted[0].x) + " " +
                                            platform::format_f64(painted[0].y) + " -- fps\n");
}

}  // namespace
}  // namespace kr::engine
