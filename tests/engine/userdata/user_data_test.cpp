/*
 * Drives import_user_data over a throwaway user folder, checking how the earlier game's scripts
 * become the new record files. Each test writes scripts with put(), calls run() and compares the
 * report's notes and problems, then reads back what is left on disk. The import goes in stages
 * that show in the order of the notes: records written first, scripts moved below "legacy" next,
 * emptied folders removed last. The notes are mostly compared as whole lists, so a change in
 * wording or order fails here. Several tests run the import twice, because it has to be harmless
 * on every later start.
 */
#include "engine/userdata/user_data.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/binds_file.h"
#include "platform/utf8.h"
#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/settings_record.h"
#include "support/legacy_prefs.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The earlier game's saved scripts as it left them: Latin-1 bytes (the name
// René has the byte E9), CR LF in some files and LF in others.
const std::string kPlayersScript =
    "// players\r\n$playerList::count = 2;\r\n$playerList::lastSelection = 1;\r\n"
    "$playerList::name0 = \"Ren\xE9\";\r\n$playerList::name1 = \"Ace\";\r\n";
// The second player's level is 0, and the import keeps no entry for it: only the first name, with
// level 7, comes back out of progress.ron.
const std::string kProgressScript =
    "$krProgress::count = 2;\n$krProgress::name0 = \"Ren\xE9\";\n$krProgress::level0 = 7;\n"
    "$krProgress::name1 = \"Ace\";\n$krProgress::level1 = 0;\n";
// Stored by another scrambler than ours: the table is not taken.
const std::string kHiScoresScript = "$solohi::name0 = \"9f3a\";\r\n$solohi::score0 = \"11\";\r\n";
// The first two lines only set up the action map and are passed over in silence. The plain bind
// can be imported; the bindCmd line calls a function and is the one that ends up in the problems.
const std::string kConfigScript =
    "if (isObject(moveMap)) moveMap.delete();\r\nnew ActionMap(moveMap);\r\n"
    "moveMap.bind(keyboard, w, moveforward);\r\nmoveMap.bindCmd(keyboard, f9, \"dance();\", "
    "\"\");\r\n";
// Both lists name guid 1234 at the same address with different end times. The server list is read
// first, so the common list's 1900000000 replaces 1700000000 and the entry moves behind guid 77.
// The port 28000 does not reach the record.
const std::string kServerBans =
    "BanList::addAbsolute(\"1234\", \"IP:192.0.2.7:28000\", 1700000000);\n"
    "BanList::addAbsolute(\"77\", \"IP:192.0.2.9:28000\", 1800000000);\n";
const std::string kCommonBans =
    "BanList::addAbsolute(\"1234\", \"IP:192.0.2.7:28000\", 1900000000);\r\n";

class UserDataTest : public test::TempDirTest {
protected:
    // The path is taken relative to the "user" folder, whose parents are made as needed. A test
    // that never calls this therefore has no user folder at all.
    void put(const std::string& relative, const std::string& bytes) {
        const fs::path path = dir_ / "user" / relative;
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }
    std::string user_file(const std::string& relative) const {
        return read(dir_ / "user" / relative);
    }
    // Follows the file system's own rules on letter case, so a name in another case may or may not
    // be found.
    bool exists(const std::string& relative) const { return fs::exists(dir_ / "user" / relative); }
    void put_every_script() {
        put("game/client/players.cs", kPlayersScript);
        put("game/client/progress.cs", kProgressScript);
        put("game/client/hiscores.cs", kHiScoresScript);
        put("game/client/prefs.cs", test::legacy_client_prefs_bytes());
        put("game/server/prefs.cs", test::legacy_server_prefs_bytes());
        put("game/client/config.cs", kConfigScript);
        put("game/server/banlist.cs", kServerBans);
        put("common/server/banlist.cs", kCommonBans);
    }
    // The second argument is the asset folder, from which the import takes the default bindings.
    // Tests that need it to be absent call import_user_data themselves.
    UserDataReport run() const { return import_user_data(dir_ / "user", KR_BUILTIN_DIR); }
};

// The import must not create the folder as a side effect, hence the last check on the disk.
TEST_F(UserDataTest, AMissingUserFolderGivesAnEmptyReport) {
    const UserDataReport report = run();
    EXPECT_TRUE(report.notes.empty());
    EXPECT_TRUE(report.problems.empty());
    EXPECT_FALSE(fs::exists(dir_ / "user"));
}

// Only the earlier game's scripts set the import to work. An invalid settings.ron is neither
// reported nor rewritten, and no empty records are written for scripts that are not there.
TEST_F(UserDataTest, AFolderWithoutTheEarlierGamesFilesIsLeftAlone) {
    put("settings.ron", "garbage");
    put("notes.txt", "mine");
    const UserDataReport report = run();
    EXPECT_EQ(report.notes, Lines{});
    EXPECT_EQ(report.problems, Lines{});
    EXPECT_EQ(user_file("settings.ron"), "garbage");
    EXPECT_FALSE(exists("players.ron"));
}

// Two pairs of scripts share one record here: both prefs files go into settings.ron and both ban
// lists into banlist.ron, so eight scripts give six import notes but eight moves. Inner folders
// are removed before the ones that hold them, since a folder must be empty to go.
TEST_F(UserDataTest, TheFirstStartImportsEveryScriptMovesThemAndRemovesTheFolders) {
    put_every_script();
    const UserDataReport report = run();
    EXPECT_EQ(report.notes,
              (Lines{
                  "imported game/client/players.cs into players.ron",
                  "imported game/client/progress.cs into progress.ron",
                  "imported game/client/hiscores.cs into hiscores.ron",
                  "imported game/client/prefs.cs + game/server/prefs.cs into settings.ron",
                  "imported game/client/config.cs into binds.ron",
                  "converted game/server/banlist.cs + common/server/banlist.cs into banlist.ron "
                  "(2 bans)",
                  "moved game/client/players.cs to legacy/game/client/players.cs (players.ron "
                  "supersedes it)",
                  "moved game/client/hiscores.cs to legacy/game/client/hiscores.cs (hiscores.ron "
                  "supersedes it)",
                  "moved game/client/progress.cs to legacy/game/client/progress.cs (progress.ron "
                  "supersedes it)",
                  "moved game/client/prefs.cs to legacy/game/client/prefs.cs (settings.ron "
                  "supersedes it)",
                  "moved game/server/prefs.cs to legacy/game/server/prefs.cs (settings.ron "
                  "supersedes it)",
                  "moved game/client/config.cs to legacy/game/client/config.cs (binds.ron "
                  "supersedes it)",
                  "moved game/server/banlist.cs to legacy/game/server/banlist.cs (banlist.ron "
                  "supersedes it)",
                  "moved common/server/banlist.cs to legacy/common/server/banlist.cs (banlist.ron "
                  "supersedes it)",
                  "removed the empty directory game/client",
                  "removed the empty directory game/server",
                  "removed the empty directory game",
                  "removed the empty directory common/server",
                  "removed the empty directory common",
              }));
    // The bindings line that makes a call the bindings cannot hold is the one
    // reported; the action-map plumbing is not.
    ASSERT_EQ(report.problems.size(), 1u);
    // The rest of the line is left open; only the script's name and the kind of problem are fixed.
    EXPECT_TRUE(report.problems[0].starts_with("game/client/config.cs: not imported: "))
        << report.problems[0];
    EXPECT_FALSE(fs::exists(dir_ / "user" / "game"));
    EXPECT_FALSE(fs::exists(dir_ / "user" / "common"));
    // The moved script must match byte for byte, with its CR LF endings and the Latin-1 byte still
    // in place. Only the new record is converted.
    EXPECT_EQ(user_file("legacy/game/client/players.cs"), kPlayersScript);

    // Every file reads back whole as its record.
    const auto roster = shell::load_players_text(to_valid_utf8(user_file("players.ron")));
    ASSERT_TRUE(roster.ok()) << roster.error();
    EXPECT_EQ(shell::player_count(*roster), 2u);
    EXPECT_EQ(shell::last_selection(*roster), 1u);
    // The single byte E9 of the script has become the character U+00E9, encoded as UTF-8 in the
    // record.
    EXPECT_EQ(shell::player_name_at(*roster, 0), "Ren\u00e9");
    const auto progress = shell::load_progress_text(user_file("progress.ron"));
    ASSERT_TRUE(progress.ok()) << progress.error();
    EXPECT_EQ(progress->reached,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Ren\u00e9", 7}}));
    const auto table = shell::load_hiscores_text(user_file("hiscores.ron"));
    ASSERT_TRUE(table.ok()) << table.error();
    // The table was not taken, yet hiscores.ron is still written as a valid empty one. Its
    // presence marks the script as dealt with.
    EXPECT_TRUE(table->empty());
    const auto settings = shell::parse_settings_text(user_file("settings.ron"));
    ASSERT_TRUE(settings.ok()) << settings.error();
    const auto binds = gameplay::load_binds_text(user_file("binds.ron"));
    ASSERT_TRUE(binds.ok()) << binds.error();
    const auto bans = shell::read_banlist_file(user_file("banlist.ron"));
    ASSERT_TRUE(bans.ok()) << bans.error();
    // The later line for the same guid and address replaces the earlier one,
    // at the end.
    EXPECT_EQ(bans->bans, (std::vector<shell::Ban>{{"77", "192.0.2.9", 1800000000},
                                                   {"1234", "192.0.2.7", 1900000000}}));

    // The next start finds nothing left to do.
    const UserDataReport again = run();
    // The records now exist and the scripts lie below "legacy", which the import does not search
    // as a source.
    EXPECT_EQ(again.notes, Lines{});
    EXPECT_EQ(again.problems, Lines{});
}

// Scripts are looked up without regard to letter case. The notes use the usual lower-case name for
// the source, while the place below "legacy" keeps the spelling found on disk.
TEST_F(UserDataTest, AScriptInOtherLetterCaseIsFoundAndMovedUnderItsOwnSpelling) {
    put("Game/Client/Players.CS", kPlayersScript);
    put("legacy/Game/Client/Players.CS", "an older copy");
    // With the plain name and ".1" both taken, the move has to go on to ".2". Older copies are
    // never overwritten, as the last check shows.
    put("legacy/Game/Client/Players.CS.1", "another");
    const UserDataReport report = run();
    EXPECT_EQ(
        report.notes,
        (Lines{"imported game/client/players.cs into players.ron",
               "moved game/client/players.cs to legacy/Game/Client/Players.CS.2 "
               "(players.ron supersedes it)",
               "removed the empty directory game/client", "removed the empty directory game"}));
    EXPECT_EQ(user_file("legacy/Game/Client/Players.CS.2"), kPlayersScript);
    EXPECT_EQ(user_file("legacy/Game/Client/Players.CS"), "an older copy");
}

TEST_F(UserDataTest, EveryLetterCaseOfAnEmptiedFolderIsRemovedOnTheFirstStart) {
    // A user folder copied onto a system that tells case apart can hold the
    // earlier game's folders twice.
    put("game/client/players.cs", kPlayersScript);
    // Where case is told apart this makes a second, empty tree; elsewhere it finds the first one
    // and adds nothing. The notes must be the same in both cases, naming each folder once.
    fs::create_directories(dir_ / "user" / "GAME" / "Client");
    const UserDataReport report = run();
    EXPECT_EQ(report.notes, (Lines{"imported game/client/players.cs into players.ron",
                                   "moved game/client/players.cs to legacy/game/client/players.cs "
                                   "(players.ron supersedes it)",
                                   "removed the empty directory game/client",
                                   "removed the empty directory game"}));
    EXPECT_FALSE(exists("game"));
    EXPECT_FALSE(exists("GAME"));
    EXPECT_EQ(run().notes, Lines{});
}

TEST_F(UserDataTest, ScriptsBesideTheirUserFilesAreMovedWithoutImport) {
    // The mere presence of the record decides. It is not parsed, so even a damaged players.ron is
    // kept and the script is moved without being read into it.
    put("players.ron", "not even a record");
    put("game/client/players.cs", kPlayersScript);
    // An unknown file keeps its folder and, through that, the parent folder too, which is why two
    // "kept" notes follow.
    put("game/client/readme.txt", "kept");
    const UserDataReport report = run();
    EXPECT_EQ(report.notes,
              (Lines{"moved game/client/players.cs to legacy/game/client/players.cs (players.ron "
                     "supersedes it)",
                     "kept the directory game/client: it holds files the game does not know",
                     "kept the directory game: it holds files the game does not know"}));
    EXPECT_EQ(report.problems, Lines{});
    EXPECT_EQ(user_file("players.ron"), "not even a record");
    // The folder with a stranger's file is kept on every start.
    EXPECT_EQ(run().notes,
              (Lines{"kept the directory game/client: it holds files the game does not know",
                     "kept the directory game: it holds files the game does not know"}));
}

// The bindings import depends on the default bindings file in the asset folder. When that cannot
// be read, no binds.ron may appear: the next start would take it as superseding the script and
// move the script away unimported.
TEST_F(UserDataTest, BindingsWithoutTheDefaultsAreLeftInPlace) {
    put("game/client/config.cs", kConfigScript);
    const fs::path no_assets = dir_ / "assets";
    const UserDataReport report = import_user_data(dir_ / "user", no_assets);
    ASSERT_EQ(report.problems.size(), 1u);
    // The problem reads path, reason, then outcome. The reason in the middle may differ between
    // systems, so only the two ends are checked.
    const std::string prefix = (no_assets / "data" / "binds.ron").string() + ": ";
    EXPECT_TRUE(report.problems[0].starts_with(prefix)) << report.problems[0];
    EXPECT_TRUE(
        report.problems[0].ends_with(": game/client/config.cs not imported (left in place)"))
        << report.problems[0];
    EXPECT_FALSE(exists("binds.ron"));
    EXPECT_EQ(user_file("game/client/config.cs"), kConfigScript);
    EXPECT_EQ(report.notes,
              (Lines{"kept the directory game/client: it holds files the game does not know",
                     "kept the directory game: it holds files the game does not know"}));
}

TEST_F(UserDataTest, DamagedAndUnreadableScriptsDoNotStopTheRest) {
    // A progress script of nothing but noise imports as empty progress.
    put("game/client/progress.cs", std::string("\xff\xfe\x00garbage\r\n$krProgress::count = ", 24));
    put("game/server/banlist.cs", kServerBans);
    const fs::path bans_script = dir_ / "user" / "game/server/banlist.cs";
    fs::permissions(bans_script, fs::perms::none);
    // Whoever may read any file (the super-user) still reads it.
    const bool readable = std::ifstream(bans_script).good();
    const UserDataReport report = run();
    EXPECT_EQ(report.problems, Lines{});
    const auto progress = shell::load_progress_text(user_file("progress.ron"));
    ASSERT_TRUE(progress.ok());
    EXPECT_EQ(*progress, shell::Progress{});
    // An unreadable ban list counts as an empty one.
    const auto bans = shell::read_banlist_file(user_file("banlist.ron"));
    ASSERT_TRUE(bans.ok());
    EXPECT_EQ(bans->bans.size(), readable ? 2u : 0u);
    EXPECT_EQ(report.notes[0], "imported game/client/progress.cs into progress.ron");
    EXPECT_EQ(report.notes[1], std::string("converted game/server/banlist.cs into banlist.ron (") +
                                   (readable ? "2" : "0") + " bans)");
}

// When every numbered name below "legacy" is taken the move is given up and
// reported, and the start goes on; it does not count through four billion.
TEST_F(UserDataTest, WhenNoLegacyNameIsFreeTheScriptStaysInPlace) {
    // With the record already there the import is skipped and only the move is left to fail.
    put("players.ron", "x");
    put("game/client/players.cs", kPlayersScript);
    put("legacy/game/client/players.cs", "");
    // Together with the plain name this takes 1001 names, up to the last suffix tried. The problem
    // text names that last one, "players.cs.1000".
    for (int n = 1; n <= 1000; ++n) {
        put("legacy/game/client/players.cs." + std::to_string(n), "");
    }
    const UserDataReport report = run();
    EXPECT_EQ(report.problems,
              Lines{"game/client/players.cs: legacy/game/client/players.cs.1000 exists (left in "
                    "place)"});
    EXPECT_EQ(user_file("game/client/players.cs"), kPlayersScript);
}

}  // namespace
}  // namespace kr::engine
