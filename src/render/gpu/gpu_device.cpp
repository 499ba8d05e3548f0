// The instance, adapter and device, and the resources a device makes:
// buffers with their read mappings, textures and views, samplers, bind groups
// and their layouts, query sets, and the queue's writes.
#include <algorithm>
#include <cstring>

#include "platform/panic.h"
#include "render/gpu/gl_objects.h"
#include "render/gpu/gpu.h"

namespace kr::render::gpu {

// Wraps an OpenGL 4.5 context in WebGPU-style objects. Control runs in one order: an instance
// checks a context and fills an adapter, the adapter checks a request and hands that context to a
// device core, and the device then makes buffers. Those objects share the core and make its
// context current before they call GL, through a per-thread record that skips needless switches.
// Read mappings are asked for on a buffer but finish inside poll, which is where their callbacks
// run. The core also caches framebuffers by the names of their attached views.
void gpu_misuse(const std::string& what) {
    platform::panic("gpu: " + what);
}

// ---- Formats ----

const GlFormat& gl_format(TextureFormat format) {
    // bgra8unorm is stored as RGBA8 and moved to and from memory as BGRA, so
    // its bytes in memory are the WebGPU order while it samples as RGBA.
    static const GlFormat kFormats[] = {
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
        {GL_R32F, GL_RED, GL_FLOAT, 4},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
        {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
        {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4},
    };
    // The enum's value is the row index, so the table must keep TextureFormat's order and a new
    // format needs its row at the matching place.
    return kFormats[static_cast<int>(format)];
}

const char* texture_format_name(TextureFormat format) {
    static const char* const kNames[] = {
        "r8unorm",      "r32float",
        "rgba8unorm",   "rgba8unorm-srgb",
        "bgra8unorm",   "bgra8unorm-srgb",
        "rgba16float",  "rg11b10ufloat",
        "depth32float", "depth24plus-stencil8",
    };
    // Indexed like the table in gl_format, so both must change together when a format is added or
    // moved.
    return kNames[static_cast<int>(format)];
}

bool is_depth_format(TextureFormat format) {
    return format == TextureFormat::depth32float || format == TextureFormat::depth24plus_stencil8;
}

std::uint32_t texel_size(TextureFormat format) {
    return gl_format(format).texel_size;
}

// ---- Features and limits ----

bool Features::contains(const Features& other) const {
    // Each term reads as "have it, or it was not asked for": with no features wanted the result is
    // true whatever this set holds.
    return (timestamp_query || !other.timestamp_query) &&
           (timestamp_query_inside_encoders || !other.timestamp_query_inside_encoders) &&
           (rg11b10ufloat_renderable || !other.rg11b10ufloat_renderable);
}

Features Features::intersect(const Features& other) const {
    return {timestamp_query && other.timestamp_query,
            timestamp_query_inside_encoders && other.timestamp_query_inside_encoders,
            rg11b10ufloat_renderable && other.rg11b10ufloat_renderable};
}

// Compares what is available (a) with what is wanted (w) and gives the name of the first field
// that falls short, in the order listed below, or nothing when all of them are met. The macros
// turn the field itself into the text, so name and check cannot drift apart.
std::optional<std::string> first_unmet_limit(const Limits& a, const Limits& w) {
// For limits where more is better: 8 bind groups available against 9 wanted returns
// "max_bind_groups", while 8 against 8 passes.
#define KR_MAX(field)               \
    if (a.field < w.field) {        \
        return std::string(#field); \
    }
// For alignments, where smaller is better: an available alignment of 256 fails a wanted 64,
// because offsets at multiples of 64 would not all be multiples of 256.
#define KR_MIN(field)               \
    if (a.field > w.field) {        \
        return std::string(#field); \
    }
    KR_MAX(max_texture_dimension_1d)
    KR_MAX(max_texture_dimension_2d)
    KR_MAX(max_texture_dimension_3d)
    KR_MAX(max_texture_array_layers)
    KR_MAX(max_bind_groups)
    KR_MAX(max_bindings_per_bind_group)
    KR_MAX(max_dynamic_uniform_buffers_per_pipeline_layout)
    KR_MAX(max_dynamic_storage_buffers_per_pipeline_layout)
    KR_MAX(max_sampled_textures_per_shader_stage)
    KR_MAX(max_samplers_per_shader_stage)
    KR_MAX(max_storage_buffers_per_shader_stage)
    KR_MAX(max_storage_textures_per_shader_stage)
    KR_MAX(max_uniform_buffers_per_shader_stage)
    KR_MAX(max_uniform_buffer_binding_size)
    KR_MAX(max_storage_buffer_binding_size)
    KR_MAX(max_vertex_buffers)
    KR_MAX(max_buffer_size)
    KR_MAX(max_vertex_attributes)
    KR_MAX(max_vertex_buffer_array_stride)
    KR_MIN(min_uniform_buffer_offset_alignment)
    KR_MIN(min_storage_buffer_offset_alignment)
    KR_MAX(max_inter_stage_shader_components)
    KR_MAX(max_color_attachments)
    KR_MAX(max_color_attachment_bytes_per_sample)
    KR_MAX(max_compute_workgroup_storage_size)
    KR_MAX(max_compute_invocations_per_workgroup)
    KR_MAX(max_compute_workgroup_size_x)
    KR_MAX(max_compute_workgroup_size_y)
    KR_MAX(max_compute_workgroup_size_z)
    KR_MAX(max_compute_workgroups_per_dimension)
    KR_MAX(max_push_constant_size)
    KR_MAX(max_non_sampler_bindings)
#undef KR_MAX
#undef KR_MIN
    // A wanted subgroup range must lie within the available one; a zero
    // range asks for nothing.
    if (w.min_subgroup_size != 0 && a.min_subgroup_size > w.min_subgroup_size) {
        return std::string("min_subgroup_size");
    }
    if (w.max_subgroup_size != 0 && a.max_subgroup_size < w.max_subgroup_size) {
        return std::string("max_subgroup_size");
    }
    return std::nullopt;
}

namespace {

// The value starts at zero and stays there if GL rejects the query, and negative answers become
// zero too, so an unsupported limit reads as "none" and not as a huge unsigned number.
std::uint32_t gl_int(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

std::uint64_t gl_int64(GLenum name) {
    GLint64 value = 0;
    glGetInteger64v(name, &value);
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

std::uint32_t gl_indexed_int(GLenum name, GLuint index) {
    GLint value = 0;
    glGetIntegeri_v(name, index, &value);
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

// What the context offers, in WebGPU terms. Bind groups are an emulation
// over GL's flat binding points, so their two counts are ours, not GL's;
// GL has no buffer size limit of its own.
Limits query_limits() {
    Limits l;
    l.max_texture_dimension_1d = gl_int(GL_MAX_TEXTURE_SIZE);
    l.max_texture_dimension_2d = gl_int(GL_MAX_TEXTURE_SIZE);
    l.max_texture_dimension_3d = gl_int(GL_MAX_3D_TEXTURE_SIZE);
    l.max_texture_array_layers = gl_int(GL_MAX_ARRAY_TEXTURE_LAYERS);
    l.max_bind_groups = 8;
    l.max_bindings_per_bind_group = 1000;
    // A per-stage limit has to hold in whichever stage uses it, so the smaller of the vertex and
    // fragment counts is taken; the storage and uniform block limits below follow the same rule.
    std::uint32_t textures =
        std::min(gl_int(GL_MAX_TEXTURE_IMAGE_UNITS), gl_int(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS));
    l.max_sampled_textures_per_shader_stage = textures;
    // A GL texture unit carries one texture and one sampler together, so samplers get the same
    // count as textures.
    l.max_samplers_per_shader_stage = textures;
    l.max_storage_buffers_per_shader_stage = std::min(
        gl_int(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS), gl_int(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS));
    l.max_storage_textures_per_shader_stage = gl_int(GL_MAX_FRAGMENT_IMAGE_UNIFORMS);
    l.max_uniform_buffers_per_shader_stage =
        std::min(gl_int(GL_MAX_VERTEX_UNIFORM_BLOCKS), gl_int(GL_MAX_FRAGMENT_UNIFORM_BLOCKS));
    l.max_uniform_buffer_binding_size = gl_int(GL_MAX_UNIFORM_BLOCK_SIZE);
    // The field has 32 bits while GL answers in 64. Without the clamp a block size of exactly 2^32
    // would be cut to 0; with it the limit becomes 0xFFFFFFFF.
    l.max_storage_buffer_binding_size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(gl_int64(GL_MAX_SHADER_STORAGE_BLOCK_SIZE), 0xFFFFFFFFu));
    l.max_vertex_buffers = gl_int(GL_MAX_VERTEX_ATTRIB_BINDINGS);
    // One GiB, 1073741824 bytes, written as a 64-bit value.
    l.max_buffer_size = std::uint64_t{1} << 30;
    l.max_vertex_attributes = gl_int(GL_MAX_VERTEX_ATTRIBS);
    l.max_vertex_buffer_array_stride = gl_int(GL_MAX_VERTEX_ATTRIB_STRIDE);
    l.min_uniform_buffer_offset_alignment = gl_int(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    l.min_storage_buffer_offset_alignment = gl_int(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT);
    l.max_inter_stage_shader_components = gl_int(GL_MAX_VARYING_COMPONENTS);
    l.max_color_attachments =
        std::min(gl_int(GL_MAX_COLOR_ATTACHMENTS), gl_int(GL_MAX_DRAW_BUFFERS));
    l.max_compute_workgroup_storage_size = gl_int(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE);
    l.max_compute_invocations_per_workgroup = gl_int(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
    l.max_compute_workgroup_size_x = gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 0);
    l.max_compute_workgroup_size_y = gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 1);
    l.max_compute_workgroup_size_z = gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 2);
    // WebGPU has a single number for all three dimensions, so the smallest of GL's three is the
    // one that holds for each.
    l.max_compute_workgroups_per_dimension =
        std::min({gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0),
                  gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 1),
                  gl_indexed_int(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 2)});
    return l;
}

Features query_features() {
    Features f;
    GLint bits = 0;
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
    // GL writes timestamps anywhere in the command stream, so both features
    // come together.
    f.timestamp_query = bits > 0;
    f.timestamp_query_inside_encoders = bits > 0;
    GLint renderable = GL_NONE;
    glGetInternalformativ(GL_TEXTURE_2D, GL_R11F_G11F_B10F, GL_FRAMEBUFFER_RENDERABLE, 1,
                          &renderable);
    // Only full support counts; a driver that answers with caveats is treated as lacking the
    // feature.
    f.rg11b10ufloat_renderable = renderable == GL_FULL_SUPPORT;
    return f;
}

// GL's current context belongs to a thread, so this record does too. It is a bare pointer used for
// comparison and owns nothing.
thread_local GlContext* current_context = nullptr;

}  // namespace

// Clears the record of the calling thread alone. The next DeviceCore::make_current on it then
// really switches, which is needed once the context has been changed without this record being
// told.
void forget_current_context() {
    current_context = nullptr;
}

// ---- Device core ----

DeviceCore::~DeviceCore() {
    if (context == nullptr) {
        return;
    }
    // GL names can only be deleted with their own context current. The context member outlives
    // this body, so the framebuffers and programs go first and the context after them.
    make_current();
    for (const auto& [key, fbo] : framebuffers) {
        glDeleteFramebuffers(1, &fbo);
    }
    for (const auto& [key, linked] : programs) {
        glDeleteProgram(linked.program);
    }
    // A later context could be allocated at the same address; a stale record would then match it
    // and make_current would skip the switch.
    if (current_context == context.get()) {
        current_context = nullptr;
    }
}

// Cheap when nothing changes, so callers run it before every group of GL calls. The record is
// updated only after the switch has succeeded.
void DeviceCore::make_current() {
    if (current_context == context.get()) {
        return;
    }
    if (!context->make_current()) {
        gpu_misuse("cannot make the GL context (" + context->describe() + ") current");
    }
    current_context = context.get();
}

GLuint DeviceCore::framebuffer(const std::vector<GLuint>& key,
                               const std::function<void(GLuint)>& attach) {
    // On a hit the attach callback is not run, so the key must tell apart everything that callback
    // would do. The order of the views counts: {3, 7} and {7, 3} are two framebuffers.
    auto found = framebuffers.find(key);
    if (found != framebuffers.end()) {
        return found->second;
    }
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    attach(fbo);
    GLenum status = glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // An incomplete framebuffer is deleted before the panic and is not put into the cache.
        glDeleteFramebuffers(1, &fbo);
        gpu_misuse("render pass attachments are not renderable (framebuffer status " +
                   std::to_string(status) + ")");
    }
    framebuffers.emplace(key, fbo);
    return fbo;
}

// Must run when a view's GL name is given up. GL may hand the same number to a new texture, and a
// key such as {5, 9} would then find a framebuffer still made for the old 9.
void DeviceCore::forget_view(GLuint view) {
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        if (std::find(it->first.begin(), it->first.end(), view) != it->first.end()) {
            glDeleteFramebuffers(1, &it->second);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Instance and adapter ----

Result<Adapter> Instance::request_adapter(std::unique_ptr<GlContext> context) const {
    if (context == nullptr || !context->make_current()) {
        return err("gpu: the GL context cannot be made current");
    }
    // The context was made current directly and not through a device core, so the record is set by
    // hand.
    current_context = context.get();
    // The version is ten times the major number plus the minor: 45 is 4.5, and a context at 43 is
    // reported as "4.3". OpenGL ES is refused whatever its number.
    int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() == 0 || version < 45) {
        return err("gpu: OpenGL 4.5 core is needed, the context offers " +
                   std::to_string(version / 10) + "." + std::to_string(version % 10));
    }
    auto impl = std::make_shared<AdapterImpl>();
    impl->info.name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    impl->info.driver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    impl->info.context = context->describe();
    impl->features = query_features();
    impl->limits = query_limits();
    // Ownership moves last, since the description above is still read through the local pointer.
    impl->context = std::move(context);
    Adapter adapter;
    adapter.impl_ = std::move(impl);
    return adapter;
}

const AdapterInfo& Adapter::info() const {
    return impl_->info;
}
const Features& Adapter::features() const {
    return impl_->features;
}
const Limits& Adapter::limits() const {
    return impl_->limits;
}

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) {
    // The context moves into the first device, so an adapter serves one device and every later
    // request ends here.
    if (impl_->context == nullptr) {
        return err("gpu: the adapter's context already serves a device");
    }
    if (!impl_->features.contains(descriptor.required_features)) {
        return err("gpu: the adapter lacks a required feature");
    }
    if (auto unmet = first_unmet_limit(impl_->limits, descriptor.required_limits)) {
        return err("gpu: the adapter does not reach the required limit " + *unmet);
    }
    auto core = std::make_shared<DeviceCore>();
    // All checks come before this move, so a refused request leaves the adapter able to serve
    // another one.
    core->context = std::move(impl_->context);
    core->label = descriptor.label;
    // The device reports what was asked for and not all the adapter has, so code relying on an
    // unrequested feature sees it as missing.
    core->features = descriptor.required_features;
    core->limits = descriptor.required_limits;
    core->make_current();
    // WebGPU's conventions: row 0 at the top of every image and depth 0..1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // sRGB attachments encode what is written to them, as in WebGPU.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Cleared and written values land exactly.
    glDisable(GL_DITHER);
    // GL's default alignment of 4 would pad rows: a row of five r8unorm texels is read and written
    // as 5 bytes here, not 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Device device;
    device.impl_ = std::move(core);
    return device;
}

// ---- Device ----

const Features& Device::features() const {
    return impl_->features;
}
const Limits& Device::limits() const {
    return impl_->limits;
}
Queue Device::queue() const {
    Queue queue;
    queue.impl_ = impl_;
    return queue;
}

Buffer Device::create_buffer(const BufferDescriptor& d) const {
    impl_->make_current();
    auto impl = std::make_shared<BufferImpl>();
    impl->core = impl_;
    impl->label = d.label;
    impl->size = d.size;
    impl->usage = d.usage;
    glCreateBuffers(1, &impl->name);
    // The storage is immutable, so its abilities are fixed now. This flag permits later
    // glNamedBufferSubData calls, which create_buffer_init needs whatever the usage says.
    GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
    if ((d.usage & BufferUsage::MAP_READ) != 0) {
        flags |= GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
    }
    // GL refuses empty storage; a zero-size buffer still gets a name.
    glNamedBufferStorage(impl->name, static_cast<GLsizeiptr>(std::max<std::uint64_t>(d.size, 4)),
                         nullptr, flags);
    if (!d.label.empty()) {
        glObjectLabel(GL_BUFFER, impl->name, static_cast<GLsizei>(d.label.size()), d.label.data());
    }
    Buffer buffer;
    buffer.impl_ = std::move(impl);
    return buffer;
}

Buffer Device::create_buffer_init(const std::string& label, std::uint32_t usage,
                                  std::span<const std::uint8_t> contents) const {
    Buffer buffer = create_buffer({label, contents.size(), usage});
    // The upload is skipped for empty contents; the buffer then reports size 0 although
    // create_buffer gave it 4 bytes of storage.
    if (!contents.empty()) {
        glNamedBufferSubData(buffer.impl_->name, 0, static_cast<GLsizeiptr>(contents.size()),
                             contents.data());
    }
    return buffer;
}

// The shared core keeps the context alive until here. If a mapping is still pending, its fence is
// freed and its callback is dropped without being called, since the core's list holds the buffer
// only weakly.
BufferImpl::~BufferImpl() {
    core->make_current();
    if (mapped != nullptr) {
        glUnmapNamedBuffer(name);
    }
    if (map_fence != nullptr) {
        glDeleteSync(map_fence);
    }
    glDeleteBuffers(1, &name);
}

const std::string& Buffer::label() const {
    return impl_->label;
}
std::uint64_t Buffer::size() const {
    return impl_->size;
}
std::uint32_t Buffer::usage() const {
    return impl_->usage;
}

void Buffer::map_read_async(std::uint64_t offset, std::uint64_t size,
                            std::function<void(MapStatus)> done) {
    BufferImpl& b = *impl_;
    b.core->make_current();
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. In a 16-byte buffer, offset 8 with size 8 passes and size 12 is refused. A
    // buffer already pending or mapped is refused too.
    bool refused = (b.usage & BufferUsage::MAP_READ) == 0 || offset > b.size ||
                   size > b.size - offset || b.map_state != MapState::unmapped;
    if (refused) {
        // A refused request completes inside a poll too, as accepted ones
        // do, and leaves the buffer as it was.
        b.core->refused_maps.push_back(std::move(done));
        return;
    }
    b.map_state = MapState::pending;
    b.map_offset = offset;
    b.map_size = size;
    b.map_done = std::move(done);
    // The fence marks the commands issued so far, so a copy into this buffer must be issued before
    // the mapping is asked for to be covered by it.
    b.map_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    b.core->pending_maps.push_back(impl_);
}

// The span is empty unless the buffer is mapped, and also for a successful zero-size mapping. It
// points into GL's mapping and must not be used after unmap.
std::span<const std::uint8_t> Buffer::mapped_range() const {
    if (impl_->map_state != MapState::mapped) {
        return {};
    }
    return {impl_->mapped, static_cast<std::size_t>(impl_->map_size)};
}

void Buffer::unmap() {
    BufferImpl& b = *impl_;
    if (b.map_state != MapState::mapped) {
        return;
    }
    b.core->make_current();
    // A zero-size mapping has no pointer, because GL was never asked to map anything.
    if (b.mapped != nullptr) {
        glUnmapNamedBuffer(b.name);
    }
    b.mapped = nullptr;
    b.map_state = MapState::unmapped;
}

}  // namespace kr::render::gpu

namespace kr::render::gpu {

// Callbacks run on the calling thread, the refused requests first. They may call back into the
// buffers and the device, so each list is detached before its callbacks start.
void Device::poll(Maintain maintain) const {
    DeviceCore& core = *impl_;
    core.make_current();
    if (maintain == Maintain::wait) {
        glFinish();
    }
    // The list is moved out first: a callback that makes another refused request appends to the
    // core's list, not to the one being walked, and is answered by a later poll.
    auto refused = std::move(core.refused_maps);
    core.refused_maps.clear();
    for (auto& done : refused) {
        done(MapStatus::error);
    }
    // Take the finished requests first: a completion may ask for a new
    // mapping, which must wait for a later poll.
    std::vector<std::shared_ptr<BufferImpl>> ready;
    for (auto it = core.pending_maps.begin(); it != core.pending_maps.end();) {
        std::shared_ptr<BufferImpl> buffer = it->lock();
        // The buffer was destroyed while its request was pending, so nothing is left to map and
        // the entry is dropped.
        if (buffer == nullptr) {
            it = core.pending_maps.erase(it);
            continue;
        }
        bool finished = maintain == Maintain::wait;
        if (!finished) {
            // A timeout of zero only asks and does not block. The flush bit sends the fence to the
            // GPU, without which repeated polls might never see it signal. Any other answer, a
            // failed wait included, leaves the request pending.
            GLenum state = glClientWaitSync(buffer->map_fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            finished = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
        }
        if (!finished) {
            ++it;
            continue;
        }
        it = core.pending_maps.erase(it);
        ready.push_back(std::move(buffer));
    }
    for (const auto& b : ready) {
        glDeleteSync(b->map_fence);
        b->map_fence = nullptr;
        void* pointer = nullptr;
        // GL rejects a mapping of length zero, so such a request skips the call and succeeds with
        // a null pointer.
        if (b->map_size > 0) {
            pointer = glMapNamedBufferRange(b->name, static_cast<GLintptr>(b->map_offset),
                                            static_cast<GLsizeiptr>(b->map_size), GL_MAP_READ_BIT);
        }
        // The callback is moved out because it may unmap this buffer and request a new mapping,
        // which would overwrite map_done while it is running.
        auto done = std::move(b->map_done);
        b->map_done = nullptr;
        if (b->map_size > 0 && pointer == nullptr) {
            // The state is reset before the callback, so the callback can already ask again.
            b->map_state = MapState::unmapped;
            done(MapStatus::error);
            continue;
        }
        b->mapped = static_cast<const std::uint8_t*>(pointer);
        // Set before the callback, which can therefore read mapped_range at once.
        b->map_state = MapState::mapped;
        done(MapStatus::success);
    }
}

}  // namespace kr::render::gpu
