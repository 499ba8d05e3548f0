// The headless context on Windows: WGL makes a context only for a window's
// device context, so the context gets a window of its own that is never
// shown. The window's pixel format is the legacy one of ChoosePixelFormat;
// a legacy context, current for a moment, reaches
// wglCreateContextAttribsARB, which makes the 4.5 core context. Nothing is
// drawn to the window: a headless device draws into its own framebuffers.
// Under Wine the window and the context come from Wine's X11 driver, so
// without a display every step fails with an error and the caller goes
// without, as it does without EGL on Linux.
#include <epoxy/wgl.h>

#include <string>

#include "render/gpu/gl_context.h"

namespace kr::render::gpu {
namespace {

constexpr const wchar_t* kWindowClass = L"KorvelHeadlessGL";

// opengl32's own wglMakeCurrent rather than libepoxy's wrapper of it. The
// wrapper, from the second context made current on, turns the whole process
// over to per-thread tables of entry points, which start empty on every
// thread that has not itself made a context current through it: the
// window's thread, whose context SDL makes current, would call through an
// empty table at its next GL call. Without the wrapper libepoxy resolves
// each entry point once for the process, as it does for the window's
// context; one driver's entry points serve all of its contexts.
#pragma push_macro("wglMakeCurrent")
#undef wglMakeCurrent
bool make_current_on_this_thread(HDC dc, HGLRC context) {
    return wglMakeCurrent(dc, context) == TRUE;
}
#pragma pop_macro("wglMakeCurrent")

std::string wgl_failure(const char* step) {
    return std::string("headless GL context: ") + step + " failed (error " +
           std::to_string(static_cast<unsigned long>(GetLastError())) + ")";
}

// The window class, registered once for the process and never unregistered:
// a window of a context dropped on another thread than the one that made it
// lives on until that thread ends (DestroyWindow refuses a window of another
// thread), and the class must outlive it.
bool register_window_class() {
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        // One device context for the window's life: the context is made
        // current with it on any thread, long after the window was made.
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kWindowClass;
        return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// The window with its device context and, once made, the context: what the
// steps of creation made so far is released in the reverse order however
// creation ends.
struct HiddenWindow {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    DWORD thread = GetCurrentThreadId();

    HiddenWindow() = default;
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    ~HiddenWindow() {
        if (context != nullptr) {
            if (wglGetCurrentContext() == context) {
                make_current_on_this_thread(nullptr, nullptr);
            }
            wglDeleteContext(context);
        }
        if (window == nullptr) {
            return;
        }
        if (dc != nullptr) {
            ReleaseDC(window, dc);
        }
        if (GetCurrentThreadId() == thread) {
            DestroyWindow(window);
        } else {
            // Only the window's own thread may destroy it: asked to close,
            // it goes when that thread next reads its messages, or at the
            // latest when the thread ends.
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
    }
};

class WglHiddenWindowContext final : public GlContext {
public:
    explicit WglHiddenWindowContext(std::unique_ptr<HiddenWindow> window)
        : window_(std::move(window)) {}
    bool make_current() override {
        // WGL takes the window's device context on any thread: the context
        // only needs a device context of its pixel format.
        return make_current_on_this_thread(window_->dc, window_->context);
    }
    std::string describe() const override { return "WGL hidden window"; }

private:
    std::unique_ptr<HiddenWindow> window_;
};

// The legacy context, current only while the core one is made from it.
class LegacyContext {
public:
    explicit LegacyContext(HGLRC context) : context_(context) {}
    LegacyContext(const LegacyContext&) = delete;
    LegacyContext& operator=(const LegacyContext&) = delete;
    ~LegacyContext() {
        if (wglGetCurrentContext() == context_) {
            make_current_on_this_thread(nullptr, nullptr);
        }
        wglDeleteContext(context_);
    }

private:
    HGLRC context_;
};

// The context current on the calling thread when creation began, current
// again however creation ends: making the new context needs a context of
// its own current for a while, and the caller's (a window's, which its
// device takes to be still current) must not be lost to it.
class KeepCallersContext {
public:
    KeepCallersContext() : dc_(wglGetCurrentDC()), context_(wglGetCurrentContext()) {}
    KeepCallersContext(const KeepCallersContext&) = delete;
    KeepCallersContext& operator=(const KeepCallersContext&) = delete;
    ~KeepCallersContext() {
        if (wglGetCurrentContext() != context_ || wglGetCurrentDC() != dc_) {
            make_current_on_this_thread(dc_, context_);
        }
    }

private:
    HDC dc_;
    HGLRC context_;
};

}  // namespace

Result<std::unique_ptr<GlContext>> create_headless_context() {
    const KeepCallersContext callers;
    if (!register_window_class()) {
        return err(wgl_failure("RegisterClassEx"));
    }
    auto hidden = std::make_unique<HiddenWindow>();
    hidden->window = CreateWindowExW(0, kWindowClass, L"Korvel headless GL",
                                     WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                     16, 16, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hidden->window == nullptr) {
        return err(wgl_failure("CreateWindowEx"));
    }
    hidden->dc = GetDC(hidden->window);
    if (hidden->dc == nullptr) {
        return err(wgl_failure("GetDC"));
    }
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    wanted.cAlphaBits = 8;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(hidden->dc, &wanted);
    if (format == 0) {
        return err(wgl_failure("ChoosePixelFormat"));
    }
    PIXELFORMATDESCRIPTOR chosen{};
    if (DescribePixelFormat(hidden->dc, format, sizeof chosen, &chosen) == 0) {
        return err(wgl_failure("DescribePixelFormat"));
    }
    if (SetPixelFormat(hidden->dc, format, &chosen) != TRUE) {
        return err(wgl_failure("SetPixelFormat"));
    }

    HGLRC legacy_context = wglCreateContext(hidden->dc);
    if (legacy_context == nullptr) {
        return err(wgl_failure("wglCreateContext"));
    }
    const LegacyContext legacy(legacy_context);
    if (!make_current_on_this_thread(hidden->dc, legacy_context)) {
        return err(wgl_failure("wglMakeCurrent(legacy context)"));
    }
    if (!epoxy_has_wgl_extension(hidden->dc, "WGL_ARB_create_context") ||
        !epoxy_has_wgl_extension(hidden->dc, "WGL_ARB_create_context_profile")) {
        return err("headless GL context: WGL_ARB_create_context_profile is not available");
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              4,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              5,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    hidden->context = wglCreateContextAttribsARB(hidden->dc, nullptr, attributes);
    if (hidden->context == nullptr) {
        return err(wgl_failure("wglCreateContextAttribsARB(OpenGL 4.5 core)"));
    }
    // Current on no thread, as the EGL context starts: the device makes it
    // current on the thread it draws from, which need not be this one. The
    // caller's own context comes back as creation ends.
    if (!make_current_on_this_thread(nullptr, nullptr)) {
        return err(wgl_failure("wglMakeCurrent(none)"));
    }
    return std::unique_ptr<GlContext>(std::make_unique<WglHiddenWindowContext>(std::move(hidden)));
}

}  // namespace kr::render::gpu
