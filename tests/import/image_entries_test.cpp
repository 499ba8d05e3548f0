/*
 * Runs the converters for picture entries against a small install and output folder, then decodes
 * the written files to compare their layout and samples. Each test has its own ImportRun, which
 * gathers warnings, missing sources and a count of written files, so later expectations build on
 * the earlier calls. Failures come back as an error text, while lost transparency or a placeholder
 * picture still succeeds with a warning. Masks and mission pictures come from the install, but
 * terrain and recolour sources are read from the output folder, so they must be there before the
 * call.
 */
#include "import/image_entries.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/image_file.h"
#include "assets/terrain.h"
#include "import/import_options.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace kr::import {
namespace {

using assets::PixelLayout;

class ImageEntries : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        install_ = dir_ / "install";
        out_ = dir_ / "out";
        std::filesystem::create_directories(install_ / "game/data/shapes");
        std::filesystem::create_directories(out_);
        options_ = std::make_unique<ImportOptions>(new_import_options(install_, out_));
        run_ = std::make_unique<ImportRun>(new_import_run(*options_, mapping_));
    }

    void install_file(const std::string& game_path, const std::string& bytes) {
        write(install_ / game_path, bytes);
    }

    // The written asset's layout and 8-bit samples.
    std::pair<PixelLayout, std::vector<std::uint8_t>> written(const std::string& asset) {
        const Result<assets::Picture> picture = assets::decode_image(out_ / asset);
        EXPECT_TRUE(picture.ok()) << picture.error();
        // ASSERT macros cannot be used in a function that returns a value, so a failed decode is
        // recorded above and an empty pair goes back for the caller's comparison to fail on.
        if (!picture) {
            return {};
        }
        // std::get throws if the picture holds samples of another type, so this helper suits 8-bit
        // assets alone.
        return {picture->layout, std::get<std::vector<std::uint8_t>>(picture->samples)};
    }

    std::filesystem::path install_;
    std::filesystem::path out_;
    Mapping mapping_;
    std::unique_ptr<ImportOptions> options_;
    // Declared last and so destroyed first, before the options and mapping it was made from.
    std::unique_ptr<ImportRun> run_;
};

// Two RGB pixels side by side (PNG colour type 2, 8 bits a channel): 10, 20, 30 and 40, 50, 60.
const std::string kRgbPng = test::png_file({2, 1, 8, 2, {10, 20, 30, 40, 50, 60}, {}, {}});

TEST_F(ImageEntries, AMaskGivesEachPixelItsGreyAsAlpha) {
    install_file("game/data/shapes/Tank.png", kRgbPng);
    install_file("game/data/shapes/Tank.alpha.png", test::png_file({2, 1, 8, 0, {0, 200}, {}, {}}));
    install_file("game/data/shapes/narrow.alpha.png", test::png_file({1, 1, 8, 0, {0}, {}, {}}));
    ASSERT_TRUE(
        convert_image_entry(*run_, "textures/tank.png",
                            {"game/data/shapes/Tank.png", "game/data/shapes/Tank.alpha.png"})
            .ok());
    // The colours stay as they were: the mask's grey 0 becomes the first pixel's alpha and its
    // grey 200 the second's.
    EXPECT_EQ(
        written("textures/tank.png"),
        std::pair(PixelLayout::rgba, std::vector<std::uint8_t>{10, 20, 30, 0, 40, 50, 60, 200}));

    // A mask of the wrong size is dropped whole, not applied where it fits: its one pixel is 0,
    // yet the first output pixel is opaque like the second. The result is still RGBA.
    const Status narrow =
        convert_image_entry(*run_, "textures/narrow.png",
                            {"game/data/shapes/Tank.png", "game/data/shapes/narrow.alpha.png"});
    ASSERT_TRUE(narrow.ok()) << narrow.error();
    EXPECT_EQ(
        written("textures/narrow.png"),
        std::pair(PixelLayout::rgba, std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_EQ(run_->warnings, (std::vector<std::string>{
                                  "textures/narrow.png: the mask is 1 x 1 pixels, the picture "
                                  "2 x 1: imported without the mask's transparency"}));
    EXPECT_EQ(run_->written, 2u);
    // The narrow mask does exist in the install, so it earns a warning but no entry here.
    EXPECT_TRUE(run_->missing.empty());
}

TEST_F(ImageEntries, AMissingMaskIsNotedOnceAndWarnedOnlyWithoutAlpha) {
    install_file("game/data/shapes/grey.jpg", test::jpeg_file({.width = 2, .height = 1}));
    // Colour type 6 carries its own alpha, here 4, so losing the mask costs this picture nothing
    // and c.png gets no warning.
    install_file("game/data/shapes/own.png", test::png_file({1, 1, 8, 6, {1, 2, 3, 4}, {}, {}}));
    const std::string mask = "game/data/shapes/gone.alpha.jpg";
    ASSERT_TRUE(convert_image_entry(*run_, "a.png", {"game/data/shapes/grey.jpg", mask}).ok());
    ASSERT_TRUE(convert_image_entry(*run_, "b.png", {"game/data/shapes/grey.jpg", mask}).ok());
    ASSERT_TRUE(convert_image_entry(*run_, "c.png", {"game/data/shapes/own.png", mask}).ok());
    EXPECT_EQ(written("a.png"),
              std::pair(PixelLayout::rgb, std::vector<std::uint8_t>{128, 128, 128, 128, 128, 128}));
    EXPECT_EQ(written("c.png"),
              std::pair(PixelLayout::rgba, std::vector<std::uint8_t>{1, 2, 3, 4}));
    const std::string why = " imported without transparency (" + mask + " is not in the install)";
    EXPECT_EQ(run_->warnings, (std::vector<std::string>{"a.png:" + why, "b.png:" + why}));
    // Three entries asked for the same mask, but it is listed once.
    EXPECT_EQ(run_->missing, std::vector<std::string>{mask});

    // Unlike a missing mask, a missing colour picture is an error, and no asset is left behind.
    const Status absent = convert_image_entry(*run_, "d.png", {"game/data/shapes/none.png", {}});
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error(),
              "game/data/shapes/none.png: not in the game install " + install_.string());
    EXPECT_FALSE(std::filesystem::exists(out_ / "d.png"));
}

TEST_F(ImageEntries, AMissionPictureIsTheGamesOwnOrThePlaceholder) {
    // The name says .jpg but the bytes are a PNG, so the conversion must not depend on the
    // extension.
    install_file("game/data/shapes/Mission1.jpg", kRgbPng);
    ASSERT_TRUE(
        convert_picture_entry(*run_, "pictures/m1.png", {"m1", {}, "game/data/shapes/Mission1.jpg"})
            .ok());
    EXPECT_EQ(written("pictures/m1.png"),
              std::pair(PixelLayout::rgb, std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));

    // No terrain for the mission: the placeholder fails with the path.
    const Status no_terrain = convert_picture_entry(*run_, "pictures/bluebrain.png",
                                                    {"bluebrain", {}, "game/data/x.jpg"});
    ASSERT_FALSE(no_terrain.ok());
    EXPECT_EQ(no_terrain.error(),
              (out_ / "missions" / "bluebrain.ter").string() + ": No such file or directory");
    // The absent picture is noted even though the placeholder that should replace it failed too.
    EXPECT_EQ(run_->missing, std::vector<std::string>{"game/data/x.jpg"});

    assets::TerrainFile terrain;
    terrain.block_shift = 2;
    // A block shift of 2 means 1 << 2 = 4 points a side, hence 4 * 4 = 16 heights and 16 material
    // entries.
    terrain.heights.assign(16, 0);
    terrain.material_map.assign(16, 0);
    const auto ter = assets::write_terrain_file(terrain);
    ASSERT_TRUE(ter.ok()) << ter.error();
    std::filesystem::create_directories(out_ / "missions");
    // The placeholder looks for the terrain under the mission's name in the output folder, so m2
    // must match the entry's first field below.
    write(out_ / "missions/m2.ter", std::string(ter->begin(), ter->end()));
    ASSERT_TRUE(convert_picture_entry(*run_, "pictures/m2.png", {"m2", {}, {}}).ok());
    const auto [layout, pixels] = written("pictures/m2.png");
    EXPECT_EQ(layout, PixelLayout::rgb);
    // The placeholder has a fixed size of 382 x 132 pixels at 3 bytes each, whatever the 4 x 4
    // terrain measures.
    ASSERT_EQ(pixels.size(), 382u * 132u * 3u);
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 3)),
              (std::vector<std::uint8_t>{50, 83, 46}));
    EXPECT_EQ(run_->warnings,
              (std::vector<std::string>{
                  "pictures/m2.png: placeholder picture (the shaded terrain); the game's import "
                  "renders it"}));
    // m1 and m2 count; the failed bluebrain entry adds neither to this count nor to the warnings.
    EXPECT_EQ(run_->written, 2u);
}

TEST_F(ImageEntries, ARecolourReadsTheAssetWrittenEarlier) {
    std::filesystem::create_directories(out_ / "textures");
    write(out_ / "textures/area.png", test::png_file({1, 1, 8, 2, {200, 40, 40}, {}, {}}));
    ASSERT_TRUE(convert_recolour_entry(*run_, "textures/mortar.png",
                                       {"textures/area.png", 22.0f, 0.75f, 0.9f, 0, 0})
                    .ok());
    // Worked in HSV: the red source has hue 0, saturation (200 - 40) / 200 = 0.8 and value 200.
    // The value becomes 200 * 0.9 = 180, and the saturation stays 0.8 despite the 0.75, so the
    // lowest channel is 180 * 0.2 = 36. At hue 22 green is 180 * (1 - 0.8 * (1 - 22 / 60)) = 88.8,
    // so 89. An opaque alpha is added.
    EXPECT_EQ(written("textures/mortar.png"),
              std::pair(PixelLayout::rgba, std::vector<std::uint8_t>{180, 89, 36, 255}));
    const Status missing = convert_recolour_entry(*run_, "textures/x.png",
                                                  {"textures/none.png", 22.0f, 0.75f, 0.9f, 0, 0});
    ASSERT_FALSE(missing.ok());
    // The path in the error shows that the source is looked up in the output folder, not the
    // install.
    EXPECT_EQ(missing.error(),
              (out_ / "textures/none.png").string() + ": No such file or directory");
    EXPECT_EQ(run_->written, 1u);
}

}  // namespace
}  // namespace kr::import
