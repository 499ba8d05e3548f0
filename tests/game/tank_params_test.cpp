/*
 * Checks that a data record turns into the right TankParams, first with small records written in
 * place, then with the built-in game data. The builders take a view of one record and a store that
 * may be null; without a store, references to other records stay unresolved and the defaults
 * remain. Names in the tank record pull in the misc, effect and projectile records, so several
 * cases compare a store that holds the target with one that does not. The fixture near the end
 * builds the full store once and its tests only read it.
 */
#include "game/tank_params.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "assets/data/registry.h"

#include "support/builtin_registry.h"
#include "support/field_stores.h"

namespace kr::game {
namespace {

using assets::FieldList;
using assets::FieldRecord;
using kr::test::check_members;
using kr::test::Member;
using kr::test::record;
using kr::test::store_of;
using kr::test::view_of;

TankParams build_alone(const RecordView& view) {
    return build_tank_params(view, nullptr);
}

// Rows of key, member and default for numbers read from the tank's own record. The six detail
// values are not here, since they come from another record and are covered by
// expect_default_detail.
const Member<TankParams, float> kTankNumbers[] = {
    {"turn_rate", &TankParams::turn_rate, 30.0f},
    {"accel_rate", &TankParams::accel_rate, 10.0f},
    {"decel_rate", &TankParams::decel_rate, 20.0f},
    {"coast_decel_rate", &TankParams::coast_decel_rate, 10.0f},
    {"anti_slide_rate", &TankParams::anti_slide_rate, 30.0f},
    {"max_speed", &TankParams::max_speed, 15.0f},
    {"turret_pitch_center", &TankParams::turret_pitch_center, 30.0f},
    {"turret_yaw_range", &TankParams::turret_yaw_range, 30.0f},
    {"turret_pitch_range", &TankParams::turret_pitch_range, 30.0f},
    {"turret_auto_level", &TankParams::turret_auto_level, 0.0f},
    {"suspension_range", &TankParams::suspension_range, 0.1f},
    {"spring_range_x", &TankParams::spring_range_x, 0.06f},
    {"spring_range_y", &TankParams::spring_range_y, 0.06f},
    {"spring_range_z", &TankParams::spring_range_z, 0.0f},
    {"spring_vel_scale", &TankParams::spring_vel_scale, 1.0f},
    {"spring_correct_scale1", &TankParams::spring_correct_scale1, 2.0f},
    {"spring_correct_scale2", &TankParams::spring_correct_scale2, 0.999f},
    {"damage_amount", &TankParams::damage_amount, 10.0f},
    {"damage_scale", &TankParams::damage_scale, 1.0f},
    {"armor_scale", &TankParams::armor_scale, 1.0f},
    {"fire_scale", &TankParams::fire_scale, 1.0f},
};

const Member<TankFxParams, float> kCorpseNumbers[] = {
    {"corpse_smoke_time", &TankFxParams::corpse_smoke_time, 5.0f},
    {"corpse_fade_time", &TankFxParams::corpse_fade_time, 30.0f},
    {"corpse_fade_speed", &TankFxParams::corpse_fade_speed, 1.0f},
    {"damage_emitter_start", &TankFxParams::damage_emitter_start, 0.0f},
    {"hard_tank_collision_speed", &TankFxParams::hard_tank_collision_speed, 100.0f},
    {"corpse_shake_time", &TankFxParams::corpse_shake_time, 3.0f},
    {"corpse_shake_speed", &TankFxParams::corpse_shake_speed, 1.0f},
    {"corpse_shake_amp", &TankFxParams::corpse_shake_amp, 1.0f},
};

void expect_default_detail(const TankParams& p) {
    EXPECT_EQ(p.bounce_static, 0.5f);
    EXPECT_EQ(p.bounce_tank, 0.5f);
    EXPECT_EQ(p.boost_ticks, 5);
    EXPECT_EQ(p.unstuck_time, 1000);
    EXPECT_EQ(p.unstuck_boost, 5.0f);
    EXPECT_EQ(p.repair_rate, 0.5f);
}

// Compares with a freshly constructed TankFxParams through the member pointers, so it shows that a
// failed lookup leaves the struct as constructed. The defaults in the table's third column are not
// used here.
void expect_default_fx(const TankFxParams& fx) {
    const TankFxParams defaults;
    for (const auto& m : kCorpseNumbers) {
        SCOPED_TRACE(m.key);
        EXPECT_EQ(fx.*(m.member), defaults.*(m.member));
    }
    EXPECT_EQ(fx.brain_projectile, nullptr);
}

TEST(TankParams, EmptyRecordYieldsEveryDefault) {
    check_members(kTankNumbers, build_alone);

    const TankParams p = build_tank_params(view_of({}, "Plain"), nullptr);
    EXPECT_EQ(p.name, "Plain");
    EXPECT_EQ(p.shape, "");
    EXPECT_EQ(p.brain_shape, "");
    EXPECT_EQ(p.default_projectile, nullptr);
    expect_default_detail(p);
    expect_default_fx(p.fx);
    EXPECT_EQ(p.layout, default_tank_node_layout());
    EXPECT_TRUE(p.death_times.empty());
    // The default layout: box bottom at 0, inner points at 0.25, outer points
    // at 0.65, 0.5, 0.5, 0.65.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Travel is the inner point's height above the box bottom times suspension_range: 0.25 ×
        // 0.1 = 0.025.
        EXPECT_FLOAT_EQ(p.inner_travel[i], 0.025f);
    }
    // Rise is the outer point's height less the mean inner height, both above the box bottom: 0.65
    // - 0.25 = 0.4 and 0.5 - 0.25 = 0.25.
    EXPECT_FLOAT_EQ(p.outer_rise[0], 0.4f);
    EXPECT_FLOAT_EQ(p.outer_rise[1], 0.25f);
    EXPECT_FLOAT_EQ(p.outer_rise[2], 0.25f);
    EXPECT_FLOAT_EQ(p.outer_rise[3], 0.4f);

    // A record built from nothing agrees with the builder's rows.
    const TankParams blank;
    EXPECT_EQ(blank.inner_travel, p.inner_travel);
    EXPECT_EQ(blank.outer_rise, p.outer_rise);
}

TEST(TankParams, ReadsTextsAsWritten) {
    const TankParams p = build_tank_params(
        view_of({{"Shape", " models/tank.dts"}, {"BRAIN_SHAPE", "jar.dts "}}), nullptr);
    // Keys match in any letter case, but the text keeps its leading and trailing blanks. Names
    // that refer to other records are treated differently: there blanks around the name are
    // ignored, as the misc and brain_projectile cases show.
    EXPECT_EQ(p.shape, " models/tank.dts");
    EXPECT_EQ(p.brain_shape, "jar.dts ");
}

TEST(TankParams, SuspensionRangeScalesInnerTravelOnly) {
    const TankParams base = build_tank_params(view_of({}), nullptr);
    const TankParams wide = build_tank_params(view_of({{"suspension_range", "0.2"}}), nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(wide.inner_travel[i], 2.0f * base.inner_travel[i]);
        // The rise is a plain difference of heights, so the range does not enter it and it can be
        // compared exactly. The travel is proportional to the range, so 0.2 in place of 0.1
        // doubles it.
        EXPECT_EQ(wide.outer_rise[i], base.outer_rise[i]);
    }
}

TEST(TankParams, RowsFollowAReplacedLayout) {
    // The rows are derived values. After the layout is replaced they are stale until
    // update_suspension_rows runs, which uses the range of 0.5 read here once more.
    TankParams p = build_tank_params(view_of({{"suspension_range", "0.5"}}), nullptr);
    p.layout.bounds_min.z = -1.0f;
    p.layout.inner_nodes = {{{0, 0, 0.0f}, {0, 0, 1.0f}, {0, 0, 0.0f}, {0, 0, 1.0f}}};
    p.layout.outer_nodes = {{{0, 0, 2.0f}, {0, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, 2.0f}}};
    update_suspension_rows(p);
    // d = 1, 2, 1, 2 above the bottom; mean 1.5.
    EXPECT_EQ(p.inner_travel, (std::array<float, 4>{0.5f, 1.0f, 0.5f, 1.0f}));
    // The outer points stand 3, 1.5, 1.5 and 3 above the bottom at -1; less the inner mean of 1.5
    // that leaves 1.5, 0, 0 and 1.5. The travels above are 0.5 × 1 and 0.5 × 2.
    EXPECT_EQ(p.outer_rise, (std::array<float, 4>{1.5f, 0.0f, 0.0f, 1.5f}));
}

TEST(TankParams, BoxFiguresFollowTheLayoutsBox) {
    // As built, the figures are those of the built-in 2.6 m cube.
    TankParams p;
    EXPECT_FLOAT_EQ(p.box_figures.half_diagonal, 1.3f * std::sqrt(3.0f));
    // The contact radius is the half diagonal plus a margin of 0.1, while the horizontal half size
    // leaves the height out.
    EXPECT_FLOAT_EQ(p.box_figures.contact_radius, 1.3f * std::sqrt(3.0f) + 0.1f);
    EXPECT_FLOAT_EQ(p.box_figures.horizontal_half_size, 1.3f * std::sqrt(2.0f));
    EXPECT_EQ(p.box_figures.centre, (Vec3{0.0f, 0.0f, 1.3f}));

    // A box of 6 × 8 × 24 m: a diagonal of 26 m, a floor diagonal of 10 m.
    p.layout.bounds_min = {-2.0f, -5.0f, 1.0f};
    p.layout.bounds_max = {4.0f, 3.0f, 25.0f};
    // Despite its name this call also works out the box figures again, so it is needed after a
    // change to the bounds as well as to the nodes.
    update_suspension_rows(p);
    // √(6² + 8² + 24²) = √676 = 26, half of it 13, and √(6² + 8²) = 10, half of it 5. Whole roots
    // allow an exact comparison.
    EXPECT_EQ(p.box_figures.half_diagonal, 13.0f);
    EXPECT_EQ(p.box_figures.contact_radius, 13.0f + 0.1f);
    EXPECT_EQ(p.box_figures.horizontal_half_size, 5.0f);
    EXPECT_EQ(p.box_figures.centre, (Vec3{1.0f, -1.0f, 13.0f}));
}

TEST(TankParams, DetailValuesComeOnlyFromTheMiscRecord) {
    const FieldsStore store = store_of({
        record("TankMiscDef", "Misc",
               {{"bounce_static", "0.4"},
                {"bounce_tank", "0.75"},
                {"boost_ticks", "7"},
                {"unstuck_time", "1500"},
                {"unstuck_boost", "6"},
                {"repair_rate", "0"}}),
        record("TankMiscDef", "BlankTicks", {{"boost_ticks", ""}}),
    });
    // Decoys on the tank itself: 9 is neither the misc value nor the default, so reading either
    // key from the wrong record would show.
    const FieldList own = {{"bounce_static", "9"}, {"boost_ticks", "9"}};

    FieldList spaced = own;
    spaced.emplace_back("misc", " \tMISC ");
    const TankParams found = build_tank_params(view_of(spaced), &store);
    EXPECT_EQ(found.bounce_static, 0.4f);
    EXPECT_EQ(found.bounce_tank, 0.75f);
    EXPECT_EQ(found.boost_ticks, 7);
    EXPECT_EQ(found.unstuck_time, 1500);
    EXPECT_EQ(found.unstuck_boost, 6.0f);
    // A written zero is a value like any other and replaces the default of 0.5.
    EXPECT_EQ(found.repair_rate, 0.0f);

    // The tank's own keys of the same names are never read.
    for (const char* misc : {"Missing", "  ", ""}) {
        SCOPED_TRACE(misc);
        FieldList fields = own;
        fields.emplace_back("misc", misc);
        expect_default_detail(build_tank_params(view_of(fields), &store));
    }
    expect_default_detail(build_tank_params(view_of(own), &store));
    // Starts again from own, since the earlier list already has a misc entry. With the name right
    // but no store to look in, the defaults must stand.
    spaced = own;
    spaced.emplace_back("misc", "Misc");
    expect_default_detail(build_tank_params(view_of(spaced), nullptr));

    const TankParams blank = build_tank_params(view_of({{"misc", "BlankTicks"}}), &store);
    EXPECT_EQ(blank.boost_ticks, 0);
    // The record is found but has no bounce_static, so that one value keeps its default: the
    // fallback works key by key, not for the record as a whole.
    EXPECT_EQ(blank.bounce_static, 0.5f);
}

TEST(TankFxParams, CorpseNumbersWithTheirDefaults) {
    check_members(kCorpseNumbers, build_corpse_params);
    const auto fx_alone = [](const RecordView& view) {
        return build_tank_fx_params(view, nullptr);
    };
    check_members(kCorpseNumbers, fx_alone);
}

TEST(TankFxParams, EffectRecordAndItsBrainProjectileResolveThroughTheStore) {
    const FieldsStore store = store_of({
        record("TankFxDef", "Fx", {{"corpse_fade_time", "4"}, {"brain_projectile", " Brain "}}),
        record("ProjectileDef", "Brain", {{"velocity", "40"}}),
        record("TankMiscDef", "OddFx", {{"corpse_smoke_time", "2"}}),
    });
    // The tank names the effect record, and that record names the projectile, so two lookups
    // follow each other in the same store. The first differs from the record's name in letter
    // case, the second has blanks around it.
    const TankParams p = build_tank_params(view_of({{"fx", "fx"}}), &store);
    EXPECT_EQ(p.fx.corpse_fade_time, 4.0f);
    EXPECT_EQ(p.fx.corpse_smoke_time, 5.0f);
    ASSERT_NE(p.fx.brain_projectile, nullptr);
    EXPECT_EQ(p.fx.brain_projectile->name, "Brain");
    EXPECT_EQ(p.fx.brain_projectile->velocity, 40.0f);

    // The corpse numbers alone never resolve the brain.
    EXPECT_EQ(build_corpse_params(*record_field_map(store, "Fx")).brain_projectile, nullptr);
    // An effect record of any class is read.
    EXPECT_EQ(build_tank_params(view_of({{"fx", "OddFx"}}), &store).fx.corpse_smoke_time, 2.0f);
    expect_default_fx(build_tank_params(view_of({{"fx", "Nothing"}}), &store).fx);
    expect_default_fx(build_tank_params(view_of({{"fx", "Fx"}}), nullptr).fx);
}

TEST(TankParams, LookupComparesTheClassWithoutLetterCase) {
    const FieldsStore store = store_of({
        record("TANKDEF", "Heavy", {{"max_speed", "9"}}),
        record("TankFxDef", "HeavyFx", {}),
    });
    const auto heavy = tank_params(store, "heavy");
    ASSERT_TRUE(heavy.has_value());
    EXPECT_EQ(heavy->name, "Heavy");
    EXPECT_EQ(heavy->max_speed, 9.0f);
    // HeavyFx exists but is not a tank record, so a direct lookup refuses it. A reference from a
    // tank is looser and takes a record of another class, as the fx and default_projectile cases
    // show.
    EXPECT_EQ(tank_params(store, "HeavyFx"), std::nullopt);
    EXPECT_EQ(tank_params(store, "Light"), std::nullopt);
}

TEST(TankParams, DefaultProjectileIsSharedByCopiesAndReadWhateverItsClass) {
    const FieldsStore store = store_of({
        record("TankDef", "Tank", {{"default_projectile", "Aim"}}),
        record("ReticleDef", "Aim", {{"velocity", "12"}, {"tick_count", "5"}}),
    });
    const auto tank = tank_params(store, "Tank");
    ASSERT_TRUE(tank.has_value());
    ASSERT_NE(tank->default_projectile, nullptr);
    EXPECT_EQ(tank->default_projectile->name, "Aim");
    EXPECT_EQ(tank->default_projectile->velocity, 12.0f);
    EXPECT_EQ(tank->default_projectile->reload_ms, 1000);

    const TankParams copy = *tank;
    // Compares the pointers themselves: a copied TankParams refers to the same projectile object,
    // not to an equal one.
    EXPECT_EQ(copy.default_projectile, tank->default_projectile);
    // Without a store nothing resolves.
    EXPECT_EQ(build_tank_params(*record_field_map(store, "Tank"), nullptr).default_projectile,
              nullptr);
}

// --- The built-in data ------------------------------------------------------

// The registry as the game data loading fills it from builtin/data, in its
// fixed file order.
FieldsStore builtin_store() {
    FieldsStore store = new_fields_store();
    rebuild_fields_store(store, kr::test::builtin_registry(), std::nullopt);
    return store;
}

// Holds one store for the whole suite instead of building the full data for each test. The tests
// share it, so they must only read it: a change made by one would carry over to the next and make
// results depend on their order.
class BuiltinParams : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new FieldsStore(builtin_store()); }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    static FieldsStore* store_;
};

FieldsStore* BuiltinParams::store_ = nullptr;

TEST_F(BuiltinParams, MediumTankHoldsWhatTheDataFileGives) {
    const auto medium = tank_params(*store_, "MediumTank");
    ASSERT_TRUE(medium.has_value());
    EXPECT_EQ(medium->shape, "models/tanks/tank02.dts");
    EXPECT_EQ(medium->brain_shape, "models/tanks/brainjar02.dts");
    EXPECT_EQ(medium->turn_rate, 68.0f);
    EXPECT_EQ(medium->anti_slide_rate, 11.1f);
    EXPECT_EQ(medium->max_speed, 11.9f);
    EXPECT_EQ(medium->turret_pitch_center, 2.0f);
    EXPECT_EQ(medium->turret_yaw_range, 58.5f);
    EXPECT_EQ(medium->suspension_range, 0.6f);
    EXPECT_EQ(medium->spring_range_z, 0.0f);  // not in the file
    EXPECT_EQ(medium->spring_correct_scale2, 0.99f);
    EXPECT_EQ(medium->damage_amount, 14.0f);
    // Detail record DefaultTankMisc.
    EXPECT_EQ(medium->bounce_static, 0.4f);
    EXPECT_EQ(medium->bounce_tank, 0.75f);
    EXPECT_EQ(medium->boost_ticks, 5);
    EXPECT_EQ(medium->repair_rate, 0.0f);
    // Effect record DefaultTankFx, its brain "BrainProjectile" written in
    // another letter case than the record's name.
    EXPECT_EQ(medium->fx.corpse_smoke_time, 4.0f);
    EXPECT_EQ(medium->fx.corpse_fade_time, 4.0f);
    // The defaults for the shake time and the hard collision speed are 3 and 100, so 0.8 and 10
    // show that the effect record was found and read.
    EXPECT_EQ(medium->fx.corpse_shake_time, 0.8f);
    EXPECT_EQ(medium->fx.hard_tank_collision_speed, 10.0f);
    EXPECT_EQ(medium->fx.damage_emitter_start, 0.3f);
    ASSERT_NE(medium->fx.brain_projectile, nullptr);
    EXPECT_EQ(medium->fx.brain_projectile->name, "brainProjectile");
    // "DefaultProjectile" names the record "defaultProjectile".
    ASSERT_NE(medium->default_projectile, nullptr);
    EXPECT_EQ(medium->default_projectile->name, "defaultProjectile");
    EXPECT_EQ(medium->default_projectile->velocity, 85.0f);
    EXPECT_EQ(medium->default_projectile->rounds, 145);
}

TEST_F(BuiltinParams, ChildTanksInheritWhatTheyDoNotSet) {
    const auto light = tank_params(*store_, "GoldLightTank");
    ASSERT_TRUE(light.has_value());
    // Inheritance reaches through more than one parent: a key missing in GoldLightTank is taken
    // from LightTank, and one missing there from MediumTank.
    EXPECT_EQ(light->turn_rate, 61.0f);           // LightTank
    EXPECT_EQ(light->turret_pitch_center, 2.0f);  // MediumTank
    EXPECT_EQ(light->suspension_range, 0.8f);
    EXPECT_EQ(light->brain_shape, "models/tanks/bot03.dts");
    ASSERT_NE(light->default_projectile, nullptr);
    EXPECT_EQ(light->default_projectile->name, "LightProjectile");
    EXPECT_EQ(light->default_projectile->damage, 0.87f);
    EXPECT_EQ(light->default_projectile->reticle, "LightReticle");
    EXPECT_EQ(light->default_projectile->tank_explosion, "DefaultTankExplosion");

    const auto boss = tank_params(*store_, "BabyBoss");
    ASSERT_TRUE(boss.has_value());
    EXPECT_EQ(boss->armor_scale, 1.8f);
    // BabyBossFX inherits its corpse values from DefaultTankFx.
    EXPECT_EQ(boss->fx.corpse_shake_time, 0.8f);
    EXPECT_NE(boss->fx.brain_projectile, nullptr);
}

// A name that matches no record does not make the build fail; it just leaves defaults behind. This
// test therefore follows the references themselves, so that a misspelt name in the data shows up
// here.
TEST_F(BuiltinParams, EveryTankReferenceResolves) {
    std::size_t tanks = 0;
    for (const FieldRecord& r : store_->records) {
        // Class names are compared exactly here, while tank_params ignores letter case, so a
        // record written as TANKDEF would be skipped and show up only in the final count.
        if (r.class_name != "TankDef") {
            continue;
        }
        ++tanks;
        SCOPED_TRACE(r.name);
        const auto tank = tank_params(*store_, r.name);
        ASSERT_TRUE(tank.has_value());
        ASSERT_NE(tank->default_projectile, nullptr);
        // The link accepts a record of another class, so the same name is also looked up through
        // projectile_params.
        EXPECT_TRUE(projectile_params(*store_, tank->default_projectile->name).has_value());
        for (const char* key : {"misc", "fx", "camera"}) {
            const auto target = record_field_value(*store_, r.name, key);
            ASSERT_TRUE(target.has_value()) << key;
            EXPECT_NE(find_field_record(*store_, *target), nullptr) << key;
        }
        ASSERT_NE(tank->fx.brain_projectile, nullptr);
        EXPECT_TRUE(projectile_params(*store_, tank->fx.brain_projectile->name).has_value());
        // The heavy target has no driver on purpose.
        if (const auto ai = record_field_value(*store_, r.name, "ai"); ai && !ai->empty()) {
            EXPECT_TRUE(bot_params(*store_, *ai).has_value()) << *ai;
        }
        const auto reticle = tank->default_projectile->reticle;
        EXPECT_TRUE(reticle_params(*store_, reticle).has_value()) << reticle;
    }
    // Without the count, a store with no tank records would pass the loop untouched. Adding or
    // removing a tank in the data means changing this number.
    EXPECT_EQ(tanks, 18u);
}

TEST_F(BuiltinParams, WeaponsAndMapObjectsHoldWhatTheDataFilesGive) {
    const auto scatter = projectile_params(*store_, "ScatterProjectile");
    ASSERT_TRUE(scatter.has_value());
    EXPECT_EQ(scatter->pellet_count, 7);
    EXPECT_EQ(scatter->spread_angle, 6.0f);
    EXPECT_TRUE(scatter->spread_ring);
    EXPECT_EQ(scatter->spread_jitter, 0.2f);
    EXPECT_EQ(scatter->max_life_ms, 600);
    EXPECT_FALSE(scatter->can_be_kept);
    EXPECT_TRUE(scatter->keep_previous_weapon);
    EXPECT_EQ(scatter->half_size, 0.5f * 0.35f);
    EXPECT_EQ(scatter->fire_sound, "ScatterFire");

    const auto mortar = projectile_params(*store_, "MortarProjectile");
    ASSERT_TRUE(mortar.has_value());
    EXPECT_EQ(mortar->launch_pitch_min, 50.0f);
    EXPECT_EQ(mortar->launch_pitch_max, 65.0f);
    EXPECT_EQ(mortar->launch_range_max, 150.0f);
    EXPECT_EQ(mortar->gravity_scale, 7.0f);
    EXPECT_EQ(mortar->exhaust_glow_size, 2.0f);
    EXPECT_EQ(mortar->display_shape, "models/projectiles/mortarrocket.dts");

    const auto reticle = reticle_params(*store_, "DefaultReticle");
    ASSERT_TRUE(reticle.has_value());
    EXPECT_EQ(reticle->tick_count, 15);
    EXPECT_TRUE(reticle->show_spot);
    EXPECT_EQ(reticle->spot_size_far, 2.2f);
    EXPECT_EQ(reticle->ring_image, "");

    const auto volcano = volcano_params(*store_, "VolcanoDB");
    ASSERT_TRUE(volcano.has_value());
    EXPECT_EQ(volcano->num_zones, 5);
    EXPECT_EQ(volcano->max_attack_delay, 25000);
    // zones counts from 0, so the last of the five zones is at index 4 and carries the name
    // target5.
    EXPECT_EQ(volcano->zones[4].name, "target5");
    EXPECT_EQ(volcano->zones[4].radius, 15.0f);
    ASSERT_NE(volcano->projectile, nullptr);
    EXPECT_EQ(volcano->projectile->name, "VolcanoRock");
    EXPECT_EQ(volcano->projectile->bounces, 5);
    EXPECT_EQ(volcano->projectile->bounce_factor, 0.3f);

    const auto ball = flag_params(*store_, "DefaultFlag");
    ASSERT_TRUE(ball.has_value());
    EXPECT_EQ(ball->bounce_terrain, 0.7f);
    EXPECT_EQ(ball->unstuck_time, 2500);
    EXPECT_FALSE(ball->no_pickup);

    const auto pad = boost_params(*store_, "Boost1");
    ASSERT_TRUE(pad.has_value());
    EXPECT_EQ(pad->num_states, 1);
    // Index 1 lies beyond num_states, which is 1, and so does index 3 below: the arrays hold the
    // data's entries whatever the count says.
    EXPECT_EQ(pad->state_names[1], "larry");
    EXPECT_EQ(pad->velocities[3], 24.5f);

    const auto bot = bot_params(*store_, "BronzeHeavyAI");
    ASSERT_TRUE(bot.has_value());
    // Bot parameters inherit key by key as tank records do, so one object can mix its own values
    // with a parent's.
    EXPECT_EQ(bot->flee_damage, 1.1f);  // its own
    EXPECT_EQ(bot->aim, 15.0f);         // BronzeLightAI's
    EXPECT_TRUE(bot->follow);
}

}  // namespace
}  // namespace kr::game
