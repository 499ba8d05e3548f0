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

// Scales, enemies and waves come with the campaign's work.
void set_level_scales(ServerState&, HostHooks&, float, float, float) {}

void spawn_enemy_bot(ServerState&, HostHooks&, const std::optional<std::string>&) {}

void reset_spawn_countdown(ServerState&) {}

void campaign_tick(ServerState&, HostHooks&) {}

// A destroyed tank changes nothing until the campaign is played.
void campaign_tank_destroyed(ServerState&, HostHooks&, ObjectId, bool, ObjectId) {}

}  // namespace kr::gameplay
