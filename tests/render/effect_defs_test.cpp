/*
 * Feeds small in-memory records to build_effect_defs and checks the typed particle, emitter and
 * explosion parameters that come out. The helpers record and registry_of build the input, and the
 * records carry their values as text, so the tests cover parsing, defaults, name lookup and path
 * joining together. Nothing is written to disk: paths are compared as values only. Results are
 * read by index, which relies on records of one class keeping their registry order.
 */
#include "render/effect_defs.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"

namespace kr::render {
namespace {

assets::FieldRecord record(std::string class_name, std::string name, assets::FieldList fields) {
    assets::FieldRecord r;
    r.class_name = std::move(class_name);
    r.name = std::move(name);
    r.fields = std::move(fields);
    return r;
}

// Takes the records by value so that each can be moved into its entry. Their order is kept, and
// the expected indices below depend on it.
assets::DefRegistry registry_of(std::vector<assets::FieldRecord> records) {
    assets::DefRegistry registry;
    for (auto& r : records) {
        registry.entries.push_back({std::move(r), false});
    }
    return registry;
}

// Serves as the folder that relative texture and resource names are joined to, so the expected
// paths below begin with it.
const std::filesystem::path kFolder = "/assets";

// The name "particledefs" is one letter longer than the class and must be dropped. A prefix
// comparison would let it in and make three particles instead of two.
TEST(EffectDefs, ClassesMatchInAnyCaseButWithEqualLength) {
    const EffectDefs defs = build_effect_defs(
        kFolder, registry_of({record("ParticleDef", "a", {}), record("PARTICLEDEF", "b", {}),
                              record("particledefs", "c", {}), record("SoundDef", "d", {}),
                              record("EmitterDef", "e", {}), record("explosiondef", "f", {})}));
    // A hard assertion, because the lines after it index the vector and would read past its end if
    // it were shorter.
    ASSERT_EQ(defs.particle_params.size(), 2u);
    EXPECT_EQ(defs.particle_params[0].name, "a");
    EXPECT_EQ(defs.particle_params[1].name, "b");
    ASSERT_EQ(defs.emitter_params.size(), 1u);
    ASSERT_EQ(defs.explosion_params.size(), 1u);
    EXPECT_EQ(defs.explosion_params[0].name, "f");
}

TEST(EffectDefs, AbsentKeysTakeTheDefaults) {
    const EffectDefs defs = build_effect_defs(
        kFolder, registry_of({record("ParticleDef", "p", {}), record("EmitterDef", "e", {}),
                              record("ExplosionDef", "x", {})}));
    const ParticleParams& p = defs.particle_params[0];
    // The expected path is computed with the joining function instead of being spelled out, and
    // value() throws if the join gives no path.
    EXPECT_EQ(p.texture, assets::join_asset_path(kFolder, kFolder, "").value());
    EXPECT_EQ(p.colors[2], (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(p.sizes, (std::array<float, 4>{1, 1, 1, 1}));
    // The last two key times are equal by default, so a definition that sets no times has no span
    // between its third and fourth keys.
    EXPECT_EQ(p.times, (std::array<float, 4>{0, 1, 2, 2}));
    EXPECT_EQ(p.lifetime_ms, 1000);
    EXPECT_FALSE(p.inverse_alpha);
    const EmitterParams& e = defs.emitter_params[0];
    EXPECT_TRUE(e.particles.empty());
    EXPECT_EQ(e.theta_max, 90.0f);
    EXPECT_EQ(e.ejection_period_ms, 100);
    EXPECT_EQ(e.ejection_velocity, 2.0f);
    EXPECT_EQ(e.velocity_variance, 1.0f);
    EXPECT_EQ(e.phi_variance, 360.0f);
    EXPECT_EQ(e.lifetime_ms, 0);
    // Defaults to true, so a record has to switch it off explicitly.
    EXPECT_TRUE(e.override_advance);
    const ExplosionParams& x = defs.explosion_params[0];
    EXPECT_EQ(x.kind, ExplosionKind::None);
    EXPECT_FALSE(x.resource_path);
    EXPECT_FALSE(x.sound);
    EXPECT_EQ(x.duration_ms, 1.0f);
}

// The text is read as a number first and then cut towards zero, so "1500.9" gives 1500. Text that
// is no number keeps the default of 1000, while "nan" does count as a number and gives 0. Values
// beyond 32 bits stop at the nearest limit. The lowest limit is written as -2147483647 - 1 because
// 2147483648 does not fit in an int.
TEST(EffectDefs, WholeNumbersTruncateAndSaturate) {
    struct Case {
        const char* lifetime;
        std::int32_t want;
    };
    const Case kCases[] = {{"1500.9", 1500}, {"-5", -5},           {"abc", 1000},
                           {" 42 ", 42},     {"1e10", 2147483647}, {"-1e10", -2147483647 - 1},
                           {"nan", 0}};
    for (const auto& c : kCases) {
        // Names the input in a failure message, since every row runs through the same assertion.
        SCOPED_TRACE(c.lifetime);
        const EffectDefs defs = build_effect_defs(
            kFolder, registry_of({record("ParticleDef", "p", {{"lifetime_ms", c.lifetime}})}));
        EXPECT_EQ(defs.particle_params[0].lifetime_ms, c.want);
    }
}

// The lower bound keeps the period positive. "1.9" ends at 1 and "2.5" is cut to 2, while
// unreadable text takes the default of 100 rather than the bound.
TEST(EffectDefs, EjectionPeriodBelowTwoBecomesOne) {
    struct Case {
        const char* period;
        std::int32_t want;
    };
    const Case kCases[] = {{"0", 1}, {"1", 1}, {"-20", 1}, {"1.9", 1}, {"2.5", 2}, {"x", 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.period);
        const EffectDefs defs = build_effect_defs(
            kFolder, registry_of({record("EmitterDef", "e", {{"ejection_period_ms", c.period}})}));
        EXPECT_EQ(defs.emitter_params[0].ejection_period_ms, c.want);
    }
}

// The word must match exactly apart from case, so " true" with its space is false, while numbers
// may have spaces around them. "nan" is true because it does not compare equal to zero.
TEST(EffectDefs, BoolFieldsReadTrueInAnyCaseOrANonZeroNumber) {
    struct Case {
        const char* value;
        bool want;
    };
    const Case kCases[] = {{"TRUE", true}, {"true", true},  {" true", false}, {"0.0", false},
                           {"-0", false},  {"2", true},     {" 3 ", true},    {"nan", true},
                           {"yes", false}, {"false", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        const assets::FieldRecord r = record("ParticleDef", "p", {{"inverse_alpha", c.value}});
        // The fallback passed in is the opposite of the expected result, so a row passes only if
        // the text itself decided. "yes" therefore shows that a present but unreadable value is
        // false and does not fall back.
        EXPECT_EQ(read_bool_field(r, "inverse_alpha", !c.want), c.want);
    }
    // Only an absent key returns the fallback.
    EXPECT_TRUE(read_bool_field(record("x", "x", {}), "inverse_alpha", true));
}

// Words are skipped before the numbers are counted: "1 x 0.5 0 1" still holds four and is
// accepted. "0 0 0" holds three, so the whole key stays at the default white instead of being
// partly filled.
TEST(EffectDefs, ColourKeysNeedFourNumbersAndSkipWords) {
    const EffectDefs defs =
        build_effect_defs(kFolder, registry_of({record("ParticleDef", "p",
                                                       {{"colors0", "0.25 0.5 0.75 1"},
                                                        {"colors1", "0 0 0"},
                                                        {"colors2", "1 x 0.5 0 1"},
                                                        {"sizes3", "4"},
                                                        {"times1", "0.3"}})}));
    const ParticleParams& p = defs.particle_params[0];
    EXPECT_EQ(p.colors[0], (Rgba{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(p.colors[1], (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(p.colors[2], (Rgba{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(p.sizes[3], 4.0f);
    EXPECT_EQ(p.times[1], 0.3f);
}

// The result holds indices into particle_params, where "Fire" is 0 and "SMOKE" is 1, so the words
// give 1, 0, 1. Repeats are kept and unknown names dropped. The emitter stands before its
// particles in the registry, so names must not depend on record order.
TEST(EffectDefs, EmitterParticlesMatchByNameInWordOrder) {
    const EffectDefs defs = build_effect_defs(
        kFolder, registry_of({record("EmitterDef", "e", {{"particles", "Smoke  fire\tsmoke nope"}}),
                              record("ParticleDef", "Fire", {}), record("ParticleDef", "SMOKE", {}),
                              record("EmitterDef", "none", {{"particles", "nope"}})}));
    EXPECT_EQ(defs.emitter_params[0].particles, (std::vector<std::size_t>{1, 0, 1}));
    EXPECT_TRUE(defs.emitter_params[1].particles.empty());
}

// The key that counts ends in "s". The spelling without it is ignored, which leaves the second
// emitter at the default of true.
TEST(EffectDefs, OverrideAdvanceIsReadFromTheDeclaredKey) {
    const EffectDefs defs = build_effect_defs(
        kFolder, registry_of({record("EmitterDef", "a", {{"override_advances", "0"}}),
                              record("EmitterDef", "b", {{"override_advance", "0"}})}));
    EXPECT_FALSE(defs.emitter_params[0].override_advance);
    EXPECT_TRUE(defs.emitter_params[1].override_advance);
}

// Spaces around the name are removed and only the last extension counts, in any case:
// "boom.dts.png" is a texture. Backslashes become folder separators, and a name of spaces alone
// gives no kind and no path.
TEST(EffectDefs, ExplosionResourceDecidesTheKind) {
    struct Case {
        const char* resource;
        ExplosionKind kind;
        const char* path;
    };
    const Case kCases[] = {
        {"models/boom.DTS", ExplosionKind::Shape, "/assets/models/boom.DTS"},
        {" models/boom.dts ", ExplosionKind::Shape, "/assets/models/boom.dts"},
        {"fx/boom.dts.png", ExplosionKind::Texture, "/assets/fx/boom.dts.png"},
        {"fx\\flash", ExplosionKind::Texture, "/assets/fx/flash"},
        {"   ", ExplosionKind::None, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.resource);
        const EffectDefs defs = build_effect_defs(
            kFolder, registry_of({record("ExplosionDef", "x", {{"resource", c.resource}})}));
        const ExplosionParams& x = defs.explosion_params[0];
        EXPECT_EQ(x.kind, c.kind);
        if (c.path) {
            // Must hold before the optional is dereferenced on the next line.
            ASSERT_TRUE(x.resource_path);
            EXPECT_EQ(*x.resource_path, std::filesystem::path(c.path));
        } else {
            EXPECT_FALSE(x.resource_path);
        }
    }
}

TEST(EffectDefs, ExplosionSoundAndSizesAreKeptAsWritten) {
    const EffectDefs defs =
        build_effect_defs(kFolder, registry_of({record("ExplosionDef", "x",
                                                       {{"sound", " boom "},
                                                        {"start_size", "0.5"},
                                                        {"end_size", "3"},
                                                        {"duration_ms", "250"}})}));
    const ExplosionParams& x = defs.explosion_params[0];
    // The sound keeps its outer spaces, unlike the resource name, which is trimmed.
    EXPECT_EQ(x.sound, " boom ");
    EXPECT_EQ(x.start_size, 0.5f);
    EXPECT_EQ(x.end_size, 3.0f);
    EXPECT_EQ(x.duration_ms, 250.0f);
}

// A name that would leave the folder through ".." yields an empty path, and the particle
// definition itself is still kept.
TEST(EffectDefs, TexturesJoinRelativeNamesToTheFolderAndRefuseClimbingOut) {
    const EffectDefs defs = build_effect_defs(
        kFolder, registry_of({record("ParticleDef", "a", {{"texture", "fx\\smoke.png"}}),
                              record("ParticleDef", "b", {{"texture", "../outside.png"}})}));
    EXPECT_EQ(defs.particle_params[0].texture, std::filesystem::path("/assets/fx/smoke.png"));
    EXPECT_EQ(defs.particle_params[1].texture, std::filesystem::path());
}

}  // namespace
}  // namespace kr::render
