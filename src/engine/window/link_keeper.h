#pragma once
// A thread of its own that keeps the server's link alive while the frame's
// thread is held in long GPU work: on a slow machine the first frame of a
// mission compiles every shader inside one submit, and that can take longer
// than the server waits for a silent player.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/thread.h"

namespace kr::engine {

// The window's keeper wakes every half second: frames never last that long
// while the game runs smoothly, and the server waits seconds for a player.
inline constexpr std::int64_t kLinkKeeperPeriodUs = 500'000;

class LinkKeeper {
public:
    // `keep_alive` runs on the keeper's thread, only while a hold is on and
    // never while the holder runs: the holder's work must not touch what it
    // touches. It runs once a hold has lasted `period_us`, then every
    // `period_us` until the hold ends.
    LinkKeeper(std::shared_ptr<const platform::Clock> clock, std::int64_t period_us,
               std::function<void()> keep_alive);
    LinkKeeper(const LinkKeeper&) = delete;
    LinkKeeper& operator=(const LinkKeeper&) = delete;
    ~LinkKeeper();

    // Ends its hold when it goes, once a keep-alive under way has finished.
    // Holds may nest: the outermost one counts.
    class Hold {
    public:
        explicit Hold(LinkKeeper& keeper) : keeper_(&keeper) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { keeper_->release(); }

    private:
        LinkKeeper* keeper_;
    };
    [[nodiscard]] Hold hold();

private:
    void release();
    void run();

    std::shared_ptr<const platform::Clock> clock_;
    std::int64_t period_us_;
    std::function<void()> keep_alive_;
    std::shared_ptr<platform::WaitPoint> point_ = std::make_shared<platform::WaitPoint>();
    // Under point_->mutex: how many holds are on, and since when the frame's
    // thread is held or the last keep-alive of this hold ran.
    std::uint32_t depth_ = 0;
    std::int64_t held_since_us_ = 0;
    bool stop_ = false;
    platform::Thread thread_;
};

// Runs `work` under a hold of `keeper`, or plainly without one.
template <class Work>
decltype(auto) held_by(LinkKeeper* keeper, Work&& work) {
    if (keeper == nullptr) {
        return work();
    }
    const LinkKeeper::Hold hold = keeper->hold();
    return work();
}

}  // namespace kr::engine
