/*
 * Checks that an installed hook receives a panic's message, that set_panic_hook hands back the
 * hook it replaces, and that a captured backtrace numbers at least two frames from 0.
 */
#include "platform/panic.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backtrace.h"
#include "platform/panic_hook.h"

namespace kr::platform {
namespace {

TEST(PanicHook, SeesEachPanicBeforeTheThreadUnwinds) {
    std::vector<PanicInfo> seen;
    const PanicHook before = set_panic_hook([&](const PanicInfo& info) { seen.push_back(info); });
    EXPECT_THROW(panic("the list broke"), Panic);
    // The hook that replaces this one is given this one back.
    const PanicHook mine = set_panic_hook(before);
    // The old hook is back before this first ASSERT, whose early return would destroy the vector
    // the lambda refers to.
    ASSERT_TRUE(mine);
    EXPECT_THROW(panic("unseen"), Panic);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "the list broke");
}

TEST(Backtrace, NamesTheFramesOfTheCallingThread) {
    const std::string frames = capture_backtrace();
    EXPECT_TRUE(frames.starts_with("0: ")) << frames;
    EXPECT_NE(frames.find("\n1: "), std::string::npos) << frames;
}

}  // namespace
}  // namespace kr::platform
