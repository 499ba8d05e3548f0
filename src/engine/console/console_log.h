#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::engine {

// How many lines the log keeps in memory; later lines are still written out.
// Their slots are taken at once when the log opens; their texts grow the
// process until this many are kept, and then no more.
inline constexpr std::size_t kConsoleLogMaxLines = 20000;

// Levels callers pass: 0 a normal line, 1 a warning, 2 an error.
struct ConsoleLine {
    std::uint8_t level = 0;
    std::string text;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The one log of the whole engine. Owned by the host and used only on the
// engine thread, so nothing guards it.
struct ConsoleLog {
    // logs/console.log, open for writing; null when there is no user data
    // directory or the folder or the file could not be created.
    std::unique_ptr<std::FILE, FileCloser> file;
    // Oldest first, at most kConsoleLogMaxLines.
    std::vector<ConsoleLine> lines;
    // Set and switched by the script layer's logging commands; the log itself
    // never reads it.
    std::uint32_t log_mode = 0;
    // Whether each line also goes to standard output.
    bool echo = true;
    // While set, every logged text is also appended here, kept or not: the
    // console shows what a command logged this way when echo is off, which
    // still works once the log keeps no more lines.
    std::vector<std::string>* capture = nullptr;
};

// Opens a new log. With a user data directory, creates its logs folder and
// starts an empty logs/console.log in it; any failure only leaves the log
// without a file, and nothing is reported.
// Writes the text and a line feed and flushes: false when the output has
// gone (a closed descriptor, a pipe without reader); any other failure stops
// the engine thread with a fatal error naming standard output.
bool write_output_line(std::FILE* out, std::string_view text);

ConsoleLog open_console_log(const std::optional<std::filesystem::path>& user_dir, bool echo);

// The heap memory that keeping a line of this text takes beside its slot:
// the text's own block, unless the text fits inside the slot's string. A
// watcher of the process's memory counts the kept lines apart with it.
std::size_t console_line_memory(std::string_view text);

// Writes `text` and one line feed to standard output (when echo is on) and to
// the file, then keeps the line while fewer than kConsoleLogMaxLines are kept.
// A failed file write is ignored; a failed write to standard output panics,
// unless standard output has gone (a closed descriptor, a pipe without
// reader), which turns the echo off for good.
void console_log(ConsoleLog& log, std::uint8_t level, std::string_view text);

// `text` with each carriage return and line feed written as a backslash and
// "r" or "n": outside text (an address from the command line) quoted in a
// line keeps the line one line and still shows what was given.
std::string console_one_line(std::string_view text);

}  // namespace kr::engine
