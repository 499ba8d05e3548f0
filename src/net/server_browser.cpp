/*
 * Sends master list requests and information queries, and turns the answers into a list of found
 * servers. The caller starts queries and then polls; poll_browser_replies drains the sockets and
 * hands each decoded reply on by its type. A list reply yields new addresses that are queried at
 * once, so a poll sends as well as reads. Each information query leaves its id in pending_, and an
 * information reply is taken only if it names an id still held there. found_revision_ rises with
 * every change of found_, so a caller can compare it instead of the list.
 */
#include "net/server_browser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/ports.h"

namespace kr::net {
namespace {

constexpr std::size_t kReceiveBuffer = 1201;
// Checked only when the next query goes out, so a slower answer is still taken until then. A query
// sent at 10 s is dropped by one sent at 15 s.
constexpr std::uint64_t kPendingLifetimeSeconds = 5;
constexpr std::uint16_t kQueryProtocolVersion = 11;

// Stops at 255, because a wrap to 0 would make take_list_reply ask for page 0 again.
std::uint8_t next_page(std::uint8_t page) {
    return page == 255 ? 255 : static_cast<std::uint8_t>(page + 1);
}

}  // namespace

ServerBrowser::ServerBrowser(std::unique_ptr<Transport> transport, std::uint64_t seed,
                             std::vector<SocketAddress> lan_broadcasts, TransportOpener open_v6)
    : lan_broadcasts_(std::move(lan_broadcasts)),
      transport_(std::move(transport)),
      open_v6_(std::move(open_v6)) {
    generator_.state = seed;
}

Transport& ServerBrowser::transport_for(const SocketAddress& destination) {
    if (!destination.is_v6()) {
        return *transport_;
    }
    if (!v6_transport_ && open_v6_) {
        // The opener is emptied before it runs, so a failed attempt is not repeated for each later
        // IPv6 address.
        auto opened = std::exchange(open_v6_, nullptr)();
        if (opened) {
            v6_transport_ = std::move(*opened);
        }
    }
    return v6_transport_ ? *v6_transport_ : *transport_;
}

void ServerBrowser::send(std::span<const std::uint8_t> bytes, const SocketAddress& destination) {
    // A datagram that cannot leave is one more that got no answer.
    (void)transport_for(destination).send_to(bytes, destination);
}

void ServerBrowser::start_master_queries(const std::vector<SocketAddress>& masters, NetTime) {
    masters_.clear();
    for (const auto& master : masters) {
        // A fresh echo makes late replies to an earlier round fail the match in take_list_reply.
        masters_.push_back({master, generator_.next(), 0});
    }
    known_.clear();
    for (std::size_t i = 0; i < masters_.size(); ++i) {
        send_master_list_request(i, 0);
    }
}

// All pages go out with the master's one echo, so a reply to any page matches the same entry. An
// index past the end throws.
void ServerBrowser::send_master_list_request(std::size_t index, std::uint8_t page) {
    const MasterRequest& request = masters_.at(index);
    send(encode_net_message(ListRequest{kMasterVersion, request.echo, page}), request.master);
}

void ServerBrowser::resend_master_queries(NetTime now) {
    for (std::size_t i = 0; i < masters_.size(); ++i) {
        if (masters_[i].pages_received == 0) {
            send_master_list_request(i, 0);
        }
    }
    // An empty list would still add a pending entry for a query that went nowhere.
    if (!known_.empty()) {
        send_info_query(known_, now);
    }
}

// One id serves the whole batch, and its single pending entry stays after a reply, so many servers
// can answer the same query.
void ServerBrowser::send_info_query(const std::vector<SocketAddress>& addresses, NetTime now) {
    const std::uint64_t id = generator_.next();
    std::erase_if(pending_, [&](const Pending& p) {
        return p.sent <= now && whole_seconds(now - p.sent) >= kPendingLifetimeSeconds;
    });
    pending_.push_back({id, now});
    const auto bytes = encode_game_packet(InfoQuery{kQueryProtocolVersion, id});
    for (const auto& address : addresses) {
        send(bytes, address);
    }
}

void ServerBrowser::send_lan_queries(std::uint16_t port, NetTime now) {
    std::vector<SocketAddress> targets = {SocketAddress::v4(255, 255, 255, 255, 0)};
    for (const auto& broadcast : lan_broadcasts_) {
        if (std::find(targets.begin(), targets.end(), broadcast) == targets.end()) {
            targets.push_back(broadcast);
        }
    }
    if (loopback_) {
        targets.push_back(SocketAddress::loopback_v4(0));
    }
    const std::uint32_t first = port == 0 ? platform::kDefaultGamePort : port;
    // Up to ten ports: 30000 gives 30000 to 30009. The sum is made in 32 bits, so it cannot wrap
    // before the cap applies.
    const std::uint32_t end = std::min<std::uint32_t>(first + 10, 65535);
    std::vector<SocketAddress> addresses;
    for (auto target : targets) {
        for (std::uint32_t p = first; p < end; ++p) {
            target.port = static_cast<std::uint16_t>(p);
            addresses.push_back(target);
        }
    }
    send_info_query(addresses, now);
}

std::size_t ServerBrowser::poll_browser_replies(NetTime now) {
    std::size_t accepted = take_replies(*transport_, now);
    // Tested after the first drain, because a list reply handled there can open the IPv6
    // transport.
    if (v6_transport_) {
        accepted += take_replies(*v6_transport_, now);
    }
    return accepted;
}

std::size_t ServerBrowser::take_replies(Transport& transport, NetTime now) {
    std::size_t accepted = 0;
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    while (const auto received = transport.recv_from(buffer)) {
        const std::span<const std::uint8_t> bytes(buffer.data(), received->size);
        if (is_master_datagram(bytes)) {
            const auto message = decode_master_message(bytes);
            if (message) {
                if (const auto* reply = std::get_if<ListReply>(&*message)) {
                    take_list_reply(*reply, received->source, now);
                }
            }
            continue;
        }
        const auto packet = decode_game_packet(bytes);
        if (!packet) {
            continue;
        }
        if (const auto* reply = std::get_if<InfoReply>(&*packet)) {
            // The round trip ends when the answer arrived, however long it
            // then waited for this poll: a ping tells of the network, not of
            // the frame rate.
            const NetTime arrived = std::max(NetTime::zero(), now - received->waited);
            if (take_info_reply(*reply, received->source, now, arrived)) {
                ++accepted;
            }
        }
    }
    return accepted;
}

void ServerBrowser::take_list_reply(const ListReply& reply, const SocketAddress& source,
                                    NetTime now) {
    // Source and echo must both match, so a list from an address that was not asked is ignored.
    const auto request = std::find_if(masters_.begin(), masters_.end(), [&](const auto& m) {
        return m.master == source && m.echo == reply.echo;
    });
    if (request == masters_.end()) {
        return;
    }
    const std::uint8_t following = next_page(reply.page);
    // Holds the highest page seen plus one; a repeated or late page cannot lower it.
    request->pages_received = std::max(request->pages_received, following);
    std::vector<SocketAddress> fresh;
    for (const auto& address : reply.addresses) {
        if (std::find(known_.begin(), known_.end(), address) == known_.end()) {
            known_.push_back(address);
            fresh.push_back(address);
        }
    }
    for (const auto& address : fresh) {
        if (!is_private_address(address)) {
            // Asks the master to have the server open its side toward us,
            // for a server behind a router.
            send(encode_net_message(IntroRequest{kMasterVersion, generator_.next(), address}),
                 source);
        }
    }
    if (!fresh.empty()) {
        send_info_query(fresh, now);
    }
    // Pages are fetched one after another: with a page_count of 3, page 0 asks for 1, page 1 asks
    // for 2, and page 2 gives 3, which ends the chain.
    if (following < reply.page_count) {
        send_master_list_request(static_cast<std::size_t>(request - masters_.begin()), following);
    }
}

bool ServerBrowser::take_info_reply(const InfoReply& reply, const SocketAddress& source,
                                    NetTime now, NetTime arrived) {
    // Matched by id and not by address, since a broadcast is answered from addresses the query did
    // not name.
    const auto pending = std::find_if(pending_.begin(), pending_.end(),
                                      [&](const Pending& p) { return p.id == reply.query_token; });
    if (pending == pending_.end()) {
        return false;
    }
    auto info = read_server_info(reply.record);
    if (!info) {
        return false;
    }
    // An answer polled at 100 ms that had waited 30 ms arrived at 70 ms; if its query left at 20
    // ms, the round trip is 50 ms.
    const NetDuration rtt = std::max(NetDuration::zero(), arrived - pending->sent);
    ++found_revision_;
    // One server can answer from two addresses, such as loopback and LAN, and a shared instance id
    // joins them in one row. An id of 0 is not compared, or unrelated servers without an id would
    // merge.
    const auto same = std::find_if(found_.begin(), found_.end(), [&](const FoundServer& f) {
        return f.address == source ||
               (info->instance_id != 0 && f.info.instance_id == info->instance_id);
    });
    if (same == found_.end()) {
        found_.push_back({std::move(*info), rtt, now, source, reply.protocol_version});
        return true;
    }
    same->best_rtt = std::min(same->best_rtt, rtt);
    same->info = std::move(*info);
    same->protocol_version = reply.protocol_version;
    same->last_reply = now;
    if (is_loopback_address(same->address) && !is_loopback_address(source)) {
        same->address = source;  // one row, under the address others reach it by
    }
    return true;
}

void ServerBrowser::clear() {
    // With the ids gone, answers still on their way are refused and cannot bring old rows back.
    pending_.clear();
    masters_.clear();
    clear_found();
}

void ServerBrowser::clear_found() {
    found_.clear();
    ++found_revision_;
}

ServerRow build_server_row(const FoundServer& found, std::size_t index,
                           std::uint64_t builtin_build) {
    const ServerInfo& info = found.info;
    ServerRow row;
    // An IPv6 address in brackets, so that its port can be told apart and
    // the row joined by its text.
    row.address_text = "IP:" + address_text(found.address);
    row.name = info.name;
    row.mission_name = tab_field_2(info);
    row.mission_id = info.mission_id;
    row.mission_type = info.mission_type;
    row.version = info.version;
    for (const auto& mod : info.mods) {
        row.mods.push_back(format_mod_label(mod));
    }
    row.mission_info_0 = tab_field_0(info);
    row.mission_info_1 = tab_field_1(info);
    row.players = server_info_player_pairs(info);
    for (const auto& player : server_info_player_rows(info)) {
        row.scores.push_back(std::get<2>(player));
    }
    row.index = index;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(found.best_rtt).count();
    row.ping =
        ms > 4294967295LL ? 4294967295u : static_cast<std::uint32_t>(std::max<std::int64_t>(ms, 0));
    row.cpu_speed = info.cpu_mhz;
    // A dedicated server with 2000 MHz and 50 ms scores 100 - 50 + 65 + 25 = 140.
    row.rank_score =
        info.cpu_mhz * 0.05 - static_cast<double>(ms) + 65.0 + (info.dedicated ? 25.0 : 0.0);
    row.player_count = info.players;
    row.player_limit = info.max_players;
    row.bot_count = info.bots;
    row.password = info.password;
    row.dedicated = info.dedicated;
    row.compatible = is_compatible_server(info, found.protocol_version, builtin_build);
    row.modded = info.modded || !info.mods.empty();
    return row;
}

}  // namespace kr::net
