#include "engine/client/client_predict.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/client/client_inputs.h"
#include "game/input_command.h"
#include "game/snapshot.h"
#include "game/tank_weapons.h"
#include "game/world_step.h"
#include "support/scoped_env.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::Vec3;

constexpr std::uint32_t kServerId = 1;

std::vector<std::uint32_t> words_of(const game::Tank& tank) {
    const game::TankState state = game::collect_tank_state(tank);
    return {state.begin(), state.end()};
}

std::uint32_t float_word(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A client's world with its own tank on flat ground, predicted as server
// tank 1.
struct ClientSide {
    Game game;
    PredictionState prediction;
    std::unordered_map<std::uint32_t, std::uint32_t> map_objects;
    std::unordered_map<std::uint32_t, ReplicatedObject> flags;
    std::unordered_map<std::uint32_t, std::string> def_names;
    ConsoleLog log = open_console_log(std::nullopt, false);
    game::EntityId tank_id = 0;

    ClientSide() {
        game.world = game::new_world(test::flat_heightfield());
        // As a client of another machine's server has it.
        game.world.authority = false;
        game.world.client_pads = true;
        game.world.client_fire = true;
        game.world.clock_ms = 5000;
        tank_id = game::add_tank(game.world, test::tank_params_named(), {10.0f, 0.0f, 0.0f},
                                 game::kIdentityRotation);
    }

    game::Tank& tank() { return *game::find_tank(game.world, tank_id); }
    std::optional<PredictedTank> local() const { return PredictedTank{kServerId, tank_id}; }

    void step(const std::optional<PredictedTank>& who) {
        predict_step(prediction, game, who, {map_objects, flags, def_names}, log);
    }
    void step() { step(local()); }

    void acknowledge(std::vector<std::uint32_t> words, std::uint32_t sequence,
                     std::uint32_t tank = kServerId) {
        prediction.acked_state = AckedTankState{std::move(words), sequence, tank, 3200};
    }

    // The tank's own state acknowledged once: prediction becomes active.
    void activate() {
        acknowledge(words_of(tank()), 0);
        step();
        ASSERT_TRUE(prediction.predicted_tank);
    }

    void record(std::uint32_t sequence, const game::TankInput& input = {}) {
        record_input_command(prediction, sequence, input);
    }
};

struct PredictFixture : ::testing::Test, ClientSide {};

TEST_F(PredictFixture, AStateForAnotherTankIsDropped) {
    record(1);
    std::vector<std::uint32_t> moved = words_of(tank());
    moved[0] = float_word(99.0f);
    acknowledge(moved, 1, 2);
    step();
    EXPECT_FALSE(prediction.acked_state);
    EXPECT_FALSE(prediction.predicted_tank);
    EXPECT_EQ(tank().position.x, 10.0f);
    EXPECT_EQ(prediction.unacked_inputs.size(), 1u);
    EXPECT_TRUE(prediction.history.empty());
}

TEST_F(PredictFixture, ComparesPredictedAndServerWords) {
    struct Case {
        const char* what;
        // The predicted and the server's words from the tank's own.
        std::vector<std::uint32_t> (*predicted)(const std::vector<std::uint32_t>&);
        std::vector<std::uint32_t> (*server)(const std::vector<std::uint32_t>&);
        bool match;
        std::optional<std::uint64_t> first_word;
    };
    using Words = std::vector<std::uint32_t>;
    static const auto same = [](const Words& w) { return w; };
    const Case cases[] = {
        {"equal", same, same, true, std::nullopt},
        {"damage, seconds destroyed and the destroyed bit are the server's", same,
         [](const Words& w) {
             Words s = w;
             s[33] = float_word(7.0f);
             s[34] = float_word(1.5f);
             s[37] ^= 4u;
             return s;
         },
         true, std::nullopt},
        {"another status bit", same,
         [](const Words& w) {
             Words s = w;
             s[37] ^= 1u;
             return s;
         },
         false, 37},
        {"the first differing word is counted", same,
         [](const Words& w) {
             Words s = w;
             s[20] ^= 1u;
             s[30] ^= 1u;
             return s;
         },
         false, 20},
        {"a state of 48 words against 49", same,
         [](const Words& w) { return Words(w.begin(), w.end() - 1); }, false, std::nullopt},
        {"lengths differ, searched over the shorter",
         [](const Words& w) { return Words(w.begin(), w.end() - 1); },
         [](const Words& w) {
             Words s = w;
             s[40] += 1;
             return s;
         },
         false, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientSide f;
        f.activate();
        const Words own = words_of(f.tank());
        f.prediction.history.emplace_back(5, c.predicted(own));
        f.acknowledge(c.server(own), 5);
        f.step();
        const PredictionStatistics& s = f.prediction.statistics;
        EXPECT_EQ(s.reconciles_checked, 1u);
        EXPECT_EQ(s.mispredicted, c.match ? 0u : 1u);
        if (c.first_word) {
            EXPECT_EQ(s.word_mismatches,
                      (std::map<std::uint64_t, std::uint64_t>{{*c.first_word, 1}}));
        } else {
            EXPECT_TRUE(s.word_mismatches.empty());
        }
        // Same positions: a distance of 0 for every misprediction.
        EXPECT_EQ(s.correction_distances, std::vector<float>(c.match ? 0 : 1, 0.0f));
    }
}

TEST_F(PredictFixture, AShortStateIsNotRestored) {
    activate();
    std::vector<std::uint32_t> words = words_of(tank());
    words[0] = float_word(50.0f);
    words.pop_back();
    prediction.history.emplace_back(3, words_of(tank()));
    acknowledge(words, 3);
    step();
    EXPECT_EQ(prediction.statistics.mispredicted, 1u);
    EXPECT_EQ(prediction.statistics.word_mismatches.at(0), 1u);
    EXPECT_EQ(prediction.statistics.correction_distances, std::vector<float>{40.0f});
    EXPECT_EQ(tank().position.x, 10.0f);
    EXPECT_TRUE(prediction.predicted_tank);
}

TEST_F(PredictFixture, CorrectionsUpToTwoMetresAreSmoothedFartherOnesSnap) {
    struct Case {
        float moved;
        bool snapped;
    };
    for (const Case c : {Case{2.0f, false}, Case{2.01f, true}}) {
        SCOPED_TRACE(c.moved);
        ClientSide f;
        f.activate();
        std::vector<std::uint32_t> words = words_of(f.tank());
        words[0] = float_word(10.0f + c.moved);
        f.acknowledge(words, 0);
        f.step();
        EXPECT_EQ(f.tank().position.x, 10.0f + c.moved);
        EXPECT_EQ(f.prediction.statistics.snaps, c.snapped ? 1u : 0u);
        const Vec3 offset = c.snapped ? Vec3{} : Vec3{10.0f - (10.0f + c.moved), 0.0f, 0.0f};
        EXPECT_EQ(f.prediction.position_offset, offset);
        EXPECT_EQ(f.game.display_offsets.contains(f.tank_id), !c.snapped);
        // The frame between steps starts from the corrected pose.
        EXPECT_EQ(f.game.step_start_transforms.at(f.tank_id).position.x, 10.0f + c.moved);
    }
}

TEST_F(PredictFixture, OffsetsDecayAndLeaveTheDisplayAfter29Steps) {
    activate();
    std::vector<std::uint32_t> words = words_of(tank());
    words[0] = float_word(11.0f);
    acknowledge(words, 0);
    step();
    ASSERT_EQ(game.display_offsets.at(tank_id).position, (Vec3{-1.0f, 0.0f, 0.0f}));
    for (int k = 1; k <= 28; ++k) {
        step();
    }
    ASSERT_TRUE(game.display_offsets.contains(tank_id));
    EXPECT_NEAR(game.display_offsets.at(tank_id).position.x, -std::pow(0.726149, 28), 1e-8);
    step();
    EXPECT_FALSE(game.display_offsets.contains(tank_id));
    EXPECT_LT(std::fabs(prediction.position_offset.x), 1e-4f);
}

TEST_F(PredictFixture, ARotationCorrectionIsHiddenAndDecays) {
    activate();
    const game::RotationMatrix turned = test::yaw_rotation(10.0f);
    game::Tank moved = tank();
    moved.rotation = turned;
    acknowledge(words_of(moved), 0);
    step();
    // Displayed: offset ⊗ new rotation = the old rotation (the identity).
    const game::Quaternion shown = game::quaternion_multiply(
        prediction.rotation_offset, game::quaternion_from_matrix(tank().rotation));
    EXPECT_NEAR(std::fabs(shown.w), 1.0f, 1e-6f);
    const float before = 2.0f * std::acos(std::fabs(prediction.rotation_offset.w));
    EXPECT_NEAR(before, 10.0f * 3.14159265f / 180.0f, 1e-4f);
    step();
    const float after = 2.0f * std::acos(std::fabs(prediction.rotation_offset.w));
    EXPECT_NEAR(after, before * (1.0f - 0.27385098f), 1e-4f);
}

TEST_F(PredictFixture, ReplaysOnlyTheNewest32UnacknowledgedCommands) {
    activate();
    for (std::uint32_t sequence = 1; sequence <= 40; ++sequence) {
        record(sequence);
    }
    prediction.new_inputs.clear();  // made on earlier steps
    acknowledge(words_of(tank()), 0);
    step();
    ASSERT_EQ(prediction.history.size(), 32u);
    EXPECT_EQ(prediction.history.front().first, 9u);
    EXPECT_EQ(prediction.history.back().first, 40u);
    EXPECT_EQ(prediction.prediction_clock, 3200u + 32u * 32u);
    // The world's clock and replay flag are as they were.
    EXPECT_EQ(game.world.clock_ms, 5000);
    EXPECT_FALSE(game.world.prediction_pass);

    // An acknowledgement drops the commands it covers.
    acknowledge(words_of(tank()), 30);
    step();
    EXPECT_EQ(prediction.unacked_inputs.size(), 10u);
    EXPECT_EQ(prediction.unacked_inputs.front().sequence, 31u);
    EXPECT_EQ(prediction.history.size(), 10u);
}

TEST_F(PredictFixture, ThisStepsCommandIsPredictedOnceOverAState) {
    activate();
    record(1);
    record(2);
    prediction.new_inputs.clear();
    record(3);
    acknowledge(words_of(tank()), 0);
    step();
    std::vector<std::uint32_t> sequences;
    for (const auto& [sequence, words] : prediction.history) {
        sequences.push_back(sequence);
    }
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(prediction.prediction_clock, 3200u + 3u * 32u);
}

TEST_F(PredictFixture, RestoresIdsAndWeaponsThroughTheClientsTables) {
    activate();
    game.projectile_params_cache["shell"] = test::projectile_named("Shell");
    def_names[game::fnv1a_lower("Shell")] = "Shell";
    map_objects[7] = 70;
    flags[8] = ReplicatedObject{80, 81};
    tank().kept_weapon = test::projectile_named("Old");

    struct Case {
        const char* what;
        std::uint32_t zone, flag, weapon, kept;
        std::optional<game::EntityId> want_zone, want_flag;
        const char* want_weapon;  // nullptr: none
        const char* want_kept;
    };
    const std::uint32_t shell = game::fnv1a_lower("Shell");
    const Case cases[] = {
        {"known ids and weapon; unknown kept hash keeps the weapon", 8, 9, shell, 0x1234, 70, 81,
         "Shell", "Old"},
        {"unknown ids are none; hash 0 is no weapon", 99, 99, 0, 0, std::nullopt, std::nullopt,
         nullptr, nullptr},
        {"0 is none", 0, 0, 0x1234, 0, std::nullopt, std::nullopt, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> words = words_of(tank());
        words[41] = c.zone;
        words[42] = c.flag;
        words[45] = c.weapon;
        words[46] = c.kept;
        acknowledge(words, 0);
        step();
        EXPECT_EQ(tank().zone, c.want_zone);
        EXPECT_EQ(tank().carried_flag, c.want_flag);
        const auto name = [](const game::SharedProjectileParams& weapon) {
            return weapon ? weapon->name : std::string("(none)");
        };
        EXPECT_EQ(name(tank().weapon), c.want_weapon ? c.want_weapon : "(none)");
        EXPECT_EQ(name(tank().kept_weapon), c.want_kept ? c.want_kept : "(none)");
    }
}

TEST_F(PredictFixture, AFiredShotIsShownAtOnceAndFadesUnconfirmed) {
    activate();
    auto weapon = test::projectile_named("Burst");
    weapon->rounds = 20;
    weapon->reload_ms = 0;
    weapon->volley_size = 1;
    game::tank_set_weapon(tank(), weapon, 0);
    record(1, game::TankInput{.buttons = game::kFireButton});
    step();
    ASSERT_EQ(prediction.statistics.shots_predicted, 1u);
    ASSERT_EQ(prediction.pending_shots.size(), 1u);
    const auto& [shot_number, shots] = *prediction.pending_shots.begin();
    EXPECT_EQ(shot_number, static_cast<std::uint32_t>(tank().shots_fired));
    ASSERT_EQ(shots.size(), 1u);
    const game::EntityId projectile = shots[0].projectile;
    const game::Projectile* shown = game::find_projectile(game.world, projectile);
    ASSERT_NE(shown, nullptr);
    const Vec3 ahead{shots[0].ahead[0], shots[0].ahead[1], shots[0].ahead[2]};
    EXPECT_EQ(ahead, game::operator+(shown->position, game::operator*(shown->velocity, 0.032f)));
    // The Fired event goes to the world's events for the presentation.
    ASSERT_EQ(game.world.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<game::Fired>(game.world.events[0]));

    // Aged once per step; the 41st ageing takes it back.
    for (int age = 1; age <= 40; ++age) {
        step();
    }
    ASSERT_EQ(prediction.pending_shots.size(), 1u);
    EXPECT_EQ(prediction.pending_shots.begin()->second[0].age, 40u);
    step();
    EXPECT_TRUE(prediction.pending_shots.empty());
    EXPECT_EQ(prediction.statistics.shots_faded, 1u);
    EXPECT_EQ(game::find_projectile(game.world, projectile), nullptr);
}

TEST_F(PredictFixture, ADifferentTankStartsAfresh) {
    activate();
    std::vector<std::uint32_t> words = words_of(tank());
    words[0] = float_word(11.0f);
    acknowledge(words, 0);
    step();
    prediction.pending_shots[1] = {ShotRecord{}};
    ASSERT_TRUE(game.display_offsets.contains(tank_id));

    const game::EntityId other = game::add_tank(game.world, test::tank_params_named(),
                                                {-10.0f, 0.0f, 0.0f}, game::kIdentityRotation);
    record(1);
    step(PredictedTank{kServerId, other});
    EXPECT_FALSE(prediction.predicted_tank);
    EXPECT_TRUE(prediction.history.empty());
    EXPECT_TRUE(prediction.pending_shots.empty());
    EXPECT_EQ(prediction.position_offset, Vec3{});
    EXPECT_TRUE(game.display_offsets.empty());
    // Inactive: the new command waits in the unacknowledged ones.
    EXPECT_EQ(game::find_tank(game.world, other)->position.x, -10.0f);
    EXPECT_EQ(prediction.unacked_inputs.size(), 1u);

    // Without a local tank prediction stops, and so does the display offset.
    activate();
    game.display_offsets[tank_id] = DisplayOffset{Vec3{1.0f, 0.0f, 0.0f}, {}};
    step(std::nullopt);
    EXPECT_FALSE(prediction.predicted_tank);
    EXPECT_TRUE(game.display_offsets.empty());
}

TEST_F(PredictFixture, NetDebugLineIsLoggedEvenWhenSetEmpty) {
    activate();
    const std::vector<std::uint32_t> own = words_of(tank());
    std::vector<std::uint32_t> server = own;
    server[20] = 0x3f800001u;
    record(1);
    record(2);
    prediction.new_inputs.clear();
    const auto mismatch = [&] {
        prediction.history.clear();
        prediction.history.emplace_back(0, own);
        acknowledge(server, 0);
        const std::size_t before = log.lines.size();
        step();
        std::string logged;
        for (std::size_t i = before; i < log.lines.size(); ++i) {
            logged += log.lines[i].text + "\n";
        }
        return logged;
    };
    const test::ScopedEnv debug("KR_NET_DEBUG", std::nullopt);
    EXPECT_EQ(mismatch(), "");
    test::set_env_variable("KR_NET_DEBUG", "");
    const std::string line = mismatch();
    test::set_env_variable("KR_NET_DEBUG", std::nullopt);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "[predict] ack 0: word 20: predicted 0x%x server 0x3f800001; replayed 2 moves\n",
                  own[20]);
    EXPECT_EQ(line, expected);
    EXPECT_EQ(prediction.statistics.mispredicted, 2u);
}

TEST_F(PredictFixture, ADestroyedPredictedTankTakesItsDeathFromItsTrack) {
    ClientReplication replication = new_client_replication();
    auto params = test::tank_params_named();
    params->death_times = {0.5f, 1.25f};
    tank().params = params;
    replication.tanks[kServerId] = ReplicatedObject{1, tank_id};
    replication.controlled_id = kServerId;
    replication.display_clock = 10.0;
    game::TankEntry entry;
    entry.flags = game::kTankDestroyed | game::kTankBrainEjected | game::kTankDeathChosen;
    entry.death_sequence = 1;
    entry.time_destroyed = 64;
    replication.tank_tracks[kServerId] = {{10, entry}};

    // Alive: nothing from the track.
    run_local_prediction(replication, game, log);
    EXPECT_FALSE(tank().brain_ejected);

    tank().destroyed = true;
    run_local_prediction(replication, game, log);
    EXPECT_TRUE(tank().brain_ejected);
    EXPECT_EQ(tank().time_dead, 2.0f);
    EXPECT_EQ(tank().death, (game::TankDeath{1, 1.25f}));
    EXPECT_EQ(tank().position.x, 10.0f);  // the pose stays the server state's
}

// The server steps its tank with the client's commands a few steps late; the
// client predicts the same commands over the server's acknowledged states.
// Every prediction must equal the server's step to the bit.
TEST(PredictionAgainstServer, RandomCommandsArePredictedBitForBit) {
    const auto params = test::tank_params_named();
    auto weapon = test::projectile_named("Burst");
    weapon->rounds = 1000;
    weapon->reload_ms = 100;
    weapon->volley_size = 3;

    game::World server = game::new_world(test::flat_heightfield());
    const game::EntityId server_tank =
        game::add_tank(server, params, {3.0f, -4.0f, 0.5f}, test::yaw_rotation(20.0f));
    Game client;
    client.world = game::new_world(test::flat_heightfield());
    client.world.authority = false;
    client.world.client_pads = true;
    client.world.client_fire = true;
    const game::EntityId client_tank =
        game::add_tank(client.world, params, {3.0f, -4.0f, 0.5f}, test::yaw_rotation(20.0f));
    // A replicated tank is moved by the replication alone, not by the
    // client's world step.
    game::find_tank(client.world, client_tank)->replicated = true;
    game::tank_set_weapon(*game::find_tank(server, server_tank), weapon, 0);
    game::tank_set_weapon(*game::find_tank(client.world, client_tank), weapon, 0);
    ClientReplication replication = new_client_replication();
    ConsoleLog log = open_console_log(std::nullopt, false);
    replication.tanks[kServerId] = ReplicatedObject{1, client_tank};
    replication.controlled_id = kServerId;

    std::mt19937 random(1234);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
    std::uniform_real_distribution<float> turn(-0.05f, 0.05f);
    constexpr std::uint32_t kLate = 3;
    // Drive and turn held for a while, aim and trigger changing every step.
    game::TankInput input;
    for (std::uint32_t sequence = 1; sequence <= 400; ++sequence) {
        if (sequence % 25 == 1) {
            input.turn = axis(random);
            input.throttle = axis(random) > -0.5f ? 1.0f : -1.0f;
        }
        input.yaw_turn = turn(random);
        input.pitch_turn = turn(random);
        input.buttons = random() % 4 == 0 ? game::kFireButton : 0;
        record_input_command(replication.prediction, sequence, input);

        if (sequence > kLate) {
            // The server decodes the command as recorded: quantised.
            const std::uint32_t applied = sequence - kLate;
            game::TankInput decoded;
            for (const auto& c : replication.prediction.unacked_inputs) {
                if (c.sequence == applied) {
                    decoded = c.command;
                }
            }
            game::set_tank_input(server, server_tank, decoded);
            (void)game::step_world(server);
            const std::uint32_t tick = static_cast<std::uint32_t>(server.clock_ms / 32);
            replication.prediction.acked_state =
                AckedTankState{words_of(*game::find_tank(server, server_tank)), applied, kServerId,
                               static_cast<std::uint64_t>(tick) * 32 - 32};
        }
        run_local_prediction(replication, client, log);
        (void)game::step_world(client.world);
    }
    // The tank went places and fired on the way.
    EXPECT_GT(game::length(game::operator-(game::find_tank(server, server_tank)->position,
                                           Vec3{3.0f, -4.0f, 0.5f})),
              5.0f);
    const PredictionStatistics& s = replication.prediction.statistics;
    EXPECT_GT(s.reconciles_checked, 390u);
    EXPECT_EQ(s.mispredicted, 0u);
    for (const auto& [word, count] : s.word_mismatches) {
        ADD_FAILURE() << "word " << word << " first differed " << count << " times";
    }
    EXPECT_GT(s.shots_predicted, 10u);
    EXPECT_EQ(s.snaps, 0u);
}

// A server's world and a client's copy of it, each with the same tank on
// flat ground, the client's predicted as server tank 1. The server takes one
// command a step from its queue, or runs the last one again once the queue
// is empty.
struct ServerAndClient {
    game::World server = game::new_world(test::flat_heightfield());
    game::EntityId server_tank = 0;
    Game client;
    game::EntityId client_tank = 0;
    ClientReplication replication = new_client_replication();
    PredictionState& prediction = replication.prediction;
    ConsoleLog log = open_console_log(std::nullopt, false);
    std::deque<InputCommand> queue;
    std::optional<InputCommand> taken;
    std::uint32_t repeats = 0;

    static constexpr Vec3 kStart{3.0f, -4.0f, 0.5f};

    ServerAndClient() {
        const auto params = test::tank_params_named();
        server_tank = game::add_tank(server, params, kStart, test::yaw_rotation(20.0f));
        client.world = game::new_world(test::flat_heightfield());
        client.world.authority = false;
        client_tank = game::add_tank(client.world, params, kStart, test::yaw_rotation(20.0f));
        game::find_tank(client.world, client_tank)->replicated = true;
        replication.tanks[kServerId] = ReplicatedObject{1, client_tank};
        replication.controlled_id = kServerId;
    }

    // One server step and what its snapshot tells of it: the step's header
    // and the tank's words after it.
    std::pair<ServerStep, std::vector<std::uint32_t>> step_server() {
        const bool repeated = queue.empty();
        if (!repeated) {
            taken = queue.front();
            queue.pop_front();
        }
        repeats += repeated && taken;
        if (taken) {
            game::set_tank_input(server, server_tank, taken->command);
        }
        (void)game::step_world(server);
        const auto tick = static_cast<std::uint32_t>(server.clock_ms / 32);
        const game::Tank& stepped = *game::find_tank(server, server_tank);
        std::vector<std::uint32_t> words = words_of(stepped);
        const ServerStep step{tick, taken ? taken->sequence : 0, repeated,
                              ServerVerdict{words[game::kStateDamage], words[game::kStateTimeDead],
                                            stepped.destroyed}};
        return {step, std::move(words)};
    }

    void step_client() {
        run_local_prediction(replication, client, log);
        (void)game::step_world(client.world);
    }

    float server_driven() const {
        return game::length(
            game::operator-(game::find_tank(server, server_tank)->position, kStart));
    }

    // No reconcile mispredicted and no word differed.
    void expect_no_misprediction() const {
        const PredictionStatistics& s = prediction.statistics;
        EXPECT_EQ(s.mispredicted, 0u);
        for (const auto& [word, count] : s.word_mismatches) {
            ADD_FAILURE() << "word " << word << " first differed " << count << " times";
        }
    }
};

// The commands reach the server in bursts, as from a client whose frames
// come seldom: its queue takes at most four, so a burst of five loses its
// oldest, and once the queue is empty the server runs the last command
// again. Each step's snapshot header tells what the server ran, and the
// client sees the newest state only every third step. Near the end a shot
// the client knows nothing of destroys the tank between two of those
// states, and the wreck stops driving. The prediction, checked along what
// the server ran and taking its damage as dealt, must still equal it to
// the bit.
TEST(PredictionAgainstServer, CommandsTheServerRanTwiceOrDroppedArePredictedBitForBit) {
    ServerAndClient run;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
    constexpr std::size_t kBurst = 5;
    constexpr std::size_t kQueue = 4;
    constexpr std::int64_t kKillTick = 382;
    std::deque<InputCommand> in_flight;
    std::uint32_t dropped = 0;
    game::TankInput input;
    for (std::uint32_t sequence = 1; sequence <= 400; ++sequence) {
        if (sequence % 20 == 1) {
            input.turn = axis(random);
            input.throttle = axis(random) > -0.5f ? 1.0f : -1.0f;
        }
        record_input_command(run.prediction, sequence, input);
        in_flight.push_back(run.prediction.unacked_inputs.back());
        if (in_flight.size() == kBurst) {
            run.queue.insert(run.queue.end(), in_flight.begin(), in_flight.end());
            in_flight.clear();
            while (run.queue.size() > kQueue) {
                run.queue.pop_front();
                ++dropped;
            }
        }
        // The step after this one's state is the first the client sees.
        if (run.server.clock_ms / 32 + 1 == kKillTick) {
            game::apply_tank_damage(run.server, run.server_tank, 1.0e6f, std::nullopt);
        }
        auto [step, words] = run.step_server();
        run.prediction.server_steps.push_back(step);
        if (run.taken && step.tick % 3 == 0) {
            run.prediction.acked_state =
                AckedTankState{std::move(words), step.sequence, kServerId,
                               std::uint64_t{step.tick} * 32 - 32, step.tick};
        }
        run.step_client();
    }
    // The server ran commands again and dropped some, and the tank went
    // places.
    EXPECT_GT(run.repeats, 50u);
    EXPECT_GT(dropped, 50u);
    EXPECT_GT(run.server_driven(), 5.0f);
    EXPECT_TRUE(game::find_tank(run.server, run.server_tank)->destroyed);
    EXPECT_GT(run.prediction.statistics.reconciles_checked, 120u);
    run.expect_no_misprediction();
}

// A client of one frame a second runs eight steps a frame, and its commands
// reach the server in a burst after each; in between the server runs the
// last one again. The snapshots wait in the client's socket until its next
// frame. One frame takes seven seconds: the socket holds the first hundred
// snapshots of it and loses the newer ones, so their steps are never told.
// The steps either side bound them (the server ran the last command told
// again until it took the next one), and the prediction, checked along
// them, must equal the server to the bit.
TEST(PredictionAgainstServer, StepsLostWhileTheClientStalledArePredictedBitForBit) {
    ServerAndClient run;
    constexpr std::uint32_t kFrameTicks = 31;
    constexpr std::uint32_t kStallTicks = 220;
    constexpr std::uint32_t kStallFrame = 4;
    constexpr std::uint32_t kFrames = 14;
    constexpr std::uint32_t kStepsPerFrame = 8;
    constexpr std::size_t kSocketSnapshots = 100;
    constexpr std::size_t kQueue = 8;
    std::vector<std::pair<ServerStep, std::vector<std::uint32_t>>> socket;
    std::vector<InputCommand> sent;
    std::size_t lost = 0;
    std::uint32_t sequence = 0;
    std::uint32_t next_frame = 10;
    game::TankInput input;
    for (std::uint32_t frame = 0; frame < kFrames;) {
        // The commands of the client's last frame come in before this step.
        run.queue.insert(run.queue.end(), sent.begin(), sent.end());
        sent.clear();
        while (run.queue.size() > kQueue) {
            run.queue.pop_front();
        }
        auto told = run.step_server();
        const std::uint32_t tick = told.first.tick;
        if (socket.size() < kSocketSnapshots) {
            socket.push_back(std::move(told));
        } else {
            ++lost;
        }
        if (tick < next_frame) {
            continue;
        }
        // The client's frame: the snapshots first, as take_timing keeps
        // them, then its steps, each with a new command.
        for (auto& [step, words] : socket) {
            run.prediction.server_steps.push_back(step);
            run.prediction.acked_state =
                AckedTankState{std::move(words), step.sequence, kServerId,
                               std::uint64_t{step.tick} * 32 - 32, step.tick};
        }
        socket.clear();
        input.throttle = frame % 6 == 5 ? -1.0f : 1.0f;
        input.turn = frame % 3 == 1 ? 0.5f : 0.0f;
        for (std::uint32_t k = 0; k < kStepsPerFrame; ++k) {
            record_input_command(run.prediction, ++sequence, input);
            sent.push_back(run.prediction.unacked_inputs.back());
            run.step_client();
        }
        ++frame;
        next_frame = tick + (frame == kStallFrame ? kStallTicks : kFrameTicks);
    }
    // The server ran commands again for most of its steps, the client lost
    // the snapshots of the long frame's last seconds, and the tank went
    // places.
    EXPECT_GT(run.repeats, 200u);
    EXPECT_GT(lost, 100u);
    EXPECT_GT(run.server_driven(), 5.0f);
    EXPECT_GE(run.prediction.statistics.reconciles_checked, 12u);
    run.expect_no_misprediction();
}

}  // namespace
}  // namespace kr::engine
