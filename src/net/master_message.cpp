/*
 * Turns master messages into datagrams and back. A datagram is a kind byte, four fixed bytes and
 * the fields of the message, with filler for kinds that have a minimum size. encode_net_message
 * writes the header and lets Encoder add the fields; decode_master_message checks size and header
 * before decode_fields reads the rest. Encoder and decode_fields must keep the same field order,
 * and both leave addresses to the socket address pair at the end.
 */
#include "net/master_message.h"

#include <algorithm>
#include <array>
#include <utility>

#include "net/packet.h"

namespace kr::net {

namespace {

constexpr std::array<std::uint8_t, 4> kMasterMagic = {'K', 'R', 'M', 'S'};
// The kind byte is this plus the variant index, so eight kinds fill 16 to 23. The mask test in
// is_master_datagram needs the low three bits of this value to be zero.
constexpr std::uint8_t kFirstMasterKind = 16;
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kShortPaddedSize = 64;

// std::visit picks the overload for the message held, so a variant alternative without one does
// not compile. The calls can be const and still write because w is a reference.
struct Encoder {
    PacketWriter& w;

    void operator()(const Heartbeat& m) const {
        w.u16(m.version);
        w.u64(m.echo);
        w.u64(m.cookie);
        w.u64(m.instance_id);
        w.u8(m.closing ? 1 : 0);
        // Header and fields come to 32 bytes; the decoder refuses a heartbeat below 64, counted
        // over the whole datagram.
        w.pad_to(kShortPaddedSize);
    }
    void operator()(const MasterChallenge& m) const {
        w.u64(m.echo);
        w.u64(m.cookie);
    }
    void operator()(const Registered& m) const {
        w.u64(m.echo);
        write_socket_address(w, m.address);
    }
    void operator()(const ListRequest& m) const {
        w.u16(m.version);
        w.u64(m.echo);
        w.u8(m.page);
        // The decoder takes this kind only at exactly kMaxDatagram bytes: its general limit
        // refuses more, its check for kind 3 refuses less.
        w.pad_to(kMaxDatagram);
    }
    void operator()(const ListReply& m) const {
        w.u64(m.echo);
        w.u8(m.page);
        w.u8(m.page_count);
        // Addresses past the limit are dropped without an error, since the decoder refuses a
        // larger count. The count byte comes from the reduced number, so it matches the entries
        // that follow.
        const std::size_t count = std::min(m.addresses.size(), kMaxListAddresses);
        w.u8(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            write_socket_address(w, m.addresses[i]);
        }
    }
    void operator()(const IntroRequest& m) const {
        w.u16(m.version);
        w.u64(m.client_nonce);
        write_socket_address(w, m.server);
        w.pad_to(kShortPaddedSize);
    }
    void operator()(const Introduce& m) const { write_socket_address(w, m.client); }
    void operator()(const Punch& m) const { w.u64(m.value); }
};

// k is the variant index the encoder wrote, so reordering the alternatives of MasterMessage means
// renumbering these cases. Bytes after the last field, such as filler, are left unread.
platform::WireResult<MasterMessage> decode_fields(std::uint8_t k, PacketReader& r) {
    switch (k) {
        case 0: {
            Heartbeat m;
            KR_CHECK(r.read(m.version, m.echo, m.cookie, m.instance_id, m.closing));
            return MasterMessage{m};
        }
        case 1: {
            MasterChallenge m;
            KR_CHECK(r.read(m.echo, m.cookie));
            return MasterMessage{m};
        }
        case 2: {
            Registered m;
            KR_CHECK(r.read(m.echo));
            KR_TRY(address, read_socket_address(r));
            m.address = *address;
            return MasterMessage{m};
        }
        case 3: {
            ListRequest m;
            KR_CHECK(r.read(m.version, m.echo, m.page));
            return MasterMessage{m};
        }
        case 4: {
            ListReply m;
            std::uint8_t count = 0;
            KR_CHECK(r.read(m.echo, m.page, m.page_count, count));
            // Tested before the reserve, so the count byte cannot ask for room beyond the limit.
            // When fewer addresses arrive than were counted, the whole reply fails and no partial
            // list is returned.
            if (count > kMaxListAddresses) {
                return platform::wire_too_large();
            }
            m.addresses.reserve(count);
            for (std::uint8_t i = 0; i < count; ++i) {
                KR_TRY(address, read_socket_address(r));
                m.addresses.push_back(*address);
            }
            return MasterMessage{std::move(m)};
        }
        case 5: {
            IntroRequest m;
            KR_CHECK(r.read(m.version, m.client_nonce));
            KR_TRY(server, read_socket_address(r));
            m.server = *server;
            return MasterMessage{m};
        }
        case 6: {
            Introduce m;
            KR_TRY(client, read_socket_address(r));
            m.client = *client;
            return MasterMessage{m};
        }
        // Only 7 arrives here, because is_master_datagram has already held k to 0 through 7.
        default: {
            Punch m;
            KR_CHECK(r.read(m.value));
            return MasterMessage{m};
        }
    }
}

}  // namespace

std::vector<std::uint8_t> encode_net_message(const MasterMessage& message) {
    PacketWriter w;
    w.u8(static_cast<std::uint8_t>(kFirstMasterKind + message.index()));
    w.raw(std::span<const std::uint8_t>(kMasterMagic));
    std::visit(Encoder{w}, message);
    // A member of a local is not moved implicitly on return; without std::move the buffer would be
    // copied.
    return std::move(w.bytes);
}

bool is_master_datagram(std::span<const std::uint8_t> bytes) {
    // The size test has to come first, as the others read the first five bytes. Clearing the low
    // three bits turns 16 to 23 into 16: 21 passes, 24 does not.
    return bytes.size() >= kHeaderSize && (bytes[0] & ~std::uint8_t{7}) == kFirstMasterKind &&
           std::equal(kMasterMagic.begin(), kMasterMagic.end(), bytes.begin() + 1);
}

platform::WireResult<MasterMessage> decode_master_message(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxDatagram) {
        return platform::wire_too_large();
    }
    if (!is_master_datagram(bytes)) {
        return Err<platform::WireError>{{platform::WireError::BadMagic{}}};
    }
    const std::uint8_t k = static_cast<std::uint8_t>(bytes[0] - kFirstMasterKind);
    if ((k == 0 || k == 5) && bytes.size() < kShortPaddedSize) {
        return platform::wire_too_small();
    }
    if (k == 3 && bytes.size() < kMaxDatagram) {
        return platform::wire_too_small();
    }
    PacketReader r(bytes.subspan(kHeaderSize));
    return decode_fields(k, r);
}

void write_socket_address(PacketWriter& writer, const SocketAddress& address) {
    writer.u8(static_cast<std::uint8_t>(address.family));
    // IPv4 uses only the first 4 bytes of ip, so an address takes 7 bytes on the wire, against 19
    // for IPv6.
    const std::size_t length = address.is_v6() ? 16 : 4;
    writer.raw(std::span<const std::uint8_t>(address.ip.data(), length));
    writer.u16(address.port);
}

platform::WireResult<SocketAddress> read_socket_address(PacketReader& reader) {
    // The family decides how many address bytes follow, so it is read first, and an unknown one
    // ends the read with an error.
    KR_TRY(family, reader.read_u8());
    if (*family == static_cast<std::uint8_t>(AddressFamily::V4)) {
        KR_TRY(ip, reader.read_n(4));
        KR_TRY(port, reader.read_u16());
        std::array<std::uint8_t, 4> bytes{};
        std::copy(ip->begin(), ip->end(), bytes.begin());
        return SocketAddress::v4(bytes, *port);
    }
    if (*family == static_cast<std::uint8_t>(AddressFamily::V6)) {
        KR_TRY(ip, reader.read_n(16));
        KR_TRY(port, reader.read_u16());
        std::array<std::uint8_t, 16> bytes{};
        std::copy(ip->begin(), ip->end(), bytes.begin());
        // Flow information and scope id stay behind on the sender's host.
        return SocketAddress::v6(bytes, *port);
    }
    return platform::wire_invalid("address family");
}

}  // namespace kr::net
