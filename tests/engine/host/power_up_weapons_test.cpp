// The power-up weapons on the development asset set, in the host's game on
// a built-in battle map: each weapon the weapon pick-up rolls, given to a
// tank as the rules give it, fires its own kind of shot in the world, in the
// first game and in the next one, after the first was left.

#include <cmath>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "game/terrain.h"
#include "game/vec.h"
#include "game/world.h"
#include "gameplay/object_registry.h"
#include "platform/ascii.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

// Eight seconds: long enough for every shot to come down.
constexpr int kFlightTicks = 250;

class PowerUpWeapons : public test::DevAssetHost {
protected:
    // As the real boot leaves them: the data files' records are not the
    // boot's own, and leaving a game drops them for the next mission.
    PowerUpWeapons() {
        for (assets::DefRegistryEntry& entry : host.data.defs.entries) {
            entry.permanent = false;
        }
    }

    void tick() { host_tick(host, hooks, parts); }

    game::Tank& tank_of(gameplay::ObjectId object) {
        const auto handle = gameplay::object_tank_handle(host.world.game->registry, object);
        EXPECT_TRUE(handle);
        game::Tank* tank = game::find_tank(host.world.game->world, handle.value_or(0));
        EXPECT_NE(tank, nullptr);
        return *tank;
    }

    gameplay::ObjectId spawn_tank() {
        const auto medium = hooks.game_data().tanks.find("SilverMediumTank");
        EXPECT_TRUE(medium);
        const auto id = hooks.spawn_tank(*medium, gameplay::kOwnerPlayer, 1);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }

    // The roll's weapon of that projectile, given to the tank as taking the
    // weapon pick-up gives it. False when the roll has no such weapon.
    bool give_rolled_weapon(gameplay::ObjectId tank, std::string_view projectile) {
        const gameplay::GameplayData& data = hooks.game_data();
        for (const gameplay::WeaponRollSlot& slot : data.weapon_roll) {
            if (equals_ignore_ascii_case(data.projectiles.entries[slot.projectile].name,
                                         projectile)) {
                hooks.switch_object_def(tank, slot.projectile);
                return true;
            }
        }
        return false;
    }

    // Lets the tanks come to rest on the ground.
    void settle() {
        for (int i = 0; i < 40; ++i) {
            tick();
        }
    }

    // Puts the tank, at rest, on the ground at (x, y) of `where`.
    void place(gameplay::ObjectId object, const game::Vec3& where) {
        game::Tank& tank = tank_of(object);
        tank.position = where;
        tank.position.z =
            game::terrain_height(*host.world.game->world.terrain, where.x, where.y) + 1.0f;
        tank.velocity = {};
        settle();
    }

    struct Launch {
        std::string weapon;
        game::Vec3 velocity;
    };
    // What one pull of the trigger did until its projectiles were gone.
    struct Volley {
        std::vector<Launch> launches;
        std::size_t bounces = 0;
        // Where the first of them exploded.
        std::optional<game::Vec3> impact;
        // Tanks a projectile hit, and tanks that took damage.
        std::set<game::EntityId> direct_hits;
        std::set<game::EntityId> damaged;
    };

    Volley fire_once(gameplay::ObjectId shooter) {
        Volley volley;
        const game::EntityId gun = tank_of(shooter).id;
        // The projectiles of earlier shots, and those of this one.
        std::set<game::EntityId> earlier;
        for (const game::Projectile& p : host.world.game->world.projectiles) {
            earlier.insert(p.id);
        }
        std::set<game::EntityId> shots;
        // Held until the shot goes: a new weapon waits one reload first.
        tank_of(shooter).input.buttons = game::kFireButton;
        for (int i = 0; i < kFlightTicks; ++i) {
            tick();
            for (const game::WorldEvent& event : host.world.game_step_lists.events) {
                if (std::holds_alternative<game::Fired>(event)) {
                    tank_of(shooter).input.buttons = 0;
                    // One event a shot; its pellets are the projectiles new
                    // in the world.
                    for (const game::Projectile& p : host.world.game->world.projectiles) {
                        if (p.shooter == gun && !earlier.contains(p.id) &&
                            shots.insert(p.id).second) {
                            volley.launches.push_back({p.params->name, p.velocity});
                        }
                    }
                } else if (const auto* bounced = std::get_if<game::ProjectileBounced>(&event)) {
                    volley.bounces += shots.contains(bounced->projectile) ? 1 : 0;
                } else if (const auto* exploded = std::get_if<game::ProjectileExploded>(&event)) {
                    if (!volley.impact && shots.contains(exploded->projectile)) {
                        volley.impact = exploded->point;
                    }
                    if (exploded->hit_kind == game::TraceKind::Tank) {
                        volley.direct_hits.insert(exploded->hit_id);
                    }
                } else if (const auto* damaged = std::get_if<game::Damaged>(&event)) {
                    volley.damaged.insert(damaged->tank);
                }
            }
        }
        return volley;
    }

    HostParts parts{hooks};
};

// Shot at empty ground, then again with a second tank standing 4 m to the
// side of the first shot's impact: the launch (pellets, speed, pitch), the
// flight (bounces) and the blast (damage to a tank the shot did not hit)
// are each weapon's own.
TEST_F(PowerUpWeapons, EachRolledWeaponFiresItsOwnShot) {
    struct Case {
        const char* projectile;
        // Projectiles one pull of the trigger launches.
        std::size_t pellets;
        // The launch speed is at least this (m/s); the standard shot's is 85.
        float min_speed;
        // The launch pitch's range in degrees: flat, or lobbed high.
        float min_pitch_deg;
        float max_pitch_deg;
        // Whether the shot bounces off the ground before it explodes.
        bool bounces;
        // Whether the tank beside the impact takes damage.
        bool splash;
    };
    const Case kCases[] = {
        {"SpeedyProjectile", 1, 180.0f, -15.0f, 15.0f, false, false},
        {"BounceProjectile", 1, 0.0f, -15.0f, 15.0f, true, false},
        {"SplashProjectile", 1, 0.0f, -15.0f, 15.0f, false, true},
        {"ScatterProjectile", 7, 100.0f, -15.0f, 15.0f, false, false},
        {"MortarProjectile", 1, 0.0f, 49.9f, 65.1f, false, true},
    };

    // The second game starts after the first was left, from the data files
    // read again.
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        host_start_server(host, hooks, "missions/kr1_5.ron");
        tick();
        ASSERT_TRUE(host.world.game);
        const gameplay::ObjectId shooter = spawn_tank();
        const gameplay::ObjectId beside = spawn_tank();
        settle();
        const game::EntityId beside_id = tank_of(beside).id;
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.projectile);
            ASSERT_TRUE(give_rolled_weapon(shooter, c.projectile));
            ASSERT_TRUE(tank_of(shooter).weapon);
            EXPECT_EQ(tank_of(shooter).weapon->name, c.projectile);
            // Out of the way of the first shot: behind the shooter.
            const game::Tank& gun = tank_of(shooter);
            place(beside, gun.position - gun.rotation[1] * 40.0f);

            const Volley first = fire_once(shooter);
            ASSERT_EQ(first.launches.size(), c.pellets);
            for (const Launch& launch : first.launches) {
                EXPECT_EQ(launch.weapon, c.projectile);
                const float speed = game::length(launch.velocity);
                EXPECT_GE(speed, c.min_speed);
                const float pitch_deg =
                    std::atan2(launch.velocity.z,
                               std::hypot(launch.velocity.x, launch.velocity.y)) *
                    57.29578f;
                EXPECT_GE(pitch_deg, c.min_pitch_deg);
                EXPECT_LE(pitch_deg, c.max_pitch_deg);
            }
            EXPECT_EQ(first.bounces > 0, c.bounces) << first.bounces << " bounces";
            ASSERT_TRUE(first.impact) << "the shot came down nowhere";

            // 4 m to the side of where the first shot came down, across its
            // flight.
            const game::Vec3 along = first.launches[0].velocity;
            const float flat = std::hypot(along.x, along.y);
            ASSERT_GT(flat, 0.0f);
            const game::Vec3 side{along.y / flat * 4.0f, -along.x / flat * 4.0f, 0.0f};
            place(beside, *first.impact + side);
            const Volley second = fire_once(shooter);
            EXPECT_FALSE(second.direct_hits.contains(beside_id));
            EXPECT_EQ(second.damaged.contains(beside_id), c.splash);
        }
    }
    for (const ConsoleLine& line : host.console.log.lines) {
        EXPECT_EQ(line.text.find("which is not declared"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace kr::engine
