#pragma once

// A window's drawing surface in the WebGPU model, over the default
// framebuffer of the window's own GL context. The surface image handed out
// by `get_current_texture` is an ordinary texture of the device (row 0 at the
// top, like every texture here), so it is rendered to, copied from, copied to
// and read back like any other; `present` copies it, flipped, into the
// window's back buffer and swaps. Vertical sync is the swap interval:
// first-in-first-out is 1, immediate 0; mailbox is never offered.
// "At most N frames queued" is a fence set after each swap: the next image is
// handed out once no more than N - 1 presented frames are still unfinished.
//
// Over a context without a window (the headless one) the surface works the
// same except that present only flushes: everything above the window can be
// tested without a display.

#include <cstdint>
#include <memory>
#include <optional>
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

    // Formats (an sRGB one first), present modes (first-in-first-out, and
    // immediate when the driver lets the swap go unsynchronised) and usages.
    SurfaceCapabilities capabilities(const Adapter& adapter) const;
    // The default configuration for the adapter at that size (each side
    // raised to at least 1): render-target usage, the first format, the
    // first present mode, 2 frames queued; none when the surface offers no
    // format.
    std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter,
                                                              std::uint32_t width,
                                                              std::uint32_t height) const;
    // (Re)makes the surface image at the configured size, format and usages
    // and sets the swap interval of the present mode. The device must be the
    // one made over this surface's context.
    void configure(const Device& device, const SurfaceConfiguration& config);
    // The image to draw the next frame into, once the frames queued ahead
    // allow it; an error when the surface is not configured.
    Result<SurfaceTexture> get_current_texture();
    // Shows the image last handed out.
    void present();

    // The window's context, for the adapter that draws into this surface.
    std::shared_ptr<GlContext> context() const;

    std::shared_ptr<struct SurfaceImpl> impl_;
};

// The present mode for the vertical-sync setting among the supported ones.
PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported);

// The surface of a window's context. The context is the one the adapter for
// this surface is made over (create_gpu); the surface keeps a way to swap it.
// An error when the context cannot be made current.
Result<Surface> create_surface(std::shared_ptr<GlContext> window_context);

// ---- The game's choices on a surface ----

// Vertical sync on: first-in-first-out. Off: immediate, else mailbox, else
// first-in-first-out. First-in-first-out when `supported` holds none of them.
PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported);

struct SurfaceSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};
// A window's inner size as a surface size: each side at least 1, so a
// minimised window is configured 1 × 1, never 0 × 0.
SurfaceSize surface_size(std::uint32_t width, std::uint32_t height);

// The game window's configuration from the surface's default one: the present
// mode from `vsync`, at most one frame queued ahead, and the copy-source and
// copy-destination usages when the surface supports them (screenshots and
// the repeated frame read and write the image).
SurfaceConfiguration game_surface_configuration(SurfaceConfiguration base,
                                                const SurfaceCapabilities& capabilities,
                                                bool vsync);

}  // namespace kr::render::gpu
