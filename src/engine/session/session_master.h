#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
    // With the result: (entry, the resolver's reason) for each entry of the
    // list whose host name gave no address.
    std::vector<std::pair<std::string, std::string>> unresolved;
};

// What a master-list resolution found: the addresses, in list order, and
// the entries whose name did not resolve, each with the resolver's reason.
struct MasterLookup {
    std::vector<net::SocketAddress> addresses;
    std::vector<std::pair<std::string, std::string>> unresolved;

    MasterLookup() = default;
    // A list that resolved whole.
    MasterLookup(std::vector<net::SocketAddress> found) : addresses(std::move(found)) {}
};

// Runs on the resolver thread, which is detached and may outlive the host:
// it must hold nothing of the host's.
using MasterResolver = std::function<MasterLookup(const std::string& text)>;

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
