/*
 * Runs WorkAhead with jobs that log their thread, to pin down where each job is made, used and
 * dropped. The log is held by shared pointer and outlives the WorkAhead; the tests read it without
 * its lock, and only after the block holding the WorkAhead has ended. One test uses a job that
 * panics instead, and looks at what the taker gets.
 */
#include "platform/work_ahead.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/panic.h"

namespace kr::platform {
namespace {

// What the workers' jobs did, by thread: where each job was made, where its
// items were made and where it was dropped.
struct JobLog {
    // Guards the three containers below, which several workers may write at once.
    std::mutex mutex;
    std::vector<std::thread::id> made;
    std::map<std::size_t, std::thread::id> items;
    std::vector<std::thread::id> dropped;
};

// Logs the thread on which it is destroyed.
struct DropNote {
    std::shared_ptr<JobLog> log;
    ~DropNote() {
        const std::lock_guard<std::mutex> lock(log->mutex);
        log->dropped.push_back(std::this_thread::get_id());
    }
};

WorkAhead<std::string>::JobMaker logging_jobs(const std::shared_ptr<JobLog>& log) {
    return [log]() -> WorkAhead<std::string>::Job {
        {
            const std::lock_guard<std::mutex> lock(log->mutex);
            log->made.push_back(std::this_thread::get_id());
        }
        // Shared, so that it is destroyed once, with the last copy of the job. A DropNote captured
        // by value would log a drop for each copy or moved-from lambda.
        auto note = std::make_shared<DropNote>(log);
        return [log, note](std::size_t i) {
            const std::lock_guard<std::mutex> lock(log->mutex);
            log->items[i] = std::this_thread::get_id();
            return "item " + std::to_string(i);
        };
    };
}

TEST(WorkAhead, GivesEachResultInOrderFromJobsMadeAndDroppedOnTheirOwnThreads) {
    constexpr std::size_t kItems = 40;
    const auto log = std::make_shared<JobLog>();
    {
        WorkAhead<std::string> work(kItems, 3, logging_jobs(log), "kr-test");
        for (std::size_t i = 0; i < kItems; ++i) {
            EXPECT_EQ(work.take(i), "item " + std::to_string(i));
        }
    }
    // An upper bound only: the test does not demand that all three workers made a job.
    ASSERT_LE(log->made.size(), 3u);
    EXPECT_EQ(log->items.size(), kItems);
    const std::set<std::thread::id> makers(log->made.begin(), log->made.end());
    // No thread made two jobs.
    EXPECT_EQ(makers.size(), log->made.size());
    EXPECT_EQ(makers.count(std::this_thread::get_id()), 0u);
    for (const auto& [item, thread] : log->items) {
        EXPECT_EQ(makers.count(thread), 1u) << item;
    }
    // Compared as sets: this checks which threads dropped jobs, not how often.
    EXPECT_EQ(std::set<std::thread::id>(log->dropped.begin(), log->dropped.end()), makers);
}

TEST(WorkAhead, ALoopLeftEarlyWaitsForTheWorkersAndTheirJobsAreDropped) {
    const auto log = std::make_shared<JobLog>();
    {
        WorkAhead<std::string> work(1000, 2, logging_jobs(log), "kr-test");
        EXPECT_EQ(work.take(0), "item 0");
    }
    // The counts can be compared here only if no worker is still running, so this relies on the
    // destructor waiting.
    EXPECT_EQ(log->dropped.size(), log->made.size());
}

TEST(WorkAhead, AJobThatPanicsPanicsTheTakerForThatItemOnly) {
    WorkAhead<int> work(
        3, 2,
        [] {
            return [](std::size_t i) {
                if (i == 1) {
                    panic("item 1 broke");
                }
                return static_cast<int>(i) * 10;
            };
        },
        "kr-test");
    EXPECT_EQ(work.take(0), 0);
    EXPECT_THROW((void)work.take(1), Panic);
    // The panic for item 1 must not spoil the items after it.
    EXPECT_EQ(work.take(2), 20);
}

TEST(WorkAhead, NoWorkersMakesEachResultOnTheTakingThread) {
    const auto log = std::make_shared<JobLog>();
    {
        WorkAhead<std::string> work(2, 0, logging_jobs(log), "kr-test");
        EXPECT_EQ(work.take(0), "item 0");
        EXPECT_EQ(work.take(1), "item 1");
    }
    // One entry for two items: the same job serves both.
    EXPECT_EQ(log->made, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(log->dropped, std::vector<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace kr::platform
