#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/fields.h"
#include "game/params.h"
#include "game/shape_layout.h"
#include "game/vec.h"

// The typed form of a tank definition together with the records it names: its
// detail record (misc), its effect record (fx) and the projectiles it starts
// with. The engine builds one per definition name, shares it among the tanks
// of that definition, and applies the loaded shape to it once.
namespace kr::game {

// What the effect record gives: the corpse's smoke, fade and shake, and the
// brain's projectile.
struct TankFxParams {
    SharedProjectileParams brain_projectile;
    float corpse_smoke_time = 5.0f;
    float corpse_fade_time = 30.0f;
    float corpse_fade_speed = 1.0f;
    float damage_emitter_start = 0.0f;
    float hard_tank_collision_speed = 100.0f;
    float corpse_shake_time = 3.0f;
    float corpse_shake_speed = 1.0f;
    float corpse_shake_amp = 1.0f;
};

// How far each inner suspension point sits above the box bottom, scaled by the
// suspension range.
std::array<float, 4> suspension_inner_travel(const TankNodeLayout& layout, float suspension_range);

// How far each outer suspension point sits above the box bottom, less the
// mean height of the inner points.
std::array<float, 4> suspension_outer_rise(const TankNodeLayout& layout);

// What the world step asks of a tank's box for the tank and for every tank
// near it, worked out once per layout.
struct TankBoxFigures {
    // Half the box's diagonal: the farthest the box reaches from its centre.
    float half_diagonal = 0.0f;
    // The half diagonal and a margin: the reach of the tank's zone and
    // steering tests.
    float contact_radius = 0.0f;
    // Half the diagonal of the box's floor.
    float horizontal_half_size = 0.0f;
    // The box's centre in the tank's own frame.
    Vec3 centre;
};

TankBoxFigures tank_box_figures(const TankNodeLayout& layout);

struct TankParams {
    std::string name;
    std::string shape;
    // Rates per second (the world multiplies them by its step); turn rate and
    // turret angles in degrees.
    float turn_rate = 30.0f;
    float accel_rate = 10.0f;
    float decel_rate = 20.0f;
    float coast_decel_rate = 10.0f;
    float anti_slide_rate = 30.0f;
    float max_speed = 15.0f;
    float turret_pitch_center = 30.0f;
    float turret_yaw_range = 30.0f;
    float turret_pitch_range = 30.0f;
    // Above 0.01 the turret levels itself.
    float turret_auto_level = 0.0f;
    float suspension_range = 0.1f;
    float spring_range_x = 0.06f;
    float spring_range_y = 0.06f;
    float spring_range_z = 0.0f;
    float spring_vel_scale = 1.0f;
    float spring_correct_scale1 = 2.0f;
    float spring_correct_scale2 = 0.999f;
    float damage_amount = 10.0f;
    float damage_scale = 1.0f;
    float armor_scale = 1.0f;
    float fire_scale = 1.0f;
    SharedProjectileParams default_projectile;
    // From the detail record.
    float bounce_static = 0.5f;
    float bounce_tank = 0.5f;
    std::int32_t boost_ticks = 5;
    std::int32_t unstuck_time = 1000;
    float unstuck_boost = 5.0f;
    float repair_rate = 0.5f;
    TankFxParams fx;
    std::string brain_shape;
    // The built-in layout until the tank's shape is applied.
    TankNodeLayout layout = default_tank_node_layout();
    // Durations in seconds of the shape's death sequences; empty until the
    // shape is known.
    std::vector<float> death_times;
    // Both follow layout and suspension_range (update_suspension_rows); the
    // four points run right front, right rear, left rear, left front.
    std::array<float, 4> inner_travel = suspension_inner_travel(layout, suspension_range);
    std::array<float, 4> outer_rise = suspension_outer_rise(layout);
    // Follows the layout's box (update_suspension_rows).
    TankBoxFigures box_figures = tank_box_figures(layout);
};

// The eight corpse numbers of an effect record, with no brain projectile.
TankFxParams build_corpse_params(const RecordView& view);

// The store (may be null) resolves brain_projectile.
TankFxParams build_tank_fx_params(const RecordView& view, const FieldsStore* store);

// The store (may be null) resolves default_projectile, misc and fx; without
// one they all take their defaults.
TankParams build_tank_params(const RecordView& view, const FieldsStore* store);

// The TankDef record of that name, or nothing.
std::optional<TankParams> tank_params(const FieldsStore& store, std::string_view name);

// Recomputes inner_travel and outer_rise from the layout's box bottom and
// suspension points and from suspension_range, and the box figures from the
// layout's box; called again whenever the layout is replaced or changed.
void update_suspension_rows(TankParams& params);

}  // namespace kr::game
