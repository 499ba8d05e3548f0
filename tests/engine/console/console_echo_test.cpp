#include "engine/console/console_echo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/console_log.h"
#include "support/temp_dir.h"

// The queue between the log and standard output's writer, written by the
// test's own calls in place of the writer thread: what waits, what is
// dropped past the bound, and what the log says of it.
namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records each write; fails every write once `failure` is set.
struct RecordingSink final : EchoSink {
    Result<void, platform::OutputFailure> write(std::string_view bytes) override {
        if (failure) {
            return err(*failure);
        }
        writes.emplace_back(bytes);
        return {};
    }
    std::vector<std::string> writes;
    std::optional<platform::OutputFailure> failure;
};

TEST(EchoQueue, WritesAllThatWaitsInOrderInOneWrite) {
    EchoQueue queue(1024);
    RecordingSink sink;
    EXPECT_TRUE(queue.write_waiting(sink, false));
    EXPECT_TRUE(sink.writes.empty());

    EXPECT_TRUE(queue.push("first"));
    EXPECT_TRUE(queue.push(""));
    EXPECT_TRUE(queue.push("third"));
    EXPECT_FALSE(queue.wait_written(0ms));
    EXPECT_TRUE(queue.write_waiting(sink, false));
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"first\n\nthird\n"}));
    EXPECT_TRUE(queue.wait_written(0ms));

    // Closed, the writer ends once nothing waits.
    EXPECT_TRUE(queue.push("last"));
    queue.close();
    EXPECT_FALSE(queue.write_waiting(sink, true));
    EXPECT_EQ(sink.writes.back(), "last\n");
    EXPECT_FALSE(queue.write_waiting(sink, true));
}

TEST(EchoQueue, DropsWholeLinesPastTheBoundAndCountsThemUntilAllIsWritten) {
    EchoQueue queue(10);
    RecordingSink sink;
    EXPECT_TRUE(queue.push("12345"));  // 6 of 10 bytes
    EXPECT_FALSE(queue.push("1234"));  // 11: dropped
    EXPECT_TRUE(queue.push("123"));    // 10: fits exactly
    EXPECT_FALSE(queue.push(""));
    // Not while text still waits: the output has not read again yet.
    EXPECT_EQ(queue.take_drops_when_written(), 0u);
    EXPECT_TRUE(queue.write_waiting(sink, false));
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"12345\n123\n"}));
    EXPECT_EQ(queue.take_drops_when_written(), 2u);
    EXPECT_EQ(queue.take_drops_when_written(), 0u);

    // A line longer than the bound still goes alone.
    EXPECT_TRUE(queue.push("longer than ten"));
    EXPECT_FALSE(queue.push("x"));
    EXPECT_EQ(queue.take_drops(), 1u);
    EXPECT_EQ(queue.take_drops(), 0u);
}

TEST(EchoQueue, AFailedWriteEndsTheWriting) {
    EchoQueue queue(1024);
    RecordingSink sink;
    sink.failure = platform::OutputFailure{false, "No space left on device"};
    EXPECT_TRUE(queue.push("lost"));
    EXPECT_FALSE(queue.write_waiting(sink, false));
    ASSERT_TRUE(queue.failure());
    EXPECT_EQ(queue.failure()->reason, "No space left on device");
    EXPECT_FALSE(queue.push("after"));
    EXPECT_FALSE(queue.wait_written(0ms));
    EXPECT_FALSE(queue.write_waiting(sink, true));
    EXPECT_TRUE(sink.writes.empty());
}

TEST(EchoQueue, CountsWithThousandsCommas) {
    struct Case {
        std::uint64_t lines;
        const char* text;
    };
    const Case kCases[] = {
        {1, "console: 1 line not echoed: the output is not being read"},
        {999, "console: 999 lines not echoed: the output is not being read"},
        {1000, "console: 1,000 lines not echoed: the output is not being read"},
        {1234567, "console: 1,234,567 lines not echoed: the output is not being read"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(not_echoed_text(c.lines), c.text);
    }
}

class ConsoleEcho : public test::TempDirTest {
protected:
    // A log whose output holds `bound` bytes and is written only by
    // write_output().
    ConsoleLog open_log(std::size_t bound) const {
        ConsoleLog log = open_console_log(dir_, true);
        log.output = std::make_unique<EchoOutput>(nullptr, bound);
        return log;
    }
    // What the writer would write now.
    void write_output(ConsoleLog& log) { (void)log.output->queue().write_waiting(sink_, false); }
    std::string file() const { return read(dir_ / "logs" / "console.log"); }
    std::string written() const {
        std::string all;
        for (const std::string& w : sink_.writes) {
            all += w;
        }
        return all;
    }

    RecordingSink sink_;
};

// The output stops reading with 9 short lines waiting: the next 1,234 lines
// are not echoed, but reach the file and the kept lines all the same. Once
// the output has taken what waited, the count comes first, there and in the
// file.
TEST_F(ConsoleEcho, LinesThatFindTheOutputFullStillReachTheFileAndTheCountFollows) {
    const std::string line = "0123456789";  // 11 bytes with its line feed
    const std::string note = "console: 1,234 lines not echoed: the output is not being read";
    std::string expected_file;
    {
        ConsoleLog log = open_log(100);
        for (int i = 0; i < 9 + 1234; ++i) {
            console_log(log, LogLevel::normal, line);
            expected_file += line + "\n";
        }
        EXPECT_EQ(log.lines.size(), 9u + 1234u);
        console_output_line(log, "an answer");  // dropped too, as one more
        write_output(log);
        std::string expected_output;
        for (int i = 0; i < 9; ++i) {
            expected_output += line + "\n";
        }
        EXPECT_EQ(written(), expected_output);
        EXPECT_EQ(file(), expected_file);

        const std::string counted = "console: 1,235 lines not echoed: the output is not being read";
        console_log(log, LogLevel::normal, "after");
        expected_file += counted + "\nafter\n";
        write_output(log);
        EXPECT_EQ(written(), expected_output + counted + "\nafter\n");
        EXPECT_EQ(file(), expected_file);
        ASSERT_EQ(log.lines.size(), 9u + 1234u + 2u);
        EXPECT_EQ(log.lines[9 + 1234].level, LogLevel::warning);
        EXPECT_EQ(log.lines[9 + 1234].text, counted);
        EXPECT_EQ(log.lines.back().text, "after");

        // Never read again: the count of what waits goes to the file at the
        // end.
        for (int i = 0; i < 9 + 1234; ++i) {
            console_log(log, LogLevel::normal, line);
            expected_file += line + "\n";
        }
    }
    EXPECT_EQ(file(), expected_file + note + "\n");
}

// A write that fails ends the echo; the next line notes why, once, unless
// the output is simply gone. The log goes on.
TEST_F(ConsoleEcho, AFailedOutputStopsTheEchoAndTheLogSaysWhyOnce) {
    struct Case {
        const char* label;
        platform::OutputFailure failure;
        const char* note;  // in the file before "next"
    };
    const Case kCases[] = {
        {"full",
         {false, "No space left on device"},
         "console: the echo to standard output stopped: No space left on device\n"},
        {"terminal gone",
         {false, "Input/output error"},
         "console: the echo to standard output stopped: Input/output error\n"},
        {"reader gone", {true, "Broken pipe"}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        sink_ = RecordingSink{};
        {
            ConsoleLog log = open_log(1024);
            console_log(log, LogLevel::normal, "first");
            sink_.failure = c.failure;
            write_output(log);
            EXPECT_TRUE(log.echo);
            console_log(log, LogLevel::normal, "next");
            EXPECT_FALSE(log.echo);
            console_output_line(log, "an answer");
            console_log(log, LogLevel::normal, "last");
            EXPECT_EQ(file(), std::string("first\n") + c.note + "next\nlast\n");
            EXPECT_EQ(log.lines.size(), c.failure.gone ? 3u : 4u);
        }
        // Said once, also at the end.
        EXPECT_EQ(file(), std::string("first\n") + c.note + "next\nlast\n");
        EXPECT_TRUE(sink_.writes.empty());
    }
}

}  // namespace
}  // namespace kr::engine
