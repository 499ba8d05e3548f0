#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/dts.h"
#include "support/dts_writer.h"
#include "support/render_shapes.h"

// A small tank shape with every node, sequence and object that tread
// measuring and tank posing read, at round numbers:
//   "tankall" (root, origin) > "codeTurret" (0, 0, 1) > "codeWeapon"
//   (0, 0.5, 0.3) > "barrel" (0, 0.4, 0) holding the hidden object "flash";
//   "codeSeat" under the turret;
//   "codeFlip" (root, origin), which "death1" turns a quarter about y;
//   wheel nodes "inner_RF_rot" ... "outer_LF_rot" and the measure nodes
//   "inner_RF" ... "outer_LF" beside them, each with a wheel object: inner
//   wheels stand at z 0.5 with half height 0.4 (radius 0.5), outer ones at
//   z 0.4 with half height 0.3 (radius 0.3 + 0.1);
//   "LTread" (1 s, ground y 2: rate 0.5), "RTread" (0.5 s, ground y 4: rate
//   0.25), "fire" (0.25 s, two keys: the barrel 0.3 back and "flash" shown
//   at key 0, at rest and hidden at key 1).
// The box runs from (-1.5, -2, 0) to (1.5, 2, 1.6).
namespace kr::test {

inline assets::ShapeMesh box_shape_mesh(float hx, float hy, float hz) {
    assets::ShapeMesh m = cube_mesh(0);
    for (assets::Point3& v : m.vertices) {
        v = {v.x * hx, v.y * hy, v.z * hz};
    }
    m.bounds = {{-hx, -hy, -hz}, {hx, hy, hz}};
    return m;
}

inline constexpr std::string_view kTankWheelNodes[] = {
    "inner_RF_rot", "inner_RR_rot", "inner_LR_rot", "inner_LF_rot",
    "outer_RF_rot", "outer_RR_rot", "outer_LR_rot", "outer_LF_rot",
};
inline constexpr std::uint32_t kTankFirstWheelNode = 6;
inline constexpr std::uint32_t kTankFirstMeasureNode = 14;

inline assets::Shape tank_shape() {
    assets::Shape s;
    const assets::Quat rest = quat16(0, 0, 0, 32767);
    s.nodes = {
        {"tankall", std::nullopt, rest, {0, 0, 0}},  {"codeTurret", 0u, rest, {0, 0, 1}},
        {"codeWeapon", 1u, rest, {0, 0.5f, 0.3f}},   {"codeSeat", 1u, rest, {0, -0.3f, 0.5f}},
        {"codeFlip", std::nullopt, rest, {0, 0, 0}}, {"barrel", 2u, rest, {0, 0.4f, 0}},
    };
    // Right front, right rear, left rear, left front; inner, then outer.
    const assets::Point3 wheels[] = {
        {1.0f, 1.0f, 0.5f}, {1.0f, -1.0f, 0.5f}, {-1.0f, -1.0f, 0.5f}, {-1.0f, 1.0f, 0.5f},
        {1.3f, 1.5f, 0.4f}, {1.3f, -1.5f, 0.4f}, {-1.3f, -1.5f, 0.4f}, {-1.3f, 1.5f, 0.4f},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        s.nodes.push_back({std::string(kTankWheelNodes[i]), 0u, rest, wheels[i]});
    }
    for (std::size_t i = 0; i < 8; ++i) {
        std::string name(kTankWheelNodes[i]);
        name.resize(name.size() - 4);  // "inner_RF_rot" measures at "inner_RF"
        s.nodes.push_back({name, 0u, rest, wheels[i]});
    }
    s.meshes = {box_shape_mesh(1.5f, 2.0f, 0.8f), box_shape_mesh(0.1f, 0.1f, 0.1f)};
    s.objects = {{"hull", 0u, 0, 1, 1.0f}, {"flash", 5u, 1, 1, 0.0f}};
    for (std::uint32_t i = 0; i < 8; ++i) {
        const float half = i < 4 ? 0.4f : 0.3f;
        s.meshes.push_back(box_shape_mesh(0.2f, half, half));
        s.objects.push_back({"wheel" + std::to_string(i), kTankFirstMeasureNode + i,
                             static_cast<std::uint32_t>(s.meshes.size() - 1), 1, 1.0f});
    }
    // Each object's default state, then "fire"'s two keys of "flash".
    for (const assets::ShapeObject& object : s.objects) {
        s.object_state_visibility.push_back(object.visibility);
    }
    s.object_state_visibility.push_back(1.0f);
    s.object_state_visibility.push_back(0.0f);
    s.object_state_frames.assign(s.object_state_visibility.size(), 0);
    s.object_state_material_frames.assign(s.object_state_visibility.size(), 0);

    s.ground_translations = {{0, 1, 0}, {0, 2, 0}, {0, 4, 0}};
    s.node_rotations = {rest, quat16(0, 23170, 0, 23170)};
    s.node_translations = {{0, 0.1f, 0}, {0, 0.4f, 0}};

    assets::ShapeSequence left;
    left.name = "LTread";
    left.flags = assets::kSequenceCyclic;
    left.keyframe_count = 1;
    left.duration = 1.0f;
    left.spare_values[1] = 0;  // first ground frame
    left.spare_values[2] = 2;  // ground frames
    assets::ShapeSequence right = left;
    right.name = "RTread";
    right.duration = 0.5f;
    right.spare_values[1] = 2;
    right.spare_values[2] = 1;
    assets::ShapeSequence fire;
    fire.name = "fire";
    fire.keyframe_count = 2;
    fire.duration = 0.25f;
    fire.translation_set = {5};
    fire.base_object_state = static_cast<std::int32_t>(s.objects.size());
    fire.visibility_set = {1};
    assets::ShapeSequence death;
    death.name = "death1";
    death.keyframe_count = 2;
    death.duration = 1.0f;
    death.rotation_set = {4};
    s.sequences = {left, right, fire, death};

    for (const assets::ShapeNode& node : s.nodes) {
        s.names.push_back(node.name);
    }
    for (const assets::ShapeObject& object : s.objects) {
        s.names.push_back(object.name);
    }
    for (const assets::ShapeSequence& sequence : s.sequences) {
        s.names.push_back(sequence.name);
    }
    s.names.push_back("detail64");
    s.sub_shapes = {{0, static_cast<std::uint32_t>(s.nodes.size()), 0,
                     static_cast<std::uint32_t>(s.objects.size())}};
    s.details = {{"detail64", 0, 0, 64.0f, {}}};
    s.materials = {{"tank.png", 0u, {}, {}}};
    s.bounds = {{-1.5f, -2.0f, 0.0f}, {1.5f, 2.0f, 1.6f}};
    s.radius = 2.8f;
    return s;
}

}  // namespace kr::test
