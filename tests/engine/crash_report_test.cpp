/*
 * Starts the engine, or just its crash handler, in forked children and then checks from the parent
 * what each child left behind: its exit code, its standard error in err.txt, and crash.log under
 * the test's data folder. The fixture supplies the fork, the reading of the log and the expected
 * start of its header, while the cases supply the body that the child runs. Only the exit code and
 * files come back from a child, so checks made inside one are turned into exit codes. The
 * CrashReportText tests at the end build texts in the test process itself and need no fork.
 */
#include "engine/crash_report.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "engine/process_entry.h"
#include "platform/file_read.h"
#include "platform/os_info.h"
#include "platform/panic.h"
#include "platform/thread.h"
#include "support/temp_dir.h"

// The crash report is process-wide and only the first report of a process
// truncates it, so every case runs in a child process of its own.
namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Where the test's panic is raised, as the report must name it.
constexpr const char* kBreakFile = __FILE__;
// This is the line of the constant itself, not of the panic call. Both are handed to panic()
// explicitly, so the expected "file:line" text can be built from the same two constants.
constexpr std::uint32_t kBreakLine = __LINE__;

[[noreturn]] void break_the_world() {
    platform::panic("the world broke", kBreakFile, kBreakLine);
}

class CrashReport : public test::TempDirTest {
protected:
#ifdef _WIN32
    // Skipping in SetUp keeps the test body from running, so the -1 that in_child returns on this
    // platform is never compared with an expected code.
    void SetUp() override {
        GTEST_SKIP() << "runs each case in a child made by fork, which Windows has not";
    }
#endif

    // Runs `body` in a forked child whose standard error goes to err.txt, and
    // gives the child's exit code (-1 when it did not exit normally).
    int in_child([[maybe_unused]] const std::function<int()>& body) {
#ifdef _WIN32
        return -1;
#else
        // Text still buffered here would be copied into the child by fork and written twice, once
        // by each process.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Truncating means that a second in_child call within one test replaces the first
            // one's err.txt, so read it before forking again.
            const int fd = ::open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            // The per-user data directory, should anything fall back to it.
            ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
            int code = 99;
            try {
                code = body();
            } catch (...) {
                // An exception that leaves the body gets a code of its own, which can't be
                // mistaken for the 1 of a reported failure.
                code = 98;
            }
            // _exit skips static destructors and exit handlers, so the child does not run the test
            // program's own teardown. It also skips the flushing of stdio, which is why that is
            // done by hand first.
            std::fflush(nullptr);
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal, such as an abort, has no exit status and gives -1, which
        // matches none of the codes the cases expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

    std::string crash_log() const {
        return read(dir_ / "data" / "logs" / "crash.log");
    }

    // The lines of a text, split at line feeds.
    static Texts lines(const std::string& text) {
        Texts out;
        std::size_t start = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             start = at + 1, at = text.find('\n', start)) {
            out.push_back(text.substr(start, at - start));
        }
        // What follows the last line feed is kept even when empty: "a\nb\n" gives {"a", "b", ""}
        // and an empty text gives {""}. The line counts in the cases include this last piece.
        out.push_back(text.substr(start));
        return out;
    }

    // Stops before the number, because the time is taken in the child and the parent can't know it
    // exactly.
    static std::string header_start() {
        const platform::OsInfo system = platform::os_info();
        return "Korvel 0.4.3 (" + system.os + " " + system.version + " " + system.arch +
               "), unix time ";
    }
};

TEST_F(CrashReport, APanicOfTheEngineThreadIsReportedAndEndsWithExitCode1) {
    const std::string data = (dir_ / "data").string();
    const int code = in_child([&] {
        // The last argument holds quotes and ends in a backslash, so that the report has to escape
        // both: it must appear as "say \"hi\"\\" in the list.
        const Texts args = {"korvel", "--data", data, "--dedicated", "say \"hi\"\\"};
        return run_process(args, [](LaunchOptions) -> Status { break_the_world(); });
    });
    EXPECT_EQ(code, 1);
    const std::string where = " at " + std::string(kBreakFile) + ":" + std::to_string(kBreakLine);
    // The comparison covers the whole stream, so the backtrace must go to the file alone.
    EXPECT_EQ(read(dir_ / "err.txt"), "error: the game crashed: the world broke" + where + "\n");

    const Texts got = lines(crash_log());
    // Guards the fixed indexes 0 to 7 below; how many backtrace frames follow is left open.
    ASSERT_GE(got.size(), 9u) << crash_log();
    EXPECT_TRUE(got[0].starts_with(header_start())) << got[0];
    EXPECT_GT(std::stoll(got[0].substr(header_start().size())), 1'600'000'000);
    EXPECT_EQ(got[1], "command line: [\"korvel\", \"--data\", \"" + data +
                          "\", \"--dedicated\", \"say \\\"hi\\\"\\\\\"]");
    EXPECT_EQ(got[2], "");
    EXPECT_EQ(got[3], "thread 'engine' panicked" + where + ":");
    EXPECT_EQ(got[4], "the world broke");
    EXPECT_EQ(got[5], "");
    EXPECT_EQ(got[6], "backtrace:");
    EXPECT_TRUE(got[7].starts_with("0: ")) << got[7];
    // The panic's report ends in an empty line; main's report comes last.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[got.size() - 3], "");
    // The last piece is the empty one after the final line feed, so main's line is the one before
    // it.
    EXPECT_EQ(got[got.size() - 2], "error: the game crashed: the world broke" + where);
    EXPECT_EQ(got.back(), "");
}

TEST_F(CrashReport, AnErrorOfTheEngineThreadIsReportedWithoutAPanic) {
    const std::string data = (dir_ / "data").string();
    const int code = in_child([&] {
        const Texts args = {"korvel", "--data", data};
        return run_process(args, [](LaunchOptions) -> Status { return err("no luck"); });
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read(dir_ / "err.txt"), "error: no luck\n");
    const Texts got = lines(crash_log());
    // The five are the header, the command line, an empty line, the error and the empty piece at
    // the end. An exact count leaves no room for a backtrace.
    ASSERT_EQ(got.size(), 5u) << crash_log();
    EXPECT_EQ(got[3], "error: no luck");
}

// An import that cannot run is no crash: the line alone, no user folder made
// for a report, and an earlier crash's report left whole. Its panic is still
// a crash.
TEST_F(CrashReport, AFailedImportWritesItsLineAndNoReport) {
    const std::string data = (dir_ / "data").string();
    const int code = in_child([&] {
        const Texts args = {"korvel", "--data", data, "--import", "nowhere"};
        return run_process(args, [](LaunchOptions) -> Status { return err("no install"); });
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read(dir_ / "err.txt"), "error: no install\n");
    // Has to be checked before the second child runs, since that child's panic creates the data
    // folder for its report. The xdg folder is where in_child points the per-user fallback.
    EXPECT_FALSE(fs::exists(dir_ / "data"));
    EXPECT_FALSE(fs::exists(dir_ / "xdg"));

    const int panicked = in_child([&] {
        const Texts args = {"korvel", "--data", data, "--import", "nowhere"};
        return run_process(args, [](LaunchOptions) -> Status { break_the_world(); });
    });
    EXPECT_EQ(panicked, 1);
    EXPECT_NE(crash_log().find("error: the game crashed: the world broke"), std::string::npos);
}

TEST_F(CrashReport, ANewProcessStartsTheFileAgain) {
    const std::string data = (dir_ / "data").string();
    // Both children use the same data folder, so the second finds the first one's file there and
    // has to replace it, not append to it.
    for (const char* text : {"first run", "second run"}) {
        const int code = in_child([&] {
            const Texts args = {"korvel", "--data", data};
            return run_process(args, [&](LaunchOptions) -> Status { return err(text); });
        });
        EXPECT_EQ(code, 1);
    }
    const std::string log = crash_log();
    EXPECT_EQ(log.find("first run"), std::string::npos) << log;
    EXPECT_NE(log.find("error: second run\n"), std::string::npos) << log;
}

TEST_F(CrashReport, PanicsWithoutAMessageOrAThreadNameAreNamedSo) {
    const fs::path data = dir_ / "data";
    const int code = in_child([&] {
        install_crash_handler(data);
        std::thread unnamed([] {
            // An exception that left a std::thread would end the child through std::terminate. The
            // report is still expected although the panic is caught, so it has to be made when the
            // panic is raised.
            try {
                platform::panic("");
            } catch (const platform::Panic&) {
            }
        });
        unnamed.join();
        const std::optional<std::string> first = first_panic_message();
        return first && first->starts_with("(no message) at ") ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    const Texts got = lines(crash_log());
    ASSERT_GE(got.size(), 5u) << crash_log();
    EXPECT_TRUE(got[3].starts_with("thread 'unnamed' panicked at ")) << got[3];
    EXPECT_TRUE(got[3].ends_with(":")) << got[3];
    EXPECT_EQ(got[4], "(no message)");
}

TEST_F(CrashReport, ReportsOfManyThreadsAtOnceAllReachTheFileUnderOneHeader) {
    const fs::path data = dir_ / "data";
    constexpr int kThreads = 8;
    const int code = in_child([&] {
        install_crash_handler(data);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([i] { (void)write_crash_report("report " + std::to_string(i)); });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    const std::string log = crash_log();
    const Texts got = lines(log);
    // With 8 threads this is 12: header, command line and empty line, one line for each report,
    // and the empty piece at the end. A second header would change the count.
    ASSERT_EQ(got.size(), 3u + kThreads + 1u) << log;
    EXPECT_TRUE(got[0].starts_with(header_start()));
    for (int i = 0; i < kThreads; ++i) {
        // The line feeds on both sides show that each report stands whole on its own line. The
        // order is not checked, as the threads may finish in any order.
        EXPECT_NE(log.find("\nreport " + std::to_string(i) + "\n"), std::string::npos) << i;
    }
}

// A data folder that cannot hold logs/ (a file stands in its place, as on a
// read-only medium): the report is named by the file the user would look
// for, with the system's reason, and the dialog's text says so.
TEST_F(CrashReport, AReportThatCannotBeWrittenIsNamedInTheDialogText) {
    write(dir_ / "data", "not a folder");
    const int code = in_child([&] {
        install_crash_handler(dir_ / "data");
        const Result<fs::path> report = write_crash_report("error: no luck");
        const std::string expected = (dir_ / "data" / "logs" / "crash.log").string() + ": ";
        // Only the start is compared, because the reason after the path is the system's wording.
        // Code 3 means a wrong result from the write, code 4 a wrong dialog text.
        if (report.ok() || !report.error().starts_with(expected)) {
            return 3;
        }
        const std::string text = fatal_error_dialog_text("no luck", report);
        return text == "Korvel stopped because of an error:\n\nno luck\n\n(The report could "
                       "not be written to " +
                           report.error() + ".)"
                   ? 0
                   : 4;
    });
    EXPECT_EQ(code, 0);
}

TEST(CrashReportText, TheDialogNamesTheReportAndTheGamesLog) {
    const Result<fs::path> written = assets::text_to_path("/home/zo\xC3\xAB/logs/crash.log");
    EXPECT_EQ(fatal_error_dialog_text("the world broke", written),
              "Korvel stopped because of an error:\n\nthe world broke\n\nThe details are in "
              "/home/zo\xC3\xAB/logs/crash.log (the game's log is console.log in the same "
              "folder).");
}

// The kernel's own record of its release, read apart from the system call
// the header takes it from.
TEST(CrashReportText, TheHeaderNamesTheSystemWithItsVersion) {
#ifdef _WIN32
    GTEST_SKIP() << "reads the kernel's release from /proc, which is Linux's";
#endif
    auto read = platform::read_whole_file("/proc/sys/kernel/osrelease");
    ASSERT_TRUE(read.ok()) << read.error();
    std::string release = std::move(read).value();
    ASSERT_TRUE(release.ends_with('\n')) << release;
    release.pop_back();
#if defined(__x86_64__)
    // The fixed time makes the whole line predictable. On other processors the architecture's name
    // is not spelled out here, so only the system and release are looked for.
    EXPECT_EQ(crash_header_line(1'700'000'000),
              "Korvel 0.4.3 (linux " + release + " x86_64), unix time 1700000000");
#else
    EXPECT_NE(crash_header_line(1'700'000'000).find("(linux " + release + " "), std::string::npos);
#endif
}

TEST(CrashReportText, TheCommandLineIsAListOfQuotedArguments) {
    EXPECT_EQ(command_line_list(Texts{}), "[]");
    EXPECT_EQ(command_line_list(Texts{"korvel", "a b", "tab\there", "q\"\\"}),
              "[\"korvel\", \"a b\", \"tab\\there\", \"q\\\"\\\\\"]");
}

}  // namespace
}  // namespace kr::engine
