/*
 * Checks the functions that turn asset definitions, score lines, tally data, settings and server
 * replies into the plain rows the menus draw. Each test builds its input by hand, calls the
 * converters and compares the result with literal rows, often as whole structs so that a change in
 * any field shows up. Numbers too large for the target type, short lists, unknown names and
 * invalid bytes are mixed in with ordinary values, which pins the fallbacks as well as the normal
 * path. No state is shared between tests.
 */
#include "engine/menu/menu_rows.h"

#include <gtest/gtest.h>

#include <limits>

#include "shell/vars.h"

namespace kr::engine {
namespace {

assets::DefRegistry tank_defs(const std::vector<std::pair<std::string, assets::FieldList>>& defs) {
    assets::DefRegistry registry;
    for (const auto& [name, fields] : defs) {
        // EXPECT rather than ASSERT because the function returns a value: a fatal assertion
        // expands to a bare return and would not compile here. After a failed merge the loop goes
        // on and the registry is still returned.
        EXPECT_TRUE(
            assets::merge_def_record(registry, "TankDef", name, std::nullopt, false, fields));
    }
    return registry;
}

TEST(TankChoiceRows, BarsComeFromTheDefinitionsOverTheDefaults) {
    const assets::DefRegistry defs = tank_defs({
        {"mediumtank", {{"TURN_RATE", "82"}}},
        {"BabyBoss", {{"armor_scale", "0"}, {"damage_amount", "0.5"}}},
        // Present but empty: the default stays.
        {"LightTank", {{"max_speed", ""}}},
    });
    const std::vector<menu::TankChoice> rows = tank_choice_rows(defs, false);
    // Fatal, since the lines below index up to rows[3] and would read past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "Light");
    // EXPECT_EQ on floats is an exact comparison, so the expected value is written as the float
    // product itself, not as the rounded 0.99375.
    EXPECT_EQ(rows[0].stats[0], 15.9f * 0.0625f);
    EXPECT_EQ(rows[1].stats[2], 1.0f);
    // 0.5 / 0.01 / 21 is past the bar's end.
    EXPECT_EQ(rows[3].stats[3], 1.0f);
    // The heavy tank's defaults fill its handling and armour bars.
    EXPECT_EQ(rows[2].stats[2], 1.0f);
    EXPECT_EQ(rows[2].stats[3], 1.0f);
    EXPECT_EQ(rows[2].stats[1], 8.5f / 15.0f);
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(rows[r].locked);
        EXPECT_FALSE(rows[r].lock_hint);
    }
    EXPECT_TRUE(rows[3].locked);
    // The hint is an optional compared directly with a string: an absent hint counts as unequal,
    // so this also checks that it is set.
    EXPECT_EQ(rows[3].lock_hint, "Score more than 500,000 points in a solo campaign to unlock.");

    // An empty registry leaves the defaults alone, and the flag now opens the fourth row. Its last
    // bar is then 10 / 1.8 / 21, about 0.26, where the definition above, with an armor_scale of 0
    // counted as 0.01, filled it.
    const std::vector<menu::TankChoice> unlocked = tank_choice_rows({}, true);
    EXPECT_EQ(unlocked[3].label, "Baby Boss");
    EXPECT_FALSE(unlocked[3].locked);
    EXPECT_FALSE(unlocked[3].lock_hint);
    EXPECT_EQ(unlocked[3].stats[3], 10.0f / 1.8f / 21.0f);
}

// A line is split at tabs into icon, name, score and three counters. The icon's leading colour
// gives the last member, 1 for green, 2 for blue and -1 for neither, whatever its case. The name
// is compared with the local player's after trailing tags such as [Admin] are set aside, though
// the row still shows them.
TEST(ResultRow, ReadsTheScoreBoardLine) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* line;
        const char* local;
        menu::ResultRow row;
    };
    // Numbers are cut toward zero and held to their type's range: 1e30 becomes the largest int64,
    // -7.9 becomes -7, 9e20 becomes 4294967295, a counter of -2 becomes 0, and text gives 0.
    // Control characters and outer spaces vanish from names, and an invalid byte becomes U+FFFD.
    // Name matching respects case, so "al" is not "Al". Some literals are split in two because a
    // hex escape would otherwise swallow the B or A that follows it.
    const Case cases[] = {
        {"blue_icon\tAl [Admin]\t12", "Al", {"Al [Admin]", 12, 0, 0, 0, true, 2}},
        {"x\tAl [Super] [Admin]\t1e30", "Al", {"Al [Super] [Admin]", kMax, 0, 0, 0, true, -1}},
        {"GreenFlag\tBo\tmany", "Al", {"Bo", 0, 0, 0, 0, false, 1}},
        {"green\tAl\t-7.9", "", {"Al", -7, 0, 0, 0, false, 1}},
        // Six fields: a fresh line, no counters yet.
        {"t\tBo\t5\t1\t2\t3", "Bo", {"Bo", 5, 0, 0, 0, true, -1}},
        {"t\t \x01"
         "Bo\x1f \t5\t1.9\t-2\t9e20\tx",
         "Bo",
         {"Bo", 5, 1, 0, 4294967295u, true, -1}},
        {"", "Al", {"", 0, 0, 0, 0, false, -1}},
        {"blue", "Al", {"", 0, 0, 0, 0, false, 2}},
        {"t\tal", "Al", {"al", 0, 0, 0, 0, false, -1}},
        {"t\t\xff"
         "Al",
         "Al",
         {"\xef\xbf\xbd"
          "Al",
          0, 0, 0, 0, false, -1}},
    };
    for (const Case& c : cases) {
        // Adds the input line to a failure message, since the expectation in the loop is the same
        // source line for each case.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(result_row(c.line, c.local), c.row);
    }
    // The sixth tab decides: six fields have no counters yet, while a seventh field, even an empty
    // one, marks them as present.
    EXPECT_FALSE(result_line_has_counters("t\tBo\t5\t1\t2\t3"));
    EXPECT_TRUE(result_line_has_counters("t\tBo\t5\t1\t2\t3\t"));
}

TEST(TallyLines, ClassRowsCountAndBonusesShowTheirPoints) {
    using K = shell::TallyRowKind;
    // The label follows the last member, not the kind, so a TankKills row with 3 there reads
    // "Brains". A BrainKills row also shows its second member as the number possible, "3 of 5".
    // The total is printed as given, not multiplied out: 1 x 12.5 stands beside 1234567, shown
    // with six significant digits and a three-digit exponent.
    const std::vector<shell::TallyRow> rows{
        {K::TankKills, 0, 500, 1000, 2, 3},     {K::BrainKills, 5, 100, 300, 3, 3},
        {K::TankKills, 0, 12.5, 1234567, 1, 0}, {K::SurvivalBonus, 0, 2000, 0, 0, 0},
        {K::BossBonus, 0, 0.1, 0, 0, 0},        {K::CompletionBonus, 0, 5000, 0, 0, 0},
    };
    EXPECT_EQ(tally_lines(rows), (std::vector<menu::TallyLine>{
                                     {"Brains", "2 x 500 = 1000"},
                                     {"Brains", "3 of 5 x 100 = 300"},
                                     {"Bronze tanks", "1 x 12.5 = 1.23457e+006"},
                                     {"Survival bonus", "2000"},
                                     {"Boss bonus", "0.1"},
                                     {"Completion bonus", "5000"},
                                 }));
}

TEST(TallyEvents, KindsConvertAndOnlyRowStepsCarryTheirClass) {
    using K = shell::TallyStepKind;
    // The two LifeBlink steps differ only in their first two numbers yet come out as separate
    // kinds, 6 and 7. Times lose their fraction toward zero, and 1e300 is held at the int64
    // maximum. The -1 in the Opening step becomes 0, and the class numbers on Opening and End are
    // dropped.
    const std::vector<shell::TallyStep> steps{
        {1.5, 150, 3, K::LifeBlink, 0},
        {2, 250, 3, K::LifeBlink, 0},
        {3, 250, 4, K::LifeAdded, 0},
        {4, 1500, -1, K::Opening, 2},
        {5, 750, 3, K::RowShown, 2},
        {6, 250, 3, K::KillCounted, 1},
        {7, 500, 3, K::SurvivalBonus, 0},
        {8, 500, 3, K::BossBonus, 0},
        {1e300, 500, 3, K::CompletionBonus, 0},
        {-2.7, -1, 3, K::End, 3},
    };
    EXPECT_EQ(tally_events(steps), (std::vector<menu::TallyEvent>{
                                       {1, 150, 3, 6, 0},
                                       {2, 250, 3, 7, 0},
                                       {3, 250, 4, 8, 0},
                                       {4, 1500, 0, 0, 0},
                                       {5, 750, 3, 1, 2},
                                       {6, 250, 3, 2, 1},
                                       {7, 500, 3, 3, 0},
                                       {8, 500, 3, 4, 0},
                                       {std::numeric_limits<std::int64_t>::max(), 500, 3, 5, 0},
                                       {-2, -1, 3, 9, 0},
                                   }));
}

TEST(MenuRows, MissionsBotsAndServerPlayers) {
    const std::vector<shell::MapListing> catalog{
        {"Lush_Hills", 1, "Lush Hills", ""}, {"Odd", 7, "Odd", ""}, {"Zero", 0, "Zero", ""}};
    // The file path is lowercased while the mission name keeps its spelling. World numbers 0 and 7
    // have no label of their own and fall back to "Special".
    const std::vector<menu::MissionRow> maps = mission_rows(catalog);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0],
              (menu::MissionRow{"missions/lush_hills.ron", "Lush_Hills", "Lush Hills", "Green"}));
    EXPECT_EQ(maps[1].world, "Special");
    EXPECT_EQ(maps[2].world, "Special");
    EXPECT_EQ(world_label(4), "Moon");

    shell::Vars settings;
    shell::set_setting_string(settings, "server.bot.1", "GoldHeavyTank");
    shell::set_setting_string(settings, "server.bot_team.1", "blueteam");
    shell::set_setting_string(settings, "server.bot_name.1", "Rex");
    shell::set_setting_string(settings, "server.bot_team.0", "Purple");
    shell::set_setting_string(settings, "server.bot_team.2", "GREENTEAM");
    // Three slots are asked for, so three come back even where no bot is set. An empty slot gets
    // Bronze and 1, an unknown team such as "Purple" means Auto, and team names match in any case.
    const std::vector<menu::BotSetup> bots = bots_from_settings(settings, 3);
    EXPECT_EQ(bots, (std::vector<menu::BotSetup>{
                        {"", menu::BotSkill::Bronze, 1, menu::TeamChoice::Auto},
                        {"Rex", menu::BotSkill::Gold, 2, menu::TeamChoice::Blue},
                        {"", menu::BotSkill::Bronze, 1, menu::TeamChoice::Green},
                    }));

    const std::vector<std::pair<std::string, std::string>> players{
        {"green", "Al"}, {"Blue", "Bo"}, {"", "Cy"}, {"x", "Di"}};
    // Shorter than the player list: players without a number score 0. An unknown team is 0 here,
    // unlike the -1 of a result row.
    const std::vector<std::int16_t> numbers{5, -3};
    EXPECT_EQ(
        server_player_rows(players, numbers),
        (std::vector<menu::ServerPlayer>{{"Al", 5, 1}, {"Bo", -3, 2}, {"Cy", 0, 0}, {"Di", 0, 0}}));
}

TEST(MenuRows, AServerRowKeepsItsPlayersNames) {
    net::ServerRow found;
    found.address_text = "IP:10.0.0.2:28000";
    found.name = "Den";
    found.mission_name = "Lush Hills";
    found.mission_type = "Scrum";
    found.players = {{"G", "Al"}, {"B", "\xff"}};
    // One score for two players, so the second is listed with 0. The team letters "G" and "B" are
    // enough to give 1 and 2.
    found.scores = {3};
    found.player_count = 2;
    found.player_limit = 8;
    found.bot_count = 1;
    found.ping = 40;
    found.password = true;
    found.compatible = true;
    found.modded = true;
    const menu::ServerRow row = menu_server_row(found);
    EXPECT_EQ(row.address, "IP:10.0.0.2:28000");
    EXPECT_EQ(row.map, "Lush Hills");
    EXPECT_EQ(row.mode, "Scrum");
    EXPECT_EQ(row.max_players, 8u);
    EXPECT_EQ(row.ping_ms, 40u);
    EXPECT_TRUE(row.needs_password);
    EXPECT_FALSE(row.dedicated);
    EXPECT_TRUE(row.modded);
    EXPECT_EQ(row.player_names, (std::vector<std::string>{"Al", "\xef\xbf\xbd"}));
    // The scores and teams come along with the names.
    EXPECT_EQ(row.players, (std::vector<menu::ServerPlayer>{{"Al", 3, 1}, {"\xef\xbf\xbd", 0, 2}}));
}

TEST(MenuRows, HighScoresAndMods) {
    const std::vector<shell::HiScore> entries{
        {"Al", 10, 2}, {"Bo", std::numeric_limits<std::uint64_t>::max(), 9}, {"Cy", 1, 1}};
    // Two starts for three entries: the rows stop at the shorter list, so "Cy" is left out. A
    // missing start stays empty, and a score above the int64 range is held at its maximum.
    const std::vector<std::optional<std::uint32_t>> starts{std::nullopt, 4u};
    EXPECT_EQ(high_score_rows(entries, starts),
              (std::vector<menu::HighScoreRow>{
                  {"Al", std::nullopt, 10, 2},
                  {"Bo", 4u, std::numeric_limits<std::int64_t>::max(), 9},
              }));

    std::vector<assets::ModRecord> installed(3);
    installed[0].id = "a";
    installed[1].id = "b";
    installed[1].affects_gameplay = true;
    installed[2].id = "c";
    installed[2].example = true;
    // Enabled mods come first, in this list's order, followed by the other installed ones. "gone"
    // is not installed and yields no row, so the result is c, a, b.
    const std::vector<std::string> enabled{"c", "gone", "a"};
    const std::vector<menu::ModEntry> mods = mod_rows(installed, enabled);
    ASSERT_EQ(mods.size(), 3u);
    EXPECT_EQ(mods[0].key, "c");
    EXPECT_TRUE(mods[0].enabled);
    EXPECT_TRUE(mods[0].example);
    EXPECT_EQ(mods[1].key, "a");
    EXPECT_TRUE(mods[1].enabled);
    EXPECT_EQ(mods[2].key, "b");
    EXPECT_FALSE(mods[2].enabled);
    EXPECT_TRUE(mods[2].affects_gameplay);
}

}  // namespace
}  // namespace kr::engine
