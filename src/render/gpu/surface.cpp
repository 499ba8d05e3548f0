// The window surface over the default framebuffer: the surface image is an
// off-screen texture of the device, blitted into the back buffer at present.
#include "render/gpu/surface.h"

#include <algorithm>
#include <deque>

#include "render/gpu/gl_objects.h"

namespace kr::render::gpu {

namespace {

// Forwards each call to a context it owns jointly with others, so that an owner wanting a
// unique_ptr and the surface can hold the same one. The context lives until the last of them lets
// go.
class SharedContext final : public GlContext {
public:
    explicit SharedContext(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}
    bool make_current() override { return context_->make_current(); }
    std::string describe() const override { return context_->describe(); }
    void swap_buffers() override { context_->swap_buffers(); }
    bool set_swap_interval(int interval) override { return context_->set_swap_interval(interval); }
    std::pair<std::uint32_t, std::uint32_t> drawable_size() const override {
        return context_->drawable_size();
    }

private:
    std::shared_ptr<GlContext> context_;
};

// The unorm twin of a format: the blit into the back buffer copies bytes, so
// an sRGB image is read through a view that does not decode it.
GLenum blit_view_format(TextureFormat format) {
    switch (format) {
        case TextureFormat::rgba8unorm_srgb:
        case TextureFormat::bgra8unorm_srgb:
            return GL_RGBA8;
        default:
            // Any other format is viewed as it is, since there is no sRGB decoding to avoid.
            return gl_format(format).internal_format;
    }
}

}  // namespace

std::unique_ptr<GlContext> share_context(std::shared_ptr<GlContext> context) {
    return std::make_unique<SharedContext>(std::move(context));
}

// Members are destroyed in reverse order after release() has run: the image goes before its
// device, and this hold on the context is given up last.
struct SurfaceImpl {
    std::shared_ptr<GlContext> context;
    bool immediate_offered = false;

    std::optional<SurfaceConfiguration> config;
    Device device;
    Texture image;
    // The image seen as bytes, attached to the framebuffer the blit reads.
    GLuint blit_view = 0;
    GLuint blit_framebuffer = 0;
    // One fence per presented frame still unfinished, oldest first.
    std::deque<GLsync> frames_in_flight;

    // Deletes what configure made and the fences present left. It runs before each new
    // configuration and again at destruction, so it must leave everything in a state where a
    // second call does no harm.
    void release() {
        // Without a device nothing has been configured yet, so there is nothing to delete.
        if (!device.valid()) {
            return;
        }
        // GL deletes names in whichever context is current, so the one that made them must be
        // current first.
        device.impl_->make_current();
        for (GLsync fence : frames_in_flight) {
            glDeleteSync(fence);
        }
        frames_in_flight.clear();
        if (blit_framebuffer != 0) {
            glDeleteFramebuffers(1, &blit_framebuffer);
        }
        if (blit_view != 0) {
            glDeleteTextures(1, &blit_view);
        }
        // Set back to 0 so that a later release() does not delete names that GL may have given out
        // again.
        blit_framebuffer = 0;
        blit_view = 0;
        image = {};
    }

    ~SurfaceImpl() { release(); }
};

const char* present_mode_name(PresentMode mode) {
    switch (mode) {
        case PresentMode::fifo:
            return "fifo";
        case PresentMode::immediate:
            return "immediate";
        case PresentMode::mailbox:
            return "mailbox";
    }
    // Reached only by a value outside the enumerators.
    return "fifo";
}

Result<Surface> create_surface(std::shared_ptr<GlContext> window_context) {
    // The swap interval set below applies to the current context, so the context has to be current
    // first.
    if (window_context == nullptr || !window_context->make_current()) {
        return err("the window's GL context cannot be made current");
    }
    auto impl = std::make_shared<SurfaceImpl>();
    // Immediate presentation is offered only when the driver takes a swap
    // interval of 0; the surface starts synchronised either way.
    impl->immediate_offered = window_context->set_swap_interval(0);
    window_context->set_swap_interval(1);
    forget_current_context();
    impl->context = std::move(window_context);
    Surface surface;
    surface.impl_ = std::move(impl);
    return surface;
}

// Needs a valid() surface: a default-constructed one has no impl_ to read.
std::shared_ptr<GlContext> Surface::context() const {
    return impl_->context;
}

SurfaceCapabilities Surface::capabilities(const Adapter&) const {
    SurfaceCapabilities caps;
    // default_configuration takes the front of this list and of the present modes, so the order
    // decides the defaults: rgba8unorm_srgb and fifo.
    caps.formats = {TextureFormat::rgba8unorm_srgb, TextureFormat::rgba8unorm,
                    TextureFormat::bgra8unorm_srgb, TextureFormat::bgra8unorm};
    caps.present_modes = {PresentMode::fifo};
    if (impl_->immediate_offered) {
        caps.present_modes.push_back(PresentMode::immediate);
    }
    caps.usages = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC |
                  TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING;
    return caps;
}

std::optional<SurfaceConfiguration> Surface::default_configuration(const Adapter& adapter,
                                                                   std::uint32_t width,
                                                                   std::uint32_t height) const {
    SurfaceCapabilities caps = capabilities(adapter);
    if (caps.formats.empty() || caps.present_modes.empty()) {
        return std::nullopt;
    }
    // A window reported as 0 × 720 is configured as 1 × 720, which configure accepts.
    SurfaceSize size = surface_size(width, height);
    SurfaceConfiguration config;
    config.usage = TextureUsage::RENDER_ATTACHMENT;
    config.format = caps.formats.front();
    config.width = size.width;
    config.height = size.height;
    config.present_mode = caps.present_modes.front();
    config.desired_maximum_frame_latency = 2;
    return config;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& config) {
    SurfaceImpl& s = *impl_;
    // Mode and size are checked before the old image is released.
    if (config.present_mode == PresentMode::mailbox ||
        (config.present_mode == PresentMode::immediate && !s.immediate_offered)) {
        gpu_misuse(std::string("surface: present mode ") + present_mode_name(config.present_mode) +
                   " is not offered");
    }
    if (config.width == 0 || config.height == 0) {
        gpu_misuse("surface: configured with an empty size");
    }
    // Must come before the new device is stored: release() makes the old device current to delete
    // the old names. On the first call there is no device and it does nothing.
    s.release();
    s.device = device;
    s.device.impl_->make_current();

    TextureDescriptor descriptor;
    descriptor.label = "surface image";
    descriptor.size = {config.width, config.height, 1};
    descriptor.format = config.format;
    descriptor.usage = config.usage;
    s.image = device.create_texture(descriptor);

    // glTextureView wants a name that has never been given a target, which glGenTextures returns
    // and glCreateTextures would not.
    glGenTextures(1, &s.blit_view);
    // One level and one layer, both from 0. The view shares the image's storage, so whatever is
    // drawn into the image is there for the blit without a copy.
    glTextureView(s.blit_view, GL_TEXTURE_2D, s.image.impl_->name, blit_view_format(config.format),
                  0, 1, 0, 1);
    glCreateFramebuffers(1, &s.blit_framebuffer);
    glNamedFramebufferTexture(s.blit_framebuffer, GL_COLOR_ATTACHMENT0, s.blit_view, 0);
    glNamedFramebufferReadBuffer(s.blit_framebuffer, GL_COLOR_ATTACHMENT0);

    // Done after the device's context is made current, because the interval belongs to the current
    // context.
    s.context->set_swap_interval(config.present_mode == PresentMode::immediate ? 0 : 1);
    // Stored last: on a first configuration, get_current_texture and present take the surface as
    // unconfigured until this is set.
    s.config = config;
}

// There is one image, so each call returns the same texture until the next configure; what is
// waited for is the GPU's backlog, not a free image.
Result<SurfaceTexture> Surface::get_current_texture() {
    SurfaceImpl& s = *impl_;
    if (!s.config.has_value() || !s.image.valid()) {
        return err("the surface is not configured");
    }
    s.device.impl_->make_current();
    // Raised to at least 1: with 0 the loop below would go on with an empty queue and take the
    // front of nothing.
    std::size_t queued_ahead = std::max<std::uint32_t>(s.config->desired_maximum_frame_latency, 1);
    // With a latency of 2 and two fences queued, the older is waited for and one may stay
    // unfinished; with a latency of 1 the queue is emptied before the image is handed out.
    while (s.frames_in_flight.size() >= queued_ahead) {
        GLsync oldest = s.frames_in_flight.front();
        s.frames_in_flight.pop_front();
        // A frame that does not finish within a few seconds is a lost
        // driver; the next frame is handed out all the same.
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 5'000'000'000ull);
        glDeleteSync(oldest);
    }
    return SurfaceTexture{s.image};
}

void Surface::present() {
    SurfaceImpl& s = *impl_;
    if (!s.config.has_value()) {
        return;
    }
    s.device.impl_->make_current();
    // Asked anew at every present, since the window may have changed size since configure; the
    // blit then scales the image to fit.
    auto [width, height] = s.context->drawable_size();
    if (width > 0 && height > 0) {
        // The blit copies bytes: no sRGB encoding on the way, and none of a
        // pass's scissor or write mask.
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Row 0 of the image is the top; row 0 of the back buffer the bottom.
        glBlitNamedFramebuffer(s.blit_framebuffer, 0, 0, 0, static_cast<GLint>(s.config->width),
                               static_cast<GLint>(s.config->height), 0, static_cast<GLint>(height),
                               static_cast<GLint>(width), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Only the sRGB encoding is switched back on; the scissor test stays off and the colour
        // mask open after a present.
        glEnable(GL_FRAMEBUFFER_SRGB);
        s.context->swap_buffers();
    } else {
        // With no drawable area there is nothing to blit or swap, but the frame's commands still
        // have to be sent to the GPU.
        glFlush();
    }
    // Set on both paths, so the limit on queued frames holds without a window too. It signals once
    // everything issued before it, the blit included, has finished.
    s.frames_in_flight.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
}

// ---- The game's choices ----

PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported) {
    // Returned without looking at `supported`.
    if (vsync) {
        return PresentMode::fifo;
    }
    // The order of this list decides, not that of `supported`: {mailbox, immediate} still gives
    // immediate.
    for (PresentMode preferred : {PresentMode::immediate, PresentMode::mailbox}) {
        if (std::find(supported.begin(), supported.end(), preferred) != supported.end()) {
            return preferred;
        }
    }
    return PresentMode::fifo;
}

SurfaceSize surface_size(std::uint32_t width, std::uint32_t height) {
    return {std::max(width, 1u), std::max(height, 1u)};
}

SurfaceConfiguration game_surface_configuration(SurfaceConfiguration base,
                                                const SurfaceCapabilities& capabilities,
                                                bool vsync) {
    base.present_mode = choose_present_mode(vsync, capabilities.present_modes);
    base.desired_maximum_frame_latency = 1;
    for (std::uint32_t usage : {TextureUsage::COPY_SRC, TextureUsage::COPY_DST}) {
        // Each usage is tested by itself, so a surface that supports only one of them still gets
        // that one; usages already in `base` are kept.
        if ((capabilities.usages & usage) != 0) {
            base.usage |= usage;
        }
    }
    return base;
}

}  // namespace kr::render::gpu
