#include "engine/menu/ui_images.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/window/screenshot.h"
#include "support/recording_painter.h"

namespace kr::engine {
namespace {

using menu::UiImageKey;
namespace key = menu::image_key;

// An in-memory asset folder of PNG pictures that counts every look-up.
struct PictureFolder {
    std::map<std::string, std::string> files;
    std::map<std::string, int> lookups;

    void add(const std::string& path, std::uint32_t width, std::uint32_t height) {
        const std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 200);
        auto png = encode_png(rgba, width, height);
        ASSERT_TRUE(png) << png.error();
        files[path] = std::string(png->begin(), png->end());
    }
    AssetBytesReader reader() {
        return [this](std::string_view path) -> std::optional<std::string> {
            ++lookups[std::string(path)];
            const auto found = files.find(std::string(path));
            if (found == files.end()) {
                return std::nullopt;
            }
            return found->second;
        };
    }
};

TEST(UiImages, PathsAndTextureNamesByKey) {
    struct Case {
        UiImageKey key;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {key::Mission{"CraterLake"}, "missions/CraterLake.png", "kr-art:Mission(\"CraterLake\")"},
        {key::Slide{3}, "ui/backgrounds/marquee3.png", "kr-art:Slide(3)"},
        {key::SlideBackdrop{}, "ui/backgrounds/marqueebackground.png", "kr-art:SlideBackdrop"},
        {key::TallyIcon{menu::TallyKind::Bronze}, "ui/icons/bronzebothead.png",
         "kr-art:TallyIcon(Bronze)"},
        {key::TallyIcon{menu::TallyKind::Silver}, "ui/icons/silverbothead.png",
         "kr-art:TallyIcon(Silver)"},
        {key::TallyIcon{menu::TallyKind::Gold}, "ui/icons/goldbothead.png",
         "kr-art:TallyIcon(Gold)"},
        {key::TallyIcon{menu::TallyKind::Brain}, "ui/icons/brainicon.png",
         "kr-art:TallyIcon(Brain)"},
        {key::Life{}, "ui/icons/lives.png", "kr-art:Life"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ui_image_path(c.key), c.path);
        EXPECT_EQ(ui_image_texture_name(c.key), c.name);
    }
}

TEST(UiImages, AMissionIdentifierThatCouldLeaveTheMissionsFolderIsRefused) {
    PictureFolder folder;
    folder.add("missions/../ui/icons/lives.png", 4, 4);
    folder.add("missions/a/b.png", 4, 4);
    folder.add("missions/..png", 4, 4);
    for (const char* id : {"../ui/icons/lives", "a/b", "a\\b", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ui_image_path(key::Mission{id}));
        test::RecordingPainter painter;
        UiImageMap images;
        EXPECT_FALSE(ui_image(images, painter, folder.reader(), key::Mission{id}));
        EXPECT_TRUE(painter.textures_made.empty());
    }
    // Nothing outside the missions folder was even looked for.
    EXPECT_TRUE(folder.lookups.empty());
    // A dot inside a name is no way out.
    EXPECT_EQ(ui_image_path(key::Mission{"v1.2"}), "missions/v1.2.png");
}

TEST(UiImages, SlidesAreCappedAndOtherPicturesKeepTheirSize) {
    struct Case {
        UiImageKey key;
        std::uint32_t width, height;
        std::uint32_t shown_width, shown_height;
    };
    const Case cases[] = {
        {key::Slide{1}, 3200, 1200, 1600, 600},
        {key::Slide{2}, 1600, 1200, 1600, 1200},
        {key::SlideBackdrop{}, 1000, 2400, 500, 1200},
        {key::Mission{"Big"}, 2000, 2000, 2000, 2000},
        {key::Life{}, 1700, 10, 1700, 10},
    };
    PictureFolder folder;
    for (const Case& c : cases) {
        folder.add(*ui_image_path(c.key), c.width, c.height);
    }
    test::RecordingPainter painter;
    UiImageMap images;
    for (const Case& c : cases) {
        SCOPED_TRACE(ui_image_texture_name(c.key));
        const menu::TextureHandle handle = ui_image(images, painter, folder.reader(), c.key);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->width, c.shown_width);
        EXPECT_EQ(handle->height, c.shown_height);
        const test::RecordedTexture& made = *painter.textures_made.back();
        EXPECT_EQ(made.name, ui_image_texture_name(c.key));
        EXPECT_EQ(made.pixels.size(), std::size_t{c.shown_width} * c.shown_height * 4);
        // Linear and clamped.
        EXPECT_EQ(made.options, (menu::TextureOptions{.nearest = false, .repeat = false}));
        // An even grey stays that grey through the resample; alpha from the
        // RGB file is opaque.
        EXPECT_EQ(made.pixels[0], 200);
        EXPECT_EQ(made.pixels[3], 255);
    }
    // Halves round away from zero: 2401 × 1801 at 1600 / 2401 gives 1200.2…
    // by 1200; 3 × 2401 at 1200 / 2401 gives 1.4994 → 1 by 1200.
    EXPECT_EQ(capped_slide_size(2401, 1801), (menu::PixelSize{1600, 1200}));
    EXPECT_EQ(capped_slide_size(3, 2401), (menu::PixelSize{1, 1200}));
    EXPECT_EQ(capped_slide_size(1601, 1), (menu::PixelSize{1600, 1}));
}

TEST(UiImages, EachPictureIsLookedForOnceAndAMissingOneStaysAbsent) {
    PictureFolder folder;
    folder.add("ui/icons/lives.png", 8, 8);
    folder.files["ui/icons/brainicon.png"] = "not a picture";
    test::RecordingPainter painter;
    UiImageMap images;
    const UiImageKey missing = key::Mission{"Gone"};
    const UiImageKey broken = key::TallyIcon{menu::TallyKind::Brain};
    const UiImageKey present = key::Life{};
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(ui_image(images, painter, folder.reader(), missing));
        EXPECT_FALSE(ui_image(images, painter, folder.reader(), broken));
        EXPECT_TRUE(ui_image(images, painter, folder.reader(), present));
    }
    EXPECT_EQ(folder.lookups["missions/Gone.png"], 1);
    EXPECT_EQ(folder.lookups["ui/icons/brainicon.png"], 1);
    EXPECT_EQ(folder.lookups["ui/icons/lives.png"], 1);
    EXPECT_EQ(painter.textures_made.size(), 1u);
    // The absent ones are kept as absent entries.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_FALSE(images.at(missing));
    // A picture that appears later is not seen.
    folder.add("missions/Gone.png", 4, 4);
    EXPECT_FALSE(ui_image(images, painter, folder.reader(), missing));
}

TEST(UiImages, TheTutorialNeedsAllEightSlides) {
    std::vector<std::string> asked;
    int present_up_to = 8;
    const AssetPresence exists = [&](std::string_view path) {
        asked.emplace_back(path);
        return asked.size() <= static_cast<std::size_t>(present_up_to);
    };
    EXPECT_TRUE(tutorial_slides_present(exists));
    EXPECT_EQ(asked.size(), 8u);
    EXPECT_EQ(asked.back(), "ui/backgrounds/marquee8.png");
    asked.clear();
    present_up_to = 7;
    EXPECT_FALSE(tutorial_slides_present(exists));
    EXPECT_EQ(asked.size(), 8u);
    asked.clear();
    present_up_to = 2;
    // Looked for in order, stopping at the first missing slide.
    EXPECT_FALSE(tutorial_slides_present(exists));
    EXPECT_EQ(asked, (std::vector<std::string>{"ui/backgrounds/marquee1.png",
                                               "ui/backgrounds/marquee2.png",
                                               "ui/backgrounds/marquee3.png"}));
}

}  // namespace
}  // namespace kr::engine
