#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "net/net_time.h"
#include "net/server.h"

// What one concern's file of the session layer does for another's within a
// poll: session_poll runs the admission, the master listing and the port
// mapping, and the drop of the own session forgets its state. Only the
// session layer's own files include this.
namespace kr::engine {

struct SessionBlock;
class SessionHost;

std::string format_text(const char* pattern, auto... values) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    if (n < 0) {
        return {};
    }
    return std::string(buffer,
                       std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

inline bool whole_seconds_passed(net::NetTime now, net::NetTime since, std::uint64_t n) {
    return now >= since && net::whole_seconds(now - since) >= n;
}

// session.cpp: a remote player's connection has ended.
void handle_disconnected(SessionBlock& block, SessionHost& host,
                         const net::ServerEvent::Disconnected& event);
// session_admission.cpp: one connection request, and the requests that
// waited out a wrong-password delay.
void handle_connect_request(SessionBlock& block, SessionHost& host,
                            net::ServerEvent::ConnectionRequest request, net::NetTime now);
void run_deferred_requests(SessionBlock& block, SessionHost& host, net::NetTime now);
// session_master.cpp
void update_master_listing(SessionBlock& block, SessionHost& host, net::NetTime now);
// session_port.cpp
void update_port_mapping(SessionBlock& block, SessionHost& host);
// session_own.cpp: forgets the client-side session's snapshot state and its
// server texts.
void discard_client_session(SessionBlock& block, SessionHost& host);

}  // namespace kr::engine
