#include "engine/console/console_log.h"

#include <system_error>

#include "platform/file_write.h"

namespace kr::engine {

bool write_output_line(std::FILE* out, std::string_view text) {
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = std::fputc('\n', out) != EOF && written;
    written = std::fflush(out) == 0 && written;
    // Leave the stream usable for the next attempt, whoever makes it.
    std::clearerr(out);
    return written;
}

namespace {

// Into the file, the capture and the kept lines: everything but the echo.
void record_line(ConsoleLog& log, LogLevel level, std::string_view text) {
    if (log.file) {
        std::string line;
        line.reserve(text.size() + 1);
        line.append(text);
        line.push_back('\n');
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

}  // namespace

ConsoleLog::~ConsoleLog() {
    if (!output) {
        return;
    }
    // The writer's last chance: what waits is written while the output
    // reads, and the count of what it lost is said where it can be.
    const bool written = output->wait_written(kEchoStallLimit);
    if (const std::uint64_t dropped = output->queue().take_drops(); dropped > 0) {
        const std::string note = not_echoed_text(dropped);
        if (written) {
            (void)output->push(note);
        }
        record_line(*this, LogLevel::warning, note);
    }
    if (const auto failure = output->queue().failure();
        failure && !failure->gone && !output->failure_noted) {
        record_line(*this, LogLevel::warning, echo_stopped_text(failure->reason));
    }
    output.reset();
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

void console_output_line(ConsoleLog& log, std::string_view text) {
    if (!log.output) {
        log.output = std::make_unique<EchoOutput>(standard_output_sink());
    }
    EchoOutput& output = *log.output;
    if (output.failure_noted) {
        return;
    }
    if (const auto failure = output.queue().failure()) {
        output.failure_noted = true;
        log.echo = false;
        if (!failure->gone) {
            record_line(log, LogLevel::warning, echo_stopped_text(failure->reason));
        }
        return;
    }
    if (const std::uint64_t dropped = output.queue().take_drops_when_written(); dropped > 0) {
        const std::string note = not_echoed_text(dropped);
        record_line(log, LogLevel::warning, note);
        (void)output.push(note);
    }
    (void)output.push(text);
}

void console_log(ConsoleLog& log, LogLevel level, std::string_view text) {
    if (log.echo) {
        console_output_line(log, text);
    }
    record_line(log, level, text);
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
