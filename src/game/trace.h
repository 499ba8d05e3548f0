#pragma once

#include <cstdint>
#include <optional>

#include "game/statics.h"
#include "game/vec.h"
#include "game/world.h"

// What a straight segment hits first in the whole world: the terrain, the
// tanks (optionally where they stood some milliseconds ago) and the static
// colliders. Ties keep the earlier candidate: terrain before tanks before
// statics, and within each list the earlier entry.
namespace kr::game {

struct TraceHit {
    // 0 at the start, 1 at the end.
    float fraction = 0.0f;
    Vec3 point;
    // Unit; faces the segment's start for static triangles.
    Vec3 normal;
    TraceKind kind = TraceKind::None;
    std::uint32_t tank_id = 0;
    std::uint64_t collider_index = 0;
};

struct BoxHit {
    float fraction = 0.0f;
    Vec3 normal;
};

// rewind_ms > 0 tests tanks where the lag history saw them that long ago.
TraceHit trace_segment(const World& world, const Vec3& start, const Vec3& end, bool exclude_tank,
                       EntityId excluded_id, float rewind_ms);

// The slab method; a segment starting inside hits at 0.
std::optional<BoxHit> segment_box_hit(const Vec3& start, const Vec3& end, const Bounds& box);

// Möller–Trumbore, both faces.
std::optional<float> segment_triangle_hit(const Vec3& start, const Vec3& end,
                                          const Triangle& triangle);

// The segment against the tank's box in its present pose; the normal in the
// world.
std::optional<BoxHit> segment_tank_hit(const Vec3& start, const Vec3& end, const Tank& tank);

}  // namespace kr::game
