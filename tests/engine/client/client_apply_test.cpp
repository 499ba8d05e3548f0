/*
 * Tests how a client turns queued server events, track records and snapshot headers into objects
 * of its own world. The early tests drive single functions on a bare ClientReplication: the
 * display clock, the event queue, the pairing of predicted shots and the lookup of definition
 * names. The fixtures then load a mission on one host, give it fresh replication state, queue
 * events with send() and run one client step with apply(). Because an event is queued at the
 * displayed tick and a step moves the clock by one, that next step applies it. The last test joins
 * a second host to a real server in the same process and compares the two worlds.
 */
#include "engine/client/client_apply.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/registry.h"
#include "engine/client/client_connect.h"
#include "engine/client/client_replication.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/host/loading_phases.h"
#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "engine/world/world_objects.h"
#include "game/map_objects.h"
#include "game/object_events.h"
#include "game/snapshot.h"
#include "game/world.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_start.h"
#include "platform/ascii.h"
#include "support/client_machine.h"
#include "support/dev_asset_host.h"
#include "support/host_clients.h"

namespace kr::engine {
namespace {

namespace ev = game::net_event;

// Must contain at least one power-up, or the setup of the map object tests fails.
constexpr std::string_view kMission = "missions/kr1_5.ron";

// ---- The display clock

TEST(ClientDisplayClock, StepsTowardsTheNewestTickLessTheDelay) {
    // Short of a jump, the clock moves by 1 plus a tenth of e, with that correction held to 0.05
    // either way. From 96.8, e is 98 - 97.8 = 0.2, so the clock goes to 97.8 + 0.02 = 97.82. From
    // 94, e is 3 and the correction stops at 0.05, giving 95.05. Beyond 10 in either direction the
    // clock is set to the target: 87 gives e = 10 and still creeps, 108 gives e = -11 and jumps
    // back.
    struct Case {
        const char* what;
        bool started;
        double clock;
        // Zero means that no snapshot has come in; the clock then stays unstarted and keeps its
        // value.
        std::uint32_t newest_tick;
        double expected;
    };
    // The target is newest_tick - 2.0; e = target - (clock + 1).
    const Case kCases[] = {
        {"first snapshot sets the clock", false, 0.0, 100, 98.0},
        {"no snapshot yet leaves it", false, 5.0, 0, 5.0},
        {"on time: one tick", true, 97.0, 100, 98.0},
        {"3 behind gains 0.05", true, 94.0, 100, 95.05},
        {"3 ahead loses 0.05", true, 100.0, 100, 100.95},
        {"0.2 behind gains a tenth of it", true, 96.8, 100, 97.82},
        {"exactly 10 behind does not jump", true, 87.0, 100, 88.05},
        {"20 behind jumps", true, 77.0, 100, 98.0},
        {"11 ahead jumps back", true, 108.0, 100, 98.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Fresh state for each row, so a clock started by one case cannot carry into the next.
        ClientReplication state = new_client_replication();
        state.clock_started = c.started;
        state.display_clock = c.clock;
        state.newest_tick = c.newest_tick;
        step_display_clock(state);
        EXPECT_DOUBLE_EQ(state.display_clock, c.expected);
        // A step starts the clock as soon as there is a snapshot, and does not stop one that runs.
        EXPECT_EQ(state.clock_started, c.started || c.newest_tick != 0);
    }
}

// The first step places the clock at 100 - 2 = 98. After that e is 0 at each step, so no
// correction is added and the values stay whole numbers. That is why exact equality is used here,
// and why the fixture below can count in single ticks.
TEST(ClientDisplayClock, ASnapshotEveryTickAdvancesItByExactlyOne) {
    ClientReplication state = new_client_replication();
    state.newest_tick = 100;
    step_display_clock(state);
    EXPECT_EQ(state.display_clock, 98.0);
    for (int i = 1; i <= 50; ++i) {
        ++state.newest_tick;
        step_display_clock(state);
        EXPECT_EQ(state.display_clock, 98.0 + i);
    }
}

// ---- Queueing and due events

game::NetObjectEvent fired(std::uint32_t tank, std::string weapon) {
    // The weapon text doubles as a label, so a test can tell queued events apart after they have
    // been applied.
    return ev::Fired{tank, std::move(weapon)};
}

// Arrival numbers start at 1 and follow the order of queueing. At clock 5.0 the ticks 5, 3, 5 and
// 4 are due, which are arrivals 1, 3, 4 and 6, while ticks 6 and 7 stay behind. The due list comes
// back in arrival order and is not sorted by tick; the ordering by tick shows only when
// apply_snapshots applies the events.
TEST(ClientDueEvents, TakesThoseAtOrBelowTheClockAndKeepsTheRestInOrder) {
    ClientReplication state = new_client_replication();
    ConsoleLog log;
    // Log lines are kept in the log without being echoed.
    log.echo = false;
    const std::uint32_t ticks[] = {5, 6, 3, 5, 7, 4};
    for (const std::uint32_t tick : ticks) {
        match_predicted_shot(log, state, tick, fired(1, std::to_string(tick)));
    }
    const std::vector<PendingEvent> due = take_due_events(state.pending_events, 5.0);
    std::vector<std::uint64_t> due_arrivals;
    for (const PendingEvent& e : due) {
        due_arrivals.push_back(e.arrival);
    }
    EXPECT_EQ(due_arrivals, (std::vector<std::uint64_t>{1, 3, 4, 6}));
    ASSERT_EQ(state.pending_events.size(), 2u);
    EXPECT_EQ(state.pending_events[0].tick, 6u);
    EXPECT_EQ(state.pending_events[0].arrival, 2u);
    EXPECT_EQ(state.pending_events[1].tick, 7u);
    // Taking events out leaves the counter alone, so later arrivals keep numbering on from 6.
    EXPECT_EQ(state.event_counter, 6u);
}

// A predicted tank with shots under shot number 3.
PredictionState predicting(std::uint32_t server_tank) {
    // The three records lie 10, 0 and 5 along x, so a test picks one by the position it confirms.
    // Their order matters as well, since removal moves the last record into the gap.
    PredictionState prediction;
    prediction.predicted_tank = PredictedTank{server_tank, 99};
    prediction.pending_shots[3] = {
        ShotRecord{501, {10.0f, 0.0f, 0.0f}, 0},
        ShotRecord{502, {0.0f, 0.0f, 0.0f}, 0},
        ShotRecord{503, {5.0f, 0.0f, 0.0f}, 0},
    };
    return prediction;
}

// Confirming consumes the record, so the three calls that succeed empty shot number 3 one record
// at a time.
TEST(ClientShotConfirmation, TakesTheNearestShotAndCountsIt) {
    PredictionState prediction = predicting(7);
    // No shots are held under number 4. The call finds nothing and leaves the statistics alone, as
    // the count of 1 further down shows.
    EXPECT_EQ(confirm_predicted_shot(prediction, 4, {}), std::nullopt);
    // 502 at the origin is 0.03 away: a close confirmation. The last record
    // takes its place.
    EXPECT_EQ(confirm_predicted_shot(prediction, 3, {0.03f, 0.0f, 0.0f}), 502u);
    ASSERT_EQ(prediction.pending_shots[3].size(), 2u);
    EXPECT_EQ(prediction.pending_shots[3][1].projectile, 503u);
    EXPECT_EQ(prediction.statistics.shots_confirmed, 1u);
    EXPECT_EQ(prediction.statistics.confirmed_close, 1u);
    EXPECT_FLOAT_EQ(prediction.statistics.max_confirm_distance, 0.03f);

    // Records 501 at x = 10 and 503 at x = 5 are left. From x = 9 they are 1 and 4 away, so 501 is
    // taken; a distance of 1 raises the maximum but does not count as close.
    EXPECT_EQ(confirm_predicted_shot(prediction, 3, {9.0f, 0.0f, 0.0f}), 501u);
    EXPECT_FLOAT_EQ(prediction.statistics.max_confirm_distance, 1.0f);
    // A NaN distance takes the first record and changes no maximum.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(confirm_predicted_shot(prediction, 3, {nan, 0.0f, 0.0f}), 503u);
    // The entry for a shot number goes away with its last record, so no empty lists stay in the
    // map.
    EXPECT_FALSE(prediction.pending_shots.contains(3));
    EXPECT_EQ(prediction.statistics.shots_confirmed, 3u);
    EXPECT_EQ(prediction.statistics.confirmed_close, 1u);
    EXPECT_FLOAT_EQ(prediction.statistics.max_confirm_distance, 1.0f);
}

// A spawn reported by the server is paired when its shooter is the predicted tank and records are
// waiting under its shot number. Pairing maps the server's projectile id to the local projectile
// already in flight, so no second one has to be made for the same shot.
TEST(ClientShotConfirmation, APredictedShotIsPairedInsteadOfQueued) {
    ClientReplication state = new_client_replication();
    ConsoleLog log;
    log.echo = false;
    state.prediction = predicting(7);
    ev::ProjectileSpawned shot;
    shot.projectile = 40;
    shot.shooter = 7;
    shot.shot_number = 3;
    shot.position = {5.0f, 0.0f, 0.0f};
    match_predicted_shot(log, state, 10, shot);
    // Record 503 lies exactly at the reported position, x = 5, so it is the nearest of the three.
    EXPECT_EQ(state.projectiles.at(40), 503u);
    EXPECT_TRUE(state.pending_events.empty());

    // Another tank's shot, a shot without number and one nothing predicted
    // are queued.
    shot.projectile = 41;
    // Shot number 3 still has two records here, so only the different shooter keeps this one from
    // being paired.
    shot.shooter = 8;
    match_predicted_shot(log, state, 10, shot);
    shot.projectile = 42;
    shot.shooter = 7;
    shot.shot_number = 0;
    match_predicted_shot(log, state, 10, shot);
    shot.projectile = 43;
    shot.shot_number = 9;
    match_predicted_shot(log, state, 10, shot);
    ASSERT_EQ(state.pending_events.size(), 3u);
    // The third queued event has arrival 3, so the paired shot used up no arrival number.
    EXPECT_EQ(state.pending_events[2].arrival, 3u);
    EXPECT_FALSE(state.projectiles.contains(43));
}

// ---- Definition names

TEST(ClientDefNames, HashTextsResolveThroughTheRegistry) {
    // A text made of # and hexadecimal digits is read as a name hash; a leading plus sign, short
    // forms and either letter case are accepted. Text that does not parse, such as #-2a or a lone
    // #, is returned unchanged, and so is a plain name. A well-formed hash that nothing matches
    // gives an empty string.
    assets::DefRegistry defs;
    ASSERT_TRUE(assets::merge_def_record(defs, "ProjectileDef", "Cannon", std::nullopt, false, {}));
    ClientReplication state = new_client_replication();
    // Put in by hand and absent from the registry, so it also shows whether filling the cache
    // keeps what was there.
    state.def_names[0x2a] = "Answer";
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case kCases[] = {
        {"#0000002a", "Answer"}, {"#2A", "Answer"}, {"#+2a", "Answer"},
        {"#-2a", "#-2a"},        {"#", "#"},        {"#xyz", "#xyz"},
        {"Cannon", "Cannon"},    {"#+", "#+"},      {"#12345678", ""},
    };
    // The order of the cases matters to the checks after the loop: the last row is the one hash
    // that misses, and that miss brings the registry's names into the cache.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(resolve_def_name(state, defs, c.text), c.expected);
    }
    // A miss filled the cache from the registry without emptying it.
    const std::string cannon = game::name_hash_text(game::fnv1a_lower("cannon"));
    EXPECT_EQ(state.def_names.at(game::fnv1a_lower("cannon")), "Cannon");
    EXPECT_EQ(resolve_def_name(state, defs, cannon), "Cannon");
    EXPECT_EQ(state.def_names.at(0x2a), "Answer");
}

// The hash ignores letter case, so Shell and SHELL share one key. The record merged later supplies
// the spelling that comes back.
TEST(ClientDefNames, TheNewestRecordOfAHashWins) {
    assets::DefRegistry defs;
    ASSERT_TRUE(assets::merge_def_record(defs, "ProjectileDef", "Shell", std::nullopt, false, {}));
    ASSERT_TRUE(assets::merge_def_record(defs, "ProjectileDef", "SHELL", std::nullopt, false, {}));
    ClientReplication state = new_client_replication();
    EXPECT_EQ(resolve_def_name(state, defs, game::name_hash_text(game::fnv1a_lower("shell"))),
              "SHELL");
}

// ---- Application to a world

// The server's mission loaded as the game of the host, with a fresh client
// replication state whose clock has started at 98.
class ClientApply : public test::DevAssetHost {
protected:
    // Starting the server and ticking once loads the mission; only then is there a world to apply
    // events to. Since apply() raises newest_tick before stepping, the clock starts at 101 - 2 =
    // 99.
    void SetUp() override {
        host_start_server(host, hooks, kMission);
        host_tick(host, hooks, parts);
        ASSERT_TRUE(host.world.game);
        host.client.client_replication = new_client_replication();
        state().newest_tick = 100;
        apply();
    }

    // Valid only once SetUp has filled the optional. world() likewise needs a loaded game, so it
    // must not be called after a test resets host.world.game.
    ClientReplication& state() { return *host.client.client_replication; }
    game::World& world() { return host.world.game->world; }

    // One host tick of the client with a new snapshot: the clock advances by
    // exactly one.
    void apply() {
        // Raising the newest tick first keeps the clock exactly on its target, so the step has no
        // correction. Without it the clock would get ahead and advance by less than one.
        ++state().newest_tick;
        // A true result tells the caller to start play. apply_snapshots is not handed the host's
        // dialogs, so the play screen is put up by the call below.
        if (apply_snapshots(host.client, host.world, host.data, host.console.log)) {
            HostDialogEffects effects(host);
            start_target_practice(host.console.log, host.legacy, effects, host.rules,
                                  host.time_scale);
        }
    }

    // Queued at the tick being displayed, so applied at the next call.
    void send(game::NetObjectEvent event) {
        // With the clock at 99 the event gets tick 99, and the next apply() moves the clock to 100
        // and finds it due. The cast drops nothing, because the fixture's clock stays on whole
        // numbers.
        match_predicted_shot(host.console.log, state(),
                             static_cast<std::uint32_t>(state().display_clock), std::move(event));
    }

    void track(std::uint32_t server_id, std::uint32_t tick) {
        // Goes straight into the track table without passing the event queue, so the record is
        // there before the next apply(). The record's entry keeps its default values.
        state().tank_tracks[server_id].push_back(SnapshotTrackRecord{tick, {}});
    }

    // A tank the server announced, with a track that is due.
    const ReplicatedObject& make_tank(std::uint32_t server_id, const std::string& def) {
        // Tick 0 lies far behind the clock, so the announcement and the due track meet in a single
        // call and the tank exists on return. The result refers to the entry in the table; the
        // tests copy it, because later events may replace or erase that entry.
        send(ev::TankInfo{server_id, def, "P" + std::to_string(server_id), 1});
        track(server_id, 0);
        apply();
        return state().tanks.at(server_id);
    }

    std::string first_def_of_class(std::string_view class_name) const {
        // Gives the first match in registry order, so tests need not name a definition of the
        // shipped data. When none matches, the failure is recorded but the test runs on with an
        // empty name.
        for (const assets::DefRegistryEntry& entry : host.data.defs.entries) {
            if (equals_ignore_ascii_case(entry.record.class_name, class_name)) {
                return entry.record.name;
            }
        }
        ADD_FAILURE() << "no " << class_name;
        return {};
    }

    template <typename E>
    std::vector<E> world_events() const {
        // Keeps the order of the world's list, so the positions in the result show the order in
        // which events were applied. Tests clear the list beforehand when they count events of one
        // call only.
        std::vector<E> out;
        for (const game::WorldEvent& e : host.world.game->world.events) {
            if (const auto* x = std::get_if<E>(&e)) {
                out.push_back(*x);
            }
        }
        return out;
    }

    std::size_t console_lines(std::string_view text) const {
        // Counts lines whose whole text matches, at whatever level they were logged.
        std::size_t n = 0;
        for (const ConsoleLine& line : host.console.log.lines) {
            n += line.text == text ? 1 : 0;
        }
        return n;
    }

    HostParts parts{host, hooks};
};

// One step moves the clock to clock + 1, so a, b and c are due and the event at clock + 2 stays
// queued. Tick decides first, which puts a in front although it arrived third; b and c share a
// tick and keep their arrival order.
TEST_F(ClientApply, EventsOfOneCallApplyInTickThenArrivalOrder) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    world().events.clear();
    const auto clock = static_cast<std::uint32_t>(state().display_clock);
    match_predicted_shot(host.console.log, state(), clock + 1, fired(7, "b"));
    match_predicted_shot(host.console.log, state(), clock + 1, fired(7, "c"));
    match_predicted_shot(host.console.log, state(), clock, fired(7, "a"));
    match_predicted_shot(host.console.log, state(), clock + 2, fired(7, "later"));
    apply();
    const auto shots = world_events<game::Fired>();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].weapon, "a");
    EXPECT_EQ(shots[1].weapon, "b");
    EXPECT_EQ(shots[2].weapon, "c");
    EXPECT_EQ(shots[0].tank, tank.handle);
    EXPECT_EQ(state().pending_events.size(), 1u);
}

TEST_F(ClientApply, AnnouncedTankAppearsWhenItsTrackComesDue) {
    send(ev::TankInfo{7, "GoldHeavyTank", "Ann", 2});
    state().tank_tracks[8];  // a track without records
    send(ev::TankInfo{8, "GoldHeavyTank", "Empty", 1});
    send(ev::TankInfo{9, "GoldHeavyTank", "Trackless", 1});
    // The track begins 3 ticks ahead. After one step it is 2 ahead and the tank is not made; after
    // the second it is 1 ahead and the tank appears.
    const auto clock = static_cast<std::uint32_t>(state().display_clock);
    // Due once the clock is within one tick of the first record.
    track(7, clock + 3);
    apply();
    EXPECT_FALSE(state().tanks.contains(7));
    apply();
    ASSERT_TRUE(state().tanks.contains(7));
    // Neither an empty track nor a missing one lets a tank appear, however long the clock runs.
    // The announcement is kept meanwhile, so a track arriving later could still complete it.
    for (int i = 0; i < 30; ++i) {
        apply();
    }
    EXPECT_FALSE(state().tanks.contains(8));
    EXPECT_FALSE(state().tanks.contains(9));
    EXPECT_TRUE(state().announced_tanks.contains(9));

    const ReplicatedObject made = state().tanks.at(7);
    const game::Tank* tank = game::find_tank(world(), made.handle);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->name, "Ann");
    EXPECT_EQ(tank->team, 2);
    EXPECT_TRUE(tank->replicated);
    EXPECT_EQ(tank->position.z, 1.0f);
    // The registry object and the world's tank are two records of one thing, and this is the link
    // from the first to the second.
    EXPECT_EQ(gameplay::object_tank_handle(host.world.game->registry, made.object_id), made.handle);
}

TEST_F(ClientApply, TankInfoWithTheSameDefinitionRenamesAndAnotherReplaces) {
    // A copy, since the entry for tank 7 is replaced further down while the old handle and object
    // id are still needed for comparison.
    const ReplicatedObject first = make_tank(7, "GoldHeavyTank");
    send(ev::TankInfo{7, "goldheavytank", "Renamed", 3});
    apply();
    // Definitions are compared without regard to letter case, so the same object stays and only
    // its name and team change. The stored announcement does take on the new spelling.
    EXPECT_EQ(state().tanks.at(7), first);
    EXPECT_EQ(game::find_tank(world(), first.handle)->name, "Renamed");
    EXPECT_EQ(game::find_tank(world(), first.handle)->team, 3);
    EXPECT_EQ(state().announced_tanks.at(7).def_name, "goldheavytank");

    send(ev::TankInfo{7, "GoldMediumTank", "Renamed", 3});
    apply();
    // A change of kind removes both the world's tank and its registry entry; only the track is
    // kept, which lets the replacement be made within the same call.
    EXPECT_EQ(game::find_tank(world(), first.handle), nullptr);
    EXPECT_EQ(gameplay::object_entry(host.world.game->registry, first.object_id), nullptr);
    // Its track is due already, so it is back at once as the new kind.
    const ReplicatedObject second = state().tanks.at(7);
    EXPECT_NE(second.object_id, first.object_id);
    const game::Tank* tank = game::find_tank(world(), second.handle);
    ASSERT_NE(tank, nullptr);
    EXPECT_TRUE(equals_ignore_ascii_case(tank->params->name, "GoldMediumTank"));

    send(ev::TankRemoved{7});
    apply();
    // Removal clears the three tables together. An announcement or track left behind could bring
    // the tank back on a later step.
    EXPECT_FALSE(state().tanks.contains(7));
    EXPECT_FALSE(state().announced_tanks.contains(7));
    EXPECT_FALSE(state().tank_tracks.contains(7));
    EXPECT_EQ(game::find_tank(world(), second.handle), nullptr);
}

TEST_F(ClientApply, UnknownTankDefinitionIsForgottenWithALine) {
    send(ev::TankInfo{7, "NoSuchTank", "X", 1});
    track(7, 0);
    apply();
    EXPECT_FALSE(state().tanks.contains(7));
    // Dropping the announcement is what keeps the warning to one line; otherwise the due track
    // would cause another attempt on the next step.
    EXPECT_FALSE(state().announced_tanks.contains(7));
    ASSERT_EQ(console_lines("net: no tank def NoSuchTank"), 1u);
    for (const ConsoleLine& line : host.console.log.lines) {
        if (line.text == "net: no tank def NoSuchTank") {
            EXPECT_EQ(line.level, LogLevel::warning);
        }
    }
    apply();
    EXPECT_EQ(console_lines("net: no tank def NoSuchTank"), 1u);
}

TEST_F(ClientApply, ControlledObjectFollowsTheHeaderId) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    EXPECT_FALSE(state().control_object);
    host.frame.video_initialised = true;
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 0}));
    // Stands in for the id a snapshot header brings. It is the server's id, which the step
    // translates into the local registry object.
    state().controlled_id = 7;
    apply();
    EXPECT_EQ(state().control_object, tank.object_id);
    EXPECT_TRUE(state().control_announced);
    // The player's own object is the one the server names, and the first
    // one puts the play screen up.
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{true, tank.object_id}));
    ASSERT_FALSE(host.legacy.dialogs.empty());
    EXPECT_EQ(host.legacy.dialogs.front().kind, LegacyGui::PlayGui);
    EXPECT_EQ(console_lines("*** Initial Control Object"), 1u);
    // Zero means no tank is controlled. The object is cleared but control_announced stays set, so
    // regaining tank 7 below does not print the initial line a second time.
    state().controlled_id = 0;
    apply();
    EXPECT_FALSE(state().control_object);
    EXPECT_TRUE(state().control_announced);
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 0}));
    state().controlled_id = 7;
    apply();
    EXPECT_EQ(console_lines("*** Initial Control Object"), 1u);
}

TEST_F(ClientApply, ControlInfoGivesTheTankItsWeapon) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    const std::string weapon = first_def_of_class("ProjectileDef");
    // The weapon comes by definition name, and the tank ends up with the same parameters that
    // cached_projectile_params gives for that name. An empty name takes the weapon away.
    send(ev::ControlInfo{7, weapon});
    apply();
    const game::Tank* own = game::find_tank(world(), tank.handle);
    ASSERT_TRUE(own->weapon);
    EXPECT_EQ(own->weapon, cached_projectile_params(*host.world.game, weapon));
    send(ev::ControlInfo{7, ""});
    apply();
    // Looks the tank up again, so no pointer into the world's list is used across a step.
    EXPECT_FALSE(game::find_tank(world(), tank.handle)->weapon);
}

// A power-up of the mission moved to a place whose distances are exact.
class ClientApplyMapObjects : public ClientApply {
protected:
    void SetUp() override {
        // The base setup must run first, as it loads the mission whose objects are searched here.
        ClientApply::SetUp();
        for (game::MapObject& object : world().map_objects) {
            if (std::holds_alternative<game::PowerUp>(object.kind)) {
                // At x = 10 an offset of 0.5 is exact in a float, so the half-metre limit can be
                // tested right on its edge.
                object.transform[3] = {10.0f, 20.0f, 4.0f};
                power_up = object.id;
                definition = game::map_object_power_up(object).name;
                return;
            }
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // power_up being set.
        FAIL() << "the mission has no power-up";
    }

    ev::MapObjectState state_at(std::uint32_t server_id, float x_offset) const {
        ev::MapObjectState e;
        e.object = server_id;
        e.kind = "PowerUp";
        // Sent in lower case, so binding to the mission's object depends on a comparison that
        // ignores letter case.
        e.definition = to_ascii_lower(definition);
        // Three axis rows without rotation, followed by the position.
        e.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10.0f + x_offset, 20.0f, 4.0f};
        // Differs from a power-up that is switched on, so a test can see that the server's state
        // reached the object.
        e.active = false;
        return e;
    }

    game::EntityId power_up = 0;
    std::string definition;
};

TEST_F(ClientApplyMapObjects, BindsToAMissionObjectCloserThanHalfAMetre) {
    const std::size_t count = world().map_objects.size();
    send(state_at(30, 0.4f));
    apply();
    // A bound object is recorded in map_objects only; spawned_map_objects holds just those the
    // client made itself, which is how removal knows what else to clean up.
    EXPECT_EQ(state().map_objects.at(30), power_up);
    EXPECT_TRUE(state().spawned_map_objects.empty());
    EXPECT_EQ(world().map_objects.size(), count);
    const game::MapObject* object = game::find_map_object(world(), power_up);
    EXPECT_EQ(object->transform[3].x, 10.4f);
    EXPECT_FALSE(object->on);

    // Taken: a second server object at the same place gets one of its own.
    send(state_at(31, 0.0f));
    apply();
    EXPECT_NE(state().map_objects.at(31), power_up);
    EXPECT_TRUE(state().spawned_map_objects.contains(31));

    // The mission's own leaves the world's list; the one made here also
    // leaves the registry.
    const gameplay::ObjectId made = state().spawned_map_objects.at(31);
    send(ev::MapObjectRemoved{30});
    send(ev::MapObjectRemoved{31});
    apply();
    EXPECT_EQ(game::find_map_object(world(), power_up), nullptr);
    EXPECT_EQ(gameplay::object_entry(host.world.game->registry, made), nullptr);
    // The list went from count to count + 1 with the object made here; removing both leaves count
    // - 1.
    EXPECT_EQ(world().map_objects.size(), count - 1);
    EXPECT_TRUE(state().map_objects.empty());
    EXPECT_TRUE(state().spawned_map_objects.empty());
}

// The limit is strict: 0.4 binds and exactly 0.5 does not. The new object is entered in the world,
// in the registry and in both replication tables.
TEST_F(ClientApplyMapObjects, HalfAMetreAwayMakesANewObject) {
    const std::size_t count = world().map_objects.size();
    send(state_at(30, 0.5f));
    apply();
    ASSERT_TRUE(state().spawned_map_objects.contains(30));
    const game::EntityId made = state().map_objects.at(30);
    EXPECT_NE(made, power_up);
    EXPECT_EQ(world().map_objects.size(), count + 1);
    const game::MapObject* object = game::find_map_object(world(), made);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->transform[3].x, 10.5f);
    EXPECT_TRUE(equals_ignore_ascii_case(game::map_object_power_up(*object).name, definition));
    const gameplay::ObjectEntry* entry =
        gameplay::object_by_handle_kind2(host.world.game->registry, made);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, state().spawned_map_objects.at(30));
    // The registry keeps the definition's own spelling.
    EXPECT_EQ(entry->def_name, definition);
}

// Server ids are translated through the replication tables, and an event with an id that has no
// entry adds nothing to the world. Object 31, tank 8 and volcano 99 are unknown, so one switch and
// one pad use are left. The pad event passes although object 30 is a power-up, so the kind is not
// compared.
TEST_F(ClientApplyMapObjects, EventsOfUnknownObjectsAreDropped) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    send(state_at(30, 0.0f));
    apply();
    world().events.clear();
    send(ev::PowerUpSwitched{30, true});
    send(ev::PowerUpSwitched{31, true});
    send(ev::PadUsed{30, 7});
    send(ev::PadUsed{30, 8});
    send(ev::VolcanoErupted{99, 3});
    apply();
    const auto switched = world_events<game::PowerUpSwitched>();
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].object, power_up);
    EXPECT_TRUE(switched[0].on);
    const auto pads = world_events<game::PadUsed>();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].tank, tank.handle);
    EXPECT_TRUE(world_events<game::VolcanoErupted>().empty());
}

// A flying projectile of the server's, shown locally.
class ClientApplyProjectiles : public ClientApply {
protected:
    void SetUp() override {
        ClientApply::SetUp();
        weapon = first_def_of_class("ProjectileDef");
    }

    // Spawned under its name's hash, as the wire carries it.
    std::optional<game::EntityId> spawn(std::uint32_t server_id, const game::Vec3& at) {
        // Carries no shot number and the state predicts nothing, so the event is queued and not
        // paired. The result is empty when the step made no local projectile.
        ev::ProjectileSpawned e;
        e.projectile = server_id;
        e.definition = game::name_hash_text(game::name_hash(weapon));
        e.position = at;
        e.velocity = {0.0f, 10.0f, 0.0f};
        send(e);
        apply();
        const auto local = state().projectiles.find(server_id);
        if (local == state().projectiles.end()) {
            return std::nullopt;
        }
        return local->second;
    }

    ev::ProjectileExploded explosion(std::uint32_t server_id, const game::Vec3& at) const {
        // Leaves target and shooter at their defaults; tests that need a hit tank fill them in.
        ev::ProjectileExploded e;
        e.projectile = server_id;
        e.definition = game::name_hash_text(game::name_hash(weapon));
        e.position = at;
        e.normal = {0.0f, 0.0f, 1.0f};
        return e;
    }

    std::string weapon;
};

TEST_F(ClientApplyProjectiles, AnExplosionThatCameFirstStopsTheSpawn) {
    // Explosions are remembered by server id, even for a projectile not shown yet. The late spawn
    // of 60 then makes nothing, while 61 is unaffected.
    send(explosion(60, {}));
    apply();
    const std::size_t count = world().projectiles.size();
    EXPECT_EQ(spawn(60, {}), std::nullopt);
    EXPECT_EQ(world().projectiles.size(), count);

    const auto local = spawn(61, {1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(local);
    const game::Projectile* p = game::find_projectile(world(), *local);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(equals_ignore_ascii_case(p->params->name, weapon));
    EXPECT_EQ(p->position.z, 3.0f);
    EXPECT_FALSE(p->brain_since);
}

TEST_F(ClientApplyProjectiles, ALocalExplosionWithinFourMetresStands) {
    const auto near = spawn(60, {});
    const auto far = spawn(61, {});
    ASSERT_TRUE(near && far);
    // The prediction blew both up at the origin.
    for (game::Projectile& p : world().projectiles) {
        if (p.id == *near || p.id == *far) {
            p.position = {};
            p.state = game::ProjectileExplodedAt{0};
        }
    }
    world().events.clear();
    send(explosion(60, {3.9f, 0.0f, 0.0f}));
    send(explosion(61, {4.0f, 0.0f, 0.0f}));
    apply();
    const auto explosions = world_events<game::ProjectileExploded>();
    // At 3.9 the local explosion stands in for the server's and no second event appears. At
    // exactly 4.0 it no longer does, and the explosion is reported again at the server's point.
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].projectile, *far);
    EXPECT_EQ(explosions[0].point.x, 4.0f);
    EXPECT_TRUE(equals_ignore_ascii_case(explosions[0].definition, weapon));
    EXPECT_EQ(explosions[0].hit_kind, game::TraceKind::Terrain);
    EXPECT_TRUE(state().exploded_projectiles.contains(60));
    EXPECT_FALSE(state().projectiles.contains(61));
}

// The flying projectile is moved to the reported point, loses its speed and stays in the world in
// its exploded state. The server's ids in the event are translated: target 7 becomes the local
// tank handle, and shooter 8, having no entry, comes out empty.
TEST_F(ClientApplyProjectiles, ServerExplosionOfAFlyingProjectileStopsItThere) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    const auto local = spawn(60, {});
    ASSERT_TRUE(local);
    world().events.clear();
    ev::ProjectileExploded e = explosion(60, {5.0f, 6.0f, 7.0f});
    e.target = {game::HitKind::Tank, 7};
    e.shooter = 8;  // not known here
    send(e);
    send(explosion(62, {}));  // never shown here
    apply();
    const game::Projectile* p = game::find_projectile(world(), *local);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::holds_alternative<game::ProjectileExplodedAt>(p->state));
    EXPECT_EQ(p->position.y, 6.0f);
    EXPECT_EQ(p->velocity.y, 0.0f);
    const auto explosions = world_events<game::ProjectileExploded>();
    ASSERT_EQ(explosions.size(), 2u);
    EXPECT_EQ(explosions[0].projectile, *local);
    EXPECT_EQ(explosions[0].hit_kind, game::TraceKind::Tank);
    EXPECT_EQ(explosions[0].hit_id, tank.handle);
    EXPECT_FALSE(explosions[0].shooter);
    // An explosion without a local projectile is still reported, with 0 as its projectile.
    EXPECT_EQ(explosions[1].projectile, 0u);
}

TEST_F(ClientApplyProjectiles, AnEjectedBrainIsMarkedAndReported) {
    const ReplicatedObject tank = make_tank(7, "GoldHeavyTank");
    world().events.clear();
    // Unlike spawn(), this event has a shooter, a display shape, a damage scale of zero and the
    // plain definition name in place of a hash. The resulting projectile is stamped with the
    // world's clock and reported as a BrainEjected event.
    ev::ProjectileSpawned e;
    e.projectile = 70;
    e.definition = weapon;
    e.shooter = 7;
    e.display_shape = "brain.dts";
    e.damage_scale = 0.0f;
    send(e);
    apply();
    const game::EntityId local = state().projectiles.at(70);
    // New projectiles go to the end of the list, so the last one is the one just made.
    const game::Projectile& p = world().projectiles.back();
    EXPECT_EQ(p.id, local);
    EXPECT_EQ(p.brain_since, world().clock_ms);
    EXPECT_EQ(p.shooter, tank.handle);
    const auto brains = world_events<game::BrainEjected>();
    ASSERT_EQ(brains.size(), 1u);
    EXPECT_EQ(brains[0], (game::BrainEjected{"brain.dts", local, tank.handle}));
}

TEST_F(ClientApply, ABallWaitsForItsCarrierToBeKnown) {
    const std::string ball = first_def_of_class("FlagDef");
    const auto clock = static_cast<std::uint32_t>(state().display_clock);
    // The track is due from the start, so the unknown carrier, tank 7, is the only thing holding
    // the ball back.
    FlagTrackRecord carried{clock, {}};
    carried.entry.carrier = 7;
    state().flag_tracks[20].push_back(carried);
    send(ev::FlagAdded{20, ball});
    for (int i = 0; i < 5; ++i) {
        apply();
    }
    EXPECT_FALSE(state().flags.contains(20));
    EXPECT_TRUE(state().pending_flags.contains(20));

    make_tank(7, "GoldHeavyTank");
    // make_tank() runs a single step, so the ball was made in the same step as its carrier; tanks
    // therefore have to be made before flags.
    ASSERT_TRUE(state().flags.contains(20));
    EXPECT_FALSE(state().pending_flags.contains(20));
    const game::FlagState* flag = game::find_flag(world(), state().flags.at(20).handle);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->replicated);

    // Copied out because the flag is gone from the world after the removal, and the pointer must
    // not be read then.
    const game::EntityId handle = flag->id;
    send(ev::FlagRemoved{20});
    apply();
    EXPECT_FALSE(state().flags.contains(20));
    EXPECT_FALSE(state().flag_tracks.contains(20));
    EXPECT_EQ(game::find_flag(world(), handle), nullptr);
}

// Both tables stop at the limit, and one console line covers the overflow of the two. The unknown
// tank name does not matter here: a definition is looked up only when a track comes due, and these
// tanks have none. The queue holds twice the limit at this point, since match_predicted_shot
// itself sets no bound.
TEST_F(ClientApply, ServerCannotMakeTheClientHoldUnboundedObjects) {
    for (std::uint32_t id = 1; id <= kReplicatedObjectLimit + 10; ++id) {
        send(ev::TankInfo{id, "NoSuchTank", "", 0});
        send(ev::FlagAdded{id, "NoSuchFlag"});
    }
    apply();
    EXPECT_EQ(state().announced_tanks.size(), kReplicatedObjectLimit);
    EXPECT_EQ(state().pending_flags.size(), kReplicatedObjectLimit);
    EXPECT_EQ(console_lines("net: the server made too many objects; the rest are left out"), 1u);
}

TEST_F(ClientApply, ServerCannotMakeTheClientHoldUnboundedWaitingEvents) {
    // Events come in through the session's seam, as a server's messages do,
    // all for steps far ahead of the display clock.
    HostSession session(host, hooks);
    // Far enough ahead that the step below cannot take a single event, so the size afterwards
    // shows the bound alone.
    const auto far = static_cast<std::uint32_t>(state().display_clock) + 1'000'000;
    for (std::uint32_t i = 0; i < 10'000; ++i) {
        session.match_predicted_shot(far + i, fired(7, "x"));
    }
    EXPECT_EQ(state().pending_events.size(), kReplicatedObjectLimit);
    // The earliest arrivals are kept and later ones turned away, so the last tick held is the
    // start plus the limit minus one. The refusals together print a single line.
    EXPECT_EQ(state().pending_events.back().tick, far + kReplicatedObjectLimit - 1);
    apply();
    EXPECT_EQ(state().pending_events.size(), kReplicatedObjectLimit);
    EXPECT_EQ(console_lines(
                  "net: the server sent too many events for later steps; the rest are left out"),
              1u);
}

// Events are not taken from the queue while there is no world, so those that arrive during loading
// wait for it. The clock steps regardless.
TEST_F(ClientApply, WithoutAWorldOnlyTheClockRuns) {
    send(fired(7, "x"));
    host.world.game.reset();
    const double clock = state().display_clock;
    apply();
    EXPECT_EQ(state().display_clock, clock + 1.0);
    EXPECT_EQ(state().pending_events.size(), 1u);
}

// ---- A real client of a real server

using ClientApplyLoopback = test::DevAssetHost;

TEST_F(ClientApplyLoopback, AJoinedClientMakesEveryTankOfTheServer) {
    // Two bots join the round with the client.
    test::host_network_game(host, hooks, kMission, 2, 8);
    ASSERT_TRUE(server_local_address(host.session.block));
    const std::string address =
        "127.0.0.1:" + std::to_string(server_local_address(host.session.block)->port);
    HostParts server_parts(host, hooks);
    test::ClientMachine machine(host);
    // A second complete host in the same process, with its own world and replication state. The
    // result of joining is ignored, as the loop below waits for the outcome.
    HostContext& client = machine.host;
    (void)join_remote_server(client.link, client.client, client.loading, client.user,
                             {address, ""});

    // Every live tank of the server stands in the client's world.
    const auto all_made = [&] {
        // These are missing while either side is still loading, so the condition has to be false,
        // not dereference them.
        if (!host.world.game || !client.world.game || !client.client.client_replication) {
            return false;
        }
        const ClientReplication& state = *client.client.client_replication;
        std::size_t live = 0;
        for (const game::Tank& tank : host.world.game->world.tanks) {
            if (tank.removed) {
                continue;
            }
            ++live;
            // The client's tables are keyed by the server's entity ids, so a server tank's id
            // finds its local counterpart directly.
            const auto made = state.tanks.find(tank.id);
            if (made == state.tanks.end() ||
                game::find_tank(client.world.game->world, made->second.handle) == nullptr) {
                return false;
            }
        }
        // Three live tanks are the two bots and the client's own. Without that minimum the loop
        // could end before the round is complete, even with nothing to compare.
        return live >= 3 && state.control_object.has_value();
    };
    // Both hosts are ticked in turn on this thread, so neither can move on without the other. The
    // steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!all_made() && std::chrono::steady_clock::now() < deadline) {
        host_tick(host, hooks, server_parts);
        host_tick(client, machine.hooks, machine.parts);
        std::this_thread::yield();
    }
    // Checked again because the loop also ends on the deadline. Once it holds, the optionals,
    // table lookups and tank pointers used below are known to exist.
    ASSERT_TRUE(all_made());

    const ClientReplication& state = *client.client.client_replication;
    EXPECT_TRUE(state.clock_started);
    // The clock aims two ticks behind the newest snapshot, so it must not have caught up with it.
    EXPECT_LT(state.display_clock, static_cast<double>(state.newest_tick));
    EXPECT_EQ(client.world.game->role, GameRole::Remote);
    for (const game::Tank& tank : host.world.game->world.tanks) {
        if (tank.removed) {
            continue;
        }
        SCOPED_TRACE(tank.name);
        const ReplicatedObject& made = state.tanks.at(tank.id);
        const game::Tank* copy = game::find_tank(client.world.game->world, made.handle);
        EXPECT_EQ(copy->name, tank.name);
        EXPECT_EQ(copy->team, tank.team);
        EXPECT_EQ(copy->params->name, tank.params->name);
        EXPECT_TRUE(copy->replicated);
    }
    // The client controls the tank the server gave it.
    const ReplicatedObject& own = state.tanks.at(state.controlled_id);
    EXPECT_EQ(state.control_object, own.object_id);
}

}  // namespace
}  // namespace kr::engine
