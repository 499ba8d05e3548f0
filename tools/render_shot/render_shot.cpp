// korvel_shot: draws one shape of an asset directory with the game's
// renderer on a headless GPU context and writes the picture as a PNG, so
// anyone can look at what the renderer draws.
//
//   korvel_shot ASSET_DIR SHAPE OUT.png [WIDTH HEIGHT]
//   korvel_shot --mission [--effects all] [--tanks N] ASSET_DIR MISSION OUT.png
//               [WIDTH HEIGHT]
//
// SHAPE is the shape's path below ASSET_DIR ("models/tanks/tank01.dts").
// MISSION is a mission of ASSET_DIR/missions ("kr1_5"): its terrain, sky
// and static shapes are drawn from a fixed camera above its first spawn
// point, with the graphics settings a first run starts with on this GPU, or
// with every graphics extra on (shadows, SSAO, bloom, HDR and tone mapping,
// glass, normal maps) on top of those after "--effects all". "--tanks N" (1
// to 64) stands N tanks of the development set's tank shape on the ground
// ahead of the camera, in the sun where the ground allows, as moving shapes
// that cast shadows (drawn where the settings draw dynamic shadows).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/data/registry.h"
#include "content_files.h"
#include "game/angles.h"
#include "platform/clock.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/dynamic_set.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/mission_shot.h"
#include "render/registry_shape_host.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "render/textures/scene_image.h"
#include "render/world_passes.h"
#include "shot_args.h"

namespace {

using namespace kr;
using kr::tools::help_asked;
using kr::tools::parse_whole;
using namespace kr::render;

constexpr float kFov = 40.0f;
constexpr float kYaw = 0.6f;
constexpr float kPitch = -0.35f;
constexpr const char* kTankShape = "models/tanks/tank01.dts";

int fail(const std::string& message) {
    std::fprintf(stderr, "korvel_shot: %s\n", message.c_str());
    return 1;
}

// A camera that sees the whole of the level-0 bounds, from the front left
// and a little above.
ViewCamera framing(const ShapeShadowInfo& bounds) {
    std::array<float, 3> centre{};
    float radius = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        centre[i] = (bounds.min[i] + bounds.max[i]) * 0.5f;
        const float half = (bounds.max[i] - bounds.min[i]) * 0.5f;
        radius += half * half;
    }
    radius = std::max(std::sqrt(radius), 0.1f);
    const float distance = radius / std::sin(kFov * 0.5f * kr::game::kDegToRad) * 1.1f;
    ViewCamera camera{{}, kYaw, kPitch};
    const auto f = camera_forward(camera);
    for (std::size_t i = 0; i < 3; ++i) {
        camera.position[i] = centre[i] - f[i] * distance;
    }
    return camera;
}

struct Headless {
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;
};

Result<Headless> make_headless() {
    auto context = gpu::create_headless_context();
    if (!context.ok()) {
        return err("no headless OpenGL 4.5 context: " + context.error());
    }
    KR_TRY(adapter, create_gpu_instance().request_adapter(std::move(*context)));
    gpu::DeviceDescriptor descriptor;
    descriptor.label = "korvel_shot";
    descriptor.required_features = choose_device_features(adapter->features());
    descriptor.required_limits = choose_device_limits(adapter->limits());
    KR_TRY(device, adapter->request_device(descriptor));
    Headless h{*adapter, *device, device->queue()};
    return h;
}

constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::rgba8unorm_srgb;

void write_shot(Renderer& renderer, const Headless& h, const RenderView& view, std::uint32_t width,
                std::uint32_t height, const std::filesystem::path& out) {
    gpu::Texture target = create_capture_texture(h.device, "shot", width, height, kFormat);
    render_frame(renderer, {h.device, h.queue, target.create_view(), width, height}, view, 0.0f);
    const std::vector<std::uint8_t> pixels =
        read_texture_pixels(h.device, h.queue, target, width, height, kFormat);
    content::write_png(out, static_cast<int>(width), static_cast<int>(height), 4, pixels);
}

int shape_shot(const std::filesystem::path& assets, const std::string& shape_name,
               const std::filesystem::path& out, std::uint32_t width, std::uint32_t height) {
    const std::filesystem::path shape = assets / shape_name;
    auto h = make_headless();
    if (!h.ok()) {
        return fail(h.error());
    }
    RendererScene scene;
    scene.toward_sun = {-0.4f, -0.6f, 0.7f};
    scene.sun_color = {0.7f, 0.7f, 0.65f, 1.0f};
    scene.ambient = {0.35f, 0.35f, 0.4f, 1.0f};
    scene.fog_color = {0.35f, 0.4f, 0.45f, 1.0f};
    scene.visible_distance = 10000.0f;
    scene.fog_distance = 10000.0f;
    RenderShared shared;
    RegistryShapeHost host(shared.textures);
    const std::vector<ShapePlacement> placements{{shape.string(), kIdentity}};
    scene.static_shapes = build_scene_shape_meshes(placements, host);
    if (scene.static_shapes.draws.empty() || scene.static_shapes.shadows.empty()) {
        return fail(shape.string() + ": nothing to draw");
    }
    const ViewCamera camera = framing(scene.static_shapes.shadows[0]);
    auto renderer = create_renderer(h->device, h->queue, kFormat, scene, RenderSettings{}, shared);
    if (!renderer.ok()) {
        return fail(renderer.error());
    }
    renderer->near = 0.05f;
    RenderView view;
    view.position = camera.position;
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    view.fov = kFov;
    write_shot(*renderer, *h, view, width, height, out);
    return 0;
}

struct MissionOptions {
    bool all_effects = false;
    std::size_t tanks = 0;
};

int mission_shot(const std::filesystem::path& assets, const std::string& mission_name,
                 const std::filesystem::path& out, std::uint32_t width, std::uint32_t height,
                 const MissionOptions& options) {
    auto h = make_headless();
    if (!h.ok()) {
        return fail(h.error());
    }
    RenderShared shared;
    const auto built = scene::build_mission_scene(assets, mission_name, shared);
    if (!built.ok()) {
        return fail(built.error());
    }
    const scene::RenderScene& world = built->scene;
    // What a first run draws on this adapter (the cheap settings on a
    // software rasteriser), or the same with every effect on.
    const RenderSettings settings = options.all_effects
                                        ? all_effects_render_settings(h->adapter.info())
                                        : default_render_settings(h->adapter.info());
    auto renderer =
        create_renderer(h->device, h->queue, kFormat, renderer_scene_of(world), settings, shared);
    if (!renderer.ok()) {
        return fail(renderer.error());
    }
    const RenderView view = mission_shot_view(world);
    std::vector<DynamicInstance> instances;
    std::vector<InstanceState> states;
    InstanceState casts;
    casts.casts_shadow = true;
    if (options.tanks > 0) {
        const std::filesystem::path tank = assets / kTankShape;
        const scene::Vec3f sun = world.toward_sun;
        const Vec3 shadow =
            dynamic_shadow_direction(settings.graphics.shadows, Vec3{sun[0], sun[1], sun[2]});
        instances = mission_shot_tanks(world, view, shadow, tank.string(), options.tanks);
        states.assign(instances.size(), casts);
        build_dynamic_instances_default(*renderer, h->queue, instances, states);
        // A shape that does not load is dropped from the frame without a
        // word: a picture without its tanks would look like a success.
        if (renderer->dynamic_sets[0].batches.empty()) {
            return fail(tank.string() + ": no tank to draw");
        }
    }
    // The boost pads and power-ups, which the static scene leaves out, at
    // the start of their animations and lit as the ground under them.
    auto [animated, lighting] = scene::build_animated_instances(built->animated, 0.0f);
    for (std::size_t i = 0; i < animated.size(); ++i) {
        animated[i].light =
            scene::terrain_light_level_at(world, animated[i].model[12], animated[i].model[13]);
        InstanceState state = casts;
        state.ifl_states = std::move(lighting[i].material_times);
        instances.push_back(std::move(animated[i]));
        states.push_back(std::move(state));
    }
    if (!animated.empty()) {
        build_dynamic_instances_default(*renderer, h->queue, instances, states);
    }
    write_shot(*renderer, *h, view, width, height, out);
    return 0;
}

int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: korvel_shot ASSET_DIR SHAPE OUT.png [WIDTH HEIGHT]\n"
                 "       korvel_shot --mission [--effects all] [--tanks N] ASSET_DIR MISSION "
                 "OUT.png [WIDTH HEIGHT]\n"
                 "  --tanks N  N tanks (1 to 64) on the ground ahead, casting shadows\n");
    return asked ? 0 : 2;
}

int run(int argc, char** argv) {
    if (help_asked(argc, argv)) {
        return usage(true);
    }
    const bool mission = argc > 1 && std::string(argv[1]) == "--mission";
    MissionOptions options;
    int first = mission ? 2 : 1;
    while (mission && first < argc && std::string(argv[first]).rfind("--", 0) == 0) {
        const std::string option = argv[first];
        if (option == "--effects" && first + 1 < argc && std::string(argv[first + 1]) == "all") {
            options.all_effects = true;
        } else if (option == "--tanks" && first + 1 < argc) {
            std::uint32_t n = 0;
            if (!parse_whole(argv[first + 1], kMaxShotTanks, n)) {
                return fail("--tanks takes a whole number from 1 to 64");
            }
            options.tanks = n;
        } else {
            return usage();
        }
        first += 2;
    }
    const int rest = argc - first;
    if ((rest != 3 && rest != 5) || (!mission && std::string(argv[1]).rfind("--", 0) == 0)) {
        return usage();
    }
    const std::filesystem::path assets = std::filesystem::path(argv[first]).lexically_normal();
    const std::string name = argv[first + 1];
    const std::filesystem::path out = argv[first + 2];
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    if (rest == 5 && (!parse_whole(argv[first + 3], 8192, width) ||
                      !parse_whole(argv[first + 4], 8192, height))) {
        return fail("WIDTH and HEIGHT must be whole numbers from 1 to 8192");
    }
    return mission ? mission_shot(assets, name, out, width, height, options)
                   : shape_shot(assets, name, out, width, height);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
