/*
 * Pins down how imported key, suffix and value triples become typed definition records, how those
 * records are flattened back to field lists, and how definition files are loaded. The builders
 * fold keys in ASCII case, put accepted values into typed members and keep the rest, in order, as
 * pairs in `extra`; the flatteners emit typed members first and `extra` last. Small cases with
 * literal expectations cover single rules, then index-sequence folds run the same checks over each
 * typed alternative of `Def`. The file tests share a temporary asset root and must undo the mod
 * overlay they install. A seeded random test at the end ties build and flatten together by
 * rebuilding records from their own flattened output.
 */
#include "assets/data/def_convert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_fields.h"
#include "assets/layout.h"
#include "assets/mod_overlay.h"
#include "assets/mods.h"
#include "assets/number_text.h"
#include "platform/ascii.h"
#include "support/number_texts.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

using kr::test::num;

using Fields = std::vector<ImportedField>;
using Flat = std::vector<std::tuple<std::string, std::string, std::string>>;

// Tuples compare and print without help, so expectations can be written as nested braces; order
// and duplicates are kept, since both are part of what the tests check.
Flat flat(const std::vector<FlatField>& fields) {
    Flat out;
    for (const FlatField& field : fields) {
        out.emplace_back(field.key, field.key_suffix, field.value);
    }
    return out;
}

// A text that does not split marks the test as failed but does not stop it: four zeros stand in,
// so the optional is not read while empty.
QuadText quad(std::string_view text) {
    std::optional<QuadText> value = split_quad_text(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(QuadText{num("0"), num("0"), num("0"), num("0")});
}

// The parent is not set here, so it stays at the record's default; `def` is the datablock flag
// that registration looks at.
Generic generic(std::string class_name, std::string name, bool def, FieldList fields) {
    Generic record;
    record.class_name = std::move(class_name);
    record.name = std::move(name);
    record.def = def;
    record.fields = std::move(fields);
    return record;
}

// --- The scheme every kind shares -----------------------------------------

TEST(DefBuilder, VolcanoSequenceLetsTheLastEntryOfEachKeyDecide) {
    // Each key appears twice, with the good and the bad value in opposite order. NUM_ZONES takes
    // 5, then "five" is refused and empties the field; "heavy" is refused first, then 2 fills
    // zone_weight1 and removes the leftover.
    const Fields fields = {
        {"NUM_ZONES", "", "5"},    {"zone_weight1", "", "heavy"}, {"rumble", "", "yes"},
        {"ZONE_WEIGHT1", "", "2"}, {"num_zones", "", "five"},
    };
    const VolcanoDef def = build_volcano_def("v", std::string("base"), fields);
    EXPECT_EQ(def.name, "v");
    EXPECT_EQ(def.parent, std::optional<std::string>("base"));
    EXPECT_FALSE(def.num_zones.has_value());
    EXPECT_EQ(def.zone_weight1, num("2"));
    // The pair for num_zones stands after rumble because it was added by the last entry, although
    // the key was first seen before it. The refused "heavy" has left no trace.
    EXPECT_EQ(def.extra, (FieldList{{"rumble", "yes"}, {"num_zones", "five"}}));
    EXPECT_EQ(flat(flatten_volcano_def(def)),
              (Flat{{"zone_weight1", "", "2"}, {"rumble", "", "yes"}, {"num_zones", "", "five"}}));
}

TEST(DefBuilder, FlattensInDeclarationOrderUnderTheDeclaredKeys) {
    // The keys come in mixed case and in an order unlike the declared one. Values must come back
    // as the same text, so 0.50 keeps its trailing zero and 1e3 is not written out as 1000.
    const Fields fields = {
        {"Zone_Radius3", "", "7.5"},        {"sound", "", "boom"},
        {"zone_name3", "", "rim"},          {"zone_weight3", "", "1e3"},
        {"zone_focus_weight3", "", "0.50"}, {"category", "", ""},
    };
    EXPECT_EQ(flat(flatten_volcano_def(build_volcano_def("v", std::nullopt, fields))),
              (Flat{{"category", "", ""},
                    {"zone_name3", "", "rim"},
                    {"zone_weight3", "", "1e3"},
                    {"zone_focus_weight3", "", "0.50"},
                    {"zone_radius3", "", "7.5"},
                    {"sound", "", "boom"}}));
}

TEST(DefBuilder, OnlyTheWholeKeyFoldedInAsciiCaseNamesAField) {
    // Near misses of real keys: blanks at either end, a prefix, a longer word, indexes 0 and 6,
    // and a padded index. The last three name members of the record itself, which an import must
    // not reach through a field key.
    const Fields fields = {
        {" shape", "", "a"},        {"shape ", "", "b"},       {"shap", "", "c"},
        {"shapes", "", "d"},        {"zone_weight6", "", "1"}, {"zone_weight0", "", "1"},
        {"zone_weight01", "", "1"}, {"name", "", "n"},         {"parent", "", "p"},
        {"extra", "", "e"},
    };
    const VolcanoDef def = build_volcano_def("v", std::nullopt, fields);
    EXPECT_FALSE(def.shape.has_value());
    EXPECT_EQ(def.name, "v");
    EXPECT_FALSE(def.parent.has_value());
    // The size has to be settled first, and fatally, because the loop indexes `extra` by the
    // positions of `fields`.
    ASSERT_EQ(def.extra.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(def.extra[i].first, fields[i].key);
    }
}

TEST(DefBuilder, UnknownKeysDifferingInCaseLeaveOnePairWhereTheLaterStands) {
    // The later MASS removes the earlier mass and is appended at the end, so fuse moves to the
    // front and the surviving pair has the later spelling.
    const Fields fields = {{"mass", "", "1"}, {"fuse", "", "2"}, {"MASS", "", "3"}};
    const ExplosionDef def = build_explosion_def("e", std::nullopt, fields);
    EXPECT_EQ(def.extra, (FieldList{{"fuse", "2"}, {"MASS", "3"}}));
}

TEST(DefBuilder, NumberFieldsTakeOnlyNumberTexts) {
    struct Case {
        const char* value;
        bool accepted;
    };
    // A number needs digits on both sides of a point, no plus sign, no padding zero and no blanks.
    // The last two rows straddle the top of a signed 64-bit integer: 2^63 - 1 is taken, 2^63 is
    // refused.
    const Case kCases[] = {
        {"0", true},
        {"-0.5", true},
        {"1e5", true},
        {"2.5e-3", true},
        {"24.5", true},
        {"", false},
        {" 1", false},
        {"1 ", false},
        {"fast", false},
        {"+1", false},
        {"1.", false},
        {".5", false},
        {"05", false},
        {"00", false},
        {"true", false},
        {"9223372036854775807", true},
        {"9223372036854775808", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        const TankDef def = build_tank_def("t", std::nullopt, {{"max_speed", "", c.value}});
        if (c.accepted) {
            EXPECT_EQ(def.max_speed, num(c.value));
            EXPECT_TRUE(def.extra.empty());
        } else {
            EXPECT_FALSE(def.max_speed.has_value());
            // A refused text is not lost: it is kept unchanged, blanks included, as an extra pair
            // under its key.
            EXPECT_EQ(def.extra, (FieldList{{"max_speed", c.value}}));
        }
    }
}

TEST(DefBuilder, RefusedNumberEmptiesTheFieldAndAcceptedOneClearsTheLeftover) {
    // The refused value does not leave the earlier 11.9 standing; the last entry decides even when
    // it cannot be stored in the field.
    const TankDef refused_last =
        build_tank_def("t", std::nullopt, {{"max_speed", "", "11.9"}, {"max_speed", "", "fast"}});
    EXPECT_FALSE(refused_last.max_speed.has_value());
    EXPECT_EQ(refused_last.extra, (FieldList{{"max_speed", "fast"}}));

    // The leftover was stored as MAX_SPEED, so clearing it relies on comparing the keys without
    // regard to case.
    const TankDef accepted_last =
        build_tank_def("t", std::nullopt, {{"MAX_SPEED", "", "fast"}, {"max_speed", "", "11.9"}});
    EXPECT_EQ(accepted_last.max_speed, num("11.9"));
    EXPECT_TRUE(accepted_last.extra.empty());
}

TEST(DefBuilder, TextFieldsTakeAnyTextAndTheEmptyOneIsFlattened) {
    // A text member accepts words, even one whose name ends in size, and an empty value is a
    // present value: `reticle` holds an empty string rather than nothing, so flattening emits it.
    const ProjectileDef def = build_projectile_def("p", std::nullopt,
                                                   {{"exhaust_glow", "", "not a number"},
                                                    {"exhaust_glow_size", "", "not a number"},
                                                    {"Reticle", "", ""},
                                                    {"damage", "", "1.0"}});
    EXPECT_EQ(def.exhaust_glow, std::optional<std::string>("not a number"));
    EXPECT_EQ(def.reticle, std::optional<std::string>(""));
    EXPECT_EQ(def.damage, num("1.0"));
    EXPECT_EQ(flat(flatten_projectile_def(def)), (Flat{{"damage", "", "1.0"},
                                                       {"reticle", "", ""},
                                                       {"exhaust_glow", "", "not a number"},
                                                       {"exhaust_glow_size", "", "not a number"}}));
}

TEST(DefBuilder, IndexedAssignmentNeverFillsATypedField) {
    // The joined key spells a typed key: the pair stands beside the typed
    // value until a later plain assignment takes the key.
    const Fields fields = {
        {"spring_correct_scale1", "", "2"},
        {"spring_correct_scale", "1", "3"},
        {"fx", "0", "smoke"},
    };
    // The second entry joins to spring_correct_scale1, which is a typed key, yet its 3 goes to
    // `extra` while the typed 2 stays. Likewise fx with suffix 0 leaves the text member `fx`
    // unset.
    TankDef def = build_tank_def("t", std::nullopt, fields);
    EXPECT_EQ(def.spring_correct_scale1, num("2"));
    EXPECT_FALSE(def.fx.has_value());
    EXPECT_EQ(def.extra, (FieldList{{"spring_correct_scale1", "3"}, {"fx0", "smoke"}}));
    // The same key may therefore appear twice in a flattened list, typed value first. Feeding that
    // list to a builder again would let the 3 win, which the random test at the end has to allow
    // for.
    EXPECT_EQ(flat(flatten_tank_def(def)), (Flat{{"spring_correct_scale1", "", "2"},
                                                 {"spring_correct_scale1", "", "3"},
                                                 {"fx0", "", "smoke"}}));

    // The same import with one plain assignment added: 4 replaces the typed 2 and also removes the
    // indexed pair with the same joined key, so only fx0 remains.
    Fields later = fields;
    later.push_back({"Spring_Correct_Scale1", "", "4"});
    def = build_tank_def("t", std::nullopt, later);
    EXPECT_EQ(def.spring_correct_scale1, num("4"));
    EXPECT_EQ(def.extra, (FieldList{{"fx0", "smoke"}}));
}

TEST(DefBuilder, EmptyImportHoldsOnlyNameAndParentAndFlattensToNothing) {
    // An empty parent is still a parent: it is stored as an empty string and differs from having
    // none.
    const SoundDef def = build_sound_def("s", std::string(""), {});
    SoundDef expected;
    expected.name = "s";
    expected.parent = "";
    EXPECT_EQ(def, expected);
    EXPECT_TRUE(flatten_sound_def(def).empty());
    // Neither name nor parent is part of the flattened fields, so anyone rebuilding a record has
    // to carry them separately.
    TankFxDef named;
    named.name = "x";
    named.parent = "y";
    EXPECT_TRUE(flatten_tank_fx_def(named).empty());
}

TEST(DefBuilder, EveryKindFlattensItsFieldsInTableOrderWhateverTheImportOrder) {
    // The pack runs over the typed alternatives of `Def`; the `- 1` below leaves out the last one,
    // `Generic`, which has no field table. Each index gets its own inner lambda so that it can
    // name its type and hold its own locals.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using R = std::variant_alternative_t<I, Def>;
                SCOPED_TRACE(R::kTypeName);
                const auto& names = kFieldNames<R>;
                Fields reversed;
                Flat expected;
                // Every name but name, parent and extra, which stand first
                // and last in each table.
                for (std::size_t i = 2; i + 1 < names.size(); ++i) {
                    const std::string key(names[i]);
                    // List members accept elements with an index only, so these three get suffix
                    // 0, and a colour needs four numbers. For the others a plain "1" works as a
                    // number and as a text alike.
                    const bool list = key == "colors" || key == "sizes" || key == "times";
                    const std::string suffix = list ? "0" : "";
                    const std::string value = key == "colors" ? "1 1 1 1" : "1";
                    // Inserting at the front turns the import order round while `expected` grows
                    // in table order, so a flattener that merely echoed the import would fail.
                    reversed.insert(reversed.begin(), {to_ascii_lower(key), suffix, value});
                    expected.emplace_back(key, suffix, value);
                }
                // Alternative 13 is the one kind that is recognised with the datablock flag off;
                // with the flag on it would come out as `Generic`, and the comparison would no
                // longer test its table.
                const Def def =
                    build_def_from_import(kDefTags[I], "n", std::nullopt, I != 13, reversed);
                EXPECT_EQ(flat(flatten_def(def)), expected);
            }(),
            ...);
    }
    (std::make_index_sequence<std::variant_size_v<Def> - 1>{});
}

TEST(DefBuilder, AWordFillsExactlyTheTextFieldsOfEachKind) {
    // Text fields per kind in Def order; every other field is a number (or,
    // for particles, a list) and leaves the word in `extra`.
    constexpr std::size_t kTextFields[] = {1, 2, 1, 2, 2, 1, 1, 4, 10, 9, 8, 9, 5, 0, 8, 0, 15, 0};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using R = std::variant_alternative_t<I, Def>;
                SCOPED_TRACE(R::kTypeName);
                const auto& names = kFieldNames<R>;
                Fields words;
                // Starting at 2 and stopping one short of the end skips name, parent and extra, as
                // in the test above.
                for (std::size_t i = 2; i + 1 < names.size(); ++i) {
                    words.push_back({std::string(names[i]), "", "word"});
                }
                // `std::get` throws if another kind was built, so a wrong dispatch cannot slip
                // through here.
                const R record = std::get<I>(
                    build_def_from_import(kDefTags[I], "n", std::nullopt, I != 13, words));
                // Each word has to come out once, either from a text member or from `extra`; a
                // smaller count would mean that a value was dropped or a key merged.
                EXPECT_EQ(flatten_def(Def(std::in_place_index<I>, record)).size(), words.size());
                // What is missing from `extra` was taken by a typed member. For example, 6 words
                // with 4 left over would mean 2 text fields.
                EXPECT_EQ(words.size() - record.extra.size(), kTextFields[I]);
            }(),
            ...);
    }
    (std::make_index_sequence<std::variant_size_v<Def> - 1>{});
}

// --- Particle lists ---------------------------------------------------------

ParticleDef particle(const Fields& fields) {
    return build_particle_def("p", std::nullopt, fields);
}

TEST(ParticleBuilder, ListsGatherElementsGivenInOrder) {
    // The element key is folded like a plain one, so TIMES with index 2 continues the list begun
    // as times.
    ParticleDef def = particle({{"times", "0", "0"}, {"times", "1", "0.5"}, {"TIMES", "2", "1"}});
    EXPECT_EQ(def.times, (std::vector<NumberText>{num("0"), num("0.5"), num("1")}));
    EXPECT_TRUE(def.extra.empty());

    // An index already filled replaces that element in place: the list stays two long and its
    // first value becomes 0.25.
    def = particle({{"times", "0", "0"}, {"times", "1", "0.5"}, {"times", "0", "0.25"}});
    EXPECT_EQ(def.times, (std::vector<NumberText>{num("0.25"), num("0.5")}));
}

TEST(ParticleBuilder, FlattensListsAfterSingleFieldsAndBeforeExtra) {
    // The import mixes lists, single fields and an unknown key. On the way out the lists are
    // regrouped in table order, each element with its own index as suffix.
    const ParticleDef def = particle({
        {"times", "0", "0"},
        {"extra_key", "", "x"},
        {"colors", "0", "1 0.5 0 1"},
        {"sizes", "0", "2"},
        {"texture", "", "smoke.png"},
        {"times", "1", "1"},
    });
    EXPECT_EQ(flat(flatten_particle_def(def)), (Flat{{"texture", "", "smoke.png"},
                                                     {"colors", "0", "1 0.5 0 1"},
                                                     {"sizes", "0", "2"},
                                                     {"times", "0", "0"},
                                                     {"times", "1", "1"},
                                                     {"extra_key", "", "x"}}));
    ParticleDef colours;
    colours.colors = {quad("1 1 1 1"), quad("0 0 0 0"), quad("1 0 0 1")};
    EXPECT_EQ(flatten_particle_def(colours).size(), 3u);
}

TEST(ParticleBuilder, ABrokenOrderMovesTheWholeListToExtra) {
    // `extra` is the whole leftover expected after the import, in order; `what` merely labels the
    // case in failure output.
    struct Case {
        const char* what;
        Fields fields;
        FieldList extra;
    };
    // An element must have the next free index or one already filled, written in plain decimal. In
    // the gap case, 2 arrives while the list has one element, so times0 and times2 go to `extra`,
    // and times1 follows them although it would have fitted. The 64-bit case uses 2^64, one past
    // the largest unsigned value. In the refused case, sizes0 and sizes1 spill first, then the new
    // sizes0 replaces the old one and lands behind sizes1.
    const Case kCases[] = {
        {"gap",
         {{"times", "0", "0"}, {"times", "2", "1"}, {"times", "1", "0.5"}},
         {{"times0", "0"}, {"times2", "1"}, {"times1", "0.5"}}},
        {"leading zero", {{"sizes", "01", "2"}}, {{"sizes01", "2"}}},
        {"plus sign", {{"sizes", "+0", "2"}}, {{"sizes+0", "2"}}},
        {"minus sign", {{"sizes", "-1", "2"}}, {{"sizes-1", "2"}}},
        {"beyond 64 bits",
         {{"sizes", "18446744073709551616", "2"}},
         {{"sizes18446744073709551616", "2"}}},
        {"three numbers", {{"colors", "0", "1 0.5 0"}}, {{"colors0", "1 0.5 0"}}},
        {"doubled blank", {{"colors", "0", "1  0.5 0 1"}}, {{"colors0", "1  0.5 0 1"}}},
        {"refused value after two",
         {{"sizes", "0", "1"}, {"Sizes", "1", "2"}, {"sizes", "0", "big"}},
         {{"sizes1", "2"}, {"sizes0", "big"}}},
        {"colours spilled in lower case",
         {{"colors", "0", "1 0.5 0 1"}, {"COLORS", "", "x"}},
         {{"colors0", "1 0.5 0 1"}, {"COLORS", "x"}}},
        {"key of the word kept before",
         {{"timescale", "", "2"}, {"times", "0", "0"}},
         {{"timescale", "2"}, {"times0", "0"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const ParticleDef def = particle(c.fields);
        // The three lists are checked in each case: the broken one must be emptied rather than cut
        // short, and no other may gain elements.
        EXPECT_TRUE(def.colors.empty());
        EXPECT_TRUE(def.sizes.empty());
        EXPECT_TRUE(def.times.empty());
        EXPECT_EQ(def.extra, c.extra);
    }
}

TEST(ParticleBuilder, PlainListWordSpillsButDoesNotBlockALaterList) {
    // A leftover under the bare word does not stop a list from starting, unlike a leftover whose
    // key continues the word, such as timescale in the table above.
    const ParticleDef def = particle({{"times", "", "whatever"}, {"times", "0", "0"}});
    EXPECT_EQ(def.times, (std::vector<NumberText>{num("0")}));
    EXPECT_EQ(def.extra, (FieldList{{"times", "whatever"}}));
}

TEST(ParticleBuilder, OtherIndexedFieldsAndEmitterTextsStayAsGiven) {
    // A suffix is understood as an element index for the list members alone; on the text member
    // `texture` it is joined to the key and the pair goes to `extra`.
    const ParticleDef def = particle({{"texture", "1", "a.png"}, {"colors", "0", "1 1 1 1"}});
    EXPECT_FALSE(def.texture.has_value());
    EXPECT_EQ(def.colors, (std::vector<QuadText>{quad("1 1 1 1")}));
    EXPECT_EQ(def.extra, (FieldList{{"texture1", "a.png"}}));

    // The particle names stay one text: blanks at the ends and the doubled one between the names
    // survive, since nothing splits or trims them.
    const EmitterDef emitter =
        build_emitter_def("e", std::nullopt, {{"particles", "", " smoke  spark "}});
    EXPECT_EQ(flat(flatten_emitter_def(emitter)), (Flat{{"particles", "", " smoke  spark "}}));
}

// --- Records that are no definition kinds ----------------------------------

TEST(RecordFlatteners, ListElementsCarryTheirPositionAndExtraComesLast) {
    // Lists that are empty and members that are unset give no entries, so the two moods and one
    // sequence are followed directly by the extra pair.
    MusicDef music;
    music.name = "m";
    music.num_moods = num("1");
    music.mood1 = {"a.ogg", "b.ogg"};
    music.sequences1 = {"1 2"};
    music.extra = {{"x", "y"}};
    EXPECT_EQ(flat(flatten_music_def(music)), (Flat{{"num_moods", "", "1"},
                                                    {"mood1", "0", "a.ogg"},
                                                    {"mood1", "1", "b.ogg"},
                                                    {"sequences1", "0", "1 2"},
                                                    {"x", "", "y"}}));
    // Twelve elements take the suffix past one digit; positions count from 0, so the last one is
    // 11.
    music = MusicDef{};
    music.sequences1.assign(12, "1");
    const std::vector<FlatField> twelve = flatten_music_def(music);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.back().key_suffix, "11");

    // The members are set in another order than they are flattened, and name and parent are left
    // out as for the definition kinds.
    SpLevel level;
    level.name = "l";
    level.parent = "p";
    level.mission = "m.ron";
    level.level_type = "solo";
    EXPECT_EQ(flat(flatten_sp_level(level)),
              (Flat{{"level_type", "", "solo"}, {"mission", "", "m.ron"}}));

    // The alternatives of `ClientObject` share one flattener, which has to follow the table of the
    // alternative held: channel is set first here but comes out last.
    ClientSoundDesc desc;
    desc.channel = "ui";
    desc.volume = num("1");
    desc.is_streaming = num("0");
    EXPECT_EQ(flat(flatten_client_object(ClientObject(desc))),
              (Flat{{"volume", "", "1"}, {"is_streaming", "", "0"}, {"channel", "", "ui"}}));

    ClientSound sound;
    sound.file = "click.wav";
    EXPECT_EQ(flat(flatten_client_object(ClientObject(sound))), (Flat{{"file", "", "click.wav"}}));
}

TEST(SharedConversions, PairListsPassThroughUnchanged) {
    // Removal works in place on the whole key with case folded: times and TIMES go, while time and
    // timesx stay in their order.
    FieldList pairs = {{"times", "1"}, {"time", "2"}, {"timesx", "3"}, {"TIMES", "4"}};
    take_named_fields(pairs, "times");
    EXPECT_EQ(pairs, (FieldList{{"time", "2"}, {"timesx", "3"}}));

    EXPECT_EQ(flat_fields_to_record_fields(generic_fields_to_flat(pairs)), pairs);
    // Going back to pairs joins key and suffix, so times with 3 becomes times3. The way back is
    // open just for fields without a suffix, because the split cannot be recovered.
    EXPECT_EQ(flat_fields_to_record_fields({{"times", "3", "v"}, {"k", "", "w"}}),
              (FieldList{{"times3", "v"}, {"k", "w"}}));

    // A `Generic` is flattened from its pairs alone; its class, name and flag do not show up among
    // the fields.
    const Def other{generic("Thing", "", false, {{"a", "1"}, {"b", "2"}})};
    EXPECT_EQ(flat(flatten_def(other)), (Flat{{"a", "", "1"}, {"b", "", "2"}}));
}

// --- Dispatch and registration --------------------------------------------

TEST(BuildDefFromImport, ChoosesTheKindByClassAndDatablockFlag) {
    struct Case {
        const char* class_name;
        bool datablock;
        std::size_t kind;
    };
    // `Generic` is the last alternative of the variant, so its index is also the number of typed
    // kinds.
    const std::size_t kOther = std::variant_size_v<Def> - 1;
    // The class must match as a whole, in any letter case, and the flag must fit the kind:
    // TankAiDef wants it off, the other typed kinds want it on. MusicDef has a typed record of its
    // own but is no definition kind, so it ends up generic too.
    const Case kCases[] = {
        {"PROJECTILEDEF", true, 8}, {"projectiledef", false, kOther},
        {"TankAiDef", false, 13},   {"tankaidef", true, kOther},
        {"TankDef", true, 14},      {"TankDef", false, kOther},
        {"TankDefs", true, kOther}, {" TankDef", true, kOther},
        {"Other", true, kOther},    {"MusicDef", true, kOther},
    };
    // The two spellings of shape show that a generic record follows the same rule as `extra`: the
    // later one stays, with its own spelling.
    const Fields fields = {{"shape", "", "a.dts"}, {"Shape", "", "b.dts"}, {"rate", "", "2"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.class_name);
        const Def def = build_def_from_import(c.class_name, "n", std::nullopt, c.datablock, fields);
        EXPECT_EQ(def.index(), c.kind);
        EXPECT_EQ(def_name(def), "n");
        if (const Generic* generic = std::get_if<Generic>(&def)) {
            // The class is kept as it was written, leading blank and letter case included, because
            // no tag stands for it.
            EXPECT_EQ(generic->class_name, c.class_name);
            EXPECT_EQ(generic->def, c.datablock);
            EXPECT_EQ(generic->fields, (FieldList{{"Shape", "b.dts"}, {"rate", "2"}}));
            EXPECT_EQ(def_class_name(def), c.class_name);
        }
    }
    // Every typed kind is reachable through its own tag.
    for (std::size_t kind = 0; kind < kOther; ++kind) {
        SCOPED_TRACE(kDefTags[kind]);
        const Def def = build_def_from_import(to_ascii_lower(kDefTags[kind]), "n", std::string("p"),
                                              kind != 13, {});
        EXPECT_EQ(def.index(), kind);
        EXPECT_EQ(def_parent(def), std::optional<std::string_view>("p"));
        // For a typed kind the class name comes from the tag, so the lower-case spelling passed in
        // above is not preserved.
        EXPECT_EQ(def_class_name(def), kDefTags[kind]);
    }
}

TEST(BuildDefFromImport, GenericRecordJoinsIndexedKeys) {
    // The first entry is stored as state_name1. The plain STATE_NAME1 then matches it without
    // regard to case, removes it and is appended, which leaves state_name2 in front.
    const Generic generic = build_generic_record(
        "Thing", "n", std::string(""), false,
        {{"state_name", "1", "Up"}, {"state_name", "2", "Down"}, {"STATE_NAME1", "", "x"}});
    EXPECT_EQ(generic.fields, (FieldList{{"state_name2", "Down"}, {"STATE_NAME1", "x"}}));
    EXPECT_EQ(generic.parent, std::optional<std::string>(""));
}

TEST(RegisterDef, MergesUnderTheKindsClassWithJoinedKeys) {
    DefRegistry registry;
    ParticleDef particle_def;
    particle_def.name = "smoke";
    particle_def.times = {num("0"), num("1")};
    particle_def.texture = "smoke.png";
    // The registry stores one generic shape for all kinds, so the typed record is flattened and
    // its suffixes are joined to the keys on the way in.
    ASSERT_TRUE(register_def(registry, Def(particle_def)));
    ASSERT_EQ(registry.entries.size(), 1u);
    const FieldRecord& record = registry.entries[0].record;
    EXPECT_EQ(record.class_name, "ParticleDef");
    EXPECT_EQ(record.name, "smoke");
    EXPECT_TRUE(record.def);
    EXPECT_EQ(record.fields,
              (FieldList{{"texture", "smoke.png"}, {"times0", "0"}, {"times1", "1"}}));
}

TEST(RegisterDef, BotDriversAreNoDatablocksAndOthersKeepTheirFlag) {
    DefRegistry registry;
    TankAiDef bot;
    bot.name = "bot";
    bot.aim = num("0.25");
    const Def ai{bot};
    // The same record is registered twice on purpose; the entry count afterwards tells an appended
    // entry from a merged one.
    ASSERT_TRUE(register_def(registry, ai));
    ASSERT_TRUE(register_def(registry, ai));
    // Merged as a datablock, the second would have updated the first.
    ASSERT_EQ(registry.entries.size(), 2u);

    // A generic record keeps its own flag: without it a record of an unknown class is refused. The
    // final count of 3, two bots and one datablock, shows that the refusal added nothing.
    EXPECT_FALSE(register_def(registry, Def(generic("Thing", "x", false, {}))));
    EXPECT_TRUE(register_def(registry, Def(generic("Thing", "x", true, {}))));
    EXPECT_EQ(registry.entries.size(), 3u);
}

// --- The definition files ------------------------------------------------

// An asset root beside a mods folder; the overlay entry a test installs for
// the root is taken away again afterwards.
class DefFilesTest : public kr::test::TempDirTest {
protected:
    // The base set-up has to run first, since `root_` is built from the directory it provides.
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = dir_ / "assets";
    }
    void TearDown() override {
        // Active mods are state outside the fixture, so an index without mods is installed for
        // this root even when the test activated none.
        activate_mods(ModIndex{root_, {}, {}});
        TempDirTest::TearDown();
    }

    // Creates the folders on the way and replaces an existing file, which lets a test change a
    // file halfway. The path is returned for comparison with error texts.
    std::filesystem::path put(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        write(path, text);
        return path;
    }

    std::filesystem::path root_;
};

// Three lists in one file, each with a different record type and a different name, so that reading
// the wrong list shows at once.
constexpr const char* kSoundsFile =
    "(game: [SoundDef(name: \"Boom\")], "
    "interface: [ClientSound(name: \"Click\")], "
    "music: [MusicDef(name: \"Theme\")])";
constexpr const char* kPickupsFile =
    "(pickups: [PowerUpDef(name: \"Heal\")], "
    "weapons: [(projectile: \"Speedy\", sound: \"Go\")])";

TEST_F(DefFilesTest, CategoriesChooseTheFileShapeByteForByte) {
    EXPECT_EQ(data_file_path(root_, "tanks"), root_ / "data" / "tanks.ron");
    EXPECT_EQ(campaign_file_path(root_), root_ / "data" / "campaign.ron");
    put(root_ / "data/sounds.ron", kSoundsFile);
    put(root_ / "data/pickups.ron", kPickupsFile);
#ifndef _WIN32
    // Windows folds letter case: this would be pickups.ron again.
    put(root_ / "data/Pickups.ron", "[TankDef(name: \"T\")]");
#endif
    put(root_ / "data/tanks.ron",
        "[TankDef(name: \"A\", max_speed: 11.9), CameraDef(name: \"C\")]");

    // A file for an ordinary category is a bare list, and its records may be of different kinds:
    // the tank is followed by a camera.
    auto tanks = load_defs_file(root_, "tanks");
    ASSERT_TRUE(tanks.ok()) << tanks.error();
    ASSERT_EQ(tanks->size(), 2u);
    EXPECT_EQ(def_name((*tanks)[1]), "C");

    // The pickups category selects the keyed shape and yields its pickups list alone; the weapons
    // entry beside it has its own loader below.
    auto pickups = load_defs_file(root_, "pickups");
    ASSERT_TRUE(pickups.ok()) << pickups.error();
    ASSERT_EQ(pickups->size(), 1u);
    EXPECT_EQ(def_name((*pickups)[0]), "Heal");
#ifndef _WIN32
    // The category is compared with its letter case, so Pickups is an ordinary category and its
    // file is read as a bare list.
    auto plain = load_defs_file(root_, "Pickups");
    ASSERT_TRUE(plain.ok()) << plain.error();
    ASSERT_EQ(plain->size(), 1u);
    EXPECT_EQ(def_name((*plain)[0]), "T");
#endif

    auto game = load_defs_file(root_, "sounds");
    ASSERT_TRUE(game.ok()) << game.error();
    ASSERT_EQ(game->size(), 1u);
    EXPECT_EQ(def_name((*game)[0]), "Boom");

    // Here too the letter case counts: Music is not music, and like interface it gives the
    // interface list. The variant index shows which record type was read, 2 for music and 1 for
    // interface.
    for (const char* list : {"music", "Music", "interface"}) {
        SCOPED_TRACE(list);
        auto sounds = load_sound_list(root_, list);
        ASSERT_TRUE(sounds.ok()) << sounds.error();
        ASSERT_EQ(sounds->size(), 1u);
        EXPECT_EQ((*sounds)[0].index(), std::string_view(list) == "music" ? 2u : 1u);
    }

    auto weapons = load_power_up_weapons(root_);
    ASSERT_TRUE(weapons.ok()) << weapons.error();
    ASSERT_EQ(weapons->size(), 1u);
    EXPECT_EQ((*weapons)[0].projectile, "Speedy");
}

TEST_F(DefFilesTest, AnyBadRecordFailsTheWholeFileNamingThePathRead) {
    // The first record is valid and the second has an unknown field. One bad record is enough to
    // get an error instead of a partial list.
    const std::filesystem::path tanks =
        put(root_ / "data" / "tanks.ron", "[TankDef(name: \"A\"), TankDef(name: \"B\", speed: 1)]");
    auto bad = load_defs_file(root_, "tanks");
    ASSERT_FALSE(bad.ok());
    // `rfind` with position 0 can match at the very start alone, so this asks whether the message
    // begins with the path.
    EXPECT_EQ(bad.error().rfind(path_to_text(tanks) + ": ", 0), 0u) << bad.error();
    EXPECT_NE(bad.error().find("speed"), std::string::npos) << bad.error();

    // The byte 0xff cannot occur in UTF-8, so the text is refused, with the same path prefix as a
    // parse error.
    put(root_ / "data/ai.ron", "[Other(class: \"X\", name: \"\xff\")]");
    auto not_utf8 = load_defs_file(root_, "ai");
    ASSERT_FALSE(not_utf8.ok());
    EXPECT_EQ(not_utf8.error().rfind(path_to_text(root_ / "data" / "ai.ron") + ": ", 0), 0u);

    // No pickups.ron was written in this test, so this covers a file that cannot be read; its
    // message names the path as well.
    auto missing = load_power_up_weapons(root_);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind(path_to_text(root_ / "data" / "pickups.ron") + ": ", 0), 0u);
}

TEST_F(DefFilesTest, ReadsAnActiveModsCopyInstead) {
    put(root_ / "data/tanks.ron", "[TankDef(name: \"Root\")]");
    // The copy is deliberately broken, while the file under the root is valid. A failed load whose
    // message names the mod's path proves which of the two was read.
    const std::filesystem::path modded = put(dir_ / "mods" / "Heavy" / "data" / "tanks.ron",
                                             "[TankDef(name: \"Mod\"), TankDef(oops)]");
    std::optional<ModRecord> mod = read_mod(dir_ / "mods" / "Heavy");
    ASSERT_TRUE(mod.has_value());
    activate_mods(build_mod_index(root_, std::vector<ModRecord>{*mod}));

    auto tanks = load_defs_file(root_, "tanks");
    ASSERT_FALSE(tanks.ok());
    EXPECT_EQ(tanks.error().rfind(path_to_text(modded) + ": ", 0), 0u) << tanks.error();

    // The mod's file is rewritten without a new index or a second activation, so the load must
    // read it from disk again rather than reuse an earlier result.
    put(modded, "[TankDef(name: \"Mod\")]");
    tanks = load_defs_file(root_, "tanks");
    ASSERT_TRUE(tanks.ok()) << tanks.error();
    ASSERT_EQ(tanks->size(), 1u);
    EXPECT_EQ(def_name((*tanks)[0]), "Mod");
}

// --- Build, flatten, build ---------------------------------------------------

// Random imports drawn from a kind's own field words (in random letter case)
// and from near misses, with subscripts and values that both fit and do not.
class ImportGenerator {
public:
    // The seed fixes the whole sequence of draws, so a failing round comes back on the next run.
    explicit ImportGenerator(std::uint32_t seed) : random_(seed) {}

    template <typename R>
    Fields fields() {
        static constexpr std::string_view kUnknown[] = {
            "mass",
            "name",
            "parent",
            "extra",
            "zone_weight6",
            "times0",
            "timescale",
            "colorsx",
            "size",
            "velocity",
            "Shape ",
            "state_name",
            "spring_correct_scale",
        };
        static constexpr std::string_view kSuffixes[] = {"0", "1", "2", "3", "01", "+1", "x", "-1"};
        static constexpr std::string_view kValues[] = {
            "0",  "1.5", "-2",        "1e3",     "0.50",  "abc",      "1.",      "",
            " 1", "05",  "1 0.5 0 1", "1 2 3 4", "1 2 3", "1  2 3 4", "a b c d", "+1",
        };
        Fields out;
        // Between 0 and 23 fields, so empty imports occur too; with few field words per kind,
        // longer ones repeat keys and exercise the replacement rules.
        const std::size_t count = pick(24);
        for (std::size_t i = 0; i < count; ++i) {
            ImportedField field;
            if (pick(4) == 0) {
                field.key = std::string(kUnknown[pick(std::size(kUnknown))]);
            } else {
                const auto& names = kFieldNames<R>;
                // Skips name and parent at the front and extra at the end. With 10 names,
                // `pick(7)` gives 0 to 6 and so the indexes 2 to 8. The table needs more than
                // three names, or the modulo would divide by zero.
                field.key = std::string(names[2 + pick(names.size() - 3)]);
            }
            for (char& c : field.key) {
                // The draw comes before the letter test, so each character uses up one number
                // whether or not it can be raised.
                if (pick(5) == 0 && c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            if (pick(3) == 0) {
                field.key_suffix = std::string(kSuffixes[pick(std::size(kSuffixes))]);
            }
            field.value = std::string(kValues[pick(std::size(kValues))]);
            out.push_back(std::move(field));
        }
        return out;
    }

private:
    // Plain modulo of the engine's output: the same draws on every library.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    // Each draw advances this engine, so the imports of a kind depend on all draws made before it;
    // adding or moving a draw changes the later rounds.
    std::mt19937 random_;
};

// Whether a built record keeps a pair that a rebuild from its flattened list
// would take into a typed field: the one documented way in which build and
// flatten are not inverses.
template <typename R>
bool keeps_a_pair_a_rebuild_would_type(const R& record) {
    // An example is spring_correct_scale with suffix 1 and value 3: it is kept in `extra` as
    // spring_correct_scale1, and a rebuild sees that as a plain assignment to the typed field.
    for (const auto& [key, value] : record.extra) {
        for (const auto& spec : FieldTable<R>::fields) {
            // These three stand in the table but are not filled from field keys, so a leftover
            // with such a name stays a leftover on rebuild.
            if (spec.name == "name" || spec.name == "parent" || spec.name == "extra" ||
                !equals_ignore_ascii_case(spec.name, key)) {
                continue;
            }
            // `slot` holds one of several member pointer types, and the type of the member decides
            // what a plain assignment to it would do.
            const bool takes = std::visit(
                [&](auto member) {
                    using Member = std::remove_cvref_t<decltype(record.*member)>;
                    // A number member takes the pair if the text is a valid number; a refused text
                    // would empty the field again and return to `extra`.
                    if constexpr (std::is_same_v<Member, std::optional<NumberText>>) {
                        return check_number_text(value).has_value();
                    } else if constexpr (std::is_same_v<Member, std::vector<NumberText>> ||
                                         std::is_same_v<Member, std::vector<QuadText>>) {
                        // A plain list word spills the list gathered before it.
                        return !(record.*member).empty();
                    } else {
                        // The remaining members hold text and take whatever value comes.
                        return true;
                    }
                },
                spec.slot);
            if (takes) {
                return true;
            }
        }
    }
    return false;
}

// The flattened list has neither name nor parent, so both are handed over beside it. The index of
// the variant picks the tag, so this is for typed kinds, and the caller passes the flag that the
// kind requires.
Def rebuild(const Def& def, bool datablock) {
    Fields fields;
    for (FlatField& field : flatten_def(def)) {
        fields.push_back(std::move(field));
    }
    return build_def_from_import(
        kDefTags[def.index()], def_name(def),
        def_parent(def) ? std::optional<std::string>(*def_parent(def)) : std::nullopt, datablock,
        fields);
}

TEST(DefConversions, BuildFlattenBuildIsStableForRandomImportsOfEveryKind) {
    // One generator serves all kinds, so the imports differ from kind to kind although the seed is
    // fixed.
    ImportGenerator generator(20240611u);
    std::size_t strict_checks = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using R = std::variant_alternative_t<I, Def>;
                SCOPED_TRACE(R::kTypeName);
                const bool datablock = I != 13;
                for (int round = 0; round < 300; ++round) {
                    const Fields fields = generator.fields<R>();
                    const Def built = build_def_from_import(kDefTags[I], "n", std::string("p"),
                                                            datablock, fields);
                    // This must hold before `std::get<I>` is used below. A fatal failure returns
                    // from the inner lambda alone, so the remaining kinds are still tested.
                    ASSERT_EQ(built.index(), I);
                    const Def again = rebuild(built, datablock);
                    ASSERT_EQ(again.index(), I);
                    // Full equality is demanded just where no leftover would turn into a typed
                    // value. The counter records how often that was, so that a predicate which
                    // excuses too much cannot hollow out the test.
                    if (!keeps_a_pair_a_rebuild_would_type(std::get<I>(built))) {
                        ++strict_checks;
                        ASSERT_EQ(again, built) << "round " << round;
                    }
                    // Whatever one rebuild took into typed fields, the next
                    // changes nothing.
                    ASSERT_EQ(rebuild(again, datablock), again) << "round " << round;
                }
            }(),
            ...);
    }
    (std::make_index_sequence<std::variant_size_v<Def> - 1>{});
    // The strict comparison must be the rule, not the exception.
    EXPECT_GT(strict_checks, 18u * 150u);
}

}  // namespace
}  // namespace kr::assets
