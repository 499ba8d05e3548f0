#include "engine/session/snapshot_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// Tanks further than this from the client's own gain priority at a quarter
// of the rate of the near ones.
constexpr double kNearDistance = 150.0;
constexpr float kFarWeight = 0.25f;

MapObjectAnnouncement announcement_of(const game::MapObject& object) {
    MapObjectAnnouncement a;
    if (const auto* power_up = std::get_if<game::PowerUp>(&object.kind)) {
        a.kind = "PowerUp";
        a.definition = power_up->params ? power_up->params->name : std::string();
    } else if (const auto* boost = std::get_if<game::Boost>(&object.kind)) {
        a.kind = "Boost";
        a.definition = boost->params ? boost->params->power_up.name : std::string();
        a.pad_state = static_cast<std::uint8_t>(std::min<std::uint64_t>(boost->state, 255));
    } else if (const auto* volcano = std::get_if<game::Volcano>(&object.kind)) {
        a.kind = "Volcano";
        a.definition = volcano->params ? volcano->params->power_up.name : std::string();
    }
    std::size_t at = 0;
    for (const auto& column : object.transform) {
        a.transform[at++] = column.x;
        a.transform[at++] = column.y;
        a.transform[at++] = column.z;
    }
    a.active = object.on;
    return a;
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

// Whether the client was brought up to date with the same roster bytes.
bool roster_known(const std::optional<std::string>& known, const std::optional<std::string>& now) {
    return known && now && *known == *now;
}

void announce_tanks(PeerSnapshotState& peer, const StepSnapshotParts& parts,
                    std::vector<game::NetObjectEvent>& events) {
    if (roster_known(peer.known_tank_roster, parts.tank_roster)) {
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
    if (roster_known(peer.known_map_object_roster, parts.map_object_roster)) {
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
}

std::optional<std::string> tank_roster(const std::vector<const game::Tank*>& live_by_id) {
    // Sized once: a roster grown a tank at a time would allocate again and
    // again each step.
    std::size_t size = 0;
    for (const game::Tank* tank : live_by_id) {
        size += sizeof tank->id + sizeof tank->team + 2 * sizeof(std::uint64_t) +
                tank_definition(*tank).size() + tank->name.size();
    }
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i < live_by_id.size(); ++i) {
        const game::Tank& tank = *live_by_id[i];
        if (i > 0 && live_by_id[i - 1]->id == tank.id) {
            return std::nullopt;
        }
        append_bytes(bytes, tank.id);
        append_bytes(bytes, tank.team);
        append_text(bytes, tank_definition(tank));
        append_text(bytes, tank.name);
    }
    return bytes;
}

std::optional<std::string> map_object_roster(
    const std::vector<std::pair<std::uint32_t, MapObjectAnnouncement>>& objects) {
    std::size_t size = 0;
    for (const auto& [id, now] : objects) {
        size += sizeof id + 2 * sizeof(std::uint64_t) + now.kind.size() + now.definition.size() +
                sizeof now.transform + sizeof now.active + sizeof now.pad_state;
    }
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& [id, now] = objects[i];
        if (i > 0 && objects[i - 1].first >= id) {
            return std::nullopt;
        }
        append_bytes(bytes, id);
        append_text(bytes, now.kind);
        append_text(bytes, now.definition);
        for (const float component : now.transform) {
            if (std::isnan(component)) {
                return std::nullopt;
            }
            append_bytes(bytes, component);
        }
        append_bytes(bytes, now.active);
        append_bytes(bytes, now.pad_state);
    }
    return bytes;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

double distance(const game::Vec3& a, const game::Vec3& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

game::FlagEntry pack_flag_entry(const game::FlagState& flag) {
    game::FlagEntry entry;
    entry.carrier = flag.carried ? flag.carrier : 0;
    entry.position = game::quantise_position(flag.position);
    entry.velocity = game::quantise_velocity(flag.velocity);
    return entry;
}

StepSnapshotParts step_snapshot_parts(const game::World& world) {
    StepSnapshotParts parts;
    parts.tick = static_cast<std::uint32_t>(world.clock_ms / game::kStepMs);
    std::vector<std::uint32_t> tank_ids;
    tank_ids.reserve(world.tanks.size());
    parts.live_tanks.reserve(world.tanks.size());
    parts.current.tanks.reserve(world.tanks.size());
    for (const auto& tank : world.tanks) {
        if (!tank.removed) {
            parts.live_tanks.push_back(&tank);
            tank_ids.push_back(tank.id);
            parts.current.tanks.emplace(tank.id, game::pack_tank_entry(tank));
        }
    }
    parts.live_tank_ids = sorted(std::move(tank_ids));
    parts.live_by_id = parts.live_tanks;
    std::sort(parts.live_by_id.begin(), parts.live_by_id.end(),
              [](const game::Tank* a, const game::Tank* b) { return a->id < b->id; });
    std::vector<std::uint32_t> flag_ids;
    flag_ids.reserve(world.flags.size());
    parts.current.flags.reserve(world.flags.size());
    for (const auto& flag : world.flags) {
        flag_ids.push_back(flag.id);
        parts.current.flags.emplace(flag.id, pack_flag_entry(flag));
    }
    parts.flag_ids = sorted(std::move(flag_ids));
    std::vector<std::uint32_t> object_ids;
    object_ids.reserve(world.map_objects.size());
    parts.map_objects.reserve(world.map_objects.size());
    for (const auto& object : world.map_objects) {
        object_ids.push_back(object.id);
        parts.map_objects.emplace_back(object.id, announcement_of(object));
    }
    parts.map_object_ids = sorted(std::move(object_ids));
    parts.tank_roster = tank_roster(parts.live_by_id);
    parts.map_object_roster = map_object_roster(parts.map_objects);
    return parts;
}

BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             std::optional<std::uint32_t> controlled, const PeerInputCounts& inputs,
                             std::uint16_t datagram, std::span<const std::uint16_t> acked) {
    StepSnapshotParts parts = step_snapshot_parts(world);
    return build_snapshot(peer, world, parts, controlled, inputs, datagram, acked);
}

BuiltSnapshot build_snapshot(PeerSnapshotState& peer, const game::World& world,
                             StepSnapshotParts& parts, std::optional<std::uint32_t> controlled,
                             const PeerInputCounts& inputs, std::uint16_t datagram,
                             std::span<const std::uint16_t> acked) {
    BuiltSnapshot out;
    build_snapshot(peer, world, parts, controlled, inputs, datagram, acked, out.events);
    out.bytes = peer.encoded.bytes;
    out.written = peer.encoded.written;
    return out;
}

void build_snapshot(PeerSnapshotState& peer, const game::World& world, StepSnapshotParts& parts,
                    std::optional<std::uint32_t> controlled, const PeerInputCounts& inputs,
                    std::uint16_t datagram, std::span<const std::uint16_t> acked,
                    std::vector<game::NetObjectEvent>& events) {
    events.clear();
    const std::uint32_t tick = parts.tick;

    announce_tanks(peer, parts, events);
    announce_flags(peer, world, parts, events);
    announce_map_objects(peer, parts, events);
    const game::Tank* own = controlled ? game::find_tank(world, *controlled) : nullptr;
    if (own != nullptr) {
        const std::string_view weapon =
            own->weapon ? std::string_view(own->weapon->name) : std::string_view();
        if (!peer.sent_control || peer.sent_control->first != own->id ||
            peer.sent_control->second != weapon) {
            events.push_back(game::net_event::ControlInfo{own->id, std::string(weapon)});
            peer.sent_control.emplace(own->id, std::string(weapon));
        }
    }

    for (const std::uint16_t sequence : acked) {
        for (const auto& entry : peer.history) {
            if (entry.datagram == sequence) {
                peer.acked_sequence = std::max(peer.acked_sequence, entry.sequence);
            }
        }
    }
    static const game::Snapshot kEmpty;
    const game::Snapshot* baseline = &kEmpty;
    std::uint32_t baseline_sequence = 0;
    for (const auto& entry : peer.history) {
        if (peer.acked_sequence != 0 && entry.sequence == peer.acked_sequence) {
            baseline = &entry.snapshot;
            baseline_sequence = entry.sequence;
        }
    }

    game::Snapshot& current = parts.current;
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

    // A removed tank has left the priorities with its announcement. The
    // tanks and the priorities are both in id order, so one walk updates
    // each tank's priority and takes its key; the controlled tank goes first.
    //
    // A key is a priority (a sum of positive steps from 0) or the largest
    // float: finite and never negative, so its bits order as it does, and
    // with the tank's place below them one integer per tank sorts as "key
    // descending, then id ascending" while the live tanks' ids ascend. A
    // step where that does not hold sorts the pairs as ever.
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
        const bool far = own != nullptr && distance(tank->position, own->position) > kNearDistance;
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
    std::vector<std::uint32_t>& order = peer.order;
    std::vector<std::uint32_t>& order_places = peer.order_places;
    order.clear();
    order_places.clear();
    if (packable) {
        std::sort(packed.begin(), packed.end());
        for (const std::uint64_t entry : packed) {
            const auto place = static_cast<std::uint32_t>(entry & 0xffffffffu);
            order.push_back(parts.live_by_id[place]->id);
            order_places.push_back(place);
        }
    } else {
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

    peer.sequence += 1;
    game::SnapshotHeader header;
    header.sequence = peer.sequence;
    header.baseline = baseline_sequence;
    header.tick = tick;
    header.input_ack = inputs.last_applied;
    header.input_queue =
        inputs.missed_ticks > 0
            ? -static_cast<std::int32_t>(std::min<std::uint32_t>(inputs.missed_ticks, 128))
            : static_cast<std::int32_t>(std::min<std::uint32_t>(inputs.queued, 127));
    header.controlled_id = controlled.value_or(0);
    header.controlled_rounds = own != nullptr ? static_cast<std::uint32_t>(own->rounds) : 0;

    game::EncodedSnapshot& encoded = peer.encoded;
    game::encode_snapshot(header, current, *baseline, order, game::kTankSectionBudget, peer.scratch,
                          encoded, &parts.coded_tanks);
    // The encoder writes candidates in the order offered, each once, so the
    // written tanks are found walking the order alongside; where their
    // priorities stand was taken in the walk above, and nothing has been
    // added to the priorities since.
    std::size_t at = 0;
    for (const std::uint32_t id : encoded.written) {
        if (packable) {
            while (at < order.size() && order[at] != id) {
                ++at;
            }
        }
        if (packable && at < order.size()) {
            (peer.send_priority.begin() + priority_at[order_places[at]])->second = 0.0f;
        } else {
            peer.send_priority[id] = 0.0f;
        }
    }
    if (peer.history.size() < kSnapshotHistory) {
        peer.history.push_back({std::move(encoded.sent), peer.sequence, datagram});
    } else {
        // The oldest snapshot's storage holds the newest, and what it held
        // is the next encode's to reuse.
        SnapshotHistoryEntry& oldest = peer.history[peer.history_next];
        std::swap(oldest.snapshot, encoded.sent);
        oldest.sequence = peer.sequence;
        oldest.datagram = datagram;
        peer.history_next = (peer.history_next + 1) % kSnapshotHistory;
    }
}

}  // namespace kr::engine
