#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "net/port_map_error.h"
#include "net/port_map_socket.h"
#include "platform/result.h"

// The small HTTP/1.1 client of UPnP port mapping, and the text readers that
// discovery and the SOAP layer share. One request per connection, a hard
// deadline and a size cap on every answer: the router is not trusted to end
// what it sends.
namespace kr::net {

struct HttpUrl {
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
    bool operator==(const HttpUrl&) const = default;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;  // invalid UTF-8 read as U+FFFD
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Where one element lies in a text, as byte offsets.
struct ElementSpan {
    std::size_t content_start = 0;
    std::size_t content_end = 0;
    std::size_t end = 0;  // just past the closing tag
};

inline constexpr std::size_t kMaxHttpResponse = 1'048'576;

// The rest after "http://" in any letter case, or nothing.
std::optional<std::string_view> strip_http_scheme(std::string_view text);
Result<HttpUrl> parse_http_url(std::string_view text);
// The value of a header of an HTTP or SSDP message, its name in any case.
std::optional<std::string> find_header(std::string_view message, std::string_view name);
// The next element with that local name (any namespace prefix, any letter
// case) at or after `from`. Tolerant: needs no well-formed document and
// knows nothing of nesting.
std::optional<ElementSpan> find_element(std::string_view text, std::string_view name,
                                        std::size_t from = 0);
// The trimmed content of the first such element, entities decoded.
std::optional<std::string> element_text(std::string_view text, std::string_view name);
std::string xml_unescape(std::string_view text);
std::string xml_escape(std::string_view text);
// A dotted address as it is, else the system resolver's first IPv4 answer.
Result<Ipv4> resolve_ipv4(const std::string& host, std::uint16_t port);

struct HttpIncomplete {};
using HttpParse = std::variant<HttpIncomplete, HttpResponse, std::string>;
// Reads a response from what arrived so far; once the connection has ended
// it always decides.
HttpParse parse_http_response(std::span<const std::uint8_t> bytes, bool ended);

// One request, "Connection: close". Every read counts against one deadline
// of `timeout` from the call, and more than about 1 MiB is refused.
Result<HttpResponse> http_request(const HttpUrl& url, std::string_view method,
                                  const HeaderList& headers, std::span<const std::uint8_t> body,
                                  std::chrono::nanoseconds timeout);

}  // namespace kr::net
