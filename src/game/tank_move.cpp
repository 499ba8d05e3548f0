#include "game/tank_move.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "game/flags.h"
#include "game/params.h"
#include "game/quaternion.h"

namespace kr::game {

namespace {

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

Bounds triangle_box(const Triangle& t) {
    Bounds box{t[0], t[0]};
    for (std::size_t i = 1; i < 3; ++i) {
        box.min.x = std::fmin(box.min.x, t[i].x);
        box.min.y = std::fmin(box.min.y, t[i].y);
        box.min.z = std::fmin(box.min.z, t[i].z);
        box.max.x = std::fmax(box.max.x, t[i].x);
        box.max.y = std::fmax(box.max.y, t[i].y);
        box.max.z = std::fmax(box.max.z, t[i].z);
    }
    return box;
}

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
    const TankParams& params = *tank.params;
    const Bounds box = tank_box(params);
    const Vec3 size = box.max - box.min;
    const Vec3 half = size * 0.5f;
    const Vec3 centre_local = bounds_centre(box);
    const float radius = contact_radius(box);
    const float margin =
        0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) + 0.1f;

    const TankPose from{old_position, old_rotation};
    const TankPose to{tank.position, tank.rotation};

    // Everything the tank could touch anywhere along the move.
    Bounds query = transform_box(
        box, Transform{old_rotation[0], old_rotation[1], old_rotation[2], old_position});
    query.min -= Vec3{margin, margin, margin};
    query.max += Vec3{margin, margin, margin};
    const Vec3 d = to.position - from.position;
    (d.x >= 0.0f ? query.max.x : query.min.x) += d.x;
    (d.y >= 0.0f ? query.max.y : query.min.y) += d.y;
    (d.z >= 0.0f ? query.max.z : query.min.z) += d.z;

    std::vector<CandidateTank> tanks;
    std::vector<std::uint32_t> near;
    tanks_near(world, query, near);
    for (const std::uint32_t i : near) {
        const Tank& other = world.tanks[i];
        if (tank_is_obstacle(other, query, tank.id)) {
            const Bounds other_box = tank_box(*other.params);
            tanks.push_back({i, rotate(other.rotation, bounds_centre(other_box)) + other.position,
                             contact_radius(other_box)});
        }
    }

    std::vector<CandidateTriangle> triangles;
    for (std::size_t i = 0; i < world.statics.size(); ++i) {
        const StaticCollider& collider = world.statics[i];
        if (!bounds_overlap(collider.box, query) || !collider_is_solid(world, collider)) {
            continue;
        }
        const std::size_t count = collider_triangle_count(collider);
        for (std::size_t t = 0; t < count; ++t) {
            if (bounds_overlap(triangle_box(collider.triangles[t]), query)) {
                triangles.push_back({&collider.triangles[t], collider.normals[t], i});
            }
        }
    }

    if (tanks.empty() && triangles.empty()) {
        return true;
    }

    const Vec3 heading = normalised_or_zero(tank.velocity);

    const auto test_pose = [&](const TankPose& pose) {
        Contact contact;
        const Vec3 centre = rotate(pose.rotation, centre_local) + pose.position;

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
        if (contact.kind == ContactKind::Tank) {
            return contact;
        }

        // A wall the tank is already leaving (its normal along the motion)
        // must not hold it; turning on the spot meets every wall it touches.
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
    };

    std::array<Contact, 9> slots{};
    const auto free_at = [&](int k) {
        slots[static_cast<std::size_t>(k)] = test_pose(interpolate_pose(from, to, k));
        return slots[static_cast<std::size_t>(k)].kind == ContactKind::None;
    };

    if (free_at(8)) {
        return true;
    }
    int found = 0;
    for (const int stride : {4, 2, 1}) {
        if (free_at(found + stride)) {
            found += stride;
        }
    }
    const int k = found;
    if (k == 0 && tank.brain) {
        tank.brain->bumped = true;
    }
    const TankPose kept = interpolate_pose(from, to, k);
    tank.position = kept.position;
    tank.rotation = kept.rotation;

    const Contact& hit = slots[static_cast<std::size_t>(k + 1)];
    if (hit.kind == ContactKind::None) {
        return k > 0;
    }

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
        if (world.authority) {
            const float jolt = length(impulse);
            if (tank.carried_flag) {
                if (jolt > params.fx.hard_tank_collision_speed) {
                    drop_tank_flag(world, tank);
                }
            } else if (other.carried_flag && jolt > other.params->fx.hard_tank_collision_speed) {
                drop_tank_flag(world, other);
            }
        }
    }

    push_world_event(world, Collided{hit.target, tank.id, length(delta)});
    return k > 0;
}

}  // namespace kr::game
