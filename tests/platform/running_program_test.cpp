#include "platform/running_program.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

// The path is what the layout looks beside for the game's data, so it must
// be this very program, whole and absolute, on every system.
TEST(RunningProgram, TheExecutablePathIsThisTestProgram) {
    const std::optional<fs::path> path = executable_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->is_absolute()) << path->string();
    EXPECT_TRUE(fs::is_regular_file(*path)) << path->string();
    EXPECT_EQ(path->stem().string(), "test_platform");
}

TEST(RunningProgram, TheProcessIdIsTheOneTheSystemGaveThisProcess) {
    EXPECT_NE(process_id(), 0u);
    EXPECT_EQ(process_id(), process_id());
#ifdef __linux__
    // /proc/self names the reading process by its id.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(self.filename().string(), std::to_string(process_id()));
#endif
}

}  // namespace
}  // namespace kr::platform
