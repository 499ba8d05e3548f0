// The server browser as the host drives it: the queries the menus start,
// their resends and end by the session clock, the status texts, the source
// switch, the single-address query and the rows; on an in-memory network
// with a fixed clock, and a master list of 61 servers over real loopback.

#include "engine/client/browser.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/session/session.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "net/server_info.h"
#include "net/transport.h"
#include "shell/vars.h"
#include "support/memory_network.h"

namespace kr::engine {
namespace {

using net::SocketAddress;

const SocketAddress kBrowserAddress = SocketAddress::v4(192, 168, 1, 50, 50000);
// The port is a placeholder: the LAN test fills in each expected one.
const SocketAddress kBroadcast = SocketAddress::v4(255, 255, 255, 255, 0);

// A host whose sockets are on an in-memory network and whose session clock
// the test sets.
struct MemoryHost {
    // Shared, because the browser's transport and the test's own servers are all built on this one
    // network, whose log `sent` counts.
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    // Must stay declared before `host`, which is bound to it: members are initialised in the order
    // of their declaration.
    std::unique_ptr<HostContext> owned = std::make_unique<HostContext>();
    HostContext& host = *owned;
    // When set, the factory fails with this text. It is read when a socket is asked for, not when
    // the host is built, so a test can set it after construction.
    std::optional<std::string> bind_error;

    MemoryHost() {
        host.console.log.echo = false;
        // With the clock fixed, session time moves only when a test sets it, so the resend and end
        // times can be checked to the millisecond.
        host.session.block.fixed_clock_ms = 0.0;
        host.session.block.transport_factory =
            [this](std::uint16_t) -> Result<std::unique_ptr<net::Transport>> {
            // The lambda reads the members through `this`, so the MemoryHost has to stay where it
            // was built for as long as its host may open sockets.
            if (bind_error) {
                return err(*bind_error);
            }
            return std::unique_ptr<net::Transport>(
                std::make_unique<test::MemoryTransport>(network, kBrowserAddress));
        };
    }
    // Sets the time first and then polls once. Moving the clock alone does nothing visible; the
    // resends, the answers and the end of a search show after the poll.
    void at(double ms) {
        host.session.block.fixed_clock_ms = ms;
        poll_server_browser(host.client.browser, host.session.block);
    }
    std::size_t sent() const { return network->log.size(); }
    bool logged(std::uint8_t level, const std::string& text) const {
        // Both the level and the whole text must match; a line that merely contains the text does
        // not count.
        return std::any_of(host.console.log.lines.begin(), host.console.log.lines.end(),
                           [&](const ConsoleLine& l) {
                               return static_cast<std::uint8_t>(l.level) == level && l.text == text;
                           });
    }
};

// Answers the next InfoQuery that reached `server` with a record of that
// name, instance and build.
bool answer_query(net::Transport& server, const std::string& name, std::uint64_t instance,
                  std::uint64_t build = kProtocolIdentity) {
    std::array<std::uint8_t, 1500> buffer{};
    const auto got = server.recv_from(buffer);
    // Nothing waiting is an ordinary result: the loopback tests call this over and over until the
    // query has arrived.
    if (!got) {
        return false;
    }
    const auto packet = net::decode_game_packet(std::span(buffer.data(), got->size));
    // A datagram of another kind is used up by this call and gives false, without a reply.
    if (!packet || !std::holds_alternative<net::InfoQuery>(*packet)) {
        return false;
    }
    const auto& query = std::get<net::InfoQuery>(*packet);
    net::ServerInfo info;
    info.name = name;
    info.instance_id = instance;
    info.build = build;
    info.min_protocol = 11;
    info.max_protocol = 11;
    // Fields parted by tabs; the tests expect the third, "Green Hills", back as the row's mission
    // name.
    info.mission_info = "a\tb\tGreen Hills";
    // The reply repeats the query's version and token, so it belongs to that one query, and goes
    // back to the address the query came from.
    const auto reply = net::encode_game_packet(
        net::InfoReply{query.protocol_version, query.query_token, net::write_lan_info(info)});
    return server.send_to(reply, got->source).ok();
}

// Answers every list request waiting at `master` with its page of `listed`,
// 60 addresses a page, and notes each page asked.
void answer_list_requests(net::Transport& master, const std::vector<SocketAddress>& listed,
                          std::vector<std::uint8_t>& pages_asked) {
    std::array<std::uint8_t, 1500> buffer{};
    // Rounds up: 60 addresses make (60 + 59) / 60 = 1 page and 61 make 2. An empty list still has
    // one page, so a request for page 0 gets an answer.
    const auto pages =
        static_cast<std::uint8_t>(std::max<std::size_t>(1, (listed.size() + 59) / 60));
    while (const auto got = master.recv_from(buffer)) {
        const auto message = net::decode_master_message(std::span(buffer.data(), got->size));
        // A fatal assertion here leaves only this helper, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(message.ok());
        const auto* request = std::get_if<net::ListRequest>(&*message);
        ASSERT_NE(request, nullptr);
        pages_asked.push_back(request->page);
        // With 61 addresses, page 1 runs from 60 to 61 and holds one. Page 2 would begin at 120,
        // which is cut to 61, so it is empty instead of reading past the list.
        const std::size_t first = std::min<std::size_t>(request->page * 60u, listed.size());
        const std::size_t last = std::min<std::size_t>(first + 60, listed.size());
        const std::vector<SocketAddress> page(listed.begin() + first, listed.begin() + last);
        (void)master.send_to(
            net::encode_net_message(net::ListReply{request->echo, request->page, pages, page}),
            got->source);
    }
}

TEST(BrowserLan, ResendsAt300And700MsAndEndsAt1500Ms) {
    MemoryHost m;
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
    EXPECT_EQ(m.host.client.browser.status, "Querying LAN servers");
    EXPECT_TRUE(browser_searching(m.host.client.browser));
    // Ten ports from 28000 on the broadcast address, then on loopback: a
    // factory's socket has no guessed LAN broadcast.
    ASSERT_EQ(m.sent(), 20u);
    // The log keeps the order of sending: entries 0 to 9 went to the broadcast address and 10 to
    // 19 to loopback, over the same ten ports.
    for (std::uint16_t i = 0; i < 10; ++i) {
        SocketAddress broadcast = kBroadcast;
        broadcast.port = static_cast<std::uint16_t>(28000 + i);
        EXPECT_EQ(m.network->log[i].to, broadcast);
        EXPECT_EQ(m.network->log[10 + i].to, SocketAddress::loopback_v4(broadcast.port));
    }

    // `sent` is the running total, 20 datagrams a round: the first at 0 ms, then rounds at 300 and
    // 700.
    struct Step {
        double ms;
        std::size_t sent;
        bool searching;
    };
    const Step kSteps[] = {{299, 20, true},  {300, 40, true},   {301, 40, true},
                           {699, 40, true},  {700, 60, true},   {1200, 60, true},
                           {1499, 60, true}, {1500, 60, false}, {5000, 60, false}};
    // The steps must rise in time, since they all drive one search. Each limit is tried one
    // millisecond or more before it and then exactly on it; 5000 shows that nothing starts again
    // after the end.
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.ms);
        m.at(s.ms);
        EXPECT_EQ(m.sent(), s.sent);
        EXPECT_EQ(browser_searching(m.host.client.browser), s.searching);
    }
    EXPECT_EQ(m.host.client.browser.status, "Found 0 servers");
}

TEST(BrowserLan, PortsStopAtTheTopOfTheRange) {
    MemoryHost m;
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 65530, true);
    // Starting at 65530, each of the two destinations gets five ports, 65530 to 65534, instead of
    // ten. Entry 4 is thus the last broadcast and entry 5 the first on loopback.
    ASSERT_EQ(m.sent(), 10u);
    EXPECT_EQ(m.network->log[4].to.port, 65534);
    EXPECT_EQ(m.network->log[5].to, SocketAddress::loopback_v4(65530));
}

TEST(BrowserLan, TheEndStatusCountsTheServersFound) {
    struct Case {
        int servers;
        const char* status;
    };
    for (const Case c :
         {Case{0, "Found 0 servers"}, Case{1, "Found 1 server"}, Case{2, "Found 2 servers"}}) {
        SCOPED_TRACE(c.servers);
        // A new host and network for each case, so servers found in one do not add to the count of
        // the next.
        MemoryHost m;
        std::vector<std::unique_ptr<test::MemoryTransport>> servers;
        for (int i = 0; i < c.servers; ++i) {
            servers.push_back(std::make_unique<test::MemoryTransport>(
                m.network, SocketAddress::loopback_v4(static_cast<std::uint16_t>(28000 + i))));
        }
        query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
        for (int i = 0; i < c.servers; ++i) {
            // Each server gets its own name and instance number, so the answers stand for
            // different servers and not for one answering twice.
            ASSERT_TRUE(answer_query(*servers[i], "Arena " + std::to_string(i), 10 + i));
        }
        // The answers lie on the network until a poll reads them; the rows are there at 20 ms,
        // well before the search ends and the status gives the count.
        m.at(20);
        EXPECT_EQ(server_rows(m.host.client.browser).size(), static_cast<std::size_t>(c.servers));
        m.at(1500);
        EXPECT_EQ(m.host.client.browser.status, c.status);
    }
}

TEST(BrowserMaster, RepeatsPageZeroUntilAnswerAndEndsAt3s) {
    MemoryHost m;
    const SocketAddress master_address = SocketAddress::v4(198, 51, 100, 1, 28100);
    test::MemoryTransport master(m.network, master_address);
    query_master_servers(m.host.client.browser, m.host.session.block, m.host.console.log,
                         {master_address}, true);
    EXPECT_EQ(m.host.client.browser.status, "Querying master server");
    struct Step {
        double ms;
        std::size_t requests;
        bool searching;
    };
    // The first request goes out at 0 ms and the repeats at 400, 900, 1600 and 2300. The gaps are
    // 400, 500, 700 and 700 ms, and no sixth request comes before the end at 3000.
    const Step kSteps[] = {{399, 1, true},  {400, 2, true},   {899, 2, true},
                           {900, 3, true},  {1600, 4, true},  {2300, 5, true},
                           {2999, 5, true}, {3000, 5, false}, {9000, 5, false}};
    std::size_t requests = 0;
    std::array<std::uint8_t, 1500> buffer{};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.ms);
        m.at(s.ms);
        // Empties the master's queue at each step, so `requests` is a running total. The master
        // never replies, which is why page 0 is the one asked each time.
        while (const auto got = master.recv_from(buffer)) {
            const auto message = net::decode_master_message(std::span(buffer.data(), got->size));
            ASSERT_TRUE(message.ok());
            ASSERT_TRUE(std::holds_alternative<net::ListRequest>(*message));
            EXPECT_EQ(std::get<net::ListRequest>(*message).page, 0);
            ++requests;
        }
        EXPECT_EQ(requests, s.requests);
        EXPECT_EQ(browser_searching(m.host.client.browser), s.searching);
    }
    EXPECT_EQ(m.host.client.browser.status, "Found 0 servers");
}

TEST(BrowserHost, ASocketThatWillNotOpenEndsTheQueryAtTheNextPoll) {
    MemoryHost m;
    m.bind_error = "address in use";
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
    EXPECT_TRUE(m.logged(1, "server query: no socket: address in use"));
    // The failure is logged at once, but the search still counts as running; the next poll ends
    // it, so a caller sees the same course of states as with a working socket.
    EXPECT_TRUE(browser_searching(m.host.client.browser));
    EXPECT_EQ(m.host.client.browser.status, "Querying LAN servers");
    m.at(1);
    EXPECT_FALSE(browser_searching(m.host.client.browser));
    // This differs from "Found 0 servers", the status of a search that ran its full time without
    // an answer.
    EXPECT_EQ(m.host.client.browser.status, "No servers found");
    EXPECT_TRUE(server_rows(m.host.client.browser).empty());
    // The single-address query needs a socket too, and reports the failure through its result.
    EXPECT_FALSE(
        find_server(m.host.client, m.host.session.block, m.host.console.log, "127.0.0.1:28000"));
}

TEST(BrowserHost, SwitchingTheSourceForgetsTheServersAndEndsTheSearch) {
    MemoryHost m;
    test::MemoryTransport server(m.network, SocketAddress::loopback_v4(28000));
    // The rest depends on this start: choosing Internet below must be no change, and choosing Lan
    // must be one. Starting a LAN query does not itself switch the source.
    ASSERT_EQ(m.host.client.browser.source, BrowserSource::Internet);
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
    ASSERT_TRUE(answer_query(server, "Arena", 1));
    m.at(10);
    ASSERT_EQ(server_rows(m.host.client.browser).size(), 1u);

    // The same source again changes nothing.
    set_browser_source(m.host.client.browser, BrowserSource::Internet);
    EXPECT_EQ(server_rows(m.host.client.browser).size(), 1u);
    EXPECT_TRUE(browser_searching(m.host.client.browser));

    // A query still on its way when the source switches: its answer comes
    // late, to a batch the browser has forgotten, and is not listed.
    ASSERT_TRUE(
        find_server(m.host.client, m.host.session.block, m.host.console.log, "127.0.0.1:28000"));
    set_browser_source(m.host.client.browser, BrowserSource::Lan);
    EXPECT_TRUE(server_rows(m.host.client.browser).empty());
    EXPECT_FALSE(browser_searching(m.host.client.browser));
    // Besides the rows, the queries still waiting for an answer are dropped.
    EXPECT_TRUE(m.host.client.browser.browser->pending().empty());
    // The server did receive the query and does reply, so the empty list below comes from the
    // browser ignoring the answer, not from a lack of one.
    ASSERT_TRUE(answer_query(server, "Arena", 1));
    m.at(20);
    EXPECT_TRUE(server_rows(m.host.client.browser).empty());
}

TEST(BrowserHost, TheRowsVersionMovesWhenAServerIsFoundAnswersAgainOrIsForgotten) {
    MemoryHost m;
    test::MemoryTransport server(m.network, SocketAddress::loopback_v4(28000));
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
    // Read after the query has started, because starting one empties the list and may itself move
    // the version.
    const std::uint64_t cleared = server_rows_version(m.host.client.browser);
    m.at(5);
    // Nothing arrived: the menus may keep the rows they read.
    EXPECT_EQ(server_rows_version(m.host.client.browser), cleared);

    ASSERT_TRUE(answer_query(server, "Arena", 1));
    m.at(10);
    const std::uint64_t found = server_rows_version(m.host.client.browser);
    // The tests compare versions only for being equal or not; by how much the number moves is left
    // open.
    EXPECT_NE(found, cleared);
    ASSERT_EQ(server_rows(m.host.client.browser).size(), 1u);
    // A poll that brings nothing new must leave the version alone after a find as well, or the
    // menus would read the rows again each time.
    m.at(20);
    EXPECT_EQ(server_rows_version(m.host.client.browser), found);

    // The same server answers again under a new name: one row, updated.
    ASSERT_TRUE(
        find_server(m.host.client, m.host.session.block, m.host.console.log, "127.0.0.1:28000"));
    // The address and the instance number stay the same and only the name changes, so this has to
    // update the row rather than add a second one.
    ASSERT_TRUE(answer_query(server, "Arena Two", 1));
    m.at(30);
    const std::uint64_t updated = server_rows_version(m.host.client.browser);
    EXPECT_NE(updated, found);
    ASSERT_EQ(server_rows(m.host.client.browser).size(), 1u);
    EXPECT_EQ(server_rows(m.host.client.browser)[0].name, "Arena Two");

    set_browser_source(m.host.client.browser, BrowserSource::Lan);
    const std::uint64_t switched = server_rows_version(m.host.client.browser);
    EXPECT_NE(switched, updated);
    EXPECT_TRUE(server_rows(m.host.client.browser).empty());

    // A new search empties the list again.
    query_lan_servers(m.host.client.browser, m.host.session.block, m.host.console.log, 0, true);
    // The list was already empty after the switch, yet a new search still moves the version.
    EXPECT_NE(server_rows_version(m.host.client.browser), switched);
}

TEST(BrowserHost, RefreshAsksTheSourceOfTheSettings) {
    MemoryHost m;
    // The internet without a master: a console line and no query.
    refresh_servers(m.host.client, m.host.session.block, m.host.console.log, m.host.user.vars);
    // At this point the setting has not been touched, so this is how a host with default settings
    // answers a refresh.
    EXPECT_TRUE(m.logged(1, "server list: no master server (net.master_server)"));
    EXPECT_EQ(m.host.client.browser.state, BrowserQueryState::NotStarted);
    EXPECT_EQ(m.sent(), 0u);
    // Masters named whose names find no address are not "no master": the
    // line names them. Blank pieces name none.
    m.host.client.name_lookup = [](const std::string&, std::uint16_t) {
        return std::vector<SocketAddress>{};
    };
    struct Case {
        const char* list;
        const char* line;
    };
    // In the first list the blank piece between the commas is dropped and the spaces are trimmed.
    // The line repeats each name as it was written, with a port only where one was given. The
    // second list has nothing but blanks and so counts as no master at all.
    const Case kCases[] = {
        {" master.example.net , ,other.example:28200",
         "server list: no address for master server master.example.net, other.example:28200 "
         "(net.master_server)"},
        {" , ", "server list: no master server (net.master_server)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list);
        // Without this, a line logged by an earlier refresh could satisfy the check for this case.
        m.host.console.log.lines.clear();
        shell::set_setting_string(m.host.user.vars, "net.master_server", c.list);
        refresh_servers(m.host.client, m.host.session.block, m.host.console.log, m.host.user.vars);
        EXPECT_TRUE(m.logged(1, c.line));
        EXPECT_EQ(m.host.client.browser.state, BrowserQueryState::NotStarted);
        EXPECT_EQ(m.sent(), 0u);
    }
    // Takes the stub away again; the masters that follow are numeric addresses.
    m.host.client.name_lookup = {};

    shell::set_setting_string(m.host.user.vars, "net.master_server",
                              "198.51.100.1, 198.51.100.2:28200");
    refresh_servers(m.host.client, m.host.session.block, m.host.console.log, m.host.user.vars);
    EXPECT_TRUE(browser_searching(m.host.client.browser));
    EXPECT_EQ(m.host.client.browser.mode, BrowserQueryMode::Master);
    ASSERT_EQ(m.sent(), 2u);
    // The first master was written without a port and gets 28100; the second keeps its own 28200.
    EXPECT_EQ(m.network->log[0].to, SocketAddress::v4(198, 51, 100, 1, 28100));
    EXPECT_EQ(m.network->log[1].to, SocketAddress::v4(198, 51, 100, 2, 28200));

    set_browser_source(m.host.client.browser, BrowserSource::Lan);
    // The LAN search starts from the port this host's own servers are set to, instead of from
    // 28000.
    shell::set_setting_string(m.host.user.vars, "server.port", "29000");
    refresh_servers(m.host.client, m.host.session.block, m.host.console.log, m.host.user.vars);
    EXPECT_EQ(m.host.client.browser.status, "Querying LAN servers");
    // The 2 master requests from before plus 20 LAN queries: entry 2 is the first broadcast, and
    // entry 21 the last on loopback, at 29000 + 9.
    ASSERT_EQ(m.sent(), 22u);
    EXPECT_EQ(m.network->log[2].to.port, 29000);
    EXPECT_EQ(m.network->log[21].to, SocketAddress::loopback_v4(29009));
}

TEST(BrowserHost, FindServerAsksOneAddressAndListsItsAnswer) {
    MemoryHost m;
    test::MemoryTransport server(m.network, SocketAddress::loopback_v4(28005));
    test::MemoryTransport default_port(m.network, SocketAddress::loopback_v4(28000));
    // Finds no address for any name, so the test does not depend on a real name service.
    m.host.client.name_lookup = [](const std::string&, std::uint16_t) {
        return std::vector<SocketAddress>{};
    };
    EXPECT_FALSE(find_server(m.host.client, m.host.session.block, m.host.console.log,
                             "no-such-host.invalid"));
    // A name without an address fails before anything is sent.
    EXPECT_EQ(m.sent(), 0u);

    ASSERT_TRUE(
        find_server(m.host.client, m.host.session.block, m.host.console.log, "127.0.0.1:28005"));
    // Without a port the query goes to 28000, where `default_port` listens.
    ASSERT_TRUE(find_server(m.host.client, m.host.session.block, m.host.console.log, "127.0.0.1"));
    EXPECT_EQ(m.sent(), 2u);
    // A single-address query is no search: it leaves the status text and the state as they were,
    // even once its answers are in.
    EXPECT_EQ(m.host.client.browser.status, "");
    EXPECT_EQ(m.host.client.browser.state, BrowserQueryState::NotStarted);
    // A server of another build is listed all the same, as not joinable.
    ASSERT_TRUE(answer_query(server, "Direct", 7));
    ASSERT_TRUE(answer_query(default_port, "Other build", 8, kProtocolIdentity + 1));
    // Both queries left at 0 ms and their answers are read at 15, which gives the ping of 15
    // expected below.
    m.at(15);
    const auto rows = server_rows(m.host.client.browser);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].address_text, "IP:127.0.0.1:28005");
    EXPECT_EQ(rows[0].name, "Direct");
    EXPECT_EQ(rows[0].mission_name, "Green Hills");
    EXPECT_EQ(rows[0].ping, 15u);
    EXPECT_TRUE(rows[0].compatible);
    EXPECT_EQ(rows[1].index, 1u);
    EXPECT_EQ(rows[1].address_text, "IP:127.0.0.1:28000");
    EXPECT_FALSE(rows[1].compatible);
    EXPECT_EQ(m.host.client.browser.state, BrowserQueryState::NotStarted);
}

// A master on loopback that lists 61 servers, also on loopback; two of them
// answer, one on each page. The browser's socket is the one the game opens.
TEST(BrowserMaster, PagesAListOf61ServersAndQueriesEveryOne) {
    HostContext host;
    host.console.log.echo = false;
    host.session.block.fixed_clock_ms = 0.0;
    // Port 0 lets the system pick a free port, so the test cannot collide with a running server.
    // The check is an EXPECT because an ASSERT cannot be used in a lambda that returns a value.
    auto bind = [] {
        auto socket = net::bind_udp_socket_at(SocketAddress::loopback_v4(0));
        EXPECT_TRUE(socket.ok());
        return std::move(socket).value();
    };
    auto master = bind();
    std::vector<std::unique_ptr<net::UdpSocketPair>> servers;
    std::vector<SocketAddress> listed;
    // One more than a page of 60 holds, the smallest list that makes the browser ask for a second
    // page.
    for (int i = 0; i < 61; ++i) {
        servers.push_back(bind());
        listed.push_back(servers.back()->local_address());
    }
    // Indexes into `servers`: 5 is on page 0, and 60 is the only address on page 1.
    const std::size_t answering[] = {5, 60};

    query_master_servers(host.client.browser, host.session.block, host.console.log,
                         {master->local_address()}, true);
    // The session clock then stands at 10 ms however long the real sockets take. No repeat comes
    // due, the first being at 400, and the search cannot end, so the pages asked can be compared
    // exactly.
    host.session.block.fixed_clock_ms = 10.0;
    std::vector<std::uint8_t> pages_asked;
    std::vector<bool> queried(listed.size(), false);
    std::array<std::uint8_t, 1500> buffer{};
    // Measured in real time, since the session clock stands still. If datagrams go missing the
    // loop ends after 20 seconds and the checks below report what was not reached.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Goes on until both rows are in and all 61 servers have been asked; the two answers may well
    // arrive before the last queries do.
    while (std::chrono::steady_clock::now() < guard &&
           (server_rows(host.client.browser).size() < 2 ||
            std::count(queried.begin(), queried.end(), true) < 61)) {
        poll_server_browser(host.client.browser, host.session.block);
        ASSERT_NO_FATAL_FAILURE(answer_list_requests(*master, listed, pages_asked));
        for (std::size_t i = 0; i < servers.size(); ++i) {
            // The two answering servers take the query through `answer_query`, which needs it for
            // the reply; the others only note that something arrived.
            if (std::find(std::begin(answering), std::end(answering), i) != std::end(answering)) {
                if (answer_query(*servers[i], "Listed " + std::to_string(i), 100 + i)) {
                    queried[i] = true;
                }
            } else if (servers[i]->recv_from(buffer)) {
                queried[i] = true;
            }
        }
        std::this_thread::yield();
    }
    // Each page was asked once and in order, which also shows that page 0 was not repeated after
    // its answer.
    EXPECT_EQ(pages_asked, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(std::count(queried.begin(), queried.end(), true), 61);
    // Addresses that never answered are known as well; only the two that did have rows.
    EXPECT_EQ(host.client.browser.browser->known_addresses().size(), 61u);
    auto rows = server_rows(host.client.browser);
    ASSERT_EQ(rows.size(), 2u);
    // Real sockets promise no order of arrival, so the rows are sorted by name. "Listed 5" comes
    // before "Listed 60" because it is its beginning.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(rows[0].name, "Listed 5");
    EXPECT_EQ(rows[1].name, "Listed 60");
    // With everything answered the search still runs on; it ends by time, at 3000 ms.
    EXPECT_TRUE(browser_searching(host.client.browser));
    host.session.block.fixed_clock_ms = 3000.0;
    poll_server_browser(host.client.browser, host.session.block);
    EXPECT_FALSE(browser_searching(host.client.browser));
    EXPECT_EQ(host.client.browser.status, "Found 2 servers");
}

// A master on loopback lists a server registered by its IPv6 address: the
// game's browser, which searches from an IPv4 socket, asks that server from
// an IPv6 socket of its own, and the server's row is filled.
TEST(BrowserMaster, AsksAServerTheMasterListsByItsIPv6Address) {
    HostContext host;
    host.console.log.echo = false;
    host.session.block.fixed_clock_ms = 0.0;
    auto bound = net::bind_udp_socket_at(SocketAddress::loopback_v6(0));
    // A machine without IPv6 is no failure of the browser, so the test is skipped there. IPv4
    // loopback is taken for granted, and its failure is fatal below.
    if (!bound.ok()) {
        GTEST_SKIP() << "no IPv6 loopback: " << bound.error();
    }
    const std::unique_ptr<net::UdpSocketPair> server = std::move(bound).value();
    auto master_bound = net::bind_udp_socket_at(SocketAddress::loopback_v4(0));
    ASSERT_TRUE(master_bound.ok());
    const std::unique_ptr<net::UdpSocketPair> master = std::move(master_bound).value();

    query_master_servers(host.client.browser, host.session.block, host.console.log,
                         {master->local_address()}, true);
    // Held at 10 ms, so the search stays open while the real sockets exchange their datagrams.
    host.session.block.fixed_clock_ms = 10.0;
    std::vector<std::uint8_t> pages_asked;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < guard && server_rows(host.client.browser).empty()) {
        poll_server_browser(host.client.browser, host.session.block);
        ASSERT_NO_FATAL_FAILURE(
            answer_list_requests(*master, {server->local_address()}, pages_asked));
        (void)answer_query(*server, "IPv6 Box", 21);
        std::this_thread::yield();
    }
    // Tells two failures apart: if this fails the master was never asked, while if only the row is
    // missing the fault lies in asking the listed server.
    EXPECT_FALSE(pages_asked.empty());
    const auto rows = server_rows(host.client.browser);
    ASSERT_EQ(rows.size(), 1u) << "the listed IPv6 server was never asked";
    // An IPv6 address is written in brackets to keep its colons apart from the port, which the
    // system chose when the server was bound.
    EXPECT_EQ(rows[0].address_text, "IP:[::1]:" + std::to_string(server->local_address().port));
    EXPECT_EQ(rows[0].name, "IPv6 Box");
    EXPECT_EQ(rows[0].mission_name, "Green Hills");
    EXPECT_TRUE(rows[0].compatible);
}

}  // namespace
}  // namespace kr::engine
