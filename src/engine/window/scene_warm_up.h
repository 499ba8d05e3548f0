#pragma once

// The game frame warmed up in the menu's frames, so that a mission's first
// frame neither links programs nor waits for a software rasteriser to make
// the machine code of its draws. Each menu frame takes one slice: the HUD
// over a view that shows each of its elements, drawn off screen at the
// window's size by the painter the game's HUD uses (its fonts baked, its
// pictures loaded, a few new draw states a frame, until none is left); the
// scene of the map Quick Play will pick with its renderer, then the game's
// moving shapes and sprite textures loaded into it, then that renderer's
// frame (the scene, a light, each moving shape and each sprite) drawn into a
// small target, a few of its new draw states a frame, until none is left;
// a renderer over an empty scene for each number of fog bands (linking
// every program the renderer makes); then the programs earlier runs kept.
// The scene comes before the empty renderers: a join started with the
// window (`--connect`) brings its mission a second or so after the first
// menu frame, and takes over what the warm-up's renderer loaded by then
// (the whole scene when it is on that map). Once a join's server has named
// its mission, the warm-up's scene is that mission's: built anew when it was
// another's, while the mission's objects are still on their way. A first
// mission built from the same inputs with the same settings takes the scene
// and its renderer whole; any other first mission's renderer takes over the
// loaded shapes and sprite textures.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assets/data/registry.h"
#include "engine/window/engine.h"
#include "engine/window/mission_scene_inputs.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/render_scene.h"

namespace kr::engine {

enum class WarmUpStage : std::uint8_t {
    first_frame,
    hud,
    scene,
    renderer,
    preload,
    draws,
    empty_renderers,
    kept_programs,
};

struct SceneWarmUp {
    WarmUpStage stage = WarmUpStage::first_frame;
    // The renderers over empty scenes made so far.
    std::uint32_t empty_renderers = 0;
    // The decoder and caches of the warm-up's scenes (without load
    // statistics), its scene and renderer; dropped once drawn.
    std::unique_ptr<render::RenderShared> shared;
    std::optional<render::scene::RenderScene> scene;
    std::optional<render::Renderer> renderer;
    // The mission the scene was last built of (also when it did not build).
    std::optional<std::string> mission;
    // What the scene was built from, and the renderer's settings.
    std::optional<MissionSceneInputs> inputs;
    std::optional<render::RenderSettings> settings;
    // The game data as a mission start loads it, until the preload used it.
    assets::DefRegistry defs;
    // Menu frames that drew new draw states of the scene.
    std::uint32_t draw_frames = 0;
    // Menu frames that drew the HUD.
    std::uint32_t hud_frames = 0;
};

// One slice of the warm-up after a menu frame in a window of this size.
void step_scene_warm_up(SceneWarmUp& warm, Engine& engine, std::uint32_t width,
                        std::uint32_t height);

// After a mission's scene was built while the menu still shows alone (a join
// waiting for its spawn): one menu frame's share of that renderer's own
// frame drawn into the small target, the draws the first game frame would
// otherwise make first. False once none is left.
bool step_mission_warm_up(render::Renderer& renderer, const render::scene::RenderScene& scene,
                          Engine& engine, std::uint32_t width, std::uint32_t height);

// The warm-up's scene with its renderer, once its draws have begun.
struct WarmUpScene {
    render::scene::RenderScene scene;
    render::Renderer renderer;
};

// Both, for a mission whose scene these inputs build and whose renderer
// these settings make, as the warm-up's were; none otherwise, and the
// warm-up keeps them.
std::optional<WarmUpScene> take_warm_up_scene(SceneWarmUp& warm, const MissionSceneInputs& inputs,
                                              const render::RenderSettings& settings);

// The warm-up's renderer, for a mission's renderer to take its shapes and
// sprite textures from; none when it has none loaded. The warm-up goes on
// without it.
std::optional<render::Renderer> take_warm_up_renderer(SceneWarmUp& warm);

}  // namespace kr::engine
