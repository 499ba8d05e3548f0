/*
 * Keeps the list of game servers and answers the datagrams that build and read it. A datagram
 * passes its IP's rate limit, is decoded and goes to the handler of its kind; a server gets on the
 * list only by returning the cookie it was sent in a challenge. Each entry has two addresses: the
 * map key, which clients are given, and `source`, to which the master itself sends. The sorted
 * index holds the same keys as the map, so the two must change together. Log lines gather in
 * `pending_log` for the caller to print and clear.
 */
#include "master/master_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <variant>

#include "net/address_scope.h"
#include "net/bytes.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "platform/overload.h"

namespace kr::master {

namespace {

// The length of one cookie window. The current and the previous window are accepted, so a cookie
// lasts from 30 up to 60 seconds, depending on when in its window it was made.
constexpr std::uint64_t kCookieWindowSeconds = 30;
constexpr NetDuration kHeartbeatLifetime = std::chrono::seconds(70);
// The same lifetime as a plain number for the log text; change both together or the log reports
// the wrong time.
constexpr std::uint64_t kHeartbeatLifetimeSeconds = 70;
// Three query intervals, so a single lost reply does not blank a server's info.
constexpr NetDuration kInfoLifetime = std::chrono::seconds(90);
constexpr NetDuration kRateLimitIdle = std::chrono::seconds(10);
constexpr NetDuration kInfoQueryInterval = std::chrono::seconds(30);
constexpr double kInfoQueryRate = 200.0;
constexpr double kInfoQueryCapacity = 20.0;
// One byte more than a datagram may hold, so that an oversize datagram is
// seen as too large rather than cut to a valid-looking one.
constexpr std::size_t kReceiveBuffer = net::kMaxDatagram + 1;

// Zero-padded lower-case hex: 255 gives "00000000000000ff". The 17th char is snprintf's terminator
// and is left out of the string.
std::string hex16(std::uint64_t value) {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
    return std::string(text.data(), 16);
}

// The rate-limit key of a source: its IP alone.
net::SocketAddress ip_key(const net::SocketAddress& source) {
    net::SocketAddress key = source;
    key.port = 0;
    key.flow_info = 0;
    key.scope_id = 0;
    return key;
}

// Orders addresses by family and IP alone, so that every port of one IP is
// one run of the sorted index.
bool ip_less(const net::SocketAddress& a, const net::SocketAddress& b) {
    return std::tie(a.family, a.ip) < std::tie(b.family, b.ip);
}

void send(MasterState& state, const net::MasterMessage& message,
          const net::SocketAddress& destination) {
    // A lost reply is covered by the peer's next heartbeat or request.
    (void)state.socket->send_to(net::encode_net_message(message), destination);
}

// The address to list a server under. With a public address set, a private source gets that IP and
// keeps its port; other sources stay as they are. The caller keeps the real source as well, since
// replies still have to go there.
net::SocketAddress registered_address(const MasterState& state, const net::SocketAddress& source) {
    if (!state.public_address || !net::is_private_address(source)) {
        return source;
    }
    const platform::IpAddress& ip = *state.public_address;
    if (!ip.v6) {
        return net::SocketAddress::v4({ip.bytes[0], ip.bytes[1], ip.bytes[2], ip.bytes[3]},
                                      source.port);
    }
    return net::SocketAddress::v6(ip.bytes, source.port);
}

// Inserts at the sorted place and skips an address already present, so the index stays ordered and
// free of duplicates, as the binary searches and the list pages need.
void index_insert(MasterState& state, const net::SocketAddress& address) {
    const auto at = std::lower_bound(state.sorted.begin(), state.sorted.end(), address);
    if (at == state.sorted.end() || *at != address) {
        state.sorted.insert(at, address);
    }
}

void index_erase(MasterState& state, const net::SocketAddress& address) {
    const auto at = std::lower_bound(state.sorted.begin(), state.sorted.end(), address);
    if (at != state.sorted.end() && *at == address) {
        state.sorted.erase(at);
    }
}

// Two binary searches find the run of addresses that share the IP. This relies on the index's own
// order comparing family and IP before the port; otherwise the run would be split.
std::size_t servers_on_ip(const MasterState& state, const net::SocketAddress& address) {
    const auto [first, last] =
        std::equal_range(state.sorted.begin(), state.sorted.end(), address, ip_less);
    return static_cast<std::size_t>(std::distance(first, last));
}

// Recomputes the cookie instead of looking it up, so nothing is stored for a source that has only
// been challenged. At 65 s the window is 2, and cookies of windows 2 and 1 pass, that is, those
// made from 30 s on.
bool cookie_is_good(const MasterState& state, const net::SocketAddress& source,
                    std::uint64_t cookie, NetTime now) {
    const std::uint64_t window = net::whole_seconds(now) / kCookieWindowSeconds;
    if (cookie == challenge_cookie(state.k0, state.k1, source, window)) {
        return true;
    }
    // Window 0 has no predecessor; without the test the unsigned subtraction would wrap.
    return window > 0 && cookie == challenge_cookie(state.k0, state.k1, source, window - 1);
}

void handle_heartbeat(MasterState& state, const net::Heartbeat& heartbeat,
                      const net::SocketAddress& source, NetTime now) {
    state.counters.heartbeats += 1;
    // Comes before any change to the list: a source without a good cookie gets only a challenge,
    // with its echo returned, and has to send its heartbeat again with the new cookie.
    if (!cookie_is_good(state, source, heartbeat.cookie, now)) {
        state.counters.challenges += 1;
        const std::uint64_t window = net::whole_seconds(now) / kCookieWindowSeconds;
        send(state,
             net::MasterChallenge{heartbeat.echo,
                                  challenge_cookie(state.k0, state.k1, source, window)},
             source);
        return;
    }
    const net::SocketAddress address = registered_address(state, source);
    const std::string id_text = "(id " + hex16(heartbeat.instance_id) + ")";
    // Closing is also behind the cookie check. It gets no reply, and closing an address that is
    // not listed does nothing.
    if (heartbeat.closing) {
        if (state.servers.erase(address) > 0) {
            index_erase(state, address);
            state.pending_log.push_back("dropped " + net::address_text(address) + " " + id_text +
                                        ": server closed");
            state.counters.servers_removed += 1;
        }
        return;
    }
    // A known server is renewed in place. A new instance id is logged as a restart, but the entry
    // keeps its introduction bucket and its last info.
    if (auto known = state.servers.find(address); known != state.servers.end()) {
        ServerEntry& entry = known->second;
        if (entry.id != heartbeat.instance_id) {
            state.pending_log.push_back("restarted " + net::address_text(address) + " " + id_text);
        }
        entry.id = heartbeat.instance_id;
        entry.last_heartbeat = now;
        entry.source = source;
    } else {
        // Counted on the listed address, so private servers mapped to the public IP share that
        // IP's limit. A refused server gets no reply; its heartbeat counts as dropped.
        if (servers_on_ip(state, address) >= state.limits.servers_per_ip ||
            state.servers.size() >= state.limits.servers) {
            state.counters.dropped += 1;
            return;
        }
        state.counters.registrations += 1;
        state.pending_log.push_back("added " + net::address_text(address) + " " + id_text);
        ServerEntry entry;
        entry.introductions = TokenBucket{state.limits.introductions_per_server, now};
        entry.last_heartbeat = now;
        entry.source = source;
        entry.id = heartbeat.instance_id;
        state.servers.emplace(address, std::move(entry));
        index_insert(state, address);
    }
    // Tells the server the address it is listed under, which may differ from the source this goes
    // to.
    send(state, net::Registered{heartbeat.echo, address}, source);
}

void handle_list_request(MasterState& state, const net::ListRequest& request,
                         const net::SocketAddress& source) {
    state.counters.list_requests += 1;
    const std::size_t n = state.sorted.size();
    // Rounded up, with at least one page so that an empty list still gets a reply, and at most 255
    // because the count travels in one byte. One address more than two full pages gives 3 pages.
    const std::size_t pages =
        std::clamp<std::size_t>((n + net::kMaxListAddresses - 1) / net::kMaxListAddresses, 1, 255);
    // A page past the end gives the last one: asking for page 9 of 3 returns page 2, and the reply
    // carries the number actually sent.
    const std::size_t page = std::min<std::size_t>(request.page, pages - 1);
    const std::size_t first = std::min(n, page * net::kMaxListAddresses);
    const std::size_t last = std::min(n, first + net::kMaxListAddresses);
    net::ListReply reply;
    reply.echo = request.echo;
    reply.page = static_cast<std::uint8_t>(page);
    reply.page_count = static_cast<std::uint8_t>(pages);
    reply.addresses.assign(state.sorted.begin() + static_cast<std::ptrdiff_t>(first),
                           state.sorted.begin() + static_cast<std::ptrdiff_t>(last));
    send(state, reply, source);
}

void handle_intro_request(MasterState& state, const net::IntroRequest& request,
                          const net::SocketAddress& source, NetTime now) {
    // Looked up by listed address, the one clients know. An unknown server is ignored without a
    // reply or a count.
    auto known = state.servers.find(request.server);
    if (known == state.servers.end()) {
        return;
    }
    if (!known->second.introductions.take(state.limits.introductions_per_server, now)) {
        state.counters.dropped += 1;
        return;
    }
    state.counters.introductions += 1;
    // The server, not the requester, gets the message: it learns the requester's address, sent to
    // its real source rather than its listed address.
    send(state, net::Introduce{source}, known->second.source);
}

void handle_info_reply(MasterState& state, const net::InfoReply& reply,
                       const net::SocketAddress& source, NetTime now) {
    // A scan, because the map is keyed by listed address while the reply comes from the real
    // source. The token must be that of the latest query, so a late answer to an older one is not
    // taken and counts as malformed, as does a record that cannot be read.
    for (auto& [address, entry] : state.servers) {
        if (entry.source != source || !entry.query_sent || entry.query_id != reply.query_token) {
            continue;
        }
        auto info = net::read_server_info(reply.record);
        if (!info) {
            break;
        }
        entry.info = ReceivedInfo{std::move(info).value(), now};
        state.counters.info_replies += 1;
        return;
    }
    state.counters.malformed += 1;
}

// A request of another protocol version is dropped here without a reply; it is not counted as
// malformed.
void handle_master_message(MasterState& state, const net::MasterMessage& message,
                           const net::SocketAddress& source, NetTime now) {
    std::visit(Overload{
                   [&](const net::Heartbeat& m) {
                       if (m.version == net::kMasterVersion) {
                           handle_heartbeat(state, m, source, now);
                       }
                   },
                   [&](const net::ListRequest& m) {
                       if (m.version == net::kMasterVersion) {
                           handle_list_request(state, m, source);
                       }
                   },
                   [&](const net::IntroRequest& m) {
                       if (m.version == net::kMasterVersion) {
                           handle_intro_request(state, m, source, now);
                       }
                   },
                   // What the master itself sends is never acted on.
                   [](const auto&) {},
               },
               message);
}

}  // namespace

// Packs the address into 27 bytes: family 1, IP 16, port and flow info 6, scope id 4. The port
// sits above the 32 bits of flow info, so the XOR joins the two without overlap, and six bytes
// hold both.
std::size_t KeyedAddressHash::operator()(const net::SocketAddress& address) const {
    // On the stack: a lookup runs for every datagram.
    std::array<std::uint8_t, 27> block{};
    block[0] = static_cast<std::uint8_t>(address.family);
    std::copy(address.ip.begin(), address.ip.end(), block.begin() + 1);
    const std::uint64_t rest = (std::uint64_t{address.port} << 32) ^ address.flow_info;
    for (int i = 0; i < 6; ++i) {
        block[17 + i] = static_cast<std::uint8_t>(rest >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        block[23 + i] = static_cast<std::uint8_t>(address.scope_id >> (8 * i));
    }
    return static_cast<std::size_t>(net::sip_hash_24(k0, k1, block));
}

MasterState make_master_state(std::unique_ptr<net::Transport> socket, std::uint64_t seed,
                              std::optional<platform::IpAddress> public_address) {
    MasterState state;
    state.socket = std::move(socket);
    state.generator.state = seed;
    // The order of these draws matters: with a given seed, the first two outputs are the cookie
    // keys and the later ones the query ids.
    state.k0 = state.generator.next();
    state.k1 = state.generator.next();
    // The maps' key is drawn from the cookie keys rather than the generator,
    // so that the info query ids stay its further outputs.
    const KeyedAddressHash hash{net::SplitMix64::mix(state.k0 ^ net::kGoldenGamma),
                                net::SplitMix64::mix(state.k1 + net::kGoldenGamma)};
    state.servers = ServerMap(0, hash);
    state.rate_limits = BucketMap(0, hash);
    state.public_address = public_address;
    return state;
}

void master_handle_datagram(MasterState& state, std::span<const std::uint8_t> bytes,
                            const net::SocketAddress& source, NetTime now) {
    // Charged before decoding, so a datagram over the limit costs no parsing. try_emplace leaves
    // an existing bucket as it is; a new one is made only for an IP not yet known.
    auto [bucket, created] = state.rate_limits.try_emplace(
        ip_key(source), TokenBucket{state.limits.datagrams_per_ip, now});
    if (!bucket->second.take(state.limits.datagrams_per_ip, now)) {
        state.counters.dropped += 1;
        return;
    }
    if (auto message = net::decode_master_message(bytes)) {
        handle_master_message(state, *message, source, now);
        return;
    }
    // Not a master message, so tried as a game packet; the info reply is the only kind of those
    // acted on, and the rest count as malformed.
    auto packet = net::decode_game_packet(bytes);
    if (packet) {
        if (const auto* reply = std::get_if<net::InfoReply>(&*packet)) {
            handle_info_reply(state, *reply, source, now);
            return;
        }
    }
    state.counters.malformed += 1;
}

// Removes servers silent for more than 70 s (at exactly 70 s one still stays) and clears info
// older than 90 s while keeping its server listed.
void expire_servers(MasterState& state, NetTime now) {
    bool removed = false;
    for (auto it = state.servers.begin(); it != state.servers.end();) {
        ServerEntry& entry = it->second;
        if (now - entry.last_heartbeat > kHeartbeatLifetime) {
            state.pending_log.push_back("dropped " + net::address_text(it->first) + " (id " +
                                        hex16(entry.id) + "): no heartbeat for " +
                                        std::to_string(kHeartbeatLifetimeSeconds) + "s");
            state.counters.servers_removed += 1;
            it = state.servers.erase(it);
            removed = true;
            continue;
        }
        if (entry.info && now - entry.info->received > kInfoLifetime) {
            entry.info.reset();
        }
        ++it;
    }
    // The index is swept once after the loop, however many servers went, instead of being searched
    // for each.
    if (removed) {
        std::erase_if(state.sorted, [&](const net::SocketAddress& address) {
            return !state.servers.contains(address);
        });
    }
}

// Keeps the map from growing with every IP ever seen; an IP that returns later starts with a new
// bucket.
void prune_rate_limits(MasterState& state, NetTime now) {
    std::erase_if(state.rate_limits,
                  [&](const auto& entry) { return now - entry.second.refill >= kRateLimitIdle; });
}

void poll_server_info(MasterState& state, NetTime now) {
    TokenBucket& bucket = state.info_query_bucket;
    bucket.top_up(kInfoQueryRate, kInfoQueryCapacity, now);
    if (bucket.tokens < 1.0) {
        return;
    }
    // Only whole tokens are spent: 3.7 tokens allow 3 queries and, if all are used, leave 0.7 for
    // the next pass.
    const auto budget = static_cast<std::size_t>(std::floor(bucket.tokens));
    std::vector<std::pair<net::SocketAddress, std::uint64_t>> picked;
    for (auto& [address, entry] : state.servers) {
        if (picked.size() >= budget) {
            break;
        }
        // A server never asked is due at once. One that is due but finds the budget spent stays
        // due for a later pass, as its `query_sent` is unchanged.
        if (entry.query_sent && now - *entry.query_sent < kInfoQueryInterval) {
            continue;
        }
        // A fresh id for each query replaces the last one, which is what handle_info_reply matches
        // against.
        entry.query_id = state.generator.next();
        entry.query_sent = now;
        picked.emplace_back(entry.source, entry.query_id);
    }
    bucket.tokens -= static_cast<double>(picked.size());
    state.counters.info_queries += picked.size();
    for (const auto& [source, id] : picked) {
        (void)state.socket->send_to(
            net::encode_game_packet(net::InfoQuery{net::kProtocolVersion, id}), source);
    }
}

void master_main_loop(MasterState& state, NetTime now) {
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    // Empties the socket before the expiry below, so a heartbeat that is already waiting renews
    // its server before its age is checked. The whole pass shares one `now`.
    while (auto received = state.socket->recv_from(buffer)) {
        // The reported size may exceed the buffer; the span must not.
        const std::size_t size = std::min(received->size, buffer.size());
        master_handle_datagram(state, std::span<const std::uint8_t>(buffer.data(), size),
                               received->source, now);
    }
    expire_servers(state, now);
    prune_rate_limits(state, now);
    if (state.stats_enabled) {
        poll_server_info(state, now);
    }
}

// A keyed hash of 26 bytes: mapped IP 16, port 2, window 8. The port is included, so a cookie is
// good for one port of one IP. Setting the lowest bit means a cookie is never 0, so a heartbeat
// carrying 0 always gets a challenge.
std::uint64_t challenge_cookie(std::uint64_t k0, std::uint64_t k1,
                               const net::SocketAddress& address, std::uint64_t window) {
    net::PacketWriter block(26);
    block.raw(address.mapped_v6());
    block.u16(address.port);
    block.u64(window);
    return net::sip_hash_24(k0, k1, block.bytes) | 1u;
}

}  // namespace kr::master
