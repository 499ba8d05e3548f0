/*
 * Collects two camera records of different types, CameraDef and TankCameraDef, in a single list of
 * Def and writes that list with its header to data/cameras.ron under the given directory. The
 * records keep the order in which they are pushed, and their values are given as text, numbers
 * included.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

// --- data/cameras.ron -------------------------------------------------------

void make_cameras(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "The cameras: the observer's and the tanks' chase camera.",
        "See kr_assets::data::defs for the fields.",
    };

    defs.push_back(make<CameraDef>({
        {"name", "Observer"},
        {"mode", "Observer"},
    }));
    // MediumTank names this one, and every other tank inherits it from there.
    defs.push_back(make<TankCameraDef>({
        {"name", "DefaultTankCamera"},
        {"cam_focus_dist", "10.1"},
        {"cam_focus_up_dist", "0.9"},
        {"cam_backup_dist", "6.2"},
        {"cam_float_height", "6.22"},
        {"cam_smooth", "0.33"},
        {"cam_smooth_turn", "0.77"},
        {"cam_smooth_up", "0.75"},
        {"cam_fov", "90"},
        {"cam_near", "0.5"},
    }));

    write_file(dir / "data" / "cameras.ron", defs, layout);
}

}  // namespace kr::assets::builtin
