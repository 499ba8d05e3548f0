#include "platform/thread.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

#include "platform/panic.h"
#include "platform/thread_scratch.h"
#include "platform/utf8.h"

namespace kr::platform {

struct Thread::Shared {
    std::string name;
    Body body;
    Result<void, ThreadError> outcome;
};

namespace {

// The thread's own name, in the Shared its body holds while it runs. No
// thread_local here has a destructor (see thread_scratch.h).
thread_local const std::string* t_name = nullptr;

// What at_thread_end registered on this thread, the latest first.
struct ThreadEndCleanup {
    void (*cleanup)(void*);
    void* object;
    ThreadEndCleanup* next;
};
thread_local ThreadEndCleanup* t_cleanups = nullptr;

void run_thread_end_cleanups() {
    while (t_cleanups != nullptr) {
        ThreadEndCleanup* const c = t_cleanups;
        t_cleanups = c->next;
        c->cleanup(c->object);
        delete c;
    }
}

#ifndef _WIN32
// Linux keeps 15 bytes of a thread name plus the terminator. Cut at a
// character boundary so tools never show half of a UTF-8 sequence.
[[maybe_unused]] std::string os_thread_name(std::string_view name) {
    constexpr std::size_t kLimit = 15;
    if (name.size() <= kLimit) {
        return std::string(name);
    }
    std::size_t end = kLimit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}
#endif

void set_os_thread_name(const std::string& name) {
#if defined(_WIN32)
    // Windows keeps the whole name, for debuggers and crash dumps. The call
    // came with Windows 10 (1607) and is looked up, so that the program still
    // starts on a system without it; the compiler's headers do not declare it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description =
        reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description != nullptr) {
        (void)set_description(GetCurrentThread(), wide_from_utf8(name).c_str());
    }
#elif defined(__APPLE__)
    pthread_setname_np(os_thread_name(name).c_str());
#elif defined(__linux__)
    pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
#else
    (void)name;
#endif
}

void run_body(Thread::Shared& shared) {
    if (!shared.name.empty()) {
        t_name = &shared.name;
        set_os_thread_name(shared.name);
    }
    // The body must not take the process down: whatever ends it is handed to
    // the joiner, which decides how to report it.
    try {
        Status status = shared.body();
        if (!status.ok()) {
            shared.outcome = err(ThreadError{std::move(status).error(), false});
        }
    } catch (const Panic& p) {
        shared.outcome = err(ThreadError{p.what(), true});
    } catch (const std::exception& e) {
        shared.outcome = err(ThreadError{e.what(), true});
    } catch (...) {
        shared.outcome = err(ThreadError{"(no message)", true});
    }
    // Release what the body captured here, on its own thread, not whenever
    // the last handle happens to go, and the thread's own objects with it.
    shared.body = nullptr;
    run_thread_end_cleanups();
    t_name = nullptr;
}

#ifdef _WIN32
unsigned __stdcall thread_entry(void* arg) {
    std::unique_ptr<std::shared_ptr<Thread::Shared>> shared(
        static_cast<std::shared_ptr<Thread::Shared>*>(arg));
    run_body(**shared);
    return 0;
}
#else
void* thread_entry(void* arg) {
    std::unique_ptr<std::shared_ptr<Thread::Shared>> shared(
        static_cast<std::shared_ptr<Thread::Shared>*>(arg));
    run_body(**shared);
    return nullptr;
}

std::size_t usable_stack_size(std::size_t wanted) {
    long page = sysconf(_SC_PAGESIZE);
    std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    std::size_t size = wanted < static_cast<std::size_t>(PTHREAD_STACK_MIN)
                           ? static_cast<std::size_t>(PTHREAD_STACK_MIN)
                           : wanted;
    return (size + page_size - 1) / page_size * page_size;
}
#endif

}  // namespace

Result<Thread> Thread::start(std::string name, std::size_t stack_size, Body body) {
    auto shared = std::make_shared<Shared>();
    shared->name = std::move(name);
    shared->body = std::move(body);
    auto arg = std::make_unique<std::shared_ptr<Shared>>(shared);

    Thread thread;
#ifdef _WIN32
    // The size is a reservation: committed pages grow as the stack is used.
    std::uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(stack_size), &thread_entry, arg.get(),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        return err(std::string(std::strerror(errno)));
    }
    thread.handle_ = reinterpret_cast<void*>(handle);
#else
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        return err(std::string(std::strerror(rc)));
    }
    if (stack_size != 0) {
        rc = pthread_attr_setstacksize(&attr, usable_stack_size(stack_size));
    }
    if (rc == 0) {
        rc = pthread_create(&thread.handle_, &attr, &thread_entry, arg.get());
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return err(std::string(std::strerror(rc)));
    }
#endif
    arg.release();  // the new thread owns it now
    thread.shared_ = std::move(shared);
    thread.joinable_ = true;
    return thread;
}

Thread::Thread(Thread&& other) noexcept
    : shared_(std::move(other.shared_)),
      handle_(std::exchange(other.handle_, {})),
      joinable_(std::exchange(other.joinable_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        detach();
        shared_ = std::move(other.shared_);
        handle_ = std::exchange(other.handle_, {});
        joinable_ = std::exchange(other.joinable_, false);
    }
    return *this;
}

Thread::~Thread() {
    detach();
}

const std::string& Thread::name() const {
    static const std::string kNone;
    return shared_ ? shared_->name : kNone;
}

Result<void, ThreadError> Thread::join() {
    if (!joinable_) {
        panic("join of a thread that is not joinable");
    }
#ifdef _WIN32
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
#else
    pthread_join(handle_, nullptr);
#endif
    joinable_ = false;
    handle_ = {};
    // The thread has ended, so nobody else touches the outcome any more.
    return std::move(shared_->outcome);
}

void Thread::detach() {
    if (!joinable_) {
        return;
    }
#ifdef _WIN32
    CloseHandle(handle_);
#else
    pthread_detach(handle_);
#endif
    joinable_ = false;
    handle_ = {};
}

std::optional<std::string> current_thread_name() {
    if (t_name == nullptr) {
        return std::nullopt;
    }
    return *t_name;
}

void at_thread_end(void (*cleanup)(void*), void* object) {
    t_cleanups = new ThreadEndCleanup{cleanup, object, t_cleanups};
}

}  // namespace kr::platform
