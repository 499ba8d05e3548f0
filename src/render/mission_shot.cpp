#include "render/mission_shot.h"

namespace kr::render {

namespace {

constexpr float kHeight = 12.0f;
constexpr float kYaw = 0.6f;
constexpr float kPitch = -0.12f;

}  // namespace

RenderView mission_shot_view(const scene::RenderScene& scene) {
    const scene::Vec3f spawn = scene.spawn_point.value_or(scene::Vec3f{0.0f, 0.0f, 0.0f});
    RenderView view;
    view.position = {spawn[0], spawn[1], spawn[2] + kHeight};
    view.yaw = kYaw;
    view.pitch = kPitch;
    view.fov = 60.0f;
    return view;
}

}  // namespace kr::render
