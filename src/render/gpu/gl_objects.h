#pragma once

// What the GPU handles hold: the GL objects behind them and the state the
// WebGPU model keeps that GL does not. Private to src/render/gpu.

#include <epoxy/gl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/gpu/draw_states.h"
#include "render/gpu/gpu.h"
#include "render/gpu/program_file.h"

namespace kr::render::gpu {

struct GlFormat {
    GLenum internal_format;
    GLenum pixel_format;  // for transfers to and from memory
    GLenum pixel_type;
    std::uint32_t texel_size;
};
const GlFormat& gl_format(TextureFormat format);

// A broken rule of the GPU model (a missing usage, a binding that does not
// fit): a fault of the calling code, which ends the thread.
[[noreturn]] void gpu_misuse(const std::string& what);

GLenum gl_compare_function(CompareFunction function);

// The bytes a copy of `size` covers in memory laid out as given, from the
// start of the data to just past its last byte.
std::uint64_t image_data_extent(const ImageDataLayout& layout, Extent3d size,
                                std::uint32_t row_bytes);

// One resource a pipeline binds before each draw: where it comes from in the
// bind groups, and the GL unit it goes to.
struct PipelineBind {
    enum class Kind { uniform_buffer, storage_buffer, texture } kind;
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
    std::optional<std::uint32_t> sampler_binding;
    GLuint unit = 0;
};

struct LinkedProgram {
    GLuint program = 0;
    std::vector<PipelineBind> binds;
};

// The device: its context and what its objects share. Every object holds it,
// so the context outlives every GL name made in it.
struct DeviceCore {
    std::unique_ptr<GlContext> context;
    std::string label;
    Features features;
    Limits limits;
    // Buffers waiting for their read mapping, in request order.
    std::vector<std::weak_ptr<BufferImpl>> pending_maps;
    // Completions of refused mapping requests, run as errors by the next poll.
    std::vector<std::function<void(MapStatus)>> refused_maps;
    // Framebuffers by their attachments' view names (colours, then depth).
    std::map<std::vector<GLuint>, GLuint> framebuffers;
    // Every program linked, by its stages' whole sources and bindings, for
    // the device's life: a pipeline made again (the next mission's renderer)
    // takes the program and whatever the driver built for it at its first
    // draws, instead of compiling it again.
    std::map<std::string, LinkedProgram> programs;
    // Where linked programs' binaries are kept between runs; none keeps none.
    std::optional<std::filesystem::path> binary_folder;
    // The kept files not yet looked at by link_kept_programs, in name order.
    std::optional<std::vector<std::filesystem::path>> kept_to_link;
    ProgramCounts program_counts;
    DrawStateLedger draw_states;

    DeviceCore() = default;
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;
    ~DeviceCore();

    // Makes the device's context current on this thread when it is not.
    void make_current();
    GLuint framebuffer(const std::vector<GLuint>& key, const std::function<void(GLuint)>& attach);
    void forget_view(GLuint view);
};

enum class MapState { unmapped, pending, mapped };

struct BufferImpl {
    std::shared_ptr<DeviceCore> core;
    GLuint name = 0;
    std::string label;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;

    MapState map_state = MapState::unmapped;
    std::uint64_t map_offset = 0;
    std::uint64_t map_size = 0;
    std::function<void(MapStatus)> map_done;
    GLsync map_fence = nullptr;
    const std::uint8_t* mapped = nullptr;

    ~BufferImpl();
};

struct TextureImpl {
    std::shared_ptr<DeviceCore> core;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureDescriptor descriptor;
    ~TextureImpl();
};

struct TextureViewImpl {
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<TextureImpl> texture;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureViewDimension dimension = TextureViewDimension::d2;
    TextureAspect aspect = TextureAspect::all;
    std::uint32_t base_mip_level = 0;
    std::uint32_t width = 0;  // of the view's first level
    std::uint32_t height = 0;
    ~TextureViewImpl();
};

struct SamplerImpl {
    std::shared_ptr<DeviceCore> core;
    GLuint name = 0;
    std::uint64_t state_key = 0;  // sampler_state_key
    ~SamplerImpl();
};

struct BindGroupLayoutImpl {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;  // by binding
    const BindGroupLayoutEntry* find(std::uint32_t binding) const;
};

struct BindGroupImpl {
    std::string label;
    std::shared_ptr<BindGroupLayoutImpl> layout;
    std::vector<BindGroupEntry> entries;  // by binding
    const BindingResource* find(std::uint32_t binding) const;
};

struct PipelineLayoutImpl {
    std::string label;
    std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
};

struct ShaderModuleImpl {
    std::shared_ptr<DeviceCore> core;
    ShaderModuleDescriptor descriptor;
    // Compiled stages by (stage, entry point).
    std::map<std::pair<GLenum, std::string>, GLuint> stages;
    ~ShaderModuleImpl();
};

struct RenderPipelineImpl {
    std::shared_ptr<DeviceCore> core;
    std::string label;
    GLuint program = 0;  // the device's
    GLuint vertex_array = 0;
    std::shared_ptr<PipelineLayoutImpl> layout;
    std::vector<std::uint64_t> strides;  // per vertex buffer slot
    GLenum topology = GL_TRIANGLES;
    PrimitiveState primitive;
    std::optional<DepthStencilState> depth_stencil;
    std::vector<ColorTargetState> targets;
    std::vector<PipelineBind> binds;
    std::uint64_t state_key = 0;  // pipeline_state_key
    // Keeps the modules (and their compiled stages) alive with the pipeline.
    std::vector<std::shared_ptr<ShaderModuleImpl>> modules;
    ~RenderPipelineImpl();
};

// Gives each named resource that the linked program uses its GL unit,
// numbering uniform blocks, storage blocks and texture units apart, in the
// order the modules name them.
std::vector<PipelineBind> assign_units(GLuint program, const std::vector<NamedBinding>& named);
// A shader of the stage compiled from the whole source, or the driver's log
// after "{what} does not compile:".
Result<GLuint> compile_shader(GLenum stage, const std::string& source, const std::string& what);
// The compiled stages linked into a new program, or the driver's log after
// "{what} does not link:".
Result<GLuint> link_stages(GLuint vertex, std::optional<GLuint> fragment, const std::string& what);

// Kept programs (program_binaries.cpp), one file for each, named by the
// hash of the key's text.
// The program linked from the key's kept binary, when the folder has a file
// for it that fits this driver and key; a file that does not fit is removed.
std::optional<GLuint> load_program_binary(const DeviceCore& core, const ProgramKey& key);
// Writes the key and the linked program's binary, when a folder is set (the
// key alone when the driver gives no binaries).
void keep_program_binary(const DeviceCore& core, const ProgramKey& key, GLuint program);

// Puts a pipeline's fixed-function state, program and vertex array into GL.
void apply_pipeline_state(const RenderPipelineImpl& pipeline);

// Timestamps are taken on the context when their command runs, after the
// commands before them have finished: a software rasteriser's own timestamp
// queries read back times that belong to neither side of the pass.
struct QuerySetImpl {
    std::shared_ptr<DeviceCore> core;
    std::string label;
    std::vector<std::uint64_t> ticks;
    std::vector<bool> written;
};

using GlCommand = std::function<void()>;

struct CommandEncoderImpl {
    std::shared_ptr<DeviceCore> core;
    std::string label;
    std::vector<GlCommand> commands;
    bool pass_open = false;
    bool finished = false;
    // The open pass's recording state, shared by its commands at run time.
    std::shared_ptr<struct PassState> pass;
    // The open pass's attachments to drop when it ends.
    std::vector<GLenum> pass_discards;
};

struct CommandBufferImpl {
    std::shared_ptr<DeviceCore> core;
    std::vector<GlCommand> commands;
    bool submitted = false;
};

struct AdapterImpl {
    std::unique_ptr<GlContext> context;
    AdapterInfo info;
    Features features;
    Limits limits;
};

}  // namespace kr::render::gpu
