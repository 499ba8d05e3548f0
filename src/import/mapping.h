#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/result.h"

// The import's plan: every asset file the import makes and how, the
// project's own files and the game files those stand in for. The program
// carries one mapping (the text of mapping.ron, made by tools/mapping) and
// reads it afresh at each use.
//
// Paths: an asset path is relative to the asset directory being built, "/"
// separated and lower case; a game path is relative to the earlier game's
// install folder, "/" separated, begins with "game/data/" or "game/client/"
// and keeps the install's capitalisation (the install lookup ignores case).
namespace kr::import {

// How one asset file is made; the variants in the mapping's order.
namespace how {

// The game file's bytes, unchanged.
struct Copy {
    std::string game_path;
};
// A picture of the install as a PNG, with the grey values of `alpha` (when
// given) as its transparency. `upscaled` is carried, not acted on.
struct Image {
    std::string from;
    std::optional<std::string> alpha;
    bool upscaled = false;
};
// An animated texture's frame list.
struct Ifl {
    std::string game_path;
};
// A sky's material list, at most its first `keep` names.
struct Dml {
    std::string from;
    std::uint64_t keep = 0;
};
// The game's terrain as our terrain file.
struct Terrain {
    std::string game_path;
};
// A mission script as a mission file.
struct Mission {
    std::string game_path;
};
// A recoloured, optionally thickened copy of an asset made before.
struct Recolour {
    std::string from;
    float hue = 0;
    float min_saturation = 0;
    float value = 0;
    std::uint32_t thicken = 0;
    std::uint32_t at_width = 0;
};

// A loudness in LUFS, or a peak level in dB.
struct Lufs {
    float value = 0;
};
struct Peak {
    float value = 0;
};
using Level = std::variant<Lufs, Peak>;

// A sound made by a filter graph from sounds made before: input k is
// `from`[k] ("[k:a]"), the output is labelled "[out]", brought to `level`.
struct Sound {
    std::vector<std::string> from;
    std::string filter;
    Level level;
};
// A normal map of a picture made before.
struct NormalMap {
    std::string asset;
};
// A mission's picture: rendered from `camera` (eye x, y, z in world units,
// yaw, pitch and field of view in degrees), else the game's picture, else a
// placeholder from the mission's terrain.
struct Picture {
    std::string mission;
    std::array<float, 6> camera{};
    std::optional<std::string> game_file;
};

}  // namespace how

using How = std::variant<how::Copy, how::Image, how::Ifl, how::Dml, how::Terrain, how::Mission,
                         how::Recolour, how::Sound, how::NormalMap, how::Picture>;

// The variant names, in the order of How's alternatives.
inline constexpr std::array<std::string_view, 10> kHowNames = {
    "Copy",    "Image",    "Ifl",   "Dml",       "Terrain",
    "Mission", "Recolour", "Sound", "NormalMap", "Picture"};

struct Entry {
    std::string asset;
    How how;
};

struct Mapping {
    // The things the import makes, in ascending byte order of `asset`.
    std::vector<Entry> files;
    // The project's own files, written from the program's built-in copies.
    std::vector<std::string> ours;
    // A game file that is not imported, and the file of `ours` standing in for it.
    std::vector<std::pair<std::string, std::string>> replaced;
};

// Reads a mapping: the extensions implicit_some and unwrap_variant_newtypes
// always on, fields in any order, unknown fields skipped, a field given twice
// or a required one missing an error naming it. The error is the reader's
// message with its position ("{line}:{col}: {message}").
Result<Mapping> parse_mapping(std::string_view text);

// The text of the mapping the program carries.
std::string_view builtin_mapping_text();

// The carried mapping, parsed; it always parses (else the thread ends with
// the panic "mapping.ron").
Mapping builtin_mapping();

}  // namespace kr::import
