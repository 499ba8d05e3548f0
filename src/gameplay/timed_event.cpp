/*
 * Keeps a map from the host's timer ids to event codes, so that a pending event can be found by
 * what it means and cancelled. Scheduling asks the host for an id and stores the code under it;
 * cancelling drops the entry and tells the host. The group cancels work in two steps: a selector
 * decodes the stored codes and collects matching ids, then cancel_timers removes them. Both sides
 * must change together, or the map would list timers the host no longer runs.
 */
#include "gameplay/timed_event.h"

#include <algorithm>

#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"

namespace kr::gameplay {

namespace {

constexpr std::uint16_t kind_value(TimedEventKind kind) {
    return static_cast<std::uint16_t>(kind);
}

bool contains(std::span<const std::uint32_t> ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids are gathered into a vector of their own because cancelling erases from the same map;
// erasing during this walk would invalidate the iterator in use.
template <typename Match>
std::vector<std::uint32_t> select_timers(const TimerMap& timers, Match match) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, code] : timers) {
        if (match(decode_timed_event(code))) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace

const char* timed_event_kind_name(std::uint16_t kind) {
    // The position in the table is the kind's number, so the names must stay in the order of the
    // enum's values: kind 0 gives "RoundCountdown". A number past the table gives "?" instead of
    // reading beyond it.
    static constexpr const char* kNames[kTimedEventKindCount] = {
        "RoundCountdown",  "RoundTimeUp",        "RoundEnd",    "NextMission",   "CampaignTick",
        "EndGame",         "TargetPracticeDone", "BalanceBots", "PlayerSummary", "ResetDefaults",
        "MasterAdvertise", "MissionLoadStage2",  "Respawn",     "PlayerSound",   "ReEnableObject",
        "Ungag",           "ChatCountDown",      "VoteTimeout",
    };
    return kind < kTimedEventKindCount ? kNames[kind] : "?";
}

std::uint32_t schedule_timed_event(TimerMap& timers, HostHooks& host, std::uint32_t delay_ms,
                                   TimedEvent code) {
    const std::uint32_t id = host.schedule_event(delay_ms);
    // If the host hands out an id that still has an entry, the new code replaces the old one, so
    // the id does not keep its former meaning.
    timers.insert_or_assign(id, code);
    return id;
}

std::uint32_t schedule_timed_event(ServerState& state, HostHooks& host, std::uint32_t delay_ms,
                                   TimedEvent code) {
    return schedule_timed_event(state.timers, host, delay_ms, code);
}

void cancel_timed_event(TimerMap& timers, HostHooks& host, std::uint32_t timer_id) {
    timers.erase(timer_id);
    host.cancel_event(timer_id);
}

void cancel_held_timer(TimerMap& timers, HostHooks& host, std::optional<std::uint32_t>& timer) {
    // The holder is emptied after the cancel, so a second call does nothing and cannot hit a later
    // timer that got the same id.
    if (timer) {
        cancel_timed_event(timers, host, *timer);
        timer.reset();
    }
}

std::vector<std::uint32_t> reenable_timers_of(const TimerMap& timers,
                                              std::span<const std::uint32_t> objects) {
    return select_timers(timers, [&](const TimedEventParts& e) {
        return e.kind == kind_value(TimedEventKind::ReEnableObject) && contains(objects, e.subject);
    });
}

// The opposite choice to reenable_timers_of. With an empty object list this selects every pending
// ReEnableObject timer, while the other selects none.
std::vector<std::uint32_t> reenable_timers_except(const TimerMap& timers,
                                                  std::span<const std::uint32_t> objects) {
    return select_timers(timers, [&](const TimedEventParts& e) {
        return e.kind == kind_value(TimedEventKind::ReEnableObject) &&
               !contains(objects, e.subject);
    });
}

std::vector<std::uint32_t> stage2_timers(const TimerMap& timers) {
    return select_timers(timers, [](const TimedEventParts& e) {
        return e.kind == kind_value(TimedEventKind::MissionLoadStage2);
    });
}

std::vector<std::uint32_t> player_timers_of(const TimerMap& timers, std::uint32_t player) {
    return select_timers(timers, [&](const TimedEventParts& e) {
        // The subject is a player only for these kinds. A ReEnableObject event with subject 7
        // means object 7, so matching on the number alone would also cancel pickups when player 7
        // is meant. A new kind that belongs to a player must be added here, or its timers outlive
        // the cancel.
        switch (static_cast<TimedEventKind>(e.kind)) {
            case TimedEventKind::Respawn:
            case TimedEventKind::PlayerSound:
            case TimedEventKind::Ungag:
            case TimedEventKind::ChatCountDown:
                return e.subject == player;
            default:
                return false;
        }
    });
}

// The ids must not be a view into the timer map, since each step erases an entry. An id without an
// entry is still passed to the host for cancelling.
void cancel_timers(TimerMap& timers, HostHooks& host, std::span<const std::uint32_t> ids) {
    for (const std::uint32_t id : ids) {
        cancel_timed_event(timers, host, id);
    }
}

void cancel_player_timed_events(TimerMap& timers, HostHooks& host, std::uint32_t player) {
    cancel_timers(timers, host, player_timers_of(timers, player));
}

void cancel_pickup_events_for_objects(TimerMap& timers, HostHooks& host,
                                      std::span<const std::uint32_t> objects) {
    cancel_timers(timers, host, reenable_timers_of(timers, objects));
}

void cancel_pickup_events_except(TimerMap& timers, HostHooks& host,
                                 std::span<const std::uint32_t> objects) {
    cancel_timers(timers, host, reenable_timers_except(timers, objects));
}

void cancel_stage2_events(TimerMap& timers, HostHooks& host) {
    cancel_timers(timers, host, stage2_timers(timers));
}

}  // namespace kr::gameplay
