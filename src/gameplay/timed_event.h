#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

// Everything the rules want to happen later is a host timer plus a 64-bit code
// kept in ServerState::timers under the timer id; the host only knows ids and
// hands a due one back to dispatch_timed_event. An id is in `timers` exactly
// while its event is pending, so a cancelled timer the host still reports is
// told apart from a live one.
namespace kr::gameplay {

struct HostHooks;
struct ServerState;

// The code: kind in bits 0..15, extra in 16..31, subject in 32..63.
using TimedEvent = std::uint64_t;
using TimerMap = std::map<std::uint32_t, TimedEvent>;

enum class TimedEventKind : std::uint16_t {
    RoundCountdown = 0,
    RoundTimeUp = 1,
    RoundEnd = 2,
    NextMission = 3,
    CampaignTick = 4,
    EndGame = 5,
    TargetPracticeDone = 6,
    BalanceBots = 7,
    PlayerSummary = 8,
    ResetDefaults = 9,
    MasterAdvertise = 10,
    MissionLoadStage2 = 11,
    Respawn = 12,
    PlayerSound = 13,
    ReEnableObject = 14,
    Ungag = 15,
    ChatCountDown = 16,
    VoteTimeout = 17,
};

inline constexpr std::uint16_t kTimedEventKindCount = 18;

// The split form of a code. `subject` is a player id (Respawn, PlayerSound,
// Ungag, ChatCountDown), an object id (ReEnableObject) or 0; `extra` a sound
// index (PlayerSound), a definition index (ReEnableObject) or 0. `kind` stays
// a raw number so that a code of an unknown kind still decodes.
struct TimedEventParts {
    std::uint16_t kind = 0;
    std::uint16_t extra = 0;
    std::uint32_t subject = 0;
    bool operator==(const TimedEventParts&) const = default;
};

constexpr TimedEvent encode_timed_event(TimedEventKind kind, std::uint16_t extra = 0,
                                        std::uint32_t subject = 0) {
    return static_cast<TimedEvent>(static_cast<std::uint16_t>(kind)) |
           static_cast<TimedEvent>(extra) << 16 | static_cast<TimedEvent>(subject) << 32;
}

constexpr TimedEventParts decode_timed_event(TimedEvent code) {
    return {static_cast<std::uint16_t>(code & 0xffff),
            static_cast<std::uint16_t>((code >> 16) & 0xffff),
            static_cast<std::uint32_t>(code >> 32)};
}

constexpr std::uint16_t timed_event_kind(TimedEvent code) {
    return static_cast<std::uint16_t>(code & 0xffff);
}

// The kind's name ("RoundCountdown" ...); "?" outside the 18 kinds.
const char* timed_event_kind_name(std::uint16_t kind);

// Asks the host for a timer after `delay_ms` and files the code under the
// returned id, replacing a code already filed there. Returns the id.
std::uint32_t schedule_timed_event(TimerMap& timers, HostHooks& host, std::uint32_t delay_ms,
                                   TimedEvent code);
std::uint32_t schedule_timed_event(ServerState& state, HostHooks& host, std::uint32_t delay_ms,
                                   TimedEvent code);

// Cancels one timer: removes it from the map and tells the host.
void cancel_timed_event(TimerMap& timers, HostHooks& host, std::uint32_t timer_id);
// Cancels the timer a field holds, if any, and empties the field.
void cancel_held_timer(TimerMap& timers, HostHooks& host, std::optional<std::uint32_t>& timer);

// Selections, each in ascending timer id; the cancel helpers take the whole
// selection before the first removal, so the walk does not see its own
// changes.
std::vector<std::uint32_t> reenable_timers_of(const TimerMap& timers,
                                              std::span<const std::uint32_t> objects);
std::vector<std::uint32_t> reenable_timers_except(const TimerMap& timers,
                                                  std::span<const std::uint32_t> objects);
std::vector<std::uint32_t> stage2_timers(const TimerMap& timers);
// Respawn, PlayerSound, Ungag and ChatCountDown of the player.
std::vector<std::uint32_t> player_timers_of(const TimerMap& timers, std::uint32_t player);

void cancel_timers(TimerMap& timers, HostHooks& host, std::span<const std::uint32_t> ids);

void cancel_player_timed_events(TimerMap& timers, HostHooks& host, std::uint32_t player);
void cancel_pickup_events_for_objects(TimerMap& timers, HostHooks& host,
                                      std::span<const std::uint32_t> objects);
void cancel_pickup_events_except(TimerMap& timers, HostHooks& host,
                                 std::span<const std::uint32_t> objects);
// Only the pending stage-2 loads.
void cancel_stage2_events(TimerMap& timers, HostHooks& host);

// Carries out the event filed under the timer id, after taking it out of
// `timers`; an id that is not there (cancelled) is ignored. Filled in by the
// dispatcher's own file.
void dispatch_timed_event(ServerState& state, HostHooks& host, std::uint32_t timer_id);

}  // namespace kr::gameplay
