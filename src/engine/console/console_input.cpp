/*
 * Console text goes through two stages here: a detached thread cuts standard input into lines and
 * sends them down a channel, and the receiving side takes them without waiting and parses them
 * into a ConsoleCommand. The parser carries nothing out; bad input comes back as Invalid with the
 * answer to print, and a blank line gives no command. Both ways of writing a setting, "set KEY
 * VALUE" and "KEY = VALUE", meet in check_setting_key and parse_console_value, so they obey the
 * same rules. The two stages share only the channel. A quit signal takes a separate path, through
 * a flag that poll_quit_signal reads.
 */
#include "engine/console/console_input.h"

#include <cstdint>
#include <limits>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/decimal_text.h"
#include "platform/input_read.h"
#include "platform/panic.h"
#include "platform/quit.h"
#include "platform/thread.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/unicode.h"

namespace kr::engine {

namespace {

using namespace console;

constexpr std::string_view kSimLagUsage = "usage: simLag LOSS LAG";
constexpr std::string_view kRotationRandomUsage = "usage: rotation random on|off";
constexpr std::string_view kRotationUsage =
    "usage: rotation | rotation set MISSION... | rotation add MISSION | rotation remove MISSION "
    "| rotation random on|off";

// Where the first white-space character of the text starts and how long it
// is; none when the text has none.
std::optional<std::pair<std::size_t, std::size_t>> first_white_space(std::string_view text) {
    // Steps by whole characters, since white space outside ASCII takes several bytes. That is why
    // the length is returned as well: callers skip position plus length to reach the text behind
    // it.
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_utf8(text, pos);
        if (is_white_space(d.cp)) {
            return std::pair{pos, d.len};
        }
        pos += d.len;
    }
    return std::nullopt;
}

std::string_view strip_trailing(std::string_view text, char c) {
    while (!text.empty() && text.back() == c) {
        text.remove_suffix(1);
    }
    return text;
}

// False for empty text, so a lone sign is not taken for a number by console_integer.
bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return true;
}

// A whole number with an optional sign that fits 32 bits; none for everything else, so the caller
// can try another form.
std::optional<std::int32_t> console_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!all_digits(text)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits stops here before the 64-bit value can
        // overflow. The bound is one above the maximum because the sign is applied later:
        // 2147483648 has to pass for "-2147483648" to be accepted, and without the minus the range
        // check below refuses it.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Optional sign, digits with an optional fraction (at least one digit in
// all), an optional exponent with its own digits.
bool is_decimal_float(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // The digits on both sides of the point are counted together: "5." and ".5" pass, "." and "+"
    // do not.
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        // An exponent mark needs at least one digit behind it, so "1e" and "1e+" are refused and
        // stay text.
        if (i == text.size() || !is_ascii_digit(text[i])) {
            return false;
        }
        while (i < text.size() && is_ascii_digit(text[i])) {
            ++i;
        }
    }
    // Anything left over, as in "1.2.3" or "12ms", means the text is not a number.
    return i == text.size();
}

bool is_key_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '*' || c == '.' || c == '_';
}

// The words only supply the key. The value is cut from the raw text after the first white space,
// so its quotes and inner blanks reach parse_console_value untouched, and KEY 12 34 gives the text
// "12 34".
ConsoleCommand parse_set(std::string_view args) {
    const std::vector<std::string> words = split_console_words(args);
    const auto blank = first_white_space(args);
    // No white space means a key without a value.
    if (words.empty() || !blank) {
        return Invalid{"usage: set KEY VALUE"};
    }
    Result<std::string> key = check_setting_key(words[0]);
    if (!key) {
        return Invalid{std::move(key).error()};
    }
    return console::Set{std::move(key).value(),
                        parse_console_value(args.substr(blank->first + blank->second))};
}

ConsoleCommand parse_rotation(std::string_view args) {
    std::vector<std::string> words = split_console_words(args);
    // Without arguments the command carries no change.
    if (words.empty()) {
        return Rotation{};
    }
    if (equals_ignore_ascii_case(words[0], "random")) {
        if (words.size() == 2) {
            const std::string& flag = words[1];
            if (flag == "1" || equals_ignore_ascii_case(flag, "on")) {
                return RotationRandom{true};
            }
            if (flag == "0" || equals_ignore_ascii_case(flag, "off")) {
                return RotationRandom{false};
            }
        }
        return Invalid{std::string(kRotationRandomUsage)};
    }
    const std::string sub = to_ascii_lower(words[0]);
    // Each of these needs at least one mission. The missions have been through the word splitter,
    // so a name with blanks can be typed in quotes; whether a mission exists is not checked here.
    if ((sub == "set" || sub == "add" || sub == "remove") && words.size() >= 2) {
        words.erase(words.begin());
        return Rotation{RotationChange{sub, std::move(words)}};
    }
    return Invalid{std::string(kRotationUsage)};
}

// The call form simLag(LOSS, LAG), trailing semicolons allowed.
ConsoleCommand parse_sim_lag_call(std::string_view line) {
    // Works on the whole line, since white space after the comma would have split the call.
    // "simLag(5, 100);" becomes "5, 100);", then "5, 100", then the pieces "5" and "100".
    std::string_view inside = line.substr(line.find('(') + 1);
    inside = strip_trailing(strip_trailing(inside, ';'), ')');
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t comma = inside.find(',');
        pieces.emplace_back(ron::trim_white_space(inside.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        inside.remove_prefix(comma + 1);
    }
    // Only the number of pieces is checked; they are passed on as text and need not be numbers.
    if (pieces.size() != 2) {
        return Invalid{std::string(kSimLagUsage)};
    }
    return SimLag{std::move(pieces[0]), std::move(pieces[1])};
}

}  // namespace

std::pair<platform::Sender<std::string>, ConsoleInput> make_console_channel() {
    auto [sender, receiver] = platform::channel<std::string>();
    return {std::move(sender), ConsoleInput{std::move(receiver)}};
}

// Never waits. An empty channel and a closed one look the same to the caller: no line.
std::optional<std::string> take_console_line(ConsoleInput& input) {
    Result<std::string, platform::RecvError> line = input.lines.try_recv();
    if (!line) {
        return std::nullopt;
    }
    return std::move(line).value();
}

// Runs until a read returns nothing or a line cannot be sent. The sender is owned here, so it is
// gone once reading ends.
void read_console_lines(int fd, platform::Sender<std::string> sender) {
    std::string pending;
    char buffer[4096];
    // Drops one carriage return, so CR LF input gives the same lines as LF input. False ends the
    // reading, both when the send fails and when the line is not valid UTF-8; the parser decodes
    // lines as UTF-8. The check waits for the whole line because a read may end in the middle of a
    // character.
    const auto send_line = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!is_valid_utf8(line)) {
            return false;
        }
        return sender.send(std::move(line));
    };
    for (;;) {
        const std::size_t got = platform::read_input(fd, buffer);
        if (got == 0) {
            break;
        }
        pending.append(buffer, got);
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            if (!send_line(pending.substr(start, end - start))) {
                return;
            }
        }
        // Keeps the unfinished line for the next read: after "status\nsa" the "sa" stays and is
        // completed by what follows.
        pending.erase(0, start);
    }
    // The last line counts even when the input ends without a line feed.
    if (!pending.empty()) {
        (void)send_line(std::move(pending));
    }
}

ConsoleInput spawn_console_thread() {
    // The answers go to a standard output that may be a pipe whose reader
    // has gone; the server carries on without them instead of being killed.
    platform::ignore_broken_pipe_signal();
    auto [sender, input] = make_console_channel();
    // The lambda is mutable because it moves its captured sender on into the reader.
    Result<platform::Thread> thread =
        platform::Thread::start("console", 0, [sender = std::move(sender)]() mutable -> kr::Status {
            read_console_lines(0, std::move(sender));
            return {};
        });
    if (!thread) {
        platform::panic("console thread: " + thread.error());
    }
    // The thread may be blocked in a read of standard input for as long as the process runs, so
    // nothing joins it.
    thread.value().detach();
    // The move is needed: input is a structured binding, which a return does not move by itself.
    return std::move(input);
}

// Tries the setting form first, then the first word as a command, compared in lower case. The
// arguments keep their case.
std::optional<ConsoleCommand> parse_console_line(std::string_view line) {
    const std::string_view trimmed = ron::trim_white_space(line);
    if (trimmed.empty()) {
        return std::nullopt;
    }

    // key = value, trailing semicolons dropped.
    const std::string_view bare = strip_trailing(trimmed, ';');
    if (const std::size_t equals = bare.find('='); equals != std::string_view::npos) {
        const std::string_view key = ron::trim_white_space(bare.substr(0, equals));
        // A key has a dot and no white space, which leaves ordinary commands with an equals sign
        // alone: in "say x.y=1" the left side is "say x.y", so the line is still a say. Only the
        // first equals sign divides, so a value may hold more.
        if (key.find('.') != std::string_view::npos && !first_white_space(key)) {
            Result<std::string> checked = check_setting_key(key);
            if (!checked) {
                return Invalid{std::move(checked).error()};
            }
            return console::Set{std::move(checked).value(),
                                parse_console_value(bare.substr(equals + 1))};
        }
    }

    std::string_view word_text = trimmed;
    std::string_view args;
    if (const auto blank = first_white_space(trimmed)) {
        word_text = trimmed.substr(0, blank->first);
        args = ron::trim_white_space(trimmed.substr(blank->first + blank->second));
    }
    const std::string word = to_ascii_lower(word_text);

    // Tested on the first word, which for "simLag(5, 100)" is "simlag(5,"; the call parser
    // therefore gets the whole line instead of args.
    if (word.size() >= 7 && word.starts_with("simlag(")) {
        return parse_sim_lag_call(trimmed);
    }
    if (word == "?" || word == "help") {
        return Help{};
    }
    if (word == "status" || word == "players") {
        return console::Status{};
    }
    // With arguments, quit and next match nothing below and end as unknown commands, so "quit now"
    // does not stop the server.
    if ((word == "quit" || word == "exit") && args.empty()) {
        return Quit{};
    }
    if (word == "next" && args.empty()) {
        return Next{};
    }
    if (word == "say") {
        return args.empty() ? ConsoleCommand(Invalid{"usage: say TEXT"})
                            : ConsoleCommand(Say{std::string(args)});
    }
    if (word == "kick") {
        return args.empty() ? ConsoleCommand(Invalid{"usage: kick PLAYER"})
                            : ConsoleCommand(Kick{std::string(args)});
    }
    if (word == "ban") {
        return args.empty() ? ConsoleCommand(Invalid{"usage: ban PLAYER"})
                            : ConsoleCommand(Ban{std::string(args)});
    }
    if (word == "map") {
        return args.empty() ? Map{} : Map{std::string(args)};
    }
    if (word == "echo") {
        return Echo{std::string(args)};
    }
    if (word == "set") {
        return parse_set(args);
    }
    if (word == "get") {
        if (args.empty()) {
            return Invalid{"usage: get KEY"};
        }
        // The whole argument text is checked as one key, so a second word is refused: a blank is
        // not a key character.
        Result<std::string> key = check_setting_key(args);
        if (!key) {
            return Invalid{std::move(key).error()};
        }
        return Get{std::move(key).value()};
    }
    if (word == "simlag") {
        std::vector<std::string> words = split_console_words(args);
        if (words.size() != 2) {
            return Invalid{std::string(kSimLagUsage)};
        }
        return SimLag{std::move(words[0]), std::move(words[1])};
    }
    if (word == "rotation") {
        return parse_rotation(args);
    }
    return Invalid{"unknown command " + word + " (help lists them)"};
}

// Splits at white space outside double quotes. Quotes are removed and may open in mid-word: a"b
// c"d is the single word "ab cd". A quote left open runs to the end of the text.
std::vector<std::string> split_console_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_quotes = false;
    bool started = false;
    const auto end_word = [&] {
        // An empty pair of quotes still makes a word, an empty one; started tells it apart from a
        // run of blanks.
        if (!word.empty() || started) {
            words.push_back(std::move(word));
        }
        word.clear();
        in_quotes = false;
        started = false;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_utf8(text, pos);
        const std::string_view bytes = text.substr(pos, d.len);
        pos += d.len;
        if (!in_quotes && is_white_space(d.cp)) {
            end_word();
        } else if (d.cp == '"') {
            in_quotes = !in_quotes;
            // pos already stands behind the current character here, so the next branch looks at
            // the byte after the backslash. A backslash counts as an escape only inside quotes and
            // before a quote; elsewhere it is kept.
            started = true;
        } else if (in_quotes && d.cp == '\\' && pos < text.size() && text[pos] == '"') {
            word.push_back('"');
            ++pos;
        } else {
            word.append(bytes);
        }
    }
    end_word();
    return words;
}

// Checks the section and the characters, not whether the field exists. The key is returned as
// typed apart from outer white space, with its case and its star.
Result<std::string> check_setting_key(std::string_view text) {
    const std::string_view key = ron::trim_white_space(text);
    std::string_view starless = key;
    if (starless.ends_with('*')) {
        starless.remove_suffix(1);
    }
    // Without a dot the whole text is the section, so "server" and "server.*" both pass for a
    // known section server, while "serv*" does not.
    const std::string_view section = starless.substr(0, starless.find('.'));
    bool known = false;
    for (std::string_view name : kSettingSections) {
        known = known || equals_ignore_ascii_case(section, name);
    }
    bool clean = true;
    for (char c : key) {
        clean = clean && is_key_char(c);
    }
    if (known && clean) {
        return std::string(key);
    }
    std::string message(key);
    message += " is not a setting (settings are section.field, sections: ";
    for (std::size_t i = 0; i < std::size(kSettingSections); ++i) {
        message += i == 0 ? "" : ", ";
        message += kSettingSections[i];
    }
    message += "; `get video.*` lists a section)";
    return err(std::move(message));
}

shell::SettingValue parse_console_value(std::string_view text) {
    const std::string_view value = ron::trim_white_space(text);
    // Quotes force text: "12" in quotes stays text where a bare 12 is an integer. The length check
    // keeps a single quote character from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return shell::TextForm{shell::unescape_script_text(value.substr(1, value.size() - 2))};
    }
    // Integers go first because the float test accepts them too. What is too large for 32 bits,
    // such as 3000000000, falls through and becomes a float.
    if (const auto integer = console_integer(value)) {
        return shell::IntForm{*integer};
    }
    if (is_decimal_float(value)) {
        return shell::FloatForm{static_cast<float>(platform::parse_number_lenient(value))};
    }
    return shell::TextForm{std::string(value)};
}

void poll_quit_signal(ConsoleLog& log, bool& quit_requested) {
    // The request is logged once: after that quit_requested is set, and later polls do nothing
    // even though the flag stays up.
    if (platform::quit_flag() && !quit_requested) {
        console_log(log, LogLevel::normal, "Signal: quit");
        quit_requested = true;
    }
}

}  // namespace kr::engine
