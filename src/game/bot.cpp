/*
 * Drives computer-controlled tanks: each step bot_control turns a tank's Brain and the state of
 * the world into one TankInput. Bumps are handled first, then the target is checked and rescanned,
 * the mode step sets the waypoint, and steering and aiming work from that; the counts fade last,
 * so the earlier stages see them undiminished. The Brain carries mode, style, target, waypoint and
 * timers from step to step. Random draws come from world.rng, so the order of tests and calls
 * decides which draw goes where, and reordering them changes the bots' behaviour.
 */
#include "game/bot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "game/bot_aim.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "game/random.h"
#include "game/statics.h"
#include "game/tank_zones.h"
#include "platform/ascii.h"

namespace kr::game {

namespace {

// Steps of backing up after a bump, counting the step of the bump.
constexpr std::uint32_t kReverseTicks = 30;
// Steps between line-of-sight tests of a new brain.
constexpr std::uint32_t kSightInterval = 15;
// 11 m: a waypoint this close counts as reached.
constexpr float kReachedSquared = 121.0f;
// A style kept longer than this is picked anew even when style_must_change would let it stay.
constexpr std::int64_t kStylePeriodMs = 1000;
// The widening of the mission area within which a target is still chased.
constexpr float kAreaMargin = 5.0f;
// The decay per step of the hit, revenge and bump counts.
constexpr double kCountDecay = 0.9885;
// The squared reach, about 1500 m, of an escort's interest in an enemy.
constexpr float kEscortReachSquared = 2250000.0f;

// Half the diagonal, the radius of the sphere around the box: a box of 2 by 4 by 4 gives 3.
float box_radius(const Bounds& box) {
    return 0.5f * length(box.max - box.min);
}

float distance_squared(const Vec3& a, const Vec3& b) {
    return length_squared(a - b);
}

Transform translation_of(const Vec3& at) {
    return {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, at};
}

// The ball game decides targets while the first flag is not a practice one.
const FlagState* ball_in_play(const World& world) {
    if (world.flags.empty()) {
        return nullptr;
    }
    const FlagState& flag = world.flags.front();
    // A flag without parameters passes this test and counts as in play.
    if (flag.params && flag.params->practice) {
        return nullptr;
    }
    return &flag;
}

// The first candidate with a score above 0, replaced only by a strictly
// higher one: equal scores keep the earlier tank.
struct BestScore {
    std::optional<EntityId> id;
    float score = 0.0f;

    void offer(EntityId candidate, float w) {
        // A score of 0 or NaN fails the comparison, so a candidate scored 0 for being out of reach
        // can never win.
        if (w > score) {
            id = candidate;
            score = w;
        }
    }
};

// Weighs a candidate's distance score by its history with the bot. An oc_weight above 1 makes the
// bot cling to its current target, one below 1 makes it drift to others.
float rivalry_factor(const Tank& tank, const Brain& brain, const Tank& candidate, float score) {
    if (brain.target && brain.target->kind == BotTargetKind::Tank &&
        brain.target->id == candidate.id) {
        score *= brain.params->oc_weight;
    }
    if (tank.last_attacker && *tank.last_attacker == candidate.id) {
        // With revenge_weight 2 and revenge_count 1.5 the last attacker's score is multiplied by
        // 4; as the count fades the factor sinks back toward 1.
        score *= brain.params->revenge_weight * brain.revenge_count + 1.0f;
    }
    return score;
}

// Picks the enemy to fight while a team mate carries the ball.
std::optional<BotTarget> escort_target(const World& world, const Tank& tank, const Brain& brain,
                                       const Tank& carrier) {
    BestScore best;
    for (const Tank& p : world.tanks) {
        if (p.removed || p.destroyed || p.id == tank.id || p.team == tank.team) {
            continue;
        }
        // Closeness to the carrier counts four times as much as closeness to the bot. An enemy 100
        // m from the carrier and 1000 m from the bot scores about 1429, one placed the other way
        // round about 1203.
        const float near_sum = 0.2f * distance_squared(p.position, tank.position) +
                               0.8f * distance_squared(p.position, carrier.position);
        float score = std::sqrt(std::max(0.0f, kEscortReachSquared - near_sum));
        score = rivalry_factor(tank, brain, p, score);
        best.offer(p.id, score);
    }
    if (!best.id) {
        return std::nullopt;
    }
    return BotTarget{BotTargetKind::Tank, *best.id};
}

std::optional<BotTarget> ball_game_target(const World& world, const Tank& tank, const Brain& brain,
                                          const FlagState& ball) {
    // A loose ball draws every bot that gets here, whatever its team.
    if (!ball.carried) {
        return BotTarget{BotTargetKind::Flag, ball.id};
    }
    if (ball.carrier == tank.id) {
        // The bot holding the ball heads for the map object named by the ball's owner; a ball
        // without an owner leaves it with no target.
        if (ball.owner) {
            return BotTarget{BotTargetKind::MapObject, *ball.owner};
        }
        return std::nullopt;
    }
    const Tank* carrier = find_tank(world, ball.carrier);
    if (!carrier) {
        return std::nullopt;
    }
    // Team 0 outside team play means no team at all, so two tanks that are both on team 0 are
    // still enemies there.
    const bool enemy =
        carrier->team != tank.team || (carrier->team == 0 && tank.team == 0 && !world.team_play);
    if (enemy) {
        return BotTarget{BotTargetKind::Tank, carrier->id};
    }
    return escort_target(world, tank, brain, *carrier);
}

std::optional<BotTarget> hunting_target(const World& world, const Tank& tank, const Brain& brain) {
    const BotParams& bot = *brain.params;
    // A tank on team 0 outside team play hunts everyone else; otherwise its own team is passed
    // over.
    const bool teams = tank.team != 0 || world.team_play;
    const float disengage_squared = bot.disengage_range * bot.disengage_range;
    const float target_squared = bot.target_range * bot.target_range;
    BestScore best;
    for (const Tank& p : world.tanks) {
        if (p.removed || p.destroyed || p.id == tank.id || (teams && p.team == tank.team)) {
            continue;
        }
        const float d2 = distance_squared(p.position, tank.position);
        // Written as a negated <= so that a NaN distance is rejected as well.
        if (!(d2 <= disengage_squared)) {
            continue;
        }
        const bool current =
            brain.target && brain.target->kind == BotTargetKind::Tank && brain.target->id == p.id;
        // Beyond the target range only the current target holds the bot.
        if (!(d2 <= target_squared) && !current) {
            continue;
        }
        // The score falls to 0 at the disengage range. With a range of 100 m, a tank at 60 m
        // scores 80 and one at 80 m scores 60; an oc_weight of 1.5 lifts the farther one to 90 if
        // it is the current target, and the bot stays on it.
        float score = std::sqrt(std::max(0.0f, disengage_squared - d2));
        score = rivalry_factor(tank, brain, p, score);
        best.offer(p.id, score);
    }
    if (!best.id) {
        return std::nullopt;
    }
    return BotTarget{BotTargetKind::Tank, *best.id};
}

bool inside_widened_area(const World& world, const Vec3& at) {
    // Without a mission area no position is out of bounds.
    if (!world.mission_area) {
        return true;
    }
    const AreaRect& area = *world.mission_area;
    return at.x > area.x - kAreaMargin && at.x < area.x + area.width + kAreaMargin &&
           at.y > area.y - kAreaMargin && at.y < area.y + area.height + kAreaMargin;
}

bool target_lost(const World& world, const std::optional<BotTargetInfo>& info) {
    // State 1 is a destroyed tank. The height test also counts a target exactly on the floor
    // level, or with a NaN height, as lost.
    return !info || info->state == 1 || !(info->position.z > world.floor_z) ||
           !inside_widened_area(world, info->position);
}

// Hunt turns to Flee only when this is true. A tank without a weapon, or whose parameters name no
// default, gives false and so does not start to flee.
bool holds_default_weapon(const Tank& tank) {
    const SharedProjectileParams& fallback = tank.params->default_projectile;
    if (!tank.weapon || !fallback) {
        return false;
    }
    // The default weapon itself, as the fallback gives it, has its own name.
    return tank.weapon == fallback || equals_ignore_ascii_case(tank.weapon->name, fallback->name);
}

float decayed(float count) {
    // Multiplies in double and rounds once to float. The factor halves a count in about 60 steps.
    return static_cast<float>(static_cast<double>(count) * kCountDecay);
}

// Whether the kept style gives way to a new pick this step. Each test draws
// only when the ones before it let the style stay.
bool style_must_change(World& world, const Brain& brain, float vt, float d2) {
    if (brain.hit_count > 3.0f && random_unit(world.rng) < 0.7f) {
        return true;
    }
    switch (brain.style) {
        case BotStyle::Snipe:
            if (!brain.clear_shot) {
                return true;
            }
            if (brain.hit_count > 1.5f && random_unit(world.rng) < 0.7f) {
                return true;
            }
            // A target closing in faster than 5 ends sniping with a chance of 0.35 on each step.
            return vt < -5.0f && random_unit(world.rng) < 0.35f;
        case BotStyle::Ram:
            // One chance in five per step, so a ram lasts about five steps on average if nothing
            // else ends it.
            return random_unit(world.rng) < 0.2f;
        case BotStyle::FlankLeft:
        case BotStyle::FlankRight:
            // A flank is held only while the target draws away faster than 5; otherwise the style
            // is picked again on the next step.
            return !(vt > 5.0f);
        case BotStyle::Back:
            // Three conditions must meet here: the bumps have faded to 0.5 or less, the target is
            // within 50 m (2500 squared) and the shot is clear.
            return brain.bump_count <= 0.5f && d2 <= 2500.0f && brain.clear_shot;
        case BotStyle::Unset:
            return true;
    }
    return true;
}

BotStyle pick_style(World& world, const Brain& brain, const BotTargetInfo& target, const Vec3& u,
                    float vt, float d2) {
    const BotParams& bot = *brain.params;
    // u points from the bot to the target, so s1 above 0 means the bot is behind the target, and
    // s0 of 0 or more means it is on the target's left or in line with it.
    const float s0 = dot(target.rotation[0], u);
    const float s1 = dot(target.rotation[1], u);

    // From behind both flanks get little weight; from in front only the side the bot is already on
    // gets any, so it does not cross the target's front.
    float flank_left = s1 > 0.0f ? 0.1f : (s0 >= 0.0f ? 1.0f : 0.0f);
    float flank_right = s1 > 0.0f ? 0.1f : (s0 < 0.0f ? 1.0f : 0.0f);
    if (vt > 1.0f) {
        flank_left = 0.01f;
        flank_right = 0.01f;
    }
    float b = 0.0f;
    if (brain.clear_shot) {
        // Backing away is favoured when the target rushes in, and hardly considered from behind
        // it.
        b = vt < -5.0f ? 1.5f : (s1 > 0.0f ? 0.1f : 1.0f);
    }
    float snipe = 0.0f;
    if (brain.clear_shot) {
        // Hits taken make standing still less attractive: a hit_count of 2 gives 0.25, and a
        // target closing fast halves that to 0.125. Up to 0.5 the count has no effect, and the two
        // branches meet at 1 there.
        snipe =
            (brain.hit_count > 0.5f ? 0.5f / brain.hit_count : 1.0f) * (vt < -5.0f ? 0.5f : 1.0f);
    }
    // Backing away is considered only within 30 m (900 squared), and recent bumps cut it to a
    // quarter.
    float back = (d2 <= 900.0f ? b : 0.0f) * (brain.bump_count > 0.5f ? 0.25f : 1.0f);
    float ram = 1.0f;
    if (const FlagState* ball = ball_in_play(world); ball && ball->carried && brain.target &&
                                                     brain.target->kind == BotTargetKind::Tank &&
                                                     brain.target->id == ball->carrier) {
        // Catching the enemy with the ball matters more than a good firing position.
        ram = 5.0f;
    }
    // State 2 is a flag or map object, which is to be driven into: only Ram keeps a weight.
    if (target.state == 2) {
        snipe = 0.0f;
        flank_left = 0.0f;
        flank_right = 0.0f;
        back = 0.0f;
    }
    snipe *= bot.snipe_weight;
    ram *= bot.ram_weight;
    flank_left *= bot.flank_weight;
    flank_right *= bot.flank_weight;
    back *= bot.back_weight;

    const float sum = snipe + ram + flank_left + flank_right + back;
    // A weighted draw: r walks down the list until a weight exceeds what is left. With weights 1,
    // 1, 1, 0, 1 and a draw of 0.6, r starts at 2.4, drops to 1.4 and 0.4, and the left flank is
    // taken. A weight of 0 is never chosen.
    float r = random_unit(world.rng) * sum;
    const std::pair<float, BotStyle> walk[] = {{snipe, BotStyle::Snipe},
                                               {ram, BotStyle::Ram},
                                               {flank_left, BotStyle::FlankLeft},
                                               {flank_right, BotStyle::FlankRight},
                                               {back, BotStyle::Back}};
    for (const auto& [weight, style] : walk) {
        if (weight > r) {
            return style;
        }
        r -= weight;
    }
    // Reached when the weights add up to 0, or when rounding leaves r at or above the last weight.
    return BotStyle::Ram;
}

Vec3 style_waypoint(BotStyle style, const Tank& tank, const BotTargetInfo& target, const Vec3& u) {
    const Vec3& at = target.position;
    const Vec3& right = target.rotation[0];
    const Vec3& forward = target.rotation[1];
    switch (style) {
        case BotStyle::Snipe:
            // A point one metre toward the target: the hull turns to it, while hull_throttle sees
            // too little distance ahead to drive, so the bot holds its place.
            return tank.position + u;
        case BotStyle::FlankLeft:
        case BotStyle::FlankRight: {
            const Vec3 side = style == BotStyle::FlankLeft ? -(10.0f * right) : 10.0f * right;
            const Vec3 flank = at + side - 10.0f * forward;
            // Ahead of the target the bot swings out to the flank point; level
            // with or behind it, it drives straight in.
            const float b = 0.1f * dot(tank.position - at, forward);
            if (b >= 1.0f) {
                return flank;
            }
            if (b <= 0.0f) {
                return at;
            }
            // Blends from the target toward the flank point. 5 m ahead of the target b is 0.5 and
            // f is 0.75, so the waypoint lies three quarters of the way to the flank; from 10 m on
            // the full flank point is returned above.
            const float f = std::clamp((1.0f + b) / 2.0f, 0.5f, 1.0f);
            return f * flank + (1.0f - f) * at;
        }
        case BotStyle::Back:
            // The target's mirror image through the bot, as far behind the bot as the target is in
            // front.
            return 2.0f * tank.position - at;
        case BotStyle::Ram:
        case BotStyle::Unset:
            break;
    }
    // 15 m beyond the target, since hull_throttle lets go within 5 m of a waypoint ahead; a point
    // at the target itself would stop the push before contact.
    return at + 15.0f * u;
}

// The approach of a hunting bot to its target: the style, its waypoint and
// the aim geometry.
BotAimGeometry approach(World& world, Tank& tank, const BotTargetInfo& target) {
    Brain& brain = *tank.brain;
    const std::int64_t now = world.clock_ms;
    // A bot standing exactly on its target gets a zero direction, which makes vt 0 as well.
    const Vec3 u = normalised_or_zero(target.position - tank.position);
    const float d2 = distance_squared(tank.position, target.position);
    const float vt = dot(target.velocity, u);
    const BotStyle previous = brain.style;

    BotStyle style = brain.style;
    // The order matters: an unset or expired style is replaced without calling style_must_change,
    // and so without its random draws.
    const bool pick = brain.style == BotStyle::Unset || now > brain.style_pick_at_ms ||
                      style_must_change(world, brain, vt, d2);
    if (pick) {
        style = pick_style(world, brain, target, u, vt, d2);
        brain.style_pick_at_ms = now + kStylePeriodMs;
    }
    brain.waypoint = style_waypoint(style, tank, target, u);
    brain.style = style;
    // Counts steps in the same style, starting at 1; picking the same style again goes on
    // counting.
    brain.style_ticks = style == previous ? brain.style_ticks + 1 : 1;
    return bot_aim_geometry(tank, target, brain.waypoint);
}

// bot_target_info as one bot's control step asks it. Nothing the facts are
// made of changes while the bot thinks (it moves nothing and changes only
// its own brain and the generator), so the facts of the last target asked
// about serve again when the same target is asked about.
class TargetFacts {
public:
    explicit TargetFacts(const World& world) : world_(world) {}

    // The reference leads to info_ itself, so asking about another target changes what an earlier
    // result shows. Read or copy it before the next call.
    const std::optional<BotTargetInfo>& of(const BotTarget& target) {
        // asked_any_ is needed for the first call, since a real target may equal the initial value
        // of asked_.
        if (!asked_any_ || asked_ != target) {
            info_ = bot_target_info(world_, target.kind, target.id);
            asked_ = target;
            asked_any_ = true;
        }
        return info_;
    }

private:
    const World& world_;
    BotTarget asked_;
    bool asked_any_ = false;
    std::optional<BotTargetInfo> info_;
};

// The mode step; the aim geometry when the bot hunts a target it can see.
BotAimGeometry mode_step(World& world, Tank& tank, TargetFacts& facts) {
    Brain& brain = *tank.brain;
    const BotParams& bot = *brain.params;
    const TankParams& params = *tank.params;
    const std::int64_t now = world.clock_ms;
    const bool default_weapon = holds_default_weapon(tank);

    switch (brain.mode) {
        case BotMode::Hunt: {
            // Fleeing takes a passed grace time, enough damage, the default weapon and no ball
            // game. With damage_amount 100 and flee_damage 0.7 the bot flees above 70 and, in the
            // Flee case below, recovers only under 35; the gap keeps it from switching back and
            // forth.
            if (now > brain.mode_until_ms && tank.damage > params.damage_amount * bot.flee_damage &&
                default_weapon && !ball_in_play(world)) {
                brain.target.reset();
                brain.waypoint = pick_bot_waypoint(world, tank);
                brain.mode_until_ms = now + bot.flee_on_time;
                brain.mode = BotMode::Flee;
                return {};
            }
            std::optional<BotTargetInfo> info;
            if (brain.target) {
                info = facts.of(*brain.target);
            }
            // Also the way out of a hunt when the rescan found nobody: no target leaves info empty
            // and the bot roams.
            if (!info) {
                brain.target.reset();
                brain.waypoint = pick_bot_waypoint(world, tank);
                brain.mode = BotMode::Roam;
                return {};
            }
            return approach(world, tank, *info);
        }
        case BotMode::Flee:
            if (tank.damage < 0.5f * bot.flee_damage * params.damage_amount ||
                (tank.weapon && !default_weapon)) {
                brain.mode = BotMode::Repath;
            } else if (distance_squared(tank.position, brain.waypoint) < kReachedSquared) {
                // The flee time is looked at only on arrival, so the bot finishes its current leg
                // even when the time has run out.
                if (now >= brain.mode_until_ms) {
                    brain.mode = BotMode::Repath;
                } else {
                    brain.waypoint = pick_bot_waypoint(world, tank);
                }
            }
            return {};
        case BotMode::Repath:
            // Flee sets Repath and returns, so this runs a step later, unless the rescan has
            // turned the bot to Hunt by then.
            brain.waypoint = pick_bot_waypoint(world, tank);
            brain.mode = BotMode::Roam;
            [[fallthrough]];
        case BotMode::Roam:
            if (distance_squared(tank.position, brain.waypoint) < kReachedSquared) {
                brain.waypoint = pick_bot_waypoint(world, tank);
            }
            return {};
    }
    return {};
}

// Pushes away from props and tanks near the path and pulls toward power-ups
// the bot may take.
Vec3 steering_direction(const World& world, const Tank& tank, std::vector<std::uint32_t>& near) {
    const Brain& brain = *tank.brain;
    const Vec3 d = brain.waypoint - tank.position;
    const float d2 = length_squared(d);
    // This close to the waypoint the direction means little; returning d unscaled avoids dividing
    // by a length near zero.
    if (d2 < 0.1f) {
        return d;
    }
    const float dl = std::sqrt(d2);
    // A sniping bot only turns in place, so obstacles and power-ups must not bend its heading away
    // from the target.
    if (brain.mode == BotMode::Hunt && brain.style == BotStyle::Snipe) {
        return d / dl;
    }
    Vec3 goal = d / dl;

    const Vec3 margin{10.0f, 10.0f, 10.0f};
    // The box around the straight line from tank to waypoint, widened by 10 m on each side; things
    // outside it do not influence the steering.
    const Bounds search{Vec3{std::min(tank.position.x, brain.waypoint.x),
                             std::min(tank.position.y, brain.waypoint.y),
                             std::min(tank.position.z, brain.waypoint.z)} -
                            margin,
                        Vec3{std::max(tank.position.x, brain.waypoint.x),
                             std::max(tank.position.y, brain.waypoint.y),
                             std::max(tank.position.z, brain.waypoint.z)} +
                            margin};
    const float reach = tank_contact_radius(*tank.params);
    // Each recent bump strengthens the pushes: a bump_count of 2 triples them, which helps a stuck
    // bot to get free.
    const float k = brain.bump_count + 1.0f;
    Vec3 v;

    const StaticSteering* facts = current_static_grid(world).steering.data();
    visit_statics_in_box(world, search, [&](std::size_t index) {
        const StaticSteering& collider = facts[index];
        const Vec3 e = tank.position - collider.centre;
        const float e2 = length_squared(e);
        // A centre almost on top of the tank gives no usable direction to push in.
        if (!(e2 > 0.1f)) {
            return;
        }
        const float halves[3] = {collider.half.x, collider.half.y, collider.half.z};
        float gap = 0.0f;
        for (std::size_t i = 0; i < 3; ++i) {
            // Measures along the prop's own axes how far the tank's contact radius stays clear of
            // the box, and sums the parts. Touching gives a gap of 0 and a push of 2 * k, a gap of
            // 1.5 gives k / 2.
            const float excess = std::fabs(dot(e, collider.axes[i])) - halves[i] - reach;
            if (excess > 0.0f) {
                gap += excess;
            }
        }
        v += e / std::sqrt(e2) * k / (gap + 0.5f);
    });

    tanks_near(world, search, near);
    for (const std::uint32_t slot : near) {
        const Tank& other = world.tanks[slot];
        // Destroyed tanks that are not yet removed still block the way and push.
        if (other.removed || other.id == tank.id) {
            continue;
        }
        const Bounds box = indexed_tank_box(world, slot);
        if (!bounds_overlap(box, search)) {
            continue;
        }
        const Vec3 e = tank.position - bounds_centre(box);
        const float el = length(e);
        const float clearance = tank_contact_radius(*other.params) + reach;
        // The push is k at contact and fades with the gap between the two contact radii. Tanks
        // already overlapping add none, which also keeps el from being 0 in the divisions.
        if (el > clearance) {
            v += e * k / (1.0f + el - clearance) / el;
        }
    }

    // Both tests must pass and neither feeds the other, so the cheap
    // distance goes first and spares most objects their world box.
    const auto pull = [&](const MapObject& object) {
        const Vec3 e = object.transform[3] - tank.position;
        const float el = length(e);
        if (!(el < 50.0f)) {
            return;
        }
        const Bounds box =
            transform_box({object.shape.bounds_min, object.shape.bounds_max}, object.transform);
        if (!bounds_overlap(box, search)) {
            return;
        }
        // From 10 to 50 m away the pull is 20 times the unscaled offset, so 20 m gives 400 and
        // outweighs the unit goal. Closer than 10 m the object replaces the goal instead, and the
        // pushes gathered in v still apply.
        if (el >= 10.0f) {
            v += 20.0f * e;
        } else if (el > 0.0f) {
            goal = e / el;
        }
    };
    // The indexed list is tested only for `on`, the full scan for ai_pickup as well. Order counts
    // in both: the last object within 10 m sets the goal.
    if (const std::vector<std::uint32_t>* pickups = indexed_pickups(world)) {
        for (const std::uint32_t i : *pickups) {
            if (world.map_objects[i].on) {
                pull(world.map_objects[i]);
            }
        }
    } else {
        for (const MapObject& object : world.map_objects) {
            if (object.on && map_object_power_up(object).ai_pickup) {
                pull(object);
            }
        }
    }

    const Vec3 sum = goal + v;
    // When the pushes nearly cancel the goal, the sum has no reliable direction, and the bot keeps
    // to the goal.
    if (length_squared(sum) > 0.01f) {
        return sum / length(sum);
    }
    return goal;
}

}  // namespace

void set_tank_brain(World& world, EntityId id, SharedBotParams params) {
    Tank* tank = find_tank(world, id);
    if (!tank) {
        return;
    }
    // Null parameters take the brain away, and the tank is no longer steered by bot_control.
    if (!params) {
        tank->brain.reset();
        return;
    }
    // Giving the same or equal parameters again keeps the brain with its target, timers and home,
    // and draws no random numbers.
    if (tank->brain && tank->brain->params &&
        (tank->brain->params == params || *tank->brain->params == *params)) {
        return;
    }
    Brain brain;
    brain.params = std::move(params);
    brain.wander_yaw = random_unit(world.rng);
    brain.wander_pitch = random_unit(world.rng);
    brain.home = tank->position;
    // A waypoint at the tank's own position counts as reached, so a roaming bot picks a real one
    // on its first step.
    brain.waypoint = tank->position;
    brain.los_countdown = kSightInterval;
    tank->brain = std::move(brain);
}

std::optional<BotTarget> choose_bot_target(const World& world, const Tank& tank) {
    if (!tank.brain || !tank.brain->params) {
        return std::nullopt;
    }
    const Brain& brain = *tank.brain;
    const BotParams& bot = *brain.params;
    // A bot that does not follow finds no target once it is home_range or farther from home, the
    // ball included, which ends its chase at the next rescan.
    if (!bot.follow &&
        distance_squared(tank.position, brain.home) >= bot.home_range * bot.home_range) {
        return std::nullopt;
    }
    if (const FlagState* ball = ball_in_play(world)) {
        return ball_game_target(world, tank, brain, *ball);
    }
    return hunting_target(world, tank, brain);
}

std::optional<BotTargetInfo> bot_target_info(const World& world, BotTargetKind kind, EntityId id) {
    BotTargetInfo info;
    info.id = id;
    Bounds box;
    if (kind == BotTargetKind::Tank) {
        const Tank* tank = find_tank(world, id);
        if (!tank) {
            return std::nullopt;
        }
        info.position = tank->position;
        info.velocity = tank->velocity;
        info.rotation = tank->rotation;
        info.team = tank->team;
        // The states read elsewhere in the file: 0 a tank in action, 1 a destroyed tank, 2 a flag
        // or map object.
        info.state = tank->destroyed ? 1 : 0;
        // The slot is the tank's offset in world.tanks, which holds because find_tank points into
        // that array.
        box = indexed_tank_box(world, static_cast<std::uint32_t>(tank - world.tanks.data()));
    } else if (kind == BotTargetKind::MapObject) {
        const MapObject* object = find_map_object(world, id);
        if (!object) {
            return std::nullopt;
        }
        info.position = object->transform[3];
        info.rotation = {object->transform[0], object->transform[1], object->transform[2]};
        info.state = 2;
        box =
            transform_box({object->shape.bounds_min, object->shape.bounds_max}, object->transform);
    } else if (kind == BotTargetKind::Flag) {
        const FlagState* flag = find_flag(world, id);
        if (!flag) {
            return std::nullopt;
        }
        const assets::Box3& local = flag_params_or_default(*flag).bounds;
        info.position = flag->position;
        info.velocity = flag->velocity;
        info.state = 2;
        // A flag's box is only moved to its position, never turned.
        box = transform_box({local.min, local.max}, translation_of(flag->position));
    } else {
        return std::nullopt;
    }
    info.box_centre = bounds_centre(box);
    info.radius = box_radius(box);
    return info;
}

// Picks at random among the spawn points within home_range of where the tank is now, not of its
// home, so a roaming bot can wander from place to place. With none in range it goes home, and no
// random number is drawn.
Vec3 pick_bot_waypoint(World& world, const Tank& tank) {
    if (!tank.brain || !tank.brain->params) {
        return tank.position;
    }
    const Brain& brain = *tank.brain;
    const float range = brain.params->home_range;
    const float range_squared = range * range;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < world.spawn_points.size(); ++i) {
        if (distance_squared(world.spawn_points[i], tank.position) <= range_squared) {
            near.push_back(i);
        }
    }
    if (near.empty()) {
        return brain.home;
    }
    const std::int32_t last = static_cast<std::int32_t>(near.size()) - 1;
    const std::int32_t pick = random_int(world.rng, 0, last);
    return world.spawn_points[near[static_cast<std::size_t>(std::clamp(pick, 0, last))]];
}

namespace {

// A bump starts a spell of backing up, unless already backing away; each
// step of the spell counts down.
void start_backing_after_bump(Brain& brain) {
    if (brain.bumped) {
        if (brain.reverse_ticks == 0 &&
            !(brain.mode == BotMode::Hunt && brain.style == BotStyle::Back)) {
            brain.reverse_ticks = kReverseTicks;
        }
        brain.bump_count += 1.0f;
    }
    // Counts down before bot_control reads the value, on the step of the bump too.
    if (brain.reverse_ticks > 0) {
        brain.reverse_ticks -= 1;
    }
}

// A vanished, dead or out-of-bounds target is replaced at once.
void replace_lost_target(const World& world, const Tank& tank, Brain& brain, TargetFacts& facts) {
    if (brain.target) {
        const auto& info = facts.of(*brain.target);
        if (target_lost(world, info)) {
            // May find nobody; a hunting bot then changes to Roam in the mode step of this same
            // step.
            brain.target = choose_bot_target(world, tank);
            brain.still_ticks = 0;
        }
    }
}

// The periodic rescan; a fleeing bot does not look for fights, and a
// target found turns any other mode into a hunt.
void rescan_for_target(const World& world, const Tank& tank, Brain& brain) {
    const BotParams& bot = *brain.params;
    const std::int64_t now = world.clock_ms;
    if (now > brain.rescan_at_ms && brain.mode != BotMode::Flee) {
        const std::optional<BotTarget> chosen = choose_bot_target(world, tank);
        // Only a real change of target restarts the count of still steps; finding the same one
        // again keeps it.
        if (chosen != brain.target) {
            brain.still_ticks = 0;
        }
        brain.target = chosen;
        brain.rescan_at_ms = now + bot.scan_delay;
        if (chosen && brain.mode != BotMode::Hunt) {
            // Entering a hunt gives a grace time before the bot may flee. The unset style forces a
            // fresh pick, and clear_shot is taken as true so that sniping and backing can have a
            // weight in it.
            brain.mode_until_ms = now + bot.flee_off_time;
            brain.style = BotStyle::Unset;
            brain.clear_shot = true;
            brain.los_countdown = 0;
            brain.mode = BotMode::Hunt;
        }
    }
}

// A target standing still is easier to hit.
void count_still_target(Brain& brain, TargetFacts& facts) {
    if (brain.target) {
        const auto& info = facts.of(*brain.target);
        // Slower than 1 counts as still. Flags and map objects are counted too, and a missing
        // target leaves the count alone.
        if (info && length_squared(info->velocity) < 1.0f) {
            brain.still_ticks += 1;
        }
    }
}

// The hull's turn toward the steering direction; a waypoint straight behind
// still turns the hull.
float hull_turn(const Vec3& right, const Vec3& forward, const Vec3& steer) {
    // For a unit steer this is the sine of the angle to the right, so the band of 0.1 either way
    // is about 6 degrees. Inside it the hull drives straight and does not swing left and right.
    const float g = dot(right, steer);
    if (g < -0.1f) {
        return -1.0f;
    }
    if (g > 0.1f) {
        return 1.0f;
    }
    if (dot(forward, steer) < 0.0f) {
        return g >= 0.0f ? 1.0f : -1.0f;
    }
    return 0.0f;
}

// Forward unless the waypoint is just ahead: a waypoint behind is reached by
// turning while driving.
float hull_throttle(const Brain& brain, const Tank& tank, const Vec3& forward) {
    const float ahead = dot(forward, brain.waypoint - tank.position);
    // A waypoint 3 m ahead gives 0, which stops the bot from overrunning it; 3 m behind gives full
    // throttle while hull_turn brings the nose round.
    return (ahead > 5.0f || ahead < -1.0f) ? 1.0f : 0.0f;
}

// The hit, revenge and bump counts fade each step, and the bump is used up.
void fade_counts(Brain& brain) {
    brain.hit_count = decayed(brain.hit_count);
    brain.revenge_count = decayed(brain.revenge_count);
    brain.bump_count = decayed(brain.bump_count);
    // Cleared after start_backing_after_bump has read it, so one bump is handled once and the next
    // step sees only new ones.
    brain.bumped = false;
}

}  // namespace

TankInput bot_control(World& world, Tank& tank) {
    if (!tank.brain || !tank.brain->params) {
        // Nothing to think with: the tank coasts.
        return TankInput{};
    }
    Brain& brain = *tank.brain;
    const Vec3 right = tank.rotation[0];
    const Vec3 forward = tank.rotation[1];

    // Comes first so that the steering of this same step already feels the raised bump_count.
    start_backing_after_bump(brain);
    // Shared by the stages below, which is sound only while no target moves or changes during the
    // step.
    TargetFacts facts(world);
    replace_lost_target(world, tank, brain, facts);
    rescan_for_target(world, tank, brain);
    // The mode step, with the approach while hunting.
    const BotAimGeometry geometry = mode_step(world, tank, facts);
    count_still_target(brain, facts);

    // Backing up after a bump aims at a point behind the hull.
    if (brain.reverse_ticks > 0) {
        // Must follow the mode step, which would overwrite it. While hunting, approach sets a new
        // waypoint on the next step; a roaming or fleeing bot goes on toward this point after the
        // spell.
        brain.waypoint = tank.position - 50.0f * forward;
    }

    BorrowedSlots near(world);
    const Vec3 steer = steering_direction(world, tank, near.slots());
    const BotAim aim = bot_aim_step(world, tank, geometry);

    float turn = hull_turn(right, forward, steer);
    float throttle = hull_throttle(brain, tank, forward);
    // The Back style backs away facing the target.
    if (brain.mode == BotMode::Hunt && brain.style == BotStyle::Back) {
        turn = -turn;
        throttle = -throttle;
    }
    // Set after the negation above, so the spell always ends in reverse, whatever the style.
    if (brain.reverse_ticks > 0) {
        throttle = -1.0f;
    }

    fade_counts(brain);

    TankInput frame;
    frame.turn = turn;
    frame.throttle = throttle;
    frame.yaw_turn = aim.yaw_turn;
    frame.pitch_turn = aim.pitch_turn;
    // The aim step must ask for the shot and the line to the target must count as clear; otherwise
    // no button is pressed.
    frame.buttons = (aim.fire && brain.clear_shot) ? kFireButton : 0;
    return frame;
}

}  // namespace kr::game
