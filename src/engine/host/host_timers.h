#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

// The host's queue of timed events. The rules file theirs through HostHooks;
// the client's loading phases and message receiver file the other two kinds.
// Everything runs on the engine thread, inside the host tick.
namespace kr::engine {

// The length of one host tick in milliseconds.
inline constexpr std::uint32_t kHostTickMs = 32;

enum class HostTimerKind : std::uint8_t {
    // Handed to the rules' dispatch_timed_event with its id.
    rules_event = 0,
    // The end of the client's mission lighting step.
    loading_lighting = 1,
    // The end of a solo game.
    solo_game_end = 2,
};

struct HostTimer {
    std::uint32_t id = 0;
    HostTimerKind kind = HostTimerKind::rules_event;
    bool operator==(const HostTimer&) const = default;
};

// The clock and due times are 64-bit so that a server running for months
// keeps firing its timers on time instead of running into a stuck clock.
struct HostTimers {
    // Milliseconds of play; moves forward only while the tick runs timers.
    std::uint64_t clock_ms = 0;
    // The next id to hand out; 0 is never used.
    std::uint32_t next_id = 1;
    // Ordered by due time first, id second: the smallest key is the next to
    // run.
    std::map<std::pair<std::uint64_t, std::uint32_t>, HostTimerKind> queue;
    // Timer id to due time, so that a timer can be cancelled by id.
    std::unordered_map<std::uint32_t, std::uint64_t> due_by_id;
};

// Files a timer due `delay_ms` after the clock and returns its id. Ids run
// 1, 2, 3 ... and after 0xFFFFFFFF start again at 1, passing over ids that
// are still pending.
std::uint32_t file_host_timer(HostTimers& timers, std::uint32_t delay_ms, HostTimerKind kind);

// Removes the pending timer of that id; an unknown or fired id changes
// nothing.
void cancel_host_timer(HostTimers& timers, std::uint32_t id);

// The due time of a pending timer; none for an unknown or fired id.
std::optional<std::uint64_t> host_timer_due(const HostTimers& timers, std::uint32_t id);

// Runs the timers due within the coming tick (due at most clock + 32), in
// the order of (due time, id), then sets the clock to clock + 32. Before each
// one runs the clock is set to its due time, so delays filed by a handler
// count from there; a handler may file and cancel timers, and one it files
// within the limit runs in this same call.
void run_due_host_timers(HostTimers& timers, const std::function<void(const HostTimer&)>& run);

}  // namespace kr::engine
