/*
 * Runs the client's search for servers on the LAN or through master servers. Starting a query
 * records its status, clock and mode, opens the socket if there is none yet, and sends the first
 * requests. Nothing here waits for answers: poll_server_browser has to be called regularly to read
 * replies, send the repeats when they are due and end the query after a fixed time. The socket and
 * the found servers live in one net::ServerBrowser that is kept from query to query. Rows for
 * display are built from its list on request, with a revision number that tells when they changed.
 */
#include "engine/client/browser.h"

#include <array>
#include <chrono>
#include <span>
#include <utility>

#include "engine/client/client_connect.h"
#include "engine/client/client_part.h"
#include "engine/console/console_log.h"
#include "engine/session/session.h"
#include "net/random.h"
#include "net/transport.h"
#include "platform/ports.h"
#include "platform/text_replace.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

using std::chrono::milliseconds;

// When the resends of a query go out, counted from its start: the LAN's
// first, then the masters'. Requests are lost on the way; a few repeats
// find the servers that missed the first.
constexpr std::array<milliseconds, 6> kResendSchedule = {milliseconds(300),  milliseconds(700),
                                                         milliseconds(400),  milliseconds(900),
                                                         milliseconds(1600), milliseconds(2300)};
// The two spans cut the table by position, so adding a time means changing the counts and the
// offset here too. Within each span the times must rise, because only the next one is compared
// with the clock.
constexpr std::span<const milliseconds> kLanResends(kResendSchedule.data(), 2);
constexpr std::span<const milliseconds> kMasterResends(kResendSchedule.data() + 2, 4);
// Each end lies after its last resend, leaving time for answers: 800 ms on the LAN (1500 - 700)
// and 700 ms for the masters (3000 - 2300).
constexpr milliseconds kLanQueryEnd(1500);
constexpr milliseconds kMasterQueryEnd(3000);

std::string found_status(std::size_t count) {
    return "Found " + std::to_string(count) + " server" + (count == 1 ? "" : "s");
}

// What every query does first: the status, the clock and the mode; then the
// socket, without which the next poll ends the query.
net::ServerBrowser* begin_query(BrowserState& b, SessionBlock& session, ConsoleLog& log,
                                BrowserQueryMode mode, std::string status, bool clear) {
    b.status = std::move(status);
    b.state = BrowserQueryState::Querying;
    b.query_start = session_now(session);
    // The schedule starts over with each query; otherwise a new query would skip the resends the
    // last one had already made.
    b.resend_step = 0;
    b.mode = mode;
    net::ServerBrowser* browser = open_browser_socket(b, session, log);
    // Without `clear` the servers found earlier stay in the list and new answers join them.
    if (browser && clear) {
        browser->clear_found();
    }
    return browser;
}

}  // namespace

// Opens the socket once and returns the same browser afterwards; BrowserState owns it and the
// pointer is only borrowed. A failure is logged but not remembered, so the next call tries again.
net::ServerBrowser* open_browser_socket(BrowserState& b, SessionBlock& session, ConsoleLog& log) {
    if (b.browser) {
        return b.browser.get();
    }
    std::unique_ptr<net::Transport> transport;
    std::vector<net::SocketAddress> broadcasts;
    net::ServerBrowser::TransportOpener open_v6;
    // A session with its own transport factory gets its socket through bind_udp_port. The
    // broadcast list and the IPv6 opener then stay empty.
    if (session.transport_factory) {
        auto bound = bind_udp_port(session, 0);
        if (!bound) {
            console_log(log, LogLevel::warning, "server query: no socket: " + bound.error());
            return nullptr;
        }
        transport = std::move(*bound);
    } else {
        auto bound = net::bind_broadcast_transport();
        if (!bound) {
            console_log(log, LogLevel::warning, "server query: no socket: " + bound.error());
            return nullptr;
        }
        // Without stamps a ping still reads, only up to a frame too long.
        (void)(*bound)->stamp_arrivals();
        transport = std::move(*bound);
        // When no LAN broadcast address can be guessed, the list stays empty and the browser is
        // still created.
        if (const auto broadcast = net::guess_lan_broadcast()) {
            broadcasts.push_back(*broadcast);
        }
        // The broadcast socket is IPv4's; a server a master lists by its
        // IPv6 address is asked from a socket of that family.
        open_v6 = []() -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(bound, net::bind_udp_socket_at(net::SocketAddress::v6({}, 0)));
            (void)(*bound)->stamp_arrivals();
            return std::unique_ptr<net::Transport>(std::move(*bound));
        };
    }
    net::SplitMix64 seeder{net::random_seed()};
    b.browser = std::make_unique<net::ServerBrowser>(std::move(transport), seeder.next(),
                                                     std::move(broadcasts), std::move(open_v6));
    return b.browser.get();
}

// Without a socket nothing is sent, yet the state already says Querying; the next poll then
// finishes the query.
void query_master_servers(BrowserState& browser_part, SessionBlock& session, ConsoleLog& log,
                          const std::vector<net::SocketAddress>& masters, bool clear) {
    net::ServerBrowser* browser = begin_query(browser_part, session, log, BrowserQueryMode::Master,
                                              "Querying master server", clear);
    if (browser) {
        browser->start_master_queries(masters, session_now(session));
    }
}

void query_lan_servers(BrowserState& browser_part, SessionBlock& session, ConsoleLog& log,
                       std::uint16_t port, bool clear) {
    // Port 0 stands for the default game port. The port is stored because the resends in
    // poll_server_browser use it again.
    browser_part.lan_port = port == 0 ? platform::kDefaultGamePort : port;
    net::ServerBrowser* browser = begin_query(browser_part, session, log, BrowserQueryMode::Lan,
                                              "Querying LAN servers", clear);
    if (browser) {
        browser->send_lan_queries(browser_part.lan_port, session_now(session));
    }
}

void poll_server_browser(BrowserState& b, const SessionBlock& session) {
    const net::NetTime now = session_now(session);
    // A running query without a browser means that its socket could not be opened, so it ends here
    // instead of staying in Querying for ever.
    if (!b.browser) {
        if (b.state == BrowserQueryState::Querying) {
            b.state = BrowserQueryState::Finished;
            b.status = "No servers found";
        }
        return;
    }
    (void)b.browser->poll_browser_replies(now);
    // Replies were read just above even with no query running, so late answers and those to
    // find_server still reach the list. Only the schedule below needs a running query.
    if (b.state != BrowserQueryState::Querying) {
        return;
    }
    // A clock reading before the start counts as no time passed.
    const net::NetDuration elapsed = std::max(net::NetDuration::zero(), now - b.query_start);
    const bool lan = b.mode == BrowserQueryMode::Lan;
    const auto resends = lan ? kLanResends : kMasterResends;
    // At most one resend goes out per poll. If the first LAN poll comes after 750 ms, it sends the
    // 300 ms repeat, and the next poll sends the 700 ms one.
    if (b.resend_step < resends.size() && elapsed >= resends[b.resend_step]) {
        ++b.resend_step;
        if (lan) {
            b.browser->send_lan_queries(b.lan_port, now);
        } else {
            b.browser->resend_master_queries(now);
        }
    }
    // Checked after the replies were read, so servers that answered just before this poll are in
    // the final count.
    if (elapsed >= (lan ? kLanQueryEnd : kMasterQueryEnd)) {
        b.state = BrowserQueryState::Finished;
        b.status = found_status(b.browser->found().size());
    }
}

// Both sources clear the old list, but only once a query really starts.
void refresh_servers(ClientPart& client, SessionBlock& session, ConsoleLog& log,
                     const shell::Vars& vars) {
    if (client.browser.source == BrowserSource::Lan) {
        query_lan_servers(client.browser, session, log, shell::get_server_port(vars), true);
        return;
    }
    const std::string text = shell::get_setting_string(vars, "net.master_server");
    const auto masters = parse_master_list(text, client.name_lookup);
    // Returning here leaves the state, the status line and the servers found so far untouched; the
    // log line is the only effect.
    if (masters.empty()) {
        // A list that names masters is no missing master: the Online screen
        // shows them, so the line says that their names found no address.
        const std::vector<std::string> entries = master_list_entries(text);
        console_log(log, LogLevel::warning,
                    entries.empty()
                        ? std::string("server list: no master server (net.master_server)")
                        : "server list: no address for master server " + join_texts(entries, ", ") +
                              " (net.master_server)");
        return;
    }
    query_master_servers(client.browser, session, log, masters, true);
}

// The found servers belong to the old source, so they are cleared, and a running query is ended so
// that its resends stop. No new query starts here; that takes a call to refresh_servers. Setting
// the same source again keeps the list.
void set_browser_source(BrowserState& browser_part, BrowserSource source) {
    BrowserState& b = browser_part;
    if (b.source == source) {
        return;
    }
    b.source = source;
    if (b.browser) {
        b.browser->clear();
    }
    if (b.state == BrowserQueryState::Querying) {
        b.state = BrowserQueryState::Finished;
    }
}

// Rows follow the order of found(), and each is built with its index there. An index from an older
// set of rows may therefore not fit once the list has changed.
std::vector<net::ServerRow> server_rows(const BrowserState& browser_part) {
    std::vector<net::ServerRow> rows;
    if (!browser_part.browser) {
        return rows;
    }
    const auto& found = browser_part.browser->found();
    rows.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The built-in value, not a test's override: that is what decides
        // whether this program can join the server.
        rows.push_back(net::build_server_row(found[i], i, kProtocolIdentity));
    }
    return rows;
}

// A caller can keep the last number and call server_rows again only when it differs.
std::uint64_t server_rows_version(const BrowserState& browser_part) {
    // Without a browser the rows are empty, as in a new browser's revision 0.
    return browser_part.browser ? browser_part.browser->found_revision() : 0;
}

// Stays true until a poll or a change of source ends the query, even when the socket failed to
// open.
bool browser_searching(const BrowserState& browser) {
    return browser.state == BrowserQueryState::Querying;
}

// Asks one server directly, without touching the query's state, status or clock, so this request
// is not repeated. True means that the request was handed to the browser, not that the server
// answered; an answer arrives through poll_server_browser. False means that the address did not
// resolve or no socket could be opened.
bool find_server(ClientPart& client, SessionBlock& session, ConsoleLog& log,
                 std::string_view address) {
    const auto target = resolve_host_port(address, platform::kDefaultGamePort, client.name_lookup);
    if (!target) {
        return false;
    }
    net::ServerBrowser* browser = open_browser_socket(client.browser, session, log);
    if (!browser) {
        return false;
    }
    browser->send_info_query({*target}, session_now(session));
    return true;
}

}  // namespace kr::engine
