/*
 * Defines the messages exchanged with a master or across the LAN as plain comparable structs
 * gathered in one variant, plus the calls that turn them into bytes and back. A message's place in
 * the variant fixes its first byte, so Heartbeat goes out as 16 and Punch as 23, and reordering
 * the alternatives changes the wire format. Game packets in net/packet.h use kinds 0 to 9, so the
 * first byte alone separates the two families.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "net/address.h"
#include "net/bytes.h"
#include "platform/bits.h"

namespace kr::net {

inline constexpr std::uint16_t kMasterVersion = 1;
// ListReply's page_count is one byte, so a list can span at most 255 pages, or 255 * 60 = 15300
// addresses.
inline constexpr std::size_t kMaxListAddresses = 60;

struct Heartbeat {
    std::uint16_t version = kMasterVersion;
    std::uint64_t echo = 0;
    // Stays 0 until the sender fills it in, for instance with the cookie of a MasterChallenge.
    std::uint64_t cookie = 0;
    std::uint64_t instance_id = 0;
    bool closing = false;
    bool operator==(const Heartbeat&) const = default;
};
struct MasterChallenge {
    std::uint64_t echo = 0;
    std::uint64_t cookie = 0;
    bool operator==(const MasterChallenge&) const = default;
};
struct Registered {
    std::uint64_t echo = 0;
    SocketAddress address;
    bool operator==(const Registered&) const = default;
};
struct ListRequest {
    std::uint16_t version = kMasterVersion;
    std::uint64_t echo = 0;
    std::uint8_t page = 0;
    bool operator==(const ListRequest&) const = default;
};
struct ListReply {
    std::uint64_t echo = 0;
    std::uint8_t page = 0;
    std::uint8_t page_count = 0;
    std::vector<SocketAddress> addresses;  // at most 60 go out
    bool operator==(const ListReply&) const = default;
};
struct IntroRequest {
    std::uint16_t version = kMasterVersion;
    std::uint64_t client_nonce = 0;
    SocketAddress server;
    bool operator==(const IntroRequest&) const = default;
};
struct Introduce {
    SocketAddress client;
    bool operator==(const Introduce&) const = default;
};
struct Punch {
    std::uint64_t value = 0;
    bool operator==(const Punch&) const = default;
};

// One master or LAN message; the alternative's index k is sent as byte 16 + k.
using MasterMessage = std::variant<Heartbeat, MasterChallenge, Registered, ListRequest, ListReply,
                                   IntroRequest, Introduce, Punch>;

// Returns plain bytes, while decoding returns a WireResult, because received bytes may be
// malformed.
std::vector<std::uint8_t> encode_net_message(const MasterMessage& message);
platform::WireResult<MasterMessage> decode_master_message(std::span<const std::uint8_t> bytes);
// At least 5 bytes, a first byte of 16 to 23 and "KRMS" after it.
bool is_master_datagram(std::span<const std::uint8_t> bytes);

void write_socket_address(PacketWriter& writer, const SocketAddress& address);
platform::WireResult<SocketAddress> read_socket_address(PacketReader& reader);

}  // namespace kr::net
