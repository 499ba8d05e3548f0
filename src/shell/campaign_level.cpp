/*
 * Turns level records into CampaignLevel values and answers questions about their fields by name.
 * load_campaign_levels hands the records to campaign_levels_from_records, which builds a field map
 * for each and passes it to read_campaign_level. A level then holds some numbers twice: as doubles
 * that can change later, and as the definition's text in `fields`. solo_level_parameters looks at
 * the doubles first, so a changed value wins over the text it was read from.
 */
#include "shell/campaign_level.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "assets/data/campaign.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace kr::shell {

namespace {

double number_field(const game::RecordView& record, std::string_view key) {
    const std::optional<std::string_view> text = game::field_map_get(record, key);
    return text ? platform::parse_number_lenient(*text) : 0.0;
}

std::uint32_t goto_field(const game::RecordView& record) {
    const std::optional<std::string_view> text = game::field_map_get(record, "goto_level");
    if (!text) {
        return 0;
    }
    const double x = platform::parse_number_lenient(*text);
    // The largest 32-bit value is exact in a double, so the comparison below is exact. Converting
    // a double beyond the target's range is undefined, which is why both ends are handled before
    // the cast.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    // Written so that not-a-number lands on 0.
    if (!(x > 0)) {
        return 0;
    }
    if (x >= kMax) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    // The cast drops the fraction: 2.9 gives 2, and 0.5 gives 0, which means no jump.
    return static_cast<std::uint32_t>(x);
}

// The current values the run changes; the level rules read them as text.
const double* current_value(const CampaignLevel& level, std::string_view folded_key) {
    // Only these eight names resolve to live numbers. The add_ fields are not listed, so
    // solo_level_parameters gives their definition text. A new changing value needs a row here, or
    // its readers keep getting the text it started with.
    const std::pair<std::string_view, const double CampaignLevel::*> kValues[] = {
        {"damage_scale", &CampaignLevel::damage_scale},
        {"armor_scale", &CampaignLevel::armor_scale},
        {"fire_scale", &CampaignLevel::fire_scale},
        {"bronze_pts", &CampaignLevel::bronze_pts},
        {"silver_pts", &CampaignLevel::silver_pts},
        {"gold_pts", &CampaignLevel::gold_pts},
        {"boss_pts", &CampaignLevel::boss_pts},
        {"brain_pts", &CampaignLevel::brain_pts},
    };
    for (const auto& [name, member] : kValues) {
        if (folded_key == name) {
            // Points into `level`, so it is valid only while that level lives and stays in place.
            return &(level.*member);
        }
    }
    return nullptr;
}

}  // namespace

CampaignLevel read_campaign_level(const game::RecordView& record, std::int32_t entry_number) {
    CampaignLevel level;
    level.mission = std::string(game::field_map_get_or(record, "mission", ""));
    level.mission_briefing = std::string(game::field_map_get_or(record, "mission_briefing", ""));
    level.level_type = std::string(game::field_map_get_or(record, "level_type", ""));
    level.level_name = record.name;
    level.level_class = record.class_name;
    // The whole map is kept, including the keys also read into members, so that
    // solo_level_parameters can give any other field as text.
    level.fields = record.fields;
    level.damage_scale = number_field(record, "damage_scale");
    level.armor_scale = number_field(record, "armor_scale");
    level.fire_scale = number_field(record, "fire_scale");
    level.bronze_pts = number_field(record, "bronze_pts");
    level.silver_pts = number_field(record, "silver_pts");
    level.gold_pts = number_field(record, "gold_pts");
    level.boss_pts = number_field(record, "boss_pts");
    level.brain_pts = number_field(record, "brain_pts");
    level.add_damage_scale = number_field(record, "add_damage_scale");
    level.add_armor_scale = number_field(record, "add_armor_scale");
    level.add_fire_scale = number_field(record, "add_fire_scale");
    level.add_bronze_pts = number_field(record, "add_bronze_pts");
    level.add_silver_pts = number_field(record, "add_silver_pts");
    level.add_gold_pts = number_field(record, "add_gold_pts");
    level.add_boss_pts = number_field(record, "add_boss_pts");
    level.add_brain_pts = number_field(record, "add_brain_pts");
    level.entry_number = entry_number;
    level.goto_level = goto_field(record);
    return level;
}

std::string solo_level_parameters(const CampaignLevel& level, std::string_view key) {
    // Folded once for both lookups, which compare exactly.
    const std::string folded = to_ascii_lower(key);
    // Must come before the map lookup: the map still holds the starting text. With "1" in the
    // definition and the value since raised to 1.5, the answer is "1.5".
    if (const double* value = current_value(level, folded)) {
        // Narrowed as the level rules read it: beyond the float range an
        // infinity, as IEEE conversion gives.
        const float narrowed = static_cast<float>(*value);
        return platform::format_f32(narrowed);
    }
    // The level's own fields, the key map folded like the definition's.
    const auto found = level.fields.find(folded);
    return found == level.fields.end() ? std::string() : found->second;
}

std::vector<CampaignLevel> campaign_levels_from_records(
    const std::vector<assets::FieldRecord>& records) {
    std::vector<CampaignLevel> levels;
    levels.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A fresh view for each record, so no field of one level carries over into the next.
        game::RecordView view;
        view.name = records[i].name;
        view.class_name = std::string(kLevelClass);
        game::build_field_map(view.fields, records[i].fields);
        // Numbered from 1, as goto_level counts entries and keeps 0 for no jump.
        levels.push_back(read_campaign_level(view, static_cast<std::int32_t>(i + 1)));
    }
    return levels;
}

std::vector<CampaignLevel> load_campaign_levels(const std::filesystem::path& root) {
    return campaign_levels_from_records(assets::load_solo_level_records(root));
}

}  // namespace kr::shell
