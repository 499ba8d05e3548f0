// The headless context: EGL on Mesa's surfaceless platform, which needs no
// display server, so tests and tools can draw on a machine without one.
#include <epoxy/egl.h>

#include <cstdio>

#include "render/gpu/gl_context.h"

namespace kr::render::gpu {
namespace {

// Reads the calling thread's last EGL error, which eglGetError also resets, so it has to run
// straight after the failed call, before any other EGL call. An EGL_BAD_MATCH, for instance, ends
// the message with "(EGL error 0x3009)".
std::string egl_failure(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string("headless GL context: ") + step + " failed (EGL error " + code + ")";
}

class EglSurfacelessContext final : public GlContext {
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context)
        : display_(display), context_(context) {}
    ~EglSurfacelessContext() override {
        // EGL puts off destroying a context that is still current, so it is first released from
        // this thread.
        if (eglGetCurrentContext() == context_) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display_, context_);
        // The display is left initialised: EGL counts nothing, so terminating
        // it here would pull it from under another headless context.
    }
    bool make_current() override {
        // With no draw or read surface there is no default framebuffer, so drawing has to go to
        // framebuffer objects.
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    std::string describe() const override { return "EGL surfaceless"; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

Result<std::unique_ptr<GlContext>> create_headless_context() {
    const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // A missing extension raises no EGL error, hence a fixed message instead of egl_failure.
    if (client_extensions == nullptr ||
        !epoxy_extension_in_string(client_extensions, "EGL_MESA_platform_surfaceless")) {
        return err("headless GL context: EGL_MESA_platform_surfaceless is not available");
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        return err(egl_failure("eglGetPlatformDisplay"));
    }
    EGLint major = 0;
    EGLint minor = 0;
    // Initialising a display again is harmless, so a second headless context can pass through here
    // too.
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        return err(egl_failure("eglInitialize"));
    }
    // The bound API is per thread and starts as OpenGL ES; without this, eglCreateContext would
    // not make a desktop GL context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return err(egl_failure("eglBindAPI(OpenGL)"));
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return err(egl_failure("eglCreateContext(OpenGL 4.5 core)"));
    }
    // The context is returned without being made current; the caller does that through
    // make_current before any GL call.
    return std::unique_ptr<GlContext>(std::make_unique<EglSurfacelessContext>(display, context));
}

}  // namespace kr::render::gpu
