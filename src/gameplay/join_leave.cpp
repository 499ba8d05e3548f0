/*
 * Brings a client into the match and takes it out again. Entry fills in the player's existing
 * record, chooses a team, sends the newcomer the teams and players already there, announces it to
 * the others, and then updates bots, mission load and counts. Departure clears the tank, tells the
 * others, and leaves the follow-up work to timed events. Both sides share state.player_count,
 * which has to rise and fall under the same condition, a known tank definition.
 */
#include "gameplay/join_leave.h"

#include <algorithm>
#include <cstdint>

#include "gameplay/bots.h"
#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/mission_phases.h"
#include "gameplay/player_names.h"
#include "gameplay/timed_event.h"
#include "platform/decimal_text.h"
#include "platform/panic.h"

namespace kr::gameplay {

namespace {

// Each holds the colour code 0x02 and goes tagged, so the client gets its
// bytes once.
const MessageText kWelcome = MessageText::tagged("Welcome to Korvel \x02%1.");
const MessageText kJoined = MessageText::tagged("\x02%1 joined the game.");
const MessageText kLeft = MessageText::tagged("\x02%1 has left the game.");

MessageText name_text(const std::optional<std::string>& name) {
    return name ? MessageText::tagged(*name) : MessageText{};
}

// Keeps three states apart: "1" for true, "0" for false and an empty text for a flag that was
// never set.
std::string optional_flag_text(const OptionalFlag& flag) {
    return flag ? (*flag ? "1" : "0") : "";
}

void send_scripted(HostHooks& host, PlayerId player, const ScriptedMessageKind& kind,
                   const MessageText& message) {
    host.send_to_player(kTargetPlayer, player, build_scripted_message(kind, message));
}

// A team's weight: 100 for each member, plus 1 for each bot among them.
std::uint8_t lightest_team(const ServerState& state) {
    // The table is dereferenced unchecked, so callers must make sure that state.team_table holds a
    // value.
    const std::vector<Team>& teams = *state.team_table;
    if (teams.empty()) {
        return kNoTeam;
    }
    // Without a team under the start weight the first team is taken; among
    // equal weights the first in table order.
    std::uint8_t choice = teams.front().index;
    std::uint64_t best = 99999;
    for (const Team& team : teams) {
        // Size decides first and bots break ties: two members with one bot weigh 201, so a team of
        // two without bots, at 200, is taken before it. A member without a record still counts
        // 100.
        std::uint64_t weight = 100u * team.members.size();
        for (PlayerId member : team.members) {
            const auto found = state.players.find(member);
            if (found != state.players.end() && keeps_scores(found->second) &&
                found->second.bot_ai) {
                ++weight;
            }
        }
        if (weight < best) {
            best = weight;
            choice = team.index;
        }
    }
    return choice;
}

}  // namespace

const char* requested_tank_kind(std::string_view tank) {
    // The comparisons are exact, so 1, fractions such as 2.5, NaN and unknown numbers all end up
    // as the medium tank.
    const auto value = static_cast<float>(platform::parse_number_lenient(tank));
    if (value == 0.0f) {
        return "LightTank";
    }
    if (value == 2.0f) {
        return "HeavyTank";
    }
    if (value == 3.0f) {
        return "BabyBoss";
    }
    return "MediumTank";
}

// The player's record must already be in state.players, or this panics. The steps depend on their
// order: name, scores and team are set before the join message is built from the record.
void client_enters_game(ServerState& state, HostHooks& host, PlayerId player, std::string_view name,
                        std::string_view team, std::string_view tank) {
    send_scripted(
        host, player,
        MsgConnectionError{MessageText::plain(host.get_setting(SettingKey::connection_error))},
        MessageText{});
    send_load_info(state, host, player);

    const auto found = state.players.find(player);
    if (found == state.players.end()) {
        platform::panic("client_enters_game: the player's record is missing");
    }
    MatchPlayer& record = found->second;
    record.ban_key = "0";
    record.admin = false;
    record.super_admin = false;
    set_player_name(state, player, name);
    if (keeps_scores(record)) {
        record.score = 0.0;
        record.score_total = 0.0;
    }
    record.tank_def = host.game_data().tanks.find(requested_tank_kind(tank));

    if (state.teams) {
        // The requested team wins if it resolves to an index; otherwise the lightest one is used.
        // With an empty table the index stays kNoTeam.
        std::uint8_t index = team_index_of(state, team);
        if (index == kNoTeam && state.team_table) {
            index = lightest_team(state);
        }
        record.team = index;
        if (Team* t = team_with_index(state, index)) {
            // A second entry for the same player would add another 100 to the team's weight and
            // skew later choices.
            if (std::find(t->members.begin(), t->members.end(), player) == t->members.end()) {
                t->members.push_back(player);
            }
        }
    }

    host.console_print("CADD: " + std::to_string(player) + " " + host.player_address(player));

    // Team notices go out before any join message, since those name the player's team. The
    // messages about players already present carry no text; only the newcomer's own can bring the
    // welcome.
    for (const TeamNoticeTexts& t : team_notice_texts(state.team_table)) {
        send_scripted(host, player,
                      MsgAddTeam{t.id, MessageText::plain(t.display_name), t.score, t.score_total},
                      MessageText{});
    }
    for (PlayerId other : state.client_ids) {
        if (other != player) {
            send_scripted(host, player, client_join_message(state.players, other), MessageText{});
        }
    }
    if (state.bot_ids) {
        for (PlayerId bot : *state.bot_ids) {
            send_scripted(host, player, client_join_message(state.players, bot), MessageText{});
        }
    }
    // One message serves both audiences: the newcomer gets it with the welcome, or with no text in
    // target practice, and the others get it with the joined line.
    const ScriptedMessageKind own = client_join_message(state.players, player);
    send_scripted(host, player, own, flag_set(state.target_practice) ? MessageText{} : kWelcome);
    broadcast_message_except(state, host, player, own, kJoined);

    // Balancing waits until the newcomer has its team and has been announced.
    if (replace_bots_on(host) && state.bot_ids) {
        balance_bots(state, host);
    }
    if (state.mission_loaded) {
        send_mission_load(state, host, player);
    }
    // Only a player who can have a tank counts: the departure lowers the
    // count under the same condition, so an unknown tank kind cannot leave
    // the count raised for good.
    const MatchPlayer& entered = state.players.at(player);
    if (entered.tank_def) {
        ++state.player_count;
    }
    if (flag_set(state.solo_campaign) && keeps_scores(entered)) {
        state.players.at(player).lives = 3;
    }
    // Comes last so that the summary is refreshed after the count and the lives have changed.
    refresh_player_summary(state);
}

// Builds the message from the record as it stands, so name, team and scores must be set
// beforehand. Panics on an id that has no record.
ScriptedMessageKind client_join_message(const std::map<PlayerId, MatchPlayer>& players,
                                        PlayerId id) {
    const auto found = players.find(id);
    if (found == players.end()) {
        platform::panic("client_join_message: the player is not in the match");
    }
    const MatchPlayer& p = found->second;
    const bool bot = p.kind == ConnectionKind::bot;
    MsgClientJoin join;
    join.name = name_text(p.name);
    join.client_id = std::to_string(id);
    join.team = team_name_text(p.team);
    join.join_flag_a = p.named ? "0" : "";
    // The score fields keep their defaults for a player who keeps no scores, and for a score that
    // has no value.
    if (keeps_scores(p)) {
        if (const auto score = score_value(p)) {
            join.score = platform::format_f64(*score);
        }
        if (p.score_total) {
            join.score_total = platform::format_f64(*p.score_total);
        }
    }
    // Bots send "1" and ordinary clients "0"; a scoreless connection leaves the field at its
    // default.
    switch (p.kind) {
        case ConnectionKind::bot:
            join.join_flag_b = "1";
            break;
        case ConnectionKind::scoreless:
            break;
        default:
            join.join_flag_b = "0";
            break;
    }
    // A bot is reported as "0" whatever its record holds, while a client's unset flag goes out
    // empty.
    join.is_admin = bot ? "0" : optional_flag_text(p.admin);
    join.is_super_admin = bot ? "0" : optional_flag_text(p.super_admin);
    return join;
}

std::vector<TeamNoticeTexts> team_notice_texts(const std::optional<std::vector<Team>>& teams) {
    std::vector<TeamNoticeTexts> out;
    if (!teams) {
        return out;
    }
    for (const Team& team : *teams) {
        out.push_back({std::to_string(team.id), team.display_name, platform::format_f64(team.score),
                       platform::format_f64(team.score_total)});
    }
    return out;
}

// A player without a record is still announced, with an empty name, but does not lower the count.
// The record itself is not erased here.
void drop_client(ServerState& state, HostHooks& host, PlayerId player) {
    clear_player_tank(state, host, player);
    const auto found = state.players.find(player);
    const bool present = found != state.players.end();
    const MessageText name = present ? name_text(found->second.name) : MessageText{};
    broadcast_message_except(state, host, player, MsgClientDrop{name, std::to_string(player)},
                             kLeft);
    host.console_print("CDROP: " + std::to_string(player) + " " + host.player_address(player));
    if (present && found->second.tank_def) {
        --state.player_count;
    }
    // Entry balances the bots directly; here the work is queued as an event with zero delay.
    if (replace_bots_on(host) && state.bot_ids) {
        schedule_timed_event(state, host, 0, encode_timed_event(TimedEventKind::BalanceBots));
    }
    const std::int64_t bots = state.bot_ids ? static_cast<std::int64_t>(state.bot_ids->size()) : 0;
    // Equality means that only bots are left: with 4 bots, a count falling from 6 to 5 changes
    // nothing, and the drop to 4 resets a dedicated server with a running game. Without a bot list
    // the count must reach 0.
    if (state.player_count == bots && state.dedicated && flag_set(state.game_running)) {
        schedule_timed_event(state, host, 0, encode_timed_event(TimedEventKind::ResetDefaults));
    }
    schedule_timed_event(state, host, 0, encode_timed_event(TimedEventKind::PlayerSummary));
}

// Does nothing unless the player has a record with a tank, the tank has an owner entry, and the
// host still knows the object. A repeated call or a tank that is already gone is therefore
// harmless.
void clear_player_tank(ServerState& state, HostHooks& host, PlayerId player) {
    const auto found = state.players.find(player);
    if (found == state.players.end() || !found->second.tank) {
        return;
    }
    const ObjectId tank = *found->second.tank;
    if (!state.object_owners.contains(tank) || !host.object_exists(tank)) {
        return;
    }
    remove_object_links(state, host, tank);
}

}  // namespace kr::gameplay
