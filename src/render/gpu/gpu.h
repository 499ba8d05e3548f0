#pragma once

// The renderer's GPU layer: a device in the WebGPU model (instance, adapter,
// device, queue; buffers, textures, views, samplers; bind groups and
// pipelines; command encoders with render passes, copies and timestamps),
// built on OpenGL 4.5 core with direct state access. The renderer is written
// against this model so its passes read as a modern API; nothing outside
// src/render/gpu calls GL.
//
// Objects are shared handles, as in WebGPU: copying one copies the handle, and
// a view, bind group or recorded command keeps what it uses alive. A default
// constructed handle is empty (`valid()` false). All objects of a device are
// used on one thread, the one that created the device.
//
// Conventions kept from WebGPU that OpenGL does differently:
// - texture row 0 is the top row, for uploads, copies, rendering and uvs;
// - depth runs 0 at the near plane to 1 at the far plane;
// - bgra8unorm textures hold B, G, R, A bytes on every transfer to and from
//   memory, and sample as R, G, B, A;
// - map-read completions run inside `Device::poll`, never on their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "render/gpu/gl_context.h"

namespace kr::render::gpu {

// ---- Formats, usages, features and limits ----

enum class TextureFormat {
    r8unorm,
    r32float,
    rgba8unorm,
    rgba8unorm_srgb,
    bgra8unorm,
    bgra8unorm_srgb,
    rgba16float,
    rg11b10ufloat,
    depth32float,
    depth24plus_stencil8,
};

const char* texture_format_name(TextureFormat format);
bool is_depth_format(TextureFormat format);
// Bytes one texel takes in memory (the copy and upload layout).
std::uint32_t texel_size(TextureFormat format);

struct BufferUsage {
    static constexpr std::uint32_t MAP_READ = 0x0001;
    static constexpr std::uint32_t COPY_SRC = 0x0004;
    static constexpr std::uint32_t COPY_DST = 0x0008;
    static constexpr std::uint32_t INDEX = 0x0010;
    static constexpr std::uint32_t VERTEX = 0x0020;
    static constexpr std::uint32_t UNIFORM = 0x0040;
    static constexpr std::uint32_t STORAGE = 0x0080;
    static constexpr std::uint32_t QUERY_RESOLVE = 0x0200;
};

struct TextureUsage {
    static constexpr std::uint32_t COPY_SRC = 0x01;
    static constexpr std::uint32_t COPY_DST = 0x02;
    static constexpr std::uint32_t TEXTURE_BINDING = 0x04;
    static constexpr std::uint32_t RENDER_ATTACHMENT = 0x10;
};

struct ShaderStage {
    static constexpr std::uint32_t VERTEX = 0x1;
    static constexpr std::uint32_t FRAGMENT = 0x2;
};

// The optional device features the renderer asks for.
struct Features {
    bool timestamp_query = false;
    // Timestamps written on a command encoder between passes.
    bool timestamp_query_inside_encoders = false;
    // rg11b10ufloat usable as a render attachment.
    bool rg11b10ufloat_renderable = false;

    bool contains(const Features& other) const;
    Features intersect(const Features& other) const;
    bool operator==(const Features&) const = default;
};

// The WebGPU limits record. The values written here are the ones the game
// asks for by default.
struct Limits {
    std::uint32_t max_texture_dimension_1d = 8192;
    std::uint32_t max_texture_dimension_2d = 8192;
    std::uint32_t max_texture_dimension_3d = 2048;
    std::uint32_t max_texture_array_layers = 256;
    std::uint32_t max_bind_groups = 4;
    std::uint32_t max_bindings_per_bind_group = 1000;
    std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
    std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
    std::uint32_t max_sampled_textures_per_shader_stage = 16;
    std::uint32_t max_samplers_per_shader_stage = 16;
    std::uint32_t max_storage_buffers_per_shader_stage = 8;
    std::uint32_t max_storage_textures_per_shader_stage = 4;
    std::uint32_t max_uniform_buffers_per_shader_stage = 12;
    std::uint32_t max_uniform_buffer_binding_size = 65536;
    std::uint32_t max_storage_buffer_binding_size = 134217728;
    std::uint32_t max_vertex_buffers = 8;
    std::uint64_t max_buffer_size = 268435456;
    std::uint32_t max_vertex_attributes = 16;
    std::uint32_t max_vertex_buffer_array_stride = 2048;
    std::uint32_t min_uniform_buffer_offset_alignment = 256;
    std::uint32_t min_storage_buffer_offset_alignment = 256;
    std::uint32_t max_inter_stage_shader_components = 60;
    std::uint32_t max_color_attachments = 8;
    std::uint32_t max_color_attachment_bytes_per_sample = 32;
    std::uint32_t max_compute_workgroup_storage_size = 16384;
    std::uint32_t max_compute_invocations_per_workgroup = 256;
    std::uint32_t max_compute_workgroup_size_x = 256;
    std::uint32_t max_compute_workgroup_size_y = 256;
    std::uint32_t max_compute_workgroup_size_z = 64;
    std::uint32_t max_compute_workgroups_per_dimension = 65535;
    std::uint32_t min_subgroup_size = 0;
    std::uint32_t max_subgroup_size = 0;
    std::uint32_t max_push_constant_size = 0;
    std::uint32_t max_non_sampler_bindings = 1000000;

    bool operator==(const Limits&) const = default;
};

// The first limit of `wanted` that `available` does not meet (a maximum
// below it, a minimum alignment above it, a subgroup range that does not
// hold a non-zero wanted range), or none when `available` meets them all.
std::optional<std::string> first_unmet_limit(const Limits& available, const Limits& wanted);

// ---- Resources ----

struct Extent3d {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
};

struct BufferDescriptor {
    std::string label;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
};

enum class MapStatus { success, error };

class Buffer {
public:
    Buffer() = default;
    bool valid() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::uint64_t size() const;
    std::uint32_t usage() const;

    // Asks for a read mapping of bytes offset .. offset + size; `done` runs
    // inside a later `Device::poll`, once the GPU has finished every command
    // submitted before this call. It reports an error for a buffer without
    // MAP_READ, a range outside the buffer, or a buffer already mapped or
    // waiting for a mapping.
    void map_read_async(std::uint64_t offset, std::uint64_t size,
                        std::function<void(MapStatus)> done);
    // The mapped bytes, after a successful mapping; empty otherwise.
    std::span<const std::uint8_t> mapped_range() const;
    void unmap();

    std::shared_ptr<struct BufferImpl> impl_;
};

enum class TextureViewDimension { d2, d2_array };
enum class TextureAspect { all, depth_only };

struct TextureDescriptor {
    std::string label;
    Extent3d size;
    std::uint32_t mip_level_count = 1;
    std::uint32_t sample_count = 1;
    TextureFormat format = TextureFormat::rgba8unorm;
    std::uint32_t usage = 0;
};

struct TextureViewDescriptor {
    std::string label;
    // Absent: 2D for one layer, a 2D array for more.
    std::optional<TextureViewDimension> dimension;
    TextureAspect aspect = TextureAspect::all;
    std::uint32_t base_mip_level = 0;
    std::optional<std::uint32_t> mip_level_count;
    std::uint32_t base_array_layer = 0;
    std::optional<std::uint32_t> array_layer_count;
};

class Texture;

class TextureView {
public:
    TextureView() = default;
    bool valid() const { return impl_ != nullptr; }
    // The texture when the view is its first level of a one-layer texture,
    // so that a copy into the texture writes what the view shows; none
    // otherwise.
    Texture level0_texture() const;
    std::shared_ptr<struct TextureViewImpl> impl_;
};

class Texture {
public:
    Texture() = default;
    bool valid() const { return impl_ != nullptr; }
    const std::string& label() const;
    Extent3d size() const;
    std::uint32_t mip_level_count() const;
    TextureFormat format() const;
    std::uint32_t usage() const;
    TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;

    std::shared_ptr<struct TextureImpl> impl_;
};

enum class AddressMode { clamp_to_edge, repeat, mirror_repeat };
enum class FilterMode { nearest, linear };
enum class CompareFunction {
    never,
    less,
    equal,
    less_equal,
    greater,
    not_equal,
    greater_equal,
    always
};

struct SamplerDescriptor {
    std::string label;
    AddressMode address_mode_u = AddressMode::clamp_to_edge;
    AddressMode address_mode_v = AddressMode::clamp_to_edge;
    AddressMode address_mode_w = AddressMode::clamp_to_edge;
    FilterMode mag_filter = FilterMode::nearest;
    FilterMode min_filter = FilterMode::nearest;
    FilterMode mipmap_filter = FilterMode::nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::optional<CompareFunction> compare;
    std::uint16_t anisotropy_clamp = 1;
};

class Sampler {
public:
    Sampler() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct SamplerImpl> impl_;
};

// ---- Bind groups and layouts ----

enum class BufferBindingType { uniform, storage, read_only_storage };
enum class TextureSampleType { float_filterable, float_unfilterable, depth, sint, uint };
enum class SamplerBindingType { filtering, non_filtering, comparison };

struct BufferBindingLayout {
    BufferBindingType type = BufferBindingType::uniform;
};
struct TextureBindingLayout {
    TextureSampleType sample_type = TextureSampleType::float_filterable;
    TextureViewDimension view_dimension = TextureViewDimension::d2;
};
struct SamplerBindingLayout {
    SamplerBindingType type = SamplerBindingType::filtering;
};
using BindingType = std::variant<BufferBindingLayout, TextureBindingLayout, SamplerBindingLayout>;

struct BindGroupLayoutEntry {
    std::uint32_t binding = 0;
    std::uint32_t visibility = 0;
    BindingType type;
};

struct BindGroupLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct BindGroupLayoutImpl> impl_;
};

struct BufferBinding {
    Buffer buffer;
    std::uint64_t offset = 0;
    // Absent: the rest of the buffer.
    std::optional<std::uint64_t> size;
};
using BindingResource = std::variant<BufferBinding, TextureView, Sampler>;

// g++ 12 reports the heap sort's moves of an entry (the bind group sorts its
// entries by binding) as reading the resource variant's shared pointer
// uninitialised, for an alternative the index does not hold: a false report,
// silenced where the entry's inlined destructor is defined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct BindGroupEntry {
    std::uint32_t binding = 0;
    BindingResource resource;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct BindGroupDescriptor {
    std::string label;
    BindGroupLayout layout;
    std::vector<BindGroupEntry> entries;
};

class BindGroup {
public:
    BindGroup() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct BindGroupImpl> impl_;
};

struct PipelineLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayout> bind_group_layouts;
};

class PipelineLayout {
public:
    PipelineLayout() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct PipelineLayoutImpl> impl_;
};

// ---- Shaders and pipelines ----

// Where a GLSL resource of the module sits in the WebGPU binding model. GLSL
// has no bind groups and combines texture and sampler, so the module names
// each of its uniform blocks, storage blocks and sampler uniforms with the
// (group, binding) it takes; a sampler uniform also names the binding of the
// sampler it samples with, in the same group (none for texelFetch only).
struct ShaderBinding {
    std::string name;
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
    std::optional<std::uint32_t> sampler_binding;
};

// One GLSL source holding the module's entry points. A pipeline compiles it
// once per stage with "#version 450 core" and these lines before it:
//   #define KR_VERTEX 1 (or KR_FRAGMENT 1)
//   #define KR_ENTRY_<entry point> 1
//   #define <entry point> main
// so one function of each stage becomes `main`, and stage inputs and outputs
// can be kept apart with #ifdef. Leave the #version line out of the source.
struct ShaderModuleDescriptor {
    std::string label;
    std::string source;
    std::vector<ShaderBinding> bindings;
};

class ShaderModule {
public:
    ShaderModule() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct ShaderModuleImpl> impl_;
};

enum class VertexFormat {
    float32,
    float32x2,
    float32x3,
    float32x4,
    uint32,
    uint32x2,
    uint32x3,
    uint32x4,
    uint8x4,
    unorm8x4,
};
enum class VertexStepMode { vertex, instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::float32;
    std::uint64_t offset = 0;
    std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
    std::uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::vertex;
    std::vector<VertexAttribute> attributes;
};

struct VertexState {
    ShaderModule module;
    std::string entry_point;
    std::vector<VertexBufferLayout> buffers;
};

enum class BlendFactor {
    zero,
    one,
    src,
    one_minus_src,
    src_alpha,
    one_minus_src_alpha,
    dst,
    one_minus_dst,
    dst_alpha,
    one_minus_dst_alpha,
};
enum class BlendOperation { add, subtract, reverse_subtract, min, max };

struct BlendComponent {
    BlendFactor src_factor = BlendFactor::one;
    BlendFactor dst_factor = BlendFactor::zero;
    BlendOperation operation = BlendOperation::add;
};
struct BlendState {
    BlendComponent color;
    BlendComponent alpha;
};

struct ColorWrites {
    static constexpr std::uint32_t RED = 0x1;
    static constexpr std::uint32_t GREEN = 0x2;
    static constexpr std::uint32_t BLUE = 0x4;
    static constexpr std::uint32_t ALPHA = 0x8;
    static constexpr std::uint32_t ALL = 0xF;
};

struct ColorTargetState {
    TextureFormat format = TextureFormat::rgba8unorm;
    std::optional<BlendState> blend;
    std::uint32_t write_mask = ColorWrites::ALL;
};

struct FragmentState {
    ShaderModule module;
    std::string entry_point;
    std::vector<ColorTargetState> targets;
};

enum class PrimitiveTopology { line_list, triangle_list, triangle_strip };
enum class FrontFace { ccw, cw };
enum class CullMode { none, front, back };

struct PrimitiveState {
    PrimitiveTopology topology = PrimitiveTopology::triangle_list;
    FrontFace front_face = FrontFace::ccw;
    CullMode cull_mode = CullMode::none;
};

// The stencil is never tested by the renderer's pipelines; a depth-stencil
// attachment's stencil is only cleared and kept.
struct DepthStencilState {
    TextureFormat format = TextureFormat::depth24plus_stencil8;
    bool depth_write_enabled = false;
    CompareFunction depth_compare = CompareFunction::always;
};

struct RenderPipelineDescriptor {
    std::string label;
    PipelineLayout layout;
    VertexState vertex;
    PrimitiveState primitive;
    std::optional<DepthStencilState> depth_stencil;
    std::optional<FragmentState> fragment;
};

class RenderPipeline {
public:
    RenderPipeline() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct RenderPipelineImpl> impl_;
};

// ---- Queries ----

struct QuerySetDescriptor {
    std::string label;
    // Timestamp queries; the only kind the renderer uses.
    std::uint32_t count = 0;
};

class QuerySet {
public:
    QuerySet() = default;
    bool valid() const { return impl_ != nullptr; }
    std::uint32_t count() const;
    std::shared_ptr<struct QuerySetImpl> impl_;
};

// ---- Commands ----

enum class LoadOp { load, clear };
enum class StoreOp { store, discard };
enum class IndexFormat { uint16, uint32 };

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

struct RenderPassColorAttachment {
    TextureView view;
    LoadOp load = LoadOp::load;
    Color clear_value;
    StoreOp store = StoreOp::store;
};

struct DepthOperations {
    LoadOp load = LoadOp::clear;
    float clear_value = 1.0f;
    StoreOp store = StoreOp::store;
};
struct StencilOperations {
    LoadOp load = LoadOp::clear;
    std::uint32_t clear_value = 0;
    StoreOp store = StoreOp::store;
};

// Absent operations leave that aspect read-only for the pass.
struct RenderPassDepthStencilAttachment {
    TextureView view;
    std::optional<DepthOperations> depth_ops;
    std::optional<StencilOperations> stencil_ops;
};

struct RenderPassDescriptor {
    std::string label;
    std::vector<std::optional<RenderPassColorAttachment>> color_attachments;
    std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment;
};

struct ImageCopyTexture {
    Texture texture;
    std::uint32_t mip_level = 0;
    Origin3d origin;
};

struct ImageDataLayout {
    std::uint64_t offset = 0;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t rows_per_image = 0;
};

struct ImageCopyBuffer {
    Buffer buffer;
    ImageDataLayout layout;
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    bool valid() const { return impl_ != nullptr; }
    std::shared_ptr<struct CommandBufferImpl> impl_;
};

// Records into its encoder until `end` (or its destruction); the encoder
// takes no other command while a pass is open.
class RenderPass {
public:
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;
    RenderPass(RenderPass&& other) noexcept;
    RenderPass& operator=(RenderPass&& other) = delete;
    ~RenderPass();

    void set_pipeline(const RenderPipeline& pipeline);
    void set_bind_group(std::uint32_t index, const BindGroup& group);
    void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
    void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
    // Pixels of the colour target, y from the top.
    void set_viewport(float x, float y, float width, float height, float min_depth,
                      float max_depth);
    void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height);
    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
              std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                      std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                      std::uint32_t first_instance = 0);
    // Hands the draws recorded before it to the driver when the queue runs
    // them, so that a rasteriser on the CPU's threads starts on them while
    // the draws after it are still prepared. The pass and its state go on.
    void flush();
    void end();

private:
    friend class CommandEncoder;
    explicit RenderPass(std::shared_ptr<struct CommandEncoderImpl> encoder);
    std::shared_ptr<struct CommandEncoderImpl> encoder_;
};

// Records commands; they run on the GPU when the finished command buffer is
// submitted to the queue.
class CommandEncoder {
public:
    CommandEncoder() = default;
    bool valid() const { return impl_ != nullptr; }

    RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                               const Buffer& destination, std::uint64_t destination_offset,
                               std::uint64_t size);
    void copy_texture_to_buffer(const ImageCopyTexture& source, const ImageCopyBuffer& destination,
                                Extent3d size);
    void copy_texture_to_texture(const ImageCopyTexture& source,
                                 const ImageCopyTexture& destination, Extent3d size);
    // Needs the timestamp_query_inside_encoders feature. Waits, when it
    // runs, for every command before it to finish, so that the ticks between
    // two timestamps are what the commands between them cost.
    void write_timestamp(const QuerySet& set, std::uint32_t index);
    // Writes queries first .. first + count - 1 as 64-bit ticks into the
    // buffer (QUERY_RESOLVE) from `destination_offset`; a query never written
    // reads as 0.
    void resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count,
                           const Buffer& destination, std::uint64_t destination_offset);
    CommandBuffer finish();

    std::shared_ptr<struct CommandEncoderImpl> impl_;
};

// ---- Device, queue, adapter, instance ----

class Queue {
public:
    Queue() = default;
    bool valid() const { return impl_ != nullptr; }

    void write_buffer(const Buffer& buffer, std::uint64_t offset,
                      std::span<const std::uint8_t> data) const;
    void write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                       const ImageDataLayout& layout, Extent3d size) const;
    void submit(std::span<const CommandBuffer> command_buffers) const;
    void submit(const CommandBuffer& command_buffer) const;
    // Nanoseconds per timestamp tick.
    float timestamp_period() const;

    std::shared_ptr<struct DeviceCore> impl_;
};

enum class Maintain { poll, wait };

// Where the device's pipelines got their programs from, counted since it
// was made: compiled and linked from source, loaded from a kept binary, or
// shared with an earlier pipeline of the same sources and bindings.
struct ProgramCounts {
    std::uint64_t compiled = 0;
    std::uint64_t from_binary = 0;
    std::uint64_t shared = 0;
    bool operator==(const ProgramCounts&) const = default;
};

// The distinct draw states (program, fixed state and sampled textures'
// formats and samplers) the device has drawn: first drawn by a warm-up,
// or first drawn by a frame that was shown, where a software rasteriser
// made their machine code in the middle of it.
struct DrawStateCounts {
    std::uint64_t warmed = 0;
    std::uint64_t drawn_cold = 0;
    bool operator==(const DrawStateCounts&) const = default;
};

class Device {
public:
    Device() = default;
    bool valid() const { return impl_ != nullptr; }

    const Features& features() const;
    const Limits& limits() const;
    Queue queue() const;

    Buffer create_buffer(const BufferDescriptor& descriptor) const;
    // A buffer created with its contents (its size is the data's).
    Buffer create_buffer_init(const std::string& label, std::uint32_t usage,
                              std::span<const std::uint8_t> contents) const;
    Texture create_texture(const TextureDescriptor& descriptor) const;
    Sampler create_sampler(const SamplerDescriptor& descriptor) const;
    BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
    BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
    PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
    ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
    // Compiles and links the stages: an error names the module's label, the
    // stage and entry point and carries the driver's log.
    Result<RenderPipeline> create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
    QuerySet create_query_set(const QuerySetDescriptor& descriptor) const;
    CommandEncoder create_command_encoder(const std::string& label = {}) const;

    ProgramCounts program_counts() const;
    // Keeps each program linked from now on as a file in `folder` (created
    // when missing) and loads a program from its file instead of compiling
    // it. A file is used only when its header names this driver, its GL
    // version, the program's source hash and the binary's length; any other
    // file of the name is removed and the program compiled and kept anew.
    void keep_program_binaries(const std::filesystem::path& folder) const;
    // Links up to `most` of the programs kept in that folder by earlier runs
    // that this device has not linked yet, so that the pipelines made later
    // of them share them; the number linked, 0 once every kept file was
    // looked at. Files that do not fit are removed.
    std::size_t link_kept_programs(std::size_t most) const;
    // Whether the driver gives program binaries (Mesa gives none with its own
    // shader cache switched off): without, kept programs hold their sources
    // only and are compiled when linked ahead.
    bool gives_program_binaries() const;

    DrawStateCounts draw_state_counts() const;
    // From here to end_warm_up the draws the queue runs count as a warm-up's,
    // and of those whose state was never drawn only the first `new_states`
    // run: the driver's work for each is a bounded slice of a frame.
    void begin_warm_up(std::size_t new_states) const;
    // Whether draws of new states were left out since begin_warm_up: a
    // warm-up of the same draws has more to do.
    bool end_warm_up() const;

    // Runs the completions of mappings whose work has finished; with `wait`,
    // first blocks until all submitted work is done.
    void poll(Maintain maintain) const;

    std::shared_ptr<struct DeviceCore> impl_;
};

struct DeviceDescriptor {
    std::string label;
    Features required_features;
    Limits required_limits;
};

struct AdapterInfo {
    std::string name;     // the GL renderer string
    std::string driver;   // the GL version string
    std::string context;  // how the context was made
};

class Adapter {
public:
    Adapter() = default;
    bool valid() const { return impl_ != nullptr; }

    const AdapterInfo& info() const;
    const Features& features() const;
    const Limits& limits() const;
    // An error when a required feature or limit is not available, or when
    // the adapter's context already serves a device.
    Result<Device> request_device(const DeviceDescriptor& descriptor);

    std::shared_ptr<struct AdapterImpl> impl_;
};

class Instance {
public:
    // An adapter over the given context: it must offer OpenGL 4.5 core.
    Result<Adapter> request_adapter(std::unique_ptr<GlContext> context) const;
};

}  // namespace kr::render::gpu
