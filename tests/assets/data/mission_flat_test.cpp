/*
 * Checks how parsed missions are turned into flat records of text pairs, and how objects are then
 * found by name. Texts go through parse_mission first, so the input is what the reader gives. The
 * tests climb from the fields of one object, through a whole tree with its children, to a mission
 * whose conditional blocks are merged into its groups. Name lookups and `add_to` share one order:
 * depth first, a record before its children, letter case ignored.
 */
#include "assets/data/mission_flat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/mission.h"

namespace kr::assets {
namespace {

// Puts the given entries into a mission that has just an `objects` list. A refused text is
// recorded as a failure and gives an empty mission, so callers assert the number of objects before
// they index into it.
Mission read(const std::string& objects) {
    Result<Mission> mission = parse_mission("(objects: [" + objects + "])");
    EXPECT_TRUE(mission.ok()) << (mission.ok() ? "" : mission.error());
    return mission.ok() ? *mission : Mission{};
}

// Reduces flat fields to key and value so that they compare with a FieldList. The suffix would be
// lost this way, so each one is first checked to be empty.
FieldList pairs_of(const std::vector<FlatField>& fields) {
    FieldList out;
    for (const FlatField& f : fields) {
        EXPECT_EQ(f.key_suffix, "") << f.key;
        out.emplace_back(f.key, f.value);
    }
    return out;
}

TEST(MissionFlat, TypedFieldsComeInDeclarationOrderThenExtra) {
    // The Prop is written out of order on purpose: light_boost first, position near the end. Its
    // pairs must still come in declaration order, with tuples joined by single blanks, and `extra`
    // last in its own unsorted order, zeta before alpha.
    const Mission m = read(
        "Prop(light_boost: 0, scale: (1.5, 1.5, 1.5), shape: \"a.dts\", name: \"P\", parent: "
        "\"Base\", rotation: (0, 0, -1, -40), position: (-5.5, -0.7693, 107.9889), "
        "tree_lighting: 1, extra: [(\"zeta\", \"1\"), (\"alpha\", \"2\")]),"
        "Info(extra: [(\"a\", \"1\"), (\"a\", \"2\")]),"
        "Group(name: \"G\", music_track: \"Lush\", extra: [(\"x\", \"y\")], children: [Sun()]),"
        "Other(class: \"Wisp\", name: \"W\", fields: [(\"size\", \"1\"), (\"kind\", \"ember\")])");
    ASSERT_EQ(m.objects.size(), 4u);
    EXPECT_EQ(pairs_of(flatten_mission_object(m.objects[0])),
              (FieldList{{"position", "-5.5 -0.7693 107.9889"},
                         {"rotation", "0 0 -1 -40"},
                         {"scale", "1.5 1.5 1.5"},
                         {"shape", "a.dts"},
                         {"tree_lighting", "1"},
                         {"light_boost", "0"},
                         {"zeta", "1"},
                         {"alpha", "2"}}));
    // Repeated keys are passed on as two pairs and are not merged here.
    EXPECT_EQ(pairs_of(flatten_mission_object(m.objects[1])), (FieldList{{"a", "1"}, {"a", "2"}}));
    // The child is not among the pairs; children show up when a whole object is converted to a
    // record.
    EXPECT_EQ(pairs_of(flatten_mission_object(m.objects[2])),
              (FieldList{{"music_track", "Lush"}, {"x", "y"}}));
    EXPECT_EQ(pairs_of(flatten_mission_object(m.objects[3])),
              (FieldList{{"size", "1"}, {"kind", "ember"}}));

    EXPECT_EQ(mission_object_parent(m.objects[0]), "Base");
    // A group has no parent field, so the answer is an absent value and not an empty text.
    EXPECT_EQ(mission_object_parent(m.objects[2]), std::nullopt);
}

TEST(MissionFlat, RecordsCarryClassChildrenAndOnlyOthersFlag) {
    const Mission m = read(
        "Group(name: \"MissionGroup\", children: ["
        "  Group(name: \"Inner\", children: [Prop(name: \"missiongroup\", shape: \"b.dts\")]),"
        "  Other(class: \"Wisp\", name: \"W\", parent: \"Base\", def: true),"
        "  SpawnPoint(name: \"Drop\", parent: \"SP\", radius: 5)])");
    ASSERT_EQ(m.objects.size(), 1u);
    const FieldRecord root = mission_object_to_generic(m.objects[0]);
    EXPECT_EQ(root.class_name, "Group");
    EXPECT_EQ(root.name, "MissionGroup");
    EXPECT_EQ(root.parent, std::nullopt);
    EXPECT_FALSE(root.def);
    // Name and parent have members of their own in the record and are not repeated as pairs.
    EXPECT_TRUE(root.fields.empty());
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].children.at(0).fields, (FieldList{{"shape", "b.dts"}}));
    // A catch-all record takes its class from the `class` value and not from its tag `Other`.
    EXPECT_EQ(root.children[1].class_name, "Wisp");
    EXPECT_EQ(root.children[1].parent, "Base");
    EXPECT_TRUE(root.children[1].def);
    EXPECT_EQ(root.children[2].class_name, "SpawnPoint");
    EXPECT_EQ(root.children[2].parent, "SP");
    EXPECT_FALSE(root.children[2].def);
    EXPECT_EQ(root.children[2].fields, (FieldList{{"radius", "5"}}));

    // Depth first, each record before its children: the group wins over a
    // descendant of the same name; names are not trimmed.
    EXPECT_EQ(find_mission_object_by_name(root, "missiongroup"), &root);
    EXPECT_EQ(find_mission_object_by_name(root, "DROP"), &root.children[2]);
    EXPECT_EQ(find_mission_object_by_name(root, "Drop "), nullptr);
    // The result points into the tree under `root`, so it is valid as long as `root` lives and is
    // not changed.
    EXPECT_EQ(find_mission_object_by_name(root, "Inner")->children.size(), 1u);
}

TEST(MissionFlat, ConditionalBlocksJoinTheGroupTheyNameOrTheTopLevel) {
    const Result<Mission> m = parse_mission(
        "(objects: ["
        "  Group(name: \"MissionGroup\", children: [Group(name: \"Inner\", children: [])]),"
        "  Group(name: \"Second\", children: [Group(name: \"inner\", children: [])])],"
        " conditional: ["
        "  Conditional(unless: (\"mode\", \"ctf\"), add_to: \"INNER\","
        "              objects: [Prop(name: \"A\"), Prop(name: \"B\")]),"
        "  Conditional(unless: (\"mode\", \"\"), add_to: \"Inner\", objects: [Prop(name: "
        "\"Never\")]),"
        "  Conditional(unless: (\"mode\", \"x\"), add_to: \"Nowhere\", objects: [Prop(name: "
        "\"C\")])])");
    ASSERT_TRUE(m.ok()) << m.error();
    const std::vector<FieldRecord> top = flatten_mission_objects(*m);
    // Two top-level groups and C: no group is called "Nowhere", so that block's object is added at
    // the top level after the mission's own.
    ASSERT_EQ(top.size(), 3u);
    // The first match, depth first through the first top-level tree; the
    // second tree's "inner" stays empty.
    const std::vector<FieldRecord>& inner = top[0].children.at(0).children;
    // A and B joined through "INNER", as letter case does not count. The block whose `unless`
    // value is empty adds nothing, so "Never" is not here.
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].name, "A");
    EXPECT_EQ(inner[1].name, "B");
    EXPECT_TRUE(top[1].children.at(0).children.empty());
    EXPECT_EQ(top[2].name, "C");
}

}  // namespace
}  // namespace kr::assets
