#pragma once

#include <cstdio>
#include <vector>

#include "assets/data/def_convert.h"
#include "gameplay/gameplay_data.h"
#include "support/builtin_registry.h"

// The game data as the engine builds it from the committed builtin/data
// files, power-up weapons included. Built once per test program.
namespace kr::test {

inline const gameplay::GameplayData& builtin_gameplay_data() {
    static const gameplay::GameplayData data = [] {
        std::vector<gameplay::PowerUpWeaponEntry> weapons;
        auto file_weapons = assets::load_power_up_weapons(KR_BUILTIN_DIR);
        if (file_weapons.ok()) {
            weapons = gameplay::convert_power_up_weapons(*file_weapons);
        } else {
            std::fprintf(stderr, "builtin weapons: %s\n", file_weapons.error().c_str());
        }
        return gameplay::build_gameplay_data(builtin_registry(), weapons);
    }();
    return data;
}

}  // namespace kr::test
