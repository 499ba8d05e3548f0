/*
 * Reaches the running game's objects through their registry ids, and supplies shared definition
 * parameters and in-between poses for drawing. A call on an existing object looks up its registry
 * entry, branches on the entry's kind and uses the entry's handle to find the tank, flag or map
 * object in the world, so entry and world object have to be added and removed together. Projectile
 * and tank parameters are built on first use and kept in the game's caches under the lower-cased
 * name. The drawing functions leave the game unchanged and blend its step-start records with the
 * current tank.
 */
#include "engine/world/world_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "game/fields.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace kr::engine {

namespace {

using game::Vec3;
// The rotation of a 3 × 3 matrix, mij being component j of column i, as a
// quaternion (x, y, z, w), the largest of the four computed directly.
std::array<float, 4> matrix_quaternion(const game::RotationMatrix& m) {
    // The signs of m22 and of m11 − m00 or m11 + m00 pick a component whose square is at least
    // 1/4. With finite entries t is four times that square, so it is 1 or more in each branch and
    // the division by its root holds up. Always starting from w would divide by almost nothing
    // near a half turn.
    const float m00 = m[0].x, m01 = m[0].y, m02 = m[0].z;
    const float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
    const float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;
    float t = 0.0f;
    std::array<float, 4> q{};
    if (m22 <= 0.0f) {
        if (m11 - m00 <= 0.0f) {
            // A half turn about x lands here: m00 = 1 and m11 = m22 = −1 give t = 1 + 1 + 2 = 4
            // and q = (4, 0, 0, 0), which is scaled to (1, 0, 0, 0).
            t = 1.0f - m22 - (m11 - m00);
            q = {t, m01 + m10, m02 + m20, m12 - m21};
        } else {
            t = 1.0f - m22 + (m11 - m00);
            q = {m01 + m10, t, m12 + m21, m20 - m02};
        }
    } else {
        if (m11 + m00 <= 0.0f) {
            t = 1.0f + m22 - (m11 + m00);
            q = {m02 + m20, m12 + m21, t, m01 - m10};
        } else {
            t = 1.0f + m22 + (m11 + m00);
            q = {m12 - m21, m20 - m02, m01 - m10, t};
        }
    }
    const float root = std::sqrt(t);
    for (float& c : q) {
        // The picked slot holds t and becomes √t / 2, the component itself. The other slots hold
        // four times the product of their component and the picked one, so the same factor brings
        // them to size.
        c = c * 0.5f / root;
    }
    return q;
}

// The unit axes of a placement: each axis divided by its length, or kept as
// it is when that length has no usable reciprocal (a zero axis).
game::RotationMatrix unscaled_axes(const game::Transform& transform, const Vec3& scale) {
    game::RotationMatrix axes{};
    const float lengths[3] = {scale.x, scale.y, scale.z};
    for (std::size_t i = 0; i < 3; ++i) {
        const float inverse = 1.0f / lengths[i];
        // An axis (0, 2, 0) of length 2 becomes (0, 1, 0). A length of 0 gives an infinite
        // reciprocal and an infinite length gives 0; the test turns both away, so no NaN is made
        // from them.
        axes[i] = std::isfinite(inverse) && inverse > 0.0f ? transform[i] * inverse : transform[i];
    }
    return axes;
}

// The rotation of a unit quaternion (x, y, z, w), its columns the axes.
game::RotationMatrix quaternion_matrix(const std::array<float, 4>& q) {
    // The formula does not normalise, so a quaternion of another length would give stretched or
    // skewed axes. Each term is a product of two components, which is why q and −q give the same
    // matrix.
    const auto [x, y, z, w] = q;
    return {{
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)},
    }};
}

// Gives the object a new position and, when the pose has one, a new rotation, while its size
// stays. The size exists only as the lengths of the three axes, so it has to be measured before
// the transform is overwritten.
void place_map_object(game::MapObject& object, const game::TextPose& pose) {
    const Vec3 scale{game::length(object.transform[0]), game::length(object.transform[1]),
                     game::length(object.transform[2])};
    // A move without a turn keeps the object's own rotation. Its axes carry
    // the scale, which is taken out first: a scaled matrix is no rotation and
    // would give a skewed quaternion.
    const game::RotationMatrix m =
        pose.has_rotation ? pose.rotation : unscaled_axes(object.transform, scale);
    const game::RotationMatrix r = quaternion_matrix(matrix_quaternion(m));
    // Each unit axis gets its old length back: an object with axes 2, 2 and 5 long still has those
    // lengths after any turn.
    object.transform = {r[0] * scale.x, r[1] * scale.y, r[2] * scale.z, pose.position};
}

// Between two rotations by the factor: their quaternions blended along the
// shorter way and normalised again. The two poses of a step are close, so
// this stays near the true arc.
game::RotationMatrix blend_rotation(const game::RotationMatrix& from,
                                    const game::RotationMatrix& to, float factor) {
    const std::array<float, 4> a = matrix_quaternion(from);
    std::array<float, 4> b = matrix_quaternion(to);
    float dot = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        dot += a[i] * b[i];
    }
    // q and −q are the same rotation, so a negative dot product means b is the far one of the two.
    // From (0, 0, 0, 1) to (0, 0, 0, −1) the poses are equal, yet without the flip a factor of 0.5
    // would blend them to zero.
    if (dot < 0.0f) {
        for (float& c : b) {
            c = -c;
        }
    }
    std::array<float, 4> q{};
    float norm = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        q[i] = a[i] + factor * (b[i] - a[i]);
        norm += q[i] * q[i];
    }
    norm = std::sqrt(norm);
    // Written as a negation so that a NaN norm is caught along with a zero one; neither can be
    // divided by, and the later rotation stands in.
    if (!(norm > 0.0f)) {
        return to;
    }
    for (float& c : q) {
        c /= norm;
    }
    return quaternion_matrix(q);
}

// The one place that forms the key, so that cached_tank_params and tank_shape_loaded always look
// under the same spelling.
std::string tank_cache_key(std::string_view def_name) {
    return to_ascii_lower(def_name);
}

}  // namespace

game::SharedProjectileParams cached_projectile_params(Game& game, std::string_view name) {
    const std::string key = to_ascii_lower(name);
    // A hit may hold a null pointer: that is the remembered answer for a name without a
    // definition, and it is returned like any other.
    if (const auto cached = game.projectile_params_cache.find(key);
        cached != game.projectile_params_cache.end()) {
        return cached->second;
    }
    std::optional<game::ProjectileParams> params = game::projectile_params(game.fields, name);
    if (!params) {
        game.projectile_params_cache.emplace(key, nullptr);
        return nullptr;
    }
    // The measured half size replaces the definition's value only when there is one. It has to be
    // set here, since the parameters are const once shared.
    if (const std::optional<float> half = dts_projectile_half_size(game, *params)) {
        params->half_size = *half;
    }
    auto shared = std::make_shared<const game::ProjectileParams>(std::move(*params));
    game.projectile_params_cache.insert_or_assign(key, shared);
    return shared;
}

std::string canonical_def_name(const game::FieldsStore& fields, std::string_view name) {
    if (const assets::FieldRecord* record = game::find_field_record(fields, name)) {
        return record->name;
    }
    return std::string(name);
}

game::SharedTankParams cached_tank_params(Game& game, std::string_view def_name) {
    const std::string key = tank_cache_key(def_name);
    if (const auto cached = game.tank_params_cache.find(key);
        cached != game.tank_params_cache.end()) {
        return cached->second.params;
    }
    std::optional<game::TankParams> params = game::tank_params(game.fields, def_name);
    // No entry is stored for a failed name, so tank_shape_loaded must test the result before it
    // reads the cache.
    if (!params) {
        return nullptr;
    }
    const std::optional<assets::Shape> shape =
        game::load_shape(assets::text_to_path(game.asset_root),
                         assets::text_to_path(game.mission_dir), params->shape);
    // A shape that does not load is no failure: the parameters are still cached, without death
    // sequences and with has_shape false, and later calls do not try the file again.
    if (shape) {
        game::find_death_sequences(*params, *shape);
    }
    auto shared = std::make_shared<const game::TankParams>(std::move(*params));
    game.tank_params_cache.insert_or_assign(key, CachedTankParams{shared, shape.has_value()});
    return shared;
}

bool tank_shape_loaded(Game& game, std::string_view def_name) {
    if (!cached_tank_params(game, def_name)) {
        return false;
    }
    // The call above has either found or stored this entry, so at() cannot throw here.
    return game.tank_params_cache.at(tank_cache_key(def_name)).has_shape;
}

void set_object_def(Game& game, gameplay::ObjectId id, std::string_view def_name) {
    gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, id);
    if (entry == nullptr) {
        return;
    }
    // The entry changes before any parameters are looked up, so a name with no record is still
    // kept, spelled as given.
    entry->def_name = canonical_def_name(game.fields, def_name);
    const std::string canonical = entry->def_name;
    const std::uint32_t handle = entry->handle;
    if (entry->kind == gameplay::kTankLink) {
        game::SharedTankParams params = cached_tank_params(game, canonical);
        game::Tank* tank = game::find_tank(game.world, handle);
        // Both can be missing: the name may be no tank definition, and the registry entry may
        // outlast the tank. The old parameters then stay in place.
        if (params && tank != nullptr) {
            tank->params = std::move(params);
        }
    } else if (entry->kind == gameplay::kMapObjectLink) {
        const std::optional<game::RecordView> record =
            game::record_field_map(game.fields, canonical);
        game::MapObject* object = game::find_map_object(game.world, handle);
        // Boost pads and volcanoes share this link kind, so the held alternative is tested before
        // the object is given power-up data. These parameters are built anew on each call, not
        // cached.
        if (record && object != nullptr && std::holds_alternative<game::PowerUp>(object->kind)) {
            object->kind = game::PowerUp{
                std::make_shared<const game::PowerUpParams>(game::power_up_params(*record))};
        }
    }
}

TurretPose interpolated_turret_aim(const Game& game, const game::Tank& tank, float factor) {
    TurretPose aim{tank.turret_yaw, tank.gun_pitch};
    const auto start = game.step_start_turrets.find(tank.id);
    const bool has_start = start != game.step_start_turrets.end();
    if (has_start) {
        // With a start yaw of 0.2, a current yaw of 0.6 and a factor of 0.25 the drawn yaw is 0.2
        // + 0.25 × 0.4 = 0.3.
        aim.yaw = start->second.yaw + factor * (tank.turret_yaw - start->second.yaw);
        aim.pitch = start->second.pitch + factor * (tank.gun_pitch - start->second.pitch);
    }
    const LocalView& view = game.local_view;
    if (view.active && view.tank == tank.id && !tank.destroyed) {
        // Without a step-start entry the aim is already the current one, so the step's look counts
        // as fully covered; adding it again would draw the turret too far round.
        const float covered = has_start ? factor : 1.0f;
        const float ahead = 1.0f - std::min(1.0f, std::max(0.0f, covered));
        // Continuing with a factor of 0.25, a step look of 0.08 and a look_input of 0.02: 0.75 of
        // the step's look is still ahead, so the yaw is 0.3 + 0.06 + 0.02 = 0.38.
        aim.yaw = std::clamp(aim.yaw + ahead * view.look[0] + view.look_input[0], -1.0f, 1.0f);
        aim.pitch = std::clamp(aim.pitch + ahead * view.look[1] + view.look_input[1], -1.0f, 1.0f);
    }
    return aim;
}

game::Tank object_render_transform(const Game& game, const game::Tank& tank, float factor) {
    // Posing a copy keeps the blended values out of the simulation, which has to go on from the
    // tank's true pose.
    game::Tank posed = game::clone_tank(tank);
    if (const auto start = game.step_start_transforms.find(tank.id);
        start != game.step_start_transforms.end()) {
        const TankPose& from = start->second;
        // From x = 10 to x = 14 a factor of 0.25 draws the tank at x = 11. A tank without a
        // step-start entry is drawn at its current pose.
        posed.position = from.position + (tank.position - from.position) * factor;
        posed.rotation = blend_rotation(from.rotation, tank.rotation, factor);
    }
    const TurretPose aim = interpolated_turret_aim(game, tank, factor);
    posed.turret_yaw = aim.yaw;
    posed.gun_pitch = aim.pitch;
    return posed;
}

std::optional<gameplay::ObjectId> add_world_object(Game& game, std::string_view def_name,
                                                   std::string_view object_name,
                                                   const game::Vec3& position, bool use_id,
                                                   gameplay::ObjectId id) {
    std::optional<game::FlagParams> params = game::flag_params(game.fields, def_name);
    if (!params) {
        return std::nullopt;
    }
    // The registry keeps the definition's own spelling.
    const std::string canonical = canonical_def_name(game.fields, def_name);
    // This comes after the definition check, so an unknown name does not cost the id its present
    // object. The removal also drops the transform texts stored under the id.
    if (use_id && gameplay::object_entry(game.registry, id) != nullptr) {
        remove_world_object(game, id);
    }
    // The bounds have to be final before add_flag, which receives the parameters as const. When
    // the shape is missing or its box is empty, the definition's own bounds stay.
    if (const auto shape = game::load_shape(assets::text_to_path(game.asset_root),
                                            assets::text_to_path(game.mission_dir), params->shape);
        shape && !game::box_is_empty(shape->bounds)) {
        params->bounds = shape->bounds;
    }
    const game::EntityId handle = game::add_flag(
        game.world, std::make_shared<const game::FlagParams>(std::move(*params)), position);
    if (use_id) {
        gameplay::insert_object(game.registry, id, gameplay::kFlagLink, handle, object_name,
                                canonical);
        return id;
    }
    return gameplay::register_object(game.registry, gameplay::kFlagLink, handle, object_name,
                                     canonical);
}

void remove_world_object(Game& game, gameplay::ObjectId id) {
    // Unregistering hands back a copy of the entry, so its kind and handle can still be used once
    // the registry has let go of it.
    const std::optional<gameplay::ObjectEntry> entry =
        gameplay::unregister_object(game.registry, id);
    if (!entry) {
        return;
    }
    // Texts are keyed by object id; left behind, they would be reported for the next object given
    // this id.
    game.transform_texts.erase(id);
    const std::uint32_t handle = entry->handle;
    if (entry->kind == gameplay::kTankLink) {
        // Camera states are keyed by the tank's world handle, not by its object id.
        game.chase_camera_states.erase(handle);
        game::remove_tank(game.world, handle);
    } else if (entry->kind == gameplay::kFlagLink) {
        std::erase_if(game.world.flags,
                      [handle](const game::FlagState& flag) { return flag.id == handle; });
    } else {
        std::erase_if(game.world.map_objects,
                      [handle](const game::MapObject& object) { return object.id == handle; });
    }
}

void set_object_transform(Game& game, gameplay::ObjectId id, std::string_view transform_text) {
    const gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, id);
    if (entry == nullptr) {
        return;
    }
    const game::TextPose pose = game::rotation_from_text(transform_text);
    const std::uint32_t handle = entry->handle;
    if (entry->kind == gameplay::kTankLink) {
        std::optional<Vec3> direction;
        // Column 1 of the rotation is the forward (y) axis, and it is all that is taken from the
        // turn. Without a turn the direction stays empty.
        if (pose.has_rotation) {
            direction = pose.rotation[1];
        }
        game::set_tank_heading(game.world, handle, pose.position, direction);
        // The chase camera must not smooth across the jump.
        game.chase_camera_states.erase(handle);
        return;
    }
    if (entry->kind == gameplay::kFlagLink) {
        // A flag takes the position alone; a turn in the text is dropped.
        game::place_flag(game.world, handle, pose.position);
        return;
    }
    if (game::MapObject* object = game::find_map_object(game.world, handle)) {
        place_map_object(*object, pose);
    }
    // Stored even when no map object has this handle any more, because object_transform answers
    // from these texts and not from the world.
    ObjectTexts& texts = game.transform_texts[id];
    game::split_transform_text(transform_text, texts.position, texts.rotation);
}

std::string object_transform(const Game& game, gameplay::ObjectId id) {
    const gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, id);
    if (entry == nullptr) {
        return {};
    }
    if (entry->kind == gameplay::kTankLink) {
        const game::Tank* tank = game::find_tank(game.world, entry->handle);
        // The registry can still hold an entry whose tank has left the world.
        if (tank == nullptr) {
            return {};
        }
        return game::object_transform_text(tank->position, tank->rotation);
    }
    if (entry->kind == gameplay::kFlagLink) {
        const game::FlagState* flag = game::find_flag(game.world, entry->handle);
        if (flag == nullptr) {
            return {};
        }
        const std::string position =
            platform::format_f64(static_cast<double>(flag->position.x)) + " " +
            platform::format_f64(static_cast<double>(flag->position.y)) + " " +
            platform::format_f64(static_cast<double>(flag->position.z));
        return game::join_transform_text(position, "");
    }
    // The object's matrix is not consulted, so one that was never moved through
    // set_object_transform reads as unplaced wherever it stands.
    const auto texts = game.transform_texts.find(id);
    if (texts == game.transform_texts.end()) {
        return game::join_transform_text("", "");
    }
    return game::join_transform_text(texts->second.position, texts->second.rotation);
}

}  // namespace kr::engine
