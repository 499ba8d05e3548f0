// korvel_shot: draws one shape of an asset directory with the game's
// renderer on a headless GPU context and writes the picture as a PNG, so
// anyone can look at what the renderer draws.
//
//   korvel_shot ASSET_DIR SHAPE OUT.png [WIDTH HEIGHT]
//
// SHAPE is the shape's path below ASSET_DIR ("models/tanks/tank01.dts").

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "content_files.h"
#include "render/device_setup.h"
#include "render/frame.h"
#include "render/gpu/gl_context.h"
#include "render/registry_shape_host.h"
#include "render/renderer.h"

namespace {

using namespace kr;
using namespace kr::render;

constexpr float kFov = 40.0f;
constexpr float kYaw = 0.6f;
constexpr float kPitch = -0.35f;

int fail(const std::string& message) {
    std::fprintf(stderr, "korvel_shot: %s\n", message.c_str());
    return 1;
}

bool parse_side(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || v == 0 || v > 8192) {
        return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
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
    const float distance = radius / std::sin(kFov * 0.5f * 0.017453292f) * 1.1f;
    ViewCamera camera{{}, kYaw, kPitch};
    const auto f = camera_forward(camera);
    for (std::size_t i = 0; i < 3; ++i) {
        camera.position[i] = centre[i] - f[i] * distance;
    }
    return camera;
}

int run(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: korvel_shot ASSET_DIR SHAPE OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::filesystem::path assets = std::filesystem::path(argv[1]).lexically_normal();
    const std::filesystem::path shape = assets / argv[2];
    const std::filesystem::path out = argv[3];
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    if (argc == 6 && (!parse_side(argv[4], width) || !parse_side(argv[5], height))) {
        return fail("WIDTH and HEIGHT must be whole numbers from 1 to 8192");
    }

    auto context = gpu::create_headless_context();
    if (!context.ok()) {
        return fail("no headless OpenGL 4.5 context: " + context.error());
    }
    auto adapter = create_gpu_instance().request_adapter(std::move(*context));
    if (!adapter.ok()) {
        return fail(adapter.error());
    }
    gpu::DeviceDescriptor descriptor;
    descriptor.label = "korvel_shot";
    descriptor.required_features = choose_device_features(adapter->features());
    descriptor.required_limits = choose_device_limits(adapter->limits());
    auto device = adapter->request_device(descriptor);
    if (!device.ok()) {
        return fail(device.error());
    }
    const gpu::Queue queue = device->queue();

    RendererScene scene;
    scene.toward_sun = {-0.4f, -0.6f, 0.7f};
    scene.sun_color = {0.7f, 0.7f, 0.65f, 1.0f};
    scene.ambient = {0.35f, 0.35f, 0.4f, 1.0f};
    scene.fog_color = {0.35f, 0.4f, 0.45f, 1.0f};
    scene.visible_distance = 10000.0f;
    scene.fog_distance = 10000.0f;
    RegistryShapeHost host;
    const std::vector<ShapePlacement> placements{{shape.string(), kIdentity}};
    scene.static_shapes = build_scene_shape_meshes(placements, host);
    if (scene.static_shapes.draws.empty() || scene.static_shapes.shadows.empty()) {
        return fail(shape.string() + ": nothing to draw");
    }
    const ViewCamera camera = framing(scene.static_shapes.shadows[0]);

    const gpu::TextureFormat format = gpu::TextureFormat::rgba8unorm_srgb;
    auto renderer = create_renderer(*device, queue, format, scene, RenderSettings{});
    if (!renderer.ok()) {
        return fail(renderer.error());
    }
    renderer->near = 0.05f;
    gpu::Texture target = create_capture_texture(*device, "shot", width, height, format);
    RenderView view;
    view.position = camera.position;
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    view.fov = kFov;
    render_frame(*renderer, {*device, queue, target.create_view(), width, height}, view, 0.0f);
    const std::vector<std::uint8_t> pixels =
        read_texture_pixels(*device, queue, target, width, height, format);
    content::write_png(out, static_cast<int>(width), static_cast<int>(height), 4, pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
