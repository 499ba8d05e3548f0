#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "platform/result.h"

namespace kr::platform {

// How a thread's body failed, as its joiner learns it.
struct ThreadError {
    // The error text the body returned, or the message of what it threw.
    std::string message;
    // True when the body did not return: it panicked or threw.
    bool panicked = false;
};

// A thread with a name and a stack size of its own; std::thread offers neither.
// Dropping a handle that was not joined detaches the thread.
class Thread {
public:
    using Body = std::function<Status()>;

    // Starts `body` on a new thread. An empty name leaves the thread unnamed;
    // the operating system sees at most its first 15 bytes. A stack size of 0
    // takes the system's default; others are rounded up to what the system
    // accepts. Fails with the system's error text when no thread can be made.
    static Result<Thread> start(std::string name, std::size_t stack_size, Body body);

    Thread() = default;
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    bool joinable() const { return joinable_; }
    const std::string& name() const;

    // Waits for the thread to end. A panic, or any other exception, thrown by
    // the body comes back as an error with `panicked` set, so the process
    // entry can report it. Joining a handle that is not joinable panics.
    Result<void, ThreadError> join();

    // Lets the thread run on alone; the handle is no longer joinable.
    void detach();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    pthread_t handle_{};
#endif
    bool joinable_ = false;
};

// The full name the calling thread was started with; none on a thread started
// without a name or by anything but Thread::start (the main thread included).
std::optional<std::string> current_thread_name();

}  // namespace kr::platform
