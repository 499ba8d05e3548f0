/*
 * Feeds hand-built server states to small selection and formatting helpers and checks the contents
 * and order of the lists they return. Ids come from add_match_player and index the state's player
 * map, while a RecordingHost supplies mission titles and logs calls. That log is how the rotation
 * test shows that two helpers share one loaded result. Unknown ids, a missing team table and text
 * that does not parse are covered as well.
 */
#include "gameplay/match_helpers.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

TEST(MatchHelpers, PlayerSelectionsKeepInputOrder) {
    ServerState state = new_server_state();
    RecordingHost host;
    const PlayerId a = add_match_player(state, host, ConnectionKind::remote_client);
    const PlayerId b = add_match_player(state, host, ConnectionKind::scoreless);
    const PlayerId c = add_match_player(state, host, ConnectionKind::local_client);
    const PlayerId bot = add_match_player(state, host, ConnectionKind::bot);
    state.players.at(a).team = kBlueTeam;
    // The order differs from the joining order a, b, c, bot, so results match only if they follow
    // this list. Id 77 has no player record.
    const std::vector<PlayerId> ids{c, a, b, 77, bot};

    EXPECT_EQ(team_client_ids(state, ids, kBlueTeam), std::vector<PlayerId>{a});
    // No team takes the ids without a record too.
    EXPECT_EQ(team_client_ids(state, ids, kNoTeam), (std::vector<PlayerId>{c, b, 77, bot}));
    // Sounds reach bots but not the scoreless connection b; voting leaves out the bot as well.
    // Unlike the team selection, both drop the unknown id 77.
    EXPECT_EQ(sound_client_ids(state, ids), (std::vector<PlayerId>{c, a, bot}));
    EXPECT_EQ(voter_ids(state, ids), (std::vector<PlayerId>{c, a}));
}

TEST(MatchHelpers, RotationSelections) {
    const std::vector<std::string> rotation{"missions/arena.ron", "ARENA", "arena2", "Lake"};
    // The comparison ignores case but takes the whole entry: "ARENA" is left out, while
    // "missions/arena.ron" stays because folder and extension still count here.
    EXPECT_EQ(other_rotation_missions(rotation, "arena"),
              (std::vector<std::string>{"missions/arena.ron", "arena2", "Lake"}));

    RecordingHost host;
    // The byte \xff is not valid UTF-8, and the search title below has U+FFFD in its place. The
    // other two rotation entries have no mission here and still get a search entry.
    host.missions = {{"missions/arena.ron", "Arena of Doom"}, {"Lake", "Still \xff Water"}};
    ServerState state = new_server_state();
    state.rotation = rotation;
    const auto entries = rotation_search_entries(state, host);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (RotationSearchEntry{"missions/arena.ron", "arena", "arena of doom"}));
    EXPECT_EQ(entries[3].title, "still \xef\xbf\xbd water");
    EXPECT_EQ(rotation_matches(entries, "").size(), 4u);
    // "doom" occurs in the first entry's title and not in its name, so titles are searched too.
    EXPECT_EQ(rotation_matches(entries, "doom"), std::vector<RotationSearchEntry>{entries[0]});
    EXPECT_EQ(rotation_matches(entries, "arena2"), std::vector<RotationSearchEntry>{entries[2]});

    // The map list keeps the titles as read; the host was asked once per
    // rotation entry, and is asked again only for a new rotation.
    EXPECT_EQ(map_list_entries(state, host)[0], (MapListEntry{"arena", "Arena of Doom"}));
    EXPECT_EQ(host.calls_to("load_mission").size(), 4u);
    state.rotation = {"missions/arena.ron"};
    EXPECT_EQ(map_list_entries(state, host),
              (std::vector<MapListEntry>{{"arena", "Arena of Doom"}}));
    // Four earlier loads plus one for the single new entry. That mission had been loaded before,
    // so the stored result belongs to the whole rotation, not to each mission.
    EXPECT_EQ(host.calls_to("load_mission").size(), 5u);
}

TEST(MatchHelpers, TeamsObjectsAndPrintLines) {
    ServerState state = new_server_state();
    EXPECT_TRUE(team_ids(state).empty());
    Team green;
    green.index = kGreenTeam;
    green.id = 9;
    // The index keeps its default, which the name pair below shows to be the blue team's.
    Team blue;
    blue.id = 4;
    state.team_table = std::vector<Team>{green, blue};
    EXPECT_EQ(team_ids(state), (std::vector<std::uint32_t>{9, 4}));
    EXPECT_EQ(team_name_pairs(state), (std::vector<std::pair<std::uint32_t, std::string>>{
                                          {9, "GreenTeam"}, {4, "BlueTeam"}}));

    EXPECT_TRUE(mission_object_ids(std::nullopt).empty());
    EXPECT_EQ(mission_object_ids(
                  std::vector<MissionObjectEntry>{ObjectId{3}, BotTanksMarker{}, ObjectId{1}}),
              (std::vector<ObjectId>{3, 1}));

    // An accepted value comes back as the same text: "3.0" is not rewritten to "3".
    for (const char* kept : {"2", "3.0", "1"}) {
        EXPECT_EQ(clamp_print_lines(kept), kept);
    }
    for (const char* text : {"0", "5", "", "x"}) {
        EXPECT_EQ(clamp_print_lines(text), "1") << text;
    }
}

TEST(MatchHelpers, KillParticipants) {
    EXPECT_TRUE(damage_attackers(nullptr).empty());
    // One id per hit, in hit order and with repeats: 2003 hit twice and appears twice.
    const std::vector<DamageHit> hits{{2003, 10}, {2001, 20}, {2003, 30}};
    EXPECT_EQ(damage_attackers(&hits), (std::vector<PlayerId>{2003, 2001, 2003}));

    ServerState state = new_server_state();
    RecordingHost host;
    const PlayerId blue = add_match_player(state, host, ConnectionKind::remote_client);
    const PlayerId green = add_match_player(state, host, ConnectionKind::remote_client);
    const PlayerId none = add_match_player(state, host, ConnectionKind::bot);
    state.players.at(blue).team = kBlueTeam;
    state.players.at(green).team = kGreenTeam;
    const std::vector<PlayerId> ids{green, none, 99, blue};
    // Tuples let one EXPECT_EQ compare player, flag and team id for the whole list.
    const auto flat = [](const TeamMemberships& list) {
        std::vector<std::tuple<PlayerId, bool, std::uint32_t>> out;
        for (const TeamMembership& m : list) {
            out.emplace_back(m.player, m.has_team, m.team_id);
        }
        return out;
    };
    using Rows = std::vector<std::tuple<PlayerId, bool, std::uint32_t>>;

    // Without a team table nobody has a team, but every id keeps its row.
    EXPECT_EQ(flat(team_memberships(state, ids)),
              (Rows{{green, false, 0}, {none, false, 0}, {99, false, 0}, {blue, false, 0}}));

    // The first team of an index wins.
    Team green_team;
    green_team.index = kGreenTeam;
    green_team.id = 7;
    Team blue_team;
    blue_team.id = 5;
    // Shares the blue index but has id 6; the blue player below still gets 5.
    Team second_blue = blue_team;
    second_blue.id = 6;
    state.team_table = std::vector<Team>{green_team, blue_team, second_blue};
    EXPECT_EQ(flat(team_memberships(state, ids)),
              (Rows{{green, true, 7}, {none, false, 0}, {99, false, 0}, {blue, true, 5}}));
}

TEST(MatchHelpers, SpotsRowsWordsAndLineValues) {
    // The last flag decides: the second spot has it clear and is dropped, while the third is kept
    // although its other flag is clear.
    const std::vector<PowerUpSpot> spots{
        {1.0f, 2.0f, 3.0f, true, true},
        {4.0f, 5.0f, 6.0f, true, false},
        {-7.5f, 8.0f, 9.0f, false, true},
    };
    EXPECT_EQ(heal_spot_positions(spots),
              (std::vector<SpotPosition>{{1.0f, 2.0f, 3.0f}, {-7.5f, 8.0f, 9.0f}}));

    int left = 2;
    // The source is called until it returns nullopt: "first" (left becomes 1), "second" (left
    // becomes 0), then the end.
    const auto rows = scale_rows([&]() -> std::optional<ScaleRow> {
        if (left == 0) {
            return std::nullopt;
        }
        --left;
        return ScaleRow{left == 1 ? "first" : "second", "1", "2", "3"};
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "first");
    EXPECT_EQ(rows[1].key, "second");

    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case kCases[] = {
        {"  Bind  KeyA\tFORWARD ", {"bind", "keya", "forward"}},
        {"", {}},
        {" \n\t", {}},
        // Only ASCII letters fold; a no-break space separates words too.
        {"\xc3\x84RGER\xc2\xa0"
         "Ctrl+X",
         {"\xc3\x84rger", "ctrl+x"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercase_words(c.text), c.words);
    }

    // A leading number is enough and the rest is ignored; text without one gives 0.
    EXPECT_EQ(message_line_value("2.5 lines"), 2.5f);
    EXPECT_EQ(message_line_value("x"), 0.0f);
    // Read as a double, then narrowed.
    EXPECT_EQ(message_line_value("0.1"), static_cast<float>(0.1));
}

}  // namespace
}  // namespace kr::gameplay
