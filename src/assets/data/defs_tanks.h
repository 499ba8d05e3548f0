#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/field_list.h"
#include "assets/number_text.h"

// Tank records: the tank itself, its chase camera, its sounds and effects,
// the physics the tanks share, and the bot drivers. The common fields `name`,
// `parent` and `extra` and the number and text forms are as described in
// defs_sounds.h.
namespace kr::assets {

// A bot driver. The only kind registered as a plain object rather than a
// datablock.
struct TankAiDef {
    static constexpr std::string_view kTypeName = "TankAiDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> home_range;
    std::optional<NumberText> target_range;
    std::optional<NumberText> disengage_range;
    std::optional<NumberText> aim;
    std::optional<NumberText> aim_speed;
    std::optional<NumberText> trigger_happy;
    std::optional<NumberText> long_shot_scale;
    std::optional<NumberText> flee_damage;
    std::optional<NumberText> flee_on_time;
    std::optional<NumberText> flee_off_time;
    std::optional<NumberText> scan_delay;
    std::optional<NumberText> follow;
    std::optional<NumberText> snipe_weight;
    std::optional<NumberText> ram_weight;
    std::optional<NumberText> flank_weight;
    std::optional<NumberText> back_weight;
    std::optional<NumberText> oc_weight;
    std::optional<NumberText> revenge_weight;
    FieldList extra;

    bool operator==(const TankAiDef&) const = default;
};

// A tank. Values it lacks (`spring_range_z`, for one) reach the tank
// parameters through `extra`.
struct TankDef {
    static constexpr std::string_view kTypeName = "TankDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> category;
    // `shape` and `brain_shape` are .dts paths.
    std::optional<std::string> shape;
    std::optional<std::string> brain_shape;
    // Name a TankCameraDef, a TankFxDef and a TankMiscDef.
    std::optional<std::string> camera;
    std::optional<std::string> fx;
    std::optional<std::string> misc;
    std::optional<NumberText> turn_rate;
    std::optional<NumberText> accel_rate;
    std::optional<NumberText> decel_rate;
    std::optional<NumberText> coast_decel_rate;
    std::optional<NumberText> anti_slide_rate;
    std::optional<NumberText> max_speed;
    std::optional<NumberText> turret_pitch_center;
    std::optional<NumberText> turret_yaw_range;
    std::optional<NumberText> turret_pitch_range;
    std::optional<NumberText> turret_auto_level;
    std::optional<NumberText> suspension_range;
    std::optional<NumberText> spring_range_x;
    std::optional<NumberText> spring_range_y;
    std::optional<NumberText> spring_vel_scale;
    std::optional<NumberText> spring_correct_scale1;
    std::optional<NumberText> spring_correct_scale2;
    std::optional<NumberText> damage_amount;
    std::optional<NumberText> damage_scale;
    std::optional<NumberText> armor_scale;
    std::optional<NumberText> fire_scale;
    // Names a ProjectileDef.
    std::optional<std::string> default_projectile;
    // Names a TankAiDef. Present and empty overrides an inherited driver
    // with none.
    std::optional<std::string> ai;
    FieldList extra;

    bool operator==(const TankDef&) const = default;
};

// A tank's chase camera.
struct TankCameraDef {
    static constexpr std::string_view kTypeName = "TankCameraDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> cam_focus_dist;
    std::optional<NumberText> cam_focus_up_dist;
    std::optional<NumberText> cam_backup_dist;
    std::optional<NumberText> cam_float_height;
    std::optional<NumberText> cam_smooth;
    std::optional<NumberText> cam_smooth_turn;
    std::optional<NumberText> cam_smooth_up;
    std::optional<NumberText> cam_fov;
    std::optional<NumberText> cam_near;
    FieldList extra;

    bool operator==(const TankCameraDef&) const = default;
};

// A tank's sounds and effects. Every field whose name ends in `sound` names
// a SoundDef.
struct TankFxDef {
    static constexpr std::string_view kTypeName = "TankFxDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> corpse_rotate_rate;
    std::optional<NumberText> corpse_shake_time;
    std::optional<NumberText> corpse_shake_speed;
    std::optional<NumberText> corpse_shake_amp;
    std::optional<NumberText> corpse_jump_height;
    std::optional<NumberText> corpse_flip_speed;
    std::optional<NumberText> corpse_smoke_time;
    std::optional<NumberText> corpse_fade_time;
    std::optional<NumberText> corpse_fade_speed;
    // Collisions with another tank, a static object and the ground.
    std::optional<std::string> hard_tank_collision_sound;
    std::optional<NumberText> hard_tank_collision_speed;
    std::optional<std::string> soft_tank_collision_sound;
    std::optional<NumberText> soft_tank_collision_speed;
    std::optional<NumberText> tank_collision_interval_ms;
    std::optional<std::string> hard_static_collision_sound;
    std::optional<NumberText> hard_static_collision_speed;
    std::optional<std::string> soft_static_collision_sound;
    std::optional<NumberText> soft_static_collision_speed;
    std::optional<NumberText> static_collision_interval_ms;
    std::optional<std::string> hard_ground_collision_sound;
    std::optional<NumberText> hard_ground_collision_speed;
    std::optional<std::string> soft_ground_collision_sound;
    std::optional<NumberText> soft_ground_collision_speed;
    std::optional<NumberText> ground_collision_interval_ms;
    std::optional<std::string> loose_head_sound;
    std::optional<std::string> fire_sound;
    std::optional<std::string> dry_fire_sound;
    std::optional<std::string> engine_knock_sound;
    std::optional<NumberText> engine_knock_start;
    std::optional<NumberText> engine_knock_min;
    std::optional<NumberText> engine_knock_max;
    std::optional<std::string> engine_sound_a;
    std::optional<NumberText> engine_pitch_a0;
    std::optional<NumberText> engine_pitch_a1;
    std::optional<NumberText> engine_vol_a0;
    std::optional<NumberText> engine_vol_a1;
    std::optional<std::string> engine_sound_b;
    std::optional<NumberText> engine_pitch_b0;
    std::optional<NumberText> engine_pitch_b1;
    std::optional<NumberText> engine_vol_b0;
    std::optional<NumberText> engine_vol_b1;
    std::optional<NumberText> damage_emitter_start;
    // Names an EmitterDef.
    std::optional<std::string> damage_emitter;
    // A node of the tank's shape.
    std::optional<std::string> damage_emitter_node;
    // Names a ProjectileDef.
    std::optional<std::string> brain_projectile;
    FieldList extra;

    bool operator==(const TankFxDef&) const = default;
};

// Physics shared by the tanks.
struct TankMiscDef {
    static constexpr std::string_view kTypeName = "TankMiscDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> boost_ticks;
    std::optional<NumberText> bounce_static;
    std::optional<NumberText> bounce_tank;
    std::optional<NumberText> unstuck_time;
    std::optional<NumberText> unstuck_boost;
    std::optional<NumberText> repair_rate;
    FieldList extra;

    bool operator==(const TankMiscDef&) const = default;
};

}  // namespace kr::assets
