#pragma once

#include <deque>

#include "engine/client/client_replication.h"
#include "game/quaternion.h"
#include "game/snapshot.h"
#include "game/world.h"

// The client shows every replicated tank and flag but its own where the
// server's snapshots put them, at the display clock: each step it samples
// the tracks between their records and writes the result into its world.
namespace kr::engine {

// One tank track sampled at a moment of the server's timeline.
struct TrackSample {
    // False when the track is empty or no record could be chosen.
    bool valid = false;
    game::Quaternion orientation;
    // The nearer record's entry, undecoded and not blended.
    game::TankEntry entry;
    game::Vec3 position;  // metres
    game::Vec3 velocity;  // metres per second
    float aim_yaw = 0.0f;
    float aim_pitch = 0.0f;
};

// The track at `time` (server ticks): the first record before it, the last
// one after it with up to 3 ticks of motion unless the tank is destroyed,
// otherwise the two records around it blended.
TrackSample sample_snapshot_track(const std::deque<SnapshotTrackRecord>& track, double time);

// The death state a record gives a destroyed tank: brain ejected, seconds
// since destroyed and the chosen death sequence, with the value the tank
// definition's table holds for it (none when no sequence was chosen or the
// index lies beyond the table).
void set_death_state(const game::TankEntry& entry, game::Tank& tank);

// Writes a sample into the world tank: pose, motion, aim, damage and death
// state.
void set_pose_from_quaternion(const game::TankEntry& entry, game::Tank& tank,
                              const game::Vec3& position, const game::Quaternion& orientation,
                              const game::Vec3& velocity, float aim_yaw, float aim_pitch);

// Poses every replicated tank (but the predicted one) and flag at the
// display clock and sets which tank carries which flag; every 64 local
// ticks also forgets projectiles the world no longer has.
void interpolate_entities(ClientReplication& replication, game::World& world);

}  // namespace kr::engine
