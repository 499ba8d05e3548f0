// Writes the program's own missions: the six mission files, their terrains,
// the macro colour pictures of the five generated maps and the map catalog.
//
//   missions_make <builtin folder>
//
// Every map is grown from its own seed, so a rerun writes the same bytes.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "content_files.h"
#include "missions_ground.h"
#include "missions_layout.h"
#include "missions_plans.h"
#include "missions_terrain.h"
#include "missions_text.h"

using namespace kr::content::missions;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: missions_make <builtin folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path missions = std::filesystem::path(argv[1]) / "missions";
        for (const Plan& plan : plans()) {
            kr::content::Rng rng(plan.seed);
            Ground ground;
            if (plan.style == Style::flat) {
                shape_test_ground(ground.field);
            } else {
                ground = grow_ground(plan, rng);
            }
            Layout layout = place(plan, ground, rng);
            // The world's floor must stay below the lowest ground.
            for (double& h : ground.field.h) {
                h = std::max(h, plan.floor + 4.0);
            }
            settle(ground.field, layout);
            write_terrain(missions / (plan.id + ".ter"), plan, ground);
            if (plan.macro) {
                write_macro(missions / (plan.id + "_macro.png"), plan, ground, rng);
            }
            kr::content::write_file(missions / (plan.id + ".ron"), mission_text(plan, layout, rng));
        }
        kr::content::write_file(missions / "catalog.ron", catalog_text());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "missions_make: %s\n", e.what());
        return 1;
    }
    return 0;
}
