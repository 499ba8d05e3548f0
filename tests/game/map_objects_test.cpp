/*
 * Checks power-ups, boost pads and volcanoes on a map, from creation through timed steps to the
 * events they emit. The add functions append a MapObject whose kind variant holds pad or volcano
 * state, and step_map_object advances it against world.clock_ms. Timers fire once the clock is
 * strictly past them. Random choices come from the shared world.rng, so tests repeat the expected
 * draws on a copy and compare the final state too; an extra, missing or reordered draw would shift
 * every later one. Only the last test runs the whole world through step_world.
 */
#include "game/map_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/random.h"
#include "game/world_step.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::events_of;

// The defaults describe an object that is on and has no off period. Only slot 1 of sequence_names
// is filled, and the thread tests rely on that.
std::shared_ptr<PowerUpParams> power_up(bool starts_on = true, std::int32_t min_off = 0,
                                        std::int32_t max_off = 0) {
    auto params = std::make_shared<PowerUpParams>();
    params->name = "Health";
    params->kind = "health";
    params->starts_on = starts_on;
    params->min_off_ms = min_off;
    params->max_off_ms = max_off;
    params->sequence_names[1] = "activate";
    return params;
}

// A pad of `states` states named s0.., each lasting 100 to 300 ms.
std::shared_ptr<BoostParams> pad_params(std::int32_t states) {
    auto params = std::make_shared<BoostParams>();
    params->num_states = states;
    // All five slots are filled whatever the number of states, so a test can ask for 9 states and
    // still find a name and duration in each slot.
    for (std::size_t i = 0; i < 5; ++i) {
        params->state_names[i] = "s" + std::to_string(i);
        params->min_durations[i] = 100;
        params->max_durations[i] = 300;
    }
    return params;
}

// One zone named "Target" of weight 1 and radius 2, three rocks every
// eruption, 100 ms between eruptions.
std::shared_ptr<VolcanoParams> volcano_params(bool with_projectile = true) {
    auto params = std::make_shared<VolcanoParams>();
    params->num_zones = 1;
    // The values are the name, the plain weight, the focus weight and the radius.
    params->zones[0] = {"Target", 1, 1, 2.0f};
    // Equal limits fix the outcome at 100 ms and 3 rocks, so tests can state exact times and
    // counts.
    params->min_attack_delay = 100;
    params->max_attack_delay = 100;
    params->min_attack_rocks = 3;
    params->max_attack_rocks = 3;
    if (with_projectile) {
        auto rock = test::projectile_named("Rock");
        rock->velocity = 50.0f;
        params->projectile = rock;
    }
    return params;
}

// Runs the object's step at the given clock.
void step_at(World& world, std::int64_t clock_ms, std::size_t index = 0) {
    // The clock is set rather than advanced, so a test can land on the exact millisecond on either
    // side of a timer.
    world.clock_ms = clock_ms;
    step_map_object(world, index);
}

TEST(MapObject, DefaultShapeHasBothBoxesAndNothingElse) {
    const MapObjectShapeInfo shape = default_map_object_shape();
    EXPECT_EQ(shape.bounds_min, (Vec3{-1.0f, -1.0f, 0.0f}));
    EXPECT_EQ(shape.bounds_max, (Vec3{1.0f, 1.0f, 2.0f}));
    EXPECT_EQ(shape.half_bounds_min, shape.bounds_min);
    EXPECT_EQ(shape.half_bounds_max, shape.bounds_max);
    EXPECT_FALSE(shape.has_muzzle_node);
    EXPECT_FALSE(shape.direction);
    EXPECT_EQ(shape.collision_mesh, nullptr);
}

TEST(MapObject, MeshBecomesColliderOwnedByTheObject) {
    World world = new_world(std::nullopt);
    // A fixed first id makes the checks below exact: the crate gets 7 and the next object 8.
    world.next_id = 7;
    MapObjectShapeInfo shape = default_map_object_shape();
    shape.collision_mesh = test::box_mesh({-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    const EntityId with_mesh =
        add_power_up(world, "Crate", power_up(), test::translation({10.0f, 0.0f, 0.0f}), shape);
    const EntityId without_mesh =
        add_power_up(world, "Spot", power_up(), test::translation({}), default_map_object_shape());

    EXPECT_EQ(with_mesh, 7u);
    EXPECT_EQ(without_mesh, 8u);
    ASSERT_EQ(world.statics.size(), 1u);
    // The collider carries the id of its object, and its box is the mesh moved by the transform:
    // the low x edge is 10 - 1 = 9. The object without a mesh adds no static.
    EXPECT_EQ(world.statics[0].owner, std::optional<std::uint32_t>{7u});
    EXPECT_EQ(world.statics[0].box.min, (Vec3{9.0f, -1.0f, 0.0f}));
    ASSERT_EQ(world.map_objects.size(), 2u);
    const MapObject& crate = world.map_objects[0];
    EXPECT_EQ(crate.name, "Crate");
    EXPECT_TRUE(crate.on);
    EXPECT_EQ(crate.on_at_ms, 0);
    EXPECT_FALSE(crate.thread);
    EXPECT_TRUE(world.events.empty());
}

TEST(MapObject, StartsOffForARandomTimeOnlyOnTheServerWhenAskedTo) {
    struct Case {
        const char* name;
        bool authority;
        bool starts_on;
        std::int32_t max_off;
        bool starts_off;
    };
    // An off start needs authority, starts_on false and a maximum above 0 together. Each of the
    // last three rows breaks just one of these.
    const Case cases[] = {
        {"server, starts off", true, false, 1000, true},
        {"server, starts on", true, true, 1000, false},
        {"server, never off", true, false, 0, false},
        {"client", false, false, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.authority = c.authority;
        world.clock_ms = 5000;
        // Copied before the object is added, so that it can replay the same draw.
        std::uint32_t rng = world.rng;
        const EntityId id = add_power_up(world, "P", power_up(c.starts_on, 200, c.max_off),
                                         test::translation({}), default_map_object_shape());
        const MapObject& object = world.map_objects.at(0);
        EXPECT_EQ(object.on, !c.starts_off);
        if (c.starts_off) {
            // A draw of 0.5 would give 5000 + 200 + 0.5 * 800 = 5600. The sum is made in double
            // and cut to whole milliseconds at the end; the test repeats that arithmetic so that
            // rounding cannot differ.
            const float u = random_unit(rng);
            EXPECT_EQ(object.on_at_ms,
                      static_cast<std::int64_t>(5000.0 + 200.0 + static_cast<double>(u) * 800.0));
            EXPECT_EQ(world.rng, rng);
            ASSERT_EQ(world.events.size(), 1u);
            EXPECT_EQ(std::get<PowerUpSwitched>(world.events[0]), (PowerUpSwitched{id, false}));
        } else {
            // An object that starts on must not use up a random number.
            EXPECT_EQ(world.rng, rng);
            EXPECT_TRUE(world.events.empty());
        }
    }
}

TEST(MapObject, SwitchesOnOnlyAfterItsTime) {
    World world = new_world(std::nullopt);
    const EntityId id =
        add_power_up(world, "P", power_up(), test::translation({}), default_map_object_shape());
    world.map_objects[0].on = false;
    world.map_objects[0].on_at_ms = 640;

    // At exactly 640 the object is still off. With steps of 32 ms it therefore comes on at 672.
    step_at(world, 640);
    EXPECT_FALSE(world.map_objects[0].on);
    EXPECT_TRUE(world.events.empty());

    step_at(world, 672);
    EXPECT_TRUE(world.map_objects[0].on);
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(std::get<PowerUpSwitched>(world.events[0]), (PowerUpSwitched{id, true}));
}

TEST(MapObject, StepOfAnIndexBeyondTheListDoesNothing) {
    World world = new_world(std::nullopt);
    // The list is empty, so index 0 is already past its end.
    step_map_object(world, 0);
    EXPECT_TRUE(world.events.empty());
}

TEST(MapObject, ThreadOneAloneHasASequence) {
    // These slots have no sequence name in power_up, so the call is refused and leaves both the
    // object and the event list alone.
    for (std::uint32_t thread : {0u, 2u, 3u, 4u}) {
        SCOPED_TRACE(thread);
        World world = new_world(std::nullopt);
        const EntityId id =
            add_power_up(world, "P", power_up(), test::translation({}), default_map_object_shape());
        EXPECT_FALSE(play_object_thread(world, id, thread, 1.0f, true));
        EXPECT_FALSE(world.map_objects[0].thread);
        EXPECT_TRUE(world.events.empty());
    }
    World world = new_world(std::nullopt);
    // An id that belongs to no object is refused as well, even for thread 1.
    EXPECT_FALSE(play_object_thread(world, 99, 1, 1.0f, true));
}

TEST(MapObject, ThreadKeepsItsStartUnlessRestarted) {
    World world = new_world(std::nullopt);
    const EntityId id =
        add_power_up(world, "P", power_up(), test::translation({}), default_map_object_shape());
    world.clock_ms = 100;
    ASSERT_TRUE(play_object_thread(world, id, 1, 0.25f, false));
    EXPECT_EQ(world.map_objects[0].thread, (ObjectThread{"activate", 100, 1, 0.25f}));

    // Playing the running thread again without a restart takes over the new value 0.5 but keeps
    // the start at 100. The restart further down moves the start to the current clock, 200.
    world.clock_ms = 200;
    ASSERT_TRUE(play_object_thread(world, id, 1, 0.5f, false));
    EXPECT_EQ(world.map_objects[0].thread, (ObjectThread{"activate", 100, 1, 0.5f}));

    ASSERT_TRUE(play_object_thread(world, id, 1, 0.75f, true));
    EXPECT_EQ(world.map_objects[0].thread, (ObjectThread{"activate", 200, 1, 0.75f}));

    // All three calls succeed, and each reports an event, including the one that left the start
    // time alone.
    const auto played = events_of<UserThreadPlayed>(world.events);
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[2], (UserThreadPlayed{id, 1, 0.75f}));
}

TEST(BoostPad, FirstTimerIsDrawnFromStateZeroDurations) {
    World world = new_world(std::nullopt);
    world.clock_ms = 1000;
    std::uint32_t rng = world.rng;
    add_boost_pad(world, "Pad", pad_params(2), test::translation({}), default_map_object_shape());
    const auto& pad = std::get<Boost>(world.map_objects[0].kind);
    // State 0 lasts 100 to 300 ms, so a draw of 0.5 would set the timer to 1000 + 100 + 0.5 * 200
    // = 1200.
    const double u = random_unit(rng);
    EXPECT_EQ(pad.state, 0u);
    EXPECT_EQ(pad.timer,
              std::optional<std::int64_t>{static_cast<std::int64_t>(1100.0 + u * 200.0)});

    auto untimed = pad_params(2);
    // A minimum duration of 0 means the state has no time limit: no timer is set and no number is
    // drawn.
    untimed->min_durations[0] = 0;
    add_boost_pad(world, "Pad", untimed, test::translation({}), default_map_object_shape());
    EXPECT_FALSE(std::get<Boost>(world.map_objects[1].kind).timer);
    EXPECT_EQ(world.rng, rng);
}

TEST(BoostPad, AdvancesOnceTheClockIsPastItsTimer) {
    World world = new_world(std::nullopt);
    auto params = pad_params(3);
    params->min_durations[2] = 0;
    const EntityId id =
        add_boost_pad(world, "Pad", params, test::translation({}), default_map_object_shape());
    // The reference is kept across the steps, which works because no further object is added in
    // this test.
    auto& pad = std::get<Boost>(world.map_objects[0].kind);
    pad.timer = 500;

    step_at(world, 500);
    EXPECT_EQ(pad.state, 0u);

    // Copied just before the step that advances. The new timer counts from the clock of that step,
    // 501 + 100 = 601 plus the random part, and not from the old timer of 500.
    std::uint32_t rng = world.rng;
    step_at(world, 501);
    EXPECT_EQ(pad.state, 1u);
    const double u = random_unit(rng);
    EXPECT_EQ(pad.timer, std::optional<std::int64_t>{static_cast<std::int64_t>(601.0 + u * 200.0)});

    // State 2 lasts until a tank uses the pad.
    step_at(world, *pad.timer + 1);
    EXPECT_EQ(pad.state, 2u);
    EXPECT_FALSE(pad.timer);
    step_at(world, 1'000'000);
    EXPECT_EQ(pad.state, 2u);

    // Setting a timer by hand ends the state without a time limit. State 2 is the last of three,
    // so the pad wraps to 0.
    pad.timer = 0;
    step_at(world, 1'000'032);
    EXPECT_EQ(pad.state, 0u);

    const auto changed = events_of<PadStateChanged>(world.events);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0], (PadStateChanged{"s1", 1, id}));
    EXPECT_EQ(changed[1], (PadStateChanged{"s2", 2, id}));
    EXPECT_EQ(changed[2], (PadStateChanged{"s0", 0, id}));
}

TEST(BoostPad, StateCountIsClampedToOneThroughFive) {
    struct Case {
        std::int32_t num_states;
        std::uint64_t wraps_after;
    };
    // The second number is the clamped state count: 0 is raised to 1 and 9 is cut to 5.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 5}, {9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.num_states);
        World world = new_world(std::nullopt);
        add_boost_pad(world, "Pad", pad_params(c.num_states), test::translation({}),
                      default_map_object_shape());
        auto& pad = std::get<Boost>(world.map_objects[0].kind);
        std::uint64_t changes = 0;
        // Ends when the pad is back at 0 after at least one change. The limit of 12 is for the
        // single state, which would otherwise loop forever. Reading the timer in the loop needs
        // each state to be timed, as pad_params makes them.
        for (int i = 0; i < 12 && (changes == 0 || pad.state != 0); ++i) {
            const std::uint64_t before = pad.state;
            step_at(world, *pad.timer + 1);
            changes += pad.state != before ? 1 : 0;
        }
        EXPECT_EQ(pad.state, 0u);
        // A single state never changes and keeps its timer.
        EXPECT_EQ(changes, c.wraps_after == 1 ? 0u : c.wraps_after);
        EXPECT_TRUE(pad.timer);
    }
}

TEST(BoostPad, OffPadDoesNotAdvance) {
    World world = new_world(std::nullopt);
    add_boost_pad(world, "Pad", pad_params(2), test::translation({}), default_map_object_shape());
    world.map_objects[0].on = false;
    // The time to come on lies far beyond the step at 10 000, so the pad is still off then and its
    // own timer, due long before, must have no effect.
    world.map_objects[0].on_at_ms = 1'000'000;
    step_at(world, 10'000);
    EXPECT_EQ(std::get<Boost>(world.map_objects[0].kind).state, 0u);
}

TEST(Volcano, WaitsForItsAttackTimeThenFiresFromTheNextStep) {
    World world = new_world(std::nullopt);
    world.clock_ms = 1000;
    std::uint32_t rng = world.rng;
    add_volcano(world, "V", volcano_params(), test::translation({}), default_map_object_shape());
    auto& volcano = std::get<Volcano>(world.map_objects[0].kind);
    // The result is not needed; the call keeps the copy level with world.rng, which is used for
    // the first delay even though both limits are 100.
    random_int(rng, 100, 100);
    EXPECT_EQ(world.rng, rng);
    EXPECT_EQ(volcano.next_attack_ms, 1100);
    EXPECT_EQ(volcano.rocks_left, 0);

    step_at(world, 1100);
    EXPECT_EQ(volcano.rocks_left, 0);
    // The step that starts an eruption only loads the three rocks. Firing is left to the steps
    // after it.
    step_at(world, 1101);
    EXPECT_EQ(volcano.rocks_left, 3);
    EXPECT_TRUE(world.projectiles.empty());
    EXPECT_TRUE(world.events.empty());

    world.map_objects[0].on = false;
    world.map_objects[0].on_at_ms = 1'000'000;
    // The eruption is cancelled by hand and the clock then goes far past the attack time, so being
    // off is what keeps the count at 0.
    volcano.rocks_left = 0;
    step_at(world, 5000);
    EXPECT_EQ(volcano.rocks_left, 0) << "an off volcano starts no eruption";
}

TEST(Volcano, FiresRocksAtRandomPointsOfTheGrownZone) {
    struct Case {
        const char* name;
        bool has_launch_point;
        Vec3 origin;
        std::uint64_t focus;
        float radius;
    };
    // Without a muzzle node, rocks start at the top centre of the bounds, (0, 0, 2) moved by (10,
    // 20, 0). With one, the node at (0.5, 0, 5) is moved instead, giving (10.5, 20, 5).
    const Case cases[] = {
        {"box top centre", false, {10.0f, 20.0f, 2.0f}, 0, 2.0f},
        {"launch point", true, {10.5f, 20.0f, 5.0f}, 0, 2.0f},
        // Seven zones with zone 6 in focus: plain weights for all, and the
        // growth of the last of the five zones.
        {"focus beyond the fifth zone", false, {10.0f, 20.0f, 2.0f}, 6, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        const auto params = volcano_params();
        // Heavy enough that the draw past the last zone, which picks none,
        // is rare.
        params->zones[0].focus_weight = 1000;
        // With focus 6 no focus weight applies, so the plain weight of zone 0 has to be the heavy
        // one. Zone 0 is still the target, but the radius is taken from zone 4.
        if (c.focus != 0) {
            params->num_zones = 7;
            params->zones[0].weight = 1000;
            params->zones[4].radius = c.radius;
        }
        MapObjectShapeInfo shape = default_map_object_shape();
        shape.has_muzzle_node = c.has_launch_point;
        shape.muzzle_node_position = {0.5f, 0.0f, 5.0f};
        const EntityId id =
            add_volcano(world, "V", params, test::translation({10.0f, 20.0f, 0.0f}), shape);
        const Bounds zone{{60.0f, 0.0f, 0.0f}, {70.0f, 10.0f, 4.0f}};
        // The zone is called "Target" in the parameters, so this also checks that names match
        // regardless of case.
        register_object_name(world, "TARGET", zone);
        auto& volcano = std::get<Volcano>(world.map_objects[0].kind);
        // Rocks are loaded by hand, so the first step fires without waiting for the attack time.
        volcano.rocks_left = 3;
        volcano.focus = c.focus;
        // The box grows by the radius on every side: with radius 2, x runs from 58 to 72.
        const Vec3 low = zone.min - Vec3{c.radius, c.radius, c.radius};
        const Vec3 high = zone.max + Vec3{c.radius, c.radius, c.radius};

        // The server and every client must draw in this order.
        std::uint32_t rng = world.rng;
        // One random bit sets the size of the salvo: a set bit gives one rock, a clear bit two.
        const std::int32_t k = 2 - static_cast<std::int32_t>((world_random_step(rng) >> 16) & 1u);
        std::vector<Vec3> velocities;
        for (std::int32_t i = 0; i < k; ++i) {
            // A draw that picks no zone ends the salvo early, but the count expected below still
            // drops by the full k.
            if (!pick_volcano_target(volcano, rng)) {
                break;
            }
            const float u1 = random_unit(rng);
            const float u2 = random_unit(rng);
            const float u3 = random_unit(rng);
            const Vec3 target{low.x + u1 * (high.x - low.x), low.y + u2 * (high.y - low.y),
                              low.z + u3 * (high.z - low.z)};
            // The launch may draw from the world it is given, so a scratch world borrows the
            // current state and hands it back. Otherwise the draws for a second rock would be out
            // of step.
            World scratch = new_world(std::nullopt);
            scratch.rng = rng;
            velocities.push_back(
                rock_launch_velocity(scratch, *params->projectile, c.origin, target));
            rng = scratch.rng;
        }

        step_at(world, 0);
        EXPECT_EQ(world.rng, rng);
        EXPECT_EQ(volcano.rocks_left, 3 - k);
        ASSERT_FALSE(velocities.empty());
        ASSERT_EQ(world.projectiles.size(), velocities.size());
        for (std::size_t i = 0; i < velocities.size(); ++i) {
            const Projectile& rock = world.projectiles[i];
            EXPECT_EQ(rock.position, c.origin);
            EXPECT_EQ(rock.velocity, velocities[i]);
            EXPECT_EQ(rock.params, params->projectile);
            EXPECT_FALSE(rock.shooter);
            EXPECT_EQ(rock.damage_scale, 1.0f);
        }
        // A step reports one event with the number of rocks launched, not one event for each rock.
        ASSERT_EQ(world.events.size(), 1u);
        EXPECT_EQ(std::get<VolcanoErupted>(world.events[0]),
                  (VolcanoErupted{id, static_cast<std::uint32_t>(velocities.size())}));
    }
}

TEST(Volcano, UnmatchedZonesCountDownWithEmptyEruptions) {
    World world = new_world(std::nullopt);
    auto params = volcano_params();
    params->num_zones = 2;
    params->zones[1] = {"Other", 1, 1, 2.0f};
    const EntityId id =
        add_volcano(world, "V", params, test::translation({}), default_map_object_shape());
    auto& volcano = std::get<Volcano>(world.map_objects[0].kind);
    volcano.rocks_left = 5;

    int steps = 0;
    // A step takes off one or two rocks, so 5 rocks need three to five steps. The limit of 10
    // keeps a broken countdown from hanging the test.
    while (volcano.rocks_left != 0 && steps < 10) {
        step_at(world, 0);
        ++steps;
    }
    EXPECT_EQ(volcano.rocks_left, 0);
    EXPECT_TRUE(world.projectiles.empty());
    const auto erupted = events_of<VolcanoErupted>(world.events);
    // Neither zone name has a registered box, so no rock can fly, yet each step still reports an
    // eruption of 0 rocks.
    EXPECT_EQ(erupted.size(), static_cast<std::size_t>(steps));
    for (const auto& e : erupted) {
        EXPECT_EQ(e, (VolcanoErupted{id, 0}));
    }
    // The eruption over, the next zone is in focus.
    EXPECT_EQ(volcano.focus, 1u);
    // The delay counts from the step that ended the eruption: clock 0 plus 100 ms.
    EXPECT_EQ(volcano.next_attack_ms, 100);
}

TEST(Volcano, WithoutProjectileCountsDownSilently) {
    World world = new_world(std::nullopt);
    add_volcano(world, "V", volcano_params(false), test::translation({}),
                default_map_object_shape());
    // The zone has a matching box here, which leaves the missing projectile as the only reason
    // that nothing flies.
    register_object_name(world, "target", {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
    auto& volcano = std::get<Volcano>(world.map_objects[0].kind);
    volcano.rocks_left = 3;
    // Three steps are enough, because a step removes at least one rock.
    for (int i = 0; i < 3 && volcano.rocks_left != 0; ++i) {
        step_at(world, 500);
    }
    EXPECT_EQ(volcano.rocks_left, 0);
    EXPECT_TRUE(world.events.empty());
    EXPECT_TRUE(world.projectiles.empty());
    // With a single zone the focus wraps straight back to 0. The next attack is due at 500 + 100 =
    // 600.
    EXPECT_EQ(volcano.focus, 0u);
    EXPECT_EQ(volcano.next_attack_ms, 600);
}

TEST(Volcano, FocusWeightReplacesThePlainWeightOfTheFocusedZone) {
    // Weights 1 and 1, zone 0 in focus with focus weight 2: the total is 3,
    // so the draw runs over 0..3: 0 and 1 pick zone 0, 2 zone 1, 3 none.
    Volcano volcano;
    auto params = volcano_params();
    params->num_zones = 2;
    params->zones[0] = {"A", 1, 2, 1.0f};
    // The focus weight 5 must have no effect, because this zone is not in focus.
    params->zones[1] = {"B", 1, 5, 1.0f};
    volcano.params = params;
    const std::optional<std::size_t> expected[] = {0, 0, 1, std::nullopt};
    bool seen[4] = {};
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        std::uint32_t state = seed;
        std::uint32_t copy = seed;
        // The remainder is taken by the total plus one, 3 + 1 = 4, which is what leaves a value
        // that picks no zone.
        const std::uint32_t r = (world_random_output(copy) >> 16) % 4u;
        SCOPED_TRACE(r);
        EXPECT_EQ(pick_volcano_target(volcano, state), expected[r]);
        // A pick costs exactly one draw, whether or not it finds a zone.
        EXPECT_EQ(state, copy);
        seen[r] = true;
    }
    // Makes sure that the seeds reached all four outcomes; otherwise a row of the table could go
    // untested.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

TEST(Volcano, NoTargetWithoutZonesOrWeight) {
    struct Case {
        const char* name;
        std::int32_t num_zones;
        std::int32_t weight;
        std::uint64_t focus;
        bool draws;
    };
    // A total weight of 0 ends the pick before a number is drawn, and a negative zone count is
    // treated like no zones.
    const Case cases[] = {
        {"no zones", 0, 1, 0, false},
        {"negative zone count", -3, 1, 0, false},
        {"zero weights", 2, 0, 1, false},
        // A focus beyond the zones leaves every plain weight, here 0 and 1.
        {"focus beyond zones", 2, 0, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = volcano_params();
        params->num_zones = c.num_zones;
        params->zones[0] = {"A", c.weight, 0, 1.0f};
        params->zones[1] = {"B", c.focus == 7 ? 1 : c.weight, 0, 1.0f};
        Volcano volcano;
        volcano.params = params;
        volcano.focus = c.focus;
        std::uint32_t state = kWorldRngSeed;
        const auto picked = pick_volcano_target(volcano, state);
        if (c.draws) {
            EXPECT_NE(state, kWorldRngSeed);
            std::uint32_t copy = kWorldRngSeed;
            // The total is 0 + 1 = 1, so the draw is 0 or 1. Zone 0 has weight 0 and cannot be
            // hit: 0 picks zone 1 and 1 picks none.
            const std::uint32_t r = (world_random_output(copy) >> 16) % 2u;
            EXPECT_EQ(picked, r == 0 ? std::optional<std::size_t>{1} : std::nullopt);
        } else {
            EXPECT_EQ(state, kWorldRngSeed);
            EXPECT_FALSE(picked);
        }
    }
}

TEST(RockLaunch, NearTargetIsShotStraightUpOrDown) {
    World world = new_world(std::nullopt);
    const auto rock = test::projectile_named("Rock");
    const std::uint32_t rng = world.rng;
    // With so little horizontal distance no arc is solved and nothing is drawn. The rock goes up
    // at its full speed of 30 if the target is higher and down otherwise, which includes a target
    // at the same height, as the third call shows.
    EXPECT_EQ(rock_launch_velocity(world, *rock, {5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 3.1f}),
              (Vec3{0.0f, 0.0f, 30.0f}));
    EXPECT_EQ(rock_launch_velocity(world, *rock, {5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, -3.1f}),
              (Vec3{0.0f, 0.0f, -30.0f}));
    EXPECT_EQ(rock_launch_velocity(world, *rock, {5.0f, 5.0f, 0.0f}, {6.0f, 5.0f, 0.0f}),
              (Vec3{0.0f, 0.0f, -30.0f}));
    EXPECT_EQ(world.rng, rng);
}

// Where the rock is when it has covered the horizontal distance, under the
// world's gravity.
float height_on_arrival(const Vec3& v, float distance, float g) {
    // The flight time follows from the horizontal speed, so this needs a velocity that is not
    // vertical.
    const float t = distance / std::sqrt(v.x * v.x + v.y * v.y);
    return v.z * t - 0.5f * g * t * t;
}

TEST(RockLaunch, ArcReachesTheTarget) {
    const auto rock = test::projectile_named("Rock");
    rock->gravity_scale = 2.0f;
    const Vec3 origin{0.0f, 0.0f, 10.0f};
    const Vec3 target{30.0f, 40.0f, 15.0f};
    // The base of 10 times the world factor 0.5 and the projectile's scale 2 gives g = 10.
    const float g = 10.0f * 0.5f * 2.0f;
    // Seeds whose draw falls on either side of one half pick the low and the
    // high arc.
    std::uint32_t low_seed = 0;
    std::uint32_t high_seed = 0;
    // Seeds start at 1 because 0 marks a seed not yet found. The loop runs until both halves have
    // turned up.
    for (std::uint32_t seed = 1; low_seed == 0 || high_seed == 0; ++seed) {
        std::uint32_t s = seed;
        (random_unit_f64(s) < 0.5 ? low_seed : high_seed) = seed;
    }
    std::optional<Vec3> arcs[2];
    for (int i = 0; i < 2; ++i) {
        World world = new_world(std::nullopt);
        world.gravity = 0.5f;
        world.rng = i == 0 ? low_seed : high_seed;
        // With speed 30, distance 50, rise 5 and g = 10, the slope is (900 plus or minus 685.6) /
        // 500, about 0.43 or 3.17. That makes v.z about 11.8 on the low arc and 28.6 on the high
        // one.
        const Vec3 v = rock_launch_velocity(world, *rock, origin, target);
        EXPECT_NE(world.rng, i == 0 ? low_seed : high_seed);
        // Both arcs must use the full speed, head along 30 to 40 in the plane (0.75) and be 5
        // above the origin after 50 units.
        EXPECT_NEAR(length(v), 30.0f, 1e-4f);
        EXPECT_NEAR(v.x / v.y, 0.75f, 1e-5f);
        EXPECT_NEAR(height_on_arrival(v, 50.0f, g), 5.0f, 0.02f);
        arcs[i] = v;
    }
    EXPECT_LT(arcs[0]->z, arcs[1]->z);

    // A target far below has no low arc to choose: nothing is drawn.
    World world = new_world(std::nullopt);
    const std::uint32_t rng = world.rng;
    const Vec3 v = rock_launch_velocity(world, *rock, origin, {30.0f, 40.0f, -500.0f});
    EXPECT_EQ(world.rng, rng);
    // An upward launch shows that the high arc was taken, although the target lies 510 below the
    // origin.
    EXPECT_GT(v.z, 0.0f);
}

TEST(RockLaunch, UnreachableOrDegenerateShotsGoStraightUp) {
    struct Case {
        const char* name;
        float speed;
        float gravity;
        Vec3 target;
        Vec3 velocity;
    };
    const float nan = std::nanf("");
    // Where no arc can be solved, the rock goes straight up at its own speed, so a speed of 0
    // gives a zero vector. In the last row a NaN passed on into the velocity would fail the
    // comparison, since NaN equals nothing.
    const Case cases[] = {
        {"beyond reach", 10.0f, 1.0f, {500.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}},
        {"no speed", 0.0f, 1.0f, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"no gravity", 30.0f, 0.0f, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 30.0f}},
        {"target not a number", 30.0f, 1.0f, {nan, 0.0f, 0.0f}, {0.0f, 0.0f, 30.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        world.gravity = c.gravity;
        auto rock = test::projectile_named("Rock");
        rock->velocity = c.speed;
        EXPECT_EQ(rock_launch_velocity(world, *rock, {}, c.target), c.velocity);
    }
}

TEST(MapObject, ClientWorldNeverSwitchesOnOrAdvances) {
    World world = new_world(std::nullopt);
    world.authority = false;
    add_power_up(world, "P", power_up(), test::translation({}), default_map_object_shape());
    add_boost_pad(world, "Pad", pad_params(2), test::translation({}), default_map_object_shape());
    add_volcano(world, "V", volcano_params(), test::translation({}), default_map_object_shape());
    // The time to come on is still 0, so with authority this object would switch on as soon as the
    // clock had passed 0.
    world.map_objects[0].on = false;
    // Rocks are loaded and the zone gets a box below, so a world with authority would fire. Here
    // the count must stay at 2.
    std::get<Volcano>(world.map_objects[2].kind).rocks_left = 2;
    register_object_name(world, "target", {{20.0f, 0.0f, 0.0f}, {30.0f, 10.0f, 4.0f}});

    for (int i = 0; i < 50; ++i) {
        // The events returned by each step must be empty too, so the client reports no change of
        // its own.
        EXPECT_TRUE(step_world(world).empty());
    }
    EXPECT_FALSE(world.map_objects[0].on);
    EXPECT_EQ(std::get<Boost>(world.map_objects[1].kind).state, 0u);
    EXPECT_EQ(std::get<Volcano>(world.map_objects[2].kind).rocks_left, 2);
    EXPECT_TRUE(world.projectiles.empty());
}

}  // namespace
}  // namespace kr::game
