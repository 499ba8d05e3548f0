#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "assets/dts.h"
#include "game/fields.h"

// Typed parameter records built from the fields store in one pass, before the
// world or the engine uses a definition. Every field has a fixed default that
// applies only when its key is absent: a key that is present but does not
// parse reads 0 (numbers, integers) or false (flags), whatever the default.
// Values keep the units of the data (milliseconds where the key ends in "_ms",
// degrees, rates per second); the consumers convert them.
namespace kr::game {

// The shared field readers of the builders.
std::string read_text_field(const RecordView& view, std::string_view key);
float read_f32_field(const RecordView& view, std::string_view key, float fallback);
std::int32_t read_i32_field(const RecordView& view, std::string_view key, std::int32_t fallback);
// True for "true" in any ASCII case once trimmed, otherwise for a non-zero
// number.
bool read_bool_field(const RecordView& view, std::string_view key, bool fallback);

// The named record's view when its class is expected_class (ASCII letter case
// ignored), or nothing.
std::optional<RecordView> find_record_of_class(const FieldsStore& store, std::string_view name,
                                               std::string_view expected_class);

// The lookup every typed record shares: `build(view)` of the named record
// when its class is expected_class, else nothing.
template <typename Build>
auto build_record_of_class(const FieldsStore& store, std::string_view name,
                           std::string_view expected_class, Build&& build)
    -> std::optional<std::invoke_result_t<Build&, const RecordView&>> {
    const auto view = find_record_of_class(store, name, expected_class);
    if (!view) {
        return std::nullopt;
    }
    return build(*view);
}

struct ProjectileParams {
    std::string name;
    float sprite_scale = 1.0f;
    float velocity = 30.0f;
    float inherit_velocity = 1.0f;
    std::int32_t bounces = 0;
    float bounce_factor = 1.0f;
    float blast_radius = 0.0f;
    std::int32_t rounds = 0;
    bool keep_previous_weapon = false;
    bool can_be_kept = true;
    std::int32_t reload_ms = 1000;
    std::int32_t volley_delay_ms = 0;
    std::int32_t volley_size = 0;
    std::int32_t sync_ms = 1000;
    std::int32_t sync_lead_ms = 500;
    float damage = 1.0f;
    float gravity_scale = 1.0f;
    float max_rotation = 0.0f;
    // A shape file when it ends in ".dts", otherwise another resource.
    std::string resource;
    std::string tank_explosion;
    std::string own_tank_explosion;
    std::string bounce_explosion;
    std::string other_explosion;
    // The name of a ReticleDef record.
    std::string reticle;
    std::string emitter;
    // Always 1 to 9.
    std::int32_t pellet_count = 1;
    // Degrees, the full cone.
    float spread_angle = 0.0f;
    float spread_exponent = 1.0f;
    bool spread_ring = false;
    float spread_jitter = 0.0f;
    float spread_inner = 1.0f;
    float trail_length = 0.0f;
    float launch_pitch_min = 0.0f;
    float launch_pitch_max = 0.0f;
    float launch_range_min = 0.0f;
    float launch_range_max = 0.0f;
    // Below 1: no age limit.
    std::int32_t max_life_ms = 0;
    std::string fire_sound;
    std::string display_shape;
    std::string exhaust_glow;
    float exhaust_glow_size = 0.0f;
    float exhaust_offset = 0.0f;
    // 0.5 × sprite_scale; the engine replaces it with half the height of a
    // .dts resource's box once the shape loads, before it shares the value.
    float half_size = 0.5f;
};

// One value shared by every holder; each build makes a new one.
using SharedProjectileParams = std::shared_ptr<const ProjectileParams>;

ProjectileParams build_projectile_params(const RecordView& view);
std::optional<ProjectileParams> projectile_params(const FieldsStore& store, std::string_view name);

// The projectile record named by the key's trimmed value, read whatever its
// class, or null when the key is absent or blank, there is no store, or the
// store lacks the record.
SharedProjectileParams resolve_projectile_ref(const RecordView& view, std::string_view key,
                                              const FieldsStore* store);

struct PowerUpParams {
    std::string name;
    std::string kind;
    std::string shape;
    std::int32_t min_off_ms = 0;
    std::int32_t max_off_ms = 0;
    bool starts_on = true;
    bool ai_pickup = false;
    // Only slot 1 is read (activate_sequence); the others stay empty.
    std::array<std::string, 4> sequence_names;
};

PowerUpParams power_up_params(const RecordView& view);

// Whether tanks drive through the power-up: its kind is exactly "health" or
// "weapon", ASCII letter case ignored, nothing trimmed.
bool is_health_or_weapon_kind(const PowerUpParams& power_up);

struct BoostParams {
    PowerUpParams power_up;
    std::int32_t advance_delay_on_enter = 0;
    // As read; the slots below are five whatever it says.
    std::int32_t num_states = 0;
    // Slot i holds the key formed with i + 1 ("state_name1" fills slot 0).
    std::array<std::string, 5> state_names;
    std::array<float, 5> velocities{};
    std::array<std::int32_t, 5> min_durations{};
    std::array<std::int32_t, 5> max_durations{};
    // 1 for the kind "override", 2 for "overridedir" (ASCII letter case
    // ignored, nothing trimmed), otherwise 0.
    std::uint8_t velocity_mode = 0;
};

BoostParams build_boost_params(const RecordView& view);
std::optional<BoostParams> boost_params(const FieldsStore& store, std::string_view name);

struct VolcanoZone {
    std::string name;
    std::int32_t weight = 0;
    std::int32_t focus_weight = 0;
    float radius = 10.0f;
};

struct VolcanoParams {
    PowerUpParams power_up;
    // As read; there are five zones whatever it says.
    std::int32_t num_zones = 0;
    std::int32_t min_attack_delay = 0;
    std::int32_t max_attack_delay = 0;
    std::int32_t min_attack_rocks = 0;
    std::int32_t max_attack_rocks = 0;
    // Zone i holds the keys formed with i + 1 ("zone_name1" fills zone 0).
    std::array<VolcanoZone, 5> zones;
    SharedProjectileParams projectile;
};

VolcanoParams build_volcano_params(const RecordView& view, const FieldsStore* store);
std::optional<VolcanoParams> volcano_params(const FieldsStore& store, std::string_view name);

// The ball.
struct FlagParams {
    std::string name;
    std::string shape;
    float bounce_terrain = 0.0f;
    float bounce_static = 0.5f;
    float friction_terrain = 0.5f;
    std::int32_t unstuck_time = 1000;
    float unstuck_boost = 5.0f;
    bool no_pickup = false;
    bool practice = false;
    // The shape's box once it loads with an ordered one.
    assets::Box3 bounds{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
};

FlagParams build_flag_params(const RecordView& view);
std::optional<FlagParams> flag_params(const FieldsStore& store, std::string_view name);

struct ReticleParams {
    std::string name;
    std::string image;
    float size = 1.0f;
    float start_time = 0.5f;
    float time_step = 0.5f;
    std::int32_t tick_count = 10;
    float spacing_exponent = 1.0f;
    float smooth_near = 0.5f;
    float smooth_far = 0.5f;
    float smooth_exponent = 0.5f;
    bool show_spot = false;
    std::string spot_image;
    float spot_size_near = 1.0f;
    float spot_size_far = 1.0f;
    std::string ring_image;
};

ReticleParams build_reticle_params(const RecordView& view);
std::optional<ReticleParams> reticle_params(const FieldsStore& store, std::string_view name);

// A bot driver.
struct BotParams {
    std::string name;
    float home_range = 1000.0f;
    float target_range = 200.0f;
    float disengage_range = 400.0f;
    float aim = 0.5f;
    float aim_speed = 0.5f;
    float trigger_happy = 0.8f;
    float long_shot_scale = 4.0f;
    // A fraction of the tank's damage_amount.
    float flee_damage = 0.5f;
    std::int32_t flee_on_time = 8000;
    std::int32_t flee_off_time = 10000;
    std::int32_t scan_delay = 1500;
    bool follow = true;
    float snipe_weight = 1.0f;
    float ram_weight = 1.0f;
    float flank_weight = 1.0f;
    float back_weight = 1.0f;
    float oc_weight = 2.0f;
    float revenge_weight = 1.0f;
    bool operator==(const BotParams&) const = default;
};

BotParams build_bot_params(const RecordView& view);
std::optional<BotParams> bot_params(const FieldsStore& store, std::string_view name);

}  // namespace kr::game
