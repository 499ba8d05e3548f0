#pragma once

#include <cstdint>
#include <string_view>

#include "net/net_time.h"
#include "net/server.h"

// Who may join a server: the ban list, the password with its per-address
// delay after wrong guesses, the rules' own check, then the acceptance.
namespace kr::engine {

struct SessionBlock;
class SessionHost;

// What the session layer keeps of one address that sent wrong passwords.
struct PasswordBackoff {
    std::uint32_t failures = 0;
    net::NetTime next_answer{};
    net::NetTime last_failure{};
};

// 0 for an empty password; otherwise a keyed hash of its bytes, always odd.
std::uint64_t password_digest(std::string_view password);

void reject_pending_connect(SessionBlock& block, SessionHost& host,
                            const net::ServerEvent::ConnectionRequest& request,
                            std::string_view reason, net::NetTime now);
// How long an address waits after its n-th wrong password in a row.
net::NetDuration password_backoff_delay(std::uint32_t failures);

}  // namespace kr::engine
