/*
 * Starts games on the host's own server, joins the local player to them, moves the solo campaign
 * on and closes it at its end. A menu start changes the server state's flags, sets the return
 * screen, puts up the loading screen, lets the rules start the game on a loan of the state and
 * then joins with the arguments they gave. The join borrows the state again, so it must come after
 * the first loan has ended. The class owns none of the parts it works on, and they must outlive
 * it.
 */
#include "engine/host/local_games.h"

#include <string>
#include <utility>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_solo.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "gameplay/match_flow.h"
#include "gameplay/server_start.h"
#include "shell/vars.h"

namespace kr::engine {

LocalGames::LocalGames(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
                       LegacyGuiPart& legacy, DialogEffects& effects, SoloState& solo)
    : link_(link),
      rules_(rules),
      client_(client),
      log_(log),
      legacy_(legacy),
      effects_(effects),
      solo_(solo) {}

void LocalGames::connect_local_client(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                                      std::span<const std::string> connect_args) {
    const ClientId client_id = new_local_id(link_);
    // Named before the old link is taken down, so the old session ends with the player's session
    // already pointing at the new id.
    link_.player_session = client_id;
    if (link_.server_end && is_local_session(link_, *link_.server_end)) {
        end_client_session(link_, rules_, hooks, client_side, *link_.server_end);
    }
    // The link has one id for each end. Both are stored before the rules are asked, since
    // rules_client_enters tells the local player from a remote one by the link's server end.
    const ClientId server = new_local_id(link_);
    link_.client_end = client_id;
    link_.server_end = server;

    const std::string reason = rules_connect_check(rules_, hooks, "local");
    if (!reason.empty()) {
        console_log(log_, LogLevel::normal, "Local connection rejected: " + reason);
        client_side.connection_event({ConnectionEvent::Rejected{reason}});
        // The link forgets its server end first, so the session is ended through the local copy of
        // the id.
        link_.server_end.reset();
        end_client_session(link_, rules_, hooks, client_side, server);
        return;
    }
    client_.client_play.lagging = false;
    rules_client_enters(rules_, link_, hooks, server, connect_args);
    console_log(log_, LogLevel::normal, "Local connection established");
}

void LocalGames::connect_with_args(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                                   const std::optional<std::vector<std::string>>& connect_args) {
    if (connect_args) {
        connect_local_client(hooks, client_side, *connect_args);
    }
    // Reached without arguments too, so the toggle is also off after a start that joined nobody.
    change_server_state(rules_).local_ai_driving = false;
}

void LocalGames::start_hosted_game(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                                   std::string_view mission, bool scrum, bool teams) {
    // Stays empty when the state is already lent, because the callback is then not run and nobody
    // joins.
    std::optional<std::vector<std::string>> args;
    lend_server_state(rules_, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        // The rules give team, name and tank; the join takes name, team, tank.
        const auto given = gameplay::host_custom_game(state, h, mission, scrum, teams);
        // For example, team "red", name "Ann" and tank "tiger" arrive as {red, Ann, tiger} and
        // leave as {Ann, red, tiger}.
        args = std::vector<std::string>{given[1], given[0], given[2]};
    });
    // Joining inside the callback would find the state's slot empty, and the rules would skip the
    // player's entry.
    if (args) {
        connect_local_client(hooks, client_side, *args);
    }
}

void LocalGames::start_one_player(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                                  LegacyGui return_screen, LevelStart start_level) {
    // Comes first so that a lent state stops the thread before the menus have changed.
    change_server_state(rules_).solo_campaign = false;
    legacy_.return_screen = static_cast<std::uint8_t>(return_screen);
    prepare_to_load(legacy_, effects_);
    // The level start is an argument of the call, so it has run and given the state back before
    // the join begins.
    connect_with_args(hooks, client_side, start_level(rules_, hooks));
}

void LocalGames::start_solo(gameplay::HostHooks& hooks, ClientSideEvents& client_side) {
    start_one_player(hooks, client_side, LegacyGui::tankSelectionGui, rules_start_solo_level);
}

void LocalGames::start_tutorial(gameplay::HostHooks& hooks, ClientSideEvents& client_side) {
    start_one_player(hooks, client_side, LegacyGui::loadPlayerGui, rules_start_target_practice);
}

void LocalGames::host_game(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                           std::string_view mission) {
    gameplay::ServerState& state = change_server_state(rules_);
    state.solo_campaign = false;
    state.target_practice = false;
    // Both modes are copied while the state is in its slot, then handed to the rules as plain
    // values.
    const bool scrum = state.scrum;
    const bool teams = state.teams;
    legacy_.return_screen = static_cast<std::uint8_t>(LegacyGui::joinGameGui);
    prepare_to_load(legacy_, effects_);
    start_hosted_game(hooks, client_side, mission, scrum, teams);
    // As after every start: the player-AI toggle of an earlier game does not
    // carry into this one.
    change_server_state(rules_).local_ai_driving = false;
}

// Unlike the starts above, this makes no new link and no join: the local player's connection is
// left as it stands.
void LocalGames::load_next_mission_now(gameplay::HostHooks& hooks) {
    clear_pending_level(solo_, link_, rules_);
    show_local_lives(client_, link_, rules_);
    legacy_.return_screen = static_cast<std::uint8_t>(LegacyGui::tankSelectionGui);
    // The loading screen goes up before the rules begin to load, the same order as in the other
    // starts.
    prepare_to_load(legacy_, effects_);
    (void)lend_server_state(rules_, hooks,
                            [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                gameplay::load_next_mission(state, h);
                            });
}

void LocalGames::finish_solo_game(UserDataPart& user, const DataPart& data) {
    // Every spawn request of a player out of lives announces the game's end
    // again: the result is recorded for the first one only.
    if (!legacy_.front_end || solo_.game_over_shown) {
        return;
    }
    const std::string name = shell::get_setting_string(user.vars, "player.name");
    if (!solo_.run) {
        // Without a cursor the result is booked on level 1. Both early returns below leave
        // game_over_shown unset, so a later call tries again.
        const std::vector<shell::CampaignLevel>* levels = solo_levels(solo_, data, log_);
        if (levels == nullptr) {
            return;
        }
        solo_.run = shell::campaign_level_at(*levels, 1);
        if (!solo_.run) {
            return;
        }
    }
    // The figures must be in the cursor before the result is recorded, because the recording works
    // from solo_.
    take_solo_tally(*solo_.run, solo_tally(link_, rules_));
    const auto [found, rank] = host_record_solo_game_end(solo_, user, log_, name);
    solo_.hiscore_found = found;
    solo_.hiscore_rank = rank;
    // Closes the check at the top against further calls; nothing in this class sets it back.
    solo_.game_over_shown = true;
    solo_.game_over_request = true;
    set_dialog_content(legacy_, effects_, LegacyGui::soloGameOverGui);
}

}  // namespace kr::engine
