/*
 * Exercises the socket layer against the real system over IPv4 and IPv6 loopback: handle
 * ownership, datagrams, streams, name lookup and error texts. Sockets are bound without naming a
 * port and their endpoints are read back, so tests do not depend on fixed port numbers. Most
 * datagram tests send, wait until the receiver is readable, and then read without blocking. The
 * helpers return an unopened socket or an empty optional when setup fails, which each test asserts
 * on before going further.
 */
#include "platform/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/datagram_socket.h"
#include "platform/name_lookup.h"
#include "platform/stream_socket.h"
#include "support/socket_wait.h"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

// Bytes 0 and 3 make 127.0.0.1. The port keeps its default, which has to be zero: the system then
// picks a free one at each bind, and two sockets can be bound from the same endpoint value.
SocketEndpoint loopback_v4() {
    SocketEndpoint at;
    at.ip.bytes[0] = 127;
    at.ip.bytes[3] = 1;
    return at;
}

SocketEndpoint loopback_v6() {
    SocketEndpoint at;
    at.ip.v6 = true;
    // The IPv6 loopback address ::1 is fifteen zero bytes followed by a one.
    at.ip.bytes[15] = 1;
    return at;
}

bool same_endpoint(const SocketEndpoint& a, const SocketEndpoint& b) {
    return a.ip == b.ip && a.port == b.port;
}

// A non-blocking datagram socket bound to `at`, or an unopened one.
Socket bound_datagram(const SocketEndpoint& at) {
    // Non-blocking, so that a read of an empty queue comes back as WouldBlock, which several tests
    // check, instead of hanging the run.
    auto socket = open_socket(family_of(at), SocketKind::Datagram, Blocking::No);
    if (!socket || !bind_socket(*socket, at)) {
        return Socket();
    }
    return std::move(socket).value();
}

// Two such sockets on one loopback address, and where each is bound.
struct DatagramPeers {
    // The tests unpack this struct as [a, b, a_at, b_at], which goes by position, so the order of
    // the members matters.
    Socket a;
    Socket b;
    SocketEndpoint a_at;
    SocketEndpoint b_at;
};

std::optional<DatagramPeers> datagram_peers(const SocketEndpoint& loopback) {
    DatagramPeers peers{bound_datagram(loopback), bound_datagram(loopback), {}, {}};
    // The ports exist only once the binds are done, so the endpoints are asked from the system
    // here. If either cannot be read, the caller gets nothing rather than half a pair.
    const auto a_at = local_endpoint(peers.a);
    const auto b_at = local_endpoint(peers.b);
    if (!a_at || !b_at) {
        return std::nullopt;
    }
    peers.a_at = *a_at;
    peers.b_at = *b_at;
    return peers;
}

// A send that has returned does not promise that the datagram can already be read, so tests wait
// here before a non-blocking read.
void wait_readable(const Socket& socket) {
    test::wait_readable({socket.native()}, 5s);
}

// Whether the system still knows the handle as a socket.
bool handle_is_open(NativeSocket handle) {
    // Asking for the socket type changes nothing and fails on a closed handle. The system may give
    // a closed handle's number to a new socket, so the answer means something only if no other
    // socket was opened since the close.
    int type = 0;
#ifdef _WIN32
    int length = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                        reinterpret_cast<char*>(&type), &length) == 0;
#else
    socklen_t length = sizeof type;
    return ::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
#endif
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// IPv4 comes first on purpose: the time-out test skips itself when IPv6 cannot be bound, and by
// then its IPv4 round has already run.
const SocketEndpoint kLoopbacks[] = {loopback_v4(), loopback_v6()};

TEST(Socket, MovingHandsTheHandleOnAndClosesItOnce) {
    Socket first = bound_datagram(loopback_v4());
    ASSERT_TRUE(first.is_open());
    // Kept as a plain number because neither object will give it out later: the move empties
    // first, and close() empties second.
    const NativeSocket handle = first.native();
    Socket second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(second.native(), handle);
    first.close();  // a moved-from socket has nothing to close
    EXPECT_TRUE(handle_is_open(handle));
    second.close();
    EXPECT_FALSE(handle_is_open(handle));
    EXPECT_FALSE(second.is_open());
}

TEST(DatagramSocket, ABatchLeavesInOrderAndAReplyComesBack) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        auto peers = datagram_peers(loopback);
        ASSERT_TRUE(peers);
        auto& [a, b, a_at, b_at] = *peers;
        EXPECT_NE(b_at.port, 0);

        // The empty text in the middle matters: a datagram of zero bytes is still a datagram, and
        // must arrive in its place instead of being dropped or taken for an empty queue.
        const std::vector<std::string> sent = {"first", "", std::string(1200, 'x')};
        DatagramBatch batch;
        for (const std::string& text : sent) {
            // The vector passed in is destroyed at the end of this statement, long before
            // release() sends, so the test also relies on the batch keeping the bytes itself.
            batch.hold(a, bytes_of(text), b_at);
        }
        EXPECT_EQ(batch.size(), sent.size());
        const auto released = batch.release();
        ASSERT_TRUE(released) << released.error().text;
        EXPECT_EQ(batch.size(), 0u);

        DatagramRing ring;
        std::vector<std::string> got;
        // One fill may bring fewer than the three datagrams, so the loop gathers across fills.
        // Each fill starts again at slot 0, and got keeps the order of arrival.
        while (got.size() < sent.size()) {
            wait_readable(b);
            ASSERT_EQ(ring.fill(b), DatagramRing::Fill::Datagrams);
            for (std::size_t slot = 0; slot < ring.count(); ++slot) {
                const auto datagram = ring.datagram(slot);
                got.emplace_back(datagram.begin(), datagram.end());
                ASSERT_TRUE(ring.source(slot));
                EXPECT_TRUE(same_endpoint(*ring.source(slot), a_at));
            }
        }
        EXPECT_EQ(got, sent);
#ifndef _WIN32
        // Fewer than a ring's worth came: the read said the queue was empty.
        // Windows reads one datagram at a time and never says so.
        EXPECT_TRUE(ring.drained());
#endif

        const auto reply = bytes_of("reply");
        ASSERT_TRUE(send_datagram(b, reply, a_at));
        wait_readable(a);
        // The buffer is larger than the five bytes of the reply, so the comparison below takes
        // only the first received->size bytes.
        std::array<std::uint8_t, 64> buffer{};
        const auto received = receive_datagram(a, buffer);
        ASSERT_TRUE(received) << received.error().text;
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received->size),
                  reply);
        ASSERT_TRUE(received->source);
        EXPECT_TRUE(same_endpoint(*received->source, b_at));
    }
}

TEST(DatagramSocket, AnEmptySocketWouldBlock) {
    Socket socket = bound_datagram(loopback_v4());
    ASSERT_TRUE(socket.is_open());
    std::array<std::uint8_t, 16> buffer{};
    const auto received = receive_datagram(socket, buffer);
    ASSERT_FALSE(received);
    EXPECT_EQ(received.error().kind, SocketFailure::WouldBlock);
#ifdef _WIN32
    // The system's own text, which Wine may not have: then the code's number.
    EXPECT_FALSE(received.error().text.empty());
#else
    EXPECT_EQ(received.error().text, std::error_code(EAGAIN, std::system_category()).message());
#endif
    // The ring must report the same condition through its own result, and must offer no slots when
    // nothing was read.
    DatagramRing ring;
    EXPECT_EQ(ring.fill(socket), DatagramRing::Fill::WouldBlock);
    EXPECT_EQ(ring.count(), 0u);
}

// A blocking receive with nothing to read ends once its time-out passes
// (Winsock honours one only on an overlapped socket; without, this waits
// for ever).
TEST(DatagramSocket, AReceiveTimeOutEndsABlockingReceive) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        // No mode is given, which leaves the socket blocking. On a non-blocking one the receive
        // would return at once and the time-out would go untested.
        auto socket = open_socket(family_of(loopback), SocketKind::Datagram);
        ASSERT_TRUE(socket);
        if (!bind_socket(*socket, loopback)) {
            ASSERT_TRUE(loopback.ip.v6) << "IPv4 loopback must bind";
            GTEST_SKIP() << "no IPv6 loopback on this machine";
        }
        ASSERT_TRUE(set_receive_timeout(*socket, 20ms));
        std::array<std::uint8_t, 16> buffer{};
        const auto received = receive_datagram(*socket, buffer);
        ASSERT_FALSE(received);
        // Systems name an expired receive time-out differently: POSIX ones report it as EAGAIN,
        // the would-block code, and Winsock as a time-out of its own.
        EXPECT_TRUE(received.error().kind == SocketFailure::WouldBlock ||
                    received.error().kind == SocketFailure::TimedOut)
            << received.error().text;
    }
}

TEST(DatagramSocket, BindingAPortInUseGivesTheSystemsReason) {
    // The second socket binds plainly, or asks to share the port as another
    // program taking it over would: on Windows SO_REUSEADDR shares a port
    // with any socket that did not ask for exclusive use.
    for (const bool share : {false, true}) {
        for (const SocketEndpoint& loopback : kLoopbacks) {
            SCOPED_TRACE(ip_address_text(loopback.ip) + (share ? " shared" : ""));
            Socket first = bound_datagram(loopback);
            ASSERT_TRUE(first.is_open());
            // The second socket needs the exact port the first was given; binding to the loopback
            // value again would just get another free port and succeed.
            const auto taken = local_endpoint(first);
            ASSERT_TRUE(taken);
#ifdef _WIN32
            // Wine keeps Linux's rule whatever the first socket asked for, so
            // the shared bind fails there anyway: the request shows the fault.
            BOOL exclusive = FALSE;
            int exclusive_length = sizeof exclusive;
            ASSERT_EQ(::getsockopt(first.native(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                   reinterpret_cast<char*>(&exclusive), &exclusive_length),
                      0);
            EXPECT_TRUE(exclusive);
            const BOOL reuse = TRUE;
#else
            const int reuse = 1;
#endif
            auto second = open_socket(family_of(loopback), SocketKind::Datagram);
            ASSERT_TRUE(second);
            if (share) {
                // The option has to be set before the bind, since that is when the system decides
                // whether the port may be shared.
                ASSERT_EQ(::setsockopt(second->native(), SOL_SOCKET, SO_REUSEADDR,
                                       reinterpret_cast<const char*>(&reuse), sizeof reuse),
                          0);
            }
            const auto bound = bind_socket(*second, *taken);
            ASSERT_FALSE(bound);
            // An address in use has no kind of its own, so callers learn the reason from the text.
            EXPECT_EQ(bound.error().kind, SocketFailure::Other);
#ifdef _WIN32
            EXPECT_FALSE(bound.error().text.empty());
#else
            EXPECT_EQ(bound.error().text, "Address already in use");
#endif
        }
    }
}

TEST(DatagramSocket, ADatagramToAClosedPortLeavesTheNextReadsWorking) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        auto peers = datagram_peers(loopback);
        ASSERT_TRUE(peers);
        auto& [a, b, a_at, b_at] = *peers;
        std::optional<SocketEndpoint> gone;
        {
            // This socket lives only for the inner block. Its destructor closes it, which leaves
            // in gone the address of a port that was just in use and now has no listener.
            Socket left = bound_datagram(loopback);
            ASSERT_TRUE(left.is_open());
            const auto left_at = local_endpoint(left);
            ASSERT_TRUE(left_at);
            gone = *left_at;
        }

        // The closed port's unreachable answer reaches `a` before the live
        // peer's datagram does; Windows would fail the read on it.
        const auto lost = bytes_of("to a peer that left");
        const auto live = bytes_of("from a live peer");
        ASSERT_TRUE(send_datagram(a, lost, *gone));
        ASSERT_TRUE(send_datagram(b, live, a_at));
        wait_readable(a);
        DatagramRing ring;
        ASSERT_EQ(ring.fill(a), DatagramRing::Fill::Datagrams);
        // Exactly one slot: the unreachable answer must not show up as a datagram, not even an
        // empty one.
        ASSERT_EQ(ring.count(), 1u);
        EXPECT_EQ(std::vector<std::uint8_t>(ring.datagram(0).begin(), ring.datagram(0).end()),
                  live);
        ASSERT_TRUE(ring.source(0));
        EXPECT_TRUE(same_endpoint(*ring.source(0), b_at));

        // The ring has consumed the first pair of datagrams, so both are sent again to put the
        // single-datagram read through the same situation.
        ASSERT_TRUE(send_datagram(a, lost, *gone));
        ASSERT_TRUE(send_datagram(b, live, a_at));
        wait_readable(a);
        std::array<std::uint8_t, 64> buffer{};
        const auto received = receive_datagram(a, buffer);
        ASSERT_TRUE(received) << received.error().text;
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received->size), live);
        // A second read must find the queue simply empty, which shows that the unreachable answer
        // was not held back to fail a later call.
        const auto after = receive_datagram(a, buffer);
        ASSERT_FALSE(after);
        EXPECT_EQ(after.error().kind, SocketFailure::WouldBlock);
    }
}

TEST(DatagramSocket, ADatagramLargerThanTheBufferArrivesCutToIt) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        auto peers = datagram_peers(loopback);
        ASSERT_TRUE(peers);
        auto& [a, b, a_at, b_at] = *peers;
        std::vector<std::uint8_t> sent(1000);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // The first sixteen bytes run 1, 8, 15 and so on up to 106, all different, so a prefix
            // that is shifted or reordered cannot pass for the right one.
            sent[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        const std::vector<std::uint8_t> cut(sent.begin(), sent.begin() + 16);

        ASSERT_TRUE(send_datagram(a, sent, b_at));
        wait_readable(b);
        std::array<std::uint8_t, 16> buffer{};
        const auto received = receive_datagram(b, buffer);
        ASSERT_TRUE(received) << received.error().text;
        // The size is the number of bytes stored, 16 here, and not the 1000 that were sent.
        EXPECT_EQ(received->size, buffer.size());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), cut);
        ASSERT_TRUE(received->source);
        EXPECT_TRUE(same_endpoint(*received->source, a_at));
        // The rest of the datagram is gone with it, not left for the next read.
        const auto rest = receive_datagram(b, buffer);
        ASSERT_FALSE(rest);
        EXPECT_EQ(rest.error().kind, SocketFailure::WouldBlock);

        // A connected socket's receive cuts it the same way.
        ASSERT_TRUE(connect_socket(b, a_at));
        ASSERT_TRUE(send_datagram(a, sent, b_at));
        wait_readable(b);
        // The earlier receive left these same sixteen bytes in the buffer. Without the clearing, a
        // read that stored nothing would still compare equal.
        buffer.fill(0);
        const auto got = receive_bytes(b, buffer);
        ASSERT_TRUE(got) << got.error().text;
        EXPECT_EQ(*got, buffer.size());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), cut);
    }
}

// A stream socket listening on `at`, or an unopened one.
Socket listening_at(const SocketEndpoint& at) {
    auto socket = open_socket(family_of(at), SocketKind::Stream);
    if (!socket || !bind_socket(*socket, at) || !listen_socket(*socket, 4)) {
        return Socket();
    }
    return std::move(socket).value();
}

TEST(StreamSocket, ConnectsAcceptsAndEchoes) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        const Socket listener = listening_at(loopback);
        ASSERT_TRUE(listener.is_open());
        const auto at = local_endpoint(listener);
        ASSERT_TRUE(at);

        // Opened non-blocking for the connect with a limit, then switched to blocking below so
        // that the receive loops wait for data instead of failing with WouldBlock.
        auto client = open_socket(family_of(loopback), SocketKind::Stream, Blocking::No);
        ASSERT_TRUE(client);
        const auto connected = connect_within(*client, *at, 5s);
        ASSERT_TRUE(connected) << connected.error().text;
        ASSERT_TRUE(set_non_blocking(*client, false));
        // One thread is enough here: the system completes the connection on behalf of the
        // listening socket and queues it, so the client can be connected before accept is called.
        auto server = accept_socket(listener);
        ASSERT_TRUE(server) << server.error().text;
        // Generous limits, so that a fault fails the test instead of hanging.
        ASSERT_TRUE(set_receive_timeout(*client, 10s));
        ASSERT_TRUE(set_receive_timeout(*server, 10s));

        const auto ping = bytes_of("ping over the stream");
        ASSERT_TRUE(send_all(*client, ping));
        std::vector<std::uint8_t> echoed;
        // The ping is 20 bytes and the buffer holds 8, so the echo takes at least three reads. A
        // stream keeps no message boundaries, which is why both loops go by bytes gathered and not
        // by reads.
        std::array<std::uint8_t, 8> buffer{};
        while (echoed.size() < ping.size()) {
            const auto got = receive_bytes(*server, buffer);
            // Zero bytes would mean that the client's side had ended early; without this check the
            // loop would never reach its count.
            ASSERT_TRUE(got && *got > 0);
            ASSERT_TRUE(send_all(*server, {buffer.data(), *got}));
            echoed.insert(echoed.end(), buffer.begin(), buffer.begin() + *got);
        }
        // Only after the whole echo is sent: the client's loop below ends on a read of zero bytes,
        // which it gets once the server's side is shut down and the data before it has been read.
        shut_down_socket(*server);
        std::vector<std::uint8_t> back;
        for (;;) {
            const auto got = receive_bytes(*client, buffer);
            ASSERT_TRUE(got) << got.error().text;
            if (*got == 0) {
                break;  // the end of the stream
            }
            back.insert(back.end(), buffer.begin(), buffer.begin() + *got);
        }
        EXPECT_EQ(back, ping);
    }
}

// Stopping a server ends the accept its listening thread waits in (on
// Windows a shutdown alone would leave the thread waiting for ever).
TEST(StreamSocket, ShuttingAListenerDownEndsTheAcceptAThreadWaitsIn) {
    for (const SocketEndpoint& loopback : kLoopbacks) {
        SCOPED_TRACE(ip_address_text(loopback.ip));
        const Socket listener = listening_at(loopback);
        ASSERT_TRUE(listener.is_open());
        // The shutdown may come before or after the thread enters accept, and the thread must end
        // in both cases. The result is ignored because the check is that join() returns. The
        // listener outlives the thread, which holds it by reference.
        std::thread waiting([&] { (void)accept_socket(listener); });
        shut_down_socket(listener);
        waiting.join();
    }
}

TEST(NameLookup, LocalhostIsALoopbackAddress) {
    // No port is asked for, so the endpoints found must carry port 0; the second lookup passes 80
    // and expects it in each result.
    const auto any =
        lookup_name("localhost", LookupFamily::Any, SocketKind::Datagram, std::nullopt);
    ASSERT_TRUE(any) << any.error().text;
    ASSERT_FALSE(any->empty());
    for (const SocketEndpoint& found : *any) {
        SCOPED_TRACE(ip_address_text(found.ip));
        // IPv6 has the single loopback address ::1, but in IPv4 the whole 127 block is loopback,
        // and some systems give localhost another address in it than 127.0.0.1.
        EXPECT_TRUE(found.ip.v6 ? found.ip == loopback_v6().ip : found.ip.bytes[0] == 127);
        EXPECT_EQ(found.port, 0);
    }
    const auto v4 = lookup_name("localhost", LookupFamily::V4, SocketKind::Stream, 80);
    ASSERT_TRUE(v4) << v4.error().text;
    ASSERT_FALSE(v4->empty());
    for (const SocketEndpoint& found : *v4) {
        EXPECT_FALSE(found.ip.v6);
        EXPECT_EQ(found.port, 80);
    }
}

TEST(NameLookup, TheLoopbackInterfaceHasAnIndexAndAnUnknownNameNone) {
    EXPECT_NE(interface_index("lo"), 0u);
    // Zero is never a valid interface index, so it can stand for a name the system does not know.
    EXPECT_EQ(interface_index("no-such-interface0"), 0u);
}

// Where the system has no sentence for a Winsock code (under Wine), the
// operator still reads what went wrong, with the number to look up.
TEST(SocketErrors, AWinsockCodeReadsAsItsMeaningWithItsNumber) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {10051, "Network is unreachable (Winsock error 10051)"},
        {10048, "Address already in use (Winsock error 10048)"},
        {10060, "Connection timed out (Winsock error 10060)"},
        {11001, "Host not found (Winsock error 11001)"},
        {10999, "Winsock error 10999"},
    };
    // The codes are passed as plain numbers, so the table is checked on every system. The last
    // one, 10999, has no meaning to give, and its text falls back to the number alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(winsock_error_text(c.code), c.text);
    }
}

}  // namespace
}  // namespace kr::platform
