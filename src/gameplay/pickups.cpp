/*
 * Applies the effect of a power-up that a tank has just entered. update_pickups finds the class
 * entry in the game data and switches on its kind, and the helpers above it carry out the weapon
 * swaps, goals and campaign points through ServerState and HostHooks. The player's own activation
 * sound and a new class for the spot are queued as timed events instead of happening at once.
 * Weapon rolls and the heal draw share state.random_seed, so the number and order of draws decide
 * what later draws give.
 */
#include "gameplay/pickups.h"

#include <cmath>
#include <string>

#include "game/random.h"
#include "gameplay/broadcast.h"
#include "gameplay/host_hooks.h"
#include "gameplay/message_builders.h"
#include "gameplay/score_notice.h"
#include "gameplay/script_text.h"
#include "gameplay/spawn_points.h"
#include "gameplay/target_practice.h"
#include "gameplay/timed_event.h"
#include "platform/panic.h"

namespace kr::gameplay {

namespace {

// The player hears the sound a second later; only a connected client does.
void sound_notice(ServerState& state, HostHooks& host, ObjectId tank, std::uint16_t sound) {
    const auto [present, player] = player_of_tank(state, tank);
    // The player id means something only when present is true, and at() throws for an unknown id,
    // so the flag has to be tested first.
    if (!present || static_cast<std::uint8_t>(state.players.at(player).kind) > 2) {
        return;
    }
    // The event carries the player's id, looked up now, so the tank need not exist any more when
    // the delay is over.
    schedule_timed_event(state, host, kPickupSoundDelayMs,
                         encode_timed_event(TimedEventKind::PlayerSound, sound, player));
}

void sound_notice_named(ServerState& state, HostHooks& host, const GameplayData& data,
                        ObjectId tank, std::string_view name) {
    // A sound name that the game data does not have means silence, not an error.
    if (const DefIndex sound = data.sounds.find(name)) {
        sound_notice(state, host, tank, *sound);
    }
}

void change_spot_later(ServerState& state, HostHooks& host, const GameplayData& data, ObjectId spot,
                       std::string_view class_name) {
    // The spot keeps its present class until the timed event comes due. If the class name is
    // unknown, nothing is scheduled and the spot stays as it is.
    if (const DefIndex next = data.power_ups.find(class_name)) {
        schedule_timed_event(state, host, kSpotChangeDelayMs,
                             encode_timed_event(TimedEventKind::ReEnableObject, *next, spot));
    }
}

// Steps 1, 2 and 4 of a weapon cartridge, split around the heal draw.
std::optional<WeaponRollSlot> give_rolled_weapon(ServerState& state, HostHooks& host,
                                                 const GameplayData& data, ObjectId tank) {
    const std::optional<WeaponRollSlot> rolled =
        roll_power_up_weapon(state.random_seed, data.weapon_roll);
    // With an empty roll table the tank keeps the weapon it has.
    if (rolled) {
        host.switch_object_def(tank, rolled->projectile);
    }
    // The slot is returned so that the caller can play its sound later, after any further draw of
    // its own.
    return rolled;
}

void rolled_weapon_sound(ServerState& state, HostHooks& host,
                         const std::optional<WeaponRollSlot>& rolled, ObjectId tank) {
    // Two things can be absent: the slot itself, or a sound within it.
    if (rolled && rolled->sound) {
        sound_notice(state, host, tank, *rolled->sound);
    }
}

void play_goal_sound(ServerState& state, HostHooks& host, const GameplayData& data, ObjectId goal) {
    const std::string position = host.object_transform(goal);
    if (const DefIndex sound = data.sounds.find("PupOffSound")) {
        play_pickup_sound(state, host, *sound, position);
    }
}

void scrum_goal(ServerState& state, HostHooks& host, const GameplayData& data, ObjectId goal,
                ObjectId tank) {
    // A tank that carries no ball passes through the goal without effect.
    const std::optional<ObjectId> ball = host.carried_flag(tank);
    if (!ball) {
        return;
    }
    play_goal_sound(state, host, data, goal);
    place_ball(state, host, *ball);

    const auto [present, player] = player_of_tank(state, tank);
    // These defaults hold when no player owns the tank. The ball is still placed and the message
    // and score notice still go out, the notice with an empty scorer.
    std::optional<PlayerId> scorer;
    std::string name;
    std::uint8_t team = kNoTeam;
    if (present) {
        const MatchPlayer& record = state.players.at(player);
        scorer = player;
        // The name is filled in only for a player who keeps scores and has a plain name.
        if (keeps_scores(record) && record.plain_name) {
            name = *record.plain_name;
        }
        team = record.team;
    }
    const std::string text =
        state.teams ? name + " scored a goal for the " + team_name_by_index(state, team) + " team!"
                    : name + " scored a goal!";
    send_goal_message(state, host, MessageText::plain(text), "4", "2");
    score_notice(state, host, scorer, 1.0, 1.0);
}

void practice_goal(ServerState& state, HostHooks& host, const GameplayData& data, ObjectId goal,
                   ObjectId tank) {
    const std::optional<ObjectId> ball = host.carried_flag(tank);
    if (!ball) {
        return;
    }
    const DefIndex flag_class = host.object_def_index_c(*ball);
    // The class must be known before it can index the flag table. A flag that is not for practice
    // stays with its carrier, because this test comes before the sound and the return of the ball.
    if (!flag_class || !data.flags.entries[*flag_class].practice) {
        return;
    }
    play_goal_sound(state, host, data, goal);
    return_practice_ball(host, *ball);
    const auto [present, player] = player_of_tank(state, tank);
    if (present) {
        center_print_to_player(host, player, MessageText::plain("Practice goal!"), "2", "1");
    }
}

// Counts a brain for the local player of a solo campaign: score, brain count, HUD and extra lives,
// in that order.
void brain(ServerState& state, HostHooks& host, ObjectId tank) {
    if (!flag_set(state.solo_campaign)) {
        return;
    }
    MatchPlayer* local = nullptr;
    PlayerId local_id = 0;
    // Takes the first local client in id order. The pointer stays valid through the calls below,
    // since a std::map does not move its nodes.
    for (auto& [id, player] : state.players) {
        if (player.kind == ConnectionKind::local_client) {
            local = &player;
            local_id = id;
            break;
        }
    }
    // The tank must belong to the local player and still exist; a step's events are handled one
    // after another, so an earlier one may have removed it.
    if (local == nullptr || local->tank != tank || !host.object_exists(tank)) {
        return;
    }
    const auto [present, owner] = player_of_tank(state, tank);
    const std::optional<PlayerId> target = present ? std::optional<PlayerId>(owner) : std::nullopt;
    double old_score = 0.0;
    if (target) {
        // Read before the score is overwritten, because award_extra_lives needs both values. With
        // a score of 40 and brain_pts of 5 it gets 40 and 45. Without campaign rules the points
        // are 0 and both values are equal.
        old_score = state.players.at(*target).campaign_score.value_or(0.0);
    }
    const double brain_points =
        state.campaign_rules ? static_cast<double>(state.campaign_rules->brain_pts) : 0.0;
    const double new_score = old_score + brain_points;
    set_campaign_score(state.players, host, target, new_score);

    // Raised before the text is made, so that the HUD count includes this brain.
    bump_brains_count(state.players, local_id);
    const std::string count = brains_count_text(state.players, local_id);
    if (target) {
        host.deliver_message(kTargetPlayer, *target, HudCommand{HudKind::brainsCount, count});
    }
    local->last_kill_ms = host.now_ms();
    award_extra_lives(state, host, target ? kTargetPlayer : 0, target.value_or(0), old_score,
                      new_score);
}

}  // namespace

std::optional<WeaponRollSlot> roll_power_up_weapon(std::uint32_t& seed,
                                                   const std::vector<WeaponRollSlot>& roll) {
    // Signed, so that an empty table gives a bound of -1 instead of a huge unsigned number.
    const std::int32_t n = static_cast<std::int32_t>(roll.size());
    const std::uint32_t i = game::gameplay_random(seed, n - 1);
    // Also covers the empty table: its size is 0, so whatever index was drawn is out of range and
    // the result is none. The generator has been called by then in either case.
    if (i >= roll.size()) {
        return std::nullopt;
    }
    return roll[i];
}

void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up,
                    ObjectId power_up_object, ObjectId tank) {
    const GameplayData& data = host.game_data();
    // A wrong index is treated as a broken caller and stops the program, rather than being read
    // past the end of the table.
    if (power_up >= data.power_ups.entries.size()) {
        platform::panic("update_pickups: no power-up class " + std::to_string(power_up));
    }
    const PowerUpEntry& entry = data.power_ups.entries[power_up];
    switch (entry.kind) {
        case PickupKind::weapon: {
            // The weapon roll comes before the heal draw. Both advance the same seed, so swapping
            // them would change both results.
            const std::optional<WeaponRollSlot> rolled =
                give_rolled_weapon(state, host, data, tank);
            // Drawn even when it cannot matter, so the generator's sequence
            // does not depend on the mode.
            const std::uint32_t heal_draw = game::gameplay_random(state.random_seed, 10);
            // A draw of 0, 1 or 2 turns the spot into a heal later; 3 or more leaves it. In a solo
            // campaign it never changes here.
            if (heal_draw <= 2 && !flag_set(state.solo_campaign)) {
                change_spot_later(state, host, data, power_up_object, "Heal");
            }
            rolled_weapon_sound(state, host, rolled, tank);
            break;
        }
        case PickupKind::health:
            // Healing is damage with a negative amount. The spot is then set to change to
            // "TestPowerup", as a weapon spot may change to "Heal".
            host.damage_tank_by_text(tank, -100.0f);
            change_spot_later(state, host, data, power_up_object, "TestPowerup");
            sound_notice_named(state, host, data, tank, "ActivateHeal");
            break;
        case PickupKind::ammo: {
            host.play_object_thread(power_up_object, 1, 1.0f, true);
            // The off sound comes from the class the host reports for the object itself, not from
            // the entry chosen by the power_up argument.
            if (const DefIndex own = host.object_def_index_b(power_up_object)) {
                if (const DefIndex off = data.power_ups.entries[*own].sound_off) {
                    play_pickup_sound(state, host, *off, host.object_transform(power_up_object));
                }
            }
            // Puts the tank back on its class's default projectile, which replaces a weapon given
            // by a cartridge. If the class or its default is missing, the weapon stays.
            if (const DefIndex tank_def = host.object_def_index(tank)) {
                if (const DefIndex standard = data.tanks.entries[*tank_def].default_projectile) {
                    host.switch_object_def(tank, *standard);
                }
            }
            sound_notice_named(state, host, data, tank, "ActivateReload");
            break;
        }
        case PickupKind::goal:
            if (state.scrum) {
                scrum_goal(state, host, data, power_up_object, tank);
            } else {
                practice_goal(state, host, data, power_up_object, tank);
            }
            break;
        case PickupKind::brain:
            brain(state, host, tank);
            break;
        // The projectile and sound are fixed in the class entry, so the random seed is not
        // touched.
        case PickupKind::test_cartridge:
            if (entry.test_projectile) {
                host.switch_object_def(tank, *entry.test_projectile);
            }
            if (entry.test_sound) {
                sound_notice(state, host, tank, *entry.test_sound);
            }
            break;
        // Rolls like a weapon pick-up but makes no heal draw and leaves the spot alone.
        case PickupKind::test_random: {
            const std::optional<WeaponRollSlot> rolled =
                give_rolled_weapon(state, host, data, tank);
            rolled_weapon_sound(state, host, rolled, tank);
            break;
        }
        // The same heal as the health kind, without changing the spot.
        case PickupKind::test_heal:
            host.damage_tank_by_text(tank, -100.0f);
            sound_notice_named(state, host, data, tank, "ActivateHeal");
            break;
        case PickupKind::other:
            break;
    }
}

void set_campaign_score(std::map<PlayerId, MatchPlayer>& players, HostHooks& host,
                        std::optional<PlayerId> target, double value) {
    if (target) {
        const auto found = players.find(*target);
        // The value is stored only for a known player who keeps scores, while the HUD message
        // below goes to the target in either case. Without a target nothing is stored or sent.
        if (found != players.end() && keeps_scores(found->second)) {
            found->second.campaign_score = value;
        }
    }
    std::string text = format_script_value(value);
    if (target) {
        host.deliver_message(kTargetPlayer, *target, HudCommand{HudKind::score, std::move(text)});
    }
}

}  // namespace kr::gameplay
