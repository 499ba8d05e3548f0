/*
 * Checks how text field records become typed game parameters. A test either wraps literal fields
 * in a view and hands it to a builder, or puts records into a store and looks one up by name.
 * Builders read whatever record they are given and fall back to defaults, while store lookups also
 * demand the right class and return nullopt otherwise. Plain members are checked through tables of
 * key, member pointer and default, which go to check_members with the builder. Members that are
 * clamped, derived, numbered or resolved through the store get tests of their own, and no test
 * leaves state behind for another.
 */
#include "game/params.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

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

// A flag is true for the word true, whatever its letter case and surrounding white space, or for a
// number that is still non-zero as a float. Other words that suggest consent, such as yes and on,
// are false. 1e-3 survives narrowing, but 1e-50 lies below the smallest float and becomes 0.
TEST(FieldReaders, FlagIsTrueForTrueWordOrNonZeroNumber) {
    struct Case {
        const char* text;
        bool value;
    };
    // The bytes E2 80 83 are U+2003, the em space, in UTF-8, so trimming has to recognise white
    // space beyond ASCII.
    const Case cases[] = {
        {"true", true},   {"TRUE", true},   {" True \t", true}, {"\xE2\x80\x83true", true},
        {"1", true},      {"2.5", true},    {"-1", true},       {"1e-3", true},
        {"false", false}, {"yes", false},   {"on", false},      {"0", false},
        {"", false},      {"truex", false}, {"1e-50", false},  // 0 once narrowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fallback is the opposite of the expected value, so a reader that returned it for a
        // key that is present would fail on each row.
        EXPECT_EQ(read_bool_field(view_of({{"flag", c.text}}), "flag", !c.value), c.value);
    }
    // With the key absent the fallback decides, and trying both values rules out a fixed answer.
    EXPECT_TRUE(read_bool_field(view_of({}), "flag", true));
    EXPECT_FALSE(read_bool_field(view_of({}), "flag", false));
}

TEST(FieldReaders, TextIsCopiedUntrimmedAndEmptyWhenAbsent) {
    // The key is stored as Image and read as image, so key matching ignores letter case while the
    // value keeps its spaces and tab.
    const RecordView view = view_of({{"Image", "  a b\t"}});
    EXPECT_EQ(read_text_field(view, "image"), "  a b\t");
    EXPECT_EQ(read_text_field(view, "other"), "");
}

TEST(ParamsLookup, ComparesTheClassWithoutLetterCase) {
    // The third class has ProjectileDef as a prefix, which would expose a comparison that stops at
    // the length of the expected name.
    const FieldsStore store = store_of({
        record("PROJECTILEDEF", "Shot", {{"velocity", "5"}}),
        record("ReticleDef", "Aim", {{"velocity", "6"}}),
        record("ProjectileDefX", "Long", {}),
    });
    // Name and class are both matched without letter case here: shot finds Shot, whose class is
    // written in capitals.
    const auto shot = projectile_params(store, "shot");
    ASSERT_TRUE(shot.has_value());
    // The result carries the record's own spelling, not the spelling used for the lookup.
    EXPECT_EQ(shot->name, "Shot");
    EXPECT_EQ(shot->velocity, 5.0f);
    // A name that exists under another class gives the same nullopt as a name that does not exist,
    // so callers cannot tell the two apart from the result.
    EXPECT_EQ(projectile_params(store, "Aim"), std::nullopt);
    EXPECT_EQ(projectile_params(store, "Long"), std::nullopt);
    EXPECT_EQ(projectile_params(store, "Missing"), std::nullopt);
    EXPECT_TRUE(reticle_params(store, "AIM").has_value());
    EXPECT_EQ(reticle_params(store, "Shot"), std::nullopt);
}

// --- ProjectileParams ---------------------------------------------------------

const Member<ProjectileParams, float> kProjectileNumbers[] = {
    {"sprite_scale", &ProjectileParams::sprite_scale, 1.0f},
    {"velocity", &ProjectileParams::velocity, 30.0f},
    {"inherit_velocity", &ProjectileParams::inherit_velocity, 1.0f},
    {"bounce_factor", &ProjectileParams::bounce_factor, 1.0f},
    {"blast_radius", &ProjectileParams::blast_radius, 0.0f},
    {"damage", &ProjectileParams::damage, 1.0f},
    {"gravity_scale", &ProjectileParams::gravity_scale, 1.0f},
    {"max_rotation", &ProjectileParams::max_rotation, 0.0f},
    {"spread_angle", &ProjectileParams::spread_angle, 0.0f},
    {"spread_exponent", &ProjectileParams::spread_exponent, 1.0f},
    {"spread_jitter", &ProjectileParams::spread_jitter, 0.0f},
    {"spread_inner", &ProjectileParams::spread_inner, 1.0f},
    {"trail_length", &ProjectileParams::trail_length, 0.0f},
    {"launch_pitch_min", &ProjectileParams::launch_pitch_min, 0.0f},
    {"launch_pitch_max", &ProjectileParams::launch_pitch_max, 0.0f},
    {"launch_range_min", &ProjectileParams::launch_range_min, 0.0f},
    {"launch_range_max", &ProjectileParams::launch_range_max, 0.0f},
    {"exhaust_glow_size", &ProjectileParams::exhaust_glow_size, 0.0f},
    {"exhaust_offset", &ProjectileParams::exhaust_offset, 0.0f},
};
// A row holds the key, the member and the value expected when the key is absent. The member's type
// is part of the row's type, so integers, flags and texts cannot share an array with the floats.
const Member<ProjectileParams, std::int32_t> kProjectileIntegers[] = {
    {"bounces", &ProjectileParams::bounces, 0},
    {"rounds", &ProjectileParams::rounds, 0},
    {"reload_ms", &ProjectileParams::reload_ms, 1000},
    {"volley_delay_ms", &ProjectileParams::volley_delay_ms, 0},
    {"volley_size", &ProjectileParams::volley_size, 0},
    {"sync_ms", &ProjectileParams::sync_ms, 1000},
    {"sync_lead_ms", &ProjectileParams::sync_lead_ms, 500},
    {"max_life_ms", &ProjectileParams::max_life_ms, 0},
};
// The defaults differ: can_be_kept is on unless a record turns it off, while the other two are off
// until a record turns them on.
const Member<ProjectileParams, bool> kProjectileFlags[] = {
    {"keep_previous_weapon", &ProjectileParams::keep_previous_weapon, false},
    {"can_be_kept", &ProjectileParams::can_be_kept, true},
    {"spread_ring", &ProjectileParams::spread_ring, false},
};
const Member<ProjectileParams, std::string> kProjectileTexts[] = {
    {"resource", &ProjectileParams::resource, ""},
    {"tank_explosion", &ProjectileParams::tank_explosion, ""},
    {"own_tank_explosion", &ProjectileParams::own_tank_explosion, ""},
    {"bounce_explosion", &ProjectileParams::bounce_explosion, ""},
    {"other_explosion", &ProjectileParams::other_explosion, ""},
    {"reticle", &ProjectileParams::reticle, ""},
    {"emitter", &ProjectileParams::emitter, ""},
    {"fire_sound", &ProjectileParams::fire_sound, ""},
    {"display_shape", &ProjectileParams::display_shape, ""},
    {"exhaust_glow", &ProjectileParams::exhaust_glow, ""},
};

// A member that maps straight from one key belongs in the tables above. The name comes from the
// record itself, pellet_count is clamped and half_size is derived, so those three are checked by
// hand below.
TEST(ProjectileParams, EveryMemberHasItsDefaultAndItsKey) {
    check_members(kProjectileNumbers, build_projectile_params);
    check_members(kProjectileIntegers, build_projectile_params);
    check_members(kProjectileFlags, build_projectile_params);
    check_members(kProjectileTexts, build_projectile_params);

    const ProjectileParams empty = build_projectile_params(view_of({}, "Plain"));
    EXPECT_EQ(empty.name, "Plain");
    EXPECT_EQ(empty.pellet_count, 1);
    // Half of the default sprite_scale of 1.0, so the derivation runs even when the record has no
    // fields.
    EXPECT_EQ(empty.half_size, 0.5f);
}

// The clamp applies to the number after it has been read, so the way overflow is handled shows in
// the result. 2147483647 still fits and is cut to 9, but 2147483648 wraps to the most negative
// 32-bit value and is raised to 1. A saturating reader would give 9 for both.
TEST(ProjectileParams, PelletCountIsClampedToOneToNine) {
    struct Case {
        const char* text;  // null: key absent
        std::int32_t count;
    };
    const Case cases[] = {
        {nullptr, 1}, {"0", 1}, {"-3", 1}, {"  ", 1},         {"", 1},           {"1", 1},
        {"2", 2},     {"9", 9}, {"12", 9}, {"2147483647", 9}, {"2147483648", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // A null text builds a list without the key, which keeps the absent case apart from a key
        // whose value is blank. Both end at 1.
        const FieldList fields = c.text ? FieldList{{"pellet_count", c.text}} : FieldList{};
        EXPECT_EQ(build_projectile_params(view_of(fields)).pellet_count, c.count);
    }
}

TEST(ProjectileParams, HalfSizeIsHalfTheSpriteScale) {
    EXPECT_EQ(build_projectile_params(view_of({{"sprite_scale", "3"}})).half_size, 1.5f);
    // A present key with unreadable text counts as 0 and does not bring back the default of 1.0,
    // so the half size is 0 and not 0.5.
    EXPECT_EQ(build_projectile_params(view_of({{"sprite_scale", "x"}})).half_size, 0.0f);
}

// The world reads rounds digit by digit with wrapping (default 0) and damage
// as a number with default 1, unlike the gameplay tables' saturating whole
// number reading with default 0: the two sides differ on purpose.
TEST(ProjectileParams, ReadsRoundsAndDamageTheWorldsWay) {
    struct Case {
        const char* rounds;  // null: key absent
        std::int32_t value;
    };
    // Reading stops at the first character that is not a digit, so 3.9 gives 3, -2.5 gives -2 and
    // 1e12 gives 1. The last row is 2^32 + 3, which wraps to 3 where a saturating reader would
    // give the largest 32-bit value.
    const Case cases[] = {
        {nullptr, 0}, {"3.9", 3}, {"-2.5", -2}, {"1e12", 1}, {"4294967299", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounds ? c.rounds : "(absent)");
        const FieldList fields = c.rounds ? FieldList{{"rounds", c.rounds}} : FieldList{};
        EXPECT_EQ(build_projectile_params(view_of(fields)).rounds, c.value);
    }
    EXPECT_EQ(build_projectile_params(view_of({})).damage, 1.0f);
    // The fraction is kept, which the digit reading used for rounds would have cut to 2.
    EXPECT_EQ(build_projectile_params(view_of({{"damage", "2.5"}})).damage, 2.5f);
}

// A reference field holds the name of another record. Resolving trims that name, finds the record
// without letter case or a class check, and builds projectile parameters from it.
TEST(ProjectileReference, ResolvesTheTrimmedNameWhateverItsClass) {
    const FieldsStore store = store_of({
        record("ReticleDef", "Aim", {{"velocity", "6"}, {"size", "2"}}),
        record("ProjectileDef", "Shot", {{"rounds", "4"}}),
    });
    // The keys cover a reference to another class, a name that needs trimming and a different
    // letter case, names with nothing left after trimming, and a name that no record has.
    const RecordView holder = view_of({{"to_aim", "Aim"},
                                       {"to_shot", " \tshot "},
                                       {"blank", " \t "},
                                       {"empty", ""},
                                       {"missing", "Nothing"}});

    const SharedProjectileParams aim = resolve_projectile_ref(holder, "to_aim", &store);
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->name, "Aim");
    // The reticle record is read with the projectile keys: its velocity is taken, and damage,
    // which it lacks, gets the projectile default of 1.
    EXPECT_EQ(aim->velocity, 6.0f);
    EXPECT_EQ(aim->damage, 1.0f);
    // The direct lookup refuses the very record that the reference accepted, because only the
    // lookup checks the class.
    EXPECT_EQ(projectile_params(store, "Aim"), std::nullopt);

    const SharedProjectileParams shot = resolve_projectile_ref(holder, "to_shot", &store);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->rounds, 4);
    // Each resolving builds a value of its own.
    EXPECT_NE(resolve_projectile_ref(holder, "to_shot", &store), shot);

    // The key absent is not in the holder at all. It ends in the same null pointer as a blank or
    // unknown name, so callers have to test the pointer before use.
    for (const char* key : {"blank", "empty", "missing", "absent"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(resolve_projectile_ref(holder, key, &store), nullptr);
    }
    // The holder names an existing record here, so the null result comes from the missing store
    // alone.
    EXPECT_EQ(resolve_projectile_ref(holder, "to_shot", nullptr), nullptr);
}

// --- Map objects ------------------------------------------------------------

TEST(PowerUpParams, EveryMemberHasItsDefaultAndItsKey) {
    const Member<PowerUpParams, std::string> texts[] = {
        {"kind", &PowerUpParams::kind, ""},
        {"shape", &PowerUpParams::shape, ""},
    };
    const Member<PowerUpParams, std::int32_t> integers[] = {
        {"min_off_ms", &PowerUpParams::min_off_ms, 0},
        {"max_off_ms", &PowerUpParams::max_off_ms, 0},
    };
    // A power-up starts on unless its record says otherwise, so the two flags need opposite
    // defaults in the table.
    const Member<PowerUpParams, bool> flags[] = {
        {"starts_on", &PowerUpParams::starts_on, true},
        {"ai_pickup", &PowerUpParams::ai_pickup, false},
    };
    // power_up_params takes a record view directly and checks no class, which lets it serve as the
    // builder that check_members expects.
    check_members(texts, power_up_params);
    check_members(integers, power_up_params);
    check_members(flags, power_up_params);

    const PowerUpParams p =
        power_up_params(view_of({{"activate_sequence", "open"}, {"sequence0", "x"}}, "Pad"));
    EXPECT_EQ(p.name, "Pad");
    // Sequence slots are filled from named keys, not numbered ones: activate_sequence lands at
    // index 1, and sequence0 fills nothing, so index 0 stays empty.
    EXPECT_EQ(p.sequence_names, (std::array<std::string, 4>{"", "open", "", ""}));
    EXPECT_EQ(power_up_params(view_of({})).sequence_names, (std::array<std::string, 4>{}));
}

// The kind is compared whole and untrimmed. Letter case is ignored, but one space before or after
// the word, or a longer word such as weapons, makes the test fail. This differs from flags and
// projectile references, which are trimmed first.
TEST(PowerUpParams, HealthOrWeaponKindIsExactWithoutLetterCase) {
    struct Case {
        const char* kind;
        bool passes;
    };
    const Case cases[] = {
        {"health", true},   {"WEAPON", true}, {"Health", true}, {"health ", false},
        {" weapon", false}, {"ammo", false},  {"", false},      {"weapons", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(is_health_or_weapon_kind(power_up_params(view_of({{"kind", c.kind}}))), c.passes);
    }
}

// The mode is 1 for override, 2 for overridedir and 0 for anything else, so an unknown or absent
// kind is not an error. Letter case is ignored but spaces are not, and a stray space therefore
// turns an override into mode 0.
TEST(BoostParams, VelocityModeFollowsTheKind) {
    struct Case {
        const char* kind;  // null: key absent
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"Override", 1}, {"overRideDir", 2}, {" override", 0}, {"override ", 0}, {"additive", 0},
        {"", 0},         {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind ? c.kind : "(absent)");
        const FieldList fields = c.kind ? FieldList{{"kind", c.kind}} : FieldList{};
        EXPECT_EQ(build_boost_params(view_of(fields)).velocity_mode, c.mode);
    }
}

// Keys are numbered from 1 and arrays from 0, so key number k fills index k - 1. With five slots,
// the numbers 1 to 5 have a place and others are ignored.
TEST(BoostParams, NumberedKeysFillTheSlotBelowTheirNumber) {
    const BoostParams empty = build_boost_params(view_of({}));
    EXPECT_EQ(empty.advance_delay_on_enter, 0);
    EXPECT_EQ(empty.num_states, 0);
    EXPECT_EQ(empty.state_names, (std::array<std::string, 5>{}));
    EXPECT_EQ(empty.velocities, (std::array<float, 5>{}));
    EXPECT_EQ(empty.min_durations, (std::array<std::int32_t, 5>{}));
    EXPECT_EQ(empty.max_durations, (std::array<std::int32_t, 5>{}));

    // Numbers 0 and 6 lie just outside the range on either side, while 1 and 5 are its two ends.
    const BoostParams pad = build_boost_params(view_of({{"kind", "override"},
                                                        {"state_name2", "up"},
                                                        {"velocity2", "24.5"},
                                                        {"state_name6", "never"},
                                                        {"velocity0", "9"},
                                                        {"min_duration1", "100"},
                                                        {"max_duration5", "900"},
                                                        {"advance_delay_on_enter", "1"},
                                                        {"num_states", "9"}},
                                                       "Pad", "BoostDef"));
    // The shared power-up fields sit in a nested value filled from the same record, so one record
    // supplies both the name and kind here and the boost states below.
    EXPECT_EQ(pad.power_up.name, "Pad");
    EXPECT_EQ(pad.power_up.kind, "override");
    EXPECT_EQ(pad.state_names, (std::array<std::string, 5>{"", "up", "", "", ""}));
    // velocity2 is found at index 1, and the 9 given as velocity0 shows up nowhere.
    EXPECT_EQ(pad.velocities, (std::array<float, 5>{0.0f, 24.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(pad.min_durations, (std::array<std::int32_t, 5>{100, 0, 0, 0, 0}));
    // Number 5 reaches the last slot, index 4.
    EXPECT_EQ(pad.max_durations, (std::array<std::int32_t, 5>{0, 0, 0, 0, 900}));
    EXPECT_EQ(pad.advance_delay_on_enter, 1);
    // Stored as read: the five slots do not grow or shrink with it.
    EXPECT_EQ(pad.num_states, 9);
}

TEST(BoostParams, LookupNeedsABoostRecord) {
    const FieldsStore store = store_of({
        record("BoostDef", "Pad", {{"num_states", "2"}}),
        record("PowerUpDef", "Health", {}),
    });
    const auto pad = boost_params(store, "PAD");
    ASSERT_TRUE(pad.has_value());
    EXPECT_EQ(pad->num_states, 2);
    // BoostParams contains power-up parameters, yet a plain power-up record does not pass as a
    // boost record.
    EXPECT_EQ(boost_params(store, "Health"), std::nullopt);
}

// Zones use the same numbering as boost states, from 1 in the keys and from 0 in the array. The
// null store is allowed and leaves the projectile pointer null.
TEST(VolcanoParams, ZonesAndAttackTimingWithTheirDefaults) {
    const VolcanoParams empty = build_volcano_params(view_of({}), nullptr);
    EXPECT_EQ(empty.num_zones, 0);
    EXPECT_EQ(empty.min_attack_delay, 0);
    EXPECT_EQ(empty.max_attack_delay, 0);
    EXPECT_EQ(empty.min_attack_rocks, 0);
    EXPECT_EQ(empty.max_attack_rocks, 0);
    EXPECT_EQ(empty.projectile, nullptr);
    for (const VolcanoZone& zone : empty.zones) {
        EXPECT_EQ(zone.name, "");
        EXPECT_EQ(zone.weight, 0);
        EXPECT_EQ(zone.focus_weight, 0);
        // The radius is the one zone member with a non-zero default, so a zone that no key
        // mentions still has a size.
        EXPECT_EQ(zone.radius, 10.0f);
    }

    const VolcanoParams volcano = build_volcano_params(view_of({{"num_zones", "9"},
                                                                {"min_attack_delay", "100"},
                                                                {"max_attack_delay", "200"},
                                                                {"min_attack_rocks", "3"},
                                                                {"max_attack_rocks", "7"},
                                                                {"zone_name1", "crater"},
                                                                {"zone_weight1", "4"},
                                                                {"zone_focus_weight1", "2"},
                                                                {"zone_radius1", "12.5"},
                                                                {"zone_radius2", ""},
                                                                {"zone_name6", "never"}},
                                                               "Volcano", "VolcanoDef"),
                                                       nullptr);
    EXPECT_EQ(volcano.power_up.name, "Volcano");
    // The count is stored as read and does not follow the keys: it is 9 here although a single
    // zone has a name. It cannot serve as a loop bound without a check against the array size.
    EXPECT_EQ(volcano.num_zones, 9);
    EXPECT_EQ(volcano.min_attack_delay, 100);
    EXPECT_EQ(volcano.max_attack_delay, 200);
    EXPECT_EQ(volcano.min_attack_rocks, 3);
    EXPECT_EQ(volcano.max_attack_rocks, 7);
    EXPECT_EQ(volcano.zones[0].name, "crater");
    EXPECT_EQ(volcano.zones[0].weight, 4);
    EXPECT_EQ(volcano.zones[0].focus_weight, 2);
    EXPECT_EQ(volcano.zones[0].radius, 12.5f);
    // A radius key that is present but holds no number gives 0, while the third zone below has no
    // such key and keeps 10.
    EXPECT_EQ(volcano.zones[1].radius, 0.0f);
    EXPECT_EQ(volcano.zones[2].radius, 10.0f);
    // zone_name6 has no slot, and its text must not spill into the last one.
    EXPECT_EQ(volcano.zones[4].name, "");
}

// The lookup hands its own store on to the builder, which is how the projectile name in the record
// becomes a built value.
TEST(VolcanoParams, LookupResolvesTheProjectileThroughTheStore) {
    const FieldsStore store = store_of({
        record("VolcanoDef", "Volcano", {{"projectile", "Rock"}, {"starts_on", "0"}}),
        record("VolcanoDef", "Dud", {{"projectile", "NoSuchRock"}}),
        record("ProjectileDef", "Rock", {{"bounces", "5"}}),
    });
    const auto volcano = volcano_params(store, "volcano");
    ASSERT_TRUE(volcano.has_value());
    // The record's 0 overrides a default of true, which shows that the nested power-up part reads
    // the volcano's own fields.
    EXPECT_FALSE(volcano->power_up.starts_on);
    ASSERT_NE(volcano->projectile, nullptr);
    EXPECT_EQ(volcano->projectile->bounces, 5);
    // Without a store the same record has no projectile.
    EXPECT_EQ(build_volcano_params(*record_field_map(store, "Volcano"), nullptr).projectile,
              nullptr);

    // A projectile name that matches no record does not make the lookup fail. The volcano is
    // returned with a null projectile, so having a value is no promise that the pointer is set.
    const auto dud = volcano_params(store, "Dud");
    ASSERT_TRUE(dud.has_value());
    EXPECT_EQ(dud->projectile, nullptr);
    // Rock exists in the store, so it is its class that rules it out.
    EXPECT_EQ(volcano_params(store, "Rock"), std::nullopt);
}

TEST(FlagParams, EveryMemberHasItsDefaultAndItsKey) {
    const Member<FlagParams, float> numbers[] = {
        {"bounce_terrain", &FlagParams::bounce_terrain, 0.0f},
        {"bounce_static", &FlagParams::bounce_static, 0.5f},
        {"friction_terrain", &FlagParams::friction_terrain, 0.5f},
        {"unstuck_boost", &FlagParams::unstuck_boost, 5.0f},
    };
    const Member<FlagParams, std::int32_t> integers[] = {
        {"unstuck_time", &FlagParams::unstuck_time, 1000},
    };
    const Member<FlagParams, bool> flags[] = {
        {"no_pickup", &FlagParams::no_pickup, false},
        {"practice", &FlagParams::practice, false},
    };
    const Member<FlagParams, std::string> texts[] = {
        {"shape", &FlagParams::shape, ""},
    };
    check_members(numbers, build_flag_params);
    check_members(integers, build_flag_params);
    check_members(flags, build_flag_params);
    check_members(texts, build_flag_params);

    // The bounds key is given on purpose to show that it has no effect: the box stays the unit
    // cube centred on the origin, from -0.5 to 0.5 on each axis.
    const FlagParams ball = build_flag_params(view_of({{"bounds", "9 9 9 9 9 9"}}, "Ball"));
    EXPECT_EQ(ball.name, "Ball");
    EXPECT_EQ(ball.bounds, (assets::Box3{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}));
}

TEST(FlagParams, LookupNeedsAFlagRecord) {
    const FieldsStore store = store_of({
        record("FlagDef", "DefaultFlag", {{"practice", "1"}}),
        record("TankDef", "Tank", {}),
    });
    // The lookup name is in lower case and the record's is not, and practice is set so that the
    // record's fields can be told from the defaults.
    const auto flag = flag_params(store, "defaultflag");
    ASSERT_TRUE(flag.has_value());
    EXPECT_TRUE(flag->practice);
    EXPECT_EQ(flag_params(store, "Tank"), std::nullopt);
}

// --- Reticle and bot ----------------------------------------------------------

TEST(ReticleParams, EveryMemberHasItsDefaultAndItsKey) {
    // The defaults are not uniform, 0.5 for some members and 1.0 for others, so a swapped pair of
    // member pointers or keys can show up here.
    const Member<ReticleParams, float> numbers[] = {
        {"size", &ReticleParams::size, 1.0f},
        {"start_time", &ReticleParams::start_time, 0.5f},
        {"time_step", &ReticleParams::time_step, 0.5f},
        {"spacing_exponent", &ReticleParams::spacing_exponent, 1.0f},
        {"smooth_near", &ReticleParams::smooth_near, 0.5f},
        {"smooth_far", &ReticleParams::smooth_far, 0.5f},
        {"smooth_exponent", &ReticleParams::smooth_exponent, 0.5f},
        {"spot_size_near", &ReticleParams::spot_size_near, 1.0f},
        {"spot_size_far", &ReticleParams::spot_size_far, 1.0f},
    };
    const Member<ReticleParams, std::int32_t> integers[] = {
        {"tick_count", &ReticleParams::tick_count, 10},
    };
    const Member<ReticleParams, bool> flags[] = {
        {"show_spot", &ReticleParams::show_spot, false},
    };
    const Member<ReticleParams, std::string> texts[] = {
        {"image", &ReticleParams::image, ""},
        {"spot_image", &ReticleParams::spot_image, ""},
        {"ring_image", &ReticleParams::ring_image, ""},
    };
    check_members(numbers, build_reticle_params);
    check_members(integers, build_reticle_params);
    check_members(flags, build_reticle_params);
    check_members(texts, build_reticle_params);
    EXPECT_EQ(build_reticle_params(view_of({}, "Aim")).name, "Aim");
}

// Unlike pellet_count, this count has no clamp. Zero and negative values reach the caller, who has
// to cope with them before using the count as a divisor or a size.
TEST(ReticleParams, TickCountIsStoredAsRead) {
    struct Case {
        const char* text;
        std::int32_t count;
    };
    // 10.9 is cut at the point to 10, not rounded to 11, and the largest 32-bit value passes
    // through unchanged.
    const Case cases[] = {{"0", 0}, {"-4", -4}, {"10.9", 10}, {"2147483647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(build_reticle_params(view_of({{"tick_count", c.text}})).tick_count, c.count);
    }
}

TEST(BotParams, EveryMemberHasItsDefaultAndItsKey) {
    const Member<BotParams, float> numbers[] = {
        {"home_range", &BotParams::home_range, 1000.0f},
        {"target_range", &BotParams::target_range, 200.0f},
        {"disengage_range", &BotParams::disengage_range, 400.0f},
        {"aim", &BotParams::aim, 0.5f},
        {"aim_speed", &BotParams::aim_speed, 0.5f},
        {"trigger_happy", &BotParams::trigger_happy, 0.8f},
        {"long_shot_scale", &BotParams::long_shot_scale, 4.0f},
        {"flee_damage", &BotParams::flee_damage, 0.5f},
        {"snipe_weight", &BotParams::snipe_weight, 1.0f},
        {"ram_weight", &BotParams::ram_weight, 1.0f},
        {"flank_weight", &BotParams::flank_weight, 1.0f},
        {"back_weight", &BotParams::back_weight, 1.0f},
        {"oc_weight", &BotParams::oc_weight, 2.0f},
        {"revenge_weight", &BotParams::revenge_weight, 1.0f},
    };
    // These three members are whole numbers, so they need a table apart from the floats although
    // they configure the same bot.
    const Member<BotParams, std::int32_t> integers[] = {
        {"flee_on_time", &BotParams::flee_on_time, 8000},
        {"flee_off_time", &BotParams::flee_off_time, 10000},
        {"scan_delay", &BotParams::scan_delay, 1500},
    };
    // follow defaults to true, so a record has to switch it off explicitly.
    const Member<BotParams, bool> flags[] = {
        {"follow", &BotParams::follow, true},
    };
    check_members(numbers, build_bot_params);
    check_members(integers, build_bot_params);
    check_members(flags, build_bot_params);
    EXPECT_EQ(build_bot_params(view_of({}, "Driver")).name, "Driver");
}

// The two records have similar names but different classes, and only the TankAiDef one can become
// bot parameters.
TEST(BotParams, LookupNeedsATankAiRecord) {
    const FieldsStore store = store_of({
        record("TankAiDef", "GoldLightAI", {{"aim", "0.9"}}),
        record("TankDef", "GoldLightTank", {}),
    });
    const auto bot = bot_params(store, "GOLDLIGHTAI");
    ASSERT_TRUE(bot.has_value());
    // The comparison is exact, so the text 0.9 has to narrow to the same float as the literal.
    EXPECT_EQ(bot->aim, 0.9f);
    EXPECT_EQ(bot_params(store, "GoldLightTank"), std::nullopt);
    EXPECT_EQ(bot_params(store, ""), std::nullopt);
}

}  // namespace
}  // namespace kr::game
