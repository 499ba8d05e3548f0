/*
 * Builds a tank's parameters from its definition record, following the records it names, and
 * derives suspension and box figures from the node layout. Reading comes first: plain fields are
 * taken from the tank's record, then the detail and effects records are looked up in the same
 * store. The derived figures come last, because they depend on the layout and on the suspension
 * range just read. They are stored copies, so a later change to either input leaves them stale
 * until update_suspension_rows runs again.
 */
#include "game/tank_params.h"

#include <cmath>
#include <cstddef>

#include "game/statics.h"
#include "ron/reader.h"

namespace kr::game {

namespace {

// The record that a reference field of the tank names, read whatever its
// class; nothing when the name is absent or blank, there is no store, or the
// store lacks the record.
std::optional<RecordView> named_record(const RecordView& view, std::string_view key,
                                       const FieldsStore* store) {
    const auto value = field_map_get(view, key);
    if (!value || store == nullptr) {
        return std::nullopt;
    }
    // Trimming comes before the empty test, so a name of nothing but white space counts as no
    // reference instead of being looked up.
    const std::string_view target = ron::trim_white_space(*value);
    if (target.empty()) {
        return std::nullopt;
    }
    return record_field_map(*store, target);
}

}  // namespace

// Each inner node's height above the box's floor, scaled by the range. With a floor at -0.2, a
// node at 0.4 and a range of 0.5, the travel is 0.5 * 0.6 = 0.3.
std::array<float, 4> suspension_inner_travel(const TankNodeLayout& layout, float suspension_range) {
    const float zmin = layout.bounds_min.z;
    std::array<float, 4> travel{};
    for (std::size_t i = 0; i < 4; ++i) {
        travel[i] = suspension_range * (layout.inner_nodes[i].z - zmin);
    }
    return travel;
}

// How far each outer node stands above the mean height of the four inner ones; negative when it is
// lower. Inner heights of 0.2, 0.2, 0.4 and 0.4 over the floor have the mean 0.3, so an outer node
// 0.5 over the floor gets 0.2.
std::array<float, 4> suspension_outer_rise(const TankNodeLayout& layout) {
    const float zmin = layout.bounds_min.z;
    std::array<float, 4> d{};
    for (std::size_t i = 0; i < 4; ++i) {
        d[i] = layout.inner_nodes[i].z - zmin;
    }
    // Float addition depends on its order, so summing the nodes in another order could change the
    // last bits of every rise.
    const float mean = (((d[0] + d[1]) + d[2]) + d[3]) * 0.25f;
    std::array<float, 4> rise{};
    for (std::size_t i = 0; i < 4; ++i) {
        rise[i] = (layout.outer_nodes[i].z - zmin) - mean;
    }
    return rise;
}

// A box of 3 by 4 by 12 gives a half diagonal of 6.5, a contact radius of 6.6 and a horizontal
// half size of 2.5. The contact radius here spans all three axes plus a margin; the upright
// cylinders of move_tank use the horizontal diagonal alone.
TankBoxFigures tank_box_figures(const TankNodeLayout& layout) {
    const Bounds box{layout.bounds_min, layout.bounds_max};
    TankBoxFigures figures;
    figures.half_diagonal = 0.5f * length(box.max - box.min);
    figures.contact_radius = figures.half_diagonal + 0.1f;
    const float dx = box.max.x - box.min.x;
    const float dy = box.max.y - box.min.y;
    figures.horizontal_half_size = 0.5f * std::sqrt(dx * dx + dy * dy);
    figures.centre = bounds_centre(box);
    return figures;
}

// Must run after every change of the layout or the suspension range. The box figures depend on the
// layout only, yet are renewed here too so that all three stay in step.
void update_suspension_rows(TankParams& params) {
    params.inner_travel = suspension_inner_travel(params.layout, params.suspension_range);
    params.outer_rise = suspension_outer_rise(params.layout);
    params.box_figures = tank_box_figures(params.layout);
}

// Each read passes the member's present value as its fallback, so a key the record lacks leaves
// the default. The projectile reference is not filled in here, since resolving it takes a store.
TankFxParams build_corpse_params(const RecordView& view) {
    TankFxParams fx;
    fx.corpse_smoke_time = read_f32_field(view, "corpse_smoke_time", fx.corpse_smoke_time);
    fx.corpse_fade_time = read_f32_field(view, "corpse_fade_time", fx.corpse_fade_time);
    fx.corpse_fade_speed = read_f32_field(view, "corpse_fade_speed", fx.corpse_fade_speed);
    fx.damage_emitter_start = read_f32_field(view, "damage_emitter_start", fx.damage_emitter_start);
    fx.hard_tank_collision_speed =
        read_f32_field(view, "hard_tank_collision_speed", fx.hard_tank_collision_speed);
    fx.corpse_shake_time = read_f32_field(view, "corpse_shake_time", fx.corpse_shake_time);
    fx.corpse_shake_speed = read_f32_field(view, "corpse_shake_speed", fx.corpse_shake_speed);
    fx.corpse_shake_amp = read_f32_field(view, "corpse_shake_amp", fx.corpse_shake_amp);
    return fx;
}

TankFxParams build_tank_fx_params(const RecordView& view, const FieldsStore* store) {
    TankFxParams fx = build_corpse_params(view);
    fx.brain_projectile = resolve_projectile_ref(view, "brain_projectile", store);
    return fx;
}

TankParams build_tank_params(const RecordView& view, const FieldsStore* store) {
    TankParams p;
    p.name = view.name;
    p.shape = read_text_field(view, "shape");
    p.turn_rate = read_f32_field(view, "turn_rate", p.turn_rate);
    p.accel_rate = read_f32_field(view, "accel_rate", p.accel_rate);
    p.decel_rate = read_f32_field(view, "decel_rate", p.decel_rate);
    // No range check is made on the rates here; drive_tank is where a negative coasting or
    // anti-slide rate counts as 0.
    p.coast_decel_rate = read_f32_field(view, "coast_decel_rate", p.coast_decel_rate);
    p.anti_slide_rate = read_f32_field(view, "anti_slide_rate", p.anti_slide_rate);
    p.max_speed = read_f32_field(view, "max_speed", p.max_speed);
    p.turret_pitch_center = read_f32_field(view, "turret_pitch_center", p.turret_pitch_center);
    p.turret_yaw_range = read_f32_field(view, "turret_yaw_range", p.turret_yaw_range);
    p.turret_pitch_range = read_f32_field(view, "turret_pitch_range", p.turret_pitch_range);
    p.turret_auto_level = read_f32_field(view, "turret_auto_level", p.turret_auto_level);
    p.suspension_range = read_f32_field(view, "suspension_range", p.suspension_range);
    p.spring_range_x = read_f32_field(view, "spring_range_x", p.spring_range_x);
    p.spring_range_y = read_f32_field(view, "spring_range_y", p.spring_range_y);
    p.spring_range_z = read_f32_field(view, "spring_range_z", p.spring_range_z);
    p.spring_vel_scale = read_f32_field(view, "spring_vel_scale", p.spring_vel_scale);
    p.spring_correct_scale1 =
        read_f32_field(view, "spring_correct_scale1", p.spring_correct_scale1);
    p.spring_correct_scale2 =
        read_f32_field(view, "spring_correct_scale2", p.spring_correct_scale2);
    p.damage_amount = read_f32_field(view, "damage_amount", p.damage_amount);
    p.damage_scale = read_f32_field(view, "damage_scale", p.damage_scale);
    p.armor_scale = read_f32_field(view, "armor_scale", p.armor_scale);
    p.fire_scale = read_f32_field(view, "fire_scale", p.fire_scale);
    p.default_projectile = resolve_projectile_ref(view, "default_projectile", store);

    // The tank record's own keys of these names are never read: only the
    // detail record's.
    if (const auto misc = named_record(view, "misc", store)) {
        // Without a detail record these six members keep their defaults, even if the tank's own
        // record has such keys.
        p.bounce_static = read_f32_field(*misc, "bounce_static", p.bounce_static);
        p.bounce_tank = read_f32_field(*misc, "bounce_tank", p.bounce_tank);
        p.boost_ticks = read_i32_field(*misc, "boost_ticks", p.boost_ticks);
        p.unstuck_time = read_i32_field(*misc, "unstuck_time", p.unstuck_time);
        p.unstuck_boost = read_f32_field(*misc, "unstuck_boost", p.unstuck_boost);
        p.repair_rate = read_f32_field(*misc, "repair_rate", p.repair_rate);
    }
    if (const auto fx = named_record(view, "fx", store)) {
        // Replaces the effects as a whole, starting from fresh defaults; with no such record the
        // default effects stay.
        p.fx = build_tank_fx_params(*fx, store);
    }
    p.brain_shape = read_text_field(view, "brain_shape");
    // The layout is the built-in one until the shape is applied; the rows
    // follow it with the suspension range just read.
    update_suspension_rows(p);
    return p;
}

// The one store serves both the search for the tank's record and, through the callback, the
// records and projectiles that it refers to.
std::optional<TankParams> tank_params(const FieldsStore& store, std::string_view name) {
    return build_record_of_class(store, name, "TankDef", [&](const RecordView& view) {
        return build_tank_params(view, &store);
    });
}

}  // namespace kr::game
