#include "net/server_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <variant>
#include <vector>

#include "net/master_message.h"
#include "net/packet.h"
#include "net/transport.h"

namespace kr::net {
namespace {

using std::chrono::milliseconds;

std::unique_ptr<UdpSocketPair> loopback_socket() {
    auto socket = bind_udp_socket_at(SocketAddress::loopback_v4(0));
    EXPECT_TRUE(socket.ok());
    return std::move(socket).value();
}

// The next datagram on a loopback socket; loopback delivery is immediate in
// practice, the bound only keeps a lost datagram from hanging the test.
std::optional<std::pair<std::vector<std::uint8_t>, SocketAddress>> next_datagram(Transport& t) {
    std::array<std::uint8_t, 1500> buffer{};
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < guard) {
        if (const auto got = t.recv_from(buffer)) {
            return std::pair{std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got->size),
                             got->source};
        }
        std::this_thread::yield();
    }
    return std::nullopt;
}

// Polls the browser until `peer` gets a datagram from it, and gives that.
std::optional<std::pair<std::vector<std::uint8_t>, SocketAddress>> pump(ServerBrowser& browser,
                                                                        NetTime now,
                                                                        Transport& peer) {
    std::array<std::uint8_t, 1500> buffer{};
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < guard) {
        (void)browser.poll_browser_replies(now);
        if (const auto got = peer.recv_from(buffer)) {
            return std::pair{std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got->size),
                             got->source};
        }
        std::this_thread::yield();
    }
    return std::nullopt;
}

// Polls the browser until `count` replies were taken in all.
std::size_t poll_until(ServerBrowser& browser, NetTime now, std::size_t count) {
    std::size_t taken = 0;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (taken < count && std::chrono::steady_clock::now() < guard) {
        taken += browser.poll_browser_replies(now);
        std::this_thread::yield();
    }
    return taken;
}

void answer_info_query(Transport& server, const std::string& name, std::uint64_t instance);

// Polls the browser until the server's query arrives, and answers it.
bool pump_to_server(ServerBrowser& browser, NetTime now, Transport& server, const std::string& name,
                    std::uint64_t instance);

void answer_query(Transport& server, const std::vector<std::uint8_t>& bytes,
                  const SocketAddress& from, const std::string& name, std::uint64_t instance);

// Answers the next InfoQuery with a record naming the server.
void answer_info_query(Transport& server, const std::string& name, std::uint64_t instance) {
    const auto query = next_datagram(server);
    ASSERT_TRUE(query);
    answer_query(server, query->first, query->second, name, instance);
}

// The InfoReply of a server of that name and instance to an InfoQuery;
// nothing for bytes that are none.
std::optional<std::vector<std::uint8_t>> info_reply(const std::vector<std::uint8_t>& query,
                                                    const std::string& name,
                                                    std::uint64_t instance) {
    const auto packet = decode_game_packet(query);
    if (!packet.ok() || !std::holds_alternative<InfoQuery>(*packet)) {
        return std::nullopt;
    }
    const auto& info_query = std::get<InfoQuery>(*packet);
    ServerInfo info;
    info.instance_id = instance;
    info.name = name;
    info.mission_info = "a\tb\tDesert Run";
    return encode_game_packet(
        InfoReply{info_query.protocol_version, info_query.query_token, write_lan_info(info)});
}

void answer_query(Transport& server, const std::vector<std::uint8_t>& bytes,
                  const SocketAddress& from, const std::string& name, std::uint64_t instance) {
    const auto reply = info_reply(bytes, name, instance);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(server.send_to(*reply, from).ok());
}

// A transport whose datagrams tell how long they lay on the socket before
// the browser read them; what the browser sends is kept.
class WaitingTransport final : public Transport {
public:
    struct Waiting {
        std::vector<std::uint8_t> bytes;
        SocketAddress from;
        NetDuration waited{};
    };
    Result<void> send_to(std::span<const std::uint8_t> bytes, const SocketAddress&) override {
        sent.emplace_back(bytes.begin(), bytes.end());
        return {};
    }
    std::optional<Received> recv_from(std::span<std::uint8_t> buffer) override {
        if (inbox.empty()) {
            return std::nullopt;
        }
        const Waiting w = inbox.front();
        inbox.erase(inbox.begin());
        const std::size_t n = std::min(buffer.size(), w.bytes.size());
        std::copy_n(w.bytes.begin(), n, buffer.begin());
        return Received{n, w.from, w.waited};
    }
    SocketAddress local_address() const override { return SocketAddress::loopback_v4(40000); }

    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<Waiting> inbox;
};

bool pump_to_server(ServerBrowser& browser, NetTime now, Transport& server, const std::string& name,
                    std::uint64_t instance) {
    const auto query = pump(browser, now, server);
    if (!query) {
        return false;
    }
    answer_query(server, query->first, query->second, name, instance);
    return true;
}

TEST(ServerBrowser, PagesAMasterListOf61Servers) {
    auto master = loopback_socket();
    auto server = loopback_socket();
    std::vector<SocketAddress> listed;
    for (int i = 0; i < 59; ++i) {
        listed.push_back(SocketAddress::v4(10, 1, 0, static_cast<std::uint8_t>(i + 1), 28000));
    }
    listed.push_back(SocketAddress::v4(192, 0, 2, 77, 28000));  // public: introduced
    listed.push_back(server->local_address());

    ServerBrowser browser(loopback_socket(), 7, {});
    const NetTime start{};
    browser.start_master_queries({master->local_address()}, start);

    auto request = next_datagram(*master);
    ASSERT_TRUE(request);
    auto list_request = std::get<ListRequest>(*decode_master_message(request->first));
    EXPECT_EQ(list_request.page, 0);
    const std::vector<SocketAddress> page0(listed.begin(), listed.begin() + 60);
    (void)master->send_to(encode_net_message(ListReply{list_request.echo, 0, 2, page0}),
                          request->second);
    // A reply with another echo is no answer to us.
    (void)master->send_to(encode_net_message(ListReply{list_request.echo + 1, 0, 2, listed}),
                          request->second);
    // Taking page 0 introduces the public server through the master, then
    // asks for page 1.
    std::vector<MasterMessage> from_browser;
    const auto first = pump(browser, start + milliseconds(10), *master);
    ASSERT_TRUE(first);
    from_browser.push_back(*decode_master_message(first->first));
    const auto second = next_datagram(*master);
    ASSERT_TRUE(second);
    from_browser.push_back(*decode_master_message(second->first));
    EXPECT_EQ(browser.known_addresses().size(), 60u);
    ASSERT_TRUE(std::holds_alternative<IntroRequest>(from_browser[0]));
    EXPECT_EQ(std::get<IntroRequest>(from_browser[0]).server,
              SocketAddress::v4(192, 0, 2, 77, 28000));
    ASSERT_TRUE(std::holds_alternative<ListRequest>(from_browser[1]));
    EXPECT_EQ(std::get<ListRequest>(from_browser[1]).page, 1);
    (void)master->send_to(encode_net_message(ListReply{list_request.echo, 1, 2, {listed.back()}}),
                          request->second);
    const NetTime later = start + milliseconds(20);
    ASSERT_TRUE(pump_to_server(browser, later, *server, "Loopback Arena", 5));
    EXPECT_EQ(poll_until(browser, later + milliseconds(30), 1), 1u);
    EXPECT_EQ(browser.known_addresses().size(), 61u);
    EXPECT_EQ(browser.master_requests().at(0).pages_received, 2);
    ASSERT_EQ(browser.found().size(), 1u);
    const ServerRow row = build_server_row(browser.found()[0], 0, 0);
    EXPECT_EQ(row.name, "Loopback Arena");
    EXPECT_EQ(row.mission_name, "Desert Run");
    EXPECT_EQ(row.ping, 30u);
    EXPECT_EQ(row.address_text, "IP:127.0.0.1:" + std::to_string(server->local_address().port));

    // No further page is asked after the last, and page 0 is only resent while
    // no page came.
    browser.resend_master_queries(later + milliseconds(400));
    const auto resent = next_datagram(*server);  // the info query batch to the known servers
    ASSERT_TRUE(resent);
    std::array<std::uint8_t, 1500> buffer{};
    EXPECT_FALSE(master->recv_from(buffer));
}

// A server registered over IPv6 is listed by its IPv6 address. The
// browser, whose first socket is IPv4's, asks it from an IPv6 socket it
// opens for the first such address, and lists its answer under that
// address; a master on IPv6 is reached the same way.
TEST(ServerBrowser, AsksAServerListedByItsIPv6AddressFromASocketOfThatFamily) {
    const auto bind_v6 = [] { return bind_udp_socket_at(SocketAddress::loopback_v6(0)); };
    auto bound = bind_v6();
    if (!bound.ok()) {
        GTEST_SKIP() << "no IPv6 loopback: " << bound.error();
    }
    const std::unique_ptr<UdpSocketPair> server = std::move(bound).value();
    for (const bool master_on_v6 : {false, true}) {
        SCOPED_TRACE(master_on_v6 ? "a master on ::1" : "a master on 127.0.0.1");
        auto master = master_on_v6 ? std::move(bind_v6()).value() : loopback_socket();
        int opened = 0;
        ServerBrowser browser(loopback_socket(), 11, {},
                              [&]() -> Result<std::unique_ptr<Transport>> {
                                  ++opened;
                                  KR_TRY(socket, bind_v6());
                                  return std::unique_ptr<Transport>(std::move(*socket));
                              });
        const NetTime start{};
        browser.start_master_queries({master->local_address()}, start);
        const auto request = next_datagram(*master);
        ASSERT_TRUE(request);
        const auto list_request = std::get<ListRequest>(*decode_master_message(request->first));
        ASSERT_TRUE(master
                        ->send_to(encode_net_message(ListReply{
                                      list_request.echo, 0, 1, {server->local_address()}}),
                                  request->second)
                        .ok());
        ASSERT_TRUE(pump_to_server(browser, start + milliseconds(10), *server, "IPv6 Arena", 6));
        EXPECT_EQ(poll_until(browser, start + milliseconds(12), 1), 1u);
        ASSERT_EQ(browser.found().size(), 1u);
        const ServerRow row = build_server_row(browser.found()[0], 0, 0);
        EXPECT_EQ(row.name, "IPv6 Arena");
        EXPECT_EQ(row.mission_name, "Desert Run");
        // Asked when the page was taken, at 10 ms.
        EXPECT_EQ(row.ping, 2u);
        EXPECT_EQ(row.address_text, "IP:[::1]:" + std::to_string(server->local_address().port));
        // One socket for the family, opened when it was first needed.
        EXPECT_EQ(opened, 1);
    }
}

TEST(ServerBrowser, FindsALanServerOnLoopback) {
    auto server = loopback_socket();
    const std::uint16_t port = server->local_address().port;
    ServerBrowser browser(loopback_socket(), 9, {});
    const NetTime start{};
    browser.send_lan_queries(port, start);
    answer_info_query(*server, "LAN Server", 3);
    EXPECT_EQ(poll_until(browser, start + milliseconds(4), 1), 1u);
    ASSERT_EQ(browser.found().size(), 1u);
    EXPECT_EQ(browser.found()[0].info.name, "LAN Server");
    EXPECT_EQ(browser.found()[0].best_rtt, milliseconds(4));

    // A second answer of the same instance updates the one row with the
    // smaller ping; an answer to no pending batch is dropped.
    browser.send_lan_queries(port, start + milliseconds(100));
    answer_info_query(*server, "LAN Server renamed", 3);
    EXPECT_EQ(poll_until(browser, start + milliseconds(102), 1), 1u);
    ASSERT_EQ(browser.found().size(), 1u);
    EXPECT_EQ(browser.found()[0].info.name, "LAN Server renamed");
    EXPECT_EQ(browser.found()[0].best_rtt, milliseconds(2));
    EXPECT_EQ(browser.pending().size(), 2u);
    browser.send_lan_queries(port, start + milliseconds(5050));
    // The batch of 0 s is 5 whole seconds old and pruned; that of 0.1 s stays.
    EXPECT_EQ(browser.pending().size(), 2u);
    EXPECT_EQ(browser.pending()[0].sent, start + milliseconds(100));
}

// The round trip ends when the answer arrived on the socket, not when the
// browser's poll, once a frame, read it: at 10 frames a second an answer a
// loopback server sent at once reads 3 ms, not 100.
TEST(ServerBrowser, APingEndsWhenTheAnswerArrivedNotWhenThePollReadIt) {
    struct Case {
        const char* what;
        milliseconds waited;
        milliseconds rtt;
    };
    const Case kCases[] = {
        {"arrived 3 ms after the query, read 97 ms later", milliseconds(97), milliseconds(3)},
        {"a transport that cannot tell", milliseconds(0), milliseconds(100)},
        {"a wait longer than the query's age", milliseconds(250), milliseconds(0)},
    };
    const SocketAddress server = SocketAddress::loopback_v4(28000);
    const NetTime sent_at = milliseconds(1000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<WaitingTransport>();
        WaitingTransport& transport = *owned;
        ServerBrowser browser(std::move(owned), 9, {});
        browser.send_info_query({server}, sent_at);
        ASSERT_EQ(transport.sent.size(), 1u);
        const auto reply = info_reply(transport.sent[0], "Loopback", 3);
        ASSERT_TRUE(reply);
        transport.inbox.push_back({*reply, server, c.waited});
        EXPECT_EQ(browser.poll_browser_replies(sent_at + milliseconds(100)), 1u);
        ASSERT_EQ(browser.found().size(), 1u);
        EXPECT_EQ(browser.found()[0].best_rtt, c.rtt);
        EXPECT_EQ(build_server_row(browser.found()[0], 0, 0).ping,
                  static_cast<std::uint32_t>(c.rtt.count()));
    }
}

TEST(ServerBrowser, RankScoreAndPingCap) {
    FoundServer found;
    found.address = SocketAddress::v4(10, 0, 0, 5, 28001);
    found.info.cpu_mhz = 2000;
    found.info.dedicated = true;
    found.best_rtt = milliseconds(40);
    const ServerRow row = build_server_row(found, 3, 0);
    EXPECT_DOUBLE_EQ(row.rank_score, 2000 * 0.05 - 40 + 65 + 25);
    EXPECT_EQ(row.index, 3u);
    found.best_rtt = std::chrono::hours(24 * 60);
    EXPECT_EQ(build_server_row(found, 0, 0).ping, 4294967295u);
}

}  // namespace
}  // namespace kr::net
