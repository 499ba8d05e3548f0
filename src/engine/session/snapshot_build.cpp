#include "engine/session/snapshot_build.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/session/session.h"
#include "gameplay/object_registry.h"

namespace kr::engine {

game::net_event::MapObjectState map_object_event(std::uint32_t id,
                                                 const MapObjectAnnouncement& state) {
    return {id, state.kind, state.definition, state.transform, state.active, state.pad_state};
}

namespace {

void assign_name(std::string& out, const std::string* name) {
    if (name != nullptr) {
        out.assign(*name);
    } else {
        out.clear();
    }
}

// Tanks further than this from the client's own gain priority at a quarter
// of the rate of the near ones.
constexpr double kNearDistance = 150.0;
constexpr double kNearSquared = kNearDistance * kNearDistance;
constexpr double kSurelyFarSquared = kNearSquared + 1.0;
constexpr float kFarWeight = 0.25f;

// Every field is set, so that an announcement kept from an earlier step
// reads as a new one would, its texts in the storage they had.
void fill_announcement(const game::MapObject& object, MapObjectAnnouncement& a) {
    a.pad_state = 0;
    if (const auto* power_up = std::get_if<game::PowerUp>(&object.kind)) {
        a.kind = "PowerUp";
        assign_name(a.definition, power_up->params ? &power_up->params->name : nullptr);
    } else if (const auto* boost = std::get_if<game::Boost>(&object.kind)) {
        a.kind = "Boost";
        assign_name(a.definition, boost->params ? &boost->params->power_up.name : nullptr);
        a.pad_state = static_cast<std::uint8_t>(std::min<std::uint64_t>(boost->state, 255));
    } else if (const auto* volcano = std::get_if<game::Volcano>(&object.kind)) {
        a.kind = "Volcano";
        assign_name(a.definition, volcano->params ? &volcano->params->power_up.name : nullptr);
    } else {
        a.kind.clear();
        a.definition.clear();
    }
    std::size_t at = 0;
    for (const auto& column : object.transform) {
        a.transform[at++] = column.x;
        a.transform[at++] = column.y;
        a.transform[at++] = column.z;
    }
    a.active = object.on;
}

std::string_view tank_definition(const game::Tank& tank) {
    return tank.params ? std::string_view(tank.params->name) : std::string_view();
}

bool tank_known_as_is(const KnownTank& known, const game::Tank& tank) {
    // Compared in place: building the texts for every tank of every client
    // each step would cost more than the rare announcement.
    return known.definition == tank_definition(tank) && known.name == tank.name &&
           known.team == tank.team;
}

// A roster's bytes: each value whole, each text after its length, so that
// two rosters have the same bytes only when they are the same.
template <typename T>
void append_bytes(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void append_text(std::string& out, std::string_view text) {
    append_bytes(out, static_cast<std::uint64_t>(text.size()));
    out.append(text);
}

// Whether the client was brought up to date with the same roster bytes:
// the same version is the same bytes; parts of another origin compare the
// bytes, and the client takes their version when they are the same.
bool roster_known(const std::optional<std::string>& known, std::uint64_t& known_version,
                  const std::optional<std::string>& now, std::uint64_t version) {
    if (version != 0 && known_version == version) {
        return true;
    }
    if (known && now && *known == *now) {
        known_version = version;
        return true;
    }
    return false;
}

void announce_tanks(PeerSnapshotState& peer, const StepSnapshotParts& parts,
                    std::vector<game::NetObjectEvent>& events) {
    if (roster_known(peer.known_tank_roster, peer.known_tank_roster_version, parts.tank_roster,
                     parts.tank_roster_version)) {
        return;
    }
    for (const game::Tank* tank : parts.live_tanks) {
        const auto known = peer.known_tanks.find(tank->id);
        if (known != peer.known_tanks.end() && tank_known_as_is(known->second, *tank)) {
            continue;
        }
        KnownTank now{std::string(tank_definition(*tank)), tank->name, tank->team};
        events.push_back(game::net_event::TankInfo{tank->id, now.definition, now.name, now.team});
        peer.known_tanks[tank->id] = std::move(now);
    }
    for (auto it = peer.known_tanks.begin(); it != peer.known_tanks.end();) {
        if (std::binary_search(parts.live_tank_ids.begin(), parts.live_tank_ids.end(), it->first)) {
            ++it;
            continue;
        }
        peer.send_priority.erase(it->first);
        events.push_back(game::net_event::TankRemoved{it->first});
        it = peer.known_tanks.erase(it);
    }
    // The client now knows every live tank as it is, and no other.
    peer.known_tank_roster = parts.tank_roster;
    peer.known_tank_roster_version = parts.tank_roster_version;
}

void announce_flags(PeerSnapshotState& peer, const game::World& world,
                    const StepSnapshotParts& parts, std::vector<game::NetObjectEvent>& events) {
    // The client knows every flag and no other: nothing to announce.
    if (peer.known_flags.size() == parts.flag_ids.size() &&
        std::equal(parts.flag_ids.begin(), parts.flag_ids.end(), peer.known_flags.begin())) {
        return;
    }
    for (const auto& flag : world.flags) {
        if (peer.known_flags.insert(flag.id).second) {
            events.push_back(game::net_event::FlagAdded{
                flag.id, flag.params ? flag.params->name : std::string()});
        }
    }
    for (auto it = peer.known_flags.begin(); it != peer.known_flags.end();) {
        if (std::binary_search(parts.flag_ids.begin(), parts.flag_ids.end(), *it)) {
            ++it;
            continue;
        }
        events.push_back(game::net_event::FlagRemoved{*it});
        it = peer.known_flags.erase(it);
    }
}

void announce_map_objects(PeerSnapshotState& peer, const StepSnapshotParts& parts,
                          std::vector<game::NetObjectEvent>& events) {
    if (roster_known(peer.known_map_object_roster, peer.known_map_object_roster_version,
                     parts.map_object_roster, parts.map_object_roster_version)) {
        return;
    }
    for (const auto& [id, now] : parts.map_objects) {
        const auto known = peer.known_map_objects.find(id);
        if (known != peer.known_map_objects.end() && known->second == now) {
            continue;
        }
        events.push_back(map_object_event(id, now));
        peer.known_map_objects[id] = now;
    }
    for (auto it = peer.known_map_objects.begin(); it != peer.known_map_objects.end();) {
        if (std::binary_search(parts.map_object_ids.begin(), parts.map_object_ids.end(),
                               it->first)) {
            ++it;
            continue;
        }
        events.push_back(game::net_event::MapObjectRemoved{it->first});
        it = peer.known_map_objects.erase(it);
    }
    // Every map object compares equal to what the client knows of it.
    peer.known_map_object_roster = parts.map_object_roster;
    peer.known_map_object_roster_version = parts.map_object_roster_version;
}

// The roster's bytes into `bytes`, whose contents are replaced; false
// where they cannot tell it.
bool write_tank_roster(const std::vector<const game::Tank*>& live_by_id, std::string& bytes) {
    // Sized once: a roster grown a tank at a time would allocate again and
    // again while its storage grows.
    std::size_t size = 0;
    for (const game::Tank* tank : live_by_id) {
        size += sizeof tank->id + sizeof tank->team + 2 * sizeof(std::uint64_t) +
                tank_definition(*tank).size() + tank->name.size();
    }
    // Written over storage of the whole size: the roster is made every
    // step, and an append a field costs more than the copy it makes.
    bytes.resize(size);
    char* out = bytes.data();
    const auto put = [&out](const void* from, std::size_t count) {
        if (count > 0) {
            std::memcpy(out, from, count);
            out += count;
        }
    };
    const auto put_text = [&put](std::string_view text) {
        const auto count = static_cast<std::uint64_t>(text.size());
        put(&count, sizeof count);
        put(text.data(), text.size());
    };
    for (std::size_t i = 0; i < live_by_id.size(); ++i) {
        const game::Tank& tank = *live_by_id[i];
        if (i > 0 && live_by_id[i - 1]->id == tank.id) {
            return false;
        }
        put(&tank.id, sizeof tank.id);
        put(&tank.team, sizeof tank.team);
        put_text(tank_definition(tank));
        put_text(tank.name);
    }
    return true;
}

bool write_map_object_roster(
    const std::vector<std::pair<std::uint32_t, MapObjectAnnouncement>>& objects,
    std::string& bytes) {
    std::size_t size = 0;
    for (const auto& [id, now] : objects) {
        size += sizeof id + 2 * sizeof(std::uint64_t) + now.kind.size() + now.definition.size() +
                sizeof now.transform + sizeof now.active + sizeof now.pad_state;
    }
    bytes.clear();
    bytes.reserve(size);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& [id, now] = objects[i];
        if (i > 0 && objects[i - 1].first >= id) {
            return false;
        }
        append_bytes(bytes, id);
        append_text(bytes, now.kind);
        append_text(bytes, now.definition);
        for (const float component : now.transform) {
            if (std::isnan(component)) {
                return false;
            }
            append_bytes(bytes, component);
        }
        append_bytes(bytes, now.active);
        append_bytes(bytes, now.pad_state);
    }
    return true;
}

// A number no roster's bytes had before, in any parts of the process.
std::uint64_t new_roster_version() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The roster in `roster` and its version, none and 0 where its bytes cannot
// tell it. The bytes are written beside the step's and compared once; the
// same bytes keep their version, other bytes take the place of the step's
// (in the storage they have) under a new one.
template <typename Items, typename Write>
void refresh_roster(const Items& items, Write write, std::optional<std::string>& roster,
                    std::string& next, std::uint64_t& version) {
    if (!write(items, next)) {
        roster.reset();
        version = 0;
        return;
    }
    if (roster && *roster == next) {
        return;
    }
    if (!roster) {
        roster.emplace();
    }
    std::swap(*roster, next);
    version = new_roster_version();
}

// Whether `a` is further than kNearDistance from `b`. Squared first: the
// root is correctly rounded and never falls as its argument grows, and
// sqrt(22500) is 150 exactly, so up to 22500 is near and beyond 22501 far
// (sqrt(22501) rounds above 150); only between them is the root taken, and
// one not a number is near as ever.
bool far_from(const game::Vec3& a, const game::Vec3& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    const double squared = dx * dx + dy * dy + dz * dz;
    return squared > kSurelyFarSquared ||
           (squared > kNearSquared && std::sqrt(squared) > kNearDistance);
}

// The tank find_tank gives, the first live one of the id in the world's
// order: while no live tank's id repeats (the tank roster tells), the one
// of that id among the step's live tanks in id order.
const game::Tank* live_tank(const game::World& world, const StepSnapshotParts& parts,
                            std::uint32_t id) {
    if (!parts.tank_roster) {
        return game::find_tank(world, id);
    }
    const auto at =
        std::lower_bound(parts.live_by_id.begin(), parts.live_by_id.end(), id,
                         [](const game::Tank* tank, std::uint32_t key) { return tank->id < key; });
    return at != parts.live_by_id.end() && (*at)->id == id ? *at : nullptr;
}

}  // namespace

game::FlagEntry pack_flag_entry(const game::FlagState& flag) {
    game::FlagEntry entry;
    entry.carrier = flag.carried ? flag.carrier : 0;
    entry.position = game::quantise_position(flag.position);
    entry.velocity = game::quantise_velocity(flag.velocity);
    return entry;
}

void refresh_step_snapshot_parts(const game::World& world, StepSnapshotParts& parts) {
    parts.tick = static_cast<std::uint32_t>(world.clock_ms / game::kStepMs);
    parts.live_tanks.clear();
    parts.live_tank_ids.clear();
    parts.current.tanks.clear();
    parts.live_tanks.reserve(world.tanks.size());
    parts.live_tank_ids.reserve(world.tanks.size());
    parts.current.tanks.reserve(world.tanks.size());
    for (const auto& tank : world.tanks) {
        if (!tank.removed) {
            parts.live_tanks.push_back(&tank);
            parts.current.tanks.emplace(tank.id, game::pack_tank_entry(tank));
        }
    }
    parts.live_by_id.assign(parts.live_tanks.begin(), parts.live_tanks.end());
    std::sort(parts.live_by_id.begin(), parts.live_by_id.end(),
              [](const game::Tank* a, const game::Tank* b) { return a->id < b->id; });
    for (const game::Tank* tank : parts.live_by_id) {
        parts.live_tank_ids.push_back(tank->id);
    }
    parts.flag_ids.clear();
    parts.current.flags.clear();
    parts.flag_ids.reserve(world.flags.size());
    parts.current.flags.reserve(world.flags.size());
    for (const auto& flag : world.flags) {
        parts.flag_ids.push_back(flag.id);
        parts.current.flags.emplace(flag.id, pack_flag_entry(flag));
    }
    std::sort(parts.flag_ids.begin(), parts.flag_ids.end());
    parts.map_object_ids.clear();
    parts.map_object_ids.reserve(world.map_objects.size());
    parts.map_objects.resize(world.map_objects.size());
    for (std::size_t i = 0; i < world.map_objects.size(); ++i) {
        const game::MapObject& object = world.map_objects[i];
        parts.map_object_ids.push_back(object.id);
        parts.map_objects[i].first = object.id;
        fill_announcement(object, parts.map_objects[i].second);
    }
    std::sort(parts.map_object_ids.begin(), parts.map_object_ids.end());
    refresh_roster(parts.live_by_id, write_tank_roster, parts.tank_roster, parts.next_tank_roster,
                   parts.tank_roster_version);
    refresh_roster(parts.map_objects, write_map_object_roster, parts.map_object_roster,
                   parts.next_map_object_roster, parts.map_object_roster_version);
    parts.coded_tanks.clear();
}

StepSnapshotParts step_snapshot_parts(const game::World& world) {
    StepSnapshotParts parts;
    refresh_step_snapshot_parts(world, parts);
    return parts;
}

BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             const SnapshotRequest& request) {
    StepSnapshotParts parts = step_snapshot_parts(world);
    return build_snapshot(peer, world, parts, request);
}

BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             StepSnapshotParts& parts, const SnapshotRequest& request) {
    BuiltSnapshot out;
    build_snapshot(peer, world, parts, request, out.events);
    out.bytes = peer.encoded.bytes;
    out.written = peer.encoded.written;
    return out;
}

namespace {

// The controlled tank and its weapon, told again whenever either changes.
void announce_control(PeerSnapshotState& peer, const game::Tank* own,
                      std::vector<game::NetObjectEvent>& events) {
    if (own == nullptr) {
        return;
    }
    const std::string_view weapon =
        own->weapon ? std::string_view(own->weapon->name) : std::string_view();
    if (!peer.sent_control || peer.sent_control->first != own->id ||
        peer.sent_control->second != weapon) {
        events.push_back(game::net_event::ControlInfo{own->id, std::string(weapon)});
        peer.sent_control.emplace(own->id, std::string(weapon));
    }
}

// The history is written only at the end of a build, one sequence after the
// other, so it holds the last history.size() sequences up to peer.sequence,
// the newest just before history_next. Where it does not, it is scanned.
struct HistoryWalk {
    const PeerSnapshotState& peer;
    const std::vector<SnapshotHistoryEntry>& history = peer.history;
    const std::size_t held = history.size();
    const bool consecutive = held > 0 && peer.sequence >= held - 1 &&
                             at_back(0).sequence == peer.sequence&& at_back(held - 1).sequence
                                 == peer.sequence - (held - 1);

    const SnapshotHistoryEntry& at_back(std::size_t back) const {
        return history[(peer.history_next + held - 1 - back) % held];
    }
};

// The newest sequence the client has acknowledged, from the datagrams it
// says it received.
void take_acks(PeerSnapshotState& peer, const HistoryWalk& walk,
               std::span<const std::uint16_t> acked) {
    for (const std::uint16_t sequence : acked) {
        if (walk.consecutive) {
            // Newest first: the first match is the newest, and an entry
            // no newer than the acknowledged one cannot move it on.
            for (std::size_t back = 0; back < walk.held; ++back) {
                const SnapshotHistoryEntry& entry = walk.at_back(back);
                if (entry.sequence <= peer.acked_sequence) {
                    break;
                }
                if (entry.datagram == sequence) {
                    peer.acked_sequence = entry.sequence;
                    break;
                }
            }
            continue;
        }
        for (const auto& entry : walk.history) {
            if (entry.datagram == sequence) {
                peer.acked_sequence = std::max(peer.acked_sequence, entry.sequence);
            }
        }
    }
}

struct Baseline {
    const game::Snapshot* snapshot = nullptr;
    std::uint32_t sequence = 0;
};

// The acknowledged snapshot while the history still holds it, else the
// empty one under sequence 0.
Baseline find_baseline(const PeerSnapshotState& peer, const HistoryWalk& walk) {
    static const game::Snapshot kEmpty;
    Baseline out{&kEmpty, 0};
    if (peer.acked_sequence != 0) {
        const std::uint32_t back = peer.sequence - peer.acked_sequence;
        if (walk.consecutive && peer.acked_sequence <= peer.sequence && back < walk.held &&
            walk.at_back(back).sequence == peer.acked_sequence) {
            out.snapshot = &walk.at_back(back).snapshot;
            out.sequence = peer.acked_sequence;
        } else {
            for (const auto& entry : walk.history) {
                if (entry.sequence == peer.acked_sequence) {
                    out.snapshot = &entry.snapshot;
                    out.sequence = entry.sequence;
                }
            }
        }
    }
    return out;
}

// The controlled tank's state words, none without one.
void fill_controlled_values(game::Snapshot& current, const game::Tank* own) {
    current.value_key = 0;
    if (own != nullptr) {
        const game::TankState words = game::collect_tank_state(*own);
        current.value_key = own->id;
        if (!current.values) {
            current.values.emplace();
        }
        current.values->assign(words.begin(), words.end());
    } else {
        current.values.reset();
    }
}

// A removed tank has left the priorities with its announcement. The tanks
// and the priorities are both in id order, so one walk updates each tank's
// priority and takes its key; the controlled tank goes first.
//
// A key is a priority (a sum of positive steps from 0) or the largest
// float: finite and never negative, so its bits order as it does, and with
// the tank's place below them one integer per tank sorts as "key
// descending, then id ascending" while the live tanks' ids ascend. Whether
// that holds this step; where it does not, the pairs are sorted as ever.
bool weigh_priorities(PeerSnapshotState& peer, const StepSnapshotParts& parts,
                      const game::Tank* own, std::optional<std::uint32_t> controlled) {
    std::vector<std::uint64_t>& packed = peer.packed;
    std::vector<std::uint32_t>& priority_at = peer.priority_at;
    packed.clear();
    priority_at.clear();
    bool packable = true;
    auto slot = peer.send_priority.begin();
    for (std::size_t place = 0; place < parts.live_by_id.size(); ++place) {
        const game::Tank* tank = parts.live_by_id[place];
        const std::uint32_t id = tank->id;
        if (place > 0 && !(parts.live_by_id[place - 1]->id < id)) {
            packable = false;
        }
        while (slot != peer.send_priority.end() && slot->first < id) {
            ++slot;
        }
        if (slot == peer.send_priority.end() || slot->first != id) {
            slot = peer.send_priority.emplace(id, 0.0f).first;
        }
        const bool far = own != nullptr && far_from(tank->position, own->position);
        slot->second += far ? kFarWeight : 1.0f;
        const float key =
            controlled && id == *controlled ? std::numeric_limits<float>::max() : slot->second;
        const auto bits = std::bit_cast<std::uint32_t>(key);
        if (bits > 0x7f800000u) {
            // Negative, minus zero or not a number.
            packable = false;
        }
        packed.push_back((std::uint64_t{~bits} << 32) | place);
        priority_at.push_back(static_cast<std::uint32_t>(slot - peer.send_priority.begin()));
        ++slot;
    }
    return packable;
}

// The tanks' ids by key descending, then id ascending: the order the
// encoder is offered them in.
void order_by_priority(PeerSnapshotState& peer, const StepSnapshotParts& parts, bool packable) {
    std::vector<std::uint64_t>& packed = peer.packed;
    std::vector<std::uint32_t>& order = peer.order;
    order.clear();
    if (packable) {
        std::sort(packed.begin(), packed.end());
        for (const std::uint64_t entry : packed) {
            const auto place = static_cast<std::uint32_t>(entry & 0xffffffffu);
            order.push_back(parts.live_by_id[place]->id);
        }
        return;
    }
    std::vector<std::pair<float, std::uint32_t>>& keyed = peer.keyed;
    keyed.clear();
    for (const std::uint64_t entry : packed) {
        const auto place = static_cast<std::size_t>(entry & 0xffffffffu);
        keyed.emplace_back(std::bit_cast<float>(static_cast<std::uint32_t>(~(entry >> 32))),
                           parts.live_by_id[place]->id);
    }
    // Ids are unique, so the order is total and any sort gives the same
    // one; std::sort needs no buffer where a stable sort allocates one.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& [key, id] : keyed) {
        order.push_back(id);
    }
}

game::SnapshotHeader snapshot_header(const PeerSnapshotState& peer, std::uint32_t baseline,
                                     std::uint32_t tick, const PeerInputCounts& inputs,
                                     std::optional<std::uint32_t> controlled,
                                     const game::Tank* own) {
    game::SnapshotHeader header;
    header.sequence = peer.sequence;
    header.baseline = baseline;
    header.tick = tick;
    header.input_ack = inputs.last_applied;
    header.input_queue =
        inputs.missed_ticks > 0
            ? -static_cast<std::int32_t>(std::min<std::uint32_t>(inputs.missed_ticks, 128))
            : static_cast<std::int32_t>(std::min<std::uint32_t>(inputs.queued, 127));
    header.controlled_id = controlled.value_or(0);
    header.controlled_rounds = own != nullptr ? static_cast<std::uint32_t>(own->rounds) : 0;
    return header;
}

// The encoder writes candidates in the order offered, each once, so the
// written tanks are found walking the order alongside; where their
// priorities stand was taken in weigh_priorities, and nothing has been
// added to the priorities since.
void reset_sent_priorities(PeerSnapshotState& peer, bool packable) {
    const std::vector<std::uint32_t>& order = peer.order;
    std::size_t at = 0;
    for (const std::uint32_t id : peer.encoded.written) {
        if (packable) {
            while (at < order.size() && order[at] != id) {
                ++at;
            }
        }
        if (packable && at < order.size()) {
            (peer.send_priority.begin() + peer.priority_at[peer.packed[at] & 0xffffffffu])->second =
                0.0f;
        } else {
            peer.send_priority[id] = 0.0f;
        }
    }
}

void keep_in_history(PeerSnapshotState& peer, std::uint16_t datagram) {
    game::EncodedSnapshot& encoded = peer.encoded;
    if (peer.history.size() < kSnapshotHistory) {
        peer.history.push_back({std::move(encoded.sent), peer.sequence, datagram});
        return;
    }
    // The oldest snapshot's storage holds the newest, and what it held is
    // the next encode's to reuse.
    SnapshotHistoryEntry& oldest = peer.history[peer.history_next];
    std::swap(oldest.snapshot, encoded.sent);
    oldest.sequence = peer.sequence;
    oldest.datagram = datagram;
    peer.history_next = (peer.history_next + 1) % kSnapshotHistory;
}

}  // namespace

void build_snapshot(PeerSnapshotState& peer, const game::World& world, StepSnapshotParts& parts,
                    const SnapshotRequest& request, std::vector<game::NetObjectEvent>& events) {
    const std::optional<std::uint32_t> controlled = request.controlled;
    events.clear();
    announce_tanks(peer, parts, events);
    announce_flags(peer, world, parts, events);
    announce_map_objects(peer, parts, events);
    const game::Tank* own = controlled ? live_tank(world, parts, *controlled) : nullptr;
    announce_control(peer, own, events);

    const HistoryWalk walk{peer};
    take_acks(peer, walk, request.acked);
    const Baseline baseline = find_baseline(peer, walk);

    fill_controlled_values(parts.current, own);
    const bool packable = weigh_priorities(peer, parts, own, controlled);
    order_by_priority(peer, parts, packable);

    peer.sequence += 1;
    const game::SnapshotHeader header =
        snapshot_header(peer, baseline.sequence, parts.tick, request.inputs, controlled, own);
    game::encode_snapshot(header, parts.current, *baseline.snapshot, peer.order,
                          game::kTankSectionBudget, peer.scratch, peer.encoded, &parts.coded_tanks);
    reset_sent_priorities(peer, packable);
    keep_in_history(peer, request.datagram);
}

}  // namespace kr::engine
