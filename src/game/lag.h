#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world_events.h"

// Lag compensation: while some shooter's latency is known, the poses of every
// tank over the last 21 steps, so that a lagging player's shot is traced
// against the tanks where that player saw them. Nothing here depends on the
// maps' iteration order.
namespace kr::game {

struct Tank;
struct Projectile;

inline constexpr std::size_t kLagSnapshotCount = 21;
inline constexpr float kMaxShooterLatencyTicks = 18.75f;

struct PoseSample {
    std::uint32_t id = 0;
    Vec3 position;
    // Right, forward, up.
    RotationMatrix rotation{};
};

struct LagSnapshot {
    std::int64_t time_ms = 0;
    // In the order of the world's tank list.
    std::vector<PoseSample> samples;
};

struct ProjectileRewind {
    float latency_ticks = 0.0f;
    std::int64_t spawn_ms = 0;
};

struct LagHistory {
    // Oldest first.
    std::deque<LagSnapshot> snapshots;
    // Tank id to the smoothed input delay (ticks) of the client driving it;
    // the host fills it every tick.
    std::unordered_map<std::uint32_t, float> shooter_latency;
    std::unordered_map<std::uint32_t, ProjectileRewind> projectile_rewind;
};

struct RewoundPose {
    Vec3 position;
    RotationMatrix rotation{};
};

// Once per world step, after the tanks moved: drops the whole history when
// nothing needs it, else appends the live tanks' poses and keeps the newest 21.
void record_lag_snapshot(LagHistory& lag, std::int64_t clock_ms, const std::vector<Tank>& tanks);

// On every new projectile: remembers how far behind a lagging shooter was.
void note_projectile_rewind(LagHistory& lag, EntityId projectile, std::optional<EntityId> shooter,
                            float blast_radius, std::int64_t clock_ms);

// How many ms back the tanks are tested for this projectile's trace now: the
// shooter's lag at first, fading to nothing over as long again.
float projectile_rewind_ms(const LagHistory& lag, EntityId projectile, std::int64_t clock_ms);

// Where the tank stood at world time `time_ms`; none without a snapshot at or
// before that time holding the tank.
std::optional<RewoundPose> rewind_tank_pose(const LagHistory& lag, EntityId tank, float time_ms);

// Drops the rewind entries of projectiles that no longer fly.
void prune_rewind_map(LagHistory& lag, const std::vector<Projectile>& projectiles);

}  // namespace kr::game
