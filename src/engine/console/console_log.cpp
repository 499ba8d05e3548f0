#include "engine/console/console_log.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file_write.h"
#include "platform/panic.h"

namespace kr::engine {

bool write_output_line(std::FILE* out, std::string_view text) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = std::fputc('\n', out) != EOF && written;
    written = std::fflush(out) == 0 && written;
    if (written) {
        return true;
    }
    const int error = errno;
    // Leave the stream usable for the next attempt, whoever makes it.
    std::clearerr(out);
    // A process started without standard output (a closed descriptor, a GUI
    // process) or whose output pipe lost its reader just loses its echo; a
    // server goes on writing its log file. Any other failure is fatal.
    if (error == EBADF || error == EPIPE) {
        return false;
    }
    platform::panic(std::string("failed writing to standard output: ") +
                    (error != 0 ? std::strerror(error) : "unknown error"));
}

ConsoleLog open_console_log(const std::optional<std::filesystem::path>& user_dir, bool echo) {
    ConsoleLog log;
    log.echo = echo;
    // One block for every slot, never moved: growing by doubling would hold
    // the old and the new block at once, and leave the heap at that mark.
    log.lines.reserve(kConsoleLogMaxLines);
    if (!user_dir) {
        return log;
    }
    const std::filesystem::path path = *user_dir / "logs" / "console.log";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return log;
    }
    // "wb" empties the file of an earlier run and, on Windows, keeps line
    // feeds from turning into CR LF.
    log.file.reset(platform::open_for_writing(path));
    if (log.file) {
        // Unbuffered: a line is in the file as soon as it is logged, so a crash
        // loses nothing that was written before it.
        std::setvbuf(log.file.get(), nullptr, _IONBF, 0);
    }
    return log;
}

std::size_t console_line_memory(std::string_view text) {
    if (text.size() <= std::string().capacity()) {
        return 0;
    }
    // The block holds the text, its terminating zero and the heap's size
    // word, in steps of 16 bytes.
    constexpr std::size_t kStep = 16;
    return (text.size() + 1 + sizeof(std::size_t) + kStep - 1) / kStep * kStep;
}

void console_log(ConsoleLog& log, std::uint8_t level, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');

    if (log.echo && !write_output_line(stdout, text)) {
        log.echo = false;
    }
    if (log.file) {
        // One write for the whole line; a failure only costs this line.
        if (std::fwrite(line.data(), 1, line.size(), log.file.get()) != line.size()) {
            std::clearerr(log.file.get());
        }
    }
    if (log.capture) {
        log.capture->emplace_back(text);
    }
    if (log.lines.size() < kConsoleLogMaxLines) {
        log.lines.push_back(ConsoleLine{level, std::string(text)});
    }
}

std::string console_one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace kr::engine
