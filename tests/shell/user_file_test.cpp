/*
 * Checks how a UserFile loads, saves and sets aside one file, using real files in a temporary
 * folder. A load has three outcomes: the bytes, nothing for a missing file, or an error. The
 * object remembers a failed read, and also a failed parse that its caller reports through
 * mark_unreadable. That memory steers the next save, which first renames the bad file to a .bad
 * name beside it and returns a message saying so. A good load or a successful save clears it.
 */
#include "shell/user_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kr::shell {
namespace {

namespace fs = std::filesystem;

class UserFileTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path_ = dir_ / "players.ron";
        bad_ = dir_ / "players.ron.bad";
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out.push_back(e.path().filename().string());
        }
        // Directory iteration has no set order, so the names are sorted to be comparable.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path path_;
    fs::path bad_;
};

TEST_F(UserFileTest, LoadsTheBytesOrNothingForAMissingFile) {
    UserFile file(path_);
    auto missing = file.load();
    ASSERT_TRUE(missing.ok()) << missing.error();
    // A missing file is a success holding nullopt, so a first start is not taken for a failed
    // read.
    EXPECT_EQ(*missing, std::nullopt);
    EXPECT_FALSE(file.failed_to_read());

    // The explicit length 3 keeps the NUL in the string; a load that stopped at NUL or decoded the
    // text would not give these bytes back.
    write(path_, std::string("a\0\xff", 3));
    auto loaded = file.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, std::string("a\0\xff", 3));
    EXPECT_FALSE(file.failed_to_read());
}

TEST_F(UserFileTest, AFolderInPlaceOfTheFileIsAnErrorNamingIt) {
    fs::create_directories(path_);
    UserFile file(path_);
    auto loaded = file.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), path_.string() + ": is a folder, not a file");
    EXPECT_TRUE(file.failed_to_read());
}

TEST_F(UserFileTest, SavesWholeForTheOwnerOnlyAndLeavesNoTemporary) {
    write(path_, "old");
    UserFile file(path_);
    ASSERT_TRUE(file.load().ok());
    auto saved = file.save("new text\r\n");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, std::nullopt);
    EXPECT_EQ(read(path_), "new text\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"players.ron"});
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST_F(UserFileTest, KeepsAFileThatDidNotParseAsBadOnceBeforeTheFirstSave) {
    write(path_, "PlayersFile(broken");
    // An older kept copy is in the way, and the rename has to replace it.
    write(bad_, "an older bad copy");
    UserFile file(path_);
    ASSERT_TRUE(file.load().ok());
    file.mark_unreadable();
    EXPECT_TRUE(file.failed_to_read());

    auto first = file.save("first");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, "the unreadable players.ron file was kept as " + bad_.string());
    EXPECT_EQ(read(bad_), "PlayersFile(broken");
    EXPECT_EQ(read(path_), "first");
    EXPECT_FALSE(file.failed_to_read());

    // The first save cleared the mark, so this one renames nothing; otherwise "first" would
    // replace the broken text kept in the .bad file.
    auto second = file.save("second");
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(read(bad_), "PlayersFile(broken");
    EXPECT_EQ(read(path_), "second");
}

TEST_F(UserFileTest, ALoadThatReadsWellClearsAnEarlierFailure) {
    write(path_, "broken");
    UserFile file(path_);
    ASSERT_TRUE(file.load().ok());
    file.mark_unreadable();
    write(path_, "mended by hand");
    ASSERT_TRUE(file.load().ok());
    auto saved = file.save("new");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, std::nullopt);
    EXPECT_FALSE(fs::exists(bad_));
}

TEST_F(UserFileTest, FailedSavesNameTheFileAndWriteNothing) {
    write(path_, "broken");
    // A folder in the way of the kept copy makes the rename fail.
    fs::create_directories(bad_ / "inside");
    // The label opens the error message; `lost` below has none and uses its file name.
    UserFile file(path_, "player profiles");
    ASSERT_TRUE(file.load().ok());
    file.mark_unreadable();
    auto kept = file.save("new");
    ASSERT_FALSE(kept.ok());
    // A find result of 0 means the error starts with this text; the system's own reason follows.
    EXPECT_EQ(kept.error().find("player profiles not saved: cannot rename " + path_.string() +
                                " to " + bad_.string() + ": "),
              0u)
        << kept.error();
    // The rename comes before the write, so its failure leaves the broken file in place and still
    // marked.
    EXPECT_EQ(read(path_), "broken");
    EXPECT_TRUE(file.failed_to_read());

    const fs::path nowhere = dir_ / "missing" / "hiscores.ron";
    UserFile lost(nowhere);
    auto written = lost.save("x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().find("hiscores.ron not saved: cannot create a temporary file for " +
                                   nowhere.string() + ": "),
              0u)
        << written.error();
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace kr::shell
