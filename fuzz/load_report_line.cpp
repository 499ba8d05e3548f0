// Arbitrary text as a line of a server's log, read by the load client: it
// is a client report or not, never a crash; a report rewritten in the
// server's own form reads back as the same report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "server_watch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto report = kr::load::parse_server_client_line(line);
    if (!report) {
        return 0;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "[net] client 1 127.0.0.1:%u: rtt 0 ms, resends 0, reliable sent %llu #%016llx, "
                  "received %llu #%016llx, snapshot avg 0 B",
                  static_cast<unsigned>(report->port),
                  static_cast<unsigned long long>(report->sent),
                  static_cast<unsigned long long>(report->sent_digest),
                  static_cast<unsigned long long>(report->received),
                  static_cast<unsigned long long>(report->received_digest));
    const auto back = kr::load::parse_server_client_line(text);
    kr::fuzz::require(back.has_value());
    kr::fuzz::require(back->port == report->port && back->sent == report->sent &&
                      back->sent_digest == report->sent_digest &&
                      back->received == report->received &&
                      back->received_digest == report->received_digest);
    return 0;
}
