#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/result.h"
#include "platform/thread.h"

// Standard output's writer. The echoed console lines and the console's
// answers wait in a bounded queue that a thread of its own writes out, so
// that an output nobody reads, a full disk or a terminal that went away never
// holds up or ends the engine thread: past the bound lines are dropped and
// counted, and a failed write ends the echo.
namespace kr::engine {

// How much text may wait for the output; a line that would take the waiting
// text past it is dropped whole.
inline constexpr std::size_t kEchoQueueBytes = 256 * 1024;

// How long the end of the process waits on a write that makes no progress
// (a pipe nobody reads) before it leaves the writer behind.
inline constexpr std::chrono::milliseconds kEchoStallLimit{1000};

// Where the echo's text goes: standard output, or a test's fake.
struct EchoSink {
    virtual ~EchoSink() = default;
    // Writes all of `bytes`, waiting as long as the output makes it wait. A
    // failure ends the echo: nothing more is written.
    virtual Result<void, platform::OutputFailure> write(std::string_view bytes) = 0;
};

// The sink of the game: platform::write_standard_output.
std::unique_ptr<EchoSink> standard_output_sink();

// The text between the engine thread, which adds lines, and the writer, which
// takes them; guarded by its own mutex.
class EchoQueue {
public:
    explicit EchoQueue(std::size_t bound) : bound_(bound) {}

    // Adds `text` and a line feed. False when the line is dropped: the
    // waiting text would pass the bound (the line is counted; a line alone
    // in an empty queue always goes), or the writer has failed.
    bool push(std::string_view text);
    // The lines dropped since the last take, once all that waited before
    // them was written (the output reads again); 0 while text still waits.
    std::uint64_t take_drops_when_written();
    // The lines dropped since the last take, whatever still waits.
    std::uint64_t take_drops();
    // Why the writer stopped, once it has.
    std::optional<platform::OutputFailure> failure() const;
    // Ends the writing with `failure`, as a failed write would.
    void fail(platform::OutputFailure failure);
    // Waits until everything added was written, for as long as each write
    // ends within `stall`; false when a write stalled longer or failed.
    bool wait_written(std::chrono::milliseconds stall);
    // The writer ends once it has written what waits.
    void close();

    // The writer's side: takes all the text that waits and writes it to
    // `sink` in one call. With `wait`, first waits for text or the close.
    // False once there is nothing more to do: closed and written, or failed.
    bool write_waiting(EchoSink& sink, bool wait);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t bound_;
    std::string waiting_;
    // The writer holds text it took and has not finished writing.
    bool writing_ = false;
    bool closed_ = false;
    std::uint64_t dropped_ = 0;
    // Writes finished, failed ones included: what wait_written sees move.
    std::uint64_t writes_ = 0;
    std::optional<platform::OutputFailure> failure_;
};

// A queue and the thread named "console echo" that writes it to its sink,
// started with the first line. Without a sink nothing writes the queue but
// the owner's own calls of write_waiting (a test's).
class EchoOutput {
public:
    explicit EchoOutput(std::unique_ptr<EchoSink> sink, std::size_t bound = kEchoQueueBytes);
    // Lets the writer write what waits, for as long as it makes progress
    // (kEchoStallLimit), and leaves a writer blocked in a write behind: it
    // ends with the process.
    ~EchoOutput();
    EchoOutput(const EchoOutput&) = delete;
    EchoOutput& operator=(const EchoOutput&) = delete;

    // push of the queue, once the writer runs.
    bool push(std::string_view text);
    // wait_written of the queue; without a writer, or once a wait stalled,
    // whether nothing waits now.
    bool wait_written(std::chrono::milliseconds stall);
    EchoQueue& queue() { return *queue_; }

    // Set once the log has taken note of the writer's failure.
    bool failure_noted = false;

private:
    std::shared_ptr<EchoQueue> queue_;
    std::shared_ptr<EchoSink> sink_;
    std::optional<platform::Thread> writer_;
    bool stalled_ = false;
};

// "console: 1,234 lines not echoed: the output is not being read" ("1 line"
// for one).
std::string not_echoed_text(std::uint64_t lines);

// "console: the echo to standard output stopped: " and the reason.
std::string echo_stopped_text(std::string_view reason);

}  // namespace kr::engine
