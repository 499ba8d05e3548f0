/*
 * Starts and resets a match server and decides which mission is played next. host_custom_game,
 * host_solo_level and start_from_command_line are three ways in: each sets its mode flags and
 * rotation in the shared ServerState, then calls createServer. That tears down the previous game
 * with reset_server, builds teams and bots in setup_game_type and begins loading the mission. The
 * flags must be in place before createServer, since setup_game_type reads them. The rotation
 * functions at the end parse, store and step through the mission list.
 */
#include "gameplay/server_start.h"

#include <algorithm>
#include <string>

#include "assets/field_list.h"
#include "assets/layout.h"
#include "game/random.h"
#include "gameplay/bots.h"
#include "gameplay/campaign.h"
#include "gameplay/host_hooks.h"
#include "gameplay/join_leave.h"
#include "gameplay/match_flow.h"
#include "gameplay/match_helpers.h"
#include "gameplay/player_names.h"
#include "gameplay/scale_table.h"
#include "gameplay/timed_event.h"
#include "platform/ascii.h"
#include "shell/mission_lists.h"
#include "shell/setting_text.h"

namespace kr::gameplay {

namespace {

// An index in 0..count-1 drawn from the rules' generator.
std::size_t draw_index(ServerState& state, std::size_t count) {
    // The generator is given the highest index, not the count: 4 entries pass 3. The count must be
    // at least 1, which callers check first.
    return game::gameplay_random(state.random_seed, static_cast<std::int32_t>(count) - 1);
}

}  // namespace

void createServer(ServerState& state, HostHooks& host, bool multiplayer, std::string_view mission) {
    // Refused before anything is reset, so a game already running is left as it was.
    if (mission.empty()) {
        host.console_error("createServer: mission name unspecified");
        return;
    }
    reset_server(state, host);
    // Every player and bot is gone by now; the count starts again with them.
    state.player_count = 0;
    state.mission_counter = 0;
    // Set after reset_server, which clears this value.
    state.multiplayer = multiplayer;
    state.local_ai_driving = false;
    if (multiplayer) {
        host.console_print("Starting multiplayer mode");
        host.set_port_request(host.get_setting(SettingKey::port));
        host.allow_connections(true);
        if (!equals_ignore_ascii_case(host.get_setting(SettingKey::display_on_master), "never")) {
            schedule_timed_event(state, host, 0,
                                 encode_timed_event(TimedEventKind::MasterAdvertise));
        }
    }
    host.request_mission_change();
    setup_game_type(state, host);
    load_mission_stage1(state, host, mission, true);
}

std::array<std::string, 3> host_custom_game(ServerState& state, HostHooks& host,
                                            std::string_view mission, bool scrum, bool teams) {
    // Comes before createServer, because setup_game_type walks this roster to create the bots.
    reload_bot_roster(state, host);
    state.scrum = scrum;
    state.teams = teams;
    state.target_practice = false;
    // The rotation need not contain the mission being started; in that case next_rotation_mission
    // goes on with the first entry.
    state.rotation = parse_map_rotation(host, mission);
    state.random_rotation = rotation_flag_of(host.get_setting(SettingKey::map_rotation_random));
    createServer(state, host, true, mission);
    std::string team = host.get_setting(SettingKey::player_team);
    std::string name = host.get_setting(SettingKey::player_name);
    std::string tank = host.get_setting(SettingKey::player_tank);
    return {std::move(team), std::move(name), std::move(tank)};
}

std::array<std::string, 2> host_solo_level(ServerState& state, HostHooks& host) {
    state.campaign_scales = true;
    state.solo_campaign = true;
    state.target_practice = false;
    state.bots_alive = 0.0f;
    state.bots_spawned = 0.0f;
    state.bots_killed = 0.0f;
    state.spawn_countdown = 0.0f;
    // With no rotation and no forced mission, the choice of the next mission falls back to the
    // current one.
    state.rotation.clear();
    const std::string mission = start_campaign_level(state, host);
    createServer(state, host, false, mission);
    std::string name = host.get_setting(SettingKey::player_name);
    std::string tank = host.get_setting(SettingKey::player_tank);
    return {std::move(name), std::move(tank)};
}

void start_from_command_line(ServerState& state, HostHooks& host, std::string_view argument) {
    reload_bot_roster(state, host);
    // The mode number packs two choices: 0 is neither, 1 teams, 2 scrum, 3 both.
    state.scrum = state.legacy_game_mode > 1;
    state.teams = (state.legacy_game_mode & 1) != 0;
    state.random_rotation = rotation_flag_of(host.get_setting(SettingKey::map_rotation_random));
    std::string start;
    // The argument is either a world name or a mission. For a mission the rotation comes from the
    // setting, with the argument as fallback.
    if (const auto world = parse_world_name(argument); !world) {
        state.rotation = parse_map_rotation(host, argument);
        start = std::string(argument);
        // With random order on, the start is drawn from the rotation, so the mission named in the
        // argument may not be the first one played.
        if (state.random_rotation && state.rotation.size() > 1) {
            start = state.rotation[draw_index(state, state.rotation.size())];
        }
    } else {
        // For a world, its mission list becomes the rotation in place of the setting, and the
        // start is drawn at random whatever the random flag says.
        std::vector<std::string> missions = host.list_missions(*world);
        if (missions.empty()) {
            host.console_error("--mission " + std::string(argument) +
                               ": no maps of that world; every world's instead");
            missions = host.list_missions(std::nullopt);
        }
        // With no missions at all the start stays empty, and createServer reports the error and
        // returns.
        if (!missions.empty()) {
            start = missions[draw_index(state, missions.size())];
        }
        state.rotation = std::move(missions);
    }
    state.target_practice = false;
    createServer(state, host, true, start);
}

void reset_server(ServerState& state, HostHooks& host) {
    if (state.vote) {
        // The timer id is copied out first, since resetting the vote destroys it.
        const std::uint32_t timer = state.vote->vote_timer;
        state.vote.reset();
        cancel_timed_event(state.timers, host, timer);
    }
    state.forced_next_mission.reset();
    state.mission_loaded = false;
    state.multiplayer.reset();
    host.allow_connections(false);
    host.unlist_from_master();
    if (host.mission_change_pending()) {
        reset_roster(state, host);
    }
    if (host.has_mission()) {
        // Runs before remove_mission_objects because it takes its list of ids from
        // state.mission_objects.
        unload_mission_objects(state, host);
    }
    remove_mission_objects(state, host);
    if (host.mission_change_pending()) {
        cancel_stage2_events(state.timers, host);
        // The pending change is taken only here, after reset_roster, which depends on the same
        // check above.
        host.take_mission_change();
    }
    // Takes the front id anew each round, as remove_player changes the list. Clients are dropped
    // at the host before their record goes; other kinds, and ids without a record, are just
    // removed.
    while (!state.client_ids.empty()) {
        const PlayerId id = state.client_ids.front();
        const auto found = state.players.find(id);
        if (found != state.players.end() && (found->second.kind == ConnectionKind::local_client ||
                                             found->second.kind == ConnectionKind::remote_client)) {
            drop_client(state, host, id);
            host.drop_player(id, "");
        }
        // Takes every occurrence of the id out of the list.
        remove_player(state, host, id);
    }
    host.reset_game_data();
    // The match is stopped even when the host had already unloaded its
    // mission (a local player's leave closes the game first), where the
    // next start's end_mission finds nothing to end: a game still marked as
    // running would refuse the next startGame, and its round would never
    // be timed.
    state.game_running = false;
    state.round_over = false;
}

void reset_roster(ServerState& state, HostHooks& host) {
    if (state.bot_ids) {
        // The loop runs over a copy, so changes to bot_ids during the removals cannot upset it.
        const std::vector<PlayerId> bots = *state.bot_ids;
        for (const PlayerId id : bots) {
            remove_player(state, host, id);
        }
        state.bot_ids.reset();
    }
    state.team_table.reset();
    publish_match_lists(state, host);
    state.target_practice = false;
    cancel_held_timer(state.timers, host, state.round_timer);
    cancel_held_timer(state.timers, host, state.campaign_timer);
    // The default scales are put back so that a following match does not inherit those of the
    // campaign.
    if (flag_set(state.solo_campaign)) {
        state.solo_campaign = false;
        host.set_scale_table(default_scale_table());
        state.campaign_scales = false;
    }
}

void unload_mission_objects(ServerState& state, HostHooks& host) {
    // The ids passed are the exceptions: pickup events for the mission's own objects are spared,
    // others are cancelled.
    cancel_pickup_events_except(state.timers, host, mission_object_ids(state.mission_objects));
    host.unload_mission();
}

void setup_game_type(ServerState& state, HostHooks& host) {
    std::string base;
    // A solo campaign overrides whatever scrum and teams held, so its type is "Team Battlemode".
    if (flag_set(state.solo_campaign)) {
        state.scrum = false;
        state.teams = true;
        base = "Battlemode";
    } else {
        base = state.scrum ? "Scrum" : "Battlemode";
    }
    state.game_type = state.teams ? "Team " + base : base;
    state.round_start_ms = 0;
    if (state.teams) {
        // Two consecutive ids are reserved: if next_id is 10, blue gets 10, green 11, and next_id
        // moves on to 12.
        const std::uint32_t first = state.next_id;
        state.next_id += 2;
        std::vector<Team> teams(2);
        teams[0] = Team{"Blue Team", "Blue", 0.0, 0.0, {}, first, kBlueTeam};
        teams[1] = Team{"Green Team", "Green", 0.0, 0.0, {}, first + 1, kGreenTeam};
        state.team_table = std::move(teams);
    }
    // Must precede the tank lookup below, which reads the reloaded data.
    host.reload_game_data();
    if (flag_set(state.solo_campaign)) {
        load_tank_scales(state, host);
    } else {
        // An empty list is made before any bot is created; the solo branch leaves bot_ids alone.
        state.bot_ids.emplace();
        for (std::size_t slot = 0; slot < state.bot_roster.size(); ++slot) {
            // A roster slot whose tank is not in the game data is skipped and gets no bot.
            if (host.game_data().tanks.find(state.bot_roster[slot].tank)) {
                create_bots(state, host, static_cast<std::uint32_t>(slot));
            }
        }
    }
    publish_match_lists(state, host);
    refresh_player_summary(state);
    // The start time is taken last, so the setup above does not count towards the round.
    state.round_start_ms = host.now_ms();
}

// The result has two levels: the outer one says whether the text is a world name, the inner one
// which world.
std::optional<WorldFilter> parse_world_name(std::string_view text) {
    static constexpr std::pair<std::string_view, std::uint8_t> kWorlds[] = {
        {"green", 1}, {"blue", 2}, {"red", 3}, {"moon", 4}};
    for (const auto& [name, number] : kWorlds) {
        if (equals_ignore_ascii_case(text, name)) {
            return WorldFilter(number);
        }
    }
    if (equals_ignore_ascii_case(text, "all")) {
        // Built in place to give a present result holding an empty filter, meaning no restriction;
        // returning nullopt would say "not a world name".
        return std::optional<WorldFilter>(std::in_place);
    }
    return std::nullopt;
}

std::vector<std::string> parse_map_rotation(HostHooks& host, std::string_view fallback) {
    const std::string text = host.get_setting(SettingKey::map_rotation);
    std::vector<std::string> rotation;
    const auto append = [&](std::string entry) {
        // Repeats are dropped because next_rotation_mission finds the current mission by its first
        // match: in a, b, a, c it would circle between a and b and never reach c.
        if (std::find(rotation.begin(), rotation.end(), entry) == rotation.end()) {
            rotation.push_back(std::move(entry));
        }
    };
    const auto take_word = [&](std::string_view word) {
        if (word.empty()) {
            return;
        }
        // World names are tried first, so a mission whose id is "red" cannot be listed by that
        // word.
        if (const auto world = parse_world_name(word)) {
            for (std::string& mission : host.list_missions(*world)) {
                append(std::move(mission));
            }
            return;
        }
        std::string path = assets::mission_asset_path(word);
        if (host.mission_exists(path)) {
            append(std::move(path));
        } else {
            host.console_error("server.map_rotation: no mission " + std::string(word));
        }
    };
    assets::for_each_white_space_word(text, [&](std::string_view chunk) {
        std::size_t start = 0;
        // The bound includes the chunk's end, where substr is still valid. "a,,b" yields "a", an
        // empty word and "b", and take_word ignores the empty one.
        while (start <= chunk.size()) {
            const std::size_t comma = std::min(chunk.find(',', start), chunk.size());
            take_word(chunk.substr(start, comma - start));
            start = comma + 1;
        }
    });
    // Keeps the result at one entry or more; the fallback is added without checking that it
    // exists.
    if (rotation.empty()) {
        rotation.emplace_back(fallback);
    }
    return rotation;
}

// Reads the text as a number, so "1" and "-1" are on, while "0", "true" and an empty text are off.
bool rotation_flag_of(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && is_ascii_space(text[pos])) {
        ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    }
    return value != 0;
}

std::string next_rotation_mission(const ServerState& state) {
    // The forced mission is read but not cleared here; pick_next_mission uses it up.
    if (state.forced_next_mission) {
        return *state.forced_next_mission;
    }
    if (state.rotation.empty()) {
        return state.mission_name;
    }
    for (std::size_t i = 0; i < state.rotation.size(); ++i) {
        if (equals_ignore_ascii_case(state.rotation[i], state.mission_name)) {
            // The remainder wraps from the last entry to the first: with 3 entries, index 2 leads
            // to 0.
            return state.rotation[(i + 1) % state.rotation.size()];
        }
    }
    return state.rotation.front();
}

std::string pick_next_mission(ServerState& state) {
    // A forced mission wins over random order. Otherwise the current mission is left out of the
    // draw, so it repeats only when the rotation offers nothing else.
    if (!state.forced_next_mission && state.random_rotation) {
        std::vector<const std::string*> candidates;
        for (const std::string& entry : state.rotation) {
            if (!equals_ignore_ascii_case(entry, state.mission_name)) {
                candidates.push_back(&entry);
            }
        }
        if (!candidates.empty()) {
            return *candidates[draw_index(state, candidates.size())];
        }
        return state.rotation.empty() ? state.mission_name : state.rotation.front();
    }
    std::string next = next_rotation_mission(state);
    // Cleared after the choice was made, so a forced mission counts for one change only.
    state.forced_next_mission.reset();
    return next;
}

void set_map_rotation(ServerState& state, HostHooks& host, std::span<const std::string> missions) {
    // The setting holds mission ids: a start reads each word back as
    // "missions/<id>.ron".
    host.set_setting(SettingKey::map_rotation,
                     shell::join_tab_list(shell::mission_ids_of_paths(missions)));
    // The state keeps full paths, unlike the setting, because they are compared with mission_name.
    state.rotation.assign(missions.begin(), missions.end());
}

void set_rotation_random(ServerState& state, HostHooks& host, bool on) {
    // Written as a digit because rotation_flag_of reads it back as a number.
    host.set_setting(SettingKey::map_rotation_random, on ? "1" : "0");
    state.random_rotation = on;
}

}  // namespace kr::gameplay
