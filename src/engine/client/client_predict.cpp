#include "engine/client/client_predict.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>
#include <vector>

#include "engine/client/client_interp.h"
#include "engine/world/world_objects.h"
#include "game/snapshot.h"
#include "platform/user_dir.h"

namespace kr::engine {

namespace {

using game::Vec3;
// Per step, the display offset keeps this much of itself ...
constexpr float kOffsetKeep = 0.726149f;
// ... and the rotation turns this far toward none.
constexpr float kRotationDecay = 0.27385098f;
// An offset smaller than this (metres, radians) is no offset.
constexpr float kOffsetRest = 1e-4f;

std::vector<std::uint32_t> state_words(const game::Tank& tank) {
    const game::TankState state = game::collect_tank_state(tank);
    return {state.begin(), state.end()};
}

// Damage and destruction are the server's alone: a prediction that differs
// only in them predicted right.
bool states_match(const std::vector<std::uint32_t>& predicted,
                  const std::vector<std::uint32_t>& server) {
    if (predicted.size() != server.size()) {
        return false;
    }
    for (std::size_t i = 0; i < predicted.size(); ++i) {
        if (i == game::kStateDamage || i == game::kStateTimeDead) {
            continue;
        }
        const std::uint32_t ignored = i == game::kStateStatus ? game::kStateDestroyedBit : 0u;
        if ((predicted[i] & ~ignored) != (server[i] & ~ignored)) {
            return false;
        }
    }
    return true;
}

float state_position_distance(const std::vector<std::uint32_t>& a,
                              const std::vector<std::uint32_t>& b) {
    const Vec3 pa{std::bit_cast<float>(a[0]), std::bit_cast<float>(a[1]),
                  std::bit_cast<float>(a[2])};
    const Vec3 pb{std::bit_cast<float>(b[0]), std::bit_cast<float>(b[1]),
                  std::bit_cast<float>(b[2])};
    return game::length(pa - pb);
}

void count_misprediction(PredictionState& prediction, const std::vector<std::uint32_t>& predicted,
                         const AckedTankState& state, ConsoleLog& log) {
    PredictionStatistics& statistics = prediction.statistics;
    ++statistics.mispredicted;
    const std::vector<std::uint32_t>& server = state.words;
    const std::size_t shorter = std::min(predicted.size(), server.size());
    std::size_t first = 0;
    while (first < shorter && (first == game::kStateDamage || first == game::kStateTimeDead ||
                               predicted[first] == server[first])) {
        ++first;
    }
    if (first < shorter) {
        ++statistics.word_mismatches[first];
    }
    if (platform::process_env("KR_NET_DEBUG")) {
        // Lists that agree up to the shorter length differ first where one
        // of them has no word; that word shows as 0.
        const std::uint32_t ours = first < predicted.size() ? predicted[first] : 0;
        const std::uint32_t theirs = first < server.size() ? server[first] : 0;
        char line[128];
        std::snprintf(line, sizeof line,
                      "[predict] ack %u: word %zu: predicted 0x%x server 0x%x; replayed %zu moves",
                      state.input_sequence, first, ours, theirs, prediction.unacked_inputs.size());
        console_log(log, LogLevel::normal, line);
    }
    // Without a whole position in either list there is no distance to keep.
    if (shorter >= 3) {
        statistics.correction_distances.push_back(state_position_distance(predicted, server));
    }
}

// The weapon a state's hash names, when this client knows it as one.
game::SharedProjectileParams weapon_of(
    Game& game, const std::vector<std::uint32_t>& words, std::size_t index,
    const std::unordered_map<std::uint32_t, std::string>& names) {
    if (words.size() <= index) {
        return nullptr;
    }
    const auto name = names.find(words[index]);
    return name != names.end() ? cached_projectile_params(game, name->second) : nullptr;
}

// A hash of 0 is no weapon; one this client cannot name keeps what the tank
// has.
void restore_weapon(game::SharedProjectileParams& slot, std::uint32_t hash,
                    const game::SharedProjectileParams& found) {
    if (hash == 0) {
        slot.reset();
    } else if (found) {
        slot = found;
    }
}

void restore_state(game::Tank& tank, const std::vector<std::uint32_t>& state,
                   const ReplicatedLookups& lookups, const game::SharedProjectileParams& weapon,
                   const game::SharedProjectileParams& kept_weapon) {
    game::TankState words{};
    std::copy(state.begin(), state.end(), words.begin());
    game::restore_tank_state(tank, words);

    tank.zone.reset();
    if (const std::uint32_t zone = words[game::kStateZone]; zone != 0) {
        if (const auto local = lookups.map_objects.find(zone - 1);
            local != lookups.map_objects.end()) {
            tank.zone = local->second;
        }
    }
    tank.carried_flag.reset();
    if (const std::uint32_t flag = words[game::kStateCarriedFlag]; flag != 0) {
        if (const auto local = lookups.flags.find(flag - 1); local != lookups.flags.end()) {
            tank.carried_flag = local->second.handle;
        }
    }
    restore_weapon(tank.weapon, words[game::kStateWeapon], weapon);
    restore_weapon(tank.kept_weapon, words[game::kStateKeptWeapon], kept_weapon);
}

void age_pending_shots(PredictionState& prediction, game::World& world) {
    for (auto entry = prediction.pending_shots.begin(); entry != prediction.pending_shots.end();) {
        std::vector<ShotRecord>& shots = entry->second;
        for (auto shot = shots.begin(); shot != shots.end();) {
            shot->age += 1;
            if (shot->age < kShotLifetime) {
                ++shot;
                continue;
            }
            ++prediction.statistics.shots_faded;
            if (game::Projectile* projectile = game::find_projectile(world, shot->projectile)) {
                projectile->removed = true;
            }
            shot = shots.erase(shot);
        }
        entry = shots.empty() ? prediction.pending_shots.erase(entry) : std::next(entry);
    }
}

void clear_offsets(PredictionState& prediction) {
    prediction.position_offset = {};
    prediction.rotation_offset = {};
}

// The offsets move toward none by a fixed share each step.
void decay_offsets(PredictionState& prediction) {
    prediction.position_offset *= kOffsetKeep;
    game::Quaternion q = prediction.rotation_offset;
    if (q.w < 0.0f) {
        q = {-q.x, -q.y, -q.z, -q.w};
    }
    prediction.rotation_offset = game::quaternion_slerp(q, game::Quaternion{}, kRotationDecay);
}

// One command applied to the tank at the clock `clock_ms`; the world's own
// clock is left as it was.
std::vector<game::WorldEvent> run_command_at(game::World& world, game::EntityId tank,
                                             const game::TankInput& command, std::uint64_t clock_ms,
                                             bool replay) {
    const std::int64_t clock = world.clock_ms;
    world.clock_ms = static_cast<std::int64_t>(clock_ms);
    world.prediction_pass = replay;
    std::vector<game::WorldEvent> events = game::predict_local_tank(world, tank, command);
    world.prediction_pass = false;
    world.clock_ms = clock;
    return events;
}

// One command applied to the tank at the prediction's clock, the step after
// the one before.
std::vector<game::WorldEvent> predict_command(PredictionState& prediction, game::World& world,
                                              game::EntityId tank, const InputCommand& command,
                                              bool replay) {
    prediction.prediction_clock += static_cast<std::uint64_t>(game::kStepMs);
    return run_command_at(world, tank, command.command, prediction.prediction_clock, replay);
}

// The predicted state after the command of that sequence, when it is kept.
const std::vector<std::uint32_t>* history_state(const PredictionState& prediction,
                                                std::uint32_t sequence) {
    for (const auto& [predicted, words] : prediction.history) {
        if (predicted == sequence) {
            return &words;
        }
    }
    return nullptr;
}

// The quantised command of that sequence, when it is kept.
std::optional<game::TankInput> command_of(const PredictionState& prediction,
                                          std::uint32_t sequence) {
    if (prediction.base && prediction.base->sequence == sequence) {
        return prediction.base->command;
    }
    for (const InputCommand& command : prediction.unacked_inputs) {
        if (command.sequence == sequence) {
            return command.command;
        }
    }
    return std::nullopt;
}

// The steps the server ran from the one after the base to that of `state`,
// in order; none when a step between them is not known. A slow client loses
// snapshots once its socket's buffer is full while it does not read (a frame
// of seconds), and their headers with them; such a step is known all the
// same when the steps either side bound it. The server takes the commands in
// increasing order, at most one a step, so between a step that ran command s
// and one that ran s again or took s + 1 fresh, every step ran s again. The
// step after them tells whether the tank still drove.
std::optional<std::vector<ServerStep>> steps_since_base(const PredictionState& prediction,
                                                        const PredictionBase& base,
                                                        const AckedTankState& state) {
    std::vector<ServerStep> steps;
    std::uint32_t tick = base.tick;
    std::uint32_t sequence = base.sequence;
    for (const ServerStep& step : prediction.server_steps) {
        if (step.tick <= tick || step.tick > state.tick) {
            continue;
        }
        if (step.tick != tick + 1) {
            const bool bounded =
                step.repeated ? step.sequence == sequence : step.sequence == sequence + 1;
            const bool wrecked = step.verdict && step.verdict->destroyed;
            if (!bounded || wrecked) {
                return std::nullopt;
            }
            for (std::uint32_t missing = tick + 1; missing < step.tick; ++missing) {
                steps.push_back({missing, sequence, true, std::nullopt});
            }
        }
        steps.push_back(step);
        tick = step.tick;
        sequence = step.sequence;
    }
    return steps;
}

// What the prediction holds the server had after the step of `state`; none
// when it cannot tell. The prediction ran the commands one a step from the
// base on. While the server's steps since the base (the snapshots' headers)
// took them so, that is the predicted state after the acknowledged command.
// Where the server ran one twice, for want of the next in time, or dropped
// one, the predicted state up to there is run on through the steps the
// server ran, each command at its step's clock, as the server ran them.
std::optional<std::vector<std::uint32_t>> predicted_server_state(const PredictionState& prediction,
                                                                 Game& game, game::EntityId id,
                                                                 const AckedTankState& state,
                                                                 const ReplicatedLookups& lookups) {
    const auto plain = [&]() -> std::optional<std::vector<std::uint32_t>> {
        if (const std::vector<std::uint32_t>* words =
                history_state(prediction, state.input_sequence)) {
            return *words;
        }
        return std::nullopt;
    };
    const std::optional<PredictionBase>& base = prediction.base;
    if (!base || state.tick <= base->tick || base->words.size() != game::kTankStateWords ||
        state.words.size() != game::kTankStateWords) {
        return plain();
    }
    const std::optional<std::vector<ServerStep>> known = steps_since_base(prediction, *base, state);
    // Every step since the base, in order, or the schedule is not known.
    if (!known || known->size() != state.tick - base->tick || known->back().tick != state.tick ||
        known->back().sequence != state.input_sequence) {
        return plain();
    }
    const std::vector<ServerStep>& steps = *known;
    // Whether the server had the tank destroyed before the step at `i`.
    const auto destroyed_before = [&](std::size_t i) {
        return i > 0 && steps[i - 1].verdict && steps[i - 1].verdict->destroyed;
    };
    std::size_t agreed = 0;
    while (agreed < steps.size() && !steps[agreed].repeated &&
           steps[agreed].sequence == base->sequence + 1 + agreed && !destroyed_before(agreed)) {
        ++agreed;
    }
    if (agreed == steps.size()) {
        return plain();
    }
    const std::vector<std::uint32_t>* start =
        agreed == 0
            ? &base->words
            : history_state(prediction, base->sequence + static_cast<std::uint32_t>(agreed));
    game::Tank* tank = game::find_tank(game.world, id);
    if (tank == nullptr || tank->destroyed) {
        return plain();
    }
    if (start == nullptr || start->size() != game::kTankStateWords) {
        return std::nullopt;
    }
    std::vector<game::TankInput> commands;
    for (std::size_t i = agreed; i < steps.size(); ++i) {
        const std::optional<game::TankInput> command = command_of(prediction, steps[i].sequence);
        if (!command) {
            return std::nullopt;
        }
        commands.push_back(*command);
    }
    restore_state(*tank, *start, lookups,
                  weapon_of(game, *start, game::kStateWeapon, lookups.def_names),
                  weapon_of(game, *start, game::kStateKeptWeapon, lookups.def_names));
    for (std::size_t i = agreed; i < steps.size(); ++i) {
        // The server runs step t's commands at the clock of step t - 1.
        const std::uint64_t clock =
            (std::uint64_t{steps[i].tick} - 1) * static_cast<std::uint64_t>(game::kStepMs);
        if (i > 0 && steps[i - 1].verdict) {
            // The damage and a destruction the server dealt in its step
            // before stand as it dealt them: the prediction never deals
            // either, and a wreck no longer drives.
            const ServerVerdict& verdict = *steps[i - 1].verdict;
            tank->damage = std::bit_cast<float>(verdict.damage);
            tank->time_dead = std::bit_cast<float>(verdict.time_dead);
            tank->destroyed = verdict.destroyed;
        }
        (void)run_command_at(game.world, id, commands[i - agreed], clock, true);
        tank = game::find_tank(game.world, id);
        if (tank == nullptr) {
            return std::nullopt;
        }
    }
    return state_words(*tank);
}

// The shots the step's projectiles from `first` on stand for: the tank's own
// that have not exploded.
std::vector<ShotRecord> fired_shots(const game::World& world, std::size_t first,
                                    game::EntityId tank) {
    std::vector<ShotRecord> shots;
    for (std::size_t i = first; i < world.projectiles.size(); ++i) {
        const game::Projectile& projectile = world.projectiles[i];
        if (projectile.shooter != tank ||
            !std::holds_alternative<game::ProjectileFlying>(projectile.state)) {
            continue;
        }
        const Vec3 ahead = projectile.position + projectile.velocity * game::kStepSeconds;
        shots.push_back({projectile.id, {ahead.x, ahead.y, ahead.z}, 0});
    }
    return shots;
}

void predict_new_commands(PredictionState& prediction, game::World& world,
                          const std::vector<InputCommand>& commands, game::EntityId id) {
    const game::Tank* tank = game::find_tank(world, id);
    if (tank == nullptr || tank->destroyed) {
        return;
    }
    for (const InputCommand& command : commands) {
        const std::size_t projectiles_before = world.projectiles.size();
        std::vector<game::WorldEvent> events =
            predict_command(prediction, world, id, command, false);
        tank = game::find_tank(world, id);
        if (tank == nullptr) {
            continue;
        }
        prediction.history.emplace_back(command.sequence, state_words(*tank));
        for (game::WorldEvent& event : events) {
            if (std::holds_alternative<game::Fired>(event)) {
                std::vector<ShotRecord> shots = fired_shots(world, projectiles_before, id);
                prediction.statistics.shots_predicted += shots.size();
                if (!shots.empty()) {
                    prediction.pending_shots[static_cast<std::uint32_t>(tank->shots_fired)] =
                        std::move(shots);
                }
            }
            // The presentation shows the local tank's own events at once.
            game::push_world_event(world, std::move(event));
        }
    }
}

// Puts the server's state in place, replays what it has not applied and
// turns the jump into a display offset. False when the tank is gone.
bool reconcile(PredictionState& prediction, Game& game, const PredictedTank& local,
               const AckedTankState& state, const std::vector<InputCommand>& fresh,
               const ReplicatedLookups& lookups, ConsoleLog& log) {
    game::World& world = game.world;
    const game::SharedProjectileParams weapon =
        weapon_of(game, state.words, game::kStateWeapon, lookups.def_names);
    const game::SharedProjectileParams kept_weapon =
        weapon_of(game, state.words, game::kStateKeptWeapon, lookups.def_names);

    game::Tank* tank = game::find_tank(world, local.world_tank);
    if (tank == nullptr) {
        return false;
    }
    const Vec3 old_position = tank->position;
    const game::Quaternion old_rotation = game::quaternion_from_matrix(tank->rotation);

    const std::uint32_t acked = state.input_sequence;
    if (prediction.predicted_tank) {
        const std::optional<std::vector<std::uint32_t>> predicted =
            predicted_server_state(prediction, game, local.world_tank, state, lookups);
        if (predicted) {
            ++prediction.statistics.reconciles_checked;
            if (!states_match(*predicted, state.words)) {
                count_misprediction(prediction, *predicted, state, log);
            }
        }
        tank = game::find_tank(world, local.world_tank);
        if (tank == nullptr) {
            return false;
        }
    }
    prediction.history.clear();
    prediction.base = PredictionBase{state.tick, acked, state.words, command_of(prediction, acked)};
    std::erase_if(prediction.server_steps,
                  [&](const ServerStep& step) { return step.tick <= state.tick; });
    std::erase_if(prediction.unacked_inputs,
                  [acked](const InputCommand& command) { return command.sequence <= acked; });

    if (state.words.size() == game::kTankStateWords) {
        restore_state(*tank, state.words, lookups, weapon, kept_weapon);
    }

    prediction.prediction_clock = state.time_ms;
    const bool was_active = prediction.predicted_tank.has_value();
    prediction.predicted_tank = local;

    if (!tank->destroyed) {
        // This step's own commands are the newest unacknowledged ones; they
        // are predicted once, after the replay, like those of a step without
        // a state, so that their shots show.
        std::size_t count = prediction.unacked_inputs.size();
        while (count > 0 && std::any_of(fresh.begin(), fresh.end(), [&](const InputCommand& c) {
                   return c.sequence == prediction.unacked_inputs[count - 1].sequence;
               })) {
            --count;
        }
        const std::size_t skipped = count > kReplayedCommands ? count - kReplayedCommands : 0;
        for (std::size_t i = skipped; i < count; ++i) {
            const InputCommand& command = prediction.unacked_inputs[i];
            // A replayed step's events happened already, on the screen and
            // on the server.
            (void)predict_command(prediction, world, local.world_tank, command, true);
            if (const game::Tank* replayed = game::find_tank(world, local.world_tank)) {
                prediction.history.emplace_back(command.sequence, state_words(*replayed));
            }
        }
    }

    tank = game::find_tank(world, local.world_tank);
    if (tank == nullptr) {
        return true;
    }
    const Vec3 new_position = tank->position;
    const game::Quaternion new_rotation = game::quaternion_from_matrix(tank->rotation);
    if (was_active) {
        const float distance = game::length(old_position - new_position);
        if (tank->destroyed || distance > kSnapDistance) {
            clear_offsets(prediction);
            if (distance > kSnapDistance) {
                ++prediction.statistics.snaps;
            }
        } else {
            prediction.position_offset += old_position - new_position;
            prediction.rotation_offset = game::quaternion_normalise(game::quaternion_multiply(
                game::quaternion_multiply(prediction.rotation_offset, old_rotation),
                game::quaternion_conjugate(new_rotation)));
        }
    } else {
        clear_offsets(prediction);
    }
    // The frame between this step and the next starts from the corrected
    // pose.
    game.step_start_transforms[tank->id] = TankPose{tank->position, tank->rotation};
    return true;
}

void publish_offsets(PredictionState& prediction, Game& game, game::EntityId tank) {
    while (prediction.history.size() > kPredictionHistory) {
        prediction.history.pop_front();
    }
    const float angle = 2.0f * std::acos(std::min(1.0f, std::fabs(prediction.rotation_offset.w)));
    if (game::length(prediction.position_offset) < kOffsetRest && angle < kOffsetRest) {
        game.display_offsets.erase(tank);
    } else {
        game.display_offsets[tank] =
            DisplayOffset{prediction.position_offset, prediction.rotation_offset};
    }
}

}  // namespace

void predict_step(PredictionState& prediction, Game& game,
                  const std::optional<PredictedTank>& local, const ReplicatedLookups& lookups,
                  ConsoleLog& log) {
    const std::vector<InputCommand> fresh = std::exchange(prediction.new_inputs, {});
    age_pending_shots(prediction, game.world);
    if (!local) {
        // A tank no longer predicted is drawn where the world has it.
        if (prediction.predicted_tank) {
            game.display_offsets.erase(prediction.predicted_tank->world_tank);
        }
        prediction.predicted_tank.reset();
        return;
    }
    if (const auto& predicted = prediction.predicted_tank;
        predicted &&
        (predicted->server_id != local->server_id || predicted->world_tank != local->world_tank)) {
        // The old tank is drawn where the world has it from now on, too.
        game.display_offsets.erase(predicted->world_tank);
        game.display_offsets.erase(local->world_tank);
        prediction.predicted_tank.reset();
        prediction.history.clear();
        prediction.pending_shots.clear();
        clear_offsets(prediction);
    }
    decay_offsets(prediction);

    const std::optional<AckedTankState> state = std::exchange(prediction.acked_state, {});
    if (state && state->tank_id == local->server_id &&
        !reconcile(prediction, game, *local, *state, fresh, lookups, log)) {
        return;
    }
    if (!prediction.predicted_tank) {
        return;
    }
    predict_new_commands(prediction, game.world, fresh, local->world_tank);
    publish_offsets(prediction, game, local->world_tank);
}

void run_local_prediction(ClientReplication& replication, Game& game, ConsoleLog& log) {
    std::optional<PredictedTank> local;
    if (const auto tank = replication.tanks.find(replication.controlled_id);
        tank != replication.tanks.end()) {
        local = PredictedTank{replication.controlled_id, tank->second.handle};
    }
    predict_step(replication.prediction, game, local,
                 {replication.map_objects, replication.flags, replication.def_names}, log);
    if (!local) {
        return;
    }
    const auto track = replication.tank_tracks.find(local->server_id);
    if (track == replication.tank_tracks.end()) {
        return;
    }
    const TrackSample sample = sample_snapshot_track(track->second, replication.display_clock);
    game::Tank* tank = game::find_tank(game.world, local->world_tank);
    // A live predicted tank takes nothing from its track.
    if (!sample.valid || tank == nullptr || !tank->destroyed) {
        return;
    }
    set_death_state(sample.entry, *tank);
}

}  // namespace kr::engine
