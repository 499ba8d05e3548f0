// Whole-step scenarios: several parts of the world working together through
// step_world, the way the server runs them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flags.h"
#include "game/world.h"
#include "game/world_step.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::events_of;

TEST(WorldScenario, FlagIsTakenCarriedAndReturned) {
    World world = new_world(test::flat_heightfield());
    const EntityId tank =
        add_tank(world, test::tank_params_named(), {0.0f, -10.0f, 0.0f}, kIdentityRotation);
    set_tank_heading(world, tank, {0.0f, -10.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    const Vec3 home{0.0f, 10.0f, 0.5f};
    const EntityId flag = add_flag(world, std::make_shared<FlagParams>(), home);

    // Full throttle towards the flag until the tank takes it.
    TankInput forward;
    forward.throttle = 1.0f;
    set_tank_input(world, tank, forward);
    std::vector<FlagPickedUp> taken;
    int steps = 0;
    for (; steps < 300 && taken.empty(); ++steps) {
        taken = events_of<FlagPickedUp>(step_world(world));
    }
    ASSERT_EQ(taken.size(), 1u) << "not taken after " << steps << " steps";
    EXPECT_EQ(taken[0], (FlagPickedUp{flag, tank}));
    EXPECT_EQ(tank_carried_flag(world, tank), std::optional<EntityId>(flag));

    // Carried: it rides on the tank from the next step on, wherever it goes.
    for (int i = 0; i < 40; ++i) {
        step_world(world);
    }
    const Tank& carrier = *find_tank(world, tank);
    const FlagState& carried = *find_flag(world, flag);
    EXPECT_TRUE(carried.carried);
    EXPECT_GT(carrier.position.y, home.y + 5.0f);
    EXPECT_NEAR(carried.position.x, carrier.position.x, 0.5f);
    EXPECT_NEAR(carried.position.y, carrier.position.y, 0.5f);
    EXPECT_GT(carried.position.z, carrier.position.z + 1.0f);
    EXPECT_EQ(carried.velocity, carrier.velocity);

    // Returned: the rules drop it and put it back at its base, where it comes
    // to rest (before resting long enough to be kicked loose) and the carrier
    // may take it again.
    set_tank_input(world, tank, TankInput{});
    drop_carried_flag(world, flag);
    place_flag(world, flag, home);
    const auto dropped = events_of<FlagDropped>(world.events);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], (FlagDropped{tank, flag}));
    EXPECT_EQ(tank_carried_flag(world, tank), std::nullopt);
    for (int i = 0; i < 20; ++i) {
        step_world(world);
    }
    const FlagState& back = *find_flag(world, flag);
    EXPECT_FALSE(back.carried);
    EXPECT_TRUE(back.at_rest);
    EXPECT_EQ(back.last_carrier, std::nullopt);
    EXPECT_NEAR(back.position.x, home.x, 0.01f);
    EXPECT_NEAR(back.position.y, home.y, 0.01f);
}

}  // namespace
}  // namespace kr::game
