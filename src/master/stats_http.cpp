/*
 * Reads one HTTP request head from a stream, picks a response and writes it. stats_http_respond
 * drives the path: read_request_head collects bytes up to the blank line, parse_stats_request
 * splits them into method, path and lines, and stats_response checks these and builds the full
 * text. The document's text is the one piece of shared state, and it is copied under its mutex.
 * base64_encode produces the form in which credentials are compared.
 */
#include "master/stats_http.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "platform/version.h"
#include "ron/reader.h"

namespace kr::master {

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Searches the whole buffer and not just the newest chunk, because the four bytes may be split
// between two receives.
bool has_head_end(const std::vector<std::uint8_t>& buffer) {
    return std::search(buffer.begin(), buffer.end(), kHeadEnd.begin(), kHeadEnd.end()) !=
           buffer.end();
}

// Returns at least one element, even for empty text, which parse_stats_request relies on. A text
// that ends in CR LF yields a last empty line: "a\r\n" gives "a" and "".
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// Header name and scheme match in any case and the spaces around the value are dropped, so
// "authorization:  basic abc=" compares "abc=". The credentials themselves must match exactly and
// are compared still encoded.
bool header_authorises(std::string_view line, std::string_view expected) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    if (!equals_ignore_ascii_case(ron::trim_white_space(line.substr(0, colon)), "Authorization")) {
        return false;
    }
    const std::string_view value = ron::trim_white_space(line.substr(colon + 1));
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos ||
        !equals_ignore_ascii_case(value.substr(0, space), "Basic")) {
        return false;
    }
    return constant_time_equal(ron::trim_white_space(value.substr(space + 1)), expected);
}

// extra_header must be empty or end in CR LF, since the CR LF added after it is what ends the
// head.
std::string response(std::string_view status, std::string_view extra_header,
                     std::string_view body) {
    std::string out = "HTTP/1.1 ";
    out += status;
    out += "\r\nContent-Type: application/json\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    out += extra_header;
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_request_head(ByteStream& stream,
                                                           const platform::Clock& clock) {
    const std::int64_t start_us = clock.now_us();
    const std::int64_t limit_us =
        std::chrono::duration_cast<std::chrono::microseconds>(kHeadTimeLimit).count();
    std::vector<std::uint8_t> buffer;
    std::array<std::uint8_t, kReceiveChunk> chunk{};
    while (true) {
        // Bounds the whole head, where the socket's read time-out bounds a single receive: a
        // client sending one byte at a time would otherwise restart the wait with each byte. The
        // check runs between receives, so the last one can end past the limit.
        if (clock.now_us() - start_us > limit_us) {
            return std::nullopt;
        }
        auto got = stream.receive(chunk);
        // Zero bytes means that the peer closed its side before the head was complete.
        if (!got || *got == 0) {
            return std::nullopt;
        }
        buffer.insert(buffer.end(), chunk.begin(),
                      chunk.begin() + static_cast<std::ptrdiff_t>(std::min(*got, chunk.size())));
        // Tested before the size, so a head that ends in the chunk crossing the limit is still
        // accepted. With 8000 bytes held, a further 1000 pass if they contain the end and are
        // refused if not. The buffer stays within 8192 + 2048 bytes.
        if (has_head_end(buffer)) {
            return buffer;
        }
        if (buffer.size() > kMaxHeadBytes) {
            return std::nullopt;
        }
    }
}

StatsRequest parse_stats_request(std::span<const std::uint8_t> head) {
    StatsRequest request;
    std::vector<std::string> lines = split_lines(to_valid_utf8(head));
    const std::string& first = lines.front();
    const std::size_t space = first.find(' ');
    if (space != std::string::npos) {
        request.method = first.substr(0, space);
        // For "GET /stats HTTP/1.1" the spaces are at 3 and 10, so the path is the 10 - 3 - 1 = 6
        // characters from 4. Without a second space the path runs to the end of the line.
        const std::size_t second = first.find(' ', space + 1);
        request.path = first.substr(
            space + 1, second == std::string::npos ? std::string::npos : second - space - 1);
    } else {
        request.method = first;
    }
    request.lines.assign(std::make_move_iterator(lines.begin() + 1),
                         std::make_move_iterator(lines.end()));
    return request;
}

bool request_authorised(const StatsRequest& request, std::string_view expected) {
    return std::any_of(request.lines.begin(), request.lines.end(),
                       [&](const std::string& line) { return header_authorises(line, expected); });
}

std::string stats_response(const StatsRequest& request,
                           const std::optional<std::string>& expected_credentials,
                           StatsDocument& document) {
    // The order of the checks decides the answer: a wrong method gets 405 whatever the
    // credentials, and a request without valid credentials gets 401 for any path, known or not.
    // The method is compared with case, so "get" is refused too.
    if (request.method != "GET") {
        return response("405 Method Not Allowed", "Allow: GET\r\n",
                        "{\"error\":\"method not allowed\"}");
    }
    if (expected_credentials && !request_authorised(request, *expected_credentials)) {
        return response("401 Unauthorized",
                        "WWW-Authenticate: Basic realm=\"" + std::string(platform::kProductName) +
                            " master\"\r\n",
                        "{\"error\":\"unauthorized\"}");
    }
    // Drops the query, so "/stats?x=1" is served like "/stats". With no '?' find returns npos and
    // substr keeps the whole path.
    const std::string_view path = std::string_view(request.path).substr(0, request.path.find('?'));
    if (path != "/stats") {
        return response("404 Not Found", "", "{\"error\":\"not found\"}");
    }
    std::string body;
    {
        // Held just for the copy, so that a slow client being written to does not block whoever
        // replaces the text.
        const std::lock_guard lock(document.mutex);
        body = document.text;
    }
    return response("200 OK", "", body);
}

Status stats_http_respond(ByteStream& stream,
                          const std::optional<std::string>& expected_credentials,
                          StatsDocument& document, const platform::Clock& clock) {
    // Set before the first receive, so that a silent client cannot hold the worker, and with it a
    // service slot, indefinitely.
    KR_CHECK(stream.set_timeouts(kReadTimeout, kWriteTimeout));
    const auto head = read_request_head(stream, clock);
    if (!head) {
        return {};
    }
    const std::string text =
        stats_response(parse_stats_request(*head), expected_credentials, document);
    return stream.write_all(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string base64_encode(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The cast to uint8_t comes first because char may be signed, and a byte from 0x80 up
        // would then spread ones over the other bits of n.
        const std::uint32_t n = (std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16) |
                                (std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8) |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes are left, padded with zero bits: "Ma" gives n = 0x4D6100 and "TWE=", while
    // "M" gives "TQ==".
    if (rest > 0) {
        std::uint32_t n = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16;
        if (rest == 2) {
            n |= std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8;
        }
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool constant_time_equal(std::string_view given, std::string_view expected) {
    // Every byte of the expected text is looked at, so the time tells nothing
    // of how much of a guess was right; only the length of the expected text
    // shows.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A short guess is padded with NUL to keep the loop's length fixed. The padding cannot
        // produce a match, since unequal lengths have already set a bit in difference and the OR
        // below does not clear it.
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return difference == 0;
}

}  // namespace kr::master
