/*
 * Checks the chase and aim cameras against poses worked out by hand. The fixture holds a whole
 * Game: a world with a tank, a registry that ties the tank to its definition name, and a field
 * store that leads from that name to camera settings. A test places a tank, optionally turns on
 * aiming, then runs frames at chosen times in milliseconds and compares the returned pose with the
 * state kept per tank. Since that state feeds the next frame's smoothing, loops over cases clear
 * it together with the tanks.
 */
#include "engine/world/chase_camera.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/quaternion.h"
#include "game/vec.h"
#include "game/world.h"
#include "support/expect_near.h"
#include "support/field_stores.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::Vec3;
using test::expect_near;

constexpr float kPi = 3.14159265f;

// Angle above the horizontal in radians, negative when the vector points down. The vector must not
// have zero length, as its z is divided by the length.
float elevation(const Vec3& v) {
    return std::asin(v.z / game::length(v));
}

class ChaseCamera : public ::testing::Test {
protected:
    void SetUp() override {
        game.world = game::new_world(std::nullopt);
        game.registry = gameplay::new_object_registry(1);
        use_camera_record({});
    }

    // The tank definition "Tank1" names the camera record "Cam1" with these
    // fields.
    void use_camera_record(assets::FieldList fields) {
        // Replaces the whole store, so fields from an earlier call do not linger. An empty list
        // leaves a Cam1 record without values, and the settings then fall back to their defaults.
        game.fields = test::store_of({test::record("TankDef", "Tank1", {{"camera", "Cam1"}}),
                                      test::record("TankCameraDef", "Cam1", std::move(fields))});
    }

    // Registers the tank under "Tank1", the name by which its settings are found. The other
    // helpers work on the tank added last, so this must run before move_tank, aim or frame.
    gameplay::ObjectId add_tank(const Vec3& at, float yaw_degrees = 0.0f) {
        tank = game::add_tank(game.world, test::tank_params_named("Tank1"), at,
                              test::yaw_rotation(yaw_degrees));
        return object = gameplay::register_object(game.registry, gameplay::kTankLink, tank, "T",
                                                  "Tank1");
    }

    void move_tank(const Vec3& to) { game::find_tank(game.world, tank)->position = to; }

    // Selects the current tank for aiming, angles in radians. This alone does not switch modes:
    // the frame must also be run with aim_mode true. half_vertical_fov is left as it was.
    void aim(float yaw, float pitch) {
        game.aim_camera.active = 1;
        game.aim_camera.tank = tank;
        game.aim_camera.yaw = yaw;
        game.aim_camera.pitch = pitch;
    }

    // Runs one camera update. A missing camera fails the test but yields a default transform, so
    // the remaining checks still run.
    CameraTransform frame(double now_ms, bool aim_mode = false) {
        const std::optional<CameraTransform> camera =
            update_chase_camera(game, aim_mode, object, now_ms, 1.0f);
        EXPECT_TRUE(camera.has_value());
        return camera.value_or(CameraTransform{});
    }

    Game game;
    game::EntityId tank = 0;
    gameplay::ObjectId object = 0;
};

TEST_F(ChaseCamera, SettingsComeFromTheNamedCameraRecord) {
    add_tank({});
    game.world.floor_z = -7.0f;
    {
        SCOPED_TRACE("no camera record: the defaults");
        game.fields = test::store_of({test::record("TankDef", "Tank1", {})});
        const CameraValues v = camera_settings(game, tank);
        EXPECT_EQ(v.cam_focus_dist, 10.1f);
        EXPECT_EQ(v.cam_focus_up_dist, 0.9f);
        EXPECT_EQ(v.cam_backup_dist, 6.2f);
        EXPECT_EQ(v.cam_float_height, 6.22f);
        EXPECT_EQ(v.cam_smooth, 0.33f);
        EXPECT_EQ(v.cam_smooth_turn, 0.77f);
        EXPECT_EQ(v.cam_smooth_up, 0.75f);
        EXPECT_EQ(v.cam_fov, 90.0f);
        EXPECT_EQ(v.floor, -7.0f);
    }
    {
        SCOPED_TRACE("a camera name without its record: the defaults");
        game.fields = test::store_of({test::record("TankDef", "Tank1", {{"camera", "Nowhere"}})});
        EXPECT_EQ(camera_settings(game, tank).cam_backup_dist, 6.2f);
    }
    {
        SCOPED_TRACE("no registry entry for the tank: the defaults");
        use_camera_record({{"cam_backup_dist", "9"}});
        // The id after the only tank's is unregistered, so Cam1's 9 is not reached although the
        // record exists.
        EXPECT_EQ(camera_settings(game, tank + 1).cam_backup_dist, 6.2f);
    }
    {
        SCOPED_TRACE("values replace defaults one by one, keys in any case");
        use_camera_record({{"CAM_BACKUP_DIST", "9.5"},
                           {"cam_fov", "wide"},
                           {"cam_smooth", ""},
                           {"cam_float_height", " 3"},
                           {"cam_near", "2"}});
        const CameraValues v = camera_settings(game, tank);
        EXPECT_EQ(v.cam_backup_dist, 9.5f);
        // Text that is no number reads 0; an empty value keeps the default.
        EXPECT_EQ(v.cam_fov, 0.0f);
        EXPECT_EQ(v.cam_smooth, 0.33f);
        EXPECT_EQ(v.cam_float_height, 3.0f);
        EXPECT_EQ(v.cam_focus_dist, 10.1f);
    }
}

TEST_F(ChaseCamera, NoCameraWithoutTheLocalTank) {
    EXPECT_FALSE(update_chase_camera(game, false, 5, 0.0, 1.0f));
    add_tank({});
    EXPECT_FALSE(update_chase_camera(game, false, object + 1, 0.0, 1.0f));
    EXPECT_FALSE(chase_camera_pose(game, tank + 1));
    // The tank stays in the world's list and in the registry; the flag alone must be enough to end
    // the camera.
    game::find_tank(game.world, tank)->removed = true;
    EXPECT_FALSE(update_chase_camera(game, false, object, 0.0, 1.0f));
}

TEST_F(ChaseCamera, HangsBehindAndAboveTheTankOnFlatGround) {
    game.world.terrain = test::flat_heightfield();
    struct Case {
        float yaw_degrees;
        Vec3 back;  // the tank's backward axis
    };
    // yaw_rotation turns counter-clockwise: 90 degrees faces -x.
    const Case cases[] = {{0.0f, {0.0f, -1.0f, 0.0f}}, {90.0f, {1.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw_degrees);
        game.chase_camera_states.clear();
        game.world.tanks.clear();
        add_tank({10.0f, 20.0f, 0.0f}, c.yaw_degrees);
        const CameraTransform camera = frame(0.0);
        const Vec3 p{10.0f, 20.0f, 0.0f};
        // At yaw 0 this is (10, 13.8, 6.22); at 90 degrees it is (16.2, 20, 6.22).
        expect_near(camera.position, p + c.back * 6.2f + Vec3{0.0f, 0.0f, 6.22f}, 1e-5f);
        // It looks at the point 10.1 m ahead of the tank and 0.9 m up.
        const Vec3 focus = p - c.back * 10.1f + Vec3{0.0f, 0.0f, 0.9f};
        expect_near(camera.forward, game::normalised_or_zero(focus - camera.position), 1e-6f);
        expect_near(camera.right,
                    game::cross(camera.forward, Vec3{0.0f, 0.0f, 1.0f}) /
                        game::length(game::cross(camera.forward, {0, 0, 1})),
                    1e-6f);
        expect_near(camera.up, game::cross(camera.right, camera.forward), 1e-6f);
        // Right comes from a cross product with world up, so it has no z and the horizon stays
        // level.
        EXPECT_EQ(camera.right.z, 0.0f);
    }
}

TEST_F(ChaseCamera, SmoothsTowardsTheTankWithinAHundredMilliseconds) {
    struct Case {
        const char* name;
        float smoothing;
        double after_ms;
        Vec3 moved_to;
        float kept;  // the share of the old position in the new one
    };
    // The kept share is the smoothing, raised to at least 0.1, to the power of elapsed time over
    // 100 ms: 0.25 after 50 ms gives 0.25^0.5 = 0.5. The last two cases use smoothing 1, which
    // would otherwise hold the old position entirely, so a share of 0 proves the reset.
    const Case cases[] = {
        {"smoothing 1 keeps still", 1.0f, 50.0, {0.0f, 2.0f, 0.0f}, 1.0f},
        {"smoothing 0.1 keeps a tenth after 100 ms", 0.1f, 100.0, {0.0f, 2.0f, 0.0f}, 0.1f},
        {"smoothing below 0.1 counts as 0.1", 0.02f, 100.0, {0.0f, 2.0f, 0.0f}, 0.1f},
        {"half the window keeps the square root", 0.25f, 50.0, {0.0f, 2.0f, 0.0f}, 0.5f},
        {"a frame 150 ms later resets", 1.0f, 150.0, {0.0f, 2.0f, 0.0f}, 0.0f},
        {"a jump of more than 50 m is taken at once", 1.0f, 50.0, {0.0f, 51.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = std::to_string(c.smoothing);
        use_camera_record({{"cam_smooth", s}, {"cam_smooth_turn", s}, {"cam_smooth_up", s}});
        game.chase_camera_states.clear();
        game.world.tanks.clear();
        add_tank({});
        const Vec3 before = frame(1000.0).position;
        move_tank(c.moved_to);
        const Vec3 unsmoothed = c.moved_to + Vec3{0.0f, -6.2f, 6.22f};
        const Vec3 after = frame(1000.0 + c.after_ms).position;
        // For a kept tenth, y goes from -6.2 towards -4.2 and lands on -4.2 * 0.9 - 6.2 * 0.1 =
        // -4.4.
        expect_near(after, unsmoothed * (1.0f - c.kept) + before * c.kept, 1e-4f);
        const ChaseCameraState& state = game.chase_camera_states.at(tank);
        EXPECT_TRUE(state.chase_valid);
        EXPECT_EQ(state.chase_time, 1000.0 + c.after_ms);
        // The smoothed position is what gets stored, so the next frame blends from the pose last
        // returned.
        expect_near(state.position, after, 0.0f);
    }
}

TEST_F(ChaseCamera, TurnsItsAxesWithTheTankSmoothly) {
    use_camera_record({{"cam_smooth_turn", "0.25"}, {"cam_smooth_up", "1"}});
    add_tank({});
    (void)frame(0.0);
    game::find_tank(game.world, tank)->rotation = test::yaw_rotation(90.0f);
    (void)frame(50.0);
    // Half the window keeps half of the old right axis: the blend of x and y
    // normalised; forward follows as up x right.
    const ChaseCameraState& state = game.chase_camera_states.at(tank);
    // The old right axis is (1, 0, 0) and the new one (0, 1, 0). Their even blend (0.5, 0.5, 0)
    // scales to length one as (0.7071, 0.7071, 0).
    const float h = std::sqrt(0.5f);
    expect_near(state.right, Vec3{h, h, 0.0f}, 1e-5f);
    expect_near(state.up, Vec3{0.0f, 0.0f, 1.0f}, 0.0f);
}

TEST_F(ChaseCamera, FloorAboveTheTerrainHoldsTheCameraUp) {
    game.world.terrain = test::flat_heightfield();
    game.world.floor_z = 20.0f;
    add_tank({});
    // The floor bounds the height on its own: no float height over it.
    EXPECT_FLOAT_EQ(frame(0.0).position.z, 20.0f);
    game.world.floor_z = 3.0f;
    // Forgets the height of 20 from the first frame, so the second result depends on the lower
    // floor alone.
    game.chase_camera_states.clear();
    EXPECT_FLOAT_EQ(frame(0.0).position.z, 6.22f);
}

TEST_F(ChaseCamera, AimPitchAtOrAboveTheElevationPutsTheCameraAtThePivotHeight) {
    // Over the pivot 0.9 m up the camera starts 6.2 m back and 5.32 m higher.
    const float rise = std::atan2(6.22f - 0.9f, 6.2f);
    const float reach = std::sqrt(6.2f * 6.2f + 5.32f * 5.32f);
    struct Case {
        const char* name;
        bool terrain;
        float pitch;
        float z;
    };
    // Pitching up lowers the camera around the pivot, but not below 0.9 m: 1.2 and 1.45 rad end at
    // the same height as 0.709. With terrain at height 0 the 1 m clearance wins over 0.9.
    const Case cases[] = {
        {"at the elevation", false, rise, 0.9f},
        {"above it", false, 1.2f, 0.9f},
        {"the highest pitch", false, 1.45f, 0.9f},
        {"level: the start point", false, 0.0f, 6.22f},
        {"higher ground keeps 1 m above it", true, 1.2f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.world.terrain.reset();
        if (c.terrain) {
            game.world.terrain = test::flat_heightfield();
        }
        game.chase_camera_states.clear();
        game.world.tanks.clear();
        add_tank({});
        aim(0.0f, c.pitch);
        const CameraTransform camera = frame(0.0, true);
        EXPECT_NEAR(camera.position.z, c.z, 2e-5f);
        // Ground clearance lifts the camera off its orbit, so the distance holds only without
        // terrain.
        if (!c.terrain) {
            // The camera orbits the pivot: its distance stays.
            EXPECT_NEAR(game::length(camera.position - Vec3{0.0f, 0.0f, 0.9f}), reach, 2e-5f);
        }
        EXPECT_NEAR(camera.position.x, 0.0f, 1e-6f);
        EXPECT_LT(camera.position.y, 0.0f);
        expect_near(camera.right, Vec3{1.0f, 0.0f, 0.0f}, 0.0f);
        expect_near(camera.up, game::cross(camera.right, camera.forward), 0.0f);
    }
}

TEST_F(ChaseCamera, AimFollowsTheYaw) {
    add_tank({});
    // Aim yaw runs clockwise seen from above, opposite to yaw_rotation, where 90 degrees faces -x.
    aim(kPi / 2.0f, 0.0f);
    const CameraTransform camera = frame(0.0, true);
    // Yaw +90 degrees looks along +x: the camera stands on -x.
    expect_near(camera.position, Vec3{-6.2f, 0.0f, 6.22f}, 1e-5f);
    // The float cosine of kPi / 2 is not exactly zero, so the expected value uses the same
    // expression to allow a tolerance of 0.
    expect_near(camera.right, Vec3{std::cos(kPi / 2.0f), -1.0f, 0.0f}, 0.0f);
    EXPECT_GT(camera.forward.x, 0.9f);
}

TEST_F(ChaseCamera, LargeAimPitchIsCutToKeepTheTankInView) {
    struct Case {
        float half_fov;
        float pitch;
        float inside;  // how far the tank's direction sits below the centre
    };
    // The limit is half the field of view less 0.03 rad, but at least 0.1: 0.513 gives 0.483,
    // while 0.05 would give 0.02 and is raised to 0.1.
    const Case cases[] = {
        {0.513f, 1.45f, 0.483f},
        {0.8f, 1.2f, 0.77f},
        // A narrow view still keeps the tank 0.1 rad below the centre.
        {0.05f, 1.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half_fov);
        game.chase_camera_states.clear();
        game.world.tanks.clear();
        add_tank({});
        aim(0.0f, c.pitch);
        game.aim_camera.half_vertical_fov = c.half_fov;
        const CameraTransform camera = frame(0.0, true);
        const Vec3 pivot{0.0f, 0.0f, 0.9f};
        // At yaw 0 both directions lie in one vertical plane, so the difference of elevations is
        // the angle between them.
        EXPECT_NEAR(elevation(camera.forward) - elevation(pivot - camera.position), c.inside,
                    2e-5f);
        // The reduced pitch is written back: it turns the direction to the
        // focus into the view direction.
        EXPECT_LT(game.aim_camera.pitch, c.pitch);
        // From start to focus the line drops atan(5.32 / 16.3), about 0.316 rad. In the first case
        // the view must rise to 0.483, so the pitch of 1.45 becomes about 0.80.
        const Vec3 focus{0.0f, 10.1f, 0.9f};
        const Vec3 start{0.0f, -6.2f, 6.22f};
        expect_near(camera.forward,
                    game::rotate_about_axis(game::normalised_or_zero(focus - start), {1, 0, 0},
                                            game.aim_camera.pitch),
                    2e-5f);
    }
    {
        SCOPED_TRACE("a level aim is left alone");
        // From the start point the tank lies about 0.709 - 0.316 = 0.39 rad below the view centre,
        // within the 0.483 allowed, so nothing is cut.
        aim(0.0f, 0.0f);
        game.aim_camera.half_vertical_fov = 0.513f;
        (void)frame(10.0, true);
        EXPECT_EQ(game.aim_camera.pitch, 0.0f);
    }
}

TEST_F(ChaseCamera, StepPoseIsTheUnsmoothedAimCameraAndChangesNothing) {
    add_tank({3.0f, 4.0f, 1.0f});
    aim(0.4f, 1.4f);
    // Must be asked before the frame below, which stores state and writes the reduced pitch back.
    // That frame has no earlier state to blend with, so the two poses match exactly.
    const std::optional<CameraTransform> pose = chase_camera_pose(game, tank);
    ASSERT_TRUE(pose);
    EXPECT_EQ(game.aim_camera.pitch, 1.4f);
    EXPECT_TRUE(game.chase_camera_states.empty());
    const CameraTransform camera = frame(0.0, true);
    expect_near(pose->position, camera.position, 0.0f);
    expect_near(pose->forward, camera.forward, 0.0f);
    expect_near(pose->up, camera.up, 0.0f);
    EXPECT_LT(game.aim_camera.pitch, 1.4f);
}

TEST_F(ChaseCamera, SwitchingModesStartsUnsmoothed) {
    // Full smoothing makes a leftover pose visible: if state survived a mode switch, the camera
    // would not move at all.
    use_camera_record({{"cam_smooth", "1"}, {"cam_smooth_turn", "1"}, {"cam_smooth_up", "1"}});
    add_tank({});
    (void)frame(0.0);
    aim(0.0f, 0.0f);
    // The aim flag off, or the aim camera of another tank: chase mode.
    (void)update_chase_camera(game, false, object, 10.0, 1.0f);
    EXPECT_FALSE(game.chase_camera_states.at(tank).aim_valid);
    (void)frame(20.0, true);
    const ChaseCameraState& state = game.chase_camera_states.at(tank);
    EXPECT_TRUE(state.aim_valid);
    EXPECT_FALSE(state.chase_valid);
    EXPECT_FLOAT_EQ(state.aim_height, 6.22f);
    move_tank({0.0f, 3.0f, 0.0f});
    // The tank is now at y = 3, so a fresh start gives 3 - 6.2 = -3.2. Only 10 ms have passed
    // since the aim frame, so the time limit cannot be what causes the reset.
    game.aim_camera.active = 0;
    // Smoothing 1 would keep the old position; after aim mode it starts anew.
    expect_near(frame(30.0).position, Vec3{0.0f, -3.2f, 6.22f}, 1e-5f);
    EXPECT_FALSE(state.aim_valid);
}

TEST_F(ChaseCamera, AimHeightIsSmoothed) {
    use_camera_record({{"cam_smooth", "0.1"}});
    add_tank({});
    aim(0.0f, 0.0f);
    (void)frame(0.0, true);
    // A lower float height; the old height keeps a tenth after 100 ms.
    use_camera_record({{"cam_smooth", "0.1"}, {"cam_float_height", "2"}});
    // With level pitch the camera stands at the smoothed height itself: 1.8 + 0.622 = 2.422.
    EXPECT_NEAR(frame(100.0, true).position.z, 2.0f * 0.9f + 6.22f * 0.1f, 1e-5f);
}

}  // namespace
}  // namespace kr::engine
