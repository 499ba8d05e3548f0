#include "platform/process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

class Process : public test::TempDirTest {
protected:
    // A shell script of that name in `folder`, executable or not.
    fs::path script(const fs::path& folder, const std::string& name, const std::string& body,
                    bool executable = true) {
        fs::create_directories(folder);
        const fs::path path = folder / name;
        write(path, "#!/bin/sh\n" + body);
        fs::permissions(path, executable ? fs::perms::owner_all
                                         : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
};

TEST_F(Process, FindProgramTakesTheFirstExecutableInAnAbsoluteFolder) {
    const fs::path first = dir_ / "first";
    const fs::path second = dir_ / "second";
    script(first, "tool", "exit 0\n", false);  // not executable: passed over
    const fs::path found = script(second, "tool", "exit 0\n");
    script(dir_ / "third", "tool", "exit 0\n");
    const std::string list =
        "relative::" + first.string() + ":" + second.string() + ":" + (dir_ / "third").string();
    EXPECT_EQ(find_program("tool", list), found);
    EXPECT_FALSE(find_program("missing", list));
    EXPECT_FALSE(find_program("tool", ""));
    // A name with a folder in it is never searched for.
    EXPECT_FALSE(find_program("second/tool", dir_.string()));
}

TEST_F(Process, FindProgramPassesOverRelativeFolders) {
    script(dir_ / "here", "tool", "exit 0\n");
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    EXPECT_FALSE(find_program("tool", "here:.:"));
    fs::current_path(old);
}

TEST_F(Process, RunProgramOutputCollectsStandardOutputOfAZeroExit) {
    const fs::path tool = script(dir_, "tool",
                                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                                 "echo oops >&2\n"
                                 "read line && printf 'read %s' \"$line\"\n"
                                 "exit 0\n");
    const std::vector<std::string> args = {"-x", "two words", "$HOME;ls"};
    // The arguments arrive as given, nothing is read from standard input and
    // standard error is not part of the output.
    EXPECT_EQ(run_program_output(tool, args), "[-x][two words][$HOME;ls]");
}

TEST_F(Process, RunProgramOutputIsNoneForAFailureOrAMissingProgram) {
    const fs::path failing = script(dir_, "failing", "echo partial\nexit 22\n");
    EXPECT_FALSE(run_program_output(failing, {}));
    const fs::path killed = script(dir_, "killed", "echo partial\nkill -9 $$\n");
    EXPECT_FALSE(run_program_output(killed, {}));
    EXPECT_FALSE(run_program_output(dir_ / "nothing-here", {}));
}

TEST_F(Process, OpenWithProgramHandsTheOneArgumentWithoutAShell) {
    const fs::path seen = dir_ / "seen";
    const fs::path opener =
        script(dir_, "opener",
               "printf '%s|' \"$#\" \"$@\" > \"" + seen.string() + ".part\"\nmv \"" +
                   seen.string() + ".part\" \"" + seen.string() + "\"\n");
    ASSERT_TRUE(open_with_program(opener.string(), "https://a.example/x?a=1&b=$(ls);rm -rf ~"));
    // The opener runs on its own: wait for what it wrote, with a guard.
    for (int i = 0; i < 200000 && !fs::exists(seen); ++i) {
        std::this_thread::yield();
    }
    std::ifstream in(seen);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1|https://a.example/x?a=1&b=$(ls);rm -rf ~|");
}

TEST_F(Process, OpenWithProgramReportsAProgramThatCannotStart) {
    const Status opened = open_with_program("kr-no-such-opener", "https://a.example/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              "cannot open https://a.example/ with kr-no-such-opener: No such file or directory");
}

#endif

}  // namespace
}  // namespace kr::platform
