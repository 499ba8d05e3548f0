/*
 * Checks how a list of definition records grows, inherits and is searched. The registry tests fill
 * it through merge_def_record, whose datablock flag decides between updating an entry of the same
 * name and appending one, and then read registry.entries by index, oldest first. find_def_record
 * searches the same entries but returns the newest match, so a merge and a lookup can meet
 * different entries of one name. The later tests cover what a record carries: its field list, the
 * numbers in its values, its tree of children and the conversion from flat fields.
 */
#include "assets/data/registry.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/flat_field.h"

namespace kr::assets {
namespace {

// These name the flag argument of merge_def_record. With true, a record of a known, non-empty name
// updates the stored entry; with false it is appended, provided that its class name ends in Def.
constexpr bool kDatablock = true;
constexpr bool kNotDatablock = false;

// The (class, name) of every entry, oldest first, to check order and count.
std::vector<std::pair<std::string, std::string>> entry_names(const DefRegistry& registry) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const DefRegistryEntry& entry : registry.entries) {
        names.emplace_back(entry.record.class_name, entry.record.name);
    }
    return names;
}

// The merges share class and name, so they work on one entry. A known key takes the new value in
// its place, an unknown key is appended and an empty value deletes: max_speed goes from 2 to 3,
// shape joins behind it, and the last merge leaves shape alone.
TEST(DefRegistry, DatablockOfAKnownNameUpdatesItsFieldsInPlace) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "t1", std::nullopt, kDatablock,
                                 {{"max_speed", "2"}}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "t1", std::nullopt, kDatablock,
                                 {{"max_speed", "3"}, {"shape", "s"}}));
    // Fatal, because the next line would index past the end of an empty registry.
    ASSERT_EQ(registry.entries.size(), 1u);
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"max_speed", "3"}, {"shape", "s"}}));

    ASSERT_TRUE(
        merge_def_record(registry, "TankDef", "t1", std::nullopt, kDatablock, {{"max_speed", ""}}));
    ASSERT_EQ(registry.entries.size(), 1u);
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"shape", "s"}}));
}

// An empty value is left out even when the record is new, so just Shape is stored. Nothing is
// trimmed: the name keeps its leading space.
TEST(DefRegistry, NewRecordIsAPlainDefinitionWithItsTextsUnchanged) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", " Tank One", std::nullopt, kDatablock,
                                 {{"Shape", "a.dts"}, {"empty", ""}}));
    ASSERT_EQ(registry.entries.size(), 1u);
    const DefRegistryEntry& entry = registry.entries[0];
    EXPECT_EQ(entry.record.class_name, "TankDef");
    EXPECT_EQ(entry.record.name, " Tank One");
    EXPECT_EQ(entry.record.fields, (FieldList{{"Shape", "a.dts"}}));
    EXPECT_TRUE(entry.record.children.empty());
    EXPECT_FALSE(entry.record.parent.has_value());
    EXPECT_TRUE(entry.record.def);
    EXPECT_FALSE(entry.permanent);
}

// T1 finds the stored t1, but TankFxDef is not its class, so the merge returns false rather than
// updating the entry or appending a second t1.
TEST(DefRegistry, DatablockOfAnotherClassIsRefusedAndChangesNothing) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "t1", std::nullopt, kDatablock,
                                 {{"max_speed", "2"}}));
    // A full copy, so the comparison also catches a merge that changed some fields before it
    // refused.
    const DefRegistry before = registry;

    EXPECT_FALSE(merge_def_record(registry, "TankFxDef", "T1", std::nullopt, kDatablock,
                                  {{"max_speed", "9"}, {"shape", "s"}}));
    EXPECT_EQ(registry.entries, before.entries);

    // Class and name both match with ASCII case folded; the stored spellings stay.
    EXPECT_TRUE(merge_def_record(registry, "tankdef", "T1", std::nullopt, kDatablock,
                                 {{"MAX_SPEED", "5"}}));
    ASSERT_EQ(registry.entries.size(), 1u);
    EXPECT_EQ(registry.entries[0].record.class_name, "TankDef");
    EXPECT_EQ(registry.entries[0].record.name, "t1");
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"max_speed", "5"}}));
}

// The second merge of t1 names base as its parent, yet base's turn_rate does not reach t1: a
// parent counts when a record is first stored, not on an update.
TEST(DefRegistry, UpdateIgnoresTheParentAndKeepsPlaceAndMark) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "base", std::nullopt, kDatablock,
                                 {{"turn_rate", "1"}}));
    ASSERT_TRUE(
        merge_def_record(registry, "TankDef", "t1", std::nullopt, kDatablock, {{"shape", "s"}}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "t2", std::nullopt, kDatablock, {}));
    // Marks the middle entry, so that a merge which erased and re-added it would lose both its
    // place and its mark.
    registry.entries[1].permanent = true;

    ASSERT_TRUE(
        merge_def_record(registry, "TankDef", "t1", "base", kDatablock, {{"max_speed", "3"}}));
    EXPECT_EQ(entry_names(registry),
              (std::vector<std::pair<std::string, std::string>>{
                  {"TankDef", "base"}, {"TankDef", "t1"}, {"TankDef", "t2"}}));
    EXPECT_EQ(registry.entries[1].record.fields, (FieldList{{"shape", "s"}, {"max_speed", "3"}}));
    EXPECT_TRUE(registry.entries[1].permanent);
}

TEST(DefRegistry, RecordsThatAreNotDatablocksAlwaysAddAnEntry) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankAiDef", "b", std::nullopt, kNotDatablock,
                                 {{"skill", "1"}}));
    ASSERT_TRUE(merge_def_record(registry, "TankAiDef", "b", std::nullopt, kNotDatablock,
                                 {{"skill", "2"}}));
    ASSERT_EQ(registry.entries.size(), 2u);

    const FieldRecord* found = find_def_record(registry, "B");
    ASSERT_NE(found, nullptr);
    // Both entries have the same class and name, so the address is what tells which one was found.
    EXPECT_EQ(found, &registry.entries[1].record);

    // A datablock merge goes to the oldest entry of the name, lookups see the newest.
    ASSERT_TRUE(
        merge_def_record(registry, "TankAiDef", "b", std::nullopt, kDatablock, {{"skill", "3"}}));
    ASSERT_EQ(registry.entries.size(), 2u);
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"skill", "3"}}));
    EXPECT_EQ(registry.entries[1].record.fields, (FieldList{{"skill", "2"}}));
    EXPECT_EQ(find_def_record(registry, "b"), &registry.entries[1].record);
}

// The class name must end in "def" in any letter case, with at least one character before it:
// "XDef" passes and "Def" alone does not. Trailing blanks are not trimmed, so "XDef " fails too.
TEST(DefRegistry, RecordThatIsNotADatablockNeedsAClassEndingInDef) {
    struct Case {
        const char* class_name;
        bool accepted;
    };
    const Case kCases[] = {
        {"XDef", true}, {"TankAiDef", true}, {"xDEF", true},    {"abcdef", true},
        {"Def", false}, {"def", false},      {"Defs", false},   {"", false},
        {"XDe", false}, {"XDef ", false},    {"TankAi", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.class_name);
        DefRegistry registry;
        EXPECT_EQ(merge_def_record(registry, c.class_name, "n", std::nullopt, kNotDatablock,
                                   {{"a", "1"}}),
                  c.accepted);
        EXPECT_EQ(registry.entries.size(), c.accepted ? 1u : 0u);
    }
}

// An empty name matches no stored entry, not even another nameless one of the same class; the
// second merge therefore leaves the first entry's a at "1".
TEST(DefRegistry, DatablockWithAnEmptyNameIsAlwaysANewEntry) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "", std::nullopt, kDatablock, {{"a", "1"}}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "", std::nullopt, kDatablock, {{"a", "2"}}));
    ASSERT_TRUE(merge_def_record(registry, "CameraDef", "", std::nullopt, kDatablock, {}));
    EXPECT_EQ(entry_names(registry), (std::vector<std::pair<std::string, std::string>>{
                                         {"TankDef", ""}, {"TankDef", ""}, {"CameraDef", ""}}));
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"a", "1"}}));
}

TEST(DefRegistry, NewRecordStartsFromACopyOfItsParentsFields) {
    struct Case {
        const char* label;
        std::optional<std::string_view> parent;
        FieldList fields;
    };
    // The record's own fields are applied over the parent's copy. With base as parent, the empty
    // accel_rate deletes the inherited "2", turn_rate stays and max_speed is appended; without a
    // parent the empty value simply adds nothing.
    const FieldList own = {{"accel_rate", ""}, {"max_speed", "3"}};
    const Case kCases[] = {
        {"parent found", "base", {{"turn_rate", "1"}, {"max_speed", "3"}}},
        {"parent found with other letter case", "BASE", {{"turn_rate", "1"}, {"max_speed", "3"}}},
        {"parent not stored", "nobody", {{"max_speed", "3"}}},
        {"empty parent name", "", {{"max_speed", "3"}}},
        {"no parent", std::nullopt, {{"max_speed", "3"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        DefRegistry registry;
        // A record without a name, which an empty parent name must not pick up.
        ASSERT_TRUE(
            merge_def_record(registry, "TankDef", "", std::nullopt, kDatablock, {{"stray", "1"}}));
        // Becomes entry 1, behind the nameless record; the last check of the loop relies on that
        // index.
        ASSERT_TRUE(merge_def_record(registry, "TankDef", "base", std::nullopt, kDatablock,
                                     {{"turn_rate", "1"}, {"accel_rate", "2"}}));
        ASSERT_TRUE(merge_def_record(registry, "TankDef", "child", c.parent, kDatablock, own));
        const FieldRecord* child = find_def_record(registry, "child");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->fields, c.fields);
        EXPECT_FALSE(child->parent.has_value());
        // The parent lends a copy: its own fields are untouched.
        EXPECT_EQ(registry.entries[1].record.fields,
                  (FieldList{{"turn_rate", "1"}, {"accel_rate", "2"}}));
    }
}

TEST(DefRegistry, InheritanceIsACopyTakenWhenTheRecordIsStored) {
    DefRegistry registry;
    // A parent of any class counts, and the newest of its name is the one copied.
    ASSERT_TRUE(
        merge_def_record(registry, "TankAiDef", "p", std::nullopt, kNotDatablock, {{"a", "old"}}));
    ASSERT_TRUE(
        merge_def_record(registry, "TankAiDef", "p", std::nullopt, kNotDatablock, {{"a", "new"}}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "c1", "p", kDatablock, {{"b", "1"}}));
    EXPECT_EQ(find_def_record(registry, "c1")->fields, (FieldList{{"a", "new"}, {"b", "1"}}));

    // Neither a parent stored later nor a later change of the parent reaches it.
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "c2", "late", kDatablock, {{"b", "2"}}));
    // When c2 was stored there was no record called late. That is not an error, and c2 stays
    // without x afterwards.
    ASSERT_TRUE(
        merge_def_record(registry, "TankDef", "late", std::nullopt, kDatablock, {{"x", "1"}}));
    ASSERT_TRUE(
        merge_def_record(registry, "TankAiDef", "p", std::nullopt, kDatablock, {{"a", "changed"}}));
    EXPECT_EQ(find_def_record(registry, "c1")->fields, (FieldList{{"a", "new"}, {"b", "1"}}));
    EXPECT_EQ(find_def_record(registry, "c2")->fields, (FieldList{{"b", "2"}}));
}

TEST(DefRegistry, FindsNamesWithOnlyAsciiLettersFolded) {
    DefRegistry registry;
    // The bytes C3 84 are Ä in UTF-8. A hex escape runs on over hex digits, so it matters that the
    // letter after \x84 is n and not one from a to f.
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "T\xC3\x84nk", std::nullopt, kDatablock, {}));
    EXPECT_NE(find_def_record(registry, "t\xC3\x84NK"), nullptr);
    EXPECT_EQ(find_def_record(registry, "t\xC3\xA4nk"), nullptr);  // Ä is not folded to ä
    EXPECT_EQ(find_def_record(registry, "T\xC3\x84nk "), nullptr);
    EXPECT_EQ(find_def_record(registry, ""), nullptr);
    EXPECT_EQ(find_def_record(DefRegistry{}, "x"), nullptr);
}

// The update of a lands in the marked entry and so survives the removal, while m1, the second b
// and m2 are new, unmarked entries and go.
TEST(DefRegistry, RemovingTransientRecordsKeepsTheMarkedOnesWithTheirUpdates) {
    DefRegistry registry;
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "a", std::nullopt, kDatablock, {{"v", "1"}}));
    ASSERT_TRUE(merge_def_record(registry, "CameraDef", "b", std::nullopt, kDatablock, {}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "c", std::nullopt, kDatablock, {}));
    for (DefRegistryEntry& entry : registry.entries) {
        entry.permanent = true;
    }

    ASSERT_TRUE(merge_def_record(registry, "TankDef", "m1", std::nullopt, kDatablock, {}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "a", std::nullopt, kDatablock,
                                 {{"v", "2"}, {"w", "3"}}));
    // Has to be added as a non-datablock: a datablock merge of b under this class would be
    // refused, since the stored b is a CameraDef.
    ASSERT_TRUE(merge_def_record(registry, "TankAiDef", "b", std::nullopt, kNotDatablock, {}));
    ASSERT_TRUE(merge_def_record(registry, "TankDef", "m2", "a", kDatablock, {}));
    ASSERT_EQ(registry.entries.size(), 6u);

    remove_transient_records(registry);
    EXPECT_EQ(entry_names(registry), (std::vector<std::pair<std::string, std::string>>{
                                         {"TankDef", "a"}, {"CameraDef", "b"}, {"TankDef", "c"}}));
    EXPECT_EQ(registry.entries[0].record.fields, (FieldList{{"v", "2"}, {"w", "3"}}));
    // With the newer TankAiDef entry gone, the lookup falls back to the older b.
    EXPECT_EQ(find_def_record(registry, "b")->class_name, "CameraDef");

    remove_transient_records(registry);
    EXPECT_EQ(registry.entries.size(), 3u);
}

TEST(FieldRecord, SetRecordFieldSetsReplacesOrRemovesTheFirstMatch) {
    struct Case {
        const char* label;
        const char* key;
        const char* value;
        FieldList fields;
    };
    const FieldList start = {{"scale", "1"}, {"a", "2"}, {"b", "3"}};
    const Case kCases[] = {
        {"replace keeps the stored key and place",
         "SCALE",
         "4",
         {{"scale", "4"}, {"a", "2"}, {"b", "3"}}},
        {"empty value removes, later pairs move up", "Scale", "", {{"a", "2"}, {"b", "3"}}},
        {"new key is appended as spelled",
         "New",
         "5",
         {{"scale", "1"}, {"a", "2"}, {"b", "3"}, {"New", "5"}}},
        {"new key with an empty value adds nothing", "new", "", start},
        {"only a whole key matches",
         "scal",
         "6",
         {{"scale", "1"}, {"a", "2"}, {"b", "3"}, {"scal", "6"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        FieldRecord record;
        record.fields = start;
        set_record_field(record, c.key, c.value);
        EXPECT_EQ(record.fields, c.fields);
    }
}

TEST(FieldRecord, FindFieldValueBorrowsTheFirstMatchAsStored) {
    FieldRecord record;
    // Assigned directly, because set_record_field does not store a new key with an empty value.
    record.fields = {{"Shape", " a.dts "}, {"shape", "second"}, {"empty", ""}};
    const std::optional<std::string_view> shape = find_field_value(record, "SHAPE");
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(*shape, " a.dts ");
    // The same address means that the view points into the record's own string, so it must not
    // outlive the record or a change of that value.
    EXPECT_EQ(shape->data(), record.fields[0].second.data());

    // A stored empty value yields an empty view, which callers can tell from the nullopt of a
    // missing key.
    const std::optional<std::string_view> empty = find_field_value(record, "empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(find_field_value(record, "shap").has_value());
    EXPECT_FALSE(find_field_value(record.fields, "absent").has_value());
}

TEST(FieldRecord, ParseFieldValueReadsTheNumbersOfAField) {
    struct Case {
        const char* key;
        std::vector<float> numbers;
    };
    FieldRecord record;
    // Blanks, tabs and line breaks separate the numbers, in runs as well. A piece that is no
    // number is skipped without ending the parse, so "1 x 3" gives 1 and 3; a leading plus and an
    // exponent are accepted.
    record.fields = {{"position", "1 2.5  -3e1"},
                     {"scale", "1 x 3"},
                     {"color", ""},
                     {"Rotation", "\t0 0\n1 +90 "}};
    const Case kCases[] = {
        {"position", {1.0f, 2.5f, -30.0f}},      {"SCALE", {1.0f, 3.0f}}, {"color", {}},
        {"rotation", {0.0f, 0.0f, 1.0f, 90.0f}}, {"absent", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(parse_field_value(record, c.key), c.numbers);
        EXPECT_EQ(parse_field_value(record.fields, c.key), c.numbers);
    }
}

TEST(FieldRecord, CollectObjectTreeListsEachRecordBeforeItsChildren) {
    const auto node = [](std::string name, std::vector<FieldRecord> children) {
        FieldRecord record;
        record.name = std::move(name);
        record.children = std::move(children);
        return record;
    };
    const FieldRecord b = node("B", {});
    // C lies one level below A and B, so a level-by-level walk would give group, A, B, C and fail
    // the order check.
    const FieldRecord group = node("group", {node("A", {node("C", {})}), b});

    std::vector<std::string> names;
    const std::vector<const FieldRecord*> tree = collect_object_tree(group);
    for (const FieldRecord* record : tree) {
        names.push_back(record->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"group", "A", "C", "B"}));
    ASSERT_EQ(tree.size(), 4u);
    // The list points into the tree passed in, not at copies, and is valid just as long as that
    // tree is left unchanged.
    EXPECT_EQ(tree[0], &group);
    EXPECT_EQ(tree[2], &group.children[0].children[0]);

    EXPECT_EQ(collect_object_tree(b), (std::vector<const FieldRecord*>{&b}));
}

// Key and suffix are joined as text, "times" and "3" giving "times3", and input order is kept, so
// times3 stays ahead of times0. Unlike a merge, the conversion keeps a pair whose value is empty.
TEST(FlatField, RecordFieldsJoinKeyAndSuffixInOrder) {
    const std::vector<FlatField> flat = {
        {"times", "3", "0.5"},
        {"shape", "", "a.dts"},
        {" spaced ", "", " kept "},
        {"times", "0", ""},
    };
    EXPECT_EQ(
        flat_fields_to_record_fields(flat),
        (FieldList{{"times3", "0.5"}, {"shape", "a.dts"}, {" spaced ", " kept "}, {"times0", ""}}));
    EXPECT_TRUE(flat_fields_to_record_fields({}).empty());
}

}  // namespace
}  // namespace kr::assets
