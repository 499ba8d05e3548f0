#include "gameplay/target_practice.h"

namespace kr::gameplay {

std::optional<std::string> practice_ball_data(HostHooks&) {
    return std::nullopt;
}

}  // namespace kr::gameplay
