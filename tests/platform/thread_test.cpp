/*
 * Starts real threads and checks what comes back from them: the name and stack size the system
 * reports, how a body's end reaches the joiner, and who holds the thread after a move or a drop.
 * Bodies write into the test's locals by reference, and the test reads those after join, which
 * orders the two threads' accesses; the detached thread reports through channels instead. The
 * scratch tests share one counter of live objects and compare it with a reading taken before their
 * threads start.
 */
#include "platform/thread.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/channel.h"
#include "platform/panic.h"
#include "platform/thread_scratch.h"

#ifdef __linux__
#include <pthread.h>
#elif defined(_WIN32)
#include <windows.h>

#include "platform/utf8.h"
#endif

namespace kr::platform {
namespace {

#ifdef __linux__
std::string os_name_of_this_thread() {
    // Zeroed, so a failed call gives an empty text. Linux wants room for at least 16 bytes here:
    // 15 of the name and its terminator.
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

std::size_t stack_size_of_this_thread() {
    pthread_attr_t attr;
    std::size_t size = 0;
    // Reads the attributes of the running thread, not the defaults, into storage that must be
    // destroyed again. On failure the size stays 0, which fails the caller's check instead of
    // passing it.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}
#elif defined(_WIN32)
// Windows keeps the whole name; none where the system has no such call.
std::string os_name_of_this_thread() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time, so the program still loads where kernel32 has no such call.
    const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR name = nullptr;
    if (get_description == nullptr || FAILED(get_description(GetCurrentThread(), &name))) {
        return "";
    }
    std::string text = utf8_from_wide(name);
    // The system allocated the name and the caller must free it, which is possible only once its
    // text is converted.
    LocalFree(name);
    return text;
}

// The reservation the thread's stack may grow into.
std::size_t stack_size_of_this_thread() {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
}
#endif

TEST(Thread, RunsBodyAndJoinsWithSuccess) {
    std::atomic<int> runs{0};
    auto thread = Thread::start("worker", 0, [&]() -> Status {
        ++runs;
        return {};
    });
    ASSERT_TRUE(thread.ok()) << thread.error();
    EXPECT_TRUE(thread->joinable());
    EXPECT_EQ(thread->name(), "worker");
    EXPECT_TRUE(thread->join().ok());
    EXPECT_FALSE(thread->joinable());
    EXPECT_EQ(runs, 1);
}

TEST(Thread, BodySeesItsOwnName) {
    struct Case {
        const char* name;
        const char* os_name;  // what Linux keeps: 15 bytes, whole characters
    };
    // Linux has room for 15 bytes. Fourteen ASCII bytes leave one free and é needs two, so the
    // whole character goes and 14 bytes remain. current_thread_name must still give the full text
    // in each case.
    const Case kCases[] = {
        {"engine", "engine"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"a-name-longer-than-fifteen", "a-name-longer-t"},
        {"fourteen-bytes\xC3\xA9", "fourteen-bytes"},  // é would straddle the limit
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> seen;
        std::string os_name;
        auto thread = Thread::start(c.name, 0, [&]() -> Status {
            seen = current_thread_name();
#if defined(__linux__) || defined(_WIN32)
            os_name = os_name_of_this_thread();
#endif
            return {};
        });
        ASSERT_TRUE(thread.ok());
        ASSERT_TRUE(thread->join().ok());
        EXPECT_EQ(seen, std::optional<std::string>(c.name));
#ifdef __linux__
        EXPECT_EQ(os_name, c.os_name);
#elif defined(_WIN32)
        EXPECT_EQ(os_name, c.name);
#endif
    }
}

TEST(Thread, UnnamedThreadAndMainThreadHaveNoName) {
    EXPECT_EQ(current_thread_name(), std::nullopt);
    // Starts with a value, so the check below fails if the body never wrote to it.
    std::optional<std::string> seen = "unset";
    auto thread = Thread::start("", 0, [&]() -> Status {
        seen = current_thread_name();
        return {};
    });
    ASSERT_TRUE(thread.ok());
    ASSERT_TRUE(thread->join().ok());
    EXPECT_EQ(seen, std::nullopt);
}

#if defined(__linux__) || defined(_WIN32)
TEST(Thread, GetsTheStackSizeAskedFor) {
    // 32 << 20 is 33,554,432 bytes, or 32 MiB.
    constexpr std::size_t kEngineStack = 32u << 20;
    std::size_t size = 0;
    auto thread = Thread::start("engine", kEngineStack, [&]() -> Status {
        size = stack_size_of_this_thread();
        return {};
    });
    ASSERT_TRUE(thread.ok()) << thread.error();
    ASSERT_TRUE(thread->join().ok());
    // At least, not equal: the system may round the size up.
    EXPECT_GE(size, kEngineStack);
}

// A stack of one byte is below what pthreads accepts, so passing the request on as it stands would
// make the start fail.
TEST(Thread, TinyStackIsRaisedToTheSystemMinimum) {
    auto thread = Thread::start("tiny", 1, []() -> Status { return {}; });
    ASSERT_TRUE(thread.ok()) << thread.error();
    EXPECT_TRUE(thread->join().ok());
}
#endif

TEST(Thread, HowTheBodyEndedReachesTheJoiner) {
    struct Case {
        const char* label;
        Thread::Body body;
        const char* message;
        bool panicked;
    };
    // Only an error the body returns leaves panicked false; whatever is thrown sets it, a Panic or
    // not. A thrown int carries no text, so a fixed message takes its place.
    const Case kCases[] = {
        {"returned error", [] { return Status(err("the boot sequence failed")); },
         "the boot sequence failed", false},
        {"panic", []() -> Status { panic("failed writing to standard output: Broken pipe"); },
         "failed writing to standard output: Broken pipe", true},
        {"other exception", []() -> Status { throw std::runtime_error("out of range"); },
         "out of range", true},
        {"not an exception", []() -> Status { throw 42; }, "(no message)", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        auto thread = Thread::start("engine", 0, c.body);
        ASSERT_TRUE(thread.ok());
        auto outcome = thread->join();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message, c.message);
        EXPECT_EQ(outcome.error().panicked, c.panicked);
    }
}

TEST(Thread, DroppedHandleDetachesAndTheThreadRunsOn) {
    auto [tx, rx] = channel<std::string>();
    auto [go_tx, go_rx] = channel<int>();
    {
        // The body owns a copy of the sender but only refers to go_rx, which lives in the test's
        // scope. That holds because the body is done with go_rx before it sends, and the test
        // waits for that message.
        auto thread =
            Thread::start("detached", 0, [&, tx = tx, &go_rx = go_rx]() mutable -> Status {
                (void)go_rx.recv();  // runs on after its handle is gone
                (void)tx.send(current_thread_name().value_or("?"));
                return {};
            });
        ASSERT_TRUE(thread.ok());
    }
    { auto gone = std::move(tx); }
    // The handle is already gone when the body is let go, so an answer proves that the thread
    // outlived it. The test's own sender is gone too; were it still alive, the last recv would
    // wait forever instead of finding the channel closed.
    ASSERT_TRUE(go_tx.send(1));
    auto got = rx.recv();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, "detached");
    // Its sender drops with the body, which closes the channel.
    EXPECT_EQ(rx.recv().error(), RecvError::closed);
}

TEST(Thread, MovedHandleKeepsTheThread) {
    auto started = Thread::start("moved", 0, []() -> Status { return err("done"); });
    ASSERT_TRUE(started.ok());
    Thread first = std::move(started).value();
    Thread second;
    EXPECT_FALSE(second.joinable());
    second = std::move(first);
    EXPECT_FALSE(first.joinable());  // NOLINT(bugprone-use-after-move)
    ASSERT_TRUE(second.joinable());
    // The body's error arrives through the second handle, so the move carried the outcome along
    // with the thread.
    EXPECT_EQ(second.join().error().message, "done");
}

TEST(Thread, JoiningTwicePanics) {
    auto thread = Thread::start("once", 0, []() -> Status { return {}; });
    ASSERT_TRUE(thread.ok());
    ASSERT_TRUE(thread->join().ok());
    EXPECT_THROW((void)thread->join(), Panic);
}

// An object that counts how many of its kind live, on every thread.
std::atomic<int> g_counted_alive{0};
// Copying is deleted because an implicit copy would lower the count when destroyed without having
// raised it. A value of 0 marks an object nobody has used yet.
struct Counted {
    Counted() { ++g_counted_alive; }
    ~Counted() { --g_counted_alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value = 0;
};
// Declared and never defined: a tag only tells one scratch object from another by its type.
struct CountedTag;
struct OtherCountedTag;

TEST(ThreadScratch, EachThreadHasItsOwnAndItGoesWhenTheBodyEndsHoweverItEnds) {
    Counted& mine = thread_scratch<CountedTag, Counted>();
    mine.value = 1;
    // Read once this thread's own object exists, so that one is counted. The bodies below make two
    // objects each, 64 in all, and the count must come back to this number after the joins.
    const int alive = g_counted_alive.load();

    // Many at once, as the workers of a load are: each body finds a fresh
    // object, the same one at each use, another for another tag; half end
    // by throwing.
    std::vector<Thread> threads;
    for (int i = 0; i < 32; ++i) {
        auto thread = Thread::start("scratch", 0, [i]() -> Status {
            Counted& own = thread_scratch<CountedTag, Counted>();
            if (own.value != 0) {
                return err("not a fresh object");
            }
            // Never 0 or the 1 this test stored in its own object: the bodies write 2 to 33, so an
            // object shared between threads would show.
            own.value = i + 2;
            if (&thread_scratch<CountedTag, Counted>() != &own ||
                &thread_scratch<OtherCountedTag, Counted>() == &own) {
                return err("not one object for each tag");
            }
            if (i % 2 == 1) {
                throw std::runtime_error("ends by throwing");
            }
            return {};
        });
        ASSERT_TRUE(thread.ok());
        threads.push_back(std::move(thread).value());
    }
    for (std::size_t i = 0; i < threads.size(); ++i) {
        auto outcome = threads[i].join();
        EXPECT_EQ(outcome.ok(), i % 2 == 0)
            << i << ": " << (outcome.ok() ? std::string() : outcome.error().message);
    }
    EXPECT_EQ(g_counted_alive.load(), alive);
    // The other threads' cleanups must leave this thread's object in place, with its value.
    EXPECT_EQ((&thread_scratch<CountedTag, Counted>()), &mine);
    EXPECT_EQ(mine.value, 1);
}

// What a cleanup registered before a scratch object's first use found of
// it, at the thread's end: it runs after the object's own cleanup.
std::atomic<int> g_value_after_cleanup{-1};

TEST(ThreadScratch, AUseAfterItsCleanupGetsAFreshObjectThatGoesToo) {
    const int alive = g_counted_alive.load();
    auto thread = Thread::start("scratch", 0, []() -> Status {
        // The cleanup reports through a global atomic, since the body's scratch object is gone by
        // the time it runs. Its own use makes a second object, which must be destroyed as well for
        // the count to come out even.
        at_thread_end(
            [](void*) { g_value_after_cleanup = thread_scratch<CountedTag, Counted>().value; },
            nullptr);
        thread_scratch<CountedTag, Counted>().value = 7;
        return {};
    });
    ASSERT_TRUE(thread.ok());
    EXPECT_TRUE(thread->join().ok());
    // 7 would mean the old object was still in use, and -1 that the cleanup never ran.
    EXPECT_EQ(g_value_after_cleanup.load(), 0);
    EXPECT_EQ(g_counted_alive.load(), alive);
}

}  // namespace
}  // namespace kr::platform
