#include "gameplay/health_floor.h"

namespace kr::gameplay {

// The setting's reading comes with the health floor's work; the default
// stands until then.
std::uint32_t parse_min_health_packs(std::string_view) {
    return 2;
}

std::vector<HealthSpotChange> enforce_health_floor(std::uint32_t, std::span<const HealthSpot>) {
    return {};
}

}  // namespace kr::gameplay
