/*
 * Feeds world events and engine-sound steps to the client sound code and checks the audio calls
 * and bookkeeping that result. Each test builds its own SoundGame, sends events through play() or
 * calls update_engine_sounds, then compares the text lines the recording audio double collected
 * with lines made by a second double. The EventSounds value carries state from one call to the
 * next: shot and collision times, queued effects, projectile names, animated objects and engine
 * voices. Event times are passed in as plain milliseconds, so intervals are exact and no real
 * clock is read.
 */
#include "engine/client/event_sounds.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world.h"
#include "gameplay/object_registry.h"
#include "support/field_stores.h"
#include "support/recording_audio.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using game::Vec3;

constexpr game::EntityId kTiger = 3;     // registered, full effect record
constexpr game::EntityId kPlain = 4;     // registered, empty effect record
constexpr game::EntityId kStranger = 5;  // in the world, not registered
constexpr game::EntityId kCrate = 9;     // registered power-up
// The bounce and brain tests also use the ids directly after this one, so those must stay clear of
// the other constants.
constexpr game::EntityId kShellInFlight = 40;

// The positions differ so that a recorded line shows which object a sound was placed at. The
// engine loop test also spells this one out as "(1, 2, 3)", so the two must change together.
const Vec3 kTigerAt{1.0f, 2.0f, 3.0f};
const Vec3 kCrateAt{-4.0f, 5.0f, 0.5f};

// The records form chains that are followed by name: a TankDef names its TankFxDef in fx, and a
// ProjectileDef names ExplosionDefs that in turn name a sound. The gaps are deliberate. PlainFx
// exists but has no fields, Plinker lacks own_tank_explosion and other_explosion, and the static
// collision sound has neither a speed nor an interval.
std::vector<assets::FieldRecord> definitions() {
    using test::record;
    return {
        record("TankDef", "Tiger", {{"fx", "TigerFx"}}),
        record("TankDef", "Plain", {{"fx", "PlainFx"}}),
        record("TankFxDef", "PlainFx", {}),
        record("TankFxDef", "TigerFx",
               {{"hard_ground_collision_speed", "10"},
                {"soft_ground_collision_speed", "4"},
                {"ground_collision_interval_ms", "250"},
                {"hard_ground_collision_sound", "thudHard"},
                {"soft_ground_collision_sound", "thudSoft"},
                {"hard_tank_collision_speed", "8"},
                {"soft_tank_collision_speed", "2"},
                {"tank_collision_interval_ms", "250"},
                {"hard_tank_collision_sound", "crash"},
                {"soft_tank_collision_sound", "bump"},
                {"hard_static_collision_sound", "clang"},
                {"loose_head_sound", "pop"},
                {"engine_sound_a", "engineLow"},
                {"engine_sound_b", "engineHigh"},
                {"engine_pitch_a0", "0.01"},
                {"engine_pitch_a1", "1.5"},
                {"engine_vol_a0", "-0.2"},
                {"engine_vol_a1", "0.8"},
                {"engine_pitch_b0", "0.5"},
                {"engine_pitch_b1", "2"},
                {"engine_vol_b0", "0.1"},
                {"engine_vol_b1", "0.6"}}),
        record("ProjectileDef", "Cannon",
               {{"fire_sound", "cannonSound"},
                {"tank_explosion", "TankBoom"},
                {"own_tank_explosion", "OwnBoom"},
                {"other_explosion", "DirtBoom"}}),
        record("ProjectileDef", "Plinker", {{"fire_sound", ""}, {"tank_explosion", "TankBoom"}}),
        record("ExplosionDef", "TankBoom", {{"sound", "tankBoomSound"}}),
        record("ExplosionDef", "OwnBoom", {{"sound", ""}}),
        record("ExplosionDef", "DirtBoom", {{"sound", "dirtSound"}}),
        record("PowerUpDef", "Crate", {{"sound", "crateOn"}, {"sound_off", "crateOff"}}),
    };
}

// A game with three tanks and a power-up, and a backend that knows every
// sound name the definitions use.
struct SoundGame {
    Game game;
    EventSounds sounds;
    test::RecordingAudio audio;

    SoundGame() {
        game.fields = test::store_of(definitions());
        // The Tiger has to be added first, because tiger_only() keeps the first tank and erases
        // the others.
        add_tank(kTiger, "Tiger", kTigerAt, true);
        add_tank(kPlain, "Plain", {10.0f, 0.0f, 0.0f}, true);
        add_tank(kStranger, "Tiger", {20.0f, 0.0f, 0.0f}, false);
        game::MapObject crate;
        crate.id = kCrate;
        crate.transform = test::translation(kCrateAt);
        game.world.map_objects.push_back(crate);
        gameplay::register_object(game.registry, gameplay::kMapObjectLink, kCrate, "crate1",
                                  "Crate");
        // A sound missing from this list is looked up but not played. fireSound and dryFireSound
        // appear in no definition; they are the fixed names used for shots without a weapon sound
        // and for dry fire.
        audio.profiles = {"fireSound",     "dryFireSound", "cannonSound", "thudHard",  "thudSoft",
                          "crash",         "bump",         "pop",         "engineLow", "engineHigh",
                          "tankBoomSound", "dirtSound",    "crateOn",     "crateOff"};
    }

    // With registered false the tank stands in the world but has no registry entry, which is how
    // tests tell the two lookups apart. The returned reference points into world.tanks, so adding
    // another tank may invalidate it.
    game::Tank& add_tank(game::EntityId id, const char* def, const Vec3& at, bool registered) {
        game::Tank tank;
        tank.id = id;
        tank.params = test::tank_params_named(def);
        tank.position = at;
        game.world.tanks.push_back(tank);
        if (registered) {
            // The definition name also serves as the object's name here, unlike the crate, which
            // is called crate1 and defined by Crate.
            gameplay::register_object(game.registry, gameplay::kTankLink, id, def, def);
        }
        return game.world.tanks.back();
    }

    // The lookup result is dereferenced unchecked, so the id must belong to a tank that is in the
    // world.
    game::Tank& tank(game::EntityId id) { return *game::find_tank(game.world, id); }

    // The defaults stand for a step at 1000 ms with no local tank. This helper passes the audio
    // double each time, so the test without audio calls the function directly.
    void play(const game::WorldEvent& event, std::int64_t now_ms = 1000,
              std::optional<game::EntityId> local = std::nullopt) {
        play_tank_event_sounds(sounds, game, &audio, event, local, now_ms);
    }

    // Keeps only the play calls and drops the find_profile lookups. A test that must prove that no
    // lookup took place has to check audio.calls instead.
    std::vector<std::string> played() const { return audio.calls_to("play_profile"); }
};

// Makes the call on a fresh double and takes the text it recorded, so the tests need not know how
// a play call is formatted.
std::string play_line(const std::string& sound, const Vec3& at) {
    test::RecordingAudio expected;
    expected.play_profile(sound, audio::Vec3{at.x, at.y, at.z});
    return expected.calls.front();
}

using Lines = std::vector<std::string>;

constexpr game::CollisionKind kGround = game::CollisionKind::Ground;
constexpr game::CollisionKind kTankHit = game::CollisionKind::Tank;

// Sets only the fields these tests vary; the rest of the event and its contact keep their
// defaults.
game::Collided collision(game::EntityId tank, game::CollisionKind kind, float speed) {
    game::Collided e;
    e.tank = tank;
    e.contact.kind = kind;
    e.speed = speed;
    return e;
}

TEST(EventSounds, ShotsPlayTheWeaponFireSoundElseFireSound) {
    struct Case {
        const char* weapon;
        const char* sound;
    };
    // The lower-case "cannon" must find Cannon, so weapon names match regardless of case. An empty
    // field and an unknown weapon both end at fireSound.
    const Case cases[] = {
        {"Cannon", "cannonSound"}, {"cannon", "cannonSound"},
        {"Plinker", "fireSound"},  // empty fire_sound
        {"Nothing", "fireSound"},  // no such weapon
        {"", "fireSound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        SoundGame s;
        s.play(game::Fired{c.weapon, kTiger, 77}, 4321);
        EXPECT_EQ(s.played(), Lines{play_line(c.sound, kTigerAt)});
        // The shot time is stored for each weapon in the table, also where the fallback sound is
        // used.
        EXPECT_EQ(s.sounds.last_shot_times.at(kTiger), 4321);
    }
}

// Tank 99 is not in the world, so there is no position to play at and not even a lookup is made.
// The shot time is stored all the same.
TEST(EventSounds, ShotOfAGoneTankIsTimedButSilent) {
    SoundGame s;
    s.play(game::Fired{"Cannon", 99, 1}, 500);
    EXPECT_TRUE(s.audio.calls.empty());
    EXPECT_EQ(s.sounds.last_shot_times.at(99), 500);
}

TEST(EventSounds, DryFireAlwaysUsesDryFireSound) {
    SoundGame s;
    s.play(game::DryFired{kTiger});
    // Comparing the whole call list pins the order: one lookup, then the play call.
    EXPECT_EQ(s.audio.calls,
              (Lines{R"(find_profile("dryFireSound"))", play_line("dryFireSound", kTigerAt)}));
}

// The lookup is still made, but its failure ends the matter: there is no play call and no
// substitute sound.
TEST(EventSounds, SoundUnknownToTheBackendIsNotPlayed) {
    SoundGame s;
    s.audio.profiles = {};
    s.play(game::DryFired{kTiger});
    EXPECT_EQ(s.audio.calls, Lines{R"(find_profile("dryFireSound"))"});
}

// The explosion is chosen by what was hit. A hit on the local tank uses own_tank_explosion and
// falls back to tank_explosion when that is absent; any other tank uses tank_explosion. Terrain
// and static hits use other_explosion and have no fallback, so Plinker on terrain gives neither
// effect nor sound.
TEST(EventSounds, ExplosionEffectAndSoundFollowTheHit) {
    struct Case {
        const char* name;
        const char* weapon;
        game::TraceKind hit_kind;
        std::uint32_t hit_id;
        std::optional<game::EntityId> local;
        const char* effect;  // null: none
        const char* sound;   // null: none
    };
    // A tank counts as the own one only if its id equals the local id. With no local tank, a hit
    // on the Tiger is therefore an ordinary TankBoom.
    const Case cases[] = {
        {"terrain", "Cannon", game::TraceKind::Terrain, 0, kTiger, "DirtBoom", "dirtSound"},
        {"static", "Cannon", game::TraceKind::Static, 0, kTiger, "DirtBoom", "dirtSound"},
        {"another tank", "Cannon", game::TraceKind::Tank, kPlain, kTiger, "TankBoom",
         "tankBoomSound"},
        {"no local tank", "Cannon", game::TraceKind::Tank, kTiger, std::nullopt, "TankBoom",
         "tankBoomSound"},
        {"own tank, silent explosion", "Cannon", game::TraceKind::Tank, kTiger, kTiger, "OwnBoom",
         nullptr},
        {"own tank, no own explosion", "Plinker", game::TraceKind::Tank, kTiger, kTiger, "TankBoom",
         "tankBoomSound"},
        {"no other explosion", "Plinker", game::TraceKind::Terrain, 0, kTiger, nullptr, nullptr},
        {"unknown weapon", "Nothing", game::TraceKind::Tank, kTiger, kTiger, nullptr, nullptr},
    };
    // This point is away from every tank, so a sound placed at the tank instead of at the
    // explosion would fail the comparison.
    const Vec3 at{7.0f, 8.0f, 9.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGame s;
        game::ProjectileExploded e;
        e.definition = c.weapon;
        e.hit_kind = c.hit_kind;
        e.hit_id = c.hit_id;
        e.point = at;
        s.play(e, 1000, c.local);
        std::vector<EffectRequest> effects;
        // Effect and sound are expected independently: OwnBoom has an empty sound, so its effect
        // is queued while nothing is played.
        if (c.effect != nullptr) {
            effects.push_back({c.effect, at});
        }
        EXPECT_EQ(s.sounds.effect_requests, effects);
        EXPECT_EQ(s.played(), c.sound ? Lines{play_line(c.sound, at)} : Lines{});
    }
}

// The event carries only the projectile's id and the point, so the explosion name has to come from
// the projectile in the world. Of the three ids, the first names Spark, the second has no bounce
// explosion and the third is not in the world, which leaves one request.
TEST(EventSounds, BounceQueuesTheBounceExplosionWithoutSound) {
    SoundGame s;
    auto bouncy = test::projectile_named("Bouncy");
    bouncy->bounce_explosion = "Spark";
    game::Projectile flying;
    flying.id = kShellInFlight;
    flying.params = bouncy;
    s.game.world.projectiles.push_back(flying);
    game::Projectile plain;
    plain.id = kShellInFlight + 1;
    plain.params = test::projectile_named("Dull");
    s.game.world.projectiles.push_back(plain);

    game::ProjectileBounced e;
    e.point = {1.0f, 1.0f, 1.0f};
    for (const game::EntityId id : {kShellInFlight, kShellInFlight + 1, kShellInFlight + 2}) {
        e.projectile = id;
        s.play(e);
    }
    EXPECT_EQ(s.sounds.effect_requests,
              (std::vector<EffectRequest>{{"Spark", {1.0f, 1.0f, 1.0f}}}));
    EXPECT_TRUE(s.audio.calls.empty());
}

TEST(EventSounds, EjectedBrainIsNamedUntilItsProjectileGoes) {
    SoundGame s;
    // A destroyed tank must still make its loose head sound, whereas the collision sounds of a
    // destroyed tank are suppressed.
    s.tank(kTiger).destroyed = true;
    s.play(game::BrainEjected{"brain.dts", kShellInFlight, kTiger});
    // An empty shape name enters nothing in projectile_names, and neither does the next event,
    // which has no projectile id to file the name under.
    s.play(game::BrainEjected{"", kShellInFlight + 1, kPlain});
    s.play(game::BrainEjected{"brain.dts", std::nullopt, kStranger});
    EXPECT_EQ(s.sounds.projectile_names,
              (std::map<game::EntityId, std::string>{{kShellInFlight, "brain.dts"}}));
    // Only the registered tank with a loose_head_sound makes one.
    EXPECT_EQ(s.played(), Lines{play_line("pop", kTigerAt)});

    // Removing the projectile has to drop its name, or the entry would outlive the object it
    // describes.
    s.play(game::ProjectileRemoved{kShellInFlight});
    EXPECT_TRUE(s.sounds.projectile_names.empty());
}

// Passing null for audio may only skip the sounds. The effect queue, projectile names and shot
// times must come out as they would with a backend.
TEST(EventSounds, WithoutAudioTheSceneRecordsAreKeptAllTheSame) {
    SoundGame s;
    s.tank(kTiger).destroyed = true;
    const Vec3 at{7.0f, 8.0f, 9.0f};
    game::ProjectileExploded boom;
    boom.definition = "Cannon";
    boom.hit_kind = game::TraceKind::Terrain;
    boom.point = at;
    for (const game::WorldEvent& e :
         {game::WorldEvent{boom},
          game::WorldEvent{game::BrainEjected{"brain.dts", kShellInFlight, kTiger}},
          game::WorldEvent{game::Fired{"Cannon", kPlain, 77}}}) {
        play_tank_event_sounds(s.sounds, s.game, nullptr, e, kTiger, 1000);
    }
    EXPECT_EQ(s.sounds.effect_requests, (std::vector<EffectRequest>{{"DirtBoom", at}}));
    EXPECT_EQ(s.sounds.projectile_names,
              (std::map<game::EntityId, std::string>{{kShellInFlight, "brain.dts"}}));
    EXPECT_EQ(s.sounds.last_shot_times, (std::map<game::EntityId, std::int64_t>{{kPlain, 1000}}));
    EXPECT_TRUE(s.audio.calls.empty());
}

TEST(EventSounds, CollisionWithoutEffectFieldsPlaysNothingAndIsNotTimed) {
    // Interval and hard threshold read 0, so the hard sound field is chosen,
    // and it is absent.
    SoundGame s;
    s.play(collision(kPlain, kGround, 50.0f));
    EXPECT_TRUE(s.audio.calls.empty());
    // No time is stored when no sound name was found, so such a collision starts no interval.
    EXPECT_TRUE(s.sounds.collision_sound_times.empty());
}

TEST(EventSounds, CollisionSpeedPicksHardAtOrAboveItsThresholdThenSoft) {
    struct Case {
        // Kinds are plain numbers, cast further down, so that the table can also hold 3, a kind
        // for which nothing is played at any speed.
        std::int32_t kind;
        float speed;
        const char* sound;  // null: none
    };
    // Both thresholds are inclusive. For kind 0 the hard one is 10 and the soft one 4: 10 gives
    // thudHard, 9.99 and 4 give thudSoft, and 3.99 gives nothing. Kind 2 has no threshold field,
    // which reads as 0, so even speed 0 counts as hard and gives clang.
    const Case cases[] = {
        {0, 10.0f, "thudHard"}, {0, 9.99f, "thudSoft"}, {0, 4.0f, "thudSoft"},
        {0, 3.99f, nullptr},    {1, 8.0f, "crash"},     {1, 2.5f, "bump"},
        {1, 1.0f, nullptr},     {2, 0.0f, "clang"},     {3, 50.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.speed);
        SoundGame s;
        // The fixture's own list does not contain clang; without this line the static case would
        // stop at the lookup.
        s.audio.profiles.push_back("clang");
        s.play(collision(kTiger, static_cast<game::CollisionKind>(c.kind), c.speed));
        EXPECT_EQ(s.played(), c.sound ? Lines{play_line(c.sound, kTigerAt)} : Lines{});
        // A collision too slow for any sound stores no time, so it cannot hold back a harder one
        // that follows at once.
        EXPECT_EQ(s.sounds.collision_sound_times.size(), c.sound ? 1u : 0u);
    }
}

// The interval is 250 ms from the last stored time. The ground hit at 1000 plays, those at 1100
// and 1249 are dropped, and 1250 plays because exactly 250 ms have passed. Dropped hits must not
// move the stored time: had 1100 restarted the interval, 1250 would come only 150 ms later and
// stay silent.
TEST(EventSounds, CollisionIntervalIsKeptPerTankAndKind) {
    SoundGame s;
    s.play(collision(kTiger, kGround, 20.0f), 1000);
    s.play(collision(kTiger, kTankHit, 20.0f), 1050);  // another kind: its own timer
    s.play(collision(kTiger, kGround, 20.0f), 1100);   // 100 ms after: too soon
    s.play(collision(kTiger, kGround, 20.0f), 1249);
    s.play(collision(kTiger, kGround, 20.0f), 1250);  // the interval has passed
    EXPECT_EQ(s.played(), (Lines{play_line("thudHard", kTigerAt), play_line("crash", kTigerAt),
                                 play_line("thudHard", kTigerAt)}));
    EXPECT_EQ(s.sounds.collision_sound_times.at({kTiger, kGround}), 1250);
    EXPECT_EQ(s.sounds.collision_sound_times.at({kTiger, kTankHit}), 1050);
}

TEST(EventSounds, CollisionIsTimedEvenWhenTheBackendLacksTheSound) {
    SoundGame s;
    s.audio.profiles = {};
    s.play(collision(kTiger, kGround, 20.0f), 1000);
    EXPECT_TRUE(s.played().empty());
    // The time is stored once a sound name has been chosen, whether or not the backend can play
    // it, so the next lookup also waits for the interval.
    EXPECT_EQ(s.sounds.collision_sound_times.at({kTiger, kGround}), 1000);
}

TEST(EventSounds, CollisionOfAnUnregisteredOrDestroyedTankIsSilent) {
    SoundGame s;
    // The stranger is in the world but not in the registry, and tank 77 is in neither. Both must
    // end before any lookup is made.
    s.play(collision(kStranger, kGround, 20.0f));
    s.play(collision(77, kGround, 20.0f));
    EXPECT_TRUE(s.audio.calls.empty());
    game::find_tank(s.game.world, kTiger)->destroyed = true;
    s.play(collision(kTiger, kGround, 20.0f));
    EXPECT_TRUE(s.audio.calls.empty());
    EXPECT_TRUE(s.sounds.collision_sound_times.empty());
}

TEST(EventSounds, PowerUpSwitchPlaysSoundOrSoundOffAndUpdatesHeldEntries) {
    SoundGame s;
    // The entry is put in beforehand because a switch event only updates entries that already
    // exist. The first member takes the event's time and the second the new on or off state.
    s.sounds.animated_objects[kCrate] = AnimatedObjectState{0, true};
    s.play(game::PowerUpSwitched{kCrate, false}, 2000);
    EXPECT_EQ(s.sounds.animated_objects.at(kCrate), (AnimatedObjectState{2000, false}));
    s.play(game::PowerUpSwitched{kCrate, true}, 2500);
    EXPECT_EQ(s.sounds.animated_objects.at(kCrate), (AnimatedObjectState{2500, true}));
    // An id the table does not hold is not entered; an unregistered one is
    // silent.
    s.play(game::PowerUpSwitched{55, true}, 3000);
    EXPECT_EQ(s.sounds.animated_objects.size(), 1u);
    EXPECT_EQ(s.played(), (Lines{play_line("crateOff", kCrateAt), play_line("crateOn", kCrateAt)}));
}

// Both events play the sound field of the object's registered definition at the object's position,
// so one crate serves for both. Object 56 is not registered and adds no line.
TEST(EventSounds, PadsAndVolcanoesPlayTheirSound) {
    SoundGame s;
    game::PadUsed pad;
    pad.object = kCrate;
    s.play(pad);
    s.play(game::VolcanoErupted{kCrate, 3});
    s.play(game::VolcanoErupted{56, 3});
    EXPECT_EQ(s.played(), (Lines{play_line("crateOn", kCrateAt), play_line("crateOn", kCrateAt)}));
}

// The calls that steer one loop, as a second double records them.
Lines steer_lines(audio::VoiceHandle voice, const Vec3& at, float pitch, float gain) {
    test::RecordingAudio expected;
    expected.set_voice_vector(voice, audio::kVoiceVectorPosition, {at.x, at.y, at.z});
    expected.set_voice_param(voice, audio::kVoiceParamPitch, pitch);
    expected.set_voice_param(voice, audio::kVoiceParamVolume, gain);
    return expected.calls;
}

// Only the Tiger has loop sounds; the others stay out of the way.
SoundGame tiger_only() {
    SoundGame s;
    // Erases all tanks but the first from the world. Their registry entries stay, so engine sounds
    // are driven by the tanks in the world.
    s.game.world.tanks.erase(s.game.world.tanks.begin() + 1, s.game.world.tanks.end());
    return s;
}

// The load is the length of the velocity divided by max_speed, capped at 1. For velocity (3, 0, 4)
// and max_speed 10 it is 5 / 10 = 0.5, so loop a gets pitch 0.01 + 1.49 * 0.5 = 0.755 and volume
// -0.2 + 1.0 * 0.5 = 0.3, while loop b gets 1.25 and 0.35.
TEST(EngineSounds, LoopsStartOnceAndFollowTheLoad) {
    struct Case {
        const char* name;
        float max_speed;
        Vec3 velocity;
        float load;
    };
    const Case cases[] = {
        // At rest the floors apply: pitch_a0 0.01 gives 0.05, vol_a0 -0.2 gives 0.
        {"standstill", 15.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
        {"at max speed", 15.0f, {0.0f, 15.0f, 0.0f}, 1.0f},
        {"above max speed", 15.0f, {30.0f, 0.0f, 40.0f}, 1.0f},
        {"half speed, 3d velocity", 10.0f, {3.0f, 0.0f, 4.0f}, 0.5f},
        {"max_speed 0 divides by 0.1", 0.0f, {0.05f, 0.0f, 0.0f}, 0.05f / 0.1f},
    };
    // Interpolates between the value at rest and the value at full load, and applies the floor
    // afterwards. Clamping the end values first would give a different result in between.
    const auto between = [](float at0, float at1, float load, float floor) {
        return std::max(at0 + (at1 - at0) * load, floor);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGame s = tiger_only();
        auto params = test::tank_params_named("Tiger");
        params->max_speed = c.max_speed;
        s.tank(kTiger).params = params;
        s.tank(kTiger).velocity = c.velocity;
        // Creating and starting a voice return different handles here. The steering calls and the
        // stored entry must use 32, the one from starting, while 31 is only passed to start_voice.
        s.audio.voice_result = 31;
        s.audio.start_voice_result = 32;
        update_engine_sounds(s.sounds, s.game, s.audio);

        // Both loops are created and started before either is steered, and the steering already
        // happens in the same step.
        Lines expected = {R"(find_profile("engineLow"))",
                          R"(create_voice("engineLow", none, (1, 2, 3)))",
                          "start_voice(31)",
                          R"(find_profile("engineHigh"))",
                          R"(create_voice("engineHigh", none, (1, 2, 3)))",
                          "start_voice(31)"};
        for (const auto& line : steer_lines(32, kTigerAt, between(0.01f, 1.5f, c.load, 0.05f),
                                            between(-0.2f, 0.8f, c.load, 0.0f))) {
            expected.push_back(line);
        }
        for (const auto& line : steer_lines(32, kTigerAt, between(0.5f, 2.0f, c.load, 0.05f),
                                            between(0.1f, 0.6f, c.load, 0.0f))) {
            expected.push_back(line);
        }
        EXPECT_EQ(s.audio.calls, expected);
        EXPECT_EQ(s.sounds.engine_voices.at(kTiger), (EngineVoices{.loop_a = 32, .loop_b = 32}));

        // The next step only steers.
        s.audio.calls.clear();
        update_engine_sounds(s.sounds, s.game, s.audio);
        EXPECT_EQ(s.audio.calls_to("create_voice").size(), 0u);
        // Two loops with a pitch and a volume each make four calls.
        EXPECT_EQ(s.audio.calls_to("set_voice_param").size(), 4u);
    }
}

// A handle of 0 stands for a loop that did not start. The entry is stored even if both handles are
// 0, and its presence is what keeps later steps from looking the sounds up again.
TEST(EngineSounds, TankWithoutLoopsIsNotRetried) {
    SoundGame s;
    s.audio.profiles = {"engineHigh"};
    s.audio.voice_result = 5;
    s.audio.start_voice_result = 6;
    update_engine_sounds(s.sounds, s.game, s.audio);
    // Tiger: only loop b started. Plain: no loop names at all. The stranger
    // is not registered.
    EXPECT_EQ(s.sounds.engine_voices,
              (std::map<game::EntityId, EngineVoices>{{kTiger, {.loop_a = 0, .loop_b = 6}},
                                                      {kPlain, {.loop_a = 0, .loop_b = 0}}}));
    // Only loop b runs, so only its pitch and volume are set; a handle of 0 is never steered.
    EXPECT_EQ(s.audio.calls_to("set_voice_param").size(), 2u);

    // engineLow can be found from here on, yet no lookup may follow, because the Tiger already has
    // its entry.
    s.audio.profiles = {"engineLow", "engineHigh"};
    s.audio.calls.clear();
    update_engine_sounds(s.sounds, s.game, s.audio);
    EXPECT_TRUE(s.audio.calls_to("find_profile").empty());
    EXPECT_EQ(s.audio.calls_to("set_voice_param").size(), 2u);
}

TEST(EngineSounds, LoopsStopWhenTheTankDiesOrGoesAndRestartAfter) {
    SoundGame s = tiger_only();
    s.audio.start_voice_result = 12;
    update_engine_sounds(s.sounds, s.game, s.audio);
    ASSERT_EQ(s.sounds.engine_voices.at(kTiger), (EngineVoices{.loop_a = 12, .loop_b = 12}));

    // The double returns 12 for both loops, so distinct handles are written in to show that each
    // loop is stopped, a before b.
    s.sounds.engine_voices[kTiger] = EngineVoices{.loop_a = 12, .loop_b = 13};
    s.tank(kTiger).destroyed = true;
    s.audio.calls.clear();
    update_engine_sounds(s.sounds, s.game, s.audio);
    EXPECT_EQ(s.audio.calls, (Lines{"stop_voice(12)", "stop_voice(13)"}));
    EXPECT_TRUE(s.sounds.engine_voices.empty());

    // Back with the same id: new loops.
    s.tank(kTiger).destroyed = false;
    update_engine_sounds(s.sounds, s.game, s.audio);
    ASSERT_TRUE(s.sounds.engine_voices.count(kTiger));

    // Gone from the world, and an entry of a tank never seen: both stopped,
    // in id order.
    s.sounds.engine_voices[2] = EngineVoices{.loop_a = 20, .loop_b = 21};
    s.game.world.tanks.clear();
    s.audio.calls.clear();
    update_engine_sounds(s.sounds, s.game, s.audio);
    EXPECT_EQ(s.audio.calls,
              (Lines{"stop_voice(20)", "stop_voice(21)", "stop_voice(12)", "stop_voice(12)"}));
    EXPECT_TRUE(s.sounds.engine_voices.empty());
}

// The path runs from the registry entry to the TankDef, through its fx name to the TankFxDef and
// then to the field, whose name matches in any case. The stranger's own params are named Tiger
// too, yet it gets an empty text, so the registry decides and not the params.
TEST(EventSounds, EffectFieldsFollowTheRegistryDefinitionAndItsFxRecord) {
    SoundGame s;
    EXPECT_EQ(object_fx_field(s.game, kTiger, "loose_head_sound"), "pop");
    EXPECT_EQ(object_fx_field(s.game, kTiger, "LOOSE_HEAD_SOUND"), "pop");
    EXPECT_EQ(object_fx_field(s.game, kPlain, "loose_head_sound"), "");
    EXPECT_EQ(object_fx_field(s.game, kStranger, "loose_head_sound"), "");
    EXPECT_EQ(tank_fx_number(s.game, kTiger, "hard_tank_collision_speed"), 8.0f);
    // Text that is not a number reads as 0, as does an absent field. That is why a missing
    // collision threshold or interval behaves like 0.
    EXPECT_EQ(tank_fx_number(s.game, kTiger, "engine_sound_a"), 0.0f);
    EXPECT_EQ(tank_fx_number(s.game, kPlain, "hard_tank_collision_speed"), 0.0f);
}

}  // namespace
}  // namespace kr::engine
