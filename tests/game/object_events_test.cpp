/*
 * Checks the wire form of object events bit by bit: what the encoder writes, what the decoder
 * returns for it, and which error a broken message gives. The write and read helpers wrap
 * encode_object_event and decode_object_event around a fresh bit writer or reader, so no state
 * passes from one test to the next. One table of sent and received events serves both the round
 * trip and the truncation test. Where the encoder cannot produce the input, the tests lay the
 * fields out by hand with BitWriter, and those calls must follow the decoder's field order and
 * widths exactly.
 */
#include "game/object_events.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bits.h"
#include "platform/fnv1a.h"

namespace kr::game {
namespace {

namespace ev = net_event;

struct Written {
    std::vector<std::uint8_t> bytes;
    // The exact length of the event before it is filled up to whole bytes: an event of 170 bits
    // takes 22 bytes, so a size check on bytes alone would miss a change of a few bits.
    std::uint64_t bits = 0;
};

Written write(const NetObjectEvent& event) {
    platform::BitWriter writer;
    encode_object_event(event, writer);
    Written out;
    // Read before finish_bits closes the buffer, so that it counts the event's own bits.
    out.bits = writer.bit_count();
    out.bytes = writer.finish_bits();
    return out;
}

// Decodes one event from the start of the bytes. Nothing here checks that the reader reached the
// end, so a test that cares about length has to do so itself, as the truncation test does.
platform::WireResult<NetObjectEvent> read(const std::vector<std::uint8_t>& bytes) {
    platform::BitReader reader(bytes);
    return decode_object_event(reader);
}

// FNV-1a over the bytes as given (the cases use no upper-case letters).
std::uint32_t reference_fnv1a(std::string_view text) {
    platform::Fnv1a32 hash;
    hash.feed(text);
    return hash.value;
}

// What a weapon name looks like after the trip: only its 32-bit hash is sent, so the decoder can
// give back no more than '#' and eight hex digits.
std::string hashed(std::string_view name) {
    return name_hash_text(name_hash(name));
}

// Each variant with values the wire carries exactly, and what comes back
// where the wire rounds or replaces.
struct RoundTrip {
    const char* what;
    // Written out as a number in each row and not taken from the encoder, so that renumbering a
    // kind fails the test instead of passing unnoticed.
    std::uint8_t kind;
    NetObjectEvent sent;
    NetObjectEvent received;
};

// Builds the table afresh for each caller. The rows cover rounding as well as replacement: the
// weapon goes out as "Rocket" and is expected as the hash of "rocket", which holds only because
// hashing ignores case, and a thread number of 300 comes back as 255, the most its field carries.
std::vector<RoundTrip> round_trips() {
    // The transform travels as raw floats, unlike positions and velocities; 1e-30 would turn into
    // 0 if it were ever put through a fixed-point scale.
    const std::array<float, 12> transform = {1.5f, 0, 0,     0,     -2.0f, 0,
                                             0,    0, 3.25f, 10.0f, -7.0f, 1e-30f};
    return {
        {"TankInfo", 0, ev::TankInfo{7, "Heavy Tank", "Zoë", -3},
         ev::TankInfo{7, "Heavy Tank", "Zoë", -3}},
        {"TankRemoved", 1, ev::TankRemoved{0xFFFF'FFFFu}, ev::TankRemoved{0xFFFF'FFFFu}},
        {"FlagAdded", 2, ev::FlagAdded{3, "BlueFlag"}, ev::FlagAdded{3, "BlueFlag"}},
        {"FlagRemoved", 3, ev::FlagRemoved{3}, ev::FlagRemoved{3}},
        {"MapObjectState", 4, ev::MapObjectState{9, "Boost", "PadA", transform, true, 2},
         ev::MapObjectState{9, "Boost", "PadA", transform, true, 2}},
        {"MapObjectRemoved", 5, ev::MapObjectRemoved{9}, ev::MapObjectRemoved{9}},
        {"ControlInfo", 6, ev::ControlInfo{7, "Rocket"}, ev::ControlInfo{7, "Rocket"}},
        // 1.01 × 64 = 64.64 → 65; 2.02 × 32 = 64.64 → 65; the damage scale
        // does not travel.
        {"ProjectileSpawned", 7,
         ev::ProjectileSpawned{
             40, "Rocket", {1.01f, -2.5f, 0}, {2.02f, 0, -1}, 12, 5, "brain", 0.0f},
         ev::ProjectileSpawned{40,
                               hashed("rocket"),
                               {65.0f / 64, -2.5f, 0},
                               {65.0f / 32, 0, -1},
                               12,
                               5,
                               "brain",
                               1.0f}},
        {"ProjectileBounced", 8, ev::ProjectileBounced{41, {100, 200, -3}, {-5, 6, 7.5f}},
         ev::ProjectileBounced{41, {100, 200, -3}, {-5, 6, 7.5f}}},
        // 0.5 × 127 = 63.5 → 64 (half away from zero).
        {"ProjectileExploded", 9,
         ev::ProjectileExploded{42, "Shell", {1, 2, 3}, {0.5f, -1, 0}, {HitKind::Tank, 8}, 12},
         ev::ProjectileExploded{
             42, hashed("SHELL"), {1, 2, 3}, {64.0f / 127, -1, 0}, {HitKind::Tank, 8}, 12}},
        {"Fired without weapon", 10, ev::Fired{12, ""}, ev::Fired{12, ""}},
        {"DryFired", 11, ev::DryFired{12}, ev::DryFired{12}},
        // 3.1 × 4 = 12.4 → 12 quarters.
        {"Collided", 12, ev::Collided{12, {HitKind::Static, 70000}, 3.1f},
         ev::Collided{12, {HitKind::Static, 70000}, 3.0f}},
        {"PowerUpSwitched", 13, ev::PowerUpSwitched{5, true}, ev::PowerUpSwitched{5, true}},
        {"PadUsed", 14, ev::PadUsed{6, 12}, ev::PadUsed{6, 12}},
        {"VolcanoErupted", 15, ev::VolcanoErupted{4, 300}, ev::VolcanoErupted{4, 300}},
        {"Fired with weapon", 16, ev::Fired{12, "Rocket"}, ev::Fired{12, hashed("Rocket")}},
        {"UserThreadPlayed", 17, ev::UserThreadPlayed{4, 300, -0.75f},
         ev::UserThreadPlayed{4, 255, -0.75f}},
    };
}

// The last check in the loop matters when an event is passed on: decoding must settle after one
// trip. A coordinate of 1.01 becomes 65/64, which scales to 65 again, and a weapon read as '#'
// plus digits must hash to those same digits rather than be hashed as a new name.
TEST(ObjectEvents, EveryKindRoundTripsWithItsWireRounding) {
    for (const RoundTrip& c : round_trips()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(object_event_wire_kind(c.sent), c.kind);
        const Written w = write(c.sent);
        ASSERT_FALSE(w.bytes.empty());
        EXPECT_EQ(w.bytes[0], c.kind);
        const auto back = read(w.bytes);
        ASSERT_TRUE(back.ok()) << platform::describe(back.error());
        EXPECT_EQ(*back, c.received);
        // A decoded event writes the same bits again.
        EXPECT_EQ(write(*back).bytes, w.bytes);
    }
}

TEST(ObjectEvents, EveryShortenedEventFailsWithEndOfData) {
    for (const RoundTrip& c : round_trips()) {
        SCOPED_TRACE(c.what);
        const Written w = write(c.sent);
        // Stops one short of the full size. The last byte holds at least one bit of the event, so
        // losing even that byte must fail, and so must the empty input at n = 0, where the kind
        // itself is absent.
        for (std::size_t n = 0; n < w.bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(w.bytes.begin(), w.bytes.begin() + n);
            const auto back = read(cut);
            ASSERT_FALSE(back.ok()) << n;
            EXPECT_TRUE(back.error().is_truncated()) << n;
        }
    }
}

// Limits have to be applied before the scaled float becomes an integer, since converting an
// out-of-range float or a NaN is undefined in C++. NaN needs its own rule because it compares
// false with both limits.
TEST(ObjectEvents, NumbersAreClampedAndNaNGoesAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto spawned =
        read(write(ev::ProjectileSpawned{1, "", {20000, -20000, nan}, {-300, inf, nan}, 0, 0, ""})
                 .bytes);
    ASSERT_TRUE(spawned.ok());
    const auto& s = std::get<ev::ProjectileSpawned>(*spawned);
    // 20,000 m is 1,280,000 sixty-fourths, written as 1,048,575.
    EXPECT_EQ(s.position, (Vec3{16383.984375f, -16383.984375f, 0}));
    // −300 is −9,600 thirty-seconds, written as −8,191.
    EXPECT_EQ(s.velocity, (Vec3{-255.96875f, 255.96875f, 0}));

    const auto exploded = read(write(ev::ProjectileExploded{1, "", {}, {2, -7, nan}, {}, 0}).bytes);
    ASSERT_TRUE(exploded.ok());
    EXPECT_EQ(std::get<ev::ProjectileExploded>(*exploded).normal, (Vec3{1, -1, 0}));

    struct Speed {
        float sent;
        float received;
    };
    // Speed is an unsigned count of quarters. 1000 stops at 255, that is 1,020 quarters, a little
    // below the 1,023 the ten bits could hold. 0.125 is half a quarter and rounds up to one,
    // giving 0.25, while 0.1 is 0.4 of a quarter and drops to 0.
    const Speed speeds[] = {{-4, 0}, {nan, 0}, {1000, 255}, {0.125f, 0.25f}, {0.1f, 0}};
    for (const Speed& c : speeds) {
        SCOPED_TRACE(c.sent);
        const auto back = read(write(ev::Collided{1, {}, c.sent}).bytes);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(std::get<ev::Collided>(*back).speed, c.received);
    }
}

TEST(ObjectEvents, FieldEndsTheWriterNeverMakesReadAsTheyAre) {
    // A normal of -128 and a speed of 1,023 quarters, which another peer may
    // send: each raw value divided by its scale, as every other value is.
    platform::BitWriter exploded;
    // Field order: kind, id, weapon hash, three position values of 21 bits, three normal bytes,
    // two bits of hit kind and the shooter. A hit kind of 0 has no id after it, so the shooter
    // follows at once.
    exploded.write_bits(9, 8);
    exploded.write_varint(1);
    exploded.write_bits(0, 32);
    exploded.write_bits(0, 63);
    for (int i = 0; i < 3; ++i) {
        exploded.write_bits(0x80, 8);
    }
    exploded.write_bits(0, 2);
    exploded.write_varint(0);
    const auto normal = read(exploded.finish_bits());
    ASSERT_TRUE(normal.ok());
    // About -1.0079, so a decoded normal can lie slightly outside -1 to 1. The encoder stops at
    // -127, which is why this value has to be written by hand.
    const float lowest = -128.0f / 127.0f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(lowest), 0xBF810204u);
    EXPECT_EQ(std::get<ev::ProjectileExploded>(*normal).normal, (Vec3{lowest, lowest, lowest}));

    platform::BitWriter collided;
    collided.write_bits(12, 8);
    collided.write_varint(1);
    collided.write_bits(0, 2);
    collided.write_bits(1023, 10);
    const auto speed = read(collided.finish_bits());
    ASSERT_TRUE(speed.ok());
    EXPECT_EQ(std::get<ev::Collided>(*speed).speed, 255.75f);

    platform::BitWriter bounced;
    bounced.write_bits(8, 8);
    bounced.write_varint(1);
    // Only the sign bit of the 21-bit x is set, which reads as -1,048,576 / 64 = -16,384. The 42
    // zero bits after it are y and z; the velocity below does the same with 14 bits and a scale of
    // 32.
    bounced.write_bits(std::uint64_t{1} << 20, 21);  // -2^20
    bounced.write_bits(0, 42);
    bounced.write_bits(std::uint64_t{1} << 13, 14);  // -2^13
    bounced.write_bits(0, 28);
    const auto far = read(bounced.finish_bits());
    ASSERT_TRUE(far.ok());
    const auto& b = std::get<ev::ProjectileBounced>(*far);
    EXPECT_EQ(b.position.x, -16384.0f);
    EXPECT_EQ(b.velocity.x, -256.0f);
}

TEST(ObjectEvents, RawBitFieldsTravelUnchanged) {
    // A NaN with a payload and a negative team are kept bit for bit.
    const float odd = std::bit_cast<float>(0x7FC0'1234u);
    ev::MapObjectState state{1, "PowerUp", "Health", {}, false, 255};
    // The last of the twelve floats, so an element dropped or shifted on the way would show up
    // here too.
    state.transform[11] = odd;
    const auto back = read(write(state).bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<ev::MapObjectState>(*back).transform[11]),
              0x7FC0'1234u);
    const auto thread = read(write(ev::UserThreadPlayed{1, 2, odd}).bytes);
    ASSERT_TRUE(thread.ok());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<ev::UserThreadPlayed>(*thread).value),
              0x7FC0'1234u);
    // The lowest 32-bit integer has no positive counterpart, so an encoding that went through the
    // magnitude would lose it.
    const auto team =
        read(write(ev::TankInfo{1, "", "", std::numeric_limits<std::int32_t>::min()}).bytes);
    ASSERT_TRUE(team.ok());
    EXPECT_EQ(std::get<ev::TankInfo>(*team).team, std::numeric_limits<std::int32_t>::min());
}

TEST(ObjectEvents, AnEmptyDisplayShapeIsOneZeroBit) {
    // kind 8, id 8, hash 32, position 63, velocity 42, shooter 8, shot 8, bit 1.
    EXPECT_EQ(write(ev::ProjectileSpawned{1, "Rocket", {}, {}, 2, 3, ""}).bits, 170u);
    // The same with the shape "ab": one length byte and two bytes more.
    EXPECT_EQ(write(ev::ProjectileSpawned{1, "Rocket", {}, {}, 2, 3, "ab"}).bits, 170u + 24u);
}

// A text of '#' and hex digits stands for the hash itself, so hashing a name that was already
// decoded from the wire gives the same number back. name_hash_text pads to eight digits, as 0x1a2b
// shows.
TEST(ObjectEvents, NameHashes) {
    EXPECT_EQ(name_hash(""), 0x811c9dc5u);
    EXPECT_EQ(name_hash("a"), 0xe40c292cu);
    EXPECT_EQ(name_hash("foobar"), 0xbf9cf968u);
    EXPECT_EQ(name_hash("FooBar"), name_hash("foobar"));
    EXPECT_EQ(name_hash_text(0x1a2b), "#00001a2b");
    EXPECT_EQ(name_hash(name_hash_text(0xdeadbeef)), 0xdeadbeefu);

    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;  // none: hashed as a name
    };
    // One plus sign, capitals and leading zeros are accepted as long as the value fits 32 bits.
    // Everything else, including a minus sign or a ninth significant digit as in "#100000000", is
    // hashed as an ordinary name, '#' included.
    const Case kCases[] = {
        {"#1A2b", 0x1a2b},
        {"#+ff", 0xff},
        {"#00000000ffffffff", 0xffffffff},
        {"#", std::nullopt},
        {"#+", std::nullopt},
        {"#-", std::nullopt},
        {"#-12", std::nullopt},
        {"#++1", std::nullopt},
        {"#xyz", std::nullopt},
        {"#12g", std::nullopt},
        {"#100000000", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // value_or computes the reference hash even for rows that have a value and then discards
        // it, so the capital in "#1A2b" does no harm. A row without a value must stay in lower
        // case, because the reference does not fold case.
        EXPECT_EQ(name_hash(c.text), c.value.value_or(reference_fnv1a(c.text)));
    }
}

TEST(ObjectEvents, MalformedEventsFailWithTheirError) {
    const auto bad_kind = [](std::uint8_t kind) {
        return platform::WireError{platform::WireError::UnknownKind{kind}};
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        platform::WireError error;
    };
    platform::BitWriter big_id;
    big_id.write_bits(1, 8);
    // A valid varint, but one more than the largest 32-bit id, so the failure must come from the
    // id's range and not from the varint.
    big_id.write_varint(std::uint64_t{1} << 32);
    platform::BitWriter hit_kind;
    hit_kind.write_bits(12, 8);
    hit_kind.write_varint(5);
    // Two bits can hold 3, yet no hit kind has that number. The message ends here, so the kind
    // must be rejected before an id is read, or the error would be a truncation.
    hit_kind.write_bits(3, 2);
    platform::BitWriter long_text;
    long_text.write_bits(2, 8);
    long_text.write_varint(1);
    // Announces four bytes where three follow.
    long_text.write_varint(4);
    long_text.write_bytes(std::string_view("abc"));
    platform::BitWriter overflow;
    overflow.write_bits(6, 8);
    overflow.write_varint(1);
    // Nine bytes with their continuation bit set supply 63 bits of the length. The tenth may add
    // only bit 63, so its value of 2 would need a 65th bit.
    for (int i = 0; i < 9; ++i) {
        overflow.write_bits(0xFF, 8);
    }
    overflow.write_bits(0x02, 8);
    const Case kCases[] = {
        {"kind 18", {18}, bad_kind(18)},
        {"kind 255", {255, 0, 0, 0}, bad_kind(255)},
        {"empty", {}, platform::WireError{platform::WireError::Truncated{}}},
        {"id of 2^32", big_id.finish_bits(),
         platform::WireError{platform::WireError::Invalid{"id"}}},
        {"hit kind 3", hit_kind.finish_bits(),
         platform::WireError{platform::WireError::Invalid{"hit kind"}}},
        {"text past the end", long_text.finish_bits(),
         platform::WireError{platform::WireError::Truncated{}}},
        {"text length overflow", overflow.finish_bits(),
         platform::WireError{platform::WireError::Invalid{"varint overflow"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto back = read(c.bytes);
        ASSERT_FALSE(back.ok());
        EXPECT_EQ(back.error(), c.error) << platform::describe(back.error());
    }
}

// Bad text does not reject the event: the byte 0xFF, which never occurs in UTF-8, becomes U+FFFD
// and its neighbours stay. The text grows from three bytes to five, so the length on the wire is
// no bound for the decoded string.
TEST(ObjectEvents, InvalidUtf8InATextIsReplaced) {
    platform::BitWriter w;
    w.write_bits(6, 8);
    w.write_varint(3);
    w.write_varint(3);
    const std::uint8_t bytes[] = {'a', 0xFF, 'b'};
    w.write_bytes(std::span<const std::uint8_t>(bytes));
    const auto back = read(w.finish_bits());
    ASSERT_TRUE(back.ok());
    // The expected literal is split in two because a hex escape takes in every hex digit that
    // follows, and 'b' is one; joined, it would read as \xBDb.
    EXPECT_EQ(std::get<ev::ControlInfo>(*back), (ev::ControlInfo{3,
                                                                 "a\xEF\xBF\xBD"
                                                                 "b"}));
}

}  // namespace
}  // namespace kr::game
