#include "gameplay/target_practice.h"

namespace kr::gameplay {

std::optional<std::string> practice_ball_data(HostHooks&) {
    return std::nullopt;
}

// Target practice is not played yet: both events change nothing.
void target_destroyed(ServerState&, HostHooks&, ObjectId, bool, ObjectId) {}

void reset_ball(ServerState&, HostHooks&, ObjectId) {}

}  // namespace kr::gameplay
