#include "gameplay/practice_ball.h"

#include "gameplay/host_hooks.h"

namespace kr::gameplay {

// The ball rules arrive with target practice; until then a goal leaves the
// ball where the scorer dropped it.
void place_ball(ServerState&, HostHooks&, ObjectId) {}

void return_practice_ball(HostHooks&, ObjectId) {}

}  // namespace kr::gameplay
