/*
 * Checks that the registry, the world and the side tables of a Game agree as objects are added,
 * placed, given new definitions, removed and drawn. A registry id leads to an entry whose handle
 * finds the tank, flag or map object in the world, so the tests often need both numbers. Placement
 * texts are keyed by registry id, while camera states and step-start poses are keyed by the world
 * handle. Definition names go through per-game parameter caches that ignore letter case. Most
 * tests run on assets written to a temporary directory; the two drawing tests fill a bare Game by
 * hand.
 */
#include "engine/world/world_objects.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "engine/host/host_mission.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "game/params.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world.h"
#include "support/expect_near.h"
#include "support/field_stores.h"
#include "support/fixture_assets.h"
#include "support/temp_dir.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using assets::Point3;
using gameplay::ObjectId;

using test::expect_near;

// Gives each test its own Game over a freshly written asset set, with an empty world and empty
// caches. The helpers put an object into the world first and register it second, because the
// registry entry needs the world handle.
class WorldObjects : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since dir_ is used from the next line on.
        TempDirTest::SetUp();
        const test::FixtureAssets assets = test::write_fixture_assets(dir_);
        // The local variable assets does not hide the namespace here: a name before :: is looked
        // up among namespaces and types, not variables. The same holds where the mission directory
        // is read below.
        std::vector<assets::FieldRecord> records = test::fixture_definition_records();
        // Sprite scale 1 would give a half height of 0.5, so a result of 1.5 for this record can
        // come from the shape alone.
        records.push_back(
            test::record("ProjectileDef", "CapitalRock",
                         {{"sprite_scale", "1"}, {"resource", "MODELS/FIXTURE/ROCK.DTS"}}));
        records.push_back(test::record("ProjectileDef", "LostRock",
                                       {{"sprite_scale", "3"}, {"resource", "models/lost.dts"}}));
        // A tank whose shape is not in the asset set.
        records.push_back(test::record("TankDef", "ShapelessTank",
                                       {{"shape", "models/missing.dts"}, {"max_speed", "9"}}));
        // The store is built after the extra records are appended, so that lookups by name can
        // find them.
        game.fields = test::store_of(records);
        game.asset_root = assets::path_to_text(dir_);
        game.mission_dir = assets::path_to_text(assets.mission_dir);
        game.registry = gameplay::new_object_registry(1);
    }

    // A map object placed by `transform` and registered.
    ObjectId add_map_object(const game::Transform& transform = test::translation({0, 0, 0})) {
        auto params = std::make_shared<game::PowerUpParams>();
        params->kind = "health";
        const game::EntityId id = game::add_power_up(game.world, "P", std::move(params), transform,
                                                     game::default_map_object_shape());
        // Returns the registry id, which is what the functions under test take. The world's own id
        // stays behind it as the entry's handle.
        return gameplay::register_object(game.registry, gameplay::kMapObjectLink, id, "P", "Def");
    }
    ObjectId add_flag(const Point3& at) {
        const game::EntityId id =
            game::add_flag(game.world, std::make_shared<game::FlagParams>(), at);
        return gameplay::register_object(game.registry, gameplay::kFlagLink, id, "F", "Ball");
    }
    ObjectId add_tank(const Point3& at) {
        const game::EntityId id =
            game::add_tank(game.world, test::tank_params_named(), at, game::kIdentityRotation);
        return gameplay::register_object(game.registry, gameplay::kTankLink, id, "T", "Tank");
    }
    // Follows an id through its registry handle to the object in the world. Both results are
    // dereferenced without a check, so the id must be registered as a map object and the object
    // must still be in the world.
    game::MapObject& map_object(ObjectId id) {
        return *game::find_map_object(game.world,
                                      *gameplay::object_handle_kind2(game.registry, id));
    }

    Game game;
};

// ---- Projectile parameters by name

TEST_F(WorldObjects, NamesDifferingInCaseShareOneCachedRecord) {
    // The result is a shared pointer, so the comparisons below ask for the very same record and
    // not for an equal copy. The single cache entry is keyed by the lower-case name, whichever
    // spelling came first.
    const game::SharedProjectileParams first = cached_projectile_params(game, "FixtureShell");
    ASSERT_TRUE(first);
    EXPECT_EQ(cached_projectile_params(game, "FIXTURESHELL"), first);
    EXPECT_EQ(cached_projectile_params(game, "fixtureshell"), first);
    ASSERT_EQ(game.projectile_params_cache.size(), 1u);
    EXPECT_EQ(game.projectile_params_cache.begin()->first, "fixtureshell");
    // A sprite keeps half its sprite scale as its half height.
    EXPECT_EQ(first->half_size, 0.2f);
}

TEST_F(WorldObjects, NameThatIsNoProjectileStaysNoneForTheGamesLife) {
    // This name belongs to a definition of another type, the next one to no definition at all.
    // Both misses are cached, which is why the cache holds two entries although neither lookup
    // gave parameters.
    EXPECT_FALSE(cached_projectile_params(game, test::kFixtureHealth));
    EXPECT_FALSE(cached_projectile_params(game, "Nothing"));
    EXPECT_EQ(game.projectile_params_cache.size(), 2u);
    // A definition added while the game lives is not seen under a cached name.
    std::vector<assets::FieldRecord> records = game.fields.records;
    records.push_back(test::record("ProjectileDef", "Nothing", {{"velocity", "5"}}));
    game::rebuild_fields_store(game.fields, records, std::nullopt);
    // Shows that the store itself now finds the definition, so the empty result on the next line
    // comes from the cached miss. The capitals there reach the same entry as the earlier spelling.
    ASSERT_TRUE(game::projectile_params(game.fields, "Nothing").has_value());
    EXPECT_FALSE(cached_projectile_params(game, "NOTHING"));
}

TEST_F(WorldObjects, DtsResourceSetsTheHalfHeightFromItsShape) {
    struct Case {
        const char* name;
        float half_size;
    };
    // All three end at 1.5 by different ways: half of a height of 3 for the two shapes, and 3 ×
    // 0.5 from the sprite scale where no shape can be loaded.
    const Case kCases[] = {
        {"FixtureRock", 1.5f},  // models/fixture/rock.dts, 3 m tall
        {"CapitalRock", 1.5f},  // the extension in capitals still names a shape
        {"LostRock", 1.5f},     // no such shape: half of sprite scale 3
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const game::SharedProjectileParams params = cached_projectile_params(game, c.name);
        ASSERT_TRUE(params);
        EXPECT_EQ(params->half_size, c.half_size);
    }
}

// ---- Removal

TEST_F(WorldObjects, RemovingATankForgetsItsCameraAndTakesItOutOfPlay) {
    const ObjectId id = add_tank({1, 2, 3});
    const game::EntityId handle = *gameplay::object_tank_handle(game.registry, id);
    // Indexing creates the camera entry under the world handle, while the placement text below
    // goes under the registry id. A removal has to clear both tables, each by its own key.
    game.chase_camera_states[handle].chase_valid = true;
    game.transform_texts[id] = {"1 2 3", ""};

    remove_world_object(game, id);
    EXPECT_TRUE(game.chase_camera_states.empty());
    EXPECT_TRUE(game.transform_texts.empty());
    EXPECT_EQ(gameplay::object_entry(game.registry, id), nullptr);
    // The tank keeps its slot in the list and is marked removed, with one event carrying its
    // handle. Flags and map objects, by contrast, leave their lists.
    ASSERT_EQ(game.world.tanks.size(), 1u);
    EXPECT_TRUE(game.world.tanks[0].removed);
    ASSERT_EQ(game.world.events.size(), 1u);
    EXPECT_EQ(game.world.events[0], game::WorldEvent(game::Removed{handle}));

    // The second removal finds no id and changes nothing.
    game.chase_camera_states[handle].chase_valid = true;
    // The camera entry was put back under the old handle so that a second removal that still got
    // as far as the tank would show, either as a lost camera or as another event.
    remove_world_object(game, id);
    EXPECT_EQ(game.world.events.size(), 1u);
    EXPECT_EQ(game.chase_camera_states.size(), 1u);
}

TEST_F(WorldObjects, RemovingAFlagOrMapObjectKeepsTheOthersInOrder) {
    const ObjectId f1 = add_flag({1, 0, 0});
    const ObjectId f2 = add_flag({2, 0, 0});
    const ObjectId f3 = add_flag({3, 0, 0});
    const ObjectId m1 = add_map_object();
    const ObjectId m2 = add_map_object();
    game.transform_texts[m1] = {"1 1 1", ""};

    remove_world_object(game, f2);
    remove_world_object(game, m1);
    ASSERT_EQ(game.world.flags.size(), 2u);
    // Handles are compared by position in the list, so this covers both which flags survive and
    // their order.
    EXPECT_EQ(game.world.flags[0].id, *gameplay::object_handle_kind1(game.registry, f1));
    EXPECT_EQ(game.world.flags[1].id, *gameplay::object_handle_kind1(game.registry, f3));
    ASSERT_EQ(game.world.map_objects.size(), 1u);
    EXPECT_EQ(game.world.map_objects[0].id, *gameplay::object_handle_kind2(game.registry, m2));
    EXPECT_TRUE(game.transform_texts.empty());
    // Five objects were registered and two removed. The unknown id 999 below must leave these
    // three entries alone.
    EXPECT_EQ(game.registry.entries.size(), 3u);

    remove_world_object(game, 999);
    EXPECT_EQ(game.registry.entries.size(), 3u);
}

// ---- Placement of map objects

TEST_F(WorldObjects, WorkedExampleStoresDegreesAndReportsRadians) {
    const ObjectId id = add_map_object();
    // An object without stored texts reads as the origin with axis 1 0 0 and angle 0, which is the
    // form for no turn.
    EXPECT_EQ(object_transform(game, id), "0 0 0 1 0 0 0");

    // The angle comes in as radians, is kept as degrees and goes out as radians again: 1.5707963 ×
    // 180 / π is stored as 90, and 90 × π / 180 is printed with six significant digits as 1.5708.
    set_object_transform(game, id, "10 20 5.5 0 0 1 1.5707963");
    EXPECT_EQ(game.transform_texts.at(id).position, "10 20 5.5");
    EXPECT_EQ(game.transform_texts.at(id).rotation, "0 0 1 90");
    EXPECT_EQ(object_transform(game, id), "10 20 5.5 0 0 1 1.5708");

    const game::Transform& t = map_object(id).transform;
    // The expected turn is read from the same axis and angle with a zero position, so the loop
    // compares the three turn rows alone. Row 3 of the transform is the position and is checked
    // separately.
    const game::TextPose pose = game::rotation_from_text("0 0 0 0 0 1 1.5707963");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_near(t[i], pose.rotation[i]);
    }
    EXPECT_EQ(t[3], (Point3{10.0f, 20.0f, 5.5f}));
}

TEST_F(WorldObjects, TurnIsRebuiltWithTheQuaternionHalvedBeforeTheRootDivides) {
    // Halving each component and then dividing by the root of t differs in
    // the last bit from one multiplication by 0.5 / root; the server and
    // every client must agree on the placement exactly.
    const ObjectId id = add_map_object();
    // At 0.7 radians about z the first row is (cos 0.7, −sin 0.7, 0), about (0.7648, −0.6442, 0).
    // The rows are compared exactly on purpose: a tolerance would accept a different order of the
    // float operations.
    set_object_transform(game, id, "0 0 0 0 0 1 0.7");
    const game::Transform& t = map_object(id).transform;
    EXPECT_EQ(t[0], (Point3{0.764842212f, -0.64421773f, 0.0f}));
    EXPECT_EQ(t[1], (Point3{0.64421773f, 0.764842212f, 0.0f}));
    EXPECT_EQ(t[2], (Point3{0.0f, 0.0f, 1.0f}));
}

TEST_F(WorldObjects, PositionOnlyKeepsTurnScaleAndRotationText) {
    // Scaled 2, 3 and 0.5 on its axes and turned by the mission.
    const game::Transform placed = game::compose_transform({5, 5, 5}, {0, 1, 1, 30}, {2, 3, 0.5f});
    const ObjectId id = add_map_object(placed);
    // The axis 1 1 0 is not of unit length, and the rows must still come out with lengths 2, 3 and
    // 0.5. A new turn therefore replaces the old one but keeps the scale the object was placed
    // with.
    set_object_transform(game, id, "0 0 0 1 1 0 0.5");
    // Taken as a copy, because the next placement writes to this same object and a reference would
    // end up compared with itself. The rotation text below is copied for the same reason.
    const game::Transform turned = map_object(id).transform;
    EXPECT_NEAR(game::length(turned[0]), 2.0f, 1e-5f);
    EXPECT_NEAR(game::length(turned[1]), 3.0f, 1e-5f);
    EXPECT_NEAR(game::length(turned[2]), 0.5f, 1e-5f);
    const std::string rotation_text = game.transform_texts.at(id).rotation;

    set_object_transform(game, id, "1 2 3");
    const game::Transform& moved = map_object(id).transform;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_near(moved[i], turned[i]);
    }
    EXPECT_EQ(moved[3], (Point3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(game.transform_texts.at(id).position, "1 2 3");
    EXPECT_EQ(game.transform_texts.at(id).rotation, rotation_text);
}

TEST_F(WorldObjects, ShortOrOddTextsMoveTheObjectAsFarAsTheyGo) {
    struct Case {
        const char* text;
        Point3 position;
        bool identity;  // the turn the object ends with
        const char* position_text;
        const char* rotation_text;
        const char* reported;
    };
    // The count of words decides what happens: under three, the object moves and no text is
    // stored; from three, the position text is stored; the turn changes with all seven. Six words,
    // as in the last case, still count as position only. In "1 2" the missing third number is 0,
    // and the report stays at the origin although the object has moved.
    const Case kCases[] = {
        // Fewer than three numbers: moved, texts left as they were (here an
        // entry created empty, which reads back as no entry).
        {"1 2", {1, 2, 0}, false, "", "", "0 0 0 1 0 0 0"},
        {"", {0, 0, 0}, false, "", "", "0 0 0 1 0 0 0"},
        // A zero axis turns nothing, yet its text is kept as given.
        {"5 5 5 0 0 0 2", {5, 5, 5}, true, "5 5 5", "0 0 0 114.592", "5 5 5 1 0 0 0"},
        // Words that are no numbers count as 0.
        {"north east up", {0, 0, 0}, false, "0 0 0", "", "0 0 0 1 0 0 0"},
        {"7 8 9 0 1 0", {7, 8, 9}, false, "7 8 9", "", "7 8 9 1 0 0 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starting from a quarter turn makes a kept turn differ from the identity, so the two
        // outcomes of the identity column can be told apart.
        const game::Transform placed = game::compose_transform({0, 0, 0}, {0, 0, 1, 90}, {});
        // A new object for each case, so no texts from an earlier case are left under its id.
        const ObjectId id = add_map_object(placed);
        set_object_transform(game, id, c.text);
        const game::Transform& t = map_object(id).transform;
        EXPECT_EQ(t[3], c.position);
        const game::RotationMatrix want =
            c.identity ? game::kIdentityRotation
                       : game::RotationMatrix{placed[0], placed[1], placed[2]};
        for (std::size_t i = 0; i < 3; ++i) {
            expect_near(t[i], want[i]);
        }
        // Holds for the short texts as well: their entry exists with both strings empty. The check
        // also guards the at() calls below, which throw on a missing key.
        ASSERT_EQ(game.transform_texts.count(id), 1u);
        EXPECT_EQ(game.transform_texts.at(id).position, c.position_text);
        EXPECT_EQ(game.transform_texts.at(id).rotation, c.rotation_text);
        EXPECT_EQ(object_transform(game, id), c.reported);
    }
}

TEST_F(WorldObjects, MapObjectMissingFromTheWorldStillKeepsItsTexts) {
    // Handle 77 is registered as a map object, but nothing in the world has it. Setting and
    // reading must then work through the stored texts alone, and the axis 0 0 1 survives even with
    // angle 0.
    const ObjectId id =
        gameplay::register_object(game.registry, gameplay::kMapObjectLink, 77, "", "");
    set_object_transform(game, id, "1 2 3 0 0 1 0");
    EXPECT_EQ(object_transform(game, id), "1 2 3 0 0 1 0");
}

// ---- Tanks, flags and unknown ids

TEST_F(WorldObjects, TankMovesAndItsCameraForgetsTheJump) {
    const ObjectId id = add_tank({0, 0, 0});
    const game::EntityId handle = *gameplay::object_tank_handle(game.registry, id);
    game.chase_camera_states[handle].chase_valid = true;

    // A tank stores no placement text. Its transform is written into the tank itself and read back
    // from its live position and rotation, as the last comparison before the removal shows.
    set_object_transform(game, id, "10 20 3 0 0 1 1.5707963");
    EXPECT_TRUE(game.chase_camera_states.empty());
    EXPECT_TRUE(game.transform_texts.empty());
    const game::Tank& tank = *game::find_tank(game.world, handle);
    EXPECT_NEAR(tank.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(tank.position.y, 20.0f, 1e-4f);
    // Faced along the rotation's forward column: −90° about z turns y to +x.
    expect_near(tank.rotation[1], {1.0f, 0.0f, 0.0f}, 1e-4f);
    EXPECT_EQ(object_transform(game, id),
              game::object_transform_text(tank.position, tank.rotation));

    // A tank gone from the world reads as nothing, and its camera is still
    // forgotten on a move.
    game::remove_tank(game.world, handle);
    game.chase_camera_states[handle].chase_valid = true;
    EXPECT_EQ(object_transform(game, id), "");
    set_object_transform(game, id, "1 2 3");
    EXPECT_TRUE(game.chase_camera_states.empty());
}

TEST_F(WorldObjects, FlagReportsItsPositionWithoutATurn) {
    const ObjectId id = add_flag({3.0f, 4.0f, 0.25f});
    EXPECT_EQ(object_transform(game, id), "3 4 0.25 1 0 0 0");
    // The turn in the text is dropped: the report still ends in 1 0 0 0, and no text is stored
    // that could bring it back later.
    set_object_transform(game, id, "5 6 7 0 0 1 1");
    EXPECT_EQ(object_transform(game, id), "5 6 7 1 0 0 0");
    EXPECT_TRUE(game.transform_texts.empty());
    game.world.flags.clear();
    EXPECT_EQ(object_transform(game, id), "");
}

TEST_F(WorldObjects, UnknownIdChangesNothingAndReadsEmpty) {
    const ObjectId id = add_map_object();
    // The next id was not handed out to anything, so neither a text entry nor a change to the
    // neighbouring object may result.
    set_object_transform(game, id + 1, "1 2 3");
    EXPECT_TRUE(game.transform_texts.empty());
    EXPECT_EQ(map_object(id).transform[3], (Point3{0, 0, 0}));
    EXPECT_EQ(object_transform(game, id + 1), "");
}

// ---- Tank parameters by name

TEST_F(WorldObjects, TankDefinitionsDifferingInCaseShareOneCachedRecord) {
    // Pointer equality again proves one shared record. Unlike the projectile cache, this one does
    // not keep a failed name, so the final count of 2 covers the fixture tank and the shapeless
    // one.
    const game::SharedTankParams first = cached_tank_params(game, "FixtureTank");
    ASSERT_TRUE(first);
    EXPECT_EQ(cached_tank_params(game, "fixturetank"), first);
    EXPECT_EQ(game.tank_params_cache.size(), 1u);
    // The shape's two death sequences.
    EXPECT_EQ(first->death_times, (std::vector<float>{2.0f, 1.25f}));
    EXPECT_TRUE(tank_shape_loaded(game, "FIXTURETANK"));

    // A definition without its shape still has parameters, without deaths,
    // but makes no tank.
    const game::SharedTankParams shapeless = cached_tank_params(game, "ShapelessTank");
    ASSERT_TRUE(shapeless);
    EXPECT_TRUE(shapeless->death_times.empty());
    EXPECT_FALSE(tank_shape_loaded(game, "ShapelessTank"));

    // An unknown name is not kept.
    EXPECT_FALSE(cached_tank_params(game, "NoSuchTank"));
    EXPECT_FALSE(tank_shape_loaded(game, "NoSuchTank"));
    EXPECT_EQ(game.tank_params_cache.size(), 2u);
}

// ---- Switching definitions

TEST_F(WorldObjects, ATankTakesTheNewDefinitionsSharedParameters) {
    const auto id =
        add_tank_by_def(game, "fixturetank", "T", false, {0, 0, 0}, game::kIdentityRotation, 0);
    ASSERT_TRUE(id);
    const game::EntityId handle = gameplay::object_entry(game.registry, *id)->handle;

    set_object_def(game, *id, "shapelesstank");
    // The entry takes the spelling of the definition that was found, not the one passed in. When
    // nothing is found, as further down, the name is stored as given.
    EXPECT_EQ(gameplay::object_entry(game.registry, *id)->def_name, "ShapelessTank");
    // The tank must hold the cached record itself, so tanks of one definition share their
    // parameters. The speed 9 comes from the record added in the fixture's set-up.
    EXPECT_EQ(game::find_tank(game.world, handle)->params,
              cached_tank_params(game, "ShapelessTank"));
    EXPECT_EQ(game::find_tank(game.world, handle)->params->max_speed, 9.0f);

    // An unknown definition renames the entry but leaves the tank as it was.
    set_object_def(game, *id, "NoSuchTank");
    EXPECT_EQ(gameplay::object_entry(game.registry, *id)->def_name, "NoSuchTank");
    EXPECT_EQ(game::find_tank(game.world, handle)->params,
              cached_tank_params(game, "ShapelessTank"));

    // An unknown id changes nothing.
    set_object_def(game, 999, "FixtureTank");
    EXPECT_EQ(gameplay::object_entry(game.registry, 999), nullptr);
}

TEST_F(WorldObjects, OnlyAPowerUpChangesWithItsDefinitionTheOthersOnlyRename) {
    const auto flag = add_world_object(game, "FixtureBall", "Ball", {1, 2, 3}, false, 0);
    ASSERT_TRUE(flag);
    const game::EntityId flag_handle = gameplay::object_entry(game.registry, *flag)->handle;
    // Held as a shared pointer so that the comparison after the switch can tell whether the flag
    // still has the same parameter record, even though its entry now names a power-up.
    const game::SharedFlagParams flag_params = game::find_flag(game.world, flag_handle)->params;
    set_object_def(game, *flag, "fixturehealth");
    EXPECT_EQ(gameplay::object_entry(game.registry, *flag)->def_name, "FixtureHealth");
    EXPECT_EQ(game::find_flag(game.world, flag_handle)->params, flag_params);

    auto boost = game::boost_params(game.fields, "FixtureBoost");
    ASSERT_TRUE(boost);
    const game::EntityId pad = game::add_boost_pad(
        game.world, "Pad", std::make_shared<const game::BoostParams>(std::move(*boost)),
        test::translation({0, 0, 0}), game::default_map_object_shape());
    const ObjectId pad_id = gameplay::register_object(game.registry, gameplay::kMapObjectLink, pad,
                                                      "Pad", "FixtureBoost");
    const game::SharedBoostParams pad_params =
        std::get<game::Boost>(game::find_map_object(game.world, pad)->kind).params;
    // The new definition is a power-up, yet the pad must remain a Boost with its old parameters.
    // The variant's alternative is asserted first because std::get throws on any other.
    set_object_def(game, pad_id, "FixtureHealth");
    EXPECT_EQ(gameplay::object_entry(game.registry, pad_id)->def_name, "FixtureHealth");
    ASSERT_TRUE(std::holds_alternative<game::Boost>(game::find_map_object(game.world, pad)->kind));
    EXPECT_EQ(std::get<game::Boost>(game::find_map_object(game.world, pad)->kind).params,
              pad_params);

    auto spot_params = std::make_shared<game::PowerUpParams>();
    spot_params->kind = "weapon";
    const game::EntityId spot =
        game::add_power_up(game.world, "Spot", std::move(spot_params), test::translation({5, 0, 0}),
                           game::default_map_object_shape());
    const ObjectId spot_id = gameplay::register_object(game.registry, gameplay::kMapObjectLink,
                                                       spot, "Spot", "FixtureWeaponPickup");
    // Here both the object and the new definition are power-ups, so the parameters do change: the
    // kind goes from "weapon" to "health".
    set_object_def(game, spot_id, "FIXTUREHEALTH");
    EXPECT_EQ(gameplay::object_entry(game.registry, spot_id)->def_name, "FixtureHealth");
    EXPECT_EQ(game::map_object_power_up(*game::find_map_object(game.world, spot)).kind, "health");
}

TEST_F(WorldObjects, AGivenIdTakesItsRegistrationAndItsObjectLeavesTheWorld) {
    const auto first = add_world_object(game, "FixtureBall", "Old", {0, 0, 0}, false, 0);
    ASSERT_TRUE(first);
    // Passing an id already in use replaces its registration: the old flag leaves the world, so
    // one flag remains, and the same id now leads to the new flag's handle.
    const auto second = add_world_object(game, "fixtureball", "New", {4, 5, 6}, true, *first);
    EXPECT_EQ(second, first);
    ASSERT_EQ(game.world.flags.size(), 1u);
    const gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, *first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "New");
    EXPECT_EQ(entry->def_name, "FixtureBall");
    EXPECT_EQ(entry->handle, game.world.flags.front().id);
    expect_near(game.world.flags.front().position, Point3{4, 5, 6});
    // The ball's box is its shape's.
    EXPECT_EQ(game.world.flags.front().params->bounds.min.x, -0.5f);

    // A tank definition makes no flag, so the result is empty and the world is left as it was.
    EXPECT_FALSE(add_world_object(game, "FixtureTank", "NoFlag", {0, 0, 0}, false, 0));
    EXPECT_EQ(game.world.flags.size(), 1u);
}

// ---- Drawing between steps

TEST(WorldObjectAim, TheOwnTurretIsDrawnAheadByTheLookNotYetApplied) {
    Game game;
    game::Tank tank;
    tank.id = 7;
    tank.turret_yaw = 0.5f;
    tank.gun_pitch = -0.2f;
    game.step_start_turrets[7] = TurretPose{0.3f, -0.4f};
    // The two pairs are the look, which fades out as the step is drawn, and the look_input, which
    // is added in full. The aim is start + (current − start) × factor + look × (1 − factor) +
    // look_input; halfway the yaw is 0.4 + 0.05 + 0.02 = 0.47.
    game.local_view = LocalView{true, 7, {0.1f, 0.05f}, {0.02f, -0.01f}};

    struct Case {
        const char* what;
        float factor;
        bool dead;
        game::EntityId view_tank;
        bool start_entry;
        TurretPose aim;
    };
    const Case kCases[] = {
        // start + look + look_input
        {"factor 0", 0.0f, false, 7, true, {0.3f + 0.1f + 0.02f, -0.4f + 0.05f - 0.01f}},
        // current + look_input
        {"factor 1", 1.0f, false, 7, true, {0.5f + 0.02f, -0.2f - 0.01f}},
        {"halfway", 0.5f, false, 7, true, {0.4f + 0.05f + 0.02f, -0.3f + 0.025f - 0.01f}},
        {"dead: the plain blend", 0.0f, true, 7, true, {0.3f, -0.4f}},
        {"another tank: the plain blend", 0.5f, false, 8, true, {0.4f, -0.3f}},
        // No step-start entry: the current aim, and none of the step's look.
        {"no step start", 0.0f, false, 7, false, {0.5f + 0.02f, -0.2f - 0.01f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copies, so clearing the step start or marking the tank
        // destroyed does not reach the next case.
        Game g = game;
        game::Tank t = tank;
        t.destroyed = c.dead;
        g.local_view.tank = c.view_tank;
        if (!c.start_entry) {
            g.step_start_turrets.clear();
        }
        const TurretPose aim = interpolated_turret_aim(g, t, c.factor);
        EXPECT_NEAR(aim.yaw, c.aim.yaw, 1e-6f);
        EXPECT_NEAR(aim.pitch, c.aim.pitch, 1e-6f);
    }

    // Each fraction stays within -1..1.
    tank.turret_yaw = 0.98f;
    tank.gun_pitch = -0.99f;
    game.step_start_turrets.clear();
    game.local_view.look_input = {0.1f, -0.1f};
    // Without a step start the sums are 0.98 + 0.1 = 1.08 and −0.99 − 0.1 = −1.09, both past the
    // limits, so the limit has to apply after the look input is added.
    const TurretPose clamped = interpolated_turret_aim(game, tank, 0.0f);
    EXPECT_EQ(clamped.yaw, 1.0f);
    EXPECT_EQ(clamped.pitch, -1.0f);
}

TEST(WorldObjectAim, ARenderedTankBlendsFromItsStepStartPose) {
    Game game;
    game::Tank tank;
    tank.id = 3;
    tank.position = {10.0f, 0.0f, 2.0f};
    tank.rotation = test::yaw_rotation(90.0f);
    tank.turret_yaw = 0.4f;
    game.step_start_transforms[3] = TankPose{{0.0f, 0.0f, 0.0f}, game::kIdentityRotation};
    game.step_start_turrets[3] = TurretPose{0.0f, 0.0f};

    // The result is a tank of its own with the blended pose, and the source tank keeps its current
    // one, which the later calls and comparisons rely on.
    const game::Tank at_start = object_render_transform(game, tank, 0.0f);
    expect_near(at_start.position, Point3{0, 0, 0});
    for (std::size_t i = 0; i < 3; ++i) {
        expect_near(at_start.rotation[i], game::kIdentityRotation[i]);
    }
    EXPECT_EQ(at_start.turret_yaw, 0.0f);

    // Position, rotation and turret use the same factor: (10, 0, 2) becomes (5, 0, 1), 90° becomes
    // 45° and a turret yaw of 0.4 becomes 0.2.
    const game::Tank halfway = object_render_transform(game, tank, 0.5f);
    expect_near(halfway.position, Point3{5, 0, 1});
    // Half the quarter turn.
    const game::RotationMatrix eighth = test::yaw_rotation(45.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        expect_near(halfway.rotation[i], eighth[i], 1e-5f);
    }
    EXPECT_NEAR(halfway.turret_yaw, 0.2f, 1e-6f);

    const game::Tank now = object_render_transform(game, tank, 1.0f);
    expect_near(now.position, tank.position);
    for (std::size_t i = 0; i < 3; ++i) {
        expect_near(now.rotation[i], tank.rotation[i], 1e-5f);
    }

    // Without a step-start pose the tank is drawn where it is.
    game.step_start_transforms.clear();
    // Factor 0 would give the origin if a start pose were still found, so getting the current
    // position shows the fallback.
    expect_near(object_render_transform(game, tank, 0.0f).position, tank.position);
}

}  // namespace
}  // namespace kr::engine
