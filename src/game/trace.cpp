/*
 * Finds what a segment meets first by testing terrain, tanks and static colliders in turn,
 * carrying one best hit that a strictly nearer one replaces. The segment's world bounds weed out
 * distant tanks and colliders before the exact tests: slabs in a tank's own frame, ray against
 * triangle for colliders. All tests report a fraction along the same segment, so their hits
 * compare directly. Rewinding affects tank poses alone.
 */
#include "game/trace.h"

#include <algorithm>
#include <cmath>

#include "game/lag.h"
#include "platform/thread_scratch.h"

namespace kr::game {

namespace {

// The thread's buffer of a rewound trace's tank slots.
struct RewoundTanksTag;

// Minimum and maximum that let a NaN operand give way to the other, so that
// one undefined slab bound never decides a box test.
float min_number(float a, float b) {
    // With both operands NaN the result is NaN, which fails the comparisons in segment_box_hit and
    // leaves its interval unchanged.
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}
float max_number(float a, float b) {
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}

float axis_of(const Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vec3 axis_vector(int axis, float value) {
    Vec3 v{};
    if (axis == 0) {
        v.x = value;
    } else if (axis == 1) {
        v.y = value;
    } else {
        v.z = value;
    }
    return v;
}

// A world point in the frame of a pose: Rᵀ·(p − position).
Vec3 to_local(const RotationMatrix& rotation, const Vec3& position, const Vec3& p) {
    return unrotate(rotation, p - position);
}

// A rigid motion keeps ratios along the segment, so the fraction found in the box's frame holds in
// the world and just the normal is turned back.
std::optional<BoxHit> posed_box_hit(const Vec3& start, const Vec3& end, const Bounds& box,
                                    const RotationMatrix& rotation, const Vec3& position) {
    std::optional<BoxHit> hit = segment_box_hit(to_local(rotation, position, start),
                                                to_local(rotation, position, end), box);
    if (hit) {
        hit->normal = rotate(rotation, hit->normal);
    }
    return hit;
}

// The kind is tested first because an empty best has fraction 0, which nothing could beat. The
// strict comparison keeps the earlier candidate on a tie.
bool improves(const TraceHit& best, float fraction) {
    return best.kind == TraceKind::None || fraction < best.fraction;
}

}  // namespace

TraceHit trace_segment(const World& world, const Vec3& start, const Vec3& end, bool exclude_tank,
                       EntityId excluded_id, float rewind_ms) {
    const Vec3 d = end - start;
    TraceHit best;

    if (world.terrain) {
        if (const std::optional<TerrainHit> ground = trace_terrain(*world.terrain, start, end)) {
            best.kind = TraceKind::Terrain;
            best.fraction = ground->fraction;
            best.point = start + d * ground->fraction;
            best.normal = ground->normal;
        }
    }

    const Bounds segment_box{
        {std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)},
        {std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)}};

    const bool rewinding = rewind_ms > 0.0f;
    const float rewind_time = static_cast<float>(world.clock_ms) - rewind_ms;
    // Rewound poses are not in the step's index: such a trace visits every
    // tank. The slots go into a buffer the thread keeps for its next trace,
    // which is never begun inside this one.
    std::vector<std::uint32_t>& near =
        platform::thread_scratch<RewoundTanksTag, std::vector<std::uint32_t>>();
    if (rewinding) {
        near.clear();
        for (std::size_t slot = 0; slot < world.tanks.size(); ++slot) {
            near.push_back(static_cast<std::uint32_t>(slot));
        }
    } else {
        tanks_near(world, segment_box, near);
    }
    for (const std::uint32_t slot : near) {
        const Tank& tank = world.tanks[slot];
        if (tank.removed || (exclude_tank && tank.id == excluded_id)) {
            continue;
        }
        std::optional<BoxHit> hit;
        std::optional<RewoundPose> pose;
        if (rewinding) {
            pose = rewind_tank_pose(world.lag, tank.id, rewind_time);
        }
        // A tank for which the history gives no pose falls through to the test of its present
        // pose, even in a rewound trace.
        if (pose) {
            const Bounds box = tank_box(*tank.params);
            const Transform placed{pose->rotation[0], pose->rotation[1], pose->rotation[2],
                                   pose->position};
            if (bounds_overlap(transform_box(box, placed), segment_box)) {
                hit = posed_box_hit(start, end, box, pose->rotation, pose->position);
            }
        } else if (bounds_overlap(indexed_tank_box(world, slot), segment_box)) {
            hit = segment_tank_hit(start, end, tank);
        }
        if (hit && improves(best, hit->fraction)) {
            best.kind = TraceKind::Tank;
            best.fraction = hit->fraction;
            best.point = start + d * hit->fraction;
            best.normal = hit->normal;
            best.tank_id = tank.id;
        }
    }

    visit_statics_in_box(world, segment_box, [&](std::size_t index) {
        const StaticCollider& collider = world.statics[index];
        if (!collider_in_play(world, collider)) {
            return;
        }
        const std::size_t count = collider_triangle_count(collider);
        for (std::size_t j = 0; j < count; ++j) {
            const std::optional<float> t = segment_triangle_hit(start, end, collider.triangles[j]);
            if (!t || !improves(best, *t)) {
                continue;
            }
            Vec3 normal = collider.normals[j];
            // A positive dot product means the normal points along the travel. With d = (0, 0,
            // -10) a stored (0, 0, -1) gives 10 and is turned to (0, 0, 1).
            if (dot(normal, d) > 0.0f) {
                normal = -normal;
            }
            best.kind = TraceKind::Static;
            best.fraction = *t;
            best.point = start + d * *t;
            best.normal = normal;
            // Clears the id that a farther tank hit may have left. Terrain and tank hits leave
            // collider_index at 0, which is also a real index, so callers must look at kind first.
            best.tank_id = 0;
            best.collider_index = index;
        }
    });
    return best;
}

// Narrows [t_in, t_out] axis by axis to the part inside all three slabs. From x = -2 to x = 2
// through a box of ±1, the x axis gives 0.25 and 0.75, so the hit is at 0.25 with normal (-1, 0,
// 0).
std::optional<BoxHit> segment_box_hit(const Vec3& start, const Vec3& end, const Bounds& box) {
    const Vec3 d = end - start;
    float t_in = 0.0f;
    float t_out = 1.0f;
    // Kept when the segment starts inside: the hit then faces back along it.
    Vec3 normal = normalised_or(-d, Vec3{0.0f, 0.0f, -1.0f});
    for (int axis = 0; axis < 3; ++axis) {
        const float di = axis_of(d, axis);
        const float si = axis_of(start, axis);
        const float lo_bound = axis_of(box.min, axis);
        const float hi_bound = axis_of(box.max, axis);
        // Practically no movement along this axis: dividing by it would be meaningless, so the
        // start alone decides, with the faces counted as inside.
        if (std::fabs(di) < 1e-12f) {
            if (si < lo_bound || si > hi_bound) {
                return std::nullopt;
            }
            continue;
        }
        const float t1 = (lo_bound - si) / di;
        const float t2 = (hi_bound - si) / di;
        const float lo = min_number(t1, t2);
        const float hi = max_number(t1, t2);
        // Strictly greater, so a start exactly on a face (lo = 0) keeps the backward normal, and
        // entry through an edge keeps the normal of the earlier axis.
        if (lo > t_in) {
            t_in = lo;
            normal = axis_vector(axis, di > 0.0f ? -1.0f : 1.0f);
        }
        if (hi < t_out) {
            t_out = hi;
        }
        if (t_in > t_out) {
            return std::nullopt;
        }
    }
    return BoxHit{t_in, normal};
}

std::optional<float> segment_triangle_hit(const Vec3& start, const Vec3& end,
                                          const Triangle& triangle) {
    const Vec3& a = triangle[0];
    const Vec3 d = end - start;
    const Vec3 e1 = triangle[1] - a;
    const Vec3 e2 = triangle[2] - a;
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    // Written as a negation so that a NaN determinant is rejected along with a segment parallel to
    // the plane or a triangle without area.
    if (!(std::fabs(det) >= 1e-12f)) {
        return std::nullopt;
    }
    const Vec3 t_vec = start - a;
    // u and v weigh e1 and e2, and the borders count as hits. For the triangle (0,0,0), (1,0,0),
    // (0,1,0) and a segment from (0.25, 0.25, 1) to (0.25, 0.25, -1), det is 2, u and v are 0.25
    // and t is 0.5.
    const float u = dot(t_vec, p) / det;
    if (!(u >= 0.0f && u <= 1.0f)) {
        return std::nullopt;
    }
    const Vec3 q = cross(t_vec, e1);
    const float v = dot(d, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f)) {
        return std::nullopt;
    }
    const float t = dot(e2, q) / det;
    if (!(t >= 0.0f && t <= 1.0f)) {
        return std::nullopt;
    }
    return t;
}

std::optional<BoxHit> segment_tank_hit(const Vec3& start, const Vec3& end, const Tank& tank) {
    return posed_box_hit(start, end, tank_box(*tank.params), tank.rotation, tank.position);
}

}  // namespace kr::game
