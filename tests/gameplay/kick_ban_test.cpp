#include "gameplay/kick_ban.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/match_fixture.h"

namespace kr::gameplay {
namespace {

using test_match::Match;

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
    for (const std::string& call : m.host.calls_to("send_to_player")) {
        if (call.find("MsgAdminForce") != std::string::npos) {
            notices.push_back(call);
        }
    }
    ASSERT_EQ(notices.size(), 2u) << ::testing::PrintToString(m.host.calls);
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

TEST(KickBan, ABanUsesTheBanTimeAndABotIsRemovedWithoutADrop) {
    Match m;
    m.add_player("Ann");
    const PlayerId bot = m.add_player("Botty", kNoTeam, ConnectionKind::bot);
    m.host.set(SettingKey::ban_time, "86400");
    m.host.calls.clear();

    admin_ban_player(m.state, m.host, bot);

    EXPECT_EQ(m.host.calls_to("ban_player"),
              (std::vector<std::string>{"ban_player \"\" \"\" \"86400\""}));
    EXPECT_TRUE(m.host.calls_to("drop_player").empty());
    EXPECT_FALSE(m.state.players.contains(bot));
    // A player that is not there still gets the notice and the ban entry.
    m.host.calls.clear();
    admin_ban_player(m.state, m.host, 9999);
    EXPECT_EQ(m.host.calls_to("send_to_player").size(), 1u);
    EXPECT_EQ(m.host.calls_to("ban_player").size(), 1u);
    EXPECT_TRUE(m.host.calls_to("drop_player").empty());
}

}  // namespace
}  // namespace kr::gameplay
