/*
 * Checks loading and saving the settings file on disk, with each test working in its own paths
 * under dir_. A load gives an error, no record when the file is absent, or a record. A failed load
 * is remembered by that SettingsFile object, and its next save first moves the unreadable file to
 * the .bad path, so the order of load and save on one object matters.
 */
#include "shell/settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kr::shell {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public test::TempDirTest {
protected:
    void SetUp() override {
        // Runs first because both paths below are built from dir_.
        TempDirTest::SetUp();
        path_ = dir_ / "settings.ron";
        bad_ = dir_ / "settings.ron.bad";
    }
    static Settings named(const std::string& name) {
        Settings s;
        s.player.name = name;
        // A known password lets the tests search error texts for it.
        s.server.password = "hunter2";
        return s;
    }

    fs::path path_;
    fs::path bad_;
};

TEST_F(SettingsFileTest, AnAbsentFileIsNoRecordAndNoError) {
    SettingsFile file(path_);
    auto loaded = file.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_FALSE(loaded->has_value());
    EXPECT_FALSE(file.failed_to_read());
}

TEST_F(SettingsFileTest, SavesForTheOwnerOnlyAndReadsBack) {
    SettingsFile file(path_);
    const Settings s = named("Ann");
    auto saved = file.save(s);
    ASSERT_TRUE(saved.ok()) << saved.error();
    // A successful save returns an optional note, which is empty when no old file had to be kept
    // aside.
    EXPECT_FALSE(saved->has_value());
    EXPECT_EQ(read(path_), save_settings_text(s));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    // A new object has to get the record from the disk.
    auto loaded = SettingsFile(path_).load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, s);
}

TEST_F(SettingsFileTest, ReadsBytesThatAreNotUtf8AsReplacementCharacters) {
    // The byte 0xFF never occurs in UTF-8. It is read as U+FFFD, whose three UTF-8 bytes are EF BF
    // BD.
    write(path_, "(player: (name: Some(\"a\xff\")))");
    auto loaded = SettingsFile(path_).load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->player.name, "a\xEF\xBF\xBD");
}

TEST_F(SettingsFileTest, AFileThatDoesNotReadGivesItsPathAndReasonButNoPassword) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each text holds the password, twice inside the very span the error points at, yet the
    // message gives just position and reason.
    const Case kCases[] = {
        {"(server: (password: Some(\"hunter2\"), port: Some(70000)))",
         "1:49-1:54: Integer is out of bounds"},
        {"(server: (password: Some(\"hunter2\\q\")))", "1:26-1:36: Unknown escape character"},
        {"(server: (password: Some(\"hunter2)))", "1:26-1:37: Expected end of string"},
        {"(server: (password: Some(hunter2)))", "1:25-1:26: Expected string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        write(path_, c.text);
        SettingsFile file(path_);
        auto loaded = file.load();
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), path_.string() + ": " + c.reason);
        EXPECT_EQ(loaded.error().find("hunter2"), std::string::npos);
        EXPECT_TRUE(file.failed_to_read());
    }
}

TEST_F(SettingsFileTest, TheFirstSaveKeepsAnUnreadableFileAside) {
    write(path_, "Settings(player: (name: Some(\"Ann\"), tank: Some(300)))");
    // An older copy at the .bad path is replaced, not a cause for failure.
    write(bad_, "an older bad copy");
    SettingsFile file(path_);
    ASSERT_FALSE(file.load().ok());

    auto first = file.save(named("Bob"));
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(**first, "the unreadable settings file was kept as " + bad_.string());
    EXPECT_EQ(read(bad_), "Settings(player: (name: Some(\"Ann\"), tank: Some(300)))");
    EXPECT_EQ(read(path_), save_settings_text(named("Bob")));
    // With the flag cleared, the second save writes directly and leaves the kept copy alone.
    EXPECT_FALSE(file.failed_to_read());

    auto second = file.save(named("Cy"));
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(read(bad_), "Settings(player: (name: Some(\"Ann\"), tank: Some(300)))");
    EXPECT_EQ(read(path_), save_settings_text(named("Cy")));
}

TEST_F(SettingsFileTest, NothingIsWrittenWhenTheUnreadableFileCannotBeKept) {
    write(path_, "broken");
    // A folder in the way of the kept copy makes the rename fail.
    fs::create_directories(bad_ / "inside");
    SettingsFile file(path_);
    ASSERT_FALSE(file.load().ok());
    auto saved = file.save(named("Bob"));
    ASSERT_FALSE(saved.ok());
    // A result of 0 means the message starts with this text; what follows it is left open.
    EXPECT_EQ(saved.error().find("settings not saved: cannot rename " + path_.string()), 0u)
        << saved.error();
    EXPECT_EQ(saved.error().find("hunter2"), std::string::npos);
    EXPECT_EQ(read(path_), "broken");
    // The flag stays set, as the unreadable file is still in place.
    EXPECT_TRUE(file.failed_to_read());
}

TEST_F(SettingsFileTest, AFileRemovedSinceTheFailedLoadLeavesNothingToKeep) {
    write(path_, "broken");
    SettingsFile file(path_);
    ASSERT_FALSE(file.load().ok());
    // The flag is still set but there is nothing to rename, so the save succeeds without a note.
    fs::remove(path_);
    auto saved = file.save(named("Bob"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_FALSE(saved->has_value());
    EXPECT_FALSE(fs::exists(bad_));
    EXPECT_EQ(read(path_), save_settings_text(named("Bob")));
}

}  // namespace
}  // namespace kr::shell
