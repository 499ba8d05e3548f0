#include "platform/console.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"
#include "platform/running_program.h"
#endif

namespace kr::platform {
namespace {

#ifdef _WIN32
// A started program gets no console window of its own (the way the game
// starts its helpers), which is where a game started from Explorer stands:
// the console calls must neither fail it nor move standard streams that
// were handed to it, whatever console its parent has.
TEST(Console, WithoutAConsoleWindowTheCallsLeaveHandedStreamsInPlace) {
    const std::filesystem::path child =
        executable_path().value().parent_path() / "kr_child_program.exe";
    for (const char* role : {"game", "server"}) {
        SCOPED_TRACE(role);
        const std::vector<std::string> args = {"console", role};
        const std::optional<std::string> out = run_program_output(child, args);
        ASSERT_TRUE(out);
        // Without a parent's console the game writes its lines to the
        // standard error it was handed (here the null device, then a pipe),
        // and so does the server where it can open no console of its own;
        // the answer reached our pipe.
        EXPECT_EQ(*out, "attached 1");
        const Result<ProgramRun> run = run_program(child, args, RunOptions{.error_cap = 64});
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_EQ(run->status, "exit status 0");
        EXPECT_EQ(run->error_tail, "after");
    }
}
#else
// Here a process always has its standard streams, whatever the role.
TEST(Console, AProcessAlwaysHasItsStandardStreams) {
    EXPECT_TRUE(attach_console(false));
    EXPECT_TRUE(attach_console(true));
}
#endif

}  // namespace
}  // namespace kr::platform
