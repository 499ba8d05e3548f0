#pragma once

// The post-processing stage: when ambient occlusion, glass or HDR is on, the
// scene is drawn into a linear HDR target with its own depth, and a chain of
// full-screen passes adds screen-space ambient occlusion, bloom and a
// soft-clip tone map while writing the result into the frame's output.
// The composite also scales a scene drawn at a reduced render scale up to
// the output rectangle.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "render/gpu/gpu.h"
#include "render/post/graphics_extras.h"

namespace kr::render::post {

using Vec4 = std::array<float, 4>;

// The shaders' uniform: nine vec4 of f32, 144 bytes.
struct Post {
    Vec4 params{};  // bloom strength, tone map on (1/0), SSAO strength (0 off), SSAO samples
    Vec4 proj{};    // near, far, tan(horizontal fov / 2), tan(vertical fov / 2)
    Vec4 texel{};   // texel size of the pass's source (xy), SSAO radius (m), visible distance (m)
    Vec4 extra{};   // texel size of the bloom result (xy)
    Vec4 fog{};     // fog distance (m), camera world z
    Vec4 up{};      // world z of the view's x, y and z axes
    std::array<Vec4, 3> vols{};  // height-fog bands: visible distance (0 off), min z, max z
};
static_assert(sizeof(Post) == 144);

// What the frame tells the stage about its camera and fog.
struct PostView {
    std::array<Vec4, 3> fog_volumes{};
    float near = 0.1f;
    float far = 1000.0f;
    float tan_half_fov_x = 1.0f;
    float tan_half_fov_y = 1.0f;
    float visible_distance = 1000.0f;
    float fog_distance = 0.0f;
    float camera_z = 0.0f;
    std::array<float, 3> view_axes_z{};  // world z of the view's x, y and z axes
};

enum class CompositeMode : std::uint8_t {
    replace = 0,
    // Premultiplied alpha over what the output holds (object views).
    blend = 1,
};

// Where the composite writes: the rest of the output keeps its content.
struct PostOutput {
    gpu::TextureView view;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    CompositeMode mode = CompositeMode::replace;
};

// One full-screen pass. Each pass has its own uniform buffer: every queue
// write of a frame lands before the frame's commands run, so a shared buffer
// would hold only the last write.
struct PostPass {
    gpu::BindGroup bind_group;
    gpu::Buffer uniform;  // "post"
    gpu::TextureView target;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

struct PostPipelines {
    gpu::RenderPipeline ssao_depth;
    gpu::RenderPipeline ssao;
    gpu::RenderPipeline ssao_blur;
    gpu::RenderPipeline bloom_pre;
    gpu::RenderPipeline bloom_down;
    gpu::RenderPipeline bloom_up;
    std::array<gpu::RenderPipeline, 2> composite;  // by CompositeMode
    // The same for a scene as large as the output, read texel by texel.
    std::array<gpu::RenderPipeline, 2> composite_unscaled;
};

inline constexpr std::size_t kBloomLevels = 4;

// The size-dependent part, remade when the scene size changes. Which SSAO
// and bloom records exist is fixed by the extras when they are made.
struct PostTargets {
    gpu::Texture hdr_scene;  // "hdr scene"
    gpu::TextureView hdr_scene_view;
    gpu::Texture depth;  // "post depth"
    gpu::TextureView depth_view;
    gpu::TextureView depth_only_view;
    gpu::BindGroup composite_group;
    gpu::Buffer composite_uniform;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    // With the glass extra: the copy of the scene behind glass surfaces.
    gpu::Texture glass_behind;
    std::optional<gpu::BindGroup> glass_behind_group;
    std::optional<PostPass> ssao_depth;
    std::optional<PostPass> ssao;
    std::optional<PostPass> ssao_blur;
    std::vector<gpu::Texture> bloom;  // four levels with HDR
    std::optional<PostPass> bloom_pre;
    std::vector<PostPass> bloom_down;  // levels 1, 2, 3
    std::vector<PostPass> bloom_up;    // 3 -> 2, 2 -> 1, 1 -> 0
    std::array<float, 2> ao_texel{1.0f, 1.0f};
    std::array<float, 2> bloom_texel{1.0f, 1.0f};
};

struct PostStage {
    gpu::BindGroupLayout layout;       // "post"
    gpu::BindGroupLayout ssao_layout;  // "post ssao"
    gpu::Sampler sampler;
    PostPipelines pipelines;
    gpu::TextureFormat hdr_format = gpu::TextureFormat::rgba16float;
    gpu::TextureView dummy;     // "post dummy": opaque black
    gpu::TextureView dummy_ao;  // "post dummy ao": white, no occlusion
    GraphicsExtras extras;
    std::optional<PostTargets> targets;
};

// rg11b10ufloat when the device can render to it, else rgba16float; the
// scene's colour format whenever the stage exists.
gpu::TextureFormat post_hdr_format(const gpu::Features& features);

// The four bloom level sizes of a w x h scene: about 1/4, 1/8, 1/16 and
// 1/32 of it, never below 1 x 1.
std::array<gpu::Extent3d, kBloomLevels> bloom_level_sizes(std::uint32_t width,
                                                          std::uint32_t height);

// The frame's uniform values before each pass sets its source texel size:
// the strengths and sample count come from the extras.
Post make_post_uniform(const GraphicsExtras& extras, const PostView& view,
                       std::array<float, 2> bloom_texel);

// The stage without targets; an error carries the shader compiler's log.
Result<PostStage> create_post_pipelines(const gpu::Device& device, const gpu::Queue& queue,
                                        gpu::TextureFormat output_format,
                                        const GraphicsExtras& extras);

// Makes the size-dependent targets for a w x h scene (each side at least 1),
// unless they exist at that size already. The glass layout and sampler make
// the "glass behind" bind group when the glass extra is on.
void create_post_targets(PostStage& stage, const gpu::Device& device, std::uint32_t width,
                         std::uint32_t height, gpu::TextureFormat depth_format,
                         const gpu::BindGroupLayout& glass_layout,
                         const gpu::Sampler& glass_sampler);

// Receives a label after each timed group of passes ("ssao", "bloom",
// "composite"); the frame binds it to its GPU timer.
using PostMark = std::function<void(gpu::CommandEncoder&, const std::string&)>;

// Records the passes into the encoder, ending with the composite into the
// output rectangle. Does nothing before the first create_post_targets.
void run_post(const PostStage& stage, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
              const PostOutput& output, const PostView& view, const PostMark& mark = {});

// One full-screen pass into the record's target with the frame's values and
// the pass's own source texel size.
void run_fullscreen_pass(const Post& frame, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                         const PostPass& pass, const gpu::RenderPipeline& pipeline,
                         gpu::LoadOp load, std::array<float, 2> source_texel);

}  // namespace kr::render::post
