#include "gameplay/health_floor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::gameplay {

namespace {

constexpr std::int64_t kMostHealthPacks = 3;

// The nearest health spot (on or not) to the spot; infinity with none.
float distance_to_health(const HealthSpot& spot, std::span<const HealthSpot> spots) {
    float nearest = std::numeric_limits<float>::infinity();
    for (const HealthSpot& other : spots) {
        if (!other.health) {
            continue;
        }
        const float dx = spot.x - other.x;
        const float dy = spot.y - other.y;
        const float dz = spot.z - other.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A NaN never compares below, so it never becomes the nearest.
        if (d < nearest) {
            nearest = d;
        }
    }
    return nearest;
}

}  // namespace

std::uint32_t parse_min_health_packs(std::string_view text) {
    if (ron::trim_white_space(text).empty()) {
        return 2;
    }
    const std::int64_t value = leading_integer(text, kMostHealthPacks).value_or(0);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, kMostHealthPacks));
}

std::vector<HealthSpotChange> enforce_health_floor(std::uint32_t minimum,
                                                   std::span<const HealthSpot> input) {
    std::vector<HealthSpotChange> changes;
    const std::size_t n = input.size();
    const std::size_t target = n == 0 ? 0 : std::min<std::size_t>(n - 1, minimum);
    if (target == 0 || n < 3) {
        return changes;
    }
    std::vector<HealthSpot> spots(input.begin(), input.end());

    // One spot always keeps the random power-up. When every spot is on, the
    // first one gives its health up, so the map is never all health.
    if (std::all_of(spots.begin(), spots.end(), [](const HealthSpot& s) { return s.health; })) {
        auto off =
            std::find_if(spots.begin(), spots.end(), [](const HealthSpot& s) { return !s.on; });
        HealthSpot& keep = off != spots.end() ? *off : spots.front();
        keep.health = false;
        changes.push_back({keep.object, "TestPowerup"});
    }

    for (;;) {
        std::size_t covered = 0;
        std::size_t others = 0;
        for (const HealthSpot& s : spots) {
            covered += s.on && s.health ? 1 : 0;
            others += s.health ? 0 : 1;
        }
        if (covered >= target || others < 2) {
            break;
        }
        HealthSpot* chosen = nullptr;
        bool chosen_fresh = false;
        float chosen_distance = 0.0f;
        for (HealthSpot& s : spots) {
            if (!s.on || s.health) {
                continue;
            }
            const float d = distance_to_health(s, spots);
            // Fresh spots first, then the farthest; the later one on a tie.
            if (chosen == nullptr || s.fresh > chosen_fresh ||
                (s.fresh == chosen_fresh && d >= chosen_distance)) {
                chosen = &s;
                chosen_fresh = s.fresh;
                chosen_distance = d;
            }
        }
        if (chosen == nullptr) {
            break;
        }
        chosen->health = true;
        changes.push_back({chosen->object, "Heal"});
    }
    return changes;
}

}  // namespace kr::gameplay
