#pragma once

// Saving the frame just drawn: the screenshot the Screenshot action asked
// for (legacy_commands.h makes the request) as an 8-bit RGB PNG in the asset
// store's "screenshots" folder under a free name, and the test marks' picture
// and painted texts.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "engine/console/console_log.h"
#include "engine/window/engine.h"
#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"

namespace kr::engine {

// After the frame was drawn into `image` and before it is presented, when a
// screenshot or a test mark is pending: reads the frame back (drawing it
// again into a capture texture when the image cannot be copied from) and
// saves it.
void capture_screenshot(Engine& engine, const render::gpu::Texture& image,
                        const render::DrawTarget& target);

// Takes the request and writes the picture under it, or under the next free
// name when that is taken; the path written, none without a request or on a
// failure (a console line says which).
std::optional<std::string> save_screenshot(Engine& engine, std::span<const std::uint8_t> rgba,
                                           std::uint32_t width, std::uint32_t height);

// The writing part of save_screenshot, for a screen without a game: the
// picture under `request` (an asset path) in the user folder of `files`, or
// under the next free name; the console says where ("Screenshot saved: ")
// or why not. The path written, or none.
std::optional<std::string> write_screenshot(assets::AssetIndex& files, ConsoleLog& console,
                                            const std::string& request,
                                            std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height);

// The name a taken path moves to: the stem's trailing digits counted on (at
// least as many digits), or "_2", "_3", ... without; the path itself when no
// candidate of 100,000 is free.
std::string free_screenshot_name(std::string_view path,
                                 const std::function<bool(std::string_view)>& exists);

// What a test mark's text lists beside its picture.
struct MarkTexts {
    std::string_view title;
    // Every text painted this frame.
    std::span<const render::PaintedText> painted;
    // "camera {x} {y} {z} {yaw} {pitch} {vertical fov}", or empty.
    std::string_view camera_line;
    // The texts the HUD drew, shadows included.
    std::span<const render::PaintedText> hud;
};

// A test mark: PATH.png (the frame) and PATH.txt ("title: {}", the camera
// line when one is given, then one line "text {x} {y} {text}" per painted
// text, then one line "hud {x} {y} {text}" per HUD text, each at its top-left
// corner in pixels).
Status write_test_mark(const std::string& path, std::span<const std::uint8_t> rgba,
                       std::uint32_t width, std::uint32_t height, const MarkTexts& texts);

}  // namespace kr::engine
