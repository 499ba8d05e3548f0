// Textures and their views, samplers, bind groups and their layouts,
// pipeline layouts, query sets, and the queue's writes.
#include <algorithm>

#include "render/gpu/gl_objects.h"
#include "render/gpu/gpu.h"

namespace kr::render::gpu {

namespace {

// Turns API-neutral descriptors into OpenGL objects or plain records, and uploads bytes into
// buffers and textures. Textures, views and samplers own a GL name: the create call makes the
// context current, fills a shared impl and moves it into the returned handle, and the impl's
// destructor makes the context current again to delete the name. Bind groups, their layouts,
// pipeline layouts and query sets make no GL calls here. They are checked or copied into memory,
// and a bind group is matched against its layout as it is created. Bad descriptors and
// out-of-range writes end in gpu_misuse before the GL call they would spoil.
void label_object(GLenum kind, GLuint name, const std::string& label) {
    if (!label.empty()) {
        // The length is passed explicitly, so GL does not look for a terminator. An empty label
        // leaves the object unnamed.
        glObjectLabel(kind, name, static_cast<GLsizei>(label.size()), label.data());
    }
}

GLenum gl_address_mode(AddressMode mode) {
    switch (mode) {
        case AddressMode::clamp_to_edge:
            return GL_CLAMP_TO_EDGE;
        case AddressMode::repeat:
            return GL_REPEAT;
        case AddressMode::mirror_repeat:
            return GL_MIRRORED_REPEAT;
    }
    // Reached only by a value that is none of the enumerators above.
    return GL_CLAMP_TO_EDGE;
}

}  // namespace

GLenum gl_compare_function(CompareFunction f) {
    // Indexed by the enumerator's value, so the order here must follow the order in
    // CompareFunction: value 3 gives GL_LEQUAL. Reordering or adding enumerators means changing
    // this table too, as the index is not checked.
    static const GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kFunctions[static_cast<int>(f)];
}

// ---- Textures and views ----

Texture Device::create_texture(const TextureDescriptor& d) const {
    if (d.sample_count != 1) {
        gpu_misuse("texture \"" + d.label + "\": only single-sampled textures exist");
    }
    if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0 ||
        d.mip_level_count == 0) {
        gpu_misuse("texture \"" + d.label + "\": empty size or no mip level");
    }
    impl_->make_current();
    auto impl = std::make_shared<TextureImpl>();
    impl->core = impl_;
    impl->descriptor = d;
    // One layer makes a plain 2D texture and more make an array: 6 layers give
    // GL_TEXTURE_2D_ARRAY. write_texture reads this target back to choose its upload call.
    impl->target = d.size.depth_or_array_layers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glCreateTextures(impl->target, 1, &impl->name);
    GLenum internal = gl_format(d.format).internal_format;
    if (impl->target == GL_TEXTURE_2D) {
        // Storage is allocated once with all its levels and cannot be resized afterwards.
        // glTextureView accepts only textures with such immutable storage, so create_view depends
        // on this.
        glTextureStorage2D(impl->name, static_cast<GLsizei>(d.mip_level_count), internal,
                           static_cast<GLsizei>(d.size.width), static_cast<GLsizei>(d.size.height));
    } else {
        glTextureStorage3D(impl->name, static_cast<GLsizei>(d.mip_level_count), internal,
                           static_cast<GLsizei>(d.size.width), static_cast<GLsizei>(d.size.height),
                           static_cast<GLsizei>(d.size.depth_or_array_layers));
    }
    label_object(GL_TEXTURE, impl->name, d.label);
    Texture texture;
    texture.impl_ = std::move(impl);
    return texture;
}

TextureImpl::~TextureImpl() {
    core->make_current();
    glDeleteTextures(1, &name);
}

// This and the getters below answer from the descriptor kept at creation, so they need no current
// context, but they do need a handle that holds a texture.
const std::string& Texture::label() const {
    return impl_->descriptor.label;
}
Extent3d Texture::size() const {
    return impl_->descriptor.size;
}
std::uint32_t Texture::mip_level_count() const {
    return impl_->descriptor.mip_level_count;
}
TextureFormat Texture::format() const {
    return impl_->descriptor.format;
}
std::uint32_t Texture::usage() const {
    return impl_->descriptor.usage;
}

// Gives back the texture behind a view when the view is 2D, starts at level 0 and its texture has
// a single layer. Otherwise, and for an empty view, the returned handle is empty, so callers must
// test it. The handle shares the same TextureImpl; nothing is copied on the GPU.
Texture TextureView::level0_texture() const {
    Texture texture;
    if (impl_ != nullptr && impl_->base_mip_level == 0 &&
        impl_->dimension == TextureViewDimension::d2 &&
        impl_->texture->descriptor.size.depth_or_array_layers == 1) {
        texture.impl_ = impl_->texture;
    }
    return texture;
}

TextureView Texture::create_view(const TextureViewDescriptor& d) const {
    const TextureImpl& t = *impl_;
    const TextureDescriptor& td = t.descriptor;
    std::uint32_t layers = td.size.depth_or_array_layers;
    // Must come before the defaults below: they subtract the base from the count, and with
    // unsigned numbers a base past the end would wrap to a huge count.
    if (d.base_mip_level >= td.mip_level_count || d.base_array_layer >= layers) {
        gpu_misuse("view of texture \"" + td.label + "\" starts outside it");
    }
    // Missing counts run to the end of the texture, so with 4 layers and base layer 1 the view
    // gets 3 layers. The default dimension follows the texture's layers, not the view's: a single
    // layer picked from an array is still a d2_array view unless d2 is asked for.
    std::uint32_t mip_count = d.mip_level_count.value_or(td.mip_level_count - d.base_mip_level);
    std::uint32_t layer_count = d.array_layer_count.value_or(layers - d.base_array_layer);
    TextureViewDimension dimension = d.dimension.value_or(
        layers == 1 ? TextureViewDimension::d2 : TextureViewDimension::d2_array);
    // A d2 view must name exactly one layer. Asking for d2 on a 4-layer texture without a layer
    // count gives layer_count 4 and is refused here.
    if (mip_count == 0 || d.base_mip_level + mip_count > td.mip_level_count || layer_count == 0 ||
        d.base_array_layer + layer_count > layers ||
        (dimension == TextureViewDimension::d2 && layer_count != 1)) {
        gpu_misuse("view of texture \"" + td.label + "\" does not fit it");
    }
    t.core->make_current();
    auto impl = std::make_shared<TextureViewImpl>();
    impl->core = t.core;
    // Holding the texture's impl keeps the texture alive for as long as a view of it exists, even
    // when the last Texture handle is gone.
    impl->texture = impl_;
    impl->dimension = dimension;
    impl->aspect = d.aspect;
    impl->base_mip_level = d.base_mip_level;
    // The size of the view's first level, never below 1. A 256x64 texture seen from level 7 gives
    // 2x1, since 64 >> 7 would be 0.
    impl->width = std::max(1u, td.size.width >> d.base_mip_level);
    impl->height = std::max(1u, td.size.height >> d.base_mip_level);
    impl->target = dimension == TextureViewDimension::d2 ? GL_TEXTURE_2D : GL_TEXTURE_2D_ARRAY;
    // A view needs a name that was never bound, which only glGenTextures
    // gives.
    glGenTextures(1, &impl->name);
    glTextureView(impl->name, impl->target, t.name, gl_format(td.format).internal_format,
                  d.base_mip_level, mip_count, d.base_array_layer, layer_count);
    // A combined depth-stencil texture yields one of its two parts when sampled; this selects
    // depth. The mode is set on the view's own name.
    if (td.format == TextureFormat::depth24plus_stencil8) {
        glTextureParameteri(impl->name, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    }
    label_object(GL_TEXTURE, impl->name, d.label);
    TextureView view;
    view.impl_ = std::move(impl);
    return view;
}

TextureViewImpl::~TextureViewImpl() {
    core->make_current();
    // The core has to drop what it holds under this name before the delete, because GL may hand
    // the same number to a later texture.
    core->forget_view(name);
    glDeleteTextures(1, &name);
}

// ---- Samplers ----

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    impl_->make_current();
    auto impl = std::make_shared<SamplerImpl>();
    impl->core = impl_;
    impl->state_key = sampler_state_key(d);
    glCreateSamplers(1, &impl->name);
    GLuint s = impl->name;
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S,
                        static_cast<GLint>(gl_address_mode(d.address_mode_u)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T,
                        static_cast<GLint>(gl_address_mode(d.address_mode_v)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R,
                        static_cast<GLint>(gl_address_mode(d.address_mode_w)));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                        d.mag_filter == FilterMode::linear ? GL_LINEAR : GL_NEAREST);
    // GL packs the filter within a level and the filter between levels into one enum, so the two
    // settings make four cases: linear min with nearest mipmap gives GL_LINEAR_MIPMAP_NEAREST.
    bool min_linear = d.min_filter == FilterMode::linear;
    bool mip_linear = d.mipmap_filter == FilterMode::linear;
    GLint min_filter = min_linear
                           ? (mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                           : (mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    // Without a compare function the sampler keeps GL's default of no comparison and returns plain
    // texel values.
    if (d.compare.has_value()) {
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC,
                            static_cast<GLint>(gl_compare_function(*d.compare)));
    }
    // Skipped where the extension is absent, as the parameter would then be a GL error. Requests
    // are capped at 16, so 32 becomes 16, and a clamp of 1 keeps GL's default.
    if (d.anisotropy_clamp > 1 && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<float>(std::min<std::uint16_t>(d.anisotropy_clamp, 16)));
    }
    label_object(GL_SAMPLER, s, d.label);
    Sampler sampler;
    sampler.impl_ = std::move(impl);
    return sampler;
}

SamplerImpl::~SamplerImpl() {
    core->make_current();
    glDeleteSamplers(1, &name);
}

// ---- Bind groups ----

const BindGroupLayoutEntry* BindGroupLayoutImpl::find(std::uint32_t binding) const {
    // A linear search. The pointer leads into this object's own vector, so it must not outlive the
    // layout; null means the binding is not there.
    for (const auto& e : entries) {
        if (e.binding == binding) {
            return &e;
        }
    }
    return nullptr;
}

const BindingResource* BindGroupImpl::find(std::uint32_t binding) const {
    for (const auto& e : entries) {
        if (e.binding == binding) {
            return &e.resource;
        }
    }
    return nullptr;
}

// Keeps the entries sorted by binding and free of duplicates. create_bind_group relies on both
// when it compares a group with its layout index by index.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
    auto impl = std::make_shared<BindGroupLayoutImpl>();
    impl->label = d.label;
    impl->entries = d.entries;
    std::sort(impl->entries.begin(), impl->entries.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    // After sorting, equal bindings are neighbours, so comparing each entry with the one before it
    // finds every duplicate.
    for (std::size_t i = 1; i < impl->entries.size(); ++i) {
        if (impl->entries[i].binding == impl->entries[i - 1].binding) {
            gpu_misuse("bind group layout \"" + d.label + "\" has binding " +
                       std::to_string(impl->entries[i].binding) + " twice");
        }
    }
    BindGroupLayout layout;
    layout.impl_ = std::move(impl);
    return layout;
}

namespace {

// Why a resource does not suit its layout entry, or empty when it does.
std::string binding_mismatch(const BindGroupLayoutEntry& entry, const BindingResource& resource) {
    if (const auto* buffer_layout = std::get_if<BufferBindingLayout>(&entry.type)) {
        const auto* binding = std::get_if<BufferBinding>(&resource);
        if (binding == nullptr || !binding->buffer.valid()) {
            return "needs a buffer";
        }
        // Any buffer type other than uniform is checked against the STORAGE usage.
        std::uint32_t needed = buffer_layout->type == BufferBindingType::uniform
                                   ? BufferUsage::UNIFORM
                                   : BufferUsage::STORAGE;
        if ((binding->buffer.usage() & needed) == 0) {
            return "buffer \"" + binding->buffer.label() + "\" lacks the usage it is bound for";
        }
        // The offset is tested first so that the subtraction cannot wrap. For a 256-byte buffer
        // with offset 192, a size of 128 fails because only 64 bytes remain. A missing size counts
        // as 0 here, so then only the offset is checked.
        if (binding->offset > binding->buffer.size() ||
            binding->size.value_or(0) > binding->buffer.size() - binding->offset) {
            return "buffer range lies outside buffer \"" + binding->buffer.label() + "\"";
        }
        return {};
    }
    if (const auto* texture_layout = std::get_if<TextureBindingLayout>(&entry.type)) {
        const auto* view = std::get_if<TextureView>(&resource);
        if (view == nullptr || !view->valid()) {
            return "needs a texture view";
        }
        if (view->impl_->dimension != texture_layout->view_dimension) {
            return "texture view has another dimension";
        }
        return {};
    }
    // An entry that is neither a buffer nor a texture is taken as a sampler.
    const auto* sampler = std::get_if<Sampler>(&resource);
    if (sampler == nullptr || !sampler->valid()) {
        return "needs a sampler";
    }
    return {};
}

}  // namespace

BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
    if (!d.layout.valid()) {
        gpu_misuse("bind group \"" + d.label + "\" has no layout");
    }
    auto impl = std::make_shared<BindGroupImpl>();
    impl->label = d.label;
    // The group shares the layout's impl, so it stays usable after the caller lets go of the
    // layout handle.
    impl->layout = d.layout.impl_;
    impl->entries = d.entries;
    std::sort(impl->entries.begin(), impl->entries.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    // With equal counts, both lists sorted and the layout free of duplicates, the loop below needs
    // one comparison per index to find a missing, extra or repeated binding.
    if (impl->entries.size() != impl->layout->entries.size()) {
        gpu_misuse("bind group \"" + d.label + "\" has " + std::to_string(impl->entries.size()) +
                   " entries, its layout \"" + impl->layout->label + "\" " +
                   std::to_string(impl->layout->entries.size()));
    }
    for (std::size_t i = 0; i < impl->entries.size(); ++i) {
        const BindGroupLayoutEntry& entry = impl->layout->entries[i];
        // With layout bindings 0, 1, 2, a group holding 0, 0, 2 stops at index 1 and is reported
        // as lacking binding 1.
        if (impl->entries[i].binding != entry.binding) {
            gpu_misuse("bind group \"" + d.label + "\" lacks binding " +
                       std::to_string(entry.binding));
        }
        std::string why = binding_mismatch(entry, impl->entries[i].resource);
        if (!why.empty()) {
            gpu_misuse("bind group \"" + d.label + "\" binding " + std::to_string(entry.binding) +
                       ": " + why);
        }
    }
    BindGroup group;
    group.impl_ = std::move(impl);
    return group;
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
    auto impl = std::make_shared<PipelineLayoutImpl>();
    impl->label = d.label;
    // The order is kept, so a layout's position in groups is its position in the descriptor.
    for (const auto& layout : d.bind_group_layouts) {
        impl->groups.push_back(layout.impl_);
    }
    PipelineLayout layout;
    layout.impl_ = std::move(impl);
    return layout;
}

// ---- Query sets ----

QuerySet Device::create_query_set(const QuerySetDescriptor& d) const {
    if (!impl_->features.timestamp_query) {
        gpu_misuse("query set \"" + d.label + "\" needs the timestamp-query feature");
    }
    auto impl = std::make_shared<QuerySetImpl>();
    impl->core = impl_;
    impl->label = d.label;
    // Each query has a tick value and a flag telling whether it was written; all start at 0 and
    // unwritten. The size of ticks is what count() reports.
    impl->ticks.assign(d.count, 0);
    impl->written.assign(d.count, false);
    QuerySet set;
    set.impl_ = std::move(impl);
    return set;
}

std::uint32_t QuerySet::count() const {
    return static_cast<std::uint32_t>(impl_->ticks.size());
}

// ---- Queue ----

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::uint8_t> data) const {
    const BufferImpl& b = *buffer.impl_;
    if ((b.usage & BufferUsage::COPY_DST) == 0) {
        gpu_misuse("write to buffer \"" + b.label + "\", which lacks COPY_DST");
    }
    // Comparing with the space left avoids the overflow that offset + data.size() could have.
    // Empty data at offset == size passes and returns below without touching GL.
    if (offset > b.size || data.size() > b.size - offset) {
        gpu_misuse("write past the end of buffer \"" + b.label + "\"");
    }
    if (data.empty()) {
        return;
    }
    impl_->make_current();
    glNamedBufferSubData(b.name, static_cast<GLintptr>(offset),
                         static_cast<GLsizeiptr>(data.size()), data.data());
}

// The number of bytes the source must hold, counted to the last texel's end, so the last row needs
// no padding. With offset 0, 240-byte rows, a stride of 256 and a height of 4, one layer takes 3 *
// 256 + 240 = 1008 bytes. A zero stride or row count means tightly packed. Height and layer count
// must be at least 1, or the unsigned subtractions wrap.
std::uint64_t image_data_extent(const ImageDataLayout& layout, Extent3d size,
                                std::uint32_t row_bytes) {
    std::uint64_t per_row = layout.bytes_per_row != 0 ? layout.bytes_per_row : row_bytes;
    std::uint64_t rows = layout.rows_per_image != 0 ? layout.rows_per_image : size.height;
    return layout.offset + (size.depth_or_array_layers - 1) * rows * per_row +
           (size.height - 1) * per_row + row_bytes;
}

void Queue::write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                          const ImageDataLayout& layout, Extent3d size) const {
    const TextureImpl& t = *destination.texture.impl_;
    const TextureDescriptor& td = t.descriptor;
    if ((td.usage & TextureUsage::COPY_DST) == 0) {
        gpu_misuse("write to texture \"" + td.label + "\", which lacks COPY_DST");
    }
    if (is_depth_format(td.format)) {
        gpu_misuse("write to depth texture \"" + td.label + "\"");
    }
    // Returning here also keeps zero sizes away from image_data_extent, which subtracts 1 from
    // them.
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) {
        return;
    }
    const GlFormat& f = gl_format(td.format);
    if (image_data_extent(layout, size, size.width * f.texel_size) > data.size()) {
        gpu_misuse("write to texture \"" + td.label + "\" with too little data");
    }
    impl_->make_current();
    // GL wants the stride in texels, so 256 bytes of 4-byte texels become 64. A zero makes GL use
    // the width and height of the upload, just as image_data_extent does.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / f.texel_size));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(layout.rows_per_image));
    const std::uint8_t* pixels = data.data() + layout.offset;
    const Origin3d& o = destination.origin;
    if (t.target == GL_TEXTURE_2D) {
        glTextureSubImage2D(t.name, static_cast<GLint>(destination.mip_level),
                            static_cast<GLint>(o.x), static_cast<GLint>(o.y),
                            static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                            f.pixel_format, f.pixel_type, pixels);
    } else {
        // For an array, o.z is the first layer written and the layer count takes the place of
        // depth.
        glTextureSubImage3D(
            t.name, static_cast<GLint>(destination.mip_level), static_cast<GLint>(o.x),
            static_cast<GLint>(o.y), static_cast<GLint>(o.z), static_cast<GLsizei>(size.width),
            static_cast<GLsizei>(size.height), static_cast<GLsizei>(size.depth_or_array_layers),
            f.pixel_format, f.pixel_type, pixels);
    }
    // These settings belong to the context, not to the texture, so leaving them set would skew the
    // row and image strides of later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

float Queue::timestamp_period() const {
    // GL timestamps count nanoseconds.
    return 1.0f;
}

}  // namespace kr::render::gpu
