/*
 * Checks the lag compensation state in LagHistory, which holds shooter latencies in ticks, rewind
 * entries for shots and a run of pose snapshots. A latency turns into a rewind entry when a shot
 * is noted, the entry gives the number of milliseconds to look back, and that time picks and
 * blends poses from the snapshots. The tests fill the history by hand, so one stage can be checked
 * without the others. Floats are compared exactly, which works because the inputs give fractions
 * such as a quarter or a half.
 */
#include "game/lag.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using assets::Point3;

const RotationMatrix kTurnedLeft{{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

Tank tank_at(EntityId id, const Point3& position,
             const RotationMatrix& rotation = kIdentityRotation) {
    Tank tank;
    tank.params = test::tank_params_named();
    tank.id = id;
    tank.position = position;
    tank.rotation = rotation;
    return tank;
}

LagSnapshot snapshot_of(std::int64_t time_ms, std::vector<PoseSample> samples) {
    return LagSnapshot{time_ms, std::move(samples)};
}

PoseSample sample(EntityId id, const Point3& position,
                  const RotationMatrix& rotation = kIdentityRotation) {
    return PoseSample{id, position, rotation};
}

// A tick is 32 ms, so 10 ticks give a rewind of 320 ms. It stays full until the shot is 320 ms old
// and then shrinks by one millisecond per millisecond: at age 480 it is 640 - 480 = 160. At age
// 636 the remaining 4 ms fall under the 8 ms floor and become 0.
TEST(LagRewind, FadesOverTheShootersLagAndCutsBelow8Ms) {
    LagHistory lag;
    lag.projectile_rewind[5] = ProjectileRewind{10.0f, 1000};
    lag.projectile_rewind[6] = ProjectileRewind{0.2f, 1000};  // 6.4 ms
    struct Case {
        EntityId projectile;
        std::int64_t age_ms;
        float rewind_ms;
    };
    const Case kCases[] = {
        {5, 0, 320.0f},   {5, 160, 320.0f}, {5, 320, 320.0f}, {5, 400, 240.0f},
        {5, 480, 160.0f}, {5, 630, 10.0f},  {5, 636, 0.0f},   {5, 640, 0.0f},
        {5, 5000, 0.0f},  {6, 0, 0.0f},     {7, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "projectile " << c.projectile << " age " << c.age_ms);
        EXPECT_EQ(projectile_rewind_ms(lag, c.projectile, 1000 + c.age_ms), c.rewind_ms);
    }
    // A projectile without an entry, like 7 above, simply has no rewind.
    EXPECT_EQ(projectile_rewind_ms(LagHistory{}, 5, 1000), 0.0f);
}

TEST(LagRewind, NoteRecordsOnlyDirectShotsOfLaggingShooters) {
    struct Case {
        const char* what;
        std::optional<EntityId> shooter;
        float blast_radius;
        std::optional<ProjectileRewind> entry;
    };
    // The latency is capped at 18.75 ticks, which is 600 ms, so 30 ticks are stored as 18.75. A
    // blast radius of 0.1 already counts as splash, while 0.0999 does not.
    const Case kCases[] = {
        {"lagging shooter", 1u, 0.0f, ProjectileRewind{4.0f, 640}},
        {"just below the splash radius", 1u, 0.0999f, ProjectileRewind{4.0f, 640}},
        {"splash shot", 1u, 0.1f, std::nullopt},
        {"no shooter", std::nullopt, 0.0f, std::nullopt},
        {"shooter without latency", 3u, 0.0f, std::nullopt},
        {"zero latency", 2u, 0.0f, std::nullopt},
        {"negative latency", 4u, 0.0f, std::nullopt},
        {"latency above the cap", 5u, 0.0f, ProjectileRewind{18.75f, 640}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LagHistory lag;
        lag.shooter_latency = {{1, 4.0f}, {2, 0.0f}, {4, -1.0f}, {5, 30.0f}};
        note_projectile_rewind(lag, 9, c.shooter, c.blast_radius, 640);
        // Must stop the test on a mismatch, because at() below throws when the entry is missing.
        ASSERT_EQ(lag.projectile_rewind.count(9), c.entry ? 1u : 0u);
        if (c.entry) {
            EXPECT_EQ(lag.projectile_rewind.at(9).latency_ticks, c.entry->latency_ticks);
            EXPECT_EQ(lag.projectile_rewind.at(9).spawn_ms, c.entry->spawn_ms);
        }
        EXPECT_EQ(lag.projectile_rewind.size(), c.entry ? 1u : 0u);
    }

    LagHistory lag;
    lag.shooter_latency[1] = 4.0f;
    // Noting the same projectile id again must overwrite the entry; otherwise a new shot would
    // keep the latency and spawn time of the earlier one.
    note_projectile_rewind(lag, 9, 1u, 0.0f, 0);
    lag.shooter_latency[1] = 6.0f;
    note_projectile_rewind(lag, 9, 1u, 0.0f, 96);
    EXPECT_EQ(lag.projectile_rewind.at(9).latency_ticks, 6.0f);
    EXPECT_EQ(lag.projectile_rewind.at(9).spawn_ms, 96);
}

TEST(LagHistory, RecordsLiveTanksInOrderAndKeepsTheNewest21) {
    LagHistory lag;
    lag.shooter_latency[1] = 3.0f;
    std::vector<Tank> tanks;
    tanks.push_back(tank_at(4, {1, 2, 3}, kTurnedLeft));
    tanks.push_back(tank_at(2, {0, 0, 0}));
    tanks.push_back(tank_at(8, {5, 5, 5}));
    tanks[1].removed = true;
    // Steps 0 to 24 make 25 snapshots, so the four oldest drop out and steps 4 to 24 remain. They
    // span 20 * 32 = 640 ms, which covers the 600 ms latency cap.
    for (std::int64_t step = 0; step < 25; ++step) {
        record_lag_snapshot(lag, step * 32, tanks);
    }
    ASSERT_EQ(lag.snapshots.size(), kLagSnapshotCount);
    EXPECT_EQ(lag.snapshots.front().time_ms, 4 * 32);
    EXPECT_EQ(lag.snapshots.back().time_ms, 24 * 32);
    const std::vector<PoseSample>& samples = lag.snapshots.back().samples;
    // The removed tank 2 leaves neither a sample nor a gap: tank 8 moves up to index 1.
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].id, 4u);
    EXPECT_EQ(samples[0].position, (Point3{1, 2, 3}));
    EXPECT_EQ(samples[0].rotation, kTurnedLeft);
    EXPECT_EQ(samples[1].id, 8u);
}

TEST(LagHistory, ClearedAtTheFirstStepWithNothingToCompensate) {
    const std::vector<Tank> tanks{tank_at(1, {0, 0, 0})};
    LagHistory lag;
    // A compensated shot still in flight keeps the history going after the
    // host stopped reporting latencies.
    lag.projectile_rewind[3] = ProjectileRewind{2.0f, 0};
    record_lag_snapshot(lag, 0, tanks);
    record_lag_snapshot(lag, 32, tanks);
    EXPECT_EQ(lag.snapshots.size(), 2u);

    // With latencies and entries both empty, the next record call drops the stored snapshots and
    // adds none.
    lag.projectile_rewind.clear();
    record_lag_snapshot(lag, 64, tanks);
    EXPECT_TRUE(lag.snapshots.empty());

    // Switched off in the host: no latencies, so no entries either.
    note_projectile_rewind(lag, 4, 1u, 0.0f, 64);
    EXPECT_TRUE(lag.projectile_rewind.empty());
}

// Tank 1 moves from x = 0 (facing north) at 100 ms to x = 32 (turned left)
// at 132 ms, and is missing from the snapshot at 164 ms; tank 2 joins at 132.
LagHistory moving_history() {
    LagHistory lag;
    lag.snapshots.push_back(snapshot_of(100, {sample(1, {0, 0, 0})}));
    lag.snapshots.push_back(
        snapshot_of(132, {sample(1, {32, 0, 4}, kTurnedLeft), sample(2, {0, 50, 0})}));
    lag.snapshots.push_back(snapshot_of(164, {sample(2, {0, 60, 0})}));
    return lag;
}

TEST(LagHistory, RewindTankPoseCases) {
    const LagHistory lag = moving_history();
    struct Case {
        const char* what;
        EntityId tank;
        float time_ms;
        std::optional<Point3> position;
        RotationMatrix rotation;
    };
    // At 108 ms the blend fraction is (108 - 100) / 32 = 0.25, so x is 8 and z is 1. Only
    // positions are blended; the rotation switches as a whole at one half. A tank absent from the
    // snapshot chosen for the time gives no pose, even if a later snapshot has it.
    const Case kCases[] = {
        {"older than the oldest snapshot", 1, 99.5f, std::nullopt, {}},
        {"exactly the oldest", 1, 100.0f, Point3{0, 0, 0}, kIdentityRotation},
        {"a quarter on: older rotation", 1, 108.0f, Point3{8, 0, 1}, kIdentityRotation},
        {"halfway: newer rotation", 1, 116.0f, Point3{16, 0, 2}, kTurnedLeft},
        {"missing in the newer snapshot: no blend", 1, 150.0f, Point3{32, 0, 4}, kTurnedLeft},
        {"missing in the chosen snapshot", 1, 170.0f, std::nullopt, {}},
        {"joined later: no sample before", 2, 110.0f, std::nullopt, {}},
        {"between the joined tank's samples", 2, 140.0f, Point3{0, 52.5f, 0}, kIdentityRotation},
        {"newer than the newest snapshot", 2, 1000.0f, Point3{0, 60, 0}, kIdentityRotation},
        {"unknown tank", 9, 120.0f, std::nullopt, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::optional<RewoundPose> pose = rewind_tank_pose(lag, c.tank, c.time_ms);
        ASSERT_EQ(pose.has_value(), c.position.has_value());
        if (pose) {
            EXPECT_EQ(pose->position, *c.position);
            EXPECT_EQ(pose->rotation, c.rotation);
        }
    }
    EXPECT_FALSE(rewind_tank_pose(LagHistory{}, 1, 0.0f));
}

TEST(LagHistory, SnapshotsOfEqualTimeGiveTheNewerSampleUnblended) {
    // The walk takes the newest snapshot at or before the time, so the one
    // after it is always strictly later and the span's floor of 1 ms never
    // divides anything here; what matters is that nothing blows up and the
    // later of the two equal snapshots stands.
    LagHistory lag;
    lag.snapshots.push_back(snapshot_of(200, {sample(1, {0, 0, 0})}));
    lag.snapshots.push_back(snapshot_of(200, {sample(1, {10, 0, 0}, kTurnedLeft)}));
    const std::optional<RewoundPose> at = rewind_tank_pose(lag, 1, 200.0f);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->position, (Point3{10, 0, 0}));
    EXPECT_EQ(at->rotation, kTurnedLeft);
    // 199 ms lies before both snapshots, so there is no pose to go back to.
    EXPECT_FALSE(rewind_tank_pose(lag, 1, 199.0f));

    // One millisecond apart, the smallest span that does blend.
    lag.snapshots.push_back(snapshot_of(201, {sample(1, {20, 0, 0})}));
    // The blend starts from the later 200 ms sample: 10 + 0.25 * 10 = 12.5. Starting from the
    // earlier one would give 5.
    const std::optional<RewoundPose> blended = rewind_tank_pose(lag, 1, 200.25f);
    ASSERT_TRUE(blended);
    EXPECT_EQ(blended->position, (Point3{12.5f, 0, 0}));
    EXPECT_EQ(blended->rotation, kTurnedLeft);
}

TEST(LagHistory, PruneKeepsOnlyFlyingProjectiles) {
    LagHistory lag;
    for (EntityId id : {1u, 2u, 3u}) {
        lag.projectile_rewind[id] = ProjectileRewind{2.0f, 0};
    }
    std::vector<Projectile> projectiles(2);
    projectiles[0].id = 1;
    projectiles[1].id = 2;
    // Projectile 2 is still listed but has exploded, and projectile 3 is not listed at all. Both
    // entries must go, since a leftover entry would keep snapshots being recorded.
    projectiles[1].state = ProjectileExplodedAt{64};
    prune_rewind_map(lag, projectiles);
    ASSERT_EQ(lag.projectile_rewind.size(), 1u);
    EXPECT_EQ(lag.projectile_rewind.count(1), 1u);
}

}  // namespace
}  // namespace kr::game
