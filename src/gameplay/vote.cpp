/*
 * Runs the single vote held in `state.vote` from call to close. call_vote checks the caller, files
 * a timeout and stores the vote; cast_vote moves a player between the yes and no lists; both then
 * hand over to tally_vote, which passes the vote, fails it or just reports the standing. Both
 * endings go through close_vote, which empties the state and cancels the timeout before clients
 * are told, so the status they get then shows no vote. Times are readings of the host's
 * millisecond clock.
 */
#include "gameplay/vote.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "gameplay/match_flow.h"
#include "gameplay/match_helpers.h"
#include "gameplay/message_builders.h"
#include "gameplay/player_names.h"
#include "gameplay/script_text.h"
#include "gameplay/timed_event.h"
#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::gameplay {

namespace {

const ScriptedMessageKind kVoteKind = MsgOther{MessageText::tagged("MsgVote"), {}};

MessageText notice_text(std::string_view text) {
    return MessageText::plain("\x03" + std::string(text));
}

// A record that may take part in votes: the local or a remote client.
MatchPlayer* find_voter(ServerState& state, PlayerId player) {
    const auto found = state.players.find(player);
    if (found == state.players.end() || static_cast<std::uint8_t>(found->second.kind) > 1) {
        return nullptr;
    }
    return &found->second;
}

// Milliseconds from now until `start` + `span`, the sum saturating at the
// clock's end and the wait at 0.
std::uint32_t wait_until(std::uint32_t start, std::uint32_t span, std::uint32_t now) {
    // The sum needs 64 bits: 4294960000 + 10000 would wrap to 2704 in 32 bits and the wait would
    // read as over, whereas here it is capped at 4294967295.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{start} + span,
                                                      std::numeric_limits<std::uint32_t>::max());
    return end > now ? static_cast<std::uint32_t>(end - now) : 0;
}

// Time since `then`, 0 for a time ahead of now.
std::uint32_t elapsed_since(std::uint32_t then, std::uint32_t now) {
    return now > then ? now - then : 0;
}

void erase_id(std::vector<PlayerId>& ids, PlayerId id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// Takes the vote out of the state and cancels its timeout.
Vote close_vote(ServerState& state, HostHooks& host) {
    // A vote must be running, which both callers check first. It is moved out before the reset
    // because they still need its names for the notice and the next mission.
    Vote vote = std::move(*state.vote);
    state.vote.reset();
    cancel_timed_event(state.timers, host, vote.vote_timer);
    return vote;
}

}  // namespace

void send_vote_notice(HostHooks& host, PlayerId player, std::string_view text) {
    host.send_to_player(kTargetPlayer, player,
                        build_scripted_message(kVoteKind, notice_text(text)));
}

void broadcast_vote_notice(ServerState& state, HostHooks& host, std::string_view text) {
    broadcast_message(state, host, kVoteKind, notice_text(text));
}

void send_vote_status(const ServerState& state, HostHooks& host) {
    const std::vector<PlayerId> voters = voter_ids(state, state.client_ids);
    const std::uint32_t now = host.now_ms();
    for (const PlayerId id : voters) {
        // Without a running vote the status goes out with its default values, which is how clients
        // learn that a vote has closed.
        VoteStatus status;
        if (state.vote) {
            const Vote& vote = *state.vote;
            const auto has = [id](const std::vector<PlayerId>& ids) {
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            // With a span of 0 this is simply the time left until the end, and 0 once the end has
            // passed.
            const std::uint32_t left = wait_until(vote.vote_end_ms, 0, now);
            status.mission = vote.mission_title;
            status.yes_votes = static_cast<std::uint32_t>(vote.yes_voters.size());
            status.no_votes = static_cast<std::uint32_t>(vote.no_voters.size());
            status.voters = static_cast<std::uint32_t>(voters.size());
            // Rounded up, so 29001 ms shows as 30 and 1 ms as 1; 0 is shown only when no time is
            // left.
            status.seconds_left = left / 1000 + (left % 1000 != 0 ? 1 : 0);
            // A player in neither list keeps the default `own_vote`, which sets them apart from
            // one who voted no.
            if (has(vote.yes_voters)) {
                status.own_vote = true;
            } else if (has(vote.no_voters)) {
                status.own_vote = false;
            }
        }
        host.send_to_player(kTargetPlayer, id, status);
    }
}

std::optional<std::string> find_rotation_mission(ServerState& state, HostHooks& host,
                                                 std::string_view requested) {
    const std::string q = to_ascii_lower(ron::trim_white_space(requested));
    // An empty text is contained in any title, so in a rotation of one mission it would otherwise
    // pick that mission.
    if (q.empty()) {
        return std::nullopt;
    }
    const std::vector<RotationSearchEntry> entries = rotation_search_entries(state, host);
    // Exact names are tried before partial ones, so "ice" can still be chosen when "ice ridge" is
    // also in the rotation. The comparison is direct, so it relies on the entries' stems and
    // titles being in lower case like `q`.
    for (const RotationSearchEntry& e : entries) {
        if (e.stem == q || e.title == q) {
            return e.entry;
        }
    }
    const std::vector<RotationSearchEntry> matches = rotation_matches(entries, q);
    // Several partial matches count as no match; the caller has to be more precise.
    if (matches.size() == 1) {
        return matches.front().entry;
    }
    return std::nullopt;
}

void call_vote(ServerState& state, HostHooks& host, PlayerId player, std::string_view requested) {
    MatchPlayer* caller = find_voter(state, player);
    if (caller == nullptr) {
        return;
    }
    const std::uint32_t now = host.now_ms();
    // The longer of two waits holds, one from joining and one from the last call. With a cooldown
    // of 60000, a join at 10000 and a call at 50000, at 70000 the first is over and the second
    // leaves 40000.
    std::uint32_t wait = wait_until(caller->joined_ms, state.vote_cooldown_ms, now);
    if (caller->last_vote_call_ms) {
        wait = std::max(wait, wait_until(*caller->last_vote_call_ms, state.vote_cooldown_ms, now));
    }
    if (!flag_set(state.multiplayer)) {
        send_vote_notice(host, player, "There is no voting in this game.");
        return;
    }
    // The order of these checks decides which notice the caller gets: during a running vote they
    // hear of that vote, even if their own wait is not over.
    if (state.vote) {
        send_vote_notice(host, player, "A vote is already running.");
        return;
    }
    if (!flag_set(state.game_running)) {
        send_vote_notice(host, player, "Wait for the round to start.");
        return;
    }
    if (wait > 0) {
        send_vote_notice(host, player,
                         "Wait " + format_wait_time(wait) + " before calling a vote.");
        return;
    }
    const std::optional<std::string> mission = find_rotation_mission(state, host, requested);
    if (!mission) {
        send_vote_notice(
            host, player,
            "\"" + std::string(ron::trim_white_space(requested)) + "\" is not in the rotation.");
        return;
    }
    // The title is fetched before the check for the current mission because that refusal names it
    // too.
    const std::string title = host.load_mission(*mission);
    if (equals_ignore_ascii_case(*mission, state.mission_name)) {
        send_vote_notice(host, player, title + " is being played already.");
        return;
    }
    // The cooldown starts only once every check has passed, so a refused call, such as one with a
    // mistyped name, costs the caller nothing.
    caller->last_vote_call_ms = now;
    // The timer is made before the vote because the vote stores its id, which close_vote needs to
    // cancel it.
    const std::uint32_t timer = schedule_timed_event(
        state, host, kVoteDurationMs, encode_timed_event(TimedEventKind::VoteTimeout));
    state.vote = Vote{*mission, title, {player}, {}, now + kVoteDurationMs, timer};
    broadcast_vote_notice(
        state, host,
        player_clean_name(state.players, player) + " called a vote: switch to " + title + "?");
    // The caller's yes may decide the vote at once: with one voter 2 * 1 > 1 passes it, while with
    // two 2 * 1 > 2 does not.
    tally_vote(state, host);
}

void cast_vote(ServerState& state, HostHooks& host, PlayerId player, bool yes) {
    MatchPlayer* voter = find_voter(state, player);
    if (voter == nullptr) {
        return;
    }
    const std::uint32_t now = host.now_ms();
    // The end time is checked as well as the vote, since the clock can reach it before the timeout
    // event has been dispatched.
    if (!state.vote || !flag_set(state.game_running) || now >= state.vote->vote_end_ms) {
        send_vote_notice(host, player, "No vote is running.");
        return;
    }
    Vote& vote = *state.vote;
    std::vector<PlayerId>& chosen = yes ? vote.yes_voters : vote.no_voters;
    // Repeating the same answer changes nothing and leaves `last_cast_vote_ms` alone, so it does
    // not delay a real change of mind.
    if (std::find(chosen.begin(), chosen.end(), player) != chosen.end()) {
        return;
    }
    if (voter->last_cast_vote_ms && elapsed_since(*voter->last_cast_vote_ms, now) < kVoteRepeatMs) {
        return;
    }
    // Taking the player out of both lists first keeps an id in at most one of them, and there only
    // once; otherwise a changed vote would count on both sides.
    erase_id(vote.yes_voters, player);
    erase_id(vote.no_voters, player);
    chosen.push_back(player);
    voter->last_cast_vote_ms = now;
    // This may close the vote, after which the `vote` and `chosen` references are dangling and
    // must not be used.
    tally_vote(state, host);
}

void tally_vote(ServerState& state, HostHooks& host) {
    const std::vector<PlayerId> voters = voter_ids(state, state.client_ids);
    if (!state.vote) {
        return;
    }
    // Votes of players who are no longer voters are dropped before counting, so they weigh neither
    // in the lists nor in the total.
    const auto keep_voters = [&voters](std::vector<PlayerId>& ids) {
        std::erase_if(ids, [&voters](PlayerId id) {
            return std::find(voters.begin(), voters.end(), id) == voters.end();
        });
    };
    keep_voters(state.vote->yes_voters);
    keep_voters(state.vote->no_voters);
    const std::size_t c = voters.size();
    const std::size_t yes = state.vote->yes_voters.size();
    const std::size_t no = state.vote->no_voters.size();
    // Doubling avoids a rounded half: of 5 voters 3 yes pass (6 > 5), of 4 voters 2 do not (4 > 4
    // is false).
    if (2 * yes > c) {
        const Vote vote = close_vote(state, host);
        send_vote_status(state, host);
        broadcast_vote_notice(state, host, "Vote passed: switching to " + vote.mission_title + ".");
        // The choice is stored before the round is ended, so it is already in place for whatever
        // the end of the round sets off.
        state.forced_next_mission = vote.mission_name;
        // The round ends now; a round clock still pending is cancelled with
        // it, so it cannot go off in the next mission.
        arm_round_now(state, host);
        return;
    }
    // Once half say no, yes can reach at most the other half, which is no strict majority: 2 of 4
    // are enough to fail it. With no voters left, 0 >= 0 fails the vote too.
    if (2 * no >= c) {
        fail_vote(state, host, "too many players voted no");
        return;
    }
    send_vote_status(state, host);
}

void fail_vote(ServerState& state, HostHooks& host, std::string_view reason) {
    // Having no vote is a normal case here, so a timeout that finds the vote already closed does
    // nothing.
    if (!state.vote) {
        return;
    }
    const Vote vote = close_vote(state, host);
    send_vote_status(state, host);
    broadcast_vote_notice(
        state, host, "Vote for " + vote.mission_title + " failed: " + std::string(reason) + ".");
}

void handle_map_list_request(ServerState& state, HostHooks& host, PlayerId player) {
    MatchPlayer* asker = find_voter(state, player);
    if (asker == nullptr) {
        return;
    }
    if (!flag_set(state.multiplayer)) {
        // Without voting there is no vote menu to fill.
        send_vote_notice(host, player, "There is no voting in this game.");
        return;
    }
    const std::uint32_t now = host.now_ms();
    // A request that comes too soon is dropped without a notice. The time is kept apart from that
    // of casting, so asking for the list does not hold up a vote.
    if (asker->last_map_list_ms && elapsed_since(*asker->last_map_list_ms, now) < kVoteRepeatMs) {
        return;
    }
    asker->last_map_list_ms = now;
    host.send_to_player(kTargetPlayer, player, MapList{map_list_entries(state, host)});
}

}  // namespace kr::gameplay
