#pragma once

// What the load client reads of the server beside the network: the "[net]"
// lines of its log, as they are written, and its process's CPU time and
// resident memory from /proc.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::load {

// One server line about one client: what it sent that client on the
// reliable channel and what it received from it, each with its digest.
struct ServerClientReport {
    std::uint16_t port = 0;  // the client's source port
    std::uint64_t sent = 0;
    std::uint64_t sent_digest = 0;
    std::uint64_t received = 0;
    std::uint64_t received_digest = 0;
};

// "[net] client ID ADDRESS: ..., reliable sent S #HEX, received R #HEX";
// none for every other line.
std::optional<ServerClientReport> parse_server_client_line(std::string_view line);

// Follows a growing log file; only whole lines are handed out.
class LogFollower {
public:
    explicit LogFollower(std::filesystem::path path) : path_(std::move(path)) {}
    std::vector<std::string> new_lines();

private:
    std::filesystem::path path_;
    std::ifstream file_;
    std::string partial_;
};

// The server's console keeps its first lines in memory, up to a fixed
// number: they make the server's resident memory rise until then and not
// after. Counted from the lines of its log, that rise is told apart from
// growth without a bound.
struct KeptLogLines {
    std::size_t lines = 0;
    std::uint64_t bytes = 0;
    void add(std::string_view line);
};

struct ProcessSample {
    double cpu_seconds = 0.0;  // user and system time
    std::uint64_t rss_kb = 0;
};

// None when the process is gone.
std::optional<ProcessSample> sample_process(long pid);

}  // namespace kr::load
