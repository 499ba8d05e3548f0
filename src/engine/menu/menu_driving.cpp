/*
 * Runs one menu frame and turns the action it returns into engine work. run_menu first follows the
 * legacy GUI's screen requests, then draws the shown menu through a host object that lives only
 * for that frame, and hands the resulting action to apply_menu_action, which picks a handler by
 * the action's type. Handlers that start a local game restore or set the round length, write the
 * settings and rules the match needs, start the server and put the loading screen up last.
 * Resuming, voting and leaving drop the overlay and set the time scale back to 1. The handlers
 * share MenuStates, the menu's own state, and the HostContext inside MenuEngine.
 */
#include "engine/menu/menu_driving.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/client/browser.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host_solo.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/menu/legacy_gui_flow.h"
#include "gameplay/bots.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"
#include "platform/ascii.h"
#include "render/loadstats/load_stats.h"
#include "ron/reader.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"
#include "shell/mission_lists.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"
#include "shell/setting_text.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

using menu::Screen;
using menu::TeamChoice;

// The pointer is null without a renderer; testing it here spares each start handler the check.
void begin_load_stats(MenuEngine& engine, std::string_view message) {
    if (engine.load_stats) {
        render::load_stats_begin(message, *engine.load_stats);
    }
}

// setup_custom_game overwrites the round length with the chosen minutes. The starts that bring no
// minutes of their own (tutorial, solo, Quick Play) call this first, so that a custom game's
// length does not carry over into them.
void restore_round_length(const MenuStates& menus, HostContext& host) {
    change_server_state(host.rules).round_length_s = menus.saved_round_length;
}

// What the menu does every time the player goes back to a running game.
void request_normal_speed(HostContext& host) {
    host.time_scale = shell::SettingValue(shell::IntForm{1});
}

// Resets the whole stack instead of pushing a screen. leave_from_menu relies on finding Loading on
// top to know that it has to go back to the main menu.
void show_loading(MenuStates& menus) {
    menu::reset_screen_stack(menus.shell, Screen::Loading);
}

// A game this machine serves names its mission from the first frame of the
// loading screen: the local server loaded it already, and the name its
// client is sent later is the same.
void show_local_loading(MenuStates& menus, HostContext& host) {
    // The title is read at this moment, so callers come here only after the call that starts or
    // loads the mission; any earlier, the server state would not yet name it.
    host.loading.title_text = read_server_state(host.rules).mission_title;
    show_loading(menus);
}

// The team's name as the rules spell it; "Auto" lets the server choose.
std::string team_name(TeamChoice team) {
    if (team == TeamChoice::Auto) {
        return "Auto";
    }
    // Any value other than Auto and Green ends up as the blue team.
    return gameplay::team_name_text(team == TeamChoice::Green ? gameplay::kGreenTeam
                                                              : gameplay::kBlueTeam);
}

// The bot's tank as the rules name it: skill, weight, "Tank"; a weight index
// past heavy is a medium tank.
std::string bot_tank_name(const menu::BotSetup& bot) {
    // The array is indexed by the skill's numeric value, so its order must follow the enum. A
    // skill of 1 with tank 2 gives "SilverHeavyTank"; a skill outside 0 to 2 falls back to
    // "Bronze".
    static constexpr const char* kSkills[] = {"Bronze", "Silver", "Gold"};
    const auto skill = static_cast<std::size_t>(bot.skill);
    const char* weight = bot.tank == 0 ? "Light" : bot.tank == 2 ? "Heavy" : "Medium";
    return std::string(kSkills[skill < 3 ? skill : 0]) + weight + "Tank";
}

// The local player's client is connected to this machine's own server.
bool local_client_connected(const HostContext& host) {
    // A client end that is set but not among the local sessions does not count as connected here.
    // The optional is tested first because it is dereferenced for the lookup.
    return host.link.client_end && host.link.local_sessions.contains(*host.link.client_end);
}

// Continues a running campaign with its next mission, or starts a new run at level 1. Only the
// second path selects a level and goes through start_solo.
void start_solo_from_menu(MenuStates& menus, MenuEngine& engine) {
    HostContext& host = engine.host;
    begin_load_stats(engine, "solo level");
    restore_round_length(menus, host);
    // A stored run alone is not enough to continue: the client must also be on this machine's
    // server, and that server must be playing a solo campaign, because load_next_mission_now moves
    // on the game that is running there.
    const bool campaign_running = host.solo.run && local_client_connected(host) &&
                                  gameplay::flag_set(read_server_state(host.rules).solo_campaign);
    if (campaign_running) {
        host.local_games.load_next_mission_now(engine.hooks);
        show_local_loading(menus, host);
        return;
    }
    // The level is selected before start_solo, which is given no level of its own. When selection
    // fails, the handler returns before anything is started and before the loading screen replaces
    // the menu.
    if (!select_solo_level(host.solo, host.data, host.console.log, 1)) {
        console_log(host.console.log, LogLevel::warning, "menu: no solo levels");
        return;
    }
    show_local_lives(host.client, host.link, host.rules);
    HostClientSide client_side(host, engine.hooks);
    host.local_games.start_solo(engine.hooks, client_side);
    show_local_loading(menus, host);
}

// Always selects level n afresh, even while a campaign is running, where start_solo_from_menu
// would continue it. Levels count from 1, the number a new run passes.
void start_solo_at(MenuStates& menus, MenuEngine& engine, std::uint32_t n) {
    HostContext& host = engine.host;
    restore_round_length(menus, host);
    if (!select_solo_level(host.solo, host.data, host.console.log, n)) {
        console_log(host.console.log, LogLevel::warning,
                    "menu: no solo level " + std::to_string(n));
        return;
    }
    show_local_lives(host.client, host.link, host.rules);
    HostClientSide client_side(host, engine.hooks);
    host.local_games.start_solo(engine.hooks, client_side);
    // Applied after start_solo, so that the scales act on the rules as the start leaves them.
    // Level 1 skips this and goes through the same steps as a new run from start_solo_from_menu.
    if (n > 1) {
        apply_solo_level_scales(host.solo, host.rules, engine.hooks);
    }
    show_local_loading(menus, host);
}

// Starts a random map with the default bots and without teams. The player's custom game settings
// are not rewritten; only the server state changes.
void quick_play(MenuStates& menus, MenuEngine& engine) {
    HostContext& host = engine.host;
    begin_load_stats(engine, "Quick Play");
    restore_round_length(menus, host);
    shell::CatalogNotices notices;
    const std::vector<shell::MapListing>& maps =
        shell::load_mission_catalog(host.data.catalog, host.data.assets, notices);
    // The catalog load collects its notices instead of logging them. They are written before the
    // pick, so they reach the log even when no map is found.
    for (const auto& [level, text] : notices) {
        console_log(host.console.log, level, text);
    }
    // The picker works on a signed copy of the stored unsigned state. Both casts keep the bits, so
    // 0xFFFFFFFF becomes -1 and comes back unchanged. The copy is stored before the pick is
    // tested, which keeps the state current whether or not a map was found.
    auto state = static_cast<std::int32_t>(host.menu.random_pick_state);
    const std::optional<shell::MapListing> pick = shell::pick_quick_play_map(maps, state);
    host.menu.random_pick_state = static_cast<std::uint32_t>(state);
    if (!pick) {
        console_log(host.console.log, LogLevel::warning, "menu: Quick Play: no map of worlds 1-3");
        return;
    }
    // Roster, Scrum and teams are set before the server starts so that the match begins with them.
    // setup_custom_game writes the same state, and an earlier custom game's choices would
    // otherwise still apply.
    gameplay::ServerState& server = change_server_state(host.rules);
    gameplay::set_default_bot_roster(server);
    // Quick Play is always Battlemode.
    server.scrum = false;
    server.teams = false;
    host_start_server(host, engine.hooks, assets::mission_asset_path(pick->id));
    show_local_loading(menus, host);
}

// The menu hands its choices over unchecked: a map list that was empty, or
// a map gone since the list was made, is answered here on the menu.
void start_custom_from_menu(MenuStates& menus, MenuEngine& engine, const menu::CustomGame& game) {
    HostContext& host = engine.host;
    // This check stands before setup_custom_game, so a refused start leaves the settings and match
    // rules as they were. The reason goes both to the log and to the notice of the menu, which
    // stays on screen.
    if (game.mission.empty() || !assets::asset_exists(host.data.assets, game.mission)) {
        const std::string why =
            game.mission.empty() ? "No map chosen." : "Map not found: " + game.mission;
        console_log(host.console.log, LogLevel::warning, "menu: custom game: " + why);
        menus.shell.notice = why;
        return;
    }
    begin_load_stats(engine, "custom game");
    setup_custom_game(engine, game);
    host_start_server(host, engine.hooks, game.mission);
    show_local_loading(menus, host);
}

// Stores the hosting choices as settings, then starts the server. restore_round_length is not
// called here, since setup_custom_game has just set the length from the chosen minutes.
void host_from_menu(MenuStates& menus, MenuEngine& engine, const menu::HostGame& h) {
    HostContext& host = engine.host;
    setup_custom_game(engine, h.game);
    shell::Vars& vars = host.user.vars;
    shell::set_server_name(vars, ron::trim_white_space(h.name));
    shell::set_server_port(vars, h.port);
    shell::set_max_players(vars, h.max_players);
    shell::set_server_password(vars, h.password);
    shell::set_host_mission(vars, h.game.mission);
    // The menu's rotation holds asset paths while the setting holds mission ids, so the list is
    // converted here. The host mission above is stored as the path itself.
    shell::set_server_map_rotation(vars, shell::mission_ids_of_paths(h.rotation));
    shell::set_server_map_rotation_random(vars, h.rotation_random);
    shell::set_host_mode(vars, h.game.mode);
    shell::set_host_minutes(vars, h.game.minutes);
    shell::set_port_mapping(vars, h.port_mapping);
    shell::set_display_on_master(vars, h.public_server);
    HostClientSide client_side(host, engine.hooks);
    host.local_games.host_game(engine.hooks, client_side, h.game.mission);
    show_local_loading(menus, host);
}

// The address without its prefix is used for the recent servers, the connection and the status
// text alike, so an address typed with or without "IP:" leads to the same text in all three.
void join_from_menu(MenuStates& menus, HostContext& host, const menu::Join& join) {
    const std::string trimmed(strip_address_prefix(join.address));
    shell::add_recent_server(host.user.vars, trimmed);
    // The address serves as the name until a browser row matches. Row addresses lose their prefix
    // too, so that both sides compare in the same form, and the first match wins.
    std::string display = trimmed;
    for (const net::ServerRow& row : server_rows(host.client.browser)) {
        if (strip_address_prefix(row.address_text) == trimmed) {
            display = row.name;
            break;
        }
    }
    host.server_join.join(trimmed, join.password, team_name(join.team));
    // The title is written directly because show_local_loading would take it from this machine's
    // own server state, which says nothing about a remote game.
    host.loading.title_text = "Joining " + display;
    host.loading.status_text = "Connecting to " + trimmed;
    host.loading.progress = 0.0f;
    show_loading(menus);
}

// Back to the running game from the pause or vote menu.
void back_to_play(MenuStates& menus, HostContext& host) {
    // resume_play is handed the time scale as well, so the request for normal speed comes after it
    // and has the last word.
    menus.overlay.reset();
    resume_play(host.legacy, host.console.action_maps, host.rules, host.time_scale);
    request_normal_speed(host);
}

// Ends the game from the menu. The overlay, the solo run and any pending dialog are dropped before
// leave_game, so none of them outlasts the game they belong to. With the run gone, the next solo
// start begins a new campaign.
void leave_from_menu(MenuStates& menus, MenuEngine& engine) {
    HostContext& host = engine.host;
    menus.overlay.reset();
    host.solo.run.reset();
    host.legacy.pending_dialog.reset();
    request_normal_speed(host);
    // A game that set where to return keeps it.
    if (host.legacy.return_screen == kNoScreen) {
        // kNoScreen means that no return screen was chosen. The default is filled in before
        // leave_game, so a return screen is set by the time the game is left.
        host.legacy.return_screen = static_cast<std::uint8_t>(LegacyGui::tankSelectionGui);
    }
    leave_game(host, engine.hooks);
    if (menus.mode == menu::MenuMode::Shell) {
        // Only screens tied to the game just left are replaced: Loading would otherwise stay up
        // with nothing to load. Any other top screen remains where the player was.
        const Screen top = menu::top_screen(menus.shell);
        if (top == Screen::Solo || top == Screen::Loading) {
            menu::reset_screen_stack(menus.shell, Screen::MainMenu);
        }
    }
}

}  // namespace

// Removes one prefix only, so "ip:IP:x" becomes "IP:x". The result is a view into the argument and
// must not outlive its text; join_from_menu makes its own copy.
std::string_view strip_address_prefix(std::string_view address) {
    if (starts_with_ignore_ascii_case(address, "IP:")) {
        address.remove_prefix(3);
    }
    return address;
}

// The order matters: the bot slots are written as settings first, the roster is then rebuilt from
// them, and the match rules are set on the server state last. The caller starts the server
// afterwards.
void setup_custom_game(MenuEngine& engine, const menu::CustomGame& game) {
    HostContext& host = engine.host;
    shell::Vars& vars = host.user.vars;
    const bool teams = menu::is_team_mode(game.mode);
    // "Auto" is never stored for the player. Both a mode without teams and an automatic choice
    // leave the setting empty.
    shell::set_player_team(vars, teams && game.player_team != TeamChoice::Auto
                                     ? team_name(game.player_team)
                                     : std::string());
    shell::set_setting_string(vars, "player.tank", std::to_string(game.player_tank));
    // The count matches the slots written below, numbered 0 to size - 1. Slots beyond it are not
    // cleared and keep what an earlier game stored.
    shell::set_setting_string(vars, "server.max_bots", std::to_string(game.bots.size()));
    for (std::size_t i = 0; i < game.bots.size(); ++i) {
        const menu::BotSetup& bot = game.bots[i];
        // The keys come in the order tank, name, team.
        const auto keys = shell::bot_slot_keys(static_cast<std::int32_t>(i));
        shell::set_setting_string(vars, keys[0], bot_tank_name(bot));
        shell::set_setting_string(vars, keys[1], bot.name);
        // Auto bots fill the teams in turn, green first.
        const TeamChoice team = bot.team != TeamChoice::Auto ? bot.team
                                : i % 2 == 0                 ? TeamChoice::Green
                                                             : TeamChoice::Blue;
        // The turn follows the slot number, not the number of automatic bots so far: Green, Auto,
        // Auto becomes Green, Blue, Green. A team is written even when the mode has none.
        shell::set_setting_string(vars, keys[2], team_name(team));
    }
    // Must follow the loop above, because the roster is rebuilt from the slot settings; run
    // earlier, it would still pick up the previous bots.
    lend_server_state_or_stop(host.rules, engine.hooks,
                              [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                  gameplay::reload_bot_roster(state, h);
                              });
    // The state is fetched only now, after the reload that borrowed it has finished.
    gameplay::ServerState& state = change_server_state(host.rules);
    state.scrum = menu::is_scrum_mode(game.mode);
    state.teams = teams;
    // Minutes become seconds, with zero counted as one minute: 10 gives 600 and 0 gives 60.
    state.round_length_s = static_cast<float>(std::max<std::uint32_t>(game.minutes, 1)) * 60.0f;
    shell::set_setting_string(vars, "server.replace_bots", game.replace_bots ? "1" : "0");
}

// Each action type has its own branch, resolved at compile time. A new game replaces the screen
// with Loading, while Quit, ReimportGameData and Restart only raise a request that is acted on
// later.
void apply_menu_action(MenuStates& menus, const menu::MenuAction& action, MenuEngine& engine) {
    HostContext& host = engine.host;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, menu::StartTutorial>) {
                restore_round_length(menus, host);
                HostClientSide client_side(host, engine.hooks);
                host.local_games.start_tutorial(engine.hooks, client_side);
                show_loading(menus);
            } else if constexpr (std::is_same_v<A, menu::StartSolo>) {
                start_solo_from_menu(menus, engine);
            } else if constexpr (std::is_same_v<A, menu::StartSoloAt>) {
                start_solo_at(menus, engine, a.level);
            } else if constexpr (std::is_same_v<A, menu::QuickPlay>) {
                quick_play(menus, engine);
            } else if constexpr (std::is_same_v<A, menu::StartCustom>) {
                start_custom_from_menu(menus, engine, a.game);
            } else if constexpr (std::is_same_v<A, menu::Host>) {
                host_from_menu(menus, engine, a.game);
            } else if constexpr (std::is_same_v<A, menu::Join>) {
                join_from_menu(menus, host, a);
            } else if constexpr (std::is_same_v<A, menu::Resume>) {
                back_to_play(menus, host);
            } else if constexpr (std::is_same_v<A, menu::CallVote>) {
                // The overlay is closed and play resumed before the vote is sent, so the player is
                // back in the game when it goes out.
                back_to_play(menus, host);
                send_client_command(host.link, host.session, gameplay::CallVote{a.map});
            } else if constexpr (std::is_same_v<A, menu::VoteMenu>) {
                back_to_play(menus, host);
                // The map list's arrival opens the vote menu.
                host.client.received.map_list_requested = true;
                // Sent after the flag is raised, so that the flag is already set when the list
                // arrives.
                send_client_command(host.link, host.session, gameplay::MapListRequest{});
            } else if constexpr (std::is_same_v<A, menu::LeaveGame>) {
                leave_from_menu(menus, engine);
            } else if constexpr (std::is_same_v<A, menu::Quit>) {
                request_quit(host.time_scale, host.quit_requested);
            } else if constexpr (std::is_same_v<A, menu::ReimportGameData>) {
                engine.reimport_requested = true;
            } else if constexpr (std::is_same_v<A, menu::Restart>) {
                engine.restart_requested = true;
            } else {
                // The condition depends on A, so it is evaluated only if this branch is
                // instantiated. Adding a type to the action variant without a branch above
                // therefore stops the build.
                static_assert(sizeof(A) == 0, "a menu action is not carried out");
            }
        },
        action);
}

// Returns nothing both when no menu is on screen and when the frame produced no action.
std::optional<menu::MenuAction> run_menu(MenuStates& menus, const MenuFrameContext& frame,
                                         MenuEngine& engine) {
    HostContext& host = engine.host;
    // Runs before anything else is read, because following the legacy GUI can change the menu's
    // mode and whether a menu is shown at all.
    show_legacy_gui(menus, host, engine.hooks);
    const bool in_game = menus.mode == menu::MenuMode::InGame;
    if (in_game) {
        // A game run in between opens the prompt again, though no menu may
        // have shown while it ran.
        menus.new_player_prompt_opened = false;
    }
    if (!menu_on_screen(menus, host.legacy)) {
        return std::nullopt;
    }
    // An empty stack shows the player list too.
    const bool player_list = !in_game && menu::top_screen(menus.shell) == Screen::PlayerSelect;
    if (player_list) {
        // An empty name opens the prompt. The flag limits this to once per showing of the empty
        // list; without it, a prompt the player closes would be back on the next frame.
        if (shell::player_count(host.user.files.roster) == 0 && !menus.new_player_prompt_opened) {
            menus.new_player_prompt_opened = true;
            menus.shell.new_player_name = std::string();
        }
    } else {
        // Opens again the next time the empty list shows.
        menus.new_player_prompt_opened = false;
    }

    menu::MenuState* state = &shown_menu_state(menus, host.legacy);
    std::optional<menu::MenuAction> action;
    {
        // A copy, since the frame's links are read-only here and a missing dialog answer has to be
        // filled in. The lambda refers to this call's locals, which is enough because the menu
        // host is gone before the call returns.
        MenuHostLinks links = frame.host_links;
        if (!links.answer_dialog) {
            links.answer_dialog = [&](std::uint8_t answer) {
                apply_menu_screen(host, engine.hooks, answer != 0);
            };
        }
        // The inner scope ends the menu host before the action is carried out, so it never sees
        // the host change under it. What has to last between frames is kept in menus.host_cache.
        EngineMenuHost menu_host(host, menus.host_cache, std::move(links));
        action = menu::menu_frame(*state, frame.ui, menu_host, frame.input, frame.window,
                                  frame.hooks, frame.screens);
    }
    if (action) {
        apply_menu_action(menus, *action, engine);
    }
    return action;
}

}  // namespace kr::engine
