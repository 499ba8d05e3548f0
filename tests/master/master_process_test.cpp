// `korvel --master --port P` as a user starts it, with two game servers and
// a client of our own that speak the master's datagrams over loopback.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "net/master_message.h"
#include "net/packet.h"
#include "net/transport.h"
#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace kr::master {
namespace {

using namespace std::chrono_literals;
using net::SocketAddress;
using SteadyClock = std::chrono::steady_clock;

std::unique_ptr<net::UdpSocketPair> loopback_socket() {
    auto socket = net::bind_udp_socket_at(SocketAddress::loopback_v4(0));
    return socket.ok() ? std::move(socket).value() : nullptr;
}

class MasterProcess : public test::TempDirTest {
protected:
    test::KorvelProcess::Start start(std::uint16_t port) const {
        test::KorvelProcess::Start s;
        s.args = {"--master", "--port", std::to_string(port)};
        s.env = {"XDG_DATA_HOME=" + (dir_ / "xdg").string(), "KR_NO_ERROR_DIALOG=1"};
        s.out = dir_ / "out.txt";
        s.err = dir_ / "err.txt";
        return s;
    }

    // Polls the process's standard output until it holds `text`, it ends,
    // or a generous deadline passes.
    bool wait_for_output(test::KorvelProcess& process, const std::string& text) const {
        return test::wait_for_text(process, dir_ / "out.txt", text, 60s);
    }

    // Sends `message` to the master, again every second, until a reply that
    // `wanted` accepts arrives; none when the deadline passes first.
    static std::optional<net::MasterMessage> ask(
        net::UdpSocketPair& socket, const SocketAddress& master, const net::MasterMessage& message,
        const std::function<bool(const net::MasterMessage&)>& wanted) {
        const auto until = SteadyClock::now() + 60s;
        auto next_send = SteadyClock::now();
        std::vector<std::uint8_t> buffer(net::kMaxDatagram + 1);
        while (SteadyClock::now() < until) {
            if (SteadyClock::now() >= next_send) {
                (void)socket.send_to(net::encode_net_message(message), master);
                next_send = SteadyClock::now() + 1s;
            }
            while (auto got = socket.recv_from(buffer)) {
                auto decoded = net::decode_master_message(
                    std::span<const std::uint8_t>(buffer.data(), got->size));
                if (got->source == master && decoded && wanted(*decoded)) {
                    return *decoded;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    // Challenge, then registration with the cookie; the address the master
    // registered.
    static std::optional<SocketAddress> register_server(net::UdpSocketPair& server,
                                                        const SocketAddress& master,
                                                        std::uint64_t id) {
        const auto challenge = ask(server, master, net::Heartbeat{1, 11, 0, id, false},
                                   [](const net::MasterMessage& m) {
                                       return std::holds_alternative<net::MasterChallenge>(m);
                                   });
        if (!challenge) {
            return std::nullopt;
        }
        const auto& c = std::get<net::MasterChallenge>(*challenge);
        EXPECT_EQ(c.echo, 11u);
        const auto registered = ask(server, master, net::Heartbeat{1, 12, c.cookie, id, false},
                                    [](const net::MasterMessage& m) {
                                        return std::holds_alternative<net::Registered>(m) &&
                                               std::get<net::Registered>(m).echo == 12;
                                    });
        if (!registered) {
            return std::nullopt;
        }
        return std::get<net::Registered>(*registered).address;
    }
};

TEST_F(MasterProcess, RegistersTwoServersAndListsThemInOrder) {
    // Port 0: the master takes a free port at once and names it.
    test::KorvelProcess process(start(0));
    ASSERT_TRUE(process.started());
    const std::optional<std::uint16_t> port =
        test::wait_for_port(process, dir_ / "out.txt", "Korvel master server on UDP ", 60s);
    ASSERT_TRUE(port) << test::read_output(dir_ / "out.txt") << test::read_output(dir_ / "err.txt");
    const SocketAddress master = SocketAddress::loopback_v4(*port);

    auto first = loopback_socket();
    auto second = loopback_socket();
    auto client = loopback_socket();
    ASSERT_TRUE(first && second && client);
    const auto first_address = register_server(*first, master, 0x1111);
    const auto second_address = register_server(*second, master, 0x2222);
    ASSERT_TRUE(first_address && second_address);
    EXPECT_EQ(*first_address, first->local_address());
    EXPECT_EQ(*second_address, second->local_address());

    const auto listed =
        ask(*client, master, net::ListRequest{1, 77, 0},
            [](const net::MasterMessage& m) { return std::holds_alternative<net::ListReply>(m); });
    ASSERT_TRUE(listed);
    std::vector<SocketAddress> expected = {*first_address, *second_address};
    std::sort(expected.begin(), expected.end(),
              [](const SocketAddress& a, const SocketAddress& b) { return a.port < b.port; });
    EXPECT_EQ(*listed, net::MasterMessage(net::ListReply{77, 0, 1, expected}));

    // The master says what it did, with a time stamp, on standard output.
    for (const auto& [address, id] : {std::pair{*first_address, "0000000000001111"},
                                      std::pair{*second_address, "0000000000002222"}}) {
        const std::string line =
            " UTC [master] added " + net::address_text(address) + " (id " + id + ")\n";
        EXPECT_TRUE(wait_for_output(process, line)) << test::read_output(dir_ / "out.txt");
    }

#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << test::read_output(dir_ / "err.txt");
}

// A server that closes is logged as dropped from the list, and the summary
// line, the first a minute after the start, counts it as removed: its
// "dropped" is the datagrams refused over a limit, as in the statistics.
TEST_F(MasterProcess, TheSummaryCountsAClosedServerAsRemoved) {
    test::KorvelProcess process(start(0));
    ASSERT_TRUE(process.started());
    const std::optional<std::uint16_t> port =
        test::wait_for_port(process, dir_ / "out.txt", "Korvel master server on UDP ", 60s);
    ASSERT_TRUE(port) << test::read_output(dir_ / "err.txt");
    const SocketAddress master = SocketAddress::loopback_v4(*port);
    auto server = loopback_socket();
    ASSERT_TRUE(server);
    const auto registered = register_server(*server, master, 0x3333);
    ASSERT_TRUE(registered);
    // The closing heartbeat gets no answer; the log line says it was taken.
    const auto challenge = ask(*server, master, net::Heartbeat{1, 13, 0, 0x3333, false},
                               [](const net::MasterMessage& m) {
                                   return std::holds_alternative<net::MasterChallenge>(m);
                               });
    ASSERT_TRUE(challenge);
    const std::uint64_t cookie = std::get<net::MasterChallenge>(*challenge).cookie;
    const std::string closed = " UTC [master] dropped " + net::address_text(*registered) +
                               " (id 0000000000003333): server closed\n";
    const auto until = SteadyClock::now() + 60s;
    while (SteadyClock::now() < until &&
           test::read_output(dir_ / "out.txt").find(closed) == std::string::npos) {
        (void)server->send_to(net::encode_net_message(net::Heartbeat{1, 14, cookie, 0x3333, true}),
                              master);
        (void)test::wait_for_text(process, dir_ / "out.txt", closed, 1s);
    }
    ASSERT_NE(test::read_output(dir_ / "out.txt").find(closed), std::string::npos)
        << test::read_output(dir_ / "out.txt");

    const std::string summary = " UTC [master] 0 servers; ";
    ASSERT_TRUE(test::wait_for_text(process, dir_ / "out.txt", summary, 180s))
        << test::read_output(dir_ / "out.txt");
    const std::size_t at = test::read_output(dir_ / "out.txt").find(summary);
    ASSERT_TRUE(test::wait_for_text(process, dir_ / "out.txt", " malformed\n", 60s, at));
    const std::string text = test::read_output(dir_ / "out.txt");
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find(" introductions, 1 removed, 0 dropped, 0 malformed"), std::string::npos)
        << line;

#ifdef _WIN32
    GTEST_SKIP() << test::kNoSigterm;
#endif
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << test::read_output(dir_ / "err.txt");
}

TEST_F(MasterProcess, APortInUseEndsTheRoleWithTheMasterError) {
    // Held on every address, so that the master's bind of either family fails.
    auto held = net::bind_udp_sockets(0);
    ASSERT_TRUE(held.ok());
    test::KorvelProcess process(start((*held)->local_address().port));
    ASSERT_TRUE(process.started());
    EXPECT_EQ(process.wait_exit(60s), std::optional<int>(1));
    EXPECT_NE(test::read_output(dir_ / "err.txt").find("error: master server: "), std::string::npos)
        << test::read_output(dir_ / "err.txt");
    // The operator learns which port it was.
    EXPECT_NE(test::read_output(dir_ / "err.txt")
                  .find("error: master server: UDP port " +
                        std::to_string((*held)->local_address().port) + ": "),
              std::string::npos)
        << test::read_output(dir_ / "err.txt");
}

}  // namespace
}  // namespace kr::master
