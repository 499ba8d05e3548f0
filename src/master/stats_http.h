#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "master/tcp_socket.h"
#include "platform/clock.h"

// The statistics endpoint's HTTP side: one GET request per connection,
// answered from the document the master's loop last built. Nothing here
// touches the registry.
namespace kr::master {

// The whole body of a successful request, replaced by the master's loop at
// most once a second and copied by every request.
struct StatsDocument {
    std::mutex mutex;
    std::string text;
};

// The limits on one request's head: the time from the first receive, the
// bytes it may take and the time-outs of each socket read and write.
inline constexpr std::chrono::milliseconds kHeadTimeLimit{3000};
inline constexpr std::size_t kMaxHeadBytes = 8192;
inline constexpr std::size_t kReceiveChunk = 2048;
inline constexpr std::chrono::milliseconds kReadTimeout{2000};
inline constexpr std::chrono::milliseconds kWriteTimeout{5000};

struct StatsRequest {
    std::string method;
    std::string path;
    // Every line after the request line, as it came.
    std::vector<std::string> lines;
};

// The request head, from the first byte to CR LF CR LF (and whatever came
// after it in the same receives); none when it did not end within the time
// and size limits, or the stream failed or ended first.
std::optional<std::vector<std::uint8_t>> read_request_head(ByteStream& stream,
                                                           const platform::Clock& clock);

// The request line split into method and path, invalid UTF-8 read as U+FFFD.
StatsRequest parse_stats_request(std::span<const std::uint8_t> head);

// Whether one Authorization header of the request carries the Basic
// credentials `expected` (the base64 of "user:password"). The credentials
// are compared in time that does not depend on where they differ.
bool request_authorised(const StatsRequest& request, std::string_view expected);

// The whole response, head and body. `document` is asked for only when the
// request gets it.
std::string stats_response(const StatsRequest& request,
                           const std::optional<std::string>& expected_credentials,
                           StatsDocument& document);

// Answers one request on `stream`: time-outs set, the head read, the
// response written. A head that does not arrive whole gets no answer.
Status stats_http_respond(ByteStream& stream,
                          const std::optional<std::string>& expected_credentials,
                          StatsDocument& document, const platform::Clock& clock);

// RFC 4648 base64, standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);
// Equal texts, compared over every byte of `expected` whatever `given` is.
bool constant_time_equal(std::string_view given, std::string_view expected);

}  // namespace kr::master
