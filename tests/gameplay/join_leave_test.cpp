/*
 * Exercises a player's way through the server: the connect check, naming, the choice of team and
 * tank, the messages sent on joining, and the clean-up on leaving. Match pairs a ServerState with
 * a RecordingHost, which logs the calls made to it as text lines; tests compare those lines and
 * the state left behind. A player is added first, then enters the game, and on leaving is dropped
 * before being removed. Tests that look at the messages of one step clear the log just before it.
 */
#include "gameplay/join_leave.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/message_builders.h"
#include "gameplay/player_names.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

// The index is taken before the push, so it equals the entry's position; the name lookup and the
// list must agree on it.
void add_tank(GameplayData& data, const char* name, std::optional<std::uint16_t> ai = {}) {
    const auto index = static_cast<std::uint16_t>(data.tanks.entries.size());
    TankEntry entry;
    entry.name = name;
    entry.ai = ai;
    data.tanks.entries.push_back(entry);
    data.tanks.index.emplace(name, index);
}

// Any index other than kBlueTeam gets the green names. Tests put the teams in the table in index
// order, because they later use the team index as the table position.
Team make_team(std::uint8_t index, std::uint32_t id) {
    Team team;
    team.index = index;
    team.id = id;
    team.display_name = index == kBlueTeam ? "Blue Team" : "Green Team";
    team.colour = index == kBlueTeam ? "Blue" : "Green";
    return team;
}

struct Match {
    ServerState state = new_server_state();
    RecordingHost host;

    Match() {
        // The order fixes the tank indices: LightTank 0, MediumTank 1, HeavyTank 2. The joining
        // test relies on it when tank text "2" must give tank_def 2.
        add_tank(host.data, "LightTank");
        add_tank(host.data, "MediumTank");
        add_tank(host.data, "HeavyTank");
        state.multiplayer = true;
    }
    // The default tank text "1" asks for MediumTank. With an empty team text the server picks the
    // team itself, if teams are on.
    PlayerId join(const char* name, const char* team = "", const char* tank = "1") {
        const PlayerId id = add_match_player(state, host, ConnectionKind::remote_client);
        client_enters_game(state, host, id, name, team, tank);
        return id;
    }
    // Fills in the bot by hand instead of calling client_enters_game, so it gets no join messages
    // and does not raise player_count. It is not entered in the team's member list either; a test
    // that needs that adds the id itself.
    PlayerId add_bot(const char* name, std::uint8_t team) {
        const PlayerId id = add_match_player(state, host, ConnectionKind::bot);
        MatchPlayer& bot = state.players.at(id);
        bot.name = name;
        bot.plain_name = name;
        bot.bot_ai = "Hunter";
        bot.team = team;
        // The bot list is optional and must exist before the id can be appended.
        if (!state.bot_ids) {
            state.bot_ids.emplace();
        }
        state.bot_ids->push_back(id);
        return id;
    }
    const MatchPlayer& player(PlayerId id) const { return state.players.at(id); }
};

// "ServerMessage MsgAddTeam" ..., one per message sent to the player.
std::vector<std::string> message_heads(const RecordingHost& host, PlayerId player) {
    // The trailing blank matters: without it, the prefix for player 1 would also match lines for
    // player 10.
    const std::string prefix = "send_to_player 1 " + std::to_string(player) + " ";
    std::vector<std::string> heads;
    for (const std::string& line : host.calls_to("send_to_player")) {
        // Searching backwards from position 0 can match at the start alone, so this is a
        // starts-with test.
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        std::string rest = line.substr(prefix.size());
        const std::size_t first = rest.find(' ');
        std::string head = rest.substr(0, first);
        if (head == "ServerMessage") {
            // Skip the message text to the sub-kind name.
            const std::size_t kind = rest.find(" Msg");
            // The match begins at the blank before Msg, which therefore separates the two words of
            // the head. If no blank follows the name, the length is huge and substr stops at the
            // end of the line.
            head += rest.substr(kind, rest.find(' ', kind + 1) - kind);
        }
        heads.push_back(head);
    }
    return heads;
}

TEST(ConnectCheck, CountsReplaceableBotsOnlyWhenReplacingIsOn) {
    struct Case {
        const char* replace_bots;
        const char* address;
        const char* answer;
    };
    // Eight of eight places are taken, three bots exist, and the setting decides whether a remote
    // client still gets in. It is read as a number: -2 counts as on, while "abc" and blanks count
    // as off. The local address is let in although the server is full.
    const Case kCases[] = {
        {"1", "10.0.0.9:28000", ""},
        {" -2", "10.0.0.9:28000", ""},
        {"0", "10.0.0.9:28000", "CR_SERVERFULL"},
        {"abc", "10.0.0.9:28000", "CR_SERVERFULL"},
        {"   ", "10.0.0.9:28000", "CR_SERVERFULL"},
        {"0", "local", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.replace_bots) + " " + c.address);
        Match m;
        for (int i = 0; i < 3; ++i) {
            m.add_bot("Bot", kNoTeam);
        }
        m.state.player_count = 8;
        m.host.set(SettingKey::max_players, "8");
        m.host.set(SettingKey::replace_bots, c.replace_bots);
        // Drops what the setup logged, so that the first call below is the first one made by the
        // check.
        m.host.calls.clear();
        EXPECT_EQ(check_connect_request(m.state, m.host, c.address), c.answer);
        EXPECT_EQ(m.host.calls.front(),
                  std::string("console_print \"Connect request from: ") + c.address + "\"");
    }
}

TEST(ConnectCheck, MaxPlayersThatIsNoNumberTurnsEveryRemoteClientAway) {
    Match m;
    m.host.set(SettingKey::max_players, "many");
    EXPECT_EQ(check_connect_request(m.state, m.host, "10.0.0.9:28000"), "CR_SERVERFULL");
}

TEST(PlayerNames, CleanedTrimmedAndMadeUnique) {
    Match m;
    struct Case {
        const char* requested;
        const char* name;
    };
    // The rows share one match and build on each other: "Bob__" is trimmed to Bob, finds Bob and
    // Bob.1 taken and becomes Bob.2. Comparison heeds letter case, so "bob" is free. A name with
    // nothing left after cleaning becomes Loser.
    const Case kCases[] = {
        {"Bob", "Bob"},  {"Bob", "Bob.1"}, {"Bob__", "Bob.2"},   {"bob", "bob"},
        {"__", "Loser"}, {"", "Loser.1"},  {" B.o,b ", "Bob.3"},
    };
    std::vector<PlayerId> ids;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.requested);
        ids.push_back(m.join(c.requested));
        EXPECT_EQ(m.player(ids.back()).name, c.name);
        EXPECT_EQ(m.player(ids.back()).plain_name, c.name);
        EXPECT_TRUE(m.player(ids.back()).named);
    }
    // Re-entering with the name it bears keeps it: its own name is not taken.
    set_player_name(m.state, ids[0], "Bob");
    EXPECT_EQ(m.player(ids[0]).name, "Bob");
    // A bot's name is never compared.
    m.add_bot("Tex", kNoTeam);
    EXPECT_EQ(m.player(m.join("Tex")).name, "Tex");
}

TEST(PlayerNames, TeamLetterAndSummaryListClientsThenBots) {
    Match m;
    m.state.team_table = std::vector<Team>{make_team(kBlueTeam, 1), make_team(kGreenTeam, 2)};
    const PlayerId ann = m.join("Ann", "BlueTeam");
    // The control characters around the name must not show up in the summary.
    m.add_bot("\x07Tex\x11", kGreenTeam);
    const PlayerId unnamed = add_match_player(m.state, m.host, ConnectionKind::remote_client);
    EXPECT_EQ(player_team_letter(m.state, ann), "B");
    EXPECT_EQ(player_team_letter(m.state, unnamed), "");
    EXPECT_EQ(player_clean_name(m.state.players, 99), "");

    refresh_player_summary(m.state);
    // Each player gives a letter and a name, parted by tabs. The unnamed client still takes its
    // two fields, both empty, which is why three tabs stand between Ann and G.
    EXPECT_EQ(m.state.player_summary, "B\tAnn\t\t\tG\tTex");

    m.state.multiplayer = false;
    m.state.player_summary = "kept";
    refresh_player_summary(m.state);
    EXPECT_EQ(m.state.player_summary, "kept");
}

TEST(Joining, NewcomerHearsTeamsPlayersAndItselfInOrderAndOthersHearOneNotice) {
    Match m;
    m.state.team_table = std::vector<Team>{make_team(kBlueTeam, 1), make_team(kGreenTeam, 2)};
    m.state.mission_loaded = true;
    m.state.mission_title = "Lake";
    const PlayerId ann = m.join("Ann", "BlueTeam");
    const PlayerId tex = m.add_bot("Tex", kGreenTeam);
    m.host.calls.clear();
    // The team text is in lower case on purpose: it must still find the green team.
    const PlayerId bob = m.join("Bob", "greenteam", "2");

    // The order is part of the check: teams come before the players, Bob's own notice comes after
    // those for Ann and Tex, and the mission start is last.
    EXPECT_EQ(
        message_heads(m.host, bob),
        (std::vector<std::string>{"ServerMessage MsgConnectionError", "ServerMessage MsgLoadInfo",
                                  "ServerMessage MsgLoadInfoDone", "ServerMessage MsgAddTeam",
                                  "ServerMessage MsgAddTeam", "ServerMessage MsgClientJoin",
                                  "ServerMessage MsgClientJoin", "ServerMessage MsgClientJoin",
                                  "MissionStartPhase1"}));
    const auto to_bob = m.host.calls_to("send_to_player");
    // Builds the expected message with the real builders and looks for the exact log line. The
    // position is not checked here, and despite its name to_bob holds the lines sent to every
    // player.
    const auto expect_sent = [&](PlayerId to, const ScriptedMessageKind& kind,
                                 const MessageText& text) {
        const std::string line = "send_to_player 1 " + std::to_string(to) + " " +
                                 RecordingHost::describe(build_scripted_message(kind, text));
        EXPECT_NE(std::find(to_bob.begin(), to_bob.end(), line), to_bob.end()) << line;
    };
    expect_sent(bob, MsgAddTeam{"2", MessageText::plain("Green Team"), "0", "0"}, {});
    expect_sent(bob, client_join_message(m.state.players, ann), {});
    expect_sent(bob, client_join_message(m.state.players, tex), {});
    expect_sent(bob, client_join_message(m.state.players, bob),
                MessageText::tagged("Welcome to Korvel \x02%1."));
    expect_sent(ann, client_join_message(m.state.players, bob),
                MessageText::tagged("\x02%1 joined the game."));
    EXPECT_EQ(message_heads(m.host, ann).size(), 1u);

    EXPECT_EQ(m.player(bob).team, kGreenTeam);
    EXPECT_EQ(m.player(bob).tank_def, 2);
    // Bob alone, since add_bot did not list Tex as a member. The player count of 2 below likewise
    // covers Ann and Bob but not the bot.
    EXPECT_EQ((*m.state.team_table)[1].members, std::vector<PlayerId>{bob});
    EXPECT_EQ(m.player(bob).ban_key, "0");
    EXPECT_EQ(m.state.player_count, 2);
    EXPECT_EQ(m.state.player_summary, "B\tAnn\tG\tBob\tG\tTex");
}

TEST(Joining, JoinNoticeFields) {
    Match m;
    const PlayerId bob = m.join("Bob");
    // Changed after the join, so the 2.5 below shows that the notice reads the score when it is
    // built.
    m.state.players.at(bob).score = 2.5;
    EXPECT_EQ(client_join_message(m.state.players, bob),
              ScriptedMessageKind(MsgClientJoin{MessageText::tagged("Bob"), std::to_string(bob), "",
                                                "0", "2.5", "0", "0", "0", "0"}));
    const PlayerId bot = m.add_bot("Tex", kNoTeam);
    // A bot has empty score fields and a 1 where the client has a 0. The scoreless player below,
    // who never entered the game, yields nothing but its id.
    EXPECT_EQ(client_join_message(m.state.players, bot),
              ScriptedMessageKind(MsgClientJoin{MessageText::tagged("Tex"), std::to_string(bot), "",
                                                "", "", "", "1", "0", "0"}));
    const PlayerId fresh = add_match_player(m.state, m.host, ConnectionKind::scoreless);
    EXPECT_EQ(client_join_message(m.state.players, fresh),
              ScriptedMessageKind(
                  MsgClientJoin{MessageText{}, std::to_string(fresh), "", "", "", "", "", "", ""}));
}

TEST(Joining, NoWelcomeInTargetPracticeAndNoMissionLoadBeforeAMissionIsReady) {
    Match m;
    m.state.target_practice = true;
    const PlayerId bob = m.join("Bob");
    const auto sent = m.host.calls_to("send_to_player");
    // Being the last line sent, Bob's own notice proves two things: its text is empty, and no
    // mission start followed it.
    EXPECT_EQ(sent.back(), "send_to_player 1 " + std::to_string(bob) + " " +
                               RecordingHost::describe(build_scripted_message(
                                   client_join_message(m.state.players, bob), MessageText{})));
}

TEST(Joining, TankTextChoosesTheKind) {
    struct Case {
        const char* text;
        const char* kind;
    };
    // Text that is no number counts as 0 and gives LightTank, whereas a number outside 0 to 3,
    // such as 7 or -1, gives MediumTank.
    const Case kCases[] = {{"2", "HeavyTank"},  {"2.0", "HeavyTank"}, {"7", "MediumTank"},
                           {"", "LightTank"},   {"x", "LightTank"},   {"3", "BabyBoss"},
                           {"1", "MediumTank"}, {"-1", "MediumTank"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(requested_tank_kind(c.text), c.kind);
    }
}

TEST(Joining, WithoutATeamTextTheLightestTeamIsChosen) {
    struct Case {
        const char* name;
        int blue_humans, blue_bots, green_humans, green_bots;
        std::uint8_t team;
    };
    // The case names show the weights: each member counts 100 and a bot 1 more. Two humans and a
    // bot make 301, so green with 300 is lighter; one human and a bot make 201, so blue is. A tie
    // goes to blue.
    const Case kCases[] = {
        {"301 against 300", 2, 1, 3, 0, kGreenTeam},
        {"201 against 300", 1, 1, 3, 0, kBlueTeam},
        {"equal", 2, 0, 2, 0, kBlueTeam},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Match m;
        m.state.team_table = std::vector<Team>{make_team(kBlueTeam, 1), make_team(kGreenTeam, 2)};
        const auto fill = [&](int humans, int bots, std::uint8_t team) {
            for (int i = 0; i < humans; ++i) {
                m.join("H", team == kBlueTeam ? "BlueTeam" : "GreenTeam");
            }
            for (int i = 0; i < bots; ++i) {
                (*m.state.team_table)[team].members.push_back(m.add_bot("B", team));
            }
        };
        fill(c.blue_humans, c.blue_bots, kBlueTeam);
        fill(c.green_humans, c.green_bots, kGreenTeam);
        EXPECT_EQ(m.player(m.join("New")).team, c.team);
    }
    Match solo;
    // With teams off, even a team asked for by name is ignored.
    solo.state.teams = false;
    EXPECT_EQ(solo.player(solo.join("Bob", "BlueTeam")).team, kNoTeam);
}

TEST(Joining, UnknownTankKindLeavesTheCountAsItWasThroughJoinAndLeave) {
    Match m;
    m.host.data = GameplayData{};  // no tank kinds at all
    // With room for one player, a single count left over from the three rounds would make the
    // final connect check answer that the server is full.
    m.host.set(SettingKey::max_players, "1");
    for (int i = 0; i < 3; ++i) {
        const PlayerId bob = m.join("Bob");
        EXPECT_FALSE(m.player(bob).tank_def);
        drop_client(m.state, m.host, bob);
        remove_player(m.state, m.host, bob);
    }
    EXPECT_EQ(m.state.player_count, 0);
    EXPECT_EQ(check_connect_request(m.state, m.host, "10.0.0.9:28000"), "");
}

TEST(Leaving, DropAnnouncesRemovesTheTankAndFilesTheFollowUps) {
    Match m;
    m.state.dedicated = true;
    m.state.game_running = true;
    m.host.set(SettingKey::replace_bots, "1");
    m.state.bot_ids.emplace();
    const PlayerId ann = m.join("Ann");
    const PlayerId bob = m.join("Bob");
    // The tank has to exist in the host's world, or the clean-up would skip it, as the last test
    // shows.
    m.host.objects.insert(40);
    m.state.players.at(bob).tank = 40;
    m.state.object_owners[40] = ObjectOwner{kOwnerPlayer, bob};
    m.state.mission_objects = std::vector<MissionObjectEntry>{ObjectId{39}, ObjectId{40}};
    // Tank 40 is listed twice, so the check below proves that every copy is removed and not just
    // the first.
    m.state.bot_tanks = std::vector<ObjectId>{40, 41, 40};
    m.host.calls.clear();

    drop_client(m.state, m.host, bob);
    EXPECT_EQ(m.host.calls_to("remove_object"), std::vector<std::string>{"remove_object 40"});
    EXPECT_FALSE(m.state.object_owners.contains(40));
    EXPECT_EQ(*m.state.mission_objects, std::vector<MissionObjectEntry>{ObjectId{39}});
    EXPECT_EQ(*m.state.bot_tanks, std::vector<ObjectId>{41});
    // The drop leaves the player's record and its tank id in place; the record goes with
    // remove_player.
    EXPECT_EQ(m.player(bob).tank, 40u);
    EXPECT_EQ(m.state.player_count, 1);
    EXPECT_EQ(
        m.host.calls_to("send_to_player"),
        std::vector<std::string>{"send_to_player 1 " + std::to_string(ann) + " " +
                                 RecordingHost::describe(build_scripted_message(
                                     MsgClientDrop{MessageText::tagged("Bob"), std::to_string(bob)},
                                     MessageText::tagged("\x02%1 has left the game.")))});
    // Gives the kind of each pending timer in the order the container yields them. No timer fires
    // here, so later drops add to the earlier ones.
    const auto kinds = [&] {
        std::vector<std::uint16_t> out;
        for (const auto& [id, code] : m.state.timers) {
            out.push_back(timed_event_kind(code));
        }
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector<std::uint16_t>{7, 8}));  // balance bots, summary

    // The last human leaving a dedicated server with a running game resets it.
    remove_player(m.state, m.host, bob);
    drop_client(m.state, m.host, ann);
    // Ann's drop adds 7, 9 and 8 to the two entries from Bob's; the 9 is the reset.
    EXPECT_EQ(kinds(), (std::vector<std::uint16_t>{7, 8, 7, 9, 8}));

    // On a listen server it does not.
    Match listen;
    const PlayerId cid = listen.join("Cid");
    drop_client(listen.state, listen.host, cid);
    // Must hold before the next line reads the first timer, which an empty container would not
    // have.
    ASSERT_EQ(listen.state.timers.size(), 1u);
    EXPECT_EQ(timed_event_kind(listen.state.timers.begin()->second), 8);
}

TEST(Leaving, ATankAlreadyGoneFromTheWorldIsLeftInTheLists) {
    Match m;
    const PlayerId bob = m.join("Bob");
    m.state.players.at(bob).tank = 40;
    m.state.object_owners[40] = ObjectOwner{kOwnerPlayer, bob};
    // Tank 40 was never put into the host's objects, so the owner entry stays and no removal is
    // requested.
    clear_player_tank(m.state, m.host, bob);
    EXPECT_TRUE(m.state.object_owners.contains(40));
    EXPECT_TRUE(m.host.calls_to("remove_object").empty());
}

}  // namespace
}  // namespace kr::gameplay
