/*
 * Drives the admin kick and ban of a player against a recording host and reads the outcome from
 * two places: the host's call log and the match state. A remote player is sent a notice, entered
 * in the ban list and then dropped, in that order for notice and drop. The local player skips the
 * ban entry, and a bot skips both host calls but loses its tank. Each test clears the log after
 * its setup, so the calls it compares come from the kick or ban alone.
 */
#include "gameplay/kick_ban.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::Match;

// Finds the first call that starts with the given text. A missing call gives the log's size, so a
// notice that was never sent fails the EXPECT_LT checks below. A missing drop would pass them, and
// the exact comparisons of drop_player cover that case.
std::size_t index_of(const std::vector<std::string>& calls, std::string_view head) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind(head, 0) == 0) {
            return i;
        }
    }
    return calls.size();
}

TEST(KickBan, AKickTellsEverybodyBansTheAddressThenDropsThePlayer) {
    Match m;
    const PlayerId ann = m.add_player("Ann");
    const PlayerId bob = m.add_player("Bob");
    m.state.players.at(bob).ban_key = "0";
    m.host.addresses[bob] = "IP:10.0.0.2:28001";
    m.host.set(SettingKey::kick_ban_time, "300");
    m.host.calls.clear();

    admin_kick_player(m.state, m.host, bob);

    std::vector<std::string> notices;
    // Other messages may go to players during a kick, so only those carrying MsgAdminForce count
    // as notices.
    for (const std::string& call : m.host.calls_to("send_to_player")) {
        if (call.find("MsgAdminForce") != std::string::npos) {
            notices.push_back(call);
        }
    }
    ASSERT_EQ(notices.size(), 2u) << ::testing::PrintToString(m.host.calls);
    // The spaces around the id keep it from matching inside a longer number. The kicked player is
    // among the receivers, so two players make two notices.
    EXPECT_NE(notices[0].find(" " + std::to_string(ann) + " "), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find(" " + std::to_string(bob) + " "), std::string::npos) << notices[1];
    EXPECT_NE(notices[1].find("The Admin has kicked %1."), std::string::npos) << notices[1];
    EXPECT_NE(notices[1].find("Bob"), std::string::npos) << notices[1];
    EXPECT_EQ(m.host.calls_to("ban_player"),
              (std::vector<std::string>{"ban_player \"0\" \"IP:10.0.0.2:28001\" \"300\""}));
    EXPECT_EQ(m.host.calls_to("drop_player"),
              (std::vector<std::string>{"drop_player " + std::to_string(bob) +
                                        " \"You have been kicked from this server\""}));
    // The player hears the notice before its connection ends.
    EXPECT_LT(index_of(m.host.calls, "send_to_player"), index_of(m.host.calls, "drop_player"));
    EXPECT_FALSE(m.state.players.contains(bob));
    EXPECT_TRUE(m.state.players.contains(ann));
}

TEST(KickBan, ABanUsesTheBanTimeSetting) {
    Match m;
    const PlayerId bob = m.add_player("Bob");
    m.state.players.at(bob).ban_key = "0";
    m.host.addresses[bob] = "IP:10.0.0.2:28001";
    m.host.set(SettingKey::kick_ban_time, "300");
    // Both times are set to different values, so a ban that read the kick's setting would show 300
    // in place of 1800.
    m.host.set(SettingKey::ban_time, "1800");
    m.host.calls.clear();

    admin_ban_player(m.state, m.host, bob);

    EXPECT_EQ(m.host.calls_to("ban_player"),
              (std::vector<std::string>{"ban_player \"0\" \"IP:10.0.0.2:28001\" \"1800\""}));
    EXPECT_EQ(m.host.calls_to("drop_player"),
              (std::vector<std::string>{"drop_player " + std::to_string(bob) +
                                        " \"You have been banned from this server\""}));
    EXPECT_LT(index_of(m.host.calls, "send_to_player"), index_of(m.host.calls, "drop_player"));
}

TEST(KickBan, TheLocalPlayerIsDroppedWithoutABanEntry) {
    Match m;
    // The connection kind and the address "local" are what set this player apart; ban key and kick
    // time are filled in as for a remote player.
    const PlayerId me = m.add_player("Me", kNoTeam, ConnectionKind::local_client);
    m.state.players.at(me).ban_key = "0";
    m.host.addresses[me] = "local";
    m.host.set(SettingKey::kick_ban_time, "300");
    m.host.calls.clear();

    admin_kick_player(m.state, m.host, me);

    // An entry for "local" would turn away every later game of this machine.
    EXPECT_TRUE(m.host.calls_to("ban_player").empty());
    EXPECT_EQ(m.host.calls_to("drop_player"),
              (std::vector<std::string>{"drop_player " + std::to_string(me) +
                                        " \"You have been kicked from this server\""}));
    EXPECT_LT(index_of(m.host.calls, "send_to_player"), index_of(m.host.calls, "drop_player"));
    EXPECT_FALSE(m.state.players.contains(me));
}

TEST(KickBan, AKickedBotLeavesWithItsTankAndNoBanOrDrop) {
    Match m;
    m.add_player("Ann");
    const PlayerId bot = m.add_player("Botty", kNoTeam, ConnectionKind::bot);
    m.give_tank(bot, 77);
    // The list of bots is optional and must hold a value before the ban, because the last check
    // dereferences it. Removing the only bot leaves an empty list, not an absent one.
    m.state.bot_ids = std::vector<PlayerId>{bot};
    m.host.set(SettingKey::ban_time, "86400");
    m.host.calls.clear();

    admin_ban_player(m.state, m.host, bot);

    EXPECT_TRUE(m.host.calls_to("ban_player").empty());
    EXPECT_TRUE(m.host.calls_to("drop_player").empty());
    // The tank has to vanish from the host's objects as well as from the owner table, or object 77
    // would still point to a player that is gone.
    EXPECT_EQ(m.host.calls_to("remove_object"), (std::vector<std::string>{"remove_object 77"}));
    EXPECT_FALSE(m.host.objects.contains(77));
    EXPECT_FALSE(m.state.object_owners.contains(77));
    EXPECT_FALSE(m.state.players.contains(bot));
    EXPECT_TRUE(m.state.bot_ids->empty());
}

TEST(KickBan, APlayerThatIsNotThereStillGetsTheNotice) {
    Match m;
    m.add_player("Ann");
    m.host.calls.clear();
    // The id 9999 belongs to nobody, so the single notice is the one to Ann.
    admin_ban_player(m.state, m.host, 9999);
    EXPECT_EQ(m.host.calls_to("send_to_player").size(), 1u);
    // Nobody has that id, so the host has no address to ban.
    EXPECT_TRUE(m.host.calls_to("ban_player").empty());
    EXPECT_TRUE(m.host.calls_to("drop_player").empty());
}

}  // namespace
}  // namespace kr::gameplay
