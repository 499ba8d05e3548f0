/*
 * Builds the tank records together with the effect and physics records they refer to, and writes
 * them in one call to data/tanks.ron. The list runs from general to special: shared effects and
 * physics, MediumTank as the base, the tanks derived from it, then the bots, the boss and the
 * targets. A child lists the fields it sets itself and takes the rest from its parent, which must
 * stand earlier in the list. Effects, shapes, projectiles and drivers are referred to by plain
 * names, so a rename has to be carried through by hand.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/tanks.ron ---------------------------------------------------------

void make_tanks(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The tanks: their sounds and effects, shared physics, and each tank",
        "by colour and weight with its default cartridge and driver.",
        "See kr_assets::data::defs for the fields.",
    };

    // Root of the effect records. Collision sounds come in hard and soft pairs, and each hard
    // speed lies above its soft one: 10 against 1 for tanks and static objects, 10 against 4 for
    // the ground.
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
    // The order of the pairs matters: BabyBossFX has ufoFX as its parent, so ufoFX has to be
    // stored first. std::pair turns the literals into const char*, which gives both elements one
    // type although the names differ in length.
    for (const auto& [name, parent] :
         {std::pair{"ufoFX", "DefaultTankFx"}, std::pair{"BabyBossFX", "ufoFX"}}) {
        // Pitches and volumes equal those of DefaultTankFx; only the two engine sounds change. As
        // the figures are written out, tuning the engine of the root record does not reach these
        // two, while its collision settings still do.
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
    // MediumTank names this record in its misc field and no tank below sets another, so a change
    // here affects them all.
    defs.push_back(make<TankMiscDef>({
        {"name", "DefaultTankMisc"},
        {"boost_ticks", "5"},
        {"bounce_static", "0.4"},
        {"bounce_tank", "0.75"},
        {"unstuck_time", "1000"},
        {"unstuck_boost", "5"},
        {"repair_rate", "0"},
    }));

    // Base of all other tanks, directly or through another parent, so it has the longest list of
    // fields. A value changed here reaches those that don't override it: turret_pitch_range 21
    // passes to LightTank, while HeavyTank sets its own 24.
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
    // decel_rate, damage_scale and armor_scale repeat the parent's values, which pins them here
    // when MediumTank is tuned. Fields left out, such as coast_decel_rate, follow the parent.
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
    // suspension_range is not listed, so it stays at the 0.6 of MediumTank, against 0.8 for
    // LightTank.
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
    // Shares its projectile and driver with LightTank but derives from MediumTank, so changes to
    // LightTank don't reach it. Its armor_scale of 1.8 passes on to TargetSaucer.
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
        // The first letter picks the file: B gives bot01.dts, S gives bot02.dts and anything else,
        // here Gold, bot03.dts. A further colour needs a branch of its own or it gets the shape of
        // Gold.
        const std::string shape = std::string("models/tanks/bot0") +
                                  (colour[0] == 'B'   ? "1"
                                   : colour[0] == 'S' ? "2"
                                                      : "3") +
                                  ".dts";
        for (const char* weight : {"Light", "Medium", "Heavy"}) {
            // Bronze and Heavy, for example, give BronzeHeavyTank with the parent HeavyTank and
            // the driver BronzeHeavyAI. The weights must therefore match the names of the tanks
            // stored above.
            const std::string name = std::string(colour) + weight + "Tank";
            const std::string parent = std::string(weight) + "Tank";
            const std::string ai = std::string(colour) + weight + "AI";
            // The bot file goes into brain_shape; the tank's own shape stays that of the parent.
            defs.push_back(make<TankDef>({
                {"name", name},
                {"parent", parent},
                {"brain_shape", shape},
                {"ai", ai},
            }));
        }
    }

    // Takes what it doesn't list from HeavyTank, such as turret_yaw_range 68 and HeavyProjectile.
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
    // Three of the targets keep the top speed of their parent, 15.9, 11.9 and 16, while
    // TargetHeavy has 0.1 in place of 9.1.
    const Target targets[] = {
        {"TargetLight", "LightTank", "15.9", "8", "TargetLightAI"},
        {"TargetMedium", "MediumTank", "11.9", "12", "TargetMediumAI"},
        {"TargetHeavy", "HeavyTank", "0.1", "18", ""},
        {"TargetSaucer", "BabyBoss", "16", "3.5", "TargetSaucerAI"},
    };
    for (const Target& t : targets) {
        // The string_view makes this compare the text; == on two plain char pointers would compare
        // addresses.
        if (std::string_view(t.name) == "TargetHeavy") {
            DefElementLayout element;
            element.field_comments = {{
                "ai",
                {"No driver: the heavy target sits still (its driver was once named",
                 "\"TargetHeavytAI\", which is declared nowhere)."},
            }};
            // Done before the push, when defs.size() is the index the record is about to get. By
            // now 20 records are stored, 18 from above the loop and two targets, so the layout
            // grows to 21 entries and the note goes to index 20. After the push it would land on
            // TargetSaucer.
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

}  // namespace kr::assets::builtin
