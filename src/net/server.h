#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "net/address.h"
#include "net/connect_budget.h"
#include "net/connection.h"
#include "net/disconnect.h"
#include "net/net_time.h"
#include "net/packet.h"
#include "net/random.h"
#include "net/token_bucket.h"
#include "net/transport.h"
#include "platform/result.h"

namespace kr::net {

struct NetServerConfig {
    std::optional<std::vector<std::uint8_t>> info_record;  // the encoded ServerInfo
    NetDuration pending_lifetime = std::chrono::seconds(5);
    ConnectionConfig connection = server_connection_config();
    std::uint64_t build = 0;
    std::uint64_t max_connections = 64;
    std::uint64_t max_pending_per_address = 4;
    std::uint64_t max_pending = 64;
    std::uint32_t connect_rate = 10;  // ConnectRequests per second, whole server
    // ConnectRequests per second from one source address (an IPv6 address by
    // its /64), five at once, checked before the server-wide rate. A client
    // resends its request every 0.25 s until its 5 s connect time-out, four a
    // second: a client alone at its address is never held back by its own
    // budget however many of its datagrams are lost, and the few players
    // behind one router each get in within a few resends. One address's flood
    // takes at most half the server-wide rate, which refills faster than that,
    // so a newcomer from elsewhere finds it unspent.
    std::uint32_t connect_rate_per_address = 5;
    // Source addresses whose connect budget is kept at once; past them a new
    // address gets no answer until a kept budget has filled up again.
    std::uint64_t max_connect_budgets = 4096;
    std::uint32_t datagram_rate = 64;  // datagrams per second and source address
    std::uint32_t malformed_limit = 100;
    std::uint16_t protocol_version = kProtocolVersion;
};

struct PendingHandshake {
    SocketAddress address;
    std::uint64_t client_nonce = 0;
    std::uint64_t server_cookie = 0;
    NetTime created{};
};

struct ServerEvent {
    struct ConnectionRequest {
        std::vector<std::uint8_t> payload;
        SocketAddress address;
        std::uint64_t pending_id = 0;
        std::uint64_t server_cookie = 0;
        std::uint64_t client_nonce = 0;
        std::uint64_t password_proof = 0;
        bool operator==(const ConnectionRequest&) const = default;
    };
    struct Connected {
        std::uint32_t connection_id = 0;
        SocketAddress address;
        bool operator==(const Connected&) const = default;
    };
    struct Disconnected {
        std::uint32_t connection_id = 0;
        DisconnectReason reason;
        bool operator==(const Disconnected&) const = default;
    };
    struct Message {
        std::uint32_t connection_id = 0;
        std::uint8_t channel = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Message&) const = default;
    };

    std::variant<ConnectionRequest, Connected, Disconnected, Message> detail;
    bool operator==(const ServerEvent&) const = default;
};

struct MasterRegistration {
    SocketAddress master;
    std::optional<SocketAddress> public_address;
    std::uint64_t introductions_handled = 0;
    bool registered = false;
    std::optional<NetTime> last_heartbeat;
    std::optional<NetTime> last_ack;
    std::uint64_t instance_id = 0;
    std::uint64_t nonce = 0;
    std::uint64_t master_cookie = 0;
    TokenBucket introductions{20.0, NetTime{}};
};

// The connection token one generator output gives, or 0 when the output's
// upper half is all zero and another must be drawn.
inline std::uint32_t token_from_draw(std::uint64_t x) {
    if ((x >> 32) == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>((x >> 32) ^ (x >> 63));
}

// The network side of a game server: the handshake with a stateless cookie,
// one Connection per client, information answers, master registration and
// introductions. It reports what happened as events and never calls up.
class NetServer {
public:
    // seed 0 draws a fresh random seed.
    NetServer(std::unique_ptr<Transport> transport, NetServerConfig config, std::uint64_t seed = 0);

    // Reads the datagrams waiting, then runs the timers.
    void poll(NetTime now);
    // Reads the datagrams waiting and nothing more. Called between steps, it
    // keeps the system's receive queue from filling up under a flood, where
    // the players' datagrams would be lost among the garbage.
    void receive(NetTime now);
    // How many datagrams were read since the server was made.
    std::uint64_t datagrams_read() const { return datagrams_read_; }
    // The events queued since the last call.
    std::vector<ServerEvent> take_events();
    // The same into out, whose former events are dropped: its storage comes
    // back for the events of the next poll, so a caller that keeps out
    // allocates no event list per poll.
    void take_events(std::vector<ServerEvent>& out);

    std::optional<PendingHandshake> take_pending(std::uint64_t pending_id);
    // Whether the handshake still waits for its answer: false once it was
    // answered, taken or has expired.
    bool has_pending(std::uint64_t pending_id) const { return pending_.contains(pending_id); }
    // The new connection's id, or nothing when not accepted.
    std::optional<std::uint32_t> accept_pending(std::uint64_t pending_id, NetTime now);
    void send_reject(const PendingHandshake& handshake, const std::string& reason, NetTime now);
    // What queueing did; an error when there is no such connection. Full
    // also drops the connection.
    Result<QueueResult> send_message(std::uint32_t connection_id, std::uint8_t channel,
                                     std::span<const std::uint8_t> bytes, NetTime now);
    void flush_all(NetTime now);
    void disconnect(std::uint32_t connection_id, const DisconnectReason& reason, NetTime now);
    void set_master_servers(const std::vector<SocketAddress>& addresses, std::uint64_t instance_id,
                            NetTime now);
    void send_master_record(std::size_t registration, bool closing);

    Connection* connection(std::uint32_t connection_id);
    std::vector<std::uint32_t> connection_ids() const;  // ascending
    std::size_t connection_count() const { return clients_.size(); }
    std::size_t pending_count() const { return pending_.size(); }
    // The source addresses whose connect budget is kept.
    std::size_t connect_budget_count() const { return connect_budgets_.size(); }
    const std::vector<MasterRegistration>& master_registrations() const { return masters_; }
    void set_info_record(std::optional<std::vector<std::uint8_t>> record);
    Transport& transport() { return *transport_; }
    const NetServerConfig& config() const { return config_; }

    // The stateless cookie of one address, nonce and 10-second window.
    std::uint64_t connect_cookie(const SocketAddress& address, std::uint64_t client_nonce,
                                 std::uint64_t window) const;

private:
    struct MalformedWindow {
        NetTime start{};
        std::uint32_t count = 0;
    };
    struct Outcome {
        // Pending, Accepted (connection id, token) or Rejected (reason).
        using State =
            std::variant<std::monostate, std::pair<std::uint32_t, std::uint32_t>, std::string>;
        NetTime expiry{};
        State state;
    };

    using ClientEntry = std::pair<const std::uint32_t, Connection>;
    // What the server keeps of one source address: its datagram bucket,
    // absent once it has idled long enough to be forgotten, and the client
    // at that address. One lookup of the datagram's source finds both.
    struct Source {
        std::optional<TokenBucket> bucket;
        ClientEntry* client = nullptr;
    };

    // The client at that source when the token is its own; a wrong token
    // counts against it.
    ClientEntry* find_client(Source& source, std::uint32_t token);
    Source* find_source(const SocketAddress& address);
    void send_packet(const GamePacket& packet, const SocketAddress& address);
    void handle_datagram(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                         NetTime now);
    void handle_master(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                       NetTime now);
    void handle_connect_request(const ConnectRequest& request, const SocketAddress& source,
                                NetTime now);
    void handle_challenge_response(const ChallengeResponse& response, const SocketAddress& source,
                                   NetTime now);
    void handle_data(std::span<const std::uint8_t> bytes, Source& source, NetTime now);
    // The payload's messages are moved out to the events.
    void deliver(ClientEntry& client, const DataHeader& header, DataPayload* payload,
                 std::size_t size, NetTime now);
    void count_malformed(std::uint32_t id, NetTime now);
    void run_timers(NetTime now);
    void record_outcome(std::uint64_t cookie, Outcome::State state, NetTime now);
    // Drops a client without telling it (it closed, or it timed out).
    void forget_client(std::uint32_t id);

    NetServerConfig config_;
    std::unique_ptr<Transport> transport_;
    std::vector<ServerEvent> events_;
    std::map<std::uint32_t, Connection> clients_;
    std::unordered_map<SocketAddress, Source, SocketAddressHash> sources_;
    std::map<std::uint64_t, PendingHandshake> pending_;
    std::unordered_map<std::uint64_t, Outcome> outcomes_;
    ConnectBudgets connect_budgets_;
    TokenBucket connect_bucket_;
    std::unordered_map<std::uint32_t, MalformedWindow> malformed_;
    std::vector<MasterRegistration> masters_;
    // Every Data datagram's payload is decoded into this one.
    DataPayload receive_payload_;
    SplitMix64 generator_;
    std::uint64_t cookie_k0_ = 0;
    std::uint64_t cookie_k1_ = 0;
    std::uint64_t next_pending_id_ = 0;
    std::uint64_t datagrams_read_ = 0;
    std::uint32_t next_connection_id_ = 0;
};

}  // namespace kr::net
