#include "engine/host/host_timers.h"

namespace kr::engine {

std::uint32_t file_host_timer(HostTimers& timers, std::uint32_t delay_ms, HostTimerKind kind) {
    // After a wrap an id may still be pending from long ago; skipping it keeps
    // every pending id unique, which cancel-by-id relies on.
    std::uint32_t id = timers.next_id == 0 ? 1 : timers.next_id;
    while (timers.due_by_id.contains(id)) {
        id = id == 0xFFFFFFFFu ? 1 : id + 1;
    }
    timers.next_id = id == 0xFFFFFFFFu ? 1 : id + 1;
    const std::uint64_t due = timers.clock_ms + delay_ms;
    timers.queue.emplace(std::pair{due, id}, kind);
    timers.due_by_id.emplace(id, due);
    return id;
}

void cancel_host_timer(HostTimers& timers, std::uint32_t id) {
    const auto found = timers.due_by_id.find(id);
    if (found == timers.due_by_id.end()) {
        return;
    }
    timers.queue.erase(std::pair{found->second, id});
    timers.due_by_id.erase(found);
}

std::optional<std::uint64_t> host_timer_due(const HostTimers& timers, std::uint32_t id) {
    const auto found = timers.due_by_id.find(id);
    if (found == timers.due_by_id.end()) {
        return std::nullopt;
    }
    return found->second;
}

void run_due_host_timers(HostTimers& timers, const std::function<void(const HostTimer&)>& run) {
    const std::uint64_t limit = timers.clock_ms + kHostTickMs;
    // The smallest key is taken afresh each time because a handler may have
    // filed or cancelled timers.
    while (!timers.queue.empty()) {
        const auto first = timers.queue.begin();
        const auto [due, id] = first->first;
        if (due > limit) {
            break;
        }
        const HostTimer timer{id, first->second};
        timers.queue.erase(first);
        timers.due_by_id.erase(id);
        timers.clock_ms = due;
        run(timer);
    }
    timers.clock_ms = limit;
}

}  // namespace kr::engine
