#include "platform/quit.h"

#include <atomic>
#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace kr::platform {
namespace {

class QuitFlag : public ::testing::Test {
protected:
    void SetUp() override { reset_quit_flag(); }
    void TearDown() override { reset_quit_flag(); }
};

TEST_F(QuitFlag, StartsLoweredAndRaisesOnRequest) {
    EXPECT_FALSE(quit_flag());
    raise_quit_flag();
    EXPECT_TRUE(quit_flag());
    raise_quit_flag();
    EXPECT_TRUE(quit_flag());
    reset_quit_flag();
    EXPECT_FALSE(quit_flag());
}

TEST_F(QuitFlag, InterruptAndTerminateRaiseItInsteadOfEndingTheProcess) {
    ASSERT_TRUE(install_quit_handlers().ok());
#ifdef _WIN32
    GTEST_SKIP() << "Ctrl-C reaches a Windows program as a console event, not a signal, and a "
                    "test has no console of its own to send one to";
#else
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        reset_quit_flag();
        // raise() runs the handler before it returns.
        ASSERT_EQ(std::raise(signal_number), 0);
        EXPECT_TRUE(quit_flag());
    }
#endif
}

// The process entry's watch of the engine thread: it ends with the thread,
// woken by the thread's own word, and gives up on it once a quit request
// outlived its grace, however the request came.
TEST_F(QuitFlag, TheWatchEndsWithItsThreadOrOnceAQuitRequestOutlivesTheGrace) {
    using std::chrono::milliseconds;
    std::atomic<bool> ended{false};
    const auto has_ended = [&ended] { return ended.load(); };
    // No request: the watch waits for the thread's word alone.
    Result<Thread> thread = Thread::start("ending", 0, [&ended] {
        ended.store(true);
        note_watched_end();
        return Status{};
    });
    ASSERT_TRUE(thread.ok());
    EXPECT_TRUE(wait_for_end_after_quit(has_ended, milliseconds(0)));
    EXPECT_TRUE(thread->join().ok());
    EXPECT_FALSE(quit_request_marked());

    ended.store(false);
    mark_quit_request();
    EXPECT_TRUE(quit_request_marked());
    // The game's own request leaves the signals' flag alone.
    EXPECT_FALSE(quit_flag());
    EXPECT_FALSE(wait_for_end_after_quit(has_ended, milliseconds(0)));
    // A thread that ended is no overdue one.
    ended.store(true);
    EXPECT_TRUE(wait_for_end_after_quit(has_ended, milliseconds(0)));
#ifndef _WIN32
    ended.store(false);
    reset_quit_flag();
    ASSERT_TRUE(install_quit_handlers().ok());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(quit_request_marked());
    EXPECT_FALSE(wait_for_end_after_quit(has_ended, milliseconds(0)));
#endif
}

}  // namespace
}  // namespace kr::platform
