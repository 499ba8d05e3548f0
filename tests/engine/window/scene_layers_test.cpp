// The game frame's own pieces: the graphics settings read from the store
// and pushed into a real renderer (counted by the renderers made), the
// scene objects of a loaded mission, the effect system's attached emitters
// and the projectiles' light sources.

#include "engine/window/scene_layers.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/game_step.h"
#include "render/scene/render_scene.h"
#include "shell/vars.h"
#include "support/headless_gpu.h"

namespace kr::engine {
namespace {

// Puts each value in as text, the form `PushFixture::set` uses too, so what a test sees in
// `RenderSettings` has gone through the conversion and clamping of `read_render_settings`.
shell::Vars vars_of(std::initializer_list<std::pair<std::string, std::string>> entries) {
    shell::Vars vars;
    for (const auto& [key, value] : entries) {
        shell::set_setting_value(vars, key, shell::TextForm{value});
    }
    return vars;
}

TEST(RenderSettingsRead, EachKeyIsReadConvertedAndClampedAndAnAbsentOneIsTheFirstRunValue) {
    // Passed as the fallback for keys the store lacks. Each case sets a single key, so the other
    // fields come from here and `holds` looks at just the one field.
    const render::RenderSettings first_run = render::cheap_render_settings();
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const render::RenderSettings&)> holds;
    };
    // Whole-number settings drop the fraction before the range is applied: "2.9" reads 2, "20"
    // stops at 8 and "-3" at 0. Anisotropy is stored as a fraction, not a sample count: "0.5"
    // reads 9, "1" reads 16, and text that is no number reads 1. An unreadable render scale ends
    // at 0.25, the same floor that "0.1" is raised to.
    const std::vector<Case> cases = {
        {"shapes.skip_render_dls", "2.9", [](auto& s) { return s.skip_render_dls == 2; }},
        {"shapes.skip_render_dls", "20", [](auto& s) { return s.skip_render_dls == 8; }},
        {"shapes.skip_render_dls", "-3", [](auto& s) { return s.skip_render_dls == 0; }},
        {"shapes.detail_adjust", "0", [](auto& s) { return s.detail_adjust == 0.01f; }},
        {"shapes.shadow_detail", "12", [](auto& s) { return s.shadow_detail == 12.0f; }},
        {"opengl.mip_reduction", "3.7", [](auto& s) { return s.mip_reduction == 3; }},
        {"terrain.tex_detail", "9", [](auto& s) { return s.tex_detail == 8; }},
        {"video.render_scale", "0.5", [](auto& s) { return s.render_scale == 0.5f; }},
        {"video.render_scale", "0.1", [](auto& s) { return s.render_scale == 0.25f; }},
        {"video.render_scale", "broken", [](auto& s) { return s.render_scale == 0.25f; }},
        {"video.anisotropy", "0.5", [](auto& s) { return s.anisotropy == 9; }},
        {"video.anisotropy", "1", [](auto& s) { return s.anisotropy == 16; }},
        {"video.anisotropy", "broken", [](auto& s) { return s.anisotropy == 1; }},
        {"graphics.bloom", "3", [](auto& s) { return s.graphics.bloom == 1.0f; }},
        {"graphics.ssao", "3", [](auto& s) { return s.graphics.ssao == 2; }},
        {"graphics.shadows", "1.9", [](auto& s) { return s.graphics.shadows == 1; }},
        // The store's flag read: the word true is on, as the options show it.
        {"graphics.hdr", "true", [](auto& s) { return s.graphics.hdr; }},
        {"graphics.glass_jar", "TRUE", [](auto& s) { return s.graphics.glass_jar; }},
        {"graphics.normal_maps", "0", [](auto& s) { return !s.graphics.normal_maps; }},
    };
    for (const Case& c : cases) {
        const render::RenderSettings s =
            read_render_settings(vars_of({{c.key, c.text}}), first_run);
        // The cases share this one expectation, so the key and text in the message are what tells
        // which of them failed.
        EXPECT_TRUE(c.holds(s)) << c.key << " " << c.text;
    }
    // Nothing set: what a first run starts with on this adapter.
    EXPECT_EQ(read_render_settings({}, first_run), first_run);
    // The same empty store with another fallback gives that fallback back, so the defaults come
    // from the argument and are not fixed inside the reader.
    EXPECT_EQ(read_render_settings({}, render::RenderSettings{}), render::RenderSettings{});
}

TEST(RenderSettingsRead, ARebuildOnlyForTheRenderKeyTheFilteringAndTheTextureDetail) {
    // The first-run extras of a hardware adapter: every one on.
    render::RenderSettings first_run;
    first_run.graphics = render::GraphicsExtras{};
    // The base holds ssao at 2, the top of its range, and shadows at 1, below a value that can
    // still be reached. The ssao and shadows expectations below depend on these two starting
    // points.
    const render::RenderSettings base = read_render_settings(
        vars_of({{"graphics.ssao", "2"}, {"graphics.shadows", "1"}}), first_run);
    // Starts from the same two entries as `base` and overwrites or adds one key, so the comparison
    // sees the effect of that key alone. Both reads share `first_run`, which keeps the absent keys
    // equal on the two sides.
    const auto change = [&](const char* key, const char* text) {
        shell::Vars vars = vars_of({{"graphics.ssao", "2"}, {"graphics.shadows", "1"}});
        shell::set_setting_value(vars, key, shell::TextForm{text});
        return compare_render_settings(base, read_render_settings(vars, first_run));
    };
    EXPECT_EQ(change("graphics.bloom", "0.5"), SettingsChange::in_place);
    EXPECT_EQ(change("video.render_scale", "0.5"), SettingsChange::in_place);
    EXPECT_EQ(change("shapes.detail_adjust", "2"), SettingsChange::in_place);
    // Settings are compared after clamping, not as stored text: "3" reads as 2, which the base
    // already has, so nothing changes. Shadows going from 1 to 2 is a real change and needs a new
    // renderer.
    EXPECT_EQ(change("graphics.ssao", "3"), SettingsChange::none);
    EXPECT_EQ(change("graphics.shadows", "2"), SettingsChange::rebuild);
    EXPECT_EQ(change("graphics.hdr", "0"), SettingsChange::rebuild);
    EXPECT_EQ(change("video.anisotropy", "0.5"), SettingsChange::rebuild);
    EXPECT_EQ(change("opengl.sky_mip_reduction", "1"), SettingsChange::rebuild);
    EXPECT_EQ(change("terrain.tex_detail", "1"), SettingsChange::rebuild);
}

// An engine with a real device, the empty scene and the renderer a scene
// rebuild would have made from the store.
struct PushFixture {
    // Declared before the engine because members are destroyed in reverse order: the engine, with
    // its renderer and scene, goes while this GPU is still there.
    test::HeadlessGpu gpu;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    // Borrowed from `engine->layers`, which owns it. It is valid only as long as the engine keeps
    // that same object, and it gives the tests the concrete type with its renderer count and
    // warm-up.
    SceneLayers* layers = nullptr;

    explicit PushFixture(test::HeadlessGpu g) : gpu(std::move(g)) {
        engine->host = std::make_unique<HostContext>();
        engine->host->console.log.echo = false;
        auto made = std::make_unique<SceneLayers>();
        // The pointer has to be taken before the move, which leaves `made` empty. Moving the
        // `unique_ptr` does not move the object, so the address stays good.
        layers = made.get();
        engine->layers = std::move(made);
        engine->graphics.emplace();
        engine->graphics->adapter = gpu.adapter;
        engine->graphics->device = gpu.device;
        engine->graphics->queue = gpu.queue;
        engine->graphics->frame = std::make_unique<FrameState>();
        // Given by hand, since the fixture sets up no window or surface that a format could be
        // taken from.
        engine->graphics->frame->surface_format = render::gpu::TextureFormat::rgba8unorm;
    }
    // Changes the store only. The renderer keeps its old settings until a test calls
    // `push_graphics_settings`, which stands for the next frame.
    void set(const char* key, const char* text) {
        shell::set_setting_value(engine->host->user.vars, key, shell::TextForm{text});
    }
    // Order matters: the scene is placed first because `make_renderer` takes a reference to it,
    // and `scene.shared` is dereferenced too without being set here. The settings are read from
    // the store at this moment, so a test's starting values must be set before the call.
    void start_scene() {
        SceneFrame& scene = scene_frame(*engine);
        scene.scene = render::scene::empty_scene();
        const render::RenderSettings settings =
            read_render_settings(engine->host->user.vars, layers->first_run_settings(*engine));
        scene.renderer = layers->make_renderer(*engine, *scene.scene, *scene.shared, settings);
        ASSERT_TRUE(scene.renderer);
        // Kept beside the renderer as the settings it was made from. Without it, a push with an
        // unchanged store would have nothing true to compare with and could not be expected to
        // stay idle.
        scene.settings_snapshot = settings;
    }
    // Needs a scene that was started and not unloaded. Fetch it again after each push rather than
    // keep the reference, because a rebuild puts another renderer in its place.
    render::Renderer& renderer() { return *scene_frame(*engine).renderer; }
};

// `renderers_created` tells the two outcomes apart: it stays put when a change is applied in place
// or clamps to nothing, and goes up by one for each rebuild. Over the whole test it runs 1, 2, 3,
// 4.
TEST(GraphicsSettingsPush, AChangedSettingReachesTheRendererOnTheNextFrame) {
    auto gpu = test::make_headless_gpu();
    // Has to stand before the next line, which dereferences `gpu`.
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    // The keys whose changes are counted below get explicit starting values, so the result does
    // not hang on what the first-run settings are for the adapter the test happens to run on.
    f.set("graphics.bloom", "0.7");
    f.set("graphics.shadows", "1");
    f.set("graphics.ssao", "2");
    f.set("graphics.hdr", "1");
    f.set("video.anisotropy", "1");
    f.start_scene();
    ASSERT_EQ(f.layers->renderers_created, 1u);
    // Asserted rather than expected because the bloom check below reads through `post`.
    ASSERT_TRUE(f.renderer().post);

    // Nothing changed: the push is idle.
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 1u);

    f.set("graphics.bloom", "0.5");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 1u);
    // An in-place change has to arrive twice: in the renderer's own settings and in the copy its
    // post-processing holds. The next check covers the second one.
    EXPECT_EQ(f.renderer().settings.graphics.bloom, 0.5f);
    EXPECT_EQ(f.renderer().post->extras.bloom, 0.5f);

    f.set("video.render_scale", "0.1");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 1u);
    // The renderer gets the clamped value, 0.25, not the 0.1 in the store.
    EXPECT_EQ(f.renderer().settings.render_scale, 0.25f);

    f.set("graphics.shadows", "2");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 2u);
    EXPECT_EQ(f.renderer().settings.graphics.shadows, 2);

    // Reads as 2, the value already in use, so the count stays at 2.
    f.set("graphics.ssao", "3");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 2u);

    // From 16 down to 9: filtering is one of the settings that cannot be changed in place, so the
    // count goes to 3.
    f.set("video.anisotropy", "0.5");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 3u);
    EXPECT_EQ(f.renderer().settings.anisotropy, 9);

    // The word true is on: HDR stays, so does the renderer.
    f.set("graphics.hdr", "true");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 3u);
    EXPECT_TRUE(f.renderer().settings.graphics.hdr);
    f.set("graphics.hdr", "0");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 4u);
    EXPECT_FALSE(f.renderer().settings.graphics.hdr);
}

// The store holds a change that would force a rebuild, but `start_scene` was not called. The push
// must leave the missing renderer alone and not make one.
TEST(GraphicsSettingsPush, NothingIsPushedWithoutAScene) {
    auto gpu = test::make_headless_gpu();
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    f.set("graphics.shadows", "2");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 0u);
}

TEST(SceneRebuild, AFailedBuildKeepsTheSceneOnScreenAndAnUnloadDropsIt) {
    auto gpu = test::make_headless_gpu();
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    f.start_scene();
    FrameState& frame = *f.engine->graphics->frame;
    // Set by hand because `start_scene` leaves it alone. Otherwise the last check of this flag,
    // after the unload, would prove nothing.
    frame.has_scene = true;
    HostContext& host = *f.engine->host;
    LoadedMission mission;
    assets::FieldRecord rock;
    rock.class_name = "Prop";
    // A single object of another class and no Terrain is enough to make the build fail, and gives
    // the log line expected below.
    mission.objects = {{1, rock}};
    host.mission.loaded = mission;
    host.frame.scene_rebuild_requested = true;
    f.layers->rebuild_scene(*f.engine);
    // The request is taken even when the build fails, so a broken mission is not built again on
    // each following frame.
    EXPECT_FALSE(host.frame.scene_rebuild_requested);
    ASSERT_FALSE(host.console.log.lines.empty());
    EXPECT_EQ(host.console.log.lines.back().text, "scene: mission has no Terrain");
    EXPECT_EQ(host.console.log.lines.back().level, LogLevel::warning);
    EXPECT_TRUE(scene_frame(*f.engine).scene);
    EXPECT_TRUE(scene_frame(*f.engine).renderer);
    // Still the renderer from `start_scene`: the failed build got as far as the log line but made
    // none of its own.
    EXPECT_EQ(f.layers->renderers_created, 1u);

    // With no mission loaded the same call is an unload. The request flag is already down here, so
    // the call itself does the work and does not wait for the flag.
    host.mission.loaded.reset();
    f.layers->rebuild_scene(*f.engine);
    EXPECT_FALSE(scene_frame(*f.engine).scene);
    EXPECT_FALSE(scene_frame(*f.engine).renderer);
    EXPECT_FALSE(scene_frame(*f.engine).effects);
    EXPECT_FALSE(frame.has_scene);
    // Nothing to push into without a scene.
    f.set("graphics.shadows", "2");
    f.layers->push_graphics_settings(*f.engine);
    EXPECT_EQ(f.layers->renderers_created, 1u);
}

// The menu's warm-up holds a scene with its renderer: a mission start takes
// both only when its own scene would be built from the same inputs with the
// same settings, and otherwise builds its own and leaves the warm-up's.
TEST(SceneRebuild, AMissionTakesTheWarmUpsSceneOnlyWhenBuiltFromItsInputsAndSettings) {
    auto gpu = test::make_headless_gpu();
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    HostContext& host = *f.engine->host;
    SceneWarmUp& warm = f.layers->warm_up;
    LoadedMission mission;
    assets::FieldRecord rock;
    rock.class_name = "Prop";
    mission.objects = {{1, rock}};
    // What the mission's own build would start from. The test stores this in the warm-up and then
    // alters one part at a time, so each refusal has a single cause.
    const MissionSceneInputs inputs = mission_scene_inputs(
        mission, host.data.defs, current_mission_dir(host.data, host.loading, host.rules), true);
    const render::RenderSettings settings =
        read_render_settings(host.user.vars, f.layers->first_run_settings(*f.engine));
    // Told apart from a scene the mission builds by its name.
    render::scene::RenderScene warm_scene = render::scene::empty_scene();
    warm_scene.display_name = "Warm-up";
    warm.stage = WarmUpStage::kept_programs;
    warm.scene = warm_scene;
    // Made before the renderer, which is built on a reference to it and keeps a pointer to it.
    // That is why the two must later change hands together.
    warm.shared = std::make_unique<render::RenderShared>(scene_render_lines(), false);
    warm.renderer = f.layers->make_renderer(*f.engine, *warm.scene, *warm.shared, settings);
    ASSERT_TRUE(warm.renderer);
    warm.inputs = inputs;
    warm.settings = settings;
    const std::uint32_t made = f.layers->renderers_created;

    const auto rebuild_with = [&](const LoadedMission& loaded) {
        host.mission.loaded = loaded;
        f.layers->rebuild_scene(*f.engine);
    };
    // Another object: the mission builds its own scene (this one has no
    // terrain and fails), the warm-up keeps its.
    LoadedMission other = mission;
    // Only the name of the one object differs, so the object's content is compared and not just
    // the number of objects.
    other.objects[0].second.name = "Another";
    rebuild_with(other);
    EXPECT_EQ(host.console.log.lines.back().text, "scene: mission has no Terrain");
    EXPECT_TRUE(warm.scene && warm.renderer);
    // A warm-up built with another definition, from another folder, or as
    // the viewer's scene: the same.
    MissionSceneInputs another_definition = inputs;
    another_definition.definitions.push_back(rock);
    MissionSceneInputs another_folder = inputs;
    another_folder.mission_dir /= "elsewhere";
    MissionSceneInputs viewer = inputs;
    viewer.full = false;
    // Each of the three copies differs from `inputs` in one field. The warning about the missing
    // Terrain shows that the mission turned to its own build instead of taking the warm-up's
    // scene.
    for (const MissionSceneInputs& built_from : {another_definition, another_folder, viewer}) {
        warm.inputs = built_from;
        rebuild_with(mission);
        EXPECT_EQ(host.console.log.lines.back().text, "scene: mission has no Terrain");
        EXPECT_TRUE(warm.scene && warm.renderer);
    }
    // Put back so that the settings are the only difference in the next step.
    warm.inputs = inputs;
    // Other settings: the same.
    f.set("graphics.shadows", settings.graphics.shadows == 2 ? "1" : "2");
    rebuild_with(mission);
    EXPECT_EQ(host.console.log.lines.back().text, "scene: mission has no Terrain");
    EXPECT_TRUE(warm.scene && warm.renderer);
    EXPECT_FALSE(scene_frame(*f.engine).scene);

    // Both the same: the warm-up's scene and renderer are the mission's.
    f.set("graphics.shadows", std::to_string(settings.graphics.shadows).c_str());
    rebuild_with(mission);
    ASSERT_TRUE(scene_frame(*f.engine).scene);
    EXPECT_EQ(scene_frame(*f.engine).scene->display_name, "Warm-up");
    ASSERT_TRUE(scene_frame(*f.engine).renderer);
    // The renderer points into the shared caches, so taking over the scene and renderer must bring
    // the caches along. If they stayed with the warm-up, this pointer would not match the scene
    // frame's own.
    EXPECT_EQ(scene_frame(*f.engine).renderer->shared, scene_frame(*f.engine).shared.get());
    EXPECT_EQ(f.layers->renderers_created, made + 1);
    // Moved, not shared: the warm-up is left without both, so there is one owner.
    EXPECT_FALSE(warm.scene);
    EXPECT_FALSE(warm.renderer);
}

// Once a join's server names its mission, and until that mission's scene is
// built, a warm-up holding another mission's scene drops it with its
// renderer and builds that mission's; then it goes on where it stood.
TEST(SceneWarmUp, AMissionTheServerNamesReplacesAnotherMissionsWarmUpScene) {
    auto gpu = test::make_headless_gpu();
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    HostContext& host = *f.engine->host;
    SceneWarmUp& warm = f.layers->warm_up;
    const render::RenderSettings settings =
        read_render_settings(host.user.vars, f.layers->first_run_settings(*f.engine));
    // Puts the warm-up in the state of one that has built `mission`, with the empty scene in its
    // place. `empty_renderers` is how many of those are already made, and the stage is past them
    // in either case.
    const auto hold_scene_of = [&](const char* mission, std::uint32_t empty_renderers) {
        // A warm-up left without a scene drops its caches too.
        if (!warm.shared) {
            warm.shared = std::make_unique<render::RenderShared>(scene_render_lines(), false);
        }
        warm.stage = WarmUpStage::kept_programs;
        warm.empty_renderers = empty_renderers;
        warm.mission = mission;
        warm.scene = render::scene::empty_scene();
        warm.renderer = f.layers->make_renderer(*f.engine, *warm.scene, *warm.shared, settings);
        ASSERT_TRUE(warm.renderer);
    };
    const auto step = [&] { step_scene_warm_up(warm, *f.engine, 64, 64); };

    // No mission named, the same one named, or the named one already loaded:
    // the scene stays.
    hold_scene_of("missions/a.ron", 4);
    // Three steps with three reasons to stay: no name yet, the same name, and another name while a
    // mission is loaded. A single check after them is enough, since a scene dropped by any of them
    // would be missing there.
    step();
    host.loading.named_mission = "missions/a.ron";
    step();
    host.loading.named_mission = "missions/b.ron";
    host.mission.loaded = LoadedMission{};
    step();
    EXPECT_TRUE(warm.scene && warm.renderer);
    EXPECT_EQ(warm.mission, "missions/a.ron");

    // Another one before it loads: built anew (this one has no file, so the
    // warm-up goes on without a scene), past the empty renderers already made.
    host.mission.loaded.reset();
    // The name is still b.ron from before. Clearing the loaded mission is the only change, and it
    // is what lets the name take effect.
    step();
    EXPECT_FALSE(warm.scene || warm.renderer);
    EXPECT_EQ(warm.mission, "missions/b.ron");
    EXPECT_EQ(warm.stage, WarmUpStage::kept_programs);
    // A second step with the name now matching: the missing scene does not make the warm-up start
    // over or lose the mission it has settled on.
    step();
    EXPECT_EQ(warm.mission, "missions/b.ron");

    // Before they were all made, the warm-up goes on with them.
    hold_scene_of("missions/a.ron", 2);
    step();
    EXPECT_FALSE(warm.scene || warm.renderer);
    EXPECT_EQ(warm.stage, WarmUpStage::empty_renderers);
}

TEST(SceneLights, TheFramesLightsReachTheRendererAndTheFlamesItsSprites) {
    auto gpu = test::make_headless_gpu();
    KR_HEADLESS_GPU_REQUIRE(gpu);
    PushFixture f(std::move(*gpu));
    f.start_scene();
    SceneFrame& scene = scene_frame(*f.engine);
    render::scene::LightEffects& effects = scene.light_effects;
    effects.fire_sources = {{render::scene::kLanternFire, std::nullopt, 20, 0, 0, 7.0f, 0},
                            {render::scene::kWispFire, 1.0f, 0, 20, 0, 6.0f, 0}};
    // Fills in what a frame brings afresh. It is called before each update because `update_lights`
    // empties the explosion list, and the second update needs a new explosion to ignore.
    const auto start_frame = [&] {
        scene.world.emplace();
        scene.world->camera.x = 0;
        scene.world->camera.y = 0;
        scene.world->camera.z = 0;
        scene.explosion_starts = {{"boom", 0, -10, 0}};
        // A shape projectile with an emitter glows; a sprite one does not.
        scene.light_sources = {{std::nullopt, 1, {10, 10, 0}, "smoke"},
                               {std::string("bolt.png"), 2, {-10, 10, 0}, "smoke"}};
    };

    start_frame();
    f.layers->update_lights(*f.engine, true, 0.25f, 1.0f);
    // The flash, the projectile and the two fires.
    EXPECT_EQ(f.renderer().point_lights, effects.lights);
    // One flash, one projectile and two fires make 4. The source with a picture adds none, though
    // it has an emitter as well.
    EXPECT_EQ(f.renderer().point_lights.size(), 4u);
    EXPECT_EQ(effects.time, 0.25f);
    EXPECT_EQ(effects.flashes.size(), 1u);
    EXPECT_TRUE(scene.explosion_starts.empty());
    // Counted just before the flames are built, so the check is on what they add: 8 sprites for
    // the two fires together.
    const std::size_t sprites = scene.world->sprites.size();
    f.layers->build_flame_sprites(*f.engine);
    ASSERT_EQ(scene.world->sprites.size(), sprites + 8);
    EXPECT_TRUE(scene.world->sprites.back().additive);

    // Off: the renderer gets no lights and nothing moves on.
    start_frame();
    f.layers->update_lights(*f.engine, false, 0.25f, 1.0f);
    EXPECT_TRUE(f.renderer().point_lights.empty());
    EXPECT_EQ(effects.time, 0.25f);
    // The new explosion made no second flash, yet the list of starts is emptied all the same.
    // Explosions seen while the lights are off therefore do not pile up and flash together once
    // they are turned on.
    EXPECT_EQ(effects.flashes.size(), 1u);
    EXPECT_TRUE(scene.explosion_starts.empty());
}

TEST(SceneObjects, TheLastOccurrenceOfAKeyWinsAndAnEmptyValueDeletesIt) {
    assets::FieldRecord object;
    object.class_name = "Prop";
    object.name = "rock";
    // Keys match without regard to case. "Shape" replaces "shape" and its spelling is the one
    // kept, while the empty "skin" removes the earlier "x" and leaves no entry of its own, so one
    // field of four remains.
    object.fields = {{"shape", "a"}, {"skin", "x"}, {"Shape", "b"}, {"skin", ""}};
    const std::vector<assets::FieldRecord> out = scene_objects_from_mission({&object, 1});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].fields, (assets::FieldList{{"Shape", "b"}}));
    EXPECT_EQ(out[0].name, "rock");
    EXPECT_EQ(out[0].class_name, "Prop");
}

TEST(SceneObjects, TheGameDrawsPickupsBoostPadsAndFlagsAsMovingShapes) {
    // True means the object stays in the static scene. Class names match in any case, and the
    // second argument decides for flags: they stay when it is false and leave when it is true,
    // while a plain prop stays even then.
    const auto keep = [](const char* cls, bool flags) {
        assets::FieldRecord o;
        o.class_name = cls;
        return keep_static_in_game(o, flags);
    };
    EXPECT_FALSE(keep("Boost", false));
    EXPECT_FALSE(keep("POWERUP", false));
    EXPECT_TRUE(keep("Flag", false));
    EXPECT_FALSE(keep("flag", true));
    EXPECT_TRUE(keep("Prop", true));
}

// Definitions that carry a name and are otherwise default, which is enough here: the tests look at
// which emitter runs and where, not at its particles.
render::EffectsState effects_with(std::vector<std::string> emitters) {
    render::EffectDefs defs;
    for (const std::string& name : emitters) {
        render::EmitterParams params;
        params.name = name;
        defs.emitter_params.push_back(params);
    }
    return render::create_effects_state(defs);
}

EmitterSource source(std::uint32_t id, const char* emitter, float x) {
    EmitterSource s;
    s.source_id = id;
    s.emitter = emitter;
    s.transform = render::kIdentity;
    // Element 12 of the flat matrix is the x of its translation, column 3, row 0, since 3 * 4 + 0
    // = 12. The emitter's placement shows the same number at `[3][0]`.
    s.transform[12] = x;
    return s;
}

TEST(EffectSystem, AttachedEmittersFollowTheirSourcesAndStopWhenTheyGo) {
    render::EffectsState effects = effects_with({"smoke1", "fire"});
    std::vector<EmitterSource> attached = {source(7, "smoke1", 1.0f), source(8, "nothing", 0)};
    update_effect_system(effects, {}, attached, 0);
    // An unknown name starts nothing.
    ASSERT_EQ(effects.emitter_ids.size(), 1u);
    ASSERT_EQ(effects.emitter_slots.size(), 1u);

    attached[0].transform[12] = 5.0f;
    // Same id and same name, so the running emitter is moved rather than restarted, and slot 0 is
    // still the one to look at.
    update_effect_system(effects, {}, attached, 0);
    EXPECT_EQ(effects.emitter_slots[0].placement[3][0], 5.0f);

    // Renamed under the same id: a new emitter, the old one stopped.
    attached[0].emitter = "fire";
    update_effect_system(effects, {}, attached, 0);
    ASSERT_EQ(effects.emitter_ids.count(7), 1u);
    EXPECT_EQ(effects.emitter_ids.at(7).params_name, "fire");
    // Exactly one slot may be in use, the one recorded for id 7. The loop goes by that record
    // because the new emitter's slot is not fixed by the test.
    for (std::size_t i = 0; i < effects.emitter_slots.size(); ++i) {
        EXPECT_EQ(effects.emitter_slots[i].state == render::EmitterSlotState::Free,
                  i != effects.emitter_ids.at(7).slot);
    }

    // Gone: stopped, kept in the list for the next emitter.
    update_effect_system(effects, {}, {}, 0);
    EXPECT_TRUE(effects.emitter_ids.empty());
    EXPECT_FALSE(effects.emitter_slots.empty());
    for (const render::EmitterSlot& slot : effects.emitter_slots) {
        EXPECT_EQ(slot.state, render::EmitterSlotState::Free);
    }
}

// In flight from the origin to (4, 8, 2), with distances that give exact results at a quarter of
// the way. Tests change `removed` or `state` afterwards for the ones that should not count.
game::Projectile projectile(game::EntityId id, const char* resource) {
    auto params = std::make_shared<game::ProjectileParams>();
    params->resource = resource;
    params->emitter = "trail";
    game::Projectile p;
    p.id = id;
    p.params = params;
    p.previous_position = {0.0f, 0.0f, 0.0f};
    p.position = {4.0f, 8.0f, 2.0f};
    return p;
}

TEST(LightSources, OneForEachFlyingProjectileBetweenItsLastTwoSteps) {
    HostContext host;
    host.frame.interpolation = 0.25f;
    host.world.game.emplace();
    host.world.game->asset_root = "/assets";
    host.world.game->mission_dir = "missions";
    // A reference to the container, not to an element, so it survives the growth. `back()` is used
    // right after each insertion to alter the projectile just added.
    auto& projectiles = host.world.game->world.projectiles;
    projectiles.push_back(projectile(1, "fx/glow.png"));
    projectiles.push_back(projectile(2, "shapes/shell.DTS"));
    projectiles.push_back(projectile(3, "fx/glow.png"));
    projectiles.back().removed = true;
    projectiles.push_back(projectile(4, "fx/glow.png"));
    projectiles.back().state = game::ProjectileExplodedAt{100};
    projectiles.push_back(projectile(5, "../outside.png"));

    const std::vector<LightSource> lights = collect_light_sources(host.world, host.frame);
    // Of five, number 3 is removed and number 4 has exploded. Numbers 1, 2 and 5 remain, in their
    // order; a resource that gives no picture does not cost a projectile its light source.
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0].projectile, 1u);
    ASSERT_TRUE(lights[0].image);
    // Compared as paths, so the platform's choice of separator does not matter.
    EXPECT_EQ(std::filesystem::path(*lights[0].image),
              std::filesystem::path("/assets/fx/glow.png"));
    // A quarter of the way from (0, 0, 0) to (4, 8, 2), following the frame's interpolation of
    // 0.25.
    EXPECT_EQ(lights[0].position, (game::Vec3{1.0f, 2.0f, 0.5f}));
    EXPECT_EQ(lights[0].emitter, "trail");
    // A shape gives no picture, nor does a name outside the assets.
    EXPECT_EQ(lights[1].projectile, 2u);
    EXPECT_FALSE(lights[1].image);
    EXPECT_EQ(lights[2].projectile, 5u);
    EXPECT_FALSE(lights[2].image);
    // A host without a game gives an empty list, so the frame can ask before a mission has
    // started.
    const HostContext empty;
    EXPECT_TRUE(collect_light_sources(empty.world, empty.frame).empty());
}

}  // namespace
}  // namespace kr::engine
