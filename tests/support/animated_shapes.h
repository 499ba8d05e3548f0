#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/dts.h"
#include "support/dts_writer.h"
#include "support/render_shapes.h"

// A prop with the sequences the instance builders layer, each keyed so that
// a test reads which sequence a value came from. Nodes "base" (at the
// origin) and "lid" (rest at z 1, child of base); objects "body" and "glow";
// the animated material "flame.ifl". Every sequence has two equal keys, so
// its pose does not depend on the time, except "activate", which runs the
// lid from z 1 to z 5 over its 2 s:
//   "ambient": lid at z 2, glow visibility 0.5, drives flame.ifl;
//   "activate": lid z 1 → 5, glow visibility 0.3, drives flame.ifl;
//   "grow": scales the lid by 2 (no rotation or translation track);
//   "spin": turns the base a quarter turn about z; nothing else.
// Written to disk with write_dts.
namespace kr::test {

inline constexpr float kActivateSeconds = 2.0f;

inline assets::Shape animated_prop_shape() {
    assets::Shape s;
    s.names = {"base",    "lid",      "body", "glow", "detail32",
               "ambient", "activate", "grow", "spin", "flame.ifl"};
    s.nodes = {
        {"base", std::nullopt, quat16(0, 0, 0, 32767), {0, 0, 0}},
        {"lid", 0u, quat16(0, 0, 0, 32767), {0, 0, 1}},
    };
    s.objects = {{"body", 0u, 0, 1, 1.0f}, {"glow", 1u, 1, 1, 1.0f}};
    s.sub_shapes = {{0, 2, 0, 2}};
    s.details = {{"detail32", 0, 0, 32.0f, {}}};
    s.meshes = {cube_mesh(0), cube_mesh(1, 2.0f)};
    s.materials = {{"body.png", 0u, {}, {}}, {"flame.ifl", 0u, {}, {}}};
    s.ifl_materials = {{"flame.ifl", 1, 0, 0, 2}};
    s.node_rotations = {quat16(0, 0, 23170, 23170), quat16(0, 0, 23170, 23170)};
    s.node_translations = {{0, 0, 2}, {0, 0, 2}, {0, 0, 1}, {0, 0, 5}};
    s.uniform_scales = {2.0f, 2.0f};
    // Default states of the two objects, then ambient's and activate's keys.
    s.object_state_visibility = {1.0f, 1.0f, 0.5f, 0.5f, 0.3f, 0.3f};
    s.object_state_frames = std::vector<std::int32_t>(6, 0);
    s.object_state_material_frames = std::vector<std::int32_t>(6, 0);

    assets::ShapeSequence ambient;
    ambient.name = "ambient";
    ambient.keyframe_count = 2;
    ambient.duration = 1.0f;
    ambient.translation_set = {1};
    ambient.base_translation = 0;
    ambient.visibility_set = {1};
    ambient.base_object_state = 2;
    ambient.spare_sets[0] = {0};

    assets::ShapeSequence activate;
    activate.name = "activate";
    activate.keyframe_count = 2;
    activate.duration = kActivateSeconds;
    activate.translation_set = {1};
    activate.base_translation = 2;
    activate.visibility_set = {1};
    activate.base_object_state = 4;
    activate.spare_sets[0] = {0};

    assets::ShapeSequence grow;
    grow.name = "grow";
    grow.flags = assets::kSequenceUniformScale;
    grow.keyframe_count = 2;
    grow.duration = 1.0f;
    grow.scale_set = {1};

    assets::ShapeSequence spin;
    spin.name = "spin";
    spin.keyframe_count = 2;
    spin.duration = 1.0f;
    spin.rotation_set = {0};

    s.sequences = {ambient, activate, grow, spin};
    s.bounds = {{-1, -1, -1}, {1, 1, 3}};
    s.radius = 3.0f;
    return s;
}

}  // namespace kr::test
