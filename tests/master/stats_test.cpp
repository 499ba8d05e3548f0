// The statistics document and its HTTP endpoint: the JSON text, the answer
// to each kind of request, the limits on a request's head, and a real
// loopback connection to a running endpoint.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "master/master_state.h"
#include "master/stats_endpoint.h"
#include "master/stats_http.h"
#include "master/stats_json.h"
#include "net/master_message.h"
#include "net/transport.h"
#include "platform/stream_socket.h"
#include "support/memory_network.h"
#include "support/open_file_room.h"

namespace kr::master {
namespace {

using net::SocketAddress;
using namespace std::chrono_literals;

// The exact text for a master with no servers, zero counters and an uptime of 12 s. The endpoint
// test compares it with the body that came over a real connection, so both uses have to pass 12.
const std::string kEmptyDocument =
    "{\"master\":{\"product\":\"Korvel\",\"version\":\"0.4.3\",\"uptime\":12},\"stats\":{"
    "\"servers\":0,\"heartbeats\":0,\"challenges\":0,\"registrations\":0,\"list_requests\":0,"
    "\"introductions\":0,\"dropped\":0,\"malformed\":0,\"info_queries\":0,\"info_replies\":0},"
    "\"servers\":[]}";

// No pass is run on this state. The tests fill in its counters and servers by hand, and therefore
// have to keep the sorted list in step with the map themselves.
MasterState empty_state() {
    auto network = std::make_shared<test::MemoryNetwork>();
    return make_master_state(
        std::make_unique<test::MemoryTransport>(network, SocketAddress::v4(10, 0, 0, 1, 28100)), 1);
}

TEST(StatsJson, TheDocumentListsCountersAndServersInListOrder) {
    MasterState state = empty_state();
    EXPECT_EQ(stats_json(state, 12, NetTime{}), kEmptyDocument);

    state.counters.heartbeats = 7;
    state.counters.info_replies = 2;
    const SocketAddress v6 = SocketAddress::loopback_v6(9);
    const SocketAddress v4 = SocketAddress::v4(203, 0, 113, 5, 28000);
    for (const SocketAddress& address : {v6, v4}) {
        // The index operator creates the entry. At 95.5 s a heartbeat from 3 s is 92.5 s old, and
        // the document shows whole seconds rounded down, 92.
        state.servers[address].last_heartbeat = NetTime(3s);
    }
    // The document follows this list and not the order in which the servers were added, so the
    // IPv4 server comes first.
    state.sorted = {v4, v6};
    net::ServerInfo info;
    info.name = "Tab\t\"Q\" \\";
    info.game_type = "Korvel";
    info.mission_type = "CTF";
    // Holds several parts separated by tabs, of which the document shows the third, "Hill", as the
    // mission.
    info.mission_info = "a\tb\tHill";
    // Fewer players than bots would make the number of humans 3 - 5 = -2. The document shows 0
    // instead.
    info.players = 3;
    info.bots = 5;
    info.max_players = 16;
    info.dedicated = true;
    info.version = "0.4.3";
    info.build = 0xab;
    // Received at 10 s and shown at 95.5 s, the record has an age of 85 whole seconds and is still
    // within its 90 s.
    state.servers[v4].info = ReceivedInfo{info, NetTime(10s)};
    // A record past its 90 s is shown as none, even before the pass clears it.
    state.servers[v6].info = ReceivedInfo{info, NetTime{}};

    const std::string text = stats_json(state, 95, NetTime(std::chrono::milliseconds(95'500)));
    EXPECT_EQ(text,
              "{\"master\":{\"product\":\"Korvel\",\"version\":\"0.4.3\",\"uptime\":95},\"stats\":{"
              "\"servers\":2,\"heartbeats\":7,\"challenges\":0,\"registrations\":0,"
              "\"list_requests\":0,\"introductions\":0,\"dropped\":0,\"malformed\":0,"
              "\"info_queries\":0,\"info_replies\":2},\"servers\":["
              "{\"address\":\"203.0.113.5:28000\",\"last_seen\":92,\"info\":{"
              "\"name\":\"Tab\\u0009\\\"Q\\\" \\\\\",\"game_type\":\"Korvel\","
              "\"mission_type\":\"CTF\",\"mission\":\"Hill\",\"players\":3,\"bots\":5,"
              "\"humans\":0,\"max_players\":16,\"password\":false,\"dedicated\":true,"
              "\"version\":\"0.4.3\",\"build\":\"00000000000000ab\",\"age\":85}},"
              "{\"address\":\"[::1]:9\",\"last_seen\":92,\"info\":null}]}");
}

TEST(StatsJson, StringsStayValidJson) {
    struct Case {
        const char* text;
        const char* json;
    };
    // Control characters below 0x20 are escaped, while 0x7f and valid UTF-8 pass through
    // unchanged. The byte 0xff can't occur in UTF-8 and is replaced by the three bytes of U+FFFD,
    // because JSON text has to be valid Unicode.
    const Case kCases[] = {
        {"plain", "\"plain\""},       {"\x01\x1f", "\"\\u0001\\u001f\""}, {"\x7f", "\"\x7f\""},
        {"\xc3\xa9", "\"\xc3\xa9\""}, {"bad\xff", "\"bad\xef\xbf\xbd\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string out;
        append_json_string(out, c.text);
        EXPECT_EQ(out, c.json);
    }
}

TEST(StatsHttp, Base64IsTheStandardAlphabetWithPadding) {
    // One, two and three bytes of input take two, one and no padding signs. The last row ends a
    // group with 0xff, whose low six bits are 63: that must give "/", as in the standard alphabet,
    // and not the "_" of the URL variant. It also needs the byte to be read as unsigned.
    const std::pair<const char*, const char*> kCases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"ops:s3cr\xff?", "b3BzOnMzY3L/Pw=="},
    };
    for (const auto& [plain, encoded] : kCases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64_encode(plain), encoded);
    }
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The status line of the response to `head`.
std::string answer(const std::string& head, const std::optional<std::string>& credentials,
                   StatsDocument& document) {
    // Joins the parser and the response builder without a socket. The credentials are the base64
    // text that the request must carry, and none means that the document is open to everyone.
    return stats_response(parse_stats_request(bytes_of(head)), credentials, document);
}

// Cuts at the first line end, since the whole response comes in, with headers and body.
std::string status_of(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

TEST(StatsHttp, EachRequestGetsItsAnswer) {
    StatsDocument document;
    document.text = "{\"x\":1}";
    const std::string creds = base64_encode("ops:pw");  // b3BzOnB3
    struct Case {
        const char* head;
        bool locked;
        const char* status;
    };
    // Methods and paths are compared exactly, and a query after "?" is ignored. A wrong method
    // gets 405 even when the password is missing. The credentials must match to the letter:
    // changed case, one character less or one more gives 401. The header's name and the word
    // "Basic" may be in either case, with spaces around the value, and a right Authorization
    // header counts even after a wrong one.
    const Case kCases[] = {
        {"GET /stats HTTP/1.1\r\n\r\n", false, "HTTP/1.1 200 OK"},
        {"GET /stats?pretty=1 HTTP/1.1\r\n\r\n", false, "HTTP/1.1 200 OK"},
        {"GET /stats/ HTTP/1.1\r\n\r\n", false, "HTTP/1.1 404 Not Found"},
        {"GET /STATS HTTP/1.1\r\n\r\n", false, "HTTP/1.1 404 Not Found"},
        {"GET\r\n\r\n", false, "HTTP/1.1 404 Not Found"},
        {"get /stats HTTP/1.1\r\n\r\n", false, "HTTP/1.1 405 Method Not Allowed"},
        {"POST /stats HTTP/1.1\r\n\r\n", true, "HTTP/1.1 405 Method Not Allowed"},
        {"GET /stats HTTP/1.1\r\n\r\n", true, "HTTP/1.1 401 Unauthorized"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Bearer b3BzOnB3\r\n\r\n", true,
         "HTTP/1.1 401 Unauthorized"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Basic B3BZoNb3\r\n\r\n", true,
         "HTTP/1.1 401 Unauthorized"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Basic b3BzOnB\r\n\r\n", true,
         "HTTP/1.1 401 Unauthorized"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Basic b3BzOnB3x\r\n\r\n", true,
         "HTTP/1.1 401 Unauthorized"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Basic b3BzOnB3\r\n\r\n", true, "HTTP/1.1 200 OK"},
        {"GET /stats HTTP/1.1\r\nHost: x\r\nauthorization:   BASIC b3BzOnB3   \r\n\r\n", true,
         "HTTP/1.1 200 OK"},
        {"GET /stats HTTP/1.1\r\nAuthorization: Basic nope\r\nAuthorization: Basic "
         "b3BzOnB3\r\n\r\n",
         true, "HTTP/1.1 200 OK"},
        {"GET /other HTTP/1.1\r\nAuthorization: Basic b3BzOnB3\r\n\r\n", true,
         "HTTP/1.1 404 Not Found"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.head);
        const std::string response =
            answer(c.head, c.locked ? std::optional(creds) : std::nullopt, document);
        EXPECT_EQ(status_of(response), c.status);
    }

    // The length is that of the body in bytes: {"x":1} has 7. Below, the two error bodies have 24
    // and 30.
    EXPECT_EQ(answer("GET /stats HTTP/1.1\r\n\r\n", std::nullopt, document),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n{\"x\":1}");
    // A 401 has to name the scheme in WWW-Authenticate, as this is what makes a browser ask for a
    // password. In the same way the 405 below names the permitted method in Allow.
    EXPECT_EQ(answer("GET /stats HTTP/1.1\r\n\r\n", creds, document),
              "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
              "24\r\nCache-Control: no-store\r\nConnection: close\r\nWWW-Authenticate: Basic "
              "realm=\"Korvel master\"\r\n\r\n{\"error\":\"unauthorized\"}");
    EXPECT_EQ(answer("POST /stats HTTP/1.1\r\n\r\n", std::nullopt, document),
              "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: application/json\r\n"
              "Content-Length: 30\r\nCache-Control: no-store\r\nConnection: close\r\n"
              "Allow: GET\r\n\r\n{\"error\":\"method not allowed\"}");
}

// A connection that hands out prepared pieces, each after the clock has
// moved by its delay.
struct ScriptedStream final : ByteStream {
    // The delay is what is left of the wait before the bytes arrive, and it shrinks when a receive
    // times out.
    struct Piece {
        std::chrono::milliseconds delay;
        std::string bytes;
    };
    // Keeps a reference to the clock, which therefore has to outlive the stream, but takes its own
    // copy of the pieces, since receive uses them up.
    ScriptedStream(platform::ManualClock& clock, std::deque<Piece> pieces)
        : clock(clock), pieces(std::move(pieces)) {}

    // Only the read time-out matters here: writes finish at once and can't time out.
    Status set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds) override {
        read_timeout = read;
        return {};
    }
    Result<std::size_t> receive(std::span<std::uint8_t> buffer) override {
        // No pieces left reads as 0 bytes, the sign that the other side has closed the connection.
        if (pieces.empty()) {
            return std::size_t{0};
        }
        Piece& piece = pieces.front();
        // The clock moves by the time-out alone, as a real wait would. With a time-out of 2000 ms
        // and a delay of 2500 ms, for instance, the call fails after 2000 ms and leaves 500 ms for
        // the next one.
        if (piece.delay > read_timeout) {
            clock.advance_ms(read_timeout.count());
            piece.delay -= read_timeout;
            return err("timed out");
        }
        clock.advance_ms(piece.delay.count());
        const std::size_t n = std::min(buffer.size(), piece.bytes.size());
        std::copy_n(piece.bytes.begin(), n, buffer.begin());
        piece.bytes.erase(0, n);
        // If the buffer was too small for the piece, its rest is already there, and the next
        // receive must not wait for it again.
        piece.delay = 0ms;
        if (piece.bytes.empty()) {
            pieces.pop_front();
        }
        return n;
    }
    Status write_all(std::span<const std::uint8_t> bytes) override {
        written.append(bytes.begin(), bytes.end());
        return {};
    }

    platform::ManualClock& clock;
    std::deque<Piece> pieces;
    std::string written;
    // Zero until set_timeouts is called, so before that a piece with a delay times out at once.
    std::chrono::milliseconds read_timeout{0};
};

TEST(StatsHttp, TheHeadMustArriveWithinThreeSecondsAnd8192Bytes) {
    StatsDocument document;
    document.text = "{}";
    struct Case {
        const char* name;
        std::deque<ScriptedStream::Piece> pieces;
        bool answered;
    };
    // More than the 8192 bytes a head may have, in a single header line.
    const std::string padding = "X-Pad: " + std::string(12000, 'a') + "\r\n";
    // The delays add up over the whole head. The first case takes 0 + 1000 + 1000 + 900 = 2900 ms
    // and is answered. In the second no single pause is too long, but 1500 + 1600 = 3100 ms are
    // gone before the final piece, which comes too late although it has no delay of its own.
    const Case kCases[] = {
        {"in small pieces within 3 s",
         {{0ms, "GE"}, {1000ms, "T /sta"}, {1000ms, "ts HTTP/1.1\r\n"}, {900ms, "\r\n"}},
         true},
        {"a receive that starts after 3 s",
         {{0ms, "GET /stats HTTP/1.1\r\n"},
          {1500ms, "Host: x\r\n"},
          {1600ms, "A: b\r\n"},
          {0ms, "\r\n"}},
         false},
        {"a pause longer than the read time-out",
         {{0ms, "GET / HTTP/1.1\r\n"}, {2500ms, "\r\n"}},
         false},
        {"cut off", {{0ms, "GET /stats HTTP/1.1\r\n"}}, false},
        {"over 8192 bytes", {{0ms, "GET /stats HTTP/1.1\r\n" + padding + "\r\n"}}, false},
        {"a body after the head", {{0ms, "GET /stats HTTP/1.1\r\n\r\nbody"}}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock;
        // The clock and the stream are new for each case, so the delays count from zero.
        ScriptedStream stream(clock, c.pieces);
        // Success is returned even where no answer is sent: a late, cut-off or oversized head ends
        // the connection without a word and is not an error for the caller.
        ASSERT_TRUE(stats_http_respond(stream, std::nullopt, document, clock).ok());
        EXPECT_EQ(stream.written.starts_with("HTTP/1.1 200 OK\r\n"), c.answered) << stream.written;
        if (!c.answered) {
            EXPECT_TRUE(stream.written.empty());
        }
    }
}

// One request over a real connection; the whole response once the
// endpoint closes it.
std::string fetch(const SocketAddress& at, const std::string& request) {
    // IPv4 only, so the address passed in has to be an IPv4 one.
    auto socket = platform::open_socket(platform::SocketFamily::V4, platform::SocketKind::Stream);
    if (!socket) {
        return "no socket";
    }
    (void)platform::set_receive_timeout(*socket, 30s);
    std::string response;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(request.data()),
                                              request.size());
    if (platform::connect_socket(*socket, net::endpoint_of(at)) &&
        platform::send_all(*socket, bytes)) {
        std::uint8_t chunk[4096];
        // Reads until the endpoint closes the connection, which marks the end of the response. An
        // error or the 30 s time-out also ends the loop, and what has arrived by then is returned.
        for (;;) {
            const auto got = platform::receive_bytes(*socket, chunk);
            if (!got || *got == 0) {
                break;
            }
            response.append(reinterpret_cast<const char*>(chunk), *got);
        }
    }
    return response;
}

// Out of descriptors, accept fails at once every time: the listener waits
// 100 ms on its clock before each next try, and says so once a run.
TEST(StatsEndpoint, AFailingAcceptWaitsBeforeTheNextAndLogsOncePerRun) {
    platform::ManualClock clock;
    std::atomic<bool> stopping{false};
    // Guards the counters, the queue and the lines, which the listener's thread changes while the
    // test reads them.
    std::mutex mutex;
    std::deque<bool> answers = {false, false, true};  // then failures only
    int accepts = 0;
    int served = 0;
    std::vector<std::string> lines;
    const StatsAccept accept = [&]() -> Result<std::unique_ptr<ByteStream>> {
        const std::lock_guard lock(mutex);
        ++accepts;
        // Takes the next prepared outcome. False and an empty queue both mean a failure, so after
        // the third call accept keeps failing.
        const bool given = !answers.empty() && answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        if (!given) {
            return err(std::string("Too many open files"));
        }
        // The stream has no pieces because nobody reads it; serve just counts it.
        return std::unique_ptr<ByteStream>(
            std::make_unique<ScriptedStream>(clock, std::deque<ScriptedStream::Piece>{}));
    };
    const StatsServe serve = [&](std::unique_ptr<ByteStream>) {
        const std::lock_guard lock(mutex);
        ++served;
    };
    const StatsLog log = [&](const std::string& line) {
        const std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    std::thread listener([&] { accept_stats_connections(accept, serve, stopping, clock, log); });

    // Until the listener has begun its next wait on the clock (with a guard
    // against a hang); then what it did is done.
    std::uint64_t waits = 0;
    // A new wait on the clock means that the listener has finished its accepts, serves and log
    // lines for now, so the counts are stable. The number of waits seen is remembered, and the
    // next call looks for a change from there.
    const auto wait_done = [&] {
        const auto guard = std::chrono::steady_clock::now() + 10s;
        while (clock.waits_begun() == waits && std::chrono::steady_clock::now() < guard) {
            std::this_thread::yield();
        }
        waits = clock.waits_begun();
        const std::lock_guard lock(mutex);
        return std::vector<int>{accepts, served, static_cast<int>(lines.size())};
    };
    const std::string line =
        "stats listener: cannot accept a connection (Too many open files); trying again every "
        "100 ms";
    // The three numbers are accepts, connections served and log lines. These checks don't stop the
    // test when they fail, which matters here: leaving the function before the join would destroy
    // a running thread and end the whole program.
    EXPECT_EQ(wait_done(), (std::vector<int>{1, 0, 1}));
    clock.advance_ms(99);
    EXPECT_EQ(wait_done(), (std::vector<int>{1, 0, 1}));
    // Completes the 100 ms, and accept is tried again. It is the second failure of the same run,
    // so no line is added.
    clock.advance_ms(1);
    EXPECT_EQ(wait_done(), (std::vector<int>{2, 0, 1}));
    // A connection ends the run; the next failure starts another.
    clock.advance_ms(100);
    // The third accept gives a connection, and the fourth follows without a wait. It fails and
    // starts a new run, which brings accepts to 4 and lines to 2.
    EXPECT_EQ(wait_done(), (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(lines, (std::vector<std::string>{line, line}));

    // Set before the clock moves, so that the listener finds it when it wakes. The other way
    // round, it could call accept a fifth time.
    stopping = true;
    clock.advance_ms(100);
    listener.join();
    // The thread has ended, so the counter can be read without the lock.
    EXPECT_EQ(accepts, 4);
}

TEST(StatsEndpoint, ServesTheDocumentOverLoopbackBehindBasicAuth) {
    auto document = std::make_shared<StatsDocument>();
    MasterState state = empty_state();
    // Written without the lock, which is possible because the endpoint has not been started yet.
    document->text = stats_json(state, 12, NetTime{});
    auto endpoint =
        StatsEndpoint::start(0, net::BindScope::Loopback, base64_encode("ops:pw"), document);
    ASSERT_TRUE(endpoint.ok()) << endpoint.error();
    SocketAddress v4;
    // Looks for the IPv4 listener among the bound addresses, since fetch connects over IPv4.
    for (const SocketAddress& address : (*endpoint)->addresses()) {
        // Nothing but loopback listens.
        EXPECT_TRUE(address == SocketAddress::loopback_v4(address.port) ||
                    address == SocketAddress::loopback_v6(address.port));
        if (address.is_v4()) {
            v4 = address;
        }
    }
    // Port 0 was asked for, so the address must name the port the system really gave.
    ASSERT_NE(v4.port, 0);
    EXPECT_NE(
        (*endpoint)->url_text().find("http://127.0.0.1:" + std::to_string(v4.port) + "/stats"),
        std::string::npos);

    const std::string refused = fetch(v4, "GET /stats HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 401 Unauthorized\r\n")) << refused;
    EXPECT_NE(refused.find("WWW-Authenticate: Basic realm=\"Korvel master\"\r\n"),
              std::string::npos);
    EXPECT_TRUE(refused.ends_with("\r\n\r\n{\"error\":\"unauthorized\"}"));

    const std::string served = fetch(
        v4, "GET /stats HTTP/1.1\r\nAuthorization: Basic " + base64_encode("ops:pw") + "\r\n\r\n");
    EXPECT_TRUE(served.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"))
        << served;
    // The body is the prepared text, byte for byte.
    EXPECT_TRUE(served.ends_with("\r\n\r\n" + kEmptyDocument)) << served;

    // The loop's next build is what the next request sees.
    state.counters.heartbeats = 3;
    {
        // The endpoint is running now and may be reading the text for a request, so a change needs
        // the document's lock.
        const std::lock_guard lock(document->mutex);
        document->text = stats_json(state, 13, NetTime{});
    }
    const std::string again =
        fetch(v4, "GET /stats HTTP/1.1\r\nAuthorization: Basic b3BzOnB3\r\n\r\n");
    // The uptime and the counter are both new, so the response was made from the changed text and
    // not from a copy kept since the start.
    EXPECT_NE(again.find("\"uptime\":13},\"stats\":{\"servers\":0,\"heartbeats\":3,"),
              std::string::npos)
        << again;
}

// The free port the system gives the IPv6 listener may be held for IPv4 by
// another socket (a connection's own end, say): port 0 must still give a
// listener on 127.0.0.1, however many IPv4 loopback ports are taken.
TEST(StatsEndpoint, PortZeroListensOnBothLoopbacksAmongCrowdedIpv4Ports) {
    constexpr std::size_t kHeld = 3000;
    // The number of held ports depends on how many files the process may open. The loop below
    // leaves 100 of them for the endpoint's own sockets: with room for 1024 it stops at 924 ports.
    const std::size_t room = test::open_file_room(kHeld + 100);
    std::vector<platform::Socket> held;
    while (held.size() + 100 < room && held.size() < kHeld) {
        auto socket =
            platform::open_socket(platform::SocketFamily::V4, platform::SocketKind::Stream);
        ASSERT_TRUE(socket) << socket.error().text;
        // Being bound is enough to occupy a port; the sockets don't have to listen.
        ASSERT_TRUE(
            platform::bind_socket(*socket, net::endpoint_of(SocketAddress::loopback_v4(0))));
        // The vector owns the sockets and keeps the ports taken until the test ends.
        held.push_back(std::move(socket).value());
    }
    auto document = std::make_shared<StatsDocument>();
    // Whether the port chosen for IPv6 is one of those held is a matter of chance, so a single
    // start would prove little. A hundred starts make a collision likely.
    for (int start = 0; start < 100; ++start) {
        auto endpoint = StatsEndpoint::start(0, net::BindScope::Loopback, std::nullopt, document);
        ASSERT_TRUE(endpoint.ok()) << endpoint.error();
        const auto addresses = (*endpoint)->addresses();
        const bool v4 = std::any_of(addresses.begin(), addresses.end(),
                                    [](const SocketAddress& a) { return a.is_v4(); });
        // The message tells how crowded the ports were, as that number differs between machines.
        ASSERT_TRUE(v4) << "start " << start << ", " << held.size() << " IPv4 ports held";
    }
}

}  // namespace
}  // namespace kr::master
