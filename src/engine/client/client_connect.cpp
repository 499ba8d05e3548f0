/*
 * Turns the text a player typed into server addresses and carries a join from that text to a live
 * client connection. join_remote_server allots the session id and connect_to_server gives the
 * lookup to a thread that shares one PendingJoin record with the engine thread; poll_pending_join
 * takes the answer from that record and finish_join swaps the old session for the new one. Address
 * reading is layered: numeric_address is tried first, lookup_host_port adds names, and
 * resolve_host_port adds the prefix and default port. The master-list functions split the list
 * alike and differ mainly in the lookup they pass down.
 */
#include "engine/client/client_connect.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/session/session.h"
#include "net/client.h"
#include "net/random.h"
#include "net/simulated_link.h"
#include "net/transport.h"
#include "platform/ascii.h"
#include "platform/bits.h"
#include "platform/ip_text.h"
#include "platform/name_lookup.h"
#include "platform/ports.h"
#include "platform/thread.h"
#include "ron/reader.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

using namespace std::chrono_literals;

// The zone of an IPv6 address may be a number, used directly as the scope, or an interface name,
// which must exist on this machine. An unknown interface name makes the whole text count as not
// numeric, so callers go on to the name lookup.
std::optional<net::SocketAddress> numeric_address(std::string_view text) {
    const auto parsed = platform::parse_socket_address_text(text);
    if (!parsed) {
        return std::nullopt;
    }
    if (!parsed->ip.v6) {
        return net::SocketAddress::v4(
            {parsed->ip.bytes[0], parsed->ip.bytes[1], parsed->ip.bytes[2], parsed->ip.bytes[3]},
            parsed->port);
    }
    std::uint32_t scope = 0;
    if (!parsed->zone.empty()) {
        if (const auto number = platform::parse_unsigned_decimal(parsed->zone, 0xFFFFFFFFu)) {
            scope = static_cast<std::uint32_t>(*number);
        } else {
            scope = platform::interface_index(parsed->zone);
            if (scope == 0) {
                return std::nullopt;
            }
        }
    }
    return net::SocketAddress::v6(parsed->ip.bytes, parsed->port, 0, scope);
}

// The resolver's answer for "name:port", split at the last ':' as the
// system's own socket-address parsing does.
std::vector<net::SocketAddress> lookup_host_port(std::string_view text, const NameLookup& lookup) {
    // Numeric text has to be tried first: an IPv6 address is full of colons, and the split at the
    // last one would cut it in the wrong place.
    if (const auto numeric = numeric_address(text)) {
        return {*numeric};
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    const auto port = platform::parse_unsigned_decimal(text.substr(colon + 1), 0xFFFF);
    if (!port) {
        return {};
    }
    const std::string name(text.substr(0, colon));
    // A name with a NUL inside would be cut short by any interface that reads C strings, and
    // another host would then be asked for.
    if (name.empty() || name.find('\0') != std::string::npos) {
        return {};
    }
    const auto p = static_cast<std::uint16_t>(*port);
    return lookup ? lookup(name, p) : system_name_lookup(name, p);
}

bool in_v4_range(const net::SocketAddress& a, std::uint8_t b0, std::uint8_t b1, int bits) {
    const std::uint32_t ip = (std::uint32_t{a.ip[0]} << 24) | (std::uint32_t{a.ip[1]} << 16) |
                             (std::uint32_t{a.ip[2]} << 8) | a.ip[3];
    const std::uint32_t net = (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16);
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (ip & mask) == (net & mask);
}

// The last part of a join, on the thread that polls. Each way out before the end queues one event
// under the join's session id, so whoever waits on that id hears of the failure. An address that
// did not resolve returns before the current session is touched; past that point the old session
// is gone even if the new one fails.
void finish_join(ClientPart& client_part, SessionPart& session, LocalLink& local_link,
                 ConsoleLog& log, PendingJoin& join, const PendingJoin::Lookup& found) {
    SessionBlock& block = session.block;
    const ClientId id = join.session_id;
    if (!found.server) {
        const std::string shown = console_one_line(join.address_text);
        console_log(log, LogLevel::warning, "connect: could not resolve " + shown);
        queue_connection(local_link, id, {ConnectionEvent::Failed{"could not resolve " + shown}});
        return;
    }
    // Has to run while own_id still names the old session, since that id decides which entries are
    // removed.
    end_remote_session(session, local_link, "reconnect");

    auto socket = bind_udp_port(block, 0);
    if (!socket.ok()) {
        console_log(log, LogLevel::warning, "connect: no socket: " + socket.error());
        queue_connection(local_link, id, {ConnectionEvent::TimedOut{}});
        return;
    }
    net::SplitMix64 seeder{net::random_seed()};
    auto link = net::create_simulated_link(std::move(*socket), seeder.next());
    block.client_link = link.handle;

    net::NetClientConfig config;
    config.protocol_version = 11;
    config.connect_timeout = 5s;
    config.resend_interval = 250ms;
    config.connection = net::client_connection_config();
    auto client = std::make_unique<net::NetClient>(std::move(link.socket), protocol_identity(block),
                                                   password_digest(join.password),
                                                   net::random_seed(), config);
    client->set_master_servers(found.masters);

    const auto payload = connect_payload(join.connect_texts);
    // The size test comes first, so an oversized payload never reaches connect. Either failure
    // drops the local client and ends in the same Rejected event.
    if (payload.size() > kMaxConnectPayload ||
        !client->connect(*found.server, payload, session_now(block)).ok()) {
        queue_connection(local_link, id, {ConnectionEvent::Rejected{"CR_INVALID_CONNECT_PACKET"}});
        return;
    }
    console_log(log, LogLevel::normal, "Connecting to " + net::address_text(*found.server));
    // The host's state takes the new client, a fresh replication and the session id only after
    // connect has succeeded, so a refused attempt leaves none of the three behind.
    block.client = std::move(client);
    client_part.client_replication = new_client_replication();
    block.own_id = id;
}

}  // namespace

namespace {

// The system's resolver, with its reason when it fails.
Result<std::vector<net::SocketAddress>> system_name_lookup_reason(const std::string& name,
                                                                  std::uint16_t port) {
    const auto answers = platform::lookup_name(name, platform::LookupFamily::Any,
                                               platform::SocketKind::Datagram, std::nullopt);
    if (!answers) {
        return err(answers.error().text);
    }
    std::vector<net::SocketAddress> found;
    for (const platform::SocketEndpoint& answer : *answers) {
        net::SocketAddress address = net::address_of(answer);
        // Whatever port the resolver's answer carries is replaced by the one asked for.
        address.port = port;
        found.push_back(address);
    }
    return found;
}

}  // namespace

// Drops the failure reason: a failed lookup and one without answers both come back as an empty
// list.
std::vector<net::SocketAddress> system_name_lookup(const std::string& name, std::uint16_t port) {
    auto found = system_name_lookup_reason(name, port);
    return found ? std::move(found).value() : std::vector<net::SocketAddress>{};
}

std::optional<net::SocketAddress> resolve_host_port(std::string_view text,
                                                    std::uint16_t default_port,
                                                    const NameLookup& lookup) {
    text = ron::trim_white_space(text);
    // "Ip:" in mixed case is not dropped. "IP:" alone leaves an empty text, which becomes ":" and
    // the default port below and is refused by lookup_host_port for its empty name.
    if (text.size() > 2 && (text.starts_with("IP:") || text.starts_with("ip:"))) {
        text.remove_prefix(3);
    }
    if (const auto numeric = numeric_address(text)) {
        return numeric;
    }
    bool has_port = false;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // Only a valid port after the last colon counts as one. With default port 28100,
        // "host:70000" therefore becomes "host:70000:28100", and "host:70000" is then looked up as
        // the name.
        has_port = platform::parse_unsigned_decimal(text.substr(colon + 1), 0xFFFF).has_value();
    }
    const std::string formed =
        has_port ? std::string(text) : std::string(text) + ":" + std::to_string(default_port);
    // The formed text is tried as a numeric address once more, now that it surely has a port,
    // before a resolver is asked.
    const std::vector<net::SocketAddress> answers = lookup_host_port(formed, lookup);
    for (const net::SocketAddress& answer : answers) {
        if (answer.is_v4()) {
            return answer;
        }
    }
    if (answers.empty()) {
        return std::nullopt;
    }
    return answers.front();
}

namespace {

// Calls `entry` with each piece of the comma-separated list that is not
// empty once trimmed, in the order written.
template <typename F>
void for_each_master_entry(std::string_view text, F&& entry) {
    // "a,,b" yields "a" and "b". The entry gets its piece untrimmed, so callers that store the
    // text trim it themselves. The exit must stand before remove_prefix: without a comma the
    // position is npos, npos + 1 wraps to 0, and the same piece would come round forever.
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!ron::trim_white_space(piece).empty()) {
            entry(piece);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
}

// Stands in for the resolver where only the form counts: a name made of the
// characters of host names gives an address, anything else none.
std::vector<net::SocketAddress> any_host_name(const std::string& name, std::uint16_t port) {
    const bool host_name = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
    });
    if (!host_name) {
        return {};
    }
    // The zero address only says that the form is acceptable; callers test whether an address came
    // back and do not use its value.
    return {net::SocketAddress::v4(0, 0, 0, 0, port)};
}

}  // namespace

// Duplicates are found after resolving, so two different names that lead to the same address and
// port give one entry. A piece that does not resolve is passed over without a message.
std::vector<net::SocketAddress> parse_master_list(std::string_view text, const NameLookup& lookup) {
    std::vector<net::SocketAddress> list;
    for_each_master_entry(text, [&](std::string_view piece) {
        if (const auto address = resolve_host_port(piece, platform::kDefaultMasterPort, lookup)) {
            if (std::find(list.begin(), list.end(), *address) == list.end()) {
                list.push_back(*address);
            }
        }
    });
    return list;
}

std::vector<std::string> master_list_entries(std::string_view text) {
    std::vector<std::string> entries;
    for_each_master_entry(
        text, [&](std::string_view piece) { entries.emplace_back(ron::trim_white_space(piece)); });
    return entries;
}

std::vector<std::string> malformed_master_entries(std::string_view text) {
    std::vector<std::string> malformed;
    for_each_master_entry(text, [&](std::string_view piece) {
        // Passing any_host_name keeps the system's resolver out of it, because an empty lookup
        // would select the real one.
        if (!resolve_host_port(piece, platform::kDefaultMasterPort, any_host_name)) {
            malformed.emplace_back(ron::trim_white_space(piece));
        }
    });
    return malformed;
}

MasterLookup resolve_master_entries(std::string_view text, const NameLookup& lookup) {
    MasterLookup found;
    for_each_master_entry(text, [&](std::string_view piece) {
        // Set when a name was looked up and gave nothing.
        std::string reason;
        // resolve_host_port reports a failure only as "none", so this wrapper carries the reason
        // out through the captured string. The string stays empty when no lookup ran, as for a
        // numeric address or a text refused for its form. A replacement lookup can give no reason
        // of its own, so its empty answer always reads "no address".
        const NameLookup keeping_reason = [&](const std::string& name, std::uint16_t port) {
            std::vector<net::SocketAddress> answers;
            if (lookup) {
                answers = lookup(name, port);
            } else if (auto system = system_name_lookup_reason(name, port)) {
                answers = std::move(system).value();
            } else {
                // The result declared in the else-if condition is still in scope here, and holds
                // the error.
                reason = system.error();
                return answers;
            }
            if (answers.empty()) {
                reason = "no address";
            }
            return answers;
        };
        if (const auto address =
                resolve_host_port(piece, platform::kDefaultMasterPort, keeping_reason)) {
            if (std::find(found.addresses.begin(), found.addresses.end(), *address) ==
                found.addresses.end()) {
                found.addresses.push_back(*address);
            }
        } else if (!reason.empty() &&
                   resolve_host_port(piece, platform::kDefaultMasterPort, any_host_name)) {
            // An entry that can be no address is told at start, not here.
            found.unresolved.emplace_back(std::string(ron::trim_white_space(piece)), reason);
        }
    });
    return found;
}

void resolve_master_list(const std::string& text, const std::shared_ptr<ResolverChannel>& channel,
                         const NameLookup& lookup) {
    std::vector<net::SocketAddress> list = parse_master_list(text, lookup);
    // The lock is taken after the blocking lookup, so a reader of the channel never waits on the
    // mutex for a slow name server. An empty list is sent as well.
    const std::lock_guard lock(channel->mutex);
    channel->result = std::move(list);
}

// connect_to_server looks the master servers up only for addresses that pass here.
bool is_public_address(const net::SocketAddress& a) {
    if (a.is_v4()) {
        const std::uint32_t all = (std::uint32_t{a.ip[0]} << 24) | (std::uint32_t{a.ip[1]} << 16) |
                                  (std::uint32_t{a.ip[2]} << 8) | a.ip[3];
        if (all == 0 || all == 0xFFFFFFFFu) {
            return false;
        }
        return !(in_v4_range(a, 10, 0, 8) || in_v4_range(a, 127, 0, 8) ||
                 in_v4_range(a, 172, 16, 12) || in_v4_range(a, 192, 168, 16) ||
                 in_v4_range(a, 169, 254, 16) || in_v4_range(a, 100, 64, 10));
    }
    // Bytes 0 to 14 being zero leaves only the last byte to tell :: and ::1 from other addresses.
    bool zero_to_14 = true;
    for (int i = 0; i < 15; ++i) {
        zero_to_14 = zero_to_14 && a.ip[i] == 0;
    }
    if (zero_to_14 && (a.ip[15] == 0 || a.ip[15] == 1)) {
        return false;  // :: and ::1
    }
    if (a.ip[0] == 0xfe && (a.ip[1] & 0xc0) == 0x80) {
        return false;  // fe80::/10
    }
    // Masking the lowest bit off makes 0xfc and 0xfd both match, which are the two first bytes a
    // 7-bit prefix covers.
    return (a.ip[0] & 0xfe) != 0xfc;  // fc00::/7
}

// The texts carry no names, so their order is their meaning and must stay as join_remote_server
// builds it. The length prefixes count towards kMaxConnectPayload, which finish_join checks
// against the finished bytes.
std::vector<std::uint8_t> connect_payload(std::span<const std::string> texts) {
    platform::BitWriter writer;
    writer.write_varint(texts.size());
    for (const std::string& text : texts) {
        writer.write_length_prefixed_bytes(std::string_view(text));
    }
    return writer.finish_bits();
}

bool connect_to_server(ClientPart& client, LoadingScreen& loading, const UserDataPart& user,
                       ClientId session_id, std::string_view address_text,
                       std::string_view password, std::vector<std::string> connect_texts) {
    auto join = std::make_shared<PendingJoin>();
    join->session_id = session_id;
    join->address_text = std::string(address_text);
    join->password = std::string(password);
    loading.password_sent = !password.empty();
    join->connect_texts = std::move(connect_texts);
    // Replacing the pointer is what abandons an earlier join: its thread still writes its answer,
    // but into a record that is no longer polled.
    client.pending_join = join;

    // The thread holds nothing of the host's: only copies and the shared
    // record, which outlives an abandoned join.
    auto body = [join, lookup = client.name_lookup,
                 masters = shell::get_setting_string(user.vars, "net.master_server")]() {
        // The lookup and the master setting were copied when the lambda was made, on the calling
        // thread, so this code never reads the settings from the other thread.
        PendingJoin::Lookup found;
        found.server = resolve_host_port(join->address_text, platform::kDefaultGamePort, lookup);
        if (found.server && is_public_address(*found.server)) {
            found.masters = parse_master_list(masters, lookup);
        }
        const std::lock_guard lock(join->mutex);
        join->result = std::move(found);
    };
    // Started as every thread is, so that a panic in the lookup reaches the
    // crash report under the thread's name; dropping the handle detaches it.
    auto thread = platform::Thread::start("kr-lookup", 0, [body]() -> Status {
        body();
        return {};
    });
    // Without a thread the lookup runs right here and blocks the caller for as long as it takes.
    // The answer lands in the same record, so the join still goes on at the next poll.
    if (!thread) {
        body();
    }
    return true;
}

void poll_pending_join(ClientPart& client, SessionPart& session, LocalLink& link, ConsoleLog& log) {
    if (!client.pending_join) {
        return;
    }
    std::optional<PendingJoin::Lookup> found;
    {
        const std::lock_guard lock(client.pending_join->mutex);
        // A moved-from optional still counts as holding a value. That is why the pending join
        // itself is given up below once an answer was found; otherwise the next poll would take
        // the emptied answer again.
        found = std::move(client.pending_join->result);
    }
    if (!found) {
        return;
    }
    // Moving the pointer out clears the waiting join before finish_join runs, while the local copy
    // keeps the record alive for the references passed on.
    const std::shared_ptr<PendingJoin> join = std::move(client.pending_join);
    finish_join(client, session, link, log, *join, *found);
}

ClientId join_remote_server(LocalLink& link, ClientPart& client, LoadingScreen& loading,
                            const UserDataPart& user, const RemoteJoin& join) {
    ++link.local_counter;
    const ClientId id = link.local_counter;
    link.local_sessions.insert(id);
    // The player belongs to the new id at once, before the address is known. When
    // end_remote_session later removes the old id, it finds another one here and leaves it alone.
    link.player_session = id;
    std::vector<std::string> texts = {
        join.name ? *join.name : shell::get_setting_string(user.vars, "player.name"),
        join.team ? *join.team : shell::get_setting_string(user.vars, "player.team"),
        shell::get_setting_string(user.vars, "player.tank")};
    (void)connect_to_server(client, loading, user, id, join.address_text, join.password,
                            std::move(texts));
    return id;
}

// Can be called with no session at all: without a client and an own id it only resets the
// remaining fields. The disconnect has to come before the client is destroyed, and an idle client
// has no connection to close.
void end_remote_session(SessionPart& session, LocalLink& link, std::string_view reason) {
    SessionBlock& block = session.block;
    if (block.client) {
        if (block.client->state() != net::ClientState::Idle) {
            block.client->disconnect(
                net::DisconnectReason{net::DisconnectReason::Closed{std::string(reason)}}, true,
                session_now(block));
        }
        block.client.reset();
    }
    if (const auto old = block.own_id) {
        // Each of these is cleared only if it still names the old session. Say the player was on
        // session 3 and has asked for a join as 4: player_session is already 4 and stays, while
        // the entries of 3 go.
        if (link.player_session == *old) {
            link.player_session.reset();
        }
        if (link.client_end == *old) {
            link.client_end.reset();
        }
        if (link.server_end == *old) {
            link.server_end.reset();
        }
        link.control_objects.erase(*old);
        link.mission_sent.erase(*old);
        link.entered.erase(*old);
        link.local_sessions.erase(*old);
    }
    block.own_id.reset();
    block.server_text_table = {};
    block.lagging = false;
}

// Starts from a default ClientPart and moves back what survives, so a field added to ClientPart is
// reset here unless it is listed. A lookup thread still running holds its own reference to its
// join record and is not disturbed.
void forget_client_game(ClientPart& client) {
    ClientPart fresh;
    fresh.browser = std::move(client.browser);
    fresh.name_lookup = std::move(client.name_lookup);
    fresh.client_play = std::move(client.client_play);
    fresh.event_sounds = std::move(client.event_sounds);
    client = std::move(fresh);
}

std::optional<std::string> client_address_text(const SessionBlock& session, ClientId id) {
    if (const auto found = session.clients.find(id); found != session.clients.end()) {
        return peer_address_text(found->second.address);
    }
    // An empty own_id equals no id, so this branch is taken only for the session this machine
    // plays as a client, and only while its connection object exists.
    if (session.own_id == id && session.client) {
        if (const auto& server = session.client->server_address()) {
            return peer_address_text(*server);
        }
    }
    return std::nullopt;
}

}  // namespace kr::engine
