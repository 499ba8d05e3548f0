#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/channel.h"
#include "platform/result.h"
#include "shell/vars.h"

// The dedicated server's console: a thread that reads standard input and
// hands each line over a channel to the engine thread, and the parser that
// turns one line into one command. The engine thread runs the commands
// (console_commands.h).
namespace kr::engine {

struct ConsoleLog;
struct HostContext;

// The engine thread's end of the console: the receiving end of an unbounded
// channel of lines. The console thread holds the sending end.
struct ConsoleInput {
    platform::Receiver<std::string> lines;
};

// A connected pair of ends, for the console thread and for tests that stand
// in for it.
std::pair<platform::Sender<std::string>, ConsoleInput> make_console_channel();

// The next waiting line, without waiting; none when nothing is queued or the
// console thread has ended and everything it sent was taken.
std::optional<std::string> take_console_line(ConsoleInput& input);

// The console thread's body: reads the file descriptor line by line (the LF
// or CR LF removed; a last line without a line end counts too) and sends each
// line. Stops at the end of input, on a read error, at a line that is not
// UTF-8 or when the engine's end is gone; nothing is reported.
void read_console_lines(int fd, platform::Sender<std::string> sender);

// Starts the thread "console" on standard input and returns the engine's end.
// The thread is detached at once: nobody joins it, and at exit it is
// abandoned while it waits in a read. Standard input is read through its
// descriptor, never through the C stream, so no stream lock is held that
// the exit's flush could wait for. A thread that cannot start panics with
// "console thread: " and the reason.
ConsoleInput spawn_console_thread();

// One parsed console line. The variants live in their own namespace since
// some of their names (Status) are taken in the project's.
namespace console {

struct Help {
    bool operator==(const Help&) const = default;
};
struct Status {
    bool operator==(const Status&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};
struct Say {
    std::string text;
    bool operator==(const Say&) const = default;
};
struct Kick {
    std::string player;
    bool operator==(const Kick&) const = default;
};
struct Ban {
    std::string player;
    bool operator==(const Ban&) const = default;
};
struct Map {
    std::optional<std::string> mission;
    bool operator==(const Map&) const = default;
};
// "set", "add" or "remove" and the mission words, in order.
struct RotationChange {
    std::string subcommand;
    std::vector<std::string> missions;
    bool operator==(const RotationChange&) const = default;
};
struct Rotation {
    // None lists the rotation.
    std::optional<RotationChange> change;
    bool operator==(const Rotation&) const = default;
};
struct RotationRandom {
    bool on = false;
    bool operator==(const RotationRandom&) const = default;
};
struct Next {
    bool operator==(const Next&) const = default;
};
struct Set {
    std::string key;
    shell::SettingValue value;
    bool operator==(const Set&) const = default;
};
struct Get {
    std::string key;
    bool operator==(const Get&) const = default;
};
struct SimLag {
    std::string loss;
    std::string lag;
    bool operator==(const SimLag&) const = default;
};
struct Echo {
    std::string text;
    bool operator==(const Echo&) const = default;
};
struct Invalid {
    std::string message;
    bool operator==(const Invalid&) const = default;
};

}  // namespace console

using ConsoleCommand = std::variant<console::Help, console::Status, console::Quit, console::Say,
                                    console::Kick, console::Ban, console::Map, console::Rotation,
                                    console::RotationRandom, console::Next, console::Set,
                                    console::Get, console::SimLag, console::Echo, console::Invalid>;

// The sections a setting key may begin with, in the order the refusal lists
// them.
inline constexpr std::string_view kSettingSections[] = {
    "player",   "video",  "graphics", "audio",     "input", "host", "net",  "server",
    "opengl",   "shapes", "terrain",  "lighting",  "shell", "unix", "tank", "particle",
    "interior", "hud",    "client",   "game_data", "mods",  "misc"};

// The command of one line; none for a line that is blank once trimmed.
std::optional<ConsoleCommand> parse_console_line(std::string_view line);

// The words of a text: split at white space outside double quotes; quotes
// are dropped, a quoted empty text is a word, and inside quotes \" stands
// for a quote while any other backslash is kept.
std::vector<std::string> split_console_words(std::string_view text);

// The trimmed key, as typed, when its section is known and it holds only
// ASCII letters, digits, '*', '.' and '_'; else the refusal naming the
// sections.
Result<std::string> check_setting_key(std::string_view text);

// A typed value: a quoted text (the earlier game's escapes resolved), a
// 32-bit integer, a float, or else the trimmed text.
shell::SettingValue parse_console_value(std::string_view text);

// Turns the process-wide quit flag (Ctrl-C) into the host's quit, logging
// "Signal: quit" once.
void poll_quit_signal(ConsoleLog& log, bool& quit_requested);

}  // namespace kr::engine
