#include "game/tank_move.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "game/flags.h"
#include "game/params.h"
#include "game/quaternion.h"
#include "platform/thread_scratch.h"

namespace kr::game {

namespace {

// The thread's buffer of a move's obstacles.
struct MoveObstaclesTag;

// Half the box's horizontal diagonal: tanks meet as upright cylinders.
float contact_radius(const Bounds& box) {
    const Vec3 size = box.max - box.min;
    return 0.5f * std::sqrt(size.x * size.x + size.y * size.y);
}

enum class ContactKind { Static = 0, Tank = 1, None = 2 };

struct Contact {
    ContactKind kind = ContactKind::None;
    std::size_t tank_index = 0;
    CollisionTarget target;
    Vec3 normal;
};

struct CandidateTank {
    std::size_t index = 0;
    Vec3 centre;
    float radius = 0.0f;
};

struct CandidateTriangle {
    const Triangle* triangle = nullptr;
    Vec3 normal;
    std::size_t collider = 0;
};

// Power-ups that are picked up by driving into them must not stop the
// tank, and a switched-off object is not there at all.
bool collider_is_solid(const World& world, const StaticCollider& collider) {
    if (!collider.owner) {
        return true;
    }
    const MapObject* object = find_map_object(world, *collider.owner);
    if (!object || !object->on) {
        return false;
    }
    if (const auto* power_up = std::get_if<PowerUp>(&object->kind)) {
        if (power_up->params && is_health_or_weapon_kind(*power_up->params)) {
            return false;
        }
    }
    return true;
}

// Projections of the triangle on `axis` against the box's radius there.
bool separates(const Vec3& h, const Triangle& t, const Vec3& axis) {
    const float pa = dot(t[0], axis);
    const float pb = dot(t[1], axis);
    const float pc = dot(t[2], axis);
    const float lowest = std::fmin(pa, std::fmin(pb, pc));
    const float highest = std::fmax(pa, std::fmax(pb, pc));
    const float radius =
        h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
    return lowest > radius || highest < -radius;
}

// The moving tank's box as the contact tests see it.
struct MovingBox {
    Vec3 half;
    // The box's centre in the tank's own frame.
    Vec3 centre_local;
    float radius = 0.0f;
};

MovingBox moving_box(const Bounds& box) {
    const Vec3 size = box.max - box.min;
    return {size * 0.5f, bounds_centre(box), contact_radius(box)};
}

// Everything the tank could touch anywhere along the move: the box at the
// old pose, grown by the box's half diagonal (and a little) for any turn,
// and stretched along the move.
Bounds move_query_box(const Bounds& box, const TankPose& from, const TankPose& to) {
    const Vec3 size = box.max - box.min;
    const float margin =
        0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) + 0.1f;
    Bounds query = transform_box(
        box, Transform{from.rotation[0], from.rotation[1], from.rotation[2], from.position});
    query.min -= Vec3{margin, margin, margin};
    query.max += Vec3{margin, margin, margin};
    const Vec3 d = to.position - from.position;
    (d.x >= 0.0f ? query.max.x : query.min.x) += d.x;
    (d.y >= 0.0f ? query.max.y : query.min.y) += d.y;
    (d.z >= 0.0f ? query.max.z : query.min.z) += d.z;
    return query;
}

// The tanks and static triangles in the query box, gathered once for every
// pose the move tries.
struct Obstacles {
    std::vector<CandidateTank> tanks;
    std::vector<CandidateTriangle> triangles;
};

void tanks_along(const World& world, const Bounds& query, EntityId self,
                 std::vector<std::uint32_t>& near, std::vector<CandidateTank>& tanks) {
    tanks.clear();
    tanks_near(world, query, near);
    for (const std::uint32_t i : near) {
        const Tank& other = world.tanks[i];
        if (tank_is_obstacle(world, i, query, self)) {
            const Bounds other_box = tank_box(*other.params);
            tanks.push_back({i, rotate(other.rotation, bounds_centre(other_box)) + other.position,
                             contact_radius(other_box)});
        }
    }
}

void triangles_along(const World& world, const Bounds& query,
                     std::vector<CandidateTriangle>& triangles) {
    triangles.clear();
    visit_statics_in_box(world, query, [&](std::size_t i) {
        const StaticCollider& collider = world.statics[i];
        if (!collider_is_solid(world, collider)) {
            return;
        }
        const std::size_t count = collider_triangle_count(collider);
        for (std::size_t t = 0; t < count; ++t) {
            if (bounds_overlap(collider_triangle_box(collider, t), query)) {
                triangles.push_back({&collider.triangles[t], collider.normals[t], i});
            }
        }
    });
}

// Fills `obstacles`, whose lists keep their capacity from the last move.
void obstacles_along(World& world, const Bounds& query, EntityId self, Obstacles& obstacles) {
    BorrowedSlots near(world);
    tanks_along(world, query, self, near.slots(), obstacles.tanks);
    triangles_along(world, query, obstacles.triangles);
}

// The deepest overlap of the tank's cylinder, centred at `centre`, with
// another tank's; none when it meets none.
Contact tank_contact(const World& world, const std::vector<CandidateTank>& tanks,
                     const Vec3& centre, float radius) {
    Contact contact;
    float deepest = 0.0f;
    for (const CandidateTank& other : tanks) {
        const Vec3 apart = centre - other.centre;
        const float dist = length(apart);
        const float depth = (radius + other.radius) - dist;
        if (depth > 0.0f && (contact.kind == ContactKind::None || depth > deepest)) {
            deepest = depth;
            contact.kind = ContactKind::Tank;
            contact.tank_index = other.index;
            contact.target = {CollisionKind::Tank, world.tanks[other.index].id, 0};
            contact.normal = dist == 0.0f ? Vec3{0.0f, 0.0f, 1.0f} : apart / dist;
        }
    }
    return contact;
}

// The triangle the box at `pose` overlaps that stands most against the
// motion. A wall the tank is already leaving (its normal along the motion)
// must not hold it; turning on the spot meets every wall it touches.
Contact static_contact(const std::vector<CandidateTriangle>& triangles, const TankPose& pose,
                       const Vec3& centre, const Vec3& half, const Vec3& heading) {
    Contact contact;
    float most_against = 0.0f;
    for (const CandidateTriangle& candidate : triangles) {
        const Triangle& t = *candidate.triangle;
        const Triangle local{unrotate(pose.rotation, t[0] - centre),
                             unrotate(pose.rotation, t[1] - centre),
                             unrotate(pose.rotation, t[2] - centre)};
        if (!box_triangle_overlap(half, local)) {
            continue;
        }
        const float s = dot(candidate.normal, heading);
        if (s <= 0.0f && (contact.kind == ContactKind::None || s < most_against)) {
            most_against = s;
            contact.kind = ContactKind::Static;
            contact.target = {CollisionKind::Static, 0,
                              static_cast<std::uint64_t>(candidate.collider)};
            contact.normal = candidate.normal;
        }
    }
    return contact;
}

// The poses of one move in eighths, each tested against the obstacles;
// the contact found at each eighth tried is kept (none for the others).
struct MoveProbe {
    const World& world;
    const Obstacles& obstacles;
    MovingBox shape;
    Vec3 heading;
    TankPose from;
    TankPose to;
    std::array<Contact, 9> contacts{};

    // A tank in the way is met before any wall.
    Contact contact_at(const TankPose& pose) const {
        const Vec3 centre = rotate(pose.rotation, shape.centre_local) + pose.position;
        Contact contact = tank_contact(world, obstacles.tanks, centre, shape.radius);
        if (contact.kind == ContactKind::Tank) {
            return contact;
        }
        return static_contact(obstacles.triangles, pose, centre, shape.half, heading);
    }

    bool free_at(int k) {
        Contact& slot = contacts[static_cast<std::size_t>(k)];
        slot = contact_at(interpolate_pose(from, to, k));
        return slot.kind == ContactKind::None;
    }

    const Contact& contact(int k) const { return contacts[static_cast<std::size_t>(k)]; }
};

// The largest number of eighths, below the whole move, that meets nothing:
// halving from 4, then 2, then 1.
int largest_free_eighths(MoveProbe& probe) {
    int found = 0;
    for (const int stride : {4, 2, 1}) {
        if (probe.free_at(found + stride)) {
            found += stride;
        }
    }
    return found;
}

// A hard enough jolt between two tanks drops a carried flag: the moving
// tank's first, else the other's. Only the authority decides it.
void jolt_flags(World& world, Tank& tank, Tank& other, const Vec3& impulse) {
    if (!world.authority) {
        return;
    }
    const float jolt = length(impulse);
    if (tank.carried_flag) {
        if (jolt > tank.params->fx.hard_tank_collision_speed) {
            drop_tank_flag(world, tank);
        }
    } else if (other.carried_flag && jolt > other.params->fx.hard_tank_collision_speed) {
        drop_tank_flag(world, other);
    }
}

// The restitution impulse of the contact that stopped the move: against a
// tank, their closing speed along the normal, which the other tank takes
// up; against a static, the mirrored speed.
void answer_contact(World& world, Tank& tank, const Contact& hit) {
    const TankParams& params = *tank.params;
    const Vec3 v = tank.velocity;
    const Vec3& n = hit.normal;
    const float u = dot(v, n);
    Vec3 delta;
    float restitution = 0.0f;
    if (hit.kind == ContactKind::Tank) {
        const float other_u = dot(world.tanks[hit.tank_index].velocity, n);
        delta = n * (u - other_u);
        restitution = (params.bounce_tank + 1.0f) * 0.5f;
    } else {
        delta = n * 2.0f * u;
        restitution = (params.bounce_static + 1.0f) * 0.5f;
    }
    const Vec3 impulse = delta * restitution;
    tank.velocity = v - impulse;

    if (hit.kind == ContactKind::Tank) {
        Tank& other = world.tanks[hit.tank_index];
        // A client's copy of another tank follows its snapshots only.
        if (!other.replicated) {
            other.velocity += impulse;
        }
        jolt_flags(world, tank, other, impulse);
    }

    push_world_event(world, Collided{hit.target, tank.id, length(delta)});
}

}  // namespace

TankPose interpolate_pose(const TankPose& from, const TankPose& to, int k) {
    // The ends are the poses themselves, not their round trip through
    // quaternions: a move stopped at once leaves the tank exactly where it was.
    if (k <= 0) {
        return from;
    }
    if (k >= 8) {
        return to;
    }
    const float t = static_cast<float>(k) * 0.125f;
    TankPose pose;
    pose.position = from.position + (to.position - from.position) * t;
    pose.rotation = quaternion_to_matrix(quaternion_slerp(quaternion_from_matrix(from.rotation),
                                                          quaternion_from_matrix(to.rotation), t));
    return pose;
}

bool box_triangle_overlap(const Vec3& half_extents, const Triangle& triangle) {
    const Vec3& a = triangle[0];
    const Vec3& b = triangle[1];
    const Vec3& c = triangle[2];
    const Vec3 edges[3] = {b - a, c - b, a - c};
    const Vec3 box_axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const Vec3& box_axis : box_axes) {
        for (const Vec3& edge : edges) {
            const Vec3 axis = cross(box_axis, edge);
            if (length_squared(axis) < 1e-12f) {
                continue;
            }
            if (separates(half_extents, triangle, axis)) {
                return false;
            }
        }
    }
    const auto outside = [](float pa, float pb, float pc, float h) {
        return (pa > h && pb > h && pc > h) || (pa < -h && pb < -h && pc < -h);
    };
    if (outside(a.x, b.x, c.x, half_extents.x) || outside(a.y, b.y, c.y, half_extents.y) ||
        outside(a.z, b.z, c.z, half_extents.z)) {
        return false;
    }
    const Vec3 normal = cross(b - a, c - b);
    if (length_squared(normal) < 1e-12f) {
        return true;
    }
    return !separates(half_extents, triangle, normal);
}

std::vector<EntityId> tanks_in_box(const World& world, const Bounds& box,
                                   std::optional<EntityId> excluded) {
    std::vector<EntityId> ids;
    for (const Tank& tank : world.tanks) {
        if (tank.removed || (excluded && tank.id == *excluded)) {
            continue;
        }
        if (bounds_overlap(tank_world_box(tank), box)) {
            ids.push_back(tank.id);
        }
    }
    return ids;
}

bool move_tank(World& world, Tank& tank, const Vec3& old_position,
               const RotationMatrix& old_rotation) {
    const Bounds box = tank_box(*tank.params);
    const TankPose from{old_position, old_rotation};
    const TankPose to{tank.position, tank.rotation};

    // A buffer the thread keeps for its next move; a move never starts
    // another before it is done with its obstacles.
    Obstacles& obstacles = platform::thread_scratch<MoveObstaclesTag, Obstacles>();
    obstacles_along(world, move_query_box(box, from, to), tank.id, obstacles);
    if (obstacles.tanks.empty() && obstacles.triangles.empty()) {
        return true;
    }

    MoveProbe probe{world, obstacles, moving_box(box), normalised_or_zero(tank.velocity), from, to};
    if (probe.free_at(8)) {
        return true;
    }
    const int k = largest_free_eighths(probe);
    if (k == 0 && tank.brain) {
        tank.brain->bumped = true;
    }
    const TankPose kept = interpolate_pose(from, to, k);
    tank.position = kept.position;
    tank.rotation = kept.rotation;

    const Contact& hit = probe.contact(k + 1);
    if (hit.kind != ContactKind::None) {
        answer_contact(world, tank, hit);
    }
    return k > 0;
}

}  // namespace kr::game
