#include "engine/scene/mission_picture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "assets/layout.h"
#include "assets/picture_file.h"
#include "engine/scene/game_view.h"
#include "game/angles.h"
#include "platform/ascii.h"
#include "platform/file_write.h"
#include "platform/panic.h"
#include "platform/step_math.h"
#include "platform/work_ahead.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/frame.h"
#include "render/render_settings.h"
#include "render/scene/fire_lights.h"
#include "render/scene/mission_scene.h"
#include "render/world_passes.h"

namespace kr::engine {

namespace {

using render::gpu::TextureFormat;

// The renderer draws and the target holds sRGB-encoded 8-bit RGBA.
constexpr TextureFormat kPictureFormat = TextureFormat::rgba8unorm_srgb;
constexpr float kEncodeExponent = 0.45454544f;  // 1 / 2.2

// Every extra at the strengths a player starts with, full detail and no
// texture reduction: a picture is drawn once and looked at for long. Not
// anisotropic filtering: on a software rasteriser (the machine without a
// GPU) it alone doubles the cost of the frame, and a picture drawn from
// above the ground shows little of what it sharpens.
render::RenderSettings picture_render_settings() {
    render::RenderSettings settings;
    settings.detail_adjust = 1.0f;
    settings.skip_render_dls = 0;
    settings.shadow_detail = 1.0f;
    settings.mip_reduction = 0;
    settings.sky_mip_reduction = 0;
    settings.tex_detail = 0;
    settings.render_scale = 1.0f;
    settings.graphics = render::GraphicsExtras{};
    settings.anisotropy = 1;
    return settings;
}

// (c / 255)^2.2 of every 8-bit value.
const std::array<float, 256>& linear_table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t c = 0; c < t.size(); ++c) {
            t[c] = platform::pow(static_cast<float>(c) / 255.0f, 2.2f);
        }
        return t;
    }();
    return table;
}

// The 8-bit value of a mean of linear values: mean^(1 / 2.2) × 255 + 0.5,
// clamped to 0..255 and truncated; a negative or NaN mean counts as 0.
std::uint8_t encode_by_formula(float mean) {
    const float linear = mean > 0.0f ? mean : 0.0f;
    const float value = platform::pow(linear, kEncodeExponent) * 255.0f + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// The formula's result for every mean, to the bit, without a power per
// pixel: the means are cut into buckets by their float bit patterns (which
// order non-negative floats), each bucket starting from the value of its
// least mean and holding at most one step of the result (a bucket spans
// 1/256 of its mean, the result rises by 0.46 of that share at most), so the
// least mean of the next value decides.
struct Encoding {
    static constexpr int kShift = 15;
    std::vector<std::uint8_t> bucket_start;
    // For each value v, the least mean the formula encodes as v or more.
    std::array<float, 257> least{};
};

const Encoding& encoding() {
    static const Encoding table = [] {
        Encoding e;
        const auto one = std::bit_cast<std::uint32_t>(1.0f);  // encodes as 255
        for (std::size_t v = 1; v < 256; ++v) {
            std::uint32_t lo = 0;
            std::uint32_t hi = one;
            while (lo < hi) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                if (encode_by_formula(std::bit_cast<float>(mid)) >= v) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            e.least[v] = std::bit_cast<float>(lo);
        }
        e.least[256] = std::numeric_limits<float>::infinity();
        const std::uint32_t buckets = (one >> Encoding::kShift) + 1;
        e.bucket_start.resize(buckets);
        for (std::uint32_t k = 0; k < buckets; ++k) {
            e.bucket_start[k] = encode_by_formula(std::bit_cast<float>(k << Encoding::kShift));
        }
        return e;
    }();
    return table;
}

std::uint8_t encode_channel(float mean, const Encoding& e) {
    if (!(mean > 0.0f)) {
        return 0;
    }
    if (mean >= 1.0f) {
        return 255;
    }
    const std::uint32_t v = e.bucket_start[std::bit_cast<std::uint32_t>(mean) >> Encoding::kShift];
    return static_cast<std::uint8_t>(mean >= e.least[v + 1] ? v + 1 : v);
}

bool has_png_extension(const std::filesystem::path& path) {
    return equals_ignore_ascii_case(path.extension().string(), ".png");
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

PictureTarget& picture_target(PictureRenderer& p, std::uint32_t width, std::uint32_t height) {
    const auto key = std::make_pair(width, height);
    auto found = p.targets.find(key);
    if (found == p.targets.end()) {
        render::gpu::Texture texture = render::create_capture_texture(
            p.gpu.device, "mission picture", width, height, kPictureFormat);
        render::gpu::TextureView view = texture.create_view();
        found = p.targets.emplace(key, PictureTarget{std::move(texture), std::move(view)}).first;
    }
    return found->second;
}

// One frame of the scene with the picture's instances and sprites only,
// seen as the game's scene pass sees a game view: each instance in the
// ground's light under it, the horizontal field of view turned vertical for
// the target's aspect (capped at 16:9).
void draw_snapshot(PictureRenderer& p, const PictureTarget& target, std::uint32_t width,
                   std::uint32_t height, const PictureCamera& camera,
                   std::vector<render::SpriteInstance> sprites) {
    std::vector<render::DynamicInstance> instances = p.instances;
    std::vector<render::InstanceState> states(instances.size());
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i].light = render::scene::terrain_light_level_at(p.scene, instances[i].model[12],
                                                                   instances[i].model[13]);
        if (i < p.lighting.size()) {
            states[i].ifl_states = p.lighting[i].material_times;
        }
    }
    render::build_dynamic_instances_default(p.renderer, p.gpu.queue, instances, states);
    p.renderer.pending_sprites.clear();
    p.renderer.pending_sprites.push_back(std::move(sprites));

    render::RenderView view;
    view.position = {camera[0], camera[1], camera[2]};
    view.yaw = camera[3] * game::kDegToRad;
    view.pitch = camera[4] * game::kDegToRad;
    view.fov = vertical_fov_degrees(camera[5], width, height);
    render::render_frame(p.renderer, {p.gpu.device, p.gpu.queue, target.view, width, height}, view,
                         p.animation_time);
}

}  // namespace

namespace {

// What a picture draws: the mission (an id or a ".ron" path), with its
// power-ups and boost pads posed at `time` when `animated`, at `factor`
// times its size.
struct PictureContent {
    std::string_view mission;
    float time = 0.0f;
    bool animated = false;
    std::uint32_t factor = 1;
};

// The count line is a developer's check of the posed objects; the import's
// pictures leave it out of a user's run.
// `gpu` is the device to draw with, opened here when there is none yet.
Result<PictureRenderer> make_picture_renderer(std::shared_ptr<render::RenderShared> shared,
                                              std::optional<render::GpuDevice>& gpu,
                                              const std::filesystem::path& asset_dir,
                                              const PictureContent& content, bool count_line) {
    const std::string_view mission = content.mission;
    KR_TRY(built, render::scene::build_mission_scene(asset_dir, mission, *shared));
    if (!gpu) {
        KR_TRY(opened, render::create_gpu(nullptr, render::create_gpu_instance()));
        gpu = std::move(opened).value();
    }
    KR_TRY(renderer, render::create_renderer(gpu->device, gpu->queue, kPictureFormat,
                                             render::renderer_scene_of(built->scene),
                                             picture_render_settings(), *shared));
    std::vector<render::DynamicInstance> instances;
    std::vector<render::scene::InstanceLighting> lighting;
    if (content.animated) {
        std::tie(instances, lighting) =
            render::scene::build_animated_instances(built->animated, content.time);
    }
    std::vector<std::filesystem::path> shapes;
    shapes.reserve(instances.size());
    for (const render::DynamicInstance& instance : instances) {
        shapes.push_back(assets::text_to_path(instance.shape));
    }
    render::preload_shapes(*renderer, gpu->device, gpu->queue, shapes, {}, std::nullopt);
    if (count_line) {
        shared->lines.write_line(std::string(mission) + ": " + std::to_string(instances.size()) +
                                 " power-ups/pads");
    }

    PictureRenderer picture{std::move(shared),
                            std::move(built->scene),
                            asset_dir,
                            *gpu,
                            {},
                            std::move(*renderer),
                            std::move(instances),
                            std::move(lighting),
                            content.time,
                            content.factor == 0 ? 1u : std::min(content.factor, kMaxPictureFactor)};
    return picture;
}

}  // namespace

Result<PictureRenderer> create_picture_renderer(const std::filesystem::path& asset_dir,
                                                std::string_view mission, float time, bool animated,
                                                std::uint32_t factor) {
    std::optional<render::GpuDevice> gpu;
    return make_picture_renderer(std::make_shared<render::RenderShared>(), gpu, asset_dir,
                                 {mission, time, animated, factor}, true);
}

Status render_mission_picture(PictureRenderer& p, const std::filesystem::path& out,
                              const PictureCamera& camera, std::uint32_t width,
                              std::uint32_t height) {
    const std::uint32_t w = width * p.factor;
    const std::uint32_t h = height * p.factor;
    if (w == 0 || h == 0) {
        return err("bad frame");
    }
    const auto failed = [&](const std::string& reason) {
        return err(out.string() + ": " + reason);
    };
    // Refused before the frame is drawn and read back: a path that cannot be
    // written costs nothing.
    if (!has_png_extension(out)) {
        return failed("only PNG pictures are written");
    }
    const PictureTarget& target = picture_target(p, w, h);

    // The lights and flames of this one frame: a fresh record at time 0.
    render::scene::LightEffects effects;
    render::scene::rebuild_effect_emitters(effects, p.scene, p.asset_dir);
    const render::scene::EffectsFrameInput input{
        {}, p.instances, p.lighting, {}, p.scene.effect_defs.explosion_params};
    const std::vector<render::PointLight>& lights = render::scene::update_effects(
        effects, 0.0f, input, {camera[0], camera[1], camera[2]}, 1.0f);
    render::set_point_lights(p.renderer, lights);
    draw_snapshot(p, target, w, h, camera, render::scene::build_flame_sprites(effects));

    std::vector<std::uint8_t> pixels = render::read_texture_pixels(
        p.gpu.device, p.gpu.queue, target.texture, w, h, kPictureFormat);
    if (pixels.size() / 4 < static_cast<std::size_t>(w) * h) {
        return err("bad frame");
    }
    assets::RgbaImage picture{w, h, std::move(pixels)};
    if (p.factor > 1) {
        picture = downsample_gamma(picture, p.factor);
    }
    auto png = assets::encode_png(picture.pixels, picture.width, picture.height);
    if (!png.ok()) {
        return failed(png.error());
    }
    if (auto written = platform::replace_file_atomically(out, as_text(*png)); !written.ok()) {
        return failed(written.error());
    }
    return {};
}

assets::RgbaImage downsample_gamma(const assets::RgbaImage& picture, std::uint32_t factor) {
    if (factor == 0) {
        platform::panic("downsample_gamma by a factor of 0");
    }
    if (picture.pixels.size() / 4 < static_cast<std::size_t>(picture.width) * picture.height) {
        platform::panic("downsample_gamma of a picture with fewer pixels than its size");
    }
    const std::array<float, 256>& linear = linear_table();
    const Encoding& thresholds = encoding();
    assets::RgbaImage out;
    out.width = picture.width / factor;
    out.height = picture.height / factor;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const float count = static_cast<float>(factor) * static_cast<float>(factor);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (std::uint32_t j = 0; j < factor; ++j) {
                const std::uint8_t* row = picture.pixels.data() +
                                          (static_cast<std::size_t>(y) * factor + j) * stride +
                                          static_cast<std::size_t>(x) * factor * 4;
                for (std::uint32_t i = 0; i < factor; ++i) {
                    sum[0] += linear[row[i * 4]];
                    sum[1] += linear[row[i * 4 + 1]];
                    sum[2] += linear[row[i * 4 + 2]];
                }
            }
            std::uint8_t* px =
                out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * 4;
            px[0] = encode_channel(sum[0] / count, thresholds);
            px[1] = encode_channel(sum[1] / count, thresholds);
            px[2] = encode_channel(sum[2] / count, thresholds);
            px[3] = 255;
        }
    }
    return out;
}

PictureSession::PictureSession() : shared_(std::make_shared<render::RenderShared>(kept_, false)) {}

PictureSession::~PictureSession() {
    // The caches go before the lines they write to.
    shared_.reset();
}

Status PictureSession::draw(const std::filesystem::path& asset_dir,
                            const std::filesystem::path& asset, std::string_view mission,
                            const PictureCamera& camera, std::vector<std::string>& warnings) {
    Status made = [&]() -> Status {
        KR_TRY(renderer,
               make_picture_renderer(shared_, gpu_, asset_dir,
                                     {mission, 1.0f, true, kMissionPictureFactor}, false));
        return render_mission_picture(*renderer, asset_dir / asset, camera, kMissionPictureWidth,
                                      kMissionPictureHeight);
    }();
    // The asset directory is the import's work folder: a line names a file
    // by its asset path, as the rest of the report does. The renderer joins
    // the folder and the asset path with the system's separator (a
    // backslash on Windows).
    const std::string folder = assets::path_to_text(asset_dir / "");
    for (std::string line : kept_.take()) {
        if (line.starts_with("warning: ")) {
            line.erase(0, 9);
        }
        for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder)) {
            line.erase(at, folder.size());
        }
        warnings.push_back(std::move(line));
    }
    return made;
}

Status mission_picture_hook(const std::filesystem::path& asset_dir,
                            const std::filesystem::path& asset, std::string_view mission,
                            const PictureCamera& camera, std::vector<std::string>& warnings) {
    PictureSession session;
    return session.draw(asset_dir, asset, mission, camera, warnings);
}

std::size_t picture_threads() {
    return std::min(platform::usable_cores(), kMaxPictureThreads);
}

}  // namespace kr::engine
