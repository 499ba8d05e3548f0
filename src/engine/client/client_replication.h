#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/object_events.h"
#include "game/quaternion.h"
#include "game/snapshot.h"
#include "game/world.h"
#include "net/input_moves.h"

// The client's copy of the server's game while it plays on a remote server:
// the snapshots it can decode the next ones against, the tracks the display
// samples, the pairing of server object ids with its own world objects, the
// events waiting for their step, its input commands and the prediction of
// its own tank. Server ids are never used as local ids: every lookup goes
// through the maps here.
namespace kr::engine {

struct ClientPart;
struct HostContext;
struct WorldPart;

// One tank or flag record of a track: the server step and the entry.
struct SnapshotTrackRecord {
    std::uint32_t tick = 0;
    game::TankEntry entry;
    bool operator==(const SnapshotTrackRecord&) const = default;
};
struct FlagTrackRecord {
    std::uint32_t tick = 0;
    game::FlagEntry entry;
    bool operator==(const FlagTrackRecord&) const = default;
};

// A replication event waiting for its step.
struct PendingEvent {
    // The arrival number; the first event is 1.
    std::uint64_t arrival = 0;
    std::uint32_t tick = 0;
    game::NetObjectEvent event;
};

struct TankAnnouncement {
    std::string def_name;
    std::string player_name;
    std::int32_t team = 0;
    bool operator==(const TankAnnouncement&) const = default;
};

// The client's own object standing for a server tank or flag.
struct ReplicatedObject {
    std::uint32_t object_id = 0;  // in the client's object registry
    std::uint32_t handle = 0;     // the tank or flag in the client's world
    bool operator==(const ReplicatedObject&) const = default;
};

using InputCommand = net::InputMove<game::TankInput>;

// The commands the client made and what the server has acknowledged of
// them. A reset of the replication state keeps it whole, so that numbering
// continues where it was.
struct InputCommandState {
    // The newest commands as made (not quantised), oldest first, at most 8.
    std::deque<InputCommand> recent_commands;
    // (packet sequence, newest input sequence it carried), oldest first, at
    // most 64.
    std::deque<std::pair<std::uint32_t, std::uint32_t>> packet_ring;
    std::uint32_t next_sequence = 1;
    // The newest input sequence known to have reached the server; never
    // lowered.
    std::uint32_t acknowledged = 0;
};

// The tank state of the newest snapshot that carried state words.
struct AckedTankState {
    std::vector<std::uint32_t> words;
    std::uint32_t input_sequence = 0;
    std::uint32_t tank_id = 0;
    std::uint64_t time_ms = 0;
    // The server step it is the state after; 0 when unknown.
    std::uint32_t tick = 0;
};

// What only the server decides of a tank's state: its damage, its time
// dead and whether it is destroyed.
struct ServerVerdict {
    std::uint32_t damage = 0;
    std::uint32_t time_dead = 0;
    bool destroyed = false;
    bool operator==(const ServerVerdict&) const = default;
};

// What the server ran for this client's tank in one of its steps, as that
// step's snapshot tells: the command it took, or, when none had come in
// time, the one it took last once more.
struct ServerStep {
    std::uint32_t tick = 0;
    std::uint32_t sequence = 0;
    bool repeated = false;
    // The tank's damage, time dead and destruction after the step, when the
    // snapshot held its state: the server's alone, they are taken as given
    // where the client runs the step again.
    std::optional<ServerVerdict> verdict;
    bool operator==(const ServerStep&) const = default;
};

// The server state the last reconcile put in place, and the command the
// server had taken last then (which it runs again while no new one comes).
struct PredictionBase {
    std::uint32_t tick = 0;
    std::uint32_t sequence = 0;
    std::vector<std::uint32_t> words;
    std::optional<game::TankInput> command;
};

struct PredictedTank {
    std::uint32_t server_id = 0;
    std::uint32_t world_tank = 0;
};

// A shot fired by the prediction and not yet matched by the server's.
struct ShotRecord {
    std::uint32_t projectile = 0;  // world id of the local projectile
    std::array<float, 3> ahead{};  // position one step ahead
    std::uint32_t age = 0;         // prediction steps
};

// What the prediction has gathered over a connection; kept across resets
// of the replication state.
struct PredictionStatistics {
    std::vector<float> correction_distances;
    std::vector<std::int32_t> queue_history;
    std::map<std::uint64_t, std::uint64_t> word_mismatches;
    std::uint64_t reconciles_checked = 0;
    std::uint64_t mispredicted = 0;
    std::uint64_t snaps = 0;
    std::uint64_t recorded_commands = 0;
    std::uint64_t paced_ticks = 0;
    std::uint64_t shots_predicted = 0;
    std::uint64_t shots_confirmed = 0;
    std::uint64_t shots_faded = 0;
    std::uint64_t shots_not_predicted = 0;
    std::uint64_t confirmed_close = 0;
    float max_confirm_distance = 0.0f;
};

struct PredictionState {
    // Quantised commands, oldest first, at most 128.
    std::deque<InputCommand> unacked_inputs;
    // Recorded since prediction last ran.
    std::vector<InputCommand> new_inputs;
    // The predicted tank state after each predicted command, at most 128.
    std::deque<std::pair<std::uint32_t, std::vector<std::uint32_t>>> history;
    std::optional<AckedTankState> acked_state;
    // The steps the server ran since the base, oldest first, at most 256:
    // commands reach it unevenly, so it may run one twice or drop one, and
    // the prediction's check follows what it ran.
    std::deque<ServerStep> server_steps;
    std::optional<PredictionBase> base;
    std::optional<PredictedTank> predicted_tank;
    std::uint64_t prediction_clock = 0;
    // The display offset of the predicted tank; zero and identity at rest.
    game::Vec3 position_offset;
    game::Quaternion rotation_offset;
    std::map<std::uint32_t, std::vector<ShotRecord>> pending_shots;
    // The fraction of a command the input pacing carries to the next step.
    double pace_carry = 0.0;
    // Exponential average of the server's queue of this client's commands.
    double queue_average = 0.0;
    PredictionStatistics statistics;
};

inline constexpr std::size_t kStoredSnapshots = 64;
inline constexpr std::size_t kArrivalSamples = 64;
inline constexpr std::size_t kRecentCommands = 8;
inline constexpr std::size_t kPacketRing = 64;
inline constexpr std::size_t kUnackedInputs = 128;
inline constexpr std::size_t kServerSteps = 256;

struct ClientReplication {
    // Sequences of the stored snapshots, oldest first; the same set as
    // `snapshots`.
    std::deque<std::uint32_t> snapshot_order;
    // Local ticks minus the server tick, for recent snapshots.
    std::deque<double> arrival_offsets;
    PredictionState prediction;
    std::unordered_map<std::uint32_t, game::Snapshot> snapshots;
    std::unordered_map<std::uint32_t, std::deque<SnapshotTrackRecord>> tank_tracks;
    std::unordered_map<std::uint32_t, std::deque<FlagTrackRecord>> flag_tracks;
    std::unordered_map<std::uint32_t, TankAnnouncement> announced_tanks;
    std::unordered_map<std::uint32_t, ReplicatedObject> tanks;
    std::unordered_map<std::uint32_t, std::string> pending_flags;
    std::unordered_map<std::uint32_t, ReplicatedObject> flags;
    // Local world id of each map object, found in the mission or made here.
    std::unordered_map<std::uint32_t, std::uint32_t> map_objects;
    // Local object id of each map object the client had to make itself.
    std::unordered_map<std::uint32_t, std::uint32_t> spawned_map_objects;
    std::unordered_map<std::uint32_t, std::uint32_t> projectiles;
    std::unordered_set<std::uint32_t> exploded_projectiles;
    std::unordered_map<std::uint32_t, std::string> def_names;
    std::vector<PendingEvent> pending_events;
    InputCommandState inputs;
    std::optional<std::uint32_t> control_object;
    double display_clock = 0.0;
    double interp_delay = 2.0;
    std::uint64_t local_ticks = 0;
    std::uint64_t event_counter = 0;
    std::uint64_t snapshots_received = 0;
    std::uint64_t snapshots_rejected = 0;
    std::uint32_t newest_sequence = 0;
    std::uint32_t newest_tick = 0;
    // The server's steps this client has seen, in ms: each newer snapshot
    // adds the steps since the one before. It runs on through the server's
    // new worlds, whose ticks start again, so the HUD clock set in one world
    // reads on in the next (reset_client_replication keeps it).
    std::uint64_t server_steps_ms = 0;
    // The tick counted last into `server_steps_ms`; none before a world's
    // first snapshot.
    std::optional<std::uint32_t> server_steps_tick;
    std::uint32_t controlled_id = 0;
    std::uint32_t controlled_rounds = 0;
    bool clock_started = false;
    bool control_announced = false;
    // A server has been refused an object beyond the client's limit.
    bool object_limit_reported = false;
    // A server has been refused an event beyond the waiting events' limit.
    bool event_limit_reported = false;
};

// A state with nothing received and no command made.
ClientReplication new_client_replication();

// Starts the client session's replication afresh when the server restarts
// it: the input commands and the prediction statistics carry over, the
// objects the client made leave the world (when there is one). Does nothing
// without a client session.
void reset_client_replication(ClientPart& client, WorldPart& world);

// A new world of the client's own: the maps from the server's tanks, flags,
// map objects and projectiles to local objects are emptied (their storage
// kept) and the player controls nothing until the server says so.
void reset_client_entity_tables(ClientReplication& replication);

}  // namespace kr::engine
