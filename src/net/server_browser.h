#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/address.h"
#include "net/address_scope.h"
#include "net/master_message.h"
#include "net/net_time.h"
#include "net/packet.h"
#include "net/server_info.h"
#include "net/transport.h"
#include "platform/splitmix.h"

// The network side of the server browser: information queries to the LAN
// ports and to the servers the masters list, the master list requests in
// pages, and the servers that answered.
namespace kr::net {

struct FoundServer {
    ServerInfo info;
    NetDuration best_rtt{};
    NetTime last_reply{};
    SocketAddress address;
    std::uint16_t protocol_version = 0;
};

// One found server as the menus show it.
struct ServerRow {
    std::string address_text;
    std::string name;
    std::string mission_name;
    std::string mission_id;
    std::string mission_type;
    std::string version;
    std::vector<std::string> mods;
    std::string mission_info_0;
    std::string mission_info_1;
    std::vector<std::pair<std::string, std::string>> players;
    std::vector<std::int16_t> scores;
    std::size_t index = 0;
    double rank_score = 0.0;
    std::uint32_t player_count = 0;
    std::uint32_t player_limit = 0;
    std::uint32_t bot_count = 0;
    std::uint32_t ping = 0;
    std::uint16_t cpu_speed = 0;
    bool password = false;
    bool dedicated = false;
    bool compatible = false;
    bool modded = false;
};

class ServerBrowser {
public:
    struct Pending {
        std::uint64_t id = 0;
        NetTime sent{};
    };
    struct MasterRequest {
        SocketAddress master;
        std::uint64_t echo = 0;
        std::uint8_t pages_received = 0;
    };

    // Opens the socket for IPv6 addresses beside an IPv4 one.
    using TransportOpener = std::function<Result<std::unique_ptr<Transport>>()>;

    // `lan_broadcasts` holds at most the guessed /24 broadcast address.
    // With `open_v6`, `transport` reaches IPv4 addresses and the first IPv6
    // address (a master, a listed server or one asked alone) opens a second
    // transport for them; without it `transport` reaches both families.
    ServerBrowser(std::unique_ptr<Transport> transport, std::uint64_t seed,
                  std::vector<SocketAddress> lan_broadcasts, TransportOpener open_v6 = {});

    void start_master_queries(const std::vector<SocketAddress>& masters, NetTime now);
    void send_master_list_request(std::size_t index, std::uint8_t page);
    void resend_master_queries(NetTime now);
    void send_info_query(const std::vector<SocketAddress>& addresses, NetTime now);
    void send_lan_queries(std::uint16_t port, NetTime now);
    // Drains the socket; the number of InfoReply datagrams taken.
    std::size_t poll_browser_replies(NetTime now);
    // Forgets queries, master requests and found servers (a source switch).
    void clear();
    void clear_found();

    const std::vector<FoundServer>& found() const { return found_; }
    // Moves on every change of found(): a server found, answering again or
    // forgotten.
    std::uint64_t found_revision() const { return found_revision_; }
    const std::vector<Pending>& pending() const { return pending_; }
    const std::vector<MasterRequest>& master_requests() const { return masters_; }
    const std::vector<SocketAddress>& known_addresses() const { return known_; }
    Transport& transport() { return *transport_; }

private:
    // The transport of the destination's family; the IPv6 one is opened
    // once, at the first IPv6 destination, and where that fails the first
    // transport is left to refuse it.
    Transport& transport_for(const SocketAddress& destination);
    void send(std::span<const std::uint8_t> bytes, const SocketAddress& destination);
    std::size_t take_replies(Transport& transport, NetTime now);
    void take_list_reply(const ListReply& reply, const SocketAddress& source, NetTime now);
    bool take_info_reply(const InfoReply& reply, const SocketAddress& source, NetTime now,
                         NetTime arrived);

    std::vector<Pending> pending_;
    std::vector<FoundServer> found_;
    std::vector<SocketAddress> lan_broadcasts_;
    std::vector<MasterRequest> masters_;
    std::vector<SocketAddress> known_;
    std::unique_ptr<Transport> transport_;
    TransportOpener open_v6_;
    std::unique_ptr<Transport> v6_transport_;
    platform::SplitMix64 generator_;
    std::uint64_t found_revision_ = 0;
    bool loopback_ = true;
};

// The menus' row of one found server. `builtin_build` is this program's own
// build value, which decides the compatible flag.
ServerRow build_server_row(const FoundServer& found, std::size_t index,
                           std::uint64_t builtin_build);

}  // namespace kr::net
