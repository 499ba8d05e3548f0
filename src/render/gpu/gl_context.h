#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

namespace kr::render::gpu {

// The OpenGL context a device draws with. The windowed game makes one through
// its window library; tests and tools make a headless one. GL entry points
// are resolved by libepoxy from whichever context is current, so all a device
// needs of its context is to make it current on the calling thread.
struct GlContext {
    virtual ~GlContext() = default;
    // Makes the context current on this thread; false when the driver refuses.
    virtual bool make_current() = 0;
    // How the context was made, for diagnostics ("EGL surfaceless", ...).
    virtual std::string describe() const = 0;
};

// An off-screen OpenGL 4.5 core context with no window and no surface: Mesa's
// EGL surfaceless platform (llvmpipe when there is no GPU). The error says
// which step failed and the EGL error code.
Result<std::unique_ptr<GlContext>> create_headless_context();

}  // namespace kr::render::gpu
