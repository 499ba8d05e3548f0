/*
 * Checks how a folder picked by the user leads to the game's install, and how a game path leads to
 * a file inside it. The first half builds small folder trees, passes a pick to find_install as
 * text and compares either the folder found or the message for the user. The second half fills an
 * install with one-byte files and looks them up through read_game_file, whose results also decide
 * what missing_game_files lists for a mapping. Letter case is varied throughout, because the
 * game's paths and the names on disk need not agree in it.
 */
#include "import/install_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "support/temp_dir.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

// A minimal install: the two folders that make one, in the letter case given.
void make_install(const fs::path& root, const char* missions = "game/data/missions",
                  const char* scripts = "game/server/scripts") {
    // Folders that exist already are left alone, so an install can also be laid over a tree that a
    // test has built before.
    fs::create_directories(root / missions);
    fs::create_directories(root / scripts);
}

std::string text(const fs::path& path) {
    return assets::path_to_text(path);
}

// Folds both outcomes into one text, so a failed comparison shows the wrong folder or the
// unexpected message. The prefix keeps a found path from passing for an error.
std::string found_or_message(const Result<fs::path>& result) {
    return result ? "found " + text(*result) : result.error();
}

// The lookup owns its map, so it may outlive the call that made it. A name that is not in the map
// gives nullopt, which differs from a variable set to an empty text.
platform::EnvLookup env_with(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

// With this lookup HOME is unset, so the result does not depend on who runs the tests.
const platform::EnvLookup kNoEnv = env_with({});

class FindInstall : public test::TempDirTest {
protected:
    Result<fs::path> find(const fs::path& pick) { return find_install(text(pick), kNoEnv); }
};

TEST_F(FindInstall, TildeStandsForHomeAndTheTextIsTrimmed) {
    const fs::path home = dir_ / "home" / "p";
    make_install(home / "games" / "tanks");
    const auto env = env_with({{"HOME", text(home)}});

    const Result<fs::path> found = find_install("  ~/games/tanks \t\n", env);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, home / "games" / "tanks");

    // Without HOME the text is a path like any other, named in the system's
    // own separators.
    EXPECT_EQ(found_or_message(find_install("~/games/tanks", kNoEnv)),
              text(fs::path("~") / "games" / "tanks") + ": there is no such folder.");
}

#ifndef _WIN32
// The call without a lookup reads the real environment, so HOME is changed for the whole process
// and put back before the first ASSERT, which could leave the test early.
TEST_F(FindInstall, TildeReadsThisProcessHome) {
    make_install(dir_ / "games" / "tanks");
    const char* saved = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string old = saved ? saved : "";
    ::setenv("HOME", text(dir_).c_str(), 1);
    const Result<fs::path> found = find_install("~/games/tanks");
    // A HOME that was unset is removed again; setting it to an empty text would be a different
    // state.
    if (saved) {
        ::setenv("HOME", old.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, dir_ / "games" / "tanks");
}
#endif

TEST_F(FindInstall, EmptyOrAbsentPicksAreExplained) {
    EXPECT_EQ(found_or_message(find_install("", kNoEnv)),
              "Choose the folder where Varnath is installed.");
    // Blanks are trimmed first, so a pick of nothing but blanks counts as empty.
    EXPECT_EQ(found_or_message(find_install(" \t ", kNoEnv)),
              "Choose the folder where Varnath is installed.");
    EXPECT_EQ(found_or_message(find(dir_ / "nowhere")),
              text(dir_ / "nowhere") + ": there is no such folder.");
}

TEST_F(FindInstall, TheInstallerIsNotTheGameUnlessItSitsBesideIt) {
    fs::create_directories(dir_ / "download");
    write(dir_ / "download" / "Setup.exe", "MZ");
    EXPECT_EQ(found_or_message(find(dir_ / "download" / "Setup.exe")),
              text(dir_ / "download" / "Setup.exe") +
                  " is a Windows program, not the installed game. Install Varnath first (on "
                  "Linux or macOS with Wine: wine Setup.exe), then choose the folder that holds "
                  "the \"game\" folder.");

    const fs::path install = dir_ / "Varnath";
    make_install(install);
    write(install / "Varnath.EXE", "MZ");
    // An .exe whose own folder is an install leads to that folder, also with the extension in
    // capitals. The message about a Windows program is for a pick like download/Setup.exe, with no
    // install around it.
    EXPECT_EQ(found_or_message(find(install / "Varnath.EXE")), "found " + text(install));
}

TEST_F(FindInstall, PicksInsideTheInstallFindItUpToThreeLevelsUp) {
    const fs::path install = dir_ / "Varnath";
    // The folder names differ in case from the ones the search looks for, so each level has to be
    // matched without regard to case, even where the file system keeps the cases apart.
    make_install(install, "Game/Data/Missions", "Game/server/SCRIPTS");
    fs::create_directories(install / "Game" / "Data" / "Missions" / "Old");
    write(install / "Game" / "Data" / "Missions" / "kr1_1.mis", "");

    struct Case {
        fs::path pick;
        bool found;
    };
    // A file counts from its folder, so kr1_1.mis is still three levels below the install. With a
    // trailing slash, the parent of Missions/ is Missions itself; if that step counted as a level,
    // the search would stop at Game and miss the install. Dots and repeated names are resolved
    // before levels are counted.
    const Case cases[] = {
        {install, true},
        {install / "Game", true},
        {install / "Game" / "Data", true},                             // two up
        {install / "Game" / "Data" / "Missions", true},                // three up
        {install / "Game" / "Data" / "Missions" / "kr1_1.mis", true},  // a file: its folder
        {text(install / "Game" / "Data" / "Missions") + "/", true},    // one level, not two
        {install / "Game" / "Data" / "Missions" / "." / ".." / "Missions", true},
        {install / "Game" / "Data" / "Missions" / "Old", false},  // four up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.pick));
        // When nothing is found, the message speaks of the picked folder in its normal form, not
        // of the last parent tried.
        const std::string expected =
            c.found ? "found " + text(install) : check_install(c.pick.lexically_normal());
        EXPECT_EQ(found_or_message(find(c.pick)), expected);
    }
}

// The texts "." and ".." have no parents of their own, so the pick must be tied to the working
// directory before the search can climb. From game/data/missions the install is three levels up
// for "." and "../missions", and two for "..".
TEST_F(FindInstall, ARelativePickIsSearchedUpFromTheWorkingDirectory) {
    const fs::path install = dir_ / "Varnath";
    make_install(install);
    // The working directory belongs to the whole process. It is restored before any check can end
    // the test, so later tests do not start inside this one's temporary folder.
    const fs::path saved = fs::current_path();
    fs::current_path(install / "game" / "data" / "missions");
    const Result<fs::path> dot = find_install(".", kNoEnv);
    const Result<fs::path> up = find_install("../missions", kNoEnv);
    const Result<fs::path> parent = find_install("..", kNoEnv);
    fs::current_path(saved);
    for (const Result<fs::path>* found : {&dot, &up, &parent}) {
        ASSERT_TRUE(*found) << found->error();
        // The system may spell the working directory differently from dir_, for example with links
        // resolved, so the folders are compared by identity and not by text.
        EXPECT_TRUE(fs::equivalent(**found, install)) << text(**found);
    }
}

TEST_F(FindInstall, PicksAboveTheInstallFindItOneOrTwoLevelsDown) {
    make_install(dir_ / "one" / "Varnath");
    EXPECT_EQ(found_or_message(find(dir_ / "one")), "found " + text(dir_ / "one" / "Varnath"));

    make_install(dir_ / "two" / "Games" / "Varnath");
    // Apps comes before Games in path order and holds no install, so the search has to go on after
    // a branch without a result.
    fs::create_directories(dir_ / "two" / "Apps" / "Editor");
    EXPECT_EQ(found_or_message(find(dir_ / "two")),
              "found " + text(dir_ / "two" / "Games" / "Varnath"));

    // Three down is beyond the search.
    make_install(dir_ / "three" / "a" / "b" / "Varnath");
    // Here a is one level down, b two and the install three, so the message is about the picked
    // folder.
    EXPECT_EQ(found_or_message(find(dir_ / "three")), check_install(dir_ / "three"));

    // Side by side, the first in path order wins, whatever the listing order.
    make_install(dir_ / "pair" / "Varnath B");
    // Made after Varnath B, so the order of creation cannot explain why A wins.
    make_install(dir_ / "pair" / "Varnath A");
    EXPECT_EQ(found_or_message(find(dir_ / "pair")), "found " + text(dir_ / "pair" / "Varnath A"));
    // A direct subfolder wins over a deeper one earlier in order.
    make_install(dir_ / "mixed" / "a" / "Varnath");
    make_install(dir_ / "mixed" / "z");
    // The whole first level is checked before any second level: z is one down and a/Varnath two,
    // so z wins although a sorts first.
    EXPECT_EQ(found_or_message(find(dir_ / "mixed")), "found " + text(dir_ / "mixed" / "z"));
}

// With 200 subfolders the search still goes on to the second level; with 201 it stops after the
// first.
TEST_F(FindInstall, AFirstLevelOfOver200FoldersEndsTheSearchThere) {
    for (const int folders : {200, 201}) {
        SCOPED_TRACE(folders);
        const fs::path root = dir_ / ("wide" + std::to_string(folders));
        for (int i = 0; i < folders; ++i) {
            // Counting from 1000 gives every name four digits, so path order and number order
            // agree. The names run to f1199 for 200 folders and to f1200 for 201.
            fs::create_directories(root / ("f" + std::to_string(1000 + i)));
        }
        // f1150 exists in both trees, so the install goes inside a folder already counted and
        // leaves the first level at exactly 200 or 201.
        const fs::path deep = root / "f1150" / "Varnath";
        make_install(deep);
        const std::string expected = folders == 200 ? "found " + text(deep) : check_install(root);
        EXPECT_EQ(found_or_message(find(root)), expected);
    }
    // An install on the wide level itself is still found.
    make_install(dir_ / "wide201" / "f1200");
    // f1200 is the last of the 201 folders, so making it an install adds none. The limit only
    // stops the step to the second level, not the check of the first.
    EXPECT_EQ(found_or_message(find(dir_ / "wide201")),
              "found " + text(dir_ / "wide201" / "f1200"));
}

TEST_F(FindInstall, NothingFoundExplainsWhatTheFolderLacks) {
    const fs::path empty = dir_ / "Empty";
    fs::create_directories(empty / "docs");
    EXPECT_EQ(found_or_message(find(empty)),
              "No Varnath installation in " + text(empty) +
                  ": it has no \"game\" folder. Choose the folder Varnath was installed or "
                  "unpacked to (it holds the \"game\" and \"common\" folders; the installer "
                  ".exe itself won't do).");

    const fs::path bare = dir_ / "Bare";
    // The folder is recognised in capitals, so the message changes from no installation to no
    // complete one. The missing folders are named in lower case, whatever the spelling on disk.
    fs::create_directories(bare / "GAME");
    EXPECT_EQ(found_or_message(find(bare)),
              "No complete Varnath installation in " + text(bare) +
                  ": game/data/missions and game/server/scripts are missing.");

    const fs::path half = dir_ / "Half";
    fs::create_directories(half / "game" / "Data" / "missions");
    // One missing folder takes "is", where the two above take "are".
    EXPECT_EQ(found_or_message(find(half)), "No complete Varnath installation in " + text(half) +
                                                ": game/server/scripts is missing.");
    // check_install gives the same message when asked directly, which is why other tests can use
    // it as the expected text.
    EXPECT_EQ(check_install(half), "No complete Varnath installation in " + text(half) +
                                       ": game/server/scripts is missing.");
}

#ifndef _WIN32
TEST_F(FindInstall, SymbolicLinkLoopsEndTheSearch) {
    const fs::path root = dir_ / "links";
    fs::create_directories(root / "sub");
    // This link can never be resolved, so asking for its type fails instead of giving a folder.
    // The next two links do resolve, and following them would go round without end if the depth
    // had no limit.
    fs::create_directory_symlink(root / "self", root / "self");  // a link to itself
    fs::create_directory_symlink(root, root / "sub" / "back");   // a cycle up the tree
    fs::create_directory_symlink(root / "sub", root / "sub" / "here");
    EXPECT_EQ(found_or_message(find(root)), check_install(root));
    // A picked link that leads only to itself is reported like a folder that does not exist.
    EXPECT_EQ(found_or_message(find(root / "self")),
              text(root / "self") + ": there is no such folder.");

    // A cycle in the way does not hide the install after it.
    make_install(root / "sub");
    // self sorts before sub, so the search meets the broken link first and has to pass over it.
    EXPECT_EQ(found_or_message(find(root)), "found " + text(root / "sub"));
}
#endif

class ReadGameFile : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base sets up dir_, so it has to run before install_ is built from it.
        TempDirTest::SetUp();
        install_ = dir_ / "Varnath";
        fs::create_directories(install_);
    }
    void touch(const char* relative) {
        fs::create_directories((install_ / relative).parent_path());
        write(install_ / relative, "x");
    }
    // The result is relative to the install and parted by '/', in the spelling that the lookup
    // returned, so a test can tell which file on disk was chosen.
    std::string lookup(const char* game_path) {
        const std::optional<fs::path> found = read_game_file(install_, game_path);
        return found ? found->lexically_relative(install_).generic_string() : "none";
    }
    // Not const, since one test moves the install to another folder before it creates any file.
    fs::path install_;
};

TEST_F(ReadGameFile, FindsTheOtherExtensionOfItsGroupInAnyCase) {
#ifdef _WIN32
    // There every spelling opens the one file: the lookup keeps the asked one.
    GTEST_SKIP() << test::kNeedsCaseKeptApart;
#endif
    touch("game/Data/Sound/VENT.OGG");
    // Two differences are bridged at once: the case of every part of the path, and .wav standing
    // for .ogg.
    EXPECT_EQ(lookup("game/data/sound/vent.wav"), "game/Data/Sound/VENT.OGG");
    EXPECT_EQ(lookup("game/data/sound/VENT.ogg"), "game/Data/Sound/VENT.OGG");

    touch("game/data/Tank01.DTS");
    EXPECT_EQ(lookup("game/data/tank01.dts"), "game/data/Tank01.DTS");
    // VENT.OGG is still there, but .mp3 is not an extension it may stand in for.
    EXPECT_EQ(lookup("game/data/sound/vent.mp3"), "none");
}

// The files appear from the least to the most preferred, and each new one takes over from the
// last. For a .jpg the order is therefore .jpg, .png, .bmp, .gif.
TEST_F(ReadGameFile, TriesThePictureExtensionsInOrder) {
    touch("game/data/x.gif");
    EXPECT_EQ(lookup("game/data/x.jpg"), "game/data/x.gif");
    touch("game/data/x.bmp");
    EXPECT_EQ(lookup("game/data/x.jpg"), "game/data/x.bmp");
    touch("game/data/x.png");
    EXPECT_EQ(lookup("game/data/x.jpg"), "game/data/x.png");
    touch("game/data/x.jpg");
    EXPECT_EQ(lookup("game/data/x.jpg"), "game/data/x.jpg");
    // A picture is never found for a shape, nor for a path without extension.
    EXPECT_EQ(lookup("game/data/x.dts"), "none");
    EXPECT_EQ(lookup("game/data/x"), "none");
    // The text after the last dot decides, even in a folder name.
    touch("game/data.v2/y.png");
    // The last dot is in data.v2, so the text after it is "v2/y", which is no picture extension,
    // and y.png is not tried.
    EXPECT_EQ(lookup("game/data.v2/y"), "none");
}

// The two files lie right beside the install, so a path that climbed out would find something,
// with the extension asked for or with the other one of its group.
TEST_F(ReadGameFile, NeverLeavesTheInstall) {
    write(dir_ / "outside.wav", "x");
    write(dir_ / "outside.ogg", "x");
    // In game/../../outside.wav the first step up cancels game and the second leaves the install.
    // The same path with backslashes must find nothing either, whether or not the system treats
    // them as separators.
    for (const char* path :
         {"../outside.wav", "game/../../outside.wav", "game/data/../../../outside.ogg",
          "game\\..\\..\\outside.wav", "", "/outside.wav"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(lookup(path), "none");
    }
    // Unlike /outside.wav, this absolute path names a file that is certain to exist, so the
    // refusal comes from its form.
    EXPECT_FALSE(read_game_file(install_, text(dir_ / "outside.wav")));
}

#ifndef _WIN32
TEST_F(ReadGameFile, ALinkLoopFindsNothing) {
    fs::create_directories(install_ / "game" / "data");
    fs::create_directory_symlink(install_ / "game" / "data" / "loop",
                                 install_ / "game" / "data" / "loop");
    // The exact spelling and the one in capitals are both tried, so neither the direct lookup nor
    // the one that ignores case may fail or hang on the loop.
    EXPECT_EQ(lookup("game/data/loop/x.jpg"), "none");
    EXPECT_EQ(lookup("game/data/LOOP/x.jpg"), "none");
}
#endif

// A file that reads is no problem wherever the install is, in a folder of
// any characters; one that does not is named by its game path, parted by
// '/' on every system as the game's paths are.
TEST_F(ReadGameFile, AReadProblemNamesTheGamePathInAFolderOfAnyCharacters) {
    install_ = dir_ / assets::text_to_path("Варнат ヴァルナス");
    touch("game/data/sound/vent.ogg");
    EXPECT_EQ(game_file_read_problem(install_, "game/data/sound/vent.ogg"), std::nullopt);
    // A folder under the file's name exists but cannot be read as a file. Taking away read
    // permission would not do as a test, since an administrator could still read the file.
    fs::create_directories(install_ / "game" / "data" / "sound" / "b1.ogg");
    const std::optional<std::string> problem =
        game_file_read_problem(install_, "game/data/sound/b1.ogg");
    ASSERT_TRUE(problem);
    // The reason in the parentheses differs between systems, so only the text before it is fixed.
    EXPECT_TRUE(problem->starts_with("game/data/sound/b1.ogg cannot be read (")) << *problem;
}

TEST_F(ReadGameFile, MissingGameFilesListsWhatRequiredEntriesLack) {
    // The mask Tank01.alpha.jpg is absent, but a mask is optional and must not show up in the list
    // below.
    touch("game/data/shapes/Tank01.dts");
    touch("game/data/shapes/Tank01.png");  // found for the .jpg
    Mapping mapping;
    mapping.files = {
        {"models/tanks/tank01.dts", how::Copy{"game/data/shapes/Tank01.dts"}},
        {"models/tanks/tank01.png",
         how::Image{"game/data/shapes/Tank01.jpg", "game/data/shapes/Tank01.alpha.jpg", true}},
        {"models/tanks/tank02.dts", how::Copy{"game/data/shapes/tank02.dts"}},
        {"models/tanks/tank02.png", how::Image{"game/data/shapes/tank02.jpg", std::nullopt, true}},
        // Two entries needing the same absent file list it once.
        {"models/tanks/brain.dts", how::Copy{"game/data/shapes/Brain.dts"}},
        {"models/tanks/brain2.dts", how::Copy{"game/data/shapes/Brain.dts"}},
        {"missions/kr1_1.ron", how::Mission{"game/data/missions/KR1_1.mis"}},
        // Optional entries never count.
        {"missions/kr1_1.png", how::Picture{"kr1_1", {}, "game/client/ui/Missions/KR1_1.jpg"}},
        {"sound/music/b1.ogg", how::Copy{"game/data/sound/b1.ogg"}},
        {"sound/ui/ticktoc.wav", how::Copy{"game/data/sound/ticktoc.wav"}},
        {"sound/voice/voczoom.ogg", how::Copy{"game/data/sound/voczoom.ogg"}},
        {"ui/icons/lives.png", how::Image{"game/client/ui/bitmaps/lives.jpg", std::nullopt, true}},
        // Reading assets, not the install.
        {"models/tanks/tank01.normal.png", how::NormalMap{"models/tanks/tank01.png"}},
    };
    const std::vector<std::string> missing = missing_game_files(install_, mapping);
    // The list is sorted by bytes and has no repeats, so Brain.dts with its capital comes before
    // tank02.dts. Paths are spelled as the mapping has them.
    const std::vector<std::string> expected = {
        "game/data/missions/KR1_1.mis",
        "game/data/shapes/Brain.dts",
        "game/data/shapes/tank02.dts",
        "game/data/shapes/tank02.jpg",
    };
    EXPECT_EQ(missing, expected);
    // Three paths are named and the rest are counted: 4 - 3 = 1 more.
    EXPECT_EQ(incomplete_install_message(install_, missing),
              "The Varnath installation in " + text(install_) +
                  " is incomplete: 4 of the files the game needs are missing "
                  "(game/data/missions/KR1_1.mis, game/data/shapes/Brain.dts, "
                  "game/data/shapes/tank02.dts and 1 more). Reinstall Varnath or choose another "
                  "copy.");

    touch("game/data/missions/kr1_1.MIS");
    touch("game/data/shapes/BRAIN.dts");
    touch("game/data/shapes/tank02.DTS");
    touch("game/data/shapes/tank02.gif");
    // The new files differ from the mapping in case, and tank02.gif stands in for tank02.jpg. The
    // check thus accepts whatever read_game_file would find.
    EXPECT_TRUE(missing_game_files(install_, mapping).empty());
}

TEST_F(ReadGameFile, AnEmptyInstallLacksOnlyTheBuiltinMappingsRequiredFiles) {
    const std::vector<std::string> missing = missing_game_files(install_, builtin_mapping());
    // An empty list would pass every check in the loop below without testing anything.
    ASSERT_FALSE(missing.empty());
    EXPECT_TRUE(std::is_sorted(missing.begin(), missing.end()));
    // Equal paths are neighbours in a sorted list, so looking at adjacent pairs is enough to find
    // a repeat.
    EXPECT_EQ(std::adjacent_find(missing.begin(), missing.end()), missing.end());
    for (const std::string& path : missing) {
        SCOPED_TRACE(path);
        // No mask, no picture of a mission or the menus (all under
        // game/client/), no music, interface sound or voice.
        EXPECT_FALSE(path.ends_with(".alpha.jpg"));
        EXPECT_FALSE(path.starts_with("game/client/"));
        for (const char* optional : {"game/data/sound/b1.ogg", "game/data/sound/ticktoc.wav",
                                     "game/data/sound/voczoom.ogg"}) {
            EXPECT_NE(path, optional);
        }
    }
    // The loop above only rules paths out, so it would also accept a list that had lost required
    // files. These three, a sound, a mission and a picture, have to be in it.
    for (const char* needed : {"game/data/sound/vent.ogg", "game/data/missions/KR1_1.mis",
                               "game/data/shapes/tanks/areaexplosion.jpg"}) {
        EXPECT_NE(std::find(missing.begin(), missing.end(), needed), missing.end()) << needed;
    }
}

TEST(IncompleteInstallMessage, CountsAndNamesTheFirstThree) {
    const fs::path install = "/games/Varnath";
    const std::string start = "The Varnath installation in " + text(install) + " is incomplete: ";
    // The closing parenthesis belongs to this part, so the middle texts below end right after the
    // last name or count.
    const std::string end = "). Reinstall Varnath or choose another copy.";
    struct Case {
        std::vector<std::string> missing;
        const char* middle;
    };
    // One file takes "is". Three are all named, without a remainder. From four on, the first three
    // are named and the rest counted, so five give 5 - 3 = 2 more.
    const Case cases[] = {
        {{"a"}, "1 of the files the game needs is missing (a"},
        {{"a", "b", "c"}, "3 of the files the game needs are missing (a, b, c"},
        {{"a", "b", "c", "d"}, "4 of the files the game needs are missing (a, b, c and 1 more"},
        {{"a", "b", "c", "d", "e"},
         "5 of the files the game needs are missing (a, b, c and 2 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middle);
        EXPECT_EQ(incomplete_install_message(install, c.missing), start + c.middle + end);
    }
}

}  // namespace
}  // namespace kr::import
