/*
 * Tests the computer players of a match: the roster they are drawn from, the balancing that adds
 * or drops them as humans come and go, and the creation, tank spawning and removal of a single
 * bot. The code under test changes a ServerState and reaches the world through a RecordingHost,
 * whose list of call texts lets the tests check what was announced or spawned and in which order.
 * Bots refer to roster slots by index, and the two halves of the roster matter throughout for
 * order and for teams.
 */
#include "gameplay/bots.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/host_hooks.h"
#include "gameplay/timed_event.h"
#include "support/builtin_gameplay_data.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

// A match without teams, ready for bots. bot_ids and bot_tanks are optional and must be filled
// here: with bot_tanks empty, spawn_bot_tank does nothing, as a test below shows.
struct BotMatch {
    RecordingHost host;
    ServerState state = new_server_state();

    BotMatch() {
        host.data = test::builtin_gameplay_data();
        state.teams = false;
        state.bot_ids.emplace();
        state.bot_tanks.emplace();
        set_default_bot_roster(state);
    }

    PlayerId add_human() { return add_match_player(state, host, ConnectionKind::remote_client); }

    // Blue is pushed first, so it is index 0 of the table and the first team to be balanced. The
    // teams draw their ids from next_id like players do, which moves the ids of players added
    // afterwards up by two.
    void add_teams() {
        state.teams = true;
        state.team_table.emplace();
        state.team_table->push_back(
            Team{"Blue Team", "Blue", 0.0, 0.0, {}, state.next_id++, kBlueTeam});
        state.team_table->push_back(
            Team{"Green Team", "Green", 0.0, 0.0, {}, state.next_id++, kGreenTeam});
    }

    // The roster slots of the live bots, in bot_ids order.
    std::vector<std::uint32_t> bot_slots() const {
        std::vector<std::uint32_t> slots;
        for (const PlayerId id : *state.bot_ids) {
            // Every id in bot_ids must still have a player record with a slot; at() throws if the
            // record is gone.
            slots.push_back(*state.players.at(id).bot_slot);
        }
        return slots;
    }
};

TEST(BotRoster, DefaultRosterIsTheFirstSixBuiltInBotsGreenThenBlue) {
    ServerState state = new_server_state();
    set_default_bot_roster(state);
    ASSERT_EQ(state.bot_roster.size(), 6u);
    EXPECT_EQ(state.bot_roster[0], new_bot_slot("GoldHeavyTank", "Hum [Bot]", "GreenTeam"));
    EXPECT_EQ(state.bot_roster[2], new_bot_slot("BronzeLightTank", "Mal [Bot]", "GreenTeam"));
    EXPECT_EQ(state.bot_roster[3], new_bot_slot("GoldLightTank", "Ri [Bot]", "BlueTeam"));
    EXPECT_EQ(state.bot_roster[5], new_bot_slot("BronzeHeavyTank", "Gum [Bot]", "BlueTeam"));
    // Asking for more slots than there are built-in bots gives all ten of them and no filler.
    EXPECT_EQ(default_bot_slots(20).size(), 10u);
}

TEST(BotBalance, AddsAlternatingHalvesThenDropsTheEndsOfTheHalvesAsHumansJoin) {
    BotMatch m;
    m.add_human();
    // A call adds at most one bot. Six calls fill the roster and the seventh finds nothing to do,
    // which is why there are six prints.
    for (int call = 0; call < 7; ++call) {
        adjust_bots_for_humans(m.state, m.host, false, 0);
    }
    // With six slots the halves are 0 to 2 and 3 to 5, and adding takes the next free slot of each
    // in turn: 0, 3, 1, 4, 2, 5.
    EXPECT_EQ(m.bot_slots(), (std::vector<std::uint32_t>{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(m.host.calls_to("console_print").size(), 6u);
    // Humans added through add_human do not raise player_count, so the 6 here are the bots alone.
    EXPECT_EQ(m.state.player_count, 6);
    // Every added bot got its tank.
    EXPECT_EQ(m.state.bot_tanks->size(), 6u);

    m.add_human();
    adjust_bots_for_humans(m.state, m.host, false, 0);
    // The target is the roster size less the humans beyond the first. Two humans give 5, so slot
    // 2, the end of the first half, goes. A third gives 4, and slot 5, the end of the second half,
    // follows.
    EXPECT_EQ(m.bot_slots(), (std::vector<std::uint32_t>{0, 3, 1, 4, 5}));
    EXPECT_TRUE(m.host.calls.back().starts_with("publish_match_lists ")) << m.host.calls.back();
    adjust_bots_for_humans(m.state, m.host, false, 0);  // settled at 6 - (2 - 1)
    EXPECT_EQ(m.bot_slots().size(), 5u);

    m.add_human();
    adjust_bots_for_humans(m.state, m.host, false, 0);
    EXPECT_EQ(m.bot_slots(), (std::vector<std::uint32_t>{0, 3, 1, 4}));
    EXPECT_EQ(m.state.player_count, 4);
    EXPECT_EQ(m.state.bot_tanks->size(), 4u);
    const std::vector<std::string> prints = m.host.calls_to("console_print");
    EXPECT_EQ(prints.back(), "console_print \"Dropping bot because human player joined\"");
    EXPECT_EQ(prints.front(), "console_print \"Adding bot because human player left\"");
}

TEST(BotBalance, EmptyRosterAndTheLastSlotOfAnOddRosterAreNeverFilled) {
    BotMatch empty;
    empty.state.bot_roster.clear();
    empty.add_human();
    adjust_bots_for_humans(empty.state, empty.host, false, 0);
    EXPECT_TRUE(empty.state.bot_ids->empty());

    BotMatch odd;
    // Seven slots have halves of three (7 / 2), so slot 6 belongs to neither and stays empty
    // however often the balance runs.
    odd.state.bot_roster = default_bot_slots(7);
    for (int call = 0; call < 10; ++call) {
        adjust_bots_for_humans(odd.state, odd.host, false, 0);
    }
    EXPECT_EQ(odd.bot_slots(), (std::vector<std::uint32_t>{0, 3, 1, 4, 2, 5}));
}

TEST(BotBalance, SlotsWithUnknownTankKindsDoNotCount) {
    BotMatch m;
    m.state.bot_roster = {new_bot_slot("NoSuchTank", "A", ""), new_bot_slot("", "B", ""),
                          new_bot_slot("GoldHeavyTank", "C", ""), new_bot_slot("noSUCH", "D", "")};
    m.add_human();
    // Two counted slots but the add order also reaches the unknown ones; the
    // bots made there have no tank kind and get no tank.
    for (int call = 0; call < 8; ++call) {
        // Eight calls are more than the four slots could need, so the balance has settled before
        // the tanks are counted.
        adjust_bots_for_humans(m.state, m.host, false, 0);
    }
    std::uint32_t with_tank = 0;
    for (const PlayerId id : *m.state.bot_ids) {
        with_tank += m.state.players.at(id).tank.has_value() ? 1 : 0;
    }
    EXPECT_EQ(with_tank, 1u);
    EXPECT_EQ(m.host.calls_to("spawn_tank").size(), 1u);
}

TEST(BotBalance, TheTimedEventBalancesEachTeamOnItsOwn) {
    BotMatch m;
    m.add_teams();
    const PlayerId human = m.add_human();
    // Only the record's team field is set, not the team's member list. That is enough for the
    // balance to count this human as blue.
    m.state.players.at(human).team = kBlueTeam;
    schedule_timed_event(m.state, m.host, 0, encode_timed_event(TimedEventKind::BalanceBots));
    m.host.run_due(m.state);
    // One bot for each team per balancing, blue (first in the table) first:
    // its add order passes slot 0, a green slot, and takes 3; green takes 0.
    EXPECT_EQ(m.bot_slots(), (std::vector<std::uint32_t>{3, 0}));
    // Two of these calls bring the list to 3, 0, 4, 1, 5, 2, and the other two change nothing.
    // Each team aims for three bots, one fewer for each of its humans beyond the first, so the
    // second blue human below costs blue slot 5 and leaves green alone.
    for (int call = 0; call < 4; ++call) {
        balance_bots(m.state, m.host);
    }
    // Green: all three; blue: one human, so all three as well.
    EXPECT_EQ(m.bot_slots().size(), 6u);
    const PlayerId second = m.add_human();
    m.state.players.at(second).team = kBlueTeam;
    balance_bots(m.state, m.host);
    // Only the blue team lost a bot: the end of its half of the roster.
    EXPECT_EQ(m.bot_slots(), (std::vector<std::uint32_t>{3, 0, 4, 1, 2}));
}

TEST(CreateBots, MakesANamedBotOnItsSlotsTankKindAndAnnouncesIt) {
    BotMatch m;
    const PlayerId human = m.add_human();
    const PlayerId bot = create_bots(m.state, m.host, 1);
    EXPECT_EQ(human, 2000u);
    EXPECT_EQ(bot, 2001u);
    EXPECT_EQ(m.state.next_id, 2002u);
    const MatchPlayer& record = m.state.players.at(bot);
    EXPECT_EQ(record.kind, ConnectionKind::bot);
    EXPECT_EQ(record.bot_slot, 1u);
    EXPECT_EQ(record.plain_name, "Tom [Bot]");
    // The display name wraps the plain name in control bytes, so code that compares or shows the
    // bare text needs plain_name.
    EXPECT_EQ(record.name, "\x10\x0cTom [Bot]\x11");
    EXPECT_TRUE(record.named);
    EXPECT_EQ(record.bot_def, m.host.data.tanks.find("SilverMediumTank"));
    ASSERT_TRUE(record.bot_ai.has_value());
    // bot_ai holds something the AI table can look up, and it must lead to the same entry as the
    // AI of the bot's tank kind.
    EXPECT_EQ(m.host.data.tank_ais.find(*record.bot_ai),
              m.host.data.tanks.entries[*record.bot_def].ai);
    EXPECT_EQ(score_value(record), 0.0);
    EXPECT_EQ(record.score_total, 0.0);
    // The roster text says GreenTeam, but this match has no teams, so the slot's team is ignored.
    EXPECT_EQ(record.team, kNoTeam);
    EXPECT_FALSE(record.tank.has_value());
    EXPECT_EQ(*m.state.bot_ids, std::vector<PlayerId>{bot});
    EXPECT_EQ(m.state.player_count, 1);
    EXPECT_EQ(m.host.published_bots, std::vector<PlayerId>{bot});
    const std::vector<std::string> sent = m.host.calls_to("send_to_player");
    // Only the human is sent the message; the bot itself gets none.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("2000"), std::string::npos);
    EXPECT_NE(sent[0].find("t\"\x02%1 joined the game.\""), std::string::npos) << sent[0];

    // A slot past the roster makes a nameless bot without a tank kind.
    const PlayerId stray = create_bots(m.state, m.host, 40);
    EXPECT_FALSE(m.state.players.at(stray).plain_name.has_value());
    EXPECT_FALSE(m.state.players.at(stray).bot_def.has_value());
}

TEST(CreateBots, TeamsComeFromTheSlotTextOrElseTheRosterHalf) {
    BotMatch m;
    m.add_teams();  // the teams take 2000 and 2001
    m.state.bot_roster = {
        new_bot_slot("GoldHeavyTank", "A", "nonsense"),  new_bot_slot("GoldHeavyTank", "B", ""),
        new_bot_slot("GoldHeavyTank", "C", "greenteam"), new_bot_slot("GoldHeavyTank", "D", ""),
        new_bot_slot("GoldHeavyTank", "E", "2000"),      new_bot_slot("GoldHeavyTank", "F", "x")};
    // A slot text can be a team name in any case or a team's id, here "2000" for blue. Anything
    // else falls back to the roster half, the first being blue and the second green, so "nonsense"
    // in slot 0 gives blue and "x" in slot 5 gives green. The default roster avoids the fallback
    // by naming its teams, with green in the first half.
    const std::uint8_t expected[] = {kBlueTeam,  kBlueTeam, kGreenTeam,
                                     kGreenTeam, kBlueTeam, kGreenTeam};
    for (std::uint32_t slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        const PlayerId id = create_bots(m.state, m.host, slot);
        EXPECT_EQ(id, 2002u + slot);
        EXPECT_EQ(m.state.players.at(id).team, expected[slot]);
    }
    EXPECT_EQ((*m.state.team_table)[0].members, (std::vector<PlayerId>{2002, 2003, 2006}));
    EXPECT_EQ((*m.state.team_table)[1].members, (std::vector<PlayerId>{2004, 2005, 2007}));
}

TEST(SpawnBotTank, PlacesTheTankOnItsTeamsSpawnPointsWithAiNameAndColour) {
    BotMatch m;
    m.add_teams();
    // The group name starts with the team's short name, Green. It holds a single point, so
    // whichever way a point is picked, the transform is known.
    m.host.groups.push_back({"GreenPlayerDropPoints", {std::string("10 20 30 0 0 1 0")}});
    const PlayerId bot = create_bots(m.state, m.host, 0);  // GreenTeam
    // Clears what creating the bot recorded, so the lists below hold only the calls made by the
    // spawn.
    m.host.calls.clear();
    spawn_bot_tank(m.state, m.host, bot);
    const MatchPlayer& record = m.state.players.at(bot);
    ASSERT_TRUE(record.tank.has_value());
    const ObjectId tank = *record.tank;
    EXPECT_EQ(m.state.object_owners.at(tank), (ObjectOwner{kOwnerPlayer, bot}));
    EXPECT_EQ(*m.state.bot_tanks, std::vector<ObjectId>{tank});
    const DefIndex ai = m.host.data.tanks.entries[*record.bot_def].ai;
    const std::string t = std::to_string(tank);
    EXPECT_EQ(m.host.calls_to("spawn_tank"),
              std::vector<std::string>{"spawn_tank " + std::to_string(*record.bot_def) + " 1 " +
                                       std::to_string(bot) + " -> " + t});
    EXPECT_EQ(m.host.calls_to("set_object_transform"),
              std::vector<std::string>{"set_object_transform " + t + " \"10 20 30 0 0 1 0\""});
    // The AI is optional for a tank kind, so the expected text allows for "none".
    EXPECT_EQ(m.host.calls_to("set_object_secondary_def"),
              std::vector<std::string>{"set_object_secondary_def " + t + " " +
                                       (ai ? std::to_string(*ai) : "none")});
    EXPECT_EQ(m.host.calls_to("set_tank_name"),
              std::vector<std::string>{"set_tank_name " + t + " \"Hum [Bot]\""});
    EXPECT_EQ(m.host.calls_to("set_tank_team"),
              std::vector<std::string>{"set_tank_team " + t + " \"Green\""});
}

TEST(SpawnBotTank, DoesNothingOutsideARoundOrWithoutATankKindOrATank) {
    BotMatch m;
    // The new slot comes after the six default ones, which makes it index 6.
    m.state.bot_roster.push_back(new_bot_slot("NoSuchTank", "X", ""));
    const PlayerId unknown = create_bots(m.state, m.host, 6);
    const PlayerId known = create_bots(m.state, m.host, 0);
    spawn_bot_tank(m.state, m.host, unknown);
    // Here the host is asked and gives no tank, so the call is recorded but the player must be
    // left without one. The other two attempts have to stop before they reach the host.
    m.host.refuse_spawns = true;
    spawn_bot_tank(m.state, m.host, known);
    EXPECT_FALSE(m.state.players.at(known).tank.has_value());
    m.host.refuse_spawns = false;
    m.state.bot_tanks.reset();
    spawn_bot_tank(m.state, m.host, known);
    EXPECT_EQ(m.host.calls_to("spawn_tank").size(), 1u);  // only the refused one
    EXPECT_TRUE(m.state.object_owners.empty());
}

TEST(DropBot, RemovesItsTankAndTeamPlaceAndAnnouncesIt) {
    BotMatch m;
    m.add_teams();
    m.add_human();
    const PlayerId bot = create_bots(m.state, m.host, 3);  // BlueTeam
    spawn_bot_tank(m.state, m.host, bot);
    const ObjectId tank = *m.state.players.at(bot).tank;
    // From here on only the calls of the drop are recorded, so the single message below is the
    // farewell and not the earlier join.
    m.host.calls.clear();
    drop_bot(m.state, m.host, bot);
    EXPECT_FALSE(m.state.players.contains(bot));
    EXPECT_FALSE(m.host.objects.contains(tank));
    EXPECT_TRUE(m.state.object_owners.empty());
    EXPECT_TRUE(m.state.bot_tanks->empty());
    EXPECT_TRUE(m.state.bot_ids->empty());
    EXPECT_TRUE((*m.state.team_table)[0].members.empty());
    EXPECT_EQ(m.state.player_count, 0);
    const std::vector<std::string> sent = m.host.calls_to("send_to_player");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("MsgClientDrop t\"\x10\x0cRi [Bot]\x11\" \"" + std::to_string(bot)),
              std::string::npos)
        << sent[0];
    EXPECT_NE(sent[0].find("t\"\x02%1 has left the game.\""), std::string::npos);

    // A tank the world already lost stays in the owner map for its own rule.
    const PlayerId other = create_bots(m.state, m.host, 4);
    spawn_bot_tank(m.state, m.host, other);
    const ObjectId gone = *m.state.players.at(other).tank;
    // The object is erased behind the state's back, so the player record and the owner map still
    // name it when the bot is dropped. The ordinary drop above, with the object still there, does
    // clear the owner entry.
    m.host.objects.erase(gone);
    drop_bot(m.state, m.host, other);
    EXPECT_TRUE(m.state.object_owners.contains(gone));
}

}  // namespace
}  // namespace kr::gameplay
