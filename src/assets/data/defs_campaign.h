#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/field_list.h"
#include "assets/number_text.h"

// The solo campaign's levels. The common fields `name`, `parent` and `extra`
// and the number and text forms are as described in defs_sounds.h.
namespace kr::assets {

// One level of the `levels` list of the campaign file. It stands in no
// union: the file writes it as a plain record, optionally named SpLevel.
struct SpLevel {
    static constexpr std::string_view kTypeName = "SpLevel";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> damage_scale;
    std::optional<NumberText> armor_scale;
    std::optional<NumberText> fire_scale;
    std::optional<NumberText> start_bots;
    std::optional<NumberText> max_live_bots;
    std::optional<NumberText> max_spawn_bots;
    std::optional<NumberText> end_bots;
    std::optional<NumberText> min_bot_ticks;
    std::optional<NumberText> max_bot_ticks;
    std::optional<NumberText> max_mission_ticks;
    std::optional<NumberText> quick_shot_time;
    // Shares of the bot classes and of the tank weights.
    std::optional<NumberText> bronze;
    std::optional<NumberText> silver;
    std::optional<NumberText> gold;
    std::optional<NumberText> light;
    std::optional<NumberText> medium;
    std::optional<NumberText> heavy;
    std::optional<NumberText> bronze_pts;
    std::optional<NumberText> silver_pts;
    std::optional<NumberText> gold_pts;
    std::optional<NumberText> boss_pts;
    std::optional<NumberText> brain_pts;
    // "Battle", "Boss" or "Brain" in the built-in data.
    std::optional<std::string> level_type;
    // A mission id: the name of missions/<id>.ron.
    std::optional<std::string> mission;
    std::optional<std::string> mission_briefing;
    // The campaign markers: the level number to continue at, and the
    // increments to add on the way.
    std::optional<NumberText> goto_level;
    std::optional<NumberText> add_damage_scale;
    std::optional<NumberText> add_armor_scale;
    std::optional<NumberText> add_fire_scale;
    std::optional<NumberText> add_bronze_pts;
    std::optional<NumberText> add_silver_pts;
    std::optional<NumberText> add_gold_pts;
    std::optional<NumberText> add_boss_pts;
    std::optional<NumberText> add_brain_pts;
    FieldList extra;

    bool operator==(const SpLevel&) const = default;
};

}  // namespace kr::assets
