#pragma once

// How long a thread has waited for a processor since it started, as Linux
// counts it in /proc; nothing where the system does not tell. A test that
// times a blocking call subtracts what this grew by meanwhile, and one that
// finds a process fell behind its clock asks how long the machine kept it
// waiting, so that a busy machine breaks none of their bounds.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kr::test {

// The wait in a schedstat file: its second number, in nanoseconds.
inline std::optional<std::chrono::nanoseconds> read_run_queue_wait(
    const std::filesystem::path& schedstat) {
    std::ifstream in(schedstat);
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting)) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(waiting);
}

// The calling thread's; zero where the system does not tell.
inline std::chrono::nanoseconds run_queue_wait() {
    return read_run_queue_wait("/proc/thread-self/schedstat").value_or(std::chrono::nanoseconds{});
}

// The thread of process `pid` that bears `name`.
inline std::optional<std::chrono::nanoseconds> thread_run_queue_wait(pid_t pid,
                                                                     const std::string& name) {
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) {
            return read_run_queue_wait(task.path() / "schedstat");
        }
    }
    return std::nullopt;
}

}  // namespace kr::test
