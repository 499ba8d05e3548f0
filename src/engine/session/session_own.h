#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/session_client_id.h"
#include "engine/session/session_message.h"
#include "net/net_time.h"

// The player's own session on a remote server: the server connection's
// events, the messages to the server, leaving it, and the lagging mark.
namespace kr::engine {

struct SessionBlock;
class SessionHost;

// What the menus and the join checks hear of the connection to a server.
struct ServerConnectionEvent {
    enum class Kind : std::uint8_t {
        Connected,
        ServerTimedOut,
        TimedOut,
        Dropped,
        Rejected,
        Failed
    };
    Kind kind = Kind::Connected;
    std::string text;
    bool operator==(const ServerConnectionEvent&) const = default;
};

// Client to server on the reliable channel; a full queue ends the connection.
void client_send_message(SessionBlock& block, const SessionMessage& message);
// The player leaves the remote server because a join check failed.
void leave_server(SessionBlock& block, SessionHost& host, ClientId id, std::string_view reason);
// One poll of the client side: the server connection's events, then the
// lagging mark.
void session_poll_client(SessionBlock& block, SessionHost& host, net::NetTime now);

}  // namespace kr::engine
