#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "render/textures/image_source.h"
#include "support/dev_asset_dir.h"
#include "support/korvel_process.h"

// korvel_shot run as a user runs it, on the development asset set: each
// shape comes out as a whole PNG with the shape in the middle of it.
namespace kr::render {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RenderShot, DrawsABuiltInPropAndATankOfTheDevelopmentSet) {
    const std::filesystem::path root = test::make_dev_asset_dir("RenderShot");
    struct Case {
        const char* shape;
    };
    const Case kCases[] = {{"models/props/dev/devbox.dts"}, {"models/tanks/tank01.dts"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shape);
        const std::filesystem::path png = root / "shot.png";
        std::filesystem::remove(png);
        test::KorvelProcess shot({{root.string(), c.shape, png.string(), "160", "120"},
                                  {},
                                  root / "out.txt",
                                  root / "err.txt"});
        ASSERT_TRUE(shot.started());
        // Generous: the machine may be loaded and sanitised.
        EXPECT_EQ(shot.wait_exit(std::chrono::minutes(2)), 0) << read_file(root / "err.txt");
        const std::string bytes = read_file(png);
        const auto picture =
            decode_picture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(picture.ok()) << picture.error();
        ASSERT_EQ(picture->width, 160u);
        ASSERT_EQ(picture->height, 120u);
        const auto& rgba = std::get<std::vector<std::uint8_t>>(picture->samples);
        ASSERT_EQ(rgba.size(), 160u * 120u * 4u);
        const std::uint8_t* corner = &rgba[0];
        const std::uint8_t* centre = &rgba[(60u * 160u + 80u) * 4u];
        EXPECT_EQ(corner[3], 255);
        EXPECT_FALSE(centre[0] == corner[0] && centre[1] == corner[1] && centre[2] == corner[2])
            << "the centre shows the background";
    }
    test::remove_dev_asset_dir(root);
}

}  // namespace
}  // namespace kr::render
