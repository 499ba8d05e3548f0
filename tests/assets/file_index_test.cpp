/*
 * Builds indexes over real temporary folders and checks what gets listed and how it is found. An
 * index maps the lower-cased path of a file, relative to the root and with forward slashes, to the
 * spelling found on disk; lookups fold the letters of the asked path in the same way. The tests
 * lay out files first and build afterwards, because an index reflects the tree as it stood at the
 * time of the build. The cases at the edges cover skipped top-level names, links, pipes, names
 * differing only in case and bytes that are not UTF-8.
 */
#include "assets/file_index.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kr::assets {
namespace {

namespace fs = std::filesystem;

// Given in lower case, while the tests below put "Mods" and "GAMEDATA" on disk: the skip has to
// match in any letter case.
constexpr std::array<std::string_view, 2> kSkip = {"mods", "gamedata"};

class FileIndexTest : public test::TempDirTest {
protected:
    // Creates the parent folders as needed and writes the relative path as the file's content.
    void put(const std::string& relative) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        write(path, relative);
    }
    // With the default empty span nothing is skipped, so a test must pass kSkip to see names left
    // out.
    FileIndex build(std::span<const std::string_view> skip = {}) const {
        FileIndex index;
        build_file_index(dir_, dir_, skip, index);
        return index;
    }
    // Sorted, so a test can compare the whole index at once.
    static std::map<std::string, std::string> sorted(const FileIndex& index) {
        return {index.begin(), index.end()};
    }
};

TEST_F(FileIndexTest, ListsEveryFileUnderItsLowerCasedPath) {
    put("Settings.RON");
    put("Game/Client/players.cs");
    put("legacy/game/server/Prefs.cs");
    // Folders get no entry of their own, so this empty branch must not show up in the expected
    // map.
    fs::create_directories(dir_ / "empty/inside");
    const std::map<std::string, std::string> expected = {
        {"game/client/players.cs", "Game/Client/players.cs"},
        {"legacy/game/server/prefs.cs", "legacy/game/server/Prefs.cs"},
        {"settings.ron", "Settings.RON"},
    };
    EXPECT_EQ(sorted(build()), expected);
}

TEST_F(FileIndexTest, ARootThatCannotBeListedLeavesTheIndexEmpty) {
    FileIndex index;
    build_file_index(dir_ / "missing", dir_ / "missing", kSkip, index);
    EXPECT_TRUE(index.empty());
    // The second way to fail: the root exists but is a file, which must not be listed as its own
    // entry.
    put("plain.txt");
    build_file_index(dir_ / "plain.txt", dir_ / "plain.txt", kSkip, index);
    EXPECT_TRUE(index.empty());
}

TEST_F(FileIndexTest, LeavesOutTheSkippedNamesAtTheTopOnly) {
    put("Mods/Desert/data/x.ron");
    put("GAMEDATA");  // a file at the top that bears a skipped name
    put("profiles/mods/x.ron");
    put("profiles/gamedata/y.ron");
    put("settings.ron");
    const std::map<std::string, std::string> expected = {
        {"profiles/gamedata/y.ron", "profiles/gamedata/y.ron"},
        {"profiles/mods/x.ron", "profiles/mods/x.ron"},
        {"settings.ron", "settings.ron"},
    };
    EXPECT_EQ(sorted(build(kSkip)), expected);
}

TEST_F(FileIndexTest, FindsAPathInAnyLetterCaseAndGivesItsOnDiskSpelling) {
    put("Game/Client/players.cs");
    const FileIndex index = build();
    EXPECT_EQ(find_indexed_file(index, "GAME/CLIENT/PLAYERS.CS"), "Game/Client/players.cs");
    EXPECT_EQ(find_indexed_file(index, "game/client/players.cs"), "Game/Client/players.cs");
    // Only letters are folded: other spellings of the same path are not found.
    EXPECT_EQ(find_indexed_file(index, "game\\client\\players.cs"), std::nullopt);
    // Paths are compared as text, not resolved, so a leading "./" is enough to miss. The next line
    // shows that a folder is not found even though a file below it is indexed.
    EXPECT_EQ(find_indexed_file(index, "./game/client/players.cs"), std::nullopt);
    EXPECT_EQ(find_indexed_file(index, "game/client"), std::nullopt);
}

TEST_F(FileIndexTest, OfTwoCaseVariantsTheOneListedLaterIsKept) {
    put("Game/Client/Players.cs");
    put("game/client/players.cs");
    // The existence check has to come first, because fs::equivalent throws when one of its paths
    // does not exist. Where case is folded, both names lead to one folder and there are no two
    // variants to compare.
    if (!fs::exists(dir_ / "game") || fs::equivalent(dir_ / "Game", dir_ / "game")) {
        GTEST_SKIP() << "this file system folds letter case";
    }
    // Which one is later is the system's listing order: find it the same way.
    std::string later;
    for (const auto& top : fs::directory_iterator(dir_)) {
        for (const auto& mid : fs::directory_iterator(top.path())) {
            for (const auto& file : fs::directory_iterator(mid.path())) {
                // Each file overwrites the one before, so the last one visited remains. Three
                // nested loops suffice because both files lie exactly two folders deep.
                later = file.path().lexically_relative(dir_).generic_string();
            }
        }
    }
    const FileIndex index = build();
    // Both paths fold to "game/client/players.cs", and one key can hold only one spelling.
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(find_indexed_file(index, "game/client/players.cs"), later);
}

TEST_F(FileIndexTest, DoesNotFollowLinksToFolders) {
    put("data/a.ron");
    put("outside/b.ron");
    std::error_code ec;
    // One link back up the tree, which would never end if followed, and one
    // to a folder beside it.
    fs::create_directory_symlink(dir_, dir_ / "data/loop", ec);
    // Making links can be refused, for example for lack of rights on Windows. Only this first
    // attempt takes an error code; the calls after it throw on failure.
    if (ec) {
        GTEST_SKIP() << "no folder links here: " << ec.message();
    }
    fs::create_directory_symlink(dir_ / "outside", dir_ / "data/beside");
    fs::create_symlink(dir_ / "outside/b.ron", dir_ / "data/link.ron");
    // b.ron appears once under its real folder and not again under data/beside, but a link to a
    // file is listed under the link's own name.
    const std::map<std::string, std::string> expected = {
        {"data/a.ron", "data/a.ron"},
        {"data/link.ron", "data/link.ron"},
        {"outside/b.ron", "outside/b.ron"},
    };
    EXPECT_EQ(sorted(build()), expected);
}

#ifndef _WIN32
#ifndef _WIN32
// A pipe where a file was expected would make its reader wait forever.
TEST_F(FileIndexTest, ListsOnlyFilesNotPipes) {
    put("players.ron");
    // mkfifo returns 0 on success. Without the pipe in place the test would pass while proving
    // nothing.
    ASSERT_EQ(::mkfifo((dir_ / "progress.ron").c_str(), 0600), 0);
    const std::map<std::string, std::string> expected = {{"players.ron", "players.ron"}};
    EXPECT_EQ(sorted(build()), expected);
}
#endif

// A backslash is no separator here: the file is listed and found under the
// name it has, which opens.
TEST_F(FileIndexTest, ABackslashInANameStaysPartOfTheName) {
    put("textures/a\\b.png");
    const FileIndex index = build();
    const std::map<std::string, std::string> expected = {
        {"textures/a\\b.png", "textures/a\\b.png"}};
    EXPECT_EQ(sorted(index), expected);
    // Folding changes the letters and leaves the backslash alone, and the spelling returned can be
    // joined to the root to reach the file.
    const std::optional<std::string> found = find_indexed_file(index, "Textures/A\\B.png");
    ASSERT_TRUE(found);
    EXPECT_TRUE(fs::is_regular_file(dir_ / *found));
    EXPECT_FALSE(find_indexed_file(index, "textures/a/b.png"));
}

TEST_F(FileIndexTest, ANameThatIsNotUtf8IsListedWithReplacementCharacters) {
    // The byte 0xFF never occurs in UTF-8. It is listed as U+FFFD, whose encoding is EF BF BD, so
    // a lookup has to use those three bytes.
    put("saves/a\xff.ron");
    const FileIndex index = build();
    EXPECT_EQ(find_indexed_file(index, "SAVES/A\xEF\xBF\xBD.RON"), "saves/a\xEF\xBF\xBD.ron");
}
#endif

TEST_F(FileIndexTest, ARootGivenWithATrailingSeparatorListsTheSameRelativePaths) {
    put("Mods/x.ron");
    put("Game/y.cs");
    FileIndex index;
    // The separator is appended as text so that the path really ends in one. It must neither leak
    // into the relative paths nor stop "Mods" from counting as a top-level name.
    const fs::path root = dir_.string() + "/";
    build_file_index(root, root, kSkip, index);
    const std::map<std::string, std::string> expected = {{"game/y.cs", "Game/y.cs"}};
    EXPECT_EQ(sorted(index), expected);
}

}  // namespace
}  // namespace kr::assets
