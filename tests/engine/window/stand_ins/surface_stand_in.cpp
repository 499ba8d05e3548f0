// Until the window surface lands in this tree: a surface that hands out no
// image (the tests stand their own image in through the engine).
// Built only while src/render/gpu holds no surface source.

#include "render/gpu/surface.h"

namespace kr::render::gpu {

Result<SurfaceTexture> Surface::get_current_texture() {
    return err("no surface");
}

void Surface::present() {}

}  // namespace kr::render::gpu
