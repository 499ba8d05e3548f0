/*
 * Turns recorded tank and flag entries into displayed poses and checks the result, first by
 * sampling short tracks directly, then by running interpolate_entities over a small world. Entries
 * are written in integer wire units, stored in tracks keyed by server id, sampled at the display
 * clock and written to the world object that the replication maps link to that id. The fixture's
 * clock of 15 lies midway between its usual records at ticks 10 and 20. A call also trims the
 * tracks it reads, so a test that calls it twice starts the second time from what the first one
 * left.
 */
#include "engine/client/client_interp.h"

#include <cmath>
#include <deque>
#include <limits>

#include <gtest/gtest.h>

#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::TankEntry;

// An entry at x metres moving at vx metres per second, both exact in the
// wire's units.
TankEntry entry_at(float x, float vx = 0.0f, std::uint8_t flags = 0) {
    TankEntry e;
    // A metre is 64 units and a metre per second is 32, so 3 m becomes 192. The casts truncate:
    // pass multiples of 1/64 m and 1/32 m/s, or the exact comparisons below stop holding.
    e.position = {static_cast<std::int32_t>(x * 64.0f), 0, 0};
    e.velocity = {static_cast<std::int32_t>(vx * 32.0f), 0, 0};
    e.orientation = 0xE0080200u;  // identity
    // The aim range 0..2047 maps onto -1..1, so 1023 falls just short of the centre: 2 * 1023 /
    // 2047 - 1 = -1/2047, the turret yaw the posing test expects.
    e.aim_yaw = 1023;
    e.aim_pitch = 1023;
    e.flags = flags;
    return e;
}

TEST(SnapshotTrackSample, OneRecordIsHeldBeforeAndCarriedForwardAfter) {
    const std::deque<SnapshotTrackRecord> moving{{10, entry_at(1.0f, 1.0f)}};
    const std::deque<SnapshotTrackRecord> wreck{{10, entry_at(1.0f, 1.0f, game::kTankDestroyed)}};
    struct Case {
        const char* what;
        const std::deque<SnapshotTrackRecord>* track;
        double time;
        float x;
    };
    // Positions are compared exactly, so the expected values multiply in double and then cast to
    // float. At the limit of 3 ticks, 3 * 0.032 s at 1 m/s adds 0.096 m.
    const Case cases[] = {
        {"before its tick: no extrapolation backwards", &moving, 4.0, 1.0f},
        {"on its tick", &moving, 10.0, 1.0f},
        {"one tick later: 32 ms of its velocity", &moving, 11.0,
         1.0f + 1.0f * static_cast<float>(1.0 * 0.032)},
        {"half a tick later", &moving, 10.5, 1.0f + 1.0f * static_cast<float>(0.5 * 0.032)},
        {"ten ticks later: at most 3 ticks (96 ms)", &moving, 20.0,
         1.0f + 1.0f * static_cast<float>(3.0 * 0.032)},
        {"a destroyed tank stays where its record put it", &wreck, 20.0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackSample sample = sample_snapshot_track(*c.track, c.time);
        ASSERT_TRUE(sample.valid);
        EXPECT_EQ(sample.position.x, c.x);
        // Velocity and everything else stay as recorded.
        EXPECT_EQ(sample.velocity.x, 1.0f);
        // The entry is compared in wire units: carrying the position forward changes the sample
        // alone, not the recorded entry it hands back.
        EXPECT_EQ(sample.entry, c.track->front().entry);
    }

    EXPECT_FALSE(sample_snapshot_track({}, 10.0).valid);
    const std::deque<SnapshotTrackRecord> two{{10, entry_at(0.0f)}, {12, entry_at(1.0f)}};
    // NaN compares false with every tick, so a search by comparison cannot place it between two
    // records. Even a track with enough records must then give an invalid sample.
    EXPECT_FALSE(sample_snapshot_track(two, std::numeric_limits<double>::quiet_NaN()).valid);
}

TEST(SnapshotTrackSample, BlendsBetweenRecordsAndTakesTheNearerEntry) {
    TankEntry older = entry_at(0.0f, 0.0f);
    older.damage = 10;
    older.aim_yaw = 0;  // −1
    // Against the older record's zeros, 1 m and 2 m/s make the blended position equal t and the
    // velocity 2t, so the checks below read t straight from the sample.
    TankEntry newer = entry_at(1.0f, 2.0f, game::kTankDestroyed | game::kTankDeathChosen);
    newer.damage = 200;
    newer.death_sequence = 3;
    newer.aim_yaw = 2047;  // +1
    // Gives tick 20 a record after it, so the exact hit is sampled as the start of the pair 20 and
    // 30 and not as the end of the track.
    TankEntry newest = entry_at(3.0f);
    const std::deque<SnapshotTrackRecord> track{{10, older}, {20, newer}, {30, newest}};

    struct Case {
        const char* what;
        double time;
        float t;
        const TankEntry* nearest;
    };
    const Case cases[] = {
        {"t just below 0.5 keeps the older record's state", 14.99, 0.499f, &older},
        {"t of 0.5 takes the newer one's", 15.0, 0.5f, &newer},
        {"t above 0.5", 18.0, 0.8f, &newer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackSample sample = sample_snapshot_track(track, c.time);
        ASSERT_TRUE(sample.valid);
        // Fields that cannot be blended, such as damage, flags and the death sequence, come whole
        // from one record. At 14.99, t is 4.99 / 10 = 0.499 and damage is still 10; at 15.0 it is
        // 200.
        EXPECT_EQ(sample.entry, *c.nearest);
        EXPECT_NEAR(sample.position.x, c.t, 1e-6f);
        EXPECT_NEAR(sample.velocity.x, 2.0f * c.t, 1e-6f);
        EXPECT_NEAR(sample.aim_yaw, 2.0f * c.t - 1.0f, 1e-6f);
    }

    // Exactly on the middle record: the next record is the first with a
    // greater tick, so t = 0 and the record itself is nearest.
    const TrackSample on = sample_snapshot_track(track, 20.0);
    EXPECT_EQ(on.entry, newer);
    EXPECT_EQ(on.position.x, 1.0f);
    EXPECT_EQ(on.velocity.x, 2.0f);
}

TEST(SnapshotTrackSample, OrientationsBlendAlongTheShorterArc) {
    // 34.9° and −128.3° about z unpack on opposite hemispheres (the packed
    // word makes the largest component positive: (0, 0, 0.30, 0.95) and
    // (0, 0, 0.90, −0.44)); the shorter way between them passes −46.7°,
    // the longer one 133.3°.
    TankEntry a = entry_at(0.0f);
    a.orientation = game::pack_orientation(test::yaw_rotation(34.9f));
    TankEntry b = entry_at(0.0f);
    b.orientation = game::pack_orientation(test::yaw_rotation(-128.3f));
    const game::Quaternion qa = game::unpack_orientation(a.orientation);
    const game::Quaternion qb = game::unpack_orientation(b.orientation);
    // Guards the premise of the test: only with a negative dot product does a blend have to flip
    // one quaternion's sign to take the shorter way. If packing changed its sign choice, the check
    // below would prove nothing.
    ASSERT_LT(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w, 0.0f);

    const TrackSample half = sample_snapshot_track({{10, a}, {12, b}}, 11.0);
    const game::RotationMatrix r = game::quaternion_to_matrix(half.orientation);
    // The shorter arc spans 34.9 + 128.3 = 163.2 degrees, and half of it back from 34.9 gives 34.9
    // - 81.6 = -46.7.
    const game::RotationMatrix expected = test::yaw_rotation(-46.7f);
    EXPECT_NEAR(r[0].x, expected[0].x, 3e-3f);
    EXPECT_NEAR(r[0].y, expected[0].y, 3e-3f);
    EXPECT_NEAR(r[2].z, 1.0f, 1e-5f);

    // Equal orientations take the normalised blend: no division by a sine
    // of almost zero.
    const TrackSample same = sample_snapshot_track({{10, a}, {12, a}}, 11.3);
    EXPECT_FLOAT_EQ(same.orientation.z, qa.z);
    EXPECT_FLOAT_EQ(same.orientation.w, qa.w);
}

// A client world with replicated tanks and flags, their tracks set directly.
struct InterpFixture : ::testing::Test {
    game::World world = game::new_world(std::nullopt);
    ClientReplication replication = new_client_replication();
    std::shared_ptr<game::TankParams> params = test::tank_params_named();

    InterpFixture() {
        params->damage_amount = 51.0f;
        // Indexed by death sequence: 0 lasts 1.5 and 1 lasts 2.5, so 2 is the first sequence
        // outside the table.
        params->death_times = {1.5f, 2.5f};
        replication.local_ticks = 1;  // no pruning unless a test asks
        // Halfway between ticks 10 and 20, t is 0.5, which already selects the newer record's
        // entry.
        replication.display_clock = 15.0;
    }

    // Server id → a world tank with a two-record track around the clock.
    game::EntityId add_tank(std::uint32_t server_id, const TankEntry& entry) {
        // The tank starts far from the poses used in the tracks, so one that was not posed is
        // recognised by still standing at 50, 50, 50.
        const game::EntityId id =
            game::add_tank(world, params, {50.0f, 50.0f, 50.0f}, game::kIdentityRotation);
        replication.tanks[server_id] = ReplicatedObject{server_id + 100, id};
        // Two equal records make the blended pose equal the entry at whatever clock lies between
        // them.
        replication.tank_tracks[server_id] = {{10, entry}, {20, entry}};
        return id;
    }

    game::EntityId add_flag(std::uint32_t server_id, const game::FlagEntry& entry) {
        game::FlagState flag;
        flag.id = game::take_entity_id(world);
        // A position no flag record uses, which shows later whether interpolation wrote to the
        // flag.
        flag.position = {9.0f, 9.0f, 9.0f};
        world.flags.push_back(flag);
        replication.flags[server_id] = ReplicatedObject{server_id + 100, flag.id};
        replication.flag_tracks[server_id] = {{10, entry}, {20, entry}};
        return flag.id;
    }
};

TEST_F(InterpFixture, PosesReplicatedTanksFromTheirTracks) {
    TankEntry dead = entry_at(2.0f, 1.0f,
                              game::kTankDestroyed | game::kTankResting | game::kTankBrainEjected |
                                  game::kTankDeathChosen);
    dead.damage = 255;
    // Counted in 1/32 s: 48 / 32 = 1.5 seconds dead.
    dead.time_destroyed = 48;
    dead.death_sequence = 1;
    TankEntry beyond = dead;
    beyond.death_sequence = 2;  // the table has two sequences
    const game::EntityId first = add_tank(1, dead);
    const game::EntityId second = add_tank(2, beyond);
    game::find_tank(world, first)->velocity = {7.0f, 0.0f, 0.0f};

    interpolate_entities(replication, world);
    const game::Tank& a = *game::find_tank(world, first);
    EXPECT_EQ(a.position, (game::Vec3{2.0f, 0.0f, 0.0f}));
    // The velocity held before the call must be saved before the sampled one overwrites it; in the
    // other order both would read 1.
    EXPECT_EQ(a.previous_velocity, (game::Vec3{7.0f, 0.0f, 0.0f}));
    EXPECT_EQ(a.velocity, (game::Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(a.rotation[2].z, 1.0f, 1e-5f);
    EXPECT_NEAR(a.turret_yaw, -1.0f / 2047.0f, 1e-7f);
    EXPECT_EQ(a.damage, 51.0f);
    EXPECT_EQ(a.time_dead, 1.5f);
    EXPECT_TRUE(a.destroyed);
    EXPECT_FALSE(a.wheels_down);
    EXPECT_TRUE(a.all_wheels_down);
    EXPECT_TRUE(a.brain_ejected);
    // The sequence is paired with its entry in the definition's table, death_times[1] = 2.5.
    EXPECT_EQ(a.death, (game::TankDeath{1, 2.5f}));
    // A death sequence beyond the definition's table is none.
    EXPECT_FALSE(game::find_tank(world, second)->death);
}

TEST_F(InterpFixture, ThePredictedTankIsTrimmedButNotPosed) {
    const game::EntityId own = add_tank(1, entry_at(2.0f));
    const game::EntityId other = add_tank(2, entry_at(4.0f));
    // Three records lie at or before 14, so trimming has something to drop: 10 and 11 go, 12 and
    // 20 remain.
    replication.tank_tracks[1] = {
        {10, entry_at(2.0f)}, {11, entry_at(2.0f)}, {12, entry_at(2.0f)}, {20, entry_at(2.0f)}};
    replication.prediction.predicted_tank = PredictedTank{1, own};
    replication.controlled_id = 1;
    replication.controlled_rounds = 9;
    interpolate_entities(replication, world);
    EXPECT_EQ(game::find_tank(world, own)->position, (game::Vec3{50.0f, 50.0f, 50.0f}));
    // Although this tank is the controlled one and the header says 9 rounds, prediction owns its
    // state, so the header's count must not overwrite it.
    EXPECT_EQ(game::find_tank(world, own)->rounds, 0);
    EXPECT_EQ(game::find_tank(world, other)->position.x, 4.0f);
    // Trimmed at 15 − 1: one record at or before 14 is kept.
    ASSERT_EQ(replication.tank_tracks[1].size(), 2u);
    EXPECT_EQ(replication.tank_tracks[1].front().tick, 12u);

    // The controlled tank, not predicted, shows the header's rounds.
    replication.prediction.predicted_tank.reset();
    interpolate_entities(replication, world);
    EXPECT_EQ(game::find_tank(world, own)->rounds, 9);
    EXPECT_EQ(game::find_tank(world, other)->rounds, 0);
}

TEST_F(InterpFixture, TrimmingKeepsTwoRecordsAndOneAtOrBeforeTimeMinusOne) {
    add_tank(1, entry_at(0.0f));
    replication.tank_tracks[1].clear();
    for (std::uint32_t tick = 20; tick <= 25; ++tick) {
        replication.tank_tracks[1].push_back({tick, entry_at(0.0f)});
    }
    // Ticks 20..25, time 23.5: 20 and 21 go, 22 (at or before 22.5) stays.
    replication.display_clock = 23.5;
    interpolate_entities(replication, world);
    EXPECT_EQ(replication.tank_tracks[1].front().tick, 22u);
    EXPECT_EQ(replication.tank_tracks[1].size(), 4u);
    // Far ahead of every record: still two.
    replication.display_clock = 1000.0;
    // All four remaining records are now at or before 999, so the time rule alone would leave just
    // tick 25. The minimum of two keeps 24 as well, which leaves a pair to blend.
    interpolate_entities(replication, world);
    EXPECT_EQ(replication.tank_tracks[1].size(), 2u);
}

TEST_F(InterpFixture, FlagsFollowTheirCarriersOrTheirRecords) {
    const game::EntityId carrier = add_tank(1, entry_at(0.0f));
    const game::EntityId bare = add_tank(2, entry_at(0.0f));
    game::FlagEntry carried;
    // This is the carrier's server id; interpolation has to translate it to the world id, as the
    // check on a.carrier shows.
    carried.carrier = 1;
    game::FlagEntry orphan;
    orphan.carrier = 77;  // not (yet) in the tanks
    orphan.position = {64, 128, 0};
    game::FlagEntry free;
    free.position = {64, 0, 0};
    free.velocity = {32, 0, 0};
    const game::EntityId held = add_flag(10, carried);
    const game::EntityId shown_free = add_flag(11, orphan);
    const game::EntityId lying = add_flag(12, free);
    // The free flag's records move it from 1 m to 3 m.
    game::FlagEntry later = free;
    later.position = {192, 0, 0};
    later.velocity = {0, 0, 0};
    replication.flag_tracks[12] = {{10, free}, {20, later}};

    interpolate_entities(replication, world);
    const game::FlagState& a = *game::find_flag(world, held);
    EXPECT_TRUE(a.carried);
    EXPECT_EQ(a.carrier, carrier);
    EXPECT_EQ(a.position, (game::Vec3{9.0f, 9.0f, 9.0f}));  // the carrier places it
    const game::FlagState& b = *game::find_flag(world, shown_free);
    EXPECT_FALSE(b.carried);
    // Until its carrier is known the flag is shown free at its own recorded place: 64 and 128
    // units are 1 m and 2 m.
    EXPECT_EQ(b.position, (game::Vec3{1.0f, 2.0f, 0.0f}));
    // Position blended (t = 0.5), velocity from the nearer (newer) record.
    const game::FlagState& c = *game::find_flag(world, lying);
    EXPECT_EQ(c.position, (game::Vec3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(c.velocity, (game::Vec3{0.0f, 0.0f, 0.0f}));
    // The link is kept on both sides: the flag names its carrier and the tank names its flag.
    EXPECT_EQ(game::find_tank(world, carrier)->carried_flag, std::optional<game::EntityId>(held));
    EXPECT_FALSE(game::find_tank(world, bare)->carried_flag);

    // Past the last record a free flag moves on by its velocity, at most 3
    // ticks' worth.
    replication.flag_tracks[12] = {{10, later}, {20, free}};
    replication.display_clock = 40.0;
    interpolate_entities(replication, world);
    EXPECT_EQ(game::find_flag(world, lying)->position.x,
              1.0f + 1.0f * static_cast<float>(3.0 * 0.032));

    // With no flag carried, no tank carries one.
    replication.flag_tracks[10] = {{10, free}, {20, free}};
    interpolate_entities(replication, world);
    // The earlier calls set this link, so it has to be cleared again once no flag names the tank.
    EXPECT_FALSE(game::find_tank(world, carrier)->carried_flag);
}

TEST_F(InterpFixture, EverySixtyFourTicksForgetsProjectilesTheWorldLost) {
    const game::EntityId kept = game::spawn_projectile(world, test::projectile_named(), {0, 0, 10},
                                                       {0, 0, 0}, std::nullopt, 1.0f);
    const game::EntityId gone = game::spawn_projectile(world, test::projectile_named(), {0, 0, 10},
                                                       {0, 0, 0}, std::nullopt, 1.0f);
    // The removed projectile is still in the world's list, so its id alone is not enough to count
    // as present. Index 1 relies on the spawn order above.
    world.projectiles[1].removed = true;
    const auto fill = [&] {
        // Covers the three outcomes: a live projectile, one marked removed, and 999, which was
        // never spawned here.
        replication.projectiles = {{1, kept}, {2, gone}, {3, 999}};
        for (std::uint32_t id = 0; id < 1025; ++id) {
            replication.exploded_projectiles.insert(id);
        }
    };
    fill();
    // 65 is not a multiple of 64, so stale entries and the oversized set both survive this call.
    replication.local_ticks = 65;
    interpolate_entities(replication, world);
    EXPECT_EQ(replication.projectiles.size(), 3u);
    EXPECT_EQ(replication.exploded_projectiles.size(), 1025u);

    replication.local_ticks = 128;
    interpolate_entities(replication, world);
    EXPECT_EQ(replication.projectiles,
              (std::unordered_map<std::uint32_t, std::uint32_t>{{1, kept}}));
    // Past the limit of 1024 the whole set is emptied; it is not cut back to the limit.
    EXPECT_TRUE(replication.exploded_projectiles.empty());

    // 1024 ids are still within bounds.
    replication.exploded_projectiles.clear();
    for (std::uint32_t id = 0; id < 1024; ++id) {
        replication.exploded_projectiles.insert(id);
    }
    // Zero is a multiple of 64 too, so the pruning tick is reached and the ids survive because of
    // their number, not because the check was skipped.
    replication.local_ticks = 0;
    interpolate_entities(replication, world);
    EXPECT_EQ(replication.exploded_projectiles.size(), 1024u);
}

}  // namespace
}  // namespace kr::engine
