#include "engine/console/legacy_gui.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_user_files.h"
#include "engine/host/loading_phases.h"
#include "gameplay/action_maps.h"
#include "gameplay/server_state.h"
#include "support/local_client_host.h"

namespace kr::engine {
namespace {

using G = LegacyGui;
using Stack = std::vector<LegacyDialog>;

// A client joined to its own network game, after the boot, with the video
// set up and "MoveMap" loaded but not active.
class LegacyDialogs : public ::testing::Test {
protected:
    LegacyDialogs() {
        test::join_local_client(host);
        gameplay::create_action_map(host.action_maps, "GlobalActionMap");
        gameplay::create_action_map(host.action_maps, "MoveMap");
        host.booted = true;
    }

    bool move_map_active() const {
        const std::vector<std::string> names =
            gameplay::lookup_map_names(host.action_maps, false, true);
        return std::find(names.begin(), names.end(), "movemap") != names.end();
    }
    // The cursor shown with the mouse given back, or hidden with the
    // capture asked for.
    void expect_cursor(bool shown) const {
        EXPECT_EQ(host.dialog_open, shown);
        EXPECT_EQ(host.play_input_active, !shown);
    }

    HostContext host;
};

TEST_F(LegacyDialogs, AMessageDialogOfLayerZeroGoesAboveThePlayScreen) {
    host.legacy_dialogs = {{G::PlayGui, 0}};
    push_dialog(host, G::MessageHud, 0);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::PlayGui, 0}, {G::MessageHud, 0}}));
}

TEST_F(LegacyDialogs, PlayComingUpResetsTheHudShowsThePlayerListAndTakesTheMovementKeys) {
    host.client_play.hud.score_visible = true;
    host.client_play.team_text = "  You are on the BLUE team.";
    host.timers.clock_ms = 5000;
    set_dialog_content(host, G::PlayGui);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::PlayGui, 0}, {G::PlayerListGui, 0}}));
    EXPECT_FALSE(host.client_play.hud.score_visible);
    EXPECT_FALSE(host.client_play.hud.lives_visible);
    // The team line waits for its moment.
    EXPECT_EQ(host.client_play.team_text, "");
    EXPECT_FALSE(host.client_play.timer_queue.empty());
    EXPECT_TRUE(move_map_active());

    // A solo campaign has no player list and shows the score and the lives.
    HostContext solo;
    test::join_local_client(solo);
    gameplay::create_action_map(solo.action_maps, "MoveMap");
    solo.server_state->solo_campaign = true;
    set_dialog_content(solo, G::PlayGui);
    EXPECT_EQ(solo.legacy_dialogs, (Stack{{G::PlayGui, 0}}));
    EXPECT_TRUE(solo.client_play.hud.score_visible);
    EXPECT_TRUE(solo.client_play.hud.lives_visible);
}

TEST_F(LegacyDialogs, ADialogAlreadyUpMovesWithoutStartingAgain) {
    set_dialog_content(host, G::PlayGui);
    push_dialog(host, G::EndGameGui, 2);
    EXPECT_EQ(host.loading.progress_text, "0");
    // What the first showing started is changed, and must stay so.
    gameplay::deactivate_action_map(host.action_maps, "MoveMap");
    host.client_play.hud.score_visible = true;
    host.loading.progress_text = "0.5";
    push_dialog(host, G::PlayGui, 1);
    push_dialog(host, G::EndGameGui, 0);
    EXPECT_EQ(host.legacy_dialogs,
              (Stack{{G::PlayerListGui, 0}, {G::EndGameGui, 0}, {G::PlayGui, 1}}));
    EXPECT_FALSE(move_map_active());
    EXPECT_TRUE(host.client_play.hud.score_visible);
    EXPECT_EQ(host.loading.progress_text, "0.5");
    // The content made again changes only its layer.
    host.legacy_dialogs = {{G::loadingGui, 4}, {G::PlayGui, 5}};
    set_dialog_content(host, G::loadingGui);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::loadingGui, 0}, {G::PlayGui, 5}}));
}

TEST_F(LegacyDialogs, TheEndGameScreenReplacingPlayShowsTheCursorAndStopsTheMovementKeys) {
    set_dialog_content(host, G::loadingGui);
    set_dialog_content(host, G::PlayGui);
    push_dialog(host, G::MessageHud, 0);
    push_dialog(host, G::tankSelectionGui, 3);
    pop_dialog(host, G::tankSelectionGui);
    ASSERT_TRUE(move_map_active());
    expect_cursor(false);
    host.cursor_name.clear();
    host.loading.progress_text = "1";

    set_dialog_content(host, G::EndGameGui);
    // Every dialog of layer 0 went with the play screen.
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::EndGameGui, 0}}));
    EXPECT_FALSE(move_map_active());
    expect_cursor(true);
    EXPECT_EQ(host.cursor_name, "DefaultCursor");
    EXPECT_EQ(host.loading.progress_text, "0");
}

TEST_F(LegacyDialogs, OnlyDialogsDrawnOverPlayHideTheCursor) {
    // Every operation updates the cursor: (stack after it, cursor shown).
    struct Step {
        const char* what;
        void (*op)(HostContext&);
        Stack stack;
        bool shown;
    };
    const Step kSteps[] = {
        {"loading",
         [](HostContext& h) { set_dialog_content(h, G::loadingGui); },
         {{G::loadingGui, 0}},
         true},
        {"play",
         [](HostContext& h) { set_dialog_content(h, G::PlayGui); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}},
         false},
        {"chat",
         [](HostContext& h) { push_dialog(h, G::MessageHud, 0); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"loading over play",
         [](HostContext& h) { push_dialog(h, G::loadingGui, 1); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::loadingGui, 1}},
         true},
        {"loading off",
         [](HostContext& h) { pop_dialog(h, G::loadingGui); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"end of game",
         [](HostContext& h) { push_dialog(h, G::EndGameGui, 2); },
         {{G::PlayGui, 0}, {G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::EndGameGui, 2}},
         true},
        {"play off",
         [](HostContext& h) { pop_dialog(h, G::PlayGui); },
         {{G::PlayerListGui, 0}, {G::MessageHud, 0}, {G::EndGameGui, 2}},
         true},
        {"end of game off",
         [](HostContext& h) { pop_dialog(h, G::EndGameGui); },
         {{G::PlayerListGui, 0}, {G::MessageHud, 0}},
         false},
        {"nothing up",
         [](HostContext& h) { set_dialog_content(h, G::MessageHud); },
         {{G::MessageHud, 0}},
         false},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        s.op(host);
        EXPECT_EQ(host.legacy_dialogs, s.stack);
        expect_cursor(s.shown);
    }
    EXPECT_FALSE(move_map_active());
}

TEST_F(LegacyDialogs, TheCaptureRequestIsLeftAloneUntilTheBootIsDone) {
    host.booted = false;
    host.play_input_active = true;
    set_dialog_content(host, G::loadPlayerGui);
    EXPECT_TRUE(host.dialog_open);
    EXPECT_TRUE(host.play_input_active);
    set_dialog_content(host, G::PlayGui);
    EXPECT_FALSE(host.dialog_open);
    host.play_input_active = false;
    push_dialog(host, G::EndGameGui, 1);
    pop_dialog(host, G::EndGameGui);
    EXPECT_FALSE(host.play_input_active);

    host.booted = true;
    push_dialog(host, G::EndGameGui, 1);
    expect_cursor(true);
    pop_dialog(host, G::EndGameGui);
    expect_cursor(false);
}

TEST_F(LegacyDialogs, NothingChangesBeforeTheVideoIsSetUp) {
    HostContext fresh;
    gameplay::create_action_map(fresh.action_maps, "MoveMap");
    fresh.booted = true;
    set_dialog_content(fresh, G::PlayGui);
    push_dialog(fresh, G::EndGameGui, 0);
    pop_dialog(fresh, G::PlayGui);
    EXPECT_TRUE(fresh.legacy_dialogs.empty());
    EXPECT_FALSE(fresh.dialog_open);
    EXPECT_FALSE(fresh.play_input_active);
    EXPECT_TRUE(gameplay::lookup_map_names(fresh.action_maps, false, true).empty());
}

TEST_F(LegacyDialogs, AGameComesUpFromTheBootsPlayerScreenAndTheLoadingScreenToACapturedMouse) {
    // The boot counts the play and shows the player screen; the join loads
    // the game and enters it.
    host.booted = false;
    bump_play_count(host);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::loadPlayerGui, 0}}));
    EXPECT_TRUE(host.dialog_open);
    EXPECT_FALSE(host.play_input_active);
    host.booted = true;
    prepare_to_load(host);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::loadingGui, 0}}));
    start_target_practice(host);
    EXPECT_EQ(host.legacy_dialogs, (Stack{{G::PlayGui, 0}, {G::PlayerListGui, 0}}));
    expect_cursor(false);
    EXPECT_TRUE(move_map_active());
    EXPECT_TRUE(play_gui_is_content(host));
    // Play already up is not made again.
    push_dialog(host, G::MessageHud, 0);
    start_target_practice(host);
    EXPECT_EQ(host.legacy_dialogs.size(), 3u);
}

}  // namespace
}  // namespace kr::engine
