/*
 * Turns a due timer id back into a game action: the code filed under it is looked up, decoded,
 * removed from `timers`, and its kind picks the routine to run. Kinds about the match as a whole
 * call out with the state or the host, while those about one player or object first check that it
 * still exists, since it may have gone while the timer ran. The removal comes before the action,
 * so an action sees only the other pending events and can schedule anew.
 */
#include "gameplay/bots.h"
#include "gameplay/campaign.h"
#include "gameplay/host_hooks.h"
#include "gameplay/match_flow.h"
#include "gameplay/player_names.h"
#include "gameplay/server_state.h"
#include "gameplay/spawn_points.h"
#include "gameplay/target_practice.h"
#include "gameplay/timed_event.h"
#include "gameplay/vote.h"

namespace kr::gameplay {

void dispatch_timed_event(ServerState& state, HostHooks& host, std::uint32_t timer_id) {
    const auto found = state.timers.find(timer_id);
    if (found == state.timers.end()) {
        return;  // cancelled after the host had it due
    }
    // Decoding gives a copy, so the parts outlive the erase below. A code of 0x000000050003000D,
    // for instance, splits into kind 13 (PlayerSound), extra 3 and subject 5.
    const TimedEventParts event = decode_timed_event(found->second);
    // Taken out before acting, so an action may file under the same id again.
    state.timers.erase(found);

    // The lookup runs for every kind, even where the subject is an object id or 0, so `has_player`
    // means something only in the cases whose subject is a player id.
    const auto player = state.players.find(event.subject);
    const bool has_player = player != state.players.end();
    switch (static_cast<TimedEventKind>(event.kind)) {
        case TimedEventKind::RoundCountdown:
            start_round_countdown(state, host);
            break;
        case TimedEventKind::RoundTimeUp:
            round_time_up(state, host);
            break;
        case TimedEventKind::RoundEnd:
            round_end(state, host);
            break;
        case TimedEventKind::NextMission:
            load_next_mission(state, host);
            break;
        case TimedEventKind::CampaignTick:
            campaign_tick(state, host);
            break;
        case TimedEventKind::EndGame:
            endGame(state, host);
            break;
        case TimedEventKind::TargetPracticeDone:
            send_target_practice_done(state, host);
            break;
        case TimedEventKind::ResetDefaults:
            reset_server_defaults(state, host);
            break;
        case TimedEventKind::MissionLoadStage2:
            load_mission_stage2(state, host);
            break;
        case TimedEventKind::MasterAdvertise:
            host.list_on_master();
            break;
        case TimedEventKind::PlayerSound:
            // The record's kind is tested when the sound is due, not when it was scheduled; a kind
            // above 2 gets none.
            if (has_player && static_cast<std::uint8_t>(player->second.kind) <= 2) {
                host.play_sound_2d(event.subject, event.extra);
            }
            break;
        case TimedEventKind::ReEnableObject:
            if (host.object_exists(event.subject)) {
                host.set_object_def_b(event.subject, event.extra);
            }
            break;
        case TimedEventKind::PlayerSummary:
            refresh_player_summary(state);
            break;
        case TimedEventKind::BalanceBots:
            balance_bots(state, host);
            break;
        case TimedEventKind::Ungag:
            if (has_player) {
                player->second.gagged = false;
            }
            break;
        case TimedEventKind::ChatCountDown:
            // One event takes off one count, and the test keeps the count from going below 0.
            if (has_player && player->second.chat_count > 0) {
                --player->second.chat_count;
            }
            break;
        case TimedEventKind::Respawn:
            if (has_player) {
                respawn_player(state, host, event.subject);
            }
            break;
        case TimedEventKind::VoteTimeout:
            // The timeout's id has already left `timers` here, yet fail_vote still passes it to
            // cancel_timed_event through close_vote.
            fail_vote(state, host, "time is up");
            break;
        // A code of no known kind does nothing.
        default:
            break;
    }
}

}  // namespace kr::gameplay
