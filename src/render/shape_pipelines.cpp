/*
 * Makes the GPU objects that shape draws need and picks the right pipeline for each draw. The
 * group layout from create_pose_layout goes into create_shape_pipelines, so it has to exist first.
 * That function builds eight pipelines, four surface kinds times posed or rigid, into two arrays
 * indexed by the kind's number. shape_pipeline reads the same arrays, and PipelineSwitch compares
 * the addresses it returns to skip repeated sets. The small functions on settings clamp them to
 * ranges that samplers and shaders accept.
 */
#include "render/shape_pipelines.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kr::render {

using namespace gpu;

// Slot 0 is ShapeVertex, slot 1 ShapeInstance.
std::vector<VertexBufferLayout> shape_vertex_layouts() {
    // Each attribute is format, byte offset, shader location. Both slots share one set of
    // locations, so a number may appear once across the two: together they use 0 to 15, the whole
    // of WebGPU's default limit of 16. The last attributes end at 52 + 4 = 56 and 96 + 16 = 112,
    // which are the strides.
    return {{kShapeVertexStride,
             VertexStepMode::vertex,
             {{VertexFormat::float32x3, 0, 0},
              {VertexFormat::float32x3, 12, 1},
              {VertexFormat::float32x2, 24, 2},
              {VertexFormat::uint32, 32, 3},
              {VertexFormat::uint32, 36, 4},
              {VertexFormat::uint32, 40, 5},
              {VertexFormat::uint32, 44, 11},
              {VertexFormat::uint8x4, 48, 14},
              {VertexFormat::unorm8x4, 52, 15}}},
            {kShapeInstanceStride,
             VertexStepMode::instance,
             {{VertexFormat::float32x4, 0, 6},
              {VertexFormat::float32x4, 16, 7},
              {VertexFormat::float32x4, 32, 8},
              {VertexFormat::float32x4, 48, 9},
              {VertexFormat::float32x4, 64, 10},
              {VertexFormat::uint32x4, 80, 12},
              {VertexFormat::float32x4, 96, 13}}}};
}

namespace {

// Anisotropy is a parameter because the two shape samplers differ in it alone. WebGPU accepts a
// value above 1 only while all three filters are linear.
Sampler shape_sampler(const Device& device, const RenderSettings& settings,
                      std::uint16_t anisotropy) {
    SamplerDescriptor d;
    d.address_mode_u = AddressMode::repeat;
    d.address_mode_v = AddressMode::repeat;
    d.address_mode_w = AddressMode::clamp_to_edge;
    d.mag_filter = FilterMode::linear;
    d.min_filter = FilterMode::linear;
    d.mipmap_filter = FilterMode::linear;
    // The lower clamp is what drops detail: with 2, a 512-texel texture is sampled no sharper than
    // its 128-texel mip.
    d.lod_min_clamp = shape_lod_min_clamp(settings);
    d.lod_max_clamp = 32.0f;
    d.anisotropy_clamp = anisotropy;
    return device.create_sampler(d);
}

// Only the colour factors vary. Alpha adds up as coverage, so 0.5 drawn over 0.5 gives 0.5 + 0.5 *
// 0.5 = 0.75, for additive surfaces too.
BlendState blend(BlendFactor colour_src, BlendFactor colour_dst) {
    return {{colour_src, colour_dst, BlendOperation::add},
            {BlendFactor::one, BlendFactor::one_minus_src_alpha, BlendOperation::add}};
}

}  // namespace

PoseLayout create_pose_layout(const Device& device) {
    PoseLayout out;
    out.layout = device.create_bind_group_layout(
        {"poses",
         {{0, ShaderStage::VERTEX, BufferBindingLayout{BufferBindingType::read_only_storage}}}});
    // An identity matrix reads the same by rows or by columns and leaves positions where they are,
    // so an unposed draw can use the same layout as a posed one.
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    out.no_poses = device.create_buffer_init(
        "no poses", BufferUsage::STORAGE,
        {reinterpret_cast<const std::uint8_t*>(identity.data()), sizeof(identity)});
    out.default_group =
        device.create_bind_group({"poses", out.layout, {{0, BufferBinding{out.no_poses, 0, {}}}}});
    return out;
}

// Each define ends in a newline so that shader text can follow directly. Normal maps on with 5 fog
// bands gives KR_SHAPE_NORMALS 1 and KR_FOG_BANDS 3.
std::string shape_shader_defines(const RenderSettings& settings, std::size_t fog_bands) {
    return "#define KR_SHAPE_NORMALS " + std::string(settings.graphics.normal_maps ? "1" : "0") +
           "\n#define KR_FOG_BANDS " + std::to_string(std::min<std::size_t>(fog_bands, 3)) + "\n";
}

// The cap also keeps the result below the samplers' upper clamp of 32, as a minimum above the
// maximum is invalid.
float shape_lod_min_clamp(const RenderSettings& settings) {
    return static_cast<float>(std::min<std::uint32_t>(settings.mip_reduction, 8));
}

std::uint16_t shape_anisotropy(const RenderSettings& settings) {
    return std::clamp<std::uint16_t>(settings.anisotropy, 1, 16);
}

// The kind's number must be below 4. The reference points into the given struct and lives no
// longer than it does.
const RenderPipeline& shape_pipeline(const ShapePipelines& pipelines, SurfaceKind kind,
                                     bool rigid) {
    const auto k = static_cast<std::size_t>(kind);
    return rigid ? pipelines.rigid_pipelines[k] : pipelines.pipelines[k];
}

// Pipelines are compared by address, so the ShapePipelines must stay in place while this object is
// in use. The first call finds a null pointer and sets its pipeline. A pipeline set on the pass by
// other code goes unnoticed here, so start a new switch after one.
void PipelineSwitch::use(SurfaceKind kind, bool rigid) {
    const RenderPipeline& wanted = shape_pipeline(pipelines_, kind, rigid);
    if (current_ != &wanted) {
        pass_.set_pipeline(wanted);
        current_ = &wanted;
    }
}

Result<ShapePipelines> create_shape_pipelines(const PipelineContext& context,
                                              const BindGroupLayout& pose_layout,
                                              const BindGroupLayout& behind_layout) {
    const Device& device = context.device;
    ShapePipelines out;
    out.normal_maps = context.settings.graphics.normal_maps;
    out.texture_sampler =
        shape_sampler(device, context.settings, shape_anisotropy(context.settings));
    const TextureBindingLayout array_texture{TextureSampleType::float_filterable,
                                             TextureViewDimension::d2_array};
    out.layout = device.create_bind_group_layout(
        {"shapes",
         {{0, ShaderStage::FRAGMENT, array_texture},
          {1, ShaderStage::FRAGMENT, SamplerBindingLayout{}},
          {2, ShaderStage::VERTEX, BufferBindingLayout{BufferBindingType::read_only_storage}},
          {3, ShaderStage::FRAGMENT, array_texture},
          {4, ShaderStage::FRAGMENT, SamplerBindingLayout{}}}});
    // Position in this list is the group number in the shaders: globals 0, shapes 1, poses 2,
    // behind 3.
    PipelineLayout layout = device.create_pipeline_layout(
        {"shapes", {context.globals_layout, out.layout, pose_layout, behind_layout}});

    struct Kind {
        const char* entry;
        CullMode cull;
        bool depth_write;
        std::optional<BlendState> blend;
    };
    // Rows follow the numbering of SurfaceKind, since shape_pipeline indexes with it. Only the
    // opaque row writes depth; the others are tested against it but do not hide what is drawn
    // after them.
    const Kind kinds[4] = {
        {"fs_shape", CullMode::none, true, std::nullopt},
        {"fs_shape_blend", CullMode::none, false,
         blend(BlendFactor::src_alpha, BlendFactor::one_minus_src_alpha)},
        {"fs_shape_blend", CullMode::back, false,
         blend(BlendFactor::src_alpha, BlendFactor::one_minus_src_alpha)},
        {"fs_shape_add", CullMode::none, false, blend(BlendFactor::src_alpha, BlendFactor::one)},
    };
    // The upper half of the range repeats the four kinds with the rigid vertex shader: k = 6 takes
    // kinds[2] and lands in rigid_pipelines[2].
    for (std::size_t k = 0; k < 8; ++k) {
        const bool rigid = k >= 4;
        const Kind& kind = kinds[k % 4];
        RenderPipelineDescriptor d;
        d.label = kind.entry;
        d.layout = layout;
        d.vertex = {context.module, rigid ? "vs_shape_rigid" : "vs_shape", shape_vertex_layouts()};
        // The shape files wind their front faces clockwise.
        d.primitive = {PrimitiveTopology::triangle_list, FrontFace::cw, kind.cull};
        d.depth_stencil =
            DepthStencilState{kSceneDepthFormat, kind.depth_write, CompareFunction::less};
        ColorTargetState target;
        target.format = context.scene_format;
        target.blend = kind.blend;
        d.fragment = FragmentState{context.module, kind.entry, {target}};
        KR_TRY(pipeline, device.create_render_pipeline(d));
        (rigid ? out.rigid_pipelines : out.pipelines)[k % 4] = *pipeline;
    }
    // Normal maps get the same mip clamp but an anisotropy of 1, whatever the setting says.
    out.normal_sampler = shape_sampler(device, context.settings, 1);
    return out;
}

}  // namespace kr::render
