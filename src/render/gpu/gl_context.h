#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/result.h"

namespace kr::render::gpu {

// The OpenGL context a device draws with. The windowed game makes one through
// its window library; tests and tools make a headless one. GL entry points
// are resolved by libepoxy from whichever context is current, so all a device
// needs of its context is to make it current on the calling thread; a
// window's surface also swaps its buffers.
struct GlContext {
    virtual ~GlContext() = default;
    // Makes the context current on this thread; false when the driver refuses.
    virtual bool make_current() = 0;
    // How the context was made, for diagnostics ("EGL surfaceless", ...).
    virtual std::string describe() const = 0;
    // Shows the default framebuffer's back buffer. A context without a window
    // has nothing to show.
    virtual void swap_buffers() {}
    // 1 waits for the vertical blank at each swap, 0 does not; false when the
    // driver refuses (and always without a window).
    virtual bool set_swap_interval(int) { return false; }
    // The default framebuffer's size in pixels; 0 × 0 without a window.
    virtual std::pair<std::uint32_t, std::uint32_t> drawable_size() const { return {0, 0}; }
};

// An off-screen OpenGL 4.5 core context with no window and no surface: Mesa's
// EGL surfaceless platform (llvmpipe when there is no GPU). On Windows WGL
// needs a window, so the context has a hidden one of its own: it may be made
// current on any thread, but it lives only as long as the thread that made
// it. The error says which step failed and the EGL or Windows error code.
Result<std::unique_ptr<GlContext>> create_headless_context();

// Devices remember which context they made current last, to skip making it
// current again. Whoever makes a context current by other means (a window
// library's context creation does) calls this, so the next device call makes
// its own current again.
void forget_current_context();

// A context owned with others (a window's, which its surface also swaps),
// handed to an adapter that owns what it is given.
std::unique_ptr<GlContext> share_context(std::shared_ptr<GlContext> context);

}  // namespace kr::render::gpu
