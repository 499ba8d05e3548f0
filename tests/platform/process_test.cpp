#include "platform/process.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#endif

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

TEST_F(Process, RunProgramHandsTheArgumentsOverAsTheyAre) {
    const fs::path tool = script(dir_, "tool",
                                 "for a in \"$@\"; do printf '[%s]' \"$a\" >&2; done\n"
                                 "echo not collected\n"
                                 "read line || printf '(no input)' >&2\n");
    const std::vector<std::string> args = {"two words", "it's \"quoted\"", "a;b", "$(ls)", ""};
    const Result<ProgramRun> run = run_program(tool, args, RunOptions{.error_cap = 1024});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->success);
    EXPECT_FALSE(run->cancelled);
    EXPECT_EQ(run->status, "exit status 0");
    // Standard output went to /dev/null and standard input was empty.
    EXPECT_EQ(run->error_tail, "[two words][it's \"quoted\"][a;b][$(ls)][](no input)");
}

TEST_F(Process, RunProgramKeepsOnlyTheTailOfStandardError) {
    // 100,000 bytes and a last line: only the last 1,000 bytes are kept.
    const fs::path tool =
        script(dir_, "tool", "head -c 100000 /dev/zero | tr '\\0' a >&2\nprintf 'END' >&2\n");
    const Result<ProgramRun> run = run_program(tool, {}, RunOptions{.error_cap = 1000});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->error_tail, std::string(997, 'a') + "END");
    // A cap of 0 discards standard error.
    const Result<ProgramRun> quiet = run_program(tool, {}, RunOptions{});
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(quiet->error_tail, "");
}

TEST_F(Process, RunProgramTellsHowTheProgramEnded) {
    struct Case {
        const char* body;
        bool success;
        const char* status;
    };
    const Case kCases[] = {
        {"exit 0\n", true, "exit status 0"},
        {"exit 1\n", false, "exit status 1"},
        {"exit 255\n", false, "exit status 255"},
        {"kill -9 $$\n", false, "killed by signal 9"},
        {"kill -15 $$\n", false, "killed by signal 15"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        const fs::path tool = script(dir_, "tool", c.body);
        const Result<ProgramRun> run = run_program(tool, {}, RunOptions{});
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_EQ(run->success, c.success);
        EXPECT_EQ(run->status, c.status);
    }
}

TEST_F(Process, RunProgramGivesTheSystemReasonWhenItCannotStart) {
    const fs::path plain = script(dir_, "plain", "exit 0\n", false);
    struct Case {
        fs::path program;
        const char* reason;
    };
    const Case kCases[] = {
        {dir_ / "nothing-here", "No such file or directory"},
        {plain, "Permission denied"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program.string());
        const Result<ProgramRun> run = run_program(c.program, {}, RunOptions{.error_cap = 10});
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error(), c.reason);
    }
}

TEST_F(Process, RunProgramKillsAndReapsACancelledProgram) {
    const fs::path started = dir_ / "started";
    // One child keeps its standard error open while it sleeps, the other
    // closes it first, so the cancel is seen both while reading and while
    // waiting for the exit.
    const char* const kBodies[] = {"", "exec 2>&-\n"};
    for (const char* body : kBodies) {
        SCOPED_TRACE(body);
        fs::remove(started);
        const fs::path tool =
            script(dir_, "sleeper",
                   std::string(body) + "echo $$ > \"" + started.string() + ".part\"\nmv \"" +
                       started.string() + ".part\" \"" + started.string() + "\"\nexec sleep 600\n");
        // The check answers yes once the child is surely running.
        RunOptions options{.error_cap = 1024, .cancelled = [&] { return fs::exists(started); }};
        const Result<ProgramRun> run = run_program(tool, {}, options);
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_TRUE(run->cancelled);
        EXPECT_FALSE(run->success);
        EXPECT_EQ(run->status, "killed by signal 9");
        // Reaped: not even a zombie of that id is left.
        const pid_t child = static_cast<pid_t>(std::stol(read(started)));
        EXPECT_EQ(::kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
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
