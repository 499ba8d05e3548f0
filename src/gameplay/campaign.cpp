#include "gameplay/campaign.h"

namespace kr::gameplay {

std::string start_campaign_level(ServerState&, HostHooks&) {
    return {};
}

void load_tank_scales(ServerState&, HostHooks&) {}

std::optional<std::uint32_t> start_campaign_ticks(ServerState&, HostHooks&) {
    return std::nullopt;
}

void spawn_level_bots(ServerState&, HostHooks&) {}

}  // namespace kr::gameplay
