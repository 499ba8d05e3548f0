#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "assets/dts.h"
#include "engine/scene/tank_pose.h"
#include "engine/world/treads.h"
#include "platform/ascii.h"
#include "render/effect_shape_cache.h"
#include "support/world_fixtures.h"

// The development tanks carry what posing and the treads drive: a turning
// turret, a pitching gun with a recoiling barrel and a muzzle flash, eight
// turning wheels with measured radii, two rolling tracks and a death toss.
namespace kr::engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTanks[] = {"tank01", "tank02", "tank03", "tank04", "tank05"};

assets::Shape read_tank(const char* name) {
    const fs::path path =
        fs::path(KR_DEV_ASSETS_DIR) / "models/tanks" / (std::string(name) + ".dts");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Result<assets::Shape> shape = assets::read_dts(bytes);
    EXPECT_TRUE(shape.ok()) << path << ": " << shape.error();
    return shape.ok() ? std::move(shape).value() : assets::Shape{};
}

const render::NodeOverride* find_override(const render::DynamicInstance& instance,
                                          std::string_view node) {
    const auto it = std::find_if(instance.overrides.begin(), instance.overrides.end(),
                                 [&](const render::NodeOverride& o) { return o.node == node; });
    return it == instance.overrides.end() ? nullptr : &*it;
}

TEST(DevTanks, MeasureAsTanksWithTracksAndWheels) {
    for (const char* name : kTanks) {
        SCOPED_TRACE(name);
        const TreadRig rig = measure_tread_rig(read_tank(name));
        ASSERT_TRUE(rig.left_tread && rig.right_tread);
        EXPECT_GT(*rig.left_tread, 0.0f);
        // A track cycle moves one link of a few decimetres.
        EXPECT_GT(rig.left_rate, 2.0f);
        EXPECT_LT(rig.left_rate, 8.0f);
        EXPECT_EQ(rig.left_rate, rig.right_rate);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(rig.wheel_radius[i], 0.25f, 1e-5f) << i;
            EXPECT_NEAR(rig.wheel_radius[4 + i], 0.19f, 1e-3f) << i;
        }
        EXPECT_GT(rig.wrap_distance, 0.0f);
        EXPECT_LT(rig.left_x, 0.0f);
        EXPECT_GT(rig.right_x, 0.0f);
    }
}

TEST(DevTanks, PoseTheirTurretGunWheelsFireAndDeath) {
    Game game;
    game.world = game::new_world(std::nullopt);
    const game::EntityId id =
        game::add_tank(game.world, test::tank_params_named(), {0, 0, 0}, game::kIdentityRotation);
    game::Tank& tank = *game::find_tank(game.world, id);
    game.world.clock_ms = 5000;
    tank.last_shot_ms = 5000;
    tank.turret_yaw = 0.5f;
    for (const char* name : kTanks) {
        SCOPED_TRACE(name);
        const assets::Shape shape = read_tank(name);
        game.tread_states[id] = TreadState{id, measure_tread_rig(shape), 0.4, -0.4};
        render::DynamicInstance live;
        pose_tank(game, tank, 1.0f, shape, live);
        for (const char* node :
             {"codeTurret", "codeWeapon", "barrel", "inner_RF_rot", "inner_RR_rot", "inner_LR_rot",
              "inner_LF_rot", "outer_RF_rot", "outer_RR_rot", "outer_LR_rot", "outer_LF_rot"}) {
            EXPECT_NE(find_override(live, node), nullptr) << node;
        }
        // Just fired: the flash shows and the barrel stands back.
        EXPECT_TRUE(std::any_of(live.shown.begin(), live.shown.end(), [](const std::string& n) {
            return equals_ignore_ascii_case(n, "flash");
        }));
        const render::NodeOverride* barrel = find_override(live, "barrel");
        ASSERT_NE(barrel, nullptr);
        EXPECT_LT(render::at(barrel->local, 3, 1), -0.2f);

        // Past the shake, death 1 tosses the whole tank.
        game::Tank dead = game::clone_tank(tank);
        dead.destroyed = true;
        dead.time_dead = 3.5f;
        dead.death = game::TankDeath{0, 1.2f};
        render::DynamicInstance dying;
        pose_tank(game, dead, 1.0f, shape, dying);
        EXPECT_NE(find_override(dying, "codeTurret"), nullptr);  // the death pose's own
        EXPECT_NE(find_override(dying, "codeFlip"), nullptr);
        EXPECT_EQ(find_override(dying, "inner_RF_rot"), nullptr);
    }
}

TEST(DevTanks, TracksRollThroughFourFramesOfTheirFrameLists) {
    for (const char* name : kTanks) {
        SCOPED_TRACE(name);
        const fs::path path =
            fs::path(KR_DEV_ASSETS_DIR) / "models/tanks" / (std::string(name) + ".dts");
        for (const char* list : {"ltread.ifl", "rtread.ifl"}) {
            const auto frames = render::ifl_frame_textures(path, list);
            ASSERT_TRUE(frames) << list;
            ASSERT_EQ(frames->size(), 4u);
            for (const render::IflFrameTexture& frame : *frames) {
                EXPECT_TRUE(frame.image) << list;
            }
        }
    }
}

}  // namespace
}  // namespace kr::engine
