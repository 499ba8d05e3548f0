/*
 * Fills the two lists of data/pickups.ron, the pick-up records and the weighted weapons, and
 * writes them as one text file. The record of kind weapon carries no projectile itself; the
 * choices stand in the separate weapons list. Both lists and the layout are turned into text
 * before anything is stored, so they must be complete by then.
 */
#include "builtin_data.h"

#include <cstdint>

#include "assets/data/def_files.h"

namespace kr::assets::builtin {

// --- data/pickups.ron -------------------------------------------------------

void make_pickups(const std::filesystem::path& dir) {
    PickupsFile file;
    PickupsFileLayout layout;
    layout.header = {
        "The power-ups, and the power-up weapons a weapon pick-up rolls: per",
        "weapon its projectile and the sound played when it is picked up;",
        "`weight` (default 1): how many slots of the roll the weapon fills,",
        "i.e. its share of the random pick.",
        "See kr_assets::data::defs for the fields.",
    };

    // Equal bounds leave a single off time, 120000 ms or two minutes, where the weapon pick-up
    // below has a span of 60 to 90 seconds.
    file.pickups.push_back(make<PowerUpDef>({
        {"name", "BrainData"},
        {"category", "PowerUp"},
        {"shape", "models/tanks/brain.dts"},
        {"kind", "brain"},
        {"shadow", "1"},
        {"shadow_animation", "1"},
        {"starts_on", "1"},
        {"min_off_ms", "120000"},
        {"max_off_ms", "120000"},
        {"sound", "PupOnSound"},
        {"sound_off", "PupOffSound"},
    }));
    file.pickups.push_back(make<PowerUpDef>({
        {"name", "TestPowerup"},
        {"category", "PowerUp"},
        {"shape", "models/items/powerup.dts"},
        {"kind", "weapon"},
        {"shadow", "1"},
        {"shadow_animation", "1"},
        {"starts_on", "0"},
        {"min_off_ms", "60000"},
        {"max_off_ms", "90000"},
        {"sound", "PupOnSound"},
        {"sound_off", "PupOffSound"},
        {"ai_pickup", "1"},
    }));
    file.pickups.push_back(make<PowerUpDef>({
        {"name", "Heal"},
        {"category", "PowerUp"},
        {"shape", "models/items/health.dts"},
        {"kind", "health"},
        {"shadow", "1"},
        {"shadow_animation", "1"},
        {"starts_on", "0"},
        {"min_off_ms", "90000"},
        {"max_off_ms", "120000"},
        {"sound", "PupOnSound"},
        {"sound_off", "PupOffSound"},
        {"ai_pickup", "1"},
    }));
    // Sets neither starts_on nor the off times, so those keep whatever PowerUpDef starts with.
    file.pickups.push_back(make<PowerUpDef>({
        {"name", "Reload"},
        {"category", "PowerUp"},
        {"shape", "models/items/recharge.dts"},
        {"kind", "ammo"},
        {"shadow", "1"},
        {"sound_off", "ReloadSound"},
        {"activate_sequence", "activate"},
        {"static_shadow", "1"},
    }));
    file.pickups.push_back(make<PowerUpDef>({
        {"name", "DefaultGoal"},
        {"category", "Goal"},
        {"shape", "models/items/scrumgoal.dts"},
        {"kind", "goal"},
        {"shadow", "0"},
        {"shadow_animation", "0"},
        {"starts_on", "1"},
        {"min_off_ms", "0"},
        {"max_off_ms", "0"},
        {"sound", "PupOnSound"},
        {"sound_off", ""},
    }));

    struct Weapon {
        const char* projectile;
        const char* sound;
        std::uint32_t weight;
    };
    // The weights add up to 9, so by the rule in the header the mortar gets 1 slot of 9 and each
    // other weapon 2 of 9. Changing one weight shifts the share of them all.
    const Weapon weapons[] = {
        {"SpeedyProjectile", "ActivateSpeedy", 2}, {"BounceProjectile", "ActivateBounce", 2},
        {"SplashProjectile", "ActivateSplash", 2}, {"ScatterProjectile", "ActivateScatter", 2},
        {"MortarProjectile", "ActivateMortar", 1},
    };
    for (const Weapon& w : weapons) {
        // Filled by position, so the order must stay projectile, sound, weight.
        file.weapons.push_back({w.projectile, w.sound, w.weight});
    }

    const auto path = dir / "data/pickups.ron";
    write_text_file(path, write_pickups_file(file, layout));
}

}  // namespace kr::assets::builtin
