#include "game/snapshot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/fnv1a.h"
#include "platform/half_round.h"
#include "platform/panic.h"

namespace kr::game {

namespace {

constexpr std::uint64_t kSnapshotTag = 1;
constexpr std::int32_t kPositionLimit = 262143;
constexpr std::int32_t kVelocityLimit = 4095;
constexpr std::uint32_t kRoundsLimit = 0x7fffffff;

// Change-mask bits of a tank entry.
constexpr std::uint64_t kMaskPosition = 1;
constexpr std::uint64_t kMaskOrientation = 2;
constexpr std::uint64_t kMaskVelocity = 4;
constexpr std::uint64_t kMaskAim = 8;
constexpr std::uint64_t kMaskDamage = 16;
constexpr std::uint64_t kMaskState = 32;

// value × scale rounded half away from zero and clamped; a value that is not
// a number is 0.
std::int32_t quantise(float value, double scale, std::int32_t limit) {
    const double scaled = platform::round_half_away(static_cast<double>(value) * scale);
    if (std::isnan(scaled)) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::clamp(scaled, -static_cast<double>(limit), static_cast<double>(limit)));
}

// A fraction −1..1 over 0..steps; a fraction that is not a number is the
// middle.
std::uint32_t unit_range(float fraction, float steps) {
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, -1.0f, 1.0f);
    return static_cast<std::uint32_t>(platform::round_half_away((f + 1.0f) * 0.5f * steps));
}

std::uint32_t float_word(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::uint32_t weapon_hash(const SharedProjectileParams& weapon) {
    return weapon ? fnv1a_lower(weapon->name) : 0;
}

std::uint32_t id_word(const std::optional<EntityId>& id) {
    return id ? static_cast<std::uint32_t>(*id) + 1 : 0;
}

// One position or velocity component: a small step from the base as a
// short delta, anything else as the value.
void write_component(platform::BitWriter& writer, std::int32_t value, std::int32_t base,
                     std::int64_t near, std::uint32_t delta_bits, std::uint32_t value_bits) {
    const std::int64_t d = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(base);
    // The flag bit and the field go in one write, the flag lowest.
    if (d >= -near && d <= near) {
        writer.write_bits(1 | (static_cast<std::uint64_t>(d) << 1), delta_bits + 1);
    } else {
        writer.write_bits(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) << 1,
                          value_bits + 1);
    }
}

platform::WireResult<std::int32_t> read_component(platform::BitReader& reader, std::int32_t base,
                                                  std::uint32_t delta_bits,
                                                  std::uint32_t value_bits) {
    KR_TRY(is_delta, reader.read_bit());
    if (*is_delta) {
        KR_TRY(d, reader.read_signed_bits(delta_bits));
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                         static_cast<std::uint32_t>(*d));
    }
    KR_TRY(value, reader.read_signed_bits(value_bits));
    return static_cast<std::int32_t>(*value);
}

std::uint32_t low32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}

void write_header(platform::BitWriter& writer, const SnapshotHeader& header) {
    writer.write_bits(kSnapshotTag, 8);
    writer.write_varint(header.sequence);
    writer.write_varint(header.baseline);
    writer.write_varint(header.tick);
    writer.write_varint(header.input_ack);
    writer.write_bits(static_cast<std::uint64_t>(std::clamp(header.input_queue, -128, 127)), 8);
    writer.write_varint(header.controlled_id);
    writer.write_varint(static_cast<std::uint64_t>(
        std::max(0, static_cast<std::int32_t>(header.controlled_rounds))));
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

// Each word against its base: one bit when equal, else the XOR's top bit
// index and the XOR itself.
void write_values(platform::BitWriter& writer, const Snapshot& current, const Snapshot& baseline) {
    const auto& values = *current.values;
    const std::size_t count = std::min<std::size_t>(values.size(), kMaxStateWords);
    writer.write_varint(current.value_key);
    writer.write_varint(count);
    const bool same_base = baseline.values && baseline.value_key == current.value_key &&
                           baseline.values->size() == count;
    // Unchanged words are one zero bit each, so a run of them goes in one
    // write.
    std::uint32_t unchanged = 0;
    const auto write_unchanged = [&] {
        while (unchanged > 0) {
            const std::uint32_t n = std::min<std::uint32_t>(unchanged, 56);
            writer.write_bits(0, n);
            unchanged -= n;
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t base = same_base ? (*baseline.values)[i] : 0;
        const std::uint32_t x = values[i] ^ base;
        if (x == 0) {
            ++unchanged;
            continue;
        }
        write_unchanged();
        const auto k = static_cast<std::uint32_t>(31 - std::countl_zero(x));
        // The changed bit and the index in one write.
        writer.write_bits(1 | (std::uint64_t{k} << 1), 6);
        writer.write_bits(x, k + 1);
    }
    write_unchanged();
}

platform::WireStatus read_values(platform::BitReader& reader, const Snapshot& baseline,
                                 Snapshot& out) {
    KR_TRY(key, reader.read_varint());
    KR_TRY(count, read_count(reader));
    if (*count > kMaxStateWords) {
        return platform::wire_invalid("count");
    }
    const std::uint32_t value_key = low32(*key);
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
        KR_TRY(x, reader.read_bits(static_cast<std::uint32_t>(*k) + 1));
        values[i] = low32(*x) ^ base;
    }
    out.value_key = value_key;
    out.values = std::move(values);
    return {};
}

void write_flag(platform::BitWriter& writer, std::uint32_t id, const FlagEntry& flag) {
    writer.write_varint(id);
    writer.write_varint(flag.carrier);
    if (flag.carrier != 0) {
        return;
    }
    for (const std::int32_t p : flag.position) {
        writer.write_bits(static_cast<std::uint64_t>(static_cast<std::int64_t>(p)), 19);
    }
    for (const std::int32_t v : flag.velocity) {
        writer.write_bits(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), 13);
    }
}

platform::WireResult<FlagEntry> read_flag(platform::BitReader& reader) {
    FlagEntry flag;
    KR_TRY(carrier, reader.read_varint());
    flag.carrier = low32(*carrier);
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

std::uint64_t whole_bytes(std::uint64_t bits) {
    return (bits + 7) / 8;
}

// What a tank unknown to the client is coded against.
constexpr TankEntry kNoEntry{};

}  // namespace

std::uint32_t fnv1a_lower(std::string_view name) {
    platform::Fnv1a32 hash;
    for (const char c : name) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
        }
        hash.feed_byte(byte);
    }
    return hash.value;
}

platform::WireResult<std::uint64_t> read_count(platform::BitReader& reader) {
    KR_TRY(count, reader.read_varint());
    if (*count > reader.bits_available()) {
        return platform::wire_invalid("count");
    }
    return *count;
}

void write_tank_entry(platform::BitWriter& writer, std::uint32_t id, const TankEntry& entry,
                      const TankEntry& base) {
    std::uint64_t mask = 0;
    // The arrays element by element: their `!=` is a library memcmp call.
    const auto differ = [](const std::array<std::int32_t, 3>& a,
                           const std::array<std::int32_t, 3>& b) {
        return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    };
    if (differ(entry.position, base.position)) {
        mask |= kMaskPosition;
    }
    if (entry.orientation != base.orientation) {
        mask |= kMaskOrientation;
    }
    if (differ(entry.velocity, base.velocity)) {
        mask |= kMaskVelocity;
    }
    if (entry.aim_yaw != base.aim_yaw || entry.aim_pitch != base.aim_pitch) {
        mask |= kMaskAim;
    }
    if (entry.damage != base.damage) {
        mask |= kMaskDamage;
    }
    if (entry.flags != base.flags || entry.time_destroyed != base.time_destroyed ||
        entry.death_sequence != base.death_sequence) {
        mask |= kMaskState;
    }
    // A one-byte varint id and the mask go in one write.
    if (id < 0x80) {
        writer.write_bits(id | (mask << 8), 14);
    } else {
        writer.write_varint(id);
        writer.write_bits(mask, 6);
    }
    if ((mask & kMaskPosition) != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            write_component(writer, entry.position[i], base.position[i], 511, 10, 19);
        }
    }
    if ((mask & kMaskOrientation) != 0) {
        writer.write_bits(entry.orientation, 32);
    }
    if ((mask & kMaskVelocity) != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            write_component(writer, entry.velocity[i], base.velocity[i], 63, 7, 13);
        }
    }
    if ((mask & kMaskAim) != 0) {
        writer.write_bits(
            (entry.aim_yaw & 0x7ffu) | (static_cast<std::uint64_t>(entry.aim_pitch & 0x7ffu) << 11),
            22);
    }
    if ((mask & kMaskDamage) != 0) {
        writer.write_bits(entry.damage, 8);
    }
    if ((mask & kMaskState) != 0) {
        writer.write_bits(entry.flags, 5);
        if ((entry.flags & kTankDestroyed) != 0) {
            writer.write_bits(entry.time_destroyed, 10);
        }
        if ((entry.flags & kTankDeathChosen) != 0) {
            writer.write_bits(entry.death_sequence, 4);
        }
    }
}

platform::WireResult<TankEntry> read_tank_entry(platform::BitReader& reader,
                                                const TankEntry& base) {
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

std::span<const std::uint32_t> SharedTankEntries::serve(const IdMap<TankEntry>& tanks) {
    if (!served_) {
        served_ = true;
        const std::size_t count = tanks.size();
        if (used_.size() < count) {
            used_.resize(count, 0);
            coded_.resize(count * kSlots);
        }
        for (const std::uint32_t id : placed_) {
            place_[id] = kNoBase;
        }
        placed_.clear();
        tabled_ = false;
        // Once a step for all its clients, so the table may be larger than
        // one encode's: ids grow as tanks respawn.
        constexpr std::uint64_t kTableIds = 1u << 16;
        if (count > 0 && (tanks.end() - 1)->first < kTableIds + 8 * count) {
            const std::uint32_t top = (tanks.end() - 1)->first;
            if (place_.size() <= top) {
                place_.resize(static_cast<std::size_t>(top) + 1, kNoBase);
            }
            std::uint32_t at = 0;
            for (const auto& [id, entry] : tanks) {
                place_[id] = at++;
                placed_.push_back(id);
            }
            tabled_ = true;
        }
    }
    if (!tabled_) {
        return {};
    }
    return place_;
}

const SharedTankEntries::Coded& SharedTankEntries::code_new(std::size_t at, std::uint32_t id,
                                                            const TankEntry& entry,
                                                            const TankEntry& base) {
    if (used_.size() <= at) {
        used_.resize(at + 1, 0);
        coded_.resize((at + 1) * kSlots);
    }
    Coded* slots = coded_.data() + at * kSlots;
    const std::size_t used = used_[at];
    Coded& coded = slots[used < kSlots ? used : kSlots - 1];
    if (used < kSlots) {
        used_[at] = static_cast<std::uint8_t>(used + 1);
    }
    platform::BitWriter writer(std::move(storage_), sizeof coded.bits);
    write_tank_entry(writer, id, entry, base);
    // The words hold the longest entry the format gives. One past them
    // would go out cut short, its tail read from beyond the words, so a
    // format grown past them stops here instead of sending wrong bits.
    if (writer.bit_count() > 8 * sizeof coded.bits) {
        platform::panic("a coded tank entry is longer than its words");
    }
    coded.base = base;
    coded.bit_count = static_cast<std::uint32_t>(writer.bit_count());
    storage_ = writer.finish_bits();
    coded.bits = {};
    std::memcpy(coded.bits.data(), storage_.data(), std::min(storage_.size(), sizeof coded.bits));
    return coded;
}

EncodedSnapshot encode_snapshot(const SnapshotHeader& header, const Snapshot& current,
                                const Snapshot& baseline, std::span<const std::uint32_t> candidates,
                                std::size_t budget) {
    EncodedSnapshot out;
    SnapshotScratch scratch;
    encode_snapshot(header, current, baseline, candidates, budget, scratch, out);
    return out;
}

namespace {

// The values block behind its presence bit.
void write_value_section(platform::BitWriter& writer, const Snapshot& current,
                         const Snapshot& baseline) {
    writer.write_bit(current.values.has_value());
    if (current.values) {
        write_values(writer, current, baseline);
    }
}

void write_flags(platform::BitWriter& writer, const IdMap<FlagEntry>& flags) {
    writer.write_varint(flags.size());
    for (const auto& [id, flag] : flags) {
        write_flag(writer, id, flag);
    }
}

// Both tank maps walked once side by side in id order: where each current
// tank stands in the baseline, and the baseline's tanks that are gone.
void match_baseline_tanks(const IdMap<TankEntry>& current, const IdMap<TankEntry>& baseline,
                          std::vector<std::uint32_t>& base_index,
                          std::vector<std::uint32_t>& removed) {
    auto before = baseline.begin();
    for (const auto& [id, entry] : current) {
        while (before != baseline.end() && before->first < id) {
            removed.push_back(before->first);
            ++before;
        }
        if (before != baseline.end() && before->first == id) {
            base_index.push_back(static_cast<std::uint32_t>(before - baseline.begin()));
            ++before;
        } else {
            base_index.push_back(kNoBase);
        }
    }
    for (; before != baseline.end(); ++before) {
        removed.push_back(before->first);
    }
}

// The baseline's flags that are gone.
void add_removed_flags(const IdMap<FlagEntry>& current, const IdMap<FlagEntry>& baseline,
                       std::vector<std::uint32_t>& removed) {
    auto now = current.begin();
    for (const auto& [id, flag] : baseline) {
        while (now != current.end() && now->first < id) {
            ++now;
        }
        if (now == current.end() || now->first != id) {
            removed.push_back(id);
        }
    }
}

void write_removals(platform::BitWriter& writer, std::vector<std::uint32_t>& removed) {
    std::sort(removed.begin(), removed.end());
    writer.write_varint(removed.size());
    for (const std::uint32_t id : removed) {
        writer.write_varint(id);
    }
}

// What the client holds of each current tank once it has decoded this.
enum : std::uint8_t { kOpen, kNow, kBefore };

// A candidate's place among the current tanks: a table lookup where the
// ids are small, else a search. The table is the shared one when there is
// one, else built in `scratch`; empty where the ids are too large for one.
std::span<const std::uint32_t> tank_places(const IdMap<TankEntry>& tanks,
                                           std::vector<std::uint32_t>& scratch,
                                           SharedTankEntries* shared) {
    if (shared != nullptr) {
        return shared->serve(tanks);
    }
    const std::size_t tank_count = tanks.size();
    if (tank_count > 0) {
        const std::uint64_t top = (tanks.end() - 1)->first;
        if (top < 8 * tank_count + 64) {
            scratch.assign(static_cast<std::size_t>(top) + 1, kNoBase);
            std::uint32_t at = 0;
            for (const auto& [id, entry] : tanks) {
                scratch[id] = at++;
            }
            return scratch;
        }
    }
    return {};
}

// The tank section's entries: each candidate's entry, in the candidates'
// order, while the budget holds, and what the client then holds of each
// current tank.
struct TankEntryCoder {
    const Snapshot& current;
    const Snapshot& baseline;
    std::span<const std::uint32_t> candidates;
    std::size_t budget;
    // The bytes before the entries, with three kept for their count.
    std::uint64_t fixed;
    std::span<const std::uint32_t> place;
    const std::vector<std::uint32_t>& base_index;
    std::vector<std::uint8_t>& settled;
    std::vector<std::uint32_t>& written;
    SharedTankEntries* shared;

    std::uint32_t place_of(std::uint32_t id) const {
        if (!place.empty() || current.tanks.empty()) {
            return id < place.size() ? place[id] : kNoBase;
        }
        const auto now = current.tanks.find(id);
        return now == current.tanks.end() ? kNoBase
                                          : static_cast<std::uint32_t>(now - current.tanks.begin());
    }

    // The entry as coded once for all the step's clients, when it fits.
    void copy_shared(platform::BitWriter& w, std::uint64_t start, std::size_t at, std::uint32_t id,
                     const TankEntry& entry, const TankEntry& base, bool known,
                     std::uint64_t& count) {
        const SharedTankEntries::Coded& coded = shared->code(at, id, entry, base);
        if (whole_bytes(w.bit_count() + coded.bit_count - start) + fixed <= budget) {
            w.write_words(coded.bits, coded.bit_count);
            settled[at] = kNow;
            written.push_back(id);
            ++count;
        } else if (known) {
            settled[at] = kBefore;
        }
    }

    // Written in place and taken back when it does not fit.
    void write_in_place(platform::BitWriter& w, std::uint64_t start, std::size_t at,
                        std::uint32_t id, const TankEntry& entry, const TankEntry& base, bool known,
                        std::uint64_t& count) {
        const platform::BitWriter::Mark before_entry = w.mark();
        write_tank_entry(w, id, entry, base);
        if (whole_bytes(w.bit_count() - start) + fixed <= budget) {
            settled[at] = kNow;
            written.push_back(id);
            ++count;
        } else {
            w.rewind(before_entry);
            if (known) {
                // The client keeps showing what it has.
                settled[at] = kBefore;
            }
        }
    }

    // The entries from where `w` stands, with the budget counted from
    // there; the count of entries written.
    std::uint64_t code(platform::BitWriter& w) {
        settled.assign(current.tanks.size(), kOpen);
        written.clear();
        written.reserve(current.tanks.size());
        const std::uint64_t start = w.bit_count();
        std::uint64_t count = 0;
        for (const std::uint32_t id : candidates) {
            const std::uint32_t found = place_of(id);
            if (found == kNoBase) {
                continue;
            }
            const std::size_t at = found;
            const auto now = current.tanks.begin() + static_cast<std::ptrdiff_t>(at);
            // A candidate named twice is settled the first time.
            if (settled[at] != kOpen) {
                continue;
            }
            const bool known = base_index[at] != kNoBase;
            const TankEntry* before =
                known ? &(baseline.tanks.begin() + base_index[at])->second : nullptr;
            if (known && same_tank_entry(*before, now->second)) {
                settled[at] = kNow;
                continue;
            }
            const TankEntry& base = known ? *before : kNoEntry;
            if (shared != nullptr) {
                copy_shared(w, start, at, id, now->second, base, known, count);
            } else {
                write_in_place(w, start, at, id, now->second, base, known, count);
            }
        }
        return count;
    }
};

// The entries follow their count padded to whole bytes. A count below 128
// is one varint byte, so the entries go straight after a byte kept for it;
// a larger one codes them apart and copies them in after it.
void write_tank_section(platform::BitWriter& writer, TankEntryCoder& coder,
                        std::vector<std::uint8_t>& apart) {
    const platform::BitWriter::Mark count_at = writer.mark();
    const std::uint64_t count_bit = writer.bit_count();
    writer.write_bits(0, 8);
    const std::uint64_t entries_bit = writer.bit_count();
    std::uint64_t count = coder.code(writer);
    if (count < 0x80) {
        writer.overwrite_bits(count_bit, count, 8);
        const std::uint64_t tail = (writer.bit_count() - entries_bit) % 8;
        if (tail != 0) {
            writer.write_bits(0, static_cast<std::uint32_t>(8 - tail));
        }
    } else {
        writer.rewind(count_at);
        // Room for a budget's worth of entries, not for whatever budget a
        // caller names.
        platform::BitWriter entries(std::move(apart),
                                    std::min<std::size_t>(coder.budget, kTankSectionBudget));
        count = coder.code(entries);
        writer.write_varint(count);
        apart = entries.finish_bits();
        writer.write_bytes(apart);
    }
}

// Mostly every tank is settled on what it is now: then the client holds the
// current tanks as they are, one copy of the whole map. Otherwise in id
// order, so every entry appends; a tank no candidate settled keeps what the
// baseline has of it.
void record_sent_tanks(const Snapshot& current, const Snapshot& baseline,
                       const std::vector<std::uint32_t>& base_index,
                       const std::vector<std::uint8_t>& settled, IdMap<TankEntry>& sent) {
    if (std::find_if(settled.begin(), settled.end(), [](std::uint8_t s) { return s != kNow; }) ==
        settled.end()) {
        sent = current.tanks;
        return;
    }
    sent.clear();
    sent.reserve(current.tanks.size());
    std::size_t at = 0;
    for (const auto& [id, entry] : current.tanks) {
        if (settled[at] == kNow) {
            sent.emplace(id, entry);
        } else if (base_index[at] != kNoBase) {
            sent.emplace(id, (baseline.tanks.begin() + base_index[at])->second);
        }
        ++at;
    }
}

// The values and flags travel whole, so the client holds them as they are.
void record_sent_values_and_flags(const Snapshot& current, Snapshot& sent) {
    sent.value_key = current.value_key;
    if (current.values) {
        const std::size_t kept = std::min<std::size_t>(current.values->size(), kMaxStateWords);
        if (!sent.values) {
            sent.values.emplace();
        }
        sent.values->assign(current.values->begin(),
                            current.values->begin() + static_cast<std::ptrdiff_t>(kept));
    } else {
        sent.values.reset();
    }
    sent.flags = current.flags;
}

}  // namespace

void encode_snapshot(const SnapshotHeader& header, const Snapshot& current,
                     const Snapshot& baseline, std::span<const std::uint32_t> candidates,
                     std::size_t budget, SnapshotScratch& scratch, EncodedSnapshot& out,
                     SharedTankEntries* shared) {
    // Room for a whole snapshot at once: the tank section alone fills most
    // of the budget, and growing by doubling would allocate three times.
    platform::BitWriter writer(std::move(out.bytes),
                               std::min<std::size_t>(budget, kTankSectionBudget) + 64);
    write_header(writer, header);
    write_value_section(writer, current, baseline);
    write_flags(writer, current.flags);

    scratch.removed.clear();
    scratch.base_index.clear();
    match_baseline_tanks(current.tanks, baseline.tanks, scratch.base_index, scratch.removed);
    add_removed_flags(current.flags, baseline.flags, scratch.removed);
    write_removals(writer, scratch.removed);

    // Three bytes are kept for the entry count.
    const std::uint64_t fixed = whole_bytes(writer.bit_count()) + 3;
    TankEntryCoder coder{current,
                         baseline,
                         candidates,
                         budget,
                         fixed,
                         tank_places(current.tanks, scratch.place, shared),
                         scratch.base_index,
                         scratch.settled,
                         out.written,
                         shared};
    write_tank_section(writer, coder, scratch.entries);
    record_sent_tanks(current, baseline, scratch.base_index, scratch.settled, out.sent.tanks);

    out.bytes = writer.finish_bits();
    record_sent_values_and_flags(current, out.sent);
}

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
        snapshot.tanks.erase(low32(*id));
        snapshot.flags.erase(low32(*id));
    }

    KR_TRY(tank_count, read_count(reader));
    for (std::uint64_t i = 0; i < *tank_count; ++i) {
        KR_TRY(raw_id, reader.read_varint());
        const std::uint32_t id = low32(*raw_id);
        const auto so_far = snapshot.tanks.find(id);
        const TankEntry base = so_far != snapshot.tanks.end() ? so_far->second : TankEntry{};
        KR_TRY(entry, read_tank_entry(reader, base));
        snapshot.tanks.insert_or_assign(id, *entry);
    }
    return out;
}

std::uint32_t pack_orientation(const RotationMatrix& r) {
    // m[i][j]: component j of the local axis i.
    const float m00 = r[0].x, m01 = r[0].y, m02 = r[0].z;
    const float m10 = r[1].x, m11 = r[1].y, m12 = r[1].z;
    const float m20 = r[2].x, m21 = r[2].y, m22 = r[2].z;
    std::array<float, 4> q{};
    float t = 0.0f;
    if (m22 <= 0.0f) {
        if (m11 - m00 <= 0.0f) {
            t = 1.0f - m22 - (m11 - m00);
            const float k = 0.5f / std::sqrt(t);
            q = {t * k, (m01 + m10) * k, (m02 + m20) * k, (m12 - m21) * k};
        } else {
            t = 1.0f - m22 + (m11 - m00);
            const float k = 0.5f / std::sqrt(t);
            q = {(m01 + m10) * k, t * k, (m12 + m21) * k, (m20 - m02) * k};
        }
    } else if (m00 + m11 <= 0.0f) {
        t = 1.0f + m22 - (m00 + m11);
        const float k = 0.5f / std::sqrt(t);
        q = {(m02 + m20) * k, (m12 + m21) * k, t * k, (m01 - m10) * k};
    } else {
        t = 1.0f + m22 + (m00 + m11);
        const float k = 0.5f / std::sqrt(t);
        q = {(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, t * k};
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        // A matrix that is no rotation (all zero, not a number) would give no
        // quaternion at all; it travels as the identity.
        q = {0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        for (float& c : q) {
            c /= length;
        }
    }
    std::uint32_t idx = 0;
    for (std::uint32_t i = 1; i < 4; ++i) {
        if (std::fabs(q[i]) > std::fabs(q[idx])) {
            idx = i;
        }
    }
    const float s = q[idx] < 0.0f ? -1.0f : 1.0f;
    std::uint32_t word = idx << 30;
    std::uint32_t shift = 20;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i == idx) {
            continue;
        }
        const float c = std::clamp(s * q[i] * 1.4142135f, -1.0f, 1.0f);
        word |= static_cast<std::uint32_t>(platform::round_half_away((c + 1.0f) * 0.5f * 1023.0f))
                << shift;
        shift -= 10;
    }
    return word;
}

Quaternion unpack_orientation(std::uint32_t word) {
    const std::uint32_t idx = word >> 30;
    std::array<float, 4> q{};
    float squares = 0.0f;
    std::uint32_t shift = 20;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i == idx) {
            continue;
        }
        const auto v = static_cast<float>((word >> shift) & 1023u);
        q[i] = (v / 1023.0f * 2.0f - 1.0f) / 1.4142135f;
        squares += q[i] * q[i];
        shift -= 10;
    }
    q[idx] = std::sqrt(std::max(0.0f, 1.0f - squares));
    return quaternion_normalise({q[0], q[1], q[2], q[3]});
}

std::array<std::int32_t, 3> quantise_position(const Vec3& p) {
    return {quantise(p.x, 64.0, kPositionLimit), quantise(p.y, 64.0, kPositionLimit),
            quantise(p.z, 64.0, kPositionLimit)};
}

std::array<std::int32_t, 3> quantise_velocity(const Vec3& v) {
    return {quantise(v.x, 32.0, kVelocityLimit), quantise(v.y, 32.0, kVelocityLimit),
            quantise(v.z, 32.0, kVelocityLimit)};
}

TankEntry pack_tank_entry(const Tank& tank) {
    TankEntry e;
    e.position = quantise_position(tank.position);
    e.orientation = pack_orientation(tank.rotation);
    e.velocity = quantise_velocity(tank.velocity);
    e.aim_yaw = static_cast<std::uint16_t>(unit_range(tank.turret_yaw, 2047.0f));
    e.aim_pitch = static_cast<std::uint16_t>(unit_range(tank.gun_pitch, 2047.0f));
    if (tank.destroyed) {
        const float ticks = tank.time_dead * 32.0f;
        e.time_destroyed =
            std::isnan(ticks) ? 0 : static_cast<std::uint16_t>(std::clamp(ticks, 0.0f, 1023.0f));
    }
    const float most = tank.params ? tank.params->damage_amount : 0.0f;
    if (most > 0.0f) {
        const float share = tank.damage / most;
        if (!std::isnan(share)) {
            e.damage = static_cast<std::uint8_t>(
                platform::round_half_away(std::clamp(share, 0.0f, 1.0f) * 255.0f));
        }
    }
    e.flags = static_cast<std::uint8_t>(
        (tank.destroyed ? kTankDestroyed : 0) | (tank.wheels_down ? kTankTouching : 0) |
        (tank.all_wheels_down ? kTankResting : 0) | (tank.brain_ejected ? kTankBrainEjected : 0) |
        (tank.death ? kTankDeathChosen : 0));
    if (tank.death) {
        e.death_sequence =
            static_cast<std::uint8_t>(std::min<std::uint64_t>(tank.death->index, 15));
    }
    return e;
}

TankState collect_tank_state(const Tank& tank) {
    TankState w{};
    std::size_t at = 0;
    const auto put = [&](std::uint32_t word) { w[at++] = word; };
    const auto put_vec = [&](const Vec3& v) {
        put(float_word(v.x));
        put(float_word(v.y));
        put(float_word(v.z));
    };
    put_vec(tank.position);
    put_vec(tank.velocity);
    put_vec(tank.previous_velocity);
    put_vec(tank.boost_velocity);
    for (const Vec3& axis : tank.rotation) {
        put_vec(axis);
    }
    for (const float v : tank.suspension_speed) {
        put(float_word(v));
    }
    for (const float v : tank.suspension_offset) {
        put(float_word(v));
    }
    put(float_word(tank.drive_axes[0]));
    put(float_word(tank.drive_axes[1]));
    put(float_word(tank.turret_yaw));
    put(float_word(tank.gun_pitch));
    put(float_word(tank.damage));
    put(float_word(tank.time_dead));
    put(static_cast<std::uint32_t>(tank.boost_ticks));
    put(static_cast<std::uint32_t>(tank.stuck_ticks));
    put((tank.wheels_down ? 1u : 0u) | (tank.all_wheels_down ? 2u : 0u) |
        (tank.destroyed ? 4u : 0u) | (tank.trigger_armed ? 8u : 0u));
    put(static_cast<std::uint32_t>(tank.rounds));
    put(static_cast<std::uint32_t>(tank.volley_left));
    put(static_cast<std::uint32_t>(tank.shots_fired));
    put(id_word(tank.zone));
    put(id_word(tank.carried_flag));
    const auto last_shot = static_cast<std::uint64_t>(tank.last_shot_ms);
    put(static_cast<std::uint32_t>(last_shot));
    put(static_cast<std::uint32_t>(last_shot >> 32));
    put(weapon_hash(tank.weapon));
    put(weapon_hash(tank.kept_weapon));
    put(static_cast<std::uint32_t>(tank.kept_rounds));
    put(static_cast<std::uint32_t>(tank.dry_fires));
    return w;
}

void restore_tank_state(Tank& tank, const TankState& w) {
    std::size_t at = 0;
    const auto take = [&] { return w[at++]; };
    const auto take_float = [&] { return std::bit_cast<float>(take()); };
    const auto take_int = [&] { return static_cast<std::int32_t>(take()); };
    const auto take_vec = [&](Vec3& v) {
        v.x = take_float();
        v.y = take_float();
        v.z = take_float();
    };
    take_vec(tank.position);
    take_vec(tank.velocity);
    take_vec(tank.previous_velocity);
    take_vec(tank.boost_velocity);
    for (Vec3& axis : tank.rotation) {
        take_vec(axis);
    }
    for (float& v : tank.suspension_speed) {
        v = take_float();
    }
    for (float& v : tank.suspension_offset) {
        v = take_float();
    }
    tank.drive_axes[0] = take_float();
    tank.drive_axes[1] = take_float();
    tank.turret_yaw = take_float();
    tank.gun_pitch = take_float();
    tank.damage = take_float();
    tank.time_dead = take_float();
    tank.boost_ticks = take_int();
    tank.stuck_ticks = take_int();
    const std::uint32_t status = take();
    tank.wheels_down = (status & 1u) != 0;
    tank.all_wheels_down = (status & 2u) != 0;
    tank.destroyed = (status & kStateDestroyedBit) != 0;
    tank.trigger_armed = (status & 8u) != 0;
    tank.rounds = take_int();
    tank.volley_left = take_int();
    tank.shots_fired = take_int();
    at = kStateCarriedFlag + 1;
    const std::uint64_t low = take();
    const std::uint64_t high = take();
    tank.last_shot_ms = static_cast<std::int64_t>(low | (high << 32));
    at = kStateKeptWeapon + 1;
    tank.kept_rounds = take_int();
    tank.dry_fires = take_int();
}

}  // namespace kr::game
