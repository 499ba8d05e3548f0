/*
 * Checks how the host reads, merges and writes the player's files: settings, roster, progress,
 * hi-scores and ban list. The fixture gives a test a fresh temporary folder and a host whose user
 * folder lies in it; a test then plants files or fills the records in memory, calls a load or save
 * function, and looks at three places: the records in host->user, the console log and the text on
 * disk. Files are read back through the shell parsers, so a save counts only if it can be loaded
 * again. The HostSettings tests need no host and check how setting texts become typed values, bot
 * slots and statistics.
 */
#include "engine/host/host_user_files.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "engine/host/host.h"
#include "gameplay/server_state.h"
#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/recording_audio.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Copies the value out of the store, with a missing key as nullopt. A comparison with an expected
// value then fails as an ordinary expectation rather than through a null pointer.
std::optional<shell::SettingValue> value_of(const shell::Vars& vars, std::string_view key) {
    const shell::SettingValue* value = shell::find_setting_value(vars, key);
    return value ? std::optional<shell::SettingValue>(*value) : std::nullopt;
}

class HostUserFilesTest : public test::TempDirTest {
protected:
    fs::path user() const { return dir_ / "user"; }

    // Makes the smallest asset folder these tests use, one with an empty missions folder. On
    // failure the error is reported here and null returned, so callers must stop with ASSERT_TRUE
    // before using the host.
    std::unique_ptr<HostContext> create(std::unique_ptr<audio::AudioBackend> audio = nullptr) {
        fs::create_directories(dir_ / "assets" / "missions");
        HostStartOptions options;
        options.assets = dir_ / "assets";
        options.user_dir = user();
        // Lines still go to the log in memory, which lines_from reads.
        options.console_echo = false;
        auto host = host_create(options, std::move(audio));
        if (!host) {
            ADD_FAILURE() << host.error();
            return nullptr;
        }
        return std::move(host).value();
    }

    // The console lines beginning with `prefix`, "{level} {text}".
    static std::vector<std::string> lines_from(const HostContext& host, const std::string& prefix) {
        std::vector<std::string> found;
        for (const ConsoleLine& line : host.console.log.lines) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a starts-with test.
            if (line.text.rfind(prefix, 0) == 0) {
                found.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
            }
        }
        return found;
    }

    // A roster with one player, made from empty settings; the player therefore sits in row 0,
    // which is where the tests look for statistics and scores.
    static shell::Vars roster_with(const char* name) {
        shell::Vars roster = shell::new_roster();
        shell::Vars settings;
        EXPECT_TRUE(shell::create_player(roster, name, settings).ok());
        return roster;
    }
};

TEST_F(HostUserFilesTest, BootWithoutFilesKeepsTheDefaultsAndWritesNothing) {
    auto host = create();
    ASSERT_TRUE(host);
    // Set before loading, so the expectation below shows that a missing settings file does not
    // reset what the store already holds.
    shell::set_setting_string(host->user.vars, "player.name", "Ace");
    host_load_settings(host->user, host->console.log);
    host_load_user_files(host->user, host->console.log);

    EXPECT_EQ(shell::get_setting_string(host->user.vars, "player.name"), "Ace");
    EXPECT_EQ(host->user.files.roster, shell::new_roster());
    EXPECT_EQ(host->user.files.progress, shell::Progress{});
    EXPECT_TRUE(host->user.files.hiscores.empty());
    EXPECT_TRUE(host->user.files.unreadable_user_files.empty());
    EXPECT_TRUE(lines_from(*host, "saves: ").empty());
    // Loading must not create files as a side effect: a missing file stays missing until something
    // is saved.
    for (const char* name : {"settings.ron", "players.ron", "progress.ron", "hiscores.ron"}) {
        EXPECT_FALSE(fs::exists(user() / name)) << name;
    }
}

TEST_F(HostUserFilesTest, BootLoadsEveryFileAndMergesTheSettingsIntoTheStore) {
    auto host = create();
    ASSERT_TRUE(host);
    shell::Vars saved;
    shell::set_setting_string(saved, "player.name", "Ace");
    const auto settings_text =
        shell::render_settings_file(shell::vars_to_settings(saved), shell::kSettingsHeader);
    ASSERT_TRUE(settings_text.ok()) << settings_text.error();
    // The text is checked just above because rendering can fail, and the dereference here needs a
    // value.
    write(user() / "settings.ron", *settings_text);
    const shell::Vars roster = roster_with("Bob");
    write(user() / "players.ron", shell::save_players(roster));
    // Bob is in the roster as well as in the progress, but the two come from different files;
    // comparing the whole progress record shows that it was read from its own one.
    shell::Progress progress;
    progress.reached.emplace_back("Bob", 3);
    write(user() / "progress.ron", shell::save_progress(progress));
    write(user() / "hiscores.ron", shell::save_hiscores(shell::default_hiscore_table()));

    // A key the file does not name stays; one it names is replaced.
    shell::set_setting_string(host->user.vars, "player.name", "Old");
    shell::set_setting_string(host->user.vars, "extra.key", "kept");
    host_load_settings(host->user, host->console.log);
    host_load_user_files(host->user, host->console.log);

    EXPECT_EQ(shell::get_setting_string(host->user.vars, "player.name"), "Ace");
    EXPECT_EQ(shell::get_setting_string(host->user.vars, "extra.key"), "kept");
    EXPECT_EQ(shell::player_name_at(host->user.files.roster, 0), "Bob");
    EXPECT_EQ(shell::player_count(host->user.files.roster), 1u);
    EXPECT_EQ(host->user.files.progress, progress);
    EXPECT_EQ(host->user.files.hiscores, shell::default_hiscore_table());
    EXPECT_TRUE(host->user.files.unreadable_user_files.empty());
    EXPECT_TRUE(lines_from(*host, "saves: ").empty());
}

// Each damaged file is logged at boot, left as it is until the host first
// writes over it, then kept as NAME.bad; a later save leaves the kept copy
// alone.
TEST_F(HostUserFilesTest, ADamagedFileIsKeptAsBadAtTheFirstSaveOverIt) {
    // One damaged file with the functions that load it and save over it. The steps below are the
    // same for the three files, and only the wording of the read error differs for the ban list.
    struct Case {
        const char* file;
        std::function<void(UserDataPart&, ConsoleLog&)> load;
        std::function<void(UserDataPart&, ConsoleLog&)> save;
        // Whether the written text reads as the file's record.
        std::function<bool(const std::string&)> reads;
        // What the line that reports the failed read begins with.
        const char* read_failure = "saves: ";
    };
    // The save for players.ron has to go through a recorded game, because that alters the roster
    // and so leads to a write. The lambdas bring functions with extra arguments to the common
    // signature; the ban list gets 0 as the current time.
    const Case cases[] = {
        {"players.ron", host_load_user_files,
         [](UserDataPart& u, ConsoleLog& l) { host_record_game_stats(u, l, 3, 1); },
         [](const std::string& t) { return shell::load_players_text(t).ok(); }},
        {"settings.ron", host_load_settings, save_settings,
         [](const std::string& t) { return shell::load_settings_file(t).ok(); }},
        {"banlist.ron", load_ban_list,
         [](UserDataPart& u, ConsoleLog& l) { save_ban_list(u, l, 0); },
         [](const std::string& t) { return shell::read_banlist_file(t).ok(); }, "ban list "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears the files and the .bad copy of the previous case, so that a case can't pass on
        // what an earlier one left behind.
        fs::remove_all(user());
        auto host = create();
        ASSERT_TRUE(host);
        const std::string damaged = "this is ( not a record";
        write(user() / c.file, damaged);

        c.load(host->user, host->console.log);
        const std::string file = c.file;
        // For the roster the prefix becomes "saves: players.ron: ", for the bans "ban list
        // banlist.ron: ". Exactly one line is wanted, so the failure is not reported twice.
        EXPECT_EQ(lines_from(*host, c.read_failure + file + ": ").size(), 1u);
        // This list is what links the load to the later save: a name in it tells the save that the
        // file on disk must be kept first. ASSERT is used since the rest of the case depends on
        // it.
        ASSERT_EQ(host->user.files.unreadable_user_files, std::vector<std::string>{file});
        // Reading must leave the damaged bytes where they are; the copy is made only when they are
        // about to be overwritten.
        EXPECT_EQ(read(user() / c.file), damaged);
        EXPECT_FALSE(fs::exists(user() / (file + ".bad")));

        // The first save moves the damaged text aside, logs this at level 1, clears the name from
        // the list and writes a readable file in its place.
        c.save(host->user, host->console.log);
        EXPECT_EQ(read(user() / (file + ".bad")), damaged);
        EXPECT_EQ(lines_from(*host, "saves: the unreadable "),
                  std::vector<std::string>{"1 saves: the unreadable " + file + " was kept as " +
                                           file + ".bad"});
        EXPECT_TRUE(host->user.files.unreadable_user_files.empty());
        EXPECT_TRUE(c.reads(read(user() / c.file)));

        // The second save finds the name gone from the list. If it made another copy, the good
        // text written a moment ago would replace the damaged original in the .bad file.
        c.save(host->user, host->console.log);
        EXPECT_EQ(read(user() / (file + ".bad")), damaged);
        EXPECT_EQ(lines_from(*host, "saves: the unreadable ").size(), 1u);
        EXPECT_TRUE(lines_from(*host, "saves: write ").empty());
    }
}

TEST_F(HostUserFilesTest, ASoloGameEndRecordsTheRunAndWritesPlayersHiScoresProgress) {
    auto host = create();
    ASSERT_TRUE(host);
    host->user.files.roster = roster_with("Ace");
    // The start level differs from the level reached, so the test can tell the two apart in the
    // progress record.
    shell::SoloRun run;
    run.score = 123456;
    run.level_number = 4;
    run.start_level = 3;
    host->solo.run = run;

    // Returns whether the score entered the table and the row it took; the row is used as an index
    // below, so the size of the table is checked first.
    const auto [entered, rank] =
        host_record_solo_game_end(host->solo, host->user, host->console.log, "Ace");
    EXPECT_TRUE(entered);
    ASSERT_EQ(host->user.files.hiscores.size(), shell::kHiScoreTableSize);
    EXPECT_EQ(host->user.files.hiscores[rank], (shell::HiScore{"Ace", 123456, 4}));
    // Recording the end also changes the run itself, which stays in place with no lives left.
    EXPECT_EQ(host->solo.run->lives, 0);

    const auto players = shell::load_players_text(read(user() / "players.ron"));
    ASSERT_TRUE(players.ok()) << players.error();
    EXPECT_EQ(shell::player_hiscore(*players, 0), 123456u);
    const auto table = shell::load_hiscores_text(read(user() / "hiscores.ron"));
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(*table, host->user.files.hiscores);
    const auto progress = shell::load_progress_text(read(user() / "progress.ron"));
    ASSERT_TRUE(progress.ok()) << progress.error();
    ASSERT_EQ(progress->starts.size(), 1u);
    // The progress file notes where a hi-score run began: name, score and level reached repeat the
    // table entry, and the last number is the start level, here 3 for a run that got to level 4.
    EXPECT_EQ(progress->starts[0], (shell::HiScoreStart{"Ace", 123456, 4, 3}));
}

// A folder in each file's place makes every write fail: the console lines
// show the order of the writes, and the records stay in memory.
TEST_F(HostUserFilesTest, FailedWritesAreConsoleErrorsNamingEachFileInWriteOrder) {
    auto host = create();
    ASSERT_TRUE(host);
    for (const char* name : {"players.ron", "hiscores.ron", "progress.ron"}) {
        // The inner folder keeps the outer one from being empty, so a plain remove can't clear the
        // way for a file of the same name.
        fs::create_directories(user() / name / "x");
    }
    host->user.files.roster = roster_with("Ace");
    shell::SoloRun run;
    run.score = 5000;
    run.level_number = 2;
    run.start_level = 2;
    host->solo.run = run;

    host_record_solo_game_end(host->solo, host->user, host->console.log, "Ace");
    const std::vector<std::string> lines = lines_from(*host, "saves: write ");
    ASSERT_EQ(lines.size(), 3u);
    // The leading 2 is the numeric level that lines_from puts before the text. The rest of the
    // line is the system's own message and varies between platforms, so only the beginning is
    // compared.
    EXPECT_EQ(lines[0].rfind("2 saves: write players.ron: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("2 saves: write hiscores.ron: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("2 saves: write progress.ron: ", 0), 0u) << lines[2];
    // A failed write doesn't undo the record: the score is still in the roster and the table is
    // filled, so a later save can write them.
    EXPECT_EQ(shell::player_hiscore(host->user.files.roster, 0), 5000u);
    EXPECT_EQ(host->user.files.hiscores.size(), shell::kHiScoreTableSize);
}

TEST_F(HostUserFilesTest, NoRunMeansNothingIsRecordedOrWritten) {
    auto host = create();
    ASSERT_TRUE(host);
    const auto result = host_record_solo_game_end(host->solo, host->user, host->console.log, "Ace");
    // Without a run the answer is "not entered" with rank 10. The flag has to be looked at before
    // the rank is used as an index.
    EXPECT_EQ(result, (std::pair<bool, unsigned>{false, 10u}));
    EXPECT_FALSE(fs::exists(user() / "players.ron"));
    EXPECT_FALSE(fs::exists(user() / "hiscores.ron"));
}

TEST_F(HostUserFilesTest, OnlyChangedRecordsAreWritten) {
    auto host = create();
    ASSERT_TRUE(host);
    host->user.files.roster = roster_with("Ace");
    // A first score of 900 beats the empty record and is written. The file is then deleted, so its
    // return would prove another write; 800 is lower than 900, changes nothing and leaves it
    // missing.
    EXPECT_TRUE(host_record_solo_hiscore(host->user, host->console.log, 900));
    EXPECT_TRUE(fs::exists(user() / "players.ron"));
    fs::remove(user() / "players.ron");
    EXPECT_FALSE(host_record_solo_hiscore(host->user, host->console.log, 800));
    EXPECT_FALSE(fs::exists(user() / "players.ron"));

    EXPECT_TRUE(host_mark_level_reached(host->user, host->console.log, "Ace", 2));
    EXPECT_TRUE(fs::exists(user() / "progress.ron"));
    fs::remove(user() / "progress.ron");
    // The same player and level a second time is no news: the function returns false and does not
    // write the file again.
    EXPECT_FALSE(host_mark_level_reached(host->user, host->console.log, "Ace", 2));
    EXPECT_FALSE(fs::exists(user() / "progress.ron"));
}

TEST_F(HostUserFilesTest, TheBanListFileLeavesOutBansThatNoLongerHold) {
    auto host = create();
    ASSERT_TRUE(host);
    const std::int64_t now = 1'800'000'000;
    // One ban already on disk; the host's list gets three more before the
    // file is first read.
    shell::BanList on_disk;
    on_disk.bans.push_back({"disk", "192.0.2.1", now + 100});
    write(user() / "banlist.ron", shell::save_banlist_text(on_disk));
    // The three bans lie around the current time: one second past, ending exactly now, and one
    // second to go. Only the last still holds, so a ban whose end equals the current time counts
    // as over.
    host->user.files.bans.bans.push_back({"past", "192.0.2.2", now - 1});
    host->user.files.bans.bans.push_back({"ends now", "192.0.2.3", now});
    host->user.files.bans.bans.push_back({"later", "192.0.2.4", now + 1});

    // Nothing has loaded the file so far, so the save must read it before writing. Otherwise the
    // ban "disk" would be lost, as the host's own list did not contain it.
    save_ban_list(host->user, host->console.log, now);
    const auto saved = shell::read_banlist_file(read(user() / "banlist.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The order matters in this comparison: the ban read from disk comes before those added in
    // memory.
    const std::vector<shell::Ban> expected = {{"disk", "192.0.2.1", now + 100},
                                              {"later", "192.0.2.4", now + 1}};
    EXPECT_EQ(saved->bans, expected);
    // Memory keeps every ban; only the file leaves the ended ones out.
    EXPECT_EQ(host->user.files.bans.bans.size(), 4u);
}

TEST_F(HostUserFilesTest, ShutDownKeepsADamagedSettingsFileAndDropsEndedBans) {
    auto host = create();
    ASSERT_TRUE(host);
    write(user() / "settings.ron", "damaged");
    // This load notes the file as unreadable, which is what makes the save at shut-down keep a
    // copy of it.
    host_load_settings(host->user, host->console.log);
    host->console.booted = true;
    shell::set_setting_string(host->user.vars, "player.name", "Ace");
    // An end time of 1 is long past by the real clock, which shutdown has to use because no time
    // is passed to it.
    host->user.files.bans.bans.push_back({"ended", "192.0.2.9", 1});
    test::RecordingHost hooks;
    // One call has to save both records: the settings, with the damaged file kept first, and the
    // ban list without its ended entry.
    shutdown_and_save(*host, hooks);

    EXPECT_EQ(read(user() / "settings.ron.bad"), "damaged");
    const auto settings = shell::load_settings_file(read(user() / "settings.ron"));
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(shell::get_setting_string(shell::settings_to_vars(*settings), "player.name"), "Ace");
    const auto bans = shell::read_banlist_file(read(user() / "banlist.ron"));
    ASSERT_TRUE(bans.ok()) << bans.error();
    EXPECT_TRUE(bans->bans.empty());
}

TEST_F(HostUserFilesTest, CountingThePlayStartsAtOneAndKeepsTheUnlockOnceSet) {
    auto host = create();
    ASSERT_TRUE(host);
    HostDialogEffects effects(*host);
    bump_play_count(host->user.vars, host->legacy, effects);
    EXPECT_TRUE(host->legacy.front_end);
    EXPECT_EQ(host->legacy.cursor_name, "DefaultCursor");
    // The count is stored as a float and the unlock as an integer. The comparison covers the kind
    // as well as the number, so IntForm 1 would not pass here.
    EXPECT_EQ(value_of(host->user.vars, "player.play_count"),
              shell::SettingValue(shell::FloatForm{1.0f}));
    EXPECT_EQ(value_of(host->user.vars, "player.unlock_baby_boss"),
              shell::SettingValue(shell::IntForm{1}));

    // The next run: the count goes on, an unlock the user turned off stays off.
    shell::set_setting_value(host->user.vars, "player.unlock_baby_boss",
                             shell::SettingValue(shell::IntForm{0}));
    // The second call raises the count from 1 to 2, but writes the unlock only when the setting is
    // missing; the 0 stored above must survive.
    bump_play_count(host->user.vars, host->legacy, effects);
    EXPECT_EQ(value_of(host->user.vars, "player.play_count"),
              shell::SettingValue(shell::FloatForm{2.0f}));
    EXPECT_EQ(value_of(host->user.vars, "player.unlock_baby_boss"),
              shell::SettingValue(shell::IntForm{0}));
}

TEST(HostSettings, TheTankSettingIsAnIntegerOnlyForAPlainUnsignedNumber) {
    using V = shell::SettingValue;
    struct Case {
        const char* text;
        V value;
    };
    // An integer needs digits with at most a leading plus and a value that fits 32 bits.
    // 4294967295 fits and keeps its bits, which read as -1; one more does not fit and becomes a
    // float. A minus sign, a point or an exponent also gives a float. Text that is not a number
    // from end to end, such as one with a space on either side, stays text.
    const Case cases[] = {
        {"12", V(shell::IntForm{12})},
        {"+12", V(shell::IntForm{12})},
        {"007", V(shell::IntForm{7})},
        // The unsigned bits kept in the signed integer.
        {"4294967295", V(shell::IntForm{-1})},
        {"4294967296", V(shell::FloatForm{4294967296.0f})},
        {"-3", V(shell::FloatForm{-3.0f})},
        {"1.5", V(shell::FloatForm{1.5f})},
        {"2e1", V(shell::FloatForm{20.0f})},
        {"Tiger", V(shell::TextForm{"Tiger"})},
        {" 5", V(shell::TextForm{" 5"})},
        {"5 ", V(shell::TextForm{"5 "})},
        {"+", V(shell::TextForm{"+"})},
        {"-", V(shell::TextForm{"-"})},
        {"", V(shell::TextForm{""})},
        {"0x10", V(shell::TextForm{"0x10"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_tank_setting(c.text), c.value);
    }
    // Only the kind is checked for these two words, since NaN does not compare equal even to
    // itself.
    EXPECT_TRUE(std::holds_alternative<shell::FloatForm>(parse_tank_setting("inf").v));
    EXPECT_TRUE(std::holds_alternative<shell::FloatForm>(parse_tank_setting("NaN").v));
}

TEST(HostSettings, TheBotRosterHasOneSlotForEachNumberBelowMaxBots) {
    struct Case {
        const char* max_bots;
        std::size_t slots;
    };
    // Slots are counted 0, 1, 2 and on while the number is below the limit, so 2.5 gives three
    // slots, just as 3 does. Zero, negative and non-numeric limits give none, and a huge one stops
    // at kMaxBotSlots.
    const Case cases[] = {
        {"3", 3}, {"2.5", 3}, {"0", 0}, {"-1", 0}, {"abc", 0}, {"", 0}, {"1e30", kMaxBotSlots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_bots);
        shell::Vars settings;
        shell::set_setting_string(settings, "server.bot.0", "Tiger");
        // An empty text stands for a setting that is not there at all: the key is left unset.
        if (*c.max_bots != '\0') {
            shell::set_setting_string(settings, "server.max_bots", c.max_bots);
        }
        EXPECT_EQ(read_bot_slots(settings).size(), c.slots);
    }
    shell::Vars settings;
    shell::set_setting_string(settings, "server.max_bots", "2");
    // Only index 1 is described. Slot 0 must still be there, blank, so that a slot's position
    // always matches the number in its key.
    shell::set_setting_string(settings, "server.bot.1", "Tiger");
    shell::set_setting_string(settings, "server.bot_name.1", "Rex");
    shell::set_setting_string(settings, "server.bot_team.1", "Red");
    const auto slots = read_bot_slots(settings);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0], gameplay::new_bot_slot("", "", ""));
    EXPECT_EQ(slots[1], gameplay::new_bot_slot("Tiger", "Rex", "Red"));
}

TEST(HostSettings, APlayerStatisticReadsBackPlainOrAsDashes) {
    shell::Vars roster = shell::new_roster();
    shell::Vars settings;
    ASSERT_TRUE(shell::create_player(roster, "Ace", settings).ok());
    // A player without recorded games shows dashes, not a zero.
    EXPECT_EQ(player_stat_text(roster, 0, "cmissions"), "---");
    shell::record_game_stats(roster, 4, 2);
    EXPECT_EQ(player_stat_text(roster, 0, "cmissions"), "1");
    // The roster has a single player, so row 3 does not exist; the answer is again dashes, not an
    // error.
    EXPECT_EQ(player_stat_text(roster, 3, "cmissions"), "---");
}

TEST(HostSettings, IntegerWordsReadAsScriptIntegers) {
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // 12abc" is 12. A word without digits gives 0. Too large a number wraps to 32 bits: 4294967297
    // is 2^32 + 1 and becomes 1.
    EXPECT_EQ(parse_int_value({"  12abc", "-7", "   ", "x", "4294967297", "+3"}),
              (std::vector<std::int32_t>{12, -7, 0, 0, 1, 3}));
}

TEST_F(HostUserFilesTest, APreferencesFileMergesAsSettingsOrAsAnEarlierGameScript) {
    auto host = create();
    ASSERT_TRUE(host);
    fs::create_directories(dir_ / "assets" / "prefs");
    // An earlier-game script in the asset store, Latin-1.
    write(dir_ / "assets" / "prefs" / "old.cs",
          "$pref::Player::Name = \"Ren\xE9\";\n$pref::Video::maxFps = 60;\n");
    // A settings.ron text on disk only.
    shell::Vars saved;
    shell::set_setting_string(saved, "server.name", "Den");
    const auto text =
        shell::render_settings_file(shell::vars_to_settings(saved), shell::kSettingsHeader);
    ASSERT_TRUE(text.ok()) << text.error();
    // Lies outside the assets folder, so it can't be found by an asset name and has to be given by
    // its full path below.
    write(dir_ / "new.ron", *text);
    // Built after old.cs is written, since the script is looked up through this index by its asset
    // name.
    const assets::AssetIndex index = assets::build_asset_index(dir_ / "assets", user(), {});

    load_prefs_file(host->user, host->console.log, index, "prefs/old.cs");
    // The script's single byte E9 has become the UTF-8 pair C3 A9, and the script's variable name
    // has been turned into the settings key.
    EXPECT_EQ(shell::get_setting_string(host->user.vars, "player.name"), "Ren\xC3\xA9");
    EXPECT_EQ(value_of(host->user.vars, "video.max_fps"), shell::SettingValue(shell::IntForm{60}));
    load_prefs_file(host->user, host->console.log, index, (dir_ / "new.ron").string());
    EXPECT_EQ(shell::get_setting_string(host->user.vars, "server.name"), "Den");
    // Loading the second file merges into the store: a name it does not mention keeps the value
    // from the first.
    EXPECT_EQ(shell::get_setting_string(host->user.vars, "player.name"), "Ren\xC3\xA9");

    // The entry count is taken beforehand to show that a missing file costs one error line and
    // leaves the store as it was.
    const std::size_t before = host->user.vars.entries.size();
    load_prefs_file(host->user, host->console.log, index, "prefs/none.cs");
    EXPECT_EQ(lines_from(*host, "Missing file: "),
              std::vector<std::string>{"2 Missing file: prefs/none.cs"});
    EXPECT_EQ(host->user.vars.entries.size(), before);
}

TEST_F(HostUserFilesTest, ApplyingTheOptionsStoresTheDetailPresetInTableOrder) {
    auto host = create();
    ASSERT_TRUE(host);
    shell::set_setting_string(host->user.vars, "video.detail_level", "1");
    ASSERT_TRUE(
        apply_audio_settings(host->frame, host->user, host->audio.get(), host->console.log));
    using V = shell::SettingValue;
    // The full preset for detail level 1, in the order in which the keys must be stored. Kinds
    // count too: 0.9f is a float entry and 4 an integer one.
    const std::vector<std::pair<std::string, V>> expected = {
        {"terrain.screen_error", V(shell::IntForm{4})},
        {"shapes.detail_adjust", V(shell::FloatForm{0.9f})},
        {"shapes.skip_render_dls", V(shell::IntForm{0})},
        {"shapes.shadow_detail", V(shell::FloatForm{0.5f})},
        {"opengl.mip_reduction", V(shell::IntForm{0})},
        {"opengl.sky_mip_reduction", V(shell::IntForm{0})},
        {"particle.detail_adjust", V(shell::FloatForm{0.8f})},
        {"terrain.use_small", V(shell::IntForm{1})},
        {"terrain.tex_detail", V(shell::IntForm{0})},
    };
    ASSERT_GE(host->user.vars.entries.size(), expected.size());
    // The preset keys are new to the store and are appended, so they are its last nine entries.
    // Comparing by position from there checks the order, which a lookup by key would not show. A
    // setting newly stored after the preset would shift this window.
    const std::size_t first = host->user.vars.entries.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(host->user.vars.entries[first + i].key, expected[i].first);
        EXPECT_EQ(host->user.vars.entries[first + i].value, expected[i].second);
    }
}

TEST_F(HostUserFilesTest, ADetailLevelOutsideThePresetsStillAppliesVolumesVideoAndSaves) {
    auto recording = std::make_unique<test::RecordingAudio>();
    // The host takes ownership in the next statement, so the recorder is reached through this
    // plain pointer, which is valid only while the host lives.
    test::RecordingAudio* audio = recording.get();
    auto host = create(std::move(recording));
    ASSERT_TRUE(host);
    // Halfway between two levels, so no preset matches; the calls and fields checked below must
    // follow all the same.
    shell::set_setting_string(host->user.vars, "video.detail_level", "1.5");
    shell::set_setting_string(host->user.vars, "audio.music_volume", "0.25");
    shell::set_setting_string(host->user.vars, "audio.sound_volume", "0.5");
    shell::set_setting_string(host->user.vars, "audio.master_volume", "0.75");
    shell::set_sim_resolution(host->user.vars, 1024, 768);
    shell::set_window_mode(host->user.vars, shell::WindowMode::Windowed);
    shell::set_vsync(host->user.vars, true);
    // Drops the calls recorded so far, so that the lists below hold only what applying the
    // settings does.
    audio->calls.clear();

    ASSERT_TRUE(
        apply_audio_settings(host->frame, host->user, host->audio.get(), host->console.log));
    // No preset was chosen, hence none of its keys may appear; the first one in the table stands
    // for the rest.
    EXPECT_FALSE(shell::find_setting_value(host->user.vars, "terrain.screen_error"));
    // Music goes to channel 4 and sound to channel 2, in this order. The master volume is not
    // multiplied into them but set as the listener's gain.
    EXPECT_EQ(
        audio->calls_to("set_channel_volume"),
        (std::vector<std::string>{"set_channel_volume(4, 0.25)", "set_channel_volume(2, 0.5)"}));
    EXPECT_EQ(audio->calls_to("set_listener_gain"),
              std::vector<std::string>{"set_listener_gain(1, 0.75)"});
    EXPECT_TRUE(host->frame.vsync);
    // The video settings are only noted in the frame as a request: the changed flag, the size and
    // the window mode.
    EXPECT_TRUE(host->frame.video_settings_changed);
    EXPECT_EQ(host->frame.requested_video_mode, (DisplayMode{1024, 768}));
    EXPECT_FALSE(host->frame.requested_full_screen);
    const auto saved = shell::load_settings_file(read(user() / "settings.ron"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Read back as text, the saved volume is still "0.25", so applying the settings also wrote
    // them to disk.
    EXPECT_EQ(shell::get_setting_string(shell::settings_to_vars(*saved), "audio.music_volume"),
              "0.25");
}

}  // namespace
}  // namespace kr::engine
