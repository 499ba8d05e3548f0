#include "engine/console/console_log.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include "platform/panic.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// The heap figures below are glibc's: under the address sanitizer its own
// allocator serves every block and glibc's counts stand still, and the
// Windows heap has no such count to read.
#if defined(_WIN32)
constexpr bool kGlibcHeapFigures = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeapFigures = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kGlibcHeapFigures = false;
#else
constexpr bool kGlibcHeapFigures = true;
#endif
#else
constexpr bool kGlibcHeapFigures = true;
#endif

// The bytes of the heap's blocks in use, where kGlibcHeapFigures.
std::size_t heap_in_use() {
#ifdef _WIN32
    return 0;
#else
    return ::mallinfo2().uordblks;
#endif
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `work` with file descriptor 1 pointing at `fd` (or closed when fd is
// -1), then puts standard output back. Nothing in `work` may assert: a failure
// message would land in the redirected output.
void with_stdout(int fd, const std::function<void()>& work) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
    } else {
        close(STDOUT_FILENO);
    }
    work();
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// Waits until the log's writer has written what waits for it, or failed.
void settle(ConsoleLog& log) {
    if (log.output) {
        (void)log.output->wait_written(std::chrono::seconds(30));
    }
}

class ConsoleLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) /
                (std::string("kr_console_log_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs `work` and returns what it wrote to standard output through the
    // log's writer, once that has written it.
    std::string capture_stdout(ConsoleLog& log, const std::function<void()>& work) {
        const fs::path path = root_ / "stdout.txt";
        const int fd = open(path.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        with_stdout(fd, [&] {
            work();
            settle(log);
        });
        close(fd);
        std::string out = read_file(path);
#ifdef _WIN32
        // Windows' standard output is in text mode: the C runtime writes each
        // line end as CR LF.
        for (std::size_t at = out.find("\r\n"); at != std::string::npos;
             at = out.find("\r\n", at)) {
            out.erase(at, 1);
            ++at;
        }
#endif
        return out;
    }

    fs::path user_dir() const {
        return root_ / "user";
    }
    fs::path log_path() const {
        return user_dir() / "logs" / "console.log";
    }

    fs::path root_;
};

TEST_F(ConsoleLogTest, WritesEachLineToStdoutFileAndMemory) {
    ConsoleLog log = open_console_log(user_dir(), true);
    ASSERT_TRUE(log.file);
    EXPECT_EQ(log.log_mode, 0u);
    EXPECT_TRUE(log.echo);

    std::string out = capture_stdout(log, [&] {
        console_log(log, LogLevel::normal, "[server] started");
        console_log(log, LogLevel::warning, "warning: low ammo");
        console_log(log, LogLevel::error, "two\nlines");
        console_log(log, LogLevel::normal, "");
    });
    const std::string expected = "[server] started\nwarning: low ammo\ntwo\nlines\n\n";
    EXPECT_EQ(out, expected);
    // Read while the log is still open: every line is already in the file.
    EXPECT_EQ(read_file(log_path()), expected);

    ASSERT_EQ(log.lines.size(), 4u);
    const ConsoleLine kKept[] = {{LogLevel::normal, "[server] started"},
                                 {LogLevel::warning, "warning: low ammo"},
                                 {LogLevel::error, "two\nlines"},
                                 {LogLevel::normal, ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.lines[i].level, kKept[i].level);
        EXPECT_EQ(log.lines[i].text, kKept[i].text);
    }
}

TEST_F(ConsoleLogTest, NewRunEmptiesTheOldLogBeforeItsFirstLine) {
    fs::create_directories(log_path().parent_path());
    std::ofstream(log_path()) << "line of the last run\n";

    ConsoleLog log = open_console_log(user_dir(), false);
    ASSERT_TRUE(log.file);
    EXPECT_EQ(read_file(log_path()), "");
    console_log(log, LogLevel::normal, "first");
    EXPECT_EQ(read_file(log_path()), "first\n");
}

TEST_F(ConsoleLogTest, CreatesMissingParentFolders) {
    const fs::path deep = root_ / "a" / "b" / "c";
    ConsoleLog log = open_console_log(deep, false);
    ASSERT_TRUE(log.file);
    console_log(log, LogLevel::normal, "x");
    EXPECT_EQ(read_file(deep / "logs" / "console.log"), "x\n");
}

TEST_F(ConsoleLogTest, WithoutAFileStillEchoesAndKeeps) {
    // A plain file where the logs folder should be makes the folder impossible.
    fs::create_directories(user_dir());
    std::ofstream(user_dir() / "logs") << "in the way";
    struct Case {
        const char* label;
        std::optional<fs::path> dir;
    };
    const Case kCases[] = {{"no user directory", std::nullopt},
                           {"folder cannot be made", user_dir()}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ConsoleLog log = open_console_log(c.dir, true);
        EXPECT_FALSE(log.file);
        std::string out =
            capture_stdout(log, [&] { console_log(log, LogLevel::warning, "still here"); });
        EXPECT_EQ(out, "still here\n");
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text, "still here");
    }
}

TEST_F(ConsoleLogTest, EchoOffKeepsStdoutSilent) {
    ConsoleLog log = open_console_log(user_dir(), false);
    std::string out = capture_stdout(log, [&] { console_log(log, LogLevel::normal, "quiet"); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_file(log_path()), "quiet\n");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ConsoleLogTest, KeepsOnlyTheFirstLinesButWritesEveryOne) {
    ConsoleLog log = open_console_log(user_dir(), true);
    const std::size_t total = kConsoleLogMaxLines + 1;
    std::string out = capture_stdout(log, [&] {
        for (std::size_t i = 0; i < total; ++i) {
            console_log(log, LogLevel::normal, "line " + std::to_string(i));
        }
    });
    ASSERT_EQ(log.lines.size(), kConsoleLogMaxLines);
    EXPECT_EQ(log.lines.front().text, "line 0");
    EXPECT_EQ(log.lines.back().text, "line " + std::to_string(kConsoleLogMaxLines - 1));

    const std::string last = "line " + std::to_string(kConsoleLogMaxLines) + "\n";
    const std::string file = read_file(log_path());
    EXPECT_EQ(out, file);
    ASSERT_GE(file.size(), last.size());
    EXPECT_EQ(file.substr(file.size() - last.size()), last);
}

// The kept lines grow the heap by what console_line_memory counts, in the
// slots the log took when it opened; once full the log grows no more, however
// long the server runs. (The heap's figures are glibc's.)
TEST_F(ConsoleLogTest, KeptLinesGrowTheHeapByTheirCountedMemoryAndStopAtTheCap) {
    ConsoleLog log = open_console_log(std::nullopt, false);
    ASSERT_EQ(log.lines.capacity(), kConsoleLogMaxLines);
    const ConsoleLine* slots = log.lines.data();
    // A statistics line's length, a short one kept inside its slot, and one
    // just past that.
    const std::string net(180, 'n');
    const std::string lines[] = {net, "short", std::string(16, 's')};
    std::size_t counted = 0;
    const std::size_t before = heap_in_use();
    for (std::size_t i = 0; i < kConsoleLogMaxLines; ++i) {
        const std::string& text = lines[i % 3];
        counted += console_line_memory(text);
        console_log(log, LogLevel::normal, text);
    }
    const std::size_t full = heap_in_use();
    EXPECT_EQ(console_line_memory("short"), 0u);
    EXPECT_EQ(console_line_memory(std::string(16, 's')), 32u);
    EXPECT_EQ(console_line_memory(net), 192u);
    const double grown = static_cast<double>(full - before);
    if (kGlibcHeapFigures) {
        EXPECT_NEAR(grown, static_cast<double>(counted), static_cast<double>(counted) * 0.02);
    }

    for (std::size_t i = 0; i < kConsoleLogMaxLines; ++i) {
        console_log(log, LogLevel::normal, net);
    }
    if (kGlibcHeapFigures) {
        EXPECT_LT(heap_in_use(), full + 4096);
    }
    EXPECT_EQ(log.lines.size(), kConsoleLogMaxLines);
    EXPECT_EQ(log.lines.data(), slots);
    EXPECT_EQ(log.lines.capacity(), kConsoleLogMaxLines);
}

// A standard output that takes nothing (a full disk) only stops the echo:
// the file says why, once, and goes on with every line.
TEST_F(ConsoleLogTest, FailedStdoutWriteStopsTheEchoAndTheFileSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, Linux's device that refuses every write";
#endif
    ConsoleLog log = open_console_log(user_dir(), true);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    bool panicked = false;
    with_stdout(full, [&] {
        try {
            console_log(log, LogLevel::normal, "lost");
            settle(log);
            console_log(log, LogLevel::normal, "kept");
            console_log(log, LogLevel::normal, "and kept");
        } catch (const platform::Panic&) {
            panicked = true;
        }
    });
    close(full);
    EXPECT_FALSE(panicked);
    EXPECT_FALSE(log.echo);
    EXPECT_EQ(read_file(log_path()),
              "lost\nconsole: the echo to standard output stopped: No space left on device\n"
              "kept\nand kept\n");
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[1].level, LogLevel::warning);
}

TEST_F(ConsoleLogTest, NoStdoutAtAllLosesEchoSilently) {
    // Open the file first: with descriptor 1 closed, a new file could take it.
    ConsoleLog log = open_console_log(user_dir(), true);
    ASSERT_TRUE(log.file);
    bool panicked = false;
    with_stdout(-1, [&] {
        try {
            console_log(log, LogLevel::normal, "nowhere to echo");
            settle(log);
        } catch (const platform::Panic&) {
            panicked = true;
        }
    });
    EXPECT_FALSE(panicked);
    EXPECT_EQ(read_file(log_path()), "nowhere to echo\n");
    ASSERT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace kr::engine
