/*
 * Turns loosely typed text records from the fields store into parameter structs that own their
 * text. The lookups by name go through build_record_of_class, which checks the record's class and
 * then runs the matching builder on its view; the builders also work directly on a view the caller
 * already has. Builders pull each key through the four small readers, so the handling of absent
 * and malformed values is decided there and nowhere else. Boost and volcano records reuse the
 * power-up builder for their common keys, and a volcano also follows a reference to a projectile
 * record. Nothing is cached or kept between calls, and apart from the pellet count, numbers are
 * passed on as read, without range checks.
 */
#include "game/params.h"

#include <cstddef>
#include <string>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"

namespace kr::game {

namespace {

// "{prefix}{n}": the numbered keys of pad states and volcano zones.
std::string numbered_key(std::string_view prefix, int n) {
    // The key is built as an owned string. Callers pass the result straight to a reader taking a
    // string_view, which works because the temporary lives until the end of that full expression;
    // storing the view in a variable would leave it dangling.
    std::string key(prefix);
    key += std::to_string(n);
    return key;
}

}  // namespace

// Absent and empty keys both give an empty string, so a caller can't tell them apart. The text is
// copied untrimmed, which matters to code that later compares it, such as the power-up kind.
std::string read_text_field(const RecordView& view, std::string_view key) {
    return std::string(field_map_get_or(view, key, {}));
}

// The fallback covers absence only. With the projectile default of 30, a record without "velocity"
// gets 30, while one whose "velocity" holds a word gets 0.
float read_f32_field(const RecordView& view, std::string_view key, float fallback) {
    const auto value = field_map_get(view, key);
    return value ? platform::parse_f32_lenient(*value) : fallback;
}

// Same rule as read_f32_field: the fallback is returned only when the key is missing, so a
// malformed "reload_ms" gives 0 and not the default 1000.
std::int32_t read_i32_field(const RecordView& view, std::string_view key, std::int32_t fallback) {
    const auto value = field_map_get(view, key);
    return value ? platform::parse_i32_lenient(*value) : fallback;
}

bool read_bool_field(const RecordView& view, std::string_view key, bool fallback) {
    const auto value = field_map_get(view, key);
    if (!value) {
        return fallback;
    }
    // The word is tested first because the numeric parse below would read it as 0. So " TRUE " and
    // "2" both give true, while "0", "false" and "yes" give false, even for a flag whose default
    // is true.
    if (equals_ignore_ascii_case(ron::trim_white_space(*value), "true")) {
        return true;
    }
    return platform::parse_f32_lenient(*value) != 0.0f;
}

std::optional<RecordView> find_record_of_class(const FieldsStore& store, std::string_view name,
                                               std::string_view expected_class) {
    std::optional<RecordView> view = record_field_map(store, name);
    // The presence test has to come first, since the class name is read through the optional. A
    // record of another class gives the same empty result as a missing one, so callers can't tell
    // which happened.
    if (!view || !equals_ignore_ascii_case(view->class_name, expected_class)) {
        return std::nullopt;
    }
    return view;
}

// Each number and flag passes its own member as the fallback, so the default is written once, in
// the struct, and an absent key leaves it unchanged. Text fields have no fallback: an absent key
// sets them to empty, and a non-empty default in the struct would be lost.
ProjectileParams build_projectile_params(const RecordView& view) {
    ProjectileParams p;
    p.name = view.name;
    p.sprite_scale = read_f32_field(view, "sprite_scale", p.sprite_scale);
    p.velocity = read_f32_field(view, "velocity", p.velocity);
    p.inherit_velocity = read_f32_field(view, "inherit_velocity", p.inherit_velocity);
    p.bounces = read_i32_field(view, "bounces", p.bounces);
    p.bounce_factor = read_f32_field(view, "bounce_factor", p.bounce_factor);
    p.blast_radius = read_f32_field(view, "blast_radius", p.blast_radius);
    p.rounds = read_i32_field(view, "rounds", p.rounds);
    p.keep_previous_weapon = read_bool_field(view, "keep_previous_weapon", p.keep_previous_weapon);
    p.can_be_kept = read_bool_field(view, "can_be_kept", p.can_be_kept);
    p.reload_ms = read_i32_field(view, "reload_ms", p.reload_ms);
    p.volley_delay_ms = read_i32_field(view, "volley_delay_ms", p.volley_delay_ms);
    p.volley_size = read_i32_field(view, "volley_size", p.volley_size);
    p.sync_ms = read_i32_field(view, "sync_ms", p.sync_ms);
    p.sync_lead_ms = read_i32_field(view, "sync_lead_ms", p.sync_lead_ms);
    p.damage = read_f32_field(view, "damage", p.damage);
    p.gravity_scale = read_f32_field(view, "gravity_scale", p.gravity_scale);
    p.max_rotation = read_f32_field(view, "max_rotation", p.max_rotation);
    p.resource = read_text_field(view, "resource");
    p.tank_explosion = read_text_field(view, "tank_explosion");
    p.own_tank_explosion = read_text_field(view, "own_tank_explosion");
    p.bounce_explosion = read_text_field(view, "bounce_explosion");
    p.other_explosion = read_text_field(view, "other_explosion");
    p.reticle = read_text_field(view, "reticle");
    p.emitter = read_text_field(view, "emitter");
    // The spread code lays out at most nine pellets and always at least one.
    const std::int32_t pellets = read_i32_field(view, "pellet_count", 1);
    // Applied after the read, so malformed text is covered too: it reads 0 and becomes 1. Likewise
    // -3 gives 1, 5 stays 5 and 12 gives 9.
    p.pellet_count = pellets < 2 ? 1 : (pellets > 9 ? 9 : pellets);
    p.spread_angle = read_f32_field(view, "spread_angle", p.spread_angle);
    p.spread_exponent = read_f32_field(view, "spread_exponent", p.spread_exponent);
    p.spread_ring = read_bool_field(view, "spread_ring", p.spread_ring);
    p.spread_jitter = read_f32_field(view, "spread_jitter", p.spread_jitter);
    p.spread_inner = read_f32_field(view, "spread_inner", p.spread_inner);
    p.trail_length = read_f32_field(view, "trail_length", p.trail_length);
    p.launch_pitch_min = read_f32_field(view, "launch_pitch_min", p.launch_pitch_min);
    p.launch_pitch_max = read_f32_field(view, "launch_pitch_max", p.launch_pitch_max);
    p.launch_range_min = read_f32_field(view, "launch_range_min", p.launch_range_min);
    p.launch_range_max = read_f32_field(view, "launch_range_max", p.launch_range_max);
    p.max_life_ms = read_i32_field(view, "max_life_ms", p.max_life_ms);
    p.fire_sound = read_text_field(view, "fire_sound");
    p.display_shape = read_text_field(view, "display_shape");
    p.exhaust_glow = read_text_field(view, "exhaust_glow");
    p.exhaust_glow_size = read_f32_field(view, "exhaust_glow_size", p.exhaust_glow_size);
    p.exhaust_offset = read_f32_field(view, "exhaust_offset", p.exhaust_offset);
    // Must come after sprite_scale is read, because the member's own default only fits a scale of
    // 1. A scale of 3 gives 1.5.
    p.half_size = 0.5f * p.sprite_scale;
    return p;
}

std::optional<ProjectileParams> projectile_params(const FieldsStore& store, std::string_view name) {
    return build_record_of_class(store, name, "ProjectileDef", build_projectile_params);
}

SharedProjectileParams resolve_projectile_ref(const RecordView& view, std::string_view key,
                                              const FieldsStore* store) {
    const auto value = field_map_get(view, key);
    // An absent key and a null store end here, before the store is dereferenced below. The null
    // result is an ordinary answer, not an error.
    if (!value || store == nullptr) {
        return nullptr;
    }
    const std::string_view target = ron::trim_white_space(*value);
    // A key that is present but blank counts as no reference, so no lookup is made with an empty
    // name.
    if (target.empty()) {
        return nullptr;
    }
    // Whatever the named record's class: keys it lacks take the projectile
    // defaults.
    const auto target_view = record_field_map(*store, target);
    if (!target_view) {
        return nullptr;
    }
    // The struct owns its strings, so the result doesn't depend on the view after this call. Two
    // records naming the same projectile get equal but separate objects; compare contents, not
    // pointers.
    return std::make_shared<const ProjectileParams>(build_projectile_params(*target_view));
}

// Reads only the keys common to power-ups, boosts and volcanoes and doesn't check the class, so
// the other builders can call it on their own records. A key added here is read for all three.
PowerUpParams power_up_params(const RecordView& view) {
    PowerUpParams p;
    p.name = view.name;
    p.kind = read_text_field(view, "kind");
    p.shape = read_text_field(view, "shape");
    p.min_off_ms = read_i32_field(view, "min_off_ms", p.min_off_ms);
    p.max_off_ms = read_i32_field(view, "max_off_ms", p.max_off_ms);
    p.starts_on = read_bool_field(view, "starts_on", p.starts_on);
    p.ai_pickup = read_bool_field(view, "ai_pickup", p.ai_pickup);
    p.sequence_names[1] = read_text_field(view, "activate_sequence");
    return p;
}

// Looks at the kind as stored, so "Health" matches but "health " with a trailing space doesn't.
bool is_health_or_weapon_kind(const PowerUpParams& power_up) {
    return equals_ignore_ascii_case(power_up.kind, "health") ||
           equals_ignore_ascii_case(power_up.kind, "weapon");
}

BoostParams build_boost_params(const RecordView& view) {
    BoostParams p;
    p.power_up = power_up_params(view);
    // A lowered copy is compared, which leaves the stored kind in its original spelling.
    // "OverrideDir" gives mode 2, "Override" gives 1, and an empty or unknown kind gives 0.
    const std::string kind = to_ascii_lower(p.power_up.kind);
    p.velocity_mode = kind == "override" ? 1 : (kind == "overridedir" ? 2 : 0);
    p.advance_delay_on_enter = read_i32_field(view, "advance_delay_on_enter", 0);
    p.num_states = read_i32_field(view, "num_states", 0);
    // Keys count from 1 and slots from 0, so "state_name5" fills slot 4. The bound is the array
    // size and not num_states: a record claiming 9 states can't write past the end, and a
    // "state_name6" key is ignored.
    for (int n = 1; n <= 5; ++n) {
        p.state_names[n - 1] = read_text_field(view, numbered_key("state_name", n));
    }
    for (int n = 1; n <= 5; ++n) {
        p.velocities[n - 1] = read_f32_field(view, numbered_key("velocity", n), 0.0f);
    }
    for (int n = 1; n <= 5; ++n) {
        p.min_durations[n - 1] = read_i32_field(view, numbered_key("min_duration", n), 0);
    }
    // Minimum and maximum are read independently and not put in order, so a record may yield a
    // maximum below its minimum.
    for (int n = 1; n <= 5; ++n) {
        p.max_durations[n - 1] = read_i32_field(view, numbered_key("max_duration", n), 0);
    }
    return p;
}

std::optional<BoostParams> boost_params(const FieldsStore& store, std::string_view name) {
    return build_record_of_class(store, name, "BoostDef", build_boost_params);
}

VolcanoParams build_volcano_params(const RecordView& view, const FieldsStore* store) {
    VolcanoParams p;
    p.power_up = power_up_params(view);
    p.num_zones = read_i32_field(view, "num_zones", 0);
    p.min_attack_delay = read_i32_field(view, "min_attack_delay", 0);
    p.max_attack_delay = read_i32_field(view, "max_attack_delay", 0);
    p.min_attack_rocks = read_i32_field(view, "min_attack_rocks", 0);
    p.max_attack_rocks = read_i32_field(view, "max_attack_rocks", 0);
    for (int n = 1; n <= 5; ++n) {
        // A reference, so the reads below write into the returned struct; a copy would drop them.
        // A zone with no keys keeps weight 0 and radius 10.
        VolcanoZone& zone = p.zones[n - 1];
        zone.name = read_text_field(view, numbered_key("zone_name", n));
        zone.weight = read_i32_field(view, numbered_key("zone_weight", n), zone.weight);
        zone.focus_weight =
            read_i32_field(view, numbered_key("zone_focus_weight", n), zone.focus_weight);
        zone.radius = read_f32_field(view, numbered_key("zone_radius", n), zone.radius);
    }
    // A reference that can't be resolved doesn't fail the volcano: it is still returned, with a
    // null projectile that users must test for.
    p.projectile = resolve_projectile_ref(view, "projectile", store);
    return p;
}

std::optional<VolcanoParams> volcano_params(const FieldsStore& store, std::string_view name) {
    // The builder needs the store as well as the view, so a lambda supplies it. Capturing by
    // reference is fine because build_record_of_class calls the lambda before it returns and
    // doesn't keep it.
    return build_record_of_class(store, name, "VolcanoDef", [&](const RecordView& view) {
        return build_volcano_params(view, &store);
    });
}

// The bounds have no key and keep the struct's unit box here; they depend on the shape, which this
// builder only names.
FlagParams build_flag_params(const RecordView& view) {
    FlagParams p;
    p.name = view.name;
    p.shape = read_text_field(view, "shape");
    p.bounce_terrain = read_f32_field(view, "bounce_terrain", p.bounce_terrain);
    p.bounce_static = read_f32_field(view, "bounce_static", p.bounce_static);
    p.friction_terrain = read_f32_field(view, "friction_terrain", p.friction_terrain);
    p.unstuck_time = read_i32_field(view, "unstuck_time", p.unstuck_time);
    p.unstuck_boost = read_f32_field(view, "unstuck_boost", p.unstuck_boost);
    p.no_pickup = read_bool_field(view, "no_pickup", p.no_pickup);
    p.practice = read_bool_field(view, "practice", p.practice);
    return p;
}

std::optional<FlagParams> flag_params(const FieldsStore& store, std::string_view name) {
    return build_record_of_class(store, name, "FlagDef", build_flag_params);
}

// The spot's flag, image and sizes are read separately: show_spot can be true with an empty
// spot_image, and an image alone doesn't turn the flag on.
ReticleParams build_reticle_params(const RecordView& view) {
    ReticleParams p;
    p.name = view.name;
    p.image = read_text_field(view, "image");
    p.size = read_f32_field(view, "size", p.size);
    p.start_time = read_f32_field(view, "start_time", p.start_time);
    p.time_step = read_f32_field(view, "time_step", p.time_step);
    p.tick_count = read_i32_field(view, "tick_count", p.tick_count);
    p.spacing_exponent = read_f32_field(view, "spacing_exponent", p.spacing_exponent);
    p.smooth_near = read_f32_field(view, "smooth_near", p.smooth_near);
    p.smooth_far = read_f32_field(view, "smooth_far", p.smooth_far);
    p.smooth_exponent = read_f32_field(view, "smooth_exponent", p.smooth_exponent);
    p.show_spot = read_bool_field(view, "show_spot", p.show_spot);
    p.spot_image = read_text_field(view, "spot_image");
    p.spot_size_near = read_f32_field(view, "spot_size_near", p.spot_size_near);
    p.spot_size_far = read_f32_field(view, "spot_size_far", p.spot_size_far);
    p.ring_image = read_text_field(view, "ring_image");
    return p;
}

std::optional<ReticleParams> reticle_params(const FieldsStore& store, std::string_view name) {
    return build_record_of_class(store, name, "ReticleDef", build_reticle_params);
}

// Weights, ranges and times are taken one by one, with no check between them, so a disengage_range
// shorter than target_range passes through unchanged.
BotParams build_bot_params(const RecordView& view) {
    BotParams p;
    p.name = view.name;
    p.home_range = read_f32_field(view, "home_range", p.home_range);
    p.target_range = read_f32_field(view, "target_range", p.target_range);
    p.disengage_range = read_f32_field(view, "disengage_range", p.disengage_range);
    p.aim = read_f32_field(view, "aim", p.aim);
    p.aim_speed = read_f32_field(view, "aim_speed", p.aim_speed);
    p.trigger_happy = read_f32_field(view, "trigger_happy", p.trigger_happy);
    p.long_shot_scale = read_f32_field(view, "long_shot_scale", p.long_shot_scale);
    p.flee_damage = read_f32_field(view, "flee_damage", p.flee_damage);
    p.flee_on_time = read_i32_field(view, "flee_on_time", p.flee_on_time);
    p.flee_off_time = read_i32_field(view, "flee_off_time", p.flee_off_time);
    p.scan_delay = read_i32_field(view, "scan_delay", p.scan_delay);
    p.follow = read_bool_field(view, "follow", p.follow);
    p.snipe_weight = read_f32_field(view, "snipe_weight", p.snipe_weight);
    p.ram_weight = read_f32_field(view, "ram_weight", p.ram_weight);
    p.flank_weight = read_f32_field(view, "flank_weight", p.flank_weight);
    p.back_weight = read_f32_field(view, "back_weight", p.back_weight);
    p.oc_weight = read_f32_field(view, "oc_weight", p.oc_weight);
    p.revenge_weight = read_f32_field(view, "revenge_weight", p.revenge_weight);
    return p;
}

std::optional<BotParams> bot_params(const FieldsStore& store, std::string_view name) {
    // The class looked for is "TankAiDef", which doesn't follow the struct's name as the other
    // lookups do; a record of any other class gives nothing.
    return build_record_of_class(store, name, "TankAiDef", build_bot_params);
}

}  // namespace kr::game
