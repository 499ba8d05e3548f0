// The solo overview over a real host with the built-in campaign: the
// campaign is read for the first overview, the player's reached level
// unlocks the rows, and a run counts as in progress only once its level is
// played on the host's own server.

#include <gtest/gtest.h>

#include "engine/host/game_step.h"
#include "engine/host/host_session.h"
#include "engine/host/host_solo.h"
#include "engine/host/lending.h"
#include "engine/menu/menu_data.h"
#include "shell/progress.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

class SoloOverviewSourceTest : public test::DevAssetHost {
protected:
    SoloOverviewSourceTest() {
        shell::set_setting_string(host.user.vars, "player.name", "Pilot");
        shell::mark_level_reached(host.user.files.progress, "Pilot", 5);
    }

    menu::SoloOverview overview() {
        return build_solo_overview(solo_overview_source(host.solo, host.link, host.rules, host.data,
                                                        host.user, host.console.log));
    }

    HostParts parts{host, hooks};
};

TEST_F(SoloOverviewSourceTest, TheCampaignIsReadAndARunCountsOnlyWhilePlayedOnTheOwnServer) {
    ASSERT_FALSE(host.solo.levels);
    menu::SoloOverview shown = overview();
    EXPECT_FALSE(shown.run_in_progress);
    EXPECT_EQ(shown.mission, "kr1_1");
    EXPECT_FALSE(shown.mission_title.empty());
    EXPECT_FALSE(shown.briefing.empty());
    EXPECT_EQ(shown.level, 1u);
    EXPECT_EQ(shown.lives, 3);
    ASSERT_EQ(shown.levels.size(), 20u);
    EXPECT_TRUE(shown.levels[4].unlocked);
    EXPECT_FALSE(shown.levels[5].unlocked);
    EXPECT_EQ(shown.levels[0].mission_title, shown.mission_title);

    // A cursor placed on level 3 is no run in progress yet.
    ASSERT_TRUE(select_solo_level(host.solo, host.data, host.console.log, 3));
    EXPECT_FALSE(solo_run_in_progress(host.solo, host.link, host.rules));
    EXPECT_EQ(overview().mission, "kr1_1");

    host.legacy.front_end = true;
    host.frame.video_initialised = true;
    HostClientSide client_side(host, hooks);
    host.local_games.start_solo(hooks, client_side);
    for (int i = 0; i < 200 && !local_match_player(host.link, host.rules); ++i) {
        host_tick(host, hooks, parts);
    }
    ASSERT_TRUE(local_match_player(host.link, host.rules));
    EXPECT_TRUE(solo_run_in_progress(host.solo, host.link, host.rules));
    shown = overview();
    EXPECT_TRUE(shown.run_in_progress);
    EXPECT_EQ(shown.mission, host.solo.run->levels[host.solo.run->position - 1].mission);
    // The level being played (the first whose mission the development set
    // has) is the one to play next: it is not won yet.
    EXPECT_EQ(shown.level, host.solo.run->level_number);
    EXPECT_FALSE(shown.tally);
}

}  // namespace
}  // namespace kr::engine
