/*
 * Checks update_pickups by letting a tank touch built-in power-ups and comparing what comes out:
 * calls recorded by the host, timed events queued in the server state, and the random seed.
 * PickupMatch builds the setting, and its enter() calls the rule directly with a spot and a tank,
 * so no movement or collision is simulated. Delayed effects such as the player's sound and the
 * return of a spot wait in state.timers, where pending() decodes them, until a test advances the
 * host clock. Weapon and heal draws step one seed in the state, so the order of entries decides
 * the expected weapons.
 */
#include "gameplay/pickups.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/random.h"
#include "gameplay/host_hooks.h"
#include "gameplay/timed_event.h"
#include "support/builtin_gameplay_data.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

// One human with a tank driving into the built-in power-ups.
struct PickupMatch {
    RecordingHost host;
    ServerState state = new_server_state();
    PlayerId player = 0;
    // Tank and spot use fixed object numbers because the expected call texts spell them out, as in
    // "switch_object_def 50 ..." and "set_object_def_b 60 ...".
    ObjectId tank = 50;
    ObjectId spot = 60;

    explicit PickupMatch(ConnectionKind kind = ConnectionKind::remote_client) {
        // The match holds its own game data, so a test can replace it or append entries without
        // changing what other tests see.
        host.data = test::builtin_gameplay_data();
        player =
            kind == ConnectionKind::bot ? state.next_id++ : add_match_player(state, host, kind);
        // For a bot, which only took the next id above, this indexing is what creates the player
        // record. For the other kinds it fills in the record of the player just added.
        state.players[player].id = player;
        state.players[player].kind = kind;
        state.players[player].tank = tank;
        // The owner entry links the tank object back to the player, the reverse of the tank field
        // set on the record above.
        state.object_owners[tank] = ObjectOwner{kOwnerPlayer, player};
        host.objects.insert(tank);
        host.objects.insert(spot);
        // Drops whatever the setup recorded, so a test can compare the complete call list with
        // what one entry caused.
        host.calls.clear();
    }

    // These lookups dereference the result of find without a check, so the name must exist in
    // host.data. They read the current data, and therefore also work after a test has swapped it.
    std::uint16_t power_up(const char* name) const { return *host.data.power_ups.find(name); }
    std::uint16_t sound(const char* name) const { return *host.data.sounds.find(name); }
    std::uint16_t projectile(const char* name) const { return *host.data.projectiles.find(name); }
    void enter(const char* name) { update_pickups(state, host, power_up(name), spot, tank); }

    // The pending timed events as (kind, extra, subject).
    std::vector<TimedEventParts> pending() const {
        // Events come out in the iteration order of state.timers. Tests compare the whole vector,
        // so they also pin that a spot's re-enable event comes before the player's sound.
        std::vector<TimedEventParts> out;
        for (const auto& [id, code] : state.timers) {
            out.push_back(decode_timed_event(code));
        }
        return out;
    }
};

// The decoded parts carry the kind as a plain number, so the enum values are converted once here
// for the comparisons.
constexpr auto kSound = static_cast<std::uint16_t>(TimedEventKind::PlayerSound);
constexpr auto kReEnable = static_cast<std::uint16_t>(TimedEventKind::ReEnableObject);

TEST(PowerUpWeaponRoll, BuiltInRollDrawsTheSameWeaponsFromTheFixedSeed) {
    const GameplayData& data = test::builtin_gameplay_data();
    ASSERT_EQ(data.weapon_roll.size(), 9u);
    // Slots 0-1 Speedy, 2-3 Bounce, 4-5 Splash, 6-7 Scatter, 8 Mortar. From the
    // start seed 1376312589 the states are 1306227911, 1592298038, ... and
    // their remainders mod 9 are 2, 3, 1, 0, 1, 4.
    const char* const kExpected[] = {"BounceProjectile", "BounceProjectile", "SpeedyProjectile",
                                     "SpeedyProjectile", "SpeedyProjectile", "SplashProjectile"};
    // Works on a copy of a new state's seed. The roll advances it by reference, which makes each
    // pass continue where the previous one stopped.
    std::uint32_t seed = new_server_state().random_seed;
    for (const char* expected : kExpected) {
        SCOPED_TRACE(expected);
        const std::optional<WeaponRollSlot> slot = roll_power_up_weapon(seed, data.weapon_roll);
        ASSERT_TRUE(slot.has_value());
        EXPECT_EQ(data.projectiles.entries[slot->projectile].name, expected);
    }
    // An empty roll gives nothing but still steps the generator.
    std::uint32_t empty_seed = 77;
    std::uint32_t stepped = 77;
    // Only the stepped state matters here and the drawn number is ignored, so the two seeds must
    // agree after one step each.
    game::gameplay_random(stepped, 0);
    EXPECT_FALSE(roll_power_up_weapon(empty_seed, {}).has_value());
    EXPECT_EQ(empty_seed, stepped);
}

TEST(WeaponCartridge, GivesTheRolledWeaponAndItsSoundAndSometimesTurnsIntoAHealthPack) {
    PickupMatch m;
    // Each entry draws the slot (state mod 9) and then the heal chance
    // (state mod 11, a health pack at 0 to 2), both from the start seed on.
    struct Case {
        const char* weapon;
        bool heals;
    };
    // The order of the rows matters because the seed runs on through them. The heal draws take
    // every second number: the second weapon here is Speedy, the third result of the plain roll
    // test, and the third weapon is that test's fifth.
    const Case kCases[] = {{"Bounce", false}, {"Speedy", true},  {"Speedy", true},
                           {"Speedy", true},  {"Mortar", false}, {"Scatter", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.weapon);
        m.host.calls.clear();
        // Without this the events of earlier entries would still be pending, as the clock never
        // advances in this loop. The seed is deliberately not reset.
        m.state.timers.clear();
        m.enter("TestPowerup");
        const std::string projectile = std::string(c.weapon) + "Projectile";
        EXPECT_EQ(m.host.calls_to("switch_object_def"),
                  std::vector<std::string>{"switch_object_def 50 " +
                                           std::to_string(m.projectile(projectile.c_str()))});
        std::vector<TimedEventParts> expected;
        if (c.heals) {
            // The spot is filed to come back as a health pack, with the Heal index as the extra
            // value and the spot as the subject. It precedes the sound because the vectors are
            // compared in order.
            expected.push_back({kReEnable, m.power_up("Heal"), m.spot});
        }
        const std::string sound = std::string("Activate") + c.weapon;
        expected.push_back({kSound, m.sound(sound.c_str()), m.player});
        EXPECT_EQ(m.pending(), expected);
    }
}

TEST(WeaponCartridge, CampaignNeverHealsYetDrawsTheSameNumbers) {
    // Both matches start from the same seed and differ only in solo_campaign, so any difference in
    // the draws would show up in the seed or in the weapons given.
    PickupMatch plain;
    PickupMatch campaign;
    campaign.state.solo_campaign = true;
    for (int entry = 0; entry < 6; ++entry) {
        plain.enter("TestPowerup");
        campaign.enter("TestPowerup");
    }
    EXPECT_EQ(plain.state.random_seed, campaign.state.random_seed);
    std::uint32_t reenables = 0;
    for (const TimedEventParts& e : plain.pending()) {
        reenables += e.kind == kReEnable ? 1 : 0;
    }
    // Proves that the plain match did turn at least one cartridge into a health pack. Otherwise
    // the campaign check below would pass without showing anything.
    EXPECT_GT(reenables, 0u);
    for (const TimedEventParts& e : campaign.pending()) {
        EXPECT_NE(e.kind, kReEnable);
    }
    EXPECT_EQ(plain.host.calls_to("switch_object_def"),
              campaign.host.calls_to("switch_object_def"));
}

TEST(WeaponCartridge, AnUnresolvedOnlyWeaponGivesNothingButTheHealDrawStillHappens) {
    PickupMatch m;
    // The only weapon names no projectile, so it took no slot of the roll.
    m.host.data = build_gameplay_data(
        test::builtin_registry(), {PowerUpWeaponEntry{"NoSuchProjectile", "ActivateSpeedy", 3}});
    ASSERT_TRUE(m.host.data.weapon_roll.empty());
    std::uint32_t expected_seed = m.state.random_seed;
    // Repeats the draws the rule is expected to make, in the same order: first the weapon draw,
    // whose highest slot is size minus one, so -1 for the empty roll, then the heal draw from 0 to
    // 10.
    game::gameplay_random(expected_seed, -1);
    const std::uint32_t heal = game::gameplay_random(expected_seed, 10);
    m.enter("TestPowerup");
    EXPECT_EQ(m.state.random_seed, expected_seed);
    EXPECT_TRUE(m.host.calls_to("switch_object_def").empty());
    for (const TimedEventParts& e : m.pending()) {
        EXPECT_NE(e.kind, kSound);
    }
    // The heal draw decides alone whether an event is pending: a 2 leaves one re-enable event, a 3
    // leaves none.
    EXPECT_EQ(m.pending().size(), heal <= 2 ? 1u : 0u);
}

TEST(HealthPack, HealsFilesTheCartridgeAndTellsOnlyAConnectedPlayer) {
    struct Case {
        ConnectionKind kind;
        bool sound;
    };
    const Case kCases[] = {{ConnectionKind::remote_client, true},
                           {ConnectionKind::bot, false},
                           {ConnectionKind::scoreless, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        PickupMatch m(c.kind);
        m.enter("Heal");
        // Healing is damage with a negative amount, so -100 gives health back.
        EXPECT_EQ(m.host.calls_to("damage_tank_by_text"),
                  std::vector<std::string>{"damage_tank_by_text 50 -100"});
        // The reverse of the weapon cartridge: a used health pack is filed to return as
        // TestPowerup.
        std::vector<TimedEventParts> expected = {{kReEnable, m.power_up("TestPowerup"), m.spot}};
        if (c.sound) {
            expected.push_back({kSound, m.sound("ActivateHeal"), m.player});
        }
        EXPECT_EQ(m.pending(), expected);
        // A second later the player hears it; five seconds later the spot is a
        // cartridge again.
        m.host.advance_by(5000, m.state);
        EXPECT_EQ(m.host.calls_to("play_sound_2d").size(), c.sound ? 1u : 0u);
        EXPECT_EQ(m.host.calls_to("set_object_def_b"),
                  std::vector<std::string>{"set_object_def_b 60 " +
                                           std::to_string(m.power_up("TestPowerup"))});
    }
}

TEST(ReloadArch, PlaysItsSoundForTheClientsAndRestoresTheStandardWeapon) {
    PickupMatch m;
    // Adds a second player who must not cause a second sound call. The check on play_sound_at
    // below expects a list of exactly one entry, although two players are in the match.
    const PlayerId silent = add_match_player(m.state, m.host, ConnectionKind::scoreless);
    (void)silent;
    const std::uint16_t medium = *m.host.data.tanks.find("MediumTank");
    // The weapon to restore is found through the tank's own definition, so the tank needs a valid
    // index into the tank data.
    m.host.def_a[m.tank] = medium;
    m.host.def_b[m.spot] = m.power_up("Reload");
    // The spot's transform is expected back as the position in the play_sound_at call.
    m.host.transforms[m.spot] = "1 2 3";
    m.host.calls.clear();
    m.enter("Reload");
    EXPECT_EQ(m.host.calls_to("play_object_thread"),
              std::vector<std::string>{"play_object_thread 60 1 1 true"});
    EXPECT_EQ(m.host.calls_to("play_sound_at"),
              std::vector<std::string>{"play_sound_at 2000 " +
                                       std::to_string(m.sound("ReloadSound")) + " \"1 2 3\""});
    EXPECT_EQ(m.host.calls_to("switch_object_def"),
              std::vector<std::string>{
                  "switch_object_def 50 " +
                  std::to_string(*m.host.data.tanks.entries[medium].default_projectile)});
    EXPECT_EQ(m.pending(),
              (std::vector<TimedEventParts>{{kSound, m.sound("ActivateReload"), m.player}}));
}

TEST(Goal, ScrumGoalNeedsABallAndScoresThePlayerAndTeam) {
    PickupMatch m;
    m.state.scrum = true;
    m.state.team_table.emplace();
    m.state.team_table->push_back(Team{"Blue Team", "Blue", 0, 0, {}, 1, kBlueTeam});
    m.state.players[m.player].plain_name = "Bob";
    m.state.players[m.player].team = kBlueTeam;
    m.host.transforms[m.spot] = "5 6 7";
    m.enter("DefaultGoal");
    // Comparing the full call list shows that without a ball the rule stops after asking what the
    // tank carries: no message, sound or score.
    EXPECT_EQ(m.host.calls, (std::vector<std::string>{"game_data", "carried_flag 50"}));

    m.host.carried_flags[m.tank] = 70;
    m.host.calls.clear();
    m.enter("DefaultGoal");
    // The goal notice, then the point for the scorer and for the team.
    const std::vector<std::string> sent = m.host.calls_to("send_to_player");
    // The indexing below needs these three entries, so a different count must end the test here.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("\"Bob scored a goal for the Blue team!\" \"4\" \"2\""),
              std::string::npos)
        << sent[0];
    const std::string to_bob = "send_to_player 1 " + std::to_string(m.player) + " ";
    EXPECT_EQ(sent[1],
              to_bob + RecordingHost::describe(ServerMessage{
                           {}, MsgClientScoreChanged{"1", "1", std::to_string(m.player)}}));
    EXPECT_EQ(sent[2], to_bob + RecordingHost::describe(
                                    ServerMessage{{}, MsgTeamScoreChanged{"1", "1", "1"}}));
    // The scores are checked in the state as well as in the messages, since clients could be told
    // a point that was not stored.
    EXPECT_EQ(score_value(m.state.players.at(m.player)), 1.0);
    EXPECT_EQ(m.state.team_table->front().score, 1.0);
    EXPECT_EQ(m.host.calls_to("play_sound_at").size(), 1u);
}

TEST(Goal, PracticeGoalNeedsAPracticeBall) {
    PickupMatch m;
    m.host.carried_flags[m.tank] = 70;
    // The tank does carry a flag this time, but its data entry is an ordinary one, so the goal
    // must stay silent. This separates the kind of ball from merely carrying something.
    m.host.def_c[70] = *m.host.data.flags.find("DefaultFlag");
    m.enter("DefaultGoal");
    EXPECT_TRUE(m.host.calls_to("send_to_player").empty());

    FlagEntry practice;
    practice.name = "PracticeBallData";
    practice.practice = true;
    m.host.data.flags.entries.push_back(practice);
    // The new entry was appended last, so its index is the size minus one. Pointing the same
    // object 70 at it turns the carried flag into a practice ball.
    m.host.def_c[70] = static_cast<std::uint16_t>(m.host.data.flags.entries.size() - 1);
    m.enter("DefaultGoal");
    const std::vector<std::string> sent = m.host.calls_to("send_to_player");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("CenterPrint \"Practice goal!\" \"2\" \"1\""), std::string::npos)
        << sent[0];
}

TEST(Brain, CountsOnlyInTheCampaignForTheLocalPlayersTank) {
    PickupMatch m(ConnectionKind::local_client);
    m.enter("BrainData");  // not a campaign
    m.state.solo_campaign = true;
    m.state.campaign_rules.emplace();
    m.state.campaign_rules->brain_pts = 250.0f;
    update_pickups(m.state, m.host, m.power_up("BrainData"), m.spot, 51);  // another tank
    // Covers both refused entries at once: the right tank outside a campaign, then tank 51 inside
    // one.
    EXPECT_TRUE(m.host.calls_to("deliver_message").empty());
    EXPECT_FALSE(m.state.players[m.player].brains.has_value());

    // Placed just below the threshold so that one brain crosses it: 9900 + 250 = 10150.
    m.state.players[m.player].campaign_score = 9900.0;
    m.host.now = 1234;
    m.enter("BrainData");
    const MatchPlayer& local = m.state.players.at(m.player);
    EXPECT_EQ(local.campaign_score, 10150.0);
    EXPECT_EQ(local.brains, 1u);
    // The pickup also stamps last_kill_ms with the host time set above.
    EXPECT_EQ(local.last_kill_ms, 1234);
    // Crossing 10000 points earns the player's first extra life.
    EXPECT_EQ(
        m.host.calls_to("deliver_message"),
        (std::vector<std::string>{
            "deliver_message 1 2000 score \"10150\"", "deliver_message 1 2000 brainsCount \"1\"",
            "deliver_message 1 2000 sound \"SPExtra\"", "deliver_message 1 2000 lives \"1\""}));
    EXPECT_EQ(local.lives, 1);
}

}  // namespace
}  // namespace kr::gameplay
