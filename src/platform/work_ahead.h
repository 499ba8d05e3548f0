#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/thread.h"

// Work started ahead of a loop that goes through its items in order: the
// workers make the items' results, lowest first, while the loop reports,
// checks and applies them one by one, so the loop's effects come in the
// same order as when it made every result itself.
namespace kr::platform {

// The cores this process may run on: its affinity mask, which `taskset` and
// a container's limits narrow, or the machine's hardware threads where the
// system does not tell. At least 1.
std::size_t usable_cores();

template <typename Out>
class WorkAhead {
public:
    using Job = std::function<Out(std::size_t)>;
    // Makes the job of one worker on that worker's thread; the job is
    // dropped there after its last item, so what it holds (a GPU device) is
    // made and ended on one thread.
    using JobMaker = std::function<Job()>;

    // Starts at most `workers` threads (never more than the items) named
    // `name`, each with `stack_size` bytes of stack (0: the system's
    // default). Where no thread can be started, `take` makes each result on
    // the calling thread.
    WorkAhead(std::size_t count, std::size_t workers, JobMaker maker, const std::string& name,
              std::size_t stack_size = 0)
        : state_(std::make_shared<State>(count, std::move(maker))) {
        const std::size_t wanted = count < workers ? count : workers;
        for (std::size_t w = 0; w < wanted; ++w) {
            auto started = Thread::start(name, stack_size, [state = state_]() -> Status {
                work(*state);
                return {};
            });
            if (!started) {
                break;
            }
            threads_.push_back(std::move(started).value());
        }
    }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Hands out no further item and waits for the items being made.
    ~WorkAhead() {
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            state_->stopped = true;
        }
        for (Thread& thread : threads_) {
            (void)thread.join();
        }
    }

    // The result of item `i`, waiting for it; each item is taken once. What
    // the job threw on a worker (a panic) is thrown here.
    Out take(std::size_t i) {
        if (threads_.empty()) {
            if (!own_job_) {
                own_job_ = state_->maker();
            }
            return own_job_(i);
        }
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->slots[i].ended; });
        Slot& slot = state_->slots[i];
        if (slot.failure) {
            std::rethrow_exception(slot.failure);
        }
        return std::move(*slot.value);
    }

private:
    struct Slot {
        std::optional<Out> value;
        std::exception_ptr failure;
        bool ended = false;
    };
    struct State {
        State(std::size_t count, JobMaker make) : maker(std::move(make)), slots(count) {}
        JobMaker maker;
        std::mutex mutex;
        std::condition_variable done;
        std::vector<Slot> slots;
        std::size_t next = 0;
        bool stopped = false;
    };

    static void work(State& state) {
        Job job;
        std::exception_ptr unmade;
        try {
            job = state.maker();
        } catch (...) {
            unmade = std::current_exception();
        }
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard<std::mutex> lock(state.mutex);
                if (state.stopped || state.next >= state.slots.size()) {
                    break;
                }
                i = state.next++;
            }
            std::optional<Out> out;
            std::exception_ptr failure = unmade;
            if (!failure) {
                try {
                    out.emplace(job(i));
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            {
                const std::lock_guard<std::mutex> lock(state.mutex);
                state.slots[i].value = std::move(out);
                state.slots[i].failure = failure;
                state.slots[i].ended = true;
            }
            state.done.notify_all();
        }
    }

    std::shared_ptr<State> state_;
    std::vector<Thread> threads_;
    Job own_job_;
};

}  // namespace kr::platform
