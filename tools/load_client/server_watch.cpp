/*
 * Reads the server from outside: its log as it grows, and its process through /proc. LogFollower
 * cuts the log into whole lines, which the caller passes to parse_server_client_line for the
 * reliable-channel counts and to KeptLogLines for the memory they take up in the console.
 * sample_process is independent of the log and gives CPU time and resident memory at one moment.
 * The parsing helpers consume a string_view from the front, so their calls must follow the order
 * of the text.
 */
#include "server_watch.h"

#include <unistd.h>

#include <charconv>
#include <sstream>

#include "engine/console/console_log.h"
#include "platform/file_read.h"

namespace kr::load {

namespace {

// Moves text past the digits it read and leaves it in place on failure. from_chars takes no
// leading space, plus sign or "0x", so the text must begin with a digit of the base; a number too
// large for 64 bits fails as well.
bool read_number(std::string_view& text, std::uint64_t& out, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    if (ec != std::errc{} || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool skip(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

// "S #HEX" of the reliable part.
bool read_count_and_digest(std::string_view& text, std::uint64_t& count, std::uint64_t& digest) {
    return read_number(text, count) && skip(text, " #") && read_number(text, digest, 16);
}

}  // namespace

std::optional<ServerClientReport> parse_server_client_line(std::string_view line) {
    if (!skip(line, "[net] client ")) {
        return std::nullopt;
    }
    // The address has a colon of its own before the port, so its end is found by the longer ": rtt
    // ". From "3 HOST:40112: rtt" the address part is "3 HOST:40112", and the last colon in it
    // gives port 40112.
    const std::size_t colon = line.find(": rtt ");
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view address = line.substr(0, colon);
    const std::size_t port_at = address.rfind(':');
    std::uint64_t port = 0;
    std::string_view port_text =
        port_at == std::string_view::npos ? std::string_view() : address.substr(port_at + 1);
    if (!read_number(port_text, port) || !port_text.empty() || port > 0xFFFF) {
        return std::nullopt;
    }
    const std::size_t reliable = line.find(", reliable sent ");
    if (reliable == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(reliable + std::string_view(", reliable sent ").size());
    ServerClientReport report;
    report.port = static_cast<std::uint16_t>(port);
    if (!read_count_and_digest(rest, report.sent, report.sent_digest) ||
        !skip(rest, ", received ") ||
        !read_count_and_digest(rest, report.received, report.received_digest)) {
        return std::nullopt;
    }
    return report;
}

// Opens the file on the first call that finds it; until then each call gives no lines and tries
// again.
std::vector<std::string> LogFollower::new_lines() {
    std::vector<std::string> lines;
    if (!file_.is_open()) {
        file_.open(path_, std::ios::binary);
        if (!file_.is_open()) {
            return lines;
        }
    }
    char buffer[4096];
    // The last read comes up short and sets the end and fail flags, but gcount still tells what it
    // got. Without the clear() after the loop, later calls would read nothing.
    for (;;) {
        file_.read(buffer, sizeof buffer);
        const std::streamsize got = file_.gcount();
        if (got <= 0) {
            break;
        }
        partial_.append(buffer, static_cast<std::size_t>(got));
    }
    // At the end of what is there now; the next call reads what follows.
    file_.clear();
    std::size_t start = 0;
    for (std::size_t end = partial_.find('\n'); end != std::string::npos;
         end = partial_.find('\n', start)) {
        lines.push_back(partial_.substr(start, end - start));
        start = end + 1;
    }
    // Keeps an unfinished line for the next call: "ab\ncd" gives "ab" now, and once "e\n" follows,
    // "cde".
    partial_.erase(0, start);
    return lines;
}

void KeptLogLines::add(std::string_view line) {
    if (lines >= engine::kConsoleLogMaxLines) {
        return;
    }
    ++lines;
    bytes += sizeof(engine::ConsoleLine) + engine::console_line_memory(line);
}

std::optional<ProcessSample> sample_process(long pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    const auto stat = platform::read_whole_file(base + "/stat");
    const auto statm = platform::read_whole_file(base + "/statm");
    if (!stat.ok() || !statm.ok()) {
        return std::nullopt;
    }
    // The command name may hold spaces; the fields after it are plain.
    const std::string& text = stat.value();
    // The last bracket is the one that ends the name, since the name itself may hold brackets.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    // Field 3 (state) is the first after the name; utime and stime are 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoull(field);
        } else if (index == 15) {
            stime = std::stoull(field);
        }
    }
    std::istringstream pages(statm.value());
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    pages >> size >> resident;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ProcessSample sample;
    // With 100 ticks a second, 250 user and 50 system ticks are 3.0 s.
    sample.cpu_seconds = static_cast<double>(utime + stime) / ticks;
    // statm counts pages: 2560 pages of 4096 bytes are 10240 kB.
    sample.rss_kb = resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
    return sample;
}

}  // namespace kr::load
