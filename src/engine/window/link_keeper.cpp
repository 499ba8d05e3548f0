#include "engine/window/link_keeper.h"

#include <mutex>
#include <utility>

#include "platform/panic.h"

namespace kr::engine {

LinkKeeper::LinkKeeper(std::shared_ptr<const platform::Clock> clock, std::int64_t period_us,
                       std::function<void()> keep_alive)
    : clock_(std::move(clock)), period_us_(period_us), keep_alive_(std::move(keep_alive)) {
    Result<platform::Thread> started = platform::Thread::start("link keeper", 0, [this] {
        run();
        return Status{};
    });
    if (!started) {
        platform::panic("link keeper: " + started.error());
    }
    thread_ = std::move(started).value();
}

LinkKeeper::~LinkKeeper() {
    {
        const std::lock_guard lock(point_->mutex);
        stop_ = true;
    }
    point_->cv.notify_all();
    (void)thread_.join();
}

LinkKeeper::Hold LinkKeeper::hold() {
    {
        const std::lock_guard lock(point_->mutex);
        if (depth_++ == 0) {
            held_since_us_ = clock_->now_us();
        }
    }
    return Hold(*this);
}

void LinkKeeper::release() {
    // A keep-alive runs under the mutex: this waits for one under way.
    const std::lock_guard lock(point_->mutex);
    --depth_;
}

void LinkKeeper::run() {
    std::unique_lock lock(point_->mutex);
    while (!stop_) {
        const std::int64_t now = clock_->now_us();
        if (depth_ > 0 && now - held_since_us_ >= period_us_) {
            keep_alive_();
            held_since_us_ = now;
            continue;
        }
        // Without a hold it looks again a period on: the frames' holds come
        // and go without waking it.
        const std::int64_t from = depth_ > 0 ? held_since_us_ : now;
        clock_->wait_until(point_, lock, platform::deadline_after(from, period_us_));
    }
}

}  // namespace kr::engine
