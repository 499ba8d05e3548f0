#pragma once

// The import's mission pictures: a mission drawn without a running game
// from a camera the mapping gives, with its power-ups and boost pads posed
// and its fire and pickup lights lit, at the picture's size (a larger
// factor draws it larger and reduces it with gamma-correct averaging), read
// back and written as an 8-bit RGB PNG.
// Everything runs on the calling thread (one of the import's picture
// threads) on a GPU device of its own, so nothing is shared with the
// window's renderer or with another picture thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/image_resample.h"
#include "platform/result.h"
#include "render/dynamic_instance.h"
#include "render/gpu/gpu.h"
#include "render/gpu_choice.h"
#include "render/line_sink.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/animated_instances.h"
#include "render/scene/render_scene.h"

namespace kr::engine {

// The camera as the import's mapping writes it: x, y, z, yaw and pitch in
// degrees, horizontal field of view in degrees.
using PictureCamera = std::array<float, 6>;

// What one import picture is: 1528 × 528, drawn at that size: four times
// the pixels cost the import most of its time on a machine without a GPU.
inline constexpr std::uint32_t kMissionPictureWidth = 1528;
inline constexpr std::uint32_t kMissionPictureHeight = 528;
inline constexpr std::uint32_t kMissionPictureFactor = 1;
inline constexpr std::uint32_t kMaxPictureFactor = 4;

struct PictureTarget {
    render::gpu::Texture texture;
    render::gpu::TextureView view;
};

// One mission ready to be drawn: its scene, its own device and renderer and
// the posed animated objects. Made for one picture callback and dropped
// after it; a second picture of the same size reuses the cached target.
struct PictureRenderer {
    // The texture caches of this renderer, or of the pictures of one
    // session: the import shares no state with the window's renderer. Held
    // by pointer because the renderer keeps a reference to it.
    std::shared_ptr<render::RenderShared> shared;
    render::scene::RenderScene scene;
    std::filesystem::path asset_dir;
    // Declared before what is drawn with it, so that it is dropped last.
    render::GpuDevice gpu;
    std::map<std::pair<std::uint32_t, std::uint32_t>, PictureTarget> targets;
    render::Renderer renderer;
    std::vector<render::DynamicInstance> instances;
    std::vector<render::scene::InstanceLighting> lighting;
    float animation_time = 0.0f;
    std::uint32_t factor = 1;
};

// Builds the mission's scene (an id or a ".ron" path), opens a headless
// device and a renderer with every graphics extra the picture uses and,
// with `animated` on, poses the power-ups and boost pads at `time` and loads
// their shapes. Writes "{mission}: {n} power-ups/pads" to the render lines.
// A factor of 0 counts as 1, one above 4 as 4. The error is the scene
// build's, the device's or the renderer's text.
Result<PictureRenderer> create_picture_renderer(const std::filesystem::path& asset_dir,
                                                std::string_view mission, float time, bool animated,
                                                std::uint32_t factor);

// Draws the mission from `camera` at width × height times the factor, reads
// it back, reduces it by the factor and writes it to `out` as an 8-bit RGB
// PNG. "bad frame" when the read-back is short; "{path}: {reason}" when the
// picture cannot be written (also for an extension other than ".png").
Status render_mission_picture(PictureRenderer& renderer, const std::filesystem::path& out,
                              const PictureCamera& camera, std::uint32_t width,
                              std::uint32_t height);

// The picture reduced by `factor` in both directions (leftover columns and
// rows ignored): each channel the mean of the block's linear values
// ((c / 255)^2.2), encoded back with the exponent 1 / 2.2; alpha 255. A
// factor of 0 is a broken invariant.
assets::RgbaImage downsample_gamma(const assets::RgbaImage& picture, std::uint32_t factor);

// The import's pictures on one thread, one after another: a GPU device and
// decoded textures of the session's own, made at its first picture and kept
// for the others, so that a picture costs its scene, its renderer and its
// frame. Each picture still gets a scene and a renderer of its own and comes
// out as it would alone. Used and dropped on the thread that made it.
class PictureSession {
public:
    PictureSession();
    PictureSession(const PictureSession&) = delete;
    PictureSession& operator=(const PictureSession&) = delete;
    ~PictureSession();

    // One picture: `asset` is its path below the asset directory
    // ("missions/kr1_1.png"). The renderer's lines (a texture not found) are
    // added to `warnings`, without their "warning: " and with files named
    // below the asset directory, and nothing is printed. Success, or the
    // first error text.
    Status draw(const std::filesystem::path& asset_dir, const std::filesystem::path& asset,
                std::string_view mission, const PictureCamera& camera,
                std::vector<std::string>& warnings);

private:
    // Declared first: the shared caches write to it until they are dropped.
    render::KeptLines kept_;
    std::shared_ptr<render::RenderShared> shared_;
    std::optional<render::GpuDevice> gpu_;
};

// One picture of a session of its own: a fresh scene, device and renderer.
Status mission_picture_hook(const std::filesystem::path& asset_dir,
                            const std::filesystem::path& asset, std::string_view mission,
                            const PictureCamera& camera, std::vector<std::string>& warnings);

// How many pictures the import draws at once, each on a thread and device
// of its own: the cores this process may use, at most `kMaxPictureThreads`.
inline constexpr std::size_t kMaxPictureThreads = 4;
std::size_t picture_threads();

}  // namespace kr::engine
