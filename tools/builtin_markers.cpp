/*
 * Writes data/markers.ron with two marker records that differ only in name, built by a loop and
 * saved in a single call.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/markers.ron -------------------------------------------------------

void make_markers(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The mission editor's markers.",
        "See kr_assets::data::defs for the fields.",
    };

    // The scene leaves undrawn whatever is shaped from under models/markers/.
    for (const char* name : {"WayPointMarker", "SpawnSphereMarker"}) {
        // Both share one shape, whose folder must stay models/markers/ for the markers to remain
        // undrawn.
        defs.push_back(make<MarkerDef>({
            {"name", name},
            {"category", "Misc"},
            {"shape", "models/markers/octahedron.dts"},
        }));
    }

    write_file(dir / "data" / "markers.ron", defs, layout);
}

}  // namespace kr::assets::builtin
