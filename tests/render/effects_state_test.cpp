/*
 * Drives the effects simulation step by step and checks its state after each step. Definitions go
 * into create_effects_state, start_emitter and spawn_explosion add running effects, and
 * advance_particles moves everything on by a number of milliseconds. build_effect_sprites and
 * build_explosion_shapes then turn the state into things to draw. Most values are compared
 * exactly, so the inputs are chosen to leave out spread and variance, or the random draws are
 * repeated beside the state. The shape tests at the end use real files, because effect_shape reads
 * from disk and remembers its results outside the state.
 */
#include "render/effects_state.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_overlay.h"
#include "render/effect_shape_cache.h"
#include "render/pose.h"
#include "support/dts_writer.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

assets::FieldRecord record(std::string class_name, std::string name, assets::FieldList fields) {
    assets::FieldRecord r;
    r.class_name = std::move(class_name);
    r.name = std::move(name);
    r.fields = std::move(fields);
    return r;
}

// Row 2 carries the emission direction and row 3 the position; the other rows stay zero. The
// direction need not have unit length: the scene test passes {0, 0, 5} and still expects a speed
// of 10.
PlacementBlock placement_at(const Vec3& position, const Vec3& direction) {
    PlacementBlock block{};
    block[2] = {direction.x, direction.y, direction.z, 0.0f};
    block[3] = {position.x, position.y, position.z, 1.0f};
    return block;
}

// One particle kind and one emitter that throws it straight along its
// direction at a fixed speed: no spread, no variance, so positions are exact.
EffectDefs straight_emitter_defs(std::int32_t period_ms) {
    ParticleParams spark;
    spark.name = "Spark";
    spark.texture = "/fx/spark.png";
    spark.lifetime_ms = 1000;
    EmitterParams emitter;
    emitter.name = "Sparks";
    // An index into the particle list of the same EffectDefs, where the spark is the only entry.
    emitter.particles = {0};
    emitter.theta_min = 0.0f;
    emitter.theta_max = 0.0f;
    emitter.phi_variance = 0.0f;
    emitter.ejection_velocity = 10.0f;
    emitter.velocity_variance = 0.0f;
    emitter.ejection_period_ms = period_ms;
    // The lists stand in the order particles, emitters, explosions.
    return EffectDefs{{spark}, {emitter}, {}};
}

// Three draws in a row show that the state is carried from one to the next. Exact comparison works
// because a 24-bit integer divided by 16777216, which is 2 to the power of 24, fits a float
// without rounding.
TEST(EffectsRandom, IsXorshiftStarFromTheFixedSeed) {
    EffectsState state = create_effects_state({});
    // x ^= x >> 12; x ^= x << 25; x ^= x >> 27; top 24 bits of x * seed.
    EXPECT_EQ(draw_random(state), 11361718.0f / 16777216.0f);
    EXPECT_EQ(draw_random(state), 12507894.0f / 16777216.0f);
    EXPECT_EQ(draw_random(state), 663520.0f / 16777216.0f);
}

// The scene of one explosion: a fire ball sprite and an emitter of debris
// with gravity, both from their definition records.
TEST(EffectsScene, OneExplosionEmitsMovesAndExpiresItsParticles) {
    // Keys left out take their defaults. The key times are then 0, 1, 2, 2, so the second colour
    // and size are reached exactly at the end of the particle's life.
    assets::DefRegistry registry;
    registry.entries.push_back({record("ParticleDef", "Debris",
                                       {{"texture", "fx/debris.png"},
                                        {"gravity_coefficient", "1"},
                                        {"lifetime_ms", "500"},
                                        {"colors0", "1 0 0 1"},
                                        {"colors1", "0 0 1 0"},
                                        {"sizes0", "1"},
                                        {"sizes1", "3"}}),
                                false});
    // With a period of 100 ms and a lifetime of 150 ms there is time for one particle only; a
    // second would be due at 200 ms. The zeros switch off the default spread and speed variance,
    // which would make the velocity random.
    registry.entries.push_back({record("EmitterDef", "DebrisEmitter",
                                       {{"particles", "Debris"},
                                        {"ejection_period_ms", "100"},
                                        {"ejection_velocity", "10"},
                                        {"velocity_variance", "0"},
                                        {"theta_max", "0"},
                                        {"phi_variance", "0"},
                                        {"lifetime_ms", "150"}}),
                                false});
    registry.entries.push_back({record("ExplosionDef", "Boom",
                                       {{"resource", "fx/boom.png"},
                                        {"start_size", "1"},
                                        {"end_size", "3"},
                                        {"duration_ms", "200"}}),
                                false});
    EffectsState state = create_effects_state(build_effect_defs("/assets", registry));

    const Vec3 at{1.0f, 2.0f, 3.0f};
    // Names are found in any case: "boom" starts "Boom", and the emitter below is found the same
    // way.
    ASSERT_TRUE(spawn_explosion(state, "boom", at));
    ASSERT_TRUE(start_emitter(state, "debrisemitter", placement_at(at, {0.0f, 0.0f, 5.0f})));

    // Step 1 (50 ms): the first particle is due one period after the start.
    advance_particles(state, 50);
    EXPECT_TRUE(state.particles.empty());
    // The period of 100 ms less the 50 ms that have passed.
    EXPECT_EQ(state.emitter_slots[0].pending, 50);
    EXPECT_EQ(state.emitter_slots[0].state, EmitterSlotState::Running);

    // Step 2: the pending 50 ms run out at the step's end (fraction 1).
    advance_particles(state, 50);
    ASSERT_EQ(state.particles.size(), 1u);
    // Refers into the vector, so it must not be read after the next advance, which may move or
    // remove particles.
    const Particle& born = state.particles[0];
    EXPECT_EQ(born.position, at);
    EXPECT_EQ(born.velocity, (Vec3{0.0f, 0.0f, 10.0f}));
    // Born at the very end of the step, so there is no time left for it to age, move or fall.
    EXPECT_EQ(born.age, 0.0f);
    EXPECT_EQ(born.lifetime, 500.0f);
    EXPECT_EQ(state.now, 100.0);

    // The fire ball is half way from start size 1 to end size 3.
    std::vector<SpriteInstance> sprites = build_effect_sprites(state);
    // Particles come first and explosions after them, which is what the indices below rely on.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(std::filesystem::path(sprites[0].texture_path),
              std::filesystem::path("/assets/fx/debris.png"));
    EXPECT_TRUE(sprites[0].additive);
    EXPECT_EQ(std::filesystem::path(sprites[1].texture_path),
              std::filesystem::path("/assets/fx/boom.png"));
    // 100 of 200 ms have passed: 1 + (3 - 1) * 0.5 = 2.
    EXPECT_EQ(sprites[1].size, 2.0f);
    EXPECT_FALSE(sprites[1].additive);

    // Step 3: gravity pulls first, then the new velocity moves the particle:
    // v.z = 10 - 9.81 * 0.05; z = 3 + v.z * 0.05.
    advance_particles(state, 50);
    ASSERT_EQ(state.particles.size(), 1u);
    const float s = 50.0f / 1000.0f;
    // Spelled out in float with its zero terms, because the exact comparison needs the same
    // rounding. The speed becomes about 9.5095 and the height about 3.4755. Moving the particle
    // before applying gravity would give 3.5 instead.
    const float vz = 10.0f + (0.0f - 0.0f * 10.0f - 9.81f * 1.0f) * s;
    EXPECT_EQ(state.particles[0].velocity.z, vz);
    EXPECT_EQ(state.particles[0].position.z, 3.0f + vz * s);
    EXPECT_EQ(state.particles[0].age, 50.0f);

    // Step 4: the emitter has outlived its 150 ms and emits no more; the
    // fire ball's 200 ms are over.
    advance_particles(state, 50);
    // The emitter is now 200 ms old. The particle that would have been due at this moment is not
    // emitted, so the count below stays at one.
    EXPECT_TRUE(state.emitter_slots[0].done);
    EXPECT_TRUE(state.explosions.empty());
    ASSERT_EQ(state.particles.size(), 1u);

    // At half its life the debris is half way from red to transparent blue.
    for (int i = 0; i < 3; ++i) {
        // The particle was born at 100 ms and is 100 ms old here, so three more steps bring it to
        // 250 of its 500 ms.
        advance_particles(state, 50);
    }
    ASSERT_EQ(state.particles.size(), 1u);
    EXPECT_EQ(state.particles[0].age, 250.0f);
    sprites = build_effect_sprites(state);
    ASSERT_EQ(sprites.size(), 1u);
    // Alpha is blended like the colour channels: red {1, 0, 0, 1} and blue {0, 0, 1, 0} meet at
    // {0.5, 0, 0.5, 0.5}. The size goes from 1 to 3 and stands at 2.
    EXPECT_EQ(sprites[0].colour, (std::array<float, 4>{0.5f, 0.0f, 0.5f, 0.5f}));
    EXPECT_EQ(sprites[0].size, 2.0f);

    // The step that brings its age to 500 removes it.
    for (int i = 0; i < 4; ++i) {
        // Four steps bring the age to 450 ms, where the particle must still be alive; a particle
        // is removed as soon as its age equals its lifetime.
        advance_particles(state, 50);
    }
    ASSERT_EQ(state.particles.size(), 1u);
    advance_particles(state, 50);
    EXPECT_TRUE(state.particles.empty());
    EXPECT_TRUE(build_effect_sprites(state).empty());
}

// The first particle takes the generator's draws in the order written:
// particle pick, theta, phi, speed, lifetime variance, spin.
TEST(EffectsEmitter, TheFirstSpawnTakesTheDrawsInOrder) {
    // The period equals the single step taken below, so exactly one particle is born and all draws
    // belong to it.
    EffectDefs defs = straight_emitter_defs(10);
    ParticleParams& p = defs.particle_params[0];
    p.lifetime_variance_ms = 100;
    p.spin_random_min = -10.0f;
    p.spin_random_max = 10.0f;
    EmitterParams& e = defs.emitter_params[0];
    e.theta_max = 90.0f;
    e.phi_variance = 360.0f;
    e.ejection_velocity = 2.0f;
    e.velocity_variance = 1.0f;
    EffectsState state = create_effects_state(defs);
    // A copy has the same generator state. Drawing from it foretells the values the spawn will use
    // without consuming them in the state under test.
    EffectsState draws = state;
    std::array<float, 6> r{};
    for (float& value : r) {
        value = draw_random(draws);
    }
    start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
    advance_particles(state, 10);
    ASSERT_EQ(state.particles.size(), 1u);
    const Particle& born = state.particles[0];

    // The draws are used by position: r[1] for theta, r[3] for speed, r[5] for spin. r[0] is spent
    // on the particle pick even though there is only one particle to choose. The speed lies
    // between 1 and 3, as 2 plus or minus the variance of 1.
    const float theta = 0.0f + r[1] * (90.0f - 0.0f);
    const float speed = 2.0f + r[3] * 2.0f * 1.0f - 1.0f;
    // (2 * 100 + 1) * 0.992 = 199.4 -> 199; min(200, 199) - 100 = 99.
    EXPECT_EQ(born.lifetime, 1099.0f);
    EXPECT_EQ(born.spin, r[5] * (10.0f - -10.0f) + 0.0f + -10.0f);
    // Compared with a tolerance, because the direction goes through trigonometric functions and
    // the length is not exact.
    EXPECT_NEAR(game::length(born.velocity), speed, 1e-5f);
    // Tilted theta degrees away from the emission direction (+z).
    EXPECT_NEAR(std::acos(born.velocity.z / speed) / 0.017453292f, theta, 1e-3f);
    // Equal states after six draws on the copy prove that one spawn takes six draws, no more and
    // no fewer. An extra draw would shift every later particle.
    EXPECT_EQ(state.random_state, draws.random_state);
}

// A step of zero must not emit, even with the shortest period of 1 ms. It does record where the
// emitter stands, which the next step needs as the start of its path.
TEST(EffectsEmitter, ZeroElapsedChangesNothingButMarksTheSlotRunning) {
    EffectsState state = create_effects_state(straight_emitter_defs(1));
    const auto slot = start_emitter(state, "Sparks", placement_at({4, 5, 6}, {0, 0, 1}));
    ASSERT_TRUE(slot);
    advance_particles(state, 0);
    EXPECT_TRUE(state.particles.empty());
    EXPECT_EQ(state.emitter_slots[*slot].pending, 0);
    EXPECT_EQ(state.emitter_slots[*slot].emission_clock, 0u);
    EXPECT_EQ(state.emitter_slots[*slot].state, EmitterSlotState::Running);
    EXPECT_EQ(state.emitter_slots[*slot].previous_position, (Vec3{4, 5, 6}));
}

TEST(EffectsEmitter, OneMillisecondPeriodEmitsAlongThePath) {
    EffectsState state = create_effects_state(straight_emitter_defs(1));
    const auto slot = start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
    // Stores the origin as the previous position. The move below then has a known starting point,
    // and births can be spread between the two places.
    advance_particles(state, 0);
    // Moves 16 units along x during a 16 ms step.
    state.emitter_slots[*slot].placement[3] = {16.0f, 0.0f, 0.0f, 1.0f};
    advance_particles(state, 16);
    // One birth per millisecond, the last of them at the end of the step.
    ASSERT_EQ(state.particles.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Fraction (i + 1) / 16 of the way from 0 to 16.
        const float f = static_cast<float>(i + 1) / 16.0f;
        // The particles fly along z, so x shows the birth place alone: 1 for the first, 16 for the
        // last. Sixteenths are exact in a float, so no tolerance is needed.
        EXPECT_EQ(state.particles[i].position.x, 16.0f * f);
    }
    EXPECT_EQ(state.emitter_slots[*slot].emission_clock, 16u);
}

// When emission is off, the slot's pending time and clock stand still instead of running on, so no
// burst builds up for later. The row at 980 shows that emission has already stopped at that
// distance.
TEST(EffectsEmitter, NoEmissionAtDetailZeroOrFarFromTheCamera) {
    struct Case {
        const char* what;
        float detail;
        std::optional<Vec3> camera;
    };
    const Case kCases[] = {{"detail 0", 0.0f, std::nullopt},
                           {"camera 1000 away", 1.0f, Vec3{1000.0f, 0.0f, 0.0f}},
                           {"camera 980 away", 1.0f, Vec3{0.0f, 980.0f, 0.0f}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EffectsState state = create_effects_state(straight_emitter_defs(10));
        const auto slot = start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
        // Gets the slot past its first step before emission is switched off. The particle this may
        // leave behind is cleared on the next line.
        advance_particles(state, 16);
        state.particles.clear();
        state.detail = c.detail;
        state.camera = c.camera;
        // With 7 ms pending, a working emitter would throw a particle within the first 16 ms step,
        // so the five steps below would reveal any emission.
        state.emitter_slots[*slot].pending = 7;
        state.emitter_slots[*slot].emission_clock = 3;
        for (int i = 0; i < 5; ++i) {
            advance_particles(state, 16);
        }
        EXPECT_TRUE(state.particles.empty());
        EXPECT_EQ(state.emitter_slots[*slot].pending, 7);
        EXPECT_EQ(state.emitter_slots[*slot].emission_clock, 3u);
    }
}

TEST(EffectsEmitter, PendingTimeCarriesAcrossSteps) {
    EffectsState state = create_effects_state(straight_emitter_defs(100));
    const auto slot = start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
    advance_particles(state, 16);
    // 100 - 16 = 84 ms remain until the first birth, and the clock counts the 16 ms that have
    // passed.
    EXPECT_EQ(state.emitter_slots[*slot].pending, 84);
    EXPECT_EQ(state.emitter_slots[*slot].emission_clock, 16u);
    for (int i = 0; i < 5; ++i) {
        advance_particles(state, 16);  // 96 ms in all
    }
    EXPECT_TRUE(state.particles.empty());
    EXPECT_EQ(state.emitter_slots[*slot].pending, 4);
    advance_particles(state, 16);  // due 4 ms into this step
    ASSERT_EQ(state.particles.size(), 1u);
    // The birth comes 4 ms into the step, and the remaining 12 ms count towards the next period:
    // 100 - 12 = 88. Starting again from 100 would lose those 12 ms and make emission depend on
    // the step size. The clock stands at 7 * 16 = 112.
    EXPECT_EQ(state.emitter_slots[*slot].pending, 88);
    EXPECT_EQ(state.emitter_slots[*slot].emission_clock, 112u);
}

// A particle born in the middle of a step has part of that step still to live. With
// override_advance false it is aged and moved by that rest at once; with true it stays as it was
// born until the next step.
TEST(EffectsEmitter, PreAdvanceRunsTheLeftOverUnlessOverridden) {
    for (const bool override_advance : {true, false}) {
        SCOPED_TRACE(override_advance);
        EffectDefs defs = straight_emitter_defs(100);
        defs.emitter_params[0].override_advance = override_advance;
        EffectsState state = create_effects_state(defs);
        start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
        advance_particles(state, 60);  // pending 40
        advance_particles(state, 60);  // born 40 ms in, 20 ms left over
        ASSERT_EQ(state.particles.size(), 1u);
        // 10 units per second for 20 ms.
        EXPECT_EQ(state.particles[0].age, override_advance ? 0.0f : 20.0f);
        // 10 units per second over 0.02 s is 0.2 units along z.
        EXPECT_EQ(state.particles[0].position.z, override_advance ? 0.0f : 10.0f * 0.02f);
    }
}

TEST(EffectsEmitter, LifetimesBelowTwoBecomeOneMillisecond) {
    EffectDefs defs = straight_emitter_defs(10);
    // A lifetime of 0 is raised to 1 ms, so the age divided by the lifetime never divides by zero.
    defs.particle_params[0].lifetime_ms = 0;
    EffectsState state = create_effects_state(defs);
    start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
    advance_particles(state, 10);
    ASSERT_EQ(state.particles.size(), 1u);
    EXPECT_EQ(state.particles[0].lifetime, 1.0f);
    // One millisecond is the whole life, so this step removes the particle.
    advance_particles(state, 1);
    EXPECT_TRUE(state.particles.empty());
}

// Slots are addressed by index, and a free one is taken again before the list grows. The new
// effect must inherit nothing from the old one, neither its age nor its pending time.
TEST(EffectsEmitter, AFreedSlotIsReusedFromTheStart) {
    EffectsState state = create_effects_state(straight_emitter_defs(100));
    // An unknown name gives no index and takes up no slot, as the count of two further down shows.
    EXPECT_FALSE(start_emitter(state, "NoSuchEmitter", {}));
    const auto a = start_emitter(state, "Sparks", placement_at({0, 0, 0}, {0, 0, 1}));
    const auto b = start_emitter(state, "Sparks", placement_at({1, 0, 0}, {0, 0, 1}));
    advance_particles(state, 30);
    // Frees the slot by hand after 30 ms, with the other emitter still running beside it.
    state.emitter_slots[*a].state = EmitterSlotState::Free;
    advance_particles(state, 30);
    EXPECT_EQ(state.emitter_slots[*a].age, 30u);  // a free slot does not age
    const auto c = start_emitter(state, "SPARKS", placement_at({2, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(c, a);
    EXPECT_EQ(state.emitter_slots.size(), 2u);
    // Bound only after the last start_emitter call, because adding a slot may move the vector's
    // elements.
    const EmitterSlot& reused = state.emitter_slots[*c];
    EXPECT_EQ(reused.state, EmitterSlotState::Started);
    EXPECT_EQ(reused.age, 0u);
    EXPECT_EQ(reused.pending, 0);
    EXPECT_EQ(reused.emission_clock, 0u);
    // The second emitter still holds its own slot, so the reused index must differ from it.
    EXPECT_NE(b, c);
}

TEST(EffectsSprites, KeysHoldTheLastColourAfterTheLastTime) {
    EffectDefs defs = straight_emitter_defs(100);
    ParticleParams& p = defs.particle_params[0];
    // Times are fractions of the lifetime. Age 450 of 1000 lies midway between the keys at 0.3 and
    // 0.6, which gives half red, half green and size 2.5. Age 950 is past the last key at 0.9, so
    // the last colour and size hold and nothing is extrapolated.
    p.times = {0.0f, 0.3f, 0.6f, 0.9f};
    p.colors = {Rgba{0, 0, 0, 1}, Rgba{1, 0, 0, 1}, Rgba{0, 1, 0, 1}, Rgba{0, 0, 1, 1}};
    p.sizes = {1, 2, 3, 4};
    p.spin_speed = 90.0f;
    EffectsState state = create_effects_state(defs);
    // Placed in the state by hand, without an emitter, so that its age can be set directly for
    // each row.
    Particle particle;
    particle.lifetime = 1000.0f;
    struct Case {
        float age;
        std::array<float, 4> colour;
        float size;
    };
    const Case kCases[] = {{0.0f, {0, 0, 0, 1}, 1.0f},
                           {450.0f, {0.5f, 0.5f, 0, 1}, 2.5f},
                           {950.0f, {0, 0, 1, 1}, 4.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.age);
        particle.age = c.age;
        particle.spin = 90.0f;
        state.particles = {particle};
        const std::vector<SpriteInstance> sprites = build_effect_sprites(state);
        ASSERT_EQ(sprites.size(), 1u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(sprites[0].colour[k], c.colour[k], 1e-6f);
        }
        EXPECT_NEAR(sprites[0].size, c.size, 1e-6f);
        // 90 degrees per second, turned into radians: at 450 ms that is 40.5 degrees, or about
        // 0.707.
        EXPECT_EQ(sprites[0].rotation, c.age * 90.0f / 1000.0f * 0.017453292f);
    }
}

// Records what posing an explosion asks and answers a fixed pose.
struct RecordingPoser : SequencePoser {
    // One entry for each pose asked for, with the sequence name and the time in seconds. The other
    // two methods answer without recording.
    std::vector<std::pair<std::string, float>> calls;
    std::vector<NodeOverride> pose_shape_sequence(const assets::Shape&, std::string_view sequence,
                                                  float time) override {
        calls.emplace_back(std::string(sequence), time);
        return {NodeOverride{"turret"}};
    }
    std::vector<std::pair<std::string, float>> sequence_visibility_by_name(const assets::Shape&,
                                                                           std::string_view,
                                                                           float) override {
        // The three values cover the cases between shown and hidden: partly visible, invisible and
        // fully visible.
        return {{"hull", 0.5f}, {"flame", 0.0f}, {"smoke", 1.0f}};
    }
    std::vector<IflState> sequence_state_by_name(const assets::Shape&, std::string_view,
                                                 float time) override {
        // Hands the time back as the state, so a test can see that the materials were asked about
        // the same moment as the pose.
        return {IflState{"flag", time}};
    }
};

// An explosion of kind None still runs its full time in the state but produces nothing to draw and
// never reaches the poser. Only an unknown name adds no explosion at all.
TEST(EffectsExplosions, UnknownNamesAndKindNoneAndOneMillisecondExplosions) {
    ExplosionParams none;
    none.name = "Quiet";
    none.duration_ms = 40.0f;
    ExplosionParams flash;
    flash.name = "Flash";
    flash.kind = ExplosionKind::Texture;
    flash.resource_path = "/fx/flash.png";
    // Raised to 1 ms when spawned, so progress through the explosion can be divided by its
    // duration.
    flash.duration_ms = 0.0f;
    EffectsState state = create_effects_state(EffectDefs{{}, {}, {none, flash}});

    EXPECT_FALSE(spawn_explosion(state, "Loud", {}));
    EXPECT_TRUE(state.explosions.empty());

    ASSERT_TRUE(spawn_explosion(state, "quiet", {}));
    EXPECT_EQ(state.explosions[0].duration, 40.0);
    EXPECT_TRUE(build_effect_sprites(state).empty());
    RecordingPoser poser;
    EXPECT_TRUE(build_explosion_shapes(state, poser).empty());
    EXPECT_TRUE(poser.calls.empty());

    ASSERT_TRUE(spawn_explosion(state, "flash", {}));
    EXPECT_EQ(state.explosions[1].duration, 1.0);
    // Two explosions are running, and only the texture one yields a sprite.
    EXPECT_EQ(build_effect_sprites(state).size(), 1u);
    advance_particles(state, 1);  // removed before it is ever drawn
    ASSERT_EQ(state.explosions.size(), 1u);
    EXPECT_EQ(state.explosions[0].params_index, 0u);
    // The quiet explosion has aged 1 ms already, so 39 more complete its 40 ms.
    advance_particles(state, 39);
    EXPECT_TRUE(state.explosions.empty());
}

// These tests write shape files under dir_, because effect_shape works from a path and not from a
// shape in memory.
class EffectsShapeExplosion : public test::TempDirTest {};

// Both a missing file and an unreadable one give a null shape, and the result is kept. Creating
// the file later therefore changes nothing until the set of mods is replaced.
TEST_F(EffectsShapeExplosion, AMissIsRememberedUntilTheModsChange) {
    const std::filesystem::path shape_path = dir_ / "late.dts";
    EXPECT_EQ(effect_shape(shape_path), nullptr);
    write(shape_path, test::write_dts(test::sample_shape()).bytes);
    EXPECT_EQ(effect_shape(shape_path), nullptr);
    write(dir_ / "bad.dts", "not a shape");
    EXPECT_EQ(effect_shape(dir_ / "bad.dts"), nullptr);

    // Installing a set of mods (any) empties the cache, so the file that
    // has appeared since is read now.
    assets::activate_mods(assets::ModIndex{dir_ / "root", {dir_ / "mod"}, {}});
    // Holding a shared pointer keeps the shape alive when the next line replaces the mods again
    // and empties the cache.
    const std::shared_ptr<const assets::Shape> shape = effect_shape(shape_path);
    // Takes the test's mod folder out of the global set. It comes before the assertion, because a
    // failed ASSERT returns at once and would leave the folder active for later tests.
    assets::activate_mods(assets::ModIndex{dir_ / "root", {}, {}});
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->sequences.front().name, "fire");
}

TEST_F(EffectsShapeExplosion, AnimatedMaterialFramesResolveInTheShapesFolder) {
    const std::filesystem::path shape_path = dir_ / "flagpole.dts";
    write(shape_path, test::write_dts(test::sample_shape()).bytes);
    // No frame list beside the shape yet.
    EXPECT_FALSE(ifl_frame_textures(shape_path, "flag.IFL"));
    // Unlike a missing shape, a missing frame list is not remembered: writing the file is enough
    // for the next call to find it. A frame without a number gets a count of 1.
    write(dir_ / "flag.ifl", "wave0 2\nmissing\n");
    // The content is no real image. The frame resolves because the file exists, not because it can
    // be decoded.
    write(dir_ / "wave0.png", "png");
    // The sample's "flag.ifl", asked for in another case and without ".ifl";
    // a frame whose image is not there resolves to none.
    EXPECT_EQ(ifl_frame_textures(shape_path, "FLAG"),
              (std::vector<IflFrameTexture>{{dir_ / "wave0.png", 2}, {std::nullopt, 1}}));
    // A plain image material is not animated.
    EXPECT_FALSE(ifl_frame_textures(shape_path, "textures\\tank\\hull.png"));
    EXPECT_FALSE(ifl_frame_textures(dir_ / "none.dts", "flag"));
}

TEST_F(EffectsShapeExplosion, PlaysTheFirstSequenceOverItsScaledDuration) {
    const std::filesystem::path shape_path = dir_ / "boom.dts";
    write(shape_path, test::write_dts(test::sample_shape()).bytes);
    ExplosionParams boom;
    boom.name = "Boom";
    boom.kind = ExplosionKind::Shape;
    boom.resource_path = shape_path;
    boom.duration_ms = 400.0f;
    // Copies the first explosion and changes only its name and path, so any difference in the
    // results comes from the shape that cannot be loaded.
    ExplosionParams missing = boom;
    missing.name = "Missing";
    missing.resource_path = dir_ / "missing.dts";
    EffectsState state = create_effects_state(EffectDefs{{}, {}, {boom, missing}});

    // The sample's first sequence, "fire", lasts 0.5 s: 400 ms per second.
    EXPECT_EQ(explosion_duration_ms(boom), 200.0);
    // Without a shape there is no sequence length to scale by, so the 400 ms are used as they are.
    EXPECT_EQ(explosion_duration_ms(missing), 400.0);
    ASSERT_TRUE(spawn_explosion(state, "Boom", {1, 2, 3}));
    ASSERT_TRUE(spawn_explosion(state, "Missing", {4, 5, 6}));
    EXPECT_EQ(state.explosions[0].sequence_name, "fire");
    EXPECT_FALSE(state.explosions[1].sequence_name);
    EXPECT_EQ(shape_centre_by_path(shape_path), test::sample_shape().center);
    // Comparing the pointers, not the contents, shows that both calls return the same object.
    EXPECT_EQ(effect_shape(shape_path), effect_shape(shape_path));  // shared, parsed once
    EXPECT_FALSE(shape_centre_by_path(dir_ / "missing.dts"));

    advance_particles(state, 50);
    RecordingPoser poser;
    const auto pairs = build_explosion_shapes(state, poser);
    ASSERT_EQ(pairs.size(), 2u);
    const DynamicInstance& posed = pairs[0].first;
    EXPECT_EQ(posed.shape, shape_path.string());
    // The position sits in elements 12 to 14, and the ones on the diagonal mean no turning or
    // scaling.
    EXPECT_EQ(posed.model[12], 1.0f);
    EXPECT_EQ(posed.model[13], 2.0f);
    EXPECT_EQ(posed.model[14], 3.0f);
    EXPECT_EQ(posed.model[0], 1.0f);
    EXPECT_EQ(posed.model[15], 1.0f);
    // A quarter of the way through: 0.25 of the 0.5 s sequence.
    ASSERT_EQ(poser.calls.size(), 1u);
    // 50 of 200 ms is a quarter, and a quarter of the 0.5 s sequence is 0.125 s. The poser gets
    // seconds of the sequence, not the explosion's own time.
    EXPECT_EQ(poser.calls[0], (std::pair<std::string, float>{"fire", 0.125f}));
    EXPECT_EQ(posed.overrides.size(), 1u);
    // Any visibility above zero counts as shown, so "hull" at 0.5 is listed and only "flame" at 0
    // is hidden.
    EXPECT_EQ(posed.shown, (std::vector<std::string>{"hull", "smoke"}));
    EXPECT_EQ(posed.hidden, (std::vector<std::string>{"flame"}));
    EXPECT_EQ(pairs[0].second.ifl_states, (std::vector<IflState>{{"flag", 0.125f}}));
    EXPECT_FALSE(pairs[0].second.casts_shadow);
    // The shape that does not load still yields its unposed instance.
    EXPECT_TRUE(pairs[1].first.overrides.empty());
    EXPECT_TRUE(pairs[1].second.ifl_states.empty());

    // 199 of its 200 ms: 0.995 of the sequence.
    advance_particles(state, 149);
    build_explosion_shapes(state, poser);
    // Index 1 is right because each build asks for one pose: the explosion whose shape is missing
    // never calls the poser. The fraction is narrowed to float before it is multiplied, to match
    // the rounding exactly.
    EXPECT_EQ(poser.calls[1].second, static_cast<float>(199.0 / 200.0) * 0.5f);
    advance_particles(state, 1);
    ASSERT_EQ(state.explosions.size(), 1u);
    // "Boom" ends at 200 ms, while the missing shape runs on towards its 400 ms.
    EXPECT_EQ(state.explosions[0].params_index, 1u);
}

TEST_F(EffectsShapeExplosion, TheDefaultPoserIsTheShapesOwnSequencePose) {
    const assets::Shape shape = test::sequence_shape();
    const std::filesystem::path shape_path = dir_ / "swing.dts";
    write(shape_path, test::write_dts(shape).bytes);
    ExplosionParams swing;
    swing.name = "Swing";
    swing.kind = ExplosionKind::Shape;
    swing.resource_path = shape_path;
    // The sequence lasts one second, so the explosion lasts 1000 ms and the step of 500 lands
    // exactly in its middle.
    swing.duration_ms = 1000.0f;
    EffectsState state = create_effects_state(EffectDefs{{}, {}, {swing}});
    ASSERT_TRUE(spawn_explosion(state, "swing", {}));
    advance_particles(state, 500);

    // Half way through the one-second "swing".
    ShapeSequencePoser poser;
    const auto pairs = build_explosion_shapes(state, poser);
    ASSERT_EQ(pairs.size(), 1u);
    const std::shared_ptr<const assets::Shape> parsed = effect_shape(shape_path);
    ASSERT_NE(parsed, nullptr);
    // The expected pose comes from calling the free function on the same cached shape, so the test
    // checks that the poser passes its arguments on unchanged.
    EXPECT_EQ(pairs[0].first.overrides, pose_shape_sequence(*parsed, "swing", 0.5f));
    // Rules out two empty lists passing the comparison above.
    EXPECT_FALSE(pairs[0].first.overrides.empty());
    EXPECT_EQ(pairs[0].second.ifl_states, sequence_state_by_name(*parsed, "swing", 0.5f));
    EXPECT_EQ(pairs[0].first.shown, (std::vector<std::string>{"flap"}));
}

}  // namespace
}  // namespace kr::render
