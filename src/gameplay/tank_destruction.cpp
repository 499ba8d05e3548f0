/*
 * Settles what follows when a tank is destroyed. tank_destroyed first decides whether the reported
 * killer counts, then passes the call to the campaign or target practice if one is running.
 * Otherwise it resolves both tanks to players through object_owners, counts the death, broadcasts
 * the notice, and works out kill and score changes from the teams. Last it chooses the victim's
 * way back: a new bot tank at once, a timed respawn, or a message asking the player to act. The
 * victim's owner entry must still be present when it is called.
 */
#include "gameplay/tank_destruction.h"

#include <optional>
#include <string>

#include "gameplay/bots.h"
#include "gameplay/broadcast.h"
#include "gameplay/campaign.h"
#include "gameplay/host_hooks.h"
#include "gameplay/kill_stats.h"
#include "gameplay/score_notice.h"
#include "gameplay/target_practice.h"
#include "gameplay/timed_event.h"

namespace kr::gameplay {

namespace {

// The owner of a player's tank, whether or not the player is still here.
std::optional<PlayerId> owner_of(const ServerState& state, ObjectId object) {
    const auto found = state.object_owners.find(object);
    if (found == state.object_owners.end() || found->second.kind != kOwnerPlayer) {
        return std::nullopt;
    }
    return found->second.player;
}

// The pointer leads into state.players, so it holds only while that player's entry stays there.
MatchPlayer* record_of(ServerState& state, std::optional<PlayerId> id) {
    if (!id) {
        return nullptr;
    }
    const auto found = state.players.find(*id);
    return found == state.players.end() ? nullptr : &found->second;
}

MessageText name_text(const MatchPlayer* player) {
    if (player == nullptr || !player->name) {
        return MessageText{};
    }
    return MessageText::tagged(*player->name);
}

void count(std::optional<std::uint32_t>& counter) {
    counter = counter.value_or(0) + 1;
}

}  // namespace

void tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, std::uint32_t has_killer,
                    ObjectId killer) {
    // A killer must still own an entry and exist in the world. If its tank is already gone, the
    // death is treated as one without a killer.
    const bool killer_ok =
        has_killer == 1 && state.object_owners.contains(killer) && host.object_exists(killer);
    if (flag_set(state.solo_campaign)) {
        campaign_tank_destroyed(state, host, victim, killer_ok, killer);
        return;
    }
    if (flag_set(state.target_practice)) {
        target_destroyed(state, host, victim, killer_ok, killer);
        return;
    }

    const std::optional<PlayerId> v = owner_of(state, victim);
    MatchPlayer* v_record = record_of(state, v);
    if (v_record != nullptr && keeps_scores(*v_record)) {
        count(v_record->deaths);
    }
    const std::optional<PlayerId> k = killer_ok ? owner_of(state, killer) : std::nullopt;
    MatchPlayer* k_record = record_of(state, k);
    // k can name a player who has left the match; known_killer is set only when that player still
    // has a record. Rewards and kills use known_killer, while the suicide test needs just the ids.
    const std::optional<PlayerId> known_killer = k_record != nullptr ? k : std::nullopt;

    MsgClientKilled notice{name_text(v_record), MessageText{}};
    if (killer_ok) {
        notice.killer = name_text(k_record);
    }
    broadcast_message(state, host, notice,
                      MessageText::tagged(killer_ok ? "%1 has been eliminated by %2!"
                                                    : "%1 has been eliminated!"));

    // A kill of one's own tank or of a team mate earns nothing and is no
    // kill, the same test the statistics use.
    const std::optional<std::uint32_t> v_team =
        v_record != nullptr ? team_id_of(state, *v) : std::nullopt;
    const std::optional<std::uint32_t> k_team =
        known_killer ? team_id_of(state, *known_killer) : std::nullopt;
    const bool suicide = v && k && *v == *k;
    // Two players without a team are not team mates: the victim must have a team before the two
    // are compared.
    const bool team_mates = v_team.has_value() && k_team == v_team;
    if (killer_ok && !state.scrum && !suicide) {
        // Without teams any kill by another owner is rewarded. With teams the victim's team must
        // be known and differ from the killer's, so shooting down a victim without a team earns
        // nothing.
        const bool rewarded = !state.teams || (v_team && !team_mates);
        if (rewarded) {
            score_notice(state, host, known_killer, 2.0, 2.0);
        }
    }
    if (known_killer && keeps_scores(*k_record) && counts_as_kill(state, v, *known_killer)) {
        count(k_record->kills);
    }

    if (!state.scrum) {
        // The victim loses 1 in each case; this is the team's share. Without teams it is -1. In a
        // team game a team mate's shot costs the team 1, while an opponent's shot or a death
        // without a killer costs it 0. For a victim without a team, it is 0 if the killer has a
        // team and -1 if not.
        double team_penalty = -1.0;
        if (state.teams) {
            if (!killer_ok) {
                team_penalty = 0.0;
            } else if (v_team) {
                team_penalty = team_mates ? -1.0 : 0.0;
            } else {
                team_penalty = k_team ? 0.0 : -1.0;
            }
        }
        score_notice(state, host, v, -1.0, team_penalty);
    }

    if (!v) {
        return;
    }
    if (v_record != nullptr && keeps_scores(*v_record) && v_record->bot_ai) {
        spawn_bot_tank(state, host, *v);
        return;
    }
    if (state.local_ai_driving) {
        if (v_record != nullptr) {
            // create_player_tank takes a tank still in the record for a live one and removes it
            // with an error line, so the destroyed tank is forgotten before the respawn is
            // scheduled.
            v_record->tank.reset();
        }
        schedule_timed_event(state, host, kAutoRespawnDelayMs,
                             encode_timed_event(TimedEventKind::Respawn, 0, *v));
        return;
    }
    send_center_print(host, *v, kBrainSeparatedText, '1');
}

}  // namespace kr::gameplay
