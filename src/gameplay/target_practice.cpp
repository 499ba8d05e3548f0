#include "gameplay/target_practice.h"

#include <vector>

#include "gameplay/host_hooks.h"

namespace kr::gameplay {

// Starting target practice comes with the mode's work: until then the menu's
// start joins nobody and places no target.
JoinDetails host_target_practice(ServerState&, HostHooks&) {
    return {};
}

void spawn_target(ServerState&, HostHooks&, bool, std::uint16_t) {}

std::optional<std::string> practice_ball_data(HostHooks&) {
    return std::nullopt;
}

// Target practice is not played yet: both events change nothing.
void target_destroyed(ServerState&, HostHooks&, ObjectId, bool, ObjectId) {}

void reset_ball(ServerState&, HostHooks&, ObjectId) {}

void send_target_practice_done(ServerState& state, HostHooks& host) {
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        host.deliver_message(kTargetPlayer, id, HudCommand{HudKind::targetPracticeDone, ""});
    }
}

// Until the ball rules arrive a goal leaves the ball where the scorer
// dropped it.
void place_ball(ServerState&, HostHooks&, ObjectId) {}

void return_practice_ball(HostHooks&, ObjectId) {}

}  // namespace kr::gameplay
