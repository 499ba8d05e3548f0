#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/panic.h"
#include "platform/thread.h"

namespace kr::render {

// The machine's hardware threads; 4 when the system cannot tell.
std::size_t available_parallelism();

// How many workers `parallel_map` starts for `items` items: never more than
// the items nor than the parallelism. Below 2 it runs on the calling thread.
inline std::size_t parallel_worker_count(std::size_t items, std::size_t parallelism) {
    return items < parallelism ? items : parallelism;
}

// Applies `job` to every item and returns the results in item order, whatever
// the order the workers finish in. The job must be callable from several
// threads at once. Workers take the next item from one shared counter, so a
// slow item does not hold up a fixed share of the others; the caller blocks
// until every worker has ended. A job that panics on a worker panics the
// caller once all have ended; where no thread can be started the caller
// takes the items itself.
template <typename Item, typename Job>
auto parallel_map(std::span<const Item> items, Job&& job,
                  std::size_t parallelism = available_parallelism())
    -> std::vector<std::invoke_result_t<Job&, const Item&>> {
    using Out = std::invoke_result_t<Job&, const Item&>;
    std::vector<Out> results;
    results.reserve(items.size());
    const std::size_t workers = parallel_worker_count(items.size(), parallelism);
    if (workers < 2) {
        for (const Item& item : items) {
            results.push_back(job(item));
        }
        return results;
    }

    struct Slot {
        std::mutex mutex;
        std::optional<Out> value;
    };
    std::vector<Slot> slots(items.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&]() -> Status {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= items.size()) {
                return {};
            }
            Out out = job(items[i]);
            const std::lock_guard<std::mutex> lock(slots[i].mutex);
            slots[i].value.emplace(std::move(out));
        }
    };
    std::vector<platform::Thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        auto started = platform::Thread::start("kr-parallel", 0, work);
        if (!started) {
            break;
        }
        threads.push_back(std::move(started).value());
    }
    std::exception_ptr caller_failure;
    if (threads.size() < workers) {
        try {
            (void)work();
        } catch (...) {
            // Thrown on once the workers, which use this frame, have ended.
            caller_failure = std::current_exception();
        }
    }
    std::optional<std::string> worker_failure;
    for (platform::Thread& thread : threads) {
        auto ended = thread.join();
        if (!ended && !worker_failure) {
            worker_failure = std::move(ended).error().message;
        }
    }
    if (caller_failure) {
        std::rethrow_exception(caller_failure);
    }
    if (worker_failure) {
        platform::panic("a parallel worker panicked: " + *worker_failure);
    }
    for (Slot& slot : slots) {
        results.push_back(std::move(*slot.value));
    }
    return results;
}

// One job on a thread of its own ("kr-concurrent") while the caller goes
// on with other work; `wait`, or dropping it, blocks until the job has
// ended. Where no thread can be started the job runs in the constructor. A
// job that panics panics the waiter, as `parallel_map` does.
class ConcurrentJob {
public:
    explicit ConcurrentJob(std::function<void()> job);
    ConcurrentJob(const ConcurrentJob&) = delete;
    ConcurrentJob& operator=(const ConcurrentJob&) = delete;
    ~ConcurrentJob();
    void wait();

private:
    std::optional<platform::Thread> thread_;
};

template <typename Item, typename Job>
auto parallel_map(const std::vector<Item>& items, Job&& job,
                  std::size_t parallelism = available_parallelism()) {
    return parallel_map(std::span<const Item>(items), std::forward<Job>(job), parallelism);
}

}  // namespace kr::render
