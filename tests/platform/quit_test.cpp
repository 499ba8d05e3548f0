#include "platform/quit.h"

#include <csignal>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kr::platform
