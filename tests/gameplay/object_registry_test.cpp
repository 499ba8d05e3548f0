/*
 * Checks the registry that gives world entities object ids and keeps two maps in step: entries by
 * id, and links from kind and handle to id. A change to one map must reach the other, so many
 * tests end with a helper that compares both directions. Another helper checks that the id lookup
 * returns the map's own entry, not just an equal one, after inserts, removals, copies and moves.
 * Ids grow upwards and are not handed out again by registering.
 */
#include "gameplay/object_registry.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

// Every link points at an entry of its own kind and handle, and every entry
// has exactly that link.
void expect_maps_correspond(const ObjectRegistry& registry) {
    // Equal sizes together with the two loops below make the maps one to one; a stale link would
    // already show here.
    EXPECT_EQ(registry.links.size(), registry.entries.size());
    for (const auto& [key, id] : registry.links) {
        const ObjectEntry* entry = object_entry(registry, id);
        // A fatal assertion returns from this helper, so the null entry is not read below; the
        // calling test itself goes on.
        ASSERT_NE(entry, nullptr) << "link to missing id " << id;
        EXPECT_EQ(entry->kind, key.first);
        EXPECT_EQ(entry->handle, key.second);
    }
    for (const auto& [id, entry] : registry.entries) {
        EXPECT_EQ(entry.id, id);
        const ObjectEntry* linked = object_by_link(registry, entry.kind, entry.handle);
        ASSERT_NE(linked, nullptr);
        EXPECT_EQ(linked->id, id);
    }
}

// A first id of 0 is read as 1. The three objects share handle 7 but differ in kind, so none of
// them replaces another.
TEST(ObjectRegistry, FirstIdZeroHandsOutOneTwoThree) {
    ObjectRegistry registry = new_object_registry(0);
    EXPECT_EQ(next_object_id(registry), 1u);
    EXPECT_EQ(register_object(registry, kTankLink, 7, "a", "Tank"), 1u);
    EXPECT_EQ(register_object(registry, kFlagLink, 7, "b", "Flag"), 2u);
    EXPECT_EQ(register_object(registry, kMapObjectLink, 7, "c", "Pad"), 3u);
    EXPECT_EQ(next_object_id(registry), 4u);
    expect_maps_correspond(registry);
}

TEST(ObjectRegistry, NextIdZeroInTheRecordStillReadsAsOne) {
    ObjectRegistry registry;
    // Written straight into the record, past new_object_registry, so the rule that 0 reads as 1
    // has to hold when the counter is used and not just when it is set.
    registry.next_id = 0;
    EXPECT_EQ(next_object_id(registry), 1u);
    EXPECT_EQ(register_object(registry, kTankLink, 1, "", ""), 1u);
}

TEST(ObjectRegistry, RegisteringContinuesAboveAnExplicitInsert) {
    ObjectRegistry registry = new_object_registry(10);
    insert_object(registry, 50, kMapObjectLink, 3, "pad", "BoostPad");
    // The insert of 50 moved the counter from 10 to 51, and this call takes 51 and leaves 52.
    EXPECT_EQ(register_object(registry, kTankLink, 1, "", ""), 51u);
    // A lower explicit id does not pull the counter back.
    insert_object(registry, 20, kTankLink, 2, "", "");
    EXPECT_EQ(next_object_id(registry), 52u);
    expect_maps_correspond(registry);
}

// There is no id above the largest one, so moving the counter past it would wrap around; the
// counter stays at 5 instead.
TEST(ObjectRegistry, InsertingTheLargestIdLeavesTheCounterUnchanged) {
    ObjectRegistry registry = new_object_registry(5);
    insert_object(registry, std::numeric_limits<ObjectId>::max(), kTankLink, 1, "", "");
    EXPECT_EQ(next_object_id(registry), 5u);
    EXPECT_NE(object_entry(registry, std::numeric_limits<ObjectId>::max()), nullptr);
}

TEST(ObjectRegistry, SecondObjectForAHandleRemovesTheFirst) {
    ObjectRegistry registry = new_object_registry(1);
    const ObjectId first = register_object(registry, kTankLink, 9, "old", "Tank");
    const ObjectId second = register_object(registry, kTankLink, 9, "new", "Tank");
    EXPECT_EQ(object_entry(registry, first), nullptr);
    // Stops the test before the lookups below read through a null pointer.
    ASSERT_NE(object_by_tank_handle(registry, 9), nullptr);
    EXPECT_EQ(object_by_tank_handle(registry, 9)->id, second);
    EXPECT_EQ(object_by_tank_handle(registry, 9)->name, "new");
    // The same handle of another kind is another entity.
    const ObjectId flag = register_object(registry, kFlagLink, 9, "flag", "Flag");
    EXPECT_NE(object_entry(registry, second), nullptr);
    EXPECT_EQ(object_by_handle_kind1(registry, 9)->id, flag);
    expect_maps_correspond(registry);
}

// Id 4 passes from a tank to a flag. Left in place, the link of tank handle 1 would lead to an
// entry of another kind.
TEST(ObjectRegistry, ReplacingAnIdForAnotherEntityDropsTheOldLink) {
    ObjectRegistry registry = new_object_registry(1);
    insert_object(registry, 4, kTankLink, 1, "x", "Tank");
    insert_object(registry, 4, kFlagLink, 2, "y", "Flag");
    EXPECT_EQ(object_by_tank_handle(registry, 1), nullptr);
    ASSERT_NE(object_by_handle_kind1(registry, 2), nullptr);
    EXPECT_EQ(object_by_handle_kind1(registry, 2)->name, "y");
    expect_maps_correspond(registry);
}

TEST(ObjectRegistry, InsertedEntryStartsWithoutTeamOrPlayer) {
    ObjectRegistry registry = new_object_registry(1);
    const ObjectId id = register_object(registry, kTankLink, 1, "t", "Tank");
    object_entry(registry, id)->team = 2;
    object_entry(registry, id)->player = 3;
    // Even with the same id, kind and handle, an insert builds a fresh entry, so the team and
    // player set above are gone.
    insert_object(registry, id, kTankLink, 1, "t", "Tank");
    EXPECT_FALSE(object_entry(registry, id)->team.has_value());
    EXPECT_FALSE(object_entry(registry, id)->player.has_value());
}

TEST(ObjectRegistry, UnregisterReturnsTheEntryAndDropsItsLink) {
    ObjectRegistry registry = new_object_registry(1);
    const ObjectId id = register_object(registry, kMapObjectLink, 12, "Volcano1", "Volcano");
    const auto entry = unregister_object(registry, id);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "Volcano1");
    EXPECT_EQ(entry->def_name, "Volcano");
    EXPECT_EQ(entry->kind, kMapObjectLink);
    EXPECT_EQ(entry->handle, 12u);
    EXPECT_EQ(entry->id, id);
    EXPECT_EQ(object_by_handle_kind2(registry, 12), nullptr);
    // Removing an id twice, or one that was never registered, answers empty and is no error.
    EXPECT_FALSE(unregister_object(registry, id).has_value());
    EXPECT_FALSE(unregister_object(registry, 999).has_value());
    // Unregistering does not hand the id out again.
    EXPECT_EQ(register_object(registry, kMapObjectLink, 12, "", ""), id + 1);
}

// Looks up in both directions, from object id to handle and from handle to object. A wrong kind
// answers just as an unknown id does, with nullopt or null.
TEST(ObjectRegistry, HandleLookupsAnswerOnlyForTheirKind) {
    ObjectRegistry registry = new_object_registry(1);
    const ObjectId tank = register_object(registry, kTankLink, 5, "", "");
    const ObjectId flag = register_object(registry, kFlagLink, 6, "", "");
    const ObjectId pad = register_object(registry, kMapObjectLink, 7, "", "");
    EXPECT_FALSE(object_tank_handle(registry, flag).has_value());
    EXPECT_EQ(object_handle_kind1(registry, flag), 6u);
    EXPECT_FALSE(object_handle_kind2(registry, flag).has_value());
    EXPECT_EQ(object_tank_handle(registry, tank), 5u);
    EXPECT_FALSE(object_handle_kind1(registry, tank).has_value());
    EXPECT_EQ(object_handle_kind2(registry, pad), 7u);
    EXPECT_FALSE(object_tank_handle(registry, 99).has_value());
    EXPECT_EQ(object_by_tank_handle(registry, 6), nullptr);
    EXPECT_EQ(object_by_link(registry, kFlagLink, 6)->id, flag);
}

// The id lookup answers with the map's own entry for every id, present or
// not, through inserts in and out of sequence, removals, far ids and copies.
void expect_lookup_matches_map(const ObjectRegistry& registry, std::span<const ObjectId> probes) {
    for (const ObjectId id : probes) {
        const auto found = registry.entries.find(id);
        const ObjectEntry* expected = found == registry.entries.end() ? nullptr : &found->second;
        // Compares addresses, not contents, so an entry of equal value in another place fails.
        EXPECT_EQ(object_entry(registry, id), expected) << "id " << id;
    }
    // The probes may miss ids that are present, so each entry in the map is looked up as well.
    for (const auto& [id, entry] : registry.entries) {
        EXPECT_EQ(object_entry(registry, id), &entry) << "id " << id;
    }
}

TEST(ObjectRegistry, IdLookupFindsTheMapsEntryThroughChangesAndCopies) {
    constexpr ObjectId kMax = std::numeric_limits<ObjectId>::max();
    // Covers both sides of the first id 100, the far id 5000 with its successor, and the top of
    // the range; the loop below adds 90 to 399.
    std::vector<ObjectId> probes = {0, 1, 2, 99, 100, 101, 5000, 5001, kMax - 1, kMax};
    for (ObjectId id = 90; id < 400; ++id) {
        probes.push_back(id);
    }
    ObjectRegistry registry = new_object_registry(100);
    // Nothing is registered yet, so each probe must answer null.
    expect_lookup_matches_map(registry, probes);
    // A mission's objects in sequence, one far above them, one below the
    // run, one at the top of the range.
    for (std::uint32_t handle = 0; handle < 40; ++handle) {
        (void)register_object(registry, kTankLink, handle, "", "");
    }
    insert_object(registry, 5000, kFlagLink, 1, "", "");
    insert_object(registry, 2, kFlagLink, 2, "", "");
    insert_object(registry, kMax, kFlagLink, 3, "", "");
    expect_lookup_matches_map(registry, probes);

    // Respawns: old ids go and new ones come above them, far past the
    // first run; an id comes back under another entity.
    std::uint32_t handle = 100;
    // Each round removes the lowest id and adds one on top, so the size stays at 43 while the ids
    // move on. Round 0 drops 2, the next forty drop 100 to 139, then 5000 and its followers go.
    // New ids run from 5001 to 5300, because the insert of the largest id left the counter alone.
    for (int round = 0; round < 300; ++round) {
        const ObjectId oldest = registry.entries.begin()->first;
        (void)unregister_object(registry, oldest);
        (void)register_object(registry, kTankLink, handle++, "", "");
        if (round % 50 == 0) {
            expect_lookup_matches_map(registry, probes);
        }
    }
    // The last entry is the largest id, so the one before it is the newest respawn, 5300.
    const ObjectId reused = std::prev(registry.entries.end(), 2)->first;
    insert_object(registry, reused, kMapObjectLink, 7, "", "");
    expect_lookup_matches_map(registry, probes);
    expect_maps_correspond(registry);

    // A copy answers with its own entries, the original still with its.
    const ObjectRegistry copy = registry;
    // The check uses the copy's own map, so a lookup still pointing into the original's entries
    // would fail.
    expect_lookup_matches_map(copy, probes);
    // Starts with an entry of its own, so the assignment has to replace existing lookup data and
    // not just fill an empty registry.
    ObjectRegistry assigned = new_object_registry(1);
    (void)register_object(assigned, kTankLink, 1, "", "");
    assigned = registry;
    expect_lookup_matches_map(assigned, probes);
    (void)unregister_object(registry, reused);
    expect_lookup_matches_map(registry, probes);
    expect_lookup_matches_map(copy, probes);
    // The id was removed from the original after the copy was made and must survive here.
    EXPECT_NE(object_entry(copy, reused), nullptr);

    // A moved registry keeps its entries where they were.
    const ObjectEntry* before = object_entry(assigned, reused);
    ObjectRegistry moved = std::move(assigned);
    EXPECT_EQ(object_entry(moved, reused), before);
    expect_lookup_matches_map(moved, probes);

    // Emptied, then filled far away.
    while (!moved.entries.empty()) {
        (void)unregister_object(moved, moved.entries.begin()->first);
    }
    // Ids that were found earlier must now answer null; a lookup that kept old pointers would show
    // here.
    expect_lookup_matches_map(moved, probes);
    insert_object(moved, 100000, kTankLink, 1, "", "");
    insert_object(moved, 100001, kTankLink, 2, "", "");
    expect_lookup_matches_map(moved, probes);
    EXPECT_NE(object_entry(moved, 100001), nullptr);

    // The lowest ids stay while new ones climb far past the run's limit.
    std::vector<ObjectId> climbing;
    // All 500 inserts use tank handle 3, so each one removes the one before. In the end 699000 is
    // left beside 100000 and 100001, and the other 499 ids in climbing must answer null.
    for (ObjectId id = 200000; id < 700000; id += 1000) {
        insert_object(moved, id, kTankLink, 3, "", "");
        climbing.push_back(id);
    }
    expect_lookup_matches_map(moved, climbing);
    expect_lookup_matches_map(moved, probes);
    EXPECT_EQ(moved.entries.begin()->first, 100000u);
}

TEST(ObjectRegistry, NameLookupIgnoresCaseTakesLowestIdAndNeverMatchesEmpty) {
    ObjectRegistry registry = new_object_registry(1);
    insert_object(registry, 8, kMapObjectLink, 1, "BOOSTPAD", "");
    insert_object(registry, 3, kMapObjectLink, 2, "BoostPad", "");
    insert_object(registry, 5, kTankLink, 1, "", "");
    // Ids 8 and 3 both match; 3 wins although it was inserted later.
    EXPECT_EQ(object_id_by_name(registry, "boostpad"), 3u);
    EXPECT_FALSE(object_id_by_name(registry, "").has_value());
    // The whole name has to match; a leading part is not enough.
    EXPECT_FALSE(object_id_by_name(registry, "boost").has_value());
    // Only ASCII letters fold.
    insert_object(registry, 9, kMapObjectLink, 3, "\xC3\x89tang", "");
    // The names differ in their second byte, 0x89 against 0xA9, which lies outside ASCII and is
    // compared as it stands. In the next lookup that byte is equal and only TANG has to fold.
    EXPECT_FALSE(object_id_by_name(registry, "\xC3\xA9tang").has_value());
    EXPECT_EQ(object_id_by_name(registry, "\xC3\x89TANG"), 9u);
}

}  // namespace
}  // namespace kr::gameplay
