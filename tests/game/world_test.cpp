/*
 * Calls the world's entity operations directly and checks the lists, the tank state and the
 * pending events they leave. Removal marks a tank but does not erase it, so tests can still read
 * it by index after find_tank stops returning it. The last tests cover client prediction, which
 * steps a single tank and returns its events apart from the pending ones. The final one runs a
 * server and a client world side by side and compares the predicted tank with the server's.
 */
#include "game/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <variant>

#include "game/flags.h"
#include "game/map_objects.h"
#include "game/snapshot.h"
#include "game/tank_index.h"
#include "game/world_step.h"
#include "platform/panic.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// Gives ground to the tests whose result depends on it; the others use a world without terrain.
World flat_world() {
    return new_world(test::flat_heightfield());
}

TEST(World, IdsAreSharedAcrossKindsAndStartAtOne) {
    World world = new_world(std::nullopt);
    EXPECT_EQ(add_tank(world, test::tank_params_named(), {}, kIdentityRotation), 1u);
    EXPECT_EQ(spawn_projectile(world, test::projectile_named(), {}, {}, std::nullopt, 1.0f), 2u);
    EXPECT_EQ(add_flag(world, std::make_shared<FlagParams>(), {}), 3u);
    EXPECT_EQ(add_power_up(world, "P", std::make_shared<PowerUpParams>(), test::translation({}),
                           default_map_object_shape()),
              4u);
    EXPECT_EQ(add_tank(world, test::tank_params_named(), {}, kIdentityRotation), 5u);
    // One counter serves tanks, projectiles, flags and power-ups, and next_id is the id the next
    // entity will take. Worlds filled in the same order therefore give out the same ids, which the
    // prediction test at the end relies on.
    EXPECT_EQ(world.next_id, 6u);
}

TEST(World, EntitiesWithoutTheirDefinitionAreRefused) {
    World world = new_world(std::nullopt);
    // The panic has to come before anything is appended, so a refused entity leaves no half-built
    // entry in the list.
    EXPECT_THROW(add_tank(world, nullptr, {}, kIdentityRotation), platform::Panic);
    EXPECT_THROW(spawn_projectile(world, nullptr, {}, {}, std::nullopt, 1.0f), platform::Panic);
    EXPECT_TRUE(world.tanks.empty());
    EXPECT_TRUE(world.projectiles.empty());
}

TEST(World, RemovedTankIsInvisibleButStaysInTheList) {
    World world = new_world(std::nullopt);
    const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    remove_tank(world, id);
    EXPECT_EQ(find_tank(world, id), nullptr);
    ASSERT_EQ(world.tanks.size(), 1u);
    EXPECT_TRUE(world.tanks[0].removed);
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(std::get<Removed>(world.events[0]).tank, id);
    // Operations on it now do nothing.
    set_tank_name(world, id, "ghost");
    // Damage to a removed tank is dropped without a Damaged event, so the Removed event stays the
    // only one pending.
    apply_tank_damage(world, id, 5.0f, std::nullopt);
    EXPECT_EQ(world.tanks[0].name, "");
    EXPECT_EQ(world.events.size(), 1u);
    EXPECT_FALSE(set_tank_weapon(world, id, test::projectile_named()));
}

TEST(World, DamageIsClampedAndScaledByArmor) {
    struct Case {
        float start;
        float amount;
        float armor;
        float cap;
        float damage;
        float reported;
    };
    // As a cap, NaN stands for no upper limit: 9 + 5 gives 14.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 5.0f, 1.0f, 10.0f, 5.0f, 5.0f},   {0.0f, 15.0f, 1.0f, 10.0f, 10.0f, 15.0f},
        {5.0f, -8.0f, 1.0f, 10.0f, 0.0f, -8.0f}, {1.0f, 3.0f, 2.0f, 10.0f, 7.0f, 6.0f},
        {9.0f, 5.0f, 1.0f, nan, 14.0f, 5.0f},    {2.0f, -2.0f, 1.0f, 10.0f, 0.0f, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.amount);
        World world = new_world(std::nullopt);
        auto params = test::tank_params_named();
        params->armor_scale = c.armor;
        params->damage_amount = c.cap;
        const EntityId id = add_tank(world, params, {}, kIdentityRotation);
        world.tanks[0].damage = c.start;
        // The amount is scaled by armor, added to the present damage and clamped to 0..cap, while
        // the event reports the scaled amount before clamping. Start 1, amount 3, armor 2 gives
        // damage 7 and reports 6; start 0, amount 15, cap 10 gives damage 10 but reports 15. A
        // negative amount heals, down to 0 at the lowest.
        apply_tank_damage(world, id, c.amount, 77u);
        EXPECT_EQ(world.tanks[0].damage, c.damage);
        // No entity 77 exists in this world, so the attacker's id is recorded without being looked
        // up. Healing records it as well.
        EXPECT_EQ(world.tanks[0].last_attacker, std::optional<EntityId>(77u));
        ASSERT_EQ(world.events.size(), 1u);
        EXPECT_EQ(std::get<Damaged>(world.events[0]), (Damaged{77u, id, c.reported}));
    }
}

TEST(World, DamageTextIsASignedIntegerFromTheTankItself) {
    struct Case {
        const char* text;
        float damage;
    };
    // The tank starts with 30 damage and armor 2; the cap is 100.
    const Case cases[] = {
        {"  -25", 0.0f}, {"\t\n10", 50.0f}, {"+7x", 44.0f},   {"abc", 30.0f},
        {"", 30.0f},     {"-5", 20.0f},     {"  3 4", 36.0f}, {"99999999999999999999", 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        World world = new_world(std::nullopt);
        auto params = test::tank_params_named();
        params->armor_scale = 2.0f;
        params->damage_amount = 100.0f;
        const EntityId id = add_tank(world, params, {}, kIdentityRotation);
        world.tanks[0].damage = 30.0f;
        // Leading blanks and a sign are accepted, and reading stops at the first character that is
        // not a digit. "+7x" adds 7 × 2 to reach 44, and "  3 4" reads 3 and reaches 36. Text
        // without a number counts as 0, and a number too large to hold ends at the cap.
        apply_tank_damage_text(world, id, c.text);
        EXPECT_EQ(world.tanks[0].damage, c.damage);
        // Set even for "abc" and the empty text: an amount of 0 still passes through the damage
        // call.
        EXPECT_EQ(world.tanks[0].last_attacker, std::optional<EntityId>(id));
    }
}

TEST(World, DamageCountsHitsAndRevengeOfTheBrain) {
    World world = new_world(std::nullopt);
    const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    world.tanks[0].brain = Brain{};
    // A reference into the tank list, valid here because no tank is added or removed while the
    // test runs.
    const Brain& brain = *world.tanks[0].brain;
    apply_tank_damage(world, id, 1.0f, 5u);  // a new attacker: a hit, no revenge
    EXPECT_EQ(brain.hit_count, 1.0f);
    EXPECT_EQ(brain.revenge_count, 0.0f);
    apply_tank_damage(world, id, 1.0f, 5u);  // the same attacker again
    apply_tank_damage(world, id, 1.0f, 5u);
    // Three damaging hits were counted, but only the two that came from the attacker already on
    // record count as revenge.
    EXPECT_EQ(brain.hit_count, 3.0f);
    EXPECT_EQ(brain.revenge_count, 2.0f);
    // A negative amount is no hit, so hit_count stays at 3 while the revenge count falls back to
    // 0.
    apply_tank_damage(world, id, -1.0f, 5u);  // healing by the same attacker ends revenge
    EXPECT_EQ(brain.revenge_count, 0.0f);
    EXPECT_EQ(brain.hit_count, 3.0f);
    apply_tank_damage(world, id, 1.0f, std::nullopt);  // no attacker: no counting at all
    EXPECT_EQ(brain.hit_count, 3.0f);
}

TEST(World, WeaponPickUpKeepsRefillsOrReplaces) {
    // Sets the fields the pick-up rules depend on. keep_previous belongs to the weapon being
    // picked up, can_be_kept to the weapon it would push aside.
    auto weapon = [](const char* name, std::int32_t rounds, bool keep_previous, bool can_be_kept) {
        auto p = test::projectile_named(name);
        p->rounds = rounds;
        p->keep_previous_weapon = keep_previous;
        p->can_be_kept = can_be_kept;
        return SharedProjectileParams(p);
    };
    const auto cannon = weapon("Cannon", 10, false, true);
    const auto rocket = weapon("Rocket", 4, true, true);
    const auto mine = weapon("Mine", 2, true, false);

    // tank_set_weapon needs no world. Its last argument is the current time, which a real change
    // of weapon writes to last_shot_ms.
    Tank tank;
    tank_set_weapon(tank, cannon, 100);
    EXPECT_EQ(tank.weapon, cannon);
    EXPECT_EQ(tank.rounds, 10);
    EXPECT_EQ(tank.last_shot_ms, 100);
    EXPECT_TRUE(tank.trigger_armed);
    EXPECT_EQ(tank.volley_left, 0);
    EXPECT_EQ(tank.kept_weapon, nullptr);

    tank.rounds = 6;
    // The rounds left are kept, 6 and not the full 10, so swapping weapons does not reload the old
    // one.
    tank_set_weapon(tank, rocket, 200);  // keeps the cannon with its 6 rounds
    EXPECT_EQ(tank.weapon, rocket);
    EXPECT_EQ(tank.kept_weapon, cannon);
    EXPECT_EQ(tank.kept_rounds, 6);

    tank.rounds = 1;
    tank.trigger_armed = false;
    // A separate parameter object whose name differs in case, so the match with the kept weapon
    // goes by name without regard to case, not by pointer.
    tank_set_weapon(tank, weapon("CANNON", 10, false, true), 300);  // refills the kept one only
    EXPECT_EQ(tank.weapon, rocket);
    EXPECT_EQ(tank.rounds, 1);
    EXPECT_EQ(tank.kept_rounds, 10);
    // A refill is no change of weapon: the time of the last shot, the trigger and the rounds in
    // hand stay as they were.
    EXPECT_EQ(tank.last_shot_ms, 200);
    EXPECT_FALSE(tank.trigger_armed);

    // There is one slot for a kept weapon. The rocket goes into it with its single round, and the
    // cannon is lost.
    tank_set_weapon(tank, mine, 400);  // the rocket is kept in the cannon's place
    EXPECT_EQ(tank.weapon, mine);
    EXPECT_EQ(tank.kept_weapon, rocket);
    EXPECT_EQ(tank.kept_rounds, 1);

    // The rocket is already the kept weapon, so the mine stays in hand and only the kept rounds
    // change, from 1 to 4.
    tank_set_weapon(tank, rocket, 500);  // the mine cannot be kept: replaced, kept one refilled
    EXPECT_EQ(tank.weapon, mine);
    EXPECT_EQ(tank.kept_rounds, 4);

    // The cannon does not keep the previous weapon, so the mine is dropped and the slot is emptied
    // too.
    tank_set_weapon(tank, cannon, 600);  // no keeping: the kept weapon is dropped
    EXPECT_EQ(tank.weapon, cannon);
    EXPECT_EQ(tank.kept_weapon, nullptr);
    EXPECT_EQ(tank.kept_rounds, 0);
}

TEST(World, HeadingComesFromTheDirectionsHorizontalPart) {
    struct Case {
        std::optional<Vec3> direction;
        Vec3 forward;
    };
    const Case cases[] = {
        {Vec3{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
        {Vec3{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {Vec3{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {Vec3{-2.0f, 0.0f, 0.5f}, {-1.0f, 0.0f, 0.0f}},
        {std::nullopt, {1.0f, 0.0f, 0.0f}},  // keeps the tank's own forward
    };
    for (const Case& c : cases) {
        World world = new_world(std::nullopt);
        // Without authority the given position is used as it is. A server world would lift the
        // tank to a free place and the position check below would fail.
        world.authority = false;
        // The rows of the rotation are right, forward and up, so this tank faces +x. That keeps
        // the case without a direction apart from the one with no horizontal part, which falls
        // back to +y.
        const EntityId id =
            add_tank(world, test::tank_params_named(), {},
                     {Vec3{0.0f, -1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}});
        // Set to nonzero values so that the reset to 0 can be seen.
        world.tanks[0].suspension_speed = {1.0f, 1.0f, 1.0f, 1.0f};
        set_tank_heading(world, id, {5.0f, 6.0f, 7.0f}, c.direction);
        const Tank& tank = world.tanks[0];
        EXPECT_EQ(tank.rotation[1], c.forward);
        // Right is forward turned a quarter clockwise seen from above: forward (0.6, 0.8) gives
        // right (0.8, −0.6).
        EXPECT_EQ(tank.rotation[0], (Vec3{c.forward.y, -c.forward.x, 0.0f}));
        EXPECT_EQ(tank.rotation[2], (Vec3{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(tank.position, (Vec3{5.0f, 6.0f, 7.0f}));
        EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
    }
}

TEST(World, HeadingOnTheServerLiftsTheTankToAFreePlace) {
    World world = flat_world();
    const EntityId a = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    // The height asked for, 50, is ignored: the tank is set from the ground up.
    set_tank_heading(world, a, {10.0f, 10.0f, 50.0f}, std::nullopt);
    // On the ground, then 15 m up: nothing else is near.
    EXPECT_EQ(world.tanks[0].position, (Vec3{10.0f, 10.0f, 15.0f}));

    const std::uint32_t rng_before = world.rng;
    const EntityId b = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    set_tank_heading(world, b, {10.0f, 10.0f, 0.0f}, std::nullopt);
    const Vec3 placed = world.tanks[1].position;
    // The first tank blocks the first try: the second is moved up by 10 m a try.
    EXPECT_NE(world.rng, rng_before);
    // A blocked try raises the height from 15 to 25, then 35 and so on. The height above 15 must
    // therefore be a whole multiple of 10, however many tries were needed.
    EXPECT_GE(placed.z, 25.0f);
    EXPECT_EQ(std::fmod(placed.z - 15.0f, 10.0f), 0.0f);
}

TEST(World, FreeSpawnGivesUpAfter64Tries) {
    World world = new_world(std::nullopt);
    auto huge = test::tank_params_named();
    // A box this large overlaps every place tried, so no try can succeed.
    huge->layout.bounds_min = {-5000.0f, -5000.0f, -5000.0f};
    huge->layout.bounds_max = {5000.0f, 5000.0f, 5000.0f};
    // The layout was changed by hand, so the rows are updated before the tank is added.
    update_suspension_rows(*huge);
    add_tank(world, huge, {}, kIdentityRotation);
    const Vec3 point = find_free_spawn(world, {}, 99u);
    // 64 lifts of 10 m on top of 15 give 655. The search still returns its last point when none
    // was free, so the result is no promise of a free place.
    EXPECT_EQ(point.z, 15.0f + 64 * 10.0f);
}

TEST(World, RemovingACarrierDropsItsFlagFirst) {
    World world = new_world(std::nullopt);
    const EntityId tank = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    const EntityId flag = add_flag(world, std::make_shared<FlagParams>(), {1.0f, 2.0f, 3.0f});
    // The link is held on both sides, by the tank and by the flag, so a carried flag set up by
    // hand needs all of these fields to agree.
    world.tanks[0].carried_flag = flag;
    world.flags[0].carried = true;
    world.flags[0].carrier = tank;
    world.flags[0].at_rest = true;
    remove_tank(world, tank);
    // The drop has to come before the removal, so that whoever reads the events in order still
    // knows the tank when its flag falls.
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(std::get<FlagDropped>(world.events[0]), (FlagDropped{tank, flag}));
    EXPECT_EQ(std::get<Removed>(world.events[1]), Removed{tank});
    const FlagState& state = world.flags[0];
    EXPECT_FALSE(state.carried);
    EXPECT_FALSE(state.at_rest);
    EXPECT_EQ(state.last_carrier, std::optional<EntityId>(tank));
    EXPECT_EQ(state.pickup_block, 30u);
    // The flag stays at its own last position; it is not moved to the carrier, which stands at the
    // origin.
    EXPECT_EQ(state.position, (Vec3{1.0f, 2.0f, 3.0f}));
}

TEST(World, NamesAreLowerCasedAndReplaced) {
    World world = new_world(std::nullopt);
    register_object_name(world, "Box1", {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}});
    register_object_name(world, "BOX1", {{3.0f, 3.0f, 3.0f}, {4.0f, 4.0f, 4.0f}});
    ASSERT_EQ(world.named_boxes.size(), 1u);
    // Names differing only in case share one lower-case key, and the later box replaces the
    // earlier one.
    EXPECT_EQ(world.named_boxes.at("box1").min, (Vec3{3.0f, 3.0f, 3.0f}));
}

TEST(World, ProjectileRecordsTheRewindOnlyWhileLatenciesAreKnown) {
    World world = new_world(std::nullopt);
    const EntityId shooter = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    const EntityId plain = spawn_projectile(world, test::projectile_named(), {}, {}, shooter, 1.0f);
    world.lag.shooter_latency[shooter] = 5.0f;
    const EntityId lagged =
        spawn_projectile(world, test::projectile_named(), {}, {}, shooter, 1.0f);
    // The entry is made at spawn time, so a latency that becomes known later does not reach back
    // to a shot already in flight.
    EXPECT_EQ(world.lag.projectile_rewind.count(plain), 0u);
    ASSERT_EQ(world.lag.projectile_rewind.count(lagged), 1u);
    EXPECT_EQ(world.lag.projectile_rewind.at(lagged).latency_ticks, 5.0f);
}

TEST(World, CloneCopiesTheBrainAndSharesTheParameters) {
    Tank tank;
    tank.params = test::tank_params_named();
    tank.name = "Alpha";
    tank.brain = Brain{};
    tank.brain->hit_count = 2.0f;
    Tank copy = clone_tank(tank);
    // The brain is a copy of its own, so this write must not reach the original. The parameters
    // are the same shared object in both tanks.
    copy.brain->hit_count = 5.0f;
    copy.name = "Beta";
    EXPECT_EQ(tank.brain->hit_count, 2.0f);
    EXPECT_EQ(tank.name, "Alpha");
    EXPECT_EQ(copy.params, tank.params);
}

TEST(World, PredictionHandsOutItsOwnEventsAndKeepsThePendingOnes) {
    World world = new_world(std::nullopt);
    const EntityId gone = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    // A faded wreck: its own step removes it.
    const EntityId wreck =
        add_tank(world, test::tank_params_named(), {20.0f, 0.0f, 0.0f}, kIdentityRotation);
    world.tanks[1].destroyed = true;
    world.tanks[1].time_dead = 100.0f;
    const EntityId other =
        add_tank(world, test::tank_params_named(), {40.0f, 0.0f, 0.0f}, kIdentityRotation);
    push_world_event(world, DryFired{99u});
    remove_tank(world, gone);
    // Holds two events, the dry fire and the removal. Prediction must neither return nor clear
    // them, since they belong to the world's next step.
    const std::vector<WorldEvent> pending = world.events;

    TankInput input;
    input.buttons = kNoControlButtons;
    const std::vector<WorldEvent> raised = predict_local_tank(world, wreck, input);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(std::get<Removed>(raised[0]), Removed{wreck});
    EXPECT_EQ(world.events, pending);
    // Every removed tank left the list, the one removed before as well.
    ASSERT_EQ(world.tanks.size(), 1u);
    EXPECT_EQ(world.tanks[0].id, other);

    input.throttle = 1.0f;
    // An ordinary step of a live tank raises nothing, but the input is stored on the tank.
    EXPECT_TRUE(predict_local_tank(world, other, input).empty());
    EXPECT_EQ(world.tanks[0].input, input);
    EXPECT_EQ(world.events, pending);
}

TEST(World, PredictionOfNoLiveTankChangesNothing) {
    World world = new_world(std::nullopt);
    const EntityId id = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    add_tank(world, test::tank_params_named(), {20.0f, 0.0f, 0.0f}, kIdentityRotation);
    remove_tank(world, id);
    TankInput input;
    input.throttle = 1.0f;
    EXPECT_TRUE(predict_local_tank(world, id, input).empty());
    EXPECT_TRUE(predict_local_tank(world, 99u, input).empty());
    // With no live tank to step, prediction returns before the clean-up, so the removed tank is
    // still in the list, unlike in the test above.
    EXPECT_EQ(world.tanks.size(), 2u);
    EXPECT_EQ(world.tanks[0].input, TankInput{});
    EXPECT_EQ(world.events.size(), 1u);
}

// A client predicting its tank's step into another tank runs the same
// contact as the server's step when it holds the other tank's exact state of
// that moment: the server steps the client's tank first, so that is the
// other's state after the step before. The other takes the pushes of the
// step as the server's does: a step may meet it twice, the second time at
// the speed the first gave it. Each server step is re-run on a
// client's world from the server's states before it; the steps where only
// the client's tank met the other (the other's own move bumping back is a
// step the client never runs) must come out to the bit.
TEST(World, PredictionOfAMoveIntoAnotherTankIsTheServersStepGivenTheOthersExactState) {
    const auto params = test::tank_params_named();
    World server = flat_world();
    // Added first, so the server steps it first. The 0.4 m sideways offset makes the first ramming
    // contact off-centre.
    const EntityId own = add_tank(server, params, {0.4f, 0.0f, 0.5f}, kIdentityRotation);
    const EntityId other =
        add_tank(server, params, {0.0f, 14.0f, 0.5f}, test::yaw_rotation(180.0f));
    World client = flat_world();
    client.authority = false;
    for (const EntityId id : {own, other}) {
        const Tank& tank = *find_tank(server, id);
        // Both worlds are filled in the same order, so the ids match and one id can be used to
        // look up a tank in either.
        ASSERT_EQ(add_tank(client, params, tank.position, tank.rotation), id);
    }
    find_tank(client, own)->replicated = true;
    // A tank fresh from add_tank takes its weapon state in its first step.
    (void)step_world(server);

    const auto place = [&](EntityId id) {
        Tank& tank = *find_tank(client, id);
        restore_tank_state(tank, collect_tank_state(*find_tank(server, id)));
        // Restoring the state moves the tank without the spatial index knowing, so the index is
        // updated by hand. It takes the tank's place in the list, found here as its offset from
        // the first element.
        reindex_tank(client, static_cast<std::size_t>(&tank - client.tanks.data()));
    };
    int contacts = 0;
    for (int step = 0; step < 1500; ++step) {
        // The client's tank turns toward the other and rams it, backing off
        // now and then.
        const Tank& from = *find_tank(server, own);
        const Vec3 to_other = find_tank(server, other)->position - from.position;
        const Vec3 ahead = from.rotation[1];
        TankInput input;
        // The cross product of heading and direction is positive when the other tank lies to the
        // left. Facing +y with the target at −x gives 0 × 0 − 1 × (−1) = 1, hence turn −1.
        input.turn = ahead.x * to_other.y - ahead.y * to_other.x > 0.0f ? -1.0f : 1.0f;
        // Out of every 70 steps, 50 drive forward and 20 back, so the tanks part and meet again
        // and do not stay pressed together.
        input.throttle = step % 70 < 50 ? 1.0f : -1.0f;
        set_tank_input(server, own, input);
        // The copies and the clock have to be taken before the server steps; afterwards its states
        // already include the move to be predicted.
        place(own);
        place(other);
        client.clock_ms = server.clock_ms;

        const std::vector<WorldEvent> events = step_world(server);
        bool own_met = false;
        bool other_met = false;
        for (const WorldEvent& event : events) {
            if (const auto* hit = std::get_if<Collided>(&event);
                hit != nullptr && hit->contact.kind == CollisionKind::Tank) {
                (hit->tank == own ? own_met : other_met) = true;
            }
        }
        // Set only around the predicted step and cleared again at once.
        client.prediction_pass = true;
        (void)predict_local_tank(client, own, input);
        client.prediction_pass = false;
        if (!own_met || other_met) {
            continue;
        }
        ++contacts;
        SCOPED_TRACE(step);
        EXPECT_EQ(collect_tank_state(*find_tank(client, own)),
                  collect_tank_state(*find_tank(server, own)));
    }
    // Steps without a suitable contact are skipped above, so without this count the test could
    // pass having compared nothing.
    EXPECT_GT(contacts, 20);
}

}  // namespace
}  // namespace kr::game
