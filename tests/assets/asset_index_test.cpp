/*
 * Checks path normalising, lookup, layered reads and writes of the asset index against real files
 * in a temporary directory. A test first puts files under the root, user or mods folders and then
 * builds the index, which answers lookups from what it found at that moment. Later writes go
 * through write_asset_file, which updates the index it is given, so a written file is found
 * without another build. Building also installs the mods in an overlay that lives outside the
 * index, so the fixture clears it after each test.
 */
#include "assets/asset_index.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_overlay.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

namespace fs = std::filesystem;

// Letter case survives here; folding it is left to the lookup. A dot part counts only when it is
// the whole part, so "..x" passes while ".." is refused. A colon is refused wherever it stands in
// these cases, and so is a path with nothing left: "././/" loses its dots and separators and ends
// up empty.
TEST(AssetPath, NormalisesSeparatorsAndDotParts) {
    struct Case {
        const char* path;
        std::optional<std::string> normal;
    };
    const Case kCases[] = {
        {"data/tanks.ron", "data/tanks.ron"},
        {"Data\\Tanks.RON", "Data/Tanks.RON"},
        {"/data//tanks.ron", "data/tanks.ron"},
        {"./data/./tanks.ron", "data/tanks.ron"},
        {"data/tanks.ron/", "data/tanks.ron"},
        {"\\\\data\\\\x", "data/x"},
        {".hidden/..x", ".hidden/..x"},
        {"data/../secret.txt", std::nullopt},
        {"..", std::nullopt},
        {"C:/x", std::nullopt},
        {"data/x:stream", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"././/", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(normalize_asset_path(c.path), c.normal);
    }
}

// An asset root, a user folder and a mods folder side by side; the overlay
// entry the index installs for the root is removed again afterwards.
class AssetIndexTest : public kr::test::TempDirTest {
protected:
    // The base class goes first, as both folders are built from its dir_. The mods folder is not
    // made here; put creates it when a test needs one.
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = dir_ / "assets";
        user_ = dir_ / "user";
        fs::create_directories(root_);
        fs::create_directories(user_);
    }
    // The overlay outlasts every AssetIndex, so without the empty ModIndex this root's mods would
    // stay installed for later tests in the process.
    void TearDown() override {
        activate_mods(ModIndex{root_, {}, {}});
        TempDirTest::TearDown();
    }

    // Makes the parent folders, so a test can name a deep path at once, and hands the path back
    // for use as an expected value.
    fs::path put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        write(path, bytes);
        return path;
    }

    // The mod's files must have been put before this call. ASSERT cannot be used in a function
    // that returns a value, so a missing mod is reported by EXPECT and an empty record takes its
    // place, which avoids reading an empty optional.
    ModRecord mod(const std::string& id) {
        std::optional<ModRecord> record = read_mod(dir_ / "mods" / id);
        EXPECT_TRUE(record.has_value()) << id;
        return record.value_or(ModRecord{});
    }

    // The order of the mods is their priority, the last one winning. Each call also replaces the
    // mods installed in the overlay for root_, even when the returned index is dropped.
    AssetIndex build(std::vector<ModRecord> mods = {}) {
        return build_asset_index(root_, user_, std::move(mods));
    }

    fs::path root_;
    fs::path user_;
};

// All four spellings lead to one entry, and the resolved path is the file's own path on disk, not
// the spelling asked for.
TEST_F(AssetIndexTest, NamesOneFileUnderEverySpelling) {
    const fs::path tanks = put(root_ / "data/tanks.ron", "tanks");
    const AssetIndex index = build();
    for (const char* path :
         {"Data\\Tanks.RON", "/data//tanks.ron", "./data/./tanks.ron", "data/tanks.ron"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(asset_exists(index, path));
        EXPECT_EQ(resolve_indexed_path(index, path), tanks);
        EXPECT_EQ(read_asset_file(index, path), "tanks");
    }
    EXPECT_FALSE(asset_exists(index, "data/other.ron"));
    EXPECT_EQ(resolve_indexed_path(index, "data/other.ron"), std::nullopt);
    EXPECT_EQ(read_asset_file(index, "data/other.ron"), std::nullopt);
}

// Both files exist, so that a refusal cannot be mistaken for a missing file: with its dots
// collapsed, "data/../secret.txt" would reach secret.txt. Reads answer a bad path with nothing,
// while a write reports invalid_argument.
TEST_F(AssetIndexTest, RefusesPathsThatCouldLeaveTheirRoot) {
    put(root_ / "secret.txt", "secret");
    put(root_ / "data/x", "x");
    AssetIndex index = build();
    struct Case {
        const char* path;
        const char* error;
    };
    const Case kCases[] = {
        {"data/../secret.txt", "bad path \"data/../secret.txt\""},
        {"C:/x", "bad path \"C:/x\""},
        {"data/x:stream", "bad path \"data/x:stream\""},
        {"", "bad path \"\""},
        {"..\\\"q\"", "bad path \"..\\\\\\\"q\\\"\""},
        {"../\t\r\n", "bad path \"../\\t\\r\\n\""},
        {"../\x01\x7f", "bad path \"../\\u{1}\\u{7f}\""},
        {"../\xc3\xa9", "bad path \"../\xc3\xa9\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(asset_exists(index, c.path));
        EXPECT_EQ(resolve_indexed_path(index, c.path), std::nullopt);
        EXPECT_EQ(read_asset_file(index, c.path), std::nullopt);
        EXPECT_TRUE(read_asset_layers(index, c.path).empty());
        auto written = write_asset_file(index, c.path, "x", false);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().code, std::make_error_code(std::errc::invalid_argument));
        EXPECT_EQ(written.error().message, c.error);
    }
    // The length is given because a plain C string would end at the NUL and leave just "../".
    const std::string nul("../\0", 4);
    auto written = write_asset_file(index, nul, "x", false);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "bad path \"../\\0\"");
    EXPECT_TRUE(index.user_files.empty());
    EXPECT_TRUE(fs::is_empty(user_));
}

// The new file is entered under its folded name, so BINDS.RON finds it at once. It adds no layer,
// since layers come from the root and the mods.
TEST_F(AssetIndexTest, FindsAWrittenFileUnderAnyCase) {
    AssetIndex index = build();
    auto written = write_asset_file(index, "binds.ron", "keys", false);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, user_ / "binds.ron");
    EXPECT_EQ(read(user_ / "binds.ron"), "keys");
    EXPECT_TRUE(asset_exists(index, "BINDS.RON"));
    EXPECT_EQ(resolve_indexed_path(index, "BINDS.RON"), user_ / "binds.ron");
    EXPECT_EQ(read_user_file(index, "BINDS.RON"), "keys");
    EXPECT_EQ(read_asset_file(index, "BINDS.RON"), "keys");
    EXPECT_TRUE(read_asset_layers(index, "binds.ron").empty());
}

// The append under another spelling must land in the file already there; on a case-sensitive disk
// a second file would otherwise appear and the first would still read "one". Appending to a file
// that does not exist creates it.
TEST_F(AssetIndexTest, WritesTruncatingOrAppending) {
    AssetIndex index = build();
    ASSERT_TRUE(write_asset_file(index, "logs/console.log", "one\n", false).ok());
    ASSERT_TRUE(write_asset_file(index, "LOGS/Console.log", "two\n", true).ok());
    EXPECT_EQ(read(user_ / "logs/console.log"), "one\ntwo\n");
    ASSERT_TRUE(write_asset_file(index, "logs/console.log", "new\n", false).ok());
    EXPECT_EQ(read_user_file(index, "logs/console.log"), "new\n");
    ASSERT_TRUE(write_asset_file(index, "fresh.log", "a", true).ok());
    EXPECT_EQ(read(user_ / "fresh.log"), "a");
}

// The target's spelling comes from the indexed asset, folder included: "data/Tanks.ron" is written
// as "Data/tanks.ron".
TEST_F(AssetIndexTest, UserCopyKeepsTheLetterCaseOfTheAssetItReplaces) {
    put(root_ / "Data/tanks.ron", "asset");
    AssetIndex index = build();
    auto written = write_asset_file(index, "data/Tanks.ron", "mine", false);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, user_ / "Data/tanks.ron");
    EXPECT_EQ(read(user_ / "Data/tanks.ron"), "mine");
    // The user's copy wins over the asset from now on.
    EXPECT_EQ(read_asset_file(index, "data/tanks.ron"), "mine");
    EXPECT_EQ(read_asset_layers(index, "data/tanks.ron"), std::vector<std::string>{"asset"});
}

// The two folder names match in any ASCII case, but only at the top of the user folder, so
// "profiles/mods/x.ron" stays in.
TEST_F(AssetIndexTest, LeavesTheTopModsAndGamedataFoldersOutOfTheUserFiles) {
    put(user_ / "settings.ron", "s");
    put(user_ / "Mods/Desert/data/x.ron", "m");
    put(user_ / "GAMEDATA/data/tanks.ron", "g");
    put(user_ / "gamedata/missions/a.ron", "g");
    put(user_ / "profiles/mods/x.ron", "deep");
    put(user_ / ".hidden/file", "h");
    const AssetIndex index = build();
    std::vector<std::string> keys;
    for (const auto& [key, relative] : index.user_files) {
        keys.push_back(key);
    }
    // Sorted so that the comparison does not depend on the order in which user_files is walked.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<std::string>{".hidden/file", "profiles/mods/x.ron", "settings.ron"}));
    EXPECT_EQ(read_user_file(index, "Profiles/Mods/X.ron"), "deep");
    EXPECT_FALSE(asset_exists(index, "gamedata/missions/a.ron"));
}

// A plain file stands where the write needs a folder. The error's code and text vary by platform,
// so the test asks only that both are set.
TEST_F(AssetIndexTest, FailedWriteLeavesTheIndexAsItWas) {
    put(user_ / "blocker", "a file where a folder is needed");
    AssetIndex index = build();
    const auto before = index.user_files;
    auto written = write_asset_file(index, "blocker/x.ron", "x", false);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().code, std::error_code());
    EXPECT_FALSE(written.error().message.empty());
    EXPECT_EQ(index.user_files, before);
    EXPECT_FALSE(asset_exists(index, "blocker/x.ron"));
}

// Existence is answered from the index and reading opens the file, so a caller must still handle
// an empty read after asset_exists says yes.
TEST_F(AssetIndexTest, UserFileDeletedByAnotherProgramStaysKnownButUnreadable) {
    put(user_ / "scores.ron", "s");
    const AssetIndex index = build();
    fs::remove(user_ / "scores.ron");
    EXPECT_TRUE(asset_exists(index, "scores.ron"));
    EXPECT_EQ(read_user_file(index, "scores.ron"), std::nullopt);
    EXPECT_EQ(read_asset_file(index, "scores.ron"), std::nullopt);
}

// Layers are listed from the bottom up, root first and then the mods in order, while a plain read
// takes the topmost file: the catalog has the layers root, one, two and reads "two". The differing
// spellings in the mods still meet under one key.
TEST_F(AssetIndexTest, LayersUserFilesOverModsOverTheRoot) {
    put(root_ / "missions/catalog.ron", "root");
    put(root_ / "data/tanks.ron", "root tanks");
    put(root_ / "data/only_root.ron", "root only");
    put(dir_ / "mods/One/missions/Catalog.ron", "one");
    put(dir_ / "mods/One/data/tanks.ron", "one tanks");
    put(dir_ / "mods/Two/MISSIONS/catalog.RON", "two");
    put(dir_ / "mods/Two/data/Tanks.ron", "two tanks");
    put(dir_ / "mods/Two/textures/new.png", "new");
    put(user_ / "data/only_root.ron", "user");
    const AssetIndex index = build({mod("One"), mod("Two")});

    EXPECT_EQ(read_asset_layers(index, "missions/catalog.ron"),
              (std::vector<std::string>{"root", "one", "two"}));
    EXPECT_EQ(read_asset_file(index, "missions/catalog.ron"), "two");
    EXPECT_EQ(read_asset_file(index, "data/tanks.ron"), "two tanks");
    EXPECT_EQ(read_asset_layers(index, "data/tanks.ron"),
              (std::vector<std::string>{"root tanks", "one tanks", "two tanks"}));
    EXPECT_EQ(read_asset_file(index, "textures/new.png"), "new");
    EXPECT_EQ(read_asset_layers(index, "textures/new.png"), std::vector<std::string>{"new"});
    EXPECT_EQ(read_asset_file(index, "data/only_root.ron"), "user");
    EXPECT_EQ(resolve_indexed_path(index, "data/tanks.ron"), dir_ / "mods/Two/data/Tanks.ron");
    // The root's own file stays in base_files under its folded key even while a mod covers it.
    EXPECT_EQ(index.base_files.at("data/tanks.ron").full_path, root_ / "data/tanks.ron");
    // What a mod or the root holds is not a user file.
    EXPECT_EQ(read_user_file(index, "data/tanks.ron"), std::nullopt);
    EXPECT_EQ(read_user_file(index, "missions/catalog.ron"), std::nullopt);
    ASSERT_EQ(index.mods.size(), 2u);
    EXPECT_EQ(index.mods[1].id, "Two");
}

// The returned indexes are dropped, as the overlay is what is looked at. Without a mod's file,
// resolve_in_mods gives nothing, whereas resolve_asset_path falls back to the root's file.
TEST_F(AssetIndexTest, InstallsTheSameModsInTheOverlay) {
    put(root_ / "data/tanks.ron", "root");
    put(dir_ / "mods/One/data/tanks.ron", "one");
    put(dir_ / "mods/Two/data/TANKS.ron", "two");
    build({mod("One"), mod("Two")});
    EXPECT_EQ(resolve_in_mods(root_ / "data/tanks.ron"), dir_ / "mods/Two/data/TANKS.ron");
    EXPECT_EQ(resolve_asset_path(root_ / "Data/Tanks.ron"), dir_ / "mods/Two/data/TANKS.ron");

    // The same two mods in reverse order: the winner changes, so the second build has replaced the
    // first one's list.
    build({mod("Two"), mod("One")});
    EXPECT_EQ(resolve_in_mods(root_ / "data/tanks.ron"), dir_ / "mods/One/data/tanks.ron");

    // A host without mods takes the overlay away again.
    build();
    EXPECT_EQ(resolve_in_mods(root_ / "data/tanks.ron"), std::nullopt);
    EXPECT_EQ(resolve_asset_path(root_ / "data/tanks.ron"), root_ / "data/tanks.ron");
}

TEST_F(AssetIndexTest, FoldsOnlyAsciiLetters) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNeedsCaseKeptApart;
#endif
    // The literal is split because a hexadecimal escape takes every hex digit after it, and the
    // "c" of "clair" is one.
    put(root_ /
            "\xc3\x89"
            "clair.png",
        "upper");
    put(root_ /
            "\xc3\xa9"
            "clair.png",
        "lower");
    // Upper-case letters sort before lower-case ones in ASCII, so "data/x.ron" comes after
    // "Data/x.ron" and takes the shared key.
    put(root_ / "Data/x.ron", "upper");
    put(root_ / "data/x.ron", "lower");
    const AssetIndex index = build();
    EXPECT_EQ(read_asset_file(index,
                              "\xc3\x89"
                              "CLAIR.PNG"),
              "upper");
    EXPECT_EQ(read_asset_file(index,
                              "\xc3\xa9"
                              "clair.png"),
              "lower");
    // Of two names equal but for ASCII case, the one that sorts last wins.
    EXPECT_EQ(read_asset_file(index, "DATA/X.RON"), "lower");
    // Four files give three keys: the two accented names stay apart, and the two x.ron files share
    // one.
    EXPECT_EQ(index.base_files.size(), 3u);
}

}  // namespace
}  // namespace kr::assets
