#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/field_list.h"
#include "assets/number_text.h"

// Records of the things placed on a map and of the views onto it: the
// observer camera, editor markers, power-ups, boost and jump pads, the
// volcano and the ball. The common fields `name`, `parent` and `extra` and
// the number and text forms are as described in defs_sounds.h; numeric flags
// (`starts_on`, `no_pickup` and the like) are numbers holding 0 or 1.
namespace kr::assets {

// The observer's camera.
struct CameraDef {
    static constexpr std::string_view kTypeName = "CameraDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> mode;
    FieldList extra;

    bool operator==(const CameraDef&) const = default;
};

// A mission editor marker.
struct MarkerDef {
    static constexpr std::string_view kTypeName = "MarkerDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    // A .dts path.
    std::optional<std::string> shape;
    FieldList extra;

    bool operator==(const MarkerDef&) const = default;
};

struct PowerUpDef {
    static constexpr std::string_view kTypeName = "PowerUpDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    std::optional<std::string> shape;
    // "brain", "weapon", "health", "ammo" or "goal" in the built-in data.
    std::optional<std::string> kind;
    std::optional<NumberText> shadow;
    std::optional<NumberText> shadow_animation;
    std::optional<NumberText> starts_on;
    std::optional<NumberText> min_off_ms;
    std::optional<NumberText> max_off_ms;
    // `sound`, `sound_off` and `test_sound` name SoundDef records.
    std::optional<std::string> sound;
    std::optional<std::string> sound_off;
    std::optional<NumberText> ai_pickup;
    // A sequence of the power-up's own shape.
    std::optional<std::string> activate_sequence;
    std::optional<NumberText> static_shadow;
    // A scripted behaviour that the game implements itself.
    std::optional<std::string> behavior;
    // Names a ProjectileDef.
    std::optional<std::string> test_projectile;
    std::optional<std::string> test_sound;
    FieldList extra;

    bool operator==(const PowerUpDef&) const = default;
};

// A boost or jump pad. The four numbered state groups are separate fields:
// the digit is part of the key.
struct BoostDef {
    static constexpr std::string_view kTypeName = "BoostDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    std::optional<std::string> shape;
    // "additive" or "overridedir" in the built-in data.
    std::optional<std::string> kind;
    std::optional<NumberText> shadow;
    std::optional<NumberText> advance_delay_on_enter;
    std::optional<NumberText> num_states;
    std::optional<std::string> state_name1;
    std::optional<NumberText> velocity1;
    std::optional<NumberText> min_duration1;
    std::optional<std::string> state_name2;
    std::optional<NumberText> velocity2;
    std::optional<NumberText> min_duration2;
    std::optional<std::string> state_name3;
    std::optional<NumberText> velocity3;
    std::optional<NumberText> min_duration3;
    std::optional<std::string> state_name4;
    std::optional<NumberText> velocity4;
    std::optional<NumberText> min_duration4;
    std::optional<std::string> sound;
    FieldList extra;

    bool operator==(const BoostDef&) const = default;
};

// The volcano. The five numbered zone groups are separate fields, whatever
// `num_zones` holds.
struct VolcanoDef {
    static constexpr std::string_view kTypeName = "VolcanoDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    std::optional<NumberText> shadow;
    std::optional<NumberText> static_shadow;
    std::optional<std::string> shape;
    std::optional<NumberText> num_zones;
    std::optional<NumberText> min_attack_delay;
    std::optional<NumberText> max_attack_delay;
    std::optional<NumberText> min_attack_rocks;
    std::optional<NumberText> max_attack_rocks;
    std::optional<std::string> zone_name1;
    std::optional<NumberText> zone_weight1;
    std::optional<NumberText> zone_focus_weight1;
    std::optional<NumberText> zone_radius1;
    std::optional<std::string> zone_name2;
    std::optional<NumberText> zone_weight2;
    std::optional<NumberText> zone_focus_weight2;
    std::optional<NumberText> zone_radius2;
    std::optional<std::string> zone_name3;
    std::optional<NumberText> zone_weight3;
    std::optional<NumberText> zone_focus_weight3;
    std::optional<NumberText> zone_radius3;
    std::optional<std::string> zone_name4;
    std::optional<NumberText> zone_weight4;
    std::optional<NumberText> zone_focus_weight4;
    std::optional<NumberText> zone_radius4;
    std::optional<std::string> zone_name5;
    std::optional<NumberText> zone_weight5;
    std::optional<NumberText> zone_focus_weight5;
    std::optional<NumberText> zone_radius5;
    // Names the ProjectileDef of the rocks.
    std::optional<std::string> projectile;
    std::optional<std::string> sound;
    FieldList extra;

    bool operator==(const VolcanoDef&) const = default;
};

// The ball. It has one `spring_range`, where a tank has one per axis.
struct FlagDef {
    static constexpr std::string_view kTypeName = "FlagDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    std::optional<std::string> shape;
    std::optional<NumberText> bounce_terrain;
    std::optional<NumberText> bounce_static;
    std::optional<NumberText> friction_terrain;
    std::optional<NumberText> unstuck_time;
    std::optional<NumberText> unstuck_boost;
    std::optional<NumberText> spring_range;
    std::optional<NumberText> spring_vel_scale;
    std::optional<NumberText> spring_correct_scale1;
    std::optional<NumberText> spring_correct_scale2;
    std::optional<std::string> hard_collision_sound;
    std::optional<NumberText> hard_collision_speed;
    std::optional<std::string> soft_collision_sound;
    std::optional<NumberText> soft_collision_speed;
    std::optional<NumberText> collision_interval_ms;
    std::optional<std::string> snag_sound;
    std::optional<NumberText> no_pickup;
    FieldList extra;

    bool operator==(const FlagDef&) const = default;
};

}  // namespace kr::assets
