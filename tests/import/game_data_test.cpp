/*
 * Checks which folder an import fills and when a folder counts as holding game data, the latter by
 * adding files to a scratch folder one step at a time.
 */
#include "import/game_data.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

namespace fs = std::filesystem;

TEST(GameData, AnImportFillsANamedOrGamedataAssetDirectoryItself) {
    EXPECT_EQ(choose_game_data_dir("some/assets", true), fs::path("some/assets"));
    EXPECT_EQ(choose_game_data_dir("some/gamedata", false), fs::path("some/gamedata"));
    // The trailing slash has to survive, since fs::path compares the two spellings as different.
    EXPECT_EQ(choose_game_data_dir("some/gamedata/", false), fs::path("some/gamedata/"));
}

TEST(GameData, AnImportedDirectoryHoldsTheProbeFilesInAnyLetterCase) {
    const fs::path root =
        fs::temp_directory_path() / ("kr_game_data_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(root / "missions");
    fs::create_directories(root / "data");
    fs::create_directories(root / "Models" / "Tanks");
    EXPECT_FALSE(has_game_data(root));
    std::ofstream(root / "missions" / "kr1_1.ron") << "x";
    std::ofstream(root / "data" / "tanks.ron") << "x";
    // Two of the three files are not enough.
    EXPECT_FALSE(has_game_data(root));
    std::ofstream(root / "Models" / "Tanks" / "Tank01.dts") << "x";
    EXPECT_TRUE(has_game_data(root));
    fs::remove_all(root);
}

}  // namespace
}  // namespace kr::import
