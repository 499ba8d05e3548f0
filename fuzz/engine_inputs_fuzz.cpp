// Arbitrary bytes as the engine's small outside inputs, the first byte
// choosing which: the release feed's record (its tag shown in the menu only
// when newer, at most thirty-two printable characters, and a version that
// reads reads back from its own numbers) or the dedicated server's standard
// input (each line sent without its end, UTF-8, and never more text than
// came).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/console/console_input.h"
#include "engine/update_check.h"
#include "fuzz_require.h"

namespace {

using kr::fuzz::require;

void read_release_record(std::string_view record) {
    if (const auto tag = kr::engine::newer_release_tag(record, kr::engine::kOwnVersion)) {
        require(tag->size() <= kr::engine::kLongestShownTag);
        for (const char c : *tag) {
            require(c >= 0x20 && c < 0x7f);
        }
        require(record.find("\"tag_name\"") != std::string_view::npos);
    }
    // Nothing is newer than the newest version there can be.
    const std::string newest = "18446744073709551615.18446744073709551615.18446744073709551615";
    require(!kr::engine::newer_release_tag(record, newest));
    if (const auto version = kr::engine::parse_version(record)) {
        const std::string again = std::to_string(version->major) + "." +
                                  std::to_string(version->minor) + "." +
                                  std::to_string(version->patch);
        require(kr::engine::parse_version(again) == version);
    }
}

void read_console(std::string_view input) {
    int fds[2];
    require(::pipe(fds) == 0);
    // The largest input fits the pipe's buffer, so one thread writes it all
    // before reading.
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t put = ::write(fds[1], input.data() + written, input.size() - written);
        require(put > 0);
        written += static_cast<std::size_t>(put);
    }
    ::close(fds[1]);
    auto [sender, console] = kr::engine::make_console_channel();
    kr::engine::read_console_lines(fds[0], std::move(sender));
    ::close(fds[0]);
    std::size_t taken = 0;
    std::size_t lines = 0;
    while (const auto line = kr::engine::take_console_line(console)) {
        require(line->find('\n') == std::string::npos);
        // The line stands in the input where the lines before it end.
        require(input.substr(taken, line->size()) == *line);
        taken += line->size();
        if (taken < input.size() && input[taken] == '\r') {
            ++taken;
        }
        ++taken;  // its line end
        ++lines;
    }
    require(lines <= static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 60000) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        read_release_record(rest);
    } else {
        read_console(rest);
    }
    return 0;
}
