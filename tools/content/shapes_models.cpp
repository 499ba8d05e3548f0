// Writes the props and projectile shapes of the program's own content as .dts
// files: low-poly, flat-shaded geometry built from a handful of primitives,
// one visible object drawn by "detail64" and one simple solid drawn only by
// "collision-1". Every random choice comes from a seeded Rng, so a rerun
// writes the same bytes.
//
// Texture coordinates point into the pictures that shapes_textures.cpp
// paints; the regions named here (Rect values) must match its layouts.
//
// Usage: shapes_models <builtin folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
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
using kr::content::Rng;

constexpr float kPi = 3.14159265358979f;

Point3 operator+(Point3 a, Point3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3 operator-(Point3 a, Point3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3 operator*(Point3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(Point3 a, Point3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Point3 a) {
    return std::sqrt(dot(a, a));
}
// A zero-length vector comes back as +z, so callers need no check of their own: a tube whose two
// ends coincide still gets a usable axis instead of a division by zero.
Point3 normalised(Point3 a) {
    const float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : Point3{0, 0, 1};
}
// A direction square to `axis` (not normalised), from whichever world axis
// lies further from it.
Point3 across(Point3 axis) {
    // The 0.9 test presumes a unit-length `axis`. It keeps the cross product at least about 0.44
    // long (the root of 1 - 0.81), so normalising it is well conditioned. For {0, 0, 1} the x axis
    // is picked and the result is {0, -1, 0}.
    return cross(std::fabs(axis.z) < 0.9f ? Point3{0, 0, 1} : Point3{1, 0, 0}, axis);
}

// An affine map: columns x, y, z (the images of the axes) and a translation.
struct Xf {
    Point3 x{1, 0, 0};
    Point3 y{0, 1, 0};
    Point3 z{0, 0, 1};
    Point3 t{};
    // The translation is added too, so this maps points. Passing a direction would shift it by
    // `t`, which is why the composition below takes `t` off again.
    Point3 operator()(Point3 p) const { return x * p.x + y * p.y + z * p.z + t; }
    Xf operator*(const Xf& o) const {  // o first, then this
        Xf r;
        // The columns are directions, so the translation that operator() adds is removed from
        // them, while `o.t` is a point and goes through the whole map. In move(0, 0, 0.3) *
        // turn_y(90) a point {0, 0, 1} is first turned to {1, 0, 0} and then raised to {1, 0,
        // 0.3}.
        r.x = (*this)(o.x) - t;
        r.y = (*this)(o.y) - t;
        r.z = (*this)(o.z) - t;
        r.t = (*this)(o.t);
        return r;
    }
};

Xf move(float x, float y, float z) {
    Xf r;
    r.t = {x, y, z};
    return r;
}
// Positive angles turn +y towards +z. The builders below mostly model along z, and turn_x(-90)
// then lays +z along +y, as for the rocket.
Xf turn_x(float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    Xf r;
    r.y = {0, c, s};
    r.z = {0, -s, c};
    return r;
}
// Positive angles turn +z towards +x, so turn_y(90) lays a shape built along z along the x axis,
// with its old +x side facing down.
Xf turn_y(float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    Xf r;
    r.x = {c, 0, -s};
    r.z = {s, 0, c};
    return r;
}
// Positive angles turn +x towards +y, counter-clockwise seen from above.
Xf turn_z(float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    Xf r;
    r.x = {c, s, 0};
    r.y = {-s, c, 0};
    return r;
}

// A region of a picture, u to the right and v down.
struct Rect {
    // The corners may lie beyond 0 to 1: {0, 0, 2, 6} repeats a picture twice across and six times
    // down, which relies on a material with kWrap.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Maps fractions of the region to picture coordinates. With {0.5, 0, 1, 0.5}, at(0.5, 1) gives
    // u = 0.5 + 0.5 * 0.5 = 0.75 and v = 0.5. Since v runs down, t = 1 is the lower edge.
    Point2 at(float s, float t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};
constexpr Rect kWhole{};

// Which way a face must look: away from a point, towards it, or as wound.
enum class Facing { Away, Toward, AsGiven };

// Flat-shaded triangle soup per material; -1 is the collision "material".
struct Builder {
    // These three arrays run in parallel, one entry per corner. poly() appends fresh corners for
    // each face and shares none with its neighbours; that keeps the shading flat and lets two
    // faces meet at a point with different picture coordinates.
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point2> uvs;
    // Keyed by material number, with indices into the arrays above. The map iterates in ascending
    // key order, so the primitives that to_mesh makes come out in a fixed order.
    std::map<int, std::vector<std::uint32_t>> groups;  // triples wound outward (CCW)
    // Applied by poly() at the moment a face is added. Changing it later leaves earlier faces
    // where they are, so it must be set before the calls it is meant for and put back afterwards.
    Xf xf;
    // Read when a face is added, like `xf`. For the visible mesh it is an index into the model's
    // material list, and it stays in force until a build function sets it again.
    int material = 0;
    // Open surfaces one can look into (torn ends, bells) get their back too.
    bool two_sided = false;

    // One flat polygon. With a hint, the winding is turned so that the face
    // looks away from (or towards) that point, given in the builder's frame.
    void poly(std::vector<Point3> pts, std::vector<Point2> tex, std::optional<Point3> hint = {},
              Facing facing = Facing::Away) {
        // Moving the corners first means that the length tests, the normal and the winding test
        // below are made in the shape's own space. The hint has to go through the same map before
        // it can be compared.
        for (auto& p : pts) {
            p = xf(p);
        }
        // Coincident corners (a cone's tip) would make zero-area triangles.
        std::vector<Point3> q;
        std::vector<Point2> qt;
        // A corner is dropped when the next one, wrapping round at the end, coincides with it, so
        // the last of a run survives. At a cone's tip loft() passes {a[j], a[k], b[k], b[j]} with
        // b[k] equal to b[j]: b[k] goes and a triangle remains, with the picture coordinate of
        // b[j].
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Point3& next = pts[(i + 1) % pts.size()];
            if (length(pts[i] - next) > 1e-5f) {
                q.push_back(pts[i]);
                qt.push_back(i < tex.size() ? tex[i] : Point2{});
            }
        }
        // Reached when the polygon collapses to a line or a point, as the lid over a ring of
        // radius 0 does. Such faces vanish quietly, so callers may ask for caps on a pointed end.
        if (q.size() < 3) {
            return;
        }
        // Summing over all edges gives a sensible average normal even when the corners are not
        // quite in one plane, as with loft quads between uneven rings. The length of the sum is
        // twice the area.
        Point3 n{};  // Newell's normal
        Point3 centre{};
        for (std::size_t i = 0; i < q.size(); ++i) {
            const Point3& a = q[i];
            const Point3& b = q[(i + 1) % q.size()];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
            centre = centre + a;
        }
        // Corners can be distinct and still lie on one line; that leaves no area and no direction
        // to normalise.
        if (length(n) < 1e-7f) {
            return;
        }
        centre = centre * (1.0f / static_cast<float>(q.size()));
        if (hint && facing != Facing::AsGiven) {
            // Positive when the normal points from the hint towards the face's centre. Zero, a
            // hint lying in the face's own plane, counts as looking away, so a hint should be
            // clearly to one side.
            const float side = dot(n, centre - xf(*hint));
            if ((facing == Facing::Away) != (side >= 0.0f)) {
                // Corners and picture coordinates are reversed together so that the pairs stay
                // matched. Flipping the normal then saves working it out again from the new order.
                std::reverse(q.begin(), q.end());
                std::reverse(qt.begin(), qt.end());
                n = n * -1.0f;
            }
        }
        n = normalised(n);
        // Taken before the corners are appended, so that the triangle indices below start at this
        // face's first corner.
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (std::size_t i = 0; i < q.size(); ++i) {
            positions.push_back(q[i]);
            normals.push_back(n);
            uvs.push_back(qt[i]);
        }
        auto& g = groups[material];
        // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3). This fills the
        // outline properly when it is convex, so callers must split hollow outlines into convex
        // pieces.
        for (std::uint32_t i = 1; i + 1 < q.size(); ++i) {
            g.insert(g.end(), {base, base + i, base + i + 1});
        }
        if (two_sided) {
            // The back needs corners of its own because its normals point the other way. Its
            // triangles swap their last two indices to be wound for a viewer on that side.
            const auto back = static_cast<std::uint32_t>(positions.size());
            for (std::size_t i = 0; i < q.size(); ++i) {
                positions.push_back(q[i]);
                normals.push_back(n * -1.0f);
                uvs.push_back(qt[i]);
            }
            for (std::uint32_t i = 1; i + 1 < q.size(); ++i) {
                g.insert(g.end(), {back, back + i + 1, back + i});
            }
        }
    }

    // Ring-to-ring surface: quads between consecutive rings (each closed
    // unless `open`), faces looking away from (or towards) the line of ring
    // centres; caps on the first and last ring when asked.
    void loft(const std::vector<std::vector<Point3>>& rings, Rect r, bool caps,
              Facing facing = Facing::Away, bool open = false, std::optional<Rect> cap_rect = {}) {
        // The average of each ring's points stands for the middle of the shape at that ring. It
        // steers the facing of the walls and, through the neighbouring ring, that of the caps.
        // Rings must not be empty, since the sum is divided by their size.
        std::vector<Point3> centres;
        for (const auto& ring : rings) {
            Point3 c{};
            for (const auto& p : ring) {
                c = c + p;
            }
            centres.push_back(c * (1.0f / static_cast<float>(ring.size())));
        }
        for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
            const auto& a = rings[i];
            const auto& b = rings[i + 1];
            // The size of ring `a` is used to index ring `b` as well, so all rings passed in must
            // have the same number of points, listed from matching starting positions.
            const std::size_t n = a.size();
            // Nine points in a closed ring give nine quads, the last one wrapping back to point 0.
            // An open strip of seven points gives six, and its two edges stay unjoined.
            const std::size_t segs = open ? n - 1 : n;
            // Midway between the two ring centres. The facing test works as long as this point
            // lies inside the band; for an open or strongly bent profile that has to be checked.
            const Point3 hint = (centres[i] + centres[i + 1]) * 0.5f;
            // The first ring takes the lower edge of the region and the last the upper: with three
            // rings v goes 1, 0.5, 0. Steps go by ring number and not by distance, so unevenly
            // spaced rings stretch the picture.
            const float v0 = 1.0f - static_cast<float>(i) / static_cast<float>(rings.size() - 1);
            const float v1 =
                1.0f - static_cast<float>(i + 1) / static_cast<float>(rings.size() - 1);
            for (std::size_t j = 0; j < segs; ++j) {
                const std::size_t k = (j + 1) % n;
                // Derived from `j` and not from the wrapped `k`: the closing quad runs up to u = 1
                // instead of jumping back to 0, which would squeeze the whole picture backwards
                // into it.
                const float u0 = static_cast<float>(j) / static_cast<float>(segs);
                const float u1 = static_cast<float>(j + 1) / static_cast<float>(segs);
                poly({a[j], a[k], b[k], b[j]},
                     {r.at(u0, v0), r.at(u1, v0), r.at(u1, v1), r.at(u0, v1)}, hint, facing);
            }
        }
        if (caps && rings.size() >= 2) {
            // Each cap looks away from the centre of the ring next to it. For a two-ring bar these
            // are simply the opposite ends.
            cap(rings.front(), centres[1], cap_rect.value_or(r));
            cap(rings.back(), centres[centres.size() - 2], cap_rect.value_or(r));
        }
    }

    // A flat lid over a ring, looking away from `inside`, its picture a disc
    // across the rect.
    void cap(const std::vector<Point3>& ring, Point3 inside, Rect r) {
        Point3 c{};
        for (const auto& p : ring) {
            c = c + p;
        }
        c = c * (1.0f / static_cast<float>(ring.size()));
        // Starts just above zero so that a ring shrunk to a point does not divide by zero below.
        // poly() then discards that lid anyway.
        float reach = 1e-6f;
        for (const auto& p : ring) {
            reach = std::max(reach, length(p - c));
        }
        // `axis` points out of the solid. For a ring square to it, `side` and `up` span the lid,
        // and side x up gives `axis` again, so the picture is not mirrored when seen from outside.
        const Point3 axis = normalised(c - inside);
        const Point3 side = normalised(across(axis));
        const Point3 up = cross(axis, side);
        std::vector<Point2> tex;
        for (const auto& p : ring) {
            const Point3 d = p - c;
            // The ring's centre lands on the middle of the region and its furthest corner half a
            // region away: a point at `reach` along `side` gets (1, 0.5). The `up` term is
            // subtracted because v runs down.
            tex.push_back(
                r.at(0.5f + 0.5f * dot(d, side) / reach, 0.5f - 0.5f * dot(d, up) / reach));
        }
        poly(ring, tex, inside, Facing::Away);
    }

    void box(Point3 lo, Point3 hi, Rect sides = kWhole, std::optional<Rect> top = {}) {
        const Point3 c = (lo + hi) * 0.5f;
        // The bits of `i` choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. So p(5) is
        // {hi.x, lo.y, hi.z}.
        const auto p = [&](int i) {
            return Point3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        };
        // In order: bottom, top, -y, +y, -x, +x. The rows are not wound alike; poly() sorts that
        // out from the box's centre. Each wall lists its two low corners first, so that the
        // picture stands upright on it. The index 1 tested below is the top.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f) {
            const Rect& r = (f == 1 && top) ? *top : sides;
            poly({p(faces[f][0]), p(faces[f][1]), p(faces[f][2]), p(faces[f][3])},
                 {r.at(0, 1), r.at(1, 1), r.at(1, 0), r.at(0, 0)}, c, Facing::Away);
        }
    }

    // A surface of revolution about z: (radius, height) from bottom to top.
    void lathe(const std::vector<std::pair<float, float>>& profile, int segments, Rect r, bool caps,
               float phase_deg = 0.0f, const std::function<float(float)>& rmod = {},
               std::optional<Rect> cap_rect = {}) {
        // A radius of 0 in the profile makes a ring of coincident points. The quads next to it
        // become triangles in poly(), so a pointed end closes itself and needs no cap.
        std::vector<std::vector<Point3>> rings;
        for (const auto& [rad, z] : profile) {
            std::vector<Point3> ring;
            for (int j = 0; j < segments; ++j) {
                // The first corner sits at `phase_deg`. With 4 segments, 45 degrees turns the
                // square so that its sides lie along x and y; its half width is then the radius
                // times 0.707.
                const float a = (phase_deg * kPi / 180.0f) +
                                2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
                // `rmod` gets the angle in radians, phase included, and scales the radius at that
                // corner for every height of the profile.
                const float k = rmod ? rmod(a) : 1.0f;
                ring.push_back({rad * k * std::cos(a), rad * k * std::sin(a), z});
            }
            rings.push_back(ring);
        }
        loft(rings, r, caps, Facing::Away, false, cap_rect);
    }

    // A round bar from a to b.
    void tube(Point3 a, Point3 b, float radius, int segments, Rect r, bool caps = true) {
        const Point3 axis = normalised(b - a);
        // `s`, `t` and the axis are square to each other and of unit length, so the cross-section
        // stays round for any direction of the bar.
        const Point3 s = normalised(across(axis));
        const Point3 t = cross(axis, s);
        std::vector<std::vector<Point3>> rings(2);
        for (int j = 0; j < segments; ++j) {
            const float ang = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const Point3 off = (s * std::cos(ang) + t * std::sin(ang)) * radius;
            rings[0].push_back(a + off);
            rings[1].push_back(b + off);
        }
        loft(rings, r, caps);
    }

    // A bar along a path, its rings carried along without twisting.
    void sweep(const std::vector<Point3>& path, float radius, int segments, Rect r) {
        std::vector<std::vector<Point3>> rings;
        Point3 prev_s{};
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The direction at a path point is taken from its two neighbours, which halves the
            // bend between the bars on either side. At the ends the index is held at the first or
            // last point, leaving the single segment there.
            const Point3 ahead = path[std::min(i + 1, path.size() - 1)];
            const Point3 behind = path[i == 0 ? 0 : i - 1];
            const Point3 axis = normalised(ahead - behind);
            // The previous ring's side vector, less its part along the new axis, starts the next
            // ring. Calling across() afresh could switch world axes between two points and twist
            // the bar between them.
            Point3 s = i == 0 ? across(axis) : prev_s - axis * dot(prev_s, axis);
            s = normalised(s);
            prev_s = s;
            const Point3 t = cross(axis, s);
            std::vector<Point3> ring;
            for (int j = 0; j < segments; ++j) {
                const float ang = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
                ring.push_back(path[i] + (s * std::cos(ang) + t * std::sin(ang)) * radius);
            }
            rings.push_back(ring);
        }
        loft(rings, r, true);
    }

    // A block with straight sides: an outline (any winding) at z0, the same
    // outline scaled by `taper` and shifted at z1.
    void prism(const std::vector<Point2>& outline, float z0, float z1, Rect sides,
               float taper = 1.0f, Point2 shift = {}, std::optional<Rect> top = {}) {
        std::vector<std::vector<Point3>> rings(2);
        for (const auto& p : outline) {
            rings[0].push_back({p.x, p.y, z0});
            rings[1].push_back({p.x * taper + shift.x, p.y * taper + shift.y, z1});
        }
        // The caps are left to the calls below, because loft() would put one picture region on
        // both and the top may have its own.
        loft(rings, sides, false);
        // `taper` scales about the origin of the outline's plane, not about the outline's middle.
        // The lids are fanned from their first corner, so the outline must be convex.
        const Point3 mid{shift.x * 0.5f, shift.y * 0.5f, (z0 + z1) * 0.5f};
        cap(rings[0], mid, sides);
        cap(rings[1], mid, top.value_or(sides));
    }

    // A lumpy rock: an icosahedron, split `splits` times, each corner pushed
    // in or out at random; picture coordinates projected along the face's
    // main axis so the rock texture tiles across it.
    void rock(Rng& rng, Point3 centre, Point3 radii, float rough, int splits, float tex_scale) {
        // The golden ratio: the twelve points (0, ±1, ±g) and their rotations are the corners of a
        // regular icosahedron, brought to unit length below.
        const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
        std::vector<Point3> v = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                                 {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                                 {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
        std::vector<std::array<std::uint32_t, 3>> f = {
            {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
            {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
            {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
        for (auto& p : v) {
            p = normalised(p);
        }
        // Each pass turns one triangle into four, so 20 faces become 80 after one split, and 12
        // corners become 42 because there are 30 edges to halve.
        for (int s = 0; s < splits; ++s) {
            std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mids;
            const auto mid = [&](std::uint32_t a, std::uint32_t b) {
                // The key ignores the edge's direction. Two triangles sharing an edge walk it in
                // opposite directions and must get the same midpoint; with two copies, the random
                // push below would move them apart and open a crack.
                const auto key = std::minmax(a, b);
                auto it = mids.find(key);
                if (it != mids.end()) {
                    return it->second;
                }
                // Brought out to the unit sphere; left on the flat face, the midpoints would keep
                // the icosahedron's outline.
                v.push_back(normalised((v[a] + v[b]) * 0.5f));
                const auto idx = static_cast<std::uint32_t>(v.size() - 1);
                mids.emplace(key, idx);
                return idx;
            };
            std::vector<std::array<std::uint32_t, 3>> next;
            for (const auto& t : f) {
                const std::uint32_t ab = mid(t[0], t[1]), bc = mid(t[1], t[2]),
                                    ca = mid(t[2], t[0]);
                // Three triangles at the old corners and one in the middle joining the midpoints.
                next.push_back({t[0], ab, ca});
                next.push_back({t[1], bc, ab});
                next.push_back({t[2], ca, bc});
                next.push_back({ab, bc, ca});
            }
            f = std::move(next);
        }
        std::vector<Point3> w;
        for (const auto& p : v) {
            // One draw per corner, taken even when `rough` is 0, and the factor applies to all
            // three radii together. With 0.18 a corner ends between 0.82 and 1.18 times its
            // distance from the centre.
            const float k = 1.0f + rough * static_cast<float>(rng.between(-1.0, 1.0));
            w.push_back(centre + Point3{p.x * radii.x, p.y * radii.y, p.z * radii.z} * k);
        }
        for (const auto& t : f) {
            const Point3 a = w[t[0]], b = w[t[1]], c = w[t[2]];
            const Point3 n = cross(b - a, c - a);
            // Drops the axis that the face looks along most, to keep stretching small. The normal
            // is taken before `xf`, so the pattern tilts with the rock. On upright faces z is
            // negated because v runs down. The results run beyond 0 to 1: at a scale of 0.5 the
            // picture repeats every 2 units.
            const auto project = [&](Point3 p) {
                const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
                if (az >= ax && az >= ay) {
                    return Point2{p.x * tex_scale, p.y * tex_scale};
                }
                if (ax >= ay) {
                    return Point2{p.y * tex_scale, -p.z * tex_scale};
                }
                return Point2{p.x * tex_scale, -p.z * tex_scale};
            };
            poly({a, b, c}, {project(a), project(b), project(c)}, centre, Facing::Away);
        }
    }
};

// Corners go counter-clockwise from `phase_deg`. For eight corners a phase of 22.5 puts flat sides
// towards the axes instead of points.
std::vector<Point2> regular(int n, float radius, float phase_deg = 0.0f) {
    std::vector<Point2> out;
    for (int i = 0; i < n; ++i) {
        const float a =
            (phase_deg + 360.0f * static_cast<float>(i) / static_cast<float>(n)) * kPi / 180.0f;
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

// Material flag bits as the renderer reads them.
constexpr std::uint32_t kWrap = 0x3;  // texture repeats in s and t
constexpr std::uint32_t kAdditive = 0x08;
constexpr std::uint32_t kSelfLit = 0x20;
// Leaves kWrap out, so a picture drawn with it is not set to repeat; the glowing faces below keep
// their coordinates within 0 to 1.
constexpr std::uint32_t kGlow = kAdditive | kSelfLit;

// The position in a model's list is the number that build functions assign to Builder::material.
struct Material {
    std::string texture;
    std::uint32_t flags = kWrap;
};

// Turns one builder into a single-frame mesh, and also widens `bounds`, which the caller shares
// between the visible mesh and the solid.
kr::assets::ShapeMesh to_mesh(const Builder& b, kr::assets::Box3& bounds) {
    using namespace kr::assets;
    ShapeMesh m;
    m.kind = MeshKind::Standard;
    m.vertices = b.positions;
    m.normals = b.normals;
    m.encoded_normals.assign(b.positions.size(), 0);
    m.tverts = b.uvs;
    // One primitive per material, covering a run of the shared index list. `start` is read before
    // the run is appended, and the count is what was added since.
    for (const auto& [mat, tris] : b.groups) {
        const auto start = static_cast<std::uint32_t>(m.indices.size());
        // The file winds triangles the other way round: (a, c, b).
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            m.indices.insert(m.indices.end(), {tris[i], tris[i + 2], tris[i + 1]});
        }
        // A negative material cannot be stored as an index, so the solid's triangles get this
        // fixed word instead.
        const std::uint32_t word = mat < 0 ? 0x10000000u : static_cast<std::uint32_t>(mat);
        m.primitives.push_back(kr::test::make_primitive(
            start, static_cast<std::uint32_t>(m.indices.size()) - start, word));
    }
    Box3 box = m.bounds;
    for (const auto& p : m.vertices) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
        bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y),
                      std::min(bounds.min.z, p.z)};
        bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y),
                      std::max(bounds.max.z, p.z)};
    }
    m.bounds = box;
    m.center = (box.min + box.max) * 0.5f;
    // Measured from the box's centre, so it has to follow the line that sets `center`. It is the
    // distance to the furthest corner, which can be less than the box's half diagonal.
    for (const auto& p : m.vertices) {
        m.radius = std::max(m.radius, length(p - m.center));
    }
    m.frame_count = 1;
    m.material_frame_count = 1;
    m.verts_per_frame = static_cast<std::int32_t>(m.vertices.size());
    return m;
}

// The shape: node "root"; object `name` with one mesh (the visible one) and
// object "col" whose second mesh is the solid, so that detail 0 draws the
// first and "collision-1" (object detail 1) takes only the second.
std::string make_dts(const std::string& name, const Builder& visible, const Builder& solid,
                     const std::vector<Material>& materials) {
    using namespace kr::assets;
    Shape s;
    s.names = {"root", name, "col", "detail64", "collision-1"};
    s.nodes = {{"root", std::nullopt, Quat{}, Point3{}}};
    // Both objects hang on node 0. The first takes one mesh starting at 0 and the second two
    // meshes starting at 1, so these numbers must agree with the order in which `s.meshes` is
    // filled below.
    s.objects = {{name, 0u, 0, 1, 1.0f}, {"col", 0u, 1, 2, 1.0f}};
    s.sub_shapes = {{0, 1, 0, 2}};
    const auto tris = [](const Builder& b) {
        std::uint32_t n = 0;
        for (const auto& [mat, t] : b.groups) {
            n += static_cast<std::uint32_t>(t.size() / 3);
        }
        return n;
    };
    // Both details use sub-shape 0 and differ in the object detail, 0 or 1. The visible object has
    // just one mesh and so offers nothing at detail 1, while "col" has the empty mesh at 0 and the
    // solid at 1.
    s.details = {{"detail64", 0, 0, 64.0f, {tris(visible), 0.0f, 0}},
                 {"collision-1", 0, 1, -1.0f, {tris(solid), 0.0f, 0}}};
    const float inf = std::numeric_limits<float>::infinity();
    // Inside out to begin with, so the first corner sets both ends. A model without any corner
    // would leave the bounds infinite, so a build function has to add at least one face.
    Box3 bounds{{inf, inf, inf}, {-inf, -inf, -inf}};
    ShapeMesh empty;
    empty.kind = MeshKind::Null;
    // The braces evaluate left to right, and both to_mesh calls widen `bounds`. The shape's box
    // and centre can therefore be read only after this line.
    s.meshes = {to_mesh(visible, bounds), empty, to_mesh(solid, bounds)};
    s.bounds = bounds;
    s.center = (bounds.min + bounds.max) * 0.5f;
    // The solid counts as well as the visible mesh, since it may reach further out.
    // `second_radius` ignores height: it is the furthest distance from the upright line through
    // the centre.
    for (const auto* b : {&visible, &solid}) {
        for (const auto& p : b->positions) {
            s.radius = std::max(s.radius, length(p - s.center));
            const Point3 d = p - s.center;
            s.second_radius = std::max(s.second_radius, std::sqrt(d.x * d.x + d.y * d.y));
        }
    }
    // Kept in list order, because the primitives refer to materials by position.
    for (const auto& m : materials) {
        s.materials.push_back(
            {m.texture, m.flags, {std::nullopt, std::nullopt, std::nullopt}, {1.0f, 0.0f}});
    }
    kr::test::DtsWriteOptions o;
    o.version = 24;
    o.smallest_visible = std::pair<float, std::int32_t>{0.0f, 0};
    return kr::test::write_dts(s, o).bytes;
}

// One entry of the table in models(). `build` fills two separate builders, and each material
// number it sets on `look` needs an entry in `materials`.
struct Model {
    std::string path;  // below builtin/
    std::string object;
    std::vector<Material> materials;
    std::function<void(Builder& look, Builder& solid)> build;
};

// --- projectiles ---------------------------------------------------------

// mortarrocket.png: left half body paint, top right fin metal, bottom right
// the red warhead.
void mortar_rocket(Builder& b, Builder& c) {
    const Rect body{0.0f, 0.0f, 0.5f, 1.0f}, fin{0.5f, 0.0f, 1.0f, 0.5f},
        nose{0.5f, 0.5f, 1.0f, 1.0f};
    // Built along z, then laid along +y (the flight direction).
    b.xf = turn_x(-90.0f);
    // The front cap at 0.3 is hidden by the nose, which starts from the same ring and ends in a
    // point.
    b.lathe({{0.085f, -0.58f}, {0.1f, -0.5f}, {0.11f, -0.45f}, {0.11f, 0.3f}}, 8, body, true);
    b.lathe({{0.11f, 0.3f}, {0.1f, 0.42f}, {0.075f, 0.52f}, {0.035f, 0.6f}, {0.0f, 0.64f}}, 8, nose,
            false);
    for (int k = 0; k < 4; ++k) {
        // Read from the right: the fin's flat outline is stood up so that its y runs along the
        // rocket, turned to 45, 135, 225 or 315 degrees round the body, and then laid along the
        // flight direction with everything else.
        b.xf = turn_x(-90.0f) * turn_z(45.0f + 90.0f * static_cast<float>(k)) * turn_x(90.0f);
        b.prism({{0.1f, -0.5f}, {0.26f, -0.56f}, {0.26f, -0.42f}, {0.1f, -0.2f}}, -0.008f, 0.008f,
                fin);
    }
    // The nozzle's hot mouth, a glowing disc just behind the tail.
    b.material = 1;
    b.xf = turn_x(-90.0f);
    // A very shallow cone and not a flat disc: with both rings at one height the facing hint would
    // lie in the disc's plane and could not tell front from back. The tip at -0.6 makes it look
    // backwards, clear of the tail cap at -0.58.
    b.lathe({{0.0f, -0.6f}, {0.075f, -0.585f}}, 8, kWhole, false);
    c.xf = turn_x(-90.0f);
    // A six-sided bar from tail to tip; the fins, which reach out to 0.26, are left out of the
    // solid.
    c.lathe({{0.12f, -0.6f}, {0.12f, 0.64f}}, 6, kWhole, true);
}

// --- dev -------------------------------------------------------------

void devbox(Builder& b, Builder& c) {
    b.box({-1, -1, 0}, {1, 1, 2});
    c.box({-1, -1, 0}, {1, 1, 2});
}

// --- green -------------------------------------------------------------

// driftlog.png: left three quarters side grain, top right quarter end rings,
// bottom right bark.
void driftlog(Builder& b, Builder& c) {
    const Rect grain{0.0f, 0.0f, 0.75f, 1.0f}, rings{0.75f, 0.0f, 1.0f, 0.25f},
        bark{0.75f, 0.25f, 1.0f, 1.0f};
    // The draws are used in a fixed sequence, a radius and then nine corners per ring, so adding
    // or removing one reshapes the rest of the log.
    Rng rng(0x10a6);
    // Along z, then laid along x, sunk a little into the ground.
    b.xf = move(0.0f, 0.0f, 0.3f) * turn_z(12.0f) * turn_y(90.0f);
    std::vector<std::vector<Point3>> log;
    const float len[] = {-2.6f, -1.8f, -0.9f, 0.0f, 0.9f, 1.8f, 2.5f};
    for (int i = 0; i < 7; ++i) {
        // Thins from about 0.37 at the butt to 0.22 at the far end, give or take 0.02. The
        // sideways shift from `bend` is at most 0.06, enough to keep the trunk from being
        // straight.
        const float r =
            0.37f - 0.025f * static_cast<float>(i) + 0.02f * static_cast<float>(rng.between(-1, 1));
        const float bend = 0.06f * std::sin(static_cast<float>(i) * 0.9f);
        std::vector<Point3> ring;
        for (const auto& p : regular(9, r, 10.0f)) {
            const float jag = 1.0f + 0.06f * static_cast<float>(rng.between(-1, 1));
            ring.push_back({p.x * jag + bend, p.y * jag, len[i]});
        }
        log.push_back(ring);
    }
    b.loft(log, grain, true, Facing::Away, false, rings);
    // Two broken-off branches.
    b.tube({0.2f, 0.1f, -0.9f}, {0.75f, 0.45f, -1.2f}, 0.09f, 6, bark);
    b.tube({-0.2f, -0.15f, 1.1f}, {-0.6f, -0.6f, 1.5f}, 0.07f, 6, bark);
    // Copies the pose so that the solid lies exactly where the log does. Its plain taper ignores
    // the bend, the lumps and the branches.
    c.xf = b.xf;
    c.lathe({{0.36f, -2.6f}, {0.3f, 2.5f}}, 6, kWhole, true, 30.0f);
}

// rowboat.png: top half the painted outside of the planking, bottom half
// bare wood (inside, seats, oars).
void rowboat(Builder& b, Builder& c) {
    const Rect paint{0.0f, 0.0f, 1.0f, 0.5f}, wood{0.0f, 0.5f, 1.0f, 1.0f};
    constexpr int kStations = 9;
    std::vector<std::vector<Point3>> outer, inner;
    std::vector<float> sheer;
    for (int i = 0; i < kStations; ++i) {
        const float t = static_cast<float>(i) / (kStations - 1);  // stern to bow
        const float y = -2.0f + 4.0f * t;
        // Half the beam: 0.7 * sin(45°), about 0.49, at the stern, 0.7 a third of the way along,
        // and 0 at the bow. The floor of 0.03 keeps the last ring from collapsing, as the stem
        // pieces are built from it.
        const float w = std::max(0.7f * std::sin(kPi * (0.25f + 0.75f * t)), 0.03f);
        const float top = 0.62f + 0.22f * t * t;
        const float keel = 0.05f + 0.18f * t * t * t;
        const float prof[5][2] = {
            {-1.0f, 1.0f}, {-0.86f, 0.45f}, {-0.45f, 0.06f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
        std::vector<Point3> o, n;
        // Runs from the -x top edge down to the keel; the next loop mirrors the way back up,
        // starting at 2 so that the keel is not repeated. That gives seven points, with the top
        // edges at index 0 and 6.
        for (int k = 0; k < 4; ++k) {
            o.push_back({prof[k][0] * w, y, keel + prof[k][1] * (top - keel)});
        }
        for (int k = 2; k >= 0; --k) {
            o.push_back({-prof[k][0] * w, y, keel + prof[k][1] * (top - keel)});
        }
        const float inset = 0.05f;
        for (std::size_t k = 0; k < o.size(); ++k) {
            const Point3& p = o[k];
            const float sx = p.x > 0 ? -inset : (p.x < 0 ? inset : 0.0f);
            // The top edge stays level with the outside: the gunwale is flat.
            const bool edge = k == 0 || k + 1 == o.size();
            // Where the hull is narrower than the inset, subtracting 0.05 would carry a point
            // across the centreline and turn the lining inside out: at the bow -0.03 would become
            // +0.02. Halving keeps it on its own side.
            n.push_back({w > 0.1f ? p.x + sx : p.x * 0.5f, y, edge ? p.z : p.z + inset});
        }
        outer.push_back(o);
        inner.push_back(n);
        sheer.push_back(top);
    }
    // Both shells are open strips, so the boat has no deck. They share one ring layout, outside
    // looking out and lining looking in, which lets the gunwale and stem pieces pair points by
    // index.
    b.loft(outer, paint, false, Facing::Away, true);
    b.loft(inner, wood, false, Facing::Toward, true);
    // The gunwales: strips over the top edge, inner to outer, looking up.
    for (int i = 0; i + 1 < kStations; ++i) {
        for (std::size_t e : {std::size_t{0}, outer[i].size() - 1}) {
            b.poly({outer[i][e], outer[i + 1][e], inner[i + 1][e], inner[i][e]},
                   {wood.at(0, 0), wood.at(1, 0), wood.at(1, 0.1f), wood.at(0, 0.1f)},
                   Point3{0, outer[i][e].y, -10.0f});
        }
    }
    // The transom, outside and in.
    std::vector<Point2> tex;
    for (const auto& p : outer[0]) {
        tex.push_back(paint.at(0.5f + p.x, 1.0f - p.z));
    }
    // The hint lies amidships, so this face looks astern. The copy below takes its hint from far
    // behind the boat and looks forward.
    b.poly(outer[0], tex, Point3{0, 0, 0.4f});
    std::vector<Point3> inside = inner[0];
    for (auto& p : inside) {
        p.y += 0.04f;  // clear of the outer board
    }
    b.poly(inside, tex, Point3{0, -10.0f, 0.4f});
    // The stem closes the wall between outside and inside at the bow.
    const auto& bow_out = outer.back();
    const auto& bow_in = inner.back();
    for (std::size_t k = 0; k + 1 < bow_out.size(); ++k) {
        b.poly({bow_out[k], bow_out[k + 1], bow_in[k + 1], bow_in[k]},
               {wood.at(0, 0), wood.at(1, 0), wood.at(1, 0.1f), wood.at(0, 0.1f)},
               Point3{0, 0, 0.4f});
    }
    // Two thwarts and a pair of oars.
    for (float y : {-0.9f, 0.5f}) {
        // Repeats the hull's width formula for this y, less 0.08 to stay inside the planking. A
        // change to the hull's curve has to be made here too.
        const float t = (y + 2.0f) / 4.0f;
        const float w = 0.7f * std::sin(kPi * (0.25f + 0.75f * t)) - 0.08f;
        b.box({-w, y - 0.14f, 0.42f}, {w, y + 0.14f, 0.47f}, wood);
    }
    for (float x : {-0.3f, 0.3f}) {
        b.box({x - 0.04f, -1.6f, 0.16f}, {x + 0.04f, 1.1f, 0.2f}, wood);
        b.box({x - 0.09f, 1.1f, 0.16f}, {x + 0.09f, 1.55f, 0.19f}, wood);
    }
    // A closed block up to 0.75, so the hollow of the boat is filled for collision.
    c.prism({{-0.5f, -2.0f},
             {0.5f, -2.0f},
             {0.7f, -0.6f},
             {0.55f, 1.0f},
             {0.0f, 2.0f},
             {-0.55f, 1.0f},
             {-0.7f, -0.6f}},
            0.0f, 0.75f, kWhole);
}

// --- halloween -------------------------------------------------------------

// halloween.png: top left pumpkin skin, top right dark iron, bottom left
// wood (which no shape uses yet), bottom right stem and candle wax.
constexpr Rect kSkin{0.0f, 0.0f, 0.5f, 0.5f}, kIron{0.5f, 0.0f, 1.0f, 0.5f},
    kStem{0.5f, 0.5f, 1.0f, 1.0f};

// A lantern head standing on z = `z0`, `s` metres across.
void lantern_head(Builder& b, float z0, float s) {
    const float h = s * 0.3f, w = s * 0.5f;
    b.material = 0;
    b.box({-w, -w, z0}, {w, w, z0 + h * 0.2f}, kIron);
    // The two low bits of `k` pick the signs of x and y, one post for each corner.
    for (int k = 0; k < 4; ++k) {
        const float x = (k & 1) ? w * 0.85f : -w * 0.85f, y = (k & 2) ? w * 0.85f : -w * 0.85f;
        b.box({x - s * 0.04f, y - s * 0.04f, z0}, {x + s * 0.04f, y + s * 0.04f, z0 + s * 0.85f},
              kIron);
    }
    // A four-sided pyramid. Its half width is 1.55 * 0.707, about 1.1 times `w`, so the eaves
    // overhang the base slightly. The cap closes the underside, and the one at the tip is dropped
    // by poly().
    b.lathe({{w * 1.55f, z0 + s * 0.85f}, {w * 0.25f, z0 + s * 1.15f}, {0.0f, z0 + s * 1.2f}}, 4,
            kIron, true, 45.0f);
    // The ring to carry it by.
    std::vector<Point3> ring;
    // Seven points over half a circle, with both ends level with the roof's tip, so the ring
    // stands up from it.
    for (int k = 0; k <= 6; ++k) {
        const float a = kPi * static_cast<float>(k) / 6.0f;
        ring.push_back({w * 0.6f * std::cos(a), 0.0f, z0 + s * 1.2f + w * 0.6f * std::sin(a)});
    }
    b.sweep(ring, s * 0.025f, 5, kIron);
    // The lit glass, and a candle inside it.
    b.material = 1;
    // Drawn with the second material, so a model using this head has to list a glow picture there.
    // Material 0 is restored just after it, for the candle and for whatever the caller adds next.
    b.box({-w * 0.8f, -w * 0.8f, z0 + h * 0.2f}, {w * 0.8f, w * 0.8f, z0 + s * 0.85f});
    b.material = 0;
    b.lathe({{w * 0.2f, z0 + h * 0.2f}, {w * 0.2f, z0 + s * 0.45f}}, 6, kStem, true);
}

void lantern(Builder& b, Builder& c) {
    lantern_head(b, 0.0f, 0.4f);
    // Reaches the roof's tip at 0.4 * 1.2 = 0.48; the carrying ring above it is not solid.
    c.box({-0.2f, -0.2f, 0.0f}, {0.2f, 0.2f, 0.48f});
}

void lantern_tall(Builder& b, Builder& c) {
    b.prism(regular(8, 0.32f, 22.5f), 0.0f, 0.25f, kIron, 0.75f);
    b.lathe({{0.07f, 0.25f}, {0.06f, 2.55f}, {0.12f, 2.6f}}, 8, kIron, true);
    b.box({-0.22f, -0.22f, 2.6f}, {0.22f, 0.22f, 2.65f}, kIron);
    lantern_head(b, 2.65f, 0.45f);
    c.box({-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.25f});
    c.box({-0.08f, -0.08f, 0.25f}, {0.08f, 0.08f, 2.6f});
    // Covers the head up to 3.2, just over its tip at 2.65 + 0.45 * 1.2 = 3.19.
    c.box({-0.24f, -0.24f, 2.6f}, {0.24f, 0.24f, 3.2f});
}

void pumpkin_carved(Builder& b, Builder& c) {
    const float R = 0.5f, H = 0.72f;
    std::vector<std::pair<float, float>> prof;
    // Walks half an ellipse from bottom to top. The two ends get a radius of 0.06 instead of 0,
    // leaving small flat discs for the caps, which take the stem's part of the picture.
    for (int i = 0; i <= 8; ++i) {
        const float phi = kPi * static_cast<float>(i) / 8.0f;
        prof.push_back({R * std::sin(phi) * (i == 0 || i == 8 ? 0.0f : 1.0f) +
                            (i == 0 || i == 8 ? 0.06f : 0.0f),
                        H * 0.5f * (1.0f - std::cos(phi))});
    }
    // Swings between 0.93 and 1 eight times round. The 16 segments used below land exactly on the
    // extremes, 0.93 at 0 degrees and 1 at 22.5, so fewer segments would lose the ribs.
    const auto ribs = [](float a) { return 1.0f - 0.07f * (0.5f + 0.5f * std::cos(8.0f * a)); };
    b.lathe(prof, 16, kSkin, true, 0.0f, ribs, kStem);
    // The stem, leaning a little.
    b.sweep({{0.0f, 0.0f, H - 0.02f}, {0.02f, 0.0f, H + 0.08f}, {0.06f, 0.02f, H + 0.15f}}, 0.04f,
            6, kStem);
    // The carved face on the -y side, a hair proud of the skin: the light
    // from inside shows through it.
    b.material = 1;
    const auto face = [&](std::vector<Point2> pts) {
        std::vector<Point3> q;
        std::vector<Point2> t;
        for (const auto& p : pts) {
            // On the rounded skin (narrowest between ribs), a little outside.
            const float cos_phi = 1.0f - 2.0f * p.y / H;
            const float r = 0.93f * R * std::sqrt(std::max(0.0f, 1.0f - cos_phi * cos_phi));
            q.push_back({p.x, -std::sqrt(std::max(0.0f, r * r - p.x * p.x)) - 0.015f, p.y});
            t.push_back({0.5f + p.x, 1.0f - (p.y - 0.15f) / 0.5f});
        }
        // The hint is the pumpkin's middle, so the pieces look outwards whichever way their
        // corners are listed. The corners follow the curved skin and need not be in one plane.
        b.poly(q, t, Point3{0, 0, H * 0.5f});
    };
    face({{-0.25f, 0.44f}, {-0.07f, 0.44f}, {-0.16f, 0.56f}});
    face({{0.07f, 0.44f}, {0.25f, 0.44f}, {0.16f, 0.56f}});
    face({{-0.04f, 0.36f}, {0.04f, 0.36f}, {0.0f, 0.42f}});
    // The grin in convex pieces.
    face({{-0.3f, 0.27f}, {-0.18f, 0.2f}, {-0.1f, 0.25f}, {-0.15f, 0.31f}});
    // Shares its outer corners with the pieces on either side, so the grin shows no gap. The whole
    // mouth is hollow in outline and could not go through poly() as one face.
    face({{-0.1f, 0.25f}, {0.0f, 0.19f}, {0.1f, 0.25f}, {0.05f, 0.27f}, {-0.05f, 0.27f}});
    face({{0.1f, 0.25f}, {0.18f, 0.2f}, {0.3f, 0.27f}, {0.15f, 0.31f}});
    c.lathe({{0.3f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.5f}, {0.3f, H}}, 8, kWhole, true);
}

// --- moon -------------------------------------------------------------

// basemodule.png: top half hull panels, bottom half darker fittings.
void basemodule(Builder& b, Builder& c) {
    const Rect hull{0.0f, 0.0f, 1.0f, 0.5f}, fit{0.0f, 0.5f, 1.0f, 1.0f};
    b.xf = move(0.0f, 0.0f, 2.1f) * turn_y(90.0f);
    // Both ends run to radius 0 and close themselves, so no caps are asked for.
    b.lathe({{0.0f, -3.7f},
             {0.8f, -3.55f},
             {1.25f, -3.25f},
             {1.5f, -2.85f},
             {1.5f, 2.85f},
             {1.25f, 3.25f},
             {0.8f, 3.55f},
             {0.0f, 3.7f}},
            12, hull, false);
    // Reinforcing hoops.
    for (float z : {-1.5f, 0.0f, 1.5f}) {
        // Stands 0.06 proud of the hull; the caps form the visible sides of the hoop.
        b.lathe({{1.56f, z - 0.12f}, {1.56f, z + 0.12f}}, 12, fit, true);
    }
    // The airlock on the +y side, with its door.
    b.xf = move(0.0f, 1.3f, 1.75f) * turn_x(-90.0f);
    b.lathe({{0.75f, 0.0f}, {0.75f, 1.0f}}, 8, fit, true, 22.5f);
    // The door and the legs are given in plain shape coordinates, so the airlock's pose has to be
    // cleared first.
    b.xf = Xf{};
    b.box({-0.45f, 2.3f, 1.1f}, {0.45f, 2.36f, 2.35f}, fit);
    // Legs and feet.
    for (int k = 0; k < 4; ++k) {
        const float x = (k & 1) ? 2.2f : -2.2f, y = (k & 2) ? 0.9f : -0.9f;
        // The legs go up to 1.2, while the hull's underside above them is at roughly 0.9 to 1.05,
        // so their tops end out of sight inside it.
        b.box({x - 0.12f, y - 0.12f, 0.15f}, {x + 0.12f, y + 0.12f, 1.2f}, fit);
        b.box({x - 0.35f, y - 0.35f, 0.0f}, {x + 0.35f, y + 0.35f, 0.15f}, fit);
    }
    c.xf = move(0.0f, 0.0f, 2.1f) * turn_y(90.0f);
    c.lathe({{1.5f, -3.7f}, {1.5f, 3.7f}}, 8, kWhole, true, 22.5f);
    c.xf = Xf{};
    c.box({-0.75f, 1.2f, 1.0f}, {0.75f, 2.36f, 2.5f});
    // One block under the hull stands for legs, feet and the gaps between them.
    c.box({-2.6f, -1.3f, 0.0f}, {2.6f, 1.3f, 1.2f});
}

void boulder_with(Builder& b, Builder& c, std::uint64_t seed, Point3 radii) {
    Rng rng(seed);
    // Set at 0.7 of the half height, so about 0.3 of it goes below ground: with 1.15 the centre is
    // at 0.8 and the underside near -0.35.
    const Point3 centre{0.0f, 0.0f, radii.z * 0.7f};
    b.rock(rng, centre, radii, 0.18f, 1, 0.35f);
    // A separate generator for the solid keeps its shape independent of how many draws the visible
    // rock makes. It stays unsplit, at 20 faces, and slightly smaller.
    Rng rough(seed + 1);
    c.rock(rough, centre, radii * 0.95f, 0.05f, 0, 1.0f);
}
void boulder(Builder& b, Builder& c) {
    boulder_with(b, c, 0xb0a1, {1.6f, 1.3f, 1.15f});
}
void boulder2(Builder& b, Builder& c) {
    boulder_with(b, c, 0xb0a2, {2.3f, 1.2f, 1.0f});
}

// lander.png: top half gold foil, bottom half grey metal.
void lander(Builder& b, Builder& c) {
    const Rect foil{0.0f, 0.0f, 1.0f, 0.5f}, metal{0.0f, 0.5f, 1.0f, 1.0f};
    b.prism(regular(8, 1.25f, 22.5f), 1.3f, 2.3f, foil);
    b.prism(regular(6, 0.85f, 0.0f), 2.3f, 3.1f, metal, 0.8f);
    b.lathe({{0.75f, 0.7f}, {0.45f, 1.05f}, {0.3f, 1.3f}}, 10, metal, false);
    for (int k = 0; k < 4; ++k) {
        // The legs stand at 45 degrees and every quarter turn from there, opposite flat sides of
        // the body. The hips at 1.05 lie within the flats at 1.25 * cos(22.5°), about 1.15, which
        // hides the joints.
        const float a = kPi * (0.25f + 0.5f * static_cast<float>(k));
        const Point3 hip{1.05f * std::cos(a), 1.05f * std::sin(a), 1.8f};
        const Point3 foot{2.2f * std::cos(a), 2.2f * std::sin(a), 0.2f};
        const Point3 brace{1.15f * std::cos(a), 1.15f * std::sin(a), 1.3f};
        b.tube(hip, foot, 0.07f, 6, metal);
        b.tube(brace, foot * 0.75f + Point3{0, 0, 0.2f}, 0.04f, 5, metal);
        b.xf = move(foot.x, foot.y, 0.0f);
        b.lathe({{0.32f, 0.0f}, {0.28f, 0.12f}, {0.08f, 0.22f}}, 8, metal, true);
        // The next leg's tubes are in shape coordinates, so the foot's offset must not stay in
        // force.
        b.xf = Xf{};
    }
    // An antenna mast with a small dish.
    b.tube({0.4f, 0.3f, 3.1f}, {0.4f, 0.3f, 3.8f}, 0.03f, 5, metal);
    b.xf = move(0.4f, 0.3f, 3.8f) * turn_x(35.0f);
    // The dish is a bare shell without caps, and from above one looks at its inner side. The flag
    // is cleared straight after, so that closed parts do not get needless backs.
    b.two_sided = true;
    b.lathe({{0.02f, 0.0f}, {0.22f, 0.08f}, {0.3f, 0.14f}}, 8, metal, false);
    b.two_sided = false;
    b.xf = Xf{};
    // Filled from the ground to the cabin top, so nothing passes beneath the body; the feet at 2.2
    // stay outside it.
    c.prism(regular(8, 1.3f, 22.5f), 0.0f, 3.1f, kWhole, 0.7f);
}

void landingpad(Builder& b, Builder& c) {
    // The top takes the whole picture (its markings); the bevelled rim takes
    // the hazard stripes in the picture's corner, outside the octagon.
    const Rect stripes{0.0f, 0.0f, 0.12f, 0.12f};
    // Radius to the corners, chosen so that the flat sides lie 6 from the centre: 6 / cos(22.5°)
    // is about 6.49, making the pad 12 across at the ground.
    const float r = 6.0f / std::cos(kPi / 8.0f);
    // In the top's picture the octagon's flats are 0.46 from the middle, while the nearest point
    // of the striped corner, (0.12, 0.12), is 0.54 away, so the two do not overlap.
    b.prism(regular(8, r, 22.5f), 0.0f, 0.22f, stripes, 0.93f, {}, kWhole);
    c.prism(regular(8, r, 22.5f), 0.0f, 0.22f, kWhole, 0.93f);
}

// radardish.png: top half white dish panels, bottom half the dark frame.
void radardish(Builder& b, Builder& c) {
    const Rect dish{0.0f, 0.0f, 1.0f, 0.5f}, frame{0.0f, 0.5f, 1.0f, 1.0f};
    b.box({-0.8f, -0.8f, 0.0f}, {0.8f, 0.8f, 0.6f}, frame);
    b.lathe({{0.22f, 0.6f}, {0.16f, 3.0f}}, 8, frame, false);
    b.box({-0.35f, -0.3f, 3.0f}, {0.35f, 0.3f, 3.25f}, frame);
    // The dish looks up and to +y.
    const Xf aim = move(0.0f, 0.0f, 3.45f) * turn_x(-35.0f);
    b.xf = aim;
    std::vector<std::vector<Point3>> back, front;
    for (int i = 0; i <= 5; ++i) {
        // A parabola, z = r * r / 6, whose focus is a quarter of 6 up the axis, at 1.5. That is
        // where the struts below meet to hold the feed, so the two numbers belong together.
        const float r = 0.05f + 2.0f * static_cast<float>(i) / 5.0f;
        const float z = r * r / 6.0f;
        std::vector<Point3> bk, fr;
        for (const auto& p : regular(12, 1.0f)) {
            bk.push_back({p.x * r, p.y * r, z});
            // The same curve raised by 0.06 along the axis, which gives the dish its thickness.
            // The rim quads later join the last rings of both shells, pairing points by index.
            fr.push_back({p.x * r, p.y * r, z + 0.06f});
        }
        back.push_back(bk);
        front.push_back(fr);
    }
    b.loft(back, dish, false, Facing::Away);
    b.loft(front, dish, false, Facing::Toward);
    for (std::size_t j = 0; j < 12; ++j) {  // the rim
        const std::size_t k = (j + 1) % 12;
        b.poly({back[5][j], back[5][k], front[5][k], front[5][j]},
               {frame.at(0, 0), frame.at(1, 0), frame.at(1, 0.1f), frame.at(0, 0.1f)},
               Point3{0, 0, 0.7f});
    }
    // The feed on three struts.
    for (int k = 0; k < 3; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 3.0f;
        // Each strut starts on the dish's front: at r = 1.8 the curve gives 0.54, plus 0.06 for
        // the thickness makes 0.6.
        b.tube({1.8f * std::cos(a), 1.8f * std::sin(a), 0.6f}, {0.0f, 0.0f, 1.5f}, 0.025f, 4,
               frame);
    }
    b.box({-0.1f, -0.1f, 1.45f}, {0.1f, 0.1f, 1.7f}, frame);
    b.xf = Xf{};
    c.box({-0.8f, -0.8f, 0.0f}, {0.8f, 0.8f, 0.6f});
    c.box({-0.25f, -0.25f, 0.6f}, {0.25f, 0.25f, 3.25f});
    c.xf = aim;
    // A capped cone, so the bowl is filled in for collision.
    c.lathe({{0.3f, 0.0f}, {2.05f, 0.75f}}, 8, kWhole, true);
}

void rockslab(Builder& b, Builder& c) {
    Rng rng(0x51ab);
    const Xf lean = move(0.0f, 0.0f, 0.3f) * turn_y(14.0f) * turn_z(20.0f);
    // Look and solid share the same lean, so the collision slab follows the visible tilt.
    b.xf = lean;
    b.rock(rng, {0, 0, 0.35f}, {2.8f, 1.7f, 0.75f}, 0.12f, 1, 0.3f);
    c.xf = lean;
    Rng r2(0x51ac);
    c.rock(r2, {0, 0, 0.35f}, {2.7f, 1.65f, 0.72f}, 0.04f, 0, 1.0f);
}

void spire_rings(Rng& rng, int levels, float height, float jag,
                 std::vector<std::vector<Point3>>& out) {
    for (int i = 0; i < levels; ++i) {
        // Needs at least two levels, since it divides by levels - 1. The shape depends on `t`
        // alone, which lets a coarse solid with fewer rings follow the same outline as the visible
        // spire.
        const float t = static_cast<float>(i) / static_cast<float>(levels - 1);
        // Narrows from 1.62 at the foot through about 0.74 halfway to 0.12 at the top; the last
        // term leaves a blunt tip that can be capped.
        const float r = 1.5f * (1.0f - t) * (1.0f - 0.35f * t) + 0.12f;
        const Point3 drift{0.5f * t * t, -0.2f * t, height * t};
        std::vector<Point3> ring;
        // Turning each ring 15 degrees further than the one below twists the edges round the
        // spire.
        for (const auto& p : regular(7, r, 15.0f * static_cast<float>(i))) {
            const float k = 1.0f + jag * static_cast<float>(rng.between(-1, 1));
            ring.push_back(Point3{p.x * k, p.y * k, 0.0f} + drift);
        }
        out.push_back(ring);
    }
    // Relies on `out` having been empty on entry, so that its front is this spire's lowest ring.
    // Only the height changes; the outline stays.
    for (auto& p : out.front()) {
        p.z = -0.3f;  // set into the ground
    }
}

void rockspire(Builder& b, Builder& c) {
    Rng rng(0x5b1e);
    std::vector<std::vector<Point3>> rings;
    spire_rings(rng, 8, 7.5f, 0.18f, rings);
    b.loft(rings, {0.0f, 0.0f, 2.0f, 4.0f}, true);
    Rng r2(0x5b1f);
    std::vector<std::vector<Point3>> coarse;
    // Four levels and no jag give a plain solid on the same leaning line.
    spire_rings(r2, 4, 7.5f, 0.0f, coarse);
    c.loft(coarse, kWhole, true);
}

void rubble(Builder& b, Builder& c) {
    Rng place(0x2bb1);
    for (int k = 0; k < 7; ++k) {
        const float a = static_cast<float>(place.between(0.0, 2.0 * kPi));
        const float d = static_cast<float>(place.between(0.2, 1.9));
        const float s = static_cast<float>(place.between(0.3, 0.75));
        // Centre at 0.4 of the size and half height of 0.7, so each stone is sunk by about 0.3 of
        // its size and does not seem to balance on a point.
        const Point3 centre{d * std::cos(a), d * std::sin(a), s * 0.4f};
        const Point3 radii{s, s * static_cast<float>(place.between(0.6, 1.0)), s * 0.7f};
        // Each stone and each solid has a seed of its own, so changing the detail of one leaves
        // the others as they were. The seed ranges for k = 0 to 6 do not overlap.
        Rng shape(0x2bb2 + static_cast<std::uint64_t>(k));
        b.rock(shape, centre, radii, 0.2f, k < 3 ? 1 : 0, 0.5f);
        Rng solid(0x2bc2 + static_cast<std::uint64_t>(k));
        c.rock(solid, centre, radii * 0.9f, 0.0f, 0, 1.0f);
    }
}

// solarpanel.png: top half the cells, bottom half the grey frame.
void solarpanel(Builder& b, Builder& c) {
    const Rect cells{0.0f, 0.0f, 1.0f, 0.5f}, frame{0.0f, 0.5f, 1.0f, 1.0f};
    b.box({-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.15f}, frame);
    b.lathe({{0.08f, 0.15f}, {0.08f, 1.55f}}, 6, frame, false);
    const Xf tilt = move(0.0f, 0.0f, 1.65f) * turn_x(28.0f);
    b.xf = tilt;
    b.box({-0.25f, -0.12f, -0.15f}, {0.25f, 0.12f, 0.0f}, frame);
    // The cells cover the upper face alone; the edges and the underside keep the frame.
    b.box({-1.6f, -0.95f, 0.0f}, {1.6f, 0.95f, 0.07f}, frame, cells);
    b.xf = Xf{};
    c.box({-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 1.6f});
    c.xf = tilt;
    c.box({-1.6f, -0.95f, -0.1f}, {1.6f, 0.95f, 0.07f});
}

// The wrecks' pictures are scorched metal all over.
std::vector<Point3> jagged_ring(Rng& rng, int n, float r, float z, float jag) {
    std::vector<Point3> ring;
    for (const auto& p : regular(n, r)) {
        // Only the height is disturbed. Corners stay at the angles regular() gives, so the ring
        // can be lofted against a plain one with the same count.
        ring.push_back({p.x, p.y, z + jag * static_cast<float>(rng.between(-1, 1))});
    }
    return ring;
}

void wreck_engine(Builder& b, Builder& c) {
    Rng rng(0xe161);
    const Xf lie = move(0.0f, 0.0f, 0.85f) * turn_z(25.0f) * turn_y(-84.0f);
    b.xf = lie;
    // The bell and the torn end are open shells that one can see into, so they get inner faces
    // until the throat plate, which closes the view through the bell.
    b.two_sided = true;
    b.lathe({{1.05f, -1.0f}, {0.85f, -0.4f}, {0.55f, 0.2f}, {0.45f, 0.5f}}, 12, {0, 0, 1, 0.6f},
            false);
    b.lathe({{0.55f, 0.5f}, {0.6f, 1.3f}}, 10, {0, 0.6f, 1, 1}, false);
    // The torn end where it broke away.
    std::vector<Point3> base;
    // Repeats the lathe's last ring, same count, radius and height, so that the torn strip joins
    // the casing without a gap.
    for (const auto& p : regular(10, 0.6f)) {
        base.push_back({p.x, p.y, 1.3f});
    }
    b.loft({base, jagged_ring(rng, 10, 0.58f, 1.5f, 0.15f)}, {0, 0.6f, 1, 1}, false);
    b.two_sided = false;
    // Slightly conical, which gives the facing test a clear side: it looks down the bell towards
    // the mouth.
    b.lathe({{0.0f, 0.45f}, {0.45f, 0.55f}}, 10, kWhole, false);  // the throat plate
    c.xf = lie;
    c.lathe({{1.05f, -1.0f}, {0.6f, 1.5f}}, 6, kWhole, true);
}

void wreck_nose(Builder& b, Builder& c) {
    Rng rng(0xe170);
    const Xf stuck = move(0.0f, 0.0f, -0.7f) * turn_x(38.0f);
    b.xf = stuck;
    std::vector<std::pair<float, float>> ogive;
    for (int i = 0; i <= 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f;
        // A quarter ellipse: full width 1.2 at the base, and 0 at 3.2, where it closes to a point
        // without a cap.
        ogive.push_back({1.2f * std::sqrt(std::max(0.0f, 1.0f - t * t)), 3.2f * t});
    }
    b.lathe(ogive, 12, kWhole, false);
    std::vector<Point3> base;
    for (const auto& p : regular(12, 1.2f)) {
        base.push_back({p.x, p.y, 0.0f});
    }
    b.two_sided = true;
    // The torn skirt hangs below the base ring, between about -0.05 and -0.65, and is doubled
    // because its inside can be seen.
    b.loft({jagged_ring(rng, 12, 1.18f, -0.35f, 0.3f), base}, kWhole, false);
    b.two_sided = false;
    c.xf = stuck;
    c.lathe({{1.2f, -0.5f}, {0.8f, 2.0f}, {0.1f, 3.2f}}, 6, kWhole, true);
}

void wreck_pipe(Builder& b, Builder& c) {
    std::vector<Point3> bend;
    for (int i = 0; i <= 8; ++i) {
        // Nine points over 135 degrees of a circle, climbing 0.8 on the way.
        const float a = kPi * 0.75f * static_cast<float>(i) / 8.0f;
        bend.push_back({2.2f * std::cos(a) - 1.0f, 2.2f * std::sin(a) - 1.0f,
                        0.32f + 0.1f * static_cast<float>(i)});
    }
    b.sweep(bend, 0.32f, 10, kWhole);
    b.sweep({{2.0f, -1.4f, 0.28f}, {1.4f, -1.0f, 0.9f}, {1.2f, -0.9f, 1.9f}}, 0.22f, 8, kWhole);
    // Flanges at the broken ends.
    b.tube(bend.front() + Point3{0, -0.06f, 0}, bend.front() + Point3{0, 0.1f, 0}, 0.42f, 10,
           kWhole);
    // Steps two points at a time, so four straight bars with six sides stand for the whole bend.
    for (std::size_t i = 0; i + 2 < bend.size(); i += 2) {
        c.tube(bend[i], bend[i + 2], 0.32f, 6, kWhole);
    }
    c.tube({2.0f, -1.4f, 0.28f}, {1.2f, -0.9f, 1.9f}, 0.22f, 6, kWhole);
}

void wreck_sphere(Builder& b, Builder& c) {
    Rng rng(0xe5f0);
    const Point3 centre{0.0f, 0.0f, 1.05f};
    b.rock(rng, centre, {1.3f, 1.3f, 1.3f}, 0.035f, 1, 0.4f);
    b.lathe({{1.34f, 0.98f}, {1.34f, 1.12f}}, 16, kWhole, true);  // the weld flange
    b.tube({0.9f, 0.3f, 0.3f}, {2.0f, 0.9f, 0.15f}, 0.08f, 6, kWhole);
    b.tube({-0.5f, -0.9f, 0.5f}, {-0.9f, -1.9f, 1.6f}, 0.08f, 6, kWhole);
    Rng r2(0xe5f1);
    c.rock(r2, centre, {1.3f, 1.3f, 1.3f}, 0.0f, 0, 1.0f);
}

void wreck_tank(Builder& b, Builder& c) {
    Rng rng(0xe7a0);
    const Xf lie = move(0.0f, 0.0f, 0.8f) * turn_z(-15.0f) * turn_x(87.0f);
    b.xf = lie;
    b.two_sided = true;
    // The rounded end closes at radius 0; the other stays open at 1.6, where the torn strip
    // carries on from an identical ring.
    b.lathe({{0.0f, -2.8f}, {0.55f, -2.7f}, {0.85f, -2.4f}, {0.95f, -2.0f}, {0.95f, 1.6f}}, 12,
            kWhole, false);
    std::vector<Point3> end;
    for (const auto& p : regular(12, 0.95f)) {
        end.push_back({p.x, p.y, 1.6f});
    }
    b.loft({end, jagged_ring(rng, 12, 0.92f, 2.1f, 0.35f)}, kWhole, false);
    b.two_sided = false;
    b.lathe({{1.0f, -1.0f}, {1.0f, -0.8f}}, 12, kWhole, true);  // a stiffening ring
    c.xf = lie;
    c.lathe({{0.95f, -2.8f}, {0.95f, 2.1f}}, 8, kWhole, true);
}

// --- red -------------------------------------------------------------

void darktower(Builder& b, Builder& c) {
    const Rect stone{0.0f, 0.0f, 2.0f, 6.0f};
    const auto square = [](float h) {
        return std::vector<Point2>{{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    };
    b.prism(square(3.2f), 0.0f, 1.2f, {0.0f, 0.0f, 2.0f, 0.5f}, 0.92f);
    // Tapers from a half width of 2.75 to 2.75 * 0.78, about 2.15, so the 2.4 ledge above
    // overhangs it.
    b.prism(square(2.75f), 1.2f, 14.0f, stone, 0.78f);
    // A parapet of merlons, and a spike of a roof.
    b.prism(square(2.4f), 14.0f, 14.5f, {0.0f, 0.0f, 2.0f, 0.3f});
    for (int k = 0; k < 12; ++k) {
        // Three merlons per side, at -1.6, 0 and 1.6, with sides 0 to 3 being -y, +x, +y and -x.
        // Each is 0.4 deep and flush with the ledge's outer edge at 2.4.
        const int side = k / 3;
        const float t = -1.6f + 1.6f * static_cast<float>(k % 3);
        Point3 lo, hi;
        if (side % 2 == 0) {
            const float y = side == 0 ? -2.4f : 2.0f;
            lo = {t - 0.35f, y, 14.5f};
            hi = {t + 0.35f, y + 0.4f, 15.3f};
        } else {
            const float x = side == 1 ? 2.0f : -2.4f;
            lo = {x, t - 0.35f, 14.5f};
            hi = {x + 0.4f, t + 0.35f, 15.3f};
        }
        b.box(lo, hi, {0.0f, 0.0f, 0.5f, 0.5f});
    }
    b.lathe({{1.6f, 14.5f}, {0.0f, 19.0f}}, 4, {0.0f, 0.0f, 2.0f, 2.0f}, false, 45.0f);
    // Lit slit windows on every face, proud of the wall.
    b.material = 1;
    for (int face = 0; face < 4; ++face) {
        for (float z : {4.0f, 7.5f, 11.0f}) {
            // The tapered wall's half width at the window's lower edge plus 0.03; 0.22 is 1 - 0.78
            // and 12.8 the wall's height, so these follow the prism above. At z = 7.5 it is 2.45 +
            // 0.03 = 2.48. The wall leans back above that, so an upright pane stays clear of it.
            const float h = 2.75f * (1.0f - 0.22f * (z - 1.2f) / 12.8f) + 0.03f;
            const Xf side = turn_z(90.0f * static_cast<float>(face));
            b.xf = side;
            b.poly({{-0.25f, -h, z}, {0.25f, -h, z}, {0.25f, -h, z + 1.3f}, {-0.25f, -h, z + 1.3f}},
                   {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, Point3{0, 0, z});
        }
    }
    b.xf = Xf{};
    c.prism(square(3.2f), 0.0f, 1.2f, kWhole, 0.92f);
    c.prism(square(2.75f), 1.2f, 14.0f, kWhole, 0.78f);
    // Ends at the merlons' tops and fills the gaps between them; the roof above 15.3 has no solid.
    c.prism(square(2.4f), 14.0f, 15.3f, kWhole);
}

// wreck_fighter.png: top half the hull plating, bottom half the wings.
void wreck_fighter(Builder& b, Builder& c) {
    const Rect hull{0.0f, 0.0f, 1.0f, 0.5f}, wing{0.0f, 0.5f, 1.0f, 1.0f};
    const Xf crash = move(0.0f, 0.0f, 0.45f) * turn_z(-20.0f) * turn_y(9.0f) * turn_x(-7.0f);
    b.xf = crash;
    // The fuselage along +y, a flattened hexagon tapering to the nose.
    std::vector<std::vector<Point3>> body;
    const float ys[] = {-3.0f, -2.2f, 0.0f, 1.6f, 2.8f, 3.6f};
    const float ws[] = {0.55f, 0.7f, 0.75f, 0.6f, 0.32f, 0.05f};
    for (int i = 0; i < 6; ++i) {
        std::vector<Point3> ring;
        for (const auto& p : regular(6, ws[i])) {
            // Drawn in x and y, then stood up so that the ring faces along the fuselage, wider
            // than it is high. The last ring drops by 0.1 to droop the nose.
            ring.push_back({p.x * 1.3f, ys[i], p.y * 0.75f + (i == 5 ? -0.1f : 0.0f)});
        }
        body.push_back(ring);
    }
    b.loft(body, hull, true);
    // A canopy, a fin, the left wing whole and the right one snapped short.
    b.box({-0.3f, 0.3f, 0.45f}, {0.3f, 1.6f, 0.75f}, hull);
    b.prism({{-2.9f, 0.0f}, {-1.5f, 0.0f}, {-1.0f, 1.1f}, {-2.6f, 0.9f}}, -0.04f, 0.04f, wing);
    // Stands the flat outline on edge: its negative x becomes height, so the corner at -1.4 ends
    // 0.4 + 1.4 = 1.8 up.
    b.xf = crash * move(0.0f, 0.0f, 0.4f) * turn_y(90.0f);
    b.prism({{-0.5f, -2.9f}, {0.0f, -2.9f}, {0.0f, -1.8f}, {-1.4f, -2.6f}}, -0.04f, 0.04f, wing);
    // Composed onto `crash`, so the wing is first tipped about the fuselage and then takes the
    // wreck's pose. Leaving `crash` out would put the part beside the wreck.
    b.xf = crash * turn_y(-6.0f);
    b.prism({{4.2f, -2.0f}, {0.8f, -2.0f}, {0.8f, 1.0f}, {4.8f, -0.6f}}, -0.04f, 0.04f, wing);
    b.xf = crash * turn_y(-25.0f);
    b.prism({{0.8f, 1.0f}, {2.2f, 0.4f}, {1.9f, -0.3f}, {1.0f, 0.0f}}, -0.04f, 0.04f, wing);
    // Still smouldering: the engine mouth.
    b.material = 1;
    // `body` holds corners from before the pose was applied, so the plain crash pose must be back
    // in place before they are used again.
    b.xf = crash;
    b.poly({body[0][0], body[0][1], body[0][2], body[0][3], body[0][4], body[0][5]},
           {{1, 0.5f}, {0.75f, 1}, {0.25f, 1}, {0, 0.5f}, {0.25f, 0}, {0.75f, 0}}, Point3{0, 0, 0},
           Facing::Away);
    b.xf = Xf{};
    c.xf = crash;
    c.box({-0.95f, -3.0f, -0.55f}, {0.95f, 3.6f, 0.75f});
    c.box({-3.0f, -2.0f, -0.1f}, {3.0f, 1.0f, 0.1f});
}

std::vector<Model> models() {
    // Naming a second argument replaces the wrapping flags rather than adding to them. The order
    // within each list matters: glow pictures come second because the build functions draw their
    // lit parts with material 1.
    const auto m = [](std::string t, std::uint32_t f = kWrap) { return Material{std::move(t), f}; };
    return {
        {"models/projectiles/mortarrocket.dts",
         "rocket",
         {m("mortarrocket.png"), m("mortarrockethot.png", kGlow)},
         mortar_rocket},
        {"models/props/dev/devbox.dts", "box", {m("devbox.png")}, devbox},
        {"models/props/green/driftlog.dts", "log", {m("driftlog.png")}, driftlog},
        {"models/props/green/rowboat.dts", "boat", {m("rowboat.png")}, rowboat},
        {"models/props/halloween/lantern.dts",
         "lantern",
         {m("halloween.png"), m("lantern_glow.png", kGlow)},
         lantern},
        {"models/props/halloween/lantern_tall.dts",
         "lantern",
         {m("halloween.png"), m("lantern_tall_glow.png", kGlow)},
         lantern_tall},
        {"models/props/halloween/pumpkin_carved.dts",
         "pumpkin",
         {m("halloween.png"), m("pumpkin_carved_glow.png", kGlow)},
         pumpkin_carved},
        {"models/props/moon/basemodule.dts", "module", {m("basemodule.png")}, basemodule},
        {"models/props/moon/boulder.dts", "rock", {m("boulder.png")}, boulder},
        {"models/props/moon/boulder2.dts", "rock", {m("boulder2.png")}, boulder2},
        {"models/props/moon/lander.dts", "lander", {m("lander.png")}, lander},
        {"models/props/moon/landingpad.dts", "pad", {m("landingpad.png")}, landingpad},
        {"models/props/moon/radardish.dts", "dish", {m("radardish.png")}, radardish},
        {"models/props/moon/rockslab.dts", "rock", {m("rockslab.png")}, rockslab},
        {"models/props/moon/rockspire.dts", "rock", {m("rockspire.png")}, rockspire},
        {"models/props/moon/rubble.dts", "rubble", {m("rubble.png")}, rubble},
        {"models/props/moon/solarpanel.dts", "panel", {m("solarpanel.png")}, solarpanel},
        {"models/props/moon/wreck_engine.dts", "wreck", {m("wreck_engine.png")}, wreck_engine},
        {"models/props/moon/wreck_nose.dts", "wreck", {m("wreck_nose.png")}, wreck_nose},
        {"models/props/moon/wreck_pipe.dts", "wreck", {m("wreck_pipe.png")}, wreck_pipe},
        {"models/props/moon/wreck_sphere.dts", "wreck", {m("wreck_sphere.png")}, wreck_sphere},
        {"models/props/moon/wreck_tank.dts", "wreck", {m("wreck_tank.png")}, wreck_tank},
        {"models/props/red/darktower.dts",
         "tower",
         {m("darktower.png"), m("darktowerglow.png", kGlow)},
         darktower},
        {"models/props/red/wreck_fighter.dts",
         "fighter",
         {m("wreck_fighter.png"), m("wreck_fighter_glow.png", kGlow)},
         wreck_fighter},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shapes_models <builtin folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        for (const Model& model : models()) {
            Builder look;
            Builder solid;
            // Must be set before build() runs, because poly() files triangles under the material
            // in force at that moment. No build function changes it on the solid.
            solid.material = -1;
            model.build(look, solid);
            // Models are built and written one after another, so a failure partway stops the run
            // and leaves the files already written in place. The exit code is then 1, against 2
            // for wrong arguments.
            kr::content::write_file(out / model.path,
                                    make_dts(model.object, look, solid, model.materials));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shapes_models: %s\n", e.what());
        return 1;
    }
    return 0;
}
