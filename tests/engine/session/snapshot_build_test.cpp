/*
 * Checks how a world is turned into the events and snapshot bytes sent to one client, and that the
 * client can rebuild the world from them. The state that matters is PeerSnapshotState, carried
 * from build to build: it remembers what was announced, which snapshots were sent in which
 * datagram, which was acknowledged and how long tanks have waited. The tests therefore call build
 * in a deliberate order, first to use up the introductions and then to see a single effect. The
 * later tests widen the scope from hand-made worlds, through parts kept between steps and a
 * simulated match with losses, to a hosted game over a real socket.
 */
#include "engine/session/snapshot_build.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/layout.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/params.h"
#include "game/snapshot.h"
#include "game/world.h"
#include "game/world_step.h"
#include "gameplay/object_registry.h"
#include "net/transport.h"
#include "platform/file_read.h"
#include "shell/vars.h"
#include "support/bot_match.h"
#include "support/bot_world.h"
#include "support/builtin_registry.h"
#include "support/dev_asset_dir.h"
#include "support/dev_asset_host.h"
#include "support/host_clients.h"
#include "support/loaded_mission.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using Event = game::NetObjectEvent;

// A small world: two tanks (the second one of "Scout" on team 2), a flag and
// one map object of each kind.
struct SmallWorld {
    game::World world = game::new_world(std::nullopt);
    game::EntityId own = 0;
    game::EntityId other = 0;
    game::EntityId flag = 0;
    game::EntityId power_up = 0;
    game::EntityId boost = 0;
    game::EntityId volcano = 0;

    // Ids are taken as things are added and stored in the fixture, so expected events can name
    // them without assuming their values. The weapon name and the 5 rounds on the own tank later
    // turn up in ControlInfo and in the snapshot header.
    SmallWorld() {
        own = test::add_plain_tank(world, {0, 0, 0});
        other = game::add_tank(world, test::tank_params_named("Scout"), {10, 0, 0},
                               game::kIdentityRotation);
        game::set_tank_team(world, other, 2);
        game::set_tank_name(world, other, "Bob");
        tank(own).weapon = test::projectile_named("Shell");
        tank(own).rounds = 5;

        game::FlagState f;
        f.id = flag = game::take_entity_id(world);
        auto params = std::make_shared<game::FlagParams>();
        params->name = "Ball";
        f.params = params;
        world.flags.push_back(f);

        auto pu = std::make_shared<game::PowerUpParams>();
        pu->name = "Health";
        auto pad = std::make_shared<game::BoostParams>();
        pad->power_up.name = "Pad";
        auto hill = std::make_shared<game::VolcanoParams>();
        hill->power_up.name = "Hill";
        power_up = add_object(game::PowerUp{pu}, {1, 2, 3});
        // The 3 is the pad's state, which must come out as pad_state in the announcement; the
        // other two kinds announce 0 there.
        boost = add_object(game::Boost{std::nullopt, pad, 3}, {4, 5, 6});
        volcano = add_object(game::Volcano{hill, 0, 0, 0}, {7, 8, 9});
    }

    game::EntityId add_object(game::MapObjectKind kind, const game::Vec3& at) {
        game::MapObject object;
        object.id = game::take_entity_id(world);
        object.kind = std::move(kind);
        object.transform = test::translation(at);
        world.map_objects.push_back(std::move(object));
        // The id is read back from the stored element, since object has been moved from by then.
        return world.map_objects.back().id;
    }

    // The id must belong to a tank still in the world: the pointer from find_tank is dereferenced
    // unchecked. Cases that remove a tank must not ask for that one again.
    game::Tank& tank(game::EntityId id) { return *game::find_tank(world, id); }
    game::MapObject& object(game::EntityId id) {
        for (auto& o : world.map_objects) {
            if (o.id == id) {
                return o;
            }
        }
        throw std::logic_error("no such object");
    }
};

// Builds the announcement expected for an active, unrotated object. The twelve floats are the
// three basis vectors of the identity followed by the position, so {1, 2, 3} fills the last three
// places.
MapObjectAnnouncement placed(const char* kind, const char* definition, const game::Vec3& at,
                             std::uint8_t pad = 0) {
    return {kind, definition, {1, 0, 0, 0, 1, 0, 0, 0, 1, at.x, at.y, at.z}, true, pad};
}

// Taking acked by value keeps the list alive until build_snapshot returns. The defaults stand for
// a client that has acknowledged nothing and sent no input.
BuiltSnapshot build(PeerSnapshotState& peer, const game::World& world,
                    std::optional<std::uint32_t> controlled, std::uint16_t datagram = 0,
                    std::vector<std::uint16_t> acked = {}, PeerInputCounts inputs = {}) {
    return build_snapshot(peer, world, {controlled, inputs, datagram, acked});
}

game::SnapshotHeader header_of(const BuiltSnapshot& built) {
    auto header = game::decode_snapshot_header(built.bytes);
    // EXPECT and a default header are used because ASSERT macros can't be used in a function that
    // returns a value. A failed decode is reported and the caller then compares against an empty
    // header.
    EXPECT_TRUE(header.ok());
    return header.ok() ? *header : game::SnapshotHeader{};
}

TEST(SnapshotBuild, ANewClientHearsOfEverythingOnceAndAFullSnapshot) {
    SmallWorld w;
    // That is 3231 ms; divided by the 32 ms of a step and cut down it gives tick 100, the value
    // expected in the header. The extra 31 shows that the tick is not rounded up.
    w.world.clock_ms = 32 * 100 + 31;
    PeerSnapshotState peer;
    const BuiltSnapshot first = build(peer, w.world, w.own, 7, {}, {12, 0, 3});
    // The order counts as well as the content, since the vectors are compared whole: tanks, then
    // flags, then map objects, and the control notice last, after the tank it refers to.
    const std::vector<Event> expected = {
        game::net_event::TankInfo{w.own, "TestTank", "", 0},
        game::net_event::TankInfo{w.other, "Scout", "Bob", 2},
        game::net_event::FlagAdded{w.flag, "Ball"},
        map_object_event(w.power_up, placed("PowerUp", "Health", {1, 2, 3})),
        map_object_event(w.boost, placed("Boost", "Pad", {4, 5, 6}, 3)),
        map_object_event(w.volcano, placed("Volcano", "Hill", {7, 8, 9})),
        game::net_event::ControlInfo{w.own, "Shell"},
    };
    EXPECT_EQ(first.events, expected);
    EXPECT_EQ(header_of(first), (game::SnapshotHeader{1, 0, 100, 12, 3, w.own, 5}));
    // The controlled tank is written first.
    EXPECT_EQ(first.written, (std::vector<std::uint32_t>{w.own, w.other}));

    // The header names baseline 0, so an empty snapshot is the right base for decoding.
    auto decoded = game::decode_snapshot(first.bytes, game::Snapshot{});
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->snapshot.value_key, w.own);
    // The controlled tank alone also travels as full state words, keyed by its id; the other tank
    // is checked through its packed entry.
    const game::TankState words = game::collect_tank_state(w.tank(w.own));
    EXPECT_EQ(decoded->snapshot.values, std::vector<std::uint32_t>(words.begin(), words.end()));
    EXPECT_EQ(decoded->snapshot.tanks.at(w.other), game::pack_tank_entry(w.tank(w.other)));
    EXPECT_EQ(decoded->snapshot.flags.size(), 1u);

    // Nothing changed: nothing more is said.
    const BuiltSnapshot second = build(peer, w.world, w.own, 8);
    // No datagram has been acknowledged yet, and still no event is repeated: events follow what
    // this peer has been told, not what it confirmed. The snapshot itself still gets a new
    // sequence and a place in the history.
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(header_of(second).sequence, 2u);
    EXPECT_EQ(peer.history.size(), 2u);

    // A client that controls nothing hears no control and gets no state
    // words.
    PeerSnapshotState watcher;
    const BuiltSnapshot watching = build(watcher, w.world, std::nullopt, 0, {}, {4, 2, 1});
    // Two tanks, one flag and three map objects make 6; the seventh event of the first client was
    // its ControlInfo.
    EXPECT_EQ(watching.events.size(), 6u);
    // With no controlled tank the id and rounds are 0. The fifth value shows how the input counts
    // combine: {4, 2, 1} gives -2, so a second count above zero is sent negated in place of the
    // third, while {12, 0, 3} above gave the third count, 3.
    EXPECT_EQ(header_of(watching), (game::SnapshotHeader{1, 0, 100, 4, -2, 0, 0}));
    auto seen = game::decode_snapshot(watching.bytes, game::Snapshot{});
    ASSERT_TRUE(seen.ok());
    EXPECT_FALSE(seen->snapshot.values.has_value());
}

TEST(SnapshotBuild, EachChangeIsAnnouncedOnce) {
    // The lambdas capture nothing, so they fit plain function pointers. The expected events are
    // worked out from the world after the change, because entity ids and a newly added tank are
    // known only then.
    struct Case {
        const char* what;
        void (*change)(SmallWorld&);
        std::vector<Event> (*events)(const SmallWorld&);
    };
    const Case cases[] = {
        {"a new display name", [](SmallWorld& w) { game::set_tank_name(w.world, w.other, "Rob"); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::TankInfo{w.other, "Scout", "Rob", 2}};
         }},
        {"a new team", [](SmallWorld& w) { game::set_tank_team(w.world, w.own, 1); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::TankInfo{w.own, "TestTank", "", 1}};
         }},
        {"another definition",
         [](SmallWorld& w) { w.tank(w.other).params = test::tank_params_named("Heavy"); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::TankInfo{w.other, "Heavy", "Bob", 2}};
         }},
        {"another weapon",
         [](SmallWorld& w) { w.tank(w.own).weapon = test::projectile_named("Rocket"); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::ControlInfo{w.own, "Rocket"}};
         }},
        {"no weapon", [](SmallWorld& w) { w.tank(w.own).weapon.reset(); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::ControlInfo{w.own, ""}};
         }},
        {"rounds used up", [](SmallWorld& w) { w.tank(w.own).rounds = 0; },
         [](const SmallWorld&) -> std::vector<Event> { return {}; }},
        {"a tank removed", [](SmallWorld& w) { game::remove_tank(w.world, w.other); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::TankRemoved{w.other}};
         }},
        {"a tank in the place of one alike",
         [](SmallWorld& w) {
             // The replacement has the same definition, place, team and name but a new id. Since
             // tanks are told apart by id, it must not pass for the old one.
             game::remove_tank(w.world, w.other);
             const auto id = game::add_tank(w.world, test::tank_params_named("Scout"), {10, 0, 0},
                                            game::kIdentityRotation);
             game::set_tank_team(w.world, id, 2);
             game::set_tank_name(w.world, id, "Bob");
         },
         [](const SmallWorld& w) -> std::vector<Event> {
             // The newcomer is announced before the old tank is removed, and the comparison
             // depends on that order. The new tank was appended last, so back() finds it.
             return {game::net_event::TankInfo{w.world.tanks.back().id, "Scout", "Bob", 2},
                     game::net_event::TankRemoved{w.other}};
         }},
        {"a flag gone", [](SmallWorld& w) { w.world.flags.clear(); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::FlagRemoved{w.flag}};
         }},
        {"a map object gone",
         [](SmallWorld& w) { w.world.map_objects.erase(w.world.map_objects.begin()); },
         [](const SmallWorld& w) -> std::vector<Event> {
             return {game::net_event::MapObjectRemoved{w.power_up}};
         }},
        {"a power-up taken", [](SmallWorld& w) { w.object(w.power_up).on = false; },
         [](const SmallWorld& w) -> std::vector<Event> {
             // A taken power-up stays in the world, so the client gets its whole announcement
             // again with active false, not a removal.
             auto state = placed("PowerUp", "Health", {1, 2, 3});
             state.active = false;
             return {map_object_event(w.power_up, state)};
         }},
        {"a map object moved", [](SmallWorld& w) { w.object(w.volcano).transform[3].x = 70; },
         [](const SmallWorld& w) -> std::vector<Event> {
             // Element 3 of the transform is the translation, so x goes from 7 to 70 and the rest
             // of the announcement stays as it was.
             return {map_object_event(w.volcano, placed("Volcano", "Hill", {70, 8, 9}))};
         }},
        // Floats compare as floats: minus zero is no change.
        {"a zero turned minus zero",
         [](SmallWorld& w) { w.object(w.boost).transform[0].y = -0.0f; },
         [](const SmallWorld&) -> std::vector<Event> { return {}; }},
        {"a pad state past 255",
         [](SmallWorld& w) { std::get<game::Boost>(w.object(w.boost).kind).state = 300; },
         [](const SmallWorld& w) -> std::vector<Event> {
             // The state is held at the top of its 8-bit field: 300 is sent as 255, where plain
             // truncation would give 44.
             return {map_object_event(w.boost, placed("Boost", "Pad", {4, 5, 6}, 255))};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallWorld w;
        PeerSnapshotState peer;
        // This build uses up the introductions, so the next one holds nothing but the effect of
        // the change. Each case gets a new world and peer, so none sees another's leftovers.
        build(peer, w.world, w.own);
        c.change(w);
        const BuiltSnapshot changed = build(peer, w.world, w.own);
        EXPECT_EQ(changed.events, c.events(w));
        // A further build without a change must be silent, which shows that the peer's record was
        // updated when the event was made.
        EXPECT_TRUE(build(peer, w.world, w.own).events.empty());
        // Rounds travel in the header of the snapshot, which is why using them up raises no event.
        // In that case the header must say 0; in the others it keeps the 5 from the fixture.
        EXPECT_EQ(header_of(changed).controlled_rounds,
                  static_cast<std::uint32_t>(w.tank(w.own).rounds));
    }

    // A removed tank leaves the priorities with its announcement.
    SmallWorld w;
    PeerSnapshotState peer;
    build(peer, w.world, w.own);
    game::remove_tank(w.world, w.other);
    build(peer, w.world, w.own);
    build(peer, w.world, w.own);
    EXPECT_FALSE(peer.send_priority.contains(w.other));
    EXPECT_FALSE(peer.known_tanks.contains(w.other));

    // A transform that is not a number never compares equal.
    w.object(w.volcano).transform[3].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(build(peer, w.world, w.own).events.size(), 1u);
    // The second build announces the volcano again although nothing was touched in between: NaN
    // differs from the NaN last sent. This is the other side of comparing as floats, where 0 and
    // -0 count as equal.
    EXPECT_EQ(build(peer, w.world, w.own).events.size(), 1u);
}

TEST(SnapshotBuild, SnapshotsAreCodedAgainstTheNewestAcknowledgedOne) {
    SmallWorld w;
    PeerSnapshotState peer;
    // Datagram numbers 100, 101, ...: snapshot n goes out in 99 + n.
    build(peer, w.world, w.own, 100);
    build(peer, w.world, w.own, 101);
    // Datagram 5000 was never sent, so acknowledging it is ignored and the baseline stays 0.
    EXPECT_EQ(header_of(build(peer, w.world, w.own, 102, {5000})).baseline, 0u);
    // Datagram 101 carried snapshot 2, so the acknowledgement is translated from a datagram number
    // to a sequence.
    EXPECT_EQ(header_of(build(peer, w.world, w.own, 103, {101})).baseline, 2u);
    // An older acknowledgement does not move the baseline back.
    EXPECT_EQ(header_of(build(peer, w.world, w.own, 104, {100})).baseline, 2u);
    EXPECT_EQ(peer.acked_sequence, 2u);

    // Unchanged since the baseline: no tank entry goes out.
    EXPECT_TRUE(build(peer, w.world, w.own, 105).written.empty());
    // One tank now differs from snapshot 2, so one entry is written; the unchanged one is filled
    // in from the baseline when decoding.
    w.tank(w.other).position.x += 1.0f;
    EXPECT_EQ(build(peer, w.world, w.own, 106).written, std::vector<std::uint32_t>{w.other});

    // Once the acknowledged snapshot has left the 32 kept, every snapshot is
    // coded against nothing until a newer one is acknowledged.
    for (std::uint16_t d = 107; d < 107 + 32; ++d) {
        build(peer, w.world, w.own, d);
    }
    // Datagrams 100 to 106 carried snapshots 1 to 7 and the loop added 8 to 39, so with 32 kept
    // the acknowledged snapshot 2 is long gone. This one, number 40, must stand alone and so holds
    // both tanks, though neither has moved since the loop began.
    const BuiltSnapshot lost = build(peer, w.world, w.own, 200);
    EXPECT_EQ(header_of(lost).baseline, 0u);
    EXPECT_EQ(lost.written.size(), 2u);
    EXPECT_EQ(header_of(build(peer, w.world, w.own, 201, {200})).baseline,
              header_of(lost).sequence);
}

TEST(SnapshotBuild, TheControlledTankFirstThenTheLongestWaiting) {
    game::World world = game::new_world(std::nullopt);
    // One tank stands exactly at the limit of 150 and one just past it, so the test pins down on
    // which side the limit itself falls.
    const auto own = test::add_plain_tank(world, {0, 0, 0});
    const auto near = test::add_plain_tank(world, {150.0f, 0, 0});
    const auto far = test::add_plain_tank(world, {0, 150.01f, 0});
    PeerSnapshotState peer;
    // The budget is ample: everything goes out, the controlled tank first,
    // and every priority starts again at 0.
    auto first = build(peer, world, far, 1);
    // Here far is the controlled tank, and both others are more than 150 from it. They gain the
    // same, and the tie goes out in the order they were added.
    EXPECT_EQ(first.written, (std::vector<std::uint32_t>{far, own, near}));
    EXPECT_EQ(peer.send_priority.at(own), 0.0f);

    // Unchanged tanks keep what they gain; within 150 of the controlled
    // tank a tank gains 1 a step, beyond it 0.25.
    EXPECT_TRUE(build(peer, world, own, 2, {1}).written.empty());
    EXPECT_TRUE(build(peer, world, own, 3, {2}).written.empty());
    // Two steps give near 1 + 1 = 2 and far 0.25 + 0.25 = 0.5. These fractions are exact in
    // binary, so comparing floats with EXPECT_EQ is sound.
    EXPECT_EQ(peer.send_priority.at(near), 2.0f);
    EXPECT_EQ(peer.send_priority.at(far), 0.5f);
    // Now they all move: the controlled tank is first whatever it gained,
    // then the highest priority.
    for (auto& tank : world.tanks) {
        tank.position.z += 1.0f;
    }
    // With this step's gain near stands at 3 and far at 0.75, which decides their order. Being
    // written then sets near back to 0.
    EXPECT_EQ(build(peer, world, own, 4, {3}).written,
              (std::vector<std::uint32_t>{own, near, far}));
    EXPECT_EQ(peer.send_priority.at(near), 0.0f);
}

// Compares the contents of two sets of parts but leaves out the roster versions, which are meant
// to differ between sets; the calling test checks those. A failed ASSERT in here leaves this
// helper only, not the test.
void expect_same_parts(const StepSnapshotParts& kept, const StepSnapshotParts& fresh) {
    EXPECT_EQ(kept.tick, fresh.tick);
    EXPECT_EQ(kept.live_tanks, fresh.live_tanks);
    EXPECT_EQ(kept.live_tank_ids, fresh.live_tank_ids);
    EXPECT_EQ(kept.live_by_id, fresh.live_by_id);
    EXPECT_EQ(kept.flag_ids, fresh.flag_ids);
    // By bits: a transform not a number is the same as itself here.
    ASSERT_EQ(kept.map_objects.size(), fresh.map_objects.size());
    for (std::size_t i = 0; i < kept.map_objects.size(); ++i) {
        const auto& [id, a] = kept.map_objects[i];
        const auto& [fresh_id, b] = fresh.map_objects[i];
        EXPECT_EQ(id, fresh_id);
        // The transform is left out of the tie, because comparing it as floats would fail for the
        // NaN case even when both sides hold the same bits.
        EXPECT_EQ(std::tie(a.kind, a.definition, a.active, a.pad_state),
                  std::tie(b.kind, b.definition, b.active, b.pad_state));
        using Bits = std::array<std::uint32_t, 12>;
        EXPECT_EQ(std::bit_cast<Bits>(a.transform), std::bit_cast<Bits>(b.transform));
    }
    EXPECT_EQ(kept.map_object_ids, fresh.map_object_ids);
    EXPECT_EQ(kept.tank_roster, fresh.tank_roster);
    EXPECT_EQ(kept.map_object_roster, fresh.map_object_roster);
    EXPECT_EQ(kept.current.tanks, fresh.current.tanks);
    EXPECT_EQ(kept.current.flags, fresh.current.flags);
}

// The server keeps one step's parts for the next and refreshes them in
// their storage: over a world that changes in every way the parts tell,
// they read as parts built afresh, a client's snapshots from them are the
// same bytes, and the rosters' versions follow their bytes.
TEST(SnapshotBuild, PartsKeptFromStepToStepReadAsPartsBuiltAfresh) {
    struct Case {
        const char* what;
        void (*change)(SmallWorld&);
    };
    // Unlike the cases of the announcement test, these run one after another on a single world,
    // and their order matters. One undoes the doubled tank id of the case before it, one puts back
    // the number replaced by NaN, and the last empties the world.
    const Case cases[] = {
        {"nothing", [](SmallWorld&) {}},
        {"a tank moved and the clock on",
         [](SmallWorld& w) {
             w.tank(w.other).position.x += 3.0f;
             // One step of 32 ms, so the tick in the parts goes up by one along with the move.
             w.world.clock_ms += 32;
         }},
        {"a new display name", [](SmallWorld& w) { game::set_tank_name(w.world, w.other, "Rob"); }},
        {"a tank added",
         [](SmallWorld& w) {
             test::add_plain_tank(w.world, {-20, 0, 5});
         }},
        {"a tank removed", [](SmallWorld& w) { game::remove_tank(w.world, w.other); }},
        {"a tank id twice", [](SmallWorld& w) { w.world.tanks.push_back(w.world.tanks.front()); }},
        {"the id once again", [](SmallWorld& w) { w.world.tanks.pop_back(); }},
        {"a map object gone",
         [](SmallWorld& w) { w.world.map_objects.erase(w.world.map_objects.begin()); }},
        {"a map object without a definition",
         [](SmallWorld& w) {
             w.add_object(game::PowerUp{}, {3, 3, 3});
         }},
        {"a pad turned power-up",
         [](SmallWorld& w) {
             auto pu = std::make_shared<game::PowerUpParams>();
             pu->name = "Armour";
             // The id stays the same while the kind changes, so a kept entry must be rewritten in
             // full: the old name and the pad state of 3 may not linger from the boost.
             w.object(w.boost).kind = game::PowerUp{pu};
         }},
        {"a transform not a number",
         [](SmallWorld& w) {
             w.object(w.volcano).transform[3].x = std::numeric_limits<float>::quiet_NaN();
         }},
        {"the transform a number again",
         [](SmallWorld& w) { w.object(w.volcano).transform[3].x = 7; }},
        {"the flags gone", [](SmallWorld& w) { w.world.flags.clear(); }},
        {"everything gone",
         [](SmallWorld& w) {
             w.world.tanks.clear();
             w.world.map_objects.clear();
         }},
    };
    SmallWorld w;
    StepSnapshotParts kept;
    // The two peers are given the same acknowledgements and datagram numbers, so any difference
    // between their snapshots must come from the parts.
    PeerSnapshotState by_kept;
    PeerSnapshotState by_fresh;
    std::uint16_t datagram = 0;
    // What a roster looked like after the previous case, so that a change of bytes can be set
    // against a change of version. No bytes go with version 0.
    struct RosterSeen {
        std::optional<std::string> bytes;
        std::uint64_t version = 0;
    };
    RosterSeen tanks_before;
    RosterSeen objects_before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(w);
        // The same kept object is refreshed in every round; a fresh one beside it shows what it
        // should read as after this change.
        refresh_step_snapshot_parts(w.world, kept);
        StepSnapshotParts fresh = step_snapshot_parts(w.world);
        expect_same_parts(kept, fresh);
        // A roster's version changes exactly when its bytes do, and never
        // repeats another parts' number.
        const auto expect_version = [](const std::optional<std::string>& roster,
                                       std::uint64_t version, const RosterSeen& before,
                                       std::uint64_t fresh_version) {
            if (!roster) {
                EXPECT_EQ(version, 0u);
                return;
            }
            EXPECT_NE(version, 0u);
            EXPECT_NE(version, fresh_version);
            // Both sides are true or both are false. In the first case the version goes from 0 to
            // something else and the bytes from none to some, so both are false; after a case that
            // leaves the roster alone both must be true.
            EXPECT_EQ(version == before.version, roster == before.bytes);
        };
        expect_version(kept.tank_roster, kept.tank_roster_version, tanks_before,
                       fresh.tank_roster_version);
        expect_version(kept.map_object_roster, kept.map_object_roster_version, objects_before,
                       fresh.map_object_roster_version);
        tanks_before = {kept.tank_roster, kept.tank_roster_version};
        objects_before = {kept.map_object_roster, kept.map_object_roster_version};
        // Acknowledges the datagram of the previous case. In the first round this is 0, which was
        // never sent, as numbering starts at 1; from then on a snapshot is coded against the one
        // before it, so the delta path is compared too.
        const std::vector<std::uint16_t> acked{datagram};
        ++datagram;
        // The last case clears the tanks, and then the client must be built for as one that
        // controls nothing.
        const auto own = game::find_tank(w.world, w.own) ? std::optional(w.own) : std::nullopt;
        const BuiltSnapshot a = build_snapshot(by_kept, w.world, kept, {own, {}, datagram, acked});
        const BuiltSnapshot b =
            build_snapshot(by_fresh, w.world, fresh, {own, {}, datagram, acked});
        EXPECT_EQ(a.events, b.events);
        EXPECT_EQ(a.bytes, b.bytes);
        EXPECT_EQ(a.written, b.written);
    }
}

// Within a metre's square of the edge (22500 < d^2 <= 22501) the distance
// itself decides: just past 150 is far.
TEST(SnapshotBuild, JustPastTheNearDistanceIsFar) {
    game::World world = game::new_world(std::nullopt);
    const auto own = test::add_plain_tank(world, {0, 0, 0});
    // 150.002 squared is about 22500.6, inside that band: a test of d^2 against 22501 alone would
    // call this tank near.
    const auto past = test::add_plain_tank(world, {0, 0, 150.002f});
    const auto edge = test::add_plain_tank(world, {0, -150.0f, 0});
    PeerSnapshotState peer;
    build(peer, world, own, 1);
    // The first build sent both tanks and set them to 0. With it acknowledged nothing needs
    // sending now, so what is left is the gain of a single step.
    build(peer, world, own, 2, {1});
    EXPECT_EQ(peer.send_priority.at(past), 0.25f);
    EXPECT_EQ(peer.send_priority.at(edge), 1.0f);
}

TEST(SnapshotBuild, FlagsAreRoundedAndClamped) {
    // Positions are expected in units of 1/64 and velocities in units of 1/32: 1.0 becomes 64, and
    // a speed of -127.97 becomes -4095.04, rounded to -4095.
    struct Case {
        game::Vec3 position;
        game::Vec3 velocity;
        std::array<std::int32_t, 3> p;
        std::array<std::int32_t, 3> v;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round away from zero: -1/128 is -0.5 units and gives -1, and a speed of 1/64 is 0.5
    // units and gives 1. In the second row 4096 would be 262144 and is held at 262143, the speed
    // 128 would be 4096 and is held at 4095, and NaN becomes 0.
    const Case cases[] = {
        {{1.0f, -1.0f / 128, 4095.98f}, {1.0f / 64, -127.97f, 0}, {64, -1, 262143}, {1, -4095, 0}},
        {{4096.0f, -5000.0f, nan}, {128.0f, -1e9f, nan}, {262143, -262143, 0}, {4095, -4095, 0}},
    };
    for (const auto& c : cases) {
        game::FlagState flag;
        flag.position = c.position;
        flag.velocity = c.velocity;
        const game::FlagEntry entry = pack_flag_entry(flag);
        EXPECT_EQ(entry.position, c.p);
        EXPECT_EQ(entry.velocity, c.v);
        EXPECT_EQ(entry.carrier, 0u);
    }
    game::FlagState carried;
    carried.carried = true;
    carried.carrier = 9;
    EXPECT_EQ(pack_flag_entry(carried).carrier, 9u);
    // A carrier id with the carried mark clear is not sent.
    carried.carried = false;
    EXPECT_EQ(pack_flag_entry(carried).carrier, 0u);
}

// Sixteen bots of the built-in table play a built-in mission of the
// development asset set while a client that controls one of them follows.
// The client loses every third snapshot; the rest it decodes against the
// baseline each one names, and once a snapshot is decoded it holds every
// live tank exactly as the server packs it.
TEST(SnapshotBuild, ASixteenTankMatchStaysWithinTheBudgetAndTheClientKeepsUp) {
    const fs::path root = test::make_dev_asset_dir("snapshot_build");
    const fs::path missions = root / "missions";
    const auto text = platform::read_whole_file(missions / "kr1_5.ron");
    ASSERT_TRUE(text.ok());
    const auto mission = test::loaded_mission_from_text(*text);
    ASSERT_TRUE(mission.has_value());
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    Result<Game> loaded = load_mission_into_world(
        assets::path_to_text(root), assets::path_to_text(missions), *mission, std::move(fields), 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Game game = std::move(loaded).value();
    test::BotMatch match(game, *mission, 11);
    for (std::size_t b = 0; b < 16; ++b) {
        // The table of bot tanks is gone through again from the start when it has fewer than 16
        // entries.
        const auto kind = test::kBotTableTanks[b % std::size(test::kBotTableTanks)];
        ASSERT_TRUE(match.add_bot(kind)) << kind;
    }

    PeerSnapshotState peer;
    std::map<std::uint32_t, game::Snapshot> held;  // by sequence
    std::vector<std::uint16_t> acked;
    std::size_t largest = 0;
    int decoded_count = 0;
    for (int step = 0; step < 1000; ++step) {
        // The world steps before the build, so the snapshot and the comparison below both show the
        // state after this step.
        match.handle(game::step_world(game.world));
        const auto datagram = static_cast<std::uint16_t>(step);
        const BuiltSnapshot built =
            build_snapshot(peer, game.world, {match.tank_of(0), {}, datagram, acked});
        // An acknowledgement is handed over once, in the build after the snapshot was decoded.
        // After a loss the list is empty and the baseline stays: step 2 is lost, so snapshot 4 of
        // step 3 still names snapshot 2, which went out in step 1.
        acked.clear();
        largest = std::max(largest, built.bytes.size());
        // Header, state words and no flags are far below the budget, so the
        // whole datagram is held to it.
        ASSERT_LE(built.bytes.size(), game::kTankSectionBudget) << step;
        // A lost snapshot is neither decoded, held nor acknowledged, so the server may not use it
        // as a baseline.
        if (step % 3 == 2) {
            continue;  // lost
        }
        const auto header = game::decode_snapshot_header(built.bytes);
        ASSERT_TRUE(header.ok());
        const game::Snapshot empty;
        const game::Snapshot* base = &empty;
        if (header->baseline != 0) {
            ASSERT_TRUE(held.contains(header->baseline)) << step;
            base = &held.at(header->baseline);
        }
        auto decoded = game::decode_snapshot(built.bytes, *base);
        ASSERT_TRUE(decoded.ok()) << step;
        game::IdMap<game::TankEntry> expected;
        for (const auto& tank : game.world.tanks) {
            if (!tank.removed) {
                expected.emplace(tank.id, game::pack_tank_entry(tank));
            }
        }
        // Entries that were not written come from the baseline, so a changed tank left out for
        // lack of room would show here as an old entry. Equality in each decoded step means the
        // budget was enough for all changes.
        ASSERT_EQ(decoded->snapshot.tanks, expected) << step;
        held[header->sequence] = decoded->snapshot;
        acked.push_back(datagram);
        ++decoded_count;
    }
    // Steps 2, 5 up to 998 are lost, 333 of the 1000, which leaves 667 decoded. The lower limits
    // on count and size guard against a run that passes because little happened.
    EXPECT_GT(decoded_count, 600);
    EXPECT_GT(largest, 200u);
    test::remove_dev_asset_dir(root);
}

// A hosted game of the development asset set: a remote player joins over a
// loopback UDP socket, drives, and reads the snapshots the host sends it.
// Each decodes over the baseline it names, the newest one holds every tank
// of the server's world as the server packs it and the remote player's own
// tank's state words, and the baselines advance as the player's connection
// acknowledges the datagrams.
using SnapshotHostLoopback = test::DevAssetHost;

TEST_F(SnapshotHostLoopback, ARemotePlayerIsSentSnapshotsOfTheServersWorld) {
    host_game_for_remote_players();
    ASSERT_TRUE(host.session.block.server);
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);
    test::HostClients remote(
        [](const net::SocketAddress&) -> std::unique_ptr<net::Transport> {
            // Port 0 lets the system choose a free port, so the client can't collide with the host
            // or another test.
            auto bound = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
            EXPECT_TRUE(bound.ok());
            return std::move(bound.value());
        },
        net::SocketAddress::loopback_v4(local->port));
    remote.join(1, {}, session_now(host.session.block));
    // Every snapshot from the first, so that each baseline is held.
    test::HostClient& player = remote.clients().front();
    player.keep_snapshots = true;
    std::map<std::uint32_t, game::Snapshot> held;
    int decoded = 0;
    int over_a_baseline = 0;
    // Decodes what has arrived since the last call, stores it under its sequence and returns the
    // newest by sequence, or nothing if none decoded. It returns a value, so it uses EXPECT with
    // continue in place of ASSERT, and one bad snapshot doesn't stop the rest.
    const auto read_snapshots = [&]() -> std::optional<game::DecodedSnapshot> {
        std::optional<game::DecodedSnapshot> newest;
        const auto arrived = std::move(player.snapshots);
        // A container that was moved from is not promised to be empty, so it is cleared before new
        // snapshots are collected in it.
        player.snapshots.clear();
        for (const auto& bytes : arrived) {
            auto header = game::decode_snapshot_header(bytes);
            EXPECT_TRUE(header.ok());
            if (!header.ok()) {
                continue;
            }
            const game::Snapshot empty;
            const game::Snapshot* base = &empty;
            if (header->baseline != 0) {
                EXPECT_TRUE(held.contains(header->baseline)) << header->baseline;
                // EXPECT reports but goes on, so the check is made again to keep held.at from
                // throwing.
                if (!held.contains(header->baseline)) {
                    continue;
                }
                base = &held.at(header->baseline);
                ++over_a_baseline;
            }
            auto snapshot = game::decode_snapshot(bytes, *base);
            EXPECT_TRUE(snapshot.ok()) << platform::describe(snapshot.error());
            if (!snapshot.ok()) {
                continue;
            }
            held[header->sequence] = snapshot->snapshot;
            ++decoded;
            if (!newest || newest->header.sequence < header->sequence) {
                newest = *snapshot;
            }
        }
        return newest;
    };
    HostParts parts(host, hooks);
    const auto tick = [&] {
        host_tick(host, hooks, parts);
        test::advance_host_clock(host);
    };
    test::run_until_all_started(host, remote, tick, 1000);
    ASSERT_EQ(remote.started(), 1u);
    // The snapshots are read during these settling rounds as well, because a later one may name
    // any of them as its baseline.
    for (int i = 0; i < 40; ++i) {
        tick();
        remote.step(session_now(host.session.block));
        read_snapshots();
    }
    ASSERT_EQ(host.session.block.clients.size(), 1u);
    const ClientId remote_id = host.session.block.clients.begin()->first;
    const auto object = host.link.control_objects.find(remote_id);
    ASSERT_NE(object, host.link.control_objects.end());
    ASSERT_TRUE(host.world.game);
    // Leads from the client's id to its controlled object and from there to the tank, giving an id
    // to compare with the header that was found on the server's side.
    const auto tank_id = gameplay::object_tank_handle(host.world.game->registry, object->second);
    ASSERT_TRUE(tank_id);

    // Counting starts over, so the limits at the end apply to the 100 rounds below and not to the
    // joining phase.
    decoded = 0;
    over_a_baseline = 0;
    int current = 0;
    std::uint32_t last_input_ack = 0;
    for (int i = 0; i < 100; ++i) {
        remote.queue_inputs(session_now(host.session.block));
        remote.step(session_now(host.session.block));
        // Reading before the tick clears out what arrived earlier, so the later read is mostly
        // about the snapshot this tick sends.
        read_snapshots();
        tick();
        remote.step(session_now(host.session.block));
        ASSERT_FALSE(player.dropped) << *player.dropped;
        const auto newest = read_snapshots();
        // Compared with the world as it was when the snapshot went out: one
        // sent after this step and read before the next.
        const game::World& world = host.world.game->world;
        // A round with no snapshot, or one from another tick, is passed over, since the world has
        // moved on and the comparison would be unfair. That is why the limit below asks for more
        // than 80 matches out of 100 and not for all.
        if (!newest || newest->header.tick != static_cast<std::uint32_t>(world.clock_ms / 32)) {
            continue;
        }
        ++current;
        EXPECT_EQ(newest->header.controlled_id, *tank_id);
        // The acknowledged input may stand still between snapshots but must not go back.
        EXPECT_GE(newest->header.input_ack, last_input_ack);
        last_input_ack = newest->header.input_ack;
        game::IdMap<game::TankEntry> expected;
        for (const auto& tank : world.tanks) {
            if (!tank.removed) {
                expected.emplace(tank.id, game::pack_tank_entry(tank));
            }
        }
        EXPECT_EQ(newest->snapshot.tanks, expected);
        const game::TankState words = game::collect_tank_state(*game::find_tank(world, *tank_id));
        EXPECT_EQ(newest->snapshot.value_key, *tank_id);
        EXPECT_EQ(newest->snapshot.values, std::vector<std::uint32_t>(words.begin(), words.end()));
    }
    EXPECT_GT(decoded, 90);
    EXPECT_GT(current, 80);
    EXPECT_GT(over_a_baseline, 80);
    // The player's commands are acknowledged as the server applies them.
    EXPECT_GT(last_input_ack, 80u);
    // The local player and the remote one: two tanks.
    EXPECT_EQ(held.rbegin()->second.tanks.size(), 2u);
}

}  // namespace
}  // namespace kr::engine
