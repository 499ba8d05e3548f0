// The dedicated server's standard output as operators leave it: a pipe that
// nobody reads, a device or a file system that takes no more, a terminal that
// went away, or no standard output at all. The echo of the console is only a
// convenience: the real `korvel --dedicated` serves its load clients through
// each of them, `quit` ends it with 0, and logs/console.log keeps every line
// once and says what the echo lost.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "load_fixture.h"

namespace kr::load_test {
namespace {

#ifdef _WIN32
constexpr const char* kPosixOnly =
    "hands the server descriptors, a terminal and a mount of the test's own, which Windows has "
    "not";
#endif

using test::count_text;

class ConsoleOutput : public ServerUnderLoad {
protected:
    fs::path console_log() const { return run_ / "user" / "logs" / "console.log"; }
    std::string logged() const { return read_text(console_log()); }

    // The server as `start` starts it, up and listening; its port, read from
    // its console log since its standard output is no file to read; 0 when
    // it did not come up.
    std::uint16_t start_as(std::optional<test::KorvelProcess>& process,
                           const test::KorvelProcess::Start& start) const {
        // An earlier server's log would name its port.
        std::error_code ec;
        fs::remove(console_log(), ec);
        process.emplace(start);
        if (!process->started()) {
            return 0;
        }
        return test::wait_for_port(*process, console_log(), "Server listening on ", 60s)
            .value_or(0);
    }

    // `clients` load clients for `seconds` against the server at `port`,
    // following the server's "[net]" lines in its console log.
    test::KorvelProcess::Start play(std::uint16_t port, int clients, int seconds) const {
        test::KorvelProcess::Start start =
            load(port, {"--clients", std::to_string(clients), "--duration", std::to_string(seconds),
                        "--seed", "47"});
        for (std::size_t i = 0; i + 1 < start.args.size(); ++i) {
            if (start.args[i] == "--server-log") {
                start.args[i + 1] = console_log().string();
            }
        }
        return start;
    }

    // Every client played to the end: none was dropped, none lost a message,
    // and snapshots kept coming, at least half of the 25 a second each.
    void expect_played(test::KorvelProcess& client, int clients, int seconds) const {
        EXPECT_EQ(client.wait_exit(300s), std::optional<int>(0)) << load_out() << load_err();
        EXPECT_EQ(total("connected at the end"), std::optional<std::uint64_t>(clients))
            << load_out();
        EXPECT_EQ(total("problems"), std::optional<std::uint64_t>(0)) << load_err();
        EXPECT_GE(total("snapshots").value_or(0), static_cast<std::uint64_t>(clients) * 25 *
                                                      static_cast<std::uint64_t>(seconds) / 2)
            << load_out();
    }
};

#ifndef _WIN32

// A pipe of the test's own, full before the server starts: the server's
// first line already finds no room in it, as a reader that stopped reading
// leaves it. The test keeps the read end and never reads.
struct FullPipe {
    int read_end = -1;
    int write_end = -1;
    std::size_t filled = 0;

    FullPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        read_end = fds[0];
        write_end = fds[1];
        const int flags = ::fcntl(write_end, F_GETFL);
        ::fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        for (ssize_t n; (n = ::write(write_end, block.data(), block.size())) > 0;) {
            filled += static_cast<std::size_t>(n);
        }
        // The server's writes wait, as on any pipe an operator hands it.
        ::fcntl(write_end, F_SETFL, flags);
    }
    ~FullPipe() {
        for (const int fd : {read_end, write_end}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // What the pipe holds now.
    std::size_t held() const {
        int n = 0;
        return ::ioctl(read_end, FIONREAD, &n) == 0 ? static_cast<std::size_t>(n) : 0;
    }
};

#endif

// A reader that never reads: the pipe holds all it can from the start, the
// clients play for a minute and more, 5,000 `help`s are typed, and
// `quit` still ends the server with 0 while the pipe is full. What the
// output could not take is counted in the log.
TEST_F(ConsoleOutput, APipeNobodyReadsNeitherStopsPlayNorQuit) {
#ifdef _WIN32
    GTEST_SKIP() << kPosixOnly;
#else
    write_settings(16, 2);
    FullPipe pipe;
    ASSERT_GE(pipe.write_end, 0);
    ASSERT_GT(pipe.filled, 0u);
    test::KorvelProcess::Start start = server();
    start.out_fd = pipe.write_end;
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_as(server, start);
    ASSERT_NE(port, 0) << read_text(server_err()) << logged();
    ::close(pipe.write_end);
    pipe.write_end = -1;

    const int clients = 2;
    const int seconds = 65;
    test::KorvelProcess client(play(port, clients, seconds));
    // The answers wait for the output too: far more of them than the
    // server holds for it.
    std::string typed;
    for (int i = 0; i < 5000; ++i) {
        typed += "help\n";
    }
    ASSERT_TRUE(server->write_stdin(typed));
    expect_played(client, clients, seconds);
    EXPECT_EQ(pipe.held(), pipe.filled) << "the pipe was read";
    report_server_stalls(*server);

    quit_server(*server);
    const std::string log = logged();
    EXPECT_NE(log.find("Console: quit\n"), std::string::npos) << log;
    // 20,000 answers, of which the output's queue holds a few thousand.
    EXPECT_EQ(count_text(log, " lines not echoed: the output is not being read\n"), 1u) << log;
    EXPECT_TRUE(std::regex_search(
        log, std::regex("\nconsole: [1-9][0-9]?,[0-9]{3} lines not echoed: the output is not "
                        "being read\n")))
        << log;
#endif
}

// The echo's output refuses a write: /dev/full, a file on a file system that
// is full, a terminal whose other end closed while the server runs. The echo
// stops with one line in the log that says why; the server serves on and
// quits with 0.
TEST_F(ConsoleOutput, AnOutputThatFailsOnlyStopsTheEcho) {
#ifdef _WIN32
    GTEST_SKIP() << kPosixOnly;
#else
    enum class Output { dev_full, full_file_system, closed_terminal };
    struct Case {
        const char* label;
        Output output;
        const char* reason;
    };
    const Case kCases[] = {
        {"/dev/full", Output::dev_full, "No space left on device"},
        {"a file on a full file system", Output::full_file_system, "No space left on device"},
        {"a terminal that closed", Output::closed_terminal, "Input/output error"},
    };
    write_settings(16, 2);
    std::vector<std::string> skipped;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        test::KorvelProcess::Start start = server();
        int terminal = -1;
        int terminal_end = -1;
        if (c.output == Output::dev_full) {
            start.out = "/dev/full";
        } else if (c.output == Output::full_file_system) {
            // A private mount of a tiny file system, filled before the server
            // starts with its standard output a file on it.
            const fs::path tiny = run_ / "tiny";
            fs::create_directories(tiny);
            const std::vector<std::string> korvel_args = start.args;
            start.program = "/usr/bin/unshare";
            start.args = {"--mount",
                          "--propagation",
                          "private",
                          "/bin/sh",
                          "-c",
                          "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 77\n"
                          "head -c 1048576 /dev/zero >\"$1/fill\" 2>/dev/null\n"
                          "out=\"$1/out.txt\"; shift; exec \"$@\" >\"$out\"",
                          "sh",
                          tiny.string(),
                          KR_KORVEL_EXE};
            start.args.insert(start.args.end(), korvel_args.begin(), korvel_args.end());
            if (!fs::exists(start.program)) {
                skipped.push_back(std::string(c.label) + ": no unshare");
                continue;
            }
        } else {
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(terminal, 0);
            ASSERT_EQ(::grantpt(terminal), 0);
            ASSERT_EQ(::unlockpt(terminal), 0);
            terminal_end = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(terminal_end, 0);
            start.out_fd = terminal_end;
        }
        std::optional<test::KorvelProcess> server;
        const std::uint16_t port = start_as(server, start);
        if (terminal >= 0) {
            // The server is up (or never came up): the operator's terminal
            // goes away, and the server's next line finds it gone.
            ::close(terminal_end);
            ::close(terminal);
        }
        if (port == 0 && c.output == Output::full_file_system && !fs::exists(console_log()) &&
            server->wait_exit(0ms)) {
            // No mount namespace or no mount in it for this user.
            skipped.push_back(std::string(c.label) + ": " + read_text(server_err()));
            continue;
        }
        if (port == 0) {
            ADD_FAILURE() << "the server did not come up\n" << read_text(server_err()) << logged();
            continue;
        }

        const int clients = 2;
        const int seconds = 20;
        test::KorvelProcess client(play(port, clients, seconds));
        const std::string stopped =
            std::string("console: the echo to standard output stopped: ") + c.reason + "\n";
        EXPECT_TRUE(test::wait_for_text(*server, console_log(), stopped, 60s)) << logged();
        expect_played(client, clients, seconds);
        quit_server(*server);
        const std::string log = logged();
        EXPECT_EQ(count_text(log, "console: the echo to standard output stopped"), 1u) << log;
        // The log went on after the echo stopped, to the end.
        EXPECT_NE(log.find("[net] ", log.find(stopped)), std::string::npos) << log;
        EXPECT_NE(log.find("Console: quit\n"), std::string::npos) << log;
    }
    if (!skipped.empty()) {
        std::string why;
        for (const std::string& s : skipped) {
            why += s + "\n";
        }
        GTEST_SKIP() << why;
    }
#endif
}

// Started without standard output (`>&-`): the console log the server opens
// is no stand-in for it, and holds each line once.
TEST_F(ConsoleOutput, WithoutStandardOutputTheLogHoldsEachLineOnce) {
#ifdef _WIN32
    GTEST_SKIP() << kPosixOnly;
#else
    write_settings(16, 2);
    test::KorvelProcess::Start start = server();
    start.out_closed = true;
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_as(server, start);
    ASSERT_NE(port, 0) << read_text(server_err()) << logged();
    const int clients = 2;
    const int seconds = 10;
    test::KorvelProcess client(play(port, clients, seconds));
    expect_played(client, clients, seconds);
    quit_server(*server);

    const std::string log = logged();
    for (const char* once : {"Data directory: ", "Server listening on ", "*** Mission loaded\n",
                             "Console: quit\n", "Saving settings\n"}) {
        SCOPED_TRACE(once);
        EXPECT_EQ(count_text(log, once), 1u) << log;
    }
    // Nor twice in a row: the statistics lines differ from one to the next.
    std::istringstream lines(log);
    std::string previous;
    for (std::string line; std::getline(lines, line); previous = line) {
        if (!line.empty()) {
            EXPECT_NE(line, previous);
        }
    }
    EXPECT_NE(log.find("[net] "), std::string::npos) << log;
#endif
}

}  // namespace
}  // namespace kr::load_test
