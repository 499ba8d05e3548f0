/*
 * Carries the server from one mission to the next. Stage 1 ends the old mission and announces the
 * new one, stage 2 sets it up and calls startGame. At the end of a round round_time_up or
 * arm_round_now files a RoundEnd event, round_end closes the game with endGame and files
 * NextMission, and load_next_mission goes back to stage 1. The steps share round_timer, which
 * holds one event at a time, and the flags game_running and round_over, which keep a game from
 * starting twice and a round from ending twice.
 */
#include "gameplay/match_flow.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/scrambler.h"
#include "gameplay/campaign.h"
#include "gameplay/host_hooks.h"
#include "gameplay/mission_phases.h"
#include "gameplay/player_names.h"
#include "gameplay/script_text.h"
#include "gameplay/server_start.h"
#include "gameplay/timed_event.h"
#include "gameplay/vote.h"
#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

// Filing overwrites the handle in round_timer and does not cancel the event it held before.
void file_round_event(ServerState& state, HostHooks& host, std::uint32_t delay_ms,
                      TimedEventKind kind) {
    state.round_timer = schedule_timed_event(state, host, delay_ms, encode_timed_event(kind));
}

bool is_connected_client(const MatchPlayer& player) {
    return player.kind == ConnectionKind::local_client ||
           player.kind == ConnectionKind::remote_client;
}

// The round results a client adds to its player's record: "mark kills
// deaths", the mark 1 for a game that counts, scrambled under the time text
// that the player's SyncClock at its entry carried, the key the client keeps
// from that message to read them back.
std::string scramble_statistics(std::string_view time, bool plain_game, std::string_view kills,
                                std::string_view deaths) {
    // A game that counts, with 5 kills and 2 deaths, gives "1 5 2".
    const std::string plain =
        std::string(plain_game ? "1" : "0") + " " + std::string(kills) + " " + std::string(deaths);
    return game::scramble_value(game::make_scrambler(time), plain);
}

}  // namespace

// Four fields separated by tabs: platform word, world digit, title and a fixed "0". Platform
// "Windows" with a mission name containing "KR2_" and the title "Foo" gives "Windows", "2", "Foo",
// "0". Case does not matter in the first two inputs, and the title is copied as it is.
std::string build_game_summary(std::string_view platform, std::string_view mission,
                               std::string_view title) {
    const std::string os = to_ascii_lower(platform);
    const char* word = os == "macos"     ? "Mac"
                       : os == "windows" ? "Windows"
                       : os == "x86unix" ? ""
                                         : "Unknown";
    const std::string name = to_ascii_lower(mission);
    // The first prefix found wins, wherever it stands in the name; a name with none of them gives
    // "0".
    const char* world = name.find("kr1_") != std::string::npos   ? "1"
                        : name.find("kr2_") != std::string::npos ? "2"
                        : name.find("kr3_") != std::string::npos ? "3"
                                                                 : "0";
    return std::string(word) + "\t" + world + "\t" + std::string(title) + "\t0";
}

void load_mission_stage1(ServerState& state, HostHooks& host, std::string_view mission,
                         bool immediate) {
    // An open vote is failed while the old mission is still in place.
    if (state.vote) {
        fail_vote(state, host, "the map changed");
    }
    end_mission(state, host);
    // The text may be the current mission's name, which the steps below
    // overwrite.
    const std::string name(mission);
    host.console_print("*** LOADING MISSION: " + name);
    host.console_print("*** Stage 1 load");
    // A copy, so the loops stay valid even if a call inside them changes the client list.
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        host.send_to_player(kTargetPlayer, id, ClearCenterPrint{});
    }
    for (const PlayerId id : clients) {
        host.send_to_player(kTargetPlayer, id, ClearBottomPrint{});
    }
    ++state.mission_counter;
    // Stays false until stage 2 has found and set the mission, so a failed load leaves it false.
    // Counter, name and title are all set before the first client gets its load info.
    state.mission_loaded = false;
    state.mission_name = name;
    state.mission_title = host.load_mission(name);
    for (const PlayerId id : clients) {
        send_load_info(state, host, id);
    }
    // Only a multiplayer load that is not immediate waits for the delay; otherwise stage 2 and the
    // start of the game happen within this call.
    if (!immediate && flag_set(state.multiplayer)) {
        schedule_timed_event(state, host, state.stage2_delay_ms,
                             encode_timed_event(TimedEventKind::MissionLoadStage2));
        return;
    }
    load_mission_stage2(state, host);
}

void load_mission_stage2(ServerState& state, HostHooks& host) {
    host.console_print("*** Stage 2 load");
    // Both failure returns leave mission_loaded false and start no game. The second check can only
    // come after set_mission, as it asks the host what that call produced.
    if (!host.mission_exists(state.mission_name)) {
        host.console_error("Could not find mission " + state.mission_name);
        return;
    }
    host.set_mission(state.mission_name);
    if (!host.has_mission()) {
        host.console_error("No 'MissionGroup' found in mission \"" + state.mission_name + "\".");
        return;
    }
    // Starts an empty object list for this mission; it has to exist before startGame, which
    // appends its marker to it.
    state.mission_objects.emplace();
    host.console_print("*** Mission loaded");
    state.mission_loaded = true;
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        const auto found = state.players.find(id);
        // Bots and ids without a player record get no mission load.
        if (found != state.players.end() && is_connected_client(found->second)) {
            send_mission_load(state, host, id);
        }
    }
    startGame(state, host);
}

void startGame(ServerState& state, HostHooks& host) {
    // A running game is left untouched, so a restart has to go through endGame or end_mission
    // first.
    if (flag_set(state.game_running)) {
        host.console_error("startGame: End the game first!");
        return;
    }
    state.round_armed = false;
    state.game_summary =
        build_game_summary(host.platform_name(), state.mission_name, state.mission_title);
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        // GameStart goes to every listed client, even one without a player record; only the counts
        // below need the record.
        host.send_to_player(kTargetPlayer, id, GameStart{});
        const auto found = state.players.find(id);
        if (found != state.players.end()) {
            found->second.kills = 0;
            found->second.deaths = 0;
        }
    }
    // The game scores from nothing, bots as players: the clients' boards set
    // every score to 0 at GameStart, and a bot's next points count from there.
    if (state.bot_ids) {
        for (const PlayerId id : *state.bot_ids) {
            const auto found = state.players.find(id);
            if (found != state.players.end() && keeps_scores(found->second)) {
                found->second.score = 0.0;
            }
        }
    }
    if (state.team_table) {
        for (Team& team : *state.team_table) {
            team.score = 0.0;
        }
    }
    if (flag_set(state.solo_campaign)) {
        // Forgotten, not cancelled: endGame or the mission's end has already
        // taken them out of the timer map.
        state.round_timer.reset();
        state.campaign_timer.reset();
    } else {
        state.bot_tanks.emplace();
        // Bot tanks made from here on go with the mission objects, in the
        // place of this marker.
        if (state.mission_objects) {
            state.mission_objects->push_back(BotTanksMarker{});
        }
    }
    refresh_player_summary(state);
    state.game_running = true;
    state.round_start_ms = host.now_ms();
}

void endGame(ServerState& state, HostHooks& host) {
    if (!flag_set(state.game_running)) {
        host.console_error("endGame: No game running!");
        return;
    }
    cancel_held_timer(state.timers, host, state.round_timer);
    cancel_held_timer(state.timers, host, state.campaign_timer);
    if (state.vote) {
        fail_vote(state, host, "the round is over");
    }
    // Teams, scrum and solo campaign each make the mark "0".
    const bool plain_game = !state.teams && !state.scrum && !flag_set(state.solo_campaign);
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        // A client without a player record still gets its GameEnd, built from empty texts: in a
        // plain game that is "1" followed by two spaces.
        std::string time;
        std::string kills;
        std::string deaths;
        const auto found = state.players.find(id);
        if (found != state.players.end()) {
            const MatchPlayer& player = found->second;
            if (player.joined_time_left_s) {
                time = format_script_number(*player.joined_time_left_s);
            }
            kills = optional_count_text(player.kills);
            deaths = optional_count_text(player.deaths);
        }
        // The host gets the same time text that scrambles the result on the next line; the two
        // have to match.
        host.set_player_text(id, time);
        host.send_to_player(kTargetPlayer, id,
                            GameEnd{scramble_statistics(time, plain_game, kills, deaths)});
    }
    host.console_print("*** MISSION RESET");
    remove_mission_objects(state, host);
    // A fresh empty list, so that a following startGame without a new load finds one to put its
    // marker in.
    state.mission_objects.emplace();
    // Cleared last, so the calls above still see the game as running.
    state.game_running = false;
}

void end_mission(ServerState& state, HostHooks& host) {
    // Without a mission nothing changes, the flags and timers included.
    if (!host.has_mission()) {
        return;
    }
    host.console_print("*** ENDING MISSION");
    cancel_held_timer(state.timers, host, state.round_timer);
    state.game_running = false;
    state.round_over = false;
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        const auto found = state.players.find(id);
        if (found == state.players.end()) {
            continue;
        }
        if (is_connected_client(found->second)) {
            send_mission_end(state, host, id);
            host.reset_player_connection(id);
        }
        // Done for bots as well, while the messages and the connection reset above are for
        // connected clients.
        found->second.tank.reset();
    }
    unload_mission_objects(state, host);
    remove_mission_objects(state, host);
    // A stage 2 event still waiting would otherwise start a game after its mission has ended.
    cancel_stage2_events(state.timers, host);
    host.take_mission_change();
    host.request_mission_change();
}

void load_next_mission(ServerState& state, HostHooks& host) {
    // Cleared here as well because end_mission returns early without a mission, and a flag left
    // set would make round_time_up and arm_round_now ignore the next round.
    state.round_over = false;
    const std::string mission = flag_set(state.solo_campaign) ? start_campaign_level(state, host)
                                                              : pick_next_mission(state);
    load_mission_stage1(state, host, mission, false);
}

void start_round_countdown(ServerState& state, HostHooks& host) {
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        // The clock text and the event delay below describe the same 35 seconds, so they have to
        // change together.
        host.send_to_player(kTargetPlayer, id, SyncClock{"35", "1"});
    }
    file_round_event(state, host, 35000, TimedEventKind::RoundTimeUp);
}

void round_time_up(ServerState& state, HostHooks& host) {
    // A length that truncates to 0, such as 0.9, means the round does not end by time. With
    // round_over set the end is already on its way, and a second RoundEnd would end the game
    // twice.
    if (std::trunc(state.round_length_s) == 0.0f || flag_set(state.round_over)) {
        return;
    }
    state.round_over = true;
    file_round_event(state, host, 0, TimedEventKind::RoundEnd);
}

void round_end(ServerState& state, HostHooks& host) {
    endGame(state, host);
    // Has to follow endGame, which cancels whatever round_timer holds and would take this event
    // with it. The pause is in seconds and is converted to milliseconds for the timer.
    file_round_event(state, host, delay_ms_from_seconds(static_cast<float>(state.round_pause_s)),
                     TimedEventKind::NextMission);
}

// Ends the round whatever its length setting, unless an end is already under way.
void arm_round_now(ServerState& state, HostHooks& host) {
    if (flag_set(state.round_over)) {
        return;
    }
    state.round_over = true;
    // The pending event has to go before the new one is filed, since filing would overwrite its
    // handle and leave it to fire later.
    cancel_held_timer(state.timers, host, state.round_timer);
    file_round_event(state, host, 0, TimedEventKind::RoundEnd);
}

void reset_server_defaults(ServerState& state, HostHooks& host) {
    host.console_print("Resetting server defaults...");
    // Reloads the current mission from stage 1, with the usual stage 2 delay in multiplayer.
    load_mission_stage1(state, host, state.mission_name, false);
}

}  // namespace kr::gameplay
