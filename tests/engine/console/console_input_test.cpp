/*
 * Checks the console's input from raw bytes to engine action. The parser tests compare a line's
 * command, its words, its typed value or its setting key with tables of expected results, refusal
 * texts included. The thread tests feed bytes through a pipe to the line reader, which sends whole
 * lines into a channel that the engine's end takes from. Where process exit or real standard input
 * matters, the body runs in a forked child and reports through its exit code. The last test polls
 * the process-wide quit flag into a host.
 */
#include "engine/console/console_input.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "platform/quit.h"

namespace kr::engine {
namespace {

using namespace console;
using shell::FloatForm;
using shell::IntForm;
using shell::TextForm;

// Starts with a blank because the refused key is put straight in front of it. The section names
// and their order are part of the text compared.
const std::string kSectionsTail =
    " is not a setting (settings are section.field, sections: player, video, graphics, audio, "
    "input, host, net, server, opengl, shapes, terrain, lighting, shell, unix, tank, particle, "
    "interior, hud, client, game_data, mods, misc; `get video.*` lists a section)";
// Expected for a missing mission or an unknown subcommand; a bad `rotation random` has its own
// shorter usage.
const std::string kRotationUsage =
    "usage: rotation | rotation set MISSION... | rotation add MISSION | rotation remove MISSION "
    "| rotation random on|off";

TEST(ConsoleParser, LinesGiveTheirCommands) {
    struct Case {
        const char* line;
        ConsoleCommand command;
    };
    // Command words match in any case while arguments keep theirs: "KICK Bob" gives Kick{"Bob"},
    // and "rotation Set a b" gives "set" with a and b. Extra words are dropped after help and
    // status, but make next an unknown command. simLag takes its two arguments as words or in
    // parentheses, and keeps them as text.
    const Case cases[] = {
        {"  HELP  ", Help{}},
        {"? anything", Help{}},
        {"players", console::Status{}},
        {"Status now", console::Status{}},
        {"exit", Quit{}},
        {"quit now", Invalid{"unknown command quit (help lists them)"}},
        // The semicolon belongs to the word.
        {"quit;", Invalid{"unknown command quit; (help lists them)"}},
        {"next", Next{}},
        {"next map", Invalid{"unknown command next (help lists them)"}},
        {"frob x", Invalid{"unknown command frob (help lists them)"}},
        {"say", Invalid{"usage: say TEXT"}},
        {"say  hello   there ", Say{"hello   there"}},
        // A key with white space is no assignment.
        {"say x.y = 1", Say{"x.y = 1"}},
        {"KICK Bob", Kick{"Bob"}},
        {"kick", Invalid{"usage: kick PLAYER"}},
        {"Ban 3", Ban{"3"}},
        {"ban", Invalid{"usage: ban PLAYER"}},
        {"map", Map{}},
        {"map kr1_5", Map{"kr1_5"}},
        {"echo", Echo{""}},
        {"echo  a  b", Echo{"a  b"}},
        {"set server.max_players 12", console::Set{"server.max_players", IntForm{12}}},
        {"set Server.Name My Box", console::Set{"Server.Name", TextForm{"My Box"}}},
        {"set server.name", Invalid{"usage: set KEY VALUE"}},
        {"set", Invalid{"usage: set KEY VALUE"}},
        {"set bogus.key 1", Invalid{"bogus.key" + kSectionsTail}},
        // The assignment form: trailing semicolons dropped, the same value as
        // set with the words unquoted.
        {"server.name = \"My Box\";;", console::Set{"server.name", TextForm{"My Box"}}},
        {"server.name=My Box", console::Set{"server.name", TextForm{"My Box"}}},
        {"net.lag = 1.50", console::Set{"net.lag", FloatForm{1.5f}}},
        {"bogus.key = 1", Invalid{"bogus.key" + kSectionsTail}},
        // Without a '.' the line is read as a command word.
        {"nodot = 1", Invalid{"unknown command nodot (help lists them)"}},
        {"get", Invalid{"usage: get KEY"}},
        {"get server.*", Get{"server.*"}},
        {"get  video ", Get{"video"}},
        {"get vide.x", Invalid{"vide.x" + kSectionsTail}},
        {"get server.a b", Invalid{"server.a b" + kSectionsTail}},
        {"simLag 5 100", SimLag{"5", "100"}},
        {"SIMLAG \"5\" 100", SimLag{"5", "100"}},
        {"simlag 5", Invalid{"usage: simLag LOSS LAG"}},
        {"simLag( 5 , 100 );", SimLag{"5", "100"}},
        {"simlag(5,100))", SimLag{"5", "100"}},
        {"simLag(1,2,3)", Invalid{"usage: simLag LOSS LAG"}},
        {"rotation", Rotation{}},
        {"rotation Set a b", Rotation{RotationChange{"set", {"a", "b"}}}},
        {"rotation remove a", Rotation{RotationChange{"remove", {"a"}}}},
        {"rotation add", Invalid{kRotationUsage}},
        {"rotation shuffle", Invalid{kRotationUsage}},
        {"rotation random ON", RotationRandom{true}},
        {"rotation RANDOM 0", RotationRandom{false}},
        {"rotation random off", RotationRandom{false}},
        {"rotation random maybe", Invalid{"usage: rotation random on|off"}},
        {"rotation random", Invalid{"usage: rotation random on|off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No value means the line held nothing to run; a line that can't be understood still
        // yields a command, Invalid, with the text to show.
        const std::optional<ConsoleCommand> command = parse_console_line(c.line);
        ASSERT_TRUE(command);
        EXPECT_EQ(*command, c.command);
    }
    // Blank lines give no command at all, so they must not turn into an "unknown command" message.
    EXPECT_FALSE(parse_console_line(""));
    EXPECT_FALSE(parse_console_line(" \t "));
    // Non-ASCII white space trims too (U+3000).
    EXPECT_FALSE(parse_console_line("\xe3\x80\x80"));
}

TEST(ConsoleParser, WordsKeepQuotedBlanksAndEscapedQuotes) {
    // a "b c" "" "d\"e" f\g
    EXPECT_EQ(split_console_words("a \"b c\" \"\" \"d\\\"e\" f\\g"),
              (std::vector<std::string>{"a", "b c", "", "d\"e", "f\\g"}));
    // A run of blanks and tabs separates words once and yields no empty word; only a quoted ""
    // does that.
    EXPECT_EQ(split_console_words("  x\t\ty  "), (std::vector<std::string>{"x", "y"}));
    // Inside quotes a backslash before anything but a quote stays.
    EXPECT_EQ(split_console_words("\"a\\nb\""), (std::vector<std::string>{"a\\nb"}));
    // An unclosed quote runs to the end.
    EXPECT_EQ(split_console_words("one \"two three"),
              (std::vector<std::string>{"one", "two three"}));
    EXPECT_TRUE(split_console_words("   ").empty());
}

TEST(ConsoleParser, ValuesAreTypedAsTheyRead) {
    struct Case {
        const char* text;
        shell::SettingValue value;
    };
    // Whole numbers become IntForm while they fit 32 signed bits: -2147483648 still does,
    // 2147483648 is one too large and becomes a float. An incomplete number such as "1e" or "+"
    // falls back to text. Quotes force text, so "12" in quotes is no number. Here \t inside quotes
    // becomes a tab, whereas split_console_words keeps such a backslash, and a lone quote stays as
    // it is.
    const Case cases[] = {
        {"12", IntForm{12}},
        {"-0", IntForm{0}},
        {" 007 ", IntForm{7}},
        {"+5", IntForm{5}},
        {"-2147483648", IntForm{-2147483648}},
        {"2147483648", FloatForm{2147483648.0f}},
        {"1.5", FloatForm{1.5f}},
        {"1e3", FloatForm{1000.0f}},
        {"-.25", FloatForm{-0.25f}},
        {"1e", TextForm{"1e"}},
        {"+", TextForm{"+"}},
        {"abc", TextForm{"abc"}},
        {"\"\"", TextForm{""}},
        {"\"12\"", TextForm{"12"}},
        {"\"a\\tb\"", TextForm{"a\tb"}},
        {"\"", TextForm{"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_console_value(c.text), c.value);
    }
}

TEST(ConsoleParser, SettingKeysNeedAKnownSectionAndPlainCharacters) {
    // Accepted keys come back unchanged, capitals included. A bare section and a trailing * pass
    // too, with or without the dot.
    for (const char* key :
         {"server.*", "server", "video*", "Server.Name", "game_data.source", "misc.a_b.c9"}) {
        SCOPED_TRACE(key);
        const Result<std::string> checked = check_setting_key(key);
        ASSERT_TRUE(checked.ok());
        EXPECT_EQ(checked.value(), key);
    }
    // Blanks around the key are trimmed before it is checked and returned.
    EXPECT_EQ(check_setting_key("  hud.x  ").value(), "hud.x");
    // A known section as a mere prefix is not enough: "serverx" is refused although "server" is
    // accepted. A hyphen in the field name is refused as well.
    for (const char* key :
         {"vide.x", "server.na-me", "serverx", "", "player..*x!", "abcdefghijklmnopq.x"}) {
        SCOPED_TRACE(key);
        const Result<std::string> checked = check_setting_key(key);
        ASSERT_FALSE(checked.ok());
        // The key is quoted back as given; for the empty key the message is the tail alone.
        EXPECT_EQ(checked.error(), std::string(key) + kSectionsTail);
    }
}

// A pipe whose write end the test fills and closes (on Windows the C
// library's, whose descriptors the console thread reads alike).
struct Pipe {
    // Read end first, write end second; -1 marks an end that is not open.
    int fds[2] = {-1, -1};
#ifdef _WIN32
    // Binary mode hands "\r\n" to the reader untouched; text mode would translate line ends before
    // the code under test saw them.
    Pipe() {
        EXPECT_EQ(::_pipe(fds, 4096, _O_BINARY), 0);
    }
    static long write_fd(int fd, std::string_view text) {
        return ::_write(fd, text.data(), static_cast<unsigned>(text.size()));
    }
    static void close_fd(int fd) {
        ::_close(fd);
    }
#else
    Pipe() {
        // An EXPECT, since GoogleTest's fatal ASSERT macros can't be used in a constructor.
        EXPECT_EQ(::pipe(fds), 0);
    }
    static long write_fd(int fd, std::string_view text) {
        return ::write(fd, text.data(), text.size());
    }
    static void close_fd(int fd) {
        ::close(fd);
    }
#endif
    // Closes whatever the test left open; ends already closed are skipped.
    ~Pipe() {
        close_read();
        close_write();
    }
    void write(std::string_view text) {
        // The whole text must go in at once. The tests write before anything reads, so it has to
        // fit the pipe's buffer or the call would block.
        ASSERT_EQ(write_fd(fds[1], text), static_cast<long>(text.size()));
    }
    void close_read() {
        if (fds[0] >= 0) {
            close_fd(fds[0]);
            // Forgetting the descriptor keeps a second close, such as the destructor's, from
            // hitting a number the system may have given out again.
            fds[0] = -1;
        }
    }
    void close_write() {
        if (fds[1] >= 0) {
            close_fd(fds[1]);
            fds[1] = -1;
        }
    }
};

// Takes lines until none is waiting, without blocking for more. It is complete only because the
// callers run the reader to its end first.
std::vector<std::string> drain(ConsoleInput& input) {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = take_console_line(input)) {
        lines.push_back(*line);
    }
    return lines;
}

// Covers both line ends, an empty line that must be kept, a two-byte UTF-8 letter, and a last line
// without a line feed that still counts.
TEST(ConsoleThread, ReadsLinesWithoutTheirEndsUntilInputEnds) {
    Pipe pipe;
    pipe.write("help\r\nstatus\n\nsay h\xc3\xa9\nlast");
    // The reader runs on this same thread and returns at end of input, so the write end has to be
    // closed before it starts.
    pipe.close_write();
    auto [sender, input] = make_console_channel();
    read_console_lines(pipe.fds[0], std::move(sender));
    EXPECT_EQ(drain(input),
              (std::vector<std::string>{"help", "status", "", "say h\xc3\xa9", "last"}));
    // The sender is gone: the channel stays empty.
    EXPECT_FALSE(take_console_line(input));
}

TEST(ConsoleThread, StopsAtALineThatIsNotUtf8) {
    Pipe pipe;
    // The byte 0xff can't occur in UTF-8. The line before it arrives; the valid "b" after it does
    // not, as reading has ended by then.
    pipe.write("a\n\xff\nb\n");
    pipe.close_write();
    auto [sender, input] = make_console_channel();
    read_console_lines(pipe.fds[0], std::move(sender));
    EXPECT_EQ(drain(input), (std::vector<std::string>{"a"}));
}

TEST(ConsoleThread, StopsWhenTheEnginesEndIsGone) {
    Pipe pipe;
    pipe.write("a\nb\n");
    auto [sender, input] = make_console_channel();
    { ConsoleInput gone = std::move(input); }
    // Returns although the write end is still open. Read on a thread of the
    // test's, so that a reader that keeps waiting fails the test instead of
    // hanging it: closing the write end then lets it go.
    std::promise<void> returned;
    // Taken before the thread starts, so the wait below has something to watch however soon the
    // reader returns.
    std::future<void> done = returned.get_future();
    std::thread reader([&] {
        read_console_lines(pipe.fds[0], std::move(sender));
        returned.set_value();
    });
    // Stored before the write end is closed, because after that the reader returns in any case and
    // the result would prove nothing.
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    pipe.close_write();
    // The thread uses this test's locals by reference, so it must be joined before they go out of
    // scope.
    reader.join();
    EXPECT_TRUE(ended) << "the reader kept waiting for input nobody takes";
}

#ifdef _WIN32
// Why the tests of a child process are skipped on Windows.
constexpr const char* kNoFork = "runs its body in a child made by fork, which Windows has not";
#endif

// Runs the body in a child process with standard input on a pipe that
// never ends; the child's exit code, or 128 + the signal that ended it.
int run_child_on_open_stdin([[maybe_unused]] void (*body)()) {
#ifdef _WIN32
    // The test that skips at run time still compiles its call on Windows, so the function needs a
    // body there.
    return -1;
#else
    int fds[2];
    if (::pipe(fds) != 0) {
        // Can't be mistaken for an exit code, so the caller's comparison with 0 fails.
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[0], 0);
        // Ends a child that hangs; the parent then sees SIGALRM.
        ::alarm(20);
        // The body is expected to end the process itself; 99 tells that it returned. _Exit leaves
        // without running the exit handlers or flushing the stream buffers copied from the parent.
        body();
        std::_Exit(99);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[1]);
    // On Linux, where SIGALRM is 14, a child that hangs gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

TEST(ConsoleThread, TheProcessEndsWhileTheThreadWaitsInARead) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFork;
#endif
    const int code = run_child_on_open_stdin([] {
        ConsoleInput input = spawn_console_thread();
        // The C stream is flushed at exit while the thread sits in its read.
        std::fputs("", stdout);
        // std::exit, unlike _Exit, runs the exit handlers and flushes the streams, which is the
        // path under test. No line was ever sent, so taking one must return at once with nothing,
        // giving 0.
        std::exit(take_console_line(input) ? 1 : 0);
    });
    EXPECT_EQ(code, 0);
}

TEST(ConsoleThread, LinesOnStandardInputArriveInOrderAndTheThreadEndsWithIt) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFork;
#else
    const int code = run_child_on_open_stdin([] {
        // Standard input of this child is the test's pipe; replace it with
        // one the child fills itself.
        int fds[2];
        // Has to precede spawn_console_thread, which reads standard input. Codes 2, 3 and 4 tell a
        // failed setup, a failed write and wrong lines apart.
        if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0) {
            std::_Exit(2);
        }
        ::close(fds[0]);
        const char text[] = "one\ntwo\r\n";
        // Leaves out the literal's closing null: 4 bytes for "one\n" and 5 for "two\r\n" make 9.
        if (::write(fds[1], text, sizeof text - 1) != static_cast<ssize_t>(sizeof text - 1)) {
            std::_Exit(3);
        }
        ::close(fds[1]);
        ConsoleInput input = spawn_console_thread();
        std::vector<std::string> lines;
        for (;;) {
            // Waits for the thread, unlike take_console_line, and fails once the sender is gone.
            // If the thread did not end with its input, the child's alarm would end this loop.
            auto line = input.lines.recv();
            if (!line) {
                break;
            }
            lines.push_back(line.value());
        }
        std::_Exit(lines == std::vector<std::string>{"one", "two"} ? 0 : 4);
    });
    EXPECT_EQ(code, 0);
#endif
}

TEST(ConsoleQuitSignal, RaisesTheHostsQuitOnceWithOneLine) {
    HostContext host;
    host.console.log.echo = false;
    // With no signal raised, polling must neither request a quit nor log a line.
    poll_quit_signal(host.console.log, host.quit_requested);
    EXPECT_FALSE(host.quit_requested);
    platform::raise_quit_flag();
    poll_quit_signal(host.console.log, host.quit_requested);
    // The second poll finds the flag still up; the single log line expected below shows that it is
    // not announced again.
    poll_quit_signal(host.console.log, host.quit_requested);
    // The flag belongs to the whole process, so it is lowered before the checks, where a failed
    // ASSERT would leave the test early and let it reach later tests.
    platform::reset_quit_flag();
    EXPECT_TRUE(host.quit_requested);
    ASSERT_EQ(host.console.log.lines.size(), 1u);
    EXPECT_EQ(host.console.log.lines[0].text, "Signal: quit");
}

}  // namespace
}  // namespace kr::engine
