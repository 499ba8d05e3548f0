#pragma once

// A device on a headless GL context for tests that draw. Making one fails
// the test, with the reason, when the machine has no OpenGL 4.5 context to
// offer: these tests are meant to run, never to be skipped. On Windows the
// context is WGL's, on a hidden window; under Wine that takes Wine's X11
// driver, so without an X display they are skipped (kNoHeadlessGl says
// why).

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/result.h"
#include "render/device_setup.h"
#include "render/gpu/gl_context.h"
#include "render/gpu/gpu.h"

namespace kr::test {

// Why a test that draws is skipped on Windows.
inline constexpr const char* kNoHeadlessGl =
    "needs a headless OpenGL context, which WGL makes under Wine only on an X display";

#ifdef _WIN32
// Whether WGL makes a headless context here: for the tests that draw
// through a context of their own making rather than make_headless_gpu.
inline bool headless_gl_available() {
    static const bool made = render::gpu::create_headless_context().ok();
    return made;
}
#endif

// Many test processes draw at once, and the test pictures are small:
// llvmpipe rasterises on the calling thread (unless the caller chose a
// number of threads). Its worker threads also crashed LeakSanitizer's
// exit-time scan now and then on a loaded machine. (Mesa's variable, read
// from the Linux environment: under Wine the test run sets it.)
inline void rasterise_on_the_calling_thread() {
#ifndef _WIN32
    setenv("LP_NUM_THREADS", "0", 0);
#endif
}

struct HeadlessGpu {
    render::gpu::Adapter adapter;
    render::gpu::Device device;
    render::gpu::Queue queue;
};

inline Result<HeadlessGpu> make_headless_gpu() {
    rasterise_on_the_calling_thread();
    auto context = render::gpu::create_headless_context();
    if (!context.ok()) {
        return err(
            "no headless OpenGL 4.5 context (are libegl-mesa0 and libgl1-mesa-dri "
            "installed?): " +
            context.error());
    }
    KR_TRY(adapter, render::create_gpu_instance().request_adapter(std::move(*context)));
    render::gpu::Features wanted;
    wanted.timestamp_query = true;
    wanted.timestamp_query_inside_encoders = true;
    wanted.rg11b10ufloat_renderable = true;
    render::gpu::DeviceDescriptor descriptor;
    descriptor.label = "test device";
    descriptor.required_features = adapter->features().intersect(wanted);
    descriptor.required_limits = render::choose_device_limits(adapter->limits());
    KR_TRY(device, adapter->request_device(descriptor));
    HeadlessGpu gpu{*adapter, *device, device->queue()};
    return gpu;
}

// A colour attachment cleared to `colour` and stored.
inline render::gpu::RenderPassColorAttachment cleared(const render::gpu::TextureView& view,
                                                      render::gpu::Color colour = {}) {
    render::gpu::RenderPassColorAttachment attachment;
    attachment.view = view;
    attachment.load = render::gpu::LoadOp::clear;
    attachment.clear_value = colour;
    return attachment;
}

// Clears the view to `colour` in a pass of its own, submitted at once.
inline void clear_view(HeadlessGpu& gpu, const render::gpu::TextureView& view,
                       render::gpu::Color colour) {
    render::gpu::CommandEncoder encoder = gpu.device.create_command_encoder();
    {
        render::gpu::RenderPass pass =
            encoder.begin_render_pass({"clear", {cleared(view, colour)}, {}});
    }
    gpu.queue.submit(encoder.finish());
}

// A colour target of the format with no blending, writing every channel.
inline render::gpu::ColorTargetState opaque_target(render::gpu::TextureFormat format) {
    render::gpu::ColorTargetState target;
    target.format = format;
    return target;
}

// The whole of a buffer, for a bind group entry.
inline render::gpu::BufferBinding whole(const render::gpu::Buffer& buffer) {
    render::gpu::BufferBinding binding;
    binding.buffer = buffer;
    return binding;
}

}  // namespace kr::test

// Declares `gpu`, a HeadlessGpu, or fails the test with the reason (on
// Windows skips it).
#ifdef _WIN32
#define KR_HEADLESS_GPU_UNMADE(error) GTEST_SKIP() << ::kr::test::kNoHeadlessGl
#else
#define KR_HEADLESS_GPU_UNMADE(error) FAIL() << (error)
#endif
// Fails or (on Windows) skips the test unless `made` holds a HeadlessGpu.
#define KR_HEADLESS_GPU_REQUIRE(made)           \
    if (!(made).ok()) {                         \
        KR_HEADLESS_GPU_UNMADE((made).error()); \
    }
#define KR_HEADLESS_GPU(gpu)                           \
    auto gpu##_made = ::kr::test::make_headless_gpu(); \
    if (!gpu##_made.ok()) {                            \
        KR_HEADLESS_GPU_UNMADE(gpu##_made.error());    \
    }                                                  \
    ::kr::test::HeadlessGpu& gpu = *gpu##_made
