#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/address.h"
#include "net/net_time.h"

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

// What the log has told of one registration: its state, since when it has
// held, and whether that state was reported yet.
struct MasterStatus {
    net::SocketAddress master;
    bool registered = false;
    std::optional<net::SocketAddress> public_address;
    net::NetTime since{};
    bool told = false;
    bool operator==(const MasterStatus&) const = default;
};

// A registration the master has not answered is reported once it has gone
// unanswered this long: a master answers within a fraction of a second, and
// a report at once would say "not listed" just before "listed".
inline constexpr std::uint64_t kUnlistedReportSeconds = 10;

}  // namespace kr::engine
