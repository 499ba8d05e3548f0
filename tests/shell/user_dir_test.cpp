/*
 * Checks UserDir against a real temporary folder, comparing its answers with what is on disk. The
 * folder is listed once, and after that the listing changes through the object's own create, move
 * and forget calls. The order of put() and construction therefore matters: a file put before is
 * listed, one put after is a stray that the object has to discover on disk. Lookups ignore letter
 * case, while the stored spelling is kept.
 */
#include "shell/user_dir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#endif

namespace kr::shell {
namespace {

namespace fs = std::filesystem;

class UserDirTest : public test::TempDirTest {
protected:
    // Writes behind the back of any UserDir, which is how the tests produce strays.
    void put(const std::string& relative, const std::string& bytes) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }
    // Every file below the folder, relative, sorted.
    std::vector<std::string> files_on_disk() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (!e.is_directory()) {
                out.push_back(e.path().lexically_relative(dir_).generic_string());
            }
        }
        // Directory iteration has no defined order, so the names are sorted to compare reliably.
        // Sorting is by byte, which puts "Settings.ron" before "players.ron". Folders are left
        // out, so an emptied one does not show.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(UserDirTest, ReadsWhatTheIndexListedInAnyLetterCase) {
    put("Game/Client/Prefs.cs", "$pref::A = 1;");
    UserDir files(dir_);
    EXPECT_EQ(files.read_text("game/client/prefs.cs"), "$pref::A = 1;");
    EXPECT_EQ(files.read_file("GAME/CLIENT/PREFS.CS"), "$pref::A = 1;");
    EXPECT_EQ(files.on_disk_name("game/client/prefs.cs"), "Game/Client/Prefs.cs");
    // A folder reads as nothing, just like an unknown name.
    EXPECT_EQ(files.read_text("game/client"), std::nullopt);
    EXPECT_EQ(files.read_text("players.ron"), std::nullopt);
    // The folder is listed once: a file that appears later is not seen, and
    // one that goes away reads as nothing.
    put("players.ron", "late");
    fs::remove(dir_ / "Game/Client/Prefs.cs");
    EXPECT_EQ(files.read_text("players.ron"), std::nullopt);
    EXPECT_EQ(files.read_text("game/client/prefs.cs"), std::nullopt);
    // The failed read does not drop the entry: being listed says nothing about the file still
    // being there.
    EXPECT_TRUE(files.is_listed("game/client/prefs.cs"));
}

TEST_F(UserDirTest, CreatesParentFoldersAndListsTheNameAsPassed) {
    // The folder "fresh" does not exist yet; the first create makes it along with the subfolders.
    UserDir files(dir_ / "fresh");
    ASSERT_TRUE(files.create_file("legacy/Game/notes.txt", "abc").ok());
    EXPECT_EQ(read(dir_ / "fresh/legacy/Game/notes.txt"), "abc");
    EXPECT_EQ(files.on_disk_name("LEGACY/GAME/NOTES.TXT"), "legacy/Game/notes.txt");
    EXPECT_EQ(files.read_text("legacy/game/notes.txt"), "abc");
    ASSERT_TRUE(files.create_file("players.ron", "").ok());
    // An empty file reads as an empty string, which differs from the nullopt of a missing one.
    EXPECT_EQ(files.read_text("players.ron"), "");
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "fresh/players.ron").c_str(), &st), 0);
    // The mask strips the file type bits; 0600 lets the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST_F(UserDirTest, CreateRefusesAListedNameAndAStrayOnDisk) {
    put("Settings.ron", "mine");
    UserDir files(dir_);
    // This refusal comes from the listing, so the message holds the name as passed. The stray
    // below is refused by the file system, and that message holds the full path.
    const Status listed = files.create_file("SETTINGS.RON", "new");
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "SETTINGS.RON exists");

    // Made by another program after the listing: the system refuses it.
    put("players.ron", "theirs");
    const Status stray = files.create_file("players.ron", "new");
    ASSERT_FALSE(stray.ok());
    EXPECT_NE(stray.error().find((dir_ / "players.ron").string()), std::string::npos)
        << stray.error();
    EXPECT_FALSE(files.is_listed("players.ron"));
    EXPECT_EQ(read(dir_ / "Settings.ron"), "mine");
    EXPECT_EQ(read(dir_ / "players.ron"), "theirs");
    EXPECT_EQ(files_on_disk(), (std::vector<std::string>{"Settings.ron", "players.ron"}));
}

TEST_F(UserDirTest, AFailedCreateListsNothingAndLeavesNoFile) {
    put("blocker", "a file where a folder is needed");
    UserDir files(dir_);
    struct Case {
        const char* name;
        const char* error;  // the beginning of the error text
    };
    // The first case fails on disk because its parent is an ordinary file; the others are refused
    // for the form of the path. The message quotes the name in escaped form, so one backslash
    // appears as two.
    const Case kCases[] = {
        {"blocker/x.ron", "cannot create the folder "},
        {"../outside.ron", "bad path \"../outside.ron\""},
        {"/abs.ron", "bad path \"/abs.ron\""},
        {"a//b.ron", "bad path \"a//b.ron\""},
        {"a\\b.ron", "bad path \"a\\\\b.ron\""},
        {"./x.ron", "bad path \"./x.ron\""},
        {"", "bad path \"\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Status st = files.create_file(c.name, "x");
        ASSERT_FALSE(st.ok());
        // Position 0 means the message starts with this text; more may follow.
        EXPECT_EQ(st.error().find(c.error), 0u) << st.error();
        EXPECT_FALSE(files.is_listed(c.name));
    }
#ifndef _WIN32
    // The write itself fails half-way, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write returns an error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Four bytes are allowed and 1000 are written, so the file already exists when the write fails
    // and has to be removed again.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status st = files.create_file("hiscores.ron", std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are put back before the assertion, which would leave the test on failure
    // and let the tiny limit affect later tests.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(st.ok());
    EXPECT_FALSE(files.is_listed("hiscores.ron"));
#endif
    EXPECT_EQ(files_on_disk(), std::vector<std::string>{"blocker"});
}

TEST_F(UserDirTest, MovesAFileAndListsItUnderItsNewName) {
    put("Game/Client/Players.CS", "roster");
    UserDir files(dir_);
    // The target's spelling becomes the listed name, and its missing parent folders are created.
    ASSERT_TRUE(files.move_file("game/client/players.cs", "legacy/Game/Client/Players.CS").ok());
    EXPECT_FALSE(files.is_listed("game/client/players.cs"));
    EXPECT_EQ(files.on_disk_name("legacy/game/client/players.cs"), "legacy/Game/Client/Players.CS");
    EXPECT_EQ(files.read_text("legacy/game/client/players.cs"), "roster");
    EXPECT_EQ(files_on_disk(), std::vector<std::string>{"legacy/Game/Client/Players.CS"});
}

TEST_F(UserDirTest, AMoveOntoATakenNameFailsAndChangesNothing) {
    put("game/client/players.cs", "roster");
    put("legacy/game/client/players.cs", "older");
    put("legacy/folder/inside.txt", "x");
    UserDir files(dir_);
    put("legacy/stray.cs", "made since");
    struct Case {
        const char* target;
        const char* error;
    };
    // In order: a listed name in other letter case, a file on disk that is not listed, a folder,
    // and a malformed path. A plain POSIX rename would silently replace an existing file, so the
    // target has to be checked first.
    const Case kCases[] = {
        {"LEGACY/GAME/CLIENT/PLAYERS.CS", "LEGACY/GAME/CLIENT/PLAYERS.CS exists"},
        {"legacy/stray.cs", "legacy/stray.cs exists"},
        {"legacy/folder", "legacy/folder exists"},
        {"../players.cs", "bad path \"../players.cs\""},
    };
    // Held by value; a reference could end up comparing the index with itself.
    const assets::FileIndex before = files.index();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.target);
        const Status st = files.move_file("game/client/players.cs", c.target);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), c.error);
        EXPECT_EQ(files.index(), before);
    }
    const Status unlisted = files.move_file("game/client/hiscores.cs", "legacy/hiscores.cs");
    ASSERT_FALSE(unlisted.ok());
    EXPECT_EQ(unlisted.error(), "game/client/hiscores.cs does not exist");
    EXPECT_EQ(read(dir_ / "game/client/players.cs"), "roster");
    EXPECT_EQ(read(dir_ / "legacy/game/client/players.cs"), "older");
}

TEST_F(UserDirTest, ForgettingAFileLeavesItOnDiskWhereItStillTakesTheName) {
    put("banlist.ron", "bans");
    UserDir files(dir_);
    EXPECT_TRUE(files.is_taken("BANLIST.RON"));
    files.forget("BanList.ron");
    EXPECT_FALSE(files.is_listed("banlist.ron"));
    EXPECT_EQ(files.read_text("banlist.ron"), std::nullopt);
    // A name is taken if the disk holds it, even when the listing no longer does, so is_taken and
    // is_listed may disagree after forget.
    EXPECT_TRUE(files.is_taken("banlist.ron"));
    EXPECT_FALSE(files.is_taken("progress.ron"));
    EXPECT_EQ(read(dir_ / "banlist.ron"), "bans");
}

}  // namespace
}  // namespace kr::shell
