#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/id_map.h"
#include "game/quaternion.h"
#include "game/world.h"
#include "platform/bits.h"

// The snapshot datagram: what the server tells one client of the world each
// step, coded against a snapshot the client already holds so that unchanged
// state costs little or nothing. The server encodes and the client decodes
// with the same functions, and the server keeps what the client will hold as
// the next baseline, so both sides must agree exactly.
namespace kr::game {

struct SnapshotHeader {
    std::uint32_t sequence = 0;
    // The sequence this body is coded against; 0 codes against an empty one.
    std::uint32_t baseline = 0;
    std::uint32_t tick = 0;
    std::uint32_t input_ack = 0;
    // Minus the ticks the server went without a command from the client, or
    // the commands still queued for it; sent in 8 bits.
    std::int32_t input_queue = 0;
    std::uint32_t controlled_id = 0;
    std::uint32_t controlled_rounds = 0;
    bool operator==(const SnapshotHeader&) const = default;
};

// Bits of TankEntry::flags.
inline constexpr std::uint8_t kTankDestroyed = 1;
inline constexpr std::uint8_t kTankTouching = 2;
inline constexpr std::uint8_t kTankResting = 4;
inline constexpr std::uint8_t kTankBrainEjected = 8;
inline constexpr std::uint8_t kTankDeathChosen = 16;

// One tank as the wire carries it.
struct TankEntry {
    std::array<std::int32_t, 3> position{};  // 1/64 m, -262143..262143
    std::uint32_t orientation = 0;           // smallest three of a unit quaternion
    std::array<std::int32_t, 3> velocity{};  // 1/32 m/s, -4095..4095
    std::uint16_t aim_yaw = 0;               // 0..2047 over the fraction -1..1
    std::uint16_t aim_pitch = 0;
    std::uint16_t time_destroyed = 0;  // 1/32 s, 0..1023
    std::uint8_t damage = 0;           // fraction of the maximum, 0..255
    std::uint8_t flags = 0;
    std::uint8_t death_sequence = 0;  // 0..15
    bool operator==(const TankEntry&) const = default;
};

// One flag (ball). Position and velocity are not sent while it is carried.
struct FlagEntry {
    std::uint32_t carrier = 0;  // 0 when free
    std::array<std::int32_t, 3> position{};
    std::array<std::int32_t, 3> velocity{};
    bool operator==(const FlagEntry&) const = default;
};

// A snapshot body as both sides hold it.
struct Snapshot {
    // The tank the state words describe.
    std::uint32_t value_key = 0;
    // The controlled tank's state words; absent when the client controls none.
    std::optional<std::vector<std::uint32_t>> values;
    IdMap<TankEntry> tanks;
    IdMap<FlagEntry> flags;
    bool operator==(const Snapshot&) const = default;
};

struct EncodedSnapshot {
    std::vector<std::uint8_t> bytes;
    // What the client holds once it has decoded the bytes.
    Snapshot sent;
    // The tanks whose entries the bytes carry, in the order written.
    std::vector<std::uint32_t> written;
};

struct DecodedSnapshot {
    SnapshotHeader header;
    Snapshot snapshot;
};

// The raw state of a tank that prediction compares and restores.
inline constexpr std::size_t kTankStateWords = 49;
using TankState = std::array<std::uint32_t, kTankStateWords>;

// Words of the tank state that prediction treats apart from the rest.
inline constexpr std::size_t kStateDamage = 33;
inline constexpr std::size_t kStateTimeDead = 34;
// Bit 0 touching, bit 1 resting, bit 2 destroyed, bit 3 fresh weapon.
inline constexpr std::size_t kStateStatus = 37;
inline constexpr std::uint32_t kStateDestroyedBit = 4;
inline constexpr std::size_t kStateShotsFired = 40;
// Ids travel as id + 1, 0 for none.
inline constexpr std::size_t kStateZone = 41;
inline constexpr std::size_t kStateCarriedFlag = 42;
// Weapon name hashes, 0 for none.
inline constexpr std::size_t kStateWeapon = 45;
inline constexpr std::size_t kStateKeptWeapon = 46;

// The budget the server gives the tank section of one snapshot.
inline constexpr std::size_t kTankSectionBudget = 760;
// The most state words a value block may carry.
inline constexpr std::uint64_t kMaxStateWords = 256;

// 32-bit FNV-1a of the name with ASCII A-Z lower-cased first: how a
// weapon travels in the tank state words, and a definition name in the
// object events.
std::uint32_t fnv1a_lower(std::string_view name);

// Working buffers of encode_snapshot, kept by a caller that encodes one
// snapshot after another so that, once grown, they allocate nothing.
struct SnapshotScratch {
    // The tank section, coded apart until its entry count is known.
    std::vector<std::uint8_t> entries;
    std::vector<std::uint32_t> removed;
    // For each current tank, in id order: its place in the baseline's tanks
    // (kNoBase for none) and what the client will hold of it.
    std::vector<std::uint32_t> base_index;
    std::vector<std::uint8_t> settled;
    // Each id's place among the current tanks (kNoBase for none), indexed by
    // id when the ids are few and small enough for a table.
    std::vector<std::uint32_t> place;
};
inline constexpr std::uint32_t kNoBase = 0xffffffffu;

// The fields of a tank entry are integers packed without a gap, so their
// bytes are equal exactly when the fields are: a few inline compares of
// eight bytes, the last overlapping the one before, instead of a library
// memcmp of an odd length with its call and dispatch.
inline constexpr std::size_t kTankEntryBytes = offsetof(TankEntry, death_sequence) + 1;
static_assert(kTankEntryBytes == sizeof(TankEntry::position) + sizeof(TankEntry::orientation) +
                                     sizeof(TankEntry::velocity) + sizeof(TankEntry::aim_yaw) +
                                     sizeof(TankEntry::aim_pitch) +
                                     sizeof(TankEntry::time_destroyed) + sizeof(TankEntry::damage) +
                                     sizeof(TankEntry::flags) + sizeof(TankEntry::death_sequence));
static_assert(offsetof(TankEntry, position) == 0);
static_assert(kTankEntryBytes > 32 && kTankEntryBytes <= 40);
inline bool same_tank_entry(const TankEntry& a, const TankEntry& b) {
    const auto word = [](const TankEntry& e, std::size_t at) {
        std::uint64_t w = 0;
        std::memcpy(&w, reinterpret_cast<const unsigned char*>(&e) + at, sizeof w);
        return w;
    };
    constexpr std::size_t kLast = kTankEntryBytes - 8;
    return ((word(a, 0) ^ word(b, 0)) | (word(a, 8) ^ word(b, 8)) | (word(a, 16) ^ word(b, 16)) |
            (word(a, 24) ^ word(b, 24)) | (word(a, kLast) ^ word(b, kLast))) == 0;
}

// Tank entries coded once for all the clients of one step: a client whose
// baseline holds the same entry of a tank as an earlier client's gets the
// bits that one got, which are the bits write_tank_entry would give it.
// Holds for one current snapshot's tanks; clear() before another's. Kept
// from step to step it keeps its storage, so a step allocates nothing.
class SharedTankEntries {
public:
    struct Coded {
        TankEntry base;
        // The id and the entry against the base, first bit lowest; the bits
        // past bit_count are zero.
        std::array<std::uint64_t, 4> bits{};
        std::uint32_t bit_count = 0;
    };

    // Only the marks of the slots in use go: a slot past its tank's mark is
    // written whole before it is read.
    void clear() {
        std::fill(used_.begin(), used_.end(), std::uint8_t{0});
        served_ = false;
    }
    // Readies the entries for `tanks`, the current tanks, at the first call
    // after clear(), and gives each id's place among them (kNoBase for
    // none), indexed by id; empty when the ids are too large for a table.
    // Worked out once for all the step's clients instead of once a client.
    std::span<const std::uint32_t> serve(const IdMap<TankEntry>& tanks);
    // The bits of the tank at `at` among the current ones, `id` with `entry`
    // against `base`, coded the first time a base is asked for. Finding a
    // base already coded, the common case, is inline.
    const Coded& code(std::size_t at, std::uint32_t id, const TankEntry& entry,
                      const TankEntry& base) {
        if (at < used_.size()) {
            const Coded* slots = coded_.data() + at * kSlots;
            for (std::size_t i = 0, used = used_[at]; i < used; ++i) {
                if (same_tank_entry(slots[i].base, base)) {
                    return slots[i];
                }
            }
        }
        return code_new(at, id, entry, base);
    }

private:
    [[gnu::noinline]] const Coded& code_new(std::size_t at, std::uint32_t id,
                                            const TankEntry& entry, const TankEntry& base);

    // The bases kept for one tank; beyond them an entry is coded each time
    // into the last slot.
    static constexpr std::size_t kSlots = 4;
    std::vector<Coded> coded_;
    std::vector<std::uint8_t> used_;
    std::vector<std::uint8_t> storage_;
    // serve()'s table and the ids it holds a place for, which the next
    // serve() resets instead of the whole table.
    std::vector<std::uint32_t> place_;
    std::vector<std::uint32_t> placed_;
    bool served_ = false;
    bool tabled_ = false;
};

// Codes the current snapshot against the baseline, writing changed tank
// entries in the candidates' order while they fit in the budget. Never fails.
EncodedSnapshot encode_snapshot(const SnapshotHeader& header, const Snapshot& current,
                                const Snapshot& baseline, std::span<const std::uint32_t> candidates,
                                std::size_t budget);
// The same into `out`, whose bytes, snapshot and written tanks are replaced
// in the storage they already have. `shared`, when given, holds the tank
// entries of `current` coded for earlier clients.
void encode_snapshot(const SnapshotHeader& header, const Snapshot& current,
                     const Snapshot& baseline, std::span<const std::uint32_t> candidates,
                     std::size_t budget, SnapshotScratch& scratch, EncodedSnapshot& out,
                     SharedTankEntries* shared = nullptr);

platform::WireResult<SnapshotHeader> decode_snapshot_header(std::span<const std::uint8_t> bytes);

// The header and the snapshot the bytes make of the baseline (an empty one
// when the header names none). Any error abandons the whole datagram.
platform::WireResult<DecodedSnapshot> decode_snapshot(std::span<const std::uint8_t> bytes,
                                                      const Snapshot& baseline);

// A world tank quantised for the wire.
TankEntry pack_tank_entry(const Tank& tank);
// A position in 1/64 m and a velocity in 1/32 m/s, rounded half away from
// zero and held within the wire's range; a component that is not a number
// is 0. Tank and flag entries share them.
std::array<std::int32_t, 3> quantise_position(const Vec3& position);
std::array<std::int32_t, 3> quantise_velocity(const Vec3& velocity);
// The smallest-three orientation word of a rotation matrix.
std::uint32_t pack_orientation(const RotationMatrix& rotation);
// The unit quaternion of a smallest-three orientation word.
Quaternion unpack_orientation(std::uint32_t word);
TankState collect_tank_state(const Tank& tank);
// Puts the words back into the fields they were collected from, all but the
// zone, the carried flag and the two weapons: those name the server's
// objects and definitions, which only the caller can translate.
void restore_tank_state(Tank& tank, const TankState& words);

// The id, then the entry against the base (all zero when there is none).
void write_tank_entry(platform::BitWriter& writer, std::uint32_t id, const TankEntry& entry,
                      const TankEntry& base);
// The change mask and the fields after an id the caller has read.
platform::WireResult<TankEntry> read_tank_entry(platform::BitReader& reader, const TankEntry& base);
// A varint count, refused with "count" when it exceeds the bits left.
platform::WireResult<std::uint64_t> read_count(platform::BitReader& reader);

}  // namespace kr::game
