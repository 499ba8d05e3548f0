/*
 * Checks which shape and picture files a scene needs, and which emitters its tanks and projectiles
 * feed in a frame. The file lists come from the fields of the definitions, resolved against an
 * asset folder and a mission folder inside a temporary directory. The emitter tests build on the
 * same fixture and add a game whose world, registry and field store have to agree on the tank's
 * name. Sources are worked out from that state by update_damage_emitters, and their transforms are
 * checked column by column.
 */
#include "engine/scene/scene_resources.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/registry.h"
#include "game/vec.h"
#include "game/world.h"
#include "render/mat4.h"
#include "render/scene/render_scene.h"
#include "support/dts_writer.h"
#include "support/expect_near.h"
#include "support/field_stores.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using game::Vec3;
using test::expect_near;

// The matrix accessor takes the column first, then the row. Columns 0 to 2 are the axes and column
// 3 is the position, so column(m, 3) reads where something is placed.
Vec3 column(const render::Mat4& m, int c) {
    return {render::at(m, c, 0), render::at(m, c, 1), render::at(m, c, 2)};
}

// A cube whose node "smoke1" sits at (0.5, -1, 2) under the root.
assets::Shape smoking_shape() {
    assets::Shape s = test::red_cube_shape();
    s.names.push_back("smoke1");
    // The quaternion has just its last part set, at the 16-bit maximum, which means no rotation:
    // the node is moved but not turned.
    s.nodes.push_back({"smoke1", 0u, test::quat16(0, 0, 0, 32767), {0.5f, -1.0f, 2.0f}});
    // The sub-shape's node range has to grow with the node list, to cover the root and "smoke1".
    s.sub_shapes[0].node_count = 2;
    return s;
}

class SceneResources : public test::TempDirTest {
protected:
    void SetUp() override {
        // Comes first because dir_ is used right below.
        TempDirTest::SetUp();
        host.data.asset_dir = dir_;
        // The mission's folder, here "missions", is where resources starting with "./" are looked
        // up.
        host.loading.mission_path = "missions/m1.ron";
        fs::create_directories(dir_ / "models");
    }

    void add_def(const std::string& class_name, const std::string& name, assets::FieldList fields) {
        host.data.defs.entries.push_back({test::record(class_name, name, std::move(fields)), true});
    }

    void write_shape(const std::string& relative, const assets::Shape& shape) {
        write(dir_ / relative, test::write_dts(shape).bytes);
    }

    HostContext host;
};

TEST_F(SceneResources, ListsTheShapesAndPicturesTheDefinitionsName) {
    write_shape("models/prop.dts", test::red_cube_shape());
    // The overlay is not named by a definition; it is found through the file next to prop.dts.
    // Tank.DTS and brain.dts are listed although they are not on disk, so a missing file does not
    // drop a named shape.
    write_shape("models/prop.overlay.dts", test::red_cube_shape());
    add_def("TankDef", "Tank1",
            {{"shape", "models/Tank.DTS"}, {"brain_shape", "models/brain.dts"}});
    // The same shape named twice gives one entry.
    add_def("TankDef", "Tank2", {{"SHAPE", "models/Tank.DTS"}});
    add_def("PowerupDef", "Prop", {{"shape", "models/prop.dts"}});
    // Of the picture resources here, .png and .JPG are listed while .jpeg and .bmp are not, so the
    // ending is compared without regard to case but has to be one of those accepted.
    add_def("ProjectileDef", "Spark", {{"resource", "fx/spark.png"}});
    add_def("ProjectileDef", "Photo", {{"resource", "fx/photo.jpeg"}});
    add_def("ProjectileDef", "Bitmap", {{"resource", "fx/pic.bmp"}});
    add_def("ProjectileDef", "Capital", {{"resource", "fx/Flash.JPG"}});
    add_def("ProjectileDef", "Local", {{"resource", "./local.png"}});
    // Both paths lead out of the asset folder, one through ".." and one through a drive, and
    // neither may reach the lists.
    add_def("ProjectileDef", "Escape", {{"resource", "../escape.png"}, {"shape", "C:/x.dts"}});
    // "dts" equals the ending without its dot and is shorter than ".dts", so a check of the last
    // characters has to cope with names shorter than the ending. The empty shape must not resolve
    // to the asset folder itself.
    add_def("ProjectileDef", "Short", {{"resource", "dts"}, {"shape", ""}});
    add_def("ProjectileDef", "OtherKey", {{"sprite", "fx/unlisted.png"}});

    // A plain path sort would put prop.dts before prop.overlay.dts, since "d" comes before "o";
    // the overlay's place ahead of its shape is therefore a rule of its own.
    const engine::SceneResources got = collect_scene_resources(host.data, host.loading, host.rules);
    // Sorted by path, the overlay just before its shape.
    EXPECT_EQ(got.shapes,
              (std::vector<fs::path>{dir_ / "models/Tank.DTS", dir_ / "models/brain.dts",
                                     dir_ / "models/prop.overlay.dts", dir_ / "models/prop.dts"}));
    EXPECT_EQ(got.textures, (std::vector<fs::path>{dir_ / "fx/Flash.JPG", dir_ / "fx/spark.png",
                                                   dir_ / "missions/local.png"}));
}

// The sprites of the first game frame come ready with the shapes: a reticle's
// pictures and the flame of a scene with fire.
TEST_F(SceneResources, PreloadAddsTheReticlesPicturesAndTheFlameOfAFireScene) {
    add_def("ProjectileDef", "Spark", {{"resource", "fx/spark.png"}});
    // Image, spot and ring pictures are collected from a reticle; anim_image is not, so unused.png
    // must be missing from the expected list.
    add_def("ReticleDef", "Aim",
            {{"image", "models/aim.png"},
             {"spot_image", "models/spot.png"},
             {"anim_image", "models/unused.png"}});
    // Inherited pictures are listed once; one out of the folders is left out.
    add_def("ReticleDef", "Light",
            {{"image", "models/aim.png"},
             {"ring_image", "models/ring.png"},
             {"spot_image", "../out.png"}});
    // This overload takes the mission's folder directly instead of deriving it from the mission
    // path.
    const fs::path base = dir_ / "missions";
    render::scene::RenderScene scene;

    const engine::SceneResources plain =
        collect_preload_resources(host.data.defs, dir_, base, scene);
    // Preloading adds pictures and leaves the shape list as the plain collection gives it.
    EXPECT_EQ(plain.shapes, collect_scene_resources(host.data.defs, dir_, base).shapes);
    EXPECT_EQ(plain.textures,
              (std::vector<fs::path>{dir_ / "fx/spark.png", dir_ / "models/aim.png",
                                     dir_ / "models/ring.png", dir_ / "models/spot.png"}));

    // One ember is enough to make it a fire scene. The size check below makes sure that ember.png
    // is the single addition.
    scene.embers.push_back({});
    const engine::SceneResources fire =
        collect_preload_resources(host.data.defs, dir_, base, scene);
    EXPECT_NE(
        std::find(fire.textures.begin(), fire.textures.end(), dir_ / "models/effects/ember.png"),
        fire.textures.end());
    EXPECT_EQ(fire.textures.size(), plain.textures.size() + 1);
}

class DamageEmitters : public SceneResources {
protected:
    void SetUp() override {
        SceneResources::SetUp();
        write_shape("models/smoky.dts", smoking_shape());
        write_shape("models/plain.dts", test::red_cube_shape());
        Game& game = host.world.game.emplace();
        // The registry links an object id to a definition name, the field store holds that
        // definition, and the world holds the tank itself. A tank smokes when the three fit
        // together.
        game.world = game::new_world(std::nullopt);
        game.registry = gameplay::new_object_registry(1);
        game.asset_root = dir_.string();
        game.mission_dir = (dir_ / "missions").string();
    }

    // Replaces the whole store. The chain is tank "Tank1", its "fx" field, then the effect record
    // "Fx1" with the given fields, so these names have to match the ones in add_tank.
    void use_fx(assets::FieldList fx) {
        host.world.game->fields = test::store_of({test::record("TankDef", "Tank1", {{"fx", "Fx1"}}),
                                                  test::record("TankFxDef", "Fx1", std::move(fx))});
    }

    // With damage_amount at 10, the damage argument divided by 10 is the fraction compared with
    // damage_emitter_start. An unregistered tank is in the world but has no link to its
    // definition.
    game::Tank& add_tank(const Vec3& at, float damage, bool registered = true) {
        Game& game = *host.world.game;
        auto params = test::tank_params_named("Tank1");
        params->shape = "models/smoky.dts";
        params->damage_amount = 10.0f;
        const game::EntityId id = game::add_tank(game.world, params, at, test::yaw_rotation(90.0f));
        if (registered) {
            gameplay::register_object(game.registry, gameplay::kTankLink, id, "T", "Tank1");
        }
        game::Tank& tank = *game::find_tank(game.world, id);
        tank.damage = damage;
        tank.velocity = {1.0f, 2.0f, 3.0f};
        return tank;
    }
};

TEST_F(DamageEmitters, NoGameNoEmitters) {
    // SetUp has already created a game, so it has to be removed to reach the state without one.
    host.world.game.reset();
    EXPECT_TRUE(update_damage_emitters(host.world, host.frame).empty());
}

TEST_F(DamageEmitters, DamagedTanksSmokeFromTheirNode) {
    struct Case {
        const char* name;
        assets::FieldList fx;
        const char* shape;
        float damage;
        bool smokes;
        Vec3 at;  // where, for a tank at (10, 20, 3) turned 90 degrees
    };
    // "smoke1" (0.5, -1, 2) lies at (1, 0.5, 2) from the turned tank.
    const Vec3 node{11.0f, 20.5f, 5.0f};
    const Vec3 origin{10.0f, 20.0f, 3.0f};
    // The start is a fraction of damage_amount and counts from the exact value: 4.9 / 10 = 0.49
    // stays below 0.5, while 5.0 / 10 = 0.5 smokes. Without a start, even an undamaged tank
    // smokes. The node defaults to "smoke1", and a node or shape that cannot be found falls back
    // to the tank's origin rather than dropping the emitter. An empty shape keeps the smoking one
    // from add_tank.
    const Case cases[] = {
        {"no start: smokes from the start", {{"damage_emitter", "Smoke"}}, "", 0.0f, true, node},
        {"start 0.5, below half",
         {{"damage_emitter", "Smoke"}, {"damage_emitter_start", "0.5"}},
         "",
         4.9f,
         false,
         {}},
        {"start 0.5, at half",
         {{"damage_emitter", "Smoke"}, {"damage_emitter_start", "0.5"}},
         "",
         5.0f,
         true,
         node},
        {"no emitter", {{"damage_emitter_start", "0"}}, "", 9.0f, false, {}},
        {"a node the shape lacks: the origin",
         {{"damage_emitter", "Smoke"}, {"damage_emitter_node", "exhaust"}},
         "",
         1.0f,
         true,
         origin},
        {"a shape without smoke1: the origin",
         {{"damage_emitter", "Smoke"}},
         "models/plain.dts",
         1.0f,
         true,
         origin},
        {"a shape that is not there: the origin",
         {{"damage_emitter", "Smoke"}},
         "models/none.dts",
         1.0f,
         true,
         origin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_fx(c.fx);
        // Empties the world's tanks but not the registry, which still holds the links registered
        // for earlier cases; the count of one below has to hold with them there.
        host.world.game->world.tanks.clear();
        game::Tank& tank = add_tank(origin, c.damage);
        if (*c.shape != '\0') {
            auto params = std::make_shared<game::TankParams>(*tank.params);
            params->shape = c.shape;
            tank.params = params;
        }
        const std::vector<EmitterSource> sources = update_damage_emitters(host.world, host.frame);
        ASSERT_EQ(sources.size(), c.smokes ? 1u : 0u);
        if (!c.smokes) {
            continue;
        }
        const EmitterSource& s = sources[0];
        EXPECT_EQ(s.emitter, "Smoke");
        EXPECT_EQ(s.source_id, tank.id);
        expect_near(s.velocity, Vec3{1.0f, 2.0f, 3.0f}, 0.0f);
        expect_near(column(s.transform, 3), c.at, 1e-5f);
        // The tank's own axes: right is +y once turned.
        expect_near(column(s.transform, 0), Vec3{0.0f, 1.0f, 0.0f}, 1e-6f);
    }
}

TEST_F(DamageEmitters, OnlyListedLiveTanksSmoke) {
    use_fx({{"damage_emitter", "Smoke"}});
    // Three tanks with the same damage: one without a registry link, one linked but removed, and
    // one with both conditions met. Comparing the id shows that the right one is left.
    add_tank({}, 5.0f, false);
    add_tank({}, 5.0f).removed = true;
    const game::Tank& shown = add_tank({}, 5.0f);
    const std::vector<EmitterSource> sources = update_damage_emitters(host.world, host.frame);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].source_id, shown.id);
}

TEST_F(DamageEmitters, ProjectileExhaustPointsBackAlongTheFlight) {
    Game& game = *host.world.game;
    auto def = test::projectile_named("Rocket");
    def->emitter = "Trail";
    def->exhaust_offset = 0.5f;
    // Names no emitter, so it must add no source although it is spawned in each case next to the
    // rocket.
    auto silent = test::projectile_named("Shell");
    struct Case {
        const char* name;
        Vec3 velocity;
        Vec3 z_axis;
    };
    // The z axis is the velocity reversed and scaled to length 1: (0, -3, 4) has length 5 and
    // gives (0, 0.6, -0.8). A resting projectile has no direction to reverse, so straight down is
    // used.
    const Case cases[] = {
        {"at rest: +z straight down", {}, {0.0f, 0.0f, -1.0f}},
        {"flying along +x", {4.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
        {"falling: +z up", {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 1.0f}},
        {"climbing: +z down", {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}},
        {"diagonal", {0.0f, -3.0f, 4.0f}, {0.0f, 0.6f, -0.8f}},
    };
    // Between x = 0 and x = 4 this draws the projectile at x = 1, the base of the position checked
    // below.
    host.frame.interpolation = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.world.projectiles.clear();
        game::spawn_projectile(game.world, silent, {}, c.velocity, std::nullopt, 1.0f);
        const game::EntityId id = game::spawn_projectile(game.world, def, {4.0f, 0.0f, 2.0f},
                                                         c.velocity, std::nullopt, 1.0f);
        game::find_projectile(game.world, id)->previous_position = {0.0f, 0.0f, 2.0f};
        const std::vector<EmitterSource> sources = update_damage_emitters(host.world, host.frame);
        ASSERT_EQ(sources.size(), 1u);
        const EmitterSource& s = sources[0];
        EXPECT_EQ(s.emitter, "Trail");
        // The top bit marks a projectile, while a tank's source_id is its plain id. A tank and a
        // projectile with the same number therefore stay separate sources: id 5 becomes
        // 0x80000005.
        EXPECT_EQ(s.source_id, id | 0x80000000u);
        expect_near(s.velocity, c.velocity, 0.0f);
        expect_near(column(s.transform, 2), c.z_axis, 1e-6f);
        // Placed the exhaust offset back along the flight from where the
        // projectile is drawn.
        expect_near(column(s.transform, 3), Vec3{1.0f, 0.0f, 2.0f} + c.z_axis * 0.5f, 1e-6f);
        // A rotation: unit axes, right-handed.
        expect_near(game::cross(column(s.transform, 0), column(s.transform, 1)), c.z_axis, 1e-6f);
        EXPECT_NEAR(game::length(column(s.transform, 0)), 1.0f, 1e-6f);
        EXPECT_EQ(render::at(s.transform, 3, 3), 1.0f);
    }
    {
        SCOPED_TRACE("an exploded projectile has none");
        // The rocket was spawned after the silent shell, so it is the last entry.
        game.world.projectiles.back().state = game::ProjectileExplodedAt{0};
        EXPECT_TRUE(update_damage_emitters(host.world, host.frame).empty());
    }
}

}  // namespace
}  // namespace kr::engine
