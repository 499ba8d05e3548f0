#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"

// The per-tank-kind scale table the host keeps for a match: one row for each
// of the nine medal tank kinds, in a fixed order, with the damage, armour and
// fire scales as texts.
namespace kr::gameplay {

inline constexpr std::array<std::string_view, 9> kScaleTankKinds = {
    "BronzeLightTank", "SilverLightTank", "GoldLightTank",   "BronzeMediumTank", "SilverMediumTank",
    "GoldMediumTank",  "BronzeHeavyTank", "SilverHeavyTank", "GoldHeavyTank",
};

// The rows first..first+count-1 (cut at the ninth): each scale widened to
// double and multiplied by the multiplier of its column (damage, armour,
// fire), written with six significant digits.
std::vector<ScaleRow> build_scale_records(const std::array<TankScales, 9>& base,
                                          const std::array<double, 3>& multipliers,
                                          std::size_t first, std::size_t count);

// All nine rows with every scale 1, the table of a match outside a campaign.
std::vector<ScaleRow> default_scale_table();

}  // namespace kr::gameplay
