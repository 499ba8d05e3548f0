// Writes the program's own data files (data/*.ron) from their tables through
// the definition writer (the key bindings through the bindings writer), so
// that the shipped text is exactly what our writers make of those records;
// the window icon (ui/window_icon.png) and the menu's logo (art/logo.png).
//
//   make_builtin_data <builtin dir>
//
// Built with the project (target make_builtin_data) and run by hand from the
// source tree; its output is committed:
//
//   build/tools/make_builtin_data builtin

#include <cstdio>
#include <filesystem>

#include "builtin_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builtin_data <builtin dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    using namespace kr::assets::builtin;
    make_tanks(dir);
    make_weapons(dir);
    make_sounds(dir);
    make_effects(dir);
    make_ai(dir);
    make_pickups(dir);
    make_map_objects(dir);
    make_markers(dir);
    make_cameras(dir);
    make_campaign(dir);
    make_binds(dir);
    make_window_icon(dir);
    make_logo(dir);
    return 0;
}
