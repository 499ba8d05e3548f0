/*
 * Tests how device limits, optional features and the first camera pose are chosen from what is on
 * offer. Limits are all or nothing: the defaults if the adapter meets them, otherwise the
 * adapter's own record. Features are cut down to what the adapter has, and two of the three also
 * need a switch in the environment.
 */
#include "render/device_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kr::render {
namespace {

TEST(ChooseDeviceLimits, AdapterMeetingEveryDefaultGetsTheDefaults) {
    gpu::Limits adapter;
    adapter.max_texture_dimension_2d = 16384;
    adapter.max_texture_array_layers = 2048;
    // For an alignment smaller is better: 64 meets the default here, while 512 in the next test
    // falls short of it.
    adapter.min_uniform_buffer_offset_alignment = 64;
    // The result must equal a plain Limits{}, so these adapter values must not find their way into
    // it.
    adapter.min_subgroup_size = 4;
    adapter.max_subgroup_size = 64;
    EXPECT_EQ(choose_device_limits(adapter), gpu::Limits{});
    EXPECT_EQ(gpu::Limits{}.max_texture_array_layers, 256u);
    EXPECT_EQ(gpu::Limits{}.max_buffer_size, 268435456u);
}

TEST(ChooseDeviceLimits, OneShortfallSelectsTheAdaptersWholeRecord) {
    struct Case {
        const char* what;
        void (*change)(gpu::Limits&);
    };
    const Case kCases[] = {
        {"128 array layers", [](gpu::Limits& l) { l.max_texture_array_layers = 128; }},
        {"uniform alignment 512",
         [](gpu::Limits& l) { l.min_uniform_buffer_offset_alignment = 512; }},
        {"one vertex buffer fewer", [](gpu::Limits& l) { l.max_vertex_buffers = 7; }},
        {"no compute", [](gpu::Limits& l) { l.max_compute_workgroup_size_z = 0; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts from the defaults, so the change made by the case is the only shortfall.
        gpu::Limits adapter;
        // Values above the defaults must come through too, not the defaults.
        adapter.max_texture_dimension_2d = 16384;
        adapter.max_bind_groups = 8;
        c.change(adapter);
        gpu::Limits chosen = choose_device_limits(adapter);
        EXPECT_EQ(chosen, adapter);
        EXPECT_EQ(chosen.max_texture_dimension_2d, 16384u);
    }
}

TEST(ChooseDeviceFeatures, AsksForTimestampsOnlyWhenTimingIsOnAndOnlyWhatTheAdapterHas) {
    // Stands in for the environment: it ignores the name asked for, and a null value means that
    // the variable is not set.
    auto env = [](const char* value) {
        return [value](const std::string&) -> std::optional<std::string> {
            return value == nullptr ? std::nullopt : std::optional<std::string>(value);
        };
    };
    const gpu::Features everything{true, true, true};
    EXPECT_EQ(choose_device_features(everything, env(nullptr)),
              (gpu::Features{false, false, true}));
    // A value of "0" counts as off, just like an unset variable.
    EXPECT_EQ(choose_device_features(everything, env("0")), (gpu::Features{false, false, true}));
    EXPECT_EQ(choose_device_features(everything, env("1")), everything);
    const gpu::Features no_timestamps{false, false, true};
    EXPECT_EQ(choose_device_features(no_timestamps, env("1")), no_timestamps);
    EXPECT_EQ(choose_device_features(gpu::Features{}, env("1")), gpu::Features{});
}

TEST(ShellCameraPose, FacesTheOriginFromTheSpawnPointOrTheDefaultPlace) {
    CameraPose none = shell_camera_pose(std::nullopt);
    EXPECT_FLOAT_EQ(none.x, 0.0f);
    EXPECT_FLOAT_EQ(none.y, -150.0f);
    EXPECT_FLOAT_EQ(none.z, 140.0f);
    EXPECT_FLOAT_EQ(none.yaw, 0.0f);
    EXPECT_FLOAT_EQ(none.pitch, -0.3f);

    // The default pose looks along +y with yaw 0. From (100, 0) the origin lies towards -x, a
    // quarter turn away, hence -pi/2. The height is the spawn point's 10 plus 40.
    CameraPose spawn = shell_camera_pose(assets::Point3{100.0f, 0.0f, 10.0f});
    EXPECT_FLOAT_EQ(spawn.x, 100.0f);
    EXPECT_FLOAT_EQ(spawn.y, 0.0f);
    EXPECT_FLOAT_EQ(spawn.z, 50.0f);
    EXPECT_FLOAT_EQ(spawn.yaw, -std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(spawn.pitch, -0.3f);
}

}  // namespace
}  // namespace kr::render
