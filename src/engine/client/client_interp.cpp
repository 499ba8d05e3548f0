/*
 * Turns the quantised snapshot records of tanks and flags into poses in the client's world. The
 * file-local helpers decode the integers, find where the display clock falls on a track and drop
 * records that are no longer needed. interpolate_entities drives them: it poses tanks, then flags,
 * and last derives each replicated tank's carried flag from the flags just posed, so that order
 * matters. Tracks must hold records in ascending tick order. The prediction also uses
 * sample_snapshot_track and set_death_state on their own, for the death state of a destroyed local
 * tank.
 */
#include "engine/client/client_interp.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>

namespace kr::engine {

namespace {

using game::Vec3;
// Seconds of one server tick, the unit a track's ticks count in.
constexpr double kTickSeconds = 0.032;
// A track's newest record is carried forward by at most this many ticks.
constexpr double kMostExtrapolatedTicks = 3.0;

// Positions travel in steps of 1/64: 96 becomes 1.5 metres.
Vec3 decode_position(const std::array<std::int32_t, 3>& p) {
    return {static_cast<float>(p[0]) * 0.015625f, static_cast<float>(p[1]) * 0.015625f,
            static_cast<float>(p[2]) * 0.015625f};
}

// Velocities travel in steps of 1/32, coarser than positions: 48 becomes 1.5 metres per second.
Vec3 decode_velocity(const std::array<std::int32_t, 3>& v) {
    return {static_cast<float>(v[0]) * 0.03125f, static_cast<float>(v[1]) * 0.03125f,
            static_cast<float>(v[2]) * 0.03125f};
}

// Maps 0..2047 onto -1..1. No integer lands exactly on 0: 1023 gives about -0.0005 and 1024 about
// +0.0005.
float decode_aim(std::uint16_t value) {
    return 2.0f * static_cast<float>(value) / 2047.0f - 1.0f;
}

Vec3 blend(const Vec3& a, const Vec3& b, float t) {
    return a * (1.0f - t) + b * t;
}

float blend(float a, float b, float t) {
    return (1.0f - t) * a + t * b;
}

// The seconds the newest record is carried forward to reach `time`.
float extrapolation_seconds(double time, std::uint32_t last_tick) {
    // With the last record at tick 100 and a time of 105.5, the 5.5 ticks are cut to 3, which
    // gives 0.096 seconds.
    return static_cast<float>(
        std::min(time - static_cast<double>(last_tick), kMostExtrapolatedTicks) * kTickSeconds);
}

// Where a time falls on a track (not empty): before its first record, after
// its last, or between two records a and b at the fraction t. A time that is
// not a number falls nowhere.
template <typename Record>
struct TrackPlace {
    enum class Kind { Before, After, Between, Nowhere } kind = Kind::Nowhere;
    // Set for every kind but Nowhere; b is set only for Between, so check the kind before
    // following either.
    const Record* a = nullptr;
    const Record* b = nullptr;
    float t = 0.0f;
    // The record whose undecoded fields the sample takes.
    const Record* nearest = nullptr;
};

template <typename Record>
TrackPlace<Record> place_on_track(const std::deque<Record>& track, double time) {
    using Place = TrackPlace<Record>;
    Place place;
    // The track must not be empty, as front() is read at once. A time equal to the first tick
    // counts as Before, so a track of one record never reaches the search below.
    if (time <= static_cast<double>(track.front().tick)) {
        place.kind = Place::Kind::Before;
        place.a = place.nearest = &track.front();
        return place;
    }
    if (time >= static_cast<double>(track.back().tick)) {
        place.kind = Place::Kind::After;
        place.a = place.nearest = &track.back();
        return place;
    }
    // Finds the first record strictly later than the time, so a.tick <= time < b.tick and the
    // division below never has a zero divisor. A NaN time fails both comparisons above and every
    // one here, so the search ends at end() and the place stays Nowhere.
    const auto next = std::find_if(track.begin(), track.end(), [time](const Record& record) {
        return static_cast<double>(record.tick) > time;
    });
    if (next == track.end() || next == track.begin()) {
        return place;
    }
    place.kind = Place::Kind::Between;
    place.a = &*(next - 1);
    place.b = &*next;
    // Records at ticks 100 and 104 with a time of 101 give t = 0.25, so the record at 100 is the
    // nearest. At exactly 0.5 the later one is taken.
    place.t = static_cast<float>(
        (time - static_cast<double>(place.a->tick)) /
        (static_cast<double>(place.b->tick) - static_cast<double>(place.a->tick)));
    place.nearest = place.t < 0.5f ? place.a : place.b;
    return place;
}

// Keeps at least two records and at most one at or before time - 1.
template <typename Record>
void trim_track(std::deque<Record>& track, double time) {
    // The test looks at the second record, so the front goes only when its successor is old enough
    // to stand in for it as the earlier end of a blend. At time 14.5, ticks 10, 12, 14, 16 become
    // 12, 14, 16. The margin of one tick keeps a record to blend from if the time steps back
    // slightly.
    while (track.size() > 2 && static_cast<double>(track[1].tick) < time - 1.0) {
        track.pop_front();
    }
}

void prune_projectiles(ClientReplication& replication, const game::World& world) {
    std::unordered_set<std::uint32_t> live;
    for (const game::Projectile& projectile : world.projectiles) {
        if (!projectile.removed) {
            live.insert(projectile.id);
        }
    }
    // The map's values are world projectile ids; an entry goes when its projectile is marked
    // removed or is no longer in the world.
    std::erase_if(replication.projectiles,
                  [&live](const auto& entry) { return !live.contains(entry.second); });
    if (replication.exploded_projectiles.size() > 1024) {
        replication.exploded_projectiles.clear();
    }
}

void pose_flag(const ClientReplication& replication, const std::deque<FlagTrackRecord>& track,
               double time, game::FlagState& flag) {
    using Place = TrackPlace<FlagTrackRecord>;
    const Place place = place_on_track(track, time);
    if (place.kind == Place::Kind::Nowhere) {
        return;
    }
    // The carrier can't be blended, so it comes from the nearer record and changes hands halfway
    // between two records.
    const game::FlagEntry& chosen = place.nearest->entry;
    Vec3 position = decode_position(place.a->entry.position);
    if (place.kind == Place::Kind::After) {
        // Flag records carry no destroyed bit: a free flag always moves on.
        position += decode_velocity(chosen.velocity) * extrapolation_seconds(time, place.a->tick);
    } else if (place.kind == Place::Kind::Between) {
        position = blend(position, decode_position(place.b->entry.position), place.t);
    }
    std::optional<game::EntityId> carrier;
    if (chosen.carrier != 0) {
        // Records name the carrier by its server id, while the world's flag needs the local
        // handle. An id with no replicated tank leaves the flag uncarried.
        if (const auto tank = replication.tanks.find(chosen.carrier);
            tank != replication.tanks.end()) {
            carrier = tank->second.handle;
        }
    }
    flag.carried = carrier.has_value();
    flag.carrier = carrier.value_or(0);
    if (!carrier) {
        // A carried flag's position and velocity travel as 0: the carrier
        // places it.
        flag.position = position;
        flag.velocity = decode_velocity(chosen.velocity);
    }
}

}  // namespace

TrackSample sample_snapshot_track(const std::deque<SnapshotTrackRecord>& track, double time) {
    using Place = TrackPlace<SnapshotTrackRecord>;
    TrackSample sample;
    if (track.empty()) {
        return sample;
    }
    const Place place = place_on_track(track, time);
    if (place.kind == Place::Kind::Nowhere) {
        return sample;
    }
    // Record a is the starting point in every case: Before keeps its values as they are, After
    // moves the position on, and Between blends them toward b.
    const game::TankEntry& a = place.a->entry;
    sample.valid = true;
    sample.entry = place.nearest->entry;
    sample.position = decode_position(a.position);
    sample.velocity = decode_velocity(a.velocity);
    sample.aim_yaw = decode_aim(a.aim_yaw);
    sample.aim_pitch = decode_aim(a.aim_pitch);
    sample.orientation = game::unpack_orientation(a.orientation);
    if (place.kind == Place::Kind::After) {
        // A wreck stays where its last record put it, whatever velocity that record holds.
        if ((a.flags & game::kTankDestroyed) == 0) {
            sample.position += sample.velocity * extrapolation_seconds(time, place.a->tick);
        }
    } else if (place.kind == Place::Kind::Between) {
        const game::TankEntry& b = place.b->entry;
        const float t = place.t;
        sample.position = blend(sample.position, decode_position(b.position), t);
        sample.velocity = blend(sample.velocity, decode_velocity(b.velocity), t);
        sample.aim_yaw = blend(sample.aim_yaw, decode_aim(b.aim_yaw), t);
        sample.aim_pitch = blend(sample.aim_pitch, decode_aim(b.aim_pitch), t);
        sample.orientation =
            game::quaternion_slerp(sample.orientation, game::unpack_orientation(b.orientation), t);
    }
    return sample;
}

void set_death_state(const game::TankEntry& entry, game::Tank& tank) {
    tank.brain_ejected = (entry.flags & game::kTankBrainEjected) != 0;
    // The time since destruction travels in steps of 1/32 second: 80 becomes 2.5 seconds.
    tank.time_dead = static_cast<float>(entry.time_destroyed) * 0.03125f;
    const std::vector<float>& deaths = tank.params->death_times;
    if ((entry.flags & game::kTankDeathChosen) != 0 && entry.death_sequence < deaths.size()) {
        tank.death = game::TankDeath{entry.death_sequence, deaths[entry.death_sequence]};
    } else {
        // Clears a death left by an earlier record, so that a tank alive again does not keep it.
        tank.death.reset();
    }
}

void set_pose_from_quaternion(const game::TankEntry& entry, game::Tank& tank,
                              const game::Vec3& position, const game::Quaternion& orientation,
                              const game::Vec3& velocity, float aim_yaw, float aim_pitch) {
    // Must come before the new velocity is written, or both would hold the same value.
    tank.previous_velocity = tank.velocity;
    tank.position = position;
    tank.rotation = game::quaternion_to_matrix(orientation);
    tank.velocity = velocity;
    tank.turret_yaw = aim_yaw;
    tank.gun_pitch = aim_pitch;
    // Damage travels as a fraction of the tank's own damage_amount, with 255 for all of it: 51 is
    // a fifth.
    tank.damage = static_cast<float>(entry.damage) / 255.0f * tank.params->damage_amount;
    tank.destroyed = (entry.flags & game::kTankDestroyed) != 0;
    tank.wheels_down = (entry.flags & game::kTankTouching) != 0;
    tank.all_wheels_down = (entry.flags & game::kTankResting) != 0;
    set_death_state(entry, tank);
}

void interpolate_entities(ClientReplication& replication, game::World& world) {
    // True when the low six bits are zero, at local ticks 0, 64, 128 and so on.
    if ((replication.local_ticks & 63u) == 0) {
        prune_projectiles(replication, world);
    }
    const double time = replication.display_clock;
    const PredictionState& prediction = replication.prediction;

    for (const auto& [server_id, object] : replication.tanks) {
        const auto track = replication.tank_tracks.find(server_id);
        if (track == replication.tank_tracks.end()) {
            continue;
        }
        // Comes before the check for the predicted tank, whose track would otherwise keep growing
        // because that tank is skipped below.
        trim_track(track->second, time);
        if (prediction.predicted_tank && prediction.predicted_tank->server_id == server_id) {
            continue;
        }
        const TrackSample sample = sample_snapshot_track(track->second, time);
        if (!sample.valid) {
            continue;
        }
        game::Tank* tank = game::find_tank(world, object.handle);
        if (tank == nullptr) {
            continue;
        }
        set_pose_from_quaternion(sample.entry, *tank, sample.position, sample.orientation,
                                 sample.velocity, sample.aim_yaw, sample.aim_pitch);
        // Reached only while the controlled tank is not predicted; its rounds come from the
        // replication state, not from the sampled entry.
        if (server_id == replication.controlled_id) {
            tank->rounds = static_cast<std::int32_t>(replication.controlled_rounds);
        }
    }

    for (const auto& [server_id, object] : replication.flags) {
        const auto track = replication.flag_tracks.find(server_id);
        // An empty track must be skipped here, because pose_flag reads its first record without a
        // check.
        if (track == replication.flag_tracks.end() || track->second.empty()) {
            continue;
        }
        trim_track(track->second, time);
        if (game::FlagState* flag = game::find_flag(world, object.handle)) {
            pose_flag(replication, track->second, time, *flag);
        }
    }

    // In the world's flag order: of two flags on one tank the later counts.
    std::map<game::EntityId, game::EntityId> carried;
    for (const game::FlagState& flag : world.flags) {
        if (flag.carried) {
            carried[flag.carrier] = flag.id;
        }
    }
    // Covers the predicted tank and tanks without a track too, unlike the posing loop above. A
    // tank that no flag names is reset to none, so a dropped flag does not linger on it.
    for (const auto& [server_id, object] : replication.tanks) {
        if (game::Tank* tank = game::find_tank(world, object.handle)) {
            const auto flag = carried.find(tank->id);
            tank->carried_flag =
                flag != carried.end() ? std::optional<game::EntityId>(flag->second) : std::nullopt;
        }
    }
}

}  // namespace kr::engine
