// Writes the development stand-ins for the shapes an import would bring in:
// the tanks, the brains, the pickups and pads, the marker, the volcano and
// its rock, and the shape explosions, each with the pictures its materials
// name, painted beside it. The tanks are small tanks of their own: a hull
// with fenders over two tracks, eight road wheels and sprockets that turn,
// tracks whose frame lists roll, a turret whose gun recoils behind a muzzle
// flash when it fires, and death sequences, with every node the tank layout,
// the posing and the treads look for. The rest are plain boxes and pyramids:
// enough to play a match and see what is where, nothing more.
//
// Usage: dev_shapes <assets/dev folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content_files.h"
#include "support/dts_writer.h"

namespace {

using kr::assets::Point2;
using kr::assets::Point3;
using kr::assets::Quat;
using kr::content::Rng;

constexpr float kPi = 3.14159265358979f;

// Material flag bits as the renderer reads them.
constexpr std::uint32_t kWrap = 0x3;
constexpr std::uint32_t kAdditive = 0x08;
constexpr std::uint32_t kSelfLit = 0x20;

Point3 add(Point3 a, Point3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3 sub(Point3 a, Point3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point3 normalised(Point3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0.0f ? Point3{a.x / l, a.y / l, a.z / l} : Point3{0, 0, 1};
}

// A rotation about the z axis, rounded to the file's 16-bit components so
// that what the file holds is exactly what the generator meant.
Quat quat_z(float deg) {
    const float h = deg * kPi / 360.0f;
    return kr::test::quat16(0, 0, static_cast<int>(std::lround(std::sin(h) * 32767.0f)),
                            static_cast<int>(std::lround(std::cos(h) * 32767.0f)));
}
Quat quat_y(float deg) {
    const float h = deg * kPi / 360.0f;
    return kr::test::quat16(0, static_cast<int>(std::lround(std::sin(h) * 32767.0f)), 0,
                            static_cast<int>(std::lround(std::cos(h) * 32767.0f)));
}
Quat quat_x(float deg) {
    const float h = deg * kPi / 360.0f;
    return kr::test::quat16(static_cast<int>(std::lround(std::sin(h) * 32767.0f)), 0, 0,
                            static_cast<int>(std::lround(std::cos(h) * 32767.0f)));
}

// Flat-shaded triangles in one node's space, faces wound counter-clockwise
// seen from outside.
struct Mesh {
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point2> uvs;
    std::vector<std::uint32_t> tris;

    // A corner that another triangle already has (the same place, normal and
    // texture point) is shared: the renderer shades each vertex once.
    std::map<std::array<float, 8>, std::uint32_t> corners;

    std::uint32_t corner(Point3 p, Point3 n, Point2 t) {
        const std::array<float, 8> key{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y};
        const auto [at, added] =
            corners.try_emplace(key, static_cast<std::uint32_t>(positions.size()));
        if (added) {
            positions.push_back(p);
            normals.push_back(n);
            uvs.push_back(t);
        }
        return at->second;
    }
    void triangle(Point3 a, Point3 b, Point3 c, Point2 ta, Point2 tb, Point2 tc) {
        const Point3 n = normalised(cross(sub(b, a), sub(c, a)));
        tris.insert(tris.end(), {corner(a, n, ta), corner(b, n, tb), corner(c, n, tc)});
    }
    void quad(Point3 a, Point3 b, Point3 c, Point3 d) {
        triangle(a, b, c, {0, 1}, {1, 1}, {1, 0});
        triangle(a, c, d, {0, 1}, {1, 0}, {0, 0});
    }
    void box(Point3 lo, Point3 hi) {
        const auto p = [&](int x, int y, int z) {
            return Point3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z};
        };
        quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1));  // top
        quad(p(0, 1, 0), p(1, 1, 0), p(1, 0, 0), p(0, 0, 0));  // bottom
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1));  // rear
        quad(p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1));  // front
        quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1));  // right
        quad(p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1));  // left
    }
    // A box whose long axis runs from a to b (both in the y-z plane through
    // x = 0, the box spanning x0..x1), `thick` across in that plane.
    void band(Point3 a, Point3 b, float x0, float x1, float thick) {
        const Point3 d = normalised(sub(b, a));
        const Point3 n{0, -d.z * thick * 0.5f, d.y * thick * 0.5f};
        const auto p = [&](int x, int end, int side) {
            const Point3 e = end ? b : a;
            const float k = side ? 1.0f : -1.0f;
            return Point3{x ? x1 : x0, e.y + n.y * k, e.z + n.z * k};
        };
        quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1));  // outer face
        quad(p(0, 1, 0), p(1, 1, 0), p(1, 0, 0), p(0, 0, 0));  // inner face
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1));  // end a
        quad(p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1));  // end b
        quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1));  // +x side
        quad(p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1));  // -x side
    }
    // A wheel: a prism of `sides` about the x axis through the origin, from
    // x0 to x1 (x0 < x1), with a hub standing out of the end at x1 when
    // `hub_high`, else of the one at x0, so that the turn shows.
    void wheel(float radius, float x0, float x1, bool hub_high, int sides) {
        const auto rim = [&](int i, float x) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
            return Point3{x, radius * std::cos(a), radius * std::sin(a)};
        };
        for (int i = 0; i < sides; ++i) {
            quad(rim(i, x0), rim(i + 1, x0), rim(i + 1, x1), rim(i, x1));
            triangle(rim(i, x1), rim(i + 1, x1), {x1, 0, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f});
            triangle(rim(i + 1, x0), rim(i, x0), {x0, 0, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f});
        }
        const float hub = radius * 0.6f;
        if (hub_high) {
            box({x1, -hub, -hub * 0.3f}, {x1 + 0.04f, hub, hub * 0.3f});
        } else {
            box({x0 - 0.04f, -hub, -hub * 0.3f}, {x0, hub, hub * 0.3f});
        }
    }
    // A pyramid (or, with `below`, a double pyramid) over a regular polygon.
    void spike(Point3 centre, float radius, float up, float below, int sides) {
        const Point3 top = add(centre, {0, 0, up});
        const Point3 bottom = add(centre, {0, 0, -below});
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const Point3 p0 = add(centre, {radius * std::cos(a0), radius * std::sin(a0), 0});
            const Point3 p1 = add(centre, {radius * std::cos(a1), radius * std::sin(a1), 0});
            triangle(p0, p1, top, {0, 1}, {1, 1}, {0.5f, 0});
            if (below > 0.0f) {
                triangle(p1, p0, bottom, {1, 1}, {0, 1}, {0.5f, 0});
            } else {
                triangle(p1, p0, centre, {1, 1}, {0, 1}, {0.5f, 0.5f});
            }
        }
    }
};

struct Node {
    std::string name;
    std::optional<std::uint32_t> parent;
    Point3 at;
    Mesh mesh;  // drawn by an object of the node's name when not empty
    std::uint32_t material = 0;
    bool hidden = false;  // the object's default state
};

struct Sequence {
    std::string name;
    float duration = 1.0f;
    bool cyclic = false;
    // Per animated node: one rotation and one translation a keyframe.
    std::vector<std::pair<std::uint32_t, std::vector<std::pair<Quat, Point3>>>> tracks;
    // Per object (by its node's index): one visibility a keyframe.
    std::vector<std::pair<std::uint32_t, std::vector<float>>> visibility{};
    // The animated materials (by frame-list index) it drives, and the
    // forward ground translation of its one ground frame (0: none).
    std::vector<std::uint32_t> frame_lists{};
    float ground_y = 0.0f;
};

struct Material {
    std::string name;  // file name beside the shape; a frame list ends in ".ifl"
    std::uint32_t flags = kWrap;
};

struct Model {
    std::vector<Node> nodes;
    std::vector<Sequence> sequences;
    // Material 0 is the shape's own picture, named when written.
    std::vector<Material> materials{{"", kWrap}};
};

kr::assets::ShapeMesh to_mesh(const Mesh& m, std::uint32_t material) {
    using namespace kr::assets;
    ShapeMesh out;
    out.kind = MeshKind::Standard;
    out.vertices = m.positions;
    out.normals = m.normals;
    out.encoded_normals.assign(m.positions.size(), 0);
    out.tverts = m.uvs;
    // The file winds triangles the other way round: (a, c, b).
    for (std::size_t i = 0; i + 2 < m.tris.size(); i += 3) {
        out.indices.insert(out.indices.end(), {m.tris[i], m.tris[i + 2], m.tris[i + 1]});
    }
    out.primitives = {
        kr::test::make_primitive(0, static_cast<std::uint32_t>(out.indices.size()), material)};
    for (const auto& p : m.positions) {
        out.bounds.min = {std::min(out.bounds.min.x, p.x), std::min(out.bounds.min.y, p.y),
                          std::min(out.bounds.min.z, p.z)};
        out.bounds.max = {std::max(out.bounds.max.x, p.x), std::max(out.bounds.max.y, p.y),
                          std::max(out.bounds.max.z, p.z)};
    }
    out.center = {(out.bounds.min.x + out.bounds.max.x) / 2,
                  (out.bounds.min.y + out.bounds.max.y) / 2,
                  (out.bounds.min.z + out.bounds.max.z) / 2};
    for (const auto& p : m.positions) {
        const Point3 d = sub(p, out.center);
        out.radius = std::max(out.radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    out.frame_count = 1;
    out.material_frame_count = 1;
    out.verts_per_frame = static_cast<std::int32_t>(m.positions.size());
    return out;
}

std::string make_dts(const Model& model) {
    using namespace kr::assets;
    Shape s;
    std::vector<Point3> world(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const Node& n = model.nodes[i];
        s.names.push_back(n.name);
        s.nodes.push_back({n.name, n.parent, Quat{}, n.at});
        world[i] = n.parent ? add(world[*n.parent], n.at) : n.at;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Box3 bounds{{inf, inf, inf}, {-inf, -inf, -inf}};
    std::uint32_t triangles = 0;
    // Node index to its object's index.
    std::vector<std::optional<std::uint32_t>> object_of(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const Node& n = model.nodes[i];
        if (n.mesh.positions.empty()) {
            continue;
        }
        const auto first = static_cast<std::uint32_t>(s.meshes.size());
        object_of[i] = static_cast<std::uint32_t>(s.objects.size());
        const float visibility = n.hidden ? 0.0f : 1.0f;
        s.objects.push_back({n.name, static_cast<std::uint32_t>(i), first, 1, visibility});
        s.object_state_visibility.push_back(visibility);
        s.meshes.push_back(to_mesh(n.mesh, n.material));
        triangles += static_cast<std::uint32_t>(n.mesh.tris.size() / 3);
        for (const auto& p : n.mesh.positions) {
            const Point3 w = add(p, world[i]);
            bounds.min = {std::min(bounds.min.x, w.x), std::min(bounds.min.y, w.y),
                          std::min(bounds.min.z, w.z)};
            bounds.max = {std::max(bounds.max.x, w.x), std::max(bounds.max.y, w.y),
                          std::max(bounds.max.z, w.z)};
        }
    }
    s.sub_shapes = {{0, static_cast<std::uint32_t>(s.nodes.size()), 0,
                     static_cast<std::uint32_t>(s.objects.size())}};
    s.names.push_back("detail64");
    s.details = {{"detail64", 0, 0, 64.0f, {triangles, 0.0f, 0}}};
    for (const Sequence& q : model.sequences) {
        s.names.push_back(q.name);
        ShapeSequence seq;
        seq.name = q.name;
        seq.flags = q.cyclic ? kSequenceCyclic : 0u;
        seq.keyframe_count =
            static_cast<std::int32_t>(!q.tracks.empty()       ? q.tracks.front().second.size()
                                      : !q.visibility.empty() ? q.visibility.front().second.size()
                                                              : 1);
        seq.duration = q.duration;
        seq.base_rotation = static_cast<std::int32_t>(s.node_rotations.size());
        seq.base_translation = static_cast<std::int32_t>(s.node_translations.size());
        seq.base_object_state = static_cast<std::int32_t>(s.object_state_visibility.size());
        for (const auto& [node, keys] : q.visibility) {
            seq.visibility_set.push_back(object_of.at(node).value());
            s.object_state_visibility.insert(s.object_state_visibility.end(), keys.begin(),
                                             keys.end());
        }
        seq.spare_sets[0] = q.frame_lists;
        if (q.ground_y != 0.0f) {
            seq.spare_values[1] = static_cast<std::uint32_t>(s.ground_translations.size());
            seq.spare_values[2] = 1;
            s.ground_translations.push_back({0, q.ground_y, 0});
        }
        for (const auto& [node, keys] : q.tracks) {
            seq.rotation_set.push_back(node);
            seq.translation_set.push_back(node);
            for (const auto& key : keys) {
                s.node_rotations.push_back(key.first);
            }
        }
        for (const auto& [node, keys] : q.tracks) {
            for (const auto& key : keys) {
                s.node_translations.push_back(key.second);
            }
        }
        s.sequences.push_back(std::move(seq));
    }
    // Shapes whose objects all show and never change keep no states at all.
    const bool states = std::any_of(model.nodes.begin(), model.nodes.end(),
                                    [](const Node& n) { return n.hidden; }) ||
                        std::any_of(model.sequences.begin(), model.sequences.end(),
                                    [](const Sequence& q) { return !q.visibility.empty(); });
    if (!states) {
        s.object_state_visibility.clear();
        for (ShapeSequence& q : s.sequences) {
            q.base_object_state = 0;
        }
    }
    s.object_state_frames.assign(s.object_state_visibility.size(), 0);
    s.object_state_material_frames.assign(s.object_state_visibility.size(), 0);
    for (const Material& m : model.materials) {
        if (m.name.ends_with(".ifl")) {
            s.names.push_back(m.name);
            s.ifl_materials.push_back(
                {m.name, static_cast<std::uint32_t>(s.materials.size()), 0, 0, 0});
        }
        s.materials.push_back(
            {m.name, m.flags, {std::nullopt, std::nullopt, std::nullopt}, {1.0f, 0.0f}});
    }
    s.bounds = bounds;
    s.center = {(bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2,
                (bounds.min.z + bounds.max.z) / 2};
    for (const auto& m : s.meshes) {
        for (const auto& p : m.vertices) {
            const Point3 d = sub(p, s.center);
            s.radius = std::max(s.radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            s.second_radius = std::max(s.second_radius, std::sqrt(d.x * d.x + d.y * d.y));
        }
    }
    kr::test::DtsWriteOptions o;
    o.version = 24;
    o.smallest_visible = std::pair<float, std::int32_t>{0.0f, 0};
    return kr::test::write_dts(s, o).bytes;
}

// A flat-coloured picture with a darker border and a little seeded grain,
// so faces read apart; sprites fade to transparent at the rim.
std::vector<std::uint8_t> paint(std::array<int, 3> rgb, std::uint64_t seed, bool glow) {
    constexpr int kSize = 64;
    Rng rng(seed);
    std::vector<std::uint8_t> px;
    px.reserve(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int edge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
            const double grain = rng.between(0.85, 1.0);
            const double shade = (edge < 3 ? 0.55 : 1.0) * grain;
            for (int c : rgb) {
                px.push_back(static_cast<std::uint8_t>(std::clamp(c * shade, 0.0, 255.0)));
            }
            double alpha = 1.0;
            if (glow) {
                const double dx = (x + 0.5) / kSize * 2 - 1, dy = (y + 0.5) / kSize * 2 - 1;
                alpha = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            }
            px.push_back(static_cast<std::uint8_t>(std::lround(alpha * 255)));
        }
    }
    return px;
}

// The tanks' shared pictures beside their shapes: the dark metal of the
// wheels and the gun, the muzzle flash, and the frame lists of the two
// tracks over four frames of their link pattern.
constexpr const char* kTankDark = "tankdark.png";
constexpr const char* kMuzzleFlash = "muzzleflash.png";
constexpr const char* kLeftTrack = "ltread.ifl";
constexpr const char* kRightTrack = "rtread.ifl";
constexpr int kTrackFrames = 4;
constexpr int kTrackFrameTicks = 2;  // of 30 a second
// Links across one track picture; one cycle of the frames moves the pattern
// by one link.
constexpr int kTrackLinks = 8;

// A small tank of half width w, half length l and hull height h (a saucer
// on its tracks with `saucer`). The nodes the tank layout reads keep their
// places: "inner_RF" ... at (±0.8 w, ±0.4 l, 0.25), "outer_RF" ... at
// (±0.8 w, ±0.85 l, 0.55), the turret, gun, muzzle, seat and scrum nodes;
// and the whole shape stays in the box it always had, from (-w, -l, 0) to
// (w, 1.55 l, h + 0.45), so the tank drives and collides as before. Each
// measure node's first child is its wheel's rotation node ("inner_RF_rot"),
// which holds the wheel: the treads measure an inner wheel's radius as its
// height, 0.25, and an outer one's as its half height plus the track's
// thickness under the inner wheels.
Model tank(float w, float l, float h, bool saucer) {
    Model m;
    m.materials.push_back({kLeftTrack, kWrap});                           // 1
    m.materials.push_back({kRightTrack, kWrap});                          // 2
    m.materials.push_back({kTankDark, kWrap});                            // 3
    m.materials.push_back({kMuzzleFlash, kWrap | kAdditive | kSelfLit});  // 4
    constexpr float kTrack = 0.04f;                                       // the track's thickness
    const float inner_z = 0.25f, outer_z = 0.55f;
    const float inner_r = inner_z - kTrack, outer_r = 0.15f;

    Node hull{"hull", std::nullopt, {0, 0, 0}, {}};
    if (saucer) {
        hull.mesh.spike({0, 0, h * 0.45f}, w, h * 0.55f, h * 0.45f, 12);
    } else {
        // The body between the tracks, a sloped glacis plate in front, and
        // the fenders over the tracks.
        hull.mesh.box({-0.6f * w, -l, 0.3f}, {0.6f * w, 0.75f * l, h});
        const float front = l, top = h, low = 0.3f;
        const Point3 a{-0.6f * w, 0.75f * l, top}, b{0.6f * w, 0.75f * l, top};
        const Point3 c{0.6f * w, front, low + 0.35f * (top - low)};
        const Point3 d{-0.6f * w, front, low + 0.35f * (top - low)};
        hull.mesh.quad(a, b, c, d);
        hull.mesh.quad(d, c, {0.6f * w, 0.75f * l, low}, {-0.6f * w, 0.75f * l, low});
        hull.mesh.triangle(b, {0.6f * w, 0.75f * l, low}, c, {0, 0}, {0, 1}, {1, 0.5f});
        hull.mesh.triangle(a, d, {-0.6f * w, 0.75f * l, low}, {0, 0}, {1, 0.5f}, {0, 1});
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side * 0.6f * w, x1 = side * w;
            hull.mesh.box({std::min(x0, x1), -0.97f * l, 0.8f},
                          {std::max(x0, x1), 0.97f * l, 0.88f});
        }
    }
    m.nodes.push_back(hull);  // 0
    Node turret{"codeTurret", 0u, {0, 0.1f * l, h}, {}};
    turret.mesh.box({-0.55f * w, -0.45f * l, 0}, {0.55f * w, 0.45f * l, 0.45f});
    // A bustle at the back, so the turret's turn shows.
    turret.mesh.box({-0.4f * w, -0.6f * l, 0.1f}, {0.4f * w, -0.45f * l, 0.35f});
    m.nodes.push_back(turret);  // 1
    // The gun's pitch node; the barrel under it recoils.
    m.nodes.push_back({"codeWeapon", 1u, {0, 0.35f * l, 0.25f}, {}});        // 2
    m.nodes.push_back({"codeMuzzle", 2u, {0, 1.1f * l, 0}, {}});             // 3
    m.nodes.push_back({"codeSeat", 1u, {-0.2f * w, -0.2f * l, 0.45f}, {}});  // 4
    m.nodes.push_back({"codeScrum", 0u, {0, 0, h + 1.6f}, {}});              // 5
    const char* const corners[] = {"RF", "RR", "LR", "LF"};
    const float sx[] = {1, 1, -1, -1}, sy[] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
        m.nodes.push_back({std::string("inner_") + corners[k],
                           0u,
                           {sx[k] * 0.8f * w, sy[k] * 0.4f * l, inner_z},
                           {}});
    }
    for (int k = 0; k < 4; ++k) {
        m.nodes.push_back({std::string("outer_") + corners[k],
                           0u,
                           {sx[k] * 0.8f * w, sy[k] * 0.85f * l, outer_z},
                           {}});
    }
    m.nodes.push_back({"smoke1", 0u, {0, -0.6f * l, h}, {}});  // 14
    // death1 throws the turret up and spins it; death2 tips the gun down
    // and knocks the turret sideways. Both toss the whole tank through
    // "codeFlip".
    const Point3 rest = m.nodes[1].at;
    Sequence d1{"death1", 1.2f, false, {}};
    Sequence d2{"death2", 0.9f, false, {}};
    std::vector<std::pair<Quat, Point3>> spin, knock, droop, hop, roll;
    for (int k = 0; k < 4; ++k) {
        const float f = static_cast<float>(k) / 3.0f;
        spin.push_back(
            {quat_z(120.0f * static_cast<float>(k)), add(rest, {0, 0, 2.5f * f * (1.6f - f)})});
        knock.push_back({quat_z(-25.0f * f), add(rest, {0.6f * f * w, 0, 0})});
        droop.push_back({quat_x(-20.0f * f), m.nodes[2].at});
        hop.push_back(
            {quat_x(-8.0f * f * (1.0f - f) * 4.0f), {0, 0, 0.6f * f * (1.0f - f) * 4.0f}});
        roll.push_back({quat_y(14.0f * f), {0, 0, 0.3f * f}});
    }

    // The tracks' frame of reference and the parts that hang off the nodes
    // above (appended, so the indices above stay).
    m.nodes.push_back({"tankall", std::nullopt, {0, 0, 0}, {}});  // 15
    const auto flip = static_cast<std::uint32_t>(m.nodes.size());
    m.nodes.push_back({"codeFlip", std::nullopt, {0, 0, 0}, {}});  // 16
    Node barrel{"barrel", 2u, {0, 0, 0}, {}, 3};
    barrel.mesh.box({-0.08f, 0, -0.08f}, {0.08f, 1.1f * l - 0.02f, 0.08f});
    barrel.mesh.box({-0.12f, 1.1f * l - 0.3f, -0.12f}, {0.12f, 1.1f * l - 0.02f, 0.12f});
    const auto barrel_node = static_cast<std::uint32_t>(m.nodes.size());
    m.nodes.push_back(barrel);
    // Around the muzzle, inside the box the shape always had.
    Node flash{"flash", 3u, {0, 0, 0}, {}, 4, true};
    flash.mesh.box({-0.18f, -0.3f, -0.18f}, {0.18f, 0.0f, 0.18f});
    const auto flash_node = static_cast<std::uint32_t>(m.nodes.size());
    m.nodes.push_back(flash);

    // The wheels, each on the first child of its measure node, centred on
    // it; then the two tracks around them.
    const float wheel_x0 = 0.67f * w, wheel_x1 = 0.93f * w;
    for (int k = 0; k < 8; ++k) {
        const auto measure = static_cast<std::uint32_t>(6 + k);
        const bool inner = k < 4;
        const bool right = sx[k % 4] > 0;
        Node wheel{m.nodes[measure].name + "_rot", measure, {0, 0, 0}, {}, 3};
        const float half_width = 0.5f * (wheel_x1 - wheel_x0);
        wheel.mesh.wheel(inner ? inner_r : outer_r, -half_width, half_width, right, 12);
        m.nodes.push_back(wheel);
    }
    // One track per side: along the ground under the inner wheels, up over
    // the sprockets at both ends and back along the top.
    float top_run = 0.0f;
    for (const float side : {-1.0f, 1.0f}) {
        Node track{side < 0 ? "track_left" : "track_right", 0u, {0, 0, 0}, {}, side < 0 ? 1u : 2u};
        const float x0 = side * wheel_x0, x1 = side * wheel_x1;
        const float lo = std::min(x0, x1), hi = std::max(x0, x1);
        const float half = kTrack * 0.5f;
        const float ground_y = 0.4f * l, end_y = 0.85f * l + outer_r + half;
        const float top_y = 0.85f * l, top_z = outer_z + outer_r + half;
        const Point3 pts[] = {
            {0, -ground_y, half}, {0, ground_y, half}, {0, end_y, outer_z},
            {0, top_y, top_z},    {0, -top_y, top_z},  {0, -end_y, outer_z},
        };
        for (int i = 0; i < 6; ++i) {
            track.mesh.band(pts[i], pts[(i + 1) % 6], lo, hi, kTrack);
        }
        top_run = 2.0f * top_y;
        m.nodes.push_back(track);
    }
    d1.tracks = {{1u, spin}, {flip, hop}};
    d2.tracks = {{1u, knock}, {2u, droop}, {flip, roll}};
    // The recoil: the barrel kicks back 0.3 and runs out again; the flash
    // shows for the first half.
    Sequence fire{"fire", 0.3f, false, {}};
    fire.tracks = {
        {barrel_node, {{Quat{}, {0, -0.3f, 0}}, {Quat{}, {0, -0.15f, 0}}, {Quat{}, {0, 0, 0}}}}};
    fire.visibility = {{flash_node, {1.0f, 0.0f, 0.0f}}};
    // A cycle of the track's frames moves its pattern one link along the top
    // run: the ground translation of that cycle.
    const float cycle = static_cast<float>(kTrackFrames * kTrackFrameTicks) / 30.0f;
    Sequence left{"LTread", cycle, true, {}};
    left.frame_lists = {0};
    left.ground_y = top_run / static_cast<float>(kTrackLinks);
    Sequence right = left;
    right.name = "RTread";
    right.frame_lists = {1};
    m.sequences = {d1, d2, fire, left, right};
    return m;
}

Model block(float sx, float sy, float sz) {
    Model m;
    Node root{"root", std::nullopt, {0, 0, 0}, {}};
    root.mesh.box({-sx, -sy, 0}, {sx, sy, 2 * sz});
    m.nodes.push_back(root);
    return m;
}

// A node "spin" above the root that turns a quarter in each step of the
// sequence (pickups' activation, an explosion's rise).
Model spinner(float radius, float up, float below, int sides, const std::string& seq,
              float duration, bool rises) {
    Model m;
    m.nodes.push_back({"root", std::nullopt, {0, 0, 0}, {}});
    Node spin{"spin", 0u, {0, 0, below + 0.05f}, {}};
    spin.mesh.spike({0, 0, 0}, radius, up, below, sides);
    m.nodes.push_back(spin);
    if (!seq.empty()) {
        std::vector<std::pair<Quat, Point3>> keys;
        for (int k = 0; k < 5; ++k) {
            const float f = static_cast<float>(k) / 4.0f;
            keys.push_back({quat_z(90.0f * static_cast<float>(k)),
                            add(spin.at, {0, 0, rises ? radius * f : 0.0f})});
        }
        m.sequences.push_back({seq, duration, !rises, {{1u, keys}}});
    }
    return m;
}

struct Entry {
    const char* path;  // below assets/dev
    Model model;
    std::array<int, 3> colour;
};

void write(const std::filesystem::path& out, Entry e, std::uint64_t seed) {
    const std::filesystem::path shape = out / e.path;
    const std::string texture = shape.stem().string() + ".png";
    e.model.materials[0].name = texture;
    const bool glow = (e.model.materials[0].flags & kAdditive) != 0;
    kr::content::write_file(shape, make_dts(e.model));
    kr::content::write_png(shape.parent_path() / texture, 64, 64, 4, paint(e.colour, seed, glow));
}

// Link bars across a dark track, moved a quarter link along per frame.
std::vector<std::uint8_t> track_frame(int frame) {
    constexpr int kSize = 64;
    constexpr int kLink = kSize / kTrackLinks;
    std::vector<std::uint8_t> px;
    px.reserve(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        const int phase = ((y - frame * kLink / kTrackFrames) % kLink + kLink) % kLink;
        for (int x = 0; x < kSize; ++x) {
            const bool edge = x < 5 || x >= kSize - 5;
            const int grey = phase < 3 ? 140 : edge ? 46 : 70;
            px.insert(px.end(), {static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                                 static_cast<std::uint8_t>(grey * 0.95), 255});
        }
    }
    return px;
}

// What every tank shares: the track frames and their two frame lists, the
// dark metal and the muzzle flash.
void write_tank_pictures(const std::filesystem::path& folder) {
    std::string list;
    for (int k = 0; k < kTrackFrames; ++k) {
        const std::string name = "tread" + std::to_string(k) + ".png";
        kr::content::write_png(folder / name, 64, 64, 4, track_frame(k));
        list += name + " " + std::to_string(kTrackFrameTicks) + "\n";
    }
    kr::content::write_file(folder / kLeftTrack, list);
    kr::content::write_file(folder / kRightTrack, list);
    kr::content::write_png(folder / kTankDark, 64, 64, 4, paint({64, 66, 70}, 0x7A4Cull, false));
    kr::content::write_png(folder / kMuzzleFlash, 64, 64, 4,
                           paint({255, 220, 120}, 0xF1A5ull, true));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dev_shapes <assets/dev folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        Model fireball = spinner(1.0f, 1.0f, 1.0f, 8, "explode", 1.0f, true);
        fireball.materials[0].flags = kWrap | kAdditive | kSelfLit;
        Model splash = spinner(1.6f, 0.6f, 0.3f, 10, "explode", 1.0f, true);
        splash.materials = fireball.materials;
        Model volcano = spinner(12.0f, 9.0f, 0.0f, 9, "", 0.0f, false);
        volcano.nodes.push_back({"direction", 0u, {0, 0, 9.0f}, {}});
        volcano.nodes.push_back({"muzzlenode", 0u, {0, 0, 9.5f}, {}});
        Model goal = block(2.0f, 0.3f, 1.5f);
        Model pad = block(2.0f, 2.0f, 0.08f);

        std::vector<Entry> entries = {
            {"models/tanks/tank01.dts", tank(0.95f, 1.3f, 1.0f, false), {90, 170, 80}},
            {"models/tanks/tank02.dts", tank(1.1f, 1.5f, 1.1f, false), {80, 120, 190}},
            {"models/tanks/tank03.dts", tank(1.3f, 1.8f, 1.25f, false), {170, 90, 70}},
            {"models/tanks/tank04.dts", tank(1.7f, 2.3f, 1.5f, false), {120, 60, 150}},
            {"models/tanks/tank05.dts", tank(1.6f, 1.6f, 1.1f, true), {170, 170, 180}},
            {"models/tanks/brain.dts",
             spinner(0.35f, 0.35f, 0.35f, 6, "", 0, false),
             {220, 140, 160}},
            {"models/tanks/brainjar01.dts", block(0.3f, 0.3f, 0.3f), {150, 210, 200}},
            {"models/tanks/brainjar02.dts", block(0.32f, 0.32f, 0.32f), {150, 200, 220}},
            {"models/tanks/brainjar03.dts", block(0.35f, 0.35f, 0.35f), {160, 190, 230}},
            {"models/tanks/brainjar04.dts", block(0.4f, 0.4f, 0.4f), {200, 190, 230}},
            {"models/tanks/bot01.dts", block(0.3f, 0.3f, 0.3f), {176, 120, 70}},
            {"models/tanks/bot02.dts", block(0.3f, 0.3f, 0.3f), {190, 190, 200}},
            {"models/tanks/bot03.dts", block(0.3f, 0.3f, 0.3f), {220, 190, 60}},
            {"models/items/boostpad.dts", pad, {60, 200, 230}},
            {"models/items/jumppad.dts", pad, {230, 200, 60}},
            {"models/items/health.dts", block(0.6f, 0.6f, 0.3f), {220, 60, 60}},
            {"models/items/powerup.dts",
             spinner(0.6f, 0.7f, 0.7f, 4, "", 0, false),
             {230, 150, 40}},
            {"models/items/recharge.dts",
             spinner(0.6f, 0.6f, 0.6f, 6, "activate", 0.8f, false),
             {60, 220, 90}},
            {"models/items/scrumball.dts",
             spinner(0.7f, 0.7f, 0.7f, 6, "", 0, false),
             {240, 240, 240}},
            {"models/items/scrumgoal.dts", goal, {240, 220, 90}},
            {"models/markers/octahedron.dts",
             spinner(0.5f, 0.5f, 0.5f, 4, "", 0, false),
             {250, 250, 120}},
            {"models/volcano/volcano.dts", volcano, {90, 60, 50}},
            {"models/volcano/volcanorock01.dts",
             spinner(0.5f, 0.4f, 0.4f, 5, "", 0, false),
             {70, 50, 40}},
            {"models/effects/defaultexplosion.dts", fireball, {255, 150, 50}},
            {"models/effects/bounceexplosion.dts", fireball, {120, 200, 255}},
            {"models/effects/areaexplosion.dts", splash, {160, 255, 120}},
        };
        std::uint64_t seed = 0xDE5A55E7ull;
        for (auto& e : entries) {
            write(out, e, seed++);
        }
        write_tank_pictures(out / "models/tanks");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dev_shapes: %s\n", e.what());
        return 1;
    }
    return 0;
}
