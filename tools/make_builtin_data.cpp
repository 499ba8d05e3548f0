// Writes the program's own definition files data/tanks.ron and
// data/weapons.ron from their tables through the definition writer, so that
// the shipped text is exactly what our writer makes of those records.
//
//   make_builtin_data <builtin dir>
//
// Built with the project (target make_builtin_data) and run by hand from the
// source tree; its output is committed:
//
//   build/tools/make_builtin_data builtin

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/data/def_fields.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "assets/number_text.h"

namespace {

using namespace kr::assets;

using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "make_builtin_data: %s\n", message.c_str());
    std::exit(1);
}

// Sets one field of a record by its name; the slot decides whether the value
// is a text or a number.
template <typename R>
void set(R& record, std::string_view name, std::string_view value) {
    for (const auto& spec : FieldTable<R>::fields) {
        if (spec.name != name) {
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, std::string> ||
                              std::is_same_v<T, std::optional<std::string>>) {
                    record.*member = std::string(value);
                } else if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
                    auto number = check_number_text(value);
                    if (!number) {
                        die("not a number: " + std::string(value));
                    }
                    record.*member = *number;
                } else {
                    die("no table value form for field " + std::string(name));
                }
            },
            spec.slot);
        return;
    }
    die("unknown field " + std::string(name));
}

template <typename R>
R make(Values values) {
    R record;
    for (const auto& [name, value] : values) {
        set(record, name, value);
    }
    return record;
}

void write_file(const std::filesystem::path& path, const std::vector<Def>& defs,
                const DefListLayout& layout) {
    auto text = write_def_list(defs, layout);
    if (!text.ok()) {
        die(path.string() + ": " + text.error());
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out.flush()) {
        die(path.string() + ": cannot write");
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), text->size());
}

// --- data/tanks.ron ---------------------------------------------------------

void make_tanks(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The tanks: their sounds and effects, shared physics, and each tank",
        "by colour and weight with its default cartridge and driver.",
        "See kr_assets::data::defs for the fields.",
    };

    defs.push_back(make<TankFxDef>({
        {"name", "DefaultTankFx"},
        {"corpse_rotate_rate", "0.06"},
        {"corpse_shake_time", "0.8"},
        {"corpse_shake_speed", "1"},
        {"corpse_shake_amp", "1"},
        {"corpse_jump_height", "0.5"},
        {"corpse_flip_speed", "0.3"},
        {"corpse_smoke_time", "4"},
        {"corpse_fade_time", "4"},
        {"corpse_fade_speed", "1"},
        {"hard_tank_collision_sound", "TankCollSound"},
        {"hard_tank_collision_speed", "10"},
        {"soft_tank_collision_sound", "SoftCollSound"},
        {"soft_tank_collision_speed", "1"},
        {"tank_collision_interval_ms", "200"},
        {"hard_static_collision_sound", "StaticCollSound"},
        {"hard_static_collision_speed", "10"},
        {"soft_static_collision_sound", "SoftCollSound"},
        {"soft_static_collision_speed", "1"},
        {"static_collision_interval_ms", "200"},
        {"hard_ground_collision_sound", "StaticCollSound"},
        {"hard_ground_collision_speed", "10"},
        {"soft_ground_collision_sound", "SoftCollSound"},
        {"soft_ground_collision_speed", "4"},
        {"ground_collision_interval_ms", "200"},
        {"loose_head_sound", "EjectSound"},
        {"fire_sound", "FireSound"},
        {"dry_fire_sound", "DryFireSound"},
        {"engine_knock_sound", "EngineKnockSound"},
        {"engine_knock_start", "1.1"},
        {"engine_knock_min", "5"},
        {"engine_knock_max", "20"},
        {"engine_sound_a", "TankIdleSound"},
        {"engine_pitch_a0", "1"},
        {"engine_pitch_a1", "1.4"},
        {"engine_vol_a0", "0.3"},
        {"engine_vol_a1", "0.2"},
        {"engine_sound_b", "TankEngineSound"},
        {"engine_pitch_b0", "0.8"},
        {"engine_pitch_b1", "1.3"},
        {"engine_vol_b0", "0.1"},
        {"engine_vol_b1", "0.6"},
        {"damage_emitter_start", "0.3"},
        {"damage_emitter", "SmokeEmitter"},
        {"damage_emitter_node", "smoke1"},
        {"brain_projectile", "BrainProjectile"},
    }));
    for (const auto& [name, parent] :
         {std::pair{"ufoFX", "DefaultTankFx"}, std::pair{"BabyBossFX", "ufoFX"}}) {
        defs.push_back(make<TankFxDef>({
            {"name", name},
            {"parent", parent},
            {"engine_sound_a", "SaucerEngineSound"},
            {"engine_pitch_a0", "1"},
            {"engine_pitch_a1", "1.4"},
            {"engine_vol_a0", "0.3"},
            {"engine_vol_a1", "0.2"},
            {"engine_sound_b", "SaucerEngineSound"},
            {"engine_pitch_b0", "0.8"},
            {"engine_pitch_b1", "1.3"},
            {"engine_vol_b0", "0.1"},
            {"engine_vol_b1", "0.6"},
        }));
    }
    defs.push_back(make<TankMiscDef>({
        {"name", "DefaultTankMisc"},
        {"boost_ticks", "5"},
        {"bounce_static", "0.4"},
        {"bounce_tank", "0.75"},
        {"unstuck_time", "1000"},
        {"unstuck_boost", "5"},
        {"repair_rate", "0"},
    }));

    defs.push_back(make<TankDef>({
        {"name", "MediumTank"},
        {"category", "Tanks"},
        {"shape", "models/tanks/tank02.dts"},
        {"brain_shape", "models/tanks/brainjar02.dts"},
        {"camera", "DefaultTankCamera"},
        {"fx", "DefaultTankFx"},
        {"misc", "DefaultTankMisc"},
        {"turn_rate", "68"},
        {"accel_rate", "12"},
        {"decel_rate", "20"},
        {"coast_decel_rate", "10"},
        {"anti_slide_rate", "11.1"},
        {"max_speed", "11.9"},
        {"turret_pitch_center", "2"},
        {"turret_yaw_range", "58.5"},
        {"turret_pitch_range", "21"},
        {"turret_auto_level", "0.5"},
        {"suspension_range", "0.6"},
        {"spring_range_x", "0.06"},
        {"spring_range_y", "0.06"},
        {"spring_vel_scale", "1"},
        {"spring_correct_scale1", "2"},
        {"spring_correct_scale2", "0.99"},
        {"damage_amount", "14"},
        {"damage_scale", "1"},
        {"armor_scale", "1"},
        {"fire_scale", "1"},
        {"default_projectile", "DefaultProjectile"},
        {"ai", "GoldMediumAI"},
    }));
    defs.push_back(make<TankDef>({
        {"name", "LightTank"},
        {"parent", "MediumTank"},
        {"shape", "models/tanks/tank01.dts"},
        {"brain_shape", "models/tanks/brainjar01.dts"},
        {"turn_rate", "61"},
        {"accel_rate", "14"},
        {"decel_rate", "20"},
        {"anti_slide_rate", "10.9"},
        {"max_speed", "15.9"},
        {"turret_yaw_range", "53.5"},
        {"turret_auto_level", "0.92"},
        {"suspension_range", "0.8"},
        {"damage_amount", "11.8"},
        {"damage_scale", "1"},
        {"armor_scale", "1"},
        {"default_projectile", "LightProjectile"},
        {"ai", "GoldLightAI"},
    }));
    defs.push_back(make<TankDef>({
        {"name", "HeavyTank"},
        {"parent", "MediumTank"},
        {"shape", "models/tanks/tank03.dts"},
        {"brain_shape", "models/tanks/brainjar03.dts"},
        {"turn_rate", "82"},
        {"accel_rate", "8.5"},
        {"decel_rate", "7.85"},
        {"anti_slide_rate", "8.25"},
        {"max_speed", "9.1"},
        {"turret_yaw_range", "68"},
        {"turret_pitch_range", "24"},
        {"turret_auto_level", "1"},
        {"damage_amount", "21"},
        {"damage_scale", "1"},
        {"armor_scale", "1"},
        {"default_projectile", "HeavyProjectile"},
        {"ai", "GoldHeavyAI"},
    }));
    defs.push_back(make<TankDef>({
        {"name", "BabyBoss"},
        {"parent", "MediumTank"},
        {"shape", "models/tanks/tank05.dts"},
        {"brain_shape", "models/tanks/brainjar04.dts"},
        {"fx", "BabyBossFX"},
        {"turn_rate", "61"},
        {"accel_rate", "15"},
        {"decel_rate", "16"},
        {"anti_slide_rate", "10.2"},
        {"max_speed", "16"},
        {"turret_yaw_range", "33.5"},
        {"turret_auto_level", "0.92"},
        {"suspension_range", "0.8"},
        {"damage_amount", "10"},
        {"damage_scale", "1"},
        {"armor_scale", "1.8"},
        {"default_projectile", "LightProjectile"},
        {"ai", "GoldLightAI"},
    }));

    // The bot tanks change only the brain shape and the driver of their base.
    for (const char* colour : {"Bronze", "Silver", "Gold"}) {
        const std::string shape = std::string("models/tanks/bot0") +
                                  (colour[0] == 'B'   ? "1"
                                   : colour[0] == 'S' ? "2"
                                                      : "3") +
                                  ".dts";
        for (const char* weight : {"Light", "Medium", "Heavy"}) {
            const std::string name = std::string(colour) + weight + "Tank";
            const std::string parent = std::string(weight) + "Tank";
            const std::string ai = std::string(colour) + weight + "AI";
            defs.push_back(make<TankDef>({
                {"name", name},
                {"parent", parent},
                {"brain_shape", shape},
                {"ai", ai},
            }));
        }
    }

    defs.push_back(make<TankDef>({
        {"name", "BossTank"},
        {"parent", "HeavyTank"},
        {"shape", "models/tanks/tank04.dts"},
        {"brain_shape", "models/tanks/bot03.dts"},
        {"fx", "ufoFX"},
        {"turn_rate", "50"},
        {"accel_rate", "8"},
        {"decel_rate", "20"},
        {"coast_decel_rate", "10"},
        {"anti_slide_rate", "11.1"},
        {"max_speed", "8"},
        {"damage_amount", "45"},
        {"ai", "BossAI"},
    }));

    struct Target {
        const char* name;
        const char* parent;
        const char* max_speed;
        const char* damage_amount;
        const char* ai;
    };
    const Target targets[] = {
        {"TargetLight", "LightTank", "15.9", "8", "TargetLightAI"},
        {"TargetMedium", "MediumTank", "11.9", "12", "TargetMediumAI"},
        {"TargetHeavy", "HeavyTank", "0.1", "18", ""},
        {"TargetSaucer", "BabyBoss", "16", "3.5", "TargetSaucerAI"},
    };
    for (const Target& t : targets) {
        if (std::string_view(t.name) == "TargetHeavy") {
            DefElementLayout element;
            element.field_comments = {{
                "ai",
                {"No driver: the heavy target sits still (its driver was once named",
                 "\"TargetHeavytAI\", which is declared nowhere)."},
            }};
            layout.elements.resize(defs.size() + 1);
            layout.elements[defs.size()] = std::move(element);
        }
        defs.push_back(make<TankDef>({
            {"name", t.name},
            {"parent", t.parent},
            {"max_speed", t.max_speed},
            {"damage_amount", t.damage_amount},
            {"default_projectile", "ZeroProjectile"},
            {"ai", t.ai},
        }));
    }

    write_file(dir / "data" / "tanks.ron", defs, layout);
}

// --- data/weapons.ron -------------------------------------------------------

void make_weapons(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The cartridges a tank fires (projectiles) and their aiming reticles.",
        "See kr_assets::data::defs for the fields.",
    };
    const auto comment_next = [&](std::vector<std::string> lines) {
        layout.elements.resize(defs.size() + 1);
        layout.elements[defs.size()].comments = std::move(lines);
    };

    defs.push_back(make<ReticleDef>({
        {"name", "DefaultReticle"},
        {"image", "models/reticles/reticle.png"},
        {"size", "1.2"},
        {"start_time", "0.08"},
        {"time_step", "0.18"},
        {"tick_count", "15"},
        {"spacing_exponent", "1.4"},
        {"smooth_near", "0.02"},
        {"smooth_far", "0.63"},
        {"smooth_exponent", "0.2"},
        {"animate", "0"},
        {"anim_image", "models/reticles/reticle.png"},
        {"anim_time", "750"},
        {"anim_size", "0.3"},
        {"show_spot", "1"},
        {"spot_image", "models/reticles/reticlespot.png"},
        {"spot_size_near", "0.72"},
        {"spot_size_far", "2.2"},
    }));
    defs.push_back(make<ReticleDef>({
        {"name", "LightReticle"},
        {"parent", "DefaultReticle"},
        {"start_time", "0.1"},
        {"time_step", "0.2"},
        {"tick_count", "15"},
        {"spacing_exponent", "1.5"},
        {"smooth_near", "0.02"},
        {"smooth_far", "0.83"},
        {"smooth_exponent", "0.2"},
    }));
    defs.push_back(make<ReticleDef>({
        {"name", "HeavyReticle"},
        {"parent", "DefaultReticle"},
        {"start_time", "0.06"},
        {"time_step", "0.16"},
        {"tick_count", "15"},
        {"smooth_near", "0.02"},
        {"smooth_far", "0.63"},
        {"smooth_exponent", "0.2"},
    }));
    defs.push_back(make<ReticleDef>({
        {"name", "SpeedyReticle"},
        {"parent", "DefaultReticle"},
        {"image", "models/reticles/speedyreticle.png"},
        {"size", "1.2"},
        {"start_time", "0.04"},
        {"time_step", "0.08"},
        {"spacing_exponent", "1.6"},
        {"animate", "0"},
        {"anim_image", "models/reticles/speedyreticle.png"},
        {"anim_time", "750"},
        {"anim_size", "0.3"},
    }));
    for (const auto& [name, image] :
         {std::pair{"BounceReticle", "models/reticles/bouncereticle.png"},
          std::pair{"OtherReticle", "models/reticles/splashreticle.png"}}) {
        defs.push_back(make<ReticleDef>({
            {"name", name},
            {"parent", "DefaultReticle"},
            {"image", image},
            {"size", "1.2"},
            {"start_time", "0.21"},
            {"time_step", "0.6"},
            {"spacing_exponent", "1"},
            {"smooth_near", "0.02"},
            {"animate", "0"},
            {"anim_image", image},
            {"anim_time", "750"},
            {"anim_size", "0.3"},
        }));
    }
    comment_next({
        "Mortar: dots along the high arc to about 3 s of flight (20 marks,",
        "the last at 0.15 + 19 x 0.15 s), a big landing spot (3, 4.5, not",
        "0.72, 2.2) and a ring as wide as the blast.",
    });
    defs.push_back(make<ReticleDef>({
        {"name", "MortarReticle"},
        {"parent", "DefaultReticle"},
        {"image", "models/reticles/mortarreticle.png"},
        {"size", "2.2"},
        {"start_time", "0.15"},
        {"time_step", "0.15"},
        {"tick_count", "20"},
        {"spacing_exponent", "1"},
        {"smooth_near", "0.02"},
        {"smooth_far", "0.63"},
        {"smooth_exponent", "0.2"},
        {"spot_size_near", "3"},
        {"spot_size_far", "4.5"},
        {"ring_image", "models/reticles/mortarreticle.png"},
    }));
    comment_next({
        "Scatter: the cone the pellets fly in, as far as they fly (0.6 s,",
        "about 66 m): brackets along the middle pellet's path, each as wide",
        "as the cone there (spread_angle); size 0.4 is the smallest. The",
        "last of 8 marks is at about 0.59 s (0.05 + 0.029 x 7^1.5). No end",
        "spot. Ice-cyan: it reads on grass, blue night and lava, apart",
        "from the green default and the orange pellets.",
    });
    defs.push_back(make<ReticleDef>({
        {"name", "ScatterReticle"},
        {"parent", "DefaultReticle"},
        {"image", "models/reticles/scatterreticle.png"},
        {"size", "0.4"},
        {"start_time", "0.05"},
        {"time_step", "0.029"},
        {"tick_count", "8"},
        {"spacing_exponent", "1.5"},
        {"smooth_near", "0.02"},
        {"smooth_far", "0.4"},
        {"smooth_exponent", "0.2"},
        {"show_spot", "0"},
    }));

    defs.push_back(make<ProjectileDef>({
        {"name", "defaultProjectile"},
        {"velocity", "85"},
        {"inherit_velocity", "0.97"},
        {"bounces", "0"},
        {"blast_radius", "0"},
        {"rounds", "145"},
        {"keep_previous_weapon", "0"},
        {"can_be_kept", "1"},
        {"reload_ms", "150"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "5"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "1"},
        {"gravity_scale", "0.4"},
        {"sprite_scale", "0.4"},
        {"resource", "models/projectiles/defaultprojectile.png"},
        {"tank_explosion", "DefaultTankExplosion"},
        {"own_tank_explosion", "DefaultOwnTankExplosion"},
        {"bounce_explosion", "DefaultExplosion"},
        {"other_explosion", "DefaultExplosion"},
        {"reticle", "DefaultReticle"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "LightProjectile"},
        {"parent", "defaultProjectile"},
        {"velocity", "77"},
        {"inherit_velocity", "1"},
        {"rounds", "220"},
        {"reload_ms", "125"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "8"},
        {"damage", "0.87"},
        {"gravity_scale", "0.4"},
        {"sprite_scale", "0.4"},
        {"reticle", "LightReticle"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "HeavyProjectile"},
        {"parent", "defaultProjectile"},
        {"velocity", "120"},
        {"inherit_velocity", "0.96"},
        {"rounds", "180"},
        {"reload_ms", "180"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "3"},
        {"damage", "1.4"},
        {"gravity_scale", "0.5"},
        {"sprite_scale", "0.4"},
        {"reticle", "HeavyReticle"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "SpeedyProjectile"},
        {"velocity", "190"},
        {"inherit_velocity", "0.97"},
        {"bounces", "0"},
        {"blast_radius", "0"},
        {"rounds", "35"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "0"},
        {"reload_ms", "100"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "5"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "1"},
        {"gravity_scale", "0.3"},
        {"sprite_scale", "0.6"},
        {"resource", "models/projectiles/speedyprojectile.png"},
        {"tank_explosion", "DefaultTankExplosion"},
        {"own_tank_explosion", "DefaultTankExplosion"},
        {"bounce_explosion", "DefaultExplosion"},
        {"other_explosion", "DefaultExplosion"},
        {"reticle", "SpeedyReticle"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "BounceProjectile"},
        {"velocity", "35"},
        {"inherit_velocity", "0.93"},
        {"bounces", "8"},
        {"blast_radius", "2"},
        {"rounds", "45"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "0"},
        {"reload_ms", "150"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "4"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "1"},
        {"gravity_scale", "1.7"},
        {"sprite_scale", "0.6"},
        {"resource", "models/projectiles/bounceprojectile.png"},
        {"tank_explosion", "BounceTankExplosion"},
        {"own_tank_explosion", "BounceOwnTankExplosion"},
        {"bounce_explosion", "BounceBump"},
        {"other_explosion", "BounceExplosion"},
        {"reticle", "BounceReticle"},
        {"bounce_factor", "0.5"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "brainProjectile"},
        {"velocity", "21"},
        {"inherit_velocity", "1"},
        {"bounces", "8"},
        {"blast_radius", "0"},
        {"rounds", "0"},
        {"keep_previous_weapon", "0"},
        {"can_be_kept", "0"},
        {"reload_ms", "0"},
        {"volley_delay_ms", "0"},
        {"volley_size", "0"},
        {"sync_ms", "0"},
        {"sync_lead_ms", "0"},
        {"damage", "0"},
        {"gravity_scale", "0"},
        {"sprite_scale", "0.2"},
        {"resource", ""},
        {"tank_explosion", ""},
        {"bounce_explosion", ""},
        {"other_explosion", ""},
        {"reticle", ""},
        {"bounce_factor", "0.5"},
        {"emitter", "RocketEmitter"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "SplashProjectile"},
        {"velocity", "40"},
        {"inherit_velocity", "1"},
        {"bounces", "0"},
        {"blast_radius", "5"},
        {"rounds", "10"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "0"},
        {"reload_ms", "1000"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "1"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "3"},
        {"gravity_scale", "0.5"},
        {"sprite_scale", "0.7"},
        {"resource", "models/projectiles/areaprojectile.png"},
        {"tank_explosion", "SplashExplosion"},
        {"own_tank_explosion", "SplashExplosion"},
        {"bounce_explosion", "DefaultExplosion"},
        {"other_explosion", "SplashExplosion"},
        {"reticle", "OtherReticle"},
    }));
    comment_next({
        "Mortar: a shell lobbed at 65 to 50 degrees, its reach on flat",
        "ground linear in barrel pitch: 20 m barrel down, 150 m barrel up.",
        "Gravity 7 brings it down fast: about 1.1 s of flight at",
        "20 m, 2.0 s at 85 m, 2.3 s at 150 m. The widest splash (11), few",
        "rounds, long reload. At 8 a hit a LightTank (11.8) or MediumTank",
        "(14) falls to two hits, a HeavyTank (21) to three (damage_amount).",
        "A small rocket mesh, nose first along the arc,",
        "with an exhaust glow and a smoke trail.",
    });
    defs.push_back(make<ProjectileDef>({
        {"name", "MortarProjectile"},
        {"velocity", "75"},
        {"inherit_velocity", "0"},
        {"bounces", "0"},
        {"blast_radius", "11"},
        {"rounds", "6"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "0"},
        {"reload_ms", "1800"},
        {"volley_delay_ms", "1800"},
        {"volley_size", "1"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "8"},
        {"gravity_scale", "7"},
        {"sprite_scale", "1.4"},
        {"resource", "models/projectiles/mortarprojectile.png"},
        {"tank_explosion", "MortarExplosion"},
        {"own_tank_explosion", "MortarExplosion"},
        {"bounce_explosion", "DefaultExplosion"},
        {"other_explosion", "MortarExplosion"},
        {"reticle", "MortarReticle"},
        {"emitter", "MortarSmokeEmitter"},
        {"launch_pitch_min", "50"},
        {"launch_pitch_max", "65"},
        {"launch_range_min", "20"},
        {"launch_range_max", "150"},
        {"fire_sound", "MortarFire"},
        {"display_shape", "models/projectiles/mortarrocket.dts"},
        {"exhaust_glow", "models/projectiles/scatterprojectile.png"},
        {"exhaust_glow_size", "2.0"},
        {"exhaust_offset", "1.0"},
    }));
    comment_next({
        "Scatter: seven pellets a shot, one in the middle and six evenly on",
        "a ring of 6 degrees, turned a little from shot to shot. Gone after",
        "0.6 s (about 66 m). A full close hit deals 4.55 (7 x 0.65):",
        "a LightTank falls to 3 shots, a MediumTank to 4, a HeavyTank to 5;",
        "fewer hit further out. Small yellow-orange pellets with a",
        "short tracer streak.",
    });
    // This entry gives spread_inner before spread_jitter.
    {
        DefElementLayout& element = layout.elements[defs.size()];
        for (const auto& spec : FieldTable<ProjectileDef>::fields) {
            element.field_order.emplace_back(spec.name);
        }
        auto& order = element.field_order;
        const auto jitter = std::find(order.begin(), order.end(), "spread_jitter");
        const auto inner = std::find(order.begin(), order.end(), "spread_inner");
        std::iter_swap(jitter, inner);
    }
    defs.push_back(make<ProjectileDef>({
        {"name", "ScatterProjectile"},
        {"velocity", "110"},
        {"inherit_velocity", "0.97"},
        {"bounces", "0"},
        {"blast_radius", "0"},
        {"rounds", "16"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "0"},
        {"reload_ms", "700"},
        {"volley_delay_ms", "700"},
        {"volley_size", "1"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "0.65"},
        {"gravity_scale", "0.4"},
        {"sprite_scale", "0.35"},
        {"resource", "models/projectiles/scatterprojectile.png"},
        {"tank_explosion", "ScatterTankExplosion"},
        {"own_tank_explosion", "ScatterTankExplosion"},
        {"bounce_explosion", "DefaultExplosion"},
        {"other_explosion", "ScatterExplosion"},
        {"reticle", "ScatterReticle"},
        {"pellet_count", "7"},
        {"spread_angle", "6"},
        {"spread_ring", "1"},
        {"spread_jitter", "0.2"},
        {"spread_inner", "1"},
        {"trail_length", "1.6"},
        {"max_life_ms", "600"},
        {"fire_sound", "ScatterFire"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "VolcanoRock"},
        {"velocity", "63"},
        {"inherit_velocity", "0"},
        {"bounces", "5"},
        {"blast_radius", "5"},
        {"rounds", "1"},
        {"keep_previous_weapon", "1"},
        {"can_be_kept", "1"},
        {"reload_ms", "250"},
        {"volley_delay_ms", "1000"},
        {"volley_size", "1"},
        {"sync_ms", "1000"},
        {"sync_lead_ms", "500"},
        {"damage", "3"},
        {"gravity_scale", "0.75"},
        {"sprite_scale", "1"},
        {"resource", "models/volcano/volcanorock01.dts"},
        {"tank_explosion", "RockExplosion"},
        {"own_tank_explosion", "RockExplosion"},
        {"bounce_explosion", "RockBump"},
        {"other_explosion", "RockExplosion"},
        {"reticle", "OtherReticle"},
        {"bounce_factor", "0.3"},
        {"emitter", "RocksmokeEmitter"},
        {"max_rotation", "25"},
    }));
    defs.push_back(make<ProjectileDef>({
        {"name", "ZeroProjectile"},
        {"parent", "defaultProjectile"},
        {"rounds", "0"},
    }));

    write_file(dir / "data" / "weapons.ron", defs, layout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builtin_data <builtin dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    make_tanks(dir);
    make_weapons(dir);
    return 0;
}
