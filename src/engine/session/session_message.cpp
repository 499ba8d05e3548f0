/*
 * Turns a SessionMessage into bytes and back. Encoding writes a kind byte taken from kKinds by the
 * variant's index, then the fields of the held alternative in a fixed order; decoding reads the
 * kind byte first and picks the matching case, which reads the same fields in the same order.
 * Nothing in the stream names or delimits a field, so the two sides have to change together. Game
 * bodies also go through a text table that the caller owns and passes in. Object events have a
 * second encoder that skips the variant but shares the body writer.
 */
#include "engine/session/session_message.h"

#include <type_traits>
#include <utility>

#include "gameplay/message_coding.h"

namespace kr::engine {

namespace {

// Indexed by the variant's index, so the order here must follow the alternatives of
// SessionMessage, and the values must match the cases of decode_body. The two numberings part
// after LoadReset: Sound has index 7 but kind 8, and GameMods has index 11 but kind 12.
constexpr std::uint8_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};

// The index of alternative T in SessionMessage.
template <typename T, std::size_t I = 0>
constexpr std::size_t variant_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, SessionMessage>, T>) {
        return I;
    } else {
        return variant_index<T, I + 1>();
    }
}

// Numbers that are often small go out as varints, so a small value takes fewer bits than a fixed
// 32. Whatever is written with this has to be read with read_u32.
void write_u32(platform::BitWriter& w, std::uint32_t value) {
    w.write_varint(value);
}

// KR_TRY returns the reader's error from the enclosing function, or else leaves the result in the
// named variable, to be read through *. The decoders below rely on it to stop at the first failed
// read.
platform::WireResult<std::uint32_t> read_u32(platform::BitReader& r) {
    KR_TRY(value, r.read_varint());
    return static_cast<std::uint32_t>(*value);
}

// The counterpart of write_bits(value, 64), used for digests and fingerprints. These are not
// varints, so read_u32 or read_varint would misread them and every field after them.
platform::WireResult<std::uint64_t> read_u64(platform::BitReader& r) {
    return r.read_bits(64);
}

// Shared by encode_body and encode_object_event_message, which keeps the bytes of the two paths
// identical after the kind byte.
void encode_object_event_body(platform::BitWriter& w, std::uint32_t step,
                              const game::NetObjectEvent& event) {
    write_u32(w, step);
    game::encode_object_event(event, w);
}

void encode_body(platform::BitWriter& w, net::TextTable& table, const SessionMessage& message) {
    // The branches are if constexpr because each one names fields that only its own type has; with
    // a plain if, the lambda would not compile for the other types. There is no final else, so a
    // type without a branch compiles and sends its kind byte alone.
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, session::Command>) {
                gameplay::encode_client_command(w, m.command);
            } else if constexpr (std::is_same_v<T, session::Game>) {
                gameplay::encode_server_message(w, table, m.message);
            } else if constexpr (std::is_same_v<T, session::LoadData>) {
                w.write_length_prefixed_bytes(m.phase);
                // The count goes before the entries because decoding has no other way to know
                // where the list ends and the digest begins. Two files are sent as the phase, 2,
                // both names, the 64-bit digest and the definition count.
                w.write_varint(m.used_files.size());
                for (const auto& file : m.used_files) {
                    w.write_length_prefixed_bytes(file);
                }
                w.write_bits(m.definition_digest, 64);
                write_u32(w, m.definition_count);
            } else if constexpr (std::is_same_v<T, session::LoadDataAck>) {
                w.write_length_prefixed_bytes(m.phase);
            } else if constexpr (std::is_same_v<T, session::MissionInfo>) {
                w.write_length_prefixed_bytes(m.path);
                w.write_bits(m.fingerprint, 64);
            } else if constexpr (std::is_same_v<T, session::Sound>) {
                w.write_length_prefixed_bytes(m.profile);
                // One bit tells whether a position follows. A sound without one ends here; with
                // one, 3 × 32 = 96 more bits follow.
                w.write_bit(m.position_bits.has_value());
                if (m.position_bits) {
                    for (std::uint32_t bits : *m.position_bits) {
                        w.write_bits(bits, 32);
                    }
                }
            } else if constexpr (std::is_same_v<T, session::ObjectEventMessage>) {
                encode_object_event_body(w, m.step, m.event);
            } else if constexpr (std::is_same_v<T, session::Pings>) {
                w.write_varint(m.pings.size());
                for (const auto& ping : m.pings) {
                    write_u32(w, ping.player);
                    write_u32(w, ping.ms);
                }
            } else if constexpr (std::is_same_v<T, session::PlayerRows>) {
                w.write_varint(m.rows.size());
                // Only the number of rows is sent, not their width: two rows are the count 2
                // followed by eight varints. Changing the array size in PlayerRows changes the
                // format and must be matched in case 11 of decode_body.
                for (const auto& row : m.rows) {
                    for (std::uint32_t value : row) {
                        write_u32(w, value);
                    }
                }
            } else if constexpr (std::is_same_v<T, session::GameMods>) {
                w.write_varint(m.mods.size());
                for (const auto& mod : m.mods) {
                    w.write_length_prefixed_bytes(mod.name);
                    w.write_length_prefixed_bytes(mod.version);
                    w.write_bits(mod.digest, 64);
                }
            }
            // MissionLoaded and LoadReset carry nothing.
        },
        message);
}

// Expects the reader to stand just after the kind byte. Each case builds its message locally and
// returns it only once every field has been read, so a failure midway discards what was gathered
// so far.
platform::WireResult<SessionMessage> decode_body(std::uint8_t kind, platform::BitReader& r,
                                                 net::TextTable& table) {
    switch (kind) {
        case 0: {
            KR_TRY(command, gameplay::decode_client_command(r));
            return SessionMessage{session::Command{std::move(*command)}};
        }
        case 1: {
            // The only case that uses the table. Since decoding is given the table itself and not
            // a copy, the caller must pass the one that belongs to this sender, message after
            // message.
            KR_TRY(message, gameplay::decode_server_message(r, table));
            return SessionMessage{session::Game{std::move(*message)}};
        }
        case 2: {
            session::LoadData m;
            KR_TRY(phase, r.read_length_prefixed_bytes());
            m.phase = std::move(*phase);
            KR_TRY(count, r.read_varint_count());
            // The list grows by one entry per successful read instead of being sized from the
            // count, so a count larger than the data ends in a read error after the entries that
            // were present.
            for (std::uint64_t i = 0; i < *count; ++i) {
                KR_TRY(file, r.read_length_prefixed_bytes());
                m.used_files.push_back(std::move(*file));
            }
            KR_TRY(digest, read_u64(r));
            m.definition_digest = *digest;
            KR_TRY(definitions, read_u32(r));
            m.definition_count = *definitions;
            return SessionMessage{std::move(m)};
        }
        case 3: {
            KR_TRY(phase, r.read_length_prefixed_bytes());
            return SessionMessage{session::LoadDataAck{std::move(*phase)}};
        }
        case 4: {
            KR_TRY(path, r.read_length_prefixed_bytes());
            KR_TRY(fingerprint, read_u64(r));
            return SessionMessage{session::MissionInfo{std::move(*path), *fingerprint}};
        }
        case 5:
            return SessionMessage{session::MissionLoaded{}};
        case 6:
            return SessionMessage{session::LoadReset{}};
        case 8: {
            session::Sound m;
            KR_TRY(profile, r.read_length_prefixed_bytes());
            m.profile = std::move(*profile);
            KR_TRY(present, r.read_bit());
            if (*present) {
                // Read as raw 32-bit patterns, never as floats, and stored only when all three
                // have arrived; position_bits stays empty when the bit was 0.
                std::array<std::uint32_t, 3> bits{};
                for (auto& value : bits) {
                    KR_TRY(raw, r.read_bits(32));
                    value = static_cast<std::uint32_t>(*raw);
                }
                m.position_bits = bits;
            }
            return SessionMessage{std::move(m)};
        }
        case 9: {
            KR_TRY(step, read_u32(r));
            KR_TRY(event, game::decode_object_event(r));
            return SessionMessage{session::ObjectEventMessage{*step, std::move(*event)}};
        }
        case 10: {
            session::Pings m;
            KR_TRY(count, r.read_varint_count());
            for (std::uint64_t i = 0; i < *count; ++i) {
                KR_TRY(player, read_u32(r));
                KR_TRY(ms, read_u32(r));
                m.pings.push_back({*player, *ms});
            }
            return SessionMessage{std::move(m)};
        }
        case 11: {
            session::PlayerRows m;
            KR_TRY(count, r.read_varint_count());
            for (std::uint64_t i = 0; i < *count; ++i) {
                // The array's size sets how many numbers are read per row, here four, in the order
                // encode_body wrote them.
                std::array<std::uint32_t, 4> row{};
                for (auto& value : row) {
                    KR_TRY(read, read_u32(r));
                    value = *read;
                }
                m.rows.push_back(row);
            }
            return SessionMessage{std::move(m)};
        }
        case 12: {
            session::GameMods m;
            KR_TRY(count, r.read_varint_count());
            for (std::uint64_t i = 0; i < *count; ++i) {
                session::ModEntry mod;
                KR_TRY(name, r.read_length_prefixed_bytes());
                mod.name = std::move(*name);
                KR_TRY(version, r.read_length_prefixed_bytes());
                mod.version = std::move(*version);
                KR_TRY(digest, read_u64(r));
                mod.digest = *digest;
                m.mods.push_back(std::move(mod));
            }
            return SessionMessage{std::move(m)};
        }
        // Reached by kinds above 12 and also by 7, the gap in kKinds. The rejected number is
        // carried in the error.
        default:
            return Err<platform::WireError>{{platform::WireError::UnknownKind{kind}}};
    }
}

}  // namespace

std::uint8_t session_message_kind(const SessionMessage& message) {
    return kKinds[message.index()];
}

std::vector<std::uint8_t> encode_session_message(const SessionMessage& message,
                                                 net::TextTable& table) {
    std::vector<std::uint8_t> out;
    encode_session_message(message, table, out);
    return out;
}

// Moving out into the writer hands over its buffer, and finish_bits gives it back; between the
// two, out holds nothing usable. The kind is written as exactly 8 bits because
// decode_session_message reads that many before it picks a case.
void encode_session_message(const SessionMessage& message, net::TextTable& table,
                            std::vector<std::uint8_t>& out) {
    platform::BitWriter writer(std::move(out), 64);
    writer.write_bits(session_message_kind(message), 8);
    encode_body(writer, table, message);
    out = writer.finish_bits();
}

void encode_object_event_message(std::uint32_t step, const game::NetObjectEvent& event,
                                 std::vector<std::uint8_t>& out) {
    // Worked out at compile time from the variant: index 8 gives kind 9. Looking it up through
    // kKinds keeps this path in step with session_message_kind if the alternatives are reordered
    // along with the table.
    constexpr std::uint8_t kObjectEventKind = kKinds[variant_index<session::ObjectEventMessage>()];
    platform::BitWriter writer(std::move(out), 64);
    writer.write_bits(kObjectEventKind, 8);
    encode_object_event_body(writer, step, event);
    out = writer.finish_bits();
}

platform::WireResult<SessionMessage> decode_session_message(std::span<const std::uint8_t> bytes,
                                                            net::TextTable& table) {
    // The reader starts at the kind byte and is passed on by reference, so decode_body continues
    // at the first bit of the body.
    platform::BitReader reader(bytes);
    KR_TRY(kind, reader.read_bits(8));
    return decode_body(static_cast<std::uint8_t>(*kind), reader, table);
}

}  // namespace kr::engine
