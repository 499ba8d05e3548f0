#include "gameplay/match_helpers.h"

#include <string>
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
    const std::vector<PlayerId> ids{c, a, b, 77, bot};

    EXPECT_EQ(team_client_ids(state, ids, kBlueTeam), std::vector<PlayerId>{a});
    // No team takes the ids without a record too.
    EXPECT_EQ(team_client_ids(state, ids, kNoTeam), (std::vector<PlayerId>{c, b, 77, bot}));
    EXPECT_EQ(sound_client_ids(state, ids), (std::vector<PlayerId>{c, a, bot}));
    EXPECT_EQ(voter_ids(state, ids), (std::vector<PlayerId>{c, a}));
}

TEST(MatchHelpers, RotationSelections) {
    const std::vector<std::string> rotation{"missions/arena.ron", "ARENA", "arena2", "Lake"};
    EXPECT_EQ(other_rotation_missions(rotation, "arena"),
              (std::vector<std::string>{"missions/arena.ron", "arena2", "Lake"}));

    RecordingHost host;
    host.missions = {{"missions/arena.ron", "Arena of Doom"}, {"Lake", "Still \xff Water"}};
    const auto entries = rotation_search_entries(host, rotation);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (RotationSearchEntry{"missions/arena.ron", "arena", "Arena of Doom"}));
    EXPECT_EQ(entries[3].title, "Still \xef\xbf\xbd Water");
    EXPECT_EQ(rotation_matches(entries, "").size(), 4u);
    EXPECT_EQ(rotation_matches(entries, "Doom"), std::vector<RotationSearchEntry>{entries[0]});
    EXPECT_EQ(rotation_matches(entries, "arena2"), std::vector<RotationSearchEntry>{entries[2]});
    EXPECT_EQ(map_list_entries(host, std::vector<std::string>{"missions/arena.ron"}),
              (std::vector<MapListEntry>{{"arena", "Arena of Doom"}}));
}

TEST(MatchHelpers, TeamsObjectsAndPrintLines) {
    ServerState state = new_server_state();
    EXPECT_TRUE(team_ids(state).empty());
    Team green;
    green.index = kGreenTeam;
    green.id = 9;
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

    for (const char* kept : {"2", "3.0", "1"}) {
        EXPECT_EQ(clamp_print_lines(kept), kept);
    }
    for (const char* text : {"0", "5", "", "x"}) {
        EXPECT_EQ(clamp_print_lines(text), "1") << text;
    }
}

}  // namespace
}  // namespace kr::gameplay
