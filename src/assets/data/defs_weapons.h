/*
 * Holds the settings of an aiming reticle and of a projectile as plain data, with no behaviour
 * beyond comparison. Apart from `name` and `extra`, each member is an optional, so a record can
 * tell a setting that was left out from one that was given as zero. A projectile points at its
 * reticle, explosions, emitter and sound by name, so nothing here checks that those records exist.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/field_list.h"
#include "assets/number_text.h"

// Weapon records: aiming reticles and projectiles (the cartridges a tank
// fires). The common fields `name`, `parent` and `extra` and the number and
// text forms are as described in defs_sounds.h.
namespace kr::assets {

// An empty optional carries no default of its own, so code that uses a reticle has to decide what
// a missing value means.
struct ReticleDef {
    static constexpr std::string_view kTypeName = "ReticleDef";

    std::string name;
    std::optional<std::string> parent;
    // The four image fields are .png paths.
    std::optional<std::string> image;
    std::optional<NumberText> size;
    std::optional<NumberText> start_time;
    std::optional<NumberText> time_step;
    std::optional<NumberText> tick_count;
    std::optional<NumberText> spacing_exponent;
    std::optional<NumberText> smooth_near;
    std::optional<NumberText> smooth_far;
    std::optional<NumberText> smooth_exponent;
    std::optional<NumberText> animate;
    std::optional<std::string> anim_image;
    std::optional<NumberText> anim_time;
    std::optional<NumberText> anim_size;
    std::optional<NumberText> show_spot;
    std::optional<std::string> spot_image;
    std::optional<NumberText> spot_size_near;
    std::optional<NumberText> spot_size_far;
    std::optional<std::string> ring_image;
    FieldList extra;

    // Compares member by member, `name`, `parent` and `extra` included. An empty optional equals
    // only another empty one, so a reticle without `size` differs from one that gives any `size`.
    // A member added to the struct joins the comparison by itself.
    bool operator==(const ReticleDef&) const = default;
};

// Owns its texts. Copying a projectile copies the names of the records it refers to, not those
// records.
struct ProjectileDef {
    static constexpr std::string_view kTypeName = "ProjectileDef";

    std::string name;
    std::optional<std::string> parent;
    std::optional<NumberText> velocity;
    std::optional<NumberText> inherit_velocity;
    std::optional<NumberText> bounces;
    std::optional<NumberText> blast_radius;
    std::optional<NumberText> rounds;
    std::optional<NumberText> keep_previous_weapon;
    std::optional<NumberText> can_be_kept;
    std::optional<NumberText> reload_ms;
    std::optional<NumberText> volley_delay_ms;
    std::optional<NumberText> volley_size;
    std::optional<NumberText> sync_ms;
    std::optional<NumberText> sync_lead_ms;
    std::optional<NumberText> damage;
    std::optional<NumberText> gravity_scale;
    std::optional<NumberText> sprite_scale;
    // An image or model path.
    std::optional<std::string> resource;
    // The four explosions name ExplosionDef records.
    std::optional<std::string> tank_explosion;
    std::optional<std::string> own_tank_explosion;
    std::optional<std::string> bounce_explosion;
    std::optional<std::string> other_explosion;
    // Names a ReticleDef.
    std::optional<std::string> reticle;
    std::optional<NumberText> bounce_factor;
    // Names an EmitterDef.
    std::optional<std::string> emitter;
    std::optional<NumberText> max_rotation;
    std::optional<NumberText> pellet_count;
    std::optional<NumberText> spread_angle;
    std::optional<NumberText> spread_exponent;
    std::optional<NumberText> spread_ring;
    std::optional<NumberText> spread_jitter;
    std::optional<NumberText> spread_inner;
    std::optional<NumberText> trail_length;
    std::optional<NumberText> launch_pitch_min;
    std::optional<NumberText> launch_pitch_max;
    std::optional<NumberText> launch_range_min;
    std::optional<NumberText> launch_range_max;
    std::optional<NumberText> max_life_ms;
    // Names a SoundDef.
    std::optional<std::string> fire_sound;
    // A .dts path.
    std::optional<std::string> display_shape;
    // A .png path.
    std::optional<std::string> exhaust_glow;
    std::optional<NumberText> exhaust_glow_size;
    std::optional<NumberText> exhaust_offset;
    FieldList extra;

    // Two projectiles with the same settings but different `extra` fields are unequal.
    bool operator==(const ProjectileDef&) const = default;
};

}  // namespace kr::assets
