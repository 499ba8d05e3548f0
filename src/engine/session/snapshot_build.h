#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/id_map.h"
#include "game/object_events.h"
#include "game/snapshot.h"
#include "game/world.h"

// The server's side of snapshot replication for one client: what the client
// has been told of the world's tanks, flags and map objects, which snapshot
// went out in which datagram, the newest one the client is known to hold,
// and the priority each tank has built up for the tank section's budget.
namespace kr::engine {

// What the client was last told of one map object.
struct MapObjectAnnouncement {
    std::string kind;  // "PowerUp", "Boost" or "Volcano"
    std::string definition;
    // The three axis columns, then the translation.
    std::array<float, 12> transform{};
    bool active = false;
    std::uint8_t pad_state = 0;
    // Floats compare as floats: a NaN component always counts as a change.
    bool operator==(const MapObjectAnnouncement&) const = default;
};

// The object event that tells a client of a map object's state.
game::net_event::MapObjectState map_object_event(std::uint32_t id,
                                                 const MapObjectAnnouncement& state);

struct KnownTank {
    std::string definition;
    std::string name;
    std::int32_t team = 0;
    bool operator==(const KnownTank&) const = default;
};

struct SnapshotHistoryEntry {
    // What the client holds once it has decoded this snapshot.
    game::Snapshot snapshot;
    std::uint32_t sequence = 0;
    // The datagram that carried it.
    std::uint16_t datagram = 0;
};

inline constexpr std::size_t kSnapshotHistory = 32;

struct PeerSnapshotState {
    game::IdMap<KnownTank> known_tanks;
    std::set<std::uint32_t> known_flags;
    game::IdMap<MapObjectAnnouncement> known_map_objects;
    // The bytes of the step's tank and map object rosters the client was
    // last brought up to date with (see StepSnapshotParts); none until the
    // first build, or when that step's roster could not be told by its bytes.
    std::optional<std::string> known_tank_roster;
    std::optional<std::string> known_map_object_roster;
    // The versions of those bytes (see StepSnapshotParts), 0 for none: a
    // client that holds the step's version holds its bytes, which one
    // compare of the numbers settles instead of one of the bytes.
    std::uint64_t known_tank_roster_version = 0;
    std::uint64_t known_map_object_roster_version = 0;
    std::optional<std::pair<std::uint32_t, std::string>> sent_control;
    game::IdMap<float> send_priority;
    // At most kSnapshotHistory, oldest first until full; from then on each
    // snapshot takes the place of the oldest, at history_next, in the storage
    // that one had.
    std::vector<SnapshotHistoryEntry> history;
    std::size_t history_next = 0;
    // The encoder's buffers, kept from step to step so that a client's
    // snapshot allocates next to nothing once they have grown.
    game::SnapshotScratch scratch;
    game::EncodedSnapshot encoded;
    // The tanks by priority, as the encoder is offered them. `packed` holds
    // each live tank's key as one integer that sorts as the key does, with
    // the tank's place among the step's live tanks below it; `keyed` serves
    // the steps whose keys or ids that cannot order (see build_snapshot).
    std::vector<std::uint64_t> packed;
    std::vector<std::pair<float, std::uint32_t>> keyed;
    std::vector<std::uint32_t> order;
    // For each live tank by place, where its priority stands in
    // send_priority (once sorted, `packed` gives each ordered tank's place).
    std::vector<std::uint32_t> priority_at;
    // Snapshots built so far; the first carries sequence 1.
    std::uint32_t sequence = 0;
    // The newest snapshot the client is known to hold; 0 for none.
    std::uint32_t acked_sequence = 0;
    // The world this state describes; another world starts it afresh.
    std::optional<std::uint32_t> world;
};

// What the server's input handling knows of the client's commands.
struct PeerInputCounts {
    // The sequence of the last command applied for the client; 0 for none.
    std::uint32_t last_applied = 0;
    // Consecutive ticks without a command.
    std::uint32_t missed_ticks = 0;
    // Commands still waiting.
    std::uint32_t queued = 0;
};

struct BuiltSnapshot {
    // The client's announcements, in the order the builder makes them.
    std::vector<game::NetObjectEvent> events;
    std::vector<std::uint8_t> bytes;
    // The tanks whose entries went out, in the order written.
    std::vector<std::uint32_t> written;
};

// What every client's snapshot of one step shares, worked out once a step
// instead of once a client: the step's tick, the live tanks, the flags and
// map objects as they are announced, and the tank and flag entries.
struct StepSnapshotParts {
    std::uint32_t tick = 0;
    // The tanks not removed, in the world's order, and their ids sorted.
    std::vector<const game::Tank*> live_tanks;
    std::vector<std::uint32_t> live_tank_ids;
    // The same tanks in id order.
    std::vector<const game::Tank*> live_by_id;
    // The flags' ids, sorted.
    std::vector<std::uint32_t> flag_ids;
    // Each map object's announcement in the world's order, and the ids sorted.
    std::vector<std::pair<std::uint32_t, MapObjectAnnouncement>> map_objects;
    std::vector<std::uint32_t> map_object_ids;
    // The live tanks' ids, definitions, names and teams in id order, and the
    // map objects' announcements in the world's order, as bytes that differ
    // whenever any of them does: a client brought up to date with the same
    // bytes has nothing to be told, which one compare of the bytes settles
    // instead of one a tank. None where bytes cannot tell it: tank ids that
    // repeat, map objects out of id order or with a transform not a number
    // (which never compares equal).
    std::optional<std::string> tank_roster;
    std::optional<std::string> map_object_roster;
    // A number for each roster's bytes, 0 while there are none: refreshed
    // parts keep it while the bytes stay the same and take a new one when
    // they change, and no two parts' bytes are ever given the same one.
    std::uint64_t tank_roster_version = 0;
    std::uint64_t map_object_roster_version = 0;
    // The next step's roster bytes as they are written, before they are
    // compared with the step's; kept for their storage.
    std::string next_tank_roster;
    std::string next_map_object_roster;
    // The tank and flag entries of the step. The value block is the client's
    // whose snapshot is being built; build_snapshot sets it for each client.
    game::Snapshot current;
    // The tank entries of `current` as coded for the clients so far.
    game::SharedTankEntries coded_tanks;
};

// The parts of `world` as it stands; valid while the world is not changed.
StepSnapshotParts step_snapshot_parts(const game::World& world);
// The same into `parts`, kept from an earlier step: every part is replaced
// in the storage it has, so that a step's parts allocate next to nothing
// once they have grown. The value block is left for build_snapshot to set.
void refresh_step_snapshot_parts(const game::World& world, StepSnapshotParts& parts);

// What one client's snapshot of a step is built for.
struct SnapshotRequest {
    // The tank the client controls, when it controls one.
    std::optional<std::uint32_t> controlled;
    PeerInputCounts inputs;
    // The sequence of the datagram that will carry the snapshot.
    std::uint16_t datagram = 0;
    // The client's datagrams acknowledged since the last build.
    std::span<const std::uint16_t> acked;
};

// One step's announcements and snapshot for one client. Never fails.
BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             const SnapshotRequest& request);
// The same over the step's parts of `world`, shared by all of the step's
// clients.
BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             StepSnapshotParts& parts, const SnapshotRequest& request);
// The same with the announcements into `events`, whose contents are
// replaced, and the bytes and the tanks written left in peer.encoded until
// the client's next build: once its buffers have grown, a client's snapshot
// allocates nothing.
void build_snapshot(PeerSnapshotState& peer, const game::World& world, StepSnapshotParts& parts,
                    const SnapshotRequest& request, std::vector<game::NetObjectEvent>& events);

// The flag as the snapshot carries it.
game::FlagEntry pack_flag_entry(const game::FlagState& flag);

}  // namespace kr::engine
