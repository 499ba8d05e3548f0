/*
 * Drives the loaders that read the user's .ron files at start and, where one is missing, make it
 * from the earlier game's scripts. Most cases run on an in-memory folder that records reads and
 * creates, so that the order of access and the absence of writes can be checked; the last ones use
 * a real folder through UserDir. The loaders return the values and note in a UserFileReport what
 * was imported, what went wrong and which files would not parse. A .ron file that is present
 * blocks its import even when malformed, so the user's own text is not overwritten.
 */
#include "shell/user_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "shell/legacy_prefs.h"
#include "shell/roster.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"
#include "shell/user_dir.h"
#include "support/legacy_prefs.h"
#include "support/memory_user_files.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kr::shell {
namespace {

namespace fs = std::filesystem;

// These are the lower-case names the loaders ask for; a file stored under another letter case is
// still found by them.
const std::string kClientPrefs = "game/client/prefs.cs";
const std::string kServerPrefs = "game/server/prefs.cs";

// The record and the text the settings import makes of the two scripts'
// bytes (either may be missing, read as an empty text).
Settings imported_settings(const std::string& client_bytes, const std::string& server_bytes) {
    // The scripts hold Latin-1 bytes, so they become UTF-8 before they are parsed: byte E9 turns
    // into the two bytes C3 A9.
    return vars_to_settings_tree(import_legacy_prefs(assets::latin1_to_string(client_bytes),
                                                     assets::latin1_to_string(server_bytes)));
}
std::string settings_text(const Settings& settings) {
    return render_settings_file(settings, kSettingsHeader).value();
}

// --- settings.ron -------------------------------------------------------------

TEST(LoadSettings, ImportsTheServerPrefsAloneFromAnEmptyClientText) {
    test::MemoryUserFiles files;
    files.put(kServerPrefs, test::legacy_server_prefs_bytes());
    UserFileReport report;
    const std::optional<Settings> settings = load_settings(files, report);

    const Settings expected = imported_settings("", test::legacy_server_prefs_bytes());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(*settings, expected);
    EXPECT_EQ(settings->server.name, "Caf\xC3\xA9 LAN");
    EXPECT_EQ(settings->server.port, 28000);
    // The sources name just the scripts that were found. The client script is left out here,
    // although the reads below show that it was asked for.
    EXPECT_EQ(report.imported,
              (std::vector<UserFileImport>{{{kServerPrefs}, std::string(kSettingsFileName)}}));
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(files.reads(),
              (std::vector<std::string>{"settings.ron", kClientPrefs, kServerPrefs}));
    EXPECT_EQ(files.creates(), std::vector<std::string>{"settings.ron"});
    const std::string text = *files.bytes_of("settings.ron");
    EXPECT_EQ(text, settings_text(expected));
    // The extension line has to come first in a RON text; it lets optional fields be written
    // without Some(...). It ends in CR LF while the header comment after it ends in a bare LF.
    EXPECT_TRUE(
        text.starts_with("#![enable(implicit_some)]\r\n// Korvel settings (keys: "
                         "docs/layout.md \xC2\xA7 Settings).\n"))
        << text;
}

TEST(LoadSettings, ImportsBothPrefsInTheirOrderTheServersKeysWinning) {
    test::MemoryUserFiles files;
    // These lines follow the fixture's own, so they are the client's last word on port and name.
    // The server script is applied after the client's, which is why 28000 wins over 1 and the
    // server's name over "Mine".
    files.put(kClientPrefs, test::legacy_client_prefs_bytes() +
                                "\n$Pref::Server::Port = 1;\n$Pref::Server::Name = \"Mine\";\n");
    files.put(kServerPrefs, test::legacy_server_prefs_bytes());
    UserFileReport report;
    const std::optional<Settings> settings = load_settings(files, report);

    ASSERT_TRUE(settings.has_value());
    // The literal is split before "A" because a hex escape takes in the hex digits that follow:
    // "\x04A" would be the single character 4A.
    EXPECT_EQ(settings->player.name,
              "Ren\xC3\xA9 \"Ace\" \x04"
              "A");
    EXPECT_EQ(settings->server.port, 28000);
    EXPECT_EQ(settings->server.name, "Caf\xC3\xA9 LAN");
    ASSERT_EQ(report.imported.size(), 1u);
    EXPECT_EQ(report.imported[0].sources, (std::vector<std::string>{kClientPrefs, kServerPrefs}));
    EXPECT_EQ(files.bytes_of("settings.ron"), settings_text(*settings));
}

TEST(LoadSettings, APresentFileIsReadAndNothingIsImported) {
    test::MemoryUserFiles files;
    Settings mine;
    mine.player.name = std::string("a\xEF\xBF\xBD");
    mine.video.max_fps = 75;
    // Bytes that are not UTF-8 read as replacement characters.
    std::string text = settings_text(mine);
    // The 4 bytes replaced are "a" and the three-byte U+FFFD. The lone FF put in their place must
    // read back as U+FFFD, which makes the loaded record equal to `mine`.
    text.replace(text.find("a\xEF\xBF\xBD"), 4, "a\xFF");
    // The lookup of settings.ron must accept this spelling; if it did not, the client script below
    // would be imported instead.
    files.put("Settings.RON", text);
    files.put(kClientPrefs, test::legacy_client_prefs_bytes());
    UserFileReport report;
    EXPECT_EQ(load_settings(files, report), mine);
    EXPECT_EQ(report, UserFileReport{});
    EXPECT_EQ(files.reads(), std::vector<std::string>{"settings.ron"});
    EXPECT_TRUE(files.creates().empty());
}

TEST(LoadSettings, AFileWithoutTheExtensionLineButBareOptionalsIsReportedAndGivesNoRecord) {
    test::MemoryUserFiles files;
    const std::string text =
        "// Korvel settings.\nSettings(\r\n    player: PlayerSettings(\r\n        name: "
        "\"Ann\",\r\n    ),\r\n)\n";
    // The reason comes from a direct call to the parser, so its wording is not pinned here; the
    // loader puts the file name in front of it.
    const auto reason = parse_settings_text(text);
    ASSERT_FALSE(reason.ok());
    files.put("settings.ron", text);
    files.put(kClientPrefs, test::legacy_client_prefs_bytes());
    UserFileReport report;
    EXPECT_EQ(load_settings(files, report), std::nullopt);
    EXPECT_EQ(report.problems, std::vector<std::string>{"settings.ron: " + reason.error()});
    // `problems` holds messages to show, `unreadable` the bare file names, so a caller can tell
    // which files failed without taking a message apart.
    EXPECT_EQ(report.unreadable, std::vector<std::string>{"settings.ron"});
    EXPECT_TRUE(report.imported.empty());
    EXPECT_TRUE(files.creates().empty());
    EXPECT_EQ(files.bytes_of("settings.ron"), text);
}

TEST(LoadSettings, AFailedCreateIsReportedAndTheImportedRecordStillUsed) {
    test::MemoryUserFiles files;
    files.put(kClientPrefs, test::legacy_client_prefs_bytes());
    files.fail_creates("No space left on device");
    UserFileReport report;
    const std::optional<Settings> settings = load_settings(files, report);
    EXPECT_EQ(settings, imported_settings(test::legacy_client_prefs_bytes(), ""));
    EXPECT_EQ(report.problems, std::vector<std::string>{"settings.ron: No space left on device"});
    // `imported` lists files that were really written, so a failed create appears under `problems`
    // alone. The file is still missing afterwards, and the next load would import again.
    EXPECT_TRUE(report.imported.empty());
    EXPECT_EQ(files.bytes_of("settings.ron"), std::nullopt);
}

TEST(LoadSettings, AnUnreadableScriptCountsAsMissing) {
    test::MemoryUserFiles files;
    files.put(kClientPrefs, test::legacy_client_prefs_bytes());
    // With this script unreadable and the server's absent there is no source left, so no record is
    // made. Unlike a malformed .ron file, a script that cannot be read leaves no trace in the
    // report.
    files.put_unreadable(kClientPrefs);
    UserFileReport report;
    EXPECT_EQ(load_settings(files, report), std::nullopt);
    EXPECT_EQ(report, UserFileReport{});
    EXPECT_TRUE(files.creates().empty());
}

// --- The loaders' flow ----------------------------------------------------------

TEST(LoadUserFiles, WithNothingPresentGivesTheDefaultsAndWritesNothing) {
    test::MemoryUserFiles files;
    const UserFiles loaded = load_user_files(files);
    EXPECT_EQ(loaded.roster, new_roster());
    EXPECT_EQ(loaded.progress, Progress{});
    EXPECT_TRUE(loaded.hiscores.empty());
    // Settings have no default at this level, unlike the roster and the progress; the caller has
    // to handle nullopt.
    EXPECT_EQ(loaded.settings, std::nullopt);
    EXPECT_EQ(loaded.report, UserFileReport{});
    EXPECT_TRUE(files.creates().empty());
    // Each .ron name is followed by its own scripts, because a script is looked up once its .ron
    // file proves missing.
    EXPECT_EQ(files.reads(),
              (std::vector<std::string>{"players.ron", "game/client/players.cs", "progress.ron",
                                        "game/client/progress.cs", "hiscores.ron",
                                        "game/client/hiscores.cs", "settings.ron", kClientPrefs,
                                        kServerPrefs}));
}

TEST(LoadUserFiles, ImportsEveryMissingFileInTheLoadersOrder) {
    test::MemoryUserFiles files;
    // One assignment is enough for a script to start an import; the four files are independent of
    // one another.
    files.put("game/client/players.cs", "$playerList::count = 2;\n");
    files.put("game/client/progress.cs", "$krProgress::count = 1;\n");
    files.put("game/client/hiscores.cs", "$solohi::name0 = \"x\";\n");
    files.put(kServerPrefs, test::legacy_server_prefs_bytes());
    const UserFiles loaded = load_user_files(files);
    const std::vector<UserFileImport> expected = {
        {{"game/client/players.cs"}, "players.ron"},
        {{"game/client/progress.cs"}, "progress.ron"},
        {{"game/client/hiscores.cs"}, "hiscores.ron"},
        {{kServerPrefs}, "settings.ron"},
    };
    EXPECT_EQ(loaded.report.imported, expected);
    EXPECT_TRUE(loaded.report.problems.empty());
    EXPECT_EQ(files.creates(), (std::vector<std::string>{"players.ron", "progress.ron",
                                                         "hiscores.ron", "settings.ron"}));
    // Each value is what the written text reads back as.
    EXPECT_EQ(loaded.roster, load_players_text(*files.bytes_of("players.ron")).value());
    EXPECT_EQ(loaded.progress, load_progress_text(*files.bytes_of("progress.ron")).value());
    EXPECT_EQ(loaded.hiscores, load_hiscores_text(*files.bytes_of("hiscores.ron")).value());
    EXPECT_TRUE(loaded.settings.has_value());
}

TEST(LoadPlayersAndProgress, AMalformedFileIsReportedAndItsScriptLeftAlone) {
    test::MemoryUserFiles files;
    files.put("players.ron", "PlayersFile(");
    files.put("game/client/players.cs", "$playerList::count = 2;\n");
    const auto reason = load_players_text("PlayersFile(");
    ASSERT_FALSE(reason.ok());
    UserFileReport report;
    const auto [roster, progress] = load_players_and_progress(files, report);
    EXPECT_EQ(roster, new_roster());
    EXPECT_EQ(report.problems, std::vector<std::string>{"players.ron: " + reason.error()});
    EXPECT_EQ(report.unreadable, std::vector<std::string>{"players.ron"});
    EXPECT_TRUE(report.imported.empty());
    EXPECT_TRUE(files.creates().empty());
    // players.cs is not among the reads, since a malformed players.ron still counts as present.
    // progress.ron is truly absent, so its script is looked for.
    EXPECT_EQ(files.reads(),
              (std::vector<std::string>{"players.ron", "progress.ron", "game/client/progress.cs"}));
}

TEST(LoadPlayersAndProgress, AFailedCreateStillGivesTheRosterReadBack) {
    test::MemoryUserFiles files;
    files.put("game/client/players.cs", "$playerList::count = 2;\n");
    files.fail_creates("Permission denied");
    UserFileReport report;
    const auto [roster, progress] = load_players_and_progress(files, report);
    const Vars imported = import_legacy_roster("$playerList::count = 2;\n");
    // The expected roster goes through a render and a parse rather than straight from the imported
    // Vars. The loader hands out what the file's text reads back as, so a start that imports and a
    // later one that reads the file agree, even when the write fails.
    EXPECT_EQ(roster, load_players_text(render_players(imported).value()).value());
    EXPECT_EQ(report.problems, std::vector<std::string>{"players.ron: Permission denied"});
    EXPECT_TRUE(report.imported.empty());
}

// --- On a real folder -------------------------------------------------------------

class UserFilesOnDisk : public test::TempDirTest {
protected:
    void put(const std::string& relative, const std::string& bytes) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }
};

TEST_F(UserFilesOnDisk, TheFirstStartImportsAndTheNextReadsWhatItWrote) {
    // The earlier game's folders in their own letter case.
    put("Game/Server/Prefs.CS", test::legacy_server_prefs_bytes());
    UserDir first(dir_);
    const UserFiles loaded = load_user_files(first);
    const Settings expected = imported_settings("", test::legacy_server_prefs_bytes());
    EXPECT_EQ(loaded.settings, expected);
    EXPECT_EQ(loaded.report.imported,
              (std::vector<UserFileImport>{{{kServerPrefs}, std::string(kSettingsFileName)}}));
    EXPECT_TRUE(loaded.report.problems.empty());
    EXPECT_EQ(read(dir_ / "settings.ron"), settings_text(expected));
    // The created file joins the listing the object already holds, so the same UserDir can find it
    // without being made again.
    EXPECT_TRUE(first.is_listed("settings.ron"));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "settings.ron").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    // A second UserDir stands for the next start. The old script is still in the folder, and the
    // empty report shows that it is not imported twice.
    UserDir next(dir_);
    const UserFiles again = load_user_files(next);
    EXPECT_EQ(again.settings, expected);
    EXPECT_EQ(again.report, UserFileReport{});
    EXPECT_FALSE(fs::exists(dir_ / "players.ron"));
}

TEST_F(UserFilesOnDisk, ASettingsFileMadeSinceTheListingIsNeverOverwritten) {
    put(kClientPrefs, test::legacy_client_prefs_bytes());
    // The order matters: the listing is taken here, before settings.ron is put in the folder. The
    // loader therefore believes the file is missing and imports the script, and it is the create
    // itself that must refuse to replace an existing file.
    UserDir files(dir_);
    put("settings.ron", "theirs");
    UserFileReport report;
    const std::optional<Settings> settings = load_settings(files, report);
    EXPECT_EQ(settings, imported_settings(test::legacy_client_prefs_bytes(), ""));
    ASSERT_EQ(report.problems.size(), 1u);
    // Only the start of the message is compared, because the system's reason follows it.
    EXPECT_EQ(report.problems[0].find("settings.ron: cannot create " +
                                      (dir_ / "settings.ron").string() + ": "),
              0u)
        << report.problems[0];
    EXPECT_TRUE(report.imported.empty());
    EXPECT_EQ(read(dir_ / "settings.ron"), "theirs");
}

TEST_F(UserFilesOnDisk, AMalformedSettingsFileStaysAsItIs) {
    // The name is a bare string with no extension line above it, so the text does not parse
    // although its brackets balance.
    put("settings.ron", "Settings(player: PlayerSettings(name: \"Ann\"))");
    put(kServerPrefs, test::legacy_server_prefs_bytes());
    UserDir files(dir_);
    UserFileReport report;
    EXPECT_EQ(load_settings(files, report), std::nullopt);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_TRUE(report.problems[0].starts_with("settings.ron: ")) << report.problems[0];
    EXPECT_EQ(read(dir_ / "settings.ron"), "Settings(player: PlayerSettings(name: \"Ann\"))");
}

}  // namespace
}  // namespace kr::shell
