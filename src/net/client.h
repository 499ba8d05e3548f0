#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "net/address.h"
#include "net/connection.h"
#include "net/disconnect.h"
#include "net/net_time.h"
#include "net/packet.h"
#include "net/random.h"
#include "net/transport.h"
#include "platform/result.h"

namespace kr::net {

enum class ClientState : std::uint8_t { Idle = 0, Requesting = 1, Responding = 2, Connected = 3 };

struct ClientEvent {
    struct Connected {
        bool operator==(const Connected&) const = default;
    };
    struct Disconnected {
        DisconnectReason reason;
        bool operator==(const Disconnected&) const = default;
    };
    struct Message {
        std::uint8_t channel = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Message&) const = default;
    };

    std::variant<Connected, Disconnected, Message> detail;
    bool operator==(const ClientEvent&) const = default;
};

// The settings of the handshake and of the connection it makes.
struct NetClientConfig {
    std::uint16_t protocol_version = kProtocolVersion;
    NetDuration connect_timeout = std::chrono::seconds(5);
    NetDuration resend_interval = std::chrono::milliseconds(250);
    // Mixed into the password proof's key. Every peer must use the same
    // value, so it is a setting rather than a constant of the code.
    std::uint64_t proof_constant = kDefaultProofConstant;
    // 10 s of silence until a master list is given (see set_master_servers);
    // the host's join passes the client settings of 15 s itself.
    ConnectionConfig connection = {};
};

// The network side of a player who joins a remote server: the client half of
// the cookie handshake, the requests that ask masters to introduce us to a
// server behind a router, and then the one connection to that server. Like
// the server endpoint it never calls up: what happens is queued as events.
class NetClient {
public:
    // seed 0 draws a fresh random seed. The password digest is 0 without a
    // password; only proofs derived from it ever leave the endpoint, and
    // nothing here writes it, or a proof, anywhere else.
    NetClient(std::unique_ptr<Transport> transport, std::uint64_t build,
              std::uint64_t password_digest, std::uint64_t seed = 0, NetClientConfig config = {});

    // Starts an attempt; a payload over the limit is refused with an error
    // and nothing changes.
    Status connect(const SocketAddress& server, std::span<const std::uint8_t> payload, NetTime now);
    // Sends the handshake datagram of the current state.
    void handshake_step(NetTime now);
    void poll(NetTime now);
    void disconnect(const DisconnectReason& reason, bool send_notice, NetTime now);
    // The masters asked to introduce us; also lengthens the connection
    // time-out, since a server behind a router may take longer to answer.
    void set_master_servers(std::vector<SocketAddress> masters);
    // The silence after which the connection ends, for this and later
    // connections of the endpoint.
    void set_connection_timeout(NetDuration timeout) {
        config_.connection.timeout = timeout;
        if (connection_) {
            connection_->set_timeout(timeout);
        }
    }

    // The events queued since the last call.
    std::vector<ClientEvent> take_events();

    ClientState state() const { return state_; }
    Connection* connection() { return connection_ ? &*connection_ : nullptr; }
    Transport& transport() { return *transport_; }
    const std::optional<SocketAddress>& server_address() const { return server_; }
    const std::vector<SocketAddress>& master_servers() const { return masters_; }
    const NetClientConfig& config() const { return config_; }
    std::uint64_t client_nonce() const { return client_nonce_; }
    std::uint64_t server_cookie() const { return server_cookie_; }

private:
    void send_packet(const GamePacket& packet);
    // Built in place: moving a whole event variant trips a false
    // maybe-uninitialized warning of g++ 12.
    template <typename E>
    void emit(E event) {
        events_.emplace_back().detail.template emplace<E>(std::move(event));
    }
    void handle_datagram(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                         NetTime now);
    void handle_data(const Data& data, std::size_t size, NetTime now);

    std::unique_ptr<Transport> transport_;
    NetClientConfig config_;
    ClientState state_ = ClientState::Idle;
    std::optional<SocketAddress> server_;
    std::uint64_t build_ = 0;
    SplitMix64 generator_;
    std::uint64_t client_nonce_ = 0;
    std::uint64_t server_cookie_ = 0;
    std::uint64_t password_digest_ = 0;
    std::vector<std::uint8_t> payload_;
    NetTime connect_start_{};
    NetTime last_handshake_step_{};
    std::optional<NetTime> last_intro_request_;
    std::vector<SocketAddress> masters_;
    std::optional<Connection> connection_;
    std::vector<ClientEvent> events_;
};

}  // namespace kr::net
