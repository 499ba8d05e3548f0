#include "game/lag.h"

#include "platform/panic.h"

namespace kr::game {

void record_lag_snapshot(LagHistory& lag, std::int64_t clock_ms, const std::vector<Tank>& tanks) {
    platform::panic("unbuilt: record_lag_snapshot");
}

void note_projectile_rewind(LagHistory& lag, EntityId projectile, std::optional<EntityId> shooter, float blast_radius, std::int64_t clock_ms) {
    platform::panic("unbuilt: note_projectile_rewind");
}

float projectile_rewind_ms(const LagHistory& lag, EntityId projectile, std::int64_t clock_ms) {
    platform::panic("unbuilt: projectile_rewind_ms");
}

std::optional<RewoundPose> rewind_tank_pose(const LagHistory& lag, EntityId tank, float time_ms) {
    platform::panic("unbuilt: rewind_tank_pose");
}

void prune_rewind_map(LagHistory& lag, const std::vector<Projectile>& projectiles) {
    platform::panic("unbuilt: prune_rewind_map");
}

}  // namespace kr::game
