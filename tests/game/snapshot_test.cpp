/*
 * Checks how world snapshots are quantised, coded into bits against a baseline and decoded again.
 * The round-trip tests draw random snapshots from Gen, encode them against a baseline and decode
 * them against the same one, because the differences on the wire mean nothing without it. What the
 * encoder records as held by the client then has to match what the decoder produced. Tests with
 * fixed input read the datagram field by field, so they pin the wire layout and must change
 * together with it. The packing tests at the end cover quantised entries, orientation words and
 * the state words that can be restored into a tank.
 */
#include "game/snapshot.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "../support/world_fixtures.h"
#include "game/world.h"
#include "platform/bits.h"

namespace kr::game {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Id 1 takes one varint byte, so 8 of the bits counted belong to the id and the rest to the mask
// and the changed components. The count is read without finishing the writer, so it is exact to
// the bit.
std::uint64_t entry_bits(const TankEntry& entry, const TankEntry& base) {
    platform::BitWriter writer;
    write_tank_entry(writer, 1, entry, base);
    return writer.bit_count();
}

// Id 300 is above 127 and takes two varint bytes. It is read here first because read_tank_entry
// starts after the id, and it needs the same base that the entry was written against.
TankEntry read_entry_back(const TankEntry& entry, const TankEntry& base) {
    platform::BitWriter writer;
    write_tank_entry(writer, 300, entry, base);
    const auto bytes = writer.finish_bits();
    platform::BitReader reader(bytes);
    auto id = reader.read_varint();
    EXPECT_TRUE(id.ok() && *id == 300);
    auto read = read_tank_entry(reader, base);
    EXPECT_TRUE(read.ok());
    return read.ok() ? *read : TankEntry{};
}

// The params are needed because packing turns damage into a share of the maximum held there.
Tank test_tank() {
    Tank tank;
    tank.params = test::tank_params_named();
    return tank;
}

// ---- Random snapshots for the round trip

struct Gen {
    // The fixed seed repeats the same draws on each run with a given standard library, so the
    // round number in a failure is enough to find the case again. Adding or removing a draw shifts
    // the cases that come after it.
    std::mt19937 rng{20261217};

    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    }
    // The draw is 0 to 99, so 0 percent never happens and 100 percent always does.
    bool chance(int percent) { return between(0, 99) < percent; }

    TankEntry tank() {
        TankEntry e;
        // The ranges here are the limits of the coded fields: 262143 is 2^18 − 1, the most that 19
        // signed bits hold on both sides of zero, and 4095 is the same for the 13 bits of a
        // velocity.
        for (auto& p : e.position) {
            p = static_cast<std::int32_t>(between(-262143, 262143));
        }
        e.orientation = static_cast<std::uint32_t>(between(0, 0xffffffff));
        for (auto& v : e.velocity) {
            v = static_cast<std::int32_t>(between(-4095, 4095));
        }
        e.aim_yaw = static_cast<std::uint16_t>(between(0, 2047));
        e.aim_pitch = static_cast<std::uint16_t>(between(0, 2047));
        e.damage = static_cast<std::uint8_t>(between(0, 255));
        e.flags = static_cast<std::uint8_t>(between(0, 31));
        // The time and the death sequence travel only with their flags. Without the flag they have
        // to be 0 here, or the decoded entry would not equal the one drawn.
        e.time_destroyed =
            (e.flags & kTankDestroyed) != 0 ? static_cast<std::uint16_t>(between(0, 1023)) : 0;
        e.death_sequence =
            (e.flags & kTankDeathChosen) != 0 ? static_cast<std::uint8_t>(between(0, 15)) : 0;
        return e;
    }

    // A small step from the base, crossing the delta limits now and then.
    TankEntry moved(TankEntry e) {
        // The sum is taken in 64 bits and clamped, so repeated steps from a value near the edge
        // stay inside the range that the entry can carry.
        const auto nudge = [&](std::int32_t& c, std::int64_t reach, std::int64_t limit) {
            c = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(c + between(-reach, reach), -limit, limit));
        };
        if (chance(70)) {
            for (auto& p : e.position) {
                // A delta of 511 is the largest that the short form holds. Reaching for 600 now
                // and then makes some axes go out in the long form.
                nudge(p, chance(80) ? 511 : 600, 262143);
            }
        }
        if (chance(30)) {
            e.orientation = static_cast<std::uint32_t>(between(0, 0xffffffff));
        }
        if (chance(50)) {
            for (auto& v : e.velocity) {
                nudge(v, chance(80) ? 63 : 80, 4095);
            }
        }
        if (chance(20)) {
            e.aim_yaw = static_cast<std::uint16_t>(between(0, 2047));
        }
        if (chance(10)) {
            // These four fields are taken from one freshly drawn tank, so the time and the
            // sequence keep agreeing with the flags they depend on.
            const TankEntry other = tank();
            e.damage = other.damage;
            e.flags = other.flags;
            e.time_destroyed = other.time_destroyed;
            e.death_sequence = other.death_sequence;
        }
        return e;
    }

    FlagEntry flag() {
        FlagEntry f;
        if (chance(30)) {
            // Carrier 0 means that the flag is free, so a carried one draws from 1 up. It keeps
            // its default position and velocity, which are not sent for it.
            f.carrier = static_cast<std::uint32_t>(between(1, 0xffffffff));
            return f;
        }
        for (auto& p : f.position) {
            p = static_cast<std::int32_t>(between(-262143, 262143));
        }
        for (auto& v : f.velocity) {
            v = static_cast<std::int32_t>(between(-4095, 4095));
        }
        return f;
    }

    // Drawing mostly from 1 to 64 makes ids collide between tanks, flags and snapshots. The one in
    // ten from the full range covers varints of several bytes.
    std::uint32_t id() {
        return chance(10) ? static_cast<std::uint32_t>(between(1, 0xffffffff))
                          : static_cast<std::uint32_t>(between(1, 64));
    }

    void values(Snapshot& s, const Snapshot* like) {
        if (chance(20)) {
            return;
        }
        // Keeping the key and the count of the base lets the words be coded as differences. The
        // other branch draws a new key and often a new count, which mostly forces coding against
        // zero.
        if (like && like->values && chance(70)) {
            s.value_key = like->value_key;
            s.values = like->values;
            for (auto& w : *s.values) {
                if (chance(30)) {
                    // Flipping one bit leaves a difference with a single bit set, anywhere from 0
                    // to 31, so the coded bit index takes its whole range.
                    w ^= 1u << between(0, 31);
                }
            }
            return;
        }
        s.value_key = id();
        // A count of 0 can come up, so values that are present but empty are tested apart from
        // values that are absent.
        s.values.emplace(static_cast<std::size_t>(chance(90) ? 49 : between(0, 60)));
        for (auto& w : *s.values) {
            w = chance(40) ? 0 : static_cast<std::uint32_t>(between(0, 0xffffffff));
        }
    }

    Snapshot baseline() {
        Snapshot s;
        // A baseline with nothing in it stands for a client that has received no snapshot yet.
        if (chance(15)) {
            return s;
        }
        values(s, nullptr);
        for (auto n = between(0, 20); n > 0; --n) {
            // A repeated id overwrites the earlier tank, so n is an upper limit on the number of
            // tanks and not the exact count.
            s.tanks[id()] = tank();
        }
        for (auto n = between(0, 4); n > 0; --n) {
            s.flags[id()] = flag();
        }
        for (const auto& [id, entry] : s.tanks) {
            s.flags.erase(id);
        }
        return s;
    }

    // Keeps most of the base's tanks, some unchanged and some moved, drops the rest so that they
    // turn into removals, and adds a few under new ids. The pair then needs each kind of section
    // the encoder writes.
    Snapshot next(const Snapshot& base) {
        Snapshot s;
        values(s, &base);
        for (const auto& [id, entry] : base.tanks) {
            if (chance(90)) {
                s.tanks[id] = chance(40) ? entry : moved(entry);
            }
        }
        for (auto n = between(0, 3); n > 0; --n) {
            s.tanks[id()] = tank();
        }
        for (const auto& [id, flag] : base.flags) {
            if (chance(85)) {
                // The loop variable flag hides the method of that name, so the call has to go
                // through this.
                s.flags[id] = chance(50) ? flag : this->flag();
            }
        }
        if (chance(30)) {
            s.flags[id()] = flag();
        }
        // Tanks and flags take their ids from one counter, never reused.
        for (const auto& [id, entry] : s.tanks) {
            s.flags.erase(id);
        }
        // Ids that would change kind between the two snapshots are dropped as well. The removal
        // list on the wire holds bare ids, with nothing to say whether a tank or a flag has left.
        for (const auto& [id, entry] : base.tanks) {
            s.flags.erase(id);
        }
        for (const auto& [id, flag] : base.flags) {
            s.tanks.erase(id);
        }
        return s;
    }

    SnapshotHeader header() {
        SnapshotHeader h;
        h.sequence = static_cast<std::uint32_t>(between(1, 0xffffffff));
        h.baseline = static_cast<std::uint32_t>(between(0, 0xffffffff));
        h.tick = static_cast<std::uint32_t>(between(0, 0xffffffff));
        h.input_ack = static_cast<std::uint32_t>(between(0, 0xffffffff));
        // Drawn beyond the 8 bits that carry it, so that the clamping to −128 and 127 gets tested.
        h.input_queue = static_cast<std::int32_t>(between(-300, 300));
        h.controlled_id = static_cast<std::uint32_t>(between(0, 0xffffffff));
        h.controlled_rounds = static_cast<std::uint32_t>(between(0, 0xffffffff));
        return h;
    }

    // Mostly roomy, sometimes tight enough to leave entries out.
    std::size_t budget() {
        return chance(70) ? kTankSectionBudget : static_cast<std::size_t>(between(0, 120));
    }

    std::vector<std::uint32_t> candidates(const Snapshot& s) {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, entry] : s.tanks) {
            // One tank in twenty is not offered at all, so the client must keep its old entry for
            // it even when there is plenty of room.
            if (chance(95)) {
                ids.push_back(id);
            }
        }
        if (chance(20)) {
            ids.push_back(id());  // not in the snapshot: skipped
        }
        // The order of the candidates is their priority when the budget is tight, so it must not
        // follow the order of the ids.
        std::shuffle(ids.begin(), ids.end(), rng);
        return ids;
    }
};

void expect_same_encoding(const EncodedSnapshot& got, const EncodedSnapshot& expected) {
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_EQ(got.sent, expected.sent);
    EXPECT_EQ(got.written, expected.written);
}

TEST(SnapshotCoding, DecodingGivesWhatTheEncoderSaysTheClientHolds) {
    Gen gen;
    // Carried from snapshot to snapshot, as the server keeps them per client.
    SnapshotScratch scratch;
    EncodedSnapshot reused;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const Snapshot baseline = gen.baseline();
        const Snapshot current = gen.next(baseline);
        const SnapshotHeader header = gen.header();
        const auto candidates = gen.candidates(current);
        const std::size_t budget = gen.budget();

        const EncodedSnapshot encoded =
            encode_snapshot(header, current, baseline, candidates, budget);
        // The same input goes through the overload that reuses its buffers. Anything left over
        // from a larger snapshot of an earlier round would show as a difference from the fresh
        // result.
        encode_snapshot(header, current, baseline, candidates, budget, scratch, reused);
        expect_same_encoding(reused, encoded);
        auto decoded = decode_snapshot(encoded.bytes, baseline);
        ASSERT_TRUE(decoded.ok()) << platform::describe(decoded.error());

        SnapshotHeader expected = header;
        // The header does not come back unchanged: a queue of 300 arrives as 127 and one of −300
        // as −128, while a round count above 0x7fffffff arrives as 0.
        expected.input_queue = std::clamp(header.input_queue, -128, 127);
        if (header.controlled_rounds > 0x7fffffffu) {
            expected.controlled_rounds = 0;
        }
        EXPECT_EQ(decoded->header, expected);
        auto only_header = decode_snapshot_header(encoded.bytes);
        ASSERT_TRUE(only_header.ok());
        EXPECT_EQ(*only_header, expected);

        const Snapshot& got = decoded->snapshot;
        EXPECT_EQ(got.tanks, encoded.sent.tanks);
        EXPECT_EQ(got.values, encoded.sent.values);
        // Without values the key has nothing to belong to, so it is compared only when there are
        // some.
        if (current.values) {
            EXPECT_EQ(got.value_key, current.value_key);
        }
        // Carried flags arrive without position and velocity.
        auto held_flags = encoded.sent.flags;
        for (auto& [id, flag] : held_flags) {
            if (flag.carrier != 0) {
                flag.position = {};
                flag.velocity = {};
            }
        }
        EXPECT_EQ(got.flags, held_flags);
        // Flags are outside the budget, so what was sent is the whole current set however little
        // room the tanks had.
        EXPECT_EQ(encoded.sent.flags, current.flags);

        // Every tank the client holds is either what it is now or, left out,
        // what the client had; a new tank left out is not held at all.
        for (const auto& [id, entry] : encoded.sent.tanks) {
            ASSERT_TRUE(current.tanks.contains(id));
            const bool now = entry == current.tanks.at(id);
            const bool before = baseline.tanks.contains(id) && entry == baseline.tanks.at(id);
            // A third state, such as an entry that was updated in part, would leave server and
            // client with different baselines for later snapshots.
            EXPECT_TRUE(now || before) << id;
        }
        for (const auto& [id, entry] : current.tanks) {
            if (!encoded.sent.tanks.contains(id)) {
                EXPECT_FALSE(baseline.tanks.contains(id)) << id;
            }
        }
        for (const std::uint32_t id : encoded.written) {
            EXPECT_EQ(encoded.sent.tanks.at(id), current.tanks.at(id));
        }
        if (budget == kTankSectionBudget && encoded.bytes.size() < 200) {
            // Plenty of room: every candidate goes out.
            for (const std::uint32_t id : candidates) {
                // The candidate list may hold a random id that names no tank. The encoder passes
                // over it, and at() would throw here without this check.
                if (current.tanks.contains(id)) {
                    EXPECT_EQ(encoded.sent.tanks.at(id), current.tanks.at(id));
                }
            }
        }
    }
}

TEST(SnapshotCoding, EntriesSharedBetweenClientsGiveEachTheBytesItWouldGetAlone) {
    Gen gen;
    // Kept from step to step as a server keeps it, beside a fresh one a step:
    // what an earlier step left in the kept one must not show.
    SharedTankEntries kept;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Snapshot common = gen.baseline();
        const Snapshot current = gen.next(common);
        // One step's clients: many on the same baseline, some on their own,
        // more than the bases kept for a tank, and some on none.
        SharedTankEntries fresh;
        // Cleared before the first client of a step, because shared entries are good only for the
        // current snapshot they were coded from.
        kept.clear();
        for (int client = 0; client < 12; ++client) {
            SCOPED_TRACE(client);
            // Of the twelve clients, the six even ones share the common baseline, client 5 starts
            // from nothing, and 1, 3, 7, 9 and 11 each get a baseline of their own.
            const Snapshot baseline = client % 2 == 0   ? common
                                      : client % 5 == 0 ? Snapshot{}
                                                        : gen.next(common);
            const SnapshotHeader header = gen.header();
            const auto candidates = gen.candidates(current);
            const std::size_t budget = gen.budget();
            const EncodedSnapshot alone =
                encode_snapshot(header, current, baseline, candidates, budget);
            // Scratch and result are new on each pass, so a difference from the lone encoding can
            // come only from the shared entries.
            for (SharedTankEntries* shared : {&fresh, &kept}) {
                SnapshotScratch scratch;
                EncodedSnapshot together;
                encode_snapshot(header, current, baseline, candidates, budget, scratch, together,
                                shared);
                expect_same_encoding(together, alone);
            }
        }
    }
}

TEST(SnapshotCoding, MoreThanAVarintBytesWorthOfEntriesStillDecode) {
    // 200 new tanks at rest at the origin: small entries, and a count that
    // needs two varint bytes.
    Snapshot current;
    std::vector<std::uint32_t> candidates;
    // A new tank equal to the default entry costs just its id and an empty mask: 14 bits up to id
    // 127 and 22 bits from 128 on. All 200 take 127 × 14 + 73 × 22 = 3384 bits, or 423 bytes.
    for (std::uint32_t id = 1; id <= 200; ++id) {
        current.tanks.emplace(id, TankEntry{});
        candidates.push_back(id);
    }
    for (const std::size_t budget : {std::size_t{4000}, kTankSectionBudget, std::size_t{40}}) {
        SCOPED_TRACE(budget);
        const EncodedSnapshot encoded =
            encode_snapshot(SnapshotHeader{}, current, Snapshot{}, candidates, budget);
        auto decoded = decode_snapshot(encoded.bytes, Snapshot{});
        ASSERT_TRUE(decoded.ok()) << platform::describe(decoded.error());
        EXPECT_EQ(decoded->snapshot.tanks, encoded.sent.tanks);
        // With an empty baseline the client holds only what was written, so the two sizes agree
        // even when the budget cuts the list short.
        EXPECT_EQ(encoded.sent.tanks.size(), encoded.written.size());
        EXPECT_LE(encoded.bytes.size(), budget);
        if (budget == 4000) {
            EXPECT_EQ(encoded.written.size(), 200u);
        }
    }
}

TEST(SnapshotCoding, BadDatagramsAreRefusedWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t error_kind;
        const char* text;
    };
    // Tag 1, six one-byte header varints and the input queue, then the
    // values bit 0 and a flag count of 127 with nothing after it.
    const std::vector<std::uint8_t> big_count = {1, 1, 0, 0, 0, 0, 0, 0, 0xfe, 0};
    // Kind 0 comes with data that ran out and has no text; kind 5 carries a message. In the varint
    // cases nine bytes of 0xff fill 63 bits, so the tenth may add a single bit: 0x81 asks for an
    // eleventh byte and 0x02 sets a bit beyond 64.
    const Case cases[] = {
        {"tag 2", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, "not a snapshot"},
        {"empty", {}, 0, ""},
        {"ends in the header", {1, 1, 0}, 0, ""},
        {"count beyond the data", big_count, 5, "count"},
        {"varint too long",
         {1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x81, 0},
         5,
         "varint too long"},
        {"varint overflow",
         {1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0},
         5,
         "varint overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = decode_snapshot(c.bytes, Snapshot{});
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind(), c.error_kind);
        EXPECT_EQ(decoded.error().invalid_text(), c.text);
    }
    EXPECT_EQ(decode_snapshot_header(std::vector<std::uint8_t>{2}).error().invalid_text(),
              "not a snapshot");

    // Every cut of a real datagram fails and none reads past its end.
    Snapshot current;
    // The snapshot has state words, a free flag and a tank, so the cuts fall inside each of these
    // sections and not just in the header.
    current.value_key = 3;
    current.values.emplace(49, 0x1234u);
    current.tanks[3] = TankEntry{{640, -64, 9}, 0xE0080200u, {32, 0, 0}, 1024, 1024, 0, 0, 2, 0};
    current.flags[7] = FlagEntry{0, {1, 2, 3}, {4, 5, 6}};
    const std::uint32_t ids[] = {3};
    const auto encoded = encode_snapshot({1, 0, 5, 0, 0, 3, 10}, current, {}, ids, 760);
    for (std::size_t cut = 0; cut + 1 < encoded.bytes.size(); ++cut) {
        const std::span<const std::uint8_t> part(encoded.bytes.data(), cut);
        EXPECT_FALSE(decode_snapshot(part, Snapshot{}).ok()) << cut;
    }
}

TEST(SnapshotCoding, TankComponentsPickTheShortDeltaUpToItsLimit) {
    // Id (8 bits) and mask (6), then per axis a form bit and 10 or 19 bits
    // of position, or 7 or 13 bits of velocity.
    struct Case {
        const char* what;
        TankEntry entry;
        std::uint64_t bits;
    };
    const TankEntry base{{1000, 1000, 1000}, 0, {100, 100, 100}, 0, 0, 0, 0, 0, 0};
    auto with_position_x = [&](std::int32_t x) {
        TankEntry e = base;
        e.position[0] = x;
        return e;
    };
    auto with_velocity_x = [&](std::int32_t x) {
        TankEntry e = base;
        e.velocity[0] = x;
        return e;
    };
    // Moving x alone still sends all three axes, the others as zero deltas: 8 + 6 + 3 × 11 = 47
    // bits at +511. At 512 x goes out in full, 1 + 19 = 20 bits. The limit is the same on both
    // sides, so −512 takes the long form too, though ten signed bits could hold it.
    const Case cases[] = {
        {"position +511", with_position_x(1511), 8 + 6 + 3 * 11},
        {"position -511", with_position_x(489), 8 + 6 + 3 * 11},
        {"position +512", with_position_x(1512), 8 + 6 + 20 + 2 * 11},
        {"position -512", with_position_x(488), 8 + 6 + 20 + 2 * 11},
        {"velocity +63", with_velocity_x(163), 8 + 6 + 3 * 8},
        {"velocity -63", with_velocity_x(37), 8 + 6 + 3 * 8},
        {"velocity +64", with_velocity_x(164), 8 + 6 + 14 + 2 * 8},
        {"velocity -64", with_velocity_x(36), 8 + 6 + 14 + 2 * 8},
        {"unchanged", base, 8 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(entry_bits(c.entry, base), c.bits);
        EXPECT_EQ(read_entry_back(c.entry, base), c.entry);
    }
    // Deltas are taken in 64 bits: the two ends of the range are far apart.
    TankEntry low = base;
    low.position = {-262143, 262143, 0};
    TankEntry high = base;
    high.position = {262143, -262143, 0};
    // x and y differ by 524286 in opposite directions and go out in full, while z is unchanged and
    // keeps the short form beside them.
    EXPECT_EQ(read_entry_back(high, low), high);
}

TEST(SnapshotCoding, DeathStateTravelsOnlyWithItsFlags) {
    TankEntry base;
    base.flags = kTankDestroyed | kTankDeathChosen;
    base.time_destroyed = 700;
    base.death_sequence = 9;
    TankEntry alive;
    alive.flags = kTankTouching;
    // Mask 6, flags 5: the death fields of the base are not kept.
    EXPECT_EQ(entry_bits(alive, base), 8 + 6 + 5u);
    EXPECT_EQ(read_entry_back(alive, base), alive);
    // In this direction both flags are set, so 10 bits of time and 4 of death sequence follow the
    // 5 flag bits, 33 bits in all.
    EXPECT_EQ(entry_bits(base, alive), 8 + 6 + 5 + 10 + 4u);
    EXPECT_EQ(read_entry_back(base, alive), base);
}

// Reads a datagram's header and returns the reader at the values bit.
platform::BitReader after_header(const std::vector<std::uint8_t>& bytes) {
    platform::BitReader reader(bytes);
    EXPECT_TRUE(reader.read_bits(8).ok());
    // The order is fixed: sequence, baseline, tick and input ack as varints, the input queue in 8
    // bits, then the controlled id and its rounds. A new header field has to be added here as
    // well.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(reader.read_varint().ok());
    }
    EXPECT_TRUE(reader.read_bits(8).ok());
    EXPECT_TRUE(reader.read_varint().ok());
    EXPECT_TRUE(reader.read_varint().ok());
    return reader;
}

TEST(SnapshotCoding, StateWordsAreCodedAsTheirDifferenceFromAMatchingBase) {
    Snapshot baseline;
    baseline.value_key = 5;
    baseline.values = std::vector<std::uint32_t>{7, 0x12345678u, 0};
    Snapshot current = baseline;
    (*current.values)[1] ^= 0x80000000u;

    const auto encoded = encode_snapshot({2, 1, 0, 0, 0, 5, 0}, current, baseline, {}, 760);
    auto reader = after_header(encoded.bytes);
    EXPECT_EQ(*reader.read_bit(), true);
    EXPECT_EQ(*reader.read_varint(), 5u);
    EXPECT_EQ(*reader.read_varint(), 3u);
    // The first word is 7 on both sides, so its difference is 0 and a single clear bit stands for
    // it.
    EXPECT_EQ(*reader.read_bit(), false);
    // Only bit 31 differs: index 31 in 5 bits, then the 32-bit difference.
    EXPECT_EQ(*reader.read_bit(), true);
    // The index of the highest set bit tells how many bits follow, index + 1. Index 31 therefore
    // brings 32 bits.
    EXPECT_EQ(*reader.read_bits(5), 31u);
    EXPECT_EQ(*reader.read_bits(32), 0x80000000u);
    EXPECT_EQ(*reader.read_bit(), false);
    auto decoded = decode_snapshot(encoded.bytes, baseline);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->snapshot.values, current.values);

    // Another key, or another count, codes every word against zero: a zero
    // word is one bit, 7 is 3 in 5 bits and 3 bits.
    for (const auto& other : {Snapshot{6, baseline.values, {}, {}},
                              Snapshot{5, std::vector<std::uint32_t>{7, 0}, {}, {}}}) {
        const auto coded = encode_snapshot({2, 1, 0, 0, 0, 5, 0}, current, other, {}, 760);
        auto r = after_header(coded.bytes);
        EXPECT_EQ(*r.read_bit(), true);
        EXPECT_EQ(*r.read_varint(), 5u);
        EXPECT_EQ(*r.read_varint(), 3u);
        EXPECT_EQ(*r.read_bit(), true);
        // 7 has bit 2 as its highest, so the index is 2 and three bits follow. In the second case
        // the base also starts with 7, yet the word is sent in full because the counts differ, 3
        // against 2.
        EXPECT_EQ(*r.read_bits(5), 2u);
        EXPECT_EQ(*r.read_bits(3), 7u);
        EXPECT_EQ(*r.read_bit(), true);
        EXPECT_EQ(*r.read_bits(5), 31u);
        EXPECT_EQ(*r.read_bits(32), 0x92345678u);
        EXPECT_EQ(*r.read_bit(), false);
        // Nothing in the datagram says which base was used. The decoder has to reach the same
        // choice from the key and the count, or the words come out wrong.
        auto d = decode_snapshot(coded.bytes, other);
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(d->snapshot.values, current.values);
    }
}

TEST(SnapshotCoding, FlagsGoWholeAndLeaversAreListedAsRemoved) {
    Snapshot baseline;
    baseline.tanks[4] = TankEntry{};
    baseline.tanks[9] = TankEntry{};
    baseline.flags[2] = FlagEntry{0, {64, 64, 64}, {1, 1, 1}};
    baseline.flags[6] = FlagEntry{0, {0, 0, 0}, {0, 0, 0}};
    Snapshot current;
    current.tanks[9] = TankEntry{};
    // Flag 2 is picked up by tank 9, flag 6 leaves the world.
    current.flags[2] = FlagEntry{9, {64, 64, 64}, {1, 1, 1}};

    // Tank 9 is offered as a candidate although nothing about it has changed, to show that it
    // costs no entry.
    const std::uint32_t ids[] = {9};
    const auto encoded = encode_snapshot({2, 1, 0, 0, 0, 0, 0}, current, baseline, ids, 760);
    auto reader = after_header(encoded.bytes);
    EXPECT_EQ(*reader.read_bit(), false);
    EXPECT_EQ(*reader.read_varint(), 1u);  // one flag: id and carrier only
    EXPECT_EQ(*reader.read_varint(), 2u);
    EXPECT_EQ(*reader.read_varint(), 9u);
    // Tank 4 and flag 6 share one list, sorted by id. Flag 2 is not in it, because being picked up
    // is a change and not a removal.
    EXPECT_EQ(*reader.read_varint(), 2u);  // removals, ascending
    EXPECT_EQ(*reader.read_varint(), 4u);
    EXPECT_EQ(*reader.read_varint(), 6u);
    EXPECT_EQ(*reader.read_varint(), 0u);  // tank 9 is unchanged

    auto decoded = decode_snapshot(encoded.bytes, baseline);
    ASSERT_TRUE(decoded.ok());
    // Tank 9 is in neither the removals nor the entries, so the decoder takes it over from the
    // baseline.
    EXPECT_EQ(decoded->snapshot.tanks.size(), 1u);
    ASSERT_EQ(decoded->snapshot.flags.size(), 1u);
    // The carried flag comes back without the position and velocity that the server still has for
    // it.
    EXPECT_EQ(decoded->snapshot.flags.at(2), (FlagEntry{9, {}, {}}));
}

TEST(SnapshotCoding, TheBudgetLimitsOnlyTheTankSection) {
    // 300 free flags cost far more than 760 bytes: they all go out, and no
    // tank entry does.
    Snapshot baseline;
    baseline.tanks[1] = TankEntry{{5, 5, 5}, 0, {}, 0, 0, 0, 0, 0, 0};
    Snapshot current;
    current.tanks[1] = TankEntry{{6, 6, 6}, 0, {}, 0, 0, 0, 0, 0, 0};
    current.tanks[2] = TankEntry{{7, 7, 7}, 0, {}, 0, 0, 0, 0, 0, 0};
    for (std::uint32_t id = 100; id < 400; ++id) {
        current.flags[id] = FlagEntry{0, {1, 2, 3}, {4, 5, 6}};
    }
    const std::uint32_t ids[] = {1, 2};
    const auto full = encode_snapshot({1, 1, 0, 0, 0, 0, 0}, current, baseline, ids, 760);
    EXPECT_GT(full.bytes.size(), 760u);
    EXPECT_TRUE(full.written.empty());
    // The client keeps tank 1 as it had it and does not get tank 2 yet.
    EXPECT_EQ(full.sent.tanks, baseline.tanks);
    auto decoded = decode_snapshot(full.bytes, baseline);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->snapshot.tanks, baseline.tanks);
    EXPECT_EQ(decoded->snapshot.flags.size(), 300u);

    // With room for only one entry the first candidate wins; the second,
    // new to the client, waits for the next snapshot.
    // The sections before the tanks take 81 bits, so 11 bytes and 3 for
    // the count: 14. Each entry is id 8, mask 6 and three 11-bit position
    // deltas, 47 bits: one fits in 20 bytes, two need 26.
    current.flags.clear();
    // The 81 bits are 64 of header, 1 for the absent values and 8 each for the flag and removal
    // counts. After the 14 bytes one entry ends at 112 + 47 = 159 of the 160 bits available.
    const std::size_t one_entry = 20;
    const std::uint32_t new_first[] = {2, 1};
    const auto tight =
        encode_snapshot({1, 1, 0, 0, 0, 0, 0}, current, baseline, new_first, one_entry);
    EXPECT_EQ(tight.written, std::vector<std::uint32_t>{2});
    EXPECT_EQ(tight.sent.tanks.at(1), baseline.tanks.at(1));
    EXPECT_EQ(tight.sent.tanks.at(2), current.tanks.at(2));
    const std::uint32_t old_first[] = {1, 2};
    const auto other =
        encode_snapshot({1, 1, 0, 0, 0, 0, 0}, current, baseline, old_first, one_entry);
    EXPECT_EQ(other.written, std::vector<std::uint32_t>{1});
    // Tank 2 is missing altogether and not held in some default state, since the client has no
    // earlier entry to fall back on.
    EXPECT_FALSE(other.sent.tanks.contains(2));
    const auto roomy = encode_snapshot({1, 1, 0, 0, 0, 0, 0}, current, baseline, old_first, 760);
    EXPECT_EQ(roomy.written, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(roomy.sent.tanks, current.tanks);
}

TEST(SnapshotTankPacking, OrientationWordsOfKnownRotations) {
    struct Case {
        const char* what;
        RotationMatrix rotation;
        std::uint32_t idx;
        std::uint32_t word;  // 0 when only idx is checked
    };
    // The top two bits name the largest component, which is left out; the other three take 10 bits
    // each. A component of 0 becomes 511.5, rounded to 512 or 0x200, so the identity is 3 << 30
    // with three fields of 512, which gives 0xE0080200.
    const Case cases[] = {
        {"identity", kIdentityRotation, 3, 0xE0080200u},
        // |z| = |w|: the lower index wins.
        {"90 degrees about z", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, 2, 0},
        {"180 degrees about x", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 0, 0},
        {"180 degrees about y", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1, 0},
        // t = 1 in the first branch: (0.5, 0, 0, 0) normalised.
        {"all zero", {}, 0, 0x20080200u},
        // A matrix that yields no quaternion travels as the identity.
        {"not a number", {{{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 3, 0xE0080200u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t word = pack_orientation(c.rotation);
        EXPECT_EQ(word >> 30, c.idx);
        if (c.word != 0) {
            EXPECT_EQ(word, c.word);
        }
    }
    // 90 degrees about z is (0, 0, 0.7071, 0.7071): the others x, y and w,
    // w as round((0.7071 × 1.4142 + 1) × 511.5) = 1023.
    EXPECT_EQ(pack_orientation(cases[1].rotation),
              (2u << 30) | (512u << 20) | (512u << 10) | 1023u);
    // A turn of the tank's heading changes the word.
    EXPECT_NE(pack_orientation(test::yaw_rotation(30.0f)), 0xE0080200u);
}

TEST(SnapshotTankPacking, QuantisesWithRoundingAndClamps) {
    Tank tank = test_tank();
    // Positions have 64 steps to the unit, so 1/128 is half a step. Halves round away from zero on
    // both sides, giving 1 and −1.
    tank.position = {1.0f, 1.0f / 128.0f, -1.0f / 128.0f};
    // Not a number becomes 0 before it reaches the integer conversion, which would be undefined
    // for it, and 200 is cut to the largest value the field holds.
    tank.velocity = {kNaN, 200.0f, -1.0f / 64.0f};
    tank.turret_yaw = -1.0f;
    tank.gun_pitch = 0.0f;
    tank.damage = 5.0f;  // of 10
    TankEntry e = pack_tank_entry(tank);
    EXPECT_EQ(e.position, (std::array<std::int32_t, 3>{64, 1, -1}));
    EXPECT_EQ(e.velocity, (std::array<std::int32_t, 3>{0, 4095, -1}));
    EXPECT_EQ(e.aim_yaw, 0u);
    EXPECT_EQ(e.aim_pitch, 1024u);  // 1023.5 rounds up
    EXPECT_EQ(e.damage, 128u);      // 127.5 rounds up
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.time_destroyed, 0u);
    EXPECT_EQ(e.orientation, 0xE0080200u);

    tank.position = {kInf, -kInf, 5000.0f};
    // Aim maps −1 to 1 onto 0 to 2047. A yaw of 7 is cut to the top of that range, and a pitch
    // that is not a number counts as 0, the middle.
    tank.turret_yaw = 7.0f;
    tank.gun_pitch = kNaN;
    tank.damage = 50.0f;
    // Time has 32 steps to the second: 1.5 gives 48, and the 100 seconds tried further down would
    // give 3200 and stop at 1023.
    tank.time_dead = 1.5f;
    tank.destroyed = true;
    tank.wheels_down = true;
    tank.all_wheels_down = true;
    tank.brain_ejected = true;
    // Sequence 20 does not fit in four bits and is cut to 15. With the death chosen, the five flag
    // bits are all set, which makes 31.
    tank.death = TankDeath{20, 1.0f};
    e = pack_tank_entry(tank);
    EXPECT_EQ(e.position, (std::array<std::int32_t, 3>{262143, -262143, 262143}));
    EXPECT_EQ(e.aim_yaw, 2047u);
    EXPECT_EQ(e.aim_pitch, 1024u);
    EXPECT_EQ(e.damage, 255u);
    EXPECT_EQ(e.time_destroyed, 48u);
    EXPECT_EQ(e.flags, 31u);
    EXPECT_EQ(e.death_sequence, 15u);
    tank.time_dead = 100.0f;
    EXPECT_EQ(pack_tank_entry(tank).time_destroyed, 1023u);

    // Without a maximum the damage share is 0.
    auto params = test::tank_params_named();
    // A maximum of 0 would make the share a division by zero, so the result has to be settled
    // apart from the rounding and clamping above.
    params->damage_amount = 0.0f;
    tank.params = params;
    EXPECT_EQ(pack_tank_entry(tank).damage, 0u);
}

TEST(SnapshotTankPacking, StateWordsInTheirOrder) {
    // The fields get differing values at chosen places, so a word that moves by one position shows
    // up. The indexes below fix the order that both collecting and restoring rely on.
    Tank tank = test_tank();
    tank.position = {1.0f, 2.0f, 3.0f};
    tank.rotation = {Vec3{0, 1, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}};
    tank.suspension_speed = {0.5f, 0, 0, 0};
    tank.suspension_offset = {0, 0, 0, 0.25f};
    tank.drive_axes = {-1.0f, 1.0f};
    tank.gun_pitch = 0.75f;
    tank.time_dead = 2.0f;
    tank.boost_ticks = -3;
    tank.all_wheels_down = true;
    tank.trigger_armed = true;
    tank.rounds = 12;
    tank.zone = 0;
    tank.last_shot_ms = 0x123456789LL;
    tank.kept_rounds = 4;
    tank.dry_fires = 2;

    TankState w = collect_tank_state(tank);
    // Floats travel as their exact bit pattern, not rounded as in a tank entry, so the receiver
    // can carry on from the same value.
    const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    EXPECT_EQ(w[0], f(1.0f));
    EXPECT_EQ(w[2], f(3.0f));
    EXPECT_EQ(w[13], f(1.0f));   // x axis, y component
    EXPECT_EQ(w[15], f(-1.0f));  // y axis, x component
    EXPECT_EQ(w[20], f(1.0f));
    EXPECT_EQ(w[21], f(0.5f));
    EXPECT_EQ(w[28], f(0.25f));
    EXPECT_EQ(w[29], f(-1.0f));
    EXPECT_EQ(w[32], f(0.75f));
    EXPECT_EQ(w[34], f(2.0f));
    // A negative count is stored in two's complement, so −3 reads as 0xfffffffd.
    EXPECT_EQ(w[35], 0xfffffffdu);
    EXPECT_EQ(w[37], 2u | 8u);  // resting, fresh weapon
    EXPECT_EQ(w[38], 12u);
    // Ids are stored plus one, which keeps 0 free to mean none: object 0 becomes 1.
    EXPECT_EQ(w[41], 1u);  // over object 0
    EXPECT_EQ(w[42], 0u);  // no flag
    // The 64-bit time is split with the low word first: 0x123456789 gives 0x23456789 here and 1 in
    // the next word.
    EXPECT_EQ(w[43], 0x23456789u);
    EXPECT_EQ(w[44], 1u);
    EXPECT_EQ(w[45], 0u);  // no weapon
    EXPECT_EQ(w[46], 0u);
    EXPECT_EQ(w[47], 4u);
    EXPECT_EQ(w[48], 2u);

    // Weapon names hash with their letter case folded; an empty name is the
    // offset basis.
    tank.weapon = test::projectile_named("Shell");
    tank.kept_weapon = test::projectile_named("");
    w = collect_tank_state(tank);
    EXPECT_EQ(w[45], fnv1a_lower("sHELL"));
    EXPECT_EQ(w[46], 0x811c9dc5u);
    EXPECT_EQ(fnv1a_lower("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a_lower("A"), 0xe40c292cu);
}

TEST(SnapshotTankPacking, OrientationWordsUnpackToUnitQuaternions) {
    // The identity word: idx 3 and three fields of 512, each
    // (512 / 1023 × 2 − 1) / √2 ≈ 0.00069, w the rest; normalised.
    const Quaternion identity = unpack_orientation(0xE0080200u);
    // Zero lies at 511.5, between two field values, so the identity does not come back with exact
    // zeros but with this small offset on x, y and z.
    const float small = (512.0f / 1023.0f * 2.0f - 1.0f) / 1.4142135f;
    EXPECT_NEAR(identity.x, small, 1e-7f);
    EXPECT_FLOAT_EQ(identity.x, identity.y);
    EXPECT_FLOAT_EQ(identity.x, identity.z);
    EXPECT_NEAR(identity.w, 1.0f, 1e-6f);
    EXPECT_GT(identity.w, 0.0f);

    // Any rotation survives the trip within the word's resolution, up to the
    // sign of the whole quaternion.
    for (const float yaw : {0.0f, 30.0f, 90.0f, 179.0f, -120.0f}) {
        SCOPED_TRACE(yaw);
        const RotationMatrix rotation = test::yaw_rotation(yaw);
        const Quaternion q = unpack_orientation(pack_orientation(rotation));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
        // The quaternions q and −q describe the same rotation, so the comparison is made on
        // matrices, where the sign drops out.
        const RotationMatrix back = quaternion_to_matrix(q);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // One field step is 2 / 1023 / √2, about 0.0014. Rounding loses up to half of that per
            // component, and the products in the matrix add to it, hence 3e-3.
            EXPECT_NEAR(back[axis].x, rotation[axis].x, 3e-3f);
            EXPECT_NEAR(back[axis].y, rotation[axis].y, 3e-3f);
            EXPECT_NEAR(back[axis].z, rotation[axis].z, 3e-3f);
        }
    }
    // Three fields whose squares pass 1 leave no room for the largest: it
    // is 0, never the root of a negative number.
    const Quaternion full = unpack_orientation((3u << 30) | (1023u << 20) | (1023u << 10) | 1023u);
    // Fields of 1023 each mean 0.7071, and their squares add up to 1.5. With w at 0 the
    // normalising divides by √1.5, which leaves 1 / √3 in x, y and z.
    EXPECT_EQ(full.w, 0.0f);
    EXPECT_NEAR(full.x, 1.0f / std::sqrt(3.0f), 1e-6f);
}

TEST(SnapshotTankPacking, RestoredStateCollectsTheSameWords) {
    Tank tank = test_tank();
    tank.position = {1.0f, -2.5f, 3.25f};
    tank.velocity = {0.1f, 0.2f, -0.3f};
    tank.previous_velocity = {4.0f, 5.0f, 6.0f};
    tank.boost_velocity = {0.0f, 0.5f, 0.0f};
    tank.rotation = test::yaw_rotation(37.0f);
    tank.suspension_speed = {0.5f, -0.25f, 0.125f, 1.0f};
    tank.suspension_offset = {0.1f, 0.2f, 0.3f, 0.4f};
    tank.drive_axes = {-1.0f, 1.0f};
    tank.turret_yaw = -0.5f;
    tank.gun_pitch = 0.75f;
    tank.damage = 3.5f;
    tank.time_dead = 2.0f;
    tank.boost_ticks = 7;
    tank.stuck_ticks = -3;
    tank.wheels_down = true;
    tank.destroyed = true;
    tank.trigger_armed = true;
    tank.rounds = 12;
    tank.volley_left = 2;
    tank.shots_fired = 40;
    // Larger than 32 bits, so both halves have to be restored for the words to agree.
    tank.last_shot_ms = 0x123456789LL;
    tank.kept_rounds = 4;
    tank.dry_fires = 9;
    // This tank has no zone, carried flag or weapon, so the words for them are 0 in the reference.
    const TankState words = collect_tank_state(tank);

    // The ids and weapons are the caller's: they stay as the tank has them.
    Tank other = test_tank();
    other.zone = 5;
    other.carried_flag = 6;
    other.weapon = test::projectile_named("Kept");
    restore_tank_state(other, words);
    EXPECT_EQ(other.zone, std::optional<EntityId>(5));
    EXPECT_EQ(other.carried_flag, std::optional<EntityId>(6));
    ASSERT_TRUE(other.weapon);
    EXPECT_EQ(other.weapon->name, "Kept");
    // The other tank's own ids and weapon would be collected too and differ from the zeros in the
    // reference, so they are cleared before the comparison.
    other.zone.reset();
    other.carried_flag.reset();
    other.weapon.reset();
    // Equal words mean that the collected floats, counters and flag bits were restored exactly,
    // with no tolerance needed.
    EXPECT_EQ(collect_tank_state(other), words);
    EXPECT_FALSE(other.all_wheels_down);
    EXPECT_TRUE(other.destroyed);
}

}  // namespace
}  // namespace kr::game
