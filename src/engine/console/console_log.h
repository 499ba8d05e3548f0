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

#include "engine/console/console_echo.h"
#include "shell/log_level.h"

namespace kr::engine {

// How many lines the log keeps in memory; later lines are still written out.
// Their slots are taken at once when the log opens; their texts grow the
// process until this many are kept, and then no more.
inline constexpr std::size_t kConsoleLogMaxLines = 20000;

using shell::LogLevel;

struct ConsoleLine {
    LogLevel level = LogLevel::normal;
    std::string text;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The one log of the whole engine. Owned by the host and used only on the
// engine thread, so nothing guards it; only its output's queue is shared
// with that output's writer.
struct ConsoleLog {
    ConsoleLog() = default;
    ConsoleLog(ConsoleLog&&) = default;
    ConsoleLog& operator=(ConsoleLog&&) = default;
    // Lets the output write what waits (see EchoOutput) and notes in the
    // file what the echo lost since it last said so.
    ~ConsoleLog();

    // logs/console.log, open for writing; null when there is no user data
    // directory or the folder or the file could not be created.
    std::unique_ptr<std::FILE, FileCloser> file;
    // Oldest first, at most kConsoleLogMaxLines.
    std::vector<ConsoleLine> lines;
    // Set and switched by the script layer's logging commands; the log itself
    // never reads it.
    std::uint32_t log_mode = 0;
    // Whether each line also goes to standard output. Turned off for good
    // when standard output fails.
    bool echo = true;
    // Standard output's queue and writer, for the echo and the console's
    // answers alike; made when the first line goes there.
    std::unique_ptr<EchoOutput> output;
    // While set, every logged text is also appended here, kept or not: the
    // console shows what a command logged this way when echo is off, which
    // still works once the log keeps no more lines.
    std::vector<std::string>* capture = nullptr;
};

// Writes the text and a line feed to `out` and flushes: false when the
// stream did not take them.
bool write_output_line(std::FILE* out, std::string_view text);

// Opens a new log. With a user data directory, creates its logs folder and
// starts an empty logs/console.log in it; any failure only leaves the log
// without a file, and nothing is reported.
ConsoleLog open_console_log(const std::optional<std::filesystem::path>& user_dir, bool echo);

// The heap memory that keeping a line of this text takes beside its slot:
// the text's own block, unless the text fits inside the slot's string. A
// watcher of the process's memory counts the kept lines apart with it.
std::size_t console_line_memory(std::string_view text);

// Writes `text` and one line feed to standard output (when echo is on) and to
// the file, then keeps the line while fewer than kConsoleLogMaxLines are kept.
// A failed file write is ignored. Standard output is reached through the
// output's queue and never waits (console_output_line); its failure turns the
// echo off for good.
void console_log(ConsoleLog& log, LogLevel level, std::string_view text);

// Writes `text` and one line feed to standard output alone, for the operator
// (a console answer, the server's address): added to the output's queue,
// never waited for. Before it go, once, the notes of what the output lost,
// which the log also keeps: the lines dropped while nobody read the output,
// once it reads again (not_echoed_text), or why it stopped
// (echo_stopped_text; an output that is not there at all or lost its reader
// stops without a word).
void console_output_line(ConsoleLog& log, std::string_view text);

// `text` with each carriage return and line feed written as a backslash and
// "r" or "n": outside text (an address from the command line) quoted in a
// line keeps the line one line and still shows what was given.
std::string console_one_line(std::string_view text);

}  // namespace kr::engine
