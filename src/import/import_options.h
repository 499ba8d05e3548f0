#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

// What an import runs with and what it tells its caller: the options, one
// progress report with its stage, the request to the mission-picture
// renderer and the failure of a whole import. The callbacks and the cancel
// flag are shared between the engine thread that started the import and the
// import thread, and live as long as their last holder.
namespace kr::import {

// The stages of an import, by number, as the screen and the command line
// name them.
inline constexpr std::array<std::string_view, 10> kImportStageNames = {
    "Preparing",
    "Copying bundled files",
    "Copying models",
    "Converting textures",
    "Copying sounds",
    "Converting maps",
    "Making weapon effects",
    "Making normal maps",
    "Rendering mission pictures",
    "Finishing",
};

inline constexpr std::uint8_t kStagePreparing = 0;
inline constexpr std::uint8_t kStageBundledFiles = 1;
inline constexpr std::uint8_t kStageModels = 2;
inline constexpr std::uint8_t kStageTextures = 3;
inline constexpr std::uint8_t kStageSounds = 4;
inline constexpr std::uint8_t kStageMaps = 5;
inline constexpr std::uint8_t kStageWeaponEffects = 6;
inline constexpr std::uint8_t kStageNormalMaps = 7;
inline constexpr std::uint8_t kStagePictures = 8;
inline constexpr std::uint8_t kStageFinishing = 9;

// The name of a stage; the empty text for a number past the last stage.
std::string_view import_stage_name(std::uint8_t stage);

// One progress report: the asset path being worked on (empty at
// "Finishing"), the files done before it, how many the import counts (never
// fewer than `index`) and the stage.
struct ImportProgress {
    std::string file;
    std::uint64_t index = 0;
    std::uint64_t total = 0;
    std::uint8_t stage = 0;
};

// A mission picture to render: the picture's asset path, the mission id and
// the camera (eye x, y, z in world units, yaw, pitch and field of view in
// degrees).
struct PictureRequest {
    std::string asset;
    std::string mission;
    std::array<float, 6> camera{};
};

using ProgressCallback = std::function<void(const ImportProgress&)>;
// Renders the requested picture of a mission read from the asset directory
// (the import's work directory) and writes it there, adding what the
// renderer warned of to `warnings` (a line each, for the report); the error
// is its text.
using PictureDrawer =
    std::function<Status(const std::filesystem::path& assets, const PictureRequest&,
                         std::vector<std::string>& warnings)>;

// The mission-picture renderer. `start` makes a drawer on the thread that
// then draws the pictures it is given with it, one after another, and drops
// it after the last: what the pictures can share (a GPU device, decoded
// textures) is made once per thread rather than once per picture. Up to
// `threads` drawers draw at once, each on a thread of its own.
struct PictureRenderer {
    std::function<PictureDrawer()> start;
    std::size_t threads = 1;
};

struct ImportOptions {
    // The install folder of the earlier game.
    std::filesystem::path install;
    // The asset directory to replace (inside a run: the work directory).
    std::filesystem::path assets;
    // The external encoder the sound conversion starts, looked up in PATH;
    // empty to use the built-in mixer.
    std::string ffmpeg = "ffmpeg";
    // A folder with the project's own files in place of the built-in copies.
    std::optional<std::filesystem::path> ours;
    std::shared_ptr<const PictureRenderer> render_picture;
    std::shared_ptr<const ProgressCallback> progress;
    // Set by the engine thread, read by the import before every file.
    std::shared_ptr<std::atomic<bool>> cancel;
    bool normal_maps = true;
    // Each written asset path on standard output.
    bool list_files = false;
};

// The options for importing `install` into `assets`, everything else at its
// default.
ImportOptions new_import_options(std::filesystem::path install, std::filesystem::path assets);

// How a whole import fails: it was cancelled (nothing was changed), or it
// failed with one text, several problems separated by "\n".
struct ImportCancelled {};
struct ImportFailed {
    std::string text;
};
using ImportError = std::variant<ImportCancelled, ImportFailed>;

}  // namespace kr::import
