/*
 * Holds the basic operations on one match's state: adding and removing players, looking up teams
 * and owners, and clearing a mission's objects. A player's record lives in `players`, while
 * `client_ids`, `bot_ids` and the teams' member lists hold only ids, so remove_player has to visit
 * each of them. Objects are likewise known by id, in `object_owners`, `mission_objects` and
 * `bot_tanks`. Adding or removing a player ends by publishing the changed lists to the host.
 */
#include "gameplay/server_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/host_hooks.h"
#include "gameplay/match_helpers.h"
#include "gameplay/vote.h"
#include "platform/ascii.h"
#include "platform/half_round.h"

namespace kr::gameplay {

namespace {

// Removes each match and keeps the order of the rest. The value must not refer to an element of
// the list itself, because std::remove moves elements while it still compares against it.
template <typename T>
void erase_all(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

BotSlot new_bot_slot(std::string_view tank, std::string_view name, std::string_view team) {
    return BotSlot{std::string(tank), std::string(name), std::string(team)};
}

// True also for a record that has no score yet; score_value gives none for both that state and
// NoScores.
bool keeps_scores(const MatchPlayer& player) {
    return !std::holds_alternative<NoScores>(player.score);
}

std::optional<double> score_value(const MatchPlayer& player) {
    if (const double* score = std::get_if<double>(&player.score)) {
        return *score;
    }
    return std::nullopt;
}

const char* team_name_text(std::uint8_t index) {
    switch (index) {
        case kBlueTeam:
            return "BlueTeam";
        case kGreenTeam:
            return "GreenTeam";
        default:
            return "";
    }
}

ServerState new_server_state() {
    return ServerState{};
}

// A bot or unlisted kind gets a record here but no entry in an id list. Ids count up from
// `next_id`, so a fresh state hands out 2000, then 2001.
PlayerId add_match_player(ServerState& state, HostHooks& host, ConnectionKind kind) {
    const PlayerId id = state.next_id++;
    MatchPlayer player;
    player.id = id;
    player.kind = kind;
    if (kind == ConnectionKind::scoreless) {
        player.score = NoScores{};
    }
    player.joined_ms = host.now_ms();
    state.players.insert_or_assign(id, std::move(player));
    if (kind == ConnectionKind::local_client || kind == ConnectionKind::remote_client ||
        kind == ConnectionKind::scoreless) {
        state.client_ids.push_back(id);
    }
    publish_match_lists(state, host);
    return id;
}

MatchPlayer* find_client_player(ServerState& state, std::uint32_t target_kind, PlayerId id) {
    if (target_kind != kTargetPlayer) {
        return nullptr;
    }
    // The pointer leads into a std::map, so adding or removing other players leaves it valid;
    // erasing this player does not.
    const auto found = state.players.find(id);
    if (found == state.players.end() || !keeps_scores(found->second)) {
        return nullptr;
    }
    return &found->second;
}

// The result is the team's index, not its id: a green team with id 2005 is found by "greenteam" or
// "2005", and both give 1. The colour word "Green" alone does not match.
std::uint8_t team_index_of(const ServerState& state, std::string_view text) {
    // Empty text has to be turned away first, since team_name_text gives "" for an index that is
    // neither blue nor green, and that would match.
    if (text.empty() || !state.team_table) {
        return kNoTeam;
    }
    for (const Team& team : *state.team_table) {
        if (equals_ignore_ascii_case(text, team_name_text(team.index)) ||
            text == std::to_string(team.id)) {
            return team.index;
        }
    }
    return kNoTeam;
}

// The pointer leads into the team vector, so it must not be kept across a change to the table.
const Team* team_with_index(const ServerState& state, std::uint8_t index) {
    if (index == kNoTeam || !state.team_table) {
        return nullptr;
    }
    for (const Team& team : *state.team_table) {
        if (team.index == index) {
            return &team;
        }
    }
    return nullptr;
}

Team* team_with_index(ServerState& state, std::uint8_t index) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is sound because the state came in as non-const.
    return const_cast<Team*>(team_with_index(std::as_const(state), index));
}

const Team* team_of_player(const ServerState& state, PlayerId player) {
    const auto found = state.players.find(player);
    return found == state.players.end() ? nullptr : team_with_index(state, found->second.team);
}

std::string team_name_by_index(const ServerState& state, std::uint8_t index) {
    const Team* team = team_with_index(state, index);
    return team != nullptr ? team->colour : "";
}

// Does nothing while no mission list exists, so the list has to be created before objects are
// recorded.
void add_mission_object(ServerState& state, ObjectId object) {
    if (state.mission_objects) {
        state.mission_objects->push_back(object);
    }
}

void remove_object_links(ServerState& state, HostHooks& host, ObjectId object) {
    if (host.object_exists(object)) {
        host.remove_object(object);
    }
    state.object_owners.erase(object);
    if (state.mission_objects) {
        // The entry is built as an object id, so a bot tanks marker never compares equal and keeps
        // its place.
        erase_all(*state.mission_objects, MissionObjectEntry{object});
    }
    if (state.bot_tanks) {
        erase_all(*state.bot_tanks, object);
    }
}

void publish_match_lists(const ServerState& state, HostHooks& host) {
    static const std::vector<PlayerId> kNone;
    host.publish_match_lists(state.client_ids, state.bot_ids ? *state.bot_ids : kNone,
                             team_name_pairs(state));
}

std::pair<bool, PlayerId> player_of_tank(const ServerState& state, ObjectId object) {
    const auto found = state.object_owners.find(object);
    if (found == state.object_owners.end() || found->second.kind != kOwnerPlayer) {
        return {false, 0};
    }
    const PlayerId player = found->second.player;
    // remove_player leaves `object_owners` alone, so an owner can outlast its record; the result
    // is then false with the owner's id.
    return {state.players.contains(player), player};
}

void remove_player(ServerState& state, HostHooks& host, PlayerId id) {
    state.players.erase(id);
    erase_all(state.client_ids, id);
    if (state.bot_ids) {
        erase_all(*state.bot_ids, id);
    }
    if (state.team_table) {
        for (Team& team : *state.team_table) {
            erase_all(team.members, id);
        }
    }
    state.kill_stats.erase(id);
    cancel_player_timed_events(state.timers, host, id);
    publish_match_lists(state, host);
    // Tallied last, when the player is already gone from the lists.
    if (state.vote) {
        tally_vote(state, host);
    }
}

void remove_mission_objects(ServerState& state, HostHooks& host) {
    if (!state.mission_objects) {
        return;
    }
    const std::vector<MissionObjectEntry> entries = std::move(*state.mission_objects);
    // A moved-from optional still counts as set, so without the reset add_mission_object would go
    // on appending.
    state.mission_objects.reset();
    // Newest first, so objects go in the reverse order of their creation; the
    // marker stands for the bot tanks made at that point and after.
    std::vector<ObjectId> collected;
    // With entries A, marker, B and bot tanks T1, T2, the order becomes B, T2, T1, A. A second
    // marker would add nothing, as the first one empties `bot_tanks`.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (const ObjectId* id = std::get_if<ObjectId>(&*entry)) {
            collected.push_back(*id);
        } else if (state.bot_tanks) {
            const std::vector<ObjectId> tanks = std::move(*state.bot_tanks);
            state.bot_tanks.reset();
            collected.insert(collected.end(), tanks.rbegin(), tanks.rend());
        }
    }
    for (const ObjectId id : collected) {
        if (host.object_exists(id)) {
            host.remove_object(id);
        }
        // Ownership goes even when the host no longer has the object.
        state.object_owners.erase(id);
    }
    cancel_pickup_events_for_objects(state.timers, host, collected);
}

std::pair<std::uint64_t, std::uint64_t> player_counts(const ServerState& state) {
    return {state.client_ids.size(), state.bot_ids ? state.bot_ids->size() : 0};
}

void server_info_players_into(const ServerState& state,
                              std::vector<std::optional<double>>& scores) {
    scores.clear();
    const auto add = [&](PlayerId id) {
        const auto found = state.players.find(id);
        // A missing record still takes a place, so scores stay in step with the ids: with 3
        // clients, the first bot is at position 3.
        scores.push_back(found == state.players.end() ? std::nullopt : score_value(found->second));
    };
    std::for_each(state.client_ids.begin(), state.client_ids.end(), add);
    if (state.bot_ids) {
        std::for_each(state.bot_ids->begin(), state.bot_ids->end(), add);
    }
}

std::uint32_t delay_ms_from_seconds(float seconds) {
    const double ms = platform::round_half_away(static_cast<double>(seconds) * 1000.0);
    // Negated so that NaN, which fails the comparison, gives 0 along with negative values. For
    // ordinary input, 0.0625 s is 62.5 ms and becomes 63.
    if (!(ms > 0.0)) {
        return 0;
    }
    // Capped before the cast, because converting a double beyond the u32 range is undefined;
    // 5000000 s would be 5000000000 ms.
    if (ms >= 4294967295.0) {
        return 4294967295u;
    }
    return static_cast<std::uint32_t>(ms);
}

}  // namespace kr::gameplay
