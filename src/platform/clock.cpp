#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/panic.h"

namespace kr::platform {

std::int64_t Clock::now_ms() const {
    const std::int64_t us = now_us();
    // Round towards negative infinity so that a clock started below zero still
    // ticks over on whole milliseconds.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

void Clock::sleep_until(std::int64_t deadline_us) const {
    auto point = std::make_shared<WaitPoint>();
    std::unique_lock<std::mutex> lock(point->mutex);
    while (now_us() < deadline_us) {
        wait_until(point, lock, deadline_us);
    }
}

std::int64_t SteadyClock::now_us() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::wait_until(const std::shared_ptr<WaitPoint>& point,
                             std::unique_lock<std::mutex>& lock, std::int64_t deadline_us) const {
    using namespace std::chrono;
    // The steady clock counts in nanoseconds; a deadline beyond what that can
    // hold is no deadline at all.
    constexpr std::int64_t kLargestUs =
        duration_cast<microseconds>(steady_clock::duration::max()).count() - 1;
    if (deadline_us >= kLargestUs) {
        point->cv.wait(lock);
        return;
    }
    point->cv.wait_until(lock, steady_clock::time_point(microseconds(deadline_us)));
}

std::int64_t ManualClock::now_us() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
}

void ManualClock::wait_until(const std::shared_ptr<WaitPoint>& point,
                             std::unique_lock<std::mutex>& lock, std::int64_t deadline_us) const {
    // The caller holds point->mutex while we register, and advance_us() takes
    // that mutex before notifying, so an advance cannot slip in between the
    // check and the wait and be lost.
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (now_ >= deadline_us) {
            return;
        }
        sleepers_.push_back(point);
        ++waits_begun_;
    }
    point->cv.wait(lock);
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = std::find(sleepers_.begin(), sleepers_.end(), point);
    if (it != sleepers_.end()) {
        sleepers_.erase(it);
    }
}

void ManualClock::advance_us(std::int64_t step_us) {
    if (step_us < 0) {
        panic("a manual clock cannot go backwards");
    }
    std::vector<std::shared_ptr<WaitPoint>> woken;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        now_ = deadline_after(now_, step_us);
        woken = sleepers_;
    }
    // Never hold our own mutex here: sleepers take it while holding theirs.
    for (const auto& point : woken) {
        std::lock_guard<std::mutex> guard(point->mutex);
        point->cv.notify_all();
    }
}

std::size_t ManualClock::sleepers() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sleepers_.size();
}

std::uint64_t ManualClock::waits_begun() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return waits_begun_;
}

std::int64_t deadline_after(std::int64_t now_us, std::int64_t step_us) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (step_us > 0 && now_us > kMax - step_us) {
        return kMax;
    }
    if (step_us < 0 && now_us < kMin - step_us) {
        return kMin;
    }
    return now_us + step_us;
}

std::int64_t unix_time_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace kr::platform
