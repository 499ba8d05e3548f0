#include "engine/console/console_echo.h"

#include <utility>

namespace kr::engine {

namespace {

struct StandardOutputSink final : EchoSink {
    Result<void, platform::OutputFailure> write(std::string_view bytes) override {
        return platform::write_standard_output(bytes);
    }
};

// The number with a comma before each group of three digits: "1,234".
std::string grouped_count(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

}  // namespace

std::unique_ptr<EchoSink> standard_output_sink() {
    return std::make_unique<StandardOutputSink>();
}

bool EchoQueue::push(std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (failure_) {
        return false;
    }
    if (!waiting_.empty() && waiting_.size() + text.size() + 1 > bound_) {
        ++dropped_;
        return false;
    }
    waiting_.append(text);
    waiting_.push_back('\n');
    changed_.notify_all();
    return true;
}

std::uint64_t EchoQueue::take_drops_when_written() {
    const std::lock_guard lock(mutex_);
    if (!waiting_.empty() || writing_) {
        return 0;
    }
    return std::exchange(dropped_, 0);
}

std::uint64_t EchoQueue::take_drops() {
    const std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

std::optional<platform::OutputFailure> EchoQueue::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void EchoQueue::fail(platform::OutputFailure failure) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    waiting_.clear();
    changed_.notify_all();
}

bool EchoQueue::wait_written(std::chrono::milliseconds stall) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (failure_) {
            return false;
        }
        if (waiting_.empty() && !writing_) {
            return true;
        }
        const std::uint64_t writes = writes_;
        if (!changed_.wait_for(lock, stall, [&] { return writes_ != writes || failure_; })) {
            return false;
        }
    }
}

void EchoQueue::close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool EchoQueue::write_waiting(EchoSink& sink, bool wait) {
    std::string taken;
    {
        std::unique_lock lock(mutex_);
        if (wait) {
            changed_.wait(lock, [&] { return !waiting_.empty() || closed_ || failure_; });
        }
        if (failure_) {
            return false;
        }
        if (waiting_.empty()) {
            return !closed_;
        }
        taken.swap(waiting_);
        writing_ = true;
    }
    // Outside the lock: the engine thread goes on adding lines while the
    // output takes its time.
    Result<void, platform::OutputFailure> written = sink.write(taken);
    const std::lock_guard lock(mutex_);
    writing_ = false;
    ++writes_;
    if (!written) {
        failure_ = std::move(written).error();
        waiting_.clear();
    }
    changed_.notify_all();
    return !failure_ && !(closed_ && waiting_.empty());
}

EchoOutput::EchoOutput(std::unique_ptr<EchoSink> sink, std::size_t bound)
    : queue_(std::make_shared<EchoQueue>(bound)), sink_(std::move(sink)) {}

EchoOutput::~EchoOutput() {
    if (!writer_) {
        return;
    }
    const bool written = wait_written(kEchoStallLimit);
    queue_->close();
    // A writer that failed has ended or is about to; one still in a write
    // that stalled may never return from it.
    if (written || queue_->failure()) {
        (void)writer_->join();
    } else {
        writer_->detach();
    }
}

bool EchoOutput::push(std::string_view text) {
    if (!writer_ && sink_) {
        // The thread shares the queue and the sink, so that one left behind
        // in a blocked write outlives this owner safely.
        Result<platform::Thread> started =
            platform::Thread::start("console echo", 0, [queue = queue_, sink = sink_]() -> Status {
                while (queue->write_waiting(*sink, true)) {
                }
                return {};
            });
        if (!started) {
            queue_->fail(platform::OutputFailure{false, "no writer thread: " + started.error()});
            sink_.reset();
            return false;
        }
        writer_.emplace(std::move(started).value());
    }
    return queue_->push(text);
}

bool EchoOutput::wait_written(std::chrono::milliseconds stall) {
    // Once a write has stalled, the end of the process does not wait on it
    // a second time.
    const bool waits = writer_ && !stalled_;
    const bool written = queue_->wait_written(waits ? stall : std::chrono::milliseconds(0));
    stalled_ = stalled_ || (!written && !queue_->failure());
    return written;
}

std::string not_echoed_text(std::uint64_t lines) {
    return "console: " + grouped_count(lines) + (lines == 1 ? " line" : " lines") +
           " not echoed: the output is not being read";
}

std::string echo_stopped_text(std::string_view reason) {
    return "console: the echo to standard output stopped: " + std::string(reason);
}

}  // namespace kr::engine
