/*
 * Runs a job beside its caller, or inside the constructor if no thread starts.
 */
#include "render/textures/parallel_map.h"

#include <thread>

namespace kr::render {

std::size_t available_parallelism() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

ConcurrentJob::ConcurrentJob(std::function<void()> job) {
    // The lambda takes its own copy of `job`, leaving the parameter usable for the fallback below.
    auto started = platform::Thread::start("kr-concurrent", 0, [job]() -> Status {
        job();
        return {};
    });
    if (started) {
        thread_.emplace(std::move(started).value());
    } else {
        job();
    }
}

ConcurrentJob::~ConcurrentJob() {
    wait();
}

void ConcurrentJob::wait() {
    if (!thread_) {
        return;
    }
    auto ended = thread_->join();
    // Emptied before the check, so a later `wait` returns at once.
    thread_.reset();
    if (!ended) {
        platform::panic("a concurrent job panicked: " + ended.error().message);
    }
}

}  // namespace kr::render
