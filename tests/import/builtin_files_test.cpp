/*
 * Checks the program's built-in files in three steps: the table BUILTIN_FILES against manifest.txt
 * and the files under KR_BUILTIN_DIR, the refresh that writes the table's rows into an asset
 * directory, and the decision whether a directory is due for one. The last two turn on the marker
 * .ours-version: while it holds the current version nothing is rewritten, and a refresh leaves it
 * untouched. What these tests write goes into a temporary directory; the source files are just
 * read.
 */
#include "import/builtin_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "support/temp_dir.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines are kept in the file's order and unaltered, so a blank line becomes an empty name that the
// list test then reports.
std::vector<std::string> manifest_names() {
    std::ifstream in(fs::path(KR_BUILTIN_DIR) / "manifest.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        names.push_back(line);
    }
    return names;
}

// The system's own words for opening a folder as a file to write: Linux
// refuses it as a folder, Windows as access denied.
std::string folder_opened_as_file() {
#ifdef _WIN32
    return std::make_error_code(std::errc::permission_denied).message();
#else
    return std::make_error_code(std::errc::is_a_directory).message();
#endif
}

std::string text(const fs::path& path) {
    return assets::path_to_text(path);
}

// Every file below `dir` (marker included), relative, '/'-separated.
std::set<std::string> files_below(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            out.insert(fs::relative(entry.path(), dir).generic_string());
        }
    }
    return out;
}

std::set<std::string> table_names() {
    std::set<std::string> out;
    for (const BuiltinFile& row : BUILTIN_FILES) {
        out.insert(std::string(row.name));
    }
    return out;
}

TEST(BuiltinFiles, ListHoldsDistinctLowerCaseNamesInAscendingByteOrder) {
    const auto names = manifest_names();
    // The count is fixed here and in the next test; adding or dropping a built-in file means
    // changing both along with the manifest.
    ASSERT_EQ(names.size(), 119u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(names[i].empty());
        EXPECT_EQ(names[i], to_ascii_lower(names[i]));
        EXPECT_EQ(names[i].find('\\'), std::string::npos);
        EXPECT_NE(names[i].front(), '/');
        if (i > 0) {
            // Byte order, as std::string compares: strictly ascending also
            // rules out a name listed twice.
            EXPECT_LT(names[i - 1], names[i]);
        }
    }
}

// Expected to fail until every content generator has written its files:
// the failure lists the names still missing under builtin/.
TEST(BuiltinFiles, EveryNameOfTheListIsCarried) {
    const auto carried = table_names();
    std::vector<std::string> missing;
    for (const auto& name : manifest_names()) {
        if (!carried.count(name)) {
            missing.push_back(name);
        }
    }
    std::ostringstream list;
    for (const auto& name : missing) {
        list << "\n  " << name;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " of 119 not carried:" << list.str();
    // The set above folds repeated names into one, so the table's own size is what shows a row
    // carried twice or one beyond the list.
    EXPECT_EQ(BUILTIN_FILES.size(), 119u);
}

TEST(BuiltinFiles, RowsFollowTheListAndCarryTheBytesOfTheirFiles) {
    const auto names = manifest_names();
    auto next = names.begin();
    for (const BuiltinFile& row : BUILTIN_FILES) {
        SCOPED_TRACE(std::string(row.name));
        // The search goes on from the last match instead of starting over: for a list a, b, c the
        // rows a, c pass, while with c, a the search for a starts behind c and reaches the end.
        // The check for that must be fatal, because next is moved on right after it.
        next = std::find(next, names.end(), row.name);
        ASSERT_NE(next, names.end()) << "not listed, or out of the list's order";
        ++next;
        const std::string on_disk = read_file(fs::path(KR_BUILTIN_DIR) / std::string(row.name));
        ASSERT_EQ(row.bytes.size(), on_disk.size());
        // Comparing inside EXPECT_TRUE keeps the contents of a differing file out of the failure
        // message.
        EXPECT_TRUE(row.bytes == on_disk);
    }
}

TEST(BuiltinFiles, RowsAreFoundByExactName) {
    ASSERT_FALSE(BUILTIN_FILES.empty());
    const BuiltinFile& first = BUILTIN_FILES.front();
    // The address is compared: the lookup hands out the table's own row, not a copy.
    EXPECT_EQ(find_builtin_file(first.name), &first);
    std::string upper(first.name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    EXPECT_EQ(find_builtin_file(upper), nullptr);
    EXPECT_EQ(find_builtin_file("/" + std::string(first.name)), nullptr);
    EXPECT_EQ(find_builtin_file(""), nullptr);
}

class BuiltinRefresh : public kr::test::TempDirTest {
protected:
    fs::path marker() const { return dir_ / ".ours-version"; }

    // Every row below the asset directory with exactly its bytes.
    void expect_every_row_written() const {
        for (const BuiltinFile& row : BUILTIN_FILES) {
            SCOPED_TRACE(std::string(row.name));
            EXPECT_TRUE(read_file(dir_ / std::string(row.name)) == row.bytes);
        }
    }
};

TEST_F(BuiltinRefresh, MarkerOfThisVersionIsCurrentWhateverSpaceSurroundsIt) {
    for (const char* text : {"0.4.3", "0.4.3\n", "0.4.3\r\n", " \t0.4.3 \n", "0.4.3\xC2\xA0"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        write(marker(), text);
        const auto refreshed = refresh_builtin_files(dir_);
        ASSERT_TRUE(refreshed.ok()) << refreshed.error();
        // False means nothing was rewritten. The directory still holds just the marker, and the
        // logging variant prints nothing.
        EXPECT_FALSE(*refreshed);
        EXPECT_EQ(files_below(dir_), std::set<std::string>{".ours-version"});
        std::ostringstream log;
        refresh_builtin_files_logged(dir_, log);
        EXPECT_EQ(log.str(), "");
    }
}

TEST_F(BuiltinRefresh, OtherMissingOrUnreadableMarkerRewritesEveryRowAndKeepsTheMarker) {
    ASSERT_FALSE(BUILTIN_FILES.empty());
    struct Case {
        const char* label;
        std::optional<std::string> marker;  // none: no marker file
        bool marker_is_folder = false;
    };
    const Case kCases[] = {
        {"older version", "0.4.2"},
        {"empty marker", ""},
        {"version with a suffix", "0.4.3.1"},
        {"no marker", std::nullopt},
        {"marker is a folder", std::nullopt, true},
    };
    const BuiltinFile& first = BUILTIN_FILES.front();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty directory; rows left by the case before would otherwise
        // hide a row that was not written, and an old marker would decide the outcome.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.marker) {
            write(marker(), *c.marker);
        }
        if (c.marker_is_folder) {
            fs::create_directories(marker());
        }
        // A stale, longer copy of a row must come back with exactly the row's bytes.
        fs::create_directories((dir_ / std::string(first.name)).parent_path());
        // The added tail makes the old file longer than the row, so a write that did not cut the
        // file would leave the tail behind.
        write(dir_ / std::string(first.name), std::string(first.bytes) + "stale tail");

        std::ostringstream log;
        refresh_builtin_files_logged(dir_, log);
        EXPECT_EQ(log.str(),
                  "game data: the built-in files in " + text(dir_) + " updated to 0.4.3\n");
        expect_every_row_written();
        if (c.marker) {
            // The refresh reads the marker but neither updates nor creates it; where there was no
            // file before, there is none afterwards.
            EXPECT_EQ(read_file(marker()), *c.marker);
        } else {
            EXPECT_EQ(fs::exists(marker()), c.marker_is_folder);
        }
        // The marker stays old, so the next start refreshes again.
        const auto again = refresh_builtin_files(dir_);
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_TRUE(*again);
    }
}

// Running as root, a read-only folder would still take the writes: a regular
// file where the asset directory must be fails the first file the same way.
TEST_F(BuiltinRefresh, UnwritableDirectoryReportsTheFirstFilesError) {
    ASSERT_FALSE(BUILTIN_FILES.empty());
    const fs::path assets = dir_ / "assets";
    write(assets, "not a folder");
    // The refresh begins with the table's first row and makes its folder before the file, so the
    // error names that folder and not the file.
    const fs::path first_parent = (assets / std::string(BUILTIN_FILES.front().name)).parent_path();
    const std::string error = text(first_parent) + ": Not a directory";

    const auto refreshed = refresh_builtin_files(assets);
    ASSERT_FALSE(refreshed.ok());
    EXPECT_EQ(refreshed.error(), error);

    std::ostringstream log;
    refresh_builtin_files_logged(assets, log);
    EXPECT_EQ(log.str(),
              "game data: the built-in files in " + text(assets) + " not updated: " + error + "\n");
}

TEST_F(BuiltinRefresh, FailedRowEndsTheRefreshAndKeepsTheRowsBeforeIt) {
    // Three rows are the least that can show one written before the failure, one blocked and one
    // not reached.
    ASSERT_GE(BUILTIN_FILES.size(), 3u);
    const fs::path blocked = dir_ / std::string(BUILTIN_FILES[1].name);
    fs::create_directories(blocked);

    const auto refreshed = refresh_builtin_files(dir_);
    ASSERT_FALSE(refreshed.ok());
    EXPECT_EQ(refreshed.error(), text(blocked) + ": " + folder_opened_as_file());
    EXPECT_TRUE(read_file(dir_ / std::string(BUILTIN_FILES[0].name)) == BUILTIN_FILES[0].bytes);
    // Rows behind the failed one must not exist at all: the refresh stops at the first error and
    // does not skip over the blocked row.
    for (std::size_t i = 2; i < BUILTIN_FILES.size(); ++i) {
        EXPECT_FALSE(fs::exists(dir_ / std::string(BUILTIN_FILES[i].name)))
            << BUILTIN_FILES[i].name;
    }
}

TEST_F(BuiltinRefresh, WriteCreatesMissingFoldersAndReplacesTheFile) {
    const fs::path terrain = dir_ / "missions" / "kr1_5.ter";
    // The length is given because a zero byte is inside the text: without it the string would end
    // after TER.
    ASSERT_TRUE(write_builtin_file(terrain, std::string("TER\0\1", 5)).ok());
    EXPECT_EQ(read_file(terrain), std::string("TER\0\1", 5));

    const fs::path deep = dir_ / "models" / "props" / "moon" / "boulder.dts";
    ASSERT_TRUE(write_builtin_file(deep, "longer first").ok());
    // Here 5 bytes go over 12: the file must be cut to the new length, not just overwritten at its
    // start.
    ASSERT_TRUE(write_builtin_file(deep, "short").ok());
    EXPECT_EQ(read_file(deep), "short");

    ASSERT_TRUE(write_builtin_file(dir_ / "empty.txt", "").ok());
    EXPECT_TRUE(fs::exists(dir_ / "empty.txt"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.txt"), 0u);
}

TEST_F(BuiltinRefresh, WriteNamesTheFolderOrFileThatFailed) {
    // With missions as a file, the folder step fails and names the folder wanted: missions for
    // kr1_5.ter, missions/sub for x.png. For moon.dml the folder sky exists, so it is opening the
    // file that fails, and the file is named.
    write(dir_ / "missions", "a file where a folder must be");
    fs::create_directories(dir_ / "sky" / "moon.dml");
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case kCases[] = {
        {dir_ / "missions" / "kr1_5.ter", text(dir_ / "missions") + ": Not a directory"},
        {dir_ / "missions" / "sub" / "x.png",
         text(dir_ / "missions" / "sub") + ": Not a directory"},
        {dir_ / "sky" / "moon.dml",
         text(dir_ / "sky" / "moon.dml") + ": " + folder_opened_as_file()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(text(c.path));
        const auto written = write_builtin_file(c.path, "bytes");
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), c.error);
    }
}

class GameDataCheck : public kr::test::TempDirTest {
protected:
    // Two of these places count through the gamedata folder below them, user/gamedata and
    // tree/gamedata. The third, tree/assets, is left alone when it has no marker.
    assets::ProcessPlaces places() const {
        assets::ProcessPlaces p;
        p.build_tree = dir_ / "tree";
        p.user_data = dir_ / "user";
        p.source_assets = dir_ / "tree" / "assets";
        return p;
    }
};

TEST_F(GameDataCheck, MarkerDecidesAndWithoutOneOnlyGameDataPlacesAreRefreshed) {
    for (const char* folder : {"user/gamedata/missions", "tree/gamedata", "tree/assets", "dev"}) {
        fs::create_directories(dir_ / folder);
    }
    std::error_code linked;
    // The link names the same folder by another path. Where the system refuses links the whole
    // test is skipped, as one case depends on it.
    fs::create_directory_symlink(dir_ / "user" / "gamedata", dir_ / "link", linked);
    if (linked) {
        GTEST_SKIP() << "no folder links here: " << linked.message();
    }
    struct Case {
        const char* label;
        fs::path assets;
        std::optional<std::string> marker;
        bool refresh;
    };
    const Case kCases[] = {
        {"current marker", dir_ / "dev", "0.4.3\n", false},
        {"older marker", dir_ / "dev", "0.4.2", true},
        {"empty marker", dir_ / "dev", "", true},
        {"current marker in the per-user place", dir_ / "user" / "gamedata", " 0.4.3 ", false},
        {"per-user place without marker", dir_ / "user" / "gamedata", std::nullopt, true},
        {"source tree place without marker", dir_ / "tree" / "gamedata", std::nullopt, true},
        {"per-user place spelt another way", dir_ / "user" / "gamedata" / "missions" / ".." / "",
         std::nullopt, true},
        {"per-user place through a link", dir_ / "link", std::nullopt, true},
        {"development directory without marker", dir_ / "tree" / "assets", std::nullopt, false},
        {"folder inside a place", dir_ / "user" / "gamedata" / "missions", std::nullopt, false},
        {"folder that does not exist", dir_ / "gone", std::nullopt, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        // Several cases share a folder, one of them by way of the link, and a marker left from an
        // earlier case would decide the next. The error_code form keeps a failed removal from
        // throwing.
        fs::remove(c.assets / ".ours-version", ec);
        if (c.marker) {
            write(c.assets / ".ours-version", *c.marker);
        }
        // A readable marker decides wherever the directory is. Without one the directory must
        // itself be a gamedata place, compared as a folder and not by spelling: a path through ..
        // or the link matches, a folder inside does not.
        EXPECT_EQ(check_game_data(c.assets, places()), c.refresh);
    }
}

}  // namespace
}  // namespace kr::import
