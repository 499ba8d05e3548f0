// The player's join as the host starts it: the address texts, the master
// list, and the connection attempt over a real loopback socket to a real
// server host.

#include "engine/client/client_connect.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "gameplay/server_start.h"
#include "platform/ports.h"
#include "platform/thread.h"
#include "support/dev_asset_host.h"
#include "support/memory_network.h"

namespace kr::engine {
namespace {

using net::SocketAddress;

// An upper bound, not a delay: the loops that use it stop as soon as their condition holds, so
// only a failing test waits this long.
constexpr auto kSocketWait = std::chrono::seconds(10);

// The sample addresses carry port 0 as a placeholder. FakeNames writes the requested port into
// each answer, and with_port builds the matching expectation.
const SocketAddress kA = SocketAddress::v4(10, 1, 1, 1, 0);
const SocketAddress kB4 = SocketAddress::v4(10, 2, 2, 2, 0);
const SocketAddress kB6 =
    SocketAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0);

// A resolver that knows a few names and records every question.
struct FakeNames {
    // "both" lists its IPv6 address ahead of its IPv4 one, so a result of kB4 shows that IPv4 is
    // preferred rather than that the first answer is taken. "sixonly" shows that IPv6 is still
    // used when there is nothing else.
    std::map<std::string, std::vector<SocketAddress>> names = {
        {"alpha", {kA}}, {"both", {kB6, kB4}}, {"sixonly", {kB6}}, {"host", {kA}}};
    std::vector<std::pair<std::string, std::uint16_t>> asked;
    // The thread the last lookup ran on, by its name.
    std::optional<std::string> thread;
    // The returned function holds a pointer to this object, so the FakeNames must stay alive and
    // in place for as long as the lookup can be called.
    NameLookup lookup() {
        return [this](const std::string& name, std::uint16_t port) {
            asked.emplace_back(name, port);
            thread = platform::current_thread_name();
            std::vector<SocketAddress> found;
            // An unknown name is still recorded in asked, but yields an empty list, the same
            // answer a name without addresses would give.
            if (const auto it = names.find(name); it != names.end()) {
                for (SocketAddress address : it->second) {
                    address.port = port;
                    found.push_back(address);
                }
            }
            return found;
        };
    }
};

SocketAddress with_port(SocketAddress address, std::uint16_t port) {
    address.port = port;
    return address;
}

TEST(ClientConnectAddress, TypedTextsResolveAsTheJoinExpects) {
    // An empty address means the text must not resolve. An empty asked means the text must be
    // settled without calling the resolver at all.
    struct Case {
        const char* text;
        std::optional<SocketAddress> address;
        // The name and port the resolver was asked for, when it was asked.
        std::optional<std::pair<std::string, std::uint16_t>> asked;
    };
    // A text that does not split into host and valid port is looked up whole, with the default
    // port. "host:99999" exceeds 65535 and "host:-5" is negative, so both are asked for as
    // complete names with 28000, while "host:+123" splits into host and 123. The prefix counts
    // only as "ip:" or "IP:"; "Ip:" becomes part of a name.
    const Case cases[] = {
        {"ip:10.0.0.5", SocketAddress::v4(10, 0, 0, 5, 28000), std::nullopt},
        {"IP:10.0.0.5", SocketAddress::v4(10, 0, 0, 5, 28000), std::nullopt},
        {"Ip:10.0.0.5", std::nullopt, std::pair<std::string, std::uint16_t>{"Ip:10.0.0.5", 28000}},
        {" \t10.0.0.7:99\n", SocketAddress::v4(10, 0, 0, 7, 99), std::nullopt},
        {"[::1]", SocketAddress::loopback_v6(28000), std::nullopt},
        {"[::1]:5", SocketAddress::loopback_v6(5), std::nullopt},
        {"host:99999", std::nullopt, std::pair<std::string, std::uint16_t>{"host:99999", 28000}},
        {"host:+123", with_port(kA, 123), std::pair<std::string, std::uint16_t>{"host", 123}},
        {"host:-5", std::nullopt, std::pair<std::string, std::uint16_t>{"host:-5", 28000}},
        {"alpha", with_port(kA, 28000), std::pair<std::string, std::uint16_t>{"alpha", 28000}},
        {"both:7", with_port(kB4, 7), std::pair<std::string, std::uint16_t>{"both", 7}},
        {"sixonly", with_port(kB6, 28000), std::pair<std::string, std::uint16_t>{"sixonly", 28000}},
        {"nowhere", std::nullopt, std::pair<std::string, std::uint16_t>{"nowhere", 28000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so that asked holds only the questions of this one text.
        FakeNames names;
        EXPECT_EQ(resolve_host_port(c.text, platform::kDefaultGamePort, names.lookup()), c.address);
        if (c.asked) {
            // Stops the test here if nothing was asked, since the next line reads the first
            // element.
            ASSERT_EQ(names.asked.size(), 1u);
            EXPECT_EQ(names.asked[0], *c.asked);
        } else {
            EXPECT_TRUE(names.asked.empty());
        }
    }
}

TEST(ClientConnectAddress, TheMasterListKeepsItsOrderOnceEach) {
    FakeNames names;
    // Blank pieces are skipped and "nowhere" adds nothing. "alpha:28100" equals "alpha" with the
    // list's default port 28100, so duplicates are judged by resolved address and not by text.
    // What stays is alpha first and then both, which gives its IPv4 address.
    EXPECT_EQ(parse_master_list("alpha, ,both,alpha,nowhere,,alpha:28100", names.lookup()),
              (std::vector<SocketAddress>{with_port(kA, 28100), with_port(kB4, 28100)}));
    EXPECT_TRUE(parse_master_list("", names.lookup()).empty());

    // The resolver thread's body answers once on the channel.
    auto channel = std::make_shared<ResolverChannel>();
    // Called directly on this thread, so the result can be read straight afterwards without
    // waiting. The names are in the opposite order to the list above, which shows that the order
    // comes from the text.
    resolve_master_list("both,alpha", channel, names.lookup());
    EXPECT_EQ(channel->result,
              (std::vector<SocketAddress>{with_port(kB4, 28100), with_port(kA, 28100)}));
}

// The server's own resolution keeps what the log tells of a name that gave
// no address; an entry that can be no address is left to the start's line.
TEST(ClientConnectAddress, TheMasterLookupNamesTheEntriesThatDidNotResolve) {
    FakeNames names;
    // "a:b:c" lands in neither list. "nowhere" and "nowhere:99" are reported separately, each
    // trimmed but with its port kept as typed.
    const MasterLookup found =
        resolve_master_entries(" alpha, nowhere ,a:b:c,both,nowhere:99", names.lookup());
    EXPECT_EQ(found.addresses,
              (std::vector<SocketAddress>{with_port(kA, 28100), with_port(kB4, 28100)}));
    EXPECT_EQ(found.unresolved, (std::vector<std::pair<std::string, std::string>>{
                                    {"nowhere", "no address"}, {"nowhere:99", "no address"}}));
    // The system's resolver gives its own reason.
    const MasterLookup system = resolve_master_entries("nosuch.invalid");
    // No lookup was passed, so this goes through the real resolver. The .invalid domain is
    // reserved and never resolves, which keeps the result independent of any real host.
    EXPECT_TRUE(system.addresses.empty());
    ASSERT_EQ(system.unresolved.size(), 1u);
    EXPECT_EQ(system.unresolved[0].first, "nosuch.invalid");
    // The system's wording differs between platforms, so the test only requires that there is some
    // reason and that it is not the general "no address".
    EXPECT_FALSE(system.unresolved[0].second.empty());
    EXPECT_NE(system.unresolved[0].second, "no address");
}

// Only the form counts: a name that does not resolve today is no mistake of
// the list, a piece that can be no address is.
TEST(ClientConnectAddress, TheMasterListNamesEntriesThatCanBeNoAddress) {
    // All of these are acceptable in form: surrounding spaces, blank pieces, brackets with or
    // without a port, the IP: prefix, a plus sign before the port, and a name that will not
    // resolve.
    EXPECT_EQ(malformed_master_entries(
                  " master.example.org , 10.0.0.1:28100,[::1]:28100,[::1],IP:10.0.0.2,m-1_x:+99,"
                  ",nowhere.invalid"),
              std::vector<std::string>{});
    // Each piece but "ok" breaks the form: too many colons without brackets, an inner space, a
    // port above 65535, an unclosed bracket, or a colon with no port after it. This is stricter
    // than resolve_host_port, which would still ask the resolver for "host:99999" as a name. The
    // pieces come back trimmed and in list order.
    EXPECT_EQ(malformed_master_entries("a:b:c, master one ,host:99999,[::1,ok,10.0.0.1:,host:"),
              (std::vector<std::string>{"a:b:c", "master one", "host:99999", "[::1",
                                        "10.0.0.1:", "host:"}));
}

TEST(ClientConnectAddress, OnlyAddressesOutsideThePrivateRangesArePublic) {
    // Builds an IPv6 address from its first two bytes and its last, with zeros between: (0, 0, 0)
    // is the unspecified address and (0, 0, 1) is loopback.
    const auto v6 = [](std::uint8_t b0, std::uint8_t b1, std::uint8_t last) {
        return SocketAddress::v6({b0, b1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, last}, 1);
    };
    struct Case {
        SocketAddress address;
        bool is_public;
    };
    const Case cases[] = {
        {SocketAddress::v4(0, 0, 0, 0, 1), false},
        {SocketAddress::v4(255, 255, 255, 255, 1), false},
        {SocketAddress::v4(10, 9, 9, 9, 1), false},
        {SocketAddress::v4(127, 0, 0, 2, 1), false},
        {SocketAddress::v4(172, 16, 0, 1, 1), false},
        {SocketAddress::v4(172, 31, 255, 1, 1), false},
        {SocketAddress::v4(172, 32, 0, 1, 1), true},
        {SocketAddress::v4(192, 168, 1, 10, 1), false},
        {SocketAddress::v4(169, 254, 3, 3, 1), false},
        {SocketAddress::v4(100, 64, 0, 1, 1), false},
        {SocketAddress::v4(100, 128, 0, 1, 1), true},
        {SocketAddress::v4(8, 8, 8, 8, 1), true},
        {v6(0, 0, 0), false},
        {v6(0, 0, 1), false},
        {v6(0xfe, 0x80, 1), false},
        {v6(0xfe, 0xbf, 1), false},
        {v6(0xfc, 0, 1), false},
        {v6(0xfd, 0x12, 1), false},
        {v6(0x20, 0x01, 1), true},
        {v6(0xfe, 0xc0, 1), true},
        {SocketAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1}, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(net::address_text(c.address));
        EXPECT_EQ(is_public_address(c.address), c.is_public);
    }
}

// A client machine without game data: enough to connect.
struct JoiningHost {
    // Must stay the first member: hooks and parts are constructed from references to it, and
    // members are initialised in the order they are declared.
    HostContext host;
    HostRulesHooks hooks{host};
    HostParts parts{host, hooks};
    test::MenuSink sink;
    FakeNames names;

    // The constructor ties members together by address: the host points to the sink, the sink
    // points back, and the lookup points to names. A JoiningHost must therefore not be copied or
    // moved once built.
    JoiningHost() {
        host.console.log.echo = false;
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
        sink.host = &host;
        // Join tests resolve through the fake names and never query a real name server.
        host.client.name_lookup = names.lookup();
        // Binds to loopback only, so these sockets cannot be reached from other machines. A test
        // that needs another transport replaces this factory before it joins.
        host.session.block.transport_factory =
            [](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            return std::unique_ptr<net::Transport>(std::move(*pair));
        };
    }
    // Waits for the lookup thread, then runs what the join queued.
    void finish_lookup() {
        // The steady clock keeps the deadline unaffected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
        // The join stays pending until a poll picks up the answer of the lookup thread, so polling
        // has to be repeated until then.
        while (host.client.pending_join && std::chrono::steady_clock::now() < deadline) {
            poll_pending_join(host.client, host.session, host.link, host.console.log);
            std::this_thread::yield();
        }
        // A fatal assertion in a helper returns only from the helper. On a timeout the queued
        // events are not processed, but the calling test carries on with its own checks.
        ASSERT_FALSE(host.client.pending_join);
        HostClientSide client_side(host, hooks);
        // The sink's events are checked only after this step; polling alone does not deliver the
        // outcome to the client side.
        process_host_events(host.link, host.rules, hooks, client_side);
    }
    // Matches the whole line and its numeric level. The tests expect level 1 for a failed lookup
    // and level 0 for the "Connecting to" line.
    bool logged(const std::string& text, std::uint8_t level) const {
        for (const ConsoleLine& line : host.console.log.lines) {
            if (line.text == text && static_cast<std::uint8_t>(line.level) == level) {
                return true;
            }
        }
        return false;
    }
};

TEST(ClientConnect, ANameThatDoesNotResolveIsSaidSoAndKeepsThePreviousSession) {
    JoiningHost joining;
    // Stands in for a session that already exists, so the test can tell whether a failed join
    // overwrites it.
    joining.host.session.block.own_id = 3;
    const ClientId id =
        join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                           joining.host.user, {"nowhere.example", ""});
    // The lookup runs on its own thread: the call returns at once.
    EXPECT_TRUE(joining.host.client.pending_join);
    joining.finish_lookup();
    // A thread of the engine's, whose panic the crash report would name.
    EXPECT_EQ(joining.names.thread, std::optional<std::string>("kr-lookup"));
    EXPECT_TRUE(joining.logged("connect: could not resolve nowhere.example", 1));
    ASSERT_EQ(joining.sink.events.size(), 1u);
    EXPECT_EQ(joining.sink.events[0],
              (ConnectionEvent{ConnectionEvent::Failed{"could not resolve nowhere.example"}}));
    // The join handed out a new id, but a failed lookup never makes it the session's own: 3 stays
    // in place and no client is created.
    EXPECT_EQ(joining.host.session.block.own_id, 3u);
    EXPECT_NE(id, 3u);
    EXPECT_FALSE(joining.host.session.block.client);
}

TEST(ClientConnect, AnAddressWithLineBreaksIsQuotedOnOneLine) {
    // A game argument can carry any byte; the console keeps one line a line.
    JoiningHost joining;
    (void)join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                             joining.host.user, {"192.0.2.1\r\n:1", ""});
    joining.finish_lookup();
    // The doubled backslashes are literal characters: the carriage return and line feed become the
    // four visible characters \r\n. The log line and the event carry the same escaped text.
    EXPECT_TRUE(joining.logged("connect: could not resolve 192.0.2.1\\r\\n:1", 1));
    ASSERT_EQ(joining.sink.events.size(), 1u);
    EXPECT_EQ(joining.sink.events[0],
              (ConnectionEvent{ConnectionEvent::Failed{"could not resolve 192.0.2.1\\r\\n:1"}}));
}

TEST(ClientConnect, LeavingTheGameAbandonsAJoinStillLookingUpItsServer) {
    JoiningHost joining;
    join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                       joining.host.user, {"127.0.0.1:9", ""});
    // Leaves before anything has been polled, so the join is still pending here even though a
    // numeric address needs no name lookup.
    leave_game(joining.host, joining.hooks);
    EXPECT_FALSE(joining.host.client.pending_join);
    // Whatever the lookup answers later reaches nothing.
    poll_pending_join(joining.host.client, joining.host.session, joining.host.link,
                      joining.host.console.log);
    // Without the pending join the late poll has nothing to start, so neither a client nor an own
    // id appears.
    EXPECT_FALSE(joining.host.session.block.client);
    EXPECT_FALSE(joining.host.session.block.own_id);
}

TEST(ClientConnect, AnOverlongConnectPayloadIsRejectedAsABadPacket) {
    JoiningHost joining;
    // The address resolves without trouble; the 1000 characters in the third field are what make
    // the connect payload too long. The outcome is therefore Rejected with a reason code, not the
    // Failed event of a lookup.
    join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                       joining.host.user, {"127.0.0.1:9", "", std::string(1000, 'n')});
    joining.finish_lookup();
    ASSERT_EQ(joining.sink.events.size(), 1u);
    EXPECT_EQ(joining.sink.events[0],
              (ConnectionEvent{ConnectionEvent::Rejected{"CR_INVALID_CONNECT_PACKET"}}));
    // A rejected attempt leaves nothing half started: there is no client, and the id of the join
    // was not taken over.
    EXPECT_FALSE(joining.host.session.block.client);
    EXPECT_FALSE(joining.host.session.block.own_id);
}

TEST(ClientConnect, OnlyAPublicServerGetsTheMasterList) {
    // Both rounds use the same master list and differ only in the server's address, so that
    // address alone decides the outcome.
    for (const bool is_public : {false, true}) {
        SCOPED_TRACE(is_public);
        JoiningHost joining;
        // Nothing leaves this process: the socket is an in-memory one.
        auto network = std::make_shared<test::MemoryNetwork>();
        // Replaces the loopback factory set by the constructor. It has to happen before the join,
        // because the connection opens its transport through this factory.
        joining.host.session.block.transport_factory =
            [network](std::uint16_t) -> Result<std::unique_ptr<net::Transport>> {
            return std::unique_ptr<net::Transport>(std::make_unique<test::MemoryTransport>(
                network, SocketAddress::v4(10, 0, 0, 2, 5000)));
        };
        shell::set_setting_value(joining.host.user.vars, "net.master_server",
                                 shell::TextForm{"alpha,both"});
        join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                           joining.host.user, {is_public ? "8.8.4.4" : "192.168.1.10", "pw"});
        joining.finish_lookup();
        // Fatal, because the checks below dereference the client.
        ASSERT_TRUE(joining.host.session.block.client);
        const std::vector<SocketAddress> expected =
            is_public ? std::vector<SocketAddress>{with_port(kA, 28100), with_port(kB4, 28100)}
                      : std::vector<SocketAddress>{};
        EXPECT_EQ(joining.host.session.block.client->master_servers(), expected);
        EXPECT_EQ(joining.host.session.block.client->config().connection.timeout,
                  std::chrono::seconds(15));
        // The address was typed without a port, so the logged line also shows that the default
        // 28000 was filled in.
        EXPECT_TRUE(joining.logged(
            is_public ? "Connecting to 8.8.4.4:28000" : "Connecting to 192.168.1.10:28000", 0));
    }
}

using ClientConnectLoopback = test::DevAssetHost;

// The fixture's own host acts as the server, and a separate JoiningHost acts as the player, so
// each side has its own session state.
TEST_F(ClientConnectLoopback, ASecondJoinClosesTheFirstWithReconnect) {
    hooks.set_setting(gameplay::SettingKey::max_players, "8");
    lend_server_state_or_stop(host.rules, hooks,
                              [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                  gameplay::createServer(state, h, true, "missions/kr1_5.ron");
                              });
    // The port is read back from the server's open socket instead of being assumed.
    const std::string address =
        "127.0.0.1:" + std::to_string(server_local_address(host.session.block)->port);
    HostParts server_parts(host, hooks);
    JoiningHost joining;
    // The player has the server's game: it passes the mission load and stays
    // connected.
    joining.host.data.asset_dir = host.data.asset_dir;
    joining.host.data.assets = host.data.assets;
    // Has to follow the two assignments above, since it loads from the asset directory and assets
    // they set.
    joining.hooks.reload_game_data();
    // Ticks both hosts in turn on this one thread; neither side moves forward unless the loop
    // runs. The condition is evaluated once more after the loop, so a success reached in the very
    // last tick still counts.
    const auto run_until = [&](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host_tick(host, hooks, server_parts);
            host_tick(joining.host, joining.hooks, joining.parts);
            std::this_thread::yield();
        }
        return done();
    };
    const ClientId first =
        join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                           joining.host.user, {address, ""});
    // Waits for both ends: the server must list the client and the client must have reached
    // Connected. It is fatal because the lines below read the first entry and dereference the
    // client.
    ASSERT_TRUE(run_until([&] {
        return host.session.block.clients.size() == 1 && joining.host.session.block.client &&
               joining.host.session.block.client->state() == net::ClientState::Connected;
    }));
    // The two sides number the same connection separately. This is the server's id for the player,
    // while first is the id on the player's side.
    const ClientId first_remote = host.session.block.clients.begin()->first;
    EXPECT_EQ(client_address_text(joining.host.session.block, first), "IP:" + address);
    // The server knows the player by the port its packets come from, so the expected text is built
    // from the client's own socket.
    const auto client_port = joining.host.session.block.client->transport().local_address().port;
    EXPECT_EQ(client_address_text(host.session.block, first_remote),
              "IP:127.0.0.1:" + std::to_string(client_port));
    EXPECT_EQ(client_address_text(host.session.block, first), std::nullopt);

    // Joins the same server while the first connection is still up, which is the case that must
    // close the old one.
    const ClientId second =
        join_remote_server(joining.host.link, joining.host.client, joining.host.loading,
                           joining.host.user, {address, ""});
    EXPECT_NE(second, first);
    // The size alone would already be true before the change, as the old connection also counts as
    // one. Requiring first_remote to be gone proves that the entry is the new connection.
    ASSERT_TRUE(run_until([&] {
        return host.session.block.clients.size() == 1 &&
               !host.session.block.clients.contains(first_remote);
    }));
    bool dropped = false;
    // The server's log gives the reason for the drop, which separates a deliberate reconnect from
    // a timeout.
    for (const ConsoleLine& line : host.console.log.lines) {
        dropped = dropped ||
                  line.text == "Client " + std::to_string(first_remote) + " dropped: reconnect";
    }
    EXPECT_TRUE(dropped);
    // The player's side has moved over completely: the new id is its own and has the address,
    // while the old id has neither a local session nor an address.
    EXPECT_EQ(joining.host.session.block.own_id, second);
    EXPECT_FALSE(joining.host.link.local_sessions.contains(first));
    EXPECT_EQ(client_address_text(joining.host.session.block, first), std::nullopt);
    EXPECT_EQ(client_address_text(joining.host.session.block, second), "IP:" + address);
}

}  // namespace
}  // namespace kr::engine
