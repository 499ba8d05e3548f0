/*
 * Tries the file writers in a temporary folder of each test's own. Replacing and creating both go
 * through a temporary file beside the target, named after the target, the writer's process id and
 * a counter, so a reader finds the old contents or the new ones. The tests make the write, the
 * final rename or the whole process fail, then check the error text, the target's contents and,
 * through names(), that nothing unexpected is left in the folder. The last test covers moving a
 * file aside under a suffix.
 */
#include "platform/file_write.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/running_program.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

class FileWrite : public test::TempDirTest {
protected:
    // Lists folders and links as well as files. Sorted because directory_iterator promises no
    // order, and the tests compare the whole list so that a stray temporary fails them.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FileWrite, CreatesAndReplacesTheWholeFile) {
    const fs::path file = dir_ / "settings.ron";
    ASSERT_TRUE(replace_file_atomically(file, "first\r\nversion\n").ok());
    EXPECT_EQ(read(file), "first\r\nversion\n");
    ASSERT_TRUE(replace_file_atomically(file, "2").ok());
    EXPECT_EQ(read(file), "2");
    ASSERT_TRUE(replace_file_atomically(file, "").ok());
    EXPECT_EQ(read(file), "");
    // Three saves in a row must leave no temporary behind.
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ron"});
}

// Windows keeps no mode bits, and a test there cannot make a write fail
// half-way as a file size limit does here.
constexpr const char* kNoModes =
    "Windows files have no mode bits: the profile folder's rights keep them private";
constexpr const char* kNoSizeLimit = "Windows has no file size limit to make a write fail half-way";

#ifndef _WIN32
// The mask drops the file type and the set-id bits, leaving the nine permission bits to compare
// with values such as 0600.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}
#endif

TEST_F(FileWrite, OwnerOnlyFilesGetMode0600) {
#ifdef _WIN32
    GTEST_SKIP() << kNoModes;
#else
    const fs::path file = dir_ / "settings.ron";
    write(file, "old");
    // Starts from a file others can read, so the test fails if the replacement takes over the old
    // file's mode.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(replace_file_atomically(file, "new", {.owner_only = true}).ok());
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(read(file), "new");
#endif
}

// The write itself fails half-way, as on a full disk; as root a read-only
// folder would not stop it, a file size limit does.
TEST_F(FileWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
#ifdef _WIN32
    GTEST_SKIP() << kNoSizeLimit;
#else
    const fs::path file = dir_ / "settings.ron";
    write(file, "old contents");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error instead, and that is the path under test.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since a process without privileges could not raise a lowered
    // hard limit again. Four bytes are far fewer than the 1000 to be written.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status st = replace_file_atomically(file, std::string(1000, 'x'), {.owner_only = true});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are put back before the first ASSERT, which returns from the test when it
    // fails; a limit of 4 bytes left in place would break later writes of this process.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(st.ok());
    // The message names the file the caller asked for, not the temporary.
    EXPECT_NE(st.error().find("cannot write " + file.string() + ": "), std::string::npos)
        << st.error();
    EXPECT_EQ(read(file), "old contents");
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ron"});
#endif
}

// A save killed half-way, as SIGKILL or a crash would end it, leaves its
// temporary file; only such files of the named file, and only those of a
// writer that is gone, are removed afterwards. (On Windows, which cannot
// fork a writer to kill, only the planted files.)
TEST_F(FileWrite, LeftoverTemporariesOfAGoneWriterAreRemovedAndNothingElse) {
    const fs::path file = dir_ / "settings.ron";
    write(file, "old");
    // Added to the expected count of removed files below: 1 where a writer was forked and killed,
    // otherwise 0.
    std::size_t killed_writers = 0;
#ifndef _WIN32
    // The child is a copy of the whole test program. Should the signal not end it, it leaves by
    // _exit, so it does not run the remaining tests a second time, and the WIFSIGNALED check
    // fails.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit's signal ends the writer in its write.
        struct rlimit small {};
        small.rlim_cur = 4;
        small.rlim_max = RLIM_INFINITY;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // A signal that is ignored stays ignored across fork, so the default action is set
        // explicitly.
        std::signal(SIGXFSZ, SIG_DFL);
        (void)replace_file_atomically(file, std::string(1000, 'x'));
        ::_exit(0);
    }
    int status = 0;
    // Waiting also reaps the child. Until then it would remain as a zombie whose process id still
    // exists, and its temporary could pass for that of a living writer.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The counter goes on from this process's writes.
    const std::vector<std::string> after_kill = names();
    // The target and the child's temporary. The target sorts first because its name is a prefix of
    // the other, so the temporary is at index 1.
    ASSERT_EQ(after_kill.size(), 2u);
    EXPECT_TRUE(after_kill[1].starts_with("settings.ron." + std::to_string(child) + "."));
    EXPECT_TRUE(after_kill[1].ends_with(".tmp"));
    killed_writers = 1;
#endif

    // No system gives a process this id.
    const std::string gone = "2147483646";
    const std::string own = std::to_string(process_id());
    // Only the first name is to be removed: target, id of a gone process, counter, .tmp. Each of
    // the others misses in one way: no id and counter, a single number, an id that is not a
    // number, text after .tmp, a negative counter, a writer still running (this process), another
    // file, a longer name that merely ends in the target's.
    const std::vector<std::string> planted = {"settings.ron." + gone + ".7.tmp",
                                              "settings.ron.tmp",
                                              "settings.ron.12.tmp",
                                              "settings.ron.x.1.tmp",
                                              "settings.ron." + gone + ".1.tmp.bak",
                                              "settings.ron." + gone + ".-1.tmp",
                                              "settings.ron." + own + ".9.tmp",
                                              "players.ron." + gone + ".1.tmp",
                                              "xsettings.ron." + gone + ".1.tmp"};
    for (const std::string& name : planted) {
        write(dir_ / name, "kept?");
    }
    // The name fits, but it is a folder, so it must stay.
    fs::create_directory(dir_ / ("settings.ron." + gone + ".2.tmp"));
    std::vector<std::string> kept = {"players.ron." + gone + ".1.tmp",
                                     "settings.ron",
                                     "settings.ron." + gone + ".-1.tmp",
                                     "settings.ron." + gone + ".1.tmp.bak",
                                     "settings.ron." + gone + ".2.tmp",
                                     "settings.ron." + own + ".9.tmp",
                                     "settings.ron.12.tmp",
                                     "settings.ron.tmp",
                                     "settings.ron.x.1.tmp",
                                     "xsettings.ron." + gone + ".1.tmp"};
    // Windows lets only privileged users make a link.
    std::error_code link_error;
    // The name fits here too, but a link is not a temporary a writer left, so it is kept where the
    // system allows making it.
    fs::create_symlink(file, dir_ / ("settings.ron." + gone + ".3.tmp"), link_error);
    if (!link_error) {
        kept.push_back("settings.ron." + gone + ".3.tmp");
    }

    // The planted file and, where a writer was killed, its temporary: 2 in that case, otherwise 1.
    EXPECT_EQ(remove_leftover_temporaries(dir_, "settings.ron"), 1 + killed_writers);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(), kept);
    // The killed writer had not touched the target either: it died before its temporary could take
    // the target's place.
    EXPECT_EQ(read(file), "old");
    // A folder that cannot be read removes nothing and is no error.
    EXPECT_EQ(remove_leftover_temporaries(dir_ / "absent", "settings.ron"), 0u);
}

TEST_F(FileWrite, AFailedRenameRemovesTheTemporary) {
    // A folder with something in it cannot be replaced by a file.
    const fs::path target = dir_ / "settings.ron";
    fs::create_directories(target / "inside");
    // Here the write succeeds and the last step fails, so the message says "cannot replace" rather
    // than "cannot write", and the complete temporary has to be removed.
    const Status st = replace_file_atomically(target, "new");
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().find("cannot replace " + target.string() + ": "), std::string::npos)
        << st.error();
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ron"});
}

TEST_F(FileWrite, AMissingFolderIsAnErrorNamingThePath) {
    // The parent folder does not exist, and the writer reports that instead of creating it.
    const fs::path file = dir_ / "no" / "settings.ron";
    const Status st = replace_file_atomically(file, "x");
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().find(file.string()), std::string::npos) << st.error();
}

TEST_F(FileWrite, CreatesANewFileButNeverReplacesOne) {
    const fs::path file = dir_ / "players.ron";
    ASSERT_TRUE(create_file_atomically(file, "first").ok());
    EXPECT_EQ(read(file), "first");
    // An existing target makes this an error, where replace_file_atomically would have overwritten
    // it. The contents are read again below because a failed status alone would not show that they
    // survived.
    const Status again = create_file_atomically(file, "second");
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("cannot create " + file.string() + ": "), std::string::npos)
        << again.error();
    EXPECT_EQ(read(file), "first");
    // Nor does it write through a folder of that name.
    fs::create_directories(dir_ / "binds.ron");
    EXPECT_FALSE(create_file_atomically(dir_ / "binds.ron", "x").ok());
    // Neither refused create may leave its temporary behind.
    EXPECT_EQ(names(), (std::vector<std::string>{"binds.ron", "players.ron"}));

    const Status no_folder = create_file_atomically(dir_ / "no" / "x.ron", "x");
    ASSERT_FALSE(no_folder.ok());
    EXPECT_NE(no_folder.error().find((dir_ / "no" / "x.ron").string()), std::string::npos)
        << no_folder.error();
}

TEST_F(FileWrite, ACreatedOwnerOnlyFileGetsMode0600) {
#ifdef _WIN32
    GTEST_SKIP() << kNoModes;
#else
    const fs::path file = dir_ / "settings.ron";
    ASSERT_TRUE(create_file_atomically(file, "new", {.owner_only = true}).ok());
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(read(file), "new");
#endif
}

TEST_F(FileWrite, AFailedCreateLeavesNoFileAndNoTemporary) {
#ifdef _WIN32
    GTEST_SKIP() << kNoSizeLimit;
#else
    // There is no earlier file this time, so the folder must be empty afterwards: a partial
    // hiscores.ron would be as wrong as a leftover temporary.
    const fs::path file = dir_ / "hiscores.ron";
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status st = create_file_atomically(file, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored ahead of the assertions here too, as a failing ASSERT would skip it.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().find("cannot write " + file.string() + ": "), std::string::npos)
        << st.error();
    EXPECT_TRUE(names().empty());
#endif
}

TEST_F(FileWrite, KeepsAFileAsideReplacingAnOlderCopy) {
    const fs::path file = dir_ / "settings.ron";
    write(file, "broken");
    write(dir_ / "settings.ron.bad", "older");
    // The suffix is added to the whole name, giving settings.ron.bad, and the older copy there is
    // overwritten without an error.
    ASSERT_TRUE(keep_file_aside(file, ".bad").ok());
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ron.bad"});
    EXPECT_EQ(read(dir_ / "settings.ron.bad"), "broken");

    // The first call moved the file away, so there is nothing left to rename. The error names both
    // the source and the destination.
    const Status missing = keep_file_aside(file, ".bad");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(
        missing.error().find("cannot rename " + file.string() + " to " + file.string() + ".bad: "),
        std::string::npos)
        << missing.error();
}

}  // namespace
}  // namespace kr::platform
