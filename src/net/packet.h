#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/bytes.h"
#include "platform/bits.h"

namespace kr::net {

inline constexpr std::size_t kMaxDatagram = 1200;
inline constexpr std::uint16_t kProtocolVersion = 11;
inline constexpr std::size_t kMaxShortText = 200;
inline constexpr std::size_t kMaxConnectPayload = 900;
inline constexpr std::size_t kMaxInfoRecord = 371;
inline constexpr std::size_t kHandshakeMinSize = 256;
inline constexpr std::size_t kInfoQuerySize = 384;

// The 64-bit constant mixed into the password proof's key. Every peer must
// use the same value; it is a parameter, not a hidden key, so that a
// deployment can configure its own, and this is the value when none is set.
inline constexpr std::uint64_t kDefaultProofConstant = 0x4b52'5253'7072'6f66ull;

// The connection header of Data, Close and AckOnly.
struct DataHeader {
    std::uint32_t token = 0;
    std::uint16_t sequence = 0;
    std::uint16_t ack = 0;
    std::uint32_t ack_bits = 0;
    bool operator==(const DataHeader&) const = default;
};

struct ConnectRequest {
    std::uint16_t protocol_version = kProtocolVersion;
    std::uint64_t build = 0;
    std::uint64_t client_nonce = 0;
    bool operator==(const ConnectRequest&) const = default;
};
struct Challenge {
    std::uint64_t client_nonce = 0;
    std::uint64_t server_cookie = 0;
    bool operator==(const Challenge&) const = default;
};
struct ChallengeResponse {
    std::uint16_t protocol_version = kProtocolVersion;
    std::uint64_t build = 0;
    std::uint64_t client_nonce = 0;
    std::uint64_t server_cookie = 0;
    std::uint64_t password_proof = 0;
    std::vector<std::uint8_t> payload;  // at most 900 bytes go out
    bool operator==(const ChallengeResponse&) const = default;
};
struct Accept {
    std::uint64_t client_nonce = 0;
    std::uint32_t token = 0;
    bool operator==(const Accept&) const = default;
};
struct Reject {
    std::uint64_t client_nonce = 0;
    std::string reason;
    bool operator==(const Reject&) const = default;
};
struct Data {
    DataHeader header;
    std::vector<std::uint8_t> payload;  // an encoded DataPayload
    bool operator==(const Data&) const = default;
};
struct Close {
    DataHeader header;
    std::string reason;
    bool operator==(const Close&) const = default;
};
struct InfoQuery {
    std::uint16_t protocol_version = kProtocolVersion;
    std::uint64_t query_token = 0;
    bool operator==(const InfoQuery&) const = default;
};
struct InfoReply {
    std::uint16_t protocol_version = kProtocolVersion;
    std::uint64_t query_token = 0;
    std::vector<std::uint8_t> record;  // an encoded ServerInfo, at most 371 bytes go out
    bool operator==(const InfoReply&) const = default;
};
struct AckOnly {
    DataHeader header;
    bool operator==(const AckOnly&) const = default;
};

// One game datagram; the alternative's index is its kind byte.
using GamePacket = std::variant<ConnectRequest, Challenge, ChallengeResponse, Accept, Reject, Data,
                                Close, InfoQuery, InfoReply, AckOnly>;

inline std::uint8_t packet_kind(const GamePacket& packet) {
    return static_cast<std::uint8_t>(packet.index());
}

std::vector<std::uint8_t> encode_game_packet(const GamePacket& packet);
// The same bytes into out, which is cleared first; its storage is kept, so a
// sender that reuses one buffer allocates nothing per datagram.
void encode_game_packet(const GamePacket& packet, std::vector<std::uint8_t>& out);
platform::WireResult<GamePacket> decode_game_packet(std::span<const std::uint8_t> bytes);

// Channel-0 item: a piece of a reliable ordered message.
struct ChunkEntry {
    std::uint16_t id = 0;
    bool last = false;
    std::vector<std::uint8_t> bytes;
    bool operator==(const ChunkEntry&) const = default;
};
// Channel-1 item: one small reliable message.
struct SmallEntry {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const SmallEntry&) const = default;
};

// The three channel sections a Data datagram carries, in wire order.
struct DataPayload {
    std::vector<ChunkEntry> chunks;
    std::vector<SmallEntry> messages;
    std::vector<std::vector<std::uint8_t>> unreliable;

    bool empty() const { return chunks.empty() && messages.empty() && unreliable.empty(); }
    bool operator==(const DataPayload&) const = default;
};

// A payload to send whose bytes stay where the sender keeps them (its
// channel queues): coded exactly as the DataPayload of the same items, with
// no copy of any item's bytes.
struct ChunkView {
    std::uint16_t id = 0;
    bool last = false;
    std::span<const std::uint8_t> bytes;
};
struct SmallView {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> bytes;
};
struct DataPayloadView {
    std::vector<ChunkView> chunks;
    std::vector<SmallView> messages;
    std::vector<std::span<const std::uint8_t>> unreliable;

    bool empty() const { return chunks.empty() && messages.empty() && unreliable.empty(); }
};

std::vector<std::uint8_t> encode_data_payload(const DataPayload& payload);
// encode_game_packet(Data{header, encode_data_payload(payload)}) into out,
// which is cleared first, without the payload's own buffer.
void encode_data_datagram(const DataHeader& header, const DataPayload& payload,
                          std::vector<std::uint8_t>& out);
void encode_data_datagram(const DataHeader& header, const DataPayloadView& payload,
                          std::vector<std::uint8_t>& out);
platform::WireResult<DataPayload> decode_data_payload(std::span<const std::uint8_t> bytes);
// The same into out, whose three sections are cleared first and keep their
// storage, so that a receiver reusing one payload allocates no section per
// datagram. On failure out holds what was read before the fault.
platform::WireStatus decode_data_payload(std::span<const std::uint8_t> bytes, DataPayload& out);

// Reads the four magic bytes "KRRS": BadMagic when they differ, Truncated
// (4 needed) when short.
platform::WireStatus has_game_magic(PacketReader& reader);
platform::WireResult<DataHeader> read_data_header(PacketReader& reader);
void write_data_header(PacketWriter& writer, const DataHeader& header);

// SipHash-2-4 under the 128-bit key (k0, k1).
std::uint64_t sip_hash_24(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);

// What a ChallengeResponse carries to show the password without sending it:
// 0 for digest 0, else a keyed hash of the cookie and the nonce with its
// lowest bit set.
std::uint64_t password_proof(std::uint64_t password_digest, std::uint64_t server_cookie,
                             std::uint64_t client_nonce,
                             std::uint64_t proof_constant = kDefaultProofConstant);

}  // namespace kr::net
