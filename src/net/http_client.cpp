/*
 * Runs one HTTP exchange over a fresh TCP connection and offers the text helpers that go with it,
 * for URLs, headers and XML elements. http_request resolves the host, connects, writes the
 * request, then alternates between reading bytes and parsing all it has so far.
 * parse_http_response answers with a finished response, an error text or "incomplete", and the
 * last of these is what keeps the read loop going. The parsers hold no state between calls, so
 * each attempt starts again from the first byte. The XML helpers take no part in the exchange;
 * they work on any text handed to them.
 */
#include "net/http_client.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/ip_text.h"
#include "platform/name_lookup.h"
#include "platform/stream_socket.h"
#include "platform/text_replace.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::net {
namespace {

constexpr std::size_t kReadChunk = 4096;

std::string upnp_message(std::string_view what) {
    return "UPnP: " + std::string(what);
}

std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max) {
    return platform::parse_unsigned_decimal(text, max);
}

// Hexadecimal digits with one optional "+", at most 64 bits.
std::optional<std::uint64_t> read_hex(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // Covers both empty text and a lone "+", which would otherwise leave the loop below unentered
    // and read as 0.
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = ascii_hex_value(c);
        // The shift below drops the top four bits, so they must still be zero here; a 17th
        // significant digit fails this test. "1F" goes 1, then 1 * 16 + 15 = 31.
        if (digit < 0 || value > (UINT64_MAX >> 4)) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

// The view shares the bytes' storage, so it must not outlive them or be kept across a growth of
// the vector behind them.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The local name of a tag name: what follows its last ":".
std::string_view local_name(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Joins the chunks of a body that may still be arriving. Running out of bytes leaves the loop, and
// `ended` then decides between an error and "incomplete". With "5\r\nhello\r\n0\r\n", the first
// size line ends at 1, data starts at 3, the next size line is at 3 + 5 + 2 = 10, and its 0
// finishes the body "hello".
HttpParse chunked_body(std::string_view rest, bool ended) {
    std::string body;
    std::size_t at = 0;
    for (;;) {
        const auto line_end = rest.find("\r\n", at);
        if (line_end == std::string_view::npos) {
            break;
        }
        std::string_view size_line = rest.substr(at, line_end - at);
        // A chunk extension after ";" is cut off; without one, find gives npos and the whole line
        // stays.
        size_line = size_line.substr(0, size_line.find(';'));
        const std::string_view size_text = ron::trim_white_space(size_line);
        const auto size = read_hex(size_text);
        if (!size) {
            return "UPnP: bad chunk size " + std::string(size_text);
        }
        // The zero chunk completes the body without waiting for trailer lines. Status 0 is a
        // placeholder that parse_http_response overwrites. UTF-8 conversion waits until here so
        // that a character split between two chunks is joined first.
        if (*size == 0) {
            return HttpResponse{0, to_valid_utf8(body)};
        }
        const std::size_t data = line_end + 2;
        // Tests for the two closing bytes first, so that the second subtraction can't wrap.
        // Comparing by subtraction also keeps a huge announced size from overflowing a sum such as
        // data + size.
        if (rest.size() - data < 2 || *size > rest.size() - data - 2) {
            break;
        }
        body.append(rest.substr(data, static_cast<std::size_t>(*size)));
        at = data + static_cast<std::size_t>(*size) + 2;  // the two bytes after the data, unread
    }
    if (ended) {
        return upnp_message("truncated chunked body");
    }
    return HttpIncomplete{};
}

}  // namespace

// The result is a view into text, valid only as long as text is; the scheme matches in any ASCII
// case.
std::optional<std::string_view> strip_http_scheme(std::string_view text) {
    constexpr std::string_view kScheme = "http://";
    if (!starts_with_ignore_ascii_case(text, kScheme)) {
        return std::nullopt;
    }
    return text.substr(kScheme.size());
}

Result<HttpUrl> parse_http_url(std::string_view text) {
    const std::string_view trimmed = ron::trim_white_space(text);
    const auto unsupported = [&] { return err("UPnP: unsupported URL " + std::string(trimmed)); };
    const auto rest = strip_http_scheme(trimmed);
    if (!rest) {
        return unsupported();
    }
    const auto slash = rest->find('/');
    std::string_view authority = rest->substr(0, slash);
    HttpUrl url;
    url.path = slash == std::string_view::npos ? "/" : std::string(rest->substr(slash));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        const auto port = read_decimal(authority.substr(colon + 1), 65535);
        if (!port) {
            return unsupported();
        }
        url.port = static_cast<std::uint16_t>(*port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) {
        return unsupported();
    }
    url.host = std::string(authority);
    return url;
}

// The search begins after the first newline, so the status line is never taken for a header. Lines
// may end in "\r\n" or "\n" alone, names match in any ASCII case, and the first match wins.
std::optional<std::string> find_header(std::string_view message, std::string_view name) {
    std::size_t at = message.find('\n');
    while (at != std::string_view::npos && at < message.size()) {
        const std::size_t start = at + 1;
        const std::size_t end = message.find('\n', start);
        std::string_view line = message.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            if (equals_ignore_ascii_case(ron::trim_white_space(line.substr(0, colon)), name)) {
                return std::string(ron::trim_white_space(line.substr(colon + 1)));
            }
        }
        at = end;
    }
    return std::nullopt;
}

// Finds the first element at or after `from` whose local name matches, ignoring any namespace
// prefix. The offsets count from the start of text, not from `from`, so the last one can be passed
// back in to continue the search. For "b" in "<a:b>x</a:b>" the result is 5, 6, 12: content start,
// content end, and the position past the closing tag.
std::optional<ElementSpan> find_element(std::string_view text, std::string_view name,
                                        std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        const auto open = text.find('<', at);
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        const auto close = text.find('>', open);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        at = close + 1;
        // Declarations, comments, closing tags and processing instructions can't open an element.
        if (!tag.empty() && (tag[0] == '!' || tag[0] == '/' || tag[0] == '?')) {
            continue;
        }
        std::size_t name_end = 0;
        while (name_end < tag.size() && !is_ascii_space(tag[name_end]) && tag[name_end] != '/') {
            ++name_end;
        }
        if (!equals_ignore_ascii_case(local_name(tag.substr(0, name_end)), name)) {
            continue;
        }
        const std::size_t content_start = close + 1;
        // A self-closing tag has no closing partner to look for, so it yields an empty span
        // located just past it.
        if (!tag.empty() && tag.back() == '/') {
            return ElementSpan{content_start, content_start, content_start};
        }
        // Closing tags of other names belong to children and are stepped over; the first with the
        // wanted local name ends the content. An element that is never closed counts as not found.
        std::size_t search = content_start;
        for (;;) {
            const auto closing = text.find("</", search);
            if (closing == std::string_view::npos) {
                return std::nullopt;
            }
            const auto closing_end = text.find('>', closing);
            if (closing_end == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string_view closing_name =
                ron::trim_white_space(text.substr(closing + 2, closing_end - closing - 2));
            if (equals_ignore_ascii_case(local_name(closing_name), name)) {
                return ElementSpan{content_start, closing, closing_end + 1};
            }
            search = closing_end + 1;
        }
    }
    return std::nullopt;
}

// An element that is present but empty gives an empty string, while a missing one gives nullopt.
// Trimming comes before unescaping, so it sees only the white space written literally in the
// markup.
std::optional<std::string> element_text(std::string_view text, std::string_view name) {
    const auto element = find_element(text, name);
    if (!element) {
        return std::nullopt;
    }
    return xml_unescape(ron::trim_white_space(
        text.substr(element->content_start, element->content_end - element->content_start)));
}

std::string xml_unescape(std::string_view text) {
    std::string out = replace_all(text, "&lt;", "<");
    out = replace_all(out, "&gt;", ">");
    out = replace_all(out, "&quot;", "\"");
    out = replace_all(out, "&apos;", "'");
    // Last, so that "&amp;lt;" reads as "&lt;" and not as "<".
    out = replace_all(out, "&amp;", "&");
    return out;
}

// The ampersand must go first: replaced later, it would also hit the ones just written, turning
// "<" into "&amp;lt;".
std::string xml_escape(std::string_view text) {
    std::string out = replace_all(text, "&", "&amp;");
    out = replace_all(out, "<", "&lt;");
    out = replace_all(out, ">", "&gt;");
    return out;
}

// A numeric address skips the name lookup. Otherwise the first IPv4 endpoint found is taken, and a
// lookup without one reports the same error as an unknown name.
Result<Ipv4> resolve_ipv4(const std::string& host, std::uint16_t port) {
    if (const auto ip = read_ipv4(host)) {
        return *ip;
    }
    const auto found =
        platform::lookup_name(host, platform::LookupFamily::V4, platform::SocketKind::Stream, port);
    if (!found) {
        if (found.error().kind != platform::SocketFailure::NoSuchName) {
            return err(from_socket_error(found.error()));
        }
        return err("UPnP: cannot resolve " + host);
    }
    for (const platform::SocketEndpoint& endpoint : *found) {
        if (!endpoint.ip.v6) {
            return Ipv4{endpoint.ip.bytes[0], endpoint.ip.bytes[1], endpoint.ip.bytes[2],
                        endpoint.ip.bytes[3]};
        }
    }
    return err("UPnP: cannot resolve " + host);
}

// `ended` says that no more bytes will come. With it set the answer is a response or an error,
// never HttpIncomplete, and http_request relies on this when the peer closes.
HttpParse parse_http_response(std::span<const std::uint8_t> bytes, bool ended) {
    const std::string_view raw = as_text(bytes);
    const auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string_view::npos) {
        if (ended) {
            return upnp_message("HTTP response without headers");
        }
        return HttpIncomplete{};
    }
    const std::string head = to_valid_utf8(raw.substr(0, head_end));
    const std::string_view status_line = std::string_view(head).substr(0, head.find("\r\n"));
    std::optional<std::uint64_t> status;
    if (status_line.size() >= 5 && status_line.substr(0, 5) == "HTTP/") {
        const auto first_space = status_line.find(' ');
        if (first_space != std::string_view::npos) {
            const std::string_view after = status_line.substr(first_space + 1);
            // "HTTP/1.1 200 OK" leaves "200 OK" after the first space and "200" before the next.
            // The 65535 limit lets the status fit its 16-bit field below.
            status = read_decimal(after.substr(0, after.find(' ')), 65535);
        }
    }
    if (!status) {
        return upnp_message("bad HTTP status line");
    }
    // The body is cut from the raw bytes, not from head, because head_end and the announced
    // lengths count bytes before any UTF-8 conversion.
    const std::string_view rest = raw.substr(head_end + 4);
    HttpParse body_result = HttpIncomplete{};
    const auto encoding = find_header(head, "transfer-encoding");
    // Chunked encoding takes precedence over a Content-Length. A length that can't be read is
    // treated as absent, which leaves the end of the connection to mark the end of the body.
    if (encoding && to_ascii_lower(*encoding).find("chunked") != std::string::npos) {
        body_result = chunked_body(rest, ended);
    } else if (const auto length_text = find_header(head, "content-length");
               length_text && read_decimal(*length_text, UINT64_MAX)) {
        const std::uint64_t length = *read_decimal(*length_text, UINT64_MAX);
        if (rest.size() < length) {
            if (ended) {
                return upnp_message("truncated HTTP body");
            }
            return HttpIncomplete{};
        }
        // Bytes beyond the announced length are ignored.
        body_result = HttpResponse{0, to_valid_utf8(rest.substr(0, length))};
    } else if (ended) {
        body_result = HttpResponse{0, to_valid_utf8(rest)};
    }
    // Both body paths leave the status at 0, so it is filled in once here; an error or
    // HttpIncomplete passes through unchanged.
    if (auto* response = std::get_if<HttpResponse>(&body_result)) {
        response->status = static_cast<std::uint16_t>(*status);
    }
    return body_result;
}

namespace {

// A TCP connection to the address within `limit`: a non-blocking connect
// awaited with poll, then the socket made blocking again for the exchange.
Result<MapSocket> connect_tcp(const Ipv4& ip, std::uint16_t port, std::chrono::nanoseconds limit) {
    auto socket = platform::open_socket(platform::SocketFamily::V4, platform::SocketKind::Stream,
                                        platform::Blocking::No);
    if (!socket) {
        return err(from_socket_error(socket.error()));
    }
    // The cast truncates to whole milliseconds, so 1.9 ms becomes 1 ms.
    if (auto connected =
            platform::connect_within(*socket, ipv4_endpoint(ip, port),
                                     std::chrono::duration_cast<std::chrono::milliseconds>(limit));
        !connected) {
        return err(from_socket_error(connected.error()));
    }
    if (auto blocking = platform::set_non_blocking(*socket, false); !blocking) {
        return err(from_socket_error(blocking.error()));
    }
    return std::move(socket).value();
}

Status write_all(const MapSocket& socket, std::string_view bytes) {
    if (auto written = platform::send_all(
            socket, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        !written) {
        return err(from_socket_error(written.error()));
    }
    return {};
}

}  // namespace

Result<HttpResponse> http_request(const HttpUrl& url, std::string_view method,
                                  const HeaderList& headers, std::span<const std::uint8_t> body,
                                  std::chrono::nanoseconds timeout) {
    const auto deadline = PortMapClock::now() + timeout;
    KR_TRY(ip, resolve_ipv4(url.host, url.port));
    KR_TRY(socket, connect_tcp(*ip, url.port, timeout));
    KR_CHECK(set_write_timeout(*socket, timeout));
    std::string request = std::string(method) + " " + url.path + " HTTP/1.1\r\n";
    request += "Host: " + url.host + ":" + std::to_string(url.port) + "\r\n";
    // Asks the server to close after its answer, which is what ends a body sent with neither a
    // length nor chunks.
    request += "Connection: close\r\n";
    request += "User-Agent: Korvel/1.0 UPnP/1.1\r\n";
    for (const auto& [name, value] : headers) {
        request += name + ": " + value + "\r\n";
    }
    // Methods other than GET announce a length even for an empty body, as "Content-Length: 0".
    if (method != "GET") {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n";
    request.append(as_text(body));
    KR_CHECK(write_all(*socket, request));
    std::vector<std::uint8_t> buffer;
    for (;;) {
        // Parsing comes before the size and time checks, so a response that is already complete is
        // returned even if the deadline has just passed. The first round parses an empty buffer
        // and falls through to the read.
        HttpParse parsed = parse_http_response(buffer, false);
        if (auto* response = std::get_if<HttpResponse>(&parsed)) {
            return std::move(*response);
        }
        if (auto* error = std::get_if<std::string>(&parsed)) {
            return err(std::move(*error));
        }
        // Checked before each read, so the buffer can exceed the limit by at most one chunk of
        // 4096 bytes.
        if (buffer.size() > kMaxHttpResponse) {
            return err("UPnP: HTTP response too large");
        }
        // Each read may wait only for what remains until the deadline, so a peer sending a few
        // bytes at a time can't restart the clock. An interrupted read comes back through here and
        // gets a fresh remainder too.
        const auto left = deadline - PortMapClock::now();
        if (left <= std::chrono::nanoseconds::zero()) {
            return err(port_map_timed_out());
        }
        KR_CHECK(set_read_timeout(*socket, left));
        std::uint8_t chunk[kReadChunk];
        const auto got = platform::receive_bytes(*socket, chunk);
        if (!got) {
            if (got.error().kind == platform::SocketFailure::Interrupted) {
                continue;
            }
            return err(from_socket_error(got.error()));
        }
        // Zero bytes means the peer closed its side. The final parse can then hold only a response
        // or an error text, which is why the std::get below needs no third case.
        if (*got == 0) {
            HttpParse last = parse_http_response(buffer, true);
            if (auto* response = std::get_if<HttpResponse>(&last)) {
                return std::move(*response);
            }
            return err(std::get<std::string>(std::move(last)));
        }
        buffer.insert(buffer.end(), chunk, chunk + *got);
    }
}

}  // namespace kr::net
