// Mission objects built from the objects of an imported mission script: which
// values reach a typed slot, which stay as text in `extra`, and the classes
// that become catch-all records.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "assets/data/mission_object.h"
#include "assets/field_list.h"
#include "support/number_texts.h"

namespace kr::assets {
namespace {

using kr::test::num;
using kr::test::quad;
using kr::test::triple;

// A field without an index: the middle member is the index text, which is joined to the key when
// it is not empty.
ImportedField plain(std::string key, std::string value) {
    return {std::move(key), {}, std::move(value)};
}

// Builds an object named "obj" that is not a datablock and takes out the record of kind R. Another
// kind is recorded as a failure with its index, and an empty R is returned, so the test goes on
// without std::get throwing.
template <typename R>
R built(std::string_view class_name, const std::vector<ImportedField>& fields,
        const std::optional<std::string>& parent = std::nullopt) {
    const MissionObject object = build_mission_objects(class_name, "obj", parent, false, fields);
    EXPECT_TRUE(std::holds_alternative<R>(object)) << "index " << object.index();
    return std::holds_alternative<R>(object) ? std::get<R>(object) : R{};
}

TEST(MissionBuild, SlotsTakeOnlyTextsOfTheirForm) {
    struct Case {
        const char* what;
        std::vector<ImportedField> fields;
        std::optional<TripleText> position;
        FieldList extra;
    };
    // A text fills the slot only as three numbers parted by single blanks; otherwise it goes
    // unchanged into `extra`. The last field of a name decides: "1 2" then "1 2 3" leaves the slot
    // filled and `extra` empty, and the reverse order leaves the slot empty and "1 2" in `extra`.
    const std::vector<Case> cases = {
        {"three numbers", {plain("position", "1 2.5 -3")}, triple("1", "2.5", "-3"), {}},
        {"two numbers stay as text", {plain("position", "1 2")}, {}, {{"position", "1 2"}}},
        {"two blanks", {plain("position", "1  2 3")}, {}, {{"position", "1  2 3"}}},
        {"a trailing blank", {plain("position", "1 2 3 ")}, {}, {{"position", "1 2 3 "}}},
        {"the field name in any case", {plain("POSITION", "4 5 6")}, triple("4", "5", "6"), {}},
        {"an index keeps it out of the slot",
         {{"position", "0", "1 2 3"}},
         {},
         {{"position0", "1 2 3"}}},
        {"a later good text replaces a bad one",
         {plain("position", "1 2"), plain("position", "1 2 3")},
         triple("1", "2", "3"),
         {}},
        {"a later bad text empties the slot",
         {plain("position", "1 2 3"), plain("position", "1 2")},
         {},
         {{"position", "1 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Prop prop = built<Prop>("Prop", c.fields);
        // Slot and `extra` are checked together, since a value must end up in one of them and not
        // in both.
        EXPECT_EQ(prop.position, c.position);
        EXPECT_EQ(prop.extra, c.extra);
    }
}

TEST(MissionBuild, NumbersKeepTheirTextAndRefuseWhatIsNoPlainNumber) {
    // The class name is matched without regard to letter case. The numbers must keep their
    // spelling, such as the trailing zeros of 0.547000.
    const MissionArea area = built<MissionArea>(
        "missionarea", {plain("floor", "95"), plain("flight_ceiling", "0.547000"),
                        plain("flight_ceiling_range", "-128"),
                        plain("area", "-1024 -1024 2048 2048"), plain("locked", "true")});
    EXPECT_EQ(area.floor, num("95"));
    EXPECT_EQ(area.flight_ceiling, num("0.547000"));
    EXPECT_EQ(area.flight_ceiling_range, num("-128"));
    EXPECT_EQ(area.area, quad("-1024", "-1024", "2048", "2048"));
    // `locked` is a text slot, so the word stays a string and is not turned into a flag.
    EXPECT_EQ(area.locked, "true");
    EXPECT_TRUE(area.extra.empty());

    // Trailing letters, a plus sign and a leading zero each make the text no number. The slot then
    // stays empty, and the text is kept in `extra` rather than lost.
    for (const char* text : {"9x", "+95", "095"}) {
        SCOPED_TRACE(text);
        const MissionArea bad = built<MissionArea>("MissionArea", {plain("floor", text)});
        EXPECT_FALSE(bad.floor.has_value());
        EXPECT_EQ(bad.extra, (FieldList{{"floor", text}}));
    }
}

TEST(MissionBuild, EveryClassFillsItsOwnSlotsAndKeepsTheRestAsText) {
    const SpawnPoint spawn = built<SpawnPoint>(
        "SpawnPoint", {plain("def", "SpawnSphereMarker"), plain("radius", "100")}, "Base");
    // In a placed object `def` is a text slot naming a definition; it is not the flag of the
    // catch-all record.
    EXPECT_EQ(spawn.def, "SpawnSphereMarker");
    EXPECT_EQ(spawn.radius, num("100"));
    EXPECT_EQ(spawn.parent, "Base");

    // Info has no placement: both stay as texts. A field called "name" is no
    // slot either: the object's name comes from its declaration.
    const Info info = built<Info>("Info", {plain("position", "1 2 3"), plain("rotation", "1 0 0 0"),
                                           plain("display_name", "Hill"), plain("name", "x")});
    EXPECT_EQ(info.name, "obj");
    EXPECT_EQ(info.display_name, "Hill");
    EXPECT_EQ(info.extra,
              (FieldList{{"position", "1 2 3"}, {"rotation", "1 0 0 0"}, {"name", "x"}}));

    const Volcano volcano = built<Volcano>("VOLCANO", {plain("light_boost", "2")});
    EXPECT_EQ(volcano.light_boost, num("2"));
    // The same field as for the volcano, but a flag has no such slot, so the text goes to `extra`.
    const Flag flag = built<Flag>("Flag", {plain("light_boost", "2")});
    EXPECT_EQ(flag.extra, (FieldList{{"light_boost", "2"}}));
}

TEST(MissionBuild, AGroupDropsItsParent) {
    const Group group = built<Group>(
        "group", {plain("music_track", "Track1"), plain("children", "x")}, "OtherGroup");
    EXPECT_EQ(group.music_track, "Track1");
    // `children` is a list of objects and cannot be filled from a text field, so the field is kept
    // as a pair and the list stays empty.
    EXPECT_EQ(group.extra, (FieldList{{"children", "x"}}));
    EXPECT_TRUE(group.children.empty());
    // The counterpart: a class other than a group keeps the parent it is given.
    EXPECT_EQ(built<Prop>("Prop", {}, "Rock").parent, "Rock");
}

TEST(MissionBuild, DatablocksAndUnknownClassesBecomeCatchAllRecords) {
    // The fourth argument marks a datablock. Sky is a known class with a `position` slot, yet as a
    // datablock it becomes a catch-all record and its position stays text.
    const MissionObject sky = build_mission_objects("Sky", "SkyData", std::string("Base"), true,
                                                    {plain("position", "1 2 3")});
    ASSERT_TRUE(std::holds_alternative<Generic>(sky));
    const Generic& sky_record = std::get<Generic>(sky);
    EXPECT_EQ(sky_record.class_name, "Sky");
    EXPECT_TRUE(sky_record.def);
    EXPECT_EQ(sky_record.parent, "Base");
    EXPECT_EQ(sky_record.fields, (FieldList{{"position", "1 2 3"}}));

    // Prefix matches are no matches; a repeated key keeps one pair, last.
    const MissionObject other = build_mission_objects(
        "PropX", "p", std::nullopt, false,
        {plain("a", "1"), {"b", "2", "x"}, plain("B2", "y"), plain("c", "3")});
    ASSERT_TRUE(std::holds_alternative<Generic>(other));
    const Generic& record = std::get<Generic>(other);
    EXPECT_EQ(record.class_name, "PropX");
    EXPECT_FALSE(record.def);
    // The field `b` with index 2 has the key `b2`, which `B2` repeats in another letter case. The
    // later pair replaces the earlier one with its own spelling and value, so x is gone and three
    // pairs remain.
    EXPECT_EQ(record.fields, (FieldList{{"a", "1"}, {"B2", "y"}, {"c", "3"}}));
}

}  // namespace
}  // namespace kr::assets
