// The load client's command line as a user types it: the real `korvel_load`,
// its answers on its own output files.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/korvel_process.h"
#include "support/temp_dir.h"

namespace kr::load_test {
namespace {

using namespace std::chrono_literals;

const std::string kUsageStart = "usage: korvel_load --server HOST:PORT --assets DIR";

class LoadCommandLine : public test::TempDirTest {
protected:
    // Runs `korvel_load args`; its exit code.
    std::optional<int> run(std::vector<std::string> args) {
        test::KorvelProcess::Start start;
        start.program = KR_LOAD_EXE;
        start.args = std::move(args);
        start.out = dir_ / "out.txt";
        start.err = dir_ / "err.txt";
        test::KorvelProcess process(start);
        return process.wait_exit(60s);
    }
};

TEST_F(LoadCommandLine, HelpShowsTheUsageAndIsNoError) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(run({help}), std::optional<int>(0)) << read(dir_ / "err.txt");
        EXPECT_TRUE(read(dir_ / "out.txt").starts_with(kUsageStart)) << read(dir_ / "out.txt");
        EXPECT_EQ(read(dir_ / "err.txt"), "");
    }
    // A value that reads like the option is still the value.
    EXPECT_EQ(run({"--name", "--help"}), std::optional<int>(2));
    EXPECT_TRUE(read(dir_ / "err.txt")
                    .starts_with("error: --server and --assets are needed\n" + kUsageStart))
        << read(dir_ / "err.txt");
}

}  // namespace
}  // namespace kr::load_test
