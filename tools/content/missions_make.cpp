// Writes the program's own missions: the six mission files, their terrains,
// the macro colour pictures of the five generated maps and the map catalog.
//
//   missions_make <builtin folder>
//
// Every map is grown from its own seed, so a rerun writes the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "content_files.h"
#include "missions_plans.h"
#include "missions_text.h"
#include "missions_write.h"

using namespace kr::content::missions;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: missions_make <builtin folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path missions = std::filesystem::path(argv[1]) / "missions";
        for (const Plan& plan : plans()) {
            write_mission(plan, missions);
        }
        kr::content::write_file(missions / "catalog.ron", catalog_text());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "missions_make: %s\n", e.what());
        return 1;
    }
    return 0;
}
