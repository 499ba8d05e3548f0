#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/console/legacy_gui.h"
#include "engine/host/local_link.h"
#include "gameplay/host_hooks.h"

// The games the player at this machine starts on its own server: the solo
// campaign, target practice and a hosted network game, and the local
// player's join to them. Made once with the host; the parts it holds are the
// ones a start touches. The rules' hooks and the client side are the host's
// per-call seams, so each call takes them.
namespace kr::engine {

struct DataPart;
struct SoloState;
struct UserDataPart;

class LocalGames {
public:
    LocalGames(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
               LegacyGuiPart& legacy, DialogEffects& effects, SoloState& solo);
    // Made once with the host it refers to.
    LocalGames(const LocalGames&) = delete;
    LocalGames& operator=(const LocalGames&) = delete;

    // Joins the player at this machine to the host's own server with its
    // connect arguments (name, team, tank). A link still standing is ended
    // first. A rejection goes to the console and the menus and leaves no
    // match player.
    void connect_local_client(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                              std::span<const std::string> connect_args);

    // Joins the local player with the arguments when there are any; then the
    // state must be back from its loan (stops the engine thread otherwise)
    // and the player-AI toggle is turned off.
    void connect_with_args(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                           const std::optional<std::vector<std::string>>& connect_args);

    // The host screen's network game on the mission; the local player joins
    // with what the rules give (name, team, tank). Nothing while the state
    // is lent.
    void start_hosted_game(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                           std::string_view mission, bool scrum, bool teams);

    // The menu's Start solo: the next campaign level on the local server,
    // the local player joined. Stops the engine thread when the state is
    // lent.
    void start_solo(gameplay::HostHooks& hooks, ClientSideEvents& client_side);
    // The menu's Tutorial: target practice, the local player joined.
    void start_tutorial(gameplay::HostHooks& hooks, ClientSideEvents& client_side);
    // The menu's Host: a network game on the mission in the mode the custom
    // game's set-up chose (scrum, teams), the local player joined, the join
    // screen to come back to; the player-AI toggle of an earlier game does
    // not carry into it. Stops the engine thread when the state is lent.
    void host_game(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                   std::string_view mission);

    // The solo screen's "Next level": the pending level cleared, the lives
    // shown, the tank selection as the screen to return to, and the rules
    // load the next campaign level (nothing while the state is lent).
    void load_next_mission_now(gameplay::HostHooks& hooks);

    // The end of a solo game, with the legacy front end only, once per game:
    // the cursor (a new one on level 1 when there is none; nothing without
    // levels) takes the local player's figures, the result goes into the
    // player records of `user`, the high-score table and the progress
    // (host_record_solo_game_end), the game-over figures are kept, and the
    // game-over screen becomes the content. `data` gives the campaign's
    // levels.
    void finish_solo_game(UserDataPart& user, const DataPart& data);

private:
    // What a rule's start gives: the local player's connect arguments.
    using LevelStart = std::optional<std::vector<std::string>> (*)(RulesPart&,
                                                                   gameplay::HostHooks&);
    // A one-player start: the menu it returns to, then the loading screen,
    // then the level the rules start, which must come after the loading
    // screen is up.
    void start_one_player(gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                          LegacyGui return_screen, LevelStart start_level);

    LocalLink& link_;
    RulesPart& rules_;
    ClientPart& client_;
    ConsoleLog& log_;
    LegacyGuiPart& legacy_;
    DialogEffects& effects_;
    SoloState& solo_;
};

}  // namespace kr::engine
