/*
 * Turns game datagrams and Data payloads into bytes and back, and computes the keyed hash behind
 * the password proof. A datagram is a kind byte followed by that kind's fields: encode_game_packet
 * writes the kind and lets Encoder write the rest, while decode_game_packet checks kind and size
 * before decode_fields reads the fields in the same order. Data adds a second, bit-packed layer of
 * three sections, written by write_payload and read by decode_data_payload. The writing and
 * reading sides share no field table, so a layout change must be made in both.
 */
#include "net/packet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace kr::net {

namespace {

constexpr std::array<std::uint8_t, 4> kGameMagic = {'K', 'R', 'R', 'S'};
// What a section's count may claim before anything is reserved for it: an
// item of a reliable channel takes at least 9 bits (its id and its length),
// an unreliable one at least its length's byte (an empty message).
constexpr std::uint64_t kMinReliableItemBits = 9;
constexpr std::uint64_t kMinUnreliableItemBits = 8;
// No item can be longer than the datagram that carries it, so a larger length is refused before
// its bytes are read.
constexpr std::uint64_t kMaxItemBytes = kMaxDatagram;
constexpr std::uint8_t kDataKind = 5;
constexpr std::size_t kDataHeaderSize = 12;
// encode_data_datagram writes kDataKind without building a GamePacket, so reordering the variant
// must fail here rather than send Data under another kind.
static_assert(std::is_same_v<std::variant_alternative_t<kDataKind, GamePacket>, Data>);

void write_magic(PacketWriter& w) {
    w.raw(std::span<const std::uint8_t>(kGameMagic));
}

// Cuts oversized input to the limit the decoder enforces, so an overlong field is shortened
// instead of making the whole packet undecodable. The result is a view into the caller's vector.
std::span<const std::uint8_t> first_bytes(const std::vector<std::uint8_t>& bytes,
                                          std::size_t limit) {
    return std::span<const std::uint8_t>(bytes).first(std::min(bytes.size(), limit));
}

// Writes the fields after the kind byte, with one overload per GamePacket alternative. Field order
// here must match the case of the same kind in decode_fields.
struct Encoder {
    PacketWriter& w;

    void operator()(const ConnectRequest& p) const {
        write_magic(w);
        w.u16(p.protocol_version);
        w.u64(p.build);
        w.u64(p.client_nonce);
        // The fields and kind byte take only 23 bytes, and decode_game_packet refuses a request
        // under kHandshakeMinSize. The decoder leaves the padding unread.
        w.pad_to(kHandshakeMinSize);
    }
    void operator()(const Challenge& p) const {
        w.u64(p.client_nonce);
        w.u64(p.server_cookie);
    }
    void operator()(const ChallengeResponse& p) const {
        write_magic(w);
        w.u16(p.protocol_version);
        w.u64(p.build);
        w.u64(p.client_nonce);
        w.u64(p.server_cookie);
        w.u64(p.password_proof);
        // The length must come from the shortened view, not from p.payload, or it would promise
        // bytes that are not sent. A full 900-byte payload makes a datagram of 41 + 900 = 941
        // bytes, within kMaxDatagram.
        const auto payload = first_bytes(p.payload, kMaxConnectPayload);
        w.u16(static_cast<std::uint16_t>(payload.size()));
        w.raw(payload);
        w.pad_to(kHandshakeMinSize);
    }
    void operator()(const Accept& p) const {
        w.u64(p.client_nonce);
        w.u32(p.token);
    }
    void operator()(const Reject& p) const {
        w.u64(p.client_nonce);
        w.text8(p.reason, kMaxShortText);
    }
    void operator()(const Data& p) const {
        write_data_header(w, p.header);
        // No length is written: the payload runs to the end of the datagram, so nothing may follow
        // it.
        w.raw(p.payload);
    }
    void operator()(const Close& p) const {
        write_data_header(w, p.header);
        w.text8(p.reason, kMaxShortText);
    }
    void operator()(const InfoQuery& p) const {
        write_magic(w);
        w.u16(p.protocol_version);
        w.u64(p.query_token);
        w.pad_to(kInfoQuerySize);
    }
    void operator()(const InfoReply& p) const {
        w.u16(p.protocol_version);
        w.u64(p.query_token);
        // A full record gives 1 + 2 + 8 + 2 + 371 = 384 bytes, exactly kInfoQuerySize, so a reply
        // is never larger than the padded query that asks for it.
        const auto record = first_bytes(p.record, kMaxInfoRecord);
        w.u16(static_cast<std::uint16_t>(record.size()));
        w.raw(record);
    }
    void operator()(const AckOnly& p) const { write_data_header(w, p.header); }
};

// Expects a reader placed just after the kind byte and a kind already checked against the
// variant's size.
platform::WireResult<GamePacket> decode_fields(std::uint8_t kind, PacketReader& r) {
    switch (kind) {
        case 0: {
            KR_CHECK(has_game_magic(r));
            ConnectRequest p;
            KR_CHECK(r.read(p.protocol_version, p.build, p.client_nonce));
            return GamePacket{p};
        }
        case 1: {
            Challenge p;
            KR_CHECK(r.read(p.client_nonce, p.server_cookie));
            return GamePacket{p};
        }
        case 2: {
            KR_CHECK(has_game_magic(r));
            ChallengeResponse p;
            std::uint16_t length = 0;
            KR_CHECK(r.read(p.protocol_version, p.build, p.client_nonce, p.server_cookie,
                            p.password_proof, length));
            // Checked before read_n so that an excessive claim is reported as too large, whatever
            // the number of bytes present.
            if (length > kMaxConnectPayload) {
                return platform::wire_too_large();
            }
            KR_TRY(payload, r.read_n(length));
            p.payload.assign(payload->begin(), payload->end());
            return GamePacket{std::move(p)};
        }
        case 3: {
            Accept p;
            KR_CHECK(r.read(p.client_nonce, p.token));
            return GamePacket{p};
        }
        case 4: {
            Reject p;
            KR_CHECK(r.read(p.client_nonce));
            KR_TRY(reason, r.read_short_text());
            p.reason = std::move(*reason);
            return GamePacket{std::move(p)};
        }
        case 5: {
            Data p;
            KR_TRY(header, read_data_header(r));
            p.header = *header;
            // Taken as raw bytes; the sections inside are not checked until decode_data_payload
            // runs on them.
            const auto rest = r.rest();
            p.payload.assign(rest.begin(), rest.end());
            return GamePacket{std::move(p)};
        }
        case 6: {
            Close p;
            KR_TRY(header, read_data_header(r));
            KR_TRY(reason, r.read_short_text());
            p.header = *header;
            p.reason = std::move(*reason);
            return GamePacket{std::move(p)};
        }
        case 7: {
            KR_CHECK(has_game_magic(r));
            InfoQuery p;
            KR_CHECK(r.read(p.protocol_version, p.query_token));
            return GamePacket{p};
        }
        case 8: {
            InfoReply p;
            std::uint16_t length = 0;
            KR_CHECK(r.read(p.protocol_version, p.query_token, length));
            if (length > kMaxInfoRecord) {
                return platform::wire_too_large();
            }
            KR_TRY(record, r.read_n(length));
            p.record.assign(record->begin(), record->end());
            return GamePacket{std::move(p)};
        }
        // Only kind 9, AckOnly, gets here, because decode_game_packet has turned away anything
        // higher.
        default: {
            AckOnly p;
            KR_TRY(header, read_data_header(r));
            p.header = *header;
            return GamePacket{p};
        }
    }
}

// ---- payload sections ----

platform::WireResult<std::uint64_t> read_section_count(platform::BitReader& r,
                                                       std::uint64_t min_item_bits) {
    KR_TRY(count, r.read_varint());
    // The count is bounded by the bits that remain, so a tiny datagram cannot force a huge
    // reserve: with 90 bits left, a reliable section may claim at most 90 / 9 = 10 items. Zero is
    // refused because an empty section is written as a cleared presence bit with no count.
    if (*count < 1 || *count > r.bits_available() / min_item_bits) {
        return platform::wire_invalid("section count");
    }
    return *count;
}

// Undoes write_id's gap. After id 7 a gap of 0 gives 8 and a gap of 3 gives 11; after 65535 a gap
// of 0 wraps to 0. A gap of 65535 would land on the previous id again, hence the limit of 65534.
platform::WireResult<std::uint16_t> read_next_id(platform::BitReader& r, std::uint16_t previous) {
    KR_TRY(gap, r.read_varint());
    if (*gap > 65534) {
        return platform::wire_invalid("id delta");
    }
    return static_cast<std::uint16_t>(previous + *gap + 1);
}

platform::WireResult<std::vector<std::uint8_t>> read_item_bytes(platform::BitReader& r) {
    KR_TRY(length, r.read_varint());
    if (*length > kMaxItemBytes) {
        return platform::wire_too_large();
    }
    return r.read_bytes(*length);
}

// A section of the reliable channels: its presence bit, its count, the first
// id in full and the rest as gaps; `read_entry` reads what follows each id.
template <typename Entry, typename ReadEntry>
platform::WireStatus read_id_section(platform::BitReader& r, std::vector<Entry>& out,
                                     ReadEntry read_entry) {
    KR_TRY(present, r.read_bit());
    if (!*present) {
        return {};
    }
    KR_TRY(count, read_section_count(r, kMinReliableItemBits));
    out.reserve(*count);
    KR_TRY(first, r.read_bits(16));
    std::uint16_t id = static_cast<std::uint16_t>(*first);
    for (std::uint64_t i = 0; i < *count; ++i) {
        if (i > 0) {
            KR_TRY(next, read_next_id(r, id));
            id = *next;
        }
        // The callback must consume exactly what follows the id, since the next gap starts at the
        // very next bit.
        KR_TRY(entry, read_entry(id));
        out.push_back(std::move(*entry));
    }
    return {};
}

}  // namespace

// ---- datagrams ----

std::vector<std::uint8_t> encode_game_packet(const GamePacket& packet) {
    std::vector<std::uint8_t> out;
    out.reserve(64);
    encode_game_packet(packet, out);
    return out;
}

void encode_game_packet(const GamePacket& packet, std::vector<std::uint8_t>& out) {
    PacketWriter w(0);
    // Borrows out's storage for the writer, and the closing swap hands it back filled. As out is
    // emptied before the packet is read, it must not be a vector inside that packet.
    w.bytes.swap(out);
    w.bytes.clear();
    w.u8(packet_kind(packet));
    std::visit(Encoder{w}, packet);
    out.swap(w.bytes);
}

platform::WireResult<GamePacket> decode_game_packet(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxDatagram) {
        return platform::wire_too_large();
    }
    if (bytes.empty()) {
        return platform::wire_truncated(1);
    }
    const std::uint8_t kind = bytes[0];
    // Checked first, so the size rules and decode_fields deal only with kinds 0 to 9.
    if (kind >= std::variant_size_v<GamePacket>) {
        return Err<platform::WireError>{{platform::WireError::UnknownKind{kind}}};
    }
    switch (kind) {
        case 0:
        // Both handshake packets from a client are padded on sending, so a shorter one is refused
        // before its fields are read.
        case 2:
            if (bytes.size() < kHandshakeMinSize) {
                return platform::wire_too_small();
            }
            break;
        case 7:
            if (bytes.size() < kInfoQuerySize) {
                return platform::wire_too_small();
            }
            break;
        case 1:
        case 3:
        case 4:
            // One kind byte plus the 8-byte client_nonce that opens Challenge, Accept and Reject.
            // Later fields are checked as they are read.
            if (bytes.size() < 9) {
                return platform::wire_truncated(8);
            }
            break;
        case 8:
            // One kind byte plus the 2-byte protocol version.
            if (bytes.size() < 3) {
                return platform::wire_truncated(2);
            }
            break;
        default:
            break;
    }
    PacketReader r(bytes.subspan(1));
    return decode_fields(kind, r);
}

// Returns a status, not a bool, and moves the reader past the four bytes, so it must run before
// the fields are read.
platform::WireStatus has_game_magic(PacketReader& reader) {
    KR_TRY(magic, reader.read_n(kGameMagic.size()));
    if (!std::equal(magic->begin(), magic->end(), kGameMagic.begin())) {
        return Err<platform::WireError>{{platform::WireError::BadMagic{}}};
    }
    return {};
}

platform::WireResult<DataHeader> read_data_header(PacketReader& reader) {
    DataHeader h;
    // Every Data, Close and AckOnly datagram starts with one: read whole when
    // it is there, field by field (for the field the error names) when not.
    if (reader.remaining() >= kDataHeaderSize) {
        // The size test above is what allows read_n's result to be used without a check. The
        // offsets follow write_data_header: 4 bytes of token, 2 of sequence, 2 of ack and 4 of
        // ack_bits, 12 in all.
        const std::uint8_t* p = reader.read_n(kDataHeaderSize)->data();
        h.token = assets::load_le<std::uint32_t>(p);
        h.sequence = assets::load_le<std::uint16_t>(p + 4);
        h.ack = assets::load_le<std::uint16_t>(p + 6);
        h.ack_bits = assets::load_le<std::uint32_t>(p + 8);
        return h;
    }
    KR_CHECK(reader.read(h.token, h.sequence, h.ack, h.ack_bits));
    return h;
}

void write_data_header(PacketWriter& writer, const DataHeader& header) {
    writer.u32(header.token);
    writer.u16(header.sequence);
    writer.u16(header.ack);
    writer.u32(header.ack_bits);
}

// ---- Data payload ----

namespace {

// Ids go out as the first one in full, then as gaps; consecutive ids (the
// usual case) cost one byte each.
void write_id(platform::BitWriter& w, std::size_t index, std::uint16_t id, std::uint16_t previous) {
    // Ids 7, 8 and 12 go out as 7 in 16 bits, then gaps 0 and 3. The 16-bit cast keeps the gap
    // right across the wrap, so 65535 followed by 0 is also a gap of 0. Repeating an id gives a
    // gap of 65535, which read_next_id refuses, so neighbours must differ.
    if (index == 0) {
        w.write_bits(id, 16);
    } else {
        w.write_varint(static_cast<std::uint16_t>(id - previous - 1));
    }
}

// Payload is DataPayload or DataPayloadView: the same sections either way.
template <typename Payload>
void write_payload(platform::BitWriter& w, const Payload& payload) {
    // Each section opens with a presence bit, so an empty payload is just three zero bits.
    w.write_bit(!payload.chunks.empty());
    if (!payload.chunks.empty()) {
        w.write_varint(payload.chunks.size());
        std::uint16_t previous = 0;
        for (std::size_t i = 0; i < payload.chunks.size(); ++i) {
            const auto& c = payload.chunks[i];
            write_id(w, i, c.id, previous);
            // The last flag sits between the id and the bytes; the chunk callback in
            // decode_data_payload reads it at that same point.
            w.write_bit(c.last);
            w.write_length_prefixed_bytes(c.bytes);
            previous = c.id;
        }
    }

    w.write_bit(!payload.messages.empty());
    if (!payload.messages.empty()) {
        w.write_varint(payload.messages.size());
        std::uint16_t previous = 0;
        for (std::size_t i = 0; i < payload.messages.size(); ++i) {
            const auto& m = payload.messages[i];
            write_id(w, i, m.id, previous);
            w.write_length_prefixed_bytes(m.bytes);
            previous = m.id;
        }
    }

    w.write_bit(!payload.unreliable.empty());
    if (!payload.unreliable.empty()) {
        w.write_varint(payload.unreliable.size());
        // Unreliable messages carry no id, which is why their smallest item is 8 bits and not 9.
        for (const auto& message : payload.unreliable) {
            w.write_length_prefixed_bytes(message);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> encode_data_payload(const DataPayload& payload) {
    platform::BitWriter w(256);
    write_payload(w, payload);
    return w.finish_bits();
}

namespace {

template <typename Payload>
void encode_data_datagram_of(const DataHeader& header, const Payload& payload,
                             std::vector<std::uint8_t>& out) {
    PacketWriter header_writer(0);
    // Reuses out's storage and clears it before the payload is read, so a view's spans must not
    // point into out.
    header_writer.bytes.swap(out);
    header_writer.bytes.clear();
    header_writer.u8(kDataKind);
    write_data_header(header_writer, header);
    // The kind and header fill 13 whole bytes, so the bit-packed sections start on a byte
    // boundary, where decode_fields later cuts off the payload.
    platform::BitWriter w = platform::BitWriter::after(std::move(header_writer.bytes));
    write_payload(w, payload);
    out = w.finish_bits();
}

}  // namespace

void encode_data_datagram(const DataHeader& header, const DataPayload& payload,
                          std::vector<std::uint8_t>& out) {
    encode_data_datagram_of(header, payload, out);
}

void encode_data_datagram(const DataHeader& header, const DataPayloadView& payload,
                          std::vector<std::uint8_t>& out) {
    encode_data_datagram_of(header, payload, out);
}

platform::WireResult<DataPayload> decode_data_payload(std::span<const std::uint8_t> bytes) {
    DataPayload out;
    KR_CHECK(decode_data_payload(bytes, out));
    return out;
}

platform::WireStatus decode_data_payload(std::span<const std::uint8_t> bytes, DataPayload& out) {
    // Cleared before any check can fail, so items of an earlier datagram never survive into an
    // error return.
    out.chunks.clear();
    out.messages.clear();
    out.unreliable.clear();
    // Even a payload without items has three presence bits and thus takes one byte.
    if (bytes.empty()) {
        return platform::wire_truncated();
    }
    platform::BitReader r(bytes);

    KR_CHECK(
        read_id_section(r, out.chunks, [&r](std::uint16_t id) -> platform::WireResult<ChunkEntry> {
            // The flag must be read before the bytes, in the order write_payload wrote them.
            KR_TRY(last, r.read_bit());
            KR_TRY(item, read_item_bytes(r));
            return ChunkEntry{id, *last, std::move(*item)};
        }));
    KR_CHECK(read_id_section(r, out.messages,
                             [&r](std::uint16_t id) -> platform::WireResult<SmallEntry> {
                                 KR_TRY(item, read_item_bytes(r));
                                 return SmallEntry{id, std::move(*item)};
                             }));

    KR_TRY(has_unreliable, r.read_bit());
    if (*has_unreliable) {
        KR_TRY(count, read_section_count(r, kMinUnreliableItemBits));
        out.unreliable.reserve(*count);
        for (std::uint64_t i = 0; i < *count; ++i) {
            KR_TRY(item, read_item_bytes(r));
            out.unreliable.push_back(std::move(*item));
        }
    }

    // Up to seven bits may remain from filling the last byte: an empty payload uses 3 bits and
    // leaves 5. A whole unread byte means the data does not match its counts.
    if (r.bits_available() >= 8) {
        return platform::wire_invalid("trailing bytes");
    }
    return {};
}

// ---- keyed hash ----

namespace {

// b must be from 1 to 63; with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

// The four working words of SipHash. The steps of a round build on each other's results, so their
// order is part of the algorithm.
struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    // Mixes in one 8-byte block. The two rounds are the 2 of SipHash-2-4, and the block enters v3
    // before them and v0 after them.
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

}  // namespace

std::uint64_t sip_hash_24(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
    // The starting constants are set by SipHash; both ends must use the same ones or their hashes
    // differ.
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull};
    const std::size_t n = bytes.size();
    // For 19 bytes, whole is 16: two full blocks are absorbed, then a last one with the 3 leftover
    // bytes in its low end and 19 in its top byte. Input of a multiple of 8 bytes, or none, still
    // gets a last block holding just the length.
    const std::size_t whole = n - n % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        s.absorb(assets::load_le<std::uint64_t>(bytes.data() + i));
    }
    // The last block holds the leftover bytes and the length's low byte on top.
    std::uint64_t last = static_cast<std::uint64_t>(n & 0xff) << 56;
    for (std::size_t i = whole; i < n; ++i) {
        last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
    }
    s.absorb(last);
    // Marks the end of the input before the four closing rounds, the 4 of SipHash-2-4.
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        s.round();
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Both ends compute this from their own copy of the digest and compare results, so the cookie,
// nonce, their order and the constant must agree. Hashing the cookie and nonce ties a proof to one
// handshake.
std::uint64_t password_proof(std::uint64_t password_digest, std::uint64_t server_cookie,
                             std::uint64_t client_nonce, std::uint64_t proof_constant) {
    if (password_digest == 0) {
        return 0;
    }
    PacketWriter message(16);
    message.u64(server_cookie);
    message.u64(client_nonce);
    // Stretches the 64-bit digest to the 128-bit key: the digest is k0, and its swapped halves
    // mixed with the constant are k1.
    const std::uint64_t k1 = proof_constant ^ rotl(password_digest, 32);
    // The low bit keeps a real proof from ever reading as "no password".
    return sip_hash_24(password_digest, k1, message.bytes) | 1;
}

}  // namespace kr::net
