#pragma once

#include <cstdio>

#include "assets/data/def_convert.h"
#include "assets/data/registry.h"

// The registry as the game data loading fills it from the committed
// builtin/data files, in the game's file order. A file that does not load is
// named on standard error and left out, so the checks that follow fail.
namespace kr::test {

inline assets::DefRegistry builtin_registry() {
    assets::DefRegistry registry;
    for (const auto category : assets::kDefFileCategories) {
        auto defs = assets::load_defs_file(KR_BUILTIN_DIR, category);
        if (!defs.ok()) {
            std::fprintf(stderr, "builtin data: %s\n", defs.error().c_str());
            continue;
        }
        for (const assets::Def& def : *defs) {
            assets::register_def(registry, def);
        }
    }
    return registry;
}

}  // namespace kr::test
