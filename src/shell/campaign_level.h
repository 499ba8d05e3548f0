#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "game/fields.h"

// One level entry of the solo campaign as the run, the tally, the solo menu
// and the host's level rules see it. The eight numbers from damage_scale to
// brain_pts are the level's current values: read from the definition, then
// raised by the jumps a run passes.
namespace kr::shell {

struct CampaignLevel {
    std::string mission;
    std::string mission_briefing;
    std::string level_type;
    std::string level_name;
    std::string level_class;
    game::FieldMap fields;
    double damage_scale = 0;
    double armor_scale = 0;
    double fire_scale = 0;
    double bronze_pts = 0;
    double silver_pts = 0;
    double gold_pts = 0;
    double boss_pts = 0;
    double brain_pts = 0;
    double add_damage_scale = 0;
    double add_armor_scale = 0;
    double add_fire_scale = 0;
    double add_bronze_pts = 0;
    double add_silver_pts = 0;
    double add_gold_pts = 0;
    double add_boss_pts = 0;
    double add_brain_pts = 0;
    // The entry's place in the campaign, 1 for the first.
    std::int32_t entry_number = 0;
    // Not 0: the entry is a jump back to the entry of that number.
    std::uint32_t goto_level = 0;

    bool operator==(const CampaignLevel&) const = default;
};

// The class name every level record carries.
inline constexpr std::string_view kLevelClass = "Level";

// A level from its definition record. Absent texts are empty, absent numbers
// 0; numbers are read leniently, goto_level clamped to 0..4294967295 and cut
// to its whole part. Never fails.
CampaignLevel read_campaign_level(const game::RecordView& record, std::int32_t entry_number);

// The text of a field by name (ASCII letter case ignored): the eight current
// values as 32-bit floats with six significant digits, every other key the
// definition's own text, empty when the definition lacks it.
std::string solo_level_parameters(const CampaignLevel& level, std::string_view key);

// The campaign's levels from its numbered level records, in order, with entry
// numbers 1, 2, 3 ...
std::vector<CampaignLevel> campaign_levels_from_records(
    const std::vector<assets::FieldRecord>& records);

// The same for data/campaign.ron under the asset root (a mod's copy first);
// empty when the file cannot be read or has no first level.
std::vector<CampaignLevel> load_campaign_levels(const std::filesystem::path& root);

}  // namespace kr::shell
