#pragma once

#include <memory>
#include <string>

#include "game/bot.h"
#include "game/params.h"
#include "game/world.h"
#include "support/world_fixtures.h"

// Worlds with bots in them: tuning records with the definition defaults and
// tanks that carry a brain, for the brain's and the aiming's tests.
namespace kr::test {

inline std::shared_ptr<game::BotParams> bot_params_named(const std::string& name = "TestBot") {
    auto params = std::make_shared<game::BotParams>();
    params->name = name;
    return params;
}

// A tank of the default definition facing +y.
inline game::EntityId add_plain_tank(game::World& world, const game::Vec3& at,
                                     std::int32_t team = 0) {
    const game::EntityId id =
        game::add_tank(world, tank_params_named(), at, game::kIdentityRotation);
    game::set_tank_team(world, id, team);
    return id;
}

// The same tank with a brain of `params` (the defaults without one).
inline game::EntityId add_bot_tank(game::World& world, const game::Vec3& at,
                                   game::SharedBotParams params = nullptr, std::int32_t team = 0) {
    const game::EntityId id = add_plain_tank(world, at, team);
    game::set_tank_brain(world, id, params ? std::move(params) : bot_params_named());
    return id;
}

inline game::Tank& tank_ref(game::World& world, game::EntityId id) {
    return *game::find_tank(world, id);
}

}  // namespace kr::test
