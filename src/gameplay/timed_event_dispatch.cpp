#include "gameplay/bots.h"
#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"
#include "gameplay/timed_event.h"

namespace kr::gameplay {

void dispatch_timed_event(ServerState& state, HostHooks& host, std::uint32_t timer_id) {
    const auto found = state.timers.find(timer_id);
    if (found == state.timers.end()) {
        return;  // cancelled after the host had it due
    }
    const TimedEventParts event = decode_timed_event(found->second);
    // Taken out before acting, so an action may file under the same id again.
    state.timers.erase(found);

    const auto player = state.players.find(event.subject);
    const bool has_player = player != state.players.end();
    switch (static_cast<TimedEventKind>(event.kind)) {
        case TimedEventKind::MasterAdvertise:
            host.list_on_master();
            break;
        case TimedEventKind::PlayerSound:
            if (has_player && static_cast<std::uint8_t>(player->second.kind) <= 2) {
                host.play_sound_2d(event.subject, event.extra);
            }
            break;
        case TimedEventKind::ReEnableObject:
            if (host.object_exists(event.subject)) {
                host.set_object_def_b(event.subject, event.extra);
            }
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
            if (has_player && player->second.chat_count > 0) {
                --player->second.chat_count;
            }
            break;
        // The round clock, mission flow, bots, summary, respawn, campaign,
        // target practice and vote kinds act through rules that land with
        // their own files; until each is wired here its event does nothing.
        default:
            break;
    }
}

}  // namespace kr::gameplay
