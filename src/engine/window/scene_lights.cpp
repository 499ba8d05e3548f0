/*
 * Carries one frame of the game over to its effects and lights. Projectiles in flight become light
 * sources at interpolated positions, and queued effect events and attached emitters drive the
 * particle state. The light pass then combines those sources with explosion starts and map objects
 * into the renderer's point lights. The steps share the frame's SceneFrame and its world view, and
 * do nothing while the parts they need are absent. Flame sprites are built from the light effects
 * that the light pass advances, so they show this frame's state only when built after it.
 */
#include "engine/window/scene_lights.h"

#include <iterator>
#include <set>
#include <utility>

#include "assets/layout.h"
#include "engine/window/scene_layers.h"
#include "game/shape_layout.h"

namespace kr::engine {

namespace {

// Splits the flat matrix into groups of four: element 13 lands in block[3][1], since 3 * 4 + 1 =
// 13.
render::PlacementBlock placement_of(const render::Mat4& m) {
    render::PlacementBlock block{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 4; ++r) {
            block[c][r] = m[c * 4 + r];
        }
    }
    return block;
}

}  // namespace

// Returns an empty list without a game. Removed projectiles and those in any state but flying give
// no source.
std::vector<LightSource> collect_light_sources(const WorldPart& world, const FramePart& frame) {
    std::vector<LightSource> out;
    if (!world.game) {
        return out;
    }
    const Game& game = *world.game;
    const float f = frame.interpolation;
    for (const game::Projectile& p : game.world.projectiles) {
        if (p.removed || !std::holds_alternative<game::ProjectileFlying>(p.state)) {
            continue;
        }
        LightSource light;
        // The image stays unset for a missing or empty resource and for a DTS shape; the
        // projectile is still listed as a source.
        if (p.params && !p.params->resource.empty() && !game::shape_is_dts(*p.params)) {
            // A name that would leave the asset directory counts as missing.
            if (auto joined = assets::join_asset_path(game.asset_root, game.mission_dir,
                                                      p.params->resource)) {
                light.image = assets::path_to_text(*joined);
            }
        }
        light.projectile = p.id;
        // Blends the last two positions by the frame's interpolation: from 10 to 14 with f = 0.25
        // gives 10 * 0.75 + 14 * 0.25 = 11.
        light.position = {p.previous_position.x * (1.0f - f) + p.position.x * f,
                          p.previous_position.y * (1.0f - f) + p.position.y * f,
                          p.previous_position.z * (1.0f - f) + p.position.z * f};
        if (p.params) {
            light.emitter = p.params->emitter;
        }
        out.push_back(std::move(light));
    }
    return out;
}

// Matches the emitter slots to the attached sources by source id: vanished ids are stopped, known
// ones moved, new or renamed ones started.
void update_effect_system(render::EffectsState& effects, std::span<const EffectRequest> events,
                          std::span<const EmitterSource> attached, std::uint32_t ms) {
    for (const EffectRequest& event : events) {
        (void)render::spawn_explosion(effects, event.explosion, event.position);
    }
    std::set<std::uint32_t> ids;
    for (const EmitterSource& source : attached) {
        ids.insert(source.source_id);
    }
    const auto stop = [&](std::size_t slot) {
        if (slot < effects.emitter_slots.size()) {
            effects.emitter_slots[slot].state = render::EmitterSlotState::Free;
        }
    };
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    for (auto it = effects.emitter_ids.begin(); it != effects.emitter_ids.end();) {
        if (ids.count(it->first) == 0) {
            stop(it->second.slot);
            it = effects.emitter_ids.erase(it);
        } else {
            ++it;
        }
    }
    for (const EmitterSource& source : attached) {
        const render::PlacementBlock placement = placement_of(source.transform);
        const auto found = effects.emitter_ids.find(source.source_id);
        // Same id and same emitter name: the running slot only follows its source. A slot that is
        // already free is left alone, so a finished emitter does not restart while its source
        // stays attached.
        if (found != effects.emitter_ids.end() && found->second.params_name == source.emitter) {
            if (found->second.slot < effects.emitter_slots.size()) {
                render::EmitterSlot& slot = effects.emitter_slots[found->second.slot];
                if (slot.state != render::EmitterSlotState::Free) {
                    slot.placement = placement;
                    slot.velocity = source.velocity;
                }
            }
            continue;
        }
        if (found != effects.emitter_ids.end()) {
            // Renamed: the emitter nobody moves any more stops emitting.
            stop(found->second.slot);
        }
        // When no slot is returned, nothing is recorded, and the source is tried again on the next
        // call.
        if (const std::optional<std::size_t> slot =
                render::start_emitter(effects, source.emitter, placement)) {
            effects.emitter_slots[*slot].velocity = source.velocity;
            effects.emitter_ids[source.source_id] = {source.emitter, *slot};
        }
    }
    // Runs last, so this step already includes the new explosions and the moved emitters.
    render::advance_particles(effects, ms);
}

void SceneLayers::update_effect_system(Engine& engine, std::uint32_t ms, float detail) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->effects || !frame.scene->world) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    render::EffectsState& effects = *scene.effects;
    effects.detail = detail;
    const render::CameraPose& c = scene.world->camera;
    effects.camera = game::Vec3{c.x, c.y, c.z};
    // The engine:: prefix is needed because this method's own name hides the free function.
    engine::update_effect_system(effects, scene.effect_events, scene.world->damage_emitters, ms);
    // Emptied once spawned, or the next call would start the same explosions again.
    scene.effect_events.clear();
}

void SceneLayers::update_lights(Engine& engine, bool on, float seconds, float strength) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->renderer) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    // Taken before the check below, so explosions that start while lights are off are dropped
    // instead of flashing when they come back on.
    const std::vector<render::scene::ExplosionStart> starts =
        std::exchange(scene.explosion_starts, {});
    if (!on || !scene.world || !scene.scene) {
        // Hands over an empty list, so that the lights of an earlier frame do not stay in the
        // renderer.
        render::set_point_lights(*scene.renderer, {});
        return;
    }
    std::vector<render::scene::ProjectileLight> projectiles;
    projectiles.reserve(scene.light_sources.size());
    for (const LightSource& source : scene.light_sources) {
        projectiles.push_back({source.image, source.projectile, source.position.x,
                               source.position.y, source.position.z, source.emitter});
    }
    const WorldFrame& world = *scene.world;
    const render::scene::EffectsFrameInput input{starts, world.map_object_instances,
                                                 world.map_object_lighting, projectiles,
                                                 scene.scene->effect_defs.explosion_params};
    const std::vector<render::PointLight>& lights =
        render::scene::update_effects(scene.light_effects, seconds, input,
                                      {world.camera.x, world.camera.y, world.camera.z}, strength);
    render::set_point_lights(*scene.renderer, lights);
}

void SceneLayers::build_flame_sprites(Engine& engine) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->world) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    std::vector<render::SpriteInstance> flames =
        render::scene::build_flame_sprites(scene.light_effects);
    // Appends to the sprites already in the world view; a second call in the same frame would add
    // the flames twice.
    std::move(flames.begin(), flames.end(), std::back_inserter(scene.world->sprites));
}

}  // namespace kr::engine
