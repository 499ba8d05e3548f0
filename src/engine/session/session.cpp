#include "engine/session/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "engine/session/router_port_mapper.h"
#include "gameplay/script_forms.h"
#include "gameplay/script_text.h"
#include "net/packet.h"
#include "net/random.h"
#include "net/server_info.h"
#include "platform/ascii.h"
#include "platform/bits.h"
#include "platform/clock.h"
#include "platform/decimal_text.h"
#include "platform/thread.h"

namespace kr::engine {

namespace {

using std::chrono::seconds;

// Fixed for every peer of the protocol, like the identity.
constexpr std::uint64_t kDigestKey0 = 0x6b6f7276656c2d70ull;
constexpr std::uint64_t kDigestKey1 = 0x617373776f72642dull;

constexpr std::size_t kMaxCommandArgBytes = 255;
constexpr float kMaxRewindTicks = 18.75f;
constexpr std::uint64_t kMasterResolveSeconds = 300;
// Quiet this long after its last wrong password, an address starts afresh.
constexpr net::NetDuration kBackoffForget = seconds(60);

std::string format_text(const char* pattern, auto... values) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    if (n < 0) {
        return {};
    }
    return std::string(buffer,
                       std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

bool whole_seconds_passed(net::NetTime now, net::NetTime since, std::uint64_t n) {
    return now >= since && net::whole_seconds(now - since) >= n;
}

// The IP the ban list and the backoff key on: an IPv4 peer reached through
// the IPv6 socket shows as its plain IPv4 address.
std::string bare_ip(const net::SocketAddress& address) {
    return net::ip_text(address.is_v4_mapped() ? address.unmapped() : address);
}

// Drops the code-1 characters and cuts at 255 bytes on a character boundary.
void clean_command_text(std::string& text) {
    std::erase(text, '\x01');
    if (text.size() <= kMaxCommandArgBytes) {
        return;
    }
    std::size_t cut = kMaxCommandArgBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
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

std::vector<std::pair<ClientId, std::uint32_t>> connected_pairs(const SessionBlock& block) {
    std::vector<std::pair<ClientId, std::uint32_t>> pairs;
    for (const auto& [id, client] : block.clients) {
        if (client.connection) {
            pairs.emplace_back(id, *client.connection);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void forget_new_client(SessionBlock& block, SessionHost& host, ClientId id) {
    block.clients.erase(id);
    host.forget_connection(id);
}

void handle_disconnected(SessionBlock& block, SessionHost& host,
                         const net::ServerEvent::Disconnected& event) {
    const auto found = block.connection_map.find(event.connection_id);
    if (found == block.connection_map.end()) {
        return;
    }
    const ClientId id = found->second;
    block.connection_map.erase(found);
    // The reason is the peer's own text: it may not start lines of its own
    // in the server's log.
    host.log(0, format_text("Client %u dropped: %s", id,
                            gameplay::strip_control_chars(event.reason.text()).c_str()));
    if (auto client = block.clients.find(id); client != block.clients.end()) {
        client->second.connection.reset();
        client->second.drop_pending = true;
    }
    if (handle_server_drop(block, host, id, "")) {
        host.unbind_connection_player(id);
    }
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
    host.log(0, format_text("Connection established: %u from %s", id,
                            net::address_text(request.address).c_str()));
    host.rules_client_enters(id, *texts);
}

bool waiting_out_backoff(SessionBlock& block, const net::SocketAddress& address, net::NetTime now) {
    const auto found = block.password_backoff.find(bare_ip(address));
    return found != block.password_backoff.end() && found->second.next_answer > now;
}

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

void handle_session_bytes(SessionBlock& block, SessionHost& host, ClientId id,
                          std::span<const std::uint8_t> bytes) {
    net::TextTable table;
    auto decoded = decode_session_message(bytes, table);
    if (!decoded.ok()) {
        host.log(1, format_text("Client %u: bad message dropped", id));
        return;
    }
    SessionMessage& message = *decoded;
    if (auto* command = std::get_if<session::Command>(&message)) {
        if (std::holds_alternative<gameplay::ObjectCommand>(command->command)) {
            host.log(1, format_text("Client %u: command %s refused", id,
                                    gameplay::client_command_to_script(command->command).name));
            return;
        }
        for (std::string* text : gameplay::client_command_args(command->command)) {
            clean_command_text(*text);
        }
        host.queue_command(id, std::move(command->command));
    } else if (auto* ack = std::get_if<session::LoadDataAck>(&message)) {
        host.queue_phase_one_ack(id, std::move(ack->phase));
    } else if (std::holds_alternative<session::MissionLoaded>(message)) {
        auto client = block.clients.find(id);
        if (client != block.clients.end()) {
            if (client->second.connection) {
                if (auto* conn = block.server->connection(*client->second.connection)) {
                    conn->set_timeout(seconds(10));
                }
            }
            client->second.loaded = true;
        }
        host.queue_phase_three(id);
    } else {
        host.log(1, format_text("Client %u: unexpected message", id));
    }
}

void handle_message(SessionBlock& block, SessionHost& host, net::ServerEvent::Message& event) {
    const auto found = block.connection_map.find(event.connection_id);
    if (found == block.connection_map.end()) {
        return;
    }
    const ClientId id = found->second;
    if (event.channel == 2) {
        auto client = block.clients.find(id);
        if (!event.bytes.empty() && event.bytes[0] == 2 && client != block.clients.end()) {
            host.read_client_input(std::span<const std::uint8_t>(event.bytes).subspan(1),
                                   client->second.input);
        }
        return;
    }
    handle_session_bytes(block, host, id, event.bytes);
}

void broadcast_pings(SessionBlock& block, SessionHost& host, net::NetTime now) {
    block.ping_timer = now;
    session::Pings pings;
    if (auto local = host.local_server_end()) {
        if (auto player = host.player_of(*local)) {
            pings.pings.push_back({*player, 0});
        }
    }
    const auto pairs = connected_pairs(block);
    for (const auto& [id, connection] : pairs) {
        auto player = host.player_of(id);
        auto* conn = block.server->connection(connection);
        if (!player || conn == nullptr) {
            continue;
        }
        const auto stats = conn->stats(now);
        if (stats.rtt <= net::NetDuration::zero()) {
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stats.rtt).count();
        pings.pings.push_back({*player, static_cast<std::uint32_t>(std::min<long long>(ms, 9999))});
    }
    net::TextTable table;
    const auto bytes = encode_session_message(SessionMessage{pings}, table);
    broadcast_session_bytes(block, pairs, bytes, now);
    host.post_local_pings(pings.pings);
}

void broadcast_rows(SessionBlock& block, SessionHost& host, net::NetTime now) {
    const bool due = whole_seconds_passed(now, block.rows_timer, 2);
    session::PlayerRows rows;
    if (!host.has_server_state()) {
        if (!due) {
            return;
        }
    } else {
        const bool changed = host.take_rows_changed();
        if (!changed && !due) {
            return;
        }
        rows.rows = host.player_rows();
    }
    block.rows_timer = now;
    net::TextTable table;
    const auto bytes = encode_session_message(SessionMessage{rows}, table);
    broadcast_session_bytes(block, connected_pairs(block), bytes, now);
    host.post_local_rows(rows.rows);
}

void start_resolution(SessionBlock& block, SessionHost& host, const std::string& wanted,
                      net::NetTime now) {
    auto channel = std::make_shared<ResolverChannel>();
    MasterResolver resolve = block.resolve_master_list;
    const bool started = host.start_thread([channel, resolve, wanted] {
        auto addresses = resolve ? resolve(wanted) : std::vector<net::SocketAddress>{};
        std::lock_guard lock(channel->mutex);
        channel->result = std::move(addresses);
    });
    if (!started) {
        // Tried again at the next poll; the text stays unresolved until then.
        block.resolve_wanted = true;
        host.log(1, "Master list: could not start the resolver; trying again");
        return;
    }
    block.resolve_wanted = false;
    block.master_text = wanted;
    block.resolve_start = now;
    block.resolver = std::move(channel);
}

std::uint64_t instance_id(SessionBlock& block, std::uint16_t port) {
    if (block.instance_random == 0) {
        block.instance_random = net::random_seed();
    }
    return net::compute_instance_id(port, block.instance_random);
}

void update_master_listing(SessionBlock& block, SessionHost& host, net::NetTime now) {
    const std::uint16_t port = block.server->transport().local_address().port;
    std::string wanted;
    if (block.list_on_master && block.accepting &&
        !equals_ignore_ascii_case(host.setting("server.display_on_master"), "never")) {
        wanted = host.setting("net.master_server");
    }
    if (block.resolver) {
        std::optional<std::vector<net::SocketAddress>> result;
        {
            std::lock_guard lock(block.resolver->mutex);
            result = std::move(block.resolver->result);
        }
        if (result) {
            block.resolved_masters = std::move(*result);
            block.resolver.reset();
        }
    }
    if (wanted != block.master_text) {
        // A resolution still running is for the old text: its answer must
        // not register the server with masters it no longer wants.
        block.resolver.reset();
        block.resolved_masters.clear();
        block.master_text.clear();
        if (!wanted.empty()) {
            start_resolution(block, host, wanted, now);
        } else {
            block.resolve_wanted = false;
        }
    } else if (!wanted.empty() && !block.resolver &&
               (block.resolve_wanted ||
                whole_seconds_passed(now, block.resolve_start, kMasterResolveSeconds))) {
        start_resolution(block, host, wanted, now);
    }
    block.server->set_master_servers(block.resolved_masters, instance_id(block, port), now);

    std::vector<MasterStatus> status;
    for (const auto& registration : block.server->master_registrations()) {
        status.push_back(
            {registration.master, registration.registered, registration.public_address});
    }
    if (status == block.master_status) {
        return;
    }
    for (const auto& entry : status) {
        if (std::find(block.master_status.begin(), block.master_status.end(), entry) !=
            block.master_status.end()) {
            continue;
        }
        const std::string master = net::address_text(entry.master);
        if (entry.registered && entry.public_address) {
            host.log(0,
                     format_text("Master server %s: listed; this server's internet address is %s",
                                 master.c_str(), net::address_text(*entry.public_address).c_str()));
        } else {
            host.log(0, format_text("Master server %s: not listed", master.c_str()));
        }
    }
    block.master_status = std::move(status);
}

void update_port_mapping(SessionBlock& block, SessionHost& host) {
    const auto number = leading_integer(host.setting("net.port_mapping"));
    const bool wanted = block.accepting && !block.transport_factory && number && *number != 0;
    if (!wanted) {
        if (block.port_mapping_started && block.port_mapper) {
            block.port_mapper->stop();
        }
        block.port_mapping_started = false;
        block.port_mapping_logged.reset();
        return;
    }
    const std::uint16_t port = block.server->transport().local_address().port;
    if (!block.port_mapping_started) {
        if (!block.port_mapper) {
            block.port_mapper = std::make_unique<RouterPortMapper>();
        }
        block.port_mapper->start(port);
        block.port_mapping_started = true;
    }
    const PortMappingReport status = block.port_mapper->status();
    if (block.port_mapping_logged == status) {
        return;
    }
    block.port_mapping_logged = status;
    if (status.state == PortMappingReport::State::Mapped) {
        host.log(0, format_text("Router port mapping (%s): %s:%u -> UDP %u", status.method.c_str(),
                                status.external_address.value_or("?").c_str(),
                                static_cast<unsigned>(status.external_port),
                                static_cast<unsigned>(port)));
    } else if (status.state == PortMappingReport::State::Failed) {
        host.log(1, format_text("Router port mapping failed (%s); forward UDP %u by hand for "
                                "internet players",
                                status.failure.c_str(), static_cast<unsigned>(port)));
    }
}

double ms_of(net::NetDuration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string stats_line(const std::string& inner, const net::ConnectionStats& stats) {
    return format_text(
        "[net] %s: rtt %.0f ms \xC2\xB1%.0f, loss %.1f %%, in %.0f B/s, out %.0f B/s, resends "
        "%llu, "
        "reliable sent %llu #%016llx, received %llu #%016llx",
        inner.c_str(), ms_of(stats.rtt), ms_of(stats.rtt_variation),
        static_cast<double>(stats.loss_ratio) * 100.0,
        static_cast<double>(stats.bytes_received_last_second),
        static_cast<double>(stats.bytes_sent_last_second),
        static_cast<unsigned long long>(stats.resends),
        static_cast<unsigned long long>(stats.reliable_sent),
        static_cast<unsigned long long>(stats.reliable_sent_digest),
        static_cast<unsigned long long>(stats.reliable_received),
        static_cast<unsigned long long>(stats.reliable_received_digest));
}

// Forgets the client-side session's snapshot state and its server texts.
void discard_client_session(SessionBlock& block, SessionHost& host) {
    block.server_text_table = {};
    host.discard_client_session_state();
}

void handle_client_disconnect(SessionBlock& block, SessionHost& host,
                              const net::DisconnectReason& reason) {
    using R = net::DisconnectReason;
    using Kind = ServerConnectionEvent::Kind;
    const std::string text = reason.text();
    std::optional<ServerConnectionEvent> event;
    if (std::holds_alternative<R::Timeout>(reason.detail)) {
        event = ServerConnectionEvent{Kind::ServerTimedOut, text};
    } else if (std::holds_alternative<R::ConnectTimeout>(reason.detail)) {
        event = ServerConnectionEvent{Kind::TimedOut, text};
    } else if (std::holds_alternative<R::ClosedByPeer>(reason.detail)) {
        event = ServerConnectionEvent{Kind::Dropped, text};
    } else if (std::holds_alternative<R::Rejected>(reason.detail)) {
        std::string shown = text;
        if (text == "CHR_PASSWORD") {
            if (const auto& server = block.client->server_address()) {
                block.password_request = peer_address_text(*server);
            }
        } else if (text == "CR_WRONGVERSION") {
            shown = "CR_INVALID_PROTOCOL_VERSION";
        }
        event = ServerConnectionEvent{Kind::Rejected, shown};
    } else if (!std::holds_alternative<R::Closed>(reason.detail)) {
        event = ServerConnectionEvent{Kind::Failed, text};
    }
    host.log(0, "Connection ended: " + gameplay::strip_control_chars(text));
    block.client.reset();
    const auto own = block.own_id;
    if (!own) {
        return;
    }
    discard_client_session(block, host);
    host.forget_connection(*own);
    if (event) {
        host.queue_connection_event(*own, *event);
    }
    host.queue_end_session(*own);
    block.own_id.reset();
}

void update_lagging(SessionBlock& block, SessionHost& host, net::NetTime now) {
    if (!block.own_id) {
        block.lagging = false;
        return;
    }
    const double lenient = platform::parse_number_lenient(host.setting("net.lag_threshold"));
    const double threshold_ms = lenient > 0.0 ? std::min(lenient, 1e15) : 400.0;
    const auto threshold = std::chrono::milliseconds(static_cast<std::int64_t>(threshold_ms));
    const bool lagging = host.snapshots_decoded() > 0 && now > block.last_snapshot &&
                         now - block.last_snapshot > threshold;
    if (lagging != block.lagging) {
        block.lagging = lagging;
        host.set_connection_lagging(*block.own_id, lagging);
    }
}

}  // namespace

std::int64_t SessionHost::unix_time() {
    return platform::unix_time_seconds();
}

bool SessionHost::start_thread(std::function<void()> body) {
    // Dropping the handle detaches the thread.
    return platform::Thread::start("kr-session", 0,
                                   [body = std::move(body)]() -> Status {
                                       body();
                                       return {};
                                   })
        .ok();
}

std::uint64_t protocol_identity(const SessionBlock& block) {
    return block.protocol_identity_override.value_or(kProtocolIdentity);
}

std::uint64_t password_digest(std::string_view password) {
    if (password.empty()) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
    return net::sip_hash_24(kDigestKey0, kDigestKey1, {bytes, password.size()}) | 1u;
}

net::NetTime session_now(const SessionBlock& block) {
    double ms = 0.0;
    if (block.fixed_clock_ms) {
        ms = *block.fixed_clock_ms;
    } else {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                       block.created)
                 .count();
    }
    if (!(ms > 0.0)) {
        return net::NetTime::zero();
    }
    return net::NetTime(static_cast<std::int64_t>(std::llround(ms * 1e6)));
}

Result<std::unique_ptr<net::Transport>> bind_udp_port(SessionBlock& block, std::uint16_t port) {
    if (block.transport_factory) {
        return (*block.transport_factory)(port);
    }
    KR_TRY(pair, net::bind_udp_sockets(port));
    return std::unique_ptr<net::Transport>(std::move(*pair));
}

std::vector<std::uint16_t> server_port_candidates(const SessionBlock& block) {
    const auto chosen = block.fixed_port ? block.fixed_port : block.requested_port;
    if (chosen && *chosen == 0) {
        return {0};
    }
    const std::uint32_t first = chosen ? *chosen : 28000;
    std::vector<std::uint16_t> ports;
    for (std::uint32_t p = first; p < first + 10 && p <= 0xFFFF; ++p) {
        ports.push_back(static_cast<std::uint16_t>(p));
    }
    return ports;
}

void open_server_port(SessionBlock& block, SessionHost& host, bool allow) {
    block.accepting = allow;
    if (!allow || block.server) {
        return;
    }
    if (!block.ban_list_loaded) {
        host.load_ban_list();
        block.ban_list_loaded = true;
    }
    const auto candidates = server_port_candidates(block);
    std::string last_error;
    for (std::uint16_t port : candidates) {
        auto transport = bind_udp_port(block, port);
        if (!transport.ok()) {
            last_error = transport.error();
            continue;
        }
        const net::SocketAddress local = (*transport)->local_address();
        net::SplitMix64 seeder{net::random_seed()};
        auto link = net::create_simulated_link(std::move(*transport), seeder.next());
        block.server_link = link.handle;
        net::NetServerConfig config;
        config.build = protocol_identity(block);
        config.max_connections = block.max_connections;
        block.server = std::make_unique<net::NetServer>(std::move(link.socket), config);
        host.log(0, "Server listening on " + net::address_text(local));
        block.unbound_ports.clear();
        return;
    }
    block.unbound_ports = candidates;
    host.log(1, format_text("allowConnections: could not open UDP port %u: %s",
                            static_cast<unsigned>(candidates.front()), last_error.c_str()));
}

std::optional<net::SocketAddress> server_local_address(const SessionBlock& block) {
    if (!block.server) {
        return std::nullopt;
    }
    return block.server->transport().local_address();
}

void session_poll(SessionBlock& block, SessionHost& host) {
    const net::NetTime now = session_now(block);
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    if (block.client_link) {
        net::set_link_clock(block.client_link, now);
    }
    if (block.server) {
        block.server->poll(now);
        for (auto& event : block.server->take_events()) {
            std::visit(
                [&](auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, net::ServerEvent::ConnectionRequest>) {
                        handle_connect_request(block, host, std::move(e), now);
                    } else if constexpr (std::is_same_v<T, net::ServerEvent::Disconnected>) {
                        handle_disconnected(block, host, e);
                    } else if constexpr (std::is_same_v<T, net::ServerEvent::Message>) {
                        handle_message(block, host, e);
                    }
                },
                event.detail);
            if (!block.server) {
                break;
            }
        }
        // After the polled events: an acceptance here consumes the events
        // it causes itself.
        if (block.server) {
            run_deferred_requests(block, host, now);
        }
    }
    session_poll_client(block, host, now);
    if (block.server && whole_seconds_passed(now, block.ping_timer, 2)) {
        broadcast_pings(block, host, now);
    }
    if (block.server) {
        broadcast_rows(block, host, now);
        update_master_listing(block, host, now);
        update_port_mapping(block, host);
    } else if (block.port_mapping_started && block.port_mapper) {
        block.port_mapper->stop();
        block.port_mapping_started = false;
    }
    block.lag_compensation = parse_lag_compensation(host.setting("server.lag_compensation"));
    if (block.stats_interval && now - block.last_stats >= *block.stats_interval) {
        block.last_stats = now;
        for (const auto& line : report_net_stats(block, host)) {
            host.log(0, line);
        }
    }
}

void session_receive(SessionBlock& block) {
    if (!block.server) {
        return;
    }
    const net::NetTime now = session_now(block);
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    block.server->receive(now);
}

std::uint64_t session_datagrams_read(const SessionBlock& block) {
    return block.server ? block.server->datagrams_read() : 0;
}

void session_poll_client(SessionBlock& block, SessionHost& host, net::NetTime now) {
    if (block.client) {
        block.client->poll(now);
        for (auto& event : block.client->take_events()) {
            if (std::holds_alternative<net::ClientEvent::Connected>(event.detail)) {
                host.log(0, "Connection accepted");
                if (block.own_id) {
                    host.queue_connection_event(*block.own_id, {});
                }
            } else if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                handle_client_disconnect(block, host, gone->reason);
                break;
            } else if (auto* message = std::get_if<net::ClientEvent::Message>(&event.detail)) {
                if (message->channel == 2) {
                    if (!message->bytes.empty() && message->bytes[0] == 1) {
                        host.receive_snapshot(message->bytes);
                        block.last_snapshot = now;
                    }
                    continue;
                }
                auto decoded = decode_session_message(message->bytes, block.server_text_table);
                if (!decoded.ok()) {
                    host.log(1, "Server sent a bad message");
                    continue;
                }
                if (auto* shot = std::get_if<session::ObjectEventMessage>(&*decoded)) {
                    if (block.own_id) {
                        host.match_predicted_shot(shot->step, shot->event);
                    }
                } else if (block.own_id) {
                    host.queue_from_server(*block.own_id, std::move(*decoded));
                }
            }
        }
    }
    update_lagging(block, host, now);
}

void client_send_message(SessionBlock& block, const SessionMessage& message) {
    if (!block.client) {
        return;
    }
    net::TextTable table;
    const auto bytes = encode_session_message(message, table);
    auto* conn = block.client->connection();
    if (conn == nullptr) {
        return;
    }
    const auto now = session_now(block);
    if (conn->queue_message(0, bytes, now) == net::QueueResult::Full) {
        block.client->disconnect(net::DisconnectReason{net::DisconnectReason::Overflow{}}, true,
                                 now);
    }
}

void leave_server(SessionBlock& block, SessionHost& host, ClientId id, std::string_view reason) {
    host.log(1, reason);
    if (auto client = std::move(block.client)) {
        const auto now = session_now(block);
        if (client->state() == net::ClientState::Connected) {
            client->disconnect(
                net::DisconnectReason{net::DisconnectReason::Closed{std::string(reason)}}, true,
                now);
        }
        if (auto* conn = client->connection()) {
            conn->send(now, client->transport());
        }
    }
    if (block.own_id) {
        discard_client_session(block, host);
    }
    host.forget_connection(id);
    host.queue_connection_event(id, {ServerConnectionEvent::Kind::Dropped, std::string(reason)});
    host.queue_end_session(id);
    if (block.own_id == id) {
        block.own_id.reset();
    }
}

bool handle_server_drop(SessionBlock& block, SessionHost& host, ClientId id,
                        std::string_view reason) {
    auto found = block.clients.find(id);
    if (found == block.clients.end()) {
        if (!block.own_id || *block.own_id != id) {
            return false;
        }
        discard_client_session(block, host);
        if (auto client = std::move(block.client)) {
            if (client->state() == net::ClientState::Connected) {
                client->disconnect(
                    net::DisconnectReason{net::DisconnectReason::Closed{"disconnect"}}, true,
                    session_now(block));
            }
        }
        block.own_id.reset();
        host.forget_connection(id);
        return true;
    }
    const auto connection = std::exchange(found->second.connection, std::nullopt);
    const bool drop_pending = std::exchange(found->second.drop_pending, false);
    if (connection) {
        block.connection_map.erase(*connection);
        if (block.server) {
            const std::string text =
                reason.empty() ? "Server dropped the connection" : std::string(reason);
            block.server->disconnect(*connection,
                                     net::DisconnectReason{net::DisconnectReason::Closed{text}},
                                     session_now(block));
            block.server->take_events();
        }
        host.rules_drop_connection(id);
    } else if (drop_pending) {
        host.rules_drop_connection(id);
    }
    block.clients.erase(id);
    host.forget_connection(id);
    return true;
}

void reject_pending_connect(SessionBlock& block, SessionHost& host,
                            const net::ServerEvent::ConnectionRequest& request,
                            std::string_view reason, net::NetTime now) {
    host.log(0, "Connect request from " + net::address_text(request.address) +
                    " rejected: " + std::string(reason));
    if (!block.server) {
        return;
    }
    if (auto handshake = block.server->take_pending(request.pending_id)) {
        block.server->send_reject(*handshake, std::string(reason), now);
    }
}

void host_send_session_message(SessionBlock& block, ClientId id,
                               std::span<const SessionMessage> messages) {
    auto found = block.clients.find(id);
    if (!block.server || found == block.clients.end() || !found->second.connection) {
        return;
    }
    const auto now = session_now(block);
    const std::uint32_t connection = *found->second.connection;
    for (const auto& message : messages) {
        const auto bytes = encode_session_message(message, found->second.text_table);
        auto queued = block.server->send_message(connection, 0, bytes, now);
        if (!queued.ok() || *queued != net::QueueResult::Queued) {
            return;
        }
    }
}

void broadcast_session_bytes(SessionBlock& block,
                             std::span<const std::pair<ClientId, std::uint32_t>> pairs,
                             std::span<const std::uint8_t> bytes, net::NetTime now) {
    if (!block.server || block.clients.empty()) {
        return;
    }
    for (const auto& [id, connection] : pairs) {
        auto found = block.clients.find(id);
        if (found != block.clients.end() && found->second.connection) {
            (void)block.server->send_message(connection, 0, bytes, now);
        }
    }
}

std::vector<ClientId> sorted_connection_ids(const SessionBlock& block) {
    std::vector<ClientId> ids;
    for (const auto& entry : block.clients) {
        ids.push_back(entry.first);
    }
    return ids;
}

std::string peer_address_text(const net::SocketAddress& address) {
    // An IPv6 address goes in brackets, so that its port can be told apart.
    const std::string ip = net::ip_text(address);
    return "IP:" + (address.is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(address.port);
}

bool parse_lag_compensation(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return true;
    }
    const auto number = leading_integer(text);
    return number && *number != 0;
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

std::vector<std::string> report_net_stats(SessionBlock& block, SessionHost& host) {
    std::vector<std::string> lines;
    const auto now = session_now(block);
    if (block.server) {
        for (std::uint32_t connection : block.server->connection_ids()) {
            auto* conn = block.server->connection(connection);
            if (conn == nullptr) {
                continue;
            }
            const std::string inner =
                format_text("client %u %s", connection, net::address_text(conn->peer()).c_str());
            double average = 0.0;
            if (auto id = block.connection_map.find(connection); id != block.connection_map.end()) {
                auto client = block.clients.find(id->second);
                if (client != block.clients.end() && client->second.snapshot_count > 0) {
                    average = static_cast<double>(client->second.snapshot_bytes) /
                              static_cast<double>(client->second.snapshot_count);
                }
            }
            lines.push_back(stats_line(inner, conn->stats(now)) +
                            format_text(", snapshot avg %.0f B", average));
        }
    }
    if (block.client && block.client->connection() && block.own_id) {
        auto* conn = block.client->connection();
        lines.push_back(stats_line("server " + net::address_text(conn->peer()), conn->stats(now)));
        const PredictionCounters p = host.prediction_counters();
        lines.push_back(format_text(
            "[net] prediction: %llu of %llu reconciles mispredicted, corrections p99 %.2f m, %llu "
            "snaps; shots %llu predicted, %llu confirmed, %llu faded; server queue %.1f; delay "
            "%.1f ticks",
            static_cast<unsigned long long>(p.mispredicted),
            static_cast<unsigned long long>(p.reconciles),
            static_cast<double>(correction_p99(p.corrections)),
            static_cast<unsigned long long>(p.snapped),
            static_cast<unsigned long long>(p.shots_predicted),
            static_cast<unsigned long long>(p.shots_confirmed),
            static_cast<unsigned long long>(p.shots_faded), mean_server_queue(p.server_queue),
            static_cast<double>(p.delay_ticks)));
    }
    return lines;
}

float correction_p99(std::vector<float> corrections) {
    if (corrections.empty()) {
        return 0.0f;
    }
    std::sort(corrections.begin(), corrections.end());
    const auto index =
        static_cast<std::size_t>(std::floor(static_cast<double>(corrections.size() - 1) * 0.99));
    return corrections[index];
}

double mean_server_queue(std::span<const float> samples) {
    const std::size_t n = std::min<std::size_t>(samples.size(), 150);
    if (n == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (float sample : samples.subspan(samples.size() - n)) {
        sum += static_cast<double>(sample);
    }
    return sum / static_cast<double>(n);
}

std::optional<std::pair<double, double>> console_net_stats(SessionBlock& block, ClientId id) {
    net::Connection* conn = nullptr;
    auto found = block.clients.find(id);
    if (block.server && found != block.clients.end() && found->second.connection) {
        conn = block.server->connection(*found->second.connection);
    } else if (block.own_id == id && block.client) {
        conn = block.client->connection();
    }
    if (conn == nullptr) {
        return std::nullopt;
    }
    const auto stats = conn->stats(session_now(block));
    if (stats.rtt <= net::NetDuration::zero()) {
        return std::nullopt;
    }
    return std::pair{ms_of(stats.rtt), static_cast<double>(stats.loss_ratio) * 100.0};
}

std::optional<game::TankInput> next_client_input(SessionClient& client,
                                                 std::int64_t world_clock_ms) {
    if (!client.loaded) {
        return std::nullopt;
    }
    auto& queue = client.input.input_queue;
    if (queue.empty()) {
        ++client.missed_ticks;
    } else {
        const auto move = queue.front();
        queue.erase(queue.begin());
        client.last_command = move.command;
        client.last_taken = move.sequence;
        client.missed_ticks = 0;
    }
    // How many ticks the player saw the world behind the server: the clock
    // it displayed with a move, carried forward by the moves since.
    const auto& sample = client.input.clock_sample;
    if (sample && client.last_taken) {
        const std::uint32_t ahead = *client.last_taken - sample->sequence;
        if (ahead < 65) {
            const double ticks = static_cast<double>(ahead) - sample->value +
                                 static_cast<double>(world_clock_ms / 32) + 1.0;
            const float delay = static_cast<float>(std::clamp(ticks, 0.0, 64.0));
            client.input_delay =
                client.input_delay_known ? 0.1f * delay + 0.9f * client.input_delay : delay;
            client.input_delay_known = true;
        }
    }
    return client.last_command;
}

void apply_client_inputs(SessionBlock& block, InputTargets& targets, std::int64_t world_clock_ms) {
    targets.clear_shooter_latency();
    const bool no_objects = targets.no_control_objects();
    for (auto& [id, client] : block.clients) {
        const auto tank = no_objects ? std::nullopt : targets.controlled_tank(id);
        const auto input = next_client_input(client, world_clock_ms);
        if (!tank) {
            continue;
        }
        if (input) {
            targets.apply_input(*tank, *input);
        }
        if (client.input_delay_known && block.lag_compensation) {
            targets.set_shooter_latency(*tank, std::min(client.input_delay, kMaxRewindTicks));
        }
    }
}

std::uint8_t object_event_channel(std::uint8_t event_kind) {
    return event_kind >= 7 ? 1 : 0;
}

namespace {
void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now);
}  // namespace

void session_send(SessionBlock& block, SnapshotSource& source) {
    const auto now = session_now(block);
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    if (block.client_link) {
        net::set_link_clock(block.client_link, now);
    }
    if (block.server) {
        send_server_pass(block, source, now);
    }
    if (block.client && block.own_id) {
        auto* conn = block.client->connection();
        if (block.client->state() == net::ClientState::Connected && conn != nullptr) {
            if (auto datagram = source.client_input_datagram(conn->next_sequence())) {
                if (conn->queue_message(2, *datagram, now) == net::QueueResult::Full) {
                    block.client->disconnect(
                        net::DisconnectReason{net::DisconnectReason::Overflow{}}, true, now);
                }
            }
        }
        if (auto* still = block.client->connection()) {
            source.input_packets_acked(still->take_acked_sequences());
        }
    }
    if (block.client) {
        if (auto* conn = block.client->connection()) {
            conn->send(now, block.client->transport());
        }
    }
}

namespace {

void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now) {
    if (!source.has_world()) {
        source.clear_pending_events();
        block.server->flush_all(now);
        return;
    }
    for (auto& [id, client] : block.clients) {
        if (!client.loaded || !client.connection) {
            continue;
        }
        const std::uint32_t connection = *client.connection;
        auto* conn = block.server->connection(connection);
        if (conn == nullptr) {
            continue;
        }
        const std::uint16_t sequence = conn->next_sequence();
        const auto acked = conn->take_acked_sequences();
        auto output = source.build_snapshot(id, client, sequence, acked);
        client.snapshot_bytes += output.snapshot.size();
        client.snapshot_count += 1;

        bool closed = false;
        auto queue_event = [&](std::uint32_t step, game::NetObjectEvent event,
                               std::uint8_t channel) {
            if (closed) {
                return;
            }
            net::TextTable table;
            const auto bytes = encode_session_message(
                SessionMessage{session::ObjectEventMessage{step, std::move(event)}}, table);
            auto queued = block.server->send_message(connection, channel, bytes, now);
            if (queued.ok() && *queued == net::QueueResult::Full) {
                block.server->disconnect(
                    connection, net::DisconnectReason{net::DisconnectReason::Overflow{}}, now);
                closed = true;
            }
        };
        const std::uint32_t step = source.current_step();
        for (auto& event : output.events_now) {
            queue_event(step, std::move(event), 0);
        }
        for (auto& pending : output.events_stepped) {
            const std::uint8_t channel =
                object_event_channel(game::object_event_wire_kind(pending.event));
            queue_event(pending.tick, std::move(pending.event), channel);
        }
        if (!closed) {
            (void)block.server->send_message(connection, 2, output.snapshot, now);
        }
    }
    source.clear_pending_events();
    block.server->flush_all(now);
}

}  // namespace

}  // namespace kr::engine
