/*
 * Checks how a list of mission objects becomes a playable world, and what missing, malformed or
 * repeated values turn into on the way. Tests on the MissionLoad fixture work over a small asset
 * set written to a temporary directory; a load takes field records or parsed mission text plus a
 * store of definitions. The resulting Game is then inspected: world state, map objects, registry
 * ids and the kept placement texts. Some tests load an empty mission first and add objects one at
 * a time with spawn_mission_object. The last test covers only the helper that numbers and flattens
 * mission text.
 */
#include "engine/world/game.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/mission.h"
#include "assets/layout.h"
#include "assets/terrain.h"
#include "game/params.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "support/field_stores.h"
#include "support/fixture_assets.h"
#include "support/loaded_mission.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

using assets::FieldRecord;

FieldRecord object(std::string class_name, std::string name, assets::FieldList fields = {}) {
    FieldRecord r;
    r.class_name = std::move(class_name);
    r.name = std::move(name);
    r.fields = std::move(fields);
    return r;
}

// Passing std::nullopt leaves the square_size field out altogether, which is a different case from
// a field holding unusable text.
FieldRecord terrain_object(std::string file, std::optional<std::string> square_size = "8") {
    assets::FieldList fields = {{"terrain_file", std::move(file)}};
    if (square_size) {
        fields.emplace_back("square_size", *square_size);
    }
    return object("Terrain", "Terrain", std::move(fields));
}

// A box of no size: an object known only by its position is stored with both corners on that
// point, so point(1, 2, 3) is {{1, 2, 3}, {1, 2, 3}}.
game::Bounds point(float x, float y, float z) {
    return {{x, y, z}, {x, y, z}};
}

class MissionLoad : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        assets_ = test::write_fixture_assets(dir_);
    }

    // The 7 is the generation handed to the mission, and it comes back as game.generation. Errors
    // are returned to the caller, so tests of failing loads use this and not load_ok.
    Result<Game> load(std::vector<FieldRecord> members, std::uint32_t first_id = 1) {
        return load_mission_into_world(root(), mission_dir(), test::loaded_mission_of(members, 7),
                                       test::fixture_fields_store(), first_id);
    }
    // GoogleTest's ASSERT macros need a function returning void, so a failed load is recorded with
    // ADD_FAILURE and an empty Game is returned. The calling test runs on and may report further
    // failures that only follow from the first.
    Game load_ok(std::vector<FieldRecord> members) {
        Result<Game> game = load(std::move(members));
        if (!game.ok()) {
            ADD_FAILURE() << game.error();
            return Game{};
        }
        return std::move(game).value();
    }
    std::string root() const { return assets::path_to_text(dir_); }
    std::string mission_dir() const { return assets::path_to_text(assets_.mission_dir); }

    test::FixtureAssets assets_;
};

// ---- The fixture asset set

TEST_F(MissionLoad, FixtureShapesReadBackWithTheFactsTheWorldUses) {
    const auto shape = [&](std::string_view path) {
        auto s = game::load_shape(dir_, assets_.mission_dir, path);
        EXPECT_TRUE(s.has_value()) << path;
        return s.value_or(assets::Shape{});
    };
    game::TankParams tank;
    game::find_death_sequences(tank, shape(test::kFixtureTankShape));
    EXPECT_TRUE(tank.layout.turret_node && tank.layout.weapon_node && tank.layout.muzzle_node &&
                tank.layout.seat_node && tank.layout.scrum_node);
    EXPECT_EQ(tank.death_times, (std::vector<float>{2.0f, 1.25f}));
    EXPECT_EQ(tank.layout.inner_nodes[0], (assets::Point3{0.7f, 0.9f, 0.3f}));
    EXPECT_EQ(tank.layout.outer_nodes[3], (assets::Point3{-0.8f, 1.4f, 0.7f}));

    EXPECT_EQ(game::build_static_collision_mesh(shape(test::kFixtureCrateShape)).triangles.size(),
              12u);
    const auto pad = game::find_direction_nodes(shape(test::kFixturePadShape));
    ASSERT_TRUE(pad.direction.has_value());
    // 0.7071 is the sine of 45 degrees cut to four places, hence the tolerance.
    EXPECT_NEAR((*pad.direction)[2][1], 0.7071f, 1e-3f);  // the z axis tilted toward +y
    const auto volcano = game::find_direction_nodes(shape(test::kFixtureVolcanoShape));
    EXPECT_TRUE(volcano.has_muzzle_node);
    EXPECT_EQ(volcano.muzzle_node_position, (assets::Point3{0.0f, 0.0f, 8.0f}));
    EXPECT_EQ(shape(test::kFixtureRockShape).bounds.max.z, test::kFixtureRockHeight);

    // The span below points into this string, so the bytes need a name and must stay alive until
    // the reader has returned.
    const std::string bytes = read(dir_ / test::kFixtureTerrainPath);
    const auto file = assets::read_terrain_file(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(*file, test::fixture_terrain());
}

TEST_F(MissionLoad, FixtureDefinitionsBuildEveryTypedRecord) {
    const game::FieldsStore store = test::fixture_fields_store();
    const auto tank = game::tank_params(store, test::kFixtureTank);
    ASSERT_TRUE(tank.has_value());
    ASSERT_TRUE(tank->default_projectile);
    EXPECT_EQ(tank->default_projectile->name, test::kFixtureShell);
    ASSERT_TRUE(tank->fx.brain_projectile);
    EXPECT_EQ(tank->boost_ticks, 5);
    EXPECT_TRUE(game::bot_params(store, test::kFixtureBot).has_value());
    EXPECT_TRUE(game::boost_params(store, test::kFixtureBoost).has_value());
    EXPECT_TRUE(game::flag_params(store, test::kFixtureBall).has_value());
    const auto volcano = game::volcano_params(store, test::kFixtureVolcano);
    ASSERT_TRUE(volcano.has_value());
    ASSERT_TRUE(volcano->projectile);
    EXPECT_EQ(volcano->projectile->name, test::kFixtureRock);
    EXPECT_EQ(volcano->zones[0].name, "target1");
    EXPECT_TRUE(game::projectile_params(store, test::kFixtureLobber).has_value());
}

TEST_F(MissionLoad, FixtureMissionBuildsTheWholeWorld) {
    const std::optional<LoadedMission> mission =
        test::loaded_mission_from_text(read(assets_.mission_file), 3);
    ASSERT_TRUE(mission.has_value());
    EXPECT_EQ(mission->group_number, 1u);
    EXPECT_EQ(mission->objects.front().second.name, "MissionGroup");

    // Ids start at 100, so the five map objects take 100 to 104. That gives volcano1, the last of
    // them, 104 and leaves 105 as the next free id.
    Result<Game> loaded =
        load_mission_into_world(root(), mission_dir(), *mission, test::fixture_fields_store(), 100);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Game& game = *loaded;
    const game::World& world = game.world;

    ASSERT_TRUE(world.terrain.has_value());
    EXPECT_EQ(world.terrain->side, 64);
    EXPECT_EQ(world.terrain->square_size, 8.0f);
    // The terrain is centred on the world origin: 64 squares of 8 units are 512 wide, so its
    // corner lies at -256.
    EXPECT_EQ(world.terrain->origin_x, -256.0f);
    EXPECT_EQ(world.terrain->heights[17 + 17 * 64], test::fixture_terrain_height(17, 17));
    EXPECT_EQ(world.mission_area, (game::AreaRect{-200.0f, -200.0f, 400.0f, 400.0f}));
    EXPECT_EQ(world.floor_z, 10.0f);
    EXPECT_EQ(world.gravity, 1.0f);
    EXPECT_TRUE(world.brain_eject);
    EXPECT_TRUE(world.flags.empty());
    EXPECT_TRUE(world.tanks.empty());

    EXPECT_EQ(world.spawn_points.size(), 8u);
    EXPECT_EQ(world.spawn_points.front(), (assets::Point3{-120.0f, -120.0f, 58.0f}));
    // Three crates, and the volcano's own collider.
    EXPECT_EQ(world.statics.size(), 4u);
    ASSERT_EQ(world.map_objects.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<game::Boost>(world.map_objects[0].kind));
    EXPECT_TRUE(std::holds_alternative<game::Volcano>(world.map_objects[4].kind));
    EXPECT_TRUE(world.map_objects[0].shape.direction.has_value());

    EXPECT_EQ(game.generation, 3u);
    EXPECT_EQ(game.aim_camera.active, 0u);
    EXPECT_EQ(game.aim_camera.yaw, 0.0f);
    EXPECT_EQ(game.aim_camera.pitch, 0.0f);
    EXPECT_EQ(game.aim_camera.half_vertical_fov, 0.513f);
    EXPECT_EQ(game.asset_root, root());
    EXPECT_EQ(game.mission_dir, mission_dir());
    EXPECT_EQ(game.registry.entries.size(), 5u);
    EXPECT_EQ(gameplay::object_id_by_name(game.registry, "volcano1"), 104u);
    EXPECT_EQ(gameplay::next_object_id(game.registry), 105u);
    // The placement texts are keyed by object id, not by name. The count is asserted first because
    // at() throws on an absent key.
    ASSERT_EQ(game.object_texts.count(100), 1u);
    EXPECT_EQ(game.object_texts.at(100).position, "-30 30 54");
    EXPECT_EQ(game.object_texts.at(100).rotation, "0 0 1 0");
    // Keys are in lower case, so a name has to be folded before it is looked up.
    EXPECT_EQ(world.named_boxes.count("target1"), 1u);
    EXPECT_EQ(world.named_boxes.count("crate3"), 1u);
    EXPECT_EQ(world.named_boxes.count("red4"), 1u);
    EXPECT_EQ(world.named_boxes.count("ball"), 1u);
    EXPECT_EQ(world.named_boxes.count("missiongroup"), 0u);
    EXPECT_EQ(world.named_boxes.count("pad1"), 0u);
    EXPECT_TRUE(game.transform_texts.empty());
    EXPECT_TRUE(game.projectile_params_cache.empty());
}

// ---- Terrain

TEST_F(MissionLoad, SquareSizeFallsBackToEightUnlessPositive) {
    struct Case {
        std::optional<std::string> text;
        float square;
    };
    // Zero, negative numbers, text without a leading number and a value too large for a float all
    // end at 8. A number followed by other characters is still read, so "2.5m" gives 2.5 and an
    // origin of -32 * 2.5 = -80.
    const Case kCases[] = {{"0", 8.0f},     {"-4", 8.0f}, {"big", 8.0f}, {std::nullopt, 8.0f},
                           {"1e999", 8.0f}, {"4", 4.0f},  {"2.5m", 2.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        const Game game = load_ok({terrain_object("missions/fixture.ter", c.text)});
        ASSERT_TRUE(game.world.terrain.has_value());
        EXPECT_EQ(game.world.terrain->square_size, c.square);
        EXPECT_EQ(game.world.terrain->origin_x, -32.0f * c.square);
    }
}

TEST_F(MissionLoad, TerrainIsFoundCaseInsensitivelyAndRelativeToTheMission) {
    // The fixture file is reached from the asset root in another case, from the mission's own
    // directory, and with backslashes and a leading separator.
    const char* const kNames[] = {"MISSIONS/Fixture.TER", "./fixture.ter",
                                  "\\missions\\fixture.ter"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load_ok({terrain_object(name)}).world.terrain.has_value());
    }
}

TEST_F(MissionLoad, MissingTerrainFailsQuotingTheNameAsWritten) {
    struct Case {
        const char* file;
        const char* error;
    };
    const Case kCases[] = {
        {"Missions/Nowhere.ter", "terrain Missions/Nowhere.ter not found"},
        {"../outside.ter", "terrain ../outside.ter not found"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        // Only the first terrain object is looked at, even when a later one
        // names a file that exists.
        const Result<Game> game =
            load({terrain_object(c.file), terrain_object("missions/fixture.ter")});
        ASSERT_FALSE(game.ok());
        EXPECT_EQ(game.error(), c.error);
    }
}

TEST_F(MissionLoad, UnreadableOrBrokenTerrainFailsWithTheReasonGiven) {
    // A directory with a terrain file's name is found by the lookup but cannot be read, which
    // separates this error from "not found".
    std::filesystem::create_directories(dir_ / "missions" / "folder.ter");
    // The string below is built from an iterator pair, so its length is exactly 2 and no
    // terminating zero is looked for.
    const std::uint8_t kShort[] = {0x04, 0x06};
    write(dir_ / "missions" / "short.ter", std::string(std::begin(kShort), std::end(kShort)));
    // Running the reader directly on the same bytes gives the message to compare with, so the test
    // checks that the loader passes it on unchanged without fixing its wording.
    const auto reader = assets::read_terrain_file(kShort);
    ASSERT_FALSE(reader.ok());

    const Result<Game> folder = load({terrain_object("missions/folder.ter")});
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Is a directory");
    const Result<Game> broken = load({terrain_object("missions/short.ter")});
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), reader.error());
}

TEST_F(MissionLoad, MissionWithoutTerrainAreaOrInfoTakesTheWorldDefaults) {
    const Game game = load_ok({object("Sky", "Sky")});
    EXPECT_FALSE(game.world.terrain.has_value());
    EXPECT_FALSE(game.world.mission_area.has_value());
    EXPECT_EQ(game.world.floor_z, -100.0f);
    EXPECT_EQ(game.world.gravity, 1.0f);
    EXPECT_TRUE(game.world.brain_eject);
}

// ---- Area, floor and gravity

TEST_F(MissionLoad, AreaNeedsExactlyFourNumbers) {
    struct Case {
        const char* area;
        std::optional<game::AreaRect> rect;
    };
    // Three and five numbers are both refused as a whole: no rectangle is filled in part, and no
    // surplus number is dropped.
    const Case kCases[] = {
        {"-128 -128 256 256", game::AreaRect{-128.0f, -128.0f, 256.0f, 256.0f}},
        {"-128 -128 256", std::nullopt},
        {"-128 -128 256 256 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.area);
        const Game game = load_ok({object("MissionArea", "MissionArea", {{"area", c.area}})});
        EXPECT_EQ(game.world.mission_area, c.rect);
    }
}

TEST_F(MissionLoad, FloorComesFromTheFirstAreaWhenItHasTheField) {
    struct Case {
        const char* label;
        std::vector<FieldRecord> members;
        float floor;
    };
    // Presence decides: a floor field that is there but blank reads as 0, and only a missing one
    // gives -100. In the last case the lower-case class name still counts as the first area, so
    // the 95 in B is not used.
    const Case kCases[] = {
        {"95", {object("MissionArea", "A", {{"floor", "95"}})}, 95.0f},
        {"absent", {object("MissionArea", "A", {{"area", "0 0 1 1"}})}, -100.0f},
        {"blank reads 0", {object("MissionArea", "A", {{"FLOOR", ""}})}, 0.0f},
        {"only the first area",
         {object("missionarea", "A"), object("MissionArea", "B", {{"floor", "95"}})},
         -100.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(load_ok(c.members).world.floor_z, c.floor);
    }
}

TEST_F(MissionLoad, OnlyAPositiveGravityOfTheFirstInfoCounts) {
    struct Case {
        const char* label;
        std::vector<FieldRecord> members;
        float gravity;
    };
    // A value must be positive and finite: 0.5 is kept, while 0, -1 and the overflowing 1e999 give
    // 1. The last case shows that an unusable first value leads to the default and not on to the
    // next Info, whose 0.5 would otherwise win.
    const Case kCases[] = {
        {"0", {object("Info", "I", {{"gravity", "0"}})}, 1.0f},
        {"-1", {object("Info", "I", {{"gravity", "-1"}})}, 1.0f},
        {"0.5", {object("Info", "I", {{"gravity", "0.5"}})}, 0.5f},
        {"infinite", {object("Info", "I", {{"gravity", "1e999"}})}, 1.0f},
        {"absent", {object("Info", "I")}, 1.0f},
        {"later info ignored",
         {object("INFO", "I", {{"gravity", "0"}}), object("Info", "J", {{"gravity", "0.5"}})},
         1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(load_ok(c.members).world.gravity, c.gravity);
    }
}

// ---- Props and the shape cache

TEST_F(MissionLoad, PropsOfOneShapeInAnyCaseShareOneMesh) {
    const Game game = load_ok({
        object("Prop", "", {{"position", "0 0 0"}, {"shape", "models/fixture/crate.dts"}}),
        object("Prop", "", {{"position", "10 0 0"}, {"shape", "MODELS/Fixture/Crate.dts"}}),
        object("prop", "", {{"position", "20 0 0"}, {"shape", "Models/FIXTURE/crate.DTS"}}),
        object("PROP", "", {{"position", "30 0 0"}, {"shape", "models/fixture/CRATE.dts"}}),
    });
    ASSERT_EQ(game.world.statics.size(), 4u);
    for (const game::StaticCollider& collider : game.world.statics) {
        EXPECT_EQ(collider.mesh, game.world.statics[0].mesh);
        // A prop is not a map object, so its collider has no owner; a volcano's collider holds the
        // volcano's id there.
        EXPECT_FALSE(collider.owner.has_value());
        EXPECT_EQ(collider.triangles.size(), 12u);
    }
    // The crate reaches from -2 to 2 in x and y and from 0 to 3 in z, so at position 30 0 0 its x
    // range is 28 to 32.
    EXPECT_EQ(game.world.statics[3].box, (game::Bounds{{28.0f, -2.0f, 0.0f}, {32.0f, 2.0f, 3.0f}}));
}

TEST_F(MissionLoad, PropsWithoutALoadableShapeAddNothing) {
    // The last two props name one absent file in different case, so the second asks for a shape
    // that has already failed to load.
    const Game game = load_ok({
        object("Prop", "NoShape", {{"position", "1 2 3"}}),
        object("Prop", "Blank", {{"position", "1 2 3"}, {"shape", ""}}),
        object("Prop", "Missing", {{"position", "1 2 3"}, {"shape", "models/none.dts"}}),
        object("Prop", "Missing2", {{"position", "1 2 3"}, {"shape", "MODELS/NONE.dts"}}),
    });
    EXPECT_TRUE(game.world.statics.empty());
    // A prop is never a named point, with or without a shape.
    EXPECT_TRUE(game.world.named_boxes.empty());
}

TEST_F(MissionLoad, PropBoxReplacesANameWhileOtherObjectsKeepTheFirst) {
    // Both names fold to box1. The prop's box spans 10 plus and minus 2 in x, while the flag would
    // give only the point 5 5 5, so the stored box tells which object holds the name.
    const FieldRecord prop =
        object("Prop", "Box1", {{"position", "10 0 0"}, {"shape", "models/fixture/crate.dts"}});
    const FieldRecord flag = object("Flag", "box1", {{"position", "5 5 5"}});
    const game::Bounds prop_box{{8.0f, -2.0f, 0.0f}, {12.0f, 2.0f, 3.0f}};
    {
        SCOPED_TRACE("prop first");
        const Game game = load_ok({prop, flag});
        EXPECT_EQ(game.world.named_boxes.at("box1"), prop_box);
    }
    {
        SCOPED_TRACE("flag first");
        const Game game = load_ok({flag, prop});
        EXPECT_EQ(game.world.named_boxes.at("box1"), prop_box);
    }
}

// ---- Spawn points and named positions

TEST_F(MissionLoad, SpawnPointsAllCountAndTheFirstOfANameKeepsIt) {
    // Each spawn point goes into the list in mission order, even the unnamed one without a
    // position, which lands on the origin. The name table is stricter: Drop and DROP fold to one
    // key, the first keeps it, and the unnamed point gets no entry.
    const Game game = load_ok({
        object("SpawnPoint", "Drop", {{"position", "1 2 3"}}),
        object("spawnpoint", "DROP", {{"position", "4 5 6"}}),
        object("SpawnPoint", "", {}),
    });
    EXPECT_EQ(
        game.world.spawn_points,
        (std::vector<game::Vec3>{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {0.0f, 0.0f, 0.0f}}));
    ASSERT_EQ(game.world.named_boxes.size(), 1u);
    EXPECT_EQ(game.world.named_boxes.at("drop"), point(1.0f, 2.0f, 3.0f));
}

TEST_F(MissionLoad, OtherObjectsAreNamedPointsOnlyWithANameAndAPosition) {
    // Of these six objects only two get an entry. NoPos and BlankPos have no position text, one
    // Marker has no name, and the Sky comes too late because withpos is already taken.
    const Game game = load_ok({
        object("Group", "WithPos", {{"position", "7 8 9"}}),
        object("Group", "NoPos", {}),
        object("Sun", "BlankPos", {{"position", ""}}),
        object("Marker", "", {{"position", "1 1 1"}}),
        // Fewer than three numbers place it at the origin.
        object("Marker", "Gizmo", {{"position", "1 1"}}),
        object("Sky", "withpos", {{"position", "0 0 0"}}),
    });
    EXPECT_EQ(game.world.named_boxes,
              (std::map<std::string, game::Bounds>{{"withpos", point(7.0f, 8.0f, 9.0f)},
                                                   {"gizmo", point(0.0f, 0.0f, 0.0f)}}));
}

// ---- Map objects

TEST_F(MissionLoad, MapObjectsWithoutUsableDefinitionsCreateNothing) {
    const Game game = load_ok({
        object("PowerUp", "P", {{"def", "NoSuchDef"}, {"position", "1 2 3"}}),
        object("PowerUp", "Q", {}),
        // The definition exists but is no BoostDef or VolcanoDef.
        object("Boost", "B", {{"def", std::string(test::kFixtureHealth)}}),
        object("Volcano", "V", {{"def", std::string(test::kFixtureBoost)}}),
    });
    EXPECT_TRUE(game.world.map_objects.empty());
    EXPECT_TRUE(game.registry.entries.empty());
    EXPECT_TRUE(game.object_texts.empty());
    EXPECT_TRUE(game.world.named_boxes.empty());
    // A refused object uses up no id, so numbering still starts at 1.
    EXPECT_EQ(gameplay::next_object_id(game.registry), 1u);
}

TEST_F(MissionLoad, PowerUpClassAndAnyOtherClassBothMakePowerUps) {
    Game game = load_ok({});
    // Gizmo and Flag are not power-up classes, but with a power-up definition both yield a
    // PowerUp. Boost and Volcano differ: for them the definition must be of their own kind.
    const char* const kClasses[] = {"PowerUp", "Gizmo", "Flag"};
    for (const char* class_name : kClasses) {
        SCOPED_TRACE(class_name);
        EXPECT_TRUE(spawn_mission_object(
            game, object(class_name, "X", {{"def", std::string(test::kFixtureHealth)}})));
        ASSERT_FALSE(game.world.map_objects.empty());
        // The pointer leads into the last element of the vector, so it is good only until the next
        // turn of the loop spawns another object.
        const auto* power_up = std::get_if<game::PowerUp>(&game.world.map_objects.back().kind);
        ASSERT_NE(power_up, nullptr);
        EXPECT_EQ(power_up->params->kind, "health");
    }
}

TEST_F(MissionLoad, SpawnedObjectRegistersWithTheStoredDefinitionName) {
    Game game = load_ok({});
    ASSERT_TRUE(spawn_mission_object(game, object("Boost", "Jumper",
                                                  {{"def", "fixtureboost"},
                                                   {"position", "1 2 3"},
                                                   {"rotation", "0 0 1 90"},
                                                   {"scale", "2 2 2"}})));
    ASSERT_EQ(game.world.map_objects.size(), 1u);
    const game::MapObject& pad = game.world.map_objects[0];
    EXPECT_EQ(pad.name, "Jumper");
    // Element 3 of the transform is the position and element 0 the first axis. A turn of 90
    // degrees keeps an axis's length, so the 2 comes from the scale alone.
    EXPECT_EQ(pad.transform[3], (assets::Point3{1.0f, 2.0f, 3.0f}));
    EXPECT_NEAR(game::length(pad.transform[0]), 2.0f, 1e-6f);
    const gameplay::ObjectEntry* entry = gameplay::object_by_handle_kind2(game.registry, pad.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Jumper");
    // The mission wrote fixtureboost in lower case; the entry takes the spelling of the stored
    // definition instead.
    EXPECT_EQ(entry->def_name, test::kFixtureBoost);
    EXPECT_EQ(game.object_texts.at(entry->id).position, "1 2 3");
    EXPECT_EQ(game.object_texts.at(entry->id).rotation, "0 0 1 90");
    // A pad has no collision level: nothing solid is added.
    EXPECT_TRUE(game.world.statics.empty());
}

TEST_F(MissionLoad, ShapeFactsComeFromTheDefinitionsShapeOrTheDefaults) {
    // One definition is added whose shape file does not exist. That needs a store of its own, and
    // so a direct call to the loader instead of load().
    std::vector<assets::FieldRecord> records = test::fixture_definition_records();
    records.push_back(
        test::record("PowerUpDef", "Shapeless", {{"kind", "ammo"}, {"shape", "models/none.dts"}}));
    Result<Game> loaded = load_mission_into_world(
        root(), mission_dir(), test::loaded_mission_of({}), test::store_of(records), 1);
    ASSERT_TRUE(loaded.ok());
    Game& game = *loaded;

    ASSERT_TRUE(spawn_mission_object(game, object("PowerUp", "A", {{"def", "Shapeless"}})));
    // This reference is read to the end before the next spawn, as appending to map_objects may
    // move its elements.
    const game::MapObjectShapeInfo& none = game.world.map_objects.back().shape;
    // Without a shape the object gets a box 2 units long on each side, standing on its position,
    // and the half bounds equal the full ones.
    EXPECT_EQ(none.bounds_min, (assets::Point3{-1.0f, -1.0f, 0.0f}));
    EXPECT_EQ(none.bounds_max, (assets::Point3{1.0f, 1.0f, 2.0f}));
    EXPECT_EQ(none.half_bounds_min, none.bounds_min);
    EXPECT_EQ(none.half_bounds_max, none.bounds_max);
    EXPECT_FALSE(none.has_muzzle_node);
    EXPECT_FALSE(none.direction.has_value());
    EXPECT_FALSE(none.collision_mesh);

    ASSERT_TRUE(spawn_mission_object(
        game, object("Volcano", "V", {{"def", std::string(test::kFixtureVolcano)}})));
    const game::MapObject& volcano = game.world.map_objects.back();
    EXPECT_TRUE(volcano.shape.has_muzzle_node);
    EXPECT_EQ(volcano.shape.half_bounds_max, (assets::Point3{3.0f, 3.0f, 8.0f}));
    ASSERT_TRUE(volcano.shape.collision_mesh);
    ASSERT_EQ(game.world.statics.size(), 1u);
    EXPECT_EQ(game.world.statics[0].owner, volcano.id);
}

TEST_F(MissionLoad, VolcanoRockRadiusIsHalfTheRockShapesHeightForThatVolcanoOnly) {
    Game game = load_ok({});
    ASSERT_TRUE(spawn_mission_object(
        game, object("Volcano", "V", {{"def", std::string(test::kFixtureVolcano)}})));
    const auto& volcano = std::get<game::Volcano>(game.world.map_objects.back().kind);
    ASSERT_TRUE(volcano.params->projectile);
    // Half of a shape 3 units high is 1.5. The change is made to this volcano's own params, which
    // is why the two lookups in game.fields below still give 0.5.
    EXPECT_EQ(volcano.params->projectile->half_size, 1.5f);
    EXPECT_EQ(volcano.params->projectile->name, test::kFixtureRock);
    // Everyone else's rock keeps half its sprite scale.
    EXPECT_EQ(game::projectile_params(game.fields, test::kFixtureRock)->half_size, 0.5f);
    EXPECT_EQ(game::volcano_params(game.fields, test::kFixtureVolcano)->projectile->half_size,
              0.5f);

    // Without the rock's shape the volcano keeps the shared values.
    std::filesystem::remove(dir_ / test::kFixtureRockShape);
    // The first spawn did read the rock's shape, so getting 0.5 here also shows that a later spawn
    // looks for the file afresh and does not use a shape remembered from before.
    ASSERT_TRUE(spawn_mission_object(
        game, object("Volcano", "W", {{"def", std::string(test::kFixtureVolcano)}})));
    EXPECT_EQ(
        std::get<game::Volcano>(game.world.map_objects.back().kind).params->projectile->half_size,
        0.5f);
}

TEST_F(MissionLoad, RegistryStartsAtTheCallersFirstId) {
    // The first id passed is 0, yet A gets 1 and B gets 2. Both are looked up in lower case
    // although the mission wrote them in capitals.
    Result<Game> game = load({object("PowerUp", "A", {{"def", std::string(test::kFixtureHealth)}}),
                              object("PowerUp", "B", {{"def", std::string(test::kFixtureHealth)}})},
                             0);
    ASSERT_TRUE(game.ok());
    EXPECT_EQ(gameplay::object_id_by_name(game->registry, "a"), 1u);
    EXPECT_EQ(gameplay::object_id_by_name(game->registry, "b"), 2u);
    EXPECT_EQ(game->generation, 7u);
}

// ---- The loaded-mission helper of the tests

TEST(LoadedMissionFixture, NumbersTopLevelObjectsInPreOrderAndTakesTheLastGroup) {
    // Numbers run through the whole text, parents before children: Outside 1, MissionGroup 2, Old
    // 3, missiongroup 4, A 5, C 6, B 7. The group's name is matched in any case and the later
    // match wins, so the list begins at 4.
    const std::optional<LoadedMission> mission = test::loaded_mission_from_text(R"((objects: [
        Info(name: "Outside"),
        Group(name: "MissionGroup", children: [Info(name: "Old")]),
        Group(name: "missiongroup", children: [
            Group(name: "A", children: [SpawnPoint(name: "C")]),
            Prop(name: "B"),
        ]),
    ]))");
    ASSERT_TRUE(mission.has_value());
    EXPECT_EQ(mission->group_number, 4u);
    std::vector<std::pair<std::uint32_t, std::string>> listed;
    // The list is flat, so its records come without children; otherwise C would be there twice, in
    // its own right and under A.
    for (const auto& [number, record] : mission->objects) {
        listed.emplace_back(number, record.name);
        EXPECT_TRUE(record.children.empty());
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::uint32_t, std::string>>{
                          {4, "missiongroup"}, {5, "A"}, {6, "C"}, {7, "B"}}));
    // The nesting is kept in group, whose two direct children are A and B.
    EXPECT_EQ(mission->group.children.size(), 2u);
    // With no mission group in it, the text yields no mission.
    EXPECT_FALSE(test::loaded_mission_from_text("(objects: [Info()])").has_value());
}

}  // namespace
}  // namespace kr::engine
