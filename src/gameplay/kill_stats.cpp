/*
 * Turns the host's damage and destruction reports into kills, deaths and assists per player.
 * handle_host_event resolves the objects of a report to players; a damage report goes into the
 * damage log of the tank that was hit, and a destruction report goes to record_kill, which uses up
 * that log to find the assists. Team memberships are collected before record_kill runs, because it
 * judges team mates from that list and not from the state. The log and the statistics live in the
 * server state and last until the next game is first seen running.
 */
#include "gameplay/kill_stats.h"

#include <algorithm>

#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/object_events.h"
#include "gameplay/score_notice.h"

namespace kr::gameplay {

namespace {

std::optional<PlayerId> live_player_of(const ServerState& state, HostHooks& host, ObjectId object) {
    // This test has to come first: at() below throws for an object that has no owner entry.
    if (!is_player_tank_object(state, host, object)) {
        return std::nullopt;
    }
    return state.object_owners.at(object).player;
}

const TeamMembership* membership_of(const TeamMemberships& memberships, PlayerId player) {
    for (const TeamMembership& m : memberships) {
        if (m.player == player) {
            return &m;
        }
    }
    return nullptr;
}

// Two players without a team are not team mates, nor is a player missing from the list; both need
// a team and the ids have to match.
bool same_team(const TeamMemberships& memberships, PlayerId a, PlayerId b) {
    const TeamMembership* first = membership_of(memberships, a);
    const TeamMembership* second = membership_of(memberships, b);
    return first != nullptr && second != nullptr && first->has_team && second->has_team &&
           first->team_id == second->team_id;
}

}  // namespace

std::optional<std::uint32_t> team_id_of(const ServerState& state, PlayerId player) {
    const Team* team = team_of_player(state, player);
    return team != nullptr ? std::optional<std::uint32_t>(team->id) : std::nullopt;
}

// A victim that is no player, or a player without a team on either side, still counts as a kill.
bool counts_as_kill(const ServerState& state, std::optional<PlayerId> victim, PlayerId killer) {
    if (victim && *victim == killer) {
        return false;
    }
    if (state.teams && victim) {
        const std::optional<std::uint32_t> killer_team = team_id_of(state, killer);
        const std::optional<std::uint32_t> victim_team = team_id_of(state, *victim);
        if (killer_team && victim_team && *killer_team == *victim_team) {
            return false;
        }
    }
    return true;
}

void handle_host_event(ServerState& state, HostHooks& host, std::span<const HostEvent> events,
                       std::uint64_t now) {
    const bool running = flag_set(state.game_running);
    // Resets on the step where the game goes from stopped to running, before the events are read,
    // so reports in that same batch already count for the new game. The old figures stay readable
    // after a game ends.
    if (running && !state.stats_running) {
        state.kill_stats.clear();
        state.damage_log.clear();
        clear_object_changes(state.object_changes);
        state.stats_changed = true;
    }
    state.stats_running = running;

    for (const HostEvent& event : events) {
        if (event.kind == kTankDamaged) {
            if (const std::optional<PlayerId> attacker = live_player_of(state, host, event.b)) {
                record_damage(state.damage_log, event.a, *attacker, now);
            }
            continue;
        }
        if (event.kind != kTankDestroyed && event.kind != kTankDestroyedByObject) {
            continue;
        }
        const std::optional<PlayerId> victim = live_player_of(state, host, event.b);
        // The plain destruction report names no killer, so its field a is not read.
        const std::optional<PlayerId> killer = event.kind == kTankDestroyedByObject
                                                   ? live_player_of(state, host, event.a)
                                                   : std::nullopt;
        TeamMemberships memberships;
        if (state.teams) {
            std::vector<PlayerId> involved;
            if (victim) {
                involved.push_back(*victim);
            }
            if (killer) {
                involved.push_back(*killer);
            }
            // The attackers are needed as well, since a hit by the victim's own team mate earns no
            // assist. This has to be read before record_kill, which erases the log.
            const auto log = state.damage_log.find(event.b);
            const std::vector<PlayerId> attackers =
                damage_attackers(log != state.damage_log.end() ? &log->second : nullptr);
            involved.insert(involved.end(), attackers.begin(), attackers.end());
            // A player named twice gets the same membership twice; the first
            // is the one looked up.
            memberships = team_memberships(state, involved);
        }
        const std::vector<PlayerId> assists =
            record_kill(state, event.b, victim, killer, now, state.teams, memberships);
        // In a scrum the assists are still counted in the statistics, but they bring no points.
        if (!state.scrum) {
            for (const PlayerId assist : assists) {
                score_notice(state, host, assist, 1.0, 1.0);
            }
        }
    }
}

void record_damage(DamageLog& log, ObjectId tank, PlayerId attacker, std::uint64_t now) {
    std::vector<DamageHit>& hits = log[tank];
    // Dropping the attacker's earlier hit keeps the list ordered by last hit: A at 100, B at 200
    // and A again at 300 leaves B at 200, A at 300.
    std::erase_if(hits, [&](const DamageHit& hit) { return hit.attacker == attacker; });
    hits.push_back({attacker, now});
}

std::vector<PlayerId> record_kill(ServerState& state, ObjectId tank, std::optional<PlayerId> victim,
                                  std::optional<PlayerId> killer, std::uint64_t now, bool teams,
                                  const TeamMemberships& memberships) {
    std::vector<DamageHit> hits;
    // The log is taken out before any early return, so a suicide or team kill also clears it and
    // old hits cannot count towards a later destruction.
    if (const auto log = state.damage_log.find(tank); log != state.damage_log.end()) {
        hits = std::move(log->second);
        state.damage_log.erase(log);
    }
    if (victim) {
        ++state.kill_stats[*victim].deaths;
    }
    state.stats_changed = true;
    // Without a killer, or when it is the victim itself, the death stands alone: no kill and no
    // assists. A team kill below ends the same way.
    if (!killer || (victim && *victim == *killer)) {
        return {};
    }
    if (teams && victim && same_team(memberships, *killer, *victim)) {
        return {};
    }
    ++state.kill_stats[*killer].kills;

    std::vector<PlayerId> assists;
    for (const DamageHit& hit : hits) {
        // The first comparison keeps the unsigned subtraction from wrapping when a hit is later
        // than now. A hit at 1000 still counts at 6000, exactly 5000 ms on, and is stale at 6001.
        const bool stale = now > hit.time_ms && now - hit.time_ms > kAssistWindowMs;
        if (hit.attacker == *killer || (victim && hit.attacker == *victim) || stale ||
            std::find(assists.begin(), assists.end(), hit.attacker) != assists.end()) {
            continue;
        }
        // The test is against the victim's team, so an attacker from any other team earns the
        // assist, the killer's own included.
        if (teams && victim && same_team(memberships, hit.attacker, *victim)) {
            continue;
        }
        assists.push_back(hit.attacker);
        ++state.kill_stats[hit.attacker].assists;
    }
    return assists;
}

std::vector<std::array<std::uint32_t, 4>> kill_stats_rows(const ServerState& state) {
    std::vector<std::array<std::uint32_t, 4>> rows;
    rows.reserve(state.kill_stats.size());
    // record_kill creates a player's entry with the first death, kill or assist it counts.
    for (const auto& [player, stats] : state.kill_stats) {
        rows.push_back({player, stats.kills, stats.deaths, stats.assists});
    }
    return rows;
}

}  // namespace kr::gameplay
