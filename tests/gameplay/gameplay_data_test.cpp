/*
 * Checks how the definition registry is turned into the typed tables the game rules use.
 * build_gameplay_data reads the records into tables, resolves names into table indices and fills
 * the weapon roll. What cannot be resolved or does not fit becomes a DataProblem, and the build
 * carries on. The tests write small registries by hand with add, build them and compare entries,
 * indices and the ordered list of problems. The last parts cover how problems are shown, the
 * fingerprint of the definitions and a build from the built-in data.
 */
#include "gameplay/gameplay_data.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "support/builtin_registry.h"

namespace kr::gameplay {

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace of
// DataProblem. Inside the unnamed namespace below, that lookup would not see it and failures would
// print without the readable text.
void PrintTo(const DataProblem& p, std::ostream* os) {
    *os << format_data_problem(p);
}

namespace {

using assets::DefRegistry;
using assets::FieldList;

// Records go in exactly as written (class spelling, empty names, repeats), as
// the registry may hold them after merges and mission records.
void add(DefRegistry& registry, std::string class_name, std::string name, FieldList fields = {}) {
    assets::DefRegistryEntry entry;
    entry.record.class_name = std::move(class_name);
    entry.record.name = std::move(name);
    entry.record.fields = std::move(fields);
    entry.record.def = true;
    registry.entries.push_back(std::move(entry));
}

GameplayData build(const DefRegistry& registry,
                   const std::vector<PowerUpWeaponEntry>& weapons = {}) {
    return build_gameplay_data(registry, weapons);
}

// Sets the first three members and leaves kind and amount at their defaults, which is what an
// undeclared name is reported with. Comparing with == therefore checks those two as well.
DataProblem undeclared(std::string def, std::string field, std::string target) {
    return {std::move(def), std::move(field), std::move(target)};
}

// --- Tables and readings --------------------------------------------------

TEST(NamedTable, FindFoldsAsciiLettersOnlyAndKeepsBlanksInTheKey) {
    DefRegistry registry;
    add(registry, "TankDef", "Medium\xc3\x84Tank");
    const GameplayData data = build(registry);
    // The ASCII letters differ in case from the declared name, but the two bytes of the accented
    // letter are the same. Blanks around the name in a query are not trimmed, so those lookups
    // fail.
    EXPECT_EQ(data.tanks.find("MEDIUM\xc3\x84tank"), 0);
    EXPECT_EQ(data.tanks.find(""), std::nullopt);
    EXPECT_EQ(data.tanks.find(" Medium\xc3\x84Tank"), std::nullopt);
    EXPECT_EQ(data.tanks.find("Medium\xc3\x84Tank "), std::nullopt);
    EXPECT_EQ(data.tanks.find("Medium\xc3\xa4Tank"), std::nullopt);  // only A to Z fold
}

TEST(GameplayEntries, AbsentFieldsTakeTheTablesOwnDefaults) {
    DefRegistry registry;
    add(registry, "TankDef", "Plain");
    add(registry, "SoundDescDef", "Desc");
    add(registry, "ProjectileDef", "Shell");
    add(registry, "PowerUpDef", "Box");
    add(registry, "FlagDef", "Flag");
    const GameplayData data = build(registry);
    const TankEntry& tank = data.tanks.at(0);
    // The tables keep 0 where TankParams defaults to 1: the rules read 0 as
    // "no scale given".
    EXPECT_EQ(tank.damage_scale, 0.0f);
    EXPECT_EQ(tank.armor_scale, 0.0f);
    EXPECT_EQ(tank.fire_scale, 0.0f);
    EXPECT_EQ(tank.tank_class, TankClass::none);
    // The volume starts at 1, unlike the scales above, so a description without a volume is not
    // silent.
    EXPECT_EQ(data.sound_descs.at(0).volume, 1.0f);
    EXPECT_FALSE(data.sound_descs.at(0).is_looping);
    EXPECT_EQ(data.projectiles.at(0).rounds, 0);
    EXPECT_EQ(data.projectiles.at(0).damage, 0.0f);
    EXPECT_EQ(data.power_ups.at(0).kind, PickupKind::other);
    EXPECT_FALSE(data.flags.at(0).practice);
}

TEST(GameplayEntries, TankClassIsTheFirstClassWordInTheNameWithExactCase) {
    struct Case {
        const char* name;
        TankClass cls;
    };
    // "BossBronzeTank" is bronze although Boss stands first in the name: what counts is the order
    // in which the words are tried, not where they stand. A name without any of the words in their
    // exact case gives none.
    const Case kCases[] = {
        {"GoldMediumTank", TankClass::gold}, {"SilverHeavyTank", TankClass::silver},
        {"BabyBoss", TankClass::boss},       {"BossBronzeTank", TankClass::bronze},
        {"goldmediumtank", TankClass::none}, {"MediumTank", TankClass::none},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DefRegistry registry;
        add(registry, "TankDef", c.name);
        // Compared as int so that a failure prints the numbers.
        EXPECT_EQ(static_cast<int>(build(registry).tanks.at(0).tank_class),
                  static_cast<int>(c.cls));
    }
}

TEST(GameplayEntries, RoundsIsAWholeNumberTowardZeroThatSaturates) {
    struct Case {
        const char* text;
        std::int32_t rounds;
    };
    // The fraction is dropped, so -2.5 gives -2 and not -3. Values beyond 32 bits stop at the
    // limits, even 1e400, which is too large for a double. Text after the number is ignored, and
    // text without a number gives 0.
    const Case kCases[] = {
        {"3.9", 3},
        {"-2.5", -2},
        {"1e12", std::numeric_limits<std::int32_t>::max()},
        {"-1e12", std::numeric_limits<std::int32_t>::min()},
        {"1e400", std::numeric_limits<std::int32_t>::max()},
        {"  7 rounds", 7},
        {"many", 0},
        {"", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        DefRegistry registry;
        // The damage field gets the same text, so its reader meets these inputs too, though only
        // rounds is compared.
        add(registry, "ProjectileDef", "Shell", {{"rounds", c.text}, {"damage", c.text}});
        const GameplayData data = build(registry);
        EXPECT_EQ(data.projectiles.at(0).rounds, c.rounds);
    }
}

TEST(GameplayEntries, NumbersAndFlagsReadLeniently) {
    DefRegistry registry;
    add(registry, "FlagDef", "Zero", {{"practice", "0"}});
    // Field names match in any case. A flag is set when its text reads as a number other than 0,
    // so "2" sets is_looping and "yes" sets nothing.
    add(registry, "FlagDef", "One", {{"PRACTICE", "1"}});
    add(registry, "FlagDef", "Word", {{"practice", "yes"}});
    add(registry, "SoundDescDef", "Quiet",
        {{"volume", "0.25"}, {"is_looping", "2"}, {"is_3d", "no"}});
    add(registry, "ProjectileDef", "Shell", {{"damage", " 12.5"}});
    add(registry, "TankDef", "Tank", {{"damage_scale", "1.5"}, {"armor_scale", "x"}});
    const GameplayData data = build(registry);
    EXPECT_FALSE(data.flags.find_entry("Zero")->practice);
    EXPECT_TRUE(data.flags.find_entry("One")->practice);
    EXPECT_FALSE(data.flags.find_entry("Word")->practice);
    const SoundDescEntry& desc = data.sound_descs.at(0);
    EXPECT_EQ(desc.volume, 0.25f);
    EXPECT_TRUE(desc.is_looping);
    EXPECT_FALSE(desc.is_3d);
    EXPECT_EQ(data.projectiles.at(0).damage, 12.5f);
    EXPECT_EQ(data.tanks.at(0).damage_scale, 1.5f);
    EXPECT_EQ(data.tanks.at(0).armor_scale, 0.0f);  // present but no number
}

TEST(GameplayEntries, TextsAreTrimmedOfUnicodeWhiteSpace) {
    DefRegistry registry;
    // The file name is wrapped in a no-break space (U+00A0), a plain blank, a tab and an
    // ideographic space (U+3000). They go; blanks inside a text are a different matter and are not
    // covered here.
    add(registry, "SoundDef", "Boom", {{"file", "\xc2\xa0 sounds/boom.wav\t\xe3\x80\x80"}});
    add(registry, "ParticleDef", "Smoke", {{"texture", "\xe2\x80\x8bsmoke"}});  // ZWSP is no space
    const GameplayData data = build(registry);
    EXPECT_EQ(data.sounds.at(0).file, "sounds/boom.wav");
    EXPECT_EQ(data.particles.at(0).texture, "\xe2\x80\x8bsmoke");
}

TEST(ClassifyPickup, TestBehavioursWinOverTheKind) {
    struct Case {
        const char* behavior;
        const char* kind;
        PickupKind expected;
    };
    // The three test behaviours are matched first, in any case, and hide the kind. Another
    // behaviour, such as "other", falls through to the kind. The kind has to match as a whole
    // word, so "weapons" is not a weapon.
    const Case kCases[] = {
        {"PowerUpTestHeal", "weapon", PickupKind::test_heal},
        {"poweruptestrandom", "", PickupKind::test_random},
        {"POWERUPTESTCARTRIDGE", "health", PickupKind::test_cartridge},
        {"", "Weapon", PickupKind::weapon},
        {"other", "HEALTH", PickupKind::health},
        {"", "ammo", PickupKind::ammo},
        {"", "Goal", PickupKind::goal},
        {"", "brain", PickupKind::brain},
        {"", "", PickupKind::other},
        {"", "weapons", PickupKind::other},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.behavior) + "/" + c.kind);
        EXPECT_EQ(classify_pickup(c.behavior, c.kind), c.expected);
    }
    DefRegistry registry;
    // Through the builder the kind arrives trimmed, so blanks around it do not turn a goal into
    // other.
    add(registry, "PowerUpDef", "Box", {{"kind", " Goal\t"}});
    EXPECT_EQ(build(registry).power_ups.at(0).kind, PickupKind::goal);
}

// --- Resolution -------------------------------------------------------------

TEST(BuildGameplayData, ResolvesNamesDeclaredLaterAndTrimsReferences) {
    DefRegistry registry;
    // The fx is declared after the tank that names it, so references can be resolved only once the
    // records have been read. It also matches in another case.
    add(registry, "TankDef", "Tank",
        {{"fx", "LaterFx"}, {"ai", " \t "}, {"CAMERA", "\xc2\xa0 Cam "}, {"misc", ""}});
    add(registry, "TankFxDef", "laterfx");
    add(registry, "TankCameraDef", "Cam");
    const GameplayData data = build(registry);
    EXPECT_TRUE(data.problems.empty());
    const TankEntry& tank = data.tanks.at(0);
    EXPECT_EQ(tank.fx, 0);
    EXPECT_EQ(tank.camera, 0);
    // A reference that is blank after trimming counts as not given: no index and no problem. An
    // unresolved name also leaves no index, but is reported.
    EXPECT_EQ(tank.ai, std::nullopt);
    EXPECT_EQ(tank.misc, std::nullopt);
    EXPECT_EQ(tank.default_projectile, std::nullopt);
}

TEST(BuildGameplayData, UndeclaredFxIsOneProblemShownWithItsName) {
    DefRegistry registry;
    add(registry, "TankDef", "T1", {{"fx", "  NoFx "}});
    const GameplayData data = build(registry);
    ASSERT_EQ(data.problems.size(), 1u);
    // The problem holds the trimmed name, without the blanks of the record.
    EXPECT_EQ(data.problems[0], undeclared("T1", "fx", "NoFx"));
    EXPECT_EQ(format_data_problem(data.problems[0]),
              "T1: fx names \"NoFx\", which is not declared");
    EXPECT_EQ(data.tanks.at(0).fx, std::nullopt);
}

TEST(BuildGameplayData, ProblemsNameTheFieldAsTheBuilderSpellsIt) {
    DefRegistry registry;
    add(registry, "VolcanoDef", "Hill", {{"projectile", "Lava"}, {"sound", "Rumble"}});
    add(registry, "TankDef", "Tank", {{"camera", "Cam"}});
    add(registry, "ProjectileDef", "Shell",
        {{"tank_explosion", "A"}, {"fire_sound", "B"}, {"reticle", "C"}});
    const GameplayData data = build(registry);
    // The record says "projectile" and "camera", the problems say "Projectile" and "Camera".
    // Within a record the order is the builder's as well: the reticle is reported before the fire
    // sound although the record lists it after. Changing the order of the lookups changes this
    // list.
    const std::vector<DataProblem> expected = {
        undeclared("Hill", "Projectile", "Lava"), undeclared("Hill", "sound", "Rumble"),
        undeclared("Tank", "Camera", "Cam"),      undeclared("Shell", "tank_explosion", "A"),
        undeclared("Shell", "reticle", "C"),      undeclared("Shell", "fire_sound", "B"),
    };
    EXPECT_EQ(data.problems, expected);
}

TEST(BuildGameplayData, RepeatedNameKeepsTheFirstIndexAndTheLastRecord) {
    DefRegistry registry;
    add(registry, "TankDef", "Other");
    add(registry, "TankDef", "HeavyTank", {{"fx", "A"}, {"damage_scale", "2"}});
    add(registry, "TankDef", "HEAVYTANK", {{"fx", "B"}, {"armor_scale", "3"}});
    const GameplayData data = build(registry);
    ASSERT_EQ(data.tanks.size(), 2u);
    const TankEntry& heavy = data.tanks.at(1);
    // The later record takes over the slot of the earlier one, so the table holds two entries and
    // indices already given out stay valid.
    EXPECT_EQ(data.tanks.find("heavytank"), 1);
    EXPECT_EQ(heavy.name, "HEAVYTANK");
    // The later record replaces the entry whole: the damage scale of 2 from the first one is not
    // carried over.
    EXPECT_EQ(heavy.damage_scale, 0.0f);
    EXPECT_EQ(heavy.armor_scale, 3.0f);
    // Both records had their references checked, each under its own spelling, though just the
    // second is left in the table.
    const std::vector<DataProblem> expected = {undeclared("HeavyTank", "fx", "A"),
                                               undeclared("HEAVYTANK", "fx", "B")};
    EXPECT_EQ(data.problems, expected);
}

TEST(BuildGameplayData, EmitterParticlesSplitAtSpacesAndTabsOnly) {
    DefRegistry registry;
    add(registry, "ParticleDef", "Smoke");
    add(registry, "ParticleDef", "Fire");
    // The literal is split because the D of "Dust" is a hex digit and would become part of the
    // escape.
    add(registry, "ParticleDef",
        "Spark\xc2\xa0"
        "Dust");
    add(registry, "EmitterDef", "Clean", {{"particles", "\tsmoke  FIRE\t"}});
    add(registry, "EmitterDef", "Mixed", {{"particles", "Fire Ghost Smoke"}});
    add(registry, "EmitterDef", "Odd",
        {{"particles",
          "Spark\xc2\xa0"
          "Dust"}});
    add(registry, "EmitterDef", "None");
    const GameplayData data = build(registry);
    // Indices follow the order of declaration: Smoke 0, Fire 1, the name with the no-break space
    // 2. Two spaces in a row give no empty name in between.
    EXPECT_EQ(data.emitters.find_entry("Clean")->particle_list, (std::vector<std::uint16_t>{0, 1}));
    // Ghost is left out and reported, and the remaining two keep the order of the list.
    EXPECT_EQ(data.emitters.find_entry("Mixed")->particle_list, (std::vector<std::uint16_t>{1, 0}));
    // A no-break space does not split, so this is one name, although the same character is trimmed
    // at the ends of a text.
    EXPECT_EQ(data.emitters.find_entry("Odd")->particle_list, (std::vector<std::uint16_t>{2}));
    EXPECT_TRUE(data.emitters.find_entry("None")->particle_list.empty());
    const std::vector<DataProblem> expected = {undeclared("Mixed", "particles", "Ghost")};
    EXPECT_EQ(data.problems, expected);
}

TEST(BuildGameplayData, TankFxSoundListKeepsOnlyDeclaredSoundsInFieldOrder) {
    DefRegistry registry;
    add(registry, "SoundDef", "S0");
    add(registry, "SoundDef", "S1");
    add(registry, "SoundDef", "S2");
    add(registry, "TankFxDef", "Fx",
        {{"engine_sound_b", "S0"},
         {"hard_tank_collision_sound", "S1"},
         {"soft_tank_collision_sound", "Missing1"},
         {"loose_head_sound", "S2"},
         {"fire_sound", "Missing2"},
         {"dry_fire_sound", "  "},
         {"engine_sound_a", "Missing3"},
         {"damage_emitter", "NoEmitter"}});
    const GameplayData data = build(registry);
    // The order is that of the builder's fields, not of the record: engine_sound_b is written
    // first here but its sound, 0, comes last. Missing sounds leave no gap, so a position in the
    // list does not tell which field it came from.
    EXPECT_EQ(data.tank_fxs.at(0).sound_list, (std::vector<std::uint16_t>{1, 2, 0}));
    // The blank dry_fire_sound is not reported. The missing emitter is reported but has no part in
    // the sound list.
    const std::vector<DataProblem> expected = {
        undeclared("Fx", "soft_tank_collision_sound", "Missing1"),
        undeclared("Fx", "fire_sound", "Missing2"),
        undeclared("Fx", "engine_sound_a", "Missing3"),
        undeclared("Fx", "damage_emitter", "NoEmitter"),
    };
    EXPECT_EQ(data.problems, expected);
}

TEST(BuildGameplayData, ClassesFoldCaseAndUnknownOrNamelessRecordsAreLeftOut) {
    DefRegistry registry;
    // Four records name the same missing fx or stand beside one that does, but the problem list
    // holds one entry: records of an unknown class or without a name are dropped before their
    // references are looked at.
    add(registry, "tankdef", "Lower", {{"fx", "Nothing"}});
    add(registry, "MusicDef", "Song", {{"fx", "Nothing"}});
    // The class must match as a whole; a longer word that starts with a known class is unknown.
    add(registry, "TankDefs", "Plural");
    add(registry, "TankDef", "", {{"fx", "Nothing"}});
    add(registry, "TankDef", " ");
    const GameplayData data = build(registry);
    ASSERT_EQ(data.tanks.size(), 2u);
    EXPECT_EQ(data.tanks.at(0).name, "Lower");
    EXPECT_EQ(data.tanks.at(1).name, " ");  // a blank name is a name
    const std::vector<DataProblem> expected = {undeclared("Lower", "fx", "Nothing")};
    EXPECT_EQ(data.problems, expected);
}

// --- The weapon roll ---------------------------------------------------------

class WeaponRoll : public ::testing::Test {
protected:
    // The order fixes the indices the tests expect: Shell is projectile 0, Rocket is projectile 1
    // and Bang is sound 0.
    void SetUp() override {
        add(registry_, "ProjectileDef", "Shell");
        add(registry_, "ProjectileDef", "Rocket");
        add(registry_, "SoundDef", "Bang");
    }
    DefRegistry registry_;
};

TEST_F(WeaponRoll, FillsOneSlotPerWeightInTableOrder) {
    const GameplayData data = build(registry_, {{"rocket", "bang", 3}, {"Shell", "", 1}});
    // A slot is written as sound, then projectile. With weights 3 and 1 the rocket fills three of
    // four slots, so an even draw over the slots gives it three times in four.
    const WeaponRollSlot rocket{0, 1};
    // An empty sound name means no sound and is not a problem.
    const WeaponRollSlot shell{std::nullopt, 0};
    EXPECT_EQ(data.weapon_roll, (std::vector<WeaponRollSlot>{rocket, rocket, rocket, shell}));
    EXPECT_TRUE(data.problems.empty());
}

TEST_F(WeaponRoll, UndeclaredNamesAreProblemsAfterTheRecordsOnes) {
    add(registry_, "TankDef", "Tank", {{"fx", "NoFx"}});
    const GameplayData data = build(registry_, {{"NoShell", "NoSound", 2},
                                                {"Shell", "NoSound", 1},
                                                {"Rocket", "NoSound", 0},
                                                {" Shell", "Bang", 1}});
    const std::string w = "power-up weapons";
    const std::vector<DataProblem> expected = {
        undeclared("Tank", "fx", "NoFx"),      undeclared(w, "projectile", "NoShell"),
        undeclared(w, "sound", "NoSound"),     undeclared(w, "sound", "NoSound"),
        undeclared(w, "projectile", " Shell"),
    };
    EXPECT_EQ(data.problems, expected);
    // A missing projectile costs a weapon its slots. A missing sound does not: Shell keeps its one
    // slot, without a sound. The weapon of weight 0 adds none.
    EXPECT_EQ(data.weapon_roll, (std::vector<WeaponRollSlot>{{std::nullopt, 0}}));
}

TEST_F(WeaponRoll, AWeightPastTheRollsSlotsIsAProblemNotAnAllocation) {
    const std::uint32_t huge = std::numeric_limits<std::uint32_t>::max();
    // The first weapon takes 10 slots. The second would need 4294967295 more; in 32 bits that sum
    // would wrap to 9 and seem to fit, so the check must not wrap. The third fills the roll
    // exactly, and the fourth is one slot too many.
    const GameplayData data = build(registry_, {{"Shell", "Bang", 10},
                                                {"Rocket", "Bang", huge},
                                                {"Rocket", "Bang", kMaxWeaponRollSlots - 10},
                                                {"Shell", "Bang", 1}});
    // The weapons that fit still roll; the roll is full after the third.
    ASSERT_EQ(data.weapon_roll.size(), kMaxWeaponRollSlots);
    // Shell opens the roll and Rocket ends it, so the oversized weapon was skipped whole and not
    // cut down to the space left.
    EXPECT_EQ(data.weapon_roll.front().projectile, 0);
    EXPECT_EQ(data.weapon_roll.back().projectile, 1);
    ASSERT_EQ(data.problems.size(), 2u);
    const DataProblem& first = data.problems[0];
    EXPECT_EQ(first.kind, DataProblemKind::weight_over_limit);
    EXPECT_EQ(first.amount, huge);
    EXPECT_EQ(format_data_problem(first),
              "power-up weapons: weight 4294967295 of \"Rocket\" would take the weapon roll past "
              "65536 slots");
    EXPECT_EQ(data.problems[1].amount, 1u);
    EXPECT_NE(data.problems[0], data.problems[1]);
}

TEST(BuildGameplayData, ATableHoldsAtMostWhatSixteenBitIndicesReach) {
    DefRegistry registry;
    registry.entries.reserve(kMaxTableEntries + 2);
    // The loop includes its limit, so it adds one record more than the table holds: Ai0 to
    // Ai65536.
    for (std::size_t i = 0; i <= kMaxTableEntries; ++i) {
        add(registry, "TankAiDef", "Ai" + std::to_string(i));
    }
    add(registry, "TankDef", "Tank", {{"ai", "Ai65536"}});
    const GameplayData data = build(registry);
    EXPECT_EQ(data.tank_ais.size(), kMaxTableEntries);
    // 65535 is the largest index 16 bits can hold, and it is still in use.
    EXPECT_EQ(data.tank_ais.find("Ai65535"), 65535);
    ASSERT_EQ(data.problems.size(), 2u);
    EXPECT_EQ(data.problems[0].kind, DataProblemKind::table_full);
    EXPECT_EQ(format_data_problem(data.problems[0]),
              "Ai65536: TankAiDef table is full at 65536 entries, definition left out");
    // A definition that was left out is unknown to references, so one overflow can lead to further
    // problems.
    EXPECT_EQ(data.problems[1], undeclared("Tank", "ai", "Ai65536"));
}

// --- Display and fingerprint -------------------------------------------------

TEST(DataProblemDisplay, TargetIsQuotedAndEscaped) {
    struct Case {
        std::string target;
        const char* shown;
    };
    // Quotes, backslashes and control characters are escaped, so a name cannot break the line it
    // is shown in. Valid letters such as the accented e stay, but the line separator U+2028 is
    // escaped. Bytes that are not valid UTF-8 are shown one by one, as with the cut-off sequence
    // in the last case.
    const Case kCases[] = {
        {"Plain", "\"Plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
        {std::string("nul\0end", 7), "\"nul\\0end\""},
        {"\x1b[31m", "\"\\u{1b}[31m\""},
        {"caf\xc3\xa9 \xe2\x80\xa8", "\"caf\xc3\xa9 \\u{2028}\""},
        {"bad\xff", "\"bad\\x{ff}\""},
        {"cut\xe2\x82", "\"cut\\x{e2}\\x{82}\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(fmt_undeclared_name({"D", "f", c.target}),
                  std::string("D: f names ") + c.shown + ", which is not declared");
    }
}

TEST(DefinitionFingerprint, DigestsSortedLowerCasedTextsWithoutSounds) {
    DefRegistry one;
    add(one, "TankDef", "A", {{"X", "1"}});
    // FNV-1a 64 of "a|tankdef|x=1", then one more multiply by the prime.
    EXPECT_EQ(definition_fingerprint(one), (DefinitionFingerprint{0x1b6b086200e60a3bull, 1}));

    DefRegistry a;
    add(a, "TankDef", "Heavy", {{"fx", "Fx"}, {"ai", "Bot"}});
    add(a, "ParticleDef", "", {{"texture", "t"}});
    add(a, "SoundDef", "Boom", {{"file", "b.wav"}});
    // The same definitions as in a, with the records and fields in another order and the letters
    // in other cases. Each registry also has a sound record the other lacks, and those must not
    // count.
    DefRegistry b;
    add(b, "sounddescdef", "Desc");
    add(b, "PARTICLEDEF", "", {{"TEXTURE", "T"}});
    add(b, "tankdef", "HEAVY", {{"AI", "bot"}, {"FX", "fx"}});
    const DefinitionFingerprint fa = definition_fingerprint(a);
    // Two of three records: the sound is skipped, while the particle without a name counts,
    // although the tables leave such records out.
    EXPECT_EQ(fa.count, 2u);
    EXPECT_EQ(fa, definition_fingerprint(b));
    EXPECT_EQ(build(a).fingerprint, fa);

    // One further record that is not a sound is enough to change the result.
    add(b, "MarkerDef", "M");
    EXPECT_NE(definition_fingerprint(b), fa);
}

// --- The built-in data -------------------------------------------------------

TEST(BuiltinGameplayData, BuildsWithoutProblems) {
    const DefRegistry registry = kr::test::builtin_registry();
    auto file_weapons = assets::load_power_up_weapons(KR_BUILTIN_DIR);
    // The value is read on the next line, so the test has to end here when loading fails.
    ASSERT_TRUE(file_weapons.ok()) << file_weapons.error();
    const std::vector<PowerUpWeaponEntry> weapons = convert_power_up_weapons(*file_weapons);
    const GameplayData data = build(registry, weapons);
    for (const DataProblem& p : data.problems) {
        // Reports without stopping, so one run lists every problem in the data.
        ADD_FAILURE() << format_data_problem(p);
    }
    EXPECT_GT(data.tanks.size(), 0u);
    EXPECT_GT(data.projectiles.size(), 0u);
    // Weapons that are loaded must lead to at least one slot; an empty weapon table must give an
    // empty roll.
    EXPECT_EQ(data.weapon_roll.empty(), weapons.empty());
    const TankEntry* medium = data.tanks.find_entry("MediumTank");
    // Ends the test before the pointer is used, since find_entry gives null for an unknown name.
    ASSERT_NE(medium, nullptr);
    EXPECT_TRUE(medium->default_projectile.has_value());
    EXPECT_GT(data.fingerprint.count, 0u);
}

}  // namespace
}  // namespace kr::gameplay
