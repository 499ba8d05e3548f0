/*
 * Connects the menu's online pages to the server browser, the client session and the hosting
 * settings. Most methods take a Guard and hand the call to one function of the engine or shell;
 * where the engine function has the member's own name, engine:: is needed to reach it past the
 * member. saved_host_game does more: it rebuilds a whole game setup from the settings, bounding
 * the bot count and tank and filling gaps on the way.
 */
#include "engine/menu/engine_menu_host.h"

#include <algorithm>
#include <utility>

#include "engine/client/browser.h"
#include "engine/host/host_user_files.h"
#include "engine/menu/menu_rows.h"
#include "engine/menu/menu_settings.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"

namespace kr::engine {

using namespace menu_settings;

// --- Servers

std::vector<menu::ServerRow> EngineMenuHost::server_rows() {
    Guard g(*this);
    std::vector<menu::ServerRow> rows;
    for (const net::ServerRow& row : engine::server_rows(g.host.client.browser)) {
        rows.push_back(menu_server_row(row));
    }
    return rows;
}

std::optional<std::uint64_t> EngineMenuHost::server_rows_version() {
    Guard g(*this);
    return engine::server_rows_version(g.host.client.browser);
}

void EngineMenuHost::refresh_servers() {
    Guard g(*this);
    engine::refresh_servers(g.host.client, g.host.session.block, g.host.console.log,
                            g.host.user.vars);
}

void EngineMenuHost::set_browser_source(std::uint8_t source) {
    Guard g(*this);
    // Zero selects the local network; every other value, not just 1, selects the Internet.
    engine::set_browser_source(g.host.client.browser,
                               source == 0 ? BrowserSource::Lan : BrowserSource::Internet);
}

std::string EngineMenuHost::master_servers() {
    Guard g(*this);
    return shell::get_master_server(g.host.user.vars);
}

void EngineMenuHost::set_master_servers(const std::string& list) {
    Guard g(*this);
    shell::set_master_server(g.host.user.vars, list);
}

bool EngineMenuHost::browser_searching() {
    Guard g(*this);
    return engine::browser_searching(g.host.client.browser);
}

bool EngineMenuHost::find_server(const std::string& address) {
    Guard g(*this);
    return engine::find_server(g.host.client, g.host.session.block, g.host.console.log, address);
}

std::optional<menu::HostGame> EngineMenuHost::saved_host_game() {
    Guard g(*this);
    const shell::Vars& v = g.host.user.vars;
    // The stored mission decides whether there is a setup to offer; without it the other hosting
    // settings are not looked at.
    if (!shell::has_host_mission(v)) {
        return std::nullopt;
    }
    const std::int32_t wanted = lenient_int(v, "server.max_bots");
    // The sign is tested before the cast, since -1 turned into a size_t would be a huge number and
    // come out as kBotLimit. Zero and below give no bots, and larger requests stop at the limit.
    const std::size_t bots =
        wanted < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(wanted), kBotLimit);
    menu::HostGame game;
    const std::string mission = shell::get_host_mission(v);
    game.game.mission = mission;
    game.game.bots = bots_from_settings(v, bots);
    const std::int32_t tank = lenient_int(v, "player.tank");
    // Kept within 0 to 3: -2 becomes 0, 2 stays 2 and 9 becomes 3.
    game.game.player_tank = tank < 1 ? 0 : (tank > 3 ? 3 : static_cast<std::uint64_t>(tank));
    game.game.mode = shell::get_host_mode(v);
    game.game.minutes = shell::get_host_minutes(v);
    game.game.replace_bots = replace_bots_setting(v);
    // The team is not restored from the settings; each restored setup starts on automatic choice.
    game.game.player_team = menu::TeamChoice::Auto;
    const std::string name = setting(v, "server.name");
    // A server name that is empty or only blanks is replaced by one made from the player's name:
    // "Ace" gives "Ace's game".
    game.name = is_blank(name) ? setting(v, "player.name") + "'s game" : name;
    game.password = shell::get_server_password(v);
    game.max_players = shell::get_max_players(v);
    game.port = shell::get_server_port(v);
    game.port_mapping = shell::get_port_mapping(v);
    game.public_server = shell::get_display_on_master(v);
    game.rotation_random = shell::get_server_map_rotation_random(v);
    const std::vector<std::string> ids = shell::get_server_map_rotation(v);
    game.rotation = mission_paths_of_ids(ids);
    // The rotation has to start with the stored mission. With mission B, a stored rotation of B, C
    // is kept, while A, B is dropped as a whole and replaced by B alone; an empty rotation also
    // becomes B alone.
    if (game.rotation.empty() || game.rotation.front() != mission) {
        game.rotation = {mission};
    }
    return game;
}

std::vector<std::string> EngineMenuHost::recent_servers() {
    Guard g(*this);
    return shell::get_recent_servers(g.host.user.vars);
}

std::optional<std::string> EngineMenuHost::take_online_notice() {
    Guard g(*this);
    // The last server that refused the join for want of a password, so the
    // menu can ask for one; taken once.
    return std::exchange(g.host.session.block.password_request, std::nullopt);
}

}  // namespace kr::engine
