#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <system_error>

#include <windows.h>

#include "platform/running_program.h"
#include "platform/user_dir.h"
#include "platform/utf8.h"
#else
#include <signal.h>
#endif

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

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

    // An opener runs on its own and writes what it saw by a rename, so the
    // file is whole once it reads at all (Wine may refuse a read just as the
    // rename lands): waits for it, a minute at most, by the clock rather than
    // by a count of tries that a busy machine outruns.
    static std::string wait_for_file(const fs::path& path) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string text = read(path);
        while (text.empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            text = read(path);
        }
        return text;
    }

#ifdef _WIN32
    // Windows runs no shell scripts: the tests there run child_program.cpp,
    // built beside the test program, with a mode for each script.
    static fs::path child() {
        return executable_path().value().parent_path() / "kr_child_program.exe";
    }
    static std::vector<std::string> with_mode(const char* mode, std::vector<std::string> args) {
        args.insert(args.begin(), mode);
        return args;
    }
    static std::string reason(DWORD code) {
        return std::error_code(static_cast<int>(code), std::system_category()).message();
    }
    // Sets (or with none removes) a variable of the process's environment,
    // which a started program inherits.
    static void set_variable(const std::string& name, const std::optional<std::string>& value) {
        const std::wstring wide = value ? wide_from_utf8(*value) : std::wstring();
        SetEnvironmentVariableW(wide_from_utf8(name).c_str(), value ? wide.c_str() : nullptr);
    }
#endif
};

// The line the Windows C runtime splits back into the same arguments; the
// tests on Windows check it against the system's own splitter.
TEST(WindowsCommandLine, QuotesByTheWindowsRules) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case kCases[] = {
        {{"C:\\Program Files\\korvel.exe", "--port", "28000"},
         R"("C:\Program Files\korvel.exe" --port 28000)"},
        {{"plain", "C:\\dir\\file", R"(\\server\share)"}, R"(plain C:\dir\file \\server\share)"},
        {{"", "two words", "tab\there"}, "\"\" \"two words\" \"tab\there\""},
        {{R"(say "hi")", R"(a\"b)", R"(a\\"b)"}, R"("say \"hi\"" "a\\\"b" "a\\\\\"b")"},
        // A trailing backslash before the closing quote is doubled.
        {{R"(C:\folder with space\)", R"(C:\nospace\)"}, R"("C:\folder with space\\" C:\nospace\)"},
        {{"%PATH%", "a&b|c", "^", "\xC3\xA5sa"}, "%PATH% a&b|c ^ \xC3\xA5sa"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(windows_command_line(c.args), c.line);
    }
}

TEST_F(Process, FindProgramTakesTheFirstExecutableInAnAbsoluteFolder) {
#ifdef _WIN32
    for (const char* folder : {"first", "second", "third"}) {
        fs::create_directories(dir_ / folder);
    }
    write(dir_ / "first" / "tool.txt", "");
    write(dir_ / "second" / "tool.exe", "");
    write(dir_ / "third" / "tool.exe", "");
    const fs::path found = dir_ / "second" / "tool.exe";
    const std::string list = "relative;;" + (dir_ / "first").string() + ";" +
                             (dir_ / "second").string() + ";" + (dir_ / "third").string();
    EXPECT_EQ(find_program("tool", list), found);
    EXPECT_EQ(find_program("tool.exe", list), found);
    EXPECT_FALSE(find_program("missing", list));
    EXPECT_FALSE(find_program("tool", ""));
    // A name with a folder in it is never searched for.
    EXPECT_FALSE(find_program("second\\tool", dir_.string()));
    EXPECT_FALSE(find_program("second/tool", dir_.string()));
#else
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
#endif
}

TEST_F(Process, FindProgramPassesOverRelativeFolders) {
#ifdef _WIN32
    fs::create_directories(dir_ / "here");
    write(dir_ / "here" / "tool.exe", "");
    write(dir_ / "tool.exe", "");
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    EXPECT_FALSE(find_program("tool", "here;.;"));
    fs::current_path(old);
#else
    script(dir_ / "here", "tool", "exit 0\n");
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    EXPECT_FALSE(find_program("tool", "here:.:"));
    fs::current_path(old);
#endif
}

TEST_F(Process, RunProgramOutputCollectsStandardOutputOfAZeroExit) {
#ifdef _WIN32
    // The arguments arrive as given, characters outside the ANSI code page
    // too, nothing is read from standard input and standard error is not
    // part of the output.
    EXPECT_EQ(run_program_output(child(), with_mode("echo-out", {"-x", "two words", "%PATH%;dir",
                                                                 "Zürich \u2713"})),
              "[-x][two words][%PATH%;dir][Zürich \u2713]");
#else
    const fs::path tool = script(dir_, "tool",
                                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                                 "echo oops >&2\n"
                                 "read line && printf 'read %s' \"$line\"\n"
                                 "exit 0\n");
    const std::vector<std::string> args = {"-x", "two words", "$HOME;ls"};
    // The arguments arrive as given, nothing is read from standard input and
    // standard error is not part of the output.
    EXPECT_EQ(run_program_output(tool, args), "[-x][two words][$HOME;ls]");
#endif
}

TEST_F(Process, RunProgramOutputIsNoneForAFailureOrAMissingProgram) {
#ifdef _WIN32
    EXPECT_FALSE(run_program_output(child(), with_mode("exit", {"22"})));
    EXPECT_FALSE(run_program_output(child(), with_mode("crash", {})));
    EXPECT_FALSE(run_program_output(dir_ / "nothing-here.exe", {}));
#else
    const fs::path failing = script(dir_, "failing", "echo partial\nexit 22\n");
    EXPECT_FALSE(run_program_output(failing, {}));
    const fs::path killed = script(dir_, "killed", "echo partial\nkill -9 $$\n");
    EXPECT_FALSE(run_program_output(killed, {}));
    EXPECT_FALSE(run_program_output(dir_ / "nothing-here", {}));
#endif
}

TEST_F(Process, RunProgramHandsTheArgumentsOverAsTheyAre) {
#ifdef _WIN32
    const std::vector<std::string> args = {"two words",
                                           "it's \"quoted\"",
                                           "a;b&c|d",
                                           "",
                                           "C:\\folder with space\\",
                                           R"(back\\"slash)",
                                           "\xC3\xA5sa \xF0\x9F\x98\x80"};
    const Result<ProgramRun> run =
        run_program(child(), with_mode("echo-err", args), RunOptions{.error_cap = 1024});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->success);
    EXPECT_FALSE(run->cancelled);
    EXPECT_EQ(run->status, "exit status 0");
    // Standard output went to the null device and standard input was empty.
    EXPECT_EQ(run->error_tail,
              "[two words][it's \"quoted\"][a;b&c|d][][C:\\folder with space\\]"
              "[back\\\\\"slash][\xC3\xA5sa \xF0\x9F\x98\x80](no input)");
#else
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
#endif
}

TEST_F(Process, RunProgramKeepsOnlyTheTailOfStandardError) {
#ifdef _WIN32
    // 100,000 bytes and a last line: only the last 1,000 bytes are kept.
    const std::vector<std::string> flood = {"flood", "100000"};
    const Result<ProgramRun> run = run_program(child(), flood, RunOptions{.error_cap = 1000});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->error_tail, std::string(997, 'a') + "END");
    // A cap of 0 discards standard error.
    const Result<ProgramRun> quiet = run_program(child(), flood, RunOptions{});
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(quiet->error_tail, "");
#else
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
#endif
}

TEST_F(Process, RunProgramTellsHowTheProgramEnded) {
#ifdef _WIN32
    struct Case {
        std::vector<std::string> args;
        bool success;
        const char* status;
    };
    const Case kCases[] = {
        {{"exit", "0"}, true, "exit status 0"},
        {{"exit", "1"}, false, "exit status 1"},
        {{"exit", "255"}, false, "exit status 255"},
        {{"crash"}, false, "ended by exception 0xC0000005"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        const Result<ProgramRun> run = run_program(child(), c.args, RunOptions{});
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_EQ(run->success, c.success);
        EXPECT_EQ(run->status, c.status);
    }
#else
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
#endif
}

TEST_F(Process, RunProgramGivesTheSystemReasonWhenItCannotStart) {
#ifdef _WIN32
    write(dir_ / "plain.exe", "not a program\n");
    struct Case {
        fs::path program;
        DWORD reason;
    };
    const Case kCases[] = {
        {dir_ / "nothing-here.exe", ERROR_FILE_NOT_FOUND},
        {dir_ / "plain.exe", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program.string());
        const Result<ProgramRun> run = run_program(c.program, {}, RunOptions{.error_cap = 10});
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error(), reason(c.reason));
    }
#else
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
#endif
}

TEST_F(Process, RunProgramKillsAndReapsACancelledProgram) {
#ifdef _WIN32
    const fs::path started = dir_ / "started";
    // One child keeps its standard error open while it sleeps, the other
    // closes it first, so the cancel is seen both while reading and while
    // waiting for the exit.
    for (const char* mode : {"sleep", "sleep-closed"}) {
        SCOPED_TRACE(mode);
        fs::remove(started);
        // The check answers yes once the child is surely running.
        RunOptions options{.error_cap = 1024, .cancelled = [&] { return fs::exists(started); }};
        const Result<ProgramRun> run =
            run_program(child(), with_mode(mode, {started.string()}), options);
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_TRUE(run->cancelled);
        EXPECT_FALSE(run->success);
        EXPECT_EQ(run->status, "killed");
        // Ended: the id names no process, or one that has exited.
        const auto id = static_cast<DWORD>(std::stoul(read(started)));
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (process != nullptr) {
            DWORD code = 0;
            EXPECT_TRUE(GetExitCodeProcess(process, &code));
            EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE));
            CloseHandle(process);
        }
    }
#else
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
#endif
}

TEST_F(Process, OpenWithProgramHandsTheOneArgumentWithoutAShell) {
#ifdef _WIN32
    const fs::path seen = dir_ / "seen";
    const std::optional<std::string> path = process_env("PATH");
    set_variable("PATH", child().parent_path().string());
    set_variable("KR_CHILD_ARGS_FILE", seen.string());
    const Status opened =
        open_with_program("kr_child_program", "https://a.example/x?a=1&b=$(ls);rm -rf ~ %PATH% ^&");
    set_variable("PATH", path);
    set_variable("KR_CHILD_ARGS_FILE", std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(wait_for_file(seen), "1|https://a.example/x?a=1&b=$(ls);rm -rf ~ %PATH% ^&|");
#else
    const fs::path seen = dir_ / "seen";
    const fs::path opener =
        script(dir_, "opener",
               "printf '%s|' \"$#\" \"$@\" > \"" + seen.string() + ".part\"\nmv \"" +
                   seen.string() + ".part\" \"" + seen.string() + "\"\n");
    ASSERT_TRUE(open_with_program(opener.string(), "https://a.example/x?a=1&b=$(ls);rm -rf ~"));
    EXPECT_EQ(wait_for_file(seen), "1|https://a.example/x?a=1&b=$(ls);rm -rf ~|");
#endif
}

TEST_F(Process, OpenWithProgramReportsAProgramThatCannotStart) {
#ifdef _WIN32
    const Status opened = open_with_program("kr-no-such-opener", "https://a.example/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "cannot open https://a.example/ with kr-no-such-opener: " +
                                  reason(ERROR_FILE_NOT_FOUND));
#else
    const Status opened = open_with_program("kr-no-such-opener", "https://a.example/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              "cannot open https://a.example/ with kr-no-such-opener: No such file or directory");
#endif
}

#ifdef _WIN32
// The folder and page opener needs no setting: Explorer stands in the
// system's folder, which PATH always holds.
TEST_F(Process, TheDesktopOpenerIsFoundInThePath) {
    const std::optional<fs::path> opener =
        find_program(kDesktopOpener, process_env("PATH").value_or(std::string()));
    ASSERT_TRUE(opener);
    EXPECT_EQ(CompareStringOrdinal(opener->filename().c_str(), -1, L"explorer.exe", -1, TRUE),
              CSTR_EQUAL)
        << opener->string();
}
#endif

}  // namespace
}  // namespace kr::platform
