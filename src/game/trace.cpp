#include "game/trace.h"

#include "platform/panic.h"

namespace kr::game {

TraceHit trace_segment(const World& world, const Vec3& start, const Vec3& end, bool exclude_tank, EntityId excluded_id, float rewind_ms) {
    platform::panic("unbuilt: trace_segment");
}

std::optional<BoxHit> segment_box_hit(const Vec3& start, const Vec3& end, const Bounds& box) {
    platform::panic("unbuilt: segment_box_hit");
}

std::optional<float> segment_triangle_hit(const Vec3& start, const Vec3& end, const Triangle& triangle) {
    platform::panic("unbuilt: segment_triangle_hit");
}

std::optional<BoxHit> segment_tank_hit(const Vec3& start, const Vec3& end, const Tank& tank) {
    platform::panic("unbuilt: segment_tank_hit");
}

}  // namespace kr::game
