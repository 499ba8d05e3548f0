/*
 * Runs target practice and puts balls back into play. host_target_practice sets the mode, starts
 * the server and places the first targets; from then on tank_destroyed passes each loss to
 * target_destroyed, which scores the hit, may add a saucer, replaces the target and, after the
 * fifth hit, schedules the end message. Targets are recognised as tanks whose owner kind is
 * kOwnerNone, the mark spawn_unowned_tank gives them. For balls, a carried one is dropped first,
 * then moved either to the practice start or to a drawn spawn point with the goal linked to it.
 */
#include "gameplay/target_practice.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gameplay/host_hooks.h"
#include "gameplay/match_helpers.h"
#include "gameplay/score_notice.h"
#include "gameplay/server_start.h"
#include "gameplay/spawn_points.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/timed_event.h"
#include "gameplay/vector_text.h"
#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

constexpr std::string_view kSaucer = "TargetSaucer";

// A tank class by name; "not found" when the game data lacks it.
void spawn_target_named(ServerState& state, HostHooks& host, std::string_view name) {
    const DefIndex found = host.game_data().tanks.find(name);
    // The 0 for a missing class is only a filler: spawn_target looks at the flag first and returns
    // without using the index.
    spawn_target(state, host, found.has_value(), found.value_or(0));
}

bool is_saucer_class(HostHooks& host, DefIndex tank_class) {
    // The index is tested first, so an object without a tank class is simply no saucer and the
    // table is not asked.
    return tank_class &&
           equals_ignore_ascii_case(host.game_data().tanks.at(*tank_class).name, kSaucer);
}

// Whether a saucer of the practice is still flying: the targets are the
// tanks of no player.
bool saucer_in_play(const ServerState& state, HostHooks& host) {
    for (const auto& [object, owner] : state.object_owners) {
        // An owner entry alone does not prove that the tank is still there, so the host is asked
        // as well before the class is compared.
        if (owner.kind == kOwnerNone && host.object_exists(object) &&
            is_saucer_class(host, host.object_def_index(object))) {
            return true;
        }
    }
    return false;
}

// The player of a tank that still exists; null otherwise.
MatchPlayer* existing_tank_player(ServerState& state, HostHooks& host, ObjectId tank) {
    const auto [present, player] = player_of_tank(state, tank);
    if (!present || !host.object_exists(tank)) {
        return nullptr;
    }
    return &state.players.at(player);
}

void move_ball_to_start(HostHooks& host, ObjectId ball) {
    // The ball is let go even when the mission marks no start; in that case it is dropped but not
    // moved.
    host.drop_carried_flag(ball);
    if (const std::optional<std::string> start = practice_ball_data(host)) {
        host.set_object_transform(ball, *start);
    }
}

}  // namespace

JoinDetails host_target_practice(ServerState& state, HostHooks& host) {
    state.rotation.clear();
    state.bot_roster.clear();
    // The mode flags are set before createServer, which is given this state, and the targets
    // follow it because they need the mission's spawn groups.
    state.target_practice = true;
    state.teams = false;
    createServer(state, host, false, kTargetPracticeMission);
    for (const std::string_view name :
         {"TargetLight", "TargetLight", "TargetMedium", "TargetMedium", "TargetHeavy",
          "TargetHeavy", "TargetHeavy", "TargetHeavy", "TargetHeavy"}) {
        spawn_target_named(state, host, name);
    }
    return JoinDetails{host.get_setting(SettingKey::player_name), "",
                       host.get_setting(SettingKey::player_tank)};
}

void spawn_target(ServerState& state, HostHooks& host, bool class_found,
                  std::uint16_t class_index) {
    if (!class_found) {
        return;
    }
    spawn_unowned_tank(state, host, class_index, "Green");
}

void target_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                      ObjectId killer) {
    const MatchPlayer* victim_player = existing_tank_player(state, host, victim);
    // The id is copied out now, so the choice at the end does not depend on a pointer held across
    // the score and spawn calls.
    const std::optional<PlayerId> victim_id =
        victim_player ? std::optional<PlayerId>(victim_player->id) : std::nullopt;
    // The hit that brings the local player's count to five ends the
    // practice; a later loss of its own tank at five does not end it again.
    bool fifth_hit = false;
    if (MatchPlayer* k = killer_ok ? existing_tank_player(state, host, killer) : nullptr) {
        const PlayerId k_id = k->id;
        score_notice(state, host, k_id, 1.0, 1.0);
        // The shooter is looked up again by id after score_notice instead of relying on the
        // earlier pointer.
        MatchPlayer& shooter = state.players.at(k_id);
        if (keeps_scores(shooter)) {
            shooter.kills = shooter.kills.value_or(0) + 1;
        }
        // The count already includes this hit, so the saucer is due at 10, 20, 30 and so on. A
        // shooter that keeps no scores has no such count and brings one with any hit while none is
        // flying.
        const bool tenth = shooter.kills && *shooter.kills % 10 == 0;
        // One saucer at a time: a second would keep the player chasing two.
        if ((tenth || !keeps_scores(shooter)) && !saucer_in_play(state, host)) {
            spawn_target_named(state, host, kSaucer);
        }
        const MatchPlayer* local = local_player(state);
        // Only a hit by the local player can set this, and an empty kill count does not equal 5.
        // The sixth hit compares 6 with 5 and leaves it false.
        fifth_hit =
            local != nullptr && local->id == k_id && keeps_scores(*local) && local->kills == 5u;
    }
    if (victim_id) {
        send_center_print(host, *victim_id, kBrainSeparatedText, '1');
    } else {
        // The replacement takes its class from the destroyed object, so the host must still know
        // the victim here. A destroyed TargetHeavy brings another TargetHeavy, which keeps the mix
        // of targets steady.
        const DefIndex tank_class = host.object_def_index(victim);
        if (tank_class && !is_saucer_class(host, tank_class)) {
            spawn_target(state, host, true, *tank_class);
        }
    }
    if (fifth_hit) {
        schedule_timed_event(state, host, kTargetPracticeDoneDelayMs,
                             encode_timed_event(TimedEventKind::TargetPracticeDone));
    }
}

void send_target_practice_done(ServerState& state, HostHooks& host) {
    // The loop runs over a copy, so a change to the client list during delivery cannot disturb it.
    const std::vector<PlayerId> clients = state.client_ids;
    for (const PlayerId id : clients) {
        host.deliver_message(kTargetPlayer, id, HudCommand{HudKind::targetPracticeDone, ""});
    }
}

void place_ball(ServerState& state, HostHooks& host, ObjectId ball) {
    host.drop_carried_flag(ball);
    // Two draws are made in a fixed order: this one for the ball, then another inside ensure_goal,
    // which also moves a goal that already exists. Swapping them would give ball and goal each
    // other's points for the same seed.
    const std::string spawn = pick_spawn_point(state, host, "");
    host.set_object_transform(ball, add_vector_texts(spawn, "0 0 10"));
    if (const std::optional<ObjectId> goal = ensure_goal(state, host)) {
        host.set_flag_owner(ball, *goal);
    }
}

void reset_ball(ServerState& state, HostHooks& host, ObjectId ball) {
    // The flag class decides the way back. A ball without a class, or with one not marked as
    // practice, is treated as a ball game's ball.
    const DefIndex flag_class = host.object_def_index_c(ball);
    if (flag_class && host.game_data().flags.at(*flag_class).practice) {
        // Without a start of its own the practice ball stays where it is.
        move_ball_to_start(host, ball);
        return;
    }
    place_ball(state, host, ball);
}

std::optional<std::string> practice_ball_data(HostHooks& host) {
    // Two things must be present: the flag class "PracticeBallData" in the game data and a
    // non-empty "PracticeBall" group in the mission. The group's first member alone is used, and
    // it must be a transform text; a nested group there gives no start.
    if (!host.game_data().flags.find("PracticeBallData")) {
        return std::nullopt;
    }
    const auto members = host.mission_group_members("PracticeBall");
    if (!members || members->empty()) {
        return std::nullopt;
    }
    if (const std::string* transform = std::get_if<std::string>(&members->front())) {
        return *transform;
    }
    return std::nullopt;
}

void return_practice_ball(HostHooks& host, ObjectId ball) {
    move_ball_to_start(host, ball);
}

}  // namespace kr::gameplay
