/*
 * Turns the loaded definitions into lists of shape and picture paths to load, and works out where
 * smoke and exhaust emitters sit in the current frame. For the lists, definition fields are joined
 * to paths, split by file extension, sorted and made unique, and only then are overlay shapes
 * slotted in; the preload variant starts from that result and adds reticle and fire pictures. The
 * emitter code keeps nothing between calls: it reads the game through const references and places
 * each source at the frame's interpolation between two steps.
 */
#include "engine/scene/scene_resources.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "assets/data/registry.h"
#include "assets/layout.h"
#include "engine/host/game_step.h"
#include "engine/scene/tank_pose.h"
#include "game/fields.h"
#include "game/quaternion.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "render/effect_shape_cache.h"
#include "render/pose.h"
#include "render/scene/animated_instances.h"
#include "render/scene/fire_lights.h"

namespace kr::engine {

namespace {

using game::Vec3;
constexpr std::array<std::string_view, 3> kResourceKeys{"shape", "brain_shape", "resource"};
// Used when the effect record has no node name of its own or an empty one.
constexpr std::string_view kDefaultSmokeNode = "smoke1";
// The reticle's pictures that the game view draws.
constexpr std::array<std::string_view, 3> kReticlePictureKeys{"image", "spot_image", "ring_image"};

// A definition's field joined under the asset directory and the mission
// folder; none when it is empty or the join refuses it.
std::optional<std::filesystem::path> joined_field(const assets::FieldRecord& record,
                                                  std::string_view key,
                                                  const std::filesystem::path& root,
                                                  const std::filesystem::path& base) {
    // A missing field and an empty one are treated alike, so callers need only one check.
    const std::string_view value = assets::find_field_value(record, key).value_or("");
    if (value.empty()) {
        return std::nullopt;
    }
    Result<std::filesystem::path> path = assets::join_asset_path(root, base, value);
    return path.ok() ? std::optional<std::filesystem::path>(*std::move(path)) : std::nullopt;
}

// Sorting must come first, since std::unique only drops equal neighbours.
void sort_unique(std::vector<std::filesystem::path>& paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// The smoke of one tank, or none when its records name no emitter, it is
// gone, or it is not yet damaged enough.
std::optional<EmitterSource> tank_smoke(const Game& game, const game::Tank& tank, float alpha) {
    // The names are followed in a chain: the tank's id gives its registry entry, the entry's
    // definition gives the "fx" record, and that record gives the emitter, its threshold and its
    // node. A missing link turns into an empty string and ends at the emitter check below.
    const gameplay::ObjectEntry* entry = gameplay::object_by_tank_handle(game.registry, tank.id);
    if (entry == nullptr || tank.removed || !tank.params) {
        return std::nullopt;
    }
    const std::string_view fx =
        game::record_field_value(game.fields, entry->def_name, "fx").value_or("");
    const std::string_view emitter =
        game::record_field_value(game.fields, fx, "damage_emitter").value_or("");
    if (emitter.empty()) {
        return std::nullopt;
    }
    const float start = platform::parse_f32_lenient(
        game::record_field_value(game.fields, fx, "damage_emitter_start").value_or(""));
    // The threshold is a share of the definition's damage_amount and is inclusive: with a start of
    // 0.5 and an amount of 200, smoke begins at damage 100. Written as a negated >= so that a
    // value that is not a number gives no smoke.
    if (!(tank.damage >= start * tank.params->damage_amount)) {
        return std::nullopt;
    }
    std::string_view node =
        game::record_field_value(game.fields, fx, "damage_emitter_node").value_or("");
    if (node.empty()) {
        node = kDefaultSmokeNode;
    }
    // Stays the identity when the path is refused, the shape is not available or the node is not
    // found; the smoke then rises from the tank's origin instead of being dropped.
    render::Mat4 at_node = render::kIdentity;
    const Result<std::filesystem::path> shape_path =
        assets::join_asset_path(assets::text_to_path(game.asset_root),
                                assets::text_to_path(game.mission_dir), tank.params->shape);
    if (shape_path.ok()) {
        if (const std::shared_ptr<const assets::Shape> shape = render::effect_shape(*shape_path)) {
            // The empty override list means the node is taken without the per-node pose that the
            // drawn tank gets.
            at_node = render::node_chain_transform(*shape, {}, node).value_or(render::kIdentity);
        }
    }
    EmitterSource source;
    // The node's transform is relative to the shape, so it is applied first and the tank's
    // interpolated pose second.
    source.transform =
        render::multiply(pose_matrix(interpolated_tank_pose(game, tank, alpha)), at_node);
    source.emitter = std::string(emitter);
    source.source_id = tank.id;
    source.velocity = tank.velocity;
    return source;
}

// The exhaust of one projectile, or none when its definition names no
// emitter or it is no longer flying.
std::optional<EmitterSource> projectile_exhaust(const game::Projectile& projectile, float alpha) {
    const game::ProjectileParams* def = projectile.params.get();
    if (def == nullptr || def->emitter.empty() || projectile.removed ||
        !std::holds_alternative<game::ProjectileFlying>(projectile.state)) {
        return std::nullopt;
    }
    // Points backwards along the flight. A projectile without a usable velocity gets straight down
    // the z axis, so the offset and the rotation below still have a direction.
    const Vec3 d = game::normalised_or(-projectile.velocity, Vec3{0.0f, 0.0f, -1.0f});
    const Vec3 position = projectile.previous_position * (1.0f - alpha) +
                          projectile.position * alpha + d * def->exhaust_offset;
    EmitterSource source;
    // Turns the emitter's local z axis onto the backward direction, so it faces away from the
    // flight.
    source.transform = pose_matrix(
        DrawnPose{position, game::rotation_onto({0.0f, 0.0f, 1.0f}, d, {0.0f, 1.0f, 0.0f})});
    source.emitter = def->emitter;
    // Tanks and projectiles may carry the same number: projectile 5 becomes 0x80000005 while tank
    // 5 stays 5. This keeps them apart as long as the ids themselves stay below bit 31.
    source.source_id = projectile.id | kProjectileSourceBit;
    source.velocity = projectile.velocity;
    return source;
}

}  // namespace

SceneResources collect_scene_resources(const DataPart& data, const LoadingScreen& loading,
                                       const RulesPart& rules) {
    return collect_scene_resources(data.defs, data.asset_dir,
                                   current_mission_dir(data, loading, rules));
}

SceneResources collect_scene_resources(const assets::DefRegistry& defs,
                                       const std::filesystem::path& root,
                                       const std::filesystem::path& base) {
    std::vector<std::filesystem::path> shapes;
    SceneResources resources;
    for (const assets::DefRegistryEntry& entry : defs.entries) {
        for (const std::string_view key : kResourceKeys) {
            // The keys are tried on every record whatever its class, so a definition can add up to
            // three paths.
            std::optional<std::filesystem::path> path = joined_field(entry.record, key, root, base);
            if (!path) {
                continue;
            }
            const std::string name = path->filename().string();
            // The extension decides the list, not the key, so a "resource" may land in either one.
            // Files with other extensions are dropped.
            if (ends_with_ignore_ascii_case(name, ".dts")) {
                shapes.push_back(*std::move(path));
            } else if (ends_with_ignore_ascii_case(name, ".png") ||
                       ends_with_ignore_ascii_case(name, ".jpg")) {
                resources.textures.push_back(*std::move(path));
            }
        }
    }
    // Both lists are sorted before overlays are added; sorting the shapes afterwards would pull
    // overlays away from the shapes they must precede.
    sort_unique(shapes);
    sort_unique(resources.textures);
    // Each overlay goes just before its shape; a path named twice, once as a
    // shape and once as an overlay, is listed at its first place.
    std::set<std::filesystem::path> listed;
    // If a.dts has the overlay b.dts and b.dts is also named by a definition, the result is b.dts,
    // a.dts: the overlay is placed with a.dts, and b.dts is skipped when its own turn comes.
    for (const std::filesystem::path& shape : shapes) {
        if (const std::optional<std::filesystem::path> overlay =
                render::scene::overlay_shape_path(shape)) {
            if (listed.insert(*overlay).second) {
                resources.shapes.push_back(*overlay);
            }
        }
        if (listed.insert(shape).second) {
            resources.shapes.push_back(shape);
        }
    }
    return resources;
}

SceneResources collect_preload_resources(const assets::DefRegistry& defs,
                                         const std::filesystem::path& root,
                                         const std::filesystem::path& base,
                                         const render::scene::RenderScene& scene) {
    SceneResources resources = collect_scene_resources(defs, root, base);
    for (const assets::DefRegistryEntry& entry : defs.entries) {
        if (!equals_ignore_ascii_case(entry.record.class_name, "ReticleDef")) {
            continue;
        }
        // Unlike the fields above, these pictures are taken without an extension check.
        for (const std::string_view key : kReticlePictureKeys) {
            if (std::optional<std::filesystem::path> path =
                    joined_field(entry.record, key, root, base)) {
                resources.textures.push_back(*std::move(path));
            }
        }
    }
    // A throwaway set of effects, built only to learn whether the scene has fire sources and which
    // ember picture they use.
    render::scene::LightEffects fire;
    render::scene::rebuild_effect_emitters(fire, scene, root);
    if (!fire.fire_sources.empty()) {
        resources.textures.push_back(fire.ember_texture);
    }
    // The pictures added here were appended behind a sorted list and may repeat entries in it, so
    // the order and uniqueness have to be restored.
    sort_unique(resources.textures);
    return resources;
}

std::vector<EmitterSource> update_damage_emitters(const WorldPart& world, const FramePart& frame) {
    std::vector<EmitterSource> sources;
    if (!world.game) {
        return sources;
    }
    const Game& game = *world.game;
    const float alpha = frame.interpolation;
    for (const game::Tank& tank : game.world.tanks) {
        if (std::optional<EmitterSource> smoke = tank_smoke(game, tank, alpha)) {
            sources.push_back(*std::move(smoke));
        }
    }
    for (const game::Projectile& projectile : game.world.projectiles) {
        if (std::optional<EmitterSource> exhaust = projectile_exhaust(projectile, alpha)) {
            sources.push_back(*std::move(exhaust));
        }
    }
    return sources;
}

}  // namespace kr::engine
