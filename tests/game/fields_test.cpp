/*
 * Builds stores of named field records from short lists and from a registry, then looks records
 * and field values up again. A build folds names that differ only in letter case into one record
 * and can overwrite scale fields from a table. Lookups go through an index from lower-cased name
 * to a position in the record list, so the two must agree. Missing names and keys give null or an
 * empty optional, whereas an index entry that points past the records panics.
 */
#include "game/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/panic.h"

#include "support/field_stores.h"

namespace kr::game {
namespace {

using assets::FieldList;
using assets::FieldRecord;
using kr::test::record;
using kr::test::store_of;

TEST(FieldsStore, LaterRecordOfSameNameTakesThePlaceOfTheFirst) {
    const FieldsStore store = store_of({
        record("TankDef", "tank", {{"max_speed", "1"}}),
        record("ProjectileDef", "shot", {}),
        record("TankMiscDef", "TANK", {{"bounce_tank", "2"}}),
    });
    ASSERT_EQ(store.records.size(), 2u);
    // The first name's position, the second record's name, class and fields.
    EXPECT_EQ(store.records[0].name, "TANK");
    EXPECT_EQ(store.records[0].class_name, "TankMiscDef");
    EXPECT_EQ(store.records[0].fields, (FieldList{{"bounce_tank", "2"}}));
    EXPECT_EQ(store.records[1].name, "shot");

    const FieldRecord* found = find_field_record(store, "tank");
    ASSERT_NE(found, nullptr);
    // Comparing addresses shows that the lookup hands out the stored record itself and not a copy.
    EXPECT_EQ(found, &store.records[0]);
    EXPECT_EQ(find_field_record(store, "Shot"), &store.records[1]);
    // Letter case is ignored but spaces are not trimmed, so a trailing blank makes a different
    // name.
    EXPECT_EQ(find_field_record(store, "tank "), nullptr);
}

TEST(FieldsStore, LeavesOutRecordsWithoutName) {
    const FieldsStore store = store_of({
        record("TankDef", "a", {}),
        record("TankDef", "", {{"x", "1"}}),
        record("TankDef", "b", {}),
    });
    EXPECT_EQ(store.records.size(), 2u);
    // The nameless record must not leave an index entry behind either, or "b" would be expected at
    // position 2 instead of 1.
    EXPECT_EQ(store.index.size(), 2u);
    EXPECT_EQ(find_field_record(store, ""), nullptr);
    EXPECT_EQ(find_field_record(store, "b"), &store.records[1]);
}

TEST(FieldsStore, FillsFromTheRegistryOldestFirst) {
    assets::DefRegistry registry;
    registry.entries.push_back({record("TankDef", "Tank", {{"k", "old"}}), true});
    registry.entries.push_back({record("TankDef", "tank", {{"k", "new"}}), false});
    FieldsStore store = new_fields_store();
    // The registry is walked in the order of its entries, so the later "tank" replaces "Tank" by
    // the same rule as in a plain list. The empty optional means that no scale table is applied.
    rebuild_fields_store(store, registry, std::nullopt);
    ASSERT_EQ(store.records.size(), 1u);
    EXPECT_EQ(record_field_value(store, "TANK", "k"), "new");
}

TEST(FieldsStore, EmptyStoreFindsNothing) {
    const FieldsStore store = new_fields_store();
    EXPECT_EQ(find_field_record(store, "x"), nullptr);
    EXPECT_EQ(record_field_value(store, "x", "k"), std::nullopt);
    EXPECT_EQ(record_field_map(store, "x"), std::nullopt);
}

TEST(FieldsStore, IndexPastItsRecordsIsABrokenInvariant) {
    FieldsStore store = store_of({record("TankDef", "a", {})});
    // One record means that position 0 is the last valid one, so 1 is the smallest position that
    // is out of range. The key is written in lower case because the lookup of "B" folds the name
    // before it searches the index.
    store.index["b"] = 1;
    EXPECT_THROW((void)find_field_record(store, "B"), platform::Panic);
}

TEST(FieldsStore, RepeatedKeyReadsItsLastOccurrence) {
    const FieldsStore store = store_of({record("TankDef", "t", {{"speed", "1"}, {"SPEED", "2"}})});
    EXPECT_EQ(record_field_value(store, "t", "Speed"), "2");
    EXPECT_EQ(record_field_value(store, "t", "other"), std::nullopt);
    EXPECT_EQ(record_field_value(store, "missing", "speed"), std::nullopt);

    const auto view = record_field_map(store, "T");
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->name, "t");
    EXPECT_EQ(view->class_name, "TankDef");
    // The two spellings collapse into one lower-case key, and the later value overwrites the
    // earlier one.
    ASSERT_EQ(view->fields.size(), 1u);
    EXPECT_EQ(view->fields.at("speed"), "2");
}

TEST(FieldsStore, ScaleTableReplacesOnlyTheScaleFieldsARecordHas) {
    // Each row holds a name and then the damage, armour and fire texts. Two rows match the tank
    // when case is ignored, so the result also shows which one wins.
    const std::vector<ScaleRecord> table = {
        {"other", "9", "9", "9"},
        {"heavytank", "1.5", "0.5", "3"},
        {"HeavyTank", "2", "2", "2"},
    };
    const FieldsStore store = store_of(
        {
            record("TankDef", "HeavyTank",
                   {{"Damage_SCALE", "1"}, {"fire_scale", "1"}, {"max_speed", "7"}}),
            record("TankDef", "Unlisted", {{"damage_scale", "4"}}),
        },
        table);
    const FieldRecord* heavy = find_field_record(store, "heavytank");
    ASSERT_NE(heavy, nullptr);
    // The key keeps its spelling; the first matching table record gives the
    // text; no armour field is added.
    EXPECT_EQ(heavy->fields,
              (FieldList{{"Damage_SCALE", "1.5"}, {"fire_scale", "3"}, {"max_speed", "7"}}));
    // A record without a row in the table keeps its own value; the row for "other" must not leak
    // into it.
    EXPECT_EQ(record_field_value(store, "Unlisted", "damage_scale"), "4");
}

TEST(FieldsStore, WithoutScaleTableCopiesValuesUnchanged) {
    const std::vector<FieldRecord> records = {
        record("TankDef", "HeavyTank", {{"damage_scale", "1"}, {"armor_scale", " 2 "}})};
    const FieldsStore store = store_of(records);
    ASSERT_EQ(store.records.size(), 1u);
    // The whole record is compared, so the blanks around " 2 " have to survive the copy too.
    EXPECT_EQ(store.records[0], records[0]);
}

TEST(MatchLevelField, AnswersOnlyScaleKeysOfAMatchingRecord) {
    // Both rows match "tank" in any spelling. The first decides, so x, y and z must never come
    // back.
    const std::vector<ScaleRecord> table = {{"Tank", "d", "a", "f"}, {"tank", "x", "y", "z"}};
    struct Case {
        const char* name;
        const char* key;
        const char* answer;  // null: nothing
    };
    const Case cases[] = {
        {"TANK", "damage_scale", "d"},      {"tank", "ARMOR_scale", "a"},
        {"tank", "fire_scale", "f"},        {"tank", "max_speed", nullptr},
        {"tank", "damage_scale ", nullptr}, {"other", "damage_scale", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "." + c.key);
        const auto answer = match_level_field(table, c.name, c.key);
        EXPECT_EQ(answer, c.answer ? std::optional<std::string_view>(c.answer) : std::nullopt);
    }
}

TEST(FieldMap, GetOrGivesTheDefaultOnlyForAnAbsentKey) {
    RecordView view{"Level1", "Level", {}};
    EXPECT_EQ(field_map_get(view, "title"), std::nullopt);
    EXPECT_EQ(field_map_get_or(view, "title", "none"), "none");

    build_field_map(view.fields, {{"Title", "first"}, {"empty", ""}, {"TITLE", "second"}});
    EXPECT_EQ(field_map_get(view, "tItLe"), "second");
    // A key that is present with an empty text counts as present, so the default is not used.
    EXPECT_EQ(field_map_get_or(view, "EMPTY", "none"), "");
    EXPECT_EQ(field_map_get_or(view, "absent", "none"), "none");
}

}  // namespace
}  // namespace kr::game
