/*
 * Builds the list of shapes to draw for the current frame, posed between the previous and the
 * current game step. One entry point handles tanks, projectiles and flags, the other power-ups and
 * boost pads; both return an empty result without a game. Each result is a pair of lists matched
 * by index, material times or lighting beside the instances, so code that adds to one list has to
 * add to the other. Objects without a definition or a usable shape path are skipped before either
 * list is touched.
 */
#include "engine/scene/shape_instances.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/layout.h"
#include "assets/shape.h"
#include "engine/scene/tank_pose.h"
#include "engine/world/treads.h"
#include "game/map_objects.h"
#include "game/quaternion.h"
#include "game/shape_layout.h"
#include "platform/ascii.h"
#include "render/effect_shape_cache.h"

namespace kr::engine {

namespace {

using render::DynamicInstance;
using render::IflState;
using render::Mat4;

// Length of one game step in milliseconds; the interpolation factor times this is the time that
// has passed within the step.
constexpr float kStepMs = 32.0f;
// A flag that moved this far (squared, 10 units) in one step was put there,
// not carried: drawn where it is now.
constexpr float kFlagJumpSquared = 100.0f;

// The definition's shape below the asset folders; none for an empty name or
// one that would leave them.
std::optional<std::filesystem::path> shape_path(const Game& game, std::string_view shape) {
    if (shape.empty()) {
        return std::nullopt;
    }
    Result<std::filesystem::path> joined = assets::join_asset_path(
        assets::text_to_path(game.asset_root), assets::text_to_path(game.mission_dir), shape);
    if (!joined.ok()) {
        return std::nullopt;
    }
    return std::move(joined).value();
}

// The frame's world time in seconds.
float world_seconds(const Game& game, float alpha) {
    // With the clock at 1000 ms and alpha 0.5 this gives 1.016 seconds.
    return (alpha * kStepMs + static_cast<float>(game.world.clock_ms)) / 1000.0f;
}

game::Vec3 lerp(const game::Vec3& a, const game::Vec3& b, float t) {
    return a + (b - a) * t;
}

// One side's tread: its sequence in the shape, the sequence's length (none
// when the shape has none), the side's scroll and delta, and its cycles per
// unit rolled.
struct TreadSide {
    std::string_view sequence;
    // Has to be set for the side to be animated; append_tread_times does nothing without it.
    std::optional<float> duration;
    double scroll = 0;
    float delta = 0;
    float rate = 1;
};

// Converts the distance rolled at this frame into a phase, and the phase into a time within the
// tread sequence. Results are appended, so the left and right sides can share one list.
void append_tread_times(const assets::Shape& shape, const TreadSide& side, float alpha,
                        std::vector<IflState>& out) {
    // The sequence is looked up in the shape as well, because the duration comes from the stored
    // rig and does not prove that this shape has the sequence.
    if (!side.duration || assets::find_shape_sequence(shape, side.sequence) == nullptr) {
        return;
    }
    // The phase is a share of the sequence, so it is scaled by the length: phase 0.25 of a 2
    // second sequence is 0.5 seconds.
    const float phase = tread_phase(rolled_distance(side.scroll, side.delta, alpha), side.rate);
    const std::vector<IflState> times =
        render::sequence_state_by_name(shape, side.sequence, phase * *side.duration);
    out.insert(out.end(), times.begin(), times.end());
}

// Collects the times in the order left tread, right tread, death. Reads tank.params without a
// check, so the caller must have ruled out null, as add_tank does.
std::vector<IflState> tank_material_times(const Game& game, const game::Tank& tank,
                                          const assets::Shape& shape, float alpha) {
    std::vector<IflState> out;
    // A tank with no stored tread state simply gets no tread times.
    if (const auto found = game.tread_states.find(tank.id); found != game.tread_states.end()) {
        const TreadState& t = found->second;
        append_tread_times(
            shape, {"LTread", t.rig.left_tread, t.scroll_left, t.delta_left, t.rig.left_rate},
            alpha, out);
        append_tread_times(
            shape, {"RTread", t.rig.right_tread, t.scroll_right, t.delta_right, t.rig.right_rate},
            alpha, out);
    }
    if (tank.destroyed && tank.death) {
        // The stored index counts from 0 and the sequence names from 1, so index 0 plays "death1".
        const std::string sequence = "death" + std::to_string(tank.death->index + 1);
        // The death sequence waits for the corpse shake to end. With a shake time of 1.5, a tank
        // dead for 1 second is held at time 0, and one dead for 2 seconds is at 0.5.
        const float since = std::max(tank.time_dead - tank.params->fx.corpse_shake_time, 0.0f);
        const std::vector<IflState> times = render::sequence_state_by_name(shape, sequence, since);
        out.insert(out.end(), times.begin(), times.end());
    }
    return out;
}

using MovingLists =
    std::pair<std::vector<DynamicInstance>, std::vector<std::vector<render::IflState>>>;

// Adds the tank and, while its brain is still aboard, the brain shape as a second instance seated
// in it.
void add_tank(const Game& game, const game::Tank& tank, float alpha, MovingLists& out) {
    if (tank.removed || !tank.params) {
        return;
    }
    const std::optional<std::filesystem::path> path = shape_path(game, tank.params->shape);
    if (!path) {
        return;
    }
    DynamicInstance instance;
    instance.shape = assets::path_to_text(*path);
    instance.model = pose_matrix(interpolated_tank_pose(game, tank, alpha));
    instance.light = 1.0f;
    const std::shared_ptr<const assets::Shape> shape = render::effect_shape(*path);
    std::optional<DynamicInstance> brain;
    std::vector<IflState> times;
    // Without a loaded shape the tank is still added with its model matrix, but gets no node pose,
    // no brain and no material times.
    if (shape) {
        // Must run before the seat lookup below, which reads the overrides of the posed instance;
        // otherwise the brain would not follow the tank's node pose.
        pose_tank(game, tank, alpha, *shape, instance);
        const std::optional<std::filesystem::path> brain_path =
            tank.brain_ejected ? std::nullopt : shape_path(game, tank.params->brain_shape);
        if (brain_path) {
            // The seat is relative to the tank shape, hence the multiplication by the tank's model
            // matrix. A shape without this node gets no brain.
            if (const std::optional<Mat4> seat =
                    render::node_chain_transform(*shape, instance.overrides, "codeSeat")) {
                brain.emplace();
                brain->shape = assets::path_to_text(*brain_path);
                brain->model = render::multiply(instance.model, *seat);
                brain->light = instance.light;
            }
        }
        times = tank_material_times(game, tank, *shape, alpha);
    }
    // The brain has already copied what it needs from the instance, which is moved away here.
    out.first.push_back(std::move(instance));
    out.second.push_back(std::move(times));
    if (brain) {
        out.first.push_back(std::move(*brain));
        // The brain has no material times, but needs an empty entry so that later instances keep
        // the same index in both lists.
        out.second.emplace_back();
    }
}

// The projectile's own shape: a .dts resource, or its display shape while
// it flies. A replicated projectile's shape of its own (which would be drawn
// unturned) has no table in this engine yet.
std::optional<std::filesystem::path> projectile_shape(const Game& game,
                                                      const game::Projectile& projectile) {
    // The caller must have checked params for null. A .dts resource wins over a display shape and
    // is not tied to the flying state.
    const game::ProjectileParams& params = *projectile.params;
    if (game::shape_is_dts(params)) {
        return shape_path(game, params.resource);
    }
    if (!params.display_shape.empty() &&
        std::holds_alternative<game::ProjectileFlying>(projectile.state)) {
        return shape_path(game, params.display_shape);
    }
    return std::nullopt;
}

void add_projectile(const Game& game, const game::Projectile& projectile, float alpha,
                    MovingLists& out) {
    if (projectile.removed || !projectile.params) {
        return;
    }
    const std::optional<std::filesystem::path> path = projectile_shape(game, projectile);
    if (!path) {
        return;
    }
    // The shape's forward axis is +y. A projectile with no usable velocity takes that same axis as
    // its direction.
    const game::Vec3 direction =
        game::normalised_or(projectile.velocity, game::Vec3{0.0f, 1.0f, 0.0f});
    DynamicInstance instance;
    instance.shape = assets::path_to_text(*path);
    instance.model = pose_matrix(
        DrawnPose{lerp(projectile.previous_position, projectile.position, alpha),
                  game::rotation_onto({0.0f, 1.0f, 0.0f}, direction, {0.0f, 0.0f, 1.0f})});
    instance.light = 1.0f;
    // The age includes the part of the step already passed: launched at 1000 ms, with the clock at
    // 1064 ms and alpha 0.5, it is 0.08 seconds.
    const float age =
        (alpha * kStepMs + static_cast<float>(game.world.clock_ms - projectile.spawn_ms)) / 1000.0f;
    // Works on the instance itself, so it has to come before the instance is moved into the list.
    std::vector<IflState> times = render::scene::pose_first_sequence(instance, age);
    out.first.push_back(std::move(instance));
    out.second.push_back(std::move(times));
}

void add_flag(const Game& game, const game::FlagState& flag, float alpha, MovingLists& out) {
    if (!flag.params) {
        return;
    }
    const std::optional<std::filesystem::path> path = shape_path(game, flag.params->shape);
    if (!path) {
        return;
    }
    // The current position stands unless a position from the start of the step is known and near
    // enough. A move of 6 units (36 squared) is blended; one of 12 (144), or of exactly 10, is
    // not.
    game::Vec3 position = flag.position;
    if (const auto before = game.step_start_flags.find(flag.id);
        before != game.step_start_flags.end() &&
        game::length_squared(flag.position - before->second) < kFlagJumpSquared) {
        position = lerp(before->second, flag.position, alpha);
    }
    DynamicInstance instance;
    instance.shape = assets::path_to_text(*path);
    instance.model = pose_matrix(DrawnPose{position, game::kIdentityRotation});
    instance.light = 1.0f;
    // Flags run on the world clock rather than on an age of their own, so flags with the same
    // shape animate in step.
    std::vector<IflState> times =
        render::scene::pose_first_sequence(instance, world_seconds(game, alpha));
    out.first.push_back(std::move(instance));
    out.second.push_back(std::move(times));
}

// The shape, base sequence and light kind of a power-up or boost pad; none
// for any other kind of map object.
struct MapObjectLook {
    // Only a view of the definition's text, so a look must not outlive the map object it was made
    // from; the base name is an owned copy.
    std::string_view shape;
    std::string base;
    // 1 for an ammo power-up, 2 for any other power-up, 3 for a boost pad.
    std::uint8_t light_kind = 0;
    bool power_up = false;
};

std::optional<MapObjectLook> map_object_look(const game::MapObject& object) {
    if (const auto* power_up = std::get_if<game::PowerUp>(&object.kind)) {
        if (!power_up->params) {
            return std::nullopt;
        }
        const std::uint8_t kind = equals_ignore_ascii_case(power_up->params->kind, "ammo") ? 1 : 2;
        return MapObjectLook{power_up->params->shape, "ambient", kind, true};
    }
    if (const auto* pad = std::get_if<game::Boost>(&object.kind)) {
        if (!pad->params) {
            return std::nullopt;
        }
        std::string base = "ambient";
        // The pad's state is an index into its state names. A state past the end of the list, or
        // one with an empty name, falls back to "ambient".
        if (pad->state < pad->params->state_names.size() &&
            !pad->params->state_names[pad->state].empty()) {
            base = pad->params->state_names[pad->state];
        }
        // Marked as not a power-up, so build_map_object_instances looks up no activation for a
        // pad.
        return MapObjectLook{pad->params->power_up.shape, std::move(base), 3, false};
    }
    return std::nullopt;
}

// The "activate" thread of a power-up whose activation is running, with its
// time: forward from the switch, or backward from the end of the sequence.
std::optional<render::scene::AnimationThread> activation_thread(const Game& game,
                                                                const game::MapObject& object,
                                                                const std::filesystem::path& path,
                                                                float now) {
    const auto activation = game.power_up_activations.find(object.id);
    if (activation == game.power_up_activations.end()) {
        return std::nullopt;
    }
    const std::shared_ptr<const assets::Shape> shape = render::effect_shape(path);
    const assets::ShapeSequence* activate =
        shape ? assets::find_shape_sequence(*shape, "activate") : nullptr;
    if (activate == nullptr) {
        return std::nullopt;
    }
    const float d = activate->duration;
    const float s = now - static_cast<float>(activation->second.time_ms) / 1000.0f;
    // Running means from 0 up to but not including the duration. The negated form also turns away
    // values that are not a number, and a sequence of zero length never runs.
    if (!(s >= 0.0f && s < d)) {
        return std::nullopt;
    }
    // For a 2 second sequence, half a second after the switch, forward gives time 0.5 and backward
    // gives 1.5.
    return render::scene::AnimationThread{"activate", activation->second.forward ? s : d - s};
}

}  // namespace

// The order is tanks, then projectiles, then flags, each in world order, with a tank's brain
// directly behind its tank.
std::pair<std::vector<DynamicInstance>, std::vector<std::vector<IflState>>> build_moving_instances(
    const WorldPart& world, const FramePart& frame) {
    MovingLists out;
    if (!world.game) {
        return out;
    }
    const Game& game = *world.game;
    const float alpha = frame.interpolation;
    for (const game::Tank& tank : game.world.tanks) {
        add_tank(game, tank, alpha, out);
    }
    for (const game::Projectile& projectile : game.world.projectiles) {
        add_projectile(game, projectile, alpha, out);
    }
    for (const game::FlagState& flag : game.world.flags) {
        add_flag(game, flag, alpha, out);
    }
    return out;
}

std::pair<std::vector<DynamicInstance>, std::vector<render::scene::InstanceLighting>>
build_map_object_instances(const WorldPart& world, const FramePart& frame) {
    std::pair<std::vector<DynamicInstance>, std::vector<render::scene::InstanceLighting>> out;
    if (!world.game) {
        return out;
    }
    const Game& game = *world.game;
    // One time for all objects of the frame, used for base sequences, activations and threads
    // alike.
    const float now = world_seconds(game, frame.interpolation);
    for (const game::MapObject& object : game.world.map_objects) {
        const std::optional<MapObjectLook> look = map_object_look(object);
        if (!look) {
            continue;
        }
        const std::optional<std::filesystem::path> path = shape_path(game, look->shape);
        if (!path) {
            continue;
        }
        std::vector<render::scene::AnimationThread> threads;
        std::optional<render::scene::AnimationThread> activation;
        if (look->power_up) {
            activation = activation_thread(game, object, *path, now);
        }
        if (activation) {
            // A power-up that is switched off is still drawn while its activation sequence runs,
            // and disappears once that ends. Other objects that are off are skipped at once.
            threads.push_back(std::move(*activation));
        } else if (!object.on) {
            continue;
        }
        if (object.thread) {
            const float start = static_cast<float>(object.thread->start_ms) / 1000.0f;
            // The thread's value acts as its speed: started at 3 seconds with value 2, it is at
            // time 3 when the clock reads 4.5. The lower bound of 0 covers a start later than this
            // frame's time and a negative value.
            threads.push_back(
                {object.thread->sequence, std::max((now - start) * object.thread->value, 0.0f)});
        }
        // The base sequence runs on world time, with the collected threads passed alongside it:
        // activation first, then the object's own.
        render::scene::append_posed_instance(
            *path, render::scene::object_matrix(object.transform),
            render::scene::pose_with_threads(*path, look->base, now, threads), look->light_kind,
            now, out.first, out.second);
    }
    return out;
}

}  // namespace kr::engine
