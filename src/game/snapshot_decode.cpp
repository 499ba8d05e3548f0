/*
 * Rebuilds a snapshot from a datagram by applying its changes to a copy of the baseline.
 * decode_snapshot reads the header, the state words, the flags, the removals and then the tanks,
 * all through one BitReader. Nothing in the stream marks where a field starts, so the order and
 * width of each read must match what the encoder wrote. The result is built in a local object, so
 * a failed read hands no half-applied snapshot to the caller.
 */
#include "game/snapshot.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "game/snapshot_format.h"

namespace kr::game {

namespace {

// The largest signed 32-bit value, so the count still fits a std::int32_t after decoding.
constexpr std::uint32_t kRoundsLimit = 0x7fffffff;

platform::WireResult<std::int32_t> read_component(platform::BitReader& reader, std::int32_t base,
                                                  std::uint32_t delta_bits,
                                                  std::uint32_t value_bits) {
    KR_TRY(is_delta, reader.read_bit());
    if (*is_delta) {
        KR_TRY(d, reader.read_signed_bits(delta_bits));
        // The sum is made unsigned because a delta from the wire could overflow a signed addition,
        // which is undefined. A base of 6400 and a delta of -64 give 6336.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                         static_cast<std::uint32_t>(*d));
    }
    KR_TRY(value, reader.read_signed_bits(value_bits));
    return static_cast<std::int32_t>(*value);
}

std::uint32_t low32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}
platform::WireResult<SnapshotHeader> read_header(platform::BitReader& reader) {
    KR_TRY(tag, reader.read_bits(8));
    if (*tag != kSnapshotTag) {
        return platform::wire_invalid("not a snapshot");
    }
    SnapshotHeader header;
    KR_TRY(sequence, reader.read_varint());
    KR_TRY(baseline, reader.read_varint());
    KR_TRY(tick, reader.read_varint());
    KR_TRY(input_ack, reader.read_varint());
    KR_TRY(input_queue, reader.read_signed_bits(8));
    KR_TRY(controlled_id, reader.read_varint());
    KR_TRY(controlled_rounds, reader.read_varint());
    header.sequence = low32(*sequence);
    header.baseline = low32(*baseline);
    header.tick = low32(*tick);
    header.input_ack = low32(*input_ack);
    header.input_queue = static_cast<std::int32_t>(*input_queue);
    header.controlled_id = low32(*controlled_id);
    header.controlled_rounds =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(*controlled_rounds, kRoundsLimit));
    return header;
}
platform::WireStatus read_values(platform::BitReader& reader, const Snapshot& baseline,
                                 Snapshot& out) {
    KR_TRY(key, reader.read_varint());
    KR_TRY(count, read_count(reader));
    // Checked before the vector is sized, so the datagram cannot ask for more than 256 words.
    if (*count > kMaxStateWords) {
        return platform::wire_invalid("count");
    }
    const std::uint32_t value_key = low32(*key);
    // Old words serve as a base only if they describe the same tank and are equal in number.
    // Otherwise each base is 0 and the words arrive in full.
    const bool same_base =
        baseline.values && baseline.value_key == value_key && baseline.values->size() == *count;
    std::vector<std::uint32_t> values(*count, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t base = same_base ? (*baseline.values)[i] : 0;
        KR_TRY(changed, reader.read_bit());
        if (!*changed) {
            values[i] = base;
            continue;
        }
        KR_TRY(k, reader.read_bits(5));
        // k is the bit length less one, so 5 bits cover lengths 1 to 32. Going from 100 to 103 the
        // XOR is 3, sent as k = 1 and two bits, and 3 ^ 100 gives 103 again.
        KR_TRY(x, reader.read_bits(static_cast<std::uint32_t>(*k) + 1));
        values[i] = low32(*x) ^ base;
    }
    out.value_key = value_key;
    out.values = std::move(values);
    return {};
}
platform::WireResult<FlagEntry> read_flag(platform::BitReader& reader) {
    FlagEntry flag;
    KR_TRY(carrier, reader.read_varint());
    flag.carrier = low32(*carrier);
    // A carried flag ends here with position and velocity at zero, not at the baseline's values,
    // so both sides must hold zeros for it.
    if (flag.carrier != 0) {
        return flag;
    }
    for (std::int32_t& p : flag.position) {
        KR_TRY(value, reader.read_signed_bits(19));
        p = static_cast<std::int32_t>(*value);
    }
    for (std::int32_t& v : flag.velocity) {
        KR_TRY(value, reader.read_signed_bits(13));
        v = static_cast<std::int32_t>(*value);
    }
    return flag;
}
}  // namespace

platform::WireResult<std::uint64_t> read_count(platform::BitReader& reader) {
    KR_TRY(count, reader.read_varint());
    // Each counted item takes at least one bit, so a larger count cannot be true. Refusing it here
    // also bounds the loops that run on the count.
    if (*count > reader.bits_available()) {
        return platform::wire_invalid("count");
    }
    return *count;
}
platform::WireResult<TankEntry> read_tank_entry(platform::BitReader& reader,
                                                const TankEntry& base) {
    // Starting from the base leaves each field whose mask bit is clear unchanged.
    TankEntry entry = base;
    KR_TRY(mask, reader.read_bits(6));
    if ((*mask & kMaskPosition) != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            KR_TRY(p, read_component(reader, base.position[i], 10, 19));
            entry.position[i] = *p;
        }
    }
    if ((*mask & kMaskOrientation) != 0) {
        KR_TRY(orientation, reader.read_bits(32));
        entry.orientation = low32(*orientation);
    }
    if ((*mask & kMaskVelocity) != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            KR_TRY(v, read_component(reader, base.velocity[i], 7, 13));
            entry.velocity[i] = *v;
        }
    }
    if ((*mask & kMaskAim) != 0) {
        KR_TRY(yaw, reader.read_bits(11));
        KR_TRY(pitch, reader.read_bits(11));
        entry.aim_yaw = static_cast<std::uint16_t>(*yaw);
        entry.aim_pitch = static_cast<std::uint16_t>(*pitch);
    }
    if ((*mask & kMaskDamage) != 0) {
        KR_TRY(damage, reader.read_bits(8));
        entry.damage = static_cast<std::uint8_t>(*damage);
    }
    if ((*mask & kMaskState) != 0) {
        KR_TRY(flags, reader.read_bits(5));
        entry.flags = static_cast<std::uint8_t>(*flags);
        // The time and the sequence are cleared first because they follow only when their flag
        // bits are set. A tank that had time 80 and arrives with flags 0 ends with both at 0, not
        // with the old time.
        entry.time_destroyed = 0;
        entry.death_sequence = 0;
        if ((entry.flags & kTankDestroyed) != 0) {
            KR_TRY(time, reader.read_bits(10));
            entry.time_destroyed = static_cast<std::uint16_t>(*time);
        }
        if ((entry.flags & kTankDeathChosen) != 0) {
            KR_TRY(sequence, reader.read_bits(4));
            entry.death_sequence = static_cast<std::uint8_t>(*sequence);
        }
    }
    return entry;
}
// Reads no further than the header, so a caller can learn which baseline the body needs before
// calling decode_snapshot.
platform::WireResult<SnapshotHeader> decode_snapshot_header(std::span<const std::uint8_t> bytes) {
    platform::BitReader reader(bytes);
    return read_header(reader);
}

platform::WireResult<DecodedSnapshot> decode_snapshot(std::span<const std::uint8_t> bytes,
                                                      const Snapshot& baseline) {
    platform::BitReader reader(bytes);
    KR_TRY(header, read_header(reader));
    DecodedSnapshot out;
    out.header = *header;
    Snapshot& snapshot = out.snapshot;
    // Tanks and flags that the datagram does not mention carry over from the baseline. The state
    // words do not: without a value block, values stays absent.
    snapshot.tanks = baseline.tanks;
    snapshot.flags = baseline.flags;

    KR_TRY(has_values, reader.read_bit());
    if (*has_values) {
        KR_CHECK(read_values(reader, baseline, snapshot));
    }

    KR_TRY(flag_count, read_count(reader));
    for (std::uint64_t i = 0; i < *flag_count; ++i) {
        KR_TRY(id, reader.read_varint());
        KR_TRY(flag, read_flag(reader));
        snapshot.flags.insert_or_assign(low32(*id), *flag);
    }

    KR_TRY(removal_count, read_count(reader));
    for (std::uint64_t i = 0; i < *removal_count; ++i) {
        KR_TRY(id, reader.read_varint());
        // The list does not say which kind an id is, so it is erased from both maps.
        snapshot.tanks.erase(low32(*id));
        snapshot.flags.erase(low32(*id));
    }

    KR_TRY(tank_count, read_count(reader));
    for (std::uint64_t i = 0; i < *tank_count; ++i) {
        KR_TRY(raw_id, reader.read_varint());
        const std::uint32_t id = low32(*raw_id);
        // Looks in the snapshot being built, not in the baseline. A tank removed above and listed
        // again is therefore coded against an all-zero entry, and a repeated id against its
        // previous entry.
        const auto so_far = snapshot.tanks.find(id);
        const TankEntry base = so_far != snapshot.tanks.end() ? so_far->second : TankEntry{};
        KR_TRY(entry, read_tank_entry(reader, base));
        snapshot.tanks.insert_or_assign(id, *entry);
    }
    return out;
}
}  // namespace kr::game
