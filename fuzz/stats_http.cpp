// Feeds arbitrary bytes to the statistics endpoint's request handling, cut
// into receives of sizes the input chooses, with and without credentials
// expected. A request either gets no answer or one whole response whose
// Content-Length is its body's length; the head is never read past its limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "master/stats_http.h"

namespace {

using kr::fuzz::require;

// The bytes after the first, handed out in receives of 1 + (first byte)
// bytes at a time; each receive moves the clock by 100 ms.
struct FuzzStream final : kr::master::ByteStream {
    FuzzStream(const std::vector<std::uint8_t>& bytes, std::size_t piece,
               kr::platform::ManualClock& clock)
        : bytes(bytes), piece(piece), clock(clock) {}

    kr::Status set_timeouts(std::chrono::milliseconds, std::chrono::milliseconds) override {
        return {};
    }
    kr::Result<std::size_t> receive(std::span<std::uint8_t> buffer) override {
        clock.advance_ms(100);
        const std::size_t n = std::min({piece, buffer.size(), bytes.size() - at});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        at += n;
        read += n;
        return n;
    }
    kr::Status write_all(std::span<const std::uint8_t> out) override {
        written.append(out.begin(), out.end());
        return {};
    }

    const std::vector<std::uint8_t>& bytes;
    std::size_t piece;
    kr::platform::ManualClock& clock;
    std::size_t at = 0;
    std::size_t read = 0;
    std::string written;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    kr::master::StatsDocument document;
    document.text = "{\"servers\":[]}";
    for (const std::optional<std::string>& credentials :
         {std::optional<std::string>(), std::optional<std::string>("b3BzOnB3")}) {
        kr::platform::ManualClock clock;
        FuzzStream stream(bytes, std::size_t{data[0]} + 1, clock);
        require(kr::master::stats_http_respond(stream, credentials, document, clock).ok());
        require(stream.read <= kr::master::kMaxHeadBytes + kr::master::kReceiveChunk);
        if (stream.written.empty()) {
            continue;
        }
        require(stream.written.starts_with("HTTP/1.1 "));
        const std::size_t head_end = stream.written.find("\r\n\r\n");
        require(head_end != std::string::npos);
        const std::string length_key = "Content-Length: ";
        const std::size_t at = stream.written.find(length_key);
        require(at != std::string::npos && at < head_end);
        const std::size_t body = stream.written.size() - head_end - 4;
        require(stream.written.compare(at + length_key.size(), std::to_string(body).size(),
                                       std::to_string(body)) == 0);
    }
    return 0;
}
