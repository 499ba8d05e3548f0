/*
 * Keeps a short history of tank poses so that a shot can be tested against where a tank stood when
 * a lagging shooter fired. record_lag_snapshot adds the poses of one moment, and
 * note_projectile_rewind stores the shooter's latency for a new projectile. projectile_rewind_ms
 * turns that into a rewind that fades with the projectile's age, and rewind_tank_pose looks up the
 * pose for a time. prune_rewind_map drops entries for projectiles no longer flying; all of them
 * share one LagHistory.
 */
#include "game/lag.h"

#include <algorithm>
#include <limits>

#include "game/world.h"

namespace kr::game {

namespace {

// Null when the tank was absent or already removed at the time of the snapshot.
const PoseSample* find_sample(const LagSnapshot& snapshot, EntityId tank) {
    for (const PoseSample& sample : snapshot.samples) {
        if (sample.id == tank) {
            return &sample;
        }
    }
    return nullptr;
}

// newer − older, held at the ends of the 64-bit range instead of wrapping.
std::int64_t time_difference(std::int64_t newer, std::int64_t older) {
    // Overflow needs operands of opposite sign, so comparing them tells which end was passed.
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(newer, older, &difference)) {
        return newer < older ? std::numeric_limits<std::int64_t>::min()
                             : std::numeric_limits<std::int64_t>::max();
    }
    return difference;
}

}  // namespace

void record_lag_snapshot(LagHistory& lag, std::int64_t clock_ms, const std::vector<Tank>& tanks) {
    // With no latency known and no projectile rewinding, nothing needs the history, so it is
    // dropped rather than kept up.
    if (lag.shooter_latency.empty() && lag.projectile_rewind.empty()) {
        lag.snapshots.clear();
        return;
    }
    // Once the history is full the oldest snapshot's storage is reused, so a
    // steady history allocates nothing.
    LagSnapshot snapshot;
    if (lag.snapshots.size() >= kLagSnapshotCount) {
        snapshot = std::move(lag.snapshots.front());
        lag.snapshots.pop_front();
        snapshot.samples.clear();
    }
    snapshot.time_ms = clock_ms;
    for (const Tank& tank : tanks) {
        if (!tank.removed) {
            snapshot.samples.push_back(PoseSample{tank.id, tank.position, tank.rotation});
        }
    }
    // Appended at the back, which keeps the snapshots oldest first; rewind_tank_pose relies on
    // that order.
    lag.snapshots.push_back(std::move(snapshot));
    while (lag.snapshots.size() > kLagSnapshotCount) {
        lag.snapshots.pop_front();
    }
}

void note_projectile_rewind(LagHistory& lag, EntityId projectile, std::optional<EntityId> shooter,
                            float blast_radius, std::int64_t clock_ms) {
    // Splash shots are not rewound: their blast already forgives the lag.
    if (!shooter || blast_radius >= 0.1f || lag.shooter_latency.empty()) {
        return;
    }
    const auto latency = lag.shooter_latency.find(*shooter);
    // Negated so that a NaN latency is refused along with zero and negative ones. Only positive
    // latencies are stored, which the division in projectile_rewind_ms depends on.
    if (latency == lag.shooter_latency.end() || !(latency->second > 0.0f)) {
        return;
    }
    lag.projectile_rewind.insert_or_assign(
        projectile, ProjectileRewind{std::min(latency->second, kMaxShooterLatencyTicks), clock_ms});
}

float projectile_rewind_ms(const LagHistory& lag, EntityId projectile, std::int64_t clock_ms) {
    if (lag.projectile_rewind.empty()) {
        return 0.0f;
    }
    const auto entry = lag.projectile_rewind.find(projectile);
    if (entry == lag.projectile_rewind.end()) {
        return 0.0f;
    }
    const float elapsed = static_cast<float>(time_difference(clock_ms, entry->second.spawn_ms));
    float rewind = entry->second.latency_ticks * static_cast<float>(kStepMs);
    // The full rewind holds for as long as the latency itself, then falls in a straight line to
    // nothing at twice that age. With 4 ticks it is 128 ms up to age 128, 64 ms at age 192 and 0
    // from 256 on.
    if (elapsed > rewind) {
        rewind = rewind * std::max(0.0f, 1.0f - (elapsed - rewind) / rewind);
    }
    // Below 8 ms (a quarter step) a rewind is not worth the history walk.
    return rewind < 8.0f ? 0.0f : rewind;
}

std::optional<RewoundPose> rewind_tank_pose(const LagHistory& lag, EntityId tank, float time_ms) {
    // Walks back from the newest snapshot; index ends one past the latest one not after time_ms.
    // At 0 the time is older than the whole history, or NaN, and there is no pose.
    std::size_t index = lag.snapshots.size();
    while (index > 0 && !(static_cast<float>(lag.snapshots[index - 1].time_ms) <= time_ms)) {
        --index;
    }
    if (index == 0) {
        return std::nullopt;
    }
    const LagSnapshot& older = lag.snapshots[index - 1];
    const PoseSample* old_sample = find_sample(older, tank);
    if (old_sample == nullptr) {
        return std::nullopt;
    }
    if (index < lag.snapshots.size()) {
        const LagSnapshot& newer = lag.snapshots[index];
        if (const PoseSample* new_sample = find_sample(newer, tank)) {
            // At least 1 ms, so the division below is never by zero.
            const std::int64_t span =
                std::max<std::int64_t>(time_difference(newer.time_ms, older.time_ms), 1);
            const float f =
                std::clamp((time_ms - static_cast<float>(older.time_ms)) / static_cast<float>(span),
                           0.0f, 1.0f);
            const float keep = 1.0f - f;
            const Vec3& a = old_sample->position;
            // With snapshots at 100 and 132 ms, time 124 gives f = 0.75: a quarter of the old
            // position, three quarters of the new, and the newer rotation.
            const Vec3& b = new_sample->position;
            // Rotations are not blended: the nearer sample's stands.
            return RewoundPose{{a.x * keep + b.x * f, a.y * keep + b.y * f, a.z * keep + b.z * f},
                               f < 0.5f ? old_sample->rotation : new_sample->rotation};
        }
    }
    // Past the newest snapshot, or when the tank is missing from the newer one, the older pose
    // stands without extrapolation.
    return RewoundPose{old_sample->position, old_sample->rotation};
}

void prune_rewind_map(LagHistory& lag, const std::vector<Projectile>& projectiles) {
    if (lag.projectile_rewind.empty()) {
        return;
    }
    std::erase_if(lag.projectile_rewind, [&projectiles](const auto& entry) {
        for (const Projectile& projectile : projectiles) {
            if (projectile.id == entry.first) {
                return !std::holds_alternative<ProjectileFlying>(projectile.state);
            }
        }
        // The projectile no longer exists. Leftover entries would also keep record_lag_snapshot
        // from clearing the history.
        return true;
    });
}

}  // namespace kr::game
