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

#include "assets/dts.h"
#include "assets/picture_file.h"
#include "render/globals.h"
#include "render/mission_shot.h"
#include "render/render_shared.h"
#include "render/scene/light_map.h"
#include "render/scene/mission_scene.h"
#include "support/dev_asset_dir.h"
#include "support/korvel_process.h"
#include "support/shadow_spots.h"

// korvel_shot run as a user runs it, on the development asset set: each
// shape comes out as a whole PNG with the shape in the middle of it.
namespace kr::render {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A whole PNG of w x h, as RGBA.
std::vector<std::uint8_t> read_picture(const std::filesystem::path& path, std::uint32_t w,
                                       std::uint32_t h) {
    const std::string bytes = read_file(path);
    const auto picture =
        assets::decode_picture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(picture.ok()) << path << ": " << picture.error();
    if (!picture.ok() || picture->width != w || picture->height != h) {
        ADD_FAILURE() << path << " is not a whole picture of " << w << " x " << h;
        return {};
    }
    return std::get<std::vector<std::uint8_t>>(picture->samples);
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
        const std::vector<std::uint8_t> rgba = read_picture(png, 160, 120);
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
        const std::vector<std::uint8_t> rgba = read_picture(png, kW, kH);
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

TEST(RenderShot, RefusesATankCountOutsideOneTo64) {
    const std::filesystem::path root = test::make_dev_asset_dir("RenderShotTankCount");
    for (const char* count : {"0", "65", "-1", "two", "3x"}) {
        SCOPED_TRACE(count);
        test::KorvelProcess shot({{"--mission", "--tanks", count, root.string(), "kr1_5",
                                   (root / "shot.png").string(), "16", "12"},
                                  {},
                                  root / "out.txt",
                                  root / "err.txt"});
        ASSERT_TRUE(shot.started());
        EXPECT_EQ(shot.wait_exit(std::chrono::minutes(2)), 1);
        EXPECT_EQ(test::read_output(root / "err.txt"),
                  "korvel_shot: --tanks takes a whole number from 1 to 64\n");
        EXPECT_FALSE(std::filesystem::exists(root / "shot.png"));
    }
    test::remove_dev_asset_dir(root);
}

// The solid parts of the development set's tank as the picture stands it:
// the box of each object's first mesh, moved by its node's rest translation
// and by the instance's model (which turns it about z only).
std::vector<test::TurnedBox> tank_boxes(const assets::Shape& shape, const Mat4& model) {
    std::vector<test::TurnedBox> boxes;
    for (const assets::ShapeObject& object : shape.objects) {
        if (!object.node || object.mesh_count == 0 || object.first_mesh >= shape.meshes.size()) {
            continue;
        }
        test::V3 offset{};
        for (std::optional<std::uint32_t> n = object.node; n; n = shape.nodes[*n].parent) {
            const assets::ShapeNode& node = shape.nodes[*n];
            EXPECT_EQ(node.rotation, assets::Quat{}) << node.name << " is turned at rest";
            offset =
                test::add(offset, {node.translation.x, node.translation.y, node.translation.z});
        }
        const assets::Box3& b = shape.meshes[object.first_mesh].bounds;
        const test::V3 local{offset[0] + (b.min.x + b.max.x) * 0.5f,
                             offset[1] + (b.min.y + b.max.y) * 0.5f,
                             offset[2] + (b.min.z + b.max.z) * 0.5f};
        test::V3 world{};
        for (std::size_t row = 0; row < 3; ++row) {
            world[row] = model[row] * local[0] + model[4 + row] * local[1] +
                         model[8 + row] * local[2] + model[12 + row];
        }
        boxes.push_back(
            {world,
             test::unit({model[0], model[1], 0.0f}),
             {(b.max.x - b.min.x) * 0.5f, (b.max.y - b.min.y) * 0.5f, (b.max.z - b.min.z) * 0.5f}});
    }
    return boxes;
}

// What the ground around a tank shows in a picture, pixel by pixel, worked
// out from the mission alone: pixels that see only ground in the tank's
// shadow, and pixels that see only ground on the sun's side of it, clear
// of the tank and of its shadow.
struct GroundPixels {
    std::vector<test::Pixel> shadowed;
    std::vector<test::Pixel> sunny;
};

GroundPixels classify_ground(const scene::RenderScene& world, const RenderView& view,
                             const std::vector<test::TurnedBox>& boxes, const test::V3& centre,
                             int w, int h) {
    const scene::TerrainView terrain{world.terrain, world.square_size, world.terrain_origin};
    const ViewCamera camera{view.position, view.yaw, view.pitch};
    // The renderer's near and far planes.
    const Mat4 vp = view_projection(camera, float(w) / float(h), 0.5f, 600.0f, view.fov);
    const test::V3 d =
        test::shadow_direction({world.toward_sun[0], world.toward_sun[1], world.toward_sun[2]}, 2);
    const test::V3 toward_sun_flat = test::unit({-d[0], -d[1], 0.0f});
    // How far the tank reaches from its centre across the ground.
    float reach = 0.0f;
    for (const test::TurnedBox& b : boxes) {
        const float dx = b.centre[0] - centre[0];
        const float dy = b.centre[1] - centre[1];
        reach = std::max(reach, std::sqrt(dx * dx + dy * dy) +
                                    std::sqrt(b.half[0] * b.half[0] + b.half[1] * b.half[1]));
    }
    struct Seen {
        int samples = 0;
        bool visible = true;
        bool shadowed = true;
        bool sunny = true;
    };
    std::vector<Seen> seen(std::size_t(w) * std::size_t(h));
    constexpr float kAround = 7.0f;
    constexpr float kStep = 0.05f;
    const int n = static_cast<int>(2.0f * kAround / kStep);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const float x = centre[0] - kAround + float(i) * kStep;
            const float y = centre[1] - kAround + float(j) * kStep;
            const test::V3 g{x, y, scene::terrain_height_at(terrain, x, y)};
            const auto px = test::project(vp, g, w, h);
            if (!px || px->x < 0 || px->y < 0 || px->x >= w || px->y >= h) {
                continue;
            }
            Seen& s = seen[std::size_t(px->y) * std::size_t(w) + std::size_t(px->x)];
            ++s.samples;
            // Seen past no tank part and no ground.
            const test::V3 eye = view.position;
            const test::V3 sight = test::add(g, test::scaled(eye, -1.0f));
            const float distance = std::sqrt(test::dot(sight, sight));
            const auto ground =
                scene::march_to_terrain(terrain, eye, test::scaled(sight, 0.25f / distance));
            bool visible =
                !ground || std::fabs((*ground)[0] - x) + std::fabs((*ground)[1] - y) < 0.3f;
            bool in_shadow = false;
            bool near_tank_light = false;
            const test::V3 sunward = test::add(g, test::scaled(d, -30.0f));
            for (const test::TurnedBox& b : boxes) {
                // Ground that the tank hides, or buried in it on a slope.
                visible = visible && !b.grown(0.1f).hides(eye, g) && !b.grown(0.1f).contains(g);
                const test::TurnedBox core = b.grown(-0.15f);
                if (core.half[0] > 0.0f && core.half[1] > 0.0f && core.half[2] > 0.0f &&
                    core.crossed(g, sunward)) {
                    in_shadow = true;
                }
                near_tank_light = near_tank_light || b.grown(0.5f).crossed(g, sunward);
            }
            const float sunward_of_centre =
                (x - centre[0]) * toward_sun_flat[0] + (y - centre[1]) * toward_sun_flat[1];
            s.visible = s.visible && visible;
            s.shadowed = s.shadowed && in_shadow;
            s.sunny = s.sunny && !near_tank_light && sunward_of_centre > reach + 1.5f;
        }
    }
    GroundPixels out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Seen& s = seen[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            if (s.samples < 3 || !s.visible) {
                continue;
            }
            if (s.shadowed) {
                out.shadowed.push_back({x, y});
            } else if (s.sunny) {
                out.sunny.push_back({x, y});
            }
        }
    }
    return out;
}

// Each built-in mission with every effect on, once as it is and once with
// one tank: the tank shows where the tool stood it, in the sun, and its
// shadow darkens the ground on the side away from the sun while the ground
// on the sun's side stays as it was.
TEST(RenderShot, ATankInEachBuiltInMissionCastsItsShadowAwayFromTheSun) {
    RenderShared shared;
    const std::filesystem::path root = test::make_dev_asset_dir("RenderShotTank");
    constexpr int kW = 160;
    constexpr int kH = 120;
    const std::string tank_shape = (root / "models/tanks/tank01.dts").string();
    const auto tank_file = assets::read_dts(read_file(tank_shape));
    ASSERT_TRUE(tank_file.ok()) << tank_file.error();
    for (const char* mission : {"kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2"}) {
        SCOPED_TRACE(mission);
        std::vector<std::vector<std::uint8_t>> pictures;
        for (const bool tank : {false, true}) {
            const std::filesystem::path png = root / (tank ? "tank.png" : "plain.png");
            std::filesystem::remove(png);
            std::vector<std::string> args{"--mission", "--effects", "all"};
            if (tank) {
                args.insert(args.end(), {"--tanks", "1"});
            }
            args.insert(args.end(), {root.string(), mission, png.string(), "160", "120"});
            test::KorvelProcess shot({args,
                                      {"LP_NUM_THREADS=0"},  // small pictures; see headless_gpu.h
                                      root / "out.txt",
                                      root / "err.txt"});
            ASSERT_TRUE(shot.started());
            ASSERT_EQ(shot.wait_exit(std::chrono::minutes(3)), 0) << read_file(root / "err.txt");
            pictures.push_back(read_picture(png, kW, kH));
            ASSERT_EQ(pictures.back().size(), std::size_t{kW} * kH * 4);
        }
        const std::vector<std::uint8_t>& plain = pictures[0];
        const std::vector<std::uint8_t>& with_tank = pictures[1];

        const auto built = scene::build_mission_scene(root, mission, shared);
        ASSERT_TRUE(built.ok()) << built.error();
        const scene::RenderScene& world = built->scene;
        const RenderView view = mission_shot_view(world);
        // Where the tool stands its tank, for shadows falling as the test
        // works them out from the mission's sun.
        const test::V3 d = test::shadow_direction(
            {world.toward_sun[0], world.toward_sun[1], world.toward_sun[2]}, 2);
        const auto tanks = mission_shot_tanks(world, view, {d[0], d[1], d[2]}, tank_shape, 1);
        ASSERT_EQ(tanks.size(), 1u);
        EXPECT_GE(tanks[0].light, 0.2f) << "the tank stands in the shade";
        const std::vector<test::TurnedBox> boxes = tank_boxes(*tank_file, tanks[0].model);
        ASSERT_FALSE(boxes.empty());
        const test::V3 centre{tanks[0].model[12], tanks[0].model[13], tanks[0].model[14]};

        // The tank: the middle of its hull (the first object) changes colour.
        const ViewCamera camera{view.position, view.yaw, view.pitch};
        const Mat4 vp = view_projection(camera, float(kW) / float(kH), 0.5f, 600.0f, view.fov);
        const auto hull = test::project(vp, boxes[0].centre, kW, kH);
        ASSERT_TRUE(hull && test::inside_picture(*hull, kW, kH)) << "the tank is out of view";
        int change = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t i = (std::size_t(hull->y) * kW + std::size_t(hull->x)) * 4 + c;
            change = std::max(change, std::abs(int(with_tank[i]) - int(plain[i])));
        }
        EXPECT_GT(change, 12) << "no tank at (" << hull->x << ", " << hull->y << ")";

        const GroundPixels ground = classify_ground(world, view, boxes, centre, kW, kH);
        EXPECT_GE(ground.shadowed.size(), 3u) << "the shadow is out of view";
        EXPECT_GE(ground.sunny.size(), 10u) << "the ground towards the sun is out of view";
        for (const test::Pixel& p : ground.shadowed) {
            EXPECT_LT(test::brightness(with_tank, kW, p.x, p.y, 0),
                      test::brightness(plain, kW, p.x, p.y, 0) * 0.8)
                << "the ground in the shadow at (" << p.x << ", " << p.y << ")";
        }
        for (const test::Pixel& p : ground.sunny) {
            EXPECT_NEAR(test::brightness(with_tank, kW, p.x, p.y, 0),
                        test::brightness(plain, kW, p.x, p.y, 0), 4.0)
                << "the ground towards the sun at (" << p.x << ", " << p.y << ")";
        }
    }
    test::remove_dev_asset_dir(root);
}

}  // namespace
}  // namespace kr::render
