/*
 * Draws a place to spawn from the mission's groups and sets up what goes there: a player's tank, a
 * tank of no player, or the goal. Players come in through respawn_player, which picks the prefix,
 * draws a transform and hands it to create_player_tank; the other two spawners draw through
 * pick_spawn_point as well. These draws share state.random_seed, so their order decides which
 * points come out. A new tank is entered in object_owners and as a mission object before it is
 * configured, and the player's record gets it near the end. Extra lives and the campaign score
 * lookup stand apart from spawning.
 */
#include "gameplay/spawn_points.h"

#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "game/random.h"
#include "gameplay/host_hooks.h"

namespace kr::gameplay {

namespace {

constexpr std::string_view kDropPoints = "PlayerDropPoints";

// A draw in [0, count - 1]; anything past the end is taken as `fallback`.
std::size_t draw_index(std::uint32_t& seed, std::size_t count, std::size_t fallback) {
    // Callers rule out an empty group first: with a count of 0 the subtraction would wrap. A group
    // of 4 gives the bound 3.
    const auto bound = static_cast<std::int32_t>(count - 1);
    const std::size_t i = game::gameplay_random(seed, bound);
    return i < count ? i : fallback;
}

// The tank's colour is chosen apart from its spawn prefix: a campaign player is Green here but
// starts from the Blue group. A player whose team has no name becomes Red.
std::string tank_colour_of(const ServerState& state, const MatchPlayer& player) {
    if (flag_set(state.solo_campaign)) {
        return "Green";
    }
    const std::string colour = team_name_by_index(state, player.team);
    return colour.empty() ? "Red" : colour;
}

}  // namespace

std::string draw_spawn_point(std::uint32_t& seed, std::string_view prefix,
                             const GroupLookup& members_of, const ErrorLine& error) {
    // With the prefix "Blue" the first lookup is "BluePlayerDropPoints". The common group is tried
    // when that group is missing, not when it exists but is empty; an empty one ends in the
    // default transform below.
    std::string group = std::string(prefix) + std::string(kDropPoints);
    std::optional<std::vector<GroupMember>> members = members_of(group);
    if (!members) {
        group = std::string(kDropPoints);
        members = members_of(group);
    }
    if (!members) {
        error("Missing spawn points group " + std::string(kDropPoints));
        return std::string(kDefaultSpawnTransform);
    }
    if (members->empty()) {
        error("No spawn points found in " + group);
        return std::string(kDefaultSpawnTransform);
    }
    // The two levels treat a draw past the end differently: here it becomes the first member, in a
    // nested group the last. The failures above return before this point, so they leave the seed
    // as it was.
    const GroupMember& member = (*members)[draw_index(seed, members->size(), 0)];
    if (const auto* point = std::get_if<std::string>(&member)) {
        return *point;
    }
    const NestedGroup& nested = std::get<NestedGroup>(member);
    if (nested.transforms.empty()) {
        error("No spawn points found in " + nested.name);
        return {};
    }
    const std::size_t last = nested.transforms.size() - 1;
    return nested.transforms[draw_index(seed, nested.transforms.size(), last)];
}

std::string pick_spawn_point(ServerState& state, HostHooks& host, std::string_view prefix) {
    return draw_spawn_point(
        state.random_seed, prefix,
        [&](std::string_view name) { return host.mission_group_members(name); },
        [&](std::string_view text) { host.console_error(text); });
}

// The solo modes are tested first, so the player need not be known there. An unknown player or a
// scrum gives the empty prefix, which leads straight to the common group.
std::string spawn_prefix_of(const ServerState& state, PlayerId player) {
    if (flag_set(state.solo_campaign) || flag_set(state.target_practice)) {
        return "Blue";
    }
    const auto found = state.players.find(player);
    if (found == state.players.end() || state.scrum) {
        return {};
    }
    return team_name_by_index(state, found->second.team);
}

void respawn_player(ServerState& state, HostHooks& host, PlayerId player) {
    // The point is drawn before create_player_tank checks the player and its tank class, so the
    // generator can advance even when no tank comes of it.
    const std::string transform = pick_spawn_point(state, host, spawn_prefix_of(state, player));
    create_player_tank(state, host, player, transform);
}

std::optional<ObjectId> create_player_tank(ServerState& state, HostHooks& host, PlayerId player,
                                           std::string_view transform) {
    auto found = state.players.find(player);
    if (found == state.players.end()) {
        return std::nullopt;
    }
    // This runs before the tank class is looked at, so a player without a class loses the old tank
    // and gets no new one. The id is copied out first because the record is cleared before the
    // links are removed.
    if (const std::optional<ObjectId> old = found->second.tank) {
        host.console_error("Attempting to create a tank twice!");
        // Left in place, the old tank would still be entered under this
        // player and score for it beside the new one.
        found->second.tank.reset();
        remove_object_links(state, host, *old);
    }
    const std::optional<std::uint16_t> tank_def = found->second.tank_def;
    if (!tank_def) {
        return std::nullopt;
    }
    const std::optional<ObjectId> tank = host.spawn_tank(*tank_def, kOwnerPlayer, player);
    if (!tank) {
        return std::nullopt;
    }
    state.object_owners.insert_or_assign(*tank, ObjectOwner{kOwnerPlayer, player});
    add_mission_object(state, *tank);

    const GameplayData& data = host.game_data();
    if (flag_set(state.solo_campaign) && state.campaign_rules &&
        state.campaign_rules->level_type == LevelType::Brain) {
        // In a brain level the player drives the BabyBoss.
        if (const DefIndex boss = data.tanks.find("BabyBoss")) {
            host.set_object_def_a(*tank, *boss);
        }
    }
    MatchPlayer& record = found->second;
    if (record.ai_driving) {
        // The AI comes from the player's own tank class, even when a brain level has just changed
        // the object's definition. A class index outside the table gives an empty AI.
        const DefIndex ai =
            *tank_def < data.tanks.size() ? data.tanks.at(*tank_def).ai : DefIndex{};
        host.set_object_secondary_def(*tank, ai);
    }
    host.set_object_transform(*tank, transform);
    // The host is asked for the object's class again instead of reusing tank_def, so the
    // projectile follows what the object is now.
    if (const std::optional<std::uint16_t> kind = host.object_def_index(*tank);
        kind && *kind < data.tanks.size()) {
        if (const DefIndex projectile = data.tanks.at(*kind).default_projectile) {
            host.switch_object_def(*tank, *projectile);
        }
    }
    // A player that keeps no scores, or has no plain name, drives a tank with an empty name.
    host.set_tank_name(*tank, keeps_scores(record) ? record.plain_name.value_or("") : "");
    host.set_tank_team(*tank, tank_colour_of(state, record));
    record.tank = *tank;
    host.set_control_object(player, *tank);
    return tank;
}

std::optional<ObjectId> ensure_goal(ServerState& state, HostHooks& host) {
    if (!host.find_object_by_name("Goal")) {
        if (const DefIndex goal = host.game_data().power_ups.find("DefaultGoal")) {
            if (const std::optional<ObjectId> made = host.spawn_powerup("Goal", *goal)) {
                add_mission_object(state, *made);
            }
        }
    }
    // The draw happens even when there is no goal to move, so each call advances the generator if
    // a spawn group has members. The goal is then looked up by name again, which finds an old one
    // and a newly made one alike.
    const std::string transform = pick_spawn_point(state, host, "");
    const std::optional<ObjectId> goal = host.find_object_by_name("Goal");
    if (goal) {
        host.set_object_transform(*goal, transform);
    }
    return goal;
}

std::optional<ObjectId> spawn_unowned_tank(ServerState& state, HostHooks& host,
                                           std::uint16_t tank_class, std::string_view team) {
    const std::optional<ObjectId> tank = host.spawn_tank(tank_class, kOwnerNone, 0);
    if (!tank) {
        return std::nullopt;
    }
    // The subscript creates the owner entry. Target practice finds its flying saucer by this kind,
    // so a tank without the entry would be missed there.
    state.object_owners[*tank].kind = kOwnerNone;
    add_mission_object(state, *tank);
    host.set_object_transform(*tank, pick_spawn_point(state, host, "Green"));
    host.set_object_secondary_def(*tank, host.game_data().tanks.at(tank_class).ai);
    host.set_tank_team(*tank, team);
    return tank;
}

void award_extra_lives(ServerState& state, HostHooks& host, std::uint32_t target_kind,
                       PlayerId target, double old_score, double new_score) {
    // Whole steps of 10000 are compared, not the points gained: 9500 to 20100 gives 2 - 0 = 2
    // lives, while 10100 to 19900 gives none.
    const double extra = std::floor(new_score / 10000.0) - std::floor(old_score / 10000.0);
    if (!(extra > 0.0)) {
        return;
    }
    host.deliver_message(target_kind, target, HudCommand{HudKind::sound, "SPExtra"});
    MatchPlayer* player = find_client_player(state, target_kind, target);
    if (player != nullptr) {
        // The sum is made in double and clamped before the cast, since converting a double outside
        // the int32 range is undefined. Missing lives count as 0.
        const double lives = extra + static_cast<double>(player->lives.value_or(0));
        constexpr double kMin = std::numeric_limits<std::int32_t>::min();
        constexpr double kMax = std::numeric_limits<std::int32_t>::max();
        player->lives = static_cast<std::int32_t>(lives < kMin   ? kMin
                                                  : lives > kMax ? kMax
                                                                 : lives);
    }
    // When the target is no known client player, the lives command still goes out, with an empty
    // text.
    const std::string shown =
        player != nullptr && player->lives ? std::to_string(*player->lives) : std::string();
    host.deliver_message(target_kind, target, HudCommand{HudKind::lives, shown});
}

double campaign_score_of(const std::map<PlayerId, MatchPlayer>& players, std::uint32_t target_kind,
                         PlayerId target) {
    if (target_kind != kTargetPlayer) {
        return 0.0;
    }
    const auto found = players.find(target);
    if (found == players.end() || !keeps_scores(found->second)) {
        return 0.0;
    }
    return found->second.campaign_score.value_or(0.0);
}

}  // namespace kr::gameplay
