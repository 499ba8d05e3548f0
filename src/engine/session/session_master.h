#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/address.h"

// The server's listing on the master servers: the master-list text resolved
// on a thread of its own, the registrations, and the lines that report them.
namespace kr::engine {

// The answer of a master-list resolution, handed from the resolver thread
// to the engine thread.
struct ResolverChannel {
    std::mutex mutex;
    std::optional<std::vector<net::SocketAddress>> result;
};

// Runs on the resolver thread, which is detached and may outlive the host:
// it must hold nothing of the host's.
using MasterResolver = std::function<std::vector<net::SocketAddress>(const std::string& text)>;

struct MasterStatus {
    net::SocketAddress master;
    bool registered = false;
    std::optional<net::SocketAddress> public_address;
    bool operator==(const MasterStatus&) const = default;
};

}  // namespace kr::engine
