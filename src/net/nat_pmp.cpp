/*
 * Talks NAT-PMP to a router to learn its public address or to map a UDP port. Each public
 * operation builds a small big-endian request, passes it to natpmp_request, which resends until a
 * matching answer or the deadline, and hands the answer to a reader that checks the result code
 * and length before touching any field. The readers work on plain bytes and need no socket. When
 * the router's address is not known, guess_gateway derives a likely one from the local address.
 */
#include "net/nat_pmp.h"

#include <string>

namespace kr::net {
namespace {

constexpr const char* kPortClosed = "NAT-PMP port closed on the router";
// The longest answer parsed here is a 16-byte mapping, so 64 bytes leave ample room.
constexpr std::size_t kAnswerBuffer = 64;

// Connecting the socket makes the system drop datagrams from other senders and lets an unreachable
// port come back as a Refused error, which natpmp_request relies on. Ownership of the socket
// passes to the caller.
Result<MapSocket> connected_udp(const Ipv4& ip, std::uint16_t port) {
    KR_TRY(socket, open_udp4());
    if (auto connected = platform::connect_socket(*socket, ipv4_endpoint(ip, port)); !connected) {
        return err(from_socket_error(connected.error()));
    }
    return std::move(socket).value();
}

// Neither this nor be32 checks bounds; callers test the answer's length first.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

const char* result_text(std::uint16_t code) {
    switch (code) {
        case 1:
            return "unsupported version";
        case 2:
            return "not authorized / refused, NAT-PMP may be disabled on the router";
        case 3:
            return "network failure, the router has no public address yet";
        case 4:
            return "out of resources";
        case 5:
            return "unsupported opcode";
        default:
            return "unknown error";
    }
}

}  // namespace

Result<Ipv4> local_ipv4_toward(const Ipv4& ip) {
    KR_TRY(socket, connected_udp(ip, 9));
    const auto local = platform::local_endpoint(*socket);
    if (!local) {
        return err(from_socket_error(local.error()));
    }
    // Only the first four bytes are copied below, which would be meaningless for an IPv6 address.
    if (local->ip.v6) {
        return err(
            port_map_network_error(std::make_error_code(std::errc::address_family_not_supported)));
    }
    return Ipv4{local->ip.bytes[0], local->ip.bytes[1], local->ip.bytes[2], local->ip.bytes[3]};
}

Result<Ipv4> guess_gateway() {
    KR_TRY(local, local_ipv4_toward(Ipv4{192, 0, 2, 1}));
    Ipv4 ip = *local;
    if (ip == Ipv4{0, 0, 0, 0} || ip[0] == 127) {
        return err(port_map_no_gateway());
    }
    // A local address ending in 37 becomes the same three leading octets ending in 1. This is a
    // guess: a router placed elsewhere in the subnet is not found.
    ip[3] = 1;
    return ip;
}

Result<std::vector<std::uint8_t>> natpmp_request(const NatPmpRouter& router,
                                                 std::span<const std::uint8_t> request,
                                                 std::chrono::nanoseconds timeout) {
    KR_TRY(socket, connected_udp(router.ip, router.port));
    // Byte 0 of a request is the version and byte 1 the opcode, which the answer must match.
    const std::uint8_t opcode = request.size() > 1 ? request[1] : 0;
    // With a time-out of 1 s, requests leave at 0, 250 and 750 ms; the last wait is cut from 1 s
    // to 250 ms by the deadline. A time-out of zero or less fails before anything is sent.
    const auto deadline = PortMapClock::now() + timeout;
    std::chrono::nanoseconds delay = std::chrono::milliseconds(250);
    for (;;) {
        const auto now = PortMapClock::now();
        if (now >= deadline) {
            return err(port_map_timed_out());
        }
        // A datagram socket sends the request whole or not at all.
        if (auto sent = platform::send_bytes(*socket, request); !sent) {
            if (sent.error().kind == platform::SocketFailure::Refused) {
                return err(port_map_refused(kPortClosed));
            }
            return err(from_socket_error(sent.error()));
        }
        const auto resend = std::min(now + delay, deadline);
        delay *= 2;
        for (;;) {
            // The time left is worked out anew for each receive, so stray datagrams and
            // interruptions cannot stretch the wait past the resend time.
            const auto left = resend - PortMapClock::now();
            if (left <= std::chrono::nanoseconds::zero()) {
                break;
            }
            KR_CHECK(set_read_timeout(*socket, left));
            std::uint8_t buffer[kAnswerBuffer];
            const auto got = platform::receive_bytes(*socket, buffer);
            if (!got) {
                using platform::SocketFailure;
                const SocketFailure kind = got.error().kind;
                // Silence is not a failure yet: leave the inner loop so that the outer one resends
                // or gives up.
                if (kind == SocketFailure::WouldBlock || kind == SocketFailure::TimedOut) {
                    break;
                }
                // Nothing listens on that port, so waiting out the deadline would gain nothing.
                if (kind == SocketFailure::Refused) {
                    return err(port_map_refused(kPortClosed));
                }
                if (kind == SocketFailure::Interrupted) {
                    continue;
                }
                return err(from_socket_error(got.error()));
            }
            if (!natpmp_answers({buffer, *got}, opcode)) {
                continue;  // a stray datagram: keep listening for the answer
            }
            return std::vector<std::uint8_t>(buffer, buffer + *got);
        }
    }
}

Status natpmp_check_response(std::span<const std::uint8_t> answer, std::size_t min_length) {
    // An answer too short to hold a code counts as code 0 and falls through to the length check.
    // Testing the code first matters because a refusal may be shorter than a success: 8 bytes with
    // code 2 give "not authorized", not "short response".
    const std::uint16_t code = answer.size() >= 4 ? be16(answer, 2) : 0;
    if (code != 0) {
        return err(port_map_refused("NAT-PMP result " + std::to_string(code) + " (" +
                                    result_text(code) + ")"));
    }
    if (answer.size() < min_length) {
        return err("NAT-PMP: short response (" + std::to_string(answer.size()) + " bytes)");
    }
    return {};
}

bool natpmp_answers(std::span<const std::uint8_t> datagram, std::uint8_t opcode) {
    // Opcode 1 is answered by 129. The sum is computed as an int, so the cast brings it back to
    // one byte.
    return datagram.size() >= 4 && datagram[0] == 0 &&
           datagram[1] == static_cast<std::uint8_t>(opcode + 128);
}

Result<Ipv4> natpmp_read_external_address(std::span<const std::uint8_t> answer) {
    KR_CHECK(natpmp_check_response(answer, 12));
    return Ipv4{answer[8], answer[9], answer[10], answer[11]};
}

Result<NatPmpMapping> natpmp_read_mapping(std::span<const std::uint8_t> answer,
                                          std::uint16_t internal_port) {
    KR_CHECK(natpmp_check_response(answer, 16));
    // The opcode alone cannot tell two mapping requests apart, so the port shows whether the
    // answer belongs to this one.
    const std::uint16_t answered_port = be16(answer, 8);
    if (answered_port != internal_port) {
        return err("NAT-PMP: answer for port " + std::to_string(answered_port) + ", asked for " +
                   std::to_string(internal_port));
    }
    // The router may grant another external port or lifetime than was asked for; callers must use
    // these values.
    return NatPmpMapping{be16(answer, 10), be32(answer, 12)};
}

Result<Ipv4> natpmp_external_address(const NatPmpRouter& router, std::chrono::nanoseconds timeout) {
    const std::uint8_t request[2] = {0, 0};
    KR_TRY(answer, natpmp_request(router, request, timeout));
    return natpmp_read_external_address(*answer);
}

Result<NatPmpMapping> natpmp_map(const NatPmpRouter& router, std::uint16_t internal_port,
                                 std::uint16_t suggested_external_port,
                                 std::uint32_t lifetime_seconds, std::chrono::nanoseconds timeout) {
    std::vector<std::uint8_t> request = {0, 1, 0, 0};
    put16(request, internal_port);
    put16(request, suggested_external_port);
    // The lifetime goes out high half first: 7200 is 0x00001C20, sent as 0x0000 then 0x1C20. The
    // finished request is 12 bytes long.
    put16(request, static_cast<std::uint16_t>(lifetime_seconds >> 16));
    put16(request, static_cast<std::uint16_t>(lifetime_seconds));
    KR_TRY(answer, natpmp_request(router, request, timeout));
    return natpmp_read_mapping(*answer, internal_port);
}

}  // namespace kr::net
