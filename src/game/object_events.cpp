/*
 * Turns network events into bits and back. encode_object_event writes an 8-bit kind and then the
 * fields; decode_object_event reads the kind and calls the reader at that place in kEventReaders.
 * Nothing on the wire marks fields or lengths, so each branch of encode_body and its reader must
 * agree on order and widths, and a change to one needs the same change in the other. Weapon and
 * projectile definitions travel as 32-bit hashes and come back as text such as "#0000beef", which
 * name_hash turns into the same number again. Positions, velocities, normals and speeds are
 * rounded to fixed steps, while transforms and thread values keep their exact bits.
 */
#include "game/object_events.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <utility>

#include "game/snapshot.h"
#include "platform/ascii.h"
#include "platform/half_round.h"

namespace kr::game {

namespace {

// Both the size of the reader table and the bound checked in decode_object_event follow from this
// number, so a new kind has to raise it.
constexpr std::uint8_t kLastKind = 17;
constexpr std::uint8_t kFiredNamed = 16;

// The limits are 2^20 - 1 and 2^13 - 1, the largest values of signed fields of 21 and 14 bits. In
// steps of 1/64 a position reaches about ±16384, and in steps of 1/32 a velocity about ±256.
constexpr std::int64_t kPositionLimit = 1'048'575;  // 21 bits
constexpr std::int64_t kVelocityLimit = 8'191;      // 14 bits

// round(value × scale) half away from zero, clamped to ±limit; NaN is 0.
std::int64_t quantise(float value, double scale, std::int64_t limit) {
    // NaN is caught first because std::clamp would let it through, and converting it to an integer
    // is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    const double scaled = platform::round_half_away(static_cast<double>(value) * scale);
    // The clamp works on doubles before the conversion, so an infinite or huge value ends at the
    // limit instead of overflowing the integer. At scale 64, 1.3 becomes 83 and reads back as
    // 1.296875.
    return static_cast<std::int64_t>(
        std::clamp(scaled, static_cast<double>(-limit), static_cast<double>(limit)));
}

void write_id(platform::BitWriter& w, std::uint32_t id) {
    w.write_varint(id);
}

void write_text(platform::BitWriter& w, const std::string& text) {
    w.write_length_prefixed_bytes(std::string_view(text));
}

void write_raw_u32(platform::BitWriter& w, std::uint32_t bits) {
    w.write_bits(bits, 32);
}

void write_position(platform::BitWriter& w, const Vec3& p) {
    for (float c : {p.x, p.y, p.z}) {
        // A negative value goes out as the low 21 bits of its two's complement, which
        // read_signed_bits extends again: -1.5 becomes -96, sent as 0x1FFFA0.
        w.write_bits(static_cast<std::uint64_t>(quantise(c, 64.0, kPositionLimit)), 21);
    }
}

void write_velocity(platform::BitWriter& w, const Vec3& v) {
    for (float c : {v.x, v.y, v.z}) {
        w.write_bits(static_cast<std::uint64_t>(quantise(c, 32.0, kVelocityLimit)), 14);
    }
}

// Each component is held to -1..1 and sent in steps of 1/127, so 1 and -1 come back exactly while
// 0.5 rounds to 64 and reads as about 0.504. The vector is not normalised again on either side.
void write_normal(platform::BitWriter& w, const Vec3& n) {
    for (float c : {n.x, n.y, n.z}) {
        const float clamped = std::isnan(c) ? 0.0f : std::clamp(c, -1.0f, 1.0f);
        w.write_bits(static_cast<std::uint64_t>(quantise(clamped, 127.0, 127)), 8);
    }
}

// Quarter units in an unsigned field: 255 gives 1020, which fits in 10 bits, and a negative speed
// is sent as 0. A speed of 3.3 becomes 13 and reads back as 3.25.
void write_speed(platform::BitWriter& w, float speed) {
    const float clamped = std::isnan(speed) ? 0.0f : std::clamp(speed, 0.0f, 255.0f);
    w.write_bits(static_cast<std::uint64_t>(quantise(clamped, 4.0, 1020)), 10);
}

void write_hit_target(platform::BitWriter& w, const HitTarget& target) {
    w.write_bits(static_cast<std::uint64_t>(target.kind), 2);
    // Nothing has no id on the wire; read_hit_target makes the same test and leaves the id at 0.
    if (target.kind != HitKind::Nothing) {
        write_id(w, target.id);
    }
}

platform::WireResult<std::uint32_t> read_object_id(platform::BitReader& r) {
    KR_TRY(value, r.read_varint());
    // A varint can hold more than 32 bits. Such a value is refused, since cutting it down would
    // turn it into some other object's id.
    if (*value > 0xFFFF'FFFFu) {
        return platform::wire_invalid("id");
    }
    return static_cast<std::uint32_t>(*value);
}

platform::WireResult<std::uint32_t> read_raw_u32(platform::BitReader& r) {
    KR_TRY(value, r.read_bits(32));
    return static_cast<std::uint32_t>(*value);
}

// The original name cannot be recovered from its hash, so the caller gets the '#' form and has to
// match it by hash.
platform::WireResult<std::string> read_name_hash_text(platform::BitReader& r) {
    KR_TRY(hash, read_raw_u32(r));
    return name_hash_text(*hash);
}

// The field's lowest value (-2^(n-1)) is one the writer never makes; it reads
// as the writer's limit, so that what a client decodes writes back the same.
platform::WireResult<Vec3> read_scaled_vec3(platform::BitReader& r, std::uint32_t bits,
                                            float scale) {
    // Every raw value reads as it is, the lowest too, which the writer never
    // makes but another peer may.
    std::array<float, 3> c{};
    for (float& value : c) {
        KR_TRY(raw, r.read_signed_bits(bits));
        value = static_cast<float>(*raw) / scale;
    }
    return Vec3{c[0], c[1], c[2]};
}

platform::WireResult<HitTarget> read_hit_target(platform::BitReader& r) {
    KR_TRY(kind, r.read_bits(2));
    // Two bits can also carry 3, which is refused before the cast to HitKind.
    if (*kind > 2) {
        return platform::wire_invalid("hit kind");
    }
    HitTarget target{static_cast<HitKind>(*kind), 0};
    if (target.kind != HitKind::Nothing) {
        KR_TRY(id, read_object_id(r));
        target.id = *id;
    }
    return target;
}

void encode_body(const NetObjectEvent& event, platform::BitWriter& w) {
    // The branch is chosen at compile time by the event's type. There is no final else, so a type
    // without a branch would compile and send its kind with no fields after it.
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            namespace ev = net_event;
            if constexpr (std::is_same_v<T, ev::TankInfo>) {
                write_id(w, e.tank);
                write_text(w, e.definition);
                write_text(w, e.name);
                // The signed team is sent as its 32 raw bits, so a negative number survives: -1
                // goes out as 0xFFFFFFFF and is cast back by read_tank_info.
                write_raw_u32(w, static_cast<std::uint32_t>(e.team));
            } else if constexpr (std::is_same_v<T, ev::TankRemoved>) {
                write_id(w, e.tank);
            } else if constexpr (std::is_same_v<T, ev::FlagAdded>) {
                write_id(w, e.flag);
                write_text(w, e.definition);
            } else if constexpr (std::is_same_v<T, ev::FlagRemoved>) {
                write_id(w, e.flag);
            } else if constexpr (std::is_same_v<T, ev::MapObjectState>) {
                write_id(w, e.object);
                write_text(w, e.kind);
                write_text(w, e.definition);
                // Raw float bits rather than rounded steps, so the decoded transform equals the
                // sent one under MapObjectState's bitwise comparison.
                for (float f : e.transform) {
                    write_raw_u32(w, std::bit_cast<std::uint32_t>(f));
                }
                w.write_bit(e.active);
                w.write_bits(e.pad_state, 8);
            } else if constexpr (std::is_same_v<T, ev::MapObjectRemoved>) {
                write_id(w, e.object);
            } else if constexpr (std::is_same_v<T, ev::ControlInfo>) {
                write_id(w, e.tank);
                write_text(w, e.weapon);
            } else if constexpr (std::is_same_v<T, ev::ProjectileSpawned>) {
                write_id(w, e.projectile);
                write_raw_u32(w, name_hash(e.definition));
                write_position(w, e.position);
                write_velocity(w, e.velocity);
                write_id(w, e.shooter);
                write_id(w, e.shot_number);
                // One bit says whether a shape name follows, so a projectile without one costs a
                // single bit here.
                w.write_bit(!e.display_shape.empty());
                if (!e.display_shape.empty()) {
                    write_text(w, e.display_shape);
                }
            } else if constexpr (std::is_same_v<T, ev::ProjectileBounced>) {
                write_id(w, e.projectile);
                write_position(w, e.position);
                write_velocity(w, e.velocity);
            } else if constexpr (std::is_same_v<T, ev::ProjectileExploded>) {
                write_id(w, e.projectile);
                write_raw_u32(w, name_hash(e.definition));
                write_position(w, e.position);
                write_normal(w, e.normal);
                write_hit_target(w, e.target);
                write_id(w, e.shooter);
            } else if constexpr (std::is_same_v<T, ev::Fired>) {
                write_id(w, e.tank);
                // This is the same test as in object_event_wire_kind: the hash is present exactly
                // when the kind is kFiredNamed. If the two differed, the reader would lose its
                // place in the stream.
                if (!e.weapon.empty()) {
                    write_raw_u32(w, name_hash(e.weapon));
                }
            } else if constexpr (std::is_same_v<T, ev::DryFired>) {
                write_id(w, e.tank);
            } else if constexpr (std::is_same_v<T, ev::Collided>) {
                write_id(w, e.tank);
                write_hit_target(w, e.target);
                write_speed(w, e.speed);
            } else if constexpr (std::is_same_v<T, ev::PowerUpSwitched>) {
                write_id(w, e.object);
                w.write_bit(e.active);
            } else if constexpr (std::is_same_v<T, ev::PadUsed>) {
                write_id(w, e.pad);
                write_id(w, e.tank);
            } else if constexpr (std::is_same_v<T, ev::VolcanoErupted>) {
                write_id(w, e.volcano);
                write_id(w, e.rocks);
            } else if constexpr (std::is_same_v<T, ev::UserThreadPlayed>) {
                write_id(w, e.object);
                // A thread above 255 is capped rather than wrapped, so 300 arrives as 255 and not
                // as 44.
                w.write_bits(std::min<std::uint32_t>(e.thread, 255), 8);
                write_raw_u32(w, std::bit_cast<std::uint32_t>(e.value));
            }
        },
        event);
}

// One reader per wire kind, each the mirror of its branch of encode_body.
namespace ev = net_event;
using EventResult = platform::WireResult<NetObjectEvent>;

platform::WireResult<Vec3> read_position(platform::BitReader& r) {
    return read_scaled_vec3(r, 21, 64.0f);
}

platform::WireResult<Vec3> read_velocity(platform::BitReader& r) {
    return read_scaled_vec3(r, 14, 32.0f);
}

platform::WireResult<Vec3> read_normal(platform::BitReader& r) {
    return read_scaled_vec3(r, 8, 127.0f);
}

// The events that are an object id alone, two ids, or an id and a text, in
// their fields' order.
template <typename Event>
EventResult read_id_event(platform::BitReader& r) {
    KR_TRY(id, read_object_id(r));
    return NetObjectEvent{Event{*id}};
}

// The values fill the event by position. Both are plain 32-bit numbers, so swapping two members of
// such a struct would still compile and silently exchange them.
template <typename Event>
EventResult read_two_id_event(platform::BitReader& r) {
    KR_TRY(first, read_object_id(r));
    KR_TRY(second, read_object_id(r));
    return NetObjectEvent{Event{*first, *second}};
}

template <typename Event>
EventResult read_id_text_event(platform::BitReader& r) {
    KR_TRY(id, read_object_id(r));
    KR_TRY(text, r.read_length_prefixed_bytes());
    return NetObjectEvent{Event{*id, std::move(*text)}};
}

EventResult read_tank_info(platform::BitReader& r) {
    ev::TankInfo e;
    KR_TRY(tank, read_object_id(r));
    KR_TRY(definition, r.read_length_prefixed_bytes());
    KR_TRY(name, r.read_length_prefixed_bytes());
    KR_TRY(team, read_raw_u32(r));
    e.tank = *tank;
    e.definition = std::move(*definition);
    e.name = std::move(*name);
    e.team = static_cast<std::int32_t>(*team);
    return NetObjectEvent{std::move(e)};
}

EventResult read_map_object_state(platform::BitReader& r) {
    ev::MapObjectState e;
    KR_TRY(object, read_object_id(r));
    KR_TRY(object_kind, r.read_length_prefixed_bytes());
    KR_TRY(definition, r.read_length_prefixed_bytes());
    e.object = *object;
    e.kind = std::move(*object_kind);
    e.definition = std::move(*definition);
    // The loop takes its count from the transform's own size, as the writer's does, so the two
    // stay in step.
    for (float& f : e.transform) {
        KR_TRY(bits, read_raw_u32(r));
        f = std::bit_cast<float>(*bits);
    }
    KR_TRY(active, r.read_bit());
    KR_TRY(pad, r.read_bits(8));
    e.active = *active;
    e.pad_state = static_cast<std::uint8_t>(*pad);
    return NetObjectEvent{std::move(e)};
}

EventResult read_projectile_spawned(platform::BitReader& r) {
    ev::ProjectileSpawned e;
    KR_TRY(projectile, read_object_id(r));
    KR_TRY(definition, read_name_hash_text(r));
    KR_TRY(position, read_position(r));
    KR_TRY(velocity, read_velocity(r));
    KR_TRY(shooter, read_object_id(r));
    KR_TRY(shot, read_object_id(r));
    // When the bit is clear, display_shape stays empty, which is the very case in which the writer
    // left it out.
    KR_TRY(has_shape, r.read_bit());
    if (*has_shape) {
        KR_TRY(shape, r.read_length_prefixed_bytes());
        e.display_shape = std::move(*shape);
    }
    e.projectile = *projectile;
    e.definition = std::move(*definition);
    e.position = *position;
    e.velocity = *velocity;
    e.shooter = *shooter;
    e.shot_number = *shot;
    return NetObjectEvent{std::move(e)};
}

EventResult read_projectile_bounced(platform::BitReader& r) {
    KR_TRY(projectile, read_object_id(r));
    KR_TRY(position, read_position(r));
    KR_TRY(velocity, read_velocity(r));
    return NetObjectEvent{ev::ProjectileBounced{*projectile, *position, *velocity}};
}

EventResult read_projectile_exploded(platform::BitReader& r) {
    ev::ProjectileExploded e;
    KR_TRY(projectile, read_object_id(r));
    KR_TRY(definition, read_name_hash_text(r));
    KR_TRY(position, read_position(r));
    KR_TRY(normal, read_normal(r));
    KR_TRY(target, read_hit_target(r));
    KR_TRY(shooter, read_object_id(r));
    e.projectile = *projectile;
    e.definition = std::move(*definition);
    e.position = *position;
    e.normal = *normal;
    e.target = *target;
    e.shooter = *shooter;
    return NetObjectEvent{std::move(e)};
}

// Fired with the tank's own weapon: no weapon travels.
EventResult read_fired(platform::BitReader& r) {
    KR_TRY(tank, read_object_id(r));
    // The empty weapon makes a decoded event encode as kind 10 again.
    return NetObjectEvent{ev::Fired{*tank, {}}};
}

EventResult read_collided(platform::BitReader& r) {
    KR_TRY(tank, read_object_id(r));
    KR_TRY(target, read_hit_target(r));
    // The writer stops at 255 m/s; the quarters above it read as they are.
    KR_TRY(speed, r.read_bits(10));
    return NetObjectEvent{ev::Collided{*tank, *target, static_cast<float>(*speed) * 0.25f}};
}

EventResult read_power_up_switched(platform::BitReader& r) {
    KR_TRY(object, read_object_id(r));
    KR_TRY(active, r.read_bit());
    return NetObjectEvent{ev::PowerUpSwitched{*object, *active}};
}

// Fired with a named weapon, which travels as its name hash.
EventResult read_fired_named(platform::BitReader& r) {
    KR_TRY(tank, read_object_id(r));
    KR_TRY(weapon, read_name_hash_text(r));
    // The weapon text starts with '#' and so is never empty: encoding the event again gives kind
    // 16, and name_hash reads the same number back out of the text.
    return NetObjectEvent{ev::Fired{*tank, std::move(*weapon)}};
}

EventResult read_user_thread_played(platform::BitReader& r) {
    KR_TRY(object, read_object_id(r));
    KR_TRY(thread, r.read_bits(8));
    KR_TRY(bits, read_raw_u32(r));
    // The value's bits are restored as they were sent, including a NaN or a negative zero.
    return NetObjectEvent{ev::UserThreadPlayed{*object, static_cast<std::uint32_t>(*thread),
                                               std::bit_cast<float>(*bits)}};
}

// The reader of each wire kind, at its kind number: 0..15 are the event
// variant's alternatives in order, then the two kinds added after them.
using EventReader = EventResult (*)(platform::BitReader&);
// The position in this array is the number on the wire, so entries may be added at the end but not
// reordered without breaking peers that use the old numbers.
constexpr std::array<EventReader, kLastKind + 1> kEventReaders = {
    read_tank_info,                         // 0
    read_id_event<ev::TankRemoved>,         // 1
    read_id_text_event<ev::FlagAdded>,      // 2
    read_id_event<ev::FlagRemoved>,         // 3
    read_map_object_state,                  // 4
    read_id_event<ev::MapObjectRemoved>,    // 5
    read_id_text_event<ev::ControlInfo>,    // 6
    read_projectile_spawned,                // 7
    read_projectile_bounced,                // 8
    read_projectile_exploded,               // 9
    read_fired,                             // 10
    read_id_event<ev::DryFired>,            // 11
    read_collided,                          // 12
    read_power_up_switched,                 // 13
    read_two_id_event<ev::PadUsed>,         // 14
    read_two_id_event<ev::VolcanoErupted>,  // 15
    read_fired_named,                       // 16 kFiredNamed
    read_user_thread_played,                // 17 kLastKind
};
// With too few initialisers the remaining entries would be null, so testing the last one finds a
// missing reader. It does not notice two that are swapped.
static_assert(kEventReaders.back() != nullptr, "a reader for every wire kind");

}  // namespace

// Reads '#', an optional '+' and hex digits of either case as a number: "#1F" and "#+1f" both give
// 31. A lone "#" or "#+", or any other character, gives nothing, and name_hash then treats the
// text as an ordinary name.
std::optional<std::uint32_t> hash_sign_value(std::string_view text) {
    if (text.empty() || text.front() != '#') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
        // Testing after each digit keeps value below 2^36 at its largest, so the 64-bit number
        // cannot wrap however long the text is. Leading zeros do no harm: "#0000000001" is 1.
        if (value > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

namespace net_event {

// The transform is compared by bits, not as floats: a NaN equals the same NaN, so an unchanged
// state does not look changed, while 0.0 and -0.0 count as different.
bool MapObjectState::operator==(const MapObjectState& other) const {
    return object == other.object && kind == other.kind && definition == other.definition &&
           std::bit_cast<std::array<std::uint32_t, 12>>(transform) ==
               std::bit_cast<std::array<std::uint32_t, 12>>(other.transform) &&
           active == other.active && pad_state == other.pad_state;
}

}  // namespace net_event

std::uint8_t object_event_wire_kind(const NetObjectEvent& event) {
    if (const auto* fired = std::get_if<net_event::Fired>(&event)) {
        // One event type has two wire kinds, chosen by whether a weapon is named.
        return fired->weapon.empty() ? 10 : kFiredNamed;
    }
    // Caught before index() is used, because 16 belongs to the named shot and this event's number
    // is 17.
    if (std::holds_alternative<net_event::UserThreadPlayed>(event)) {
        return kLastKind;
    }
    // The remaining kinds are the variant's own indices, so inserting an alternative among them
    // would renumber those behind it.
    return static_cast<std::uint8_t>(event.index());
}

std::uint32_t name_hash(std::string_view name) {
    // Text that is already a hash passes through as its number, which lets decoded names be
    // encoded again unchanged. The price is that a real name such as "#beef" counts as 0xBEEF and
    // is not hashed.
    if (const auto value = hash_sign_value(name)) {
        return *value;
    }
    return fnv1a_lower(name);
}

std::string name_hash_text(std::uint32_t hash) {
    // Exactly enough for '#', eight digits and the closing zero. The digits are padded, so 0xBEEF
    // becomes "#0000beef".
    char text[10];
    std::snprintf(text, sizeof text, "#%08x", hash);
    return text;
}

void encode_object_event(const NetObjectEvent& event, platform::BitWriter& writer) {
    writer.write_bits(object_event_wire_kind(event), 8);
    encode_body(event, writer);
}

platform::WireResult<NetObjectEvent> decode_object_event(platform::BitReader& reader) {
    KR_TRY(kind, reader.read_bits(8));
    // Eight bits can carry up to 255, so kinds from 18 on are refused before they could index past
    // the table. As no length is sent, the fields of an unknown event cannot be skipped.
    if (*kind > kLastKind) {
        return Err<platform::WireError>{
            {platform::WireError::UnknownKind{static_cast<std::uint8_t>(*kind)}}};
    }
    return kEventReaders[*kind](reader);
}

}  // namespace kr::game
