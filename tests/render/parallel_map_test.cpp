#include "render/textures/parallel_map.h"

#include <barrier>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/panic.h"
#include "platform/panic_hook.h"
#include "platform/thread.h"

namespace kr::render {
namespace {

TEST(ParallelMap, WorkerCountIsTheSmallerOfItemsAndParallelism) {
    struct Case {
        std::size_t items, parallelism, workers;
    };
    const Case kCases[] = {{10, 16, 10}, {100, 8, 8}, {1, 16, 1}, {0, 16, 0}, {10, 1, 1}};
    for (const Case& c : kCases) {
        EXPECT_EQ(parallel_worker_count(c.items, c.parallelism), c.workers)
            << c.items << " items on " << c.parallelism;
    }
    EXPECT_GE(available_parallelism(), 1u);
}

TEST(ParallelMap, FewWorkersRunOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::vector<int> many = {1, 2, 3, 4};
    const std::vector<int> one = {7};
    for (const auto& [items, parallelism] :
         {std::pair{&many, std::size_t{1}}, std::pair{&one, std::size_t{16}}}) {
        const std::vector<bool> on_caller = parallel_map(
            *items, [&](const int&) { return std::this_thread::get_id() == caller; }, parallelism);
        EXPECT_EQ(on_caller, std::vector<bool>(items->size(), true));
    }
    EXPECT_TRUE(parallel_map(
                    std::vector<int>{}, [](const int& v) { return v; }, 8)
                    .empty());
}

TEST(ParallelMap, StartsOneThreadPerWorkerAndKeepsItemOrder) {
    // Eight items on eight workers: each job waits until all eight are
    // running at once, which only eight threads can do.
    std::vector<std::string> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back("item " + std::to_string(i));
    }
    std::barrier all_running(8);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const std::vector<std::string> out = parallel_map(
        items,
        [&](const std::string& item) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            all_running.arrive_and_wait();
            return item + " done";
        },
        8);
    ASSERT_EQ(out.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], "item " + std::to_string(i) + " done");
    }
    EXPECT_EQ(threads.size(), 8u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(ParallelMap, ManyItemsOnFewWorkersComeBackInOrder) {
    std::vector<int> items(1000);
    for (int i = 0; i < 1000; ++i) {
        items[i] = i;
    }
    const std::vector<long> squares = parallel_map(
        items, [](const int& v) { return static_cast<long>(v) * v; }, 3);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(squares[i], static_cast<long>(i) * i);
    }
}

// A job that panics on a worker reaches the crash report from that named
// thread, and the caller panics in turn once every worker has ended, as the
// process entry expects of a broken invariant.
TEST(ParallelMap, AJobThatPanicsOnAWorkerPanicsTheCaller) {
    std::mutex mutex;
    std::vector<std::optional<std::string>> panicked_on;
    const platform::PanicHook previous = platform::set_panic_hook([&](const platform::PanicInfo&) {
        const std::lock_guard<std::mutex> lock(mutex);
        panicked_on.push_back(platform::current_thread_name());
    });
    std::vector<int> items(64);
    for (int i = 0; i < 64; ++i) {
        items[i] = i;
    }
    std::string message;
    try {
        (void)parallel_map(
            items,
            [](const int& v) {
                if (v == 17) {
                    platform::panic("item 17 is broken");
                }
                return v;
            },
            4);
    } catch (const platform::Panic& p) {
        message = p.what();
    }
    (void)platform::set_panic_hook(previous);
    EXPECT_EQ(message, "a parallel worker panicked: item 17 is broken");
    EXPECT_EQ(panicked_on,
              (std::vector<std::optional<std::string>>{std::string("kr-parallel"), std::nullopt}));
}

// The job runs beside the caller: it waits for a word the caller sends only
// after the job has started, on a thread of its own; `wait` returns once it
// has ended, and a panic in it reaches the waiter.
TEST(ConcurrentJob, RunsBesideTheCallerAndPanicsTheWaiter) {
    std::barrier meet(2);
    std::thread::id ran_on;
    bool ended = false;
    ConcurrentJob job([&] {
        ran_on = std::this_thread::get_id();
        meet.arrive_and_wait();
        ended = true;
    });
    meet.arrive_and_wait();
    job.wait();
    EXPECT_TRUE(ended);
    EXPECT_NE(ran_on, std::this_thread::get_id());

    const platform::PanicHook previous =
        platform::set_panic_hook([](const platform::PanicInfo&) {});
    std::string message;
    try {
        ConcurrentJob broken([] { platform::panic("the job is broken"); });
        broken.wait();
    } catch (const platform::Panic& p) {
        message = p.what();
    }
    (void)platform::set_panic_hook(previous);
    EXPECT_EQ(message, "a concurrent job panicked: the job is broken");
}

}  // namespace
}  // namespace kr::render
