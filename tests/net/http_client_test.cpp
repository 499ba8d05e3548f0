/*
 * Checks the HTTP client that talks to a router: its error texts, the response and URL parsers,
 * the tolerant XML and header lookups, and whole requests. The parsers run on literal strings,
 * mostly as table rows, and parsed() flattens their three-way result into one string to compare.
 * The last two tests go through real loopback sockets, where a fake server answers and logs what
 * it received. Errors are compared as complete texts, so rewording a message in the client fails
 * here.
 */
#include "net/http_client.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

#include <gtest/gtest.h>

#include <string>

#include "net/port_map_error.h"
#include "net/upnp.h"
#include "ron/reader.h"
#include "support/fake_router.h"

namespace kr::net {
namespace {

using test::bytes_of;

// What a parse gave, as one text: "incomplete", "error: ...", or the status
// and the body.
std::string parsed(const std::string& raw, bool ended) {
    // ended says whether the peer has closed the stream. The same bytes may be merely incomplete
    // while it is open, and a finished body or an error once it has closed.
    const HttpParse result = parse_http_response(bytes_of(raw), ended);
    if (std::holds_alternative<HttpIncomplete>(result)) {
        return "incomplete";
    }
    if (const auto* error = std::get_if<std::string>(&result)) {
        return "error: " + *error;
    }
    const auto& response = std::get<HttpResponse>(result);
    return std::to_string(response.status) + " " + response.body;
}

TEST(PortMapErrorText, DisplaysEachKind) {
    EXPECT_EQ(port_map_no_gateway(), "no default gateway found");
    EXPECT_EQ(port_map_timed_out(), "no answer from the router (timed out)");
    EXPECT_EQ(port_map_refused("NAT-PMP port closed on the router"),
              "refused by the router: NAT-PMP port closed on the router");
#ifdef _WIN32
    // The codes are Winsock's there, and the texts the system's own.
    EXPECT_EQ(from_io_error(WSAEWOULDBLOCK), "no answer from the router (timed out)");
    EXPECT_EQ(from_io_error(WSAETIMEDOUT), "no answer from the router (timed out)");
    EXPECT_EQ(from_io_error(WSAENETUNREACH),
              "network error: " + platform::socket_error(WSAENETUNREACH).text);
#else
    // A receive time-out set on a POSIX socket expires with EAGAIN, not ETIMEDOUT, so both have to
    // read as a silent router.
    EXPECT_EQ(from_io_error(EAGAIN), "no answer from the router (timed out)");
    EXPECT_EQ(from_io_error(ETIMEDOUT), "no answer from the router (timed out)");
    EXPECT_EQ(from_io_error(ENETUNREACH), "network error: Network is unreachable");
#endif
}

TEST(HttpResponseParse, DecidesBodiesAndRefusesBrokenOnes) {
    struct Case {
        const char* raw;
        bool ended;
        const char* result;
    };
    // A declared length of 9 with 3 bytes present waits while the stream is open and fails once it
    // ends; a length of 3 cuts "abcdef" to "abc" without waiting for the close. A length that is
    // no number counts as none, so the body runs to the close. Chunk extensions are ignored, and
    // the zero chunk completes the body on an open stream. A bad chunk size fails at once, as more
    // bytes could not mend it.
    const Case kCases[] = {
        {"HTTP/1.1 200\r\n\r\n", true, "200 "},
        {"HTTP/1.1  200 OK\r\n\r\n", true, "error: UPnP: bad HTTP status line"},
        {"HTTP/1.1 2x0 OK\r\n\r\n", true, "error: UPnP: bad HTTP status line"},
        {"HTTP/\r\n\r\n", true, "error: UPnP: bad HTTP status line"},
        {"ICY 200 OK\r\n\r\n", true, "error: UPnP: bad HTTP status line"},
        {"HTTP/1.1 200 OK\r\nX: y", false, "incomplete"},
        {"HTTP/1.1 200 OK\r\nX: y", true, "error: UPnP: HTTP response without headers"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", false, "200 abc"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, "incomplete"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true,
         "error: UPnP: truncated HTTP body"},
        {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nabc", false, "incomplete"},
        {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nabc", true, "200 abc"},
        {"HTTP/1.1 500 Oops\r\n\r\nall of it", true, "500 all of it"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
         "3;ext=1\r\nabcXY4\r\ndefg\r\n0\r\n\r\n",
         false, "200 abcdefg"},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nab", false, "incomplete"},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nab", true,
         "error: UPnP: truncated chunked body"},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n zz \r\nab", false,
         "error: UPnP: bad chunk size zz"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(parsed(c.raw, c.ended), c.result);
    }
}

TEST(HttpUrlParse, ReadsHostPortAndPath) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: unsupported
        std::uint16_t port;
        const char* path;
    };
    // Without a port the result is 80, and without a path "/". The scheme matches in either case,
    // credentials before the @ are dropped, and ":+80" reads as 80. A colon with no digits, an
    // empty host, https, and 65536, one past what 16 bits hold, are refused.
    const Case kCases[] = {
        {"http://192.168.1.1/desc.xml", "192.168.1.1", 80, "/desc.xml"},
        {" HTTP://router:5000 ", "router", 5000, "/"},
        {"http://user:pw@10.0.0.1:+80/a?b", "10.0.0.1", 80, "/a?b"},
        {"http://10.0.0.1:/x", nullptr, 0, nullptr},
        {"http://:80/x", nullptr, 0, nullptr},
        {"http://10.0.0.1:65536/", nullptr, 0, nullptr},
        {"https://10.0.0.1/", nullptr, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto url = parse_http_url(c.text);
        if (!c.host) {
            ASSERT_FALSE(url.ok());
            EXPECT_EQ(url.error(),
                      "UPnP: unsupported URL " + std::string(ron::trim_white_space(c.text)));
            continue;
        }
        // Stops here on a failure, since the next line dereferences the result.
        ASSERT_TRUE(url.ok()) << url.error();
        EXPECT_EQ(*url, (HttpUrl{c.host, c.port, c.path}));
    }
}

TEST(XmlText, FindsElementsTolerantly) {
    const std::string text =
        "<?xml?><!-- c --><s:Body><u:ErrorCode>1</u:ErrorCode><errorcode/>"
        "<errorDescription>a &amp;lt; b</errorDescription><open>never closed";
    // Matching ignores both the namespace prefix and letter case, so this finds u:ErrorCode.
    const auto first = find_element(text, "errorCode");
    ASSERT_TRUE(first);
    EXPECT_EQ(text.substr(first->content_start, first->content_end - first->content_start), "1");
    // Passing the previous element's end as the start is how repeated elements are walked. The
    // self-closed one is found too, with an empty content range.
    const auto empty = find_element(text, "errorCode", first->end);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->content_start, empty->content_end);
    // Entities are decoded once: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    EXPECT_EQ(element_text(text, "errorDescription"), "a &lt; b");
    EXPECT_FALSE(find_element(text, "open"));
    // The double quote stays as it is, so the result suits element content rather than a
    // double-quoted attribute value.
    EXPECT_EQ(xml_escape("a<b&c>\""), "a&lt;b&amp;c&gt;\"");
    EXPECT_EQ(find_header("HTTP/1.1 200 OK\r\nlocation : http://x/\r\nbad\r\n", "LOCATION"),
              "http://x/");
    EXPECT_FALSE(find_header("Location: http://x/\r\n", "location"));  // the first line is skipped
}

TEST(HttpRequest, SendsOneRequestAndReadsTheAnswer) {
    test::FakeHttpServer server([](const std::string&) { return test::http_ok("hello"); });
    const HttpUrl url{"127.0.0.1", server.port(), "/desc.xml"};
    const auto got = http_request(url, "GET", {}, {}, std::chrono::seconds(2));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello");
    const auto posted = http_request(url, "POST", {{"X-A", "b"}}, {}, std::chrono::seconds(2));
    ASSERT_TRUE(posted.ok());
    // The requests are logged on the server's side, so both must have arrived before they are read
    // by index.
    ASSERT_TRUE(server.log().wait_for(2));
    const auto requests = server.log().requests();
    EXPECT_EQ(requests[0],
              "GET /desc.xml HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nConnection: close\r\nUser-Agent: Korvel/1.0 UPnP/1.1\r\n\r\n");
    // A POST with an empty body still states its length as 0, after the caller's own headers.
    EXPECT_NE(requests[1].find("\r\nX-A: b\r\nContent-Length: 0\r\n\r\n"), std::string::npos);
}

TEST(HttpRequest, BoundsSizeAndTime) {
    // A router that never stops sending is cut off near 1 MiB.
    test::FakeHttpServer endless([](const std::string&) {
        // 1,200,000 bytes pass 1 MiB (1,048,576) but fall short of the declared length, so the
        // size limit has to act before the body could be called truncated.
        return "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n" + std::string(1'200'000, 'x');
    });
    const auto big =
        http_request({"127.0.0.1", endless.port(), "/"}, "GET", {}, {}, std::chrono::seconds(5));
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error(), "UPnP: HTTP response too large");

    // A listener that accepts and says nothing costs the time-out, no more.
    std::uint16_t port = 0;
    platform::Socket silent = test::loopback_socket(platform::SocketKind::Stream, port);
    // The kernel completes connections to a listening socket without an accept call, so the
    // request connects and then waits for an answer that never comes.
    ASSERT_TRUE(platform::listen_socket(silent, 4));
    const auto quiet =
        http_request({"127.0.0.1", port, "/"}, "GET", {}, {}, std::chrono::milliseconds(200));
    // Closed only after the request has returned; closing earlier could end the connection and
    // give another error than the time-out.
    silent.close();
    ASSERT_FALSE(quiet.ok());
    EXPECT_EQ(quiet.error(), "no answer from the router (timed out)");
}

}  // namespace
}  // namespace kr::net
