#pragma once

// A window's drawing surface in the WebGPU model, over the default
// framebuffer of the window's own GL context. The surface image handed out
// by `get_current_texture` is an ordinary texture of the device (row 0 at the
// top, like every texture here); `present` copies it, flipped, into the
// window's back buffer and swaps. Vertical sync is the swap interval:
// first-in-first-out is 1, immediate 0; mailbox is never offered.
// "At most one frame queued" is a fence set after each swap and waited before
// the next image is handed out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "render/gpu/gl_context.h"
#include "render/gpu/gpu.h"

namespace kr::render::gpu {

enum class PresentMode : std::uint8_t { fifo, immediate, mailbox };

const char* present_mode_name(PresentMode mode);

struct SurfaceConfiguration {
    std::uint32_t usage = TextureUsage::RENDER_ATTACHMENT;
    TextureFormat format = TextureFormat::rgba8unorm_srgb;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    PresentMode present_mode = PresentMode::fifo;
    std::uint32_t desired_maximum_frame_latency = 2;
};

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats;
    std::vector<PresentMode> present_modes;
    // The usages a configuration may ask for.
    std::uint32_t usages = 0;
};

struct SurfaceTexture {
    Texture texture;
};

class Surface {
public:
    Surface() = default;
    bool valid() const { return impl_ != nullptr; }

    SurfaceCapabilities capabilities(const Adapter& adapter) const;
    // The default configuration for the adapter at that size (each side
    // raised to at least 1): render-target usage, the first format, the
    // first present mode, 2 frames queued; none when the surface offers no
    // format.
    std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter,
                                                              std::uint32_t width,
                                                              std::uint32_t height) const;
    void configure(const Device& device, const SurfaceConfiguration& config);
    // The image to draw the next frame into; an error when the surface is
    // not configured (or the context was lost).
    Result<SurfaceTexture> get_current_texture();
    // Shows the image last handed out.
    void present();

    std::shared_ptr<struct SurfaceImpl> impl_;
};

// The present mode for the vertical-sync setting among the supported ones.
PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported);

// The surface of a window's context. The context is the one the adapter for
// this surface is made over (create_gpu); the surface keeps a way to swap it.
Result<Surface> create_surface(std::shared_ptr<GlContext> window_context);

}  // namespace kr::render::gpu
