#include "net/transport.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/open_file_room.h"
#include "support/socket_wait.h"

namespace kr::net {
namespace {

const SocketAddress kLoopbackV4 = SocketAddress::loopback_v4(0);
const SocketAddress kLoopbackV6 = SocketAddress::loopback_v6(0);

// The system's reason for a bind to a port another socket holds.
#ifdef _WIN32
const std::string kAddressInUse = platform::socket_error(WSAEADDRINUSE).text;
#else
const std::string kAddressInUse = "Address already in use";
#endif

// The pair of both families, on the loopback addresses only.
Result<std::unique_ptr<UdpSocketPair>> bind_loopback_pair(std::uint16_t port) {
    return bind_udp_sockets(port, BindScope::Loopback);
}

std::unique_ptr<UdpSocketPair> bind_at(const SocketAddress& address) {
    auto pair = bind_udp_socket_at(address);
    return pair ? std::move(*pair) : nullptr;
}

// Where a peer on this machine reaches the pair: its port on a loopback IP.
SocketAddress reach(const UdpSocketPair& pair, const SocketAddress& loopback) {
    SocketAddress address = loopback;
    address.port = pair.local_address().port;
    return address;
}

// Loopback delivery is quick but not promised to be synchronous, so wait for
// the socket to become readable (bounded) before asking the pair.
std::optional<Received> receive(UdpSocketPair& pair, std::span<std::uint8_t> buffer) {
    test::wait_readable({pair.v4_socket(), pair.v6_socket()}, std::chrono::seconds(2));
    return pair.recv_from(buffer);
}

int socket_port(platform::NativeSocket socket) {
    sockaddr_storage storage{};
#ifdef _WIN32
    int length = sizeof storage;
    const int named =
        ::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&storage), &length);
#else
    socklen_t length = sizeof storage;
    const int named = ::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
#endif
    if (named != 0) {
        return -1;
    }
    auto address = from_sockaddr(storage);
    return address ? address->port : -1;
}

// Whether programs the process starts are kept from the socket.
bool not_inherited(platform::NativeSocket socket) {
#ifdef _WIN32
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags) != 0 &&
           (flags & HANDLE_FLAG_INHERIT) == 0;
#else
    return (::fcntl(socket, F_GETFD) & FD_CLOEXEC) != 0;
#endif
}

TEST(UdpTransport, BindPortZeroGivesEverySocketOnePortNonBlockingAndCloseOnExec) {
    auto pair = bind_loopback_pair(0);
    ASSERT_TRUE(pair) << pair.error();
    const UdpSocketPair& p = **pair;
    ASSERT_TRUE(p.has_v4() || p.has_v6());
    EXPECT_NE(p.local_address().port, 0);
    for (const platform::NativeSocket socket : {p.v4_socket(), p.v6_socket()}) {
        if (socket == platform::kNoSocket) {
            continue;
        }
        SCOPED_TRACE(socket == p.v4_socket() ? "IPv4 socket" : "IPv6 socket");
        EXPECT_EQ(socket_port(socket), p.local_address().port);
#ifndef _WIN32
        // Winsock cannot be asked whether a socket blocks: there the receive
        // that returns at once (ReceiveReturnsNothingAtOnceWhenNothingWaits)
        // shows it.
        EXPECT_TRUE(::fcntl(socket, F_GETFL) & O_NONBLOCK);
#endif
        EXPECT_TRUE(not_inherited(socket));
    }
    // The IPv4 socket's address is the one recorded when there is one.
    if (p.has_v4()) {
        EXPECT_TRUE(p.local_address().is_v4());
    }
}

TEST(UdpTransport, Ipv6SocketServesAloneWhenIpv4BindCollides) {
    // The IPv4 port is taken first, so only the IPv6 socket of the pair binds.
    auto holder = bind_at(kLoopbackV4);
    ASSERT_TRUE(holder);
    const std::uint16_t port = holder->local_address().port;
    auto pair = bind_loopback_pair(port);
    if (!pair) {
        EXPECT_EQ(pair.error(), kAddressInUse);
        GTEST_SKIP() << "no IPv6 loopback on this machine, or its port is taken too";
    }
    ASSERT_TRUE((*pair)->has_v6());
    EXPECT_FALSE((*pair)->has_v4());
    EXPECT_TRUE((*pair)->local_address().is_v6());
    EXPECT_EQ((*pair)->local_address().port, port);
}

// The free port the system gives the pair's IPv6 socket on ::1 may be held
// for IPv4 by another socket, and ::1 carries no IPv4 peers: port 0 must
// still give a pair with both sockets, however many IPv4 ports are taken.
TEST(UdpTransport, PortZeroGivesALoopbackPairBothFamiliesAmongCrowdedIpv4Ports) {
    if (!bind_at(kLoopbackV6)) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    constexpr std::size_t kHeld = 3000;
    const std::size_t room = test::open_file_room(kHeld + 100);
    std::vector<std::unique_ptr<UdpSocketPair>> held;
    while (held.size() + 100 < room && held.size() < kHeld) {
        held.push_back(bind_at(kLoopbackV4));
        ASSERT_TRUE(held.back());
    }
    for (int bind = 0; bind < 200; ++bind) {
        auto pair = bind_loopback_pair(0);
        ASSERT_TRUE(pair) << pair.error();
        ASSERT_TRUE((*pair)->has_v4())
            << "bind " << bind << " of port " << (*pair)->local_address().port << ", "
            << held.size() << " IPv4 ports held";
        ASSERT_TRUE((*pair)->has_v6());
        EXPECT_EQ(socket_port((*pair)->v6_socket()), (*pair)->local_address().port);
    }
}

TEST(UdpTransport, BindFailsWithTheSystemErrorWhenThePortIsTaken) {
    auto held = bind_loopback_pair(0);
    ASSERT_TRUE(held) << held.error();
    const std::uint16_t port = (*held)->local_address().port;

    auto again = bind_loopback_pair(port);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), kAddressInUse);

    held = bind_loopback_pair(0);  // the first pair is dropped here
    auto freed = bind_loopback_pair(port);
    EXPECT_TRUE(freed) << "dropping a pair must close its sockets: " << freed.error();
}

TEST(UdpTransport, BindAtWithoutAnAddressFails) {
    auto pair = bind_udp_socket_at(std::nullopt);
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error(), "could not resolve to any addresses");
}

TEST(UdpTransport, RoundTripsADatagramOnEachFamily) {
    struct Case {
        const char* name;
        SocketAddress loopback;
    };
    const Case kCases[] = {{"IPv4", kLoopbackV4}, {"IPv6", kLoopbackV6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto a = bind_at(c.loopback);
        auto b = bind_at(c.loopback);
        if (!a || !b) {
            ASSERT_TRUE(c.loopback.is_v6()) << "IPv4 loopback must bind";
            GTEST_SKIP() << "no IPv6 loopback on this machine";
        }
        EXPECT_EQ(a->has_v4(), c.loopback.is_v4());
        EXPECT_EQ(a->has_v6(), c.loopback.is_v6());

        const std::vector<std::uint8_t> payload = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(b->send_to(payload, reach(*a, c.loopback)));
        std::array<std::uint8_t, 64> buffer{};
        auto got = receive(*a, buffer);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->source, b->local_address());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got->size), payload);

        // A datagram longer than the buffer is cut to it.
        ASSERT_TRUE(a->send_to(payload, reach(*b, c.loopback)));
        std::array<std::uint8_t, 3> small{};
        got = receive(*b, small);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size, 3u);
        EXPECT_EQ(small, (std::array<std::uint8_t, 3>{1, 2, 3}));
        EXPECT_FALSE(b->recv_from(small)) << "the rest of a cut datagram is gone";
    }
}

// A datagram read late tells how long it lay on the socket: at least the
// time since it had certainly arrived (the socket was readable), at most
// the time since it was sent. A socket that does not stamp tells nothing.
TEST(UdpTransport, AStampingSocketTellsHowLongADatagramWaitedForItsReader) {
#ifndef __linux__
    GTEST_SKIP() << "arrival stamps are read on Linux";
#endif
    using std::chrono::system_clock;
    auto reader = bind_at(kLoopbackV4);
    auto plain = bind_at(kLoopbackV4);
    auto sender = bind_at(kLoopbackV4);
    ASSERT_TRUE(reader && plain && sender);
    ASSERT_TRUE(reader->stamp_arrivals().ok());
    const std::vector<std::uint8_t> payload = {1, 2, 3};
    std::array<std::uint8_t, 16> buffer{};
    // The system turns its arrival stamps on a moment after the first socket
    // asks for them, on a busy machine many datagrams later; until then it
    // stamps a datagram when it is read. So the reader comes late, as a frame
    // loop's poll would, until a datagram was stamped when it arrived.
    constexpr auto kLate = std::chrono::milliseconds(5);
    bool stamped_on_arrival = false;
    for (int attempt = 0; attempt < 400 && !stamped_on_arrival; ++attempt) {
        const auto before_send = system_clock::now();
        ASSERT_TRUE(sender->send_to(payload, reach(*reader, kLoopbackV4)));
        ASSERT_TRUE(test::wait_readable({reader->v4_socket()}, std::chrono::seconds(10)));
        const auto arrived_by = system_clock::now();
        while (system_clock::now() - arrived_by < kLate) {
            std::this_thread::yield();
        }
        // The read after a short batch answers nothing, the one after it
        // asks the socket again.
        auto got = reader->recv_from(buffer);
        if (!got) {
            got = reader->recv_from(buffer);
        }
        const auto read_by = system_clock::now();
        ASSERT_TRUE(got);
        EXPECT_LE(got->waited, read_by - before_send);
        stamped_on_arrival = got->waited >= kLate;
    }
    EXPECT_TRUE(stamped_on_arrival);
    ASSERT_TRUE(sender->send_to(payload, reach(*plain, kLoopbackV4)));
    ASSERT_TRUE(test::wait_readable({plain->v4_socket()}, std::chrono::seconds(10)));
    const auto unstamped = plain->recv_from(buffer);
    ASSERT_TRUE(unstamped);
    EXPECT_EQ(unstamped->waited, NetDuration::zero());
}

TEST(UdpTransport, ReachesIpv4PeersAsPlainIpv4AddressesWhateverTheSocket) {
    // An IPv6 socket on the IPv4-mapped loopback address carries IPv4 traffic
    // as a dual-stack socket does, so the pair that holds it alone must map
    // and unmap the peer's address.
    const SocketAddress mapped_loopback =
        SocketAddress::v6(SocketAddress::loopback_v4(0).mapped_v6(), 0);
    struct Case {
        const char* name;
        std::unique_ptr<UdpSocketPair> pair;
    };
    Case cases[2] = {{"IPv4 socket", bind_at(kLoopbackV4)},
                     {"IPv6 socket alone", bind_at(mapped_loopback)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.pair) {
            ASSERT_STRNE(c.name, "IPv4 socket") << "IPv4 loopback must bind";
            GTEST_SKIP() << "IPv6 sockets here carry no IPv4 traffic";
        }
        UdpSocketPair& pair = *c.pair;
        auto peer = bind_at(SocketAddress::loopback_v4(0));
        ASSERT_TRUE(peer);
        const SocketAddress peer_address = peer->local_address();

        const std::vector<std::uint8_t> hello = {'h', 'i'};
        ASSERT_TRUE(peer->send_to(hello, reach(pair, kLoopbackV4)));
        std::array<std::uint8_t, 16> buffer{};
        auto got = receive(pair, buffer);
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->source.is_v4()) << address_text(got->source);
        EXPECT_EQ(got->source, peer_address);

        // The answer goes back to that plain address, through ::ffff: when the
        // pair holds the IPv6 socket alone.
        ASSERT_TRUE(pair.send_to(hello, got->source));
        got = receive(*peer, buffer);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->source, reach(pair, kLoopbackV4));
    }
}

TEST(UdpTransport, SendFailsWithoutASocketOfTheDestinationsFamily) {
    auto v4_only = bind_at(kLoopbackV4);
    ASSERT_TRUE(v4_only);
    const std::uint8_t byte = 0;
    const SocketAddress destinations[] = {
        SocketAddress::loopback_v6(9),
        // Even an IPv4-mapped IPv6 destination never goes out of the IPv4 socket.
        SocketAddress::v6(SocketAddress::loopback_v4(9).mapped_v6(), 9),
    };
    for (const SocketAddress& destination : destinations) {
        SCOPED_TRACE(address_text(destination));
        auto sent = v4_only->send_to({&byte, 1}, destination);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error(), "no socket for this address family");
    }

    auto v6_only = bind_at(kLoopbackV6);
    if (!v6_only) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    // An IPv6 socket bound to ::1 has no way to IPv4 peers: the system says why.
    auto sent = v6_only->send_to({&byte, 1}, SocketAddress::loopback_v4(9));
    EXPECT_FALSE(sent);
}

TEST(UdpTransport, ReceiveReturnsNothingAtOnceWhenNothingWaits) {
    auto pair = bind_loopback_pair(0);
    ASSERT_TRUE(pair) << pair.error();
    auto v4 = bind_at(kLoopbackV4);
    ASSERT_TRUE(v4);
    std::array<std::uint8_t, 16> buffer{};
    // The sockets are non-blocking: a blocking one would hang here.
    EXPECT_FALSE((*pair)->recv_from(buffer));
    EXPECT_FALSE(v4->recv_from(buffer));
}

TEST(UdpTransport, FailingIpv4SocketDoesNotHideIpv6Datagrams) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing socket is a pipe, which Winsock does not take for a socket";
#else
    // A pipe is not a socket: every receive on it fails and never "would
    // block", which is the socket that keeps reporting errors.
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    auto v6 = bind_at(kLoopbackV6);
    if (!v6) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    const SocketAddress local = v6->local_address();
    const int v6_fd = ::dup(v6->v6_socket());
    ASSERT_GE(v6_fd, 0);
    UdpSocketPair pair(pipe_fds[0], v6_fd, local);

    std::array<std::uint8_t, 16> buffer{};
    EXPECT_FALSE(pair.recv_from(buffer)) << "errors on one socket end, with nothing";

    auto sender = bind_at(kLoopbackV6);
    ASSERT_TRUE(sender);
    const std::uint8_t byte = 42;
    ASSERT_TRUE(sender->send_to({&byte, 1}, local));
    auto got = receive(pair, buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->source, sender->local_address());
    EXPECT_EQ(buffer[0], 42);
    ::close(pipe_fds[1]);
#endif
}

// The payload of the i-th datagram of a run: its length and bytes tell it
// from every other, so a cut, a merge or a reordering shows.
std::vector<std::uint8_t> numbered_payload(std::size_t i, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<std::uint8_t>(i * 7 + k);
    }
    return bytes;
}

// Reads until `count` datagrams came or the socket stays quiet for the
// guard. It asks the pair first: what a read took ahead is not on the socket.
std::vector<std::pair<SocketAddress, std::vector<std::uint8_t>>> receive_all(
    UdpSocketPair& pair, std::span<std::uint8_t> buffer, std::size_t count) {
    std::vector<std::pair<SocketAddress, std::vector<std::uint8_t>>> got;
    for (int quiet = 0; got.size() < count && quiet < 3;) {
        auto received = pair.recv_from(buffer);
        if (!received) {
            // A read that came back short answers nothing once.
            ++quiet;
            test::wait_readable({pair.v4_socket(), pair.v6_socket()}, std::chrono::seconds(2));
            continue;
        }
        quiet = 0;
        got.emplace_back(received->source, std::vector<std::uint8_t>(
                                               buffer.begin(), buffer.begin() + received->size));
    }
    return got;
}

TEST(UdpTransport, ReceivesMoreDatagramsThanOneReadTakesWholeInOrderWithTheirSenders) {
    auto pair = bind_at(kLoopbackV4);
    auto first = bind_at(kLoopbackV4);
    auto second = bind_at(kLoopbackV4);
    ASSERT_TRUE(pair && first && second);
    // The server's buffer: one byte more than a datagram may hold, so that
    // the datagram one byte larger still fills it and is seen as too large.
    constexpr std::size_t kBuffer = 1201;
    const std::size_t sizes[] = {0, 1, 200, kBuffer - 1, kBuffer, kBuffer + 1, 3000};
    std::vector<std::pair<SocketAddress, std::vector<std::uint8_t>>> sent;
    for (std::size_t i = 0; i < 80; ++i) {
        UdpSocketPair& sender = i % 3 == 0 ? *second : *first;
        const std::size_t size = i < std::size(sizes) ? sizes[i] : 1 + i % 90;
        const auto payload = numbered_payload(i, size);
        ASSERT_TRUE(sender.send_to(payload, reach(*pair, kLoopbackV4)));
        sent.emplace_back(sender.local_address(), payload);
    }

    std::vector<std::uint8_t> buffer(kBuffer);
    const auto got = receive_all(*pair, buffer, sent.size());
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].first, sent[i].first);
        const std::vector<std::uint8_t>& payload = sent[i].second;
        const std::size_t kept = std::min(payload.size(), kBuffer);
        EXPECT_EQ(got[i].second,
                  std::vector<std::uint8_t>(payload.begin(), payload.begin() + kept));
    }
    EXPECT_FALSE(pair->recv_from(buffer));

    // A datagram that comes after a read found the queue empty is not lost.
    const std::uint8_t late = 9;
    ASSERT_TRUE(first->send_to({&late, 1}, reach(*pair, kLoopbackV4)));
    const auto after = receive_all(*pair, buffer, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, std::vector<std::uint8_t>{late});
}

TEST(UdpTransport, SendBatchSendsEveryDatagramInOrderAndAnswersTheFirstFailure) {
    auto pair = bind_loopback_pair(0);
    auto v4_peer = bind_at(kLoopbackV4);
    ASSERT_TRUE(pair && v4_peer) << pair.error();
    auto v6_peer = (*pair)->has_v6() ? bind_at(kLoopbackV6) : nullptr;
    UdpSocketPair& sender = **pair;
    // Port 0 is no destination: the system refuses the send alone.
    const SocketAddress nowhere = SocketAddress::loopback_v4(0);
    const std::uint8_t byte = 0;
    const auto alone = sender.send_to({&byte, 1}, nowhere);
    ASSERT_FALSE(alone);

    std::vector<std::vector<std::uint8_t>> to_v4;
    std::vector<std::vector<std::uint8_t>> to_v6;
    Status ended;
    {
        SendBatch batch(sender);
        {
            SendBatch inner(sender);  // nested: only the outer end sends
            to_v4.push_back(numbered_payload(0, 10));
            ASSERT_TRUE(sender.send_to(to_v4.back(), v4_peer->local_address()));
        }
        EXPECT_FALSE(test::wait_readable({v4_peer->v4_socket()}, std::chrono::milliseconds(0)))
            << "a held datagram left before the batch ended";
        // More than a batch holds at once, with a failing send among them and
        // runs that leave by the other socket.
        for (std::size_t i = 1; i < 100; ++i) {
            if (i == 40 || i == 80) {
                EXPECT_TRUE(sender.send_to({&byte, 1}, nowhere)) << "held, it fails at the end";
            }
            const auto payload = numbered_payload(i, 1 + i % 100);
            if (v6_peer && i % 4 == 0) {
                ASSERT_TRUE(sender.send_to(payload, v6_peer->local_address()));
                to_v6.push_back(payload);
            } else {
                ASSERT_TRUE(sender.send_to(payload, v4_peer->local_address()));
                to_v4.push_back(payload);
            }
        }
        ended = batch.end();
    }
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), alone.error());

    std::vector<std::uint8_t> buffer(1201);
    const struct {
        UdpSocketPair* peer;
        const std::vector<std::vector<std::uint8_t>>* sent;
    } kPeers[] = {{v4_peer.get(), &to_v4}, {v6_peer.get(), &to_v6}};
    for (const auto& p : kPeers) {
        if (p.peer == nullptr) {
            continue;
        }
        const auto got = receive_all(*p.peer, buffer, p.sent->size());
        ASSERT_EQ(got.size(), p.sent->size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].second, (*p.sent)[i]) << i;
            EXPECT_EQ(got[i].first.port, sender.local_address().port);
        }
    }

    // Outside a batch a send leaves at once again, and a refusal the pair
    // knows without the system still comes at once inside one.
    ASSERT_TRUE(sender.send_to(to_v4[0], v4_peer->local_address()));
    EXPECT_EQ(receive_all(*v4_peer, buffer, 1).size(), 1u);
    auto v4_only = bind_at(kLoopbackV4);
    ASSERT_TRUE(v4_only);
    SendBatch batch(*v4_only);
    auto refused = v4_only->send_to({&byte, 1}, SocketAddress::loopback_v6(9));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no socket for this address family");
    EXPECT_TRUE(batch.end());
}

TEST(UdpTransport, BroadcastTransportIsAnIpv4SocketWithBroadcastOn) {
    auto pair = bind_broadcast_transport(kLoopbackV4);
    ASSERT_TRUE(pair) << pair.error();
    EXPECT_TRUE((*pair)->has_v4());
    EXPECT_FALSE((*pair)->has_v6());
    EXPECT_TRUE((*pair)->local_address().is_v4());
    EXPECT_NE((*pair)->local_address().port, 0);
#ifdef _WIN32
    BOOL on = FALSE;
    int length = sizeof on;
    ASSERT_EQ(::getsockopt(static_cast<SOCKET>((*pair)->v4_socket()), SOL_SOCKET, SO_BROADCAST,
                           reinterpret_cast<char*>(&on), &length),
              0);
#else
    int on = 0;
    socklen_t length = sizeof on;
    ASSERT_EQ(::getsockopt((*pair)->v4_socket(), SOL_SOCKET, SO_BROADCAST, &on, &length), 0);
#endif
    EXPECT_NE(on, 0);
}

TEST(UdpTransport, LanBroadcastIsTheSlash24OfARoutableIpv4Address) {
    struct Case {
        SocketAddress local;
        std::optional<SocketAddress> broadcast;
    };
    const Case kCases[] = {
        {SocketAddress::v4(192, 168, 1, 37, 40000), SocketAddress::v4(192, 168, 1, 255, 0)},
        {SocketAddress::v4(10, 0, 0, 5, 1), SocketAddress::v4(10, 0, 0, 255, 0)},
        {SocketAddress::v4(192, 168, 1, 255, 1), SocketAddress::v4(192, 168, 1, 255, 0)},
        {SocketAddress::v4(127, 0, 0, 1, 1), std::nullopt},
        {SocketAddress::v4(127, 1, 2, 3, 1), std::nullopt},
        {SocketAddress::v4(0, 0, 0, 0, 1), std::nullopt},
        {SocketAddress::loopback_v6(1), std::nullopt},
        {SocketAddress::v6(SocketAddress::v4(192, 168, 1, 37, 1).mapped_v6(), 1), std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(address_text(c.local));
        EXPECT_EQ(lan_broadcast_for(c.local), c.broadcast);
    }

    // What the machine itself gives depends on its network; only its form is fixed.
    auto guessed = guess_lan_broadcast();
    if (guessed) {
        EXPECT_TRUE(guessed->is_v4());
        EXPECT_EQ(guessed->ip[3], 255);
        EXPECT_NE(guessed->ip[0], 127);
    }
}

TEST(UdpTransport, ConvertsAddressesToAndFromTheSystemsRecords) {
    const SocketAddress kAddresses[] = {
        SocketAddress::v4(192, 168, 1, 37, 28000),
        SocketAddress::v6({0xfe, 0x80, 15, 1}, 443, 7, 3),
    };
    for (const SocketAddress& address : kAddresses) {
        SCOPED_TRACE(address_text(address));
        sockaddr_storage storage{};
        const auto length = to_sockaddr(address, storage);
        EXPECT_EQ(length, address.is_v4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        EXPECT_EQ(from_sockaddr(storage), address);
        // The port is in network order in the record.
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&storage) + 2;
        EXPECT_EQ(raw[0] * 256 + raw[1], address.port);
    }
    sockaddr_storage unix_storage{};
    unix_storage.ss_family = AF_UNIX;
    EXPECT_FALSE(from_sockaddr(unix_storage));
}

}  // namespace
}  // namespace kr::net
