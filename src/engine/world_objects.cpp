/*
 * Adds, moves, reads and removes the running game's objects by object id, and caches projectile
 * parameters. An id leads to a registry entry, whose kind says which of the world's lists holds
 * the object and whose handle finds it there. Registry, world and the id-keyed transform texts
 * describe the same objects, so removal has to clear all of them. Tanks and flags are read back
 * from their live state, map objects from the texts of their last move.
 */
#include "engine/world_objects.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "game/fields.h"
#include "game/flags.h"
#include "game/fmt.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world.h"
#include "platform/ascii.h"

namespace kr::engine {

namespace {

using game::Vec3;
using game::operator*;

// The rotation of a 3 × 3 matrix, mij being component j of column i, as a
// quaternion (x, y, z, w), the largest of the four computed directly.
std::array<float, 4> matrix_quaternion(const game::RotationMatrix& m) {
    // Dividing by a component near zero would magnify rounding errors, so the diagonal's signs
    // choose one that is large. For finite entries t is at least 1 in all four branches: each adds
    // to 1 only terms that its conditions make zero or positive.
    const float m00 = m[0].x, m01 = m[0].y, m02 = m[0].z;
    const float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
    const float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;
    float t = 0.0f;
    std::array<float, 4> q{};
    if (m22 <= 0.0f) {
        if (m11 - m00 <= 0.0f) {
            t = 1.0f - m22 - (m11 - m00);
            q = {t, m01 + m10, m02 + m20, m12 - m21};
        } else {
            t = 1.0f - m22 + (m11 - m00);
            q = {m01 + m10, t, m12 + m21, m20 - m02};
        }
    } else {
        if (m11 + m00 <= 0.0f) {
            // A half turn about z comes here: m00 = m11 = −1 and m22 = 1 give t = 1 + 1 + 2 = 4,
            // and the result is (0, 0, 1, 0).
            t = 1.0f + m22 - (m11 + m00);
            q = {m02 + m20, m12 + m21, t, m01 - m10};
        } else {
            // For the identity t = 4 and q = (0, 0, 0, 4); the root is 2, so w ends as 4 × 0.5 / 2
            // = 1.
            t = 1.0f + m22 + (m11 + m00);
            q = {m12 - m21, m20 - m02, m01 - m10, t};
        }
    }
    const float root = std::sqrt(t);
    for (float& c : q) {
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
        // The finite test rejects the reciprocal of a zero length, and the positive test that of
        // an infinite one, so such an axis passes through unchanged.
        axes[i] = std::isfinite(inverse) && inverse > 0.0f ? transform[i] * inverse : transform[i];
    }
    return axes;
}

// Moves the object and keeps its size, which is stored nowhere but in the lengths of its axes and
// is therefore read first.
void place_map_object(game::MapObject& object, const game::TextPose& pose) {
    const Vec3 scale{game::length(object.transform[0]), game::length(object.transform[1]),
                     game::length(object.transform[2])};
    // A move without a turn keeps the object's own rotation. Its axes carry
    // the scale, which is taken out first: a scaled matrix is no rotation and
    // would give a skewed quaternion.
    const game::RotationMatrix m =
        pose.has_rotation ? pose.rotation : unscaled_axes(object.transform, scale);
    // Passing through a quaternion rebuilds the three axes from one rotation. A quarter turn about
    // z, (0, 0, 0.707, 0.707), gives ax = (0, 1, 0) and ay = (−1, 0, 0), up to rounding.
    const auto [x, y, z, w] = matrix_quaternion(m);
    const Vec3 ax{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
    const Vec3 ay{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
    const Vec3 az{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
    // The axes are of unit length up to here; the measured lengths put the scale back, and a zero
    // length leaves a zero axis.
    object.transform = {ax * scale.x, ay * scale.y, az * scale.z, pose.position};
}

}  // namespace

game::SharedProjectileParams cached_projectile_params(Game& game, std::string_view name) {
    const std::string key = to_ascii_lower(name);
    // The key is lower-cased, so spellings that differ only in ASCII case share one entry. A null
    // value found here is a valid answer.
    if (const auto cached = game.projectile_params_cache.find(key);
        cached != game.projectile_params_cache.end()) {
        return cached->second;
    }
    std::optional<game::ProjectileParams> params = game::projectile_params(game.fields, name);
    if (!params) {
        // Remembering the miss as null spares later calls another search of the fields for the
        // same bad name.
        game.projectile_params_cache.emplace(key, nullptr);
        return nullptr;
    }
    if (const std::optional<float> half = dts_projectile_half_size(game, *params)) {
        // Set before the parameters become const and shared; without a measured value the one from
        // the definition stays.
        params->half_size = *half;
    }
    auto shared = std::make_shared<const game::ProjectileParams>(std::move(*params));
    game.projectile_params_cache.insert_or_assign(key, shared);
    return shared;
}

std::optional<gameplay::ObjectId> add_world_object(Game& game, std::string_view def_name,
                                                   std::string_view object_name,
                                                   const game::Vec3& position, bool use_id,
                                                   gameplay::ObjectId id) {
    std::optional<game::FlagParams> params = game::flag_params(game.fields, def_name);
    // Nothing has been changed at this point, so a name without a flag definition leaves world and
    // registry as they were.
    if (!params) {
        return std::nullopt;
    }
    // The registry keeps the definition's own spelling.
    std::string canonical(def_name);
    // The record's name replaces the caller's spelling, which may differ from it.
    if (const assets::FieldRecord* record = game::find_field_record(game.fields, def_name)) {
        canonical = record->name;
    }
    // A shape that loads with a non-empty box sets the flag's size. Otherwise the flag is still
    // added, with the bounds its definition gave.
    if (const auto shape = game::load_shape(assets::text_to_path(game.asset_root),
                                            assets::text_to_path(game.mission_dir), params->shape);
        shape && !game::box_is_empty(shape->bounds)) {
        params->bounds = shape->bounds;
    }
    // The parameters are moved out here, so the bounds must be settled earlier. The handle names
    // the flag within the world, while the object id names it in the registry.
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
    // The result is an optional copy, empty for an unknown id, and it keeps the handle available
    // for clearing the world below.
    const std::optional<gameplay::ObjectEntry> entry =
        gameplay::unregister_object(game.registry, id);
    if (!entry) {
        return;
    }
    // Without this a later object under the same id would read back the removed one's placement.
    game.transform_texts.erase(id);
    const std::uint32_t handle = entry->handle;
    if (entry->kind == gameplay::kTankLink) {
        game.chase_camera_states.erase(handle);
        game::remove_tank(game.world, handle);
    } else if (entry->kind == gameplay::kFlagLink) {
        std::erase_if(game.world.flags,
                      [handle](const game::FlagState& flag) { return flag.id == handle; });
    } else {
        // Every kind other than tank and flag is looked for among the map objects; when the handle
        // is not there, nothing is erased.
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
        if (pose.has_rotation) {
            // Index 1 is the y axis of the turn, passed on as the heading. With no turn in the
            // text the optional stays empty.
            direction = pose.rotation[1];
        }
        game::set_tank_heading(game.world, handle, pose.position, direction);
        // The chase camera must not smooth across the jump.
        game.chase_camera_states.erase(handle);
        return;
    }
    if (entry->kind == gameplay::kFlagLink) {
        game::place_flag(game.world, handle, pose.position);
        return;
    }
    // The object may be gone from the world while its entry remains, so the placement is
    // conditional but the texts below are not.
    if (game::MapObject* object = game::find_map_object(game.world, handle)) {
        place_map_object(*object, pose);
    }
    // The first move creates the entry and later ones overwrite it.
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
        if (tank == nullptr) {
            return {};
        }
        return game::object_transform_text(tank->position, tank->rotation);
    }
    if (entry->kind == gameplay::kFlagLink) {
        const game::FlagState* flag = game::find_flag(game.world, entry->handle);
        // An entry whose flag has left the world reads the same as an unknown id.
        if (flag == nullptr) {
            return {};
        }
        const std::string position = game::format_f64(static_cast<double>(flag->position.x)) + " " +
                                     game::format_f64(static_cast<double>(flag->position.y)) + " " +
                                     game::format_f64(static_cast<double>(flag->position.z));
        // A flag reports no turn, so the rotation part is left empty.
        return game::join_transform_text(position, "");
    }
    // Map objects answer with the stored texts, so nothing is worked back out of the scaled
    // matrix.
    const auto texts = game.transform_texts.find(id);
    if (texts == game.transform_texts.end()) {
        return game::join_transform_text("", "");
    }
    return game::join_transform_text(texts->second.position, texts->second.rotation);
}

}  // namespace kr::engine
