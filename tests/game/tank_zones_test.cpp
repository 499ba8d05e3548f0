/*
 * Checks what touching map objects and balls does to a tank in one step: power-ups are entered,
 * left and switched off, launch pads start a boost, and balls are pushed or picked up. Most tests
 * place objects in a world, hold the tank apart from it, call tank_zone_stage or tank_ball_stage
 * and compare events and changed fields. tank.zone carries the contact from one call to the next,
 * so a test moves the tank away or resets that field to get a new entry. Worlds without authority
 * still track contact but report no events.
 */
#include "game/tank_zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/flags.h"
#include "game/map_objects.h"
#include "game/random.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using Events = std::vector<WorldEvent>;

// A tank whose box (±1.1, ±1.1, 0..2.2) gives a reach of
// 0.5 × 2.2 × √3 + 0.1 ≈ 2.005.
std::shared_ptr<TankParams> two_metre_tank_params() {
    auto params = test::tank_params_named();
    params->layout.bounds_min = {-1.1f, -1.1f, 0.0f};
    params->layout.bounds_max = {1.1f, 1.1f, 2.2f};
    update_suspension_rows(*params);
    return params;
}

// The tank being stepped: outside world.tanks, as the control step holds it.
Tank stepped_tank(World& world, std::shared_ptr<const TankParams> params, const Vec3& at) {
    Tank tank;
    tank.params = std::move(params);
    // The id comes from the world's own supply, so events can name this tank although it is not in
    // world.tanks.
    tank.id = take_entity_id(world);
    tank.position = at;
    return tank;
}

// Its box runs from (-1, -1, 0) to (1, 1, 2), and it starts on.
EntityId add_power_up_at(World& world, const Vec3& at, std::int32_t min_off_ms = 0,
                         std::int32_t max_off_ms = 0, const std::string& name = "HealthPack") {
    auto params = std::make_shared<PowerUpParams>();
    params->name = name;
    params->kind = "health";
    // With both limits at 0, entering never switches the object off; a test that wants the switch
    // passes a range.
    params->min_off_ms = min_off_ms;
    params->max_off_ms = max_off_ms;
    return add_power_up(world, "", params, test::translation(at), default_map_object_shape());
}

// Gives the five states one velocity, so the launch does not depend on the pad's state. As the
// tests below show, mode 0 adds the launch, 1 replaces the tank's velocity and 2 replaces only the
// part along the launch.
std::shared_ptr<BoostParams> pad_params(float velocity, std::uint8_t mode = 0) {
    auto params = std::make_shared<BoostParams>();
    params->power_up.name = "LaunchPad";
    params->velocities = {velocity, velocity, velocity, velocity, velocity};
    params->velocity_mode = mode;
    return params;
}

// The pads here have no state timers (min_durations 0): adding one draws
// nothing from the generator.
EntityId add_pad_at(World& world, const Vec3& at, std::shared_ptr<const BoostParams> params) {
    return add_boost_pad(world, "", std::move(params), test::translation(at),
                         default_map_object_shape());
}

TEST(TankZones, ZoneTestComparesSquaredDistanceInTheObjectFrameWithTheReach) {
    // The squared distance is compared with the reach itself, not with its square. A reach of
    // 2.005 therefore takes in points up to √2.005 ≈ 1.416 from the box, and the rows at 1.2 m and
    // 1.5 m lie on either side of that.
    const float reach = tank_contact_radius(*two_metre_tank_params());
    ASSERT_NEAR(reach, 2.005f, 1e-3f);
    MapObject object;
    object.shape = default_map_object_shape();
    object.transform = test::translation({});
    // Turned a quarter about z, scaled by 2, at x = 10: the box covers
    // 8..12 in x and -2..2 in y, and distances shrink by half in its frame.
    MapObject turned = object;
    // A transform is three axis columns and a position. Here the object's x axis points along
    // world y, its y axis along negative world x, and each axis has length 2.
    turned.transform = {Vec3{0.0f, 2.0f, 0.0f}, Vec3{-2.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 2.0f},
                        Vec3{10.0f, 0.0f, 0.0f}};
    MapObject flat = object;
    // A zero z axis flattens the object, so a world point cannot be taken back into its frame, not
    // even one at its origin.
    flat.transform[2] = {};

    struct Case {
        const char* name;
        const MapObject* object;
        Vec3 point;
        bool inside;
    };
    // Off a corner the axes add up: 2 × 0.9² = 1.62 is inside, 2 × 1.1² = 2.42 is not. In the
    // scaled frame 1.5 m becomes 0.75, squared 0.5625, and 3 m becomes 1.5, squared 2.25.
    const Case cases[] = {
        {"inside the box", &object, {0.5f, 0.0f, 1.0f}, true},
        {"1.2 m out: 1.44 below the reach", &object, {2.2f, 0.0f, 1.0f}, true},
        {"1.5 m out: 2.25 above the reach", &object, {2.5f, 0.0f, 1.0f}, false},
        {"below the box", &object, {0.0f, 0.0f, -1.2f}, true},
        {"off a corner, 0.9 m on two axes", &object, {1.9f, 1.9f, 1.0f}, true},
        {"off a corner, 1.1 m on two axes", &object, {2.1f, 2.1f, 1.0f}, false},
        {"1.5 m out in the world is 0.75 m in a scaled frame", &turned, {13.5f, 0.0f, 1.0f}, true},
        {"3 m out in the world is 1.5 m in a scaled frame", &turned, {15.0f, 0.0f, 1.0f}, false},
        {"the turned frame's own x runs along world y", &turned, {10.0f, 3.9f, 1.0f}, true},
        {"a transform without an inverse has no zone", &flat, {0.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inside_object_zone(*c.object, c.point, reach), c.inside);
    }
}

TEST(TankZones, EnteringAPowerUpReportsItAndSwitchesItOffForARandomTime) {
    World world = new_world(std::nullopt);
    world.clock_ms = 6400;
    const EntityId id = add_power_up_at(world, {}, 1000, 5000);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    // Drawing from a copy foretells the number the stage will draw and leaves world.rng as it was.
    std::uint32_t rng = world.rng;
    const double q = random_unit(rng);

    tank_zone_stage(world, tank);
    // The lists are compared in order: the entry comes before the switch-off that it causes.
    EXPECT_EQ(world.events,
              (Events{PowerUpEntered{"HealthPack", id, tank.id}, PowerUpSwitched{id, false}}));
    const MapObject& object = world.map_objects[0];
    EXPECT_FALSE(object.on);
    // The object comes back on after min + q × (max - min), cut to whole milliseconds. With q =
    // 0.5 that would be 6400 + 1000 + 2000 = 9400.
    EXPECT_EQ(object.on_at_ms, static_cast<std::int64_t>(std::trunc(6400.0 + 1000.0 + q * 4000.0)));
    // The copy was advanced by one draw, so equal states show that the stage used one number as
    // well.
    EXPECT_EQ(world.rng, rng);
    EXPECT_EQ(tank.zone, id);

    // Staying inside the switched-off object reports nothing.
    world.events.clear();
    tank_zone_stage(world, tank);
    EXPECT_TRUE(world.events.empty());
    EXPECT_EQ(tank.zone, id);

    tank.position = {10.0f, 0.0f, 1.0f};
    tank_zone_stage(world, tank);
    // The object is still off at this point, yet leaving it is reported, because the tank entered
    // it while it was on.
    EXPECT_EQ(world.events, (Events{PowerUpLeft{"HealthPack", id, tank.id}}));
    EXPECT_FALSE(tank.zone);
}

TEST(TankZones, PowerUpThatNeverSwitchesOffIsReportedOnEveryEntry) {
    World world = new_world(std::nullopt);
    const EntityId id = add_power_up_at(world, {});
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    const std::uint32_t rng = world.rng;
    // In, out and in again. The events are not cleared between steps, so one comparison covers the
    // three of them.
    for (const float x : {0.0f, 10.0f, 0.0f}) {
        tank.position = {x, 0.0f, 1.0f};
        tank_zone_stage(world, tank);
    }
    EXPECT_EQ(world.events, (Events{PowerUpEntered{"HealthPack", id, tank.id},
                                    PowerUpLeft{"HealthPack", id, tank.id},
                                    PowerUpEntered{"HealthPack", id, tank.id}}));
    EXPECT_TRUE(world.map_objects[0].on);
    // With no off time to choose, no number is drawn, so later random results in the world do not
    // shift.
    EXPECT_EQ(world.rng, rng);
}

TEST(TankZones, OverlappingZonesEnterOnlyTheFirstUntilAllAreLeft) {
    World world = new_world(std::nullopt);
    // The boxes cover -1..1 and 3..5 in x. At 2.0 the tank is 1 m from both, within the limit of
    // about 1.416 m; at 4.5 it is inside the second and 3.5 m from the first.
    const EntityId first = add_power_up_at(world, {0.0f, 0.0f, 0.0f}, 0, 0, "First");
    const EntityId second = add_power_up_at(world, {4.0f, 0.0f, 0.0f}, 0, 0, "Second");
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    // In the first only, in both, in the second only, in none, in the second.
    for (const float x : {0.0f, 2.0f, 4.5f, 10.0f, 4.5f}) {
        tank.position = {x, 0.0f, 1.0f};
        tank_zone_stage(world, tank);
    }
    // Second is entered on the last step, not on the first visit to 4.5: an entry there would have
    // added a PowerUpLeft for it at 10.0.
    EXPECT_EQ(world.events,
              (Events{PowerUpEntered{"First", first, tank.id}, PowerUpLeft{"First", first, tank.id},
                      PowerUpEntered{"Second", second, tank.id}}));
    EXPECT_EQ(tank.zone, second);
}

TEST(TankZones, SwitchedOffObjectIsNotEnteredButHoldsTheTankInside) {
    World world = new_world(std::nullopt);
    add_power_up_at(world, {0.0f, 0.0f, 0.0f}, 0, 0, "Off");
    // Switched off before the tank arrives, unlike a power-up that goes off around a tank already
    // in its zone.
    world.map_objects[0].on = false;
    const EntityId on = add_power_up_at(world, {4.0f, 0.0f, 0.0f}, 0, 0, "On");
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    tank_zone_stage(world, tank);
    EXPECT_TRUE(world.events.empty());
    // An object that is off does not take the tank's zone, which leaves the tank free to enter the
    // next one.
    EXPECT_FALSE(tank.zone);
    // Inside both: the later object that is on is entered.
    tank.position = {2.0f, 0.0f, 1.0f};
    tank_zone_stage(world, tank);
    EXPECT_EQ(world.events, (Events{PowerUpEntered{"On", on, tank.id}}));
    EXPECT_EQ(tank.zone, on);
}

TEST(TankZones, ClientWorldReportsNothingAndSwitchesNothing) {
    World world = new_world(std::nullopt);
    world.authority = false;
    // Turned on to show that it lets no power-up event through.
    world.client_pads = true;
    // With authority this off range would switch the object off on entry; here it has to stay on
    // while tank.zone is still kept up to date.
    const EntityId id = add_power_up_at(world, {}, 1000, 5000);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    tank_zone_stage(world, tank);
    EXPECT_EQ(tank.zone, id);
    EXPECT_TRUE(world.map_objects[0].on);
    tank.position = {10.0f, 0.0f, 1.0f};
    tank_zone_stage(world, tank);
    EXPECT_FALSE(tank.zone);
    EXPECT_TRUE(world.events.empty());
}

TEST(PadLaunch, PadLaunchesTheTankAndStartsTheBoost) {
    World world = new_world(std::nullopt);
    world.clock_ms = 320;
    auto params = pad_params(20.0f);
    // Entry sets the pad's timer to the clock plus this delay: 320 + 500 = 820.
    params->advance_delay_on_enter = 500;
    const EntityId pad = add_pad_at(world, {}, params);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    // Non-zero speeds, so that the launch can be seen to clear them.
    tank.suspension_speed = {1.0f, 2.0f, 3.0f, 4.0f};

    tank_zone_stage(world, tank);
    // The pad's own up, 20 m/s, spread over the last 5 of 10 steps.
    EXPECT_EQ(world.events, (Events{PadUsed{pad, tank.id, {0.0f, 0.0f, 20.0f}}}));
    // The launch is divided over the boosting steps, 20 / 5 = 4 for each, while boost_ticks starts
    // at the full count of 10.
    EXPECT_EQ(tank.boost_velocity, (Vec3{0.0f, 0.0f, 4.0f}));
    EXPECT_EQ(tank.boost_ticks, 10);
    EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
    EXPECT_EQ(tank.zone, pad);
    EXPECT_EQ(std::get<Boost>(world.map_objects[0].kind).timer, 820);
    // Use does not switch a pad off, so it stays ready for the next entry.
    EXPECT_TRUE(world.map_objects[0].on);

    // Leaving a pad reports nothing.
    world.events.clear();
    tank.position = {10.0f, 0.0f, 1.0f};
    tank_zone_stage(world, tank);
    EXPECT_TRUE(world.events.empty());
}

TEST(PadLaunch, SecondPadDuringABoostIsReportedButDoesNotReplaceIt) {
    World world = new_world(std::nullopt);
    const EntityId pad = add_pad_at(world, {}, pad_params(50.0f));
    auto params = two_metre_tank_params();
    // Matters in the second half of the test, where no boost is running and the pad starts a new
    // one.
    params->boost_ticks = 0;
    Tank tank = stepped_tank(world, params, {0.0f, 0.0f, 1.0f});
    // A boost with three steps left is under way, so the pad's launch of 50 is reported while the
    // count and velocity set here stay.
    tank.boost_ticks = 3;
    tank.boost_velocity = {1.0f, 0.0f, 0.0f};
    tank_zone_stage(world, tank);
    EXPECT_EQ(world.events, (Events{PadUsed{pad, tank.id, {0.0f, 0.0f, 50.0f}}}));
    EXPECT_EQ(tank.boost_ticks, 3);
    EXPECT_EQ(tank.boost_velocity, (Vec3{1.0f, 0.0f, 0.0f}));
    // pad_params leaves the advance delay alone, and without one an entry starts no timer.
    EXPECT_FALSE(std::get<Boost>(world.map_objects[0].kind).timer);

    // A definition with no boost steps still boosts over one of two steps.
    tank.boost_ticks = 0;
    // The tank has not moved, so without this reset the step would count as staying in the zone
    // and launch nothing.
    tank.zone.reset();
    tank_zone_stage(world, tank);
    // The count is raised from 0 to 2 and half of it boosts, so the divisor is 1 and the whole 50
    // goes into a single step.
    EXPECT_EQ(tank.boost_ticks, 2);
    EXPECT_EQ(tank.boost_velocity, (Vec3{0.0f, 0.0f, 50.0f}));
}

TEST(PadLaunch, ImpulseFollowsThePadMode) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        Vec3 tank_velocity;
        Vec3 impulse;
    };
    // The launch is (0, 0, 20) in each row. Mode 1 takes off the whole tank velocity: (0 - 3, 0,
    // 20 - 5) = (-3, 0, 15). Mode 2 takes off only the part along the launch, 5, and leaves the
    // sideways 3 alone.
    const Case cases[] = {
        {"adds", 0, {3.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 20.0f}},
        {"override replaces the velocity", 1, {3.0f, 0.0f, 5.0f}, {-3.0f, 0.0f, 15.0f}},
        {"override at the pad velocity gives 0", 1, {0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f}},
        {"overridedir replaces the part along the launch",
         2,
         {3.0f, 0.0f, 5.0f},
         {0.0f, 0.0f, 15.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        const EntityId pad = add_pad_at(world, {}, pad_params(20.0f, c.mode));
        Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
        tank.velocity = c.tank_velocity;
        tank_zone_stage(world, tank);
        EXPECT_EQ(world.events, (Events{PadUsed{pad, tank.id, c.impulse}}));
        // The stage stores the launch as a boost and does not touch the velocity, so the modes
        // work from the speed the tank came in with.
        EXPECT_EQ(tank.velocity, c.tank_velocity);
    }
}

TEST(PadLaunch, UsesTheCurrentStateVelocity) {
    World world = new_world(std::nullopt);
    auto params = pad_params(0.0f);
    // A different value for each state, so the reported launch tells which entry was read.
    params->velocities = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    const EntityId pad = add_pad_at(world, {}, params);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    // State 9 lies past the five entries and reads the last one, 5.
    for (const std::uint64_t state : {0u, 2u, 9u}) {
        std::get<Boost>(world.map_objects[0].kind).state = state;
        // Makes each pass a new entry. The boost of the first pass is still running in the later
        // ones, but their launches are reported all the same.
        tank.zone.reset();
        tank_zone_stage(world, tank);
    }
    EXPECT_EQ(world.events, (Events{PadUsed{pad, tank.id, {0.0f, 0.0f, 1.0f}},
                                    PadUsed{pad, tank.id, {0.0f, 0.0f, 3.0f}},
                                    PadUsed{pad, tank.id, {0.0f, 0.0f, 5.0f}}}));
}

TEST(PadLaunch, ClientPadsLaunchThePredictedTankSilently) {
    // The zone is tracked in both rows and only the boost depends on client_pads. The timer stays
    // unset in both, although the pad has an advance delay.
    for (const bool client_pads : {false, true}) {
        SCOPED_TRACE(client_pads);
        World world = new_world(std::nullopt);
        world.authority = false;
        world.client_pads = client_pads;
        auto params = pad_params(20.0f);
        params->advance_delay_on_enter = 500;
        const EntityId pad = add_pad_at(world, {}, params);
        Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
        tank_zone_stage(world, tank);
        EXPECT_TRUE(world.events.empty());
        EXPECT_FALSE(std::get<Boost>(world.map_objects[0].kind).timer);
        EXPECT_EQ(tank.zone, pad);
        EXPECT_EQ(tank.boost_ticks, client_pads ? 10 : 0);
    }
}

TEST(PadLaunch, PadWithoutARecordLaunchesWithTheDefaults) {
    World world = new_world(std::nullopt);
    const EntityId pad = add_pad_at(world, {}, nullptr);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {0.0f, 0.0f, 1.0f});
    // A moving tank tells the modes apart: replacing its velocity with 0 would report (-1, -2,
    // -3), while adding 0 reports no impulse.
    tank.velocity = {1.0f, 2.0f, 3.0f};
    tank_zone_stage(world, tank);
    // Velocity 0 in the adding mode, no advance.
    EXPECT_EQ(world.events, (Events{PadUsed{pad, tank.id, {}}}));
    EXPECT_EQ(tank.zone, pad);
    EXPECT_FALSE(std::get<Boost>(world.map_objects[0].kind).timer);
    EXPECT_EQ(pad_launch_direction(world.map_objects[0]), (Vec3{0.0f, 0.0f, 1.0f}));
}

// A direction node whose up axis is `up`.
Mat4 direction_node(const Vec3& up) {
    Mat4 m = kIdentityMat4;
    m[2] = {up.x, up.y, up.z, 0.0f};
    // An offset that must not show up in a launch direction; only the up axis counts.
    m[3] = {5.0f, 5.0f, 5.0f, 1.0f};
    return m;
}

TEST(PadLaunch, LaunchDirectionComesFromTheStateSequenceThenTheDefaultThenTheUpAxis) {
    const Vec3 default_up{0.0f, 1.0f, 1.0f};
    const Vec3 launch_up{1.0f, 0.0f, 1.0f};
    MapObjectShapeInfo with_nodes = default_map_object_shape();
    with_nodes.direction = direction_node(default_up);
    // Idle points another way and comes first, so taking the first sequence instead of the one
    // with the matching name would fail the test.
    with_nodes.direction_by_sequence = {{"Idle", direction_node({0.0f, -1.0f, 0.0f})},
                                        {"Launch", direction_node(launch_up)}};
    MapObjectShapeInfo sequences_only = with_nodes;
    sequences_only.direction.reset();

    // Scaled by 2 and turned a quarter about z: the result is turned and
    // scaled, not normalised.
    const Transform transform{Vec3{0.0f, 2.0f, 0.0f}, Vec3{-2.0f, 0.0f, 0.0f},
                              Vec3{0.0f, 0.0f, 2.0f}, Vec3{7.0f, 8.0f, 9.0f}};
    // The transform worked out by hand: x × (0, 2, 0) + y × (-2, 0, 0) + z × (0, 0, 2). For
    // launch_up, (1, 0, 1), this gives (0, 2, 2). The position (7, 8, 9) is left out because a
    // direction does not move with the object.
    const auto turned = [](const Vec3& v) { return Vec3{-2.0f * v.y, 2.0f * v.x, 2.0f * v.z}; };

    struct Case {
        const char* name;
        const MapObjectShapeInfo* shape;
        std::string state_name;
        std::uint64_t state;
        Vec3 direction;
    };
    const MapObjectShapeInfo plain = default_map_object_shape();
    const Case cases[] = {
        {"the state's sequence, letter case ignored", &with_nodes, "LAUNCH", 0, turned(launch_up)},
        {"a state beyond the last uses the last state's name", &with_nodes, "launch", 9,
         turned(launch_up)},
        {"no matching sequence: the default node", &with_nodes, "Jump", 0, turned(default_up)},
        {"an empty state name: the default node", &with_nodes, "", 0, turned(default_up)},
        {"no default node: the object's up", &sequences_only, "Jump", 0, {0.0f, 0.0f, 2.0f}},
        {"no nodes at all: the object's up", &plain, "Launch", 0, {0.0f, 0.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = pad_params(1.0f);
        params->state_names = {"", "", "", "", ""};
        // Only the name at the state's own index is filled in, with state 9 held to index 4.
        // Reading another index would find an empty name and give the default node's direction
        // instead.
        params->state_names[std::min<std::uint64_t>(c.state, 4)] = c.state_name;
        MapObject pad;
        pad.shape = *c.shape;
        pad.transform = transform;
        Boost boost;
        boost.params = params;
        boost.state = c.state;
        pad.kind = boost;
        EXPECT_EQ(pad_launch_direction(pad), c.direction);
    }

    // Only pads look their sequences up; any object falls back to its
    // default node.
    MapObject power_up;
    power_up.shape = with_nodes;
    power_up.transform = transform;
    power_up.kind = PowerUp{std::make_shared<PowerUpParams>()};
    EXPECT_EQ(pad_launch_direction(power_up), turned(default_up));
}

// A ball of half size 0.5 that may or may not be picked up.
std::shared_ptr<FlagParams> ball_params(bool no_pickup) {
    auto params = std::make_shared<FlagParams>();
    params->name = "Ball";
    params->no_pickup = no_pickup;
    return params;
}

EntityId add_ball(World& world, const Vec3& at, bool no_pickup) {
    const EntityId id = add_flag(world, ball_params(no_pickup), at);
    // Put to rest so that a test can see whether contact woke the ball. back() is the ball just
    // added.
    world.flags.back().at_rest = true;
    return id;
}

TEST(BallContact, BallIsPushedAlongTheTanksMotionAndLifted) {
    struct Case {
        const char* name;
        bool no_pickup;
        bool carrying;
        Vec3 tank_velocity;
    };
    const Case cases[] = {
        {"a ball that cannot be picked up", true, false, {0.0f, 4.0f, 0.0f}},
        {"a carrier pushes a pickable ball", false, true, {1.0f, 4.0f, 0.0f}},
        {"a tank moving away pulls it", true, false, {0.0f, -4.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        const Vec3 ball_at{0.0f, 3.0f, 1.0f};
        add_ball(world, ball_at, c.no_pickup);
        // A sideways speed from before the contact, to show that the push is added to it and does
        // not replace it.
        world.flags[0].velocity = {0.5f, 0.0f, 0.0f};
        world.flags[0].last_carrier = 99;
        Tank tank = stepped_tank(world, two_metre_tank_params(), {});
        tank.velocity = c.tank_velocity;
        if (c.carrying) {
            // A tank that already carries a flag cannot take another, so it pushes a ball that it
            // could otherwise pick up.
            tank.carried_flag = 77;
        }

        tank_ball_stage(world, tank);
        // Only the tank's velocity along the line from its centre to the ball counts, times 1.5.
        // With the tank at 4 along y, d ≈ (0, 0.949, 0.316) and k ≈ 0.949 × 6 ≈ 5.69, so the ball
        // gains 0.949 × 5.69 ≈ 5.4 in y.
        const Vec3 d = ball_at / length(ball_at);
        const float k = dot(d, c.tank_velocity * 1.5f);
        const FlagState& ball = world.flags[0];
        EXPECT_NEAR(ball.velocity.x, 0.5f + d.x * k, 1e-5);
        EXPECT_NEAR(ball.velocity.y, d.y * k, 1e-5);
        // The lift is not d.z × k but a tenth of the sideways push, 0.54 for a push of 5.4. The
        // absolute value keeps it upward when the ball is pulled towards the tank.
        EXPECT_NEAR(ball.velocity.z, 0.1f * std::fabs(d.y * k), 1e-5);
        EXPECT_EQ(c.tank_velocity.y > 0.0f, ball.velocity.y > 0.0f);
        EXPECT_FALSE(ball.at_rest);
        EXPECT_FALSE(ball.carried);
        // Contact with a tank other than the last carrier, 99 here, clears that field.
        EXPECT_FALSE(ball.last_carrier);
        EXPECT_TRUE(world.events.empty());
    }
}

TEST(BallContact, BallOnTheTanksCentreIsPushedWithoutDividingByZero) {
    World world = new_world(std::nullopt);
    add_ball(world, {}, true);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    tank.velocity = {0.0f, 4.0f, 0.0f};
    tank_ball_stage(world, tank);
    // With no offset between the centres there is no direction to push in. NaN is not equal to 0,
    // so a division by the zero length would fail here too. The contact still wakes the ball.
    EXPECT_EQ(world.flags[0].velocity, (Vec3{}));
    EXPECT_FALSE(world.flags[0].at_rest);
}

TEST(BallContact, PickableBallIsPickedUpByALiveTank) {
    World world = new_world(std::nullopt);
    const EntityId ball = add_ball(world, {0.0f, 3.0f, 1.0f}, false);
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    tank_ball_stage(world, tank);
    EXPECT_EQ(world.events, (Events{FlagPickedUp{ball, tank.id}}));
    // Tank and flag refer to each other, so a pickup has to set both sides: carried_flag here,
    // carried and carrier on the flag.
    EXPECT_EQ(tank.carried_flag, ball);
    EXPECT_TRUE(world.flags[0].carried);
    EXPECT_EQ(world.flags[0].carrier, tank.id);
}

TEST(BallContact, BallWithoutARecordHasTheDefaultBoxAndCanBePickedUp) {
    World world = new_world(std::nullopt);
    const EntityId ball = add_ball(world, {0.0f, 3.0f, 1.0f}, false);
    // Removed only after the ball was added, so its size and its pickup rule have to come from the
    // defaults.
    world.flags[0].params = nullptr;
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    tank_ball_stage(world, tank);
    EXPECT_EQ(world.events, (Events{FlagPickedUp{ball, tank.id}}));
    EXPECT_EQ(tank.carried_flag, ball);
}

TEST(BallContact, IgnoredBalls) {
    struct Case {
        const char* name;
        Vec3 ball_at;
        bool carried;
        bool last_carrier_is_tank;
        bool destroyed;
    };
    // The tank's box reaches 1.1 + 2.005 m out; the ball's reaches 0.5 m.
    const Case cases[] = {
        {"a carried ball", {0.0f, 3.0f, 1.0f}, true, false, false},
        {"the tank lost it last", {0.0f, 3.0f, 1.0f}, false, true, false},
        {"a wreck touches it", {0.0f, 3.0f, 1.0f}, false, false, true},
        {"out of reach", {0.0f, 3.7f, 1.0f}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        // At y = 3.0 the ball's near side is at 2.5, inside the tank's 3.105. At 3.7 it is at 3.2,
        // just beyond.
        add_ball(world, c.ball_at, false);
        Tank tank = stepped_tank(world, two_metre_tank_params(), {});
        // The tank moves towards the ball, so a push given by mistake would show in the ball's
        // velocity.
        tank.velocity = {0.0f, 4.0f, 0.0f};
        tank.destroyed = c.destroyed;
        FlagState& ball = world.flags[0];
        ball.carried = c.carried;
        ball.carrier = c.carried ? 50 : 0;
        // Outside its own row the last carrier is 60, not this tank, so that each row has a single
        // reason to be ignored. An ignored ball must also keep this value.
        ball.last_carrier =
            c.last_carrier_is_tank ? std::optional<EntityId>(tank.id) : std::optional<EntityId>(60);
        // A copy, because ball refers to the very element that the stage may change.
        const FlagState before = ball;
        tank_ball_stage(world, tank);
        EXPECT_EQ(world.flags[0].velocity, before.velocity);
        EXPECT_EQ(world.flags[0].last_carrier, before.last_carrier);
        EXPECT_EQ(world.flags[0].carried, before.carried);
        EXPECT_TRUE(world.flags[0].at_rest);
        EXPECT_FALSE(tank.carried_flag);
        EXPECT_TRUE(world.events.empty());
    }
}

TEST(BallContact, ClientWorldClearsTheLastCarrierButPicksNothingUp) {
    World world = new_world(std::nullopt);
    world.authority = false;
    add_ball(world, {0.0f, 3.0f, 1.0f}, false);
    world.flags[0].last_carrier = 60;
    Tank tank = stepped_tank(world, two_metre_tank_params(), {});
    tank_ball_stage(world, tank);
    // Contact alone clears the last carrier, even without authority. The pickup that would follow
    // with authority does not happen here, and both tank and ball stay free.
    EXPECT_FALSE(world.flags[0].last_carrier);
    EXPECT_FALSE(world.flags[0].carried);
    EXPECT_FALSE(tank.carried_flag);
    EXPECT_TRUE(world.events.empty());
}

}  // namespace
}  // namespace kr::game
