/*
 * Runs the solo campaign: level setup, enemy spawning, scoring, lives and the end of a level.
 * start_campaign_level stores the rules and sends the scales, and start_campaign_ticks clears the
 * counters and schedules the first tick. campaign_tick then tests for the end, counts down the
 * time limit and the spawn delay, and schedules its successor. Between ticks
 * campaign_tank_destroyed updates the same bot counters and either credits a kill, replaces the
 * bot or takes a life. campaign_over links the two paths: once lose_life sets it, the ticks stop.
 */
#include "gameplay/campaign.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/random.h"
#include "gameplay/host_hooks.h"
#include "gameplay/match_helpers.h"
#include "gameplay/pickups.h"
#include "gameplay/scale_table.h"
#include "gameplay/score_notice.h"
#include "gameplay/script_text.h"
#include "gameplay/spawn_points.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/timed_event.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

// An infinite or undefined factor would make every bot invulnerable or
// silent; such a level plays at the classes' own scales instead.
double usable_factor(double factor) {
    return std::isfinite(factor) ? factor : 1.0;
}

// The scale table for the factors (d, 1/a, 1/f), the quotients taken in
// 32-bit arithmetic.
void push_scale_table(ServerState& state, HostHooks& host, float damage, float armour, float fire) {
    // An armour of 4 gives a factor of 0.25. An armour of 0 gives infinity, which usable_factor
    // turns into 1; the fire factor behaves alike.
    const float armour_factor = 1.0f / armour;
    const float fire_factor = 1.0f / fire;
    const std::array<double, 3> factors = {usable_factor(static_cast<double>(damage)),
                                           usable_factor(static_cast<double>(armour_factor)),
                                           usable_factor(static_cast<double>(fire_factor))};
    host.set_scale_table(
        build_scale_records(state.tank_scales, factors, 0, state.tank_scales.size()));
}

void schedule_tick(ServerState& state, HostHooks& host) {
    // The handle is kept so that lose_life can cancel the pending tick when the game is over.
    state.campaign_timer = schedule_timed_event(state, host, kCampaignTickMs,
                                                encode_timed_event(TimedEventKind::CampaignTick));
}

void end_level(ServerState& state, HostHooks& host) {
    schedule_timed_event(state, host, 0, encode_timed_event(TimedEventKind::EndGame));
}

// What the end check of a tick finds: the level is won (enough kills, the
// boss destroyed, or on a level with brains every brain collected or its
// last tick), the time limit decides, or a level with brains goes on.
enum class LevelCheck { ends, time_limit, regular };

LevelCheck check_level_end(ServerState& state, HostHooks& host, const MatchPlayer& local,
                           const SoloLevelRules& rules) {
    const auto brain_group = host.mission_group_members("BrainGroup");
    // An end_bots below 1 switches the kill goal off. Without the second test a level with
    // end_bots 0 would be won at its first check, as 0 >= 0 holds.
    if (state.bots_killed >= rules.end_bots && std::trunc(rules.end_bots) != 0.0f) {
        return LevelCheck::ends;
    }
    const auto& boss_kills = local.class_kills[static_cast<std::size_t>(TankClass::boss)];
    if (boss_kills && *boss_kills != 0) {
        return LevelCheck::ends;
    }
    if (!brain_group) {
        return LevelCheck::time_limit;
    }
    const std::uint32_t brains = local.brains.value_or(0);
    // The last tick counts as a win here, while a level without brains leaves that decision to
    // campaign_tick. A missing brain count reads as 0, so an empty group is complete at once.
    if (rules.max_mission_ticks == 1.0f || brains == brain_group->size()) {
        return LevelCheck::ends;
    }
    return LevelCheck::regular;
}

// The class of a tank by its tank class: Bronze, Silver, Gold, Boss or none.
TankClass bot_class_of(HostHooks& host, ObjectId tank) {
    const DefIndex tank_class = host.object_def_index(tank);
    return tank_class ? host.game_data().tanks.at(*tank_class).tank_class : TankClass::none;
}

float points_of(const SoloLevelRules& rules, TankClass bot_class) {
    switch (bot_class) {
        case TankClass::bronze:
            return rules.bronze_pts;
        case TankClass::silver:
            return rules.silver_pts;
        case TankClass::gold:
            return rules.gold_pts;
        case TankClass::boss:
            return rules.boss_pts;
        default:
            return 0.0f;
    }
}

// The shooter must be in the player map, since at() throws otherwise. Points come from the class,
// are raised for a quick shot, and are then added to the old score.
void credit_kill(ServerState& state, HostHooks& host, PlayerId shooter, TankClass bot_class) {
    const SoloLevelRules rules = campaign_rules_or_zero(state);
    MatchPlayer& p = state.players.at(shooter);
    const double old_score = p.campaign_score.value_or(0.0);
    float points = 0.0f;
    // A tank without a class brings 0 points and no class count, yet it still feeds the quick-shot
    // chain and the last kill time below.
    if (bot_class != TankClass::none) {
        points = points_of(rules, bot_class);
        auto& count = p.class_kills[static_cast<std::size_t>(bot_class)];
        count = count.value_or(0) + 1;
    }
    const std::uint32_t now_ms = host.now_ms();
    const float now = static_cast<float>(now_ms);
    const double last = static_cast<double>(p.last_kill_ms.value_or(0));
    // With a quick_shot_time of 3000 and the last kill at 10000, a kill at 12000 is quick, as 3000
    // > 2000. If it is the second in a row, q is 2, the notice says x10, and 100 points become 100
    // * 5 * 2 = 1000.
    if (static_cast<double>(rules.quick_shot_time) > static_cast<double>(now) - last) {
        p.quick_shots = p.quick_shots.value_or(0) + 1;
        const double q = static_cast<double>(*p.quick_shots);
        host.send_to_player(kTargetPlayer, shooter,
                            BottomPrint{MessageText::plain("x" + platform::format_f64(q * 5.0) +
                                                           " Quick-shot bonus!"),
                                        "2", "2", false});
        host.deliver_message(kTargetPlayer, shooter, HudCommand{HudKind::sound, "SPQuick"});
        points = static_cast<float>(static_cast<double>(points) * 5.0 * q);
    } else {
        p.quick_shots = 0;
    }
    p.last_kill_ms = now_ms;
    const double new_score = static_cast<double>(points) + old_score;
    // old_score was read before this call overwrites it, because award_extra_lives takes the
    // scores from both sides of the step.
    set_campaign_score(state.players, host, shooter, new_score);
    award_extra_lives(state, host, kTargetPlayer, shooter, old_score, new_score);
}

// A bot lost without the player's credit comes back at once as a heavy one.
void replace_lost_bot(ServerState& state, HostHooks& host) {
    // Undoes the counting so that the loss leaves no trace. From 3 alive, 8 spawned and 5 killed,
    // the caller makes it 2 alive and 6 killed; these lines give 5 killed and 7 spawned, and a
    // successful spawn restores 3 alive and 8 spawned.
    state.bots_killed -= 1.0f;
    state.bots_spawned -= 1.0f;
    spawn_enemy_bot(state, host, std::string("GoldHeavyTank"));
}

// The player's tank lost: a life less, and with the last one the game is
// over. `victim` is none for a tank of nobody the rules know.
void lose_life(ServerState& state, HostHooks& host, std::optional<PlayerId> victim) {
    MatchPlayer* v = nullptr;
    if (victim) {
        const auto found = state.players.find(*victim);
        // A player who keeps no scores is treated like an unknown one: no life is counted, and the
        // loss goes on to the game over below.
        v = found != state.players.end() && keeps_scores(found->second) ? &found->second : nullptr;
    }
    if (v != nullptr) {
        v->lives = v->lives ? *v->lives - 1 : -1;
        v->deaths = v->deaths.value_or(0) + 1;
    }
    if (victim) {
        const std::string lives = v != nullptr && v->lives ? std::to_string(*v->lives) : "";
        host.deliver_message(kTargetPlayer, *victim, HudCommand{HudKind::lives, lives});
    }
    // lives was given a value above, so it can be read here. Going from 2 lives to 1 plays on;
    // going from 1 to 0, or having had no count, ends the game.
    if (v != nullptr && *v->lives >= 1) {
        send_center_print(host, *victim, kBrainSeparatedText, '2');
        return;
    }
    if (state.campaign_over) {
        return;  // the game ended with an earlier tank
    }
    // Set before the result is recorded, so a further tank lost after the end returns above and
    // does not record a second one.
    state.campaign_over = true;
    cancel_held_timer(state.timers, host, state.campaign_timer);
    if (victim) {
        send_center_print(host, *victim, kGameOverText, '2');
    }
    host.record_solo_result(v != nullptr ? v->campaign_score.value_or(0.0) : 0.0);
}

}  // namespace

SoloLevelRules campaign_rules_or_zero(const ServerState& state) {
    return state.campaign_rules.value_or(SoloLevelRules{});
}

void set_level_scales(ServerState& state, HostHooks& host, float damage, float armour, float fire) {
    push_scale_table(state, host, damage, armour, fire);
}

std::string start_campaign_level(ServerState& state, HostHooks& host) {
    const bool fresh = state.campaign_counter.value_or(0) == 0;
    std::optional<SoloStart> start = host.start_solo_level(fresh);
    // No level from the host leaves the state untouched, and the empty name tells the caller so.
    if (!start) {
        return {};
    }
    state.campaign_level = start->level;
    state.campaign_counter = start->counter;
    // The scales are read from start->rules before the rules are moved into the state.
    push_scale_table(state, host, start->rules.damage_scale, start->rules.armor_scale,
                     start->rules.fire_scale);
    state.campaign_rules = std::move(start->rules);
    return std::move(start->mission_name);
}

void load_tank_scales(ServerState& state, HostHooks& host) {
    const GameplayData& data = host.game_data();
    // Index k ties tank_scales to kScaleTankKinds, so both must keep the same order. A kind
    // missing from the data gets default scales. The array has to be filled before
    // push_scale_table, which builds its records from it.
    for (std::size_t k = 0; k < kScaleTankKinds.size(); ++k) {
        const DefIndex found = data.tanks.find(kScaleTankKinds[k]);
        state.tank_scales[k] =
            found ? TankScales{data.tanks.at(*found).damage_scale,
                               data.tanks.at(*found).armor_scale, data.tanks.at(*found).fire_scale}
                  : TankScales{};
    }
    const SoloLevelRules first = host.solo_level_rules(1).value_or(SoloLevelRules{});
    push_scale_table(state, host, first.damage_scale, first.armor_scale, first.fire_scale);
}

void spawn_enemy_bot(ServerState& state, HostHooks& host,
                     const std::optional<std::string>& tank_class) {
    const GameplayData& data = host.game_data();
    // A name that is not found falls through to the random choice, just like no name at all.
    DefIndex chosen = tank_class ? data.tanks.find(*tank_class) : std::nullopt;
    if (!chosen) {
        std::optional<SoloLevelRules> level;
        if (state.campaign_level) {
            level = host.solo_level_rules(*state.campaign_level);
        }
        const SoloLevelRules mix = level.value_or(SoloLevelRules{});
        // Both draws run from 0 to 100 inclusive.
        const double r = game::gameplay_random(state.random_seed, 100);
        // The shares are tested as running sums. With bronze 50 and silver 30, a draw of 49 gives
        // Bronze, 50 to 79 Silver and 80 or more Gold. The size below works the same way from a
        // second draw, and swapping the draws would change the result for a given seed.
        const char* medal = mix.bronze > r                ? "Bronze"
                            : mix.bronze + mix.silver > r ? "Silver"
                                                          : "Gold";
        const double u = game::gameplay_random(state.random_seed, 100);
        const char* size = mix.light > u                ? "LightTank"
                           : mix.light + mix.medium > u ? "MediumTank"
                                                        : "HeavyTank";
        chosen = data.tanks.find(std::string(medal) + size);
        if (!chosen) {
            return;
        }
    }
    // The counters move only after a tank was made, so a failed spawn does not use up the level's
    // allowance.
    if (!spawn_unowned_tank(state, host, *chosen, "Red")) {
        return;
    }
    state.bots_alive += 1.0f;
    state.bots_spawned += 1.0f;
}

void spawn_level_bots(ServerState& state, HostHooks& host) {
    const float start_bots = campaign_rules_or_zero(state).start_bots;
    // A fractional count rounds up: 2.5 spawns for n = 0, 1 and 2. The boss further down comes on
    // top of these.
    for (float n = 0.0f; start_bots > n; n += 1.0f) {
        spawn_enemy_bot(state, host, std::nullopt);
    }
    if (state.campaign_rules && state.campaign_rules->level_type == LevelType::Boss) {
        spawn_enemy_bot(state, host, std::string("BossTank"));
    }
}

void reset_spawn_countdown(ServerState& state) {
    const SoloLevelRules rules = campaign_rules_or_zero(state);
    // Read back from its text as the earlier game did: an exponent form
    // reads as its first digit.
    const std::int32_t range = parse_int_text(platform::format_f64(
        static_cast<double>(rules.max_bot_ticks) - static_cast<double>(rules.min_bot_ticks)));
    // With min_bot_ticks 5 and max_bot_ticks 15 the range is 10, and the countdown falls between 5
    // and 15.
    state.spawn_countdown =
        static_cast<float>(static_cast<double>(rules.min_bot_ticks) +
                           static_cast<double>(game::gameplay_random(state.random_seed, range)));
}

std::optional<std::uint32_t> start_campaign_ticks(ServerState& state, HostHooks& host) {
    // Bots spawned before this call drop out of the counts, so the level's first bots have to be
    // spawned after it to be counted.
    state.bots_alive = 0.0f;
    state.bots_spawned = 0.0f;
    state.bots_killed = 0.0f;
    state.campaign_over = false;
    reset_spawn_countdown(state);
    if (MatchPlayer* local = local_player(state); local != nullptr && keeps_scores(*local)) {
        // A boss kill left from an earlier level would otherwise satisfy check_level_end in the
        // new one.
        local->class_kills[static_cast<std::size_t>(TankClass::boss)] = 0;
    }
    // This handle goes back to the caller and is not put into campaign_timer here, unlike those of
    // the later ticks.
    return schedule_timed_event(state, host, kCampaignTickMs,
                                encode_timed_event(TimedEventKind::CampaignTick));
}

void campaign_tick(ServerState& state, HostHooks& host) {
    const MatchPlayer* local = local_player(state);
    if (local == nullptr || !keeps_scores(*local) || local->lives.value_or(0) == 0 ||
        state.campaign_over) {
        return;  // no further tick: nothing spawns for a player out of lives
    }
    const SoloLevelRules rules = campaign_rules_or_zero(state);
    const std::int64_t now = host.now_ms();
    const std::int64_t grace = local->last_kill_ms.value_or(0) + kLevelEndGraceMs;
    // Soon after a kill the win conditions are not looked at, so this value stands and only the
    // last tick can end the level. A win reached by that kill is noticed at a tick after the grace
    // time.
    LevelCheck check = LevelCheck::time_limit;
    if (now > grace) {
        check = check_level_end(state, host, *local, rules);
    }
    if (check == LevelCheck::ends ||
        (check == LevelCheck::time_limit && rules.max_mission_ticks == 1.0f)) {
        end_level(state, host);
        return;
    }
    // The stored limit counts the level's ticks down; 0 never reaches 1.
    if (state.campaign_rules) {
        // `rules` is a copy taken before this step, so the test above saw the old value. A limit
        // of 3 is seen as 3, 2 and 1, and the third tick ends the level.
        state.campaign_rules->max_mission_ticks -= 1.0f;
    }
    // A countdown of 2 passes two ticks and tries to spawn on the third. The test is for exactly
    // 0, so the countdown must be a whole number.
    if (state.spawn_countdown != 0.0f) {
        state.spawn_countdown -= 1.0f;
    } else {
        if (state.bots_spawned < rules.max_spawn_bots && state.bots_alive < rules.max_live_bots) {
            spawn_enemy_bot(state, host, std::nullopt);
        }
        // The delay starts again even when the limits forbade a spawn, so the next attempt waits a
        // full countdown.
        reset_spawn_countdown(state);
    }
    // The chain of ticks lives on this call alone; the earlier returns end it.
    schedule_tick(state, host);
}

void campaign_tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                             ObjectId killer) {
    const TankClass bot_class = bot_class_of(host, victim);
    const auto owner = state.object_owners.find(victim);
    // A tank without an owner record is replaced without asking who destroyed it; the kill can be
    // credited only where a record says kOwnerNone.
    if (owner == state.object_owners.end()) {
        state.bots_alive -= 1.0f;
        state.bots_killed += 1.0f;
        replace_lost_bot(state, host);
        return;
    }
    if (owner->second.kind == kOwnerNone) {
        state.bots_alive -= 1.0f;
        state.bots_killed += 1.0f;
        std::optional<PlayerId> shooter;
        // Credit needs a killer that still exists and belongs to a player who keeps scores and has
        // lives left. Otherwise the bot is replaced, so the kill does not count towards end_bots.
        if (killer_ok && host.object_exists(killer)) {
            const auto [present, player] = player_of_tank(state, killer);
            if (present) {
                const MatchPlayer& p = state.players.at(player);
                if (keeps_scores(p) && p.lives.value_or(0) > 0) {
                    shooter = player;
                }
            }
        }
        if (shooter) {
            credit_kill(state, host, *shooter, bot_class);
        } else {
            replace_lost_bot(state, host);
        }
        return;
    }
    if (owner->second.kind == kOwnerPlayer) {
        lose_life(state, host, owner->second.player);
        return;
    }
    // Other owner kinds have no player to charge, so this ends the game at once with a recorded
    // score of 0, unless it was over already.
    lose_life(state, host, std::nullopt);
}

}  // namespace kr::gameplay
