#include "assets/data/defs.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "assets/data/mission_object.h"

namespace kr::assets {
namespace {

// Calls fn(std::integral_constant<std::size_t, I>) for every alternative
// index I of the variant V.
template <typename V, typename Fn>
void for_each_alternative(Fn&& fn) {
    // The comma fold makes the calls in rising index order. Each call passes a value of a
    // different type, which is what lets `fn` use the index as a template argument.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn(std::integral_constant<std::size_t, I>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<V>>{});
}

// Every tag but the last names the record its alternative holds; the last is
// `Other`, holding a Generic.
template <typename V, typename Object, std::size_t N>
void expect_tags_name_alternatives(const std::array<std::string_view, N>& tags,
                                   std::string_view (*tag_name)(const Object&)) {
    // ASSERT leaves this function at once, so `tags[index]` below is not reached with a table
    // shorter than the variant.
    ASSERT_EQ(std::variant_size_v<V>, N);
    for_each_alternative<V>([&](auto index) {
        using Record = std::variant_alternative_t<index, V>;
        SCOPED_TRACE(Record::kTypeName);
        // Builds the alternative by position and not by type, so the check does not depend on
        // which record stands there.
        const Object object{std::in_place_index<index>};
        EXPECT_EQ(tag_name(object), tags[index]);
        // The catch-all is the one alternative whose tag differs from its type name, and it must
        // stand last: index 18 of 19 for definitions.
        if constexpr (std::is_same_v<Record, Generic>) {
            EXPECT_EQ(index, N - 1);
            EXPECT_EQ(tags[index], "Other");
        } else {
            EXPECT_EQ(tags[index], Record::kTypeName);
        }
    });
}

TEST(DefTags, ListsTheNineteenKindsInDeclarationOrder) {
    const std::array<std::string_view, 19> expected = {
        "SoundDescDef",  "SoundDef",   "CameraDef",   "MarkerDef",     "ExplosionDef",
        "ParticleDef",   "EmitterDef", "ReticleDef",  "ProjectileDef", "PowerUpDef",
        "BoostDef",      "VolcanoDef", "FlagDef",     "TankAiDef",     "TankDef",
        "TankCameraDef", "TankFxDef",  "TankMiscDef", "Other",
    };
    // Compares order as well as content, so swapping two tags fails here even if the variant is
    // swapped in the same way.
    EXPECT_EQ(kDefTags, expected);
}

TEST(DefTags, EachAlternativeIsWrittenWithTheTagAtItsIndex) {
    expect_tags_name_alternatives<Def>(kDefTags, &def_tag_name);
}

TEST(ClientObjectTags, EachAlternativeIsWrittenWithTheTagAtItsIndex) {
    const std::array<std::string_view, 4> expected = {"ClientSoundDesc", "ClientSound", "MusicDef",
                                                      "Other"};
    EXPECT_EQ(kClientObjectTags, expected);
    expect_tags_name_alternatives<ClientObject>(kClientObjectTags, &client_object_tag_name);
}

TEST(MissionObjectTags, EachAlternativeIsWrittenWithTheTagAtItsIndex) {
    const std::array<std::string_view, 13> expected = {
        "Group", "Info",    "MissionArea", "Sky",     "Sun",  "Terrain", "SpawnPoint",
        "Prop",  "PowerUp", "Boost",       "Volcano", "Flag", "Other",
    };
    EXPECT_EQ(kMissionObjectTags, expected);
    // The alternatives come from the nested Variant, while the tag function takes the
    // MissionObject around it.
    expect_tags_name_alternatives<MissionObject::Variant>(kMissionObjectTags,
                                                          &mission_object_tag_name);
}

// A record read from empty parentheses: empty name, everything else absent
// or empty. The typed fields of a kind are checked on one record for each
// form: text, number, lists, tuples.
template <typename Record>
void expect_empty_common_fields(const Record& record) {
    SCOPED_TRACE(Record::kTypeName);
    EXPECT_TRUE(record.name.empty());
    // The catch-all has a class name, a `def` flag and `fields` where the typed records have
    // `extra`, so the branch must be chosen at compile time.
    if constexpr (std::is_same_v<Record, Generic>) {
        EXPECT_TRUE(record.class_name.empty());
        EXPECT_FALSE(record.parent.has_value());
        EXPECT_FALSE(record.def);
        EXPECT_TRUE(record.fields.empty());
    } else {
        // A group carries no parent, so this check is dropped for it at compile time.
        if constexpr (!std::is_same_v<Record, Group>) {
            EXPECT_FALSE(record.parent.has_value());
        }
        EXPECT_TRUE(record.extra.empty());
    }
}

TEST(DefaultRecords, HoldEmptyNameAbsentParentAndEmptyExtra) {
    for_each_alternative<Def>(
        [](auto index) { expect_empty_common_fields(std::variant_alternative_t<index, Def>{}); });
    for_each_alternative<ClientObject>([](auto index) {
        expect_empty_common_fields(std::variant_alternative_t<index, ClientObject>{});
    });
    for_each_alternative<MissionObject::Variant>([](auto index) {
        expect_empty_common_fields(std::variant_alternative_t<index, MissionObject::Variant>{});
    });
}

// An empty text overrides an inherited value with nothing, so it must stay
// apart from a text left out.
TEST(DefRecords, TellAnEmptyTextFromAnAbsentOne) {
    TankDef no_driver;
    no_driver.ai = "";
    EXPECT_NE(no_driver, TankDef{});
    EXPECT_TRUE(no_driver.ai.has_value());
}

// The tree is top, middle, inner, info. Each group is finished before it is put into its parent,
// because the parent takes a copy.
TEST(MissionObjects, NestGroupsToAnyDepthAndCopyWhole) {
    Info info;
    info.display_name = "Lush";
    Group inner;
    inner.name = "inner";
    inner.children.push_back(MissionObject{info});
    Group middle;
    middle.children.push_back(MissionObject{inner});
    Group top;
    top.name = "MissionGroup";
    top.children.push_back(MissionObject{middle});

    const MissionObject tree{top};
    MissionObject copy = tree;
    EXPECT_EQ(copy, tree);

    const auto& copied_inner = std::get<Group>(std::get<Group>(copy).children[0]).children[0];
    EXPECT_EQ(mission_object_tag_name(copied_inner), "Group");
    // The visitor returns the name by value, so it gives the same type for each alternative, as
    // std::visit requires.
    EXPECT_EQ(std::visit([](const auto& record) { return record.name; }, copied_inner), "inner");

    // Changes the innermost record of the copy alone. If the copy shared its children with `tree`,
    // both would change and still compare equal.
    std::get<Info>(
        std::get<Group>(std::get<Group>(std::get<Group>(copy).children[0]).children[0]).children[0])
        .display_name = "Lunar";
    EXPECT_NE(copy, tree);
}

}  // namespace
}  // namespace kr::assets
