#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>

#if defined(__linux__)
#include <cerrno>
#include <ctime>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

#include "platform/panic.h"
#include "platform/thread_scratch.h"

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

#ifdef _WIN32

namespace {

// The longest single wait or sleep on Windows, whose calls take relative
// times: a later deadline is reached by waiting again.
constexpr std::int64_t kLongestWaitUs = std::int64_t{86'400} * 1'000'000;

std::int64_t performance_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// A timer that sleeps to a fraction of a millisecond; a plain sleep on
// Windows ends on the system's tick, 15.6 ms apart unless a program raised
// its rate. Windows 10 (1803) and later make one; elsewhere the handle is
// null and the sleep a plain one. One per thread, closed when its body ends.
struct SleepTimer {
    // Not named by the compiler's headers yet.
    static constexpr DWORD kHighResolution = 0x00000002;
    HANDLE handle = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
    SleepTimer() = default;
    SleepTimer(const SleepTimer&) = delete;
    SleepTimer& operator=(const SleepTimer&) = delete;
    ~SleepTimer() {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
};

struct SleepTimerTag;

void sleep_for_us(std::int64_t step_us) {
    SleepTimer& timer = thread_scratch<SleepTimerTag, SleepTimer>();
    if (timer.handle != nullptr) {
        // Negative: relative, in units of 100 ns.
        LARGE_INTEGER due;
        due.QuadPart = -step_us * 10;
        if (SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(timer.handle, INFINITE) == WAIT_OBJECT_0) {
            return;
        }
    }
    Sleep(static_cast<DWORD>((step_us + 999) / 1000));
}

}  // namespace

// The performance counter is the high-resolution monotonic count Windows
// keeps the same across processors.
std::int64_t SteadyClock::now_us() const {
    static const std::int64_t frequency = performance_frequency();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart;
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return ticks / frequency * 1'000'000 + ticks % frequency * 1'000'000 / frequency;
}

void SteadyClock::sleep_until(std::int64_t deadline_us) const {
    for (std::int64_t left = deadline_after(deadline_us, -now_us()); left > 0;
         left = deadline_after(deadline_us, -now_us())) {
        sleep_for_us(std::min(left, kLongestWaitUs));
    }
}

// The condition variable's own clock is not the performance counter, so the
// wait is told the time left rather than the deadline.
void SteadyClock::wait_until(const std::shared_ptr<WaitPoint>& point,
                             std::unique_lock<std::mutex>& lock, std::int64_t deadline_us) const {
    const std::int64_t left = deadline_after(deadline_us, -now_us());
    if (left <= 0) {
        return;
    }
    point->cv.wait_for(lock, std::chrono::microseconds(std::min(left, kLongestWaitUs)));
}

#else

std::int64_t SteadyClock::now_us() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep_until(std::int64_t deadline_us) const {
#if defined(__linux__)
    // The steady clock is CLOCK_MONOTONIC here. An absolute sleep needs no
    // reading of the clock around it, and a signal that cuts it short only
    // sends it back to the same deadline.
    if (deadline_us <= 0) {
        return;
    }
    timespec until{};
    until.tv_sec = static_cast<std::time_t>(deadline_us / 1'000'000);
    until.tv_nsec = static_cast<long>(deadline_us % 1'000'000 * 1'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
#else
    using namespace std::chrono;
    constexpr std::int64_t kLargestUs =
        duration_cast<microseconds>(steady_clock::duration::max()).count() - 1;
    if (deadline_us >= kLargestUs) {
        Clock::sleep_until(deadline_us);
        return;
    }
    std::this_thread::sleep_until(steady_clock::time_point(microseconds(deadline_us)));
#endif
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

#endif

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

UtcTime utc_time(std::int64_t unix_seconds) {
    const std::int64_t t = unix_seconds < 0 ? 0 : unix_seconds;
    const std::int64_t days = t / 86400;
    const std::int64_t second_of_day = t % 86400;
    // Days to a proleptic Gregorian date, counted in 400-year eras from
    // 0000-03-01 so that the leap day ends each year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    UtcTime time;
    time.day = day_of_year - (153 * mp + 2) / 5 + 1;
    time.month = mp < 10 ? mp + 3 : mp - 9;
    time.year = year_of_era + era * 400 + (time.month <= 2 ? 1 : 0);
    time.hour = second_of_day / 3600;
    time.minute = second_of_day / 60 % 60;
    time.second = second_of_day % 60;
    return time;
}

std::string utc_text(std::int64_t unix_seconds, bool seconds) {
    const UtcTime t = utc_time(unix_seconds);
    // Room for a year as wide as a 64-bit number prints, so that the compiler
    // can see no cut: the years of real clocks have four digits.
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04lld-%02lld-%02lld %02lld:%02lld",
                  static_cast<long long>(t.year), static_cast<long long>(t.month),
                  static_cast<long long>(t.day), static_cast<long long>(t.hour),
                  static_cast<long long>(t.minute));
    std::string out = text.data();
    if (seconds) {
        std::snprintf(text.data(), text.size(), ":%02lld", static_cast<long long>(t.second));
        out += text.data();
    }
    return out + " UTC";
}

}  // namespace kr::platform
