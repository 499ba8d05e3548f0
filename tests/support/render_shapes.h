#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/dts.h"
#include "support/dts_writer.h"

// Small shapes for the renderer's tests, each showing one thing; written to
// disk with write_dts.
namespace kr::test {

// A cube of edge 2 about the origin: eight vertices, twelve triangles of one
// material.
inline assets::ShapeMesh cube_mesh(std::uint32_t material, float offset = 0.0f) {
    assets::ShapeMesh m;
    m.kind = assets::MeshKind::Standard;
    for (int i = 0; i < 8; ++i) {
        const assets::Point3 p{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                               ((i & 4) ? 1.0f : -1.0f) + offset};
        m.vertices.push_back(p);
        m.normals.push_back({p.x * 0.57735f, p.y * 0.57735f, (p.z - offset) * 0.57735f});
        m.encoded_normals.push_back(0);
        m.tverts.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
    }
    m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m.primitives = {make_primitive(0, 36, material)};
    m.bounds = {{-1, -1, -1 + offset}, {1, 1, 1 + offset}};
    m.frame_count = 1;
    m.material_frame_count = 1;
    m.radius = 1.7320508f;
    return m;
}

// One node, one object "cube", one detail of size 128, one material
// "red.png".
inline assets::Shape red_cube_shape() {
    assets::Shape s;
    s.names = {"root", "cube", "detail128"};
    s.nodes = {{"root", std::nullopt, quat16(0, 0, 0, 32767), {0, 0, 0}}};
    s.objects = {{"cube", 0u, 0, 1, 1.0f}};
    s.sub_shapes = {{0, 1, 0, 1}};
    s.details = {{"detail128", 0, 0, 128.0f, {}}};
    s.meshes = {cube_mesh(0)};
    s.materials = {{"red.png", 0u, {}, {}}};
    s.bounds = {{-1, -1, -1}, {1, 1, 1}};
    s.radius = 1.7320508f;
    return s;
}

// Six bones in a chain under "root"; the object "body" is one triangle of
// a skin mesh whose vertex 0 follows all six bones (weights 0.05, 0.3, 0.1,
// 0.2, 0.25, 0.1 to nodes 0..5), vertex 1 only bone 2 (weight 0.7) and
// vertex 2 none.
inline assets::Shape skinned_shape() {
    assets::Shape s;
    s.names = {"root", "b1", "b2", "b3", "b4", "b5", "body", "detail64"};
    s.nodes.push_back({"root", std::nullopt, quat16(0, 0, 0, 32767), {0, 0, 0}});
    for (std::uint32_t i = 1; i < 6; ++i) {
        s.nodes.push_back({s.names[i], i - 1, quat16(0, 0, 0, 32767), {0, 0, 0.5f}});
    }
    s.objects = {{"body", std::nullopt, 0, 1, 1.0f}};
    s.sub_shapes = {{0, 6, 0, 1}};
    s.details = {{"detail64", 0, 0, 64.0f, {}}};
    assets::ShapeMesh m;
    m.kind = assets::MeshKind::Skin;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.encoded_normals = {0, 0, 0};
    m.tverts = {{0, 0}, {1, 0}, {0, 1}};
    m.indices = {0, 1, 2};
    m.primitives = {make_primitive(0, 3, 0)};
    assets::MeshSkin skin;
    const assets::Matrix44 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    skin.transforms.assign(6, identity);
    skin.vertex_indices = {0, 0, 0, 0, 0, 0, 1, 7};
    skin.bone_indices = {0, 1, 2, 3, 4, 5, 2, 0};  // the last entry names no vertex
    skin.weights = {0.05f, 0.3f, 0.1f, 0.2f, 0.25f, 0.1f, 0.7f, 1.0f};
    skin.nodes = {0, 1, 2, 3, 4, 5};
    m.skin = skin;
    m.bounds = {{0, 0, 0}, {1, 1, 0}};
    m.frame_count = 1;
    m.material_frame_count = 1;
    s.meshes = {m};
    s.materials = {{"skin.png", 0u, {}, {}}};
    s.bounds = {{0, 0, 0}, {1, 1, 0}};
    s.radius = 1.0f;
    return s;
}

// Two nodes, "base" and "arm" (a child of base), and a cyclic sequence
// "swing" of two keys over one second: arm turns a quarter about z and moves
// from z 1 to z 3; object "flap" is hidden at key 0 and shown at key 1, and
// the animated material "flame.ifl" runs from tool begin 0.25.
inline assets::Shape sequence_shape() {
    assets::Shape s;
    s.names = {"base", "arm", "body", "flap", "detail32", "swing", "flame.ifl"};
    s.nodes = {
        {"base", std::nullopt, quat16(0, 0, 0, 32767), {0, 0, 0}},
        {"arm", 0u, quat16(0, 0, 0, 32767), {0, 0, 1}},
    };
    s.objects = {{"body", 0u, 0, 1, 1.0f}, {"flap", 1u, 1, 1, 0.0f}};
    s.object_state_visibility = {1.0f, 0.0f, 0.0f, 1.0f};
    s.object_state_frames = {0, 0, 0, 0};
    s.object_state_material_frames = {0, 0, 0, 0};
    s.sub_shapes = {{0, 2, 0, 2}};
    s.details = {{"detail32", 0, 0, 32.0f, {}}};
    s.meshes = {cube_mesh(0), cube_mesh(1, 2.0f)};
    s.materials = {{"body.png", 0u, {}, {}}, {"flame.ifl", 0u, {}, {}}};
    s.ifl_materials = {{"flame.ifl", 1, 0, 0, 2}};
    s.node_rotations = {quat16(0, 0, 0, 32767), quat16(0, 0, 23170, 23170)};
    s.node_translations = {{0, 0, 1}, {0, 0, 3}};
    assets::ShapeSequence q;
    q.name = "swing";
    q.flags = assets::kSequenceCyclic;
    q.keyframe_count = 2;
    q.duration = 1.0f;
    q.rotation_set = {1};
    q.translation_set = {1};
    // The object states after the first object's default state.
    q.base_object_state = 2;
    q.visibility_set = {1};
    q.spare_sets[0] = {0};            // drives IFL material 0
    q.spare_values[6] = 0x3e800000u;  // tool begin 0.25
    s.sequences = {q};
    s.bounds = {{-1, -1, -1}, {1, 1, 3}};
    s.radius = 3.0f;
    return s;
}

}  // namespace kr::test
