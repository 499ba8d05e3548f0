#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/address.h"
#include "net/net_time.h"
#include "net/server_browser.h"
#include "platform/ports.h"
#include "shell/vars.h"

// The engine side of the server browser: the status text and the running
// query that the host keeps, the queries the menus start, the one step per
// host tick that drives them, and the rows the menus read. The sockets,
// requests and found servers are the network layer's (net/server_browser.h).
// Engine thread only.
namespace kr::engine {

struct ClientPart;
struct ConsoleLog;
struct SessionBlock;

enum class BrowserQueryMode : std::uint8_t { Lan, Master };
// The codes the menus pass: 0 the local network, 1 the internet.
enum class BrowserSource : std::uint8_t { Lan = 0, Internet = 1 };
enum class BrowserQueryState : std::uint8_t { NotStarted, Querying, Finished };

struct BrowserState {
    std::string status;
    // Absent until the first query or single-address query.
    std::unique_ptr<net::ServerBrowser> browser;
    net::NetTime query_start{};
    // How many of the mode's scheduled resends the current query has made.
    std::uint8_t resend_step = 0;
    std::uint16_t lan_port = platform::kDefaultGamePort;
    BrowserQueryMode mode = BrowserQueryMode::Lan;
    BrowserSource source = BrowserSource::Internet;
    BrowserQueryState state = BrowserQueryState::NotStarted;
};

// Asks every master for its list (page by page) and then every listed
// server for its information; ends after 3 s. `clear` empties the found
// list first.
void query_master_servers(BrowserState& browser_part, SessionBlock& session, ConsoleLog& log,
                          const std::vector<net::SocketAddress>& masters, bool clear);
// Asks the ten ports from `port` (28000 for 0) on the broadcast addresses
// and on 127.0.0.1; ends after 1.5 s.
void query_lan_servers(BrowserState& browser_part, SessionBlock& session, ConsoleLog& log,
                       std::uint16_t port, bool clear);
// One step of the browser, once per host tick: takes the replies, makes the
// scheduled resends and ends the query at its time with the status
// "Found {} server{}".
void poll_server_browser(BrowserState& browser_part, const SessionBlock& session);
// The host's browser, opened on first use; null when no socket could be
// opened ("server query: no socket: {}" at level 1).
net::ServerBrowser* open_browser_socket(BrowserState& browser_part, SessionBlock& session,
                                        ConsoleLog& log);

// --- What the menus' host interface calls ---

// A new search of the current source: the masters of net.master_server on
// the internet source, the LAN ports of server.port on the local network.
void refresh_servers(ClientPart& client, SessionBlock& session, ConsoleLog& log,
                     const shell::Vars& vars);
// On a change of source the browser forgets its queries and found servers
// and a running search ends.
void set_browser_source(BrowserState& browser_part, BrowserSource source);
// The found servers as the menus' rows, in found order.
std::vector<net::ServerRow> server_rows(const BrowserState& browser_part);
// Moves whenever server_rows would answer differently.
std::uint64_t server_rows_version(const BrowserState& browser_part);
bool browser_searching(const BrowserState& browser);
// Asks one server, HOST[:PORT] with default port 28000, for its
// information; its answer is listed like any other. False when the address
// does not resolve or no socket could be opened. Neither the status nor the
// query state changes.
bool find_server(ClientPart& client, SessionBlock& session, ConsoleLog& log,
                 std::string_view address);

}  // namespace kr::engine
