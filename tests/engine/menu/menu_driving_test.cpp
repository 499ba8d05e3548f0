// The engine's menu driving on a real host over the development asset set:
// each action carried out (which game starts, which settings are written,
// what the menu shows next, which console lines say why nothing started),
// and the menu frame (whether a menu is drawn at all, which of the engine's
// menus, the new-player prompt over an empty roster, the frame's action
// carried out after it).

#include "engine/menu/menu_driving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/layout.h"
#include "engine/client/client_connect.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/host_solo.h"
#include "engine/host/lending.h"
#include "engine/menu/engine_menu_host.h"
#include "engine/menu/legacy_gui_flow.h"
#include "engine/menu/menu_states.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"
#include "menu/menu_frame.h"
#include "menu/menu_frame_rig.h"
#include "menu/menu_state.h"
#include "net/client.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"
#include "support/client_machine.h"
#include "support/dev_asset_host.h"
#include "support/host_clients.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using menu::MenuAction;
using menu::Screen;
using menu::TeamChoice;

class MenuActions : public test::DevAssetHost {
protected:
    MenuActions() {
        shell::set_setting_string(host.user.vars, "player.name", "Pilot");
        // Joins look up nothing off this machine.
        host.client.name_lookup = [](const std::string&, std::uint16_t) {
            return std::vector<net::SocketAddress>{};
        };
        menus = create_menu_states(read_server_state(host.rules).round_length_s);
        menu::reset_screen_stack(menus.shell, Screen::MainMenu);
    }

    void act(const MenuAction& action) { apply_menu_action(menus, action, engine); }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host_tick(host, hooks, parts);
        }
    }

    std::string setting(std::string_view key) const {
        return shell::get_setting_string(host.user.vars, key);
    }

    std::size_t lines_with(std::string_view text) const {
        std::size_t n = 0;
        for (const ConsoleLine& line : host.console.log.lines) {
            n += line.text == text ? 1 : 0;
        }
        return n;
    }

    Screen shell_top() const { return menu::top_screen(menus.shell); }

    HostParts parts{host, hooks};
    MenuStates menus;
    bool reimport = false;
    bool restart = false;
    MenuEngine engine{host, hooks, reimport, restart};
};

menu::CustomGame valley_game(std::uint32_t mode) {
    menu::CustomGame game;
    game.mission = "missions/kr1_5.ron";
    game.mode = mode;
    game.minutes = 5;
    return game;
}

// Every start leaves the shell on Loading with the round length the menu
// states were made with, and sets the screen its game returns to.
TEST_F(MenuActions, TheStartsShowLoadingWithTheSavedRoundLength) {
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    menus.saved_round_length = 420.0f;
    menu::HostGame hosted;
    hosted.game = valley_game(0);
    hosted.game.minutes = 7;
    struct Case {
        MenuAction action;
        float round_length;
        LegacyGui returns_to;
    };
    const Case cases[] = {
        {menu::StartTutorial{}, 420.0f, LegacyGui::loadPlayerGui},
        {menu::StartSolo{}, 420.0f, LegacyGui::tankSelectionGui},
        {menu::StartSoloAt{2}, 420.0f, LegacyGui::tankSelectionGui},
        {menu::QuickPlay{}, 420.0f, LegacyGui::tankSelectionGui},
        {menu::StartCustom{valley_game(0)}, 300.0f, LegacyGui::tankSelectionGui},
        {menu::Host{hosted}, 420.0f, LegacyGui::joinGameGui},
        {menu::Join{"127.0.0.1:1", "", TeamChoice::Auto}, 1.0f, LegacyGui::joinGameGui},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.index());
        menu::reset_screen_stack(menus.shell, Screen::MainMenu);
        change_server_state(host.rules).round_length_s = 1.0f;
        act(c.action);
        EXPECT_EQ(shell_top(), Screen::Loading);
        EXPECT_EQ(read_server_state(host.rules).round_length_s, c.round_length);
        EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(c.returns_to));
        act(menu::LeaveGame{});
        tick(3);
    }
}

TEST_F(MenuActions, SoloLevelsThatAreNotThereSayWhyAndStayPut) {
    // An asset folder without a campaign. (The shipped campaign loops, so
    // every level number is reachable in it.)
    host.data.assets.asset_root = *root_ / "user";
    act(menu::StartSolo{});
    EXPECT_EQ(lines_with("menu: no solo levels"), 1u);
    act(menu::StartSoloAt{3});
    EXPECT_EQ(lines_with("menu: no solo level 3"), 1u);
    EXPECT_EQ(shell_top(), Screen::MainMenu);
    EXPECT_FALSE(host.solo.run);
    EXPECT_FALSE(host.session.block.server);
    EXPECT_EQ(host.legacy.return_screen, kNoScreen);
}

// The chosen level starts with the campaign under way and its own scales
// pushed to the rules.
TEST_F(MenuActions, StartSoloAtStartsTheChosenLevelWithItsScales) {
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    for (const std::uint32_t n : {1u, 2u}) {
        SCOPED_TRACE(n);
        act(menu::StartSoloAt{n});
        ASSERT_TRUE(host.solo.run);
        EXPECT_EQ(host.solo.run->level_number, n);
        EXPECT_EQ(shell_top(), Screen::Loading);
        EXPECT_TRUE(gameplay::flag_set(read_server_state(host.rules).solo_campaign));
        const std::vector<gameplay::ScaleRow> pushed = host.rules.match.scale_table;
        host.rules.match.scale_table.clear();
        apply_solo_level_scales(host.solo, host.rules, hooks);
        EXPECT_EQ(pushed, host.rules.match.scale_table);
        act(menu::LeaveGame{});
        tick(3);
    }
}

// With a campaign under way on this machine's server, Start solo goes on
// with the next level instead of starting over.
TEST_F(MenuActions, StartSoloGoesOnWithTheRunningCampaign) {
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    act(menu::StartSolo{});
    ASSERT_TRUE(host.solo.run);
    EXPECT_EQ(host.solo.run->level_number, 1u);
    for (int i = 0; i < 200 && !local_match_player(host.link, host.rules); ++i) {
        tick();
    }
    ASSERT_TRUE(local_match_player(host.link, host.rules));
    menu::reset_screen_stack(menus.shell, Screen::Solo);
    act(menu::StartSolo{});
    tick(5);
    EXPECT_EQ(shell_top(), Screen::Loading);
    ASSERT_TRUE(host.solo.run);
    EXPECT_EQ(host.solo.run->level_number, 2u);
}

TEST_F(MenuActions, QuickPlayHostsSixBotsOnAMapOfWorldsOneToThree) {
    host.menu.random_pick_state = 1;
    shell::CatalogNotices notices;
    const std::vector<shell::MapListing> maps =
        shell::load_mission_catalog(host.data.catalog, host.data.assets, notices);
    std::int32_t expected_state = 1;
    const auto expected = shell::pick_quick_play_map(maps, expected_state);
    ASSERT_TRUE(expected);

    act(menu::QuickPlay{});
    EXPECT_EQ(host.menu.random_pick_state, 16807u);
    EXPECT_EQ(shell_top(), Screen::Loading);
    const gameplay::ServerState& state = read_server_state(host.rules);
    EXPECT_EQ(state.mission_name, assets::mission_asset_path(expected->id));
    EXPECT_EQ(state.bot_roster.size(), 6u);
    EXPECT_FALSE(state.scrum);
    EXPECT_FALSE(state.teams);
    EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::tankSelectionGui));
}

TEST_F(MenuActions, QuickPlayWithoutAMapOfWorldsOneToThreeStartsNothing) {
    host.menu.random_pick_state = 77;
    host.data.catalog.rows = std::vector<shell::MapListing>{{"special", 0, "Special", "Lush"},
                                                            {"moon", 4, "Moon", "Lush"}};
    act(menu::QuickPlay{});
    EXPECT_EQ(lines_with("menu: Quick Play: no map of worlds 1-3"), 1u);
    EXPECT_EQ(host.menu.random_pick_state, 77u);
    EXPECT_EQ(shell_top(), Screen::MainMenu);
    EXPECT_FALSE(host.session.block.server);
}

TEST_F(MenuActions, ACustomGameWritesItsSettingsAndRules) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        TeamChoice player_team;
        std::uint32_t minutes;
        const char* team;
        bool scrum;
        bool teams;
        float round_length;
    };
    const Case cases[] = {
        {"Battlemode drops the player's team", 0, TeamChoice::Green, 3, "", false, false, 180.0f},
        {"Team Battlemode keeps it", 1, TeamChoice::Green, 1, "GreenTeam", false, true, 60.0f},
        {"Scrum with no minutes plays one", 2, TeamChoice::Blue, 0, "", true, false, 60.0f},
        {"Team Scrum", 3, TeamChoice::Blue, 10, "BlueTeam", true, true, 600.0f},
        {"a team game's Auto player has no team", 1, TeamChoice::Auto, 2, "", false, true, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::set_setting_string(host.user.vars, "player.team", "Stale");
        menu::CustomGame game = valley_game(c.mode);
        game.player_team = c.player_team;
        game.minutes = c.minutes;
        game.player_tank = 3;
        game.replace_bots = c.mode % 2 == 1;
        game.bots = {{"Ann", menu::BotSkill::Bronze, 0, TeamChoice::Auto},
                     {"Bob", menu::BotSkill::Silver, 7, TeamChoice::Auto},
                     {"Cy", menu::BotSkill::Gold, 2, TeamChoice::Auto},
                     {"Di", menu::BotSkill::Gold, 1, TeamChoice::Blue},
                     {"Ed", menu::BotSkill::Bronze, 1, TeamChoice::Green}};
        // A slot past the new count is left as it was.
        shell::set_setting_string(host.user.vars, "server.bot.5", "GoldHeavyTank");
        setup_custom_game(engine, game);

        EXPECT_EQ(setting("player.team"), c.team);
        EXPECT_EQ(setting("player.tank"), "3");
        EXPECT_EQ(setting("server.max_bots"), "5");
        EXPECT_EQ(setting("server.replace_bots"), c.mode % 2 == 1 ? "1" : "0");
        const char* const tanks[] = {"BronzeLightTank", "SilverMediumTank", "GoldHeavyTank",
                                     "GoldMediumTank", "BronzeMediumTank"};
        const char* const names[] = {"Ann", "Bob", "Cy", "Di", "Ed"};
        // Auto bots alternate green and blue by their place in the list.
        const char* const teams[] = {"GreenTeam", "BlueTeam", "GreenTeam", "BlueTeam", "GreenTeam"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(setting("server.bot." + std::to_string(i)), tanks[i]);
            EXPECT_EQ(setting("server.bot_name." + std::to_string(i)), names[i]);
            EXPECT_EQ(setting("server.bot_team." + std::to_string(i)), teams[i]);
        }
        EXPECT_EQ(setting("server.bot.5"), "GoldHeavyTank");

        const gameplay::ServerState& state = read_server_state(host.rules);
        EXPECT_EQ(state.scrum, c.scrum);
        EXPECT_EQ(state.teams, c.teams);
        EXPECT_EQ(state.round_length_s, c.round_length);
        ASSERT_EQ(state.bot_roster.size(), 5u);
    }
}

TEST_F(MenuActions, StartCustomHostsTheMissionLocally) {
    menu::CustomGame game = valley_game(1);
    game.bots = {{"Ann", menu::BotSkill::Gold, 2, TeamChoice::Auto}};
    game.minutes = 0;
    act(menu::StartCustom{game});
    EXPECT_EQ(shell_top(), Screen::Loading);
    const gameplay::ServerState& state = read_server_state(host.rules);
    EXPECT_EQ(state.mission_name, "missions/kr1_5.ron");
    EXPECT_EQ(state.round_length_s, 60.0f);
    EXPECT_TRUE(state.teams);
    EXPECT_EQ(state.bot_roster.size(), 1u);
}

// The custom screen hands its record over unchecked; a map list that was
// empty, or a map gone from the assets, is refused with a message on the
// menu and nothing starts.
TEST_F(MenuActions, StartCustomWithoutItsMissionSaysSoOnTheMenuAndStartsNothing) {
    struct Case {
        const char* mission;
        const char* notice;
    };
    const Case cases[] = {
        {"", "No map chosen."},
        {"missions/kr9_9.ron", "Map not found: missions/kr9_9.ron"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        menu::reset_screen_stack(menus.shell, Screen::MainMenu);
        menu::push_screen(menus.shell, Screen::CustomGame);
        menu::CustomGame game = valley_game(0);
        game.mission = c.mission;
        game.bots = {{"Ann", menu::BotSkill::Gold, 2, TeamChoice::Auto}};
        act(menu::StartCustom{game});
        EXPECT_EQ(menus.shell.notice, std::optional<std::string>(c.notice));
        EXPECT_EQ(lines_with(std::string("menu: custom game: ") + c.notice), 1u);
        EXPECT_EQ(shell_top(), Screen::CustomGame);
        EXPECT_FALSE(host.session.block.server);
        EXPECT_EQ(host.legacy.return_screen, kNoScreen);
        // Nothing of the game was written either.
        EXPECT_NE(setting("server.max_bots"), "1");
    }
}

TEST_F(MenuActions, HostWritesTheServerSettingsAndStartsANetworkGame) {
    menu::HostGame h;
    h.game = valley_game(3);
    h.game.minutes = 12;
    h.name = "  Valley Nights \t";
    h.max_players = 12;
    h.password = "pw";
    h.port = 0;
    h.port_mapping = true;
    h.public_server = false;
    h.rotation = {"missions/kr1_5.ron", "missions/kr2_1.ron"};
    h.rotation_random = true;
    act(menu::Host{h});

    EXPECT_EQ(setting("server.name"), "Valley Nights");
    EXPECT_EQ(setting("server.port"), "0");
    EXPECT_EQ(setting("server.max_players"), "12");
    EXPECT_EQ(setting("server.password"), "pw");
    EXPECT_EQ(setting("host.mission"), "missions/kr1_5.ron");
    EXPECT_EQ(setting("server.map_rotation"), "kr1_5\tkr2_1");
    EXPECT_EQ(shell::get_server_map_rotation_random(host.user.vars), true);
    EXPECT_EQ(shell::get_host_mode(host.user.vars), 3u);
    EXPECT_EQ(shell::get_host_minutes(host.user.vars), 12u);
    EXPECT_TRUE(shell::get_port_mapping(host.user.vars));
    EXPECT_EQ(setting("server.display_on_master"), "Never");

    EXPECT_EQ(shell_top(), Screen::Loading);
    EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::joinGameGui));
    const gameplay::ServerState& state = read_server_state(host.rules);
    EXPECT_TRUE(state.scrum);
    EXPECT_TRUE(state.teams);
    EXPECT_FALSE(gameplay::flag_set(state.solo_campaign));
    EXPECT_EQ(state.round_length_s, 720.0f);
    EXPECT_TRUE(server_local_address(host.session.block));

    h.public_server = true;
    act(menu::LeaveGame{});
    act(menu::Host{h});
    EXPECT_EQ(setting("server.display_on_master"), "Always");
}

// The Host tab's game as a player on another machine meets it: the server
// starts on the rotation's first map with the rotation behind it, turns away
// a join without its password (and the joining menu learns which server
// wants one), then lets the same player in with it, who loads that map.
// Nothing leaves the loopback: no master server, no port mapping, and the
// password is in no console line of either machine.
TEST_F(MenuActions, AHostedGameOnTheRotationsFirstMapLetsAPlayerInWithItsPasswordOverLoopback) {
    constexpr const char* kPassword = "open sesame";
    // One clock for each machine, moved a step at a time.
    host.session.block.fixed_clock_ms = 0.0;
    shell::set_master_server(host.user.vars, "");
    menu::HostGame h;
    h.game = valley_game(0);
    h.name = "Valley Nights";
    h.max_players = 8;
    h.password = kPassword;
    h.port = 0;
    h.port_mapping = false;
    h.public_server = false;
    h.rotation = {"missions/kr1_5.ron", "missions/kr1_1.ron"};
    act(menu::Host{h});

    EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::joinGameGui));
    EXPECT_EQ(read_server_state(host.rules).mission_name, "missions/kr1_5.ron");
    EXPECT_EQ(read_server_state(host.rules).rotation,
              (std::vector<std::string>{"missions/kr1_5.ron", "missions/kr1_1.ron"}));
    EXPECT_EQ(read_server_state(host.rules).multiplayer, std::optional<bool>(true));
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);
    const std::string address = "127.0.0.1:" + std::to_string(local->port);

    test::ClientMachine client(host);
    client.host.session.block.fixed_clock_ms = 0.0;
    shell::set_setting_string(client.host.user.vars, "player.name", "Visitor");
    shell::set_master_server(client.host.user.vars, "");
    MenuStates client_menus =
        create_menu_states(read_server_state(client.host.rules).round_length_s);
    menu::reset_screen_stack(client_menus.shell, Screen::Online);
    bool client_reimport = false;
    bool client_restart = false;
    MenuEngine client_engine{client.host, client.hooks, client_reimport, client_restart};
    MenuHostCache client_cache;
    const auto client_menu = [&] { return EngineMenuHost(client.host, client_cache, {}); };

    const auto step = [&] {
        tick();
        host_tick(client.host, client.hooks, client.parts);
        test::advance_host_clock(host);
        test::advance_host_clock(client.host);
    };
    const auto step_until = [&](int steps, const auto& done) {
        for (int i = 0; i < steps && !done(); ++i) {
            step();
        }
        return done();
    };
    // The menu's join, up to the end of the address lookup.
    const auto join = [&](const std::string& to, const std::string& password) {
        apply_menu_action(client_menus, menu::Join{to, password, TeamChoice::Auto}, client_engine);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.host.client.pending_join && std::chrono::steady_clock::now() < deadline) {
            poll_pending_join(client.host.client, client.host.session, client.host.link,
                              client.host.console.log);
            std::this_thread::yield();
        }
        return !client.host.client.pending_join;
    };

    ASSERT_TRUE(join(address, ""));
    ASSERT_TRUE(
        step_until(600, [&] { return client.host.session.block.password_request.has_value(); }));
    EXPECT_NE(std::find(client.sink.events.begin(), client.sink.events.end(),
                        ConnectionEvent{ConnectionEvent::Rejected{"CHR_PASSWORD"}}),
              client.sink.events.end());
    EXPECT_TRUE(host.session.block.clients.empty());
    const std::optional<std::string> notice = client_menu().take_online_notice();
    ASSERT_EQ(notice, "IP:" + address);
    EXPECT_EQ(client_menu().take_online_notice(), std::nullopt);
    EXPECT_EQ(client_menu().recent_servers().front(), address);

    // The password prompt joins the notice's address with the typed password.
    ASSERT_TRUE(join(*notice, kPassword));
    ASSERT_TRUE(step_until(2000, [&] {
        return client.sink.count_messages<gameplay::MissionStart>() > 0;
    })) << "the player never entered the game";
    ASSERT_EQ(host.session.block.clients.size(), 1u);
    ASSERT_TRUE(client.host.session.block.client);
    EXPECT_EQ(client.host.session.block.client->state(), net::ClientState::Connected);
    std::vector<std::string> maps_loaded;
    for (const gameplay::GameMessage& m : client.sink.messages) {
        if (const auto* phase = std::get_if<gameplay::MissionStartPhase1>(&m)) {
            maps_loaded.push_back(phase->mission_name);
        }
    }
    EXPECT_EQ(maps_loaded, std::vector<std::string>{"missions/kr1_5.ron"});
    std::vector<std::string> names;
    for (const auto& [id, player] : read_server_state(host.rules).players) {
        names.push_back(player.name.value_or(""));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pilot", "Visitor"}));
    EXPECT_EQ(client.host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::joinGameGui));

    for (const ConsoleLog* log : {&host.console.log, &client.host.console.log}) {
        for (const ConsoleLine& line : log->lines) {
            EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
        }
    }
}

// One leading "IP:", in any letter case, comes off for the recent servers,
// the loading texts and the connect alike; a second one is part of the
// address.
TEST_F(MenuActions, JoinTakesOneAddressPrefixOff) {
    struct Case {
        const char* address;
        const char* stripped;
        TeamChoice team;
        const char* team_name;
    };
    const Case cases[] = {
        {"IP:127.0.0.1:28001", "127.0.0.1:28001", TeamChoice::Auto, "Auto"},
        {"ip:127.0.0.1:28002", "127.0.0.1:28002", TeamChoice::Green, "GreenTeam"},
        {"iP:127.0.0.1:28003", "127.0.0.1:28003", TeamChoice::Blue, "BlueTeam"},
        {"IP:IP:127.0.0.1:28004", "IP:127.0.0.1:28004", TeamChoice::Auto, "Auto"},
        {"127.0.0.1:28005", "127.0.0.1:28005", TeamChoice::Auto, "Auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        menu::reset_screen_stack(menus.shell, Screen::Online);
        act(menu::Join{c.address, "secret", c.team});
        EXPECT_EQ(shell::get_recent_servers(host.user.vars).front(), c.stripped);
        EXPECT_EQ(host.loading.title_text, std::string("Joining ") + c.stripped);
        EXPECT_EQ(host.loading.status_text, std::string("Connecting to ") + c.stripped);
        EXPECT_EQ(host.loading.progress, 0.0f);
        EXPECT_EQ(shell_top(), Screen::Loading);
        EXPECT_EQ(host.legacy.return_screen, static_cast<std::uint8_t>(LegacyGui::joinGameGui));
        ASSERT_TRUE(host.client.pending_join);
        EXPECT_EQ(host.client.pending_join->address_text, c.stripped);
        EXPECT_EQ(host.client.pending_join->password, "secret");
        ASSERT_GE(host.client.pending_join->connect_texts.size(), 2u);
        EXPECT_EQ(host.client.pending_join->connect_texts[0], "Pilot");
        EXPECT_EQ(host.client.pending_join->connect_texts[1], c.team_name);
        act(menu::LeaveGame{});
    }
}

TEST_F(MenuActions, ResumeAndTheVotesGoBackToTheGame) {
    start_network_game();
    HostClientSide client_side(host, hooks);
    host.local_games.connect_local_client(hooks, client_side,
                                          std::vector<std::string>{"Pilot", "", "0"});
    tick(20);
    ASSERT_TRUE(local_match_player(host.link, host.rules));

    struct Case {
        MenuAction action;
        bool map_list_asked;
        std::optional<gameplay::ClientCommand> sent;
    };
    const Case cases[] = {
        {menu::Resume{}, false, std::nullopt},
        {menu::CallVote{"missions/kr1_5.ron"}, false, gameplay::CallVote{"missions/kr1_5.ron"}},
        {menu::VoteMenu{}, true, gameplay::MapListRequest{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.index());
        menus.mode = menu::MenuMode::InGame;
        menus.overlay = menu::new_menu_state(Screen::Pause);
        host.time_scale = shell::SettingValue(shell::TextForm{"0.00001"});
        host.client.received.map_list_requested = false;
        host.link.events.clear();
        act(c.action);
        // What the player's client sent its server, through the host's queue.
        std::optional<gameplay::ClientCommand> sent;
        for (const HostEvent& event : host.link.events) {
            if (const auto* command = std::get_if<HostEvent::Command>(&event.detail)) {
                sent = command->command;
            }
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_FALSE(menus.overlay);
        ASSERT_TRUE(host.time_scale);
        EXPECT_EQ(*host.time_scale, shell::SettingValue(shell::IntForm{1}));
        EXPECT_EQ(host.client.received.map_list_requested, c.map_list_asked);
    }
}

TEST_F(MenuActions, LeaveGameDropsTheGameAndKeepsAReturnScreenAGameSet) {
    host.legacy.front_end = true;
    host.frame.video_initialised = true;
    struct Case {
        const char* name;
        MenuAction start;
        Screen before;
        Screen after;
        LegacyGui content;
    };
    menu::HostGame hosted;
    hosted.game = valley_game(0);
    const Case cases[] = {
        {"a local game returns to the tank selection", menu::StartCustom{valley_game(0)},
         Screen::Loading, Screen::MainMenu, LegacyGui::tankSelectionGui},
        {"a join returns to the join screen", menu::Join{"127.0.0.1:1", "", TeamChoice::Auto},
         Screen::Solo, Screen::MainMenu, LegacyGui::joinGameGui},
        {"a hosted game too", menu::Host{hosted}, Screen::Online, Screen::Online,
         LegacyGui::joinGameGui},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        act(c.start);
        tick(5);
        menu::reset_screen_stack(menus.shell, c.before);
        menus.overlay = menu::new_menu_state(Screen::Pause);
        host.legacy.pending_dialog = PendingDialog{"Leave?", 1, 0};
        act(menu::LeaveGame{});
        EXPECT_FALSE(menus.overlay);
        EXPECT_FALSE(host.legacy.pending_dialog);
        EXPECT_FALSE(host.solo.run);
        EXPECT_EQ(shell_top(), c.after);
        ASSERT_FALSE(host.legacy.dialogs.empty());
        EXPECT_EQ(host.legacy.dialogs.front().kind, c.content);
        EXPECT_EQ(*host.time_scale, shell::SettingValue(shell::IntForm{1}));
    }

    // No game at all: nothing set the return screen, so the tank selection.
    host.legacy.return_screen = kNoScreen;
    act(menu::LeaveGame{});
    EXPECT_EQ(host.legacy.dialogs.front().kind, LegacyGui::tankSelectionGui);
}

TEST_F(MenuActions, QuitReimportAndRestartRaiseTheirRequests) {
    host.time_scale = shell::SettingValue(shell::TextForm{"0.00001"});
    act(menu::Quit{});
    EXPECT_TRUE(host.quit_requested);
    EXPECT_EQ(*host.time_scale, shell::SettingValue(shell::IntForm{1}));
    EXPECT_FALSE(reimport);
    EXPECT_FALSE(restart);
    act(menu::ReimportGameData{});
    EXPECT_TRUE(reimport);
    EXPECT_FALSE(restart);
    act(menu::Restart{});
    EXPECT_TRUE(restart);
    EXPECT_EQ(shell_top(), Screen::MainMenu);
}

// The menu frame over the same host: each screen notes that it was drawn
// and the first to draw answers `answer`.
class MenuDriving : public MenuActions {
protected:
    MenuDriving() {
        shell::set_setting_string(host.user.files.roster, "players.count", "1");
        menu::reset_screen_stack(menus.shell, Screen::PlayerSelect);
        for (std::size_t i = 0; i < menu::kScreenCount; ++i) {
            rig.screens.screens[i] = [this, i](menu::MenuCanvas&, menu::MenuState&,
                                               menu::MenuHost&) -> std::optional<MenuAction> {
                drawn.push_back(static_cast<Screen>(i));
                return std::exchange(answer, std::nullopt);
            };
        }
        rig.screens.new_player_dialog = nullptr;
    }

    std::optional<MenuAction> frame() {
        drawn.clear();
        MenuFrameContext context{rig.menu.ui, rig.menu.input, rig.window,
                                 rig.hooks,   rig.screens,    links};
        std::optional<MenuAction> action = run_menu(menus, context, engine);
        rig.menu.input.time += 1.0 / 60.0;
        return action;
    }

    // The earlier game's content GUI, as its scripts leave it.
    void content(LegacyGui gui) { host.legacy.dialogs = {LegacyDialog{gui, 0}}; }

    test::MenuFrameRig rig;
    MenuHostLinks links;
    std::vector<Screen> drawn;
    std::optional<MenuAction> answer;
};

// One action of each variant, in the union's order.
std::vector<MenuAction> one_of_each() {
    menu::HostGame hosted;
    hosted.game = valley_game(1);
    hosted.game.bots = {{"Ann", menu::BotSkill::Gold, 2, TeamChoice::Auto}};
    hosted.name = "Walk";
    hosted.max_players = 8;
    return {menu::StartTutorial{},
            menu::StartSolo{},
            menu::StartSoloAt{2},
            menu::QuickPlay{},
            menu::StartCustom{valley_game(3)},
            menu::Host{hosted},
            menu::Join{"IP:127.0.0.1:1", "", TeamChoice::Green},
            menu::Resume{},
            menu::CallVote{"missions/kr1_5.ron"},
            menu::VoteMenu{},
            menu::LeaveGame{},
            menu::Quit{},
            menu::ReimportGameData{},
            menu::Restart{}};
}

// No action, in any order and over any game it started, finds the server
// state lent: each either starts its game with the state at home or acts
// on the host alone.
TEST_F(MenuDriving, EveryActionFindsTheServerStateAtHome) {
    host.legacy.front_end = true;
    host.frame.video_initialised = true;
    provide_missions({"kr1_1", "kr1_2", "kr1_3"});
    const std::vector<MenuAction> actions = one_of_each();
    ASSERT_EQ(actions.size(), std::variant_size_v<MenuAction>);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        ASSERT_EQ(actions[i].index(), i);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const MenuAction& action : actions) {
            SCOPED_TRACE(action.index());
            // Through a menu frame when a menu is on screen, else as the
            // frame would carry it out.
            answer = action;
            EXPECT_NO_THROW(frame());
            if (answer) {
                EXPECT_NO_THROW(apply_menu_action(menus, action, engine));
                answer.reset();
            }
            EXPECT_TRUE(host.rules.server_state.has_value());
            EXPECT_NO_THROW(tick(30));
            EXPECT_NO_THROW(frame());
            EXPECT_NO_THROW(apply_menu_action(menus, menu::LeaveGame{}, engine));
            EXPECT_NO_THROW(tick(5));
        }
    }
}

TEST_F(MenuDriving, NothingIsDrawnWhilePlaying) {
    content(LegacyGui::PlayGui);
    EXPECT_FALSE(frame());
    EXPECT_EQ(menus.mode, menu::MenuMode::InGame);
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(menu_on_screen(menus, host.legacy));

    // The earlier game's requests are still followed: a pause opens the
    // overlay, which is drawn from then on.
    host.console.key_functions.pause_requested = true;
    frame();
    ASSERT_TRUE(menus.overlay);
    EXPECT_EQ(drawn, std::vector<Screen>{Screen::Pause});
}

// Over a game the overlay comes first, then a pending dialog (over the game's
// own menu), then the results.
TEST_F(MenuDriving, InAGameTheOverlayThenADialogThenTheResults) {
    content(LegacyGui::EndGameGui);
    frame();
    EXPECT_EQ(menus.host_cache.results_up, 1u);
    EXPECT_EQ(drawn, std::vector<Screen>{Screen::Results});

    host.legacy.pending_dialog = PendingDialog{"Connection lost", 4, 0};
    frame();
    EXPECT_EQ(drawn, std::vector<Screen>{Screen::Pause});
    EXPECT_EQ(menu::top_screen(menus.in_game), Screen::Pause);

    menus.overlay = menu::new_menu_state(Screen::VoteMap);
    frame();
    EXPECT_EQ(drawn, std::vector<Screen>{Screen::VoteMap});

    // In the shell the shell's own menu shows, overlay or not.
    host.legacy.pending_dialog.reset();
    menus.mode = menu::MenuMode::Shell;
    menus.last_gui = static_cast<std::uint8_t>(LegacyGui::EndGameGui);
    menu::reset_screen_stack(menus.shell, Screen::Credits);
    frame();
    EXPECT_EQ(drawn, std::vector<Screen>{Screen::Credits});
}

TEST_F(MenuDriving, AnEmptyRosterOpensTheNewPlayerPromptOnce) {
    shell::set_setting_string(host.user.files.roster, "players.count", "0");
    frame();
    EXPECT_EQ(menus.shell.new_player_name, std::optional<std::string>(""));
    EXPECT_TRUE(menus.new_player_prompt_opened);

    // Cancelled: it stays shut while the player list stays on top.
    menus.shell.new_player_name.reset();
    frame();
    frame();
    EXPECT_FALSE(menus.shell.new_player_name);

    // Another screen on top in between, and it opens again.
    menu::push_screen(menus.shell, Screen::Settings);
    frame();
    EXPECT_FALSE(menus.new_player_prompt_opened);
    EXPECT_FALSE(menus.shell.new_player_name);
    menu::pop_screen(menus.shell);
    frame();
    EXPECT_EQ(menus.shell.new_player_name, std::optional<std::string>(""));

    // A game run in between, with no menu shown while it ran, and the
    // shell's player list opens it again.
    menus.shell.new_player_name.reset();
    menus.mode = menu::MenuMode::InGame;
    frame();
    menus.mode = menu::MenuMode::Shell;
    frame();
    EXPECT_EQ(menus.shell.new_player_name, std::optional<std::string>(""));

    // A roster with a player never prompts.
    shell::set_setting_string(host.user.files.roster, "players.count", "1");
    menus.shell.new_player_name.reset();
    menus.new_player_prompt_opened = false;
    frame();
    EXPECT_FALSE(menus.shell.new_player_name);
}

// With the built-in screens the first start shows the empty list under the
// dialog, drawn on the overlay in the same frame.
TEST_F(MenuDriving, AFirstStartLandsInTheNewPlayerDialog) {
    rig.screens = menu::built_in_screens();
    shell::set_setting_string(host.user.files.roster, "players.count", "0");
    frame();
    EXPECT_FALSE(rig.panel.texts("Players  0/6").empty());
    EXPECT_FALSE(rig.overlay.texts("New player").empty());
    EXPECT_FALSE(rig.overlay.texts("Create").empty());
}

// The Custom game screen on the engine's own host over the development
// set: its first record is the catalog's first map with the roster's first
// three bots, Enter alone starts nothing and Ctrl+Enter starts that game.
TEST_F(MenuDriving, TheCustomGameStartsFromTheEnginesListsAndLaunches) {
    rig.screens = menu::built_in_screens();
    menus.shell.screen_stack = {Screen::MainMenu, Screen::CustomGame};
    EXPECT_FALSE(frame());
    ASSERT_TRUE(menus.shell.custom_game);
    const menu::CustomGame first = *menus.shell.custom_game;
    shell::CatalogNotices notices;
    const std::vector<shell::MapListing>& maps =
        shell::load_mission_catalog(host.data.catalog, host.data.assets, notices);
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(first.mission, assets::mission_asset_path(maps.front().id));
    EXPECT_EQ(first.mode, 0u);
    EXPECT_EQ(first.minutes, 15u);
    const std::vector<menu::BotSetup> bots = {
        {"Hum [Bot]", menu::BotSkill::Bronze, 0, TeamChoice::Auto},
        {"Tom [Bot]", menu::BotSkill::Silver, 1, TeamChoice::Auto},
        {"Mal [Bot]", menu::BotSkill::Gold, 2, TeamChoice::Auto}};
    EXPECT_EQ(first.bots, bots);

    rig.menu.key(menu::MenuKey::Enter);
    EXPECT_FALSE(frame());
    rig.menu.input.keys.clear();
    rig.menu.ctrl_key(menu::MenuKey::Enter);
    const std::optional<MenuAction> action = frame();
    EXPECT_EQ(action, std::optional<MenuAction>(menu::StartCustom{first}));
    EXPECT_EQ(menu::top_screen(menus.shell), Screen::Loading);
    EXPECT_EQ(read_server_state(host.rules).mission_name, first.mission);
    EXPECT_EQ(read_server_state(host.rules).bot_roster.size(), 3u);
}

TEST_F(MenuDriving, TheFramesActionIsCarriedOut) {
    menu::reset_screen_stack(menus.shell, Screen::MainMenu);
    answer = menu::QuickPlay{};
    const std::optional<MenuAction> action = frame();
    EXPECT_EQ(action, std::optional<MenuAction>(menu::QuickPlay{}));
    EXPECT_EQ(menu::top_screen(menus.shell), Screen::Loading);
    EXPECT_EQ(read_server_state(host.rules).bot_roster.size(), 6u);

    menu::reset_screen_stack(menus.shell, Screen::MainMenu);
    answer = menu::Quit{};
    EXPECT_EQ(frame(), std::optional<MenuAction>(menu::Quit{}));
    EXPECT_TRUE(host.quit_requested);
}

}  // namespace
}  // namespace kr::engine
