#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kr::platform {

// A mutex and the condition its sleepers wait on. It is shared so that a clock
// which wakes sleepers from another thread can keep it alive while it does.
struct WaitPoint {
    std::mutex mutex;
    std::condition_variable cv;
};

// The monotonic time source. Code that measures or waits takes a Clock so that
// tests can hand it a ManualClock and decide when time passes.
class Clock {
public:
    virtual ~Clock() = default;

    // Microseconds since an arbitrary fixed start; never decreases.
    virtual std::int64_t now_us() const = 0;
    // Whole milliseconds of now_us(), rounded down.
    std::int64_t now_ms() const;

    // Blocks on point->cv, whose mutex `lock` holds, until the point is
    // notified or the clock reads at least deadline_us. It may also return
    // early, so callers check their condition again and loop.
    virtual void wait_until(const std::shared_ptr<WaitPoint>& point,
                            std::unique_lock<std::mutex>& lock, std::int64_t deadline_us) const = 0;

    // Blocks the calling thread until the clock reads at least deadline_us.
    // Nothing wakes such a sleep early: by default it waits on a point of its
    // own, which a clock that moves time by hand notifies.
    virtual void sleep_until(std::int64_t deadline_us) const;
};

// The operating system's monotonic clock.
class SteadyClock final : public Clock {
public:
    std::int64_t now_us() const override;
    void wait_until(const std::shared_ptr<WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                    std::int64_t deadline_us) const override;
    // One sleep of the system's to the deadline: no wait point is made and
    // no condition waited on, as nothing could notify it.
    void sleep_until(std::int64_t deadline_us) const override;
};

// SteadyClock's reading when the process's static objects were made, just
// before main: what a start's timings count from.
std::int64_t process_start_us();

// A clock that moves only when told to. Threads waiting on it wake when an
// advance reaches their deadline, so tests never sleep.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start_us = 0) : now_(start_us) {}

    std::int64_t now_us() const override;
    void wait_until(const std::shared_ptr<WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                    std::int64_t deadline_us) const override;

    // Moves the clock forward; a negative step breaks monotonicity and panics.
    void advance_us(std::int64_t step_us);
    void advance_ms(std::int64_t step_ms) { advance_us(step_ms * 1000); }

    // How many threads are blocked on this clock right now, so that a test can
    // make sure a thread is waiting before it moves time.
    std::size_t sleepers() const;
    // How many waits have begun on this clock so far. A thread woken by an
    // advance that is not yet due waits again, so a test that sees this
    // count grow knows the thread has taken in the advance.
    std::uint64_t waits_begun() const;

private:
    mutable std::mutex mutex_;
    std::int64_t now_;
    mutable std::vector<std::shared_ptr<WaitPoint>> sleepers_;
    mutable std::uint64_t waits_begun_ = 0;
};

// Whole seconds since the Unix epoch by the wall clock; 0 when the clock
// reads before 1970.
std::int64_t unix_time_seconds();

// A Unix time as a date and time of day in UTC, by the proleptic Gregorian
// calendar; a time before 1970 reads as 1970-01-01 00:00:00.
struct UtcTime {
    std::int64_t year = 1970;
    std::int64_t month = 1;
    std::int64_t day = 1;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
};
UtcTime utc_time(std::int64_t unix_seconds);

// "2024-03-05 07:08:59 UTC", or "2024-03-05 07:08 UTC" without the seconds;
// every field zero-padded.
std::string utc_text(std::int64_t unix_seconds, bool seconds);

// now_us + step_us, held at the ends of the range instead of overflowing, so that a
// huge timeout means "no deadline".
std::int64_t deadline_after(std::int64_t now_us, std::int64_t step_us);

}  // namespace kr::platform
