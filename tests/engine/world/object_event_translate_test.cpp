// What a server step tells its remote clients: every projectile once, when
// it first shows up live, and the world events a client plays as effects,
// stamped with the step they happened in.

#include "engine/world/object_event_translate.h"
#include "engine/client/client_connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "engine/world/game.h"
#include "game/params.h"
#include "game/world.h"
#include "game/world_events.h"
#include "game/world_step.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_start.h"
#include "net/client.h"
#include "net/transport.h"
#include "support/dev_asset_host.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

namespace ev = game::net_event;

// The name doubles as the definition name that announcements and shots report. The fire sound
// decides whether a shot names its weapon: with an empty one, the translated Fired event carries
// an empty string. One projectile per volley keeps a trigger pull to a single Fired event, and the
// 100 ms reload spans about four steps of 32 ms.
std::shared_ptr<game::ProjectileParams> weapon(const char* name, const char* fire_sound) {
    auto params = test::projectile_named(name);
    params->fire_sound = fire_sound;
    params->rounds = 20;
    params->reload_ms = 100;
    params->volley_size = 1;
    return params;
}

// The binary search holds only while announced_projectiles is kept in ascending id order, so a
// change that appends ids unsorted would make this helper miss projectiles that were in fact
// announced.
bool announced(const HostContext& host, game::EntityId projectile) {
    const auto& ids = host.session.server_replication.announced_projectiles;
    return std::binary_search(ids.begin(), ids.end(), projectile);
}

// A world and its replication state without a host. The replication outlives single translate
// calls, which lets a test show what is remembered from one call to the next.
struct Server {
    game::World world = game::new_world(std::nullopt);
    ServerReplication replication;

    game::EntityId add_tank(const game::Vec3& at = {}) {
        return game::add_tank(world, test::tank_params_named(), at, game::kIdentityRotation);
    }
    // Nothing is stepped here, so a projectile keeps exactly the position and velocity given, and
    // the defaults 1,2,3 and 4,5,6 can be compared literally. The final 1.0f is the damage scale,
    // which comes back as the last field of the announcement.
    game::EntityId spawn(std::shared_ptr<game::ProjectileParams> params,
                         std::optional<game::EntityId> shooter, const game::Vec3& at = {1, 2, 3},
                         const game::Vec3& velocity = {4, 5, 6}) {
        return game::spawn_projectile(world, std::move(params), at, velocity, shooter, 1.0f);
    }
    // Pending events are cleared first, so the returned list is the product of this call alone.
    // The announced ids are left in place, because they are what stops a second announcement.
    std::vector<PendingObjectEvent> translate(const std::vector<game::WorldEvent>& events) {
        replication.pending_object_events.clear();
        translate_world_events(replication, world, events);
        return replication.pending_object_events;
    }
};

TEST(ObjectEventTranslate, ARealShotIsAnnouncedWithItsShotNumberThenFired) {
    Server server;
    const game::EntityId tank = server.add_tank({0, 0, 50});
    game::Tank& shooter = *game::find_tank(server.world, tank);
    // The weapon has a fire sound, so the Fired event expected below carries the name Rocket.
    game::tank_set_weapon(shooter, weapon("Rocket", "sound/rocket.wav"), 0);
    game::set_tank_input(server.world, tank, game::TankInput{.buttons = game::kFireButton});

    std::vector<game::WorldEvent> events;
    // Runs until the tank fires, at most 20 steps. Steps without a shot are translated as they
    // pass; the step with the shot is left untranslated, so that the call after the loop is the
    // first one to see the rocket.
    for (int step = 0; step < 20 && test::events_of<game::Fired>(events).empty(); ++step) {
        // Events already queued in the world since the last step are taken first, and those
        // returned by the step are appended, so the list keeps the order they arose in. The
        // explicit clear is needed because a moved-from vector has no guaranteed contents.
        events = std::move(server.world.events);
        server.world.events.clear();
        auto stepped = game::step_world(server.world);
        events.insert(events.end(), stepped.begin(), stepped.end());
        if (test::events_of<game::Fired>(events).empty()) {
            server.translate(events);
        }
    }
    const auto fired = test::events_of<game::Fired>(events);
    ASSERT_EQ(fired.size(), 1u);
    const game::Projectile* rocket = game::find_projectile(server.world, fired[0].projectile);
    ASSERT_NE(rocket, nullptr);
    // Looked up after the steps, since the shot count to compare with is the one the firing step
    // left behind.
    const auto* tank_now = game::find_tank(server.world, tank);
    ASSERT_GT(tank_now->shots_fired, 0);

    const auto pending = server.translate(events);
    // Two stamps follow from the clock after a step. What describes the resulting state, such as a
    // new projectile, gets clock / 32; what happened during the step gets one less. A clock of
    // 3200 gives 100 and 99.
    const auto q = static_cast<std::uint32_t>(server.world.clock_ms / 32);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(
        pending[0],
        (PendingObjectEvent{q, ev::ProjectileSpawned{
                                   rocket->id, "Rocket", rocket->position, rocket->velocity, tank,
                                   static_cast<std::uint32_t>(tank_now->shots_fired), "", 1.0f}}));
    EXPECT_EQ(pending[1], (PendingObjectEvent{q - 1, ev::Fired{tank, "Rocket"}}));

    // The next step knows the rocket: it is not announced again.
    game::set_tank_input(server.world, tank, game::TankInput{});
    auto next = game::step_world(server.world);
    ASSERT_NE(game::find_projectile(server.world, rocket->id), nullptr);
    for (const PendingObjectEvent& p : server.translate(next)) {
        EXPECT_FALSE(std::holds_alternative<ev::ProjectileSpawned>(p.event));
    }
}

TEST(ObjectEventTranslate, AShotAndAnEruptionInOneStepComeInTheirOrder) {
    Server server;
    server.world.clock_ms = 3200;  // the step 99 ended; its state is step 100's
    const game::EntityId tank = server.add_tank();
    // No step runs in this test, so the shot count is set by hand. The 7 must reappear as the shot
    // number of the projectile named by the Fired event.
    game::find_tank(server.world, tank)->shots_fired = 7;
    const auto rocket = weapon("Rocket", "sound/rocket.wav");
    const game::EntityId shot = server.spawn(rocket, tank);
    // The two rocks have no shooter, which the announcement expresses as shooter 0 and shot number
    // 0.
    const game::EntityId rock_a = server.spawn(weapon("Rock", ""), std::nullopt);
    const game::EntityId rock_b = server.spawn(weapon("Rock", ""), std::nullopt);

    // The Fired event links tank and projectile, and that link is what gives the announcement its
    // shot number.
    const auto pending =
        server.translate({game::Fired{"Rocket", tank, shot}, game::VolcanoErupted{30, 2}});
    // Announcements precede the world events even though they carry the later stamp, 100 against
    // 99. A client taking the list in order thus knows the projectile before it hears of the shot.
    // Within each group the order of spawning and the order of the events are kept.
    const std::vector<PendingObjectEvent> expected = {
        {100, ev::ProjectileSpawned{shot, "Rocket", {1, 2, 3}, {4, 5, 6}, tank, 7, "", 1.0f}},
        {100, ev::ProjectileSpawned{rock_a, "Rock", {1, 2, 3}, {4, 5, 6}, 0, 0, "", 1.0f}},
        {100, ev::ProjectileSpawned{rock_b, "Rock", {1, 2, 3}, {4, 5, 6}, 0, 0, "", 1.0f}},
        {99, ev::Fired{tank, "Rocket"}},
        {99, ev::VolcanoErupted{30, 2}},
    };
    EXPECT_EQ(pending, expected);
}

TEST(ObjectEventTranslate, EachWorldEventGivesItsObjectEventOrNone) {
    Server server;
    server.world.clock_ms = 640;  // step 19, end state 20
    const game::EntityId tank = server.add_tank();
    // Position and velocity differ from the helper's defaults and from the bounce event's own
    // contact point, so the bounce case can show which of them is sent.
    const game::EntityId live = server.spawn(weapon("Shell", ""), tank, {9, 8, 7}, {-1, -2, -3});
    const game::EntityId gone = server.spawn(weapon("Shell", ""), tank);
    // Index 1 is the second projectile spawned. It stays in the world's list with its flag set,
    // which must count as gone even though the entry can still be found there.
    server.world.projectiles[1].removed = true;
    server.translate({});  // the live one is known

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty made means that the event must yield nothing at all, as opposed to an event with
    // empty fields.
    struct Case {
        const char* what;
        game::WorldEvent event;
        std::optional<PendingObjectEvent> made;
    };
    // A bounce reports the live projectile's position and velocity after the step, hence stamp 20;
    // an explosion uses the event's own point and normal, so it works with the projectile gone.
    // Tank hits take the first id and static hits the second, while a ground hit drops both, even
    // 5 and 6. A collision at exactly 0.5 is dropped and one at 0.75 passes. NaN must be dropped
    // too, so the test has to be of the form "greater than the limit", which is false for NaN;
    // "return if not above" written as a less-or-equal check would let it through.
    const Case kCases[] = {
        {"dry shot", game::DryFired{tank}, PendingObjectEvent{19, ev::DryFired{tank}}},
        {"bounce, taken at the end of the step",
         game::ProjectileBounced{game::TraceKind::Terrain, 0, 0, live, {1, 1, 1}, {0, 0, 1}},
         PendingObjectEvent{20, ev::ProjectileBounced{live, {9, 8, 7}, {-1, -2, -3}}}},
        {"bounce of a removed projectile",
         game::ProjectileBounced{game::TraceKind::Terrain, 0, 0, gone, {}, {}}, std::nullopt},
        {"explosion on a tank",
         game::ProjectileExploded{
             "Shell", tank, game::TraceKind::Tank, 5, 0, gone, {1, 2, 3}, {0, 0, 1}},
         PendingObjectEvent{
             19,
             ev::ProjectileExploded{
                 gone, "Shell", {1, 2, 3}, {0, 0, 1}, {game::HitKind::Tank, 5}, tank}}},
        {"explosion on a static without a shooter",
         game::ProjectileExploded{
             "Rock", std::nullopt, game::TraceKind::Static, 0, 12, gone, {}, {}},
         PendingObjectEvent{
             19, ev::ProjectileExploded{gone, "Rock", {}, {}, {game::HitKind::Static, 12}, 0}}},
        {"explosion on the ground",
         game::ProjectileExploded{"Shell", tank, game::TraceKind::Terrain, 5, 6, gone, {}, {}},
         PendingObjectEvent{19, ev::ProjectileExploded{gone, "Shell", {}, {}, {}, tank}}},
        {"collision at 0.5", game::Collided{{game::CollisionKind::Tank, 3, 0}, tank, 0.5f},
         std::nullopt},
        {"collision at NaN", game::Collided{{}, tank, nan}, std::nullopt},
        {"collision with a tank", game::Collided{{game::CollisionKind::Tank, 3, 0}, tank, 0.75f},
         PendingObjectEvent{19, ev::Collided{tank, {game::HitKind::Tank, 3}, 0.75f}}},
        {"collision with a static", game::Collided{{game::CollisionKind::Static, 0, 4}, tank, 9.0f},
         PendingObjectEvent{19, ev::Collided{tank, {game::HitKind::Static, 4}, 9.0f}}},
        {"power-up taken", game::PowerUpSwitched{21, false},
         PendingObjectEvent{19, ev::PowerUpSwitched{21, false}}},
        {"pad used", game::PadUsed{22, tank, {0, 0, 9}},
         PendingObjectEvent{19, ev::PadUsed{22, tank}}},
        {"eruption", game::VolcanoErupted{23, 4},
         PendingObjectEvent{19, ev::VolcanoErupted{23, 4}}},
        {"thread", game::UserThreadPlayed{24, 3, 0.25f},
         PendingObjectEvent{19, ev::UserThreadPlayed{24, 3, 0.25f}}},
        {"shot without a fire sound", game::Fired{"Shell", tank, live},
         PendingObjectEvent{19, ev::Fired{tank, ""}}},
        {"shot whose projectile is gone", game::Fired{"Shell", tank, gone},
         PendingObjectEvent{19, ev::Fired{tank, ""}}},
        {"removed projectile", game::ProjectileRemoved{live}, std::nullopt},
        {"damage", game::Damaged{tank, tank, 3.0f}, std::nullopt},
        {"kill", game::KilledTank{std::nullopt, tank}, std::nullopt},
        {"tank removed", game::Removed{tank}, std::nullopt},
        {"flag dropped", game::FlagDropped{tank, 2}, std::nullopt},
        {"power-up entered", game::PowerUpEntered{"Health", 21, tank}, std::nullopt},
        {"power-up left", game::PowerUpLeft{"Health", 21, tank}, std::nullopt},
        {"pad state", game::PadStateChanged{"on", 1, 22}, std::nullopt},
        {"flag picked up", game::FlagPickedUp{2, tank}, std::nullopt},
        {"flag out of bounds", game::FlagOutOfBounds{2}, std::nullopt},
        {"brain without a projectile", game::BrainEjected{"brain.dts", std::nullopt, tank},
         std::nullopt},
    };
    // The cases share one world and run no steps, so the stamps stay 19 and 20 throughout. The
    // live projectile was announced beforehand, which is why a case can expect exactly one event
    // or none.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto pending = server.translate({c.event});
        if (c.made) {
            // A failed ASSERT leaves the whole test, so later cases are not run; the trace names
            // the case that stopped it.
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_EQ(pending[0], *c.made);
        } else {
            EXPECT_TRUE(pending.empty());
        }
    }
}

TEST(ObjectEventTranslate, AnnouncementsFollowWhatIsLiveAtEachCall) {
    Server server;
    const game::EntityId tank = server.add_tank();
    game::find_tank(server.world, tank)->shots_fired = 3;
    const auto shell = weapon("Shell", "sound/shell.wav");

    // Fired and removed within the step: never announced, and no weapon.
    const game::EntityId brief = server.spawn(shell, tank);
    // The entry remains in the list, flagged as removed, for the rest of this test.
    server.world.projectiles.back().removed = true;
    // This weapon does have a fire sound, so the empty name can only come from the projectile not
    // being live. The table test's case for a gone projectile uses a silent weapon and could not
    // tell the two reasons apart.
    EXPECT_EQ(server.translate({game::Fired{"Shell", tank, brief}}),
              (std::vector<PendingObjectEvent>{{0, ev::Fired{tank, ""}}}));

    // Exploded in its first step but still listed: announced first.
    const game::EntityId boom = server.spawn(shell, tank);
    // The explosion does not mark the projectile as removed, so it still counts as live in this
    // call and a client can be told of it before it is told of the explosion.
    const auto first = server.translate(
        {game::ProjectileExploded{"Shell", tank, game::TraceKind::Terrain, 0, 0, boom, {}, {}}});
    ASSERT_EQ(first.size(), 2u);
    // The clock is 0 here, and 0 / 32 is 0, yet the state is stamped 1. The floor of 1 leaves room
    // for the event stamp one below it, which would otherwise wrap around in an unsigned tick.
    EXPECT_EQ(first[0].tick, 1u);
    EXPECT_EQ(std::get<ev::ProjectileSpawned>(first[0].event).projectile, boom);
    EXPECT_EQ(first[1].tick, 0u);
    EXPECT_TRUE(std::holds_alternative<ev::ProjectileExploded>(first[1].event));

    // Known at the last call: nothing again. A newcomer is announced.
    EXPECT_TRUE(server.translate({}).empty());
    // Spawned without a matching Fired event, although the tank's shot count stands at 3. Copying
    // that count would tie the projectile to a shot it does not belong to.
    const game::EntityId later = server.spawn(shell, tank);
    const auto second = server.translate({});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(std::get<ev::ProjectileSpawned>(second[0].event).projectile, later);
    // Its shooter fired in an earlier step: no shot number.
    EXPECT_EQ(std::get<ev::ProjectileSpawned>(second[0].event).shot_number, 0u);
    // The ids are in ascending order, and the projectile that was gone before its first call has
    // left no trace.
    EXPECT_EQ(server.replication.announced_projectiles, (std::vector<game::EntityId>{boom, later}));
    // Listed out of their order, the same projectiles are still known.
    std::swap(server.world.projectiles.front(), server.world.projectiles.back());
    // The swap exchanges the removed first entry with the newest, so the world now lists later,
    // boom, brief. Code that compared the live ids with the known ones in list order, without
    // sorting them, would announce one of them again here.
    EXPECT_TRUE(server.translate({}).empty());
    EXPECT_EQ(server.replication.announced_projectiles, (std::vector<game::EntityId>{boom, later}));
}

TEST(ObjectEventTranslate, AnEjectedBrainShowsItsShapeAndNoShotNumber) {
    Server server;
    // Integer division gives 31 / 32 = 0, so this too relies on the state stamp being at least 1.
    server.world.clock_ms = 31;  // events at step 0, states at 1
    const game::EntityId tank = server.add_tank();
    game::find_tank(server.world, tank)->shots_fired = 4;
    const auto shell = weapon("Shell", "");
    // Both projectiles belong to the same tank and show up in the same call. What tells them apart
    // is the event that names them: Fired gives the shot number, BrainEjected gives the shape.
    const game::EntityId shot = server.spawn(shell, tank);
    const game::EntityId brain = server.spawn(weapon("Brain", ""), tank);
    server.world.projectiles.back().brain_since = 0;
    // Changed after spawning, to show that the announcement reads the scale from the projectile as
    // it stands at the call.
    server.world.projectiles.back().damage_scale = 0.0f;

    // Two projectiles and two events give three entries, since BrainEjected produces none of its
    // own and shows only in the shape field of the brain's announcement.
    const auto pending = server.translate(
        {game::Fired{"Shell", tank, shot}, game::BrainEjected{"brain_a.dts", brain, tank}});
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0],
              (PendingObjectEvent{1, ev::ProjectileSpawned{
                                         shot, "Shell", {1, 2, 3}, {4, 5, 6}, tank, 4, "", 1.0f}}));
    EXPECT_EQ(pending[1],
              (PendingObjectEvent{
                  1, ev::ProjectileSpawned{
                         brain, "Brain", {1, 2, 3}, {4, 5, 6}, tank, 0, "brain_a.dts", 0.0f}}));
    EXPECT_EQ(pending[2], (PendingObjectEvent{0, ev::Fired{tank, ""}}));
}

TEST(ObjectEventTranslate, AnotherWorldStartsWithNothingAnnounced) {
    // One replication state is handed from world to world, as its remembered ids would otherwise
    // have no chance to clash.
    ServerReplication replication;
    Game first;
    first.generation = 1;
    first.world = game::new_world(std::nullopt);
    const game::EntityId old_id =
        game::spawn_projectile(first.world, weapon("Shell", ""), {}, {}, std::nullopt, 1.0f);
    // A late clock in the old world, so that a newly built one is recognisable by its clock
    // running backwards, from 6400 to 64.
    first.world.clock_ms = 6400;
    translate_game_events(replication, first, {});
    ASSERT_EQ(replication.pending_object_events.size(), 1u);

    // The next mission's world numbers its first projectile as the old one.
    struct Case {
        const char* what;
        std::uint32_t generation;
        std::int64_t clock_ms;
    };
    // The first case differs in generation. In the second the generation is still 1, so the drop
    // in the clock is the remaining sign that the remembered ids belong to another world.
    const Case kCases[] = {
        {"another mission", 2, 64},
        {"the same mission built again", 1, 64},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Puts the replication back on the old world with its projectile known. Without it, the
        // second case would start from the state the first case left behind instead of from the
        // old mission.
        translate_game_events(replication, first, {});  // the old world once more
        Game next;
        next.generation = c.generation;
        next.world = game::new_world(std::nullopt);
        next.world.clock_ms = c.clock_ms;
        const game::EntityId id =
            game::spawn_projectile(next.world, weapon("Rocket", ""), {}, {}, std::nullopt, 1.0f);
        // The test depends on this clash: with different ids the new projectile would be announced
        // even if the old list had been kept.
        ASSERT_EQ(id, old_id);
        // Cleared by hand, because translating adds to the pending list and the repeat of the old
        // world may have put its projectile there again.
        replication.pending_object_events.clear();
        translate_game_events(replication, next, {});
        ASSERT_EQ(replication.pending_object_events.size(), 1u);
        // The definition proves that the announcement describes the new world's projectile, since
        // the ids alone cannot tell them apart.
        EXPECT_EQ(
            std::get<ev::ProjectileSpawned>(replication.pending_object_events[0].event).definition,
            "Rocket");
    }
}

// The host's game step on the shipped definitions: a heavy tank fires its
// own weapon; the step is told as object events only while a network client
// is connected.
class ObjectEventGameStep : public test::DevAssetHost {};

TEST_F(ObjectEventGameStep, TheStepIsToldOnlyWhileANetworkClientIsConnected) {
    LoadedMission mission;
    mission.generation = 5;
    host.mission.loaded = mission;
    // Turns the loaded mission into the running game; the tank can be spawned only once that world
    // exists.
    tick_mission_step(host);
    ASSERT_TRUE(host.world.game);
    const auto heavy = hooks.game_data().tanks.find("GoldHeavyTank");
    ASSERT_TRUE(heavy);
    const auto object = hooks.spawn_tank(*heavy, gameplay::kOwnerPlayer, 1);
    ASSERT_TRUE(object);
    // The registry maps the gameplay object to the tank's id in the simulated world, which input,
    // weapon and events use.
    const auto tank = gameplay::object_tank_handle(host.world.game->registry, *object);
    ASSERT_TRUE(tank);

    // Armed with its definition's own weapon.
    const game::Tank* armed = game::find_tank(host.world.game->world, *tank);
    ASSERT_NE(armed, nullptr);
    ASSERT_TRUE(armed->params->default_projectile);
    ASSERT_TRUE(
        game::set_tank_weapon(host.world.game->world, *tank, armed->params->default_projectile));

    // Holds the trigger and ticks until a shot occurs, giving up after 100 ticks. It returns right
    // after the tick with the shot, so the world's clock and shot count still describe that step
    // when the caller inspects them.
    auto fire_until_shot = [&] {
        for (int step = 0; step < 100; ++step) {
            game::set_tank_input(host.world.game->world, *tank,
                                 game::TankInput{.buttons = game::kFireButton});
            // The step's events are used up inside the tick, so a shot is recognised by the
            // counter rising. It is read anew for each tick; a missing entry is created as 0.
            const auto before = host.world.game->event_counts["Fired"];
            game_tick(host, hooks);
            if (host.world.game->event_counts["Fired"] > before) {
                return true;
            }
        }
        return false;
    };

    // Only the local player: nothing is translated.
    ASSERT_TRUE(fire_until_shot());
    EXPECT_TRUE(host.session.server_replication.pending_object_events.empty());
    EXPECT_TRUE(host.session.server_replication.announced_projectiles.empty());

    // A network client in the session table: the shot is announced, then
    // told, with the step it happened in.
    host.session.block.clients[kRemoteClientBase + 1].connection = 1;
    game::set_tank_input(host.world.game->world, *tank, game::TankInput{});
    game_tick(host, hooks);  // the earlier shots' projectiles are announced here
    host.session.server_replication.pending_object_events.clear();
    ASSERT_TRUE(fire_until_shot());
    const auto& pending = host.session.server_replication.pending_object_events;
    // The shot took place in the last tick run, so its announcements are stamped q and its events
    // q - 1.
    const auto q = static_cast<std::uint32_t>(host.world.game->world.clock_ms / 32);
    const game::Tank* shooter = game::find_tank(host.world.game->world, *tank);
    ASSERT_NE(shooter, nullptr);
    // This step's announcements come first, then its world events.
    std::optional<std::size_t> first_spawned;
    std::optional<std::size_t> fired_at;
    // The list may also hold entries from the ticks spent waiting for the shot, hence the filter
    // on both stamps. For announcements the shooter must match as well, and the first match is
    // kept because a volley can consist of several projectiles.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto* spawned = std::get_if<ev::ProjectileSpawned>(&pending[i].event);
        if (spawned && pending[i].tick == q && spawned->shooter == *tank && !first_spawned) {
            first_spawned = i;
        }
        if (std::holds_alternative<ev::Fired>(pending[i].event) && pending[i].tick == q - 1) {
            EXPECT_FALSE(fired_at) << "one shot in the step";
            fired_at = i;
        }
    }
    ASSERT_TRUE(first_spawned);
    ASSERT_TRUE(fired_at);
    EXPECT_LT(*first_spawned, *fired_at);
    const auto& spawned = std::get<ev::ProjectileSpawned>(pending[*first_spawned].event);
    // This equality holds because the shot and the projectile's first appearance fall in the same
    // step; a projectile first seen in a later step would carry 0.
    EXPECT_EQ(spawned.shot_number, static_cast<std::uint32_t>(shooter->shots_fired));
    const game::Projectile* shell =
        game::find_projectile(host.world.game->world, spawned.projectile);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(spawned.definition, shell->params->name);
    EXPECT_EQ(spawned.position, shell->position);
    EXPECT_EQ(spawned.velocity, shell->velocity);
    // The weapon comes from the shipped definitions, which may or may not give it a fire sound, so
    // the expected name follows the same rule as the translation.
    EXPECT_EQ(std::get<ev::Fired>(pending[*fired_at].event),
              (ev::Fired{*tank, shell->params->fire_sound.empty() ? "" : shell->params->name}));
    EXPECT_TRUE(announced(host, spawned.projectile));
}

// A hosted game with a player joined over a loopback socket: every host tick
// announces what is live and its send pass leaves nothing pending.
TEST_F(ObjectEventGameStep, AJoinedPlayersHostAnnouncesEachStepAndSendsItOn) {
    start_network_game();
    ASSERT_TRUE(host.session.block.server);
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);
    const auto joining = connect_loopback_client("Remy");
    ASSERT_TRUE(joining);
    net::NetClient& client = *joining;

    HostParts parts(hooks);
    // The world is checked along with the connection, because the code after the loop uses it
    // directly.
    const auto joined = [&] {
        return host.world.game &&
               std::any_of(host.session.block.clients.begin(), host.session.block.clients.end(),
                           [](const auto& c) { return c.second.connection; });
    };
    // Only keeps a broken build from spinning forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Host and client share this thread, so each pass has to drive both: the host ticks, then the
    // client reads what arrived and sends its replies. Leaving out either half would stall the
    // handshake until the deadline.
    while (!joined() && std::chrono::steady_clock::now() < deadline) {
        host_tick(host, hooks, parts);
        client.poll(session_now(host.session.block));
        (void)client.take_events();
        // The client may not have a connection yet, in which case there is nothing to send in this
        // pass.
        if (auto* connection = client.connection()) {
            connection->send(session_now(host.session.block), client.transport());
        }
        std::this_thread::yield();
    }
    // Tells a completed join from a loop that ended at its deadline.
    ASSERT_TRUE(joined());

    // Started far out at 500 and moving slowly away, so it is still live after the tick. One that
    // was gone by then would not be announced.
    const game::EntityId shell = game::spawn_projectile(host.world.game->world, weapon("Shell", ""),
                                                        {0, 0, 500}, {0, 0, 1}, std::nullopt, 1.0f);
    // A single tick must cover both halves: the step that announces the shell and the send pass
    // that empties the pending list.
    host_tick(host, hooks, parts);
    ASSERT_NE(game::find_projectile(host.world.game->world, shell), nullptr);
    EXPECT_TRUE(announced(host, shell));
    // The replication has taken over the running world's generation, which is what later lets it
    // notice a change of world.
    EXPECT_EQ(host.session.server_replication.world_generation, host.world.game->generation);
    // An empty list alone would also fit a step that was not translated at all; together with the
    // announced shell it shows that the events were produced and then passed on.
    EXPECT_TRUE(host.session.server_replication.pending_object_events.empty());
}

}  // namespace
}  // namespace kr::engine
