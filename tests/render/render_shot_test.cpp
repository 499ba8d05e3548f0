#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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
                                  {"LP_NUM_THREADS=0"},  // small pictures; see headless_gpu.h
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

// Each built-in mission from its fixed camera, with the first-run settings
// and with every graphics extra on: the sky fills the top of the picture
// and the ground the bottom, and the two do not look alike.
TEST(RenderShot, DrawsEachBuiltInMissionsSkyAboveItsGround) {
    const std::filesystem::path root = test::make_dev_asset_dir("RenderShotMission");
    constexpr std::uint32_t kW = 160;
    constexpr std::uint32_t kH = 120;
    struct Case {
        const char* mission;
        bool all_effects;
    };
    std::vector<Case> cases;
    for (const bool all_effects : {false, true}) {
        for (const char* mission : {"kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2"}) {
            cases.push_back({mission, all_effects});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mission << (c.all_effects ? " every effect" : ""));
        const std::filesystem::path png = root / "shot.png";
        std::filesystem::remove(png);
        std::vector<std::string> args{"--mission"};
        if (c.all_effects) {
            args.insert(args.end(), {"--effects", "all"});
        }
        args.insert(args.end(), {root.string(), c.mission, png.string(), "160", "120"});
        // The light bake's log, switched on by its variable set even to nothing.
        std::vector<std::string> env{"LP_NUM_THREADS=0"};  // small pictures; see headless_gpu.h
        if (!c.all_effects) {
            env.push_back("KR_LIGHTING_LOG=");
        }
        test::KorvelProcess shot({args, env, root / "out.txt", root / "err.txt"});
        ASSERT_TRUE(shot.started());
        EXPECT_EQ(shot.wait_exit(std::chrono::minutes(3)), 0) << read_file(root / "err.txt");
        const std::string err = read_file(root / "err.txt");
        EXPECT_EQ(err.find("lighting: baked in ") != std::string::npos, !c.all_effects) << err;
        EXPECT_EQ(err.find("\xc2\xb2 lightmap, ") != std::string::npos, !c.all_effects) << err;
        const std::string bytes = read_file(png);
        const auto picture =
            decode_picture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(picture.ok()) << picture.error();
        ASSERT_EQ(picture->width, kW);
        ASSERT_EQ(picture->height, kH);
        const auto& rgba = std::get<std::vector<std::uint8_t>>(picture->samples);
        ASSERT_EQ(rgba.size(), std::size_t{kW} * kH * 4);
        // Mean colour of ten rows from `row` on.
        auto band = [&](std::uint32_t row) {
            std::array<double, 3> sum{};
            for (std::uint32_t y = row; y < row + 10; ++y) {
                for (std::uint32_t x = 0; x < kW; ++x) {
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += rgba[(std::size_t{y} * kW + x) * 4 + c];
                    }
                }
            }
            for (double& v : sum) {
                v /= 10.0 * kW;
            }
            return sum;
        };
        const auto sky = band(0);
        const auto ground = band(kH - 10);
        double difference = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            difference = std::max(difference, std::abs(sky[c] - ground[c]));
        }
        EXPECT_GT(difference, 8.0) << "the sky and the ground look alike";
        for (std::size_t i = 3; i < rgba.size(); i += 4) {
            ASSERT_EQ(rgba[i], 255);
        }
    }
    test::remove_dev_asset_dir(root);
}

}  // namespace
}  // namespace kr::render
