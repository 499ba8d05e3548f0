// The headless context where there is no EGL (Windows): tools and the
// import's mission pictures, which ask for one, are told so and go without.
#include "render/gpu/gl_context.h"

namespace kr::render::gpu {

Result<std::unique_ptr<GlContext>> create_headless_context() {
    return err("headless GL context: not available on this system (it needs EGL)");
}

}  // namespace kr::render::gpu
