#include "engine/session/session_admission.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/session/session.h"
#include "engine/session/session_poll_parts.h"
#include "net/packet.h"
#include "platform/bits.h"

namespace kr::engine {

namespace {

using std::chrono::seconds;

// Fixed for every peer of the protocol, like the identity.
constexpr std::uint64_t kDigestKey0 = 0x6b6f7276656c2d70ull;
constexpr std::uint64_t kDigestKey1 = 0x617373776f72642dull;

// Quiet this long after its last wrong password, an address starts afresh.
constexpr net::NetDuration kBackoffForget = seconds(60);

// The IP the ban list and the backoff key on: an IPv4 peer reached through
// the IPv6 socket shows as its plain IPv4 address.
std::string bare_ip(const net::SocketAddress& address) {
    return net::ip_text(address.is_v4_mapped() ? address.unmapped() : address);
}

Result<std::vector<std::string>> read_connect_texts(std::span<const std::uint8_t> payload) {
    platform::BitReader reader(payload);
    auto count = reader.read_varint_count();
    if (!count.ok()) {
        return err("count");
    }
    std::vector<std::string> texts;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto text = reader.read_length_prefixed_bytes();
        if (!text.ok()) {
            return err("text");
        }
        texts.push_back(std::move(*text));
    }
    return texts;
}

void forget_new_client(SessionBlock& block, SessionHost& host, ClientId id) {
    block.clients.erase(id);
    host.forget_connection(id);
}

// The acceptance's own events are not handled again, except that a player
// replaced by a new connection from the same address loses its session.
void handle_events_of_acceptance(SessionBlock& block, SessionHost& host) {
    for (auto& event : block.server->take_events()) {
        if (const auto* gone = std::get_if<net::ServerEvent::Disconnected>(&event.detail)) {
            handle_disconnected(block, host, *gone);
        }
    }
}

bool password_passes(SessionHost& host, const net::ServerEvent::ConnectionRequest& request) {
    const std::string password = host.setting("server.password");
    if (password.empty()) {
        return true;
    }
    return request.password_proof == net::password_proof(password_digest(password),
                                                         request.server_cookie,
                                                         request.client_nonce);
}

// Decides one request whose address is not waiting out a password delay.
void decide_connect(SessionBlock& block, SessionHost& host,
                    const net::ServerEvent::ConnectionRequest& request, net::NetTime now) {
    if (!block.accepting) {
        reject_pending_connect(block, host, request, "CR_SERVERCLOSED", now);
        return;
    }
    auto texts = read_connect_texts(request.payload);
    if (!texts.ok()) {
        reject_pending_connect(block, host, request, "CR_INVALID_CONNECT_PACKET", now);
        return;
    }
    const std::string ip = bare_ip(request.address);
    const std::int64_t unix_now = host.unix_time();
    for (const auto& ban : host.ban_list().bans) {
        if (ban.ip == ip && ban.until > unix_now) {
            reject_pending_connect(block, host, request, "CR_YOUAREBANNED", now);
            return;
        }
    }
    if (!password_passes(host, request)) {
        auto& backoff = block.password_backoff[ip];
        ++backoff.failures;
        backoff.last_failure = now;
        backoff.next_answer = now + password_backoff_delay(backoff.failures);
        reject_pending_connect(block, host, request, "CHR_PASSWORD", now);
        return;
    }
    block.password_backoff.erase(ip);

    const ClientId id = kRemoteClientBase + block.client_counter;
    ++block.client_counter;
    SessionClient record;
    record.address = request.address;
    block.clients.insert_or_assign(id, std::move(record));

    const std::string reason = host.rules_connect_check(id, peer_address_text(request.address));
    if (!reason.empty()) {
        reject_pending_connect(block, host, request, reason, now);
        forget_new_client(block, host, id);
        return;
    }
    const auto connection = block.server->accept_pending(request.pending_id, now);
    if (!connection) {
        // The endpoint has refused a full server itself, or the handshake
        // has expired.
        forget_new_client(block, host, id);
        return;
    }
    if (auto* conn = block.server->connection(*connection)) {
        conn->set_timeout(seconds(15));
    }
    handle_events_of_acceptance(block, host);
    auto record_it = block.clients.find(id);
    if (record_it == block.clients.end()) {
        return;
    }
    record_it->second.connection = *connection;
    block.connection_map[*connection] = id;
    host.log(LogLevel::normal, format_text("Connection established: %u from %s", id,
                                           net::address_text(request.address).c_str()));
    host.rules_client_enters(id, *texts);
}

bool waiting_out_backoff(SessionBlock& block, const net::SocketAddress& address, net::NetTime now) {
    const auto found = block.password_backoff.find(bare_ip(address));
    return found != block.password_backoff.end() && found->second.next_answer > now;
}

}  // namespace

void handle_connect_request(SessionBlock& block, SessionHost& host,
                            net::ServerEvent::ConnectionRequest request, net::NetTime now) {
    if (block.accepting && waiting_out_backoff(block, request.address, now)) {
        // One request an address waits with, its newest: the older ones are
        // let go unanswered and uncounted, and their handshakes make room.
        // Otherwise a guesser keeps the address's handshakes full of its own
        // guesses, decided one a delay, and the right password waits behind
        // them for longer than its client waits.
        const std::string ip = bare_ip(request.address);
        std::erase_if(block.deferred, [&](const net::ServerEvent::ConnectionRequest& older) {
            if (bare_ip(older.address) != ip) {
                return false;
            }
            (void)block.server->take_pending(older.pending_id);
            return true;
        });
        block.deferred.push_back(std::move(request));
        return;
    }
    decide_connect(block, host, request, now);
}

void run_deferred_requests(SessionBlock& block, SessionHost& host, net::NetTime now) {
    std::erase_if(block.password_backoff, [&](const auto& entry) {
        return entry.second.next_answer <= now && now - entry.second.last_failure > kBackoffForget;
    });
    // A handshake that expired while it waited has a client that gave up on
    // it: deciding it now would count a failure nobody waits for and renew
    // the delay.
    std::erase_if(block.deferred, [&](const net::ServerEvent::ConnectionRequest& request) {
        return !block.server->has_pending(request.pending_id);
    });
    std::vector<net::ServerEvent::ConnectionRequest> waiting;
    for (auto& request : std::exchange(block.deferred, {})) {
        if (block.accepting && waiting_out_backoff(block, request.address, now)) {
            waiting.push_back(std::move(request));
        } else {
            decide_connect(block, host, request, now);
        }
    }
    for (auto& request : waiting) {
        block.deferred.push_back(std::move(request));
    }
}

std::uint64_t password_digest(std::string_view password) {
    if (password.empty()) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
    return net::sip_hash_24(kDigestKey0, kDigestKey1, {bytes, password.size()}) | 1u;
}

void reject_pending_connect(SessionBlock& block, SessionHost& host,
                            const net::ServerEvent::ConnectionRequest& request,
                            std::string_view reason, net::NetTime now) {
    host.log(LogLevel::normal, "Connect request from " + net::address_text(request.address) +
                                   " rejected: " + std::string(reason));
    if (!block.server) {
        return;
    }
    if (auto handshake = block.server->take_pending(request.pending_id)) {
        block.server->send_reject(*handshake, std::string(reason), now);
    }
}

net::NetDuration password_backoff_delay(std::uint32_t failures) {
    // 0.5 s after the first, doubling, never more than 4 s: the client's
    // handshake still gets its answer within the server's 5-second window.
    if (failures == 0) {
        return net::NetDuration::zero();
    }
    const std::uint32_t doublings = std::min<std::uint32_t>(failures - 1, 3);
    return std::chrono::milliseconds(500) * (1u << doublings);
}

}  // namespace kr::engine
