#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

// A stand-in for an installation of the earlier game, made of our own
// content in that game's file formats and laid out as an install is: every
// game file the built-in mapping reads, at its game path in the mapping's
// capitalisation, plus the scripts folder that marks an install. No such
// installation may be used by the tests, so every import test reads this.
// The output is the same on every run and machine.
namespace kr::standin {

struct StandinOptions {
    // Game paths, as the mapping writes them, left out.
    std::vector<std::string> omit;
    // Game paths written cut to their first third, so that their decoder
    // fails.
    std::vector<std::string> truncate;
    // The development asset set the shapes and sounds are copied from.
    std::filesystem::path dev_assets = default_dev_assets();

    static std::filesystem::path default_dev_assets();
};

// Game paths the stand-in writes under another name than the mapping's, to
// exercise the install lookup: (the mapping's game path, the file written).
// The first differs in letter case, its folders too, so that the install
// holds both game/data and game/Data; the others differ in the extension of
// their picture group (.bmp and .gif for a .jpg).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kOtherNames = {{
    {"game/data/sound/vent.ogg", "game/Data/Sound/VENT.OGG"},
    {"game/data/shapes/tanks/tanktread03.jpg", "game/data/shapes/tanks/tanktread03.bmp"},
    {"game/data/skies/skyred04.jpg", "game/data/skies/skyred04.gif"},
    {"game/client/ui/bitmaps/lives.jpg", "game/client/ui/bitmaps/lives.gif"},
}};

// The one mission script of the scripts folder.
inline constexpr std::string_view kServerScript = "game/server/scripts/game.cs";

// The file written for a game path: the path itself, or its name of
// kOtherNames.
std::string standin_file_name(std::string_view game_path);

// Writes the stand-in into `out`, a new or empty folder: files left from an
// earlier stand-in would change what it holds, so "{out}: not an empty
// folder" refuses any other. Fails with the path and the reason when a file
// cannot be made or written.
Status write_standin(const std::filesystem::path& out, const StandinOptions& options = {});

}  // namespace kr::standin
