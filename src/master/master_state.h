#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/address.h"
#include "net/net_time.h"
#include "net/random.h"
#include "net/server_info.h"
#include "net/token_bucket.h"
#include "net/transport.h"
#include "platform/ip_text.h"
#include "platform/ports.h"
#include "platform/version.h"

// The master server's registry of public game servers and the one pass of
// its datagram loop. Everything here runs on the master's own thread and
// takes its time from the caller, so a test drives it with a clock of its own
// and an in-memory transport.
namespace kr::master {

using net::NetDuration;
using net::NetTime;

// What the master is asked to run with.
struct MasterOptions {
    // The user name of the statistics endpoint's Basic authentication; the
    // password comes from KORVEL_MASTER_STATS_PASSWORD. None leaves the
    // endpoint open.
    std::optional<std::string> stats_user;
    // Between two summary lines; zero prints none.
    NetDuration summary_interval = std::chrono::seconds(60);
    // The statistics endpoint's TCP port; none turns the endpoint, and the
    // polling of servers for their records, off.
    std::optional<std::uint16_t> stats_port;
    // Loopback unless told otherwise: the document lists every server's
    // address and nobody off this machine needs it by default.
    net::BindScope stats_scope = net::BindScope::Loopback;
    std::uint16_t port = platform::kDefaultMasterPort;
    // Advertised in place of a private source address.
    std::optional<platform::IpAddress> public_address;
};

using net::TokenBucket;

struct ReceivedInfo {
    net::ServerInfo info;
    NetTime received{};
};

// One registered server; its key in the registry is the registered address.
struct ServerEntry {
    std::optional<ReceivedInfo> info;
    NetTime last_heartbeat{};
    TokenBucket introductions;
    std::uint64_t query_id = 0;
    // None until the first info query.
    std::optional<NetTime> query_sent;
    net::SocketAddress source;
    std::uint64_t id = 0;
};

struct MasterCounters {
    std::uint64_t heartbeats = 0;
    std::uint64_t challenges = 0;
    std::uint64_t registrations = 0;
    std::uint64_t list_requests = 0;
    std::uint64_t introductions = 0;
    // Datagrams refused: over a rate or a registry limit. The statistics
    // document and the summary line report them under this name.
    std::uint64_t dropped = 0;
    // Registered servers taken off the list, closed or silent: the
    // summary's "removed".
    std::uint64_t servers_removed = 0;
    std::uint64_t malformed = 0;
    std::uint64_t info_queries = 0;
    std::uint64_t info_replies = 0;
};

struct MasterLimits {
    double datagrams_per_ip = 40.0;
    std::size_t servers_per_ip = 16;
    std::size_t servers = 4096;
    double introductions_per_server = 10.0;
};

// The maps are keyed by addresses that strangers choose, so their hash is
// keyed per process: nobody can aim a flood of addresses at one bucket.
struct KeyedAddressHash {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    std::size_t operator()(const net::SocketAddress& address) const;
};

using ServerMap = std::unordered_map<net::SocketAddress, ServerEntry, KeyedAddressHash>;
using BucketMap = std::unordered_map<net::SocketAddress, TokenBucket, KeyedAddressHash>;

struct MasterState {
    // Lines of one pass, printed by the caller and then emptied.
    std::vector<std::string> pending_log;
    TokenBucket info_query_bucket;
    std::unique_ptr<net::Transport> socket;
    ServerMap servers;
    // Every key of `servers`, kept in list order (IPv4 before IPv6, then IP,
    // port, flow information and scope id), so that a list request or the
    // statistics document never sorts the registry.
    std::vector<net::SocketAddress> sorted;
    // Keyed by the source IP alone (port, flow information and scope id 0).
    BucketMap rate_limits;
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    MasterLimits limits;
    MasterCounters counters;
    // Draws the info query ids, after the two cookie keys.
    net::SplitMix64 generator;
    bool stats_enabled = false;
    std::optional<platform::IpAddress> public_address;
};

// A state with empty maps and zero counters over `socket`; the cookie keys
// are the first two outputs of splitmix64 from `seed`.
MasterState make_master_state(std::unique_ptr<net::Transport> socket, std::uint64_t seed,
                              std::optional<platform::IpAddress> public_address = std::nullopt);

// One pass: answers every waiting datagram, expires entries and, with the
// statistics on, asks the servers that are due for their records.
void master_main_loop(MasterState& state, NetTime now);
// What one datagram from `source` does to the state, replies included.
void master_handle_datagram(MasterState& state, std::span<const std::uint8_t> bytes,
                            const net::SocketAddress& source, NetTime now);
void expire_servers(MasterState& state, NetTime now);
void prune_rate_limits(MasterState& state, NetTime now);
void poll_server_info(MasterState& state, NetTime now);

// The heartbeat cookie of one address and 30-second window; its lowest bit
// is always set, so 0 is never a good cookie.
std::uint64_t challenge_cookie(std::uint64_t k0, std::uint64_t k1,
                               const net::SocketAddress& address, std::uint64_t window);

}  // namespace kr::master
