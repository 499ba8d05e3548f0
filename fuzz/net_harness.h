/*
 * Each harness owns its network and its clock, and only step() moves the clock, so a run depends
 * on the script and the fixed constants here. For the two endpoints a step injects the datagram,
 * polls, drains events, acts, drains events again and then checks the network's log. The bare
 * connection skips injection and polling: its step decodes the bytes and hands them straight to
 * receive(). Checks that span steps rest on what a harness remembers, such as ids once connected
 * or chunk bytes counted so far.
 */
#pragma once

// The endpoints and a bare connection on an in-memory network with a clock
// of their own, driven one script step at a time: the step's datagram
// arrives, the endpoint polls, and its owner acts as the step's control byte
// says. After every step the harness checks what the endpoint promises: what
// it sent decodes and fits a datagram, its counts stay in their limits and
// its events agree with its state. The fuzz targets feed the steps of their
// input; the seed writer drives the same harnesses with the datagrams of a
// real peer, so that a seed replays a real session.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "../tests/support/memory_network.h"
#include "datagram_script.h"
#include "fuzz_require.h"
#include "net/client.h"
#include "net/connection.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "net/server.h"

namespace kr::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kHarnessBuild = 0x4b52'0000'0000'0007ull;
// This is the server harness's own address, the client's first source and the bare connection's
// peer. ClientHarness::kSources spells out the same host with port 28001, so a new host here must
// be set there too.
inline const net::SocketAddress kHarnessServer = net::SocketAddress::v4(10, 0, 0, 1, 28000);
inline const net::SocketAddress kHarnessMaster = net::SocketAddress::v4(10, 9, 9, 9, 28100);

// The bytes between the prefix and the last are zero, so last = 3 gives fd00::3.
inline net::SocketAddress harness_v6(std::uint8_t last, std::uint16_t port) {
    std::array<std::uint8_t, 16> ip{0xfd, 0x00};
    ip[15] = last;
    return net::SocketAddress::v6(ip, port);
}

// What an endpoint sent must decode as what it is: a master message or a
// game datagram, within the datagram limit.
inline void require_decodable(const Bytes& bytes) {
    require(bytes.size() <= net::kMaxDatagram);
    // The routing test picks the decoder, so a datagram it does not claim as a master message has
    // to decode as a game packet.
    if (net::is_master_datagram(bytes)) {
        require(net::decode_master_message(bytes).ok());
    } else {
        require(net::decode_game_packet(bytes).ok());
    }
}

// Checks and forgets everything `from` sent since the last call.
inline void check_sent(test::MemoryNetwork& network, const net::SocketAddress& from) {
    for (const test::MemoryDatagram& datagram : network.log) {
        if (datagram.from == from) {
            require_decodable(datagram.bytes);
        }
    }
    // The whole log goes, entries of other senders included, though those were not checked.
    // Without this, later steps would check old datagrams again and the log would grow for the
    // whole run.
    network.log.clear();
}

// The game server endpoint: clients at three addresses and one master.
class ServerHarness {
public:
    // Fixed, so that the same input meets the same endpoint on every run.
    static constexpr std::uint64_t kSeed = 0x5eed'0001;
    // A step's source number indexes this array unchecked, so it must stay below four. The order
    // is part of what an input means: swapping entries makes existing seeds arrive from other
    // addresses.
    static inline const std::array<net::SocketAddress, 4> kSources = {
        net::SocketAddress::v4(10, 0, 1, 1, 5000), net::SocketAddress::v4(10, 0, 1, 2, 5000),
        harness_v6(3, 5000), kHarnessMaster};

    static net::NetServerConfig config() {
        net::NetServerConfig c;
        c.build = kHarnessBuild;
        c.info_record = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
        // Small limits, so that a short input reaches them.
        c.max_connections = 2;
        // The two pending limits can be met separately: one address may fill two of the three
        // places, and a second address then takes the last.
        c.max_pending_per_address = 2;
        c.max_pending = 3;
        c.malformed_limit = 8;
        return c;
    }

    // Members initialise in declaration order, so `network` and `now`, declared above `server_`,
    // exist by the time the transport and the endpoint need them. Keep them above it.
    ServerHarness()
        : server_(std::make_unique<test::MemoryTransport>(network, kHarnessServer), config(),
                  kSeed) {
        server_.set_master_servers({kHarnessMaster}, 0x1157, now);
        // Checks whatever naming the master sent, so that the first step starts with an empty log.
        check_sent(*network, kHarnessServer);
    }

    void step(const ScriptStep& s) {
        now += s.advance();
        // Injected before the poll and after the clock moves, so the datagram is read in this same
        // step, at the new time.
        network->inject(kSources[s.source()], kHarnessServer,
                        Bytes(s.bytes.begin(), s.bytes.end()));
        server_.poll(now);
        // Drained before act(), so a request that arrived in this step can be accepted or refused
        // in it.
        take_events();
        act(s);
        // The action itself may raise events, by a disconnect or a further poll; they are checked
        // now, not a step late.
        take_events();
        require(server_.connection_count() <= server_.config().max_connections);
        require(server_.pending_count() <= server_.config().max_pending);
        check_sent(*network, kHarnessServer);
    }

    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    net::NetTime now = std::chrono::seconds(100);

private:
    void act(const ScriptStep& s) {
        // A copy taken before the action, so the loops below do not depend on the server's own
        // list while they call into it.
        const std::vector<std::uint32_t> ids = server_.connection_ids();
        switch (s.action()) {
            case 1:
            case 7:
                // Accept the oldest request, or all of them.
                while (!pending_.empty()) {
                    const std::uint64_t id = pending_.front();
                    // The id is dropped before the accept and whether or not that succeeds. Each
                    // id is thus tried once, and the loop for action 7 ends.
                    pending_.erase(pending_.begin());
                    if (const auto accepted = server_.accept_pending(id, now)) {
                        require(server_.connection(*accepted) != nullptr);
                        // Recorded at once, since a later Disconnected or Message event must name
                        // a known id. The Connected event may insert it again, which a set
                        // ignores.
                        ever_connected_.insert(*accepted);
                    }
                    if (s.action() == 1) {
                        // Leaves the while loop, not the switch: action 1 stops after one request,
                        // action 7 goes round until none is left.
                        break;
                    }
                }
                break;
            case 2:
                if (!pending_.empty()) {
                    const std::uint64_t id = pending_.front();
                    pending_.erase(pending_.begin());
                    // The endpoint may no longer hold this request, in which case there is nobody
                    // to reject.
                    if (const auto handshake = server_.take_pending(id)) {
                        server_.send_reject(*handshake, "refused by the owner", now);
                    }
                }
                break;
            case 3:
                for (const std::uint32_t id : ids) {
                    // The length picks the channel, so it stays within 0 to 2: a step of 7 bytes
                    // goes out on channel 1, to every connection.
                    const auto channel = static_cast<std::uint8_t>(s.bytes.size() % 3);
                    require(server_.send_message(id, channel, s.bytes, now).ok());
                }
                server_.flush_all(now);
                break;
            case 4:
                server_.flush_all(now);
                break;
            case 5:
                if (!ids.empty()) {
                    server_.disconnect(ids.front(),
                                       net::DisconnectReason{net::DisconnectReason::Closed{"bye"}},
                                       now);
                    // The connection must be gone as soon as disconnect() returns, without waiting
                    // for a poll.
                    require(server_.connection(ids.front()) == nullptr);
                }
                break;
            case 6:
                // Polls again at the same time with nothing new injected.
                server_.poll(now);
                break;
            default:
                break;
        }
    }

    void take_events() {
        for (const net::ServerEvent& event : server_.take_events()) {
            if (const auto* r = std::get_if<net::ServerEvent::ConnectionRequest>(&event.detail)) {
                pending_.push_back(r->pending_id);
            } else if (const auto* c = std::get_if<net::ServerEvent::Connected>(&event.detail)) {
                // The connection must still exist when this event is read. That is one more reason
                // to drain events before act(), which may disconnect it.
                require(server_.connection(c->connection_id) != nullptr);
                ever_connected_.insert(c->connection_id);
            } else if (const auto* d = std::get_if<net::ServerEvent::Disconnected>(&event.detail)) {
                require(ever_connected_.count(d->connection_id) == 1);
                require(server_.connection(d->connection_id) == nullptr);
            } else if (const auto* m = std::get_if<net::ServerEvent::Message>(&event.detail)) {
                // Asks whether the id was ever connected, not whether it still is: the connection
                // may have ended between the message and this check.
                require(ever_connected_.count(m->connection_id) == 1);
                require(m->channel <= 2);
            }
        }
    }

    net::NetServer server_;
    // Requests in order of arrival, oldest first. The server is not asked whether it still holds
    // them, so an id here can be stale.
    std::vector<std::uint64_t> pending_;
    // Ids are never removed, so events read after a connection's end still find theirs.
    std::set<std::uint32_t> ever_connected_;
};

// The client endpoint, connecting to the server at the first source; the
// others are the same host on another port, a master and a stranger.
class ClientHarness {
public:
    static constexpr std::uint64_t kSeed = 0x5eed'0002;
    static constexpr std::uint64_t kPasswordDigest = 0x9a55;
    static inline const net::SocketAddress kAddress = net::SocketAddress::v4(10, 0, 0, 2, 5000);
    // The order differs from the server harness: the master is source 2 here and source 3 there,
    // so the same script means different senders to each.
    static inline const std::array<net::SocketAddress, 4> kSources = {
        kHarnessServer, net::SocketAddress::v4(10, 0, 0, 1, 28001), kHarnessMaster,
        harness_v6(9, 28000)};
    static inline const Bytes kPayload = {3, 4, 'n', 'a', 'm', 'e'};

    ClientHarness()
        : client_(std::make_unique<test::MemoryTransport>(network, kAddress), kHarnessBuild,
                  kPasswordDigest, kSeed) {
        // The handshake is started here, so the first step already meets a client that is
        // connecting.
        require(client_.connect(kHarnessServer, kPayload, now).ok());
        check_sent(*network, kAddress);
    }

    void step(const ScriptStep& s) {
        now += s.advance();
        network->inject(kSources[s.source()], kAddress, Bytes(s.bytes.begin(), s.bytes.end()));
        client_.poll(now);
        take_events();
        act(s);
        take_events();
        check_sent(*network, kAddress);
    }

    net::NetClient& client() { return client_; }

    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    net::NetTime now = std::chrono::seconds(0);

private:
    void act(const ScriptStep& s) {
        // Fetched after the poll and its events, so it reflects this step's datagram. It is null
        // unless the client is connected.
        net::Connection* connection = client_.connection();
        switch (s.action()) {
            case 1:
                if (connection != nullptr) {
                    const auto channel = static_cast<std::uint8_t>(s.bytes.size() % 3);
                    (void)connection->queue_message(channel, s.bytes, now);
                    (void)connection->send(now, client_.transport());
                }
                break;
            case 2:
                if (connection != nullptr) {
                    (void)connection->send(now, client_.transport());
                }
                break;
            case 3:
                client_.handshake_step(now);
                break;
            case 4:
                // Runs in whatever state the client is in, and must leave it idle at once.
                client_.disconnect(net::DisconnectReason{net::DisconnectReason::Closed{"bye"}},
                                   true, now);
                require(client_.state() == net::ClientState::Idle);
                break;
            // The step's bytes become the connect payload, in any state and at any length, so a
            // refusal is acceptable and the result is ignored.
            case 5:
                (void)client_.connect(kHarnessServer, s.bytes, now);
                break;
            case 6:
                client_.set_master_servers({kHarnessMaster});
                break;
            default:
                break;
        }
    }

    void take_events() {
        for (const net::ClientEvent& event : client_.take_events()) {
            if (const auto* m = std::get_if<net::ClientEvent::Message>(&event.detail)) {
                require(m->channel <= 2);
            }
        }
        // Holds in both directions, after the poll and again after the action: no connection
        // before the client is connected, and none left once it stops being so.
        require((client_.state() == net::ClientState::Connected) ==
                (client_.connection() != nullptr));
    }

    net::NetClient client_;
};

// One established connection, fed the Data and AckOnly datagrams of its
// peer. Its owner queues and sends as the steps say. What a datagram
// delivers comes from that datagram's own sections (channels 1 and 2) or
// from the chunks received so far (channel 0).
class ConnectionHarness {
public:
    static constexpr std::uint32_t kToken = 0x7001'0001u;
    static inline const net::SocketAddress kAddress = net::SocketAddress::v4(10, 0, 0, 2, 5000);
    static inline const net::SocketAddress kPeer = kHarnessServer;
    static constexpr net::NetDuration kInitialRtt = std::chrono::milliseconds(100);

    ConnectionHarness()
        : transport_(network, kAddress),
          connection_(kPeer, kToken, net::client_connection_config(), now, kInitialRtt) {}

    // The step's source is not used: every datagram counts as the peer's. Once the connection has
    // ended, steps only move the clock and check the log.
    void step(const ScriptStep& s) {
        now += s.advance();
        if (!ended_) {
            receive(s.bytes);
            act(s);
        }
        for (const test::MemoryDatagram& datagram : network->log) {
            require(datagram.from == kAddress && datagram.to == kPeer);
            require(datagram.bytes.size() <= net::kMaxDatagram);
            const auto packet = net::decode_game_packet(datagram.bytes);
            require(packet.ok());
            if (const auto* data = std::get_if<net::Data>(&*packet)) {
                require(data->header.token == kToken);
                // Decoding the packet leaves the payload as bytes, so its sections need a decode
                // of their own.
                require(net::decode_data_payload(data->payload).ok());
            } else {
                // Besides Data, only AckOnly and Close may leave a connection; a handshake packet
                // would fail here.
                const auto* other = std::get_if<net::AckOnly>(&*packet);
                const auto* close = std::get_if<net::Close>(&*packet);
                require((other != nullptr && other->header.token == kToken) ||
                        (close != nullptr && close->header.token == kToken));
            }
        }
        network->log.clear();
    }

    net::Connection& connection() { return connection_; }
    bool ended() const { return ended_; }

    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    net::NetTime now = std::chrono::seconds(0);

private:
    void receive(std::span<const std::uint8_t> bytes) {
        const auto packet = net::decode_game_packet(bytes);
        // Bytes that do not decode never reach the connection, here or for the payload below, so
        // its own errors are about well-formed input.
        if (!packet.ok()) {
            return;
        }
        if (const auto* ack = std::get_if<net::AckOnly>(&*packet)) {
            // An AckOnly has no payload, hence the null. Whatever its header says, it must be
            // accepted and deliver nothing.
            require(connection_.receive(ack->header, nullptr, bytes.size(), now).ok());
            require(connection_.received().empty());
            return;
        }
        const auto* data = std::get_if<net::Data>(&*packet);
        if (data == nullptr) {
            return;
        }
        const auto payload = net::decode_data_payload(data->payload);
        if (!payload.ok()) {
            return;
        }
        for (const net::ChunkEntry& chunk : payload->chunks) {
            // Counted before delivery and with repeats, so this is an upper bound: a 10-byte chunk
            // received twice adds 20.
            chunk_bytes_ += chunk.bytes.size();
        }
        if (auto status = connection_.receive(data->header, &*payload, bytes.size(), now);
            !status.ok()) {
            require(!status.error().empty());
            // A refused datagram ends the connection for good; later steps neither receive nor
            // act.
            ended_ = true;
            return;
        }
        // Channel 0 first, then channel 1 in the order of the section, then
        // the unreliable section whole.
        std::size_t small_at = 0;
        std::size_t unreliable_at = 0;
        std::uint8_t last_channel = 0;
        auto& received = connection_.received();
        for (const net::ReceivedMessage& message : received) {
            // Channels may only rise through the list, which is what fixes the order between the
            // three groups.
            require(message.channel >= last_channel && message.channel <= 2);
            last_channel = message.channel;
            if (message.channel == 0) {
                delivered_bytes_ += message.bytes.size();
            } else if (message.channel == 1) {
                // Entries that were not delivered are skipped, but the search never goes back.
                // With A, B, C in the section, delivering A and C passes, leaving the index at 3;
                // C and then A runs off the end and fails.
                while (small_at < payload->messages.size() &&
                       payload->messages[small_at].bytes != message.bytes) {
                    ++small_at;
                }
                require(small_at < payload->messages.size());
                // Steps past the match, so two equal messages need two entries.
                ++small_at;
            } else {
                // No skipping here: the first delivered must be the first entry, the second the
                // next, and so on.
                require(unreliable_at < payload->unreliable.size() &&
                        payload->unreliable[unreliable_at] == message.bytes);
                ++unreliable_at;
            }
        }
        // Nothing delivered despite unreliable entries is taken as a repeated datagram. Otherwise
        // all must arrive: of three entries, two delivered would fail.
        const bool duplicate = received.empty() && !payload->unreliable.empty();
        require(duplicate || unreliable_at == payload->unreliable.size());
        require(delivered_bytes_ <= chunk_bytes_);
        // This is the connection's own list. Left in place, its messages would be compared with
        // the next datagram's sections and would break the empty check for an AckOnly.
        received.clear();
    }

    void act(const ScriptStep& s) {
        switch (s.action()) {
            case 1:
            case 4: {
                // Action 1 queues on one channel picked by length, action 4 on all three: with 5
                // bytes, action 1 uses channel 2 and action 4 uses 0, 1 and 2.
                const std::uint8_t first = s.action() == 4 ? 0 : s.bytes.size() % 3;
                const std::uint8_t last = s.action() == 4 ? 2 : first;
                for (std::uint8_t channel = first; channel <= last; ++channel) {
                    (void)connection_.queue_message(channel, s.bytes, now);
                }
                (void)connection_.send(now, transport_);
                break;
            }
            case 2:
                (void)connection_.send(now, transport_);
                break;
            case 3:
                // A result from update() means the connection is over, so it ends the run just as
                // a refused datagram does.
                if (connection_.update(now)) {
                    ended_ = true;
                }
                break;
            case 5:
                (void)connection_.stats(now);
                (void)connection_.take_acked_sequences();
                break;
            default:
                break;
        }
    }

    test::MemoryTransport transport_;
    net::Connection connection_;
    std::uint64_t chunk_bytes_ = 0;
    // Total over the connection's life, not per datagram, since a channel 0 message may be
    // completed by chunks from several datagrams.
    std::uint64_t delivered_bytes_ = 0;
    bool ended_ = false;
};

}  // namespace kr::fuzz
