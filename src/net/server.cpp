/*
 * Drives a game server's networking from one datagram loop: receive drains the transport, charges
 * each datagram to its source's bucket and routes it to the master, data or handshake path. A
 * client gets in by a ConnectRequest, a Challenge whose cookie is computed instead of stored, a
 * ChallengeResponse that fills pending_, and accept_pending, which the owner calls. Results wait
 * in events_ until take_events. clients_ owns the connections and sources_ points into it by
 * address, so entries leave clients_ only through forget_client, which clears that pointer first.
 * Time comes from the caller, and timeouts and expiry run in poll, not in receive.
 */
#include "net/server.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <type_traits>

#include "net/master_message.h"

namespace kr::net {

namespace {

// Longer than a cookie can pass, which is under 20 s: its own 10-second window and the next. A
// repeated ChallengeResponse with a valid cookie therefore still finds the outcome.
constexpr NetDuration kOutcomeLifetime = std::chrono::seconds(30);
// Leaves room for three heartbeats 20 s apart, so one or two lost acknowledgements do not end a
// registration.
constexpr NetDuration kRegistrationLifetime = std::chrono::seconds(70);
constexpr NetDuration kInitialRtt = std::chrono::milliseconds(100);
constexpr std::uint64_t kUnregisteredInterval = 2;
constexpr std::uint64_t kRegisteredInterval = 20;
constexpr std::uint64_t kBucketIdleSeconds = 5;
constexpr double kIntroductionRate = 20.0;
constexpr int kPunchCopies = 3;
constexpr const char* kTooManyMalformed = "too many malformed packets";
// handle_datagram compares this with a datagram's first byte before anything is decoded. The
// assertion ties it to the position of Data in GamePacket, so reordering the variant fails to
// compile instead of misrouting packets.
constexpr std::uint8_t kDataKind = 5;
static_assert(std::is_same_v<std::variant_alternative_t<kDataKind, GamePacket>, Data>);

}  // namespace

// connect_budgets_ reads config_ and not the parameter, which has been moved from by then. This
// relies on config_ being declared before connect_budgets_ in the class.
NetServer::NetServer(std::unique_ptr<Transport> transport, NetServerConfig config,
                     std::uint64_t seed)
    : config_(std::move(config)),
      transport_(std::move(transport)),
      connect_budgets_(static_cast<double>(config_.connect_rate_per_address),
                       static_cast<std::size_t>(config_.max_connect_budgets)) {
    // Cookie keys, master nonces, punch values and connection tokens all come from this one
    // generator, so a nonzero seed repeats the whole sequence as long as the order of draws is
    // kept.
    generator_.state = seed != 0 ? seed : random_seed();
    cookie_k0_ = generator_.next();
    cookie_k1_ = generator_.next();
    connect_bucket_.tokens = static_cast<double>(config_.connect_rate);
}

std::uint64_t NetServer::connect_cookie(const SocketAddress& address, std::uint64_t client_nonce,
                                        std::uint64_t window) const {
    // The 34 bytes are a 16-byte address, a 2-byte port, the 8-byte nonce and the 8-byte window.
    // The keys belong to this server object, so a cookie made under other keys does not match.
    PacketWriter message(34);
    message.raw(address.mapped_v6());
    message.u16(address.port);
    message.u64(client_nonce);
    message.u64(window);
    return sip_hash_24(cookie_k0_, cookie_k1_, message.bytes);
}

void NetServer::poll(NetTime now) {
    // What has already arrived is handled before the timers judge who has timed out.
    receive(now);
    run_timers(now);
}

void NetServer::receive(NetTime now) {
    // One byte more than a datagram may hold, so that an oversize datagram
    // is seen as too large rather than cut to a valid-looking one.
    std::array<std::uint8_t, kMaxDatagram + 1> buffer{};
    while (auto received = transport_->recv_from(buffer)) {
        // Counts every datagram read, including those the rate limit or the decoder drops later.
        ++datagrams_read_;
        // Keeps the span inside the buffer whatever size the transport reports; kMaxDatagram + 1
        // is still enough to mark the datagram as too large.
        const std::size_t size = std::min(received->size, buffer.size());
        handle_datagram(std::span<const std::uint8_t>(buffer.data(), size), received->source, now);
    }
}

void NetServer::take_events(std::vector<ServerEvent>& out) {
    // Clearing before the swap hands events_ an empty list that keeps its storage.
    out.clear();
    out.swap(events_);
}

std::vector<ServerEvent> NetServer::take_events() {
    std::vector<ServerEvent> events;
    events.swap(events_);
    // The next poll brings about as many: room for them at once, rather than
    // growing through every power of two again.
    events_.reserve(events.size());
    return events;
}

void NetServer::handle_datagram(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                                NetTime now) {
    // The rate is charged before any parsing, so a flood from one address costs little more than a
    // lookup per datagram. Clients and masters at that address draw on the same bucket.
    const double rate = static_cast<double>(config_.datagram_rate);
    // The entry stays while this datagram is handled: forget_client keeps an
    // entry that holds a bucket.
    Source& known = sources_[source];
    if (!known.bucket) {
        known.bucket = TokenBucket{rate, now};
    }
    if (!known.bucket->take(rate, now)) {
        return;
    }

    if (is_master_datagram(bytes)) {
        handle_master(bytes, source, now);
        return;
    }
    // Data skips the general decoder, so the size limit has to be checked here. An empty or
    // oversize datagram falls through to decode_game_packet.
    if (!bytes.empty() && bytes.size() <= kMaxDatagram && bytes[0] == kDataKind) {
        handle_data(bytes, known, now);
        return;
    }

    auto decoded = decode_game_packet(bytes);
    if (!decoded) {
        // Malformed packets are held against a client only; from any other address they are
        // dropped.
        if (known.client != nullptr) {
            count_malformed(known.client->first, now);
        }
        return;
    }

    GamePacket& packet = decoded.value();
    if (auto* request = std::get_if<ConnectRequest>(&packet)) {
        handle_connect_request(*request, source, now);
    } else if (auto* response = std::get_if<ChallengeResponse>(&packet)) {
        handle_challenge_response(*response, source, now);
    } else if (auto* ack = std::get_if<AckOnly>(&packet)) {
        if (auto* client = find_client(known, ack->header.token)) {
            deliver(*client, ack->header, nullptr, bytes.size(), now);
        }
    } else if (auto* close = std::get_if<Close>(&packet)) {
        if (auto* client = find_client(known, close->header.token)) {
            // The id is copied because forget_client destroys the entry that client points to. A
            // Close counts only with the client's own token, and nothing is sent back.
            const std::uint32_t id = client->first;
            forget_client(id);
            events_.push_back({ServerEvent::Disconnected{
                id, DisconnectReason{DisconnectReason::ClosedByPeer{close->reason}}}});
        }
    } else if (auto* query = std::get_if<InfoQuery>(&packet)) {
        if (config_.info_record) {
            // The encoder cuts the record to what an InfoReply may carry.
            send_packet(InfoReply{kProtocolVersion, query->query_token, *config_.info_record},
                        source);
        }
    }
    // Challenge, Accept, Reject and InfoReply are a client's to receive.
}

void NetServer::handle_data(std::span<const std::uint8_t> bytes, Source& source, NetTime now) {
    // What decode_game_packet checks of a Data datagram, read in place: the
    // payload is decoded straight from the datagram instead of from a copy.
    PacketReader reader(bytes.subspan(1));
    auto header = read_data_header(reader);
    if (!header) {
        if (source.client != nullptr) {
            count_malformed(source.client->first, now);
        }
        return;
    }
    // The token is checked before the payload is decoded, so a datagram with a wrong token costs
    // no decoding.
    auto* client = find_client(source, header->token);
    if (client == nullptr) {
        return;
    }
    // Decoded into the kept payload: its sections' storage serves every
    // datagram. deliver moves the messages out.
    if (!decode_data_payload(reader.rest(), receive_payload_).ok()) {
        count_malformed(client->first, now);
        return;
    }
    // A protocol error in deliver disconnects the client, so client must not be used after this
    // call.
    deliver(*client, *header, &receive_payload_, bytes.size(), now);
}

void NetServer::handle_connect_request(const ConnectRequest& request, const SocketAddress& source,
                                       NetTime now) {
    // The source's own budget first: a request past it spends nothing of
    // what the other addresses share.
    if (!connect_budgets_.take(source, now)) {
        return;
    }
    if (!connect_bucket_.take(static_cast<double>(config_.connect_rate), now)) {
        return;
    }
    // Checked after both budgets, so Reject answers are rate limited just as Challenge answers
    // are.
    if (request.protocol_version != config_.protocol_version || request.build != config_.build) {
        send_packet(Reject{request.client_nonce, "CR_WRONGVERSION"}, source);
        return;
    }
    const std::uint64_t window = whole_seconds(now) / 10;
    send_packet(
        Challenge{request.client_nonce, connect_cookie(source, request.client_nonce, window)},
        source);
}

void NetServer::handle_challenge_response(const ChallengeResponse& response,
                                          const SocketAddress& source, NetTime now) {
    // Suppose a cookie is issued at 128 s, in window 12. A response at 131 s is in window 13,
    // fails the first comparison and passes the second with 12. At 140 s the windows tried are 14
    // and 13, and it is dropped.
    const std::uint64_t window = whole_seconds(now) / 10;
    const std::uint64_t cookie = response.server_cookie;
    if (cookie != connect_cookie(source, response.client_nonce, window)) {
        // The test for window 0 keeps window - 1 from wrapping round.
        if (window == 0 || cookie != connect_cookie(source, response.client_nonce, window - 1)) {
            return;
        }
    }

    // A cookie seen before gets its earlier answer again instead of a second pending entry, which
    // covers a lost Accept or Reject. While the owner has not yet decided, the state is monostate
    // and the repeat stays unanswered.
    if (auto known = outcomes_.find(cookie); known != outcomes_.end()) {
        const auto& state = known->second.state;
        if (const auto* accepted = std::get_if<std::pair<std::uint32_t, std::uint32_t>>(&state)) {
            // The token is repeated only while that same connection is still at this address;
            // otherwise the client would be given a token for a connection that is gone.
            const Source* mapped = find_source(source);
            if (mapped != nullptr && mapped->client != nullptr &&
                mapped->client->first == accepted->first) {
                send_packet(Accept{response.client_nonce, accepted->second}, source);
            }
        } else if (const auto* rejected = std::get_if<std::string>(&state)) {
            send_packet(Reject{response.client_nonce, *rejected}, source);
        }
        return;
    }

    // These fields come from the response itself, so they are checked again although the request
    // passed. No outcome is recorded, and a repeat is judged afresh.
    if (response.protocol_version != config_.protocol_version || response.build != config_.build) {
        send_packet(Reject{response.client_nonce, "CR_WRONGVERSION"}, source);
        return;
    }

    PendingHandshake handshake{source, response.client_nonce, cookie, now};
    if (clients_.size() >= config_.max_connections) {
        send_reject(handshake, "CR_SERVERFULL", now);
        return;
    }

    const auto same_ip = static_cast<std::uint64_t>(
        std::count_if(pending_.begin(), pending_.end(),
                      [&](const auto& entry) { return entry.second.address.same_ip(source); }));
    // Dropped without an outcome, so a resend of the same response can still succeed once a place
    // is free and while its cookie is valid.
    if (same_ip >= config_.max_pending_per_address || pending_.size() >= config_.max_pending) {
        return;
    }

    const std::uint64_t pending_id = next_pending_id_++;
    pending_.emplace(pending_id, handshake);
    // Marks the cookie as waiting, so that resends do not raise further ConnectionRequest events.
    record_outcome(cookie, std::monostate{}, now);
    events_.push_back(
        {ServerEvent::ConnectionRequest{response.payload, source, pending_id, cookie,
                                        response.client_nonce, response.password_proof}});
}

void NetServer::handle_master(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                              NetTime now) {
    auto decoded = decode_master_message(bytes);
    if (!decoded) {
        return;
    }
    // Only addresses given to set_master_servers are heeded.
    auto registration =
        std::find_if(masters_.begin(), masters_.end(),
                     [&](const MasterRegistration& m) { return m.master == source; });
    if (registration == masters_.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(registration - masters_.begin());
    MasterMessage& message = decoded.value();

    if (const auto* challenge = std::get_if<MasterChallenge>(&message)) {
        // The echoed nonce ties the answer to this registration.
        if (challenge->echo == registration->nonce) {
            registration->master_cookie = challenge->cookie;
            // The heartbeat carrying the new cookie goes out at once, and setting the time here
            // keeps run_timers from sending another straight after it.
            registration->last_heartbeat = now;
            send_master_record(index, false);
        }
    } else if (const auto* registered = std::get_if<Registered>(&message)) {
        if (registered->echo == registration->nonce) {
            registration->registered = true;
            registration->public_address = registered->address;
            registration->last_ack = now;
        }
    } else if (const auto* introduce = std::get_if<Introduce>(&message)) {
        // Each introduction makes the server send to an address the master names, so the rate is
        // bounded: a sustained 20 a second gives 60 datagrams.
        if (!registration->introductions.take(kIntroductionRate, now)) {
            return;
        }
        registration->introductions_handled += 1;
        const auto punch = encode_net_message(Punch{generator_.next()});
        // The copies are identical, since any one may be lost and nothing here resends them.
        for (int i = 0; i < kPunchCopies; ++i) {
            (void)transport_->send_to(punch, introduce->client);
        }
    }
}

NetServer::Source* NetServer::find_source(const SocketAddress& address) {
    auto found = sources_.find(address);
    return found == sources_.end() ? nullptr : &found->second;
}

// The lookup starts from the datagram's source, so a client is bound to the address it was
// accepted at: the right token from elsewhere finds nothing.
NetServer::ClientEntry* NetServer::find_client(Source& source, std::uint32_t token) {
    if (source.client == nullptr) {
        return nullptr;
    }
    if (source.client->second.token() != token) {
        source.client->second.count_invalid();
        return nullptr;
    }
    return source.client;
}

void NetServer::send_packet(const GamePacket& packet, const SocketAddress& address) {
    (void)transport_->send_to(encode_game_packet(packet), address);
}

void NetServer::deliver(ClientEntry& client, const DataHeader& header, DataPayload* payload,
                        std::size_t size, NetTime now) {
    // Copied first, because disconnect below destroys the entry behind client.
    const std::uint32_t id = client.first;
    auto received = payload != nullptr
                        ? client.second.receive(header, std::move(*payload), size, now)
                        : client.second.receive(header, nullptr, size, now);
    if (!received.ok()) {
        disconnect(id, DisconnectReason{DisconnectReason::ProtocolError{received.error()}}, now);
        return;
    }
    // The queue is emptied on each successful call, so messages become events in the order the
    // connection released them.
    auto& queue = client.second.received();
    while (!queue.empty()) {
        events_.push_back(
            {ServerEvent::Message{id, queue.front().channel, std::move(queue.front().bytes)}});
        queue.pop_front();
    }
}

void NetServer::count_malformed(std::uint32_t id, NetTime now) {
    auto client = clients_.find(id);
    if (client == clients_.end()) {
        return;
    }
    client->second.count_invalid();
    auto [entry, created] = malformed_.try_emplace(id, MalformedWindow{now, 0});
    MalformedWindow& window = entry->second;
    // The window is fixed, not sliding: one opened at 10.0 s counts until just before 11.0 s, and
    // a malformed packet after that starts a new one at zero.
    if (now - window.start >= std::chrono::seconds(1)) {
        window = MalformedWindow{now, 0};
    }
    window.count += 1;
    // With the default limit of 100, the hundredth malformed packet in a window is tolerated and
    // the next one disconnects the client.
    if (window.count > config_.malformed_limit) {
        malformed_.erase(entry);
        disconnect(id, DisconnectReason{DisconnectReason::ProtocolError{kTooManyMalformed}}, now);
    }
}

void NetServer::forget_client(std::uint32_t id) {
    auto client = clients_.find(id);
    if (client == clients_.end()) {
        return;
    }
    auto mapped = sources_.find(client->second.peer());
    // The address of a map element is stable, so comparing pointers tells whether the source still
    // belongs to this client and not to another one.
    if (mapped != sources_.end() && mapped->second.client == &*client) {
        mapped->second.client = nullptr;
        // An entry with a bucket stays, so leaving and reconnecting does not renew an address's
        // datagram allowance.
        if (!mapped->second.bucket) {
            sources_.erase(mapped);
        }
    }
    clients_.erase(client);
    malformed_.erase(id);
}

void NetServer::record_outcome(std::uint64_t cookie, Outcome::State state, NetTime now) {
    // Overwrites any earlier state of the cookie, turning pending into accepted or rejected, and
    // starts the 30 s again.
    outcomes_[cookie] = Outcome{now + kOutcomeLifetime, std::move(state)};
}

void NetServer::run_timers(NetTime now) {
    // An idle source's bucket is forgotten, and so is the source unless a
    // client is at it.
    for (auto entry = sources_.begin(); entry != sources_.end();) {
        Source& source = entry->second;
        if (source.bucket && whole_seconds(now - source.bucket->refill) >= kBucketIdleSeconds) {
            source.bucket.reset();
        }
        entry =
            !source.bucket && source.client == nullptr ? sources_.erase(entry) : std::next(entry);
    }
    connect_budgets_.forget_full(now);
    std::erase_if(malformed_, [&](const auto& entry) { return !clients_.contains(entry.first); });

    // The ids are collected first, because forget_client erases from clients_ and would invalidate
    // the loop above.
    std::vector<std::uint32_t> timed_out;
    for (auto& [id, connection] : clients_) {
        if (connection.update(now)) {
            timed_out.push_back(id);
        }
    }
    // The map already walks in ascending id order.
    for (const std::uint32_t id : timed_out) {
        const DisconnectReason reason{DisconnectReason::Timeout{}};
        // The notice is sent through the connection, so it must come before forget_client destroys
        // it.
        clients_.at(id).close_notice(reason.text(), now, *transport_);
        forget_client(id);
        events_.push_back({ServerEvent::Disconnected{id, reason}});
    }

    for (std::size_t i = 0; i < masters_.size(); ++i) {
        MasterRegistration& m = masters_[i];
        std::uint64_t interval = kUnregisteredInterval;
        if (m.registered) {
            interval = kRegisteredInterval;
            // Dropping back to the short interval in this same pass lets a heartbeat with cookie 0
            // go out once 2 s have passed since the last one.
            if (m.last_ack && now - *m.last_ack > kRegistrationLifetime) {
                // The master has forgotten us; start over with its challenge.
                m.registered = false;
                m.master_cookie = 0;
                interval = kUnregisteredInterval;
            }
        }
        // A new registration has no last_heartbeat, so its first one is sent on the first pass.
        if (!m.last_heartbeat || whole_seconds(now - *m.last_heartbeat) >= interval) {
            m.last_heartbeat = now;
            send_master_record(i, false);
        }
    }

    // An expired handshake raises no event; the owner finds out when has_pending is false or
    // accept_pending returns nothing.
    std::erase_if(pending_, [&](const auto& entry) {
        return now - entry.second.created > config_.pending_lifetime;
    });
    std::erase_if(outcomes_, [&](const auto& entry) { return entry.second.expiry < now; });
}

std::optional<PendingHandshake> NetServer::take_pending(std::uint64_t pending_id) {
    auto entry = pending_.find(pending_id);
    if (entry == pending_.end()) {
        return std::nullopt;
    }
    // Copied out and erased, so a handshake can be taken only once. The recorded outcome stays
    // pending until send_reject or accept_pending replaces it.
    PendingHandshake handshake = entry->second;
    pending_.erase(entry);
    return handshake;
}

std::optional<std::uint32_t> NetServer::accept_pending(std::uint64_t pending_id, NetTime now) {
    auto handshake = take_pending(pending_id);
    if (!handshake) {
        return std::nullopt;
    }
    // Checked again, since other handshakes may have been accepted while this one waited.
    if (clients_.size() >= config_.max_connections) {
        send_reject(*handshake, "CR_SERVERFULL", now);
        return std::nullopt;
    }
    // A source holds one client pointer, so the old client at this address must go before the new
    // one is entered.
    if (const Source* old = find_source(handshake->address); old != nullptr && old->client) {
        disconnect(old->client->first, DisconnectReason{DisconnectReason::Replaced{}}, now);
    }

    std::uint32_t token = 0;
    // Repeats only when a draw's upper half is zero, so a token is never 0. An upper half of
    // 0x80000001, for example, gives 0x80000000.
    while (token == 0) {
        token = token_from_draw(generator_.next());
    }
    // After a full turn of the counter an id may still be in use; skip it
    // rather than overwrite a live connection.
    std::uint32_t id = next_connection_id_++;
    while (clients_.contains(id)) {
        id = next_connection_id_++;
    }

    auto [entry, created] = clients_.emplace(
        std::piecewise_construct, std::forward_as_tuple(id),
        std::forward_as_tuple(handshake->address, token, config_.connection, now, kInitialRtt));
    // Map elements stay in place as others come and go, so this pointer holds until forget_client
    // clears it.
    sources_[handshake->address].client = &*entry;
    // Lets handle_challenge_response repeat the same token if the Accept below is lost.
    record_outcome(handshake->server_cookie, std::pair{id, token}, now);
    send_packet(Accept{handshake->client_nonce, token}, handshake->address);
    events_.push_back({ServerEvent::Connected{id, handshake->address}});
    return id;
}

void NetServer::send_reject(const PendingHandshake& handshake, const std::string& reason,
                            NetTime now) {
    // Leaves pending_ alone: the handshake was either taken out with take_pending or never
    // entered. The stored reason answers later repeats of the cookie.
    record_outcome(handshake.server_cookie, reason, now);
    send_packet(Reject{handshake.client_nonce, reason}, handshake.address);
}

Result<QueueResult> NetServer::send_message(std::uint32_t connection_id, std::uint8_t channel,
                                            std::span<const std::uint8_t> bytes, NetTime now) {
    auto client = clients_.find(connection_id);
    if (client == clients_.end()) {
        return err("no connection " + std::to_string(connection_id));
    }
    const QueueResult result = client->second.queue_message(channel, bytes, now);
    // By the time Full is returned the connection is gone and its Disconnected event is queued.
    // TooLarge leaves the connection up.
    if (result == QueueResult::Full) {
        disconnect(connection_id, DisconnectReason{DisconnectReason::Overflow{}}, now);
    }
    return result;
}

void NetServer::flush_all(NetTime now) {
    // One batch for the step's datagrams of every client; a send never
    // changes the clients, so the map is walked as it stands, in id order.
    SendBatch batch(*transport_);
    for (auto& [id, connection] : clients_) {
        connection.send(now, *transport_);
    }
}

void NetServer::disconnect(std::uint32_t connection_id, const DisconnectReason& reason,
                           NetTime now) {
    auto client = clients_.find(connection_id);
    // An unknown id does nothing, so a second call for the same client raises no second event.
    if (client == clients_.end()) {
        return;
    }
    client->second.close_notice(reason.text(), now, *transport_);
    forget_client(connection_id);
    events_.push_back({ServerEvent::Disconnected{connection_id, reason}});
}

void NetServer::set_master_servers(const std::vector<SocketAddress>& addresses,
                                   std::uint64_t instance_id, NetTime now) {
    // Walks backwards so that an erase does not shift entries still to be visited; with three
    // masters i is 2, 1, 0.
    for (std::size_t i = masters_.size(); i-- > 0;) {
        if (std::find(addresses.begin(), addresses.end(), masters_[i].master) != addresses.end()) {
            continue;
        }
        // Sent before the erase, because send_master_record reads the entry by its index.
        if (masters_[i].registered) {
            send_master_record(i, true);
        }
        masters_.erase(masters_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const SocketAddress& address : addresses) {
        auto known = std::find_if(masters_.begin(), masters_.end(),
                                  [&](const MasterRegistration& m) { return m.master == address; });
        // A kept master keeps its nonce, cookie and registered state. An address listed twice
        // finds the entry its first mention added.
        if (known != masters_.end()) {
            known->instance_id = instance_id;
            continue;
        }
        // Nothing is sent here; run_timers sends the first heartbeat.
        MasterRegistration registration;
        registration.master = address;
        registration.instance_id = instance_id;
        registration.nonce = generator_.next();
        registration.introductions = TokenBucket{kIntroductionRate, now};
        masters_.push_back(registration);
    }
}

// Sends the registration as it stands, with cookie 0 until a challenge has been answered. It does
// not set last_heartbeat, so callers that keep the schedule do that themselves.
void NetServer::send_master_record(std::size_t registration, bool closing) {
    if (registration >= masters_.size()) {
        return;
    }
    const MasterRegistration& m = masters_[registration];
    const auto bytes = encode_net_message(
        Heartbeat{kMasterVersion, m.nonce, m.master_cookie, m.instance_id, closing});
    (void)transport_->send_to(bytes, m.master);
}

// The pointer holds until the client is removed, which poll, receive, disconnect, a Full
// send_message or a replacing accept_pending can do.
Connection* NetServer::connection(std::uint32_t connection_id) {
    auto client = clients_.find(connection_id);
    return client == clients_.end() ? nullptr : &client->second;
}

std::vector<std::uint32_t> NetServer::connection_ids() const {
    // A copy, so the caller may disconnect clients while walking the list.
    std::vector<std::uint32_t> ids;
    ids.reserve(clients_.size());
    for (const auto& entry : clients_) {
        ids.push_back(entry.first);
    }
    return ids;
}

void NetServer::set_info_record(std::optional<std::vector<std::uint8_t>> record) {
    // Passing nothing stops the answers to InfoQuery.
    config_.info_record = std::move(record);
}

}  // namespace kr::net
