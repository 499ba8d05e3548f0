/*
 * Brings a loaded client into the round: clock or campaign HUD, score reset, then a tank.
 * round_armed tells the first client from the later ones; the first also starts the round clock
 * and places the items, while the others measure their time left from the same round_start_ms. In
 * the solo campaign no round timer is filed, and the campaign ticks run instead.
 */
#include "gameplay/round_start.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gameplay/bots.h"
#include "gameplay/campaign.h"
#include "gameplay/host_hooks.h"
#include "gameplay/script_text.h"
#include "gameplay/spawn_points.h"
#include "gameplay/target_practice.h"
#include "gameplay/timed_event.h"
#include "gameplay/vector_text.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

void arm_round_clock(ServerState& state, HostHooks& host) {
    // Forgotten without cancelling: the game start has begun a fresh round.
    state.campaign_timer.reset();
    state.round_timer.reset();
    state.round_start_ms = host.now_ms();
    if (flag_set(state.solo_campaign)) {
        return;
    }
    const float length = state.round_length_s;
    // The countdown event is due 35 seconds before the end, so a 300 second round files it at 265
    // seconds. A 20 second round has no room for it and files RoundTimeUp at 20 seconds instead. A
    // length of 0 means no limit and files nothing.
    if (length > 35.0f) {
        state.round_timer =
            schedule_timed_event(state, host, delay_ms_from_seconds(length - 35.0f),
                                 encode_timed_event(TimedEventKind::RoundCountdown));
    } else if (length != 0.0f) {
        state.round_timer = schedule_timed_event(state, host, delay_ms_from_seconds(length),
                                                 encode_timed_event(TimedEventKind::RoundTimeUp));
    }
}

void send_hud(HostHooks& host, PlayerId player, HudKind kind, std::string value) {
    host.deliver_message(kTargetPlayer, player, HudCommand{kind, std::move(value)});
}

void start_campaign_hud(ServerState& state, HostHooks& host, PlayerId player) {
    state.campaign_timer = start_campaign_ticks(state, host);
    // The brain counts are kept on the first local client's record, which is looked up separately
    // from `player`. Without such a record the HUD is sent empty texts for both counts.
    MatchPlayer* local = nullptr;
    for (auto& [id, record] : state.players) {
        if (record.kind == ConnectionKind::local_client) {
            local = &record;
            break;
        }
    }
    if (state.campaign_rules && state.campaign_rules->level_type == LevelType::Brain) {
        // Each mission tick counts as 5 seconds: 12 ticks set the clock to 60 and clockShowTime to
        // 61, one second more.
        const double t = static_cast<double>(state.campaign_rules->max_mission_ticks);
        send_hud(host, player, HudKind::clockShowTime, platform::format_f64(1.0 + 5.0 * t));
        send_hud(host, player, HudKind::clockSetTime, platform::format_f64(5.0 * t));
        const auto brains = host.mission_group_members("BrainGroup");
        if (local != nullptr) {
            // A missing BrainGroup leaves the maximum unset, which stays distinct from a group
            // with no members, whose maximum is 0.
            local->brains_max =
                brains ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(brains->size()))
                       : std::nullopt;
            local->brains = 0;
        }
        send_hud(host, player, HudKind::brainsMax,
                 local ? optional_count_text(local->brains_max) : std::string());
        send_hud(host, player, HudKind::brainsCount,
                 local ? optional_count_text(local->brains) : std::string());
        send_hud(host, player, HudKind::brainsVisible, "1");
        return;
    }
    send_hud(host, player, HudKind::clockShowTime, platform::format_f64(-1.0));
    send_hud(host, player, HudKind::clockVisible, "0");
    if (local != nullptr) {
        local->brains = 0;
        local->brains_max = 0;
    }
    send_hud(host, player, HudKind::brainsVisible, "0");
}

// The first three words of a transform text: its position.
std::string position_of(std::string_view transform) {
    std::string out;
    std::size_t words = 0;
    std::size_t pos = 0;
    while (words < 3) {
        pos = transform.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            // A text of fewer than three words gives the words it has.
            break;
        }
        // The last word has no separator behind it, so find_first_of returns npos, which min cuts
        // to the end of the text.
        const std::size_t end = std::min(transform.find_first_of(" \t", pos), transform.size());
        out += (words == 0 ? "" : " ") + std::string(transform.substr(pos, end - pos));
        ++words;
        pos = end;
    }
    return out;
}

// A campaign level gets its bots and no ball. In other games scrum comes before the practice ball,
// so at most one of the two is placed, and the listed bots get their tanks whether or not there is
// a ball.
void place_round_items(ServerState& state, HostHooks& host) {
    if (flag_set(state.solo_campaign)) {
        spawn_level_bots(state, host);
        return;
    }
    if (state.scrum) {
        const DefIndex flag = host.game_data().flags.find("DefaultFlag");
        // Missing flag data or a failed spawn leaves the round without a ball; the bots below are
        // still placed.
        const std::optional<ObjectId> ball = flag ? host.spawn_mission_item(*flag) : std::nullopt;
        if (ball) {
            add_mission_object(state, *ball);
            const std::string spawn = pick_spawn_point(state, host, "");
            // Takes the spawn point's position without its rotation and adds 10 on the third axis,
            // so a point at 5 5 0 puts the ball at 5 5 10.
            host.set_object_transform(*ball, add_vector_texts(position_of(spawn), "0 0 10"));
            if (const std::optional<ObjectId> goal = ensure_goal(state, host)) {
                host.set_flag_owner(*ball, *goal);
            }
        }
    } else if (const std::optional<std::string> start = practice_ball_data(host)) {
        const DefIndex data = host.game_data().flags.find("PracticeBallData");
        const std::optional<ObjectId> ball = data ? host.spawn_mission_item(*data) : std::nullopt;
        if (ball) {
            add_mission_object(state, *ball);
            host.set_object_transform(*ball, *start);
        }
    }
    if (state.bot_ids) {
        // Loops over a copy, because spawn_bot_tank is handed the state and a change to bot_ids
        // during the loop would invalidate its iterators.
        const std::vector<PlayerId> bots = *state.bot_ids;
        for (const PlayerId bot : bots) {
            spawn_bot_tank(state, host, bot);
        }
    }
}

}  // namespace

double remaining_round_seconds(const ServerState& state, std::uint32_t now_ms) {
    // The unsigned difference stays right when the millisecond counter wraps: a start at
    // 4294967000 and a now of 704 give 1000 ms.
    const std::uint32_t elapsed_ms = now_ms - state.round_start_ms;
    const double left =
        static_cast<double>(state.round_length_s) - static_cast<double>(elapsed_ms) / 1000.0;
    return std::max(left, 0.0);
}

void start_round_for_player(ServerState& state, HostHooks& host, PlayerId player) {
    // Read once up front, since both the clock and the items depend on it and round_armed is set
    // at the end.
    const bool first = !state.round_armed;
    if (first) {
        // Must run before the clock and HUD steps. remaining_round_seconds needs the new
        // round_start_ms, and the reset of campaign_timer in here would otherwise drop the timer
        // that start_campaign_hud stores.
        arm_round_clock(state, host);
    }
    const auto found = state.players.find(player);
    MatchPlayer* record = found == state.players.end() ? nullptr : &found->second;
    if (flag_set(state.solo_campaign)) {
        start_campaign_hud(state, host, player);
    } else {
        const double left = remaining_round_seconds(state, host.now_ms());
        if (record != nullptr) {
            record->joined_time_left_s = left;
        }
        host.send_to_player(kTargetPlayer, player, SyncClock{format_script_number(left), "0"});
    }
    if (record != nullptr && keeps_scores(*record)) {
        // The running score starts again from zero; score_total is left as it is.
        record->score = 0.0;
    }
    respawn_player(state, host, player);
    if (first) {
        place_round_items(state, host);
    }
    state.round_armed = true;
}

}  // namespace kr::gameplay
