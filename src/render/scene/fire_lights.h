#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/dynamic_instance.h"
#include "render/effect_defs.h"
#include "render/render_settings.h"
#include "render/scene/animated_instances.h"
#include "render/scene/render_scene.h"
#include "render/sprite_instance.h"

// The fire of a mission and the dynamic lights of a frame: the lanterns and
// ember wisps found once per scene, the flames flickering over each wisp,
// and the at most 16 point lights the renderer shades with, chosen every
// frame from fading explosion flashes, power-ups and boost pads, shape
// projectiles and the fire. One `LightEffects` is used by one thread.
namespace kr::render::scene {

// A fading light left by an explosion; z is already raised above the blast.
struct LightFlash {
    float x = 0, y = 0, z = 0;
    float r = 0, g = 0, b = 0;
    float radius = 0;
    float intensity = 0;
    float lifetime = 0;  // seconds
    float age = 0;       // seconds
};

// A light that may become one of the frame's point lights.
struct LightCandidate {
    float weight = 0;
    float x = 0, y = 0, z = 0;
    float radius = 0;
    float r = 0, g = 0, b = 0;
};

inline constexpr std::uint32_t kLanternFire = 0;
inline constexpr std::uint32_t kWispFire = 1;

struct FireSource {
    std::uint32_t kind = kLanternFire;
    std::optional<float> size;  // wisps only
    float x = 0, y = 0, z = 0;
    float radius = 0;  // of its light
    float phase = 0;   // radians
};

// An explosion started since the previous frame, by its definition's name.
struct ExplosionStart {
    std::string name;
    float x = 0, y = 0, z = 0;
};

// A flying projectile as the lights see it; only one drawn as a shape (no
// sprite) that carries an emitter gives light.
struct ProjectileLight {
    std::optional<std::string> sprite;
    std::uint32_t projectile = 0;
    float x = 0, y = 0, z = 0;
    std::string emitter;
};

struct EffectsFrameInput {
    std::span<const ExplosionStart> explosions{};
    // The power-up and boost-pad instances and the parallel list of their
    // lighting; only the common length counts.
    std::span<const DynamicInstance> instances{};
    std::span<const InstanceLighting> lighting{};
    std::span<const ProjectileLight> projectiles{};
    // The scene's explosion definitions; empty when there is no scene.
    std::span<const ExplosionParams> explosion_table{};
};

using RgbColour = std::array<float, 3>;

struct LightEffects {
    std::vector<LightFlash> flashes;
    // What the last update chose.
    std::vector<PointLight> lights;
    std::vector<FireSource> fire_sources;
    std::filesystem::path ember_texture;
    // Both caches last as long as the record, so that a picture is decoded
    // at most once: by texture path, and by (shape path, lower-cased
    // material name) the colour of each frame.
    std::map<std::filesystem::path, RgbColour> explosion_colours;
    std::map<std::pair<std::string, std::string>, std::vector<RgbColour>> frame_colours;
    // Seconds, advanced by each update.
    float time = 0;
};

// Replaces the fire sources (the scene's halloween lanterns, then its ember
// wisps) and the flame texture; flashes, caches and the clock stay.
void rebuild_effect_emitters(LightEffects& effects, const RenderScene& scene,
                             const std::filesystem::path& asset_dir);

// Eight additive flame sprites over every wisp at the record's time.
std::vector<SpriteInstance> build_flame_sprites(const LightEffects& effects);

// Advances the clock by `dt`, ages and starts the flashes and chooses the
// point lights seen from `camera`, brightness scaled by `strength` (0..2);
// returns the record's new light list, at most 16 entries.
const std::vector<PointLight>& update_effects(LightEffects& effects, float dt,
                                              const EffectsFrameInput& input,
                                              const std::array<float, 3>& camera, float strength);

}  // namespace kr::render::scene
