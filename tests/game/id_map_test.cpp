/*
 * Exercises a map from 32-bit ids to values that is walked in ascending id order, whatever the
 * order of insertion. Insertion reports through its second result whether the id was new, and the
 * tests separate the calls that keep an existing value from those that replace it.
 */
#include "game/id_map.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kr::game {
namespace {

std::vector<std::uint32_t> ids(const IdMap<std::string>& m) {
    std::vector<std::uint32_t> out;
    for (const auto& [id, value] : m) {
        out.push_back(id);
    }
    return out;
}

TEST(IdMap, KeepsIdsAscendingWhateverOrderTheyArriveIn) {
    IdMap<std::string> m;
    EXPECT_TRUE(m.emplace(7, "seven").second);
    EXPECT_TRUE(m.emplace(2, "two").second);
    EXPECT_TRUE(m.emplace(9, "nine").second);
    m[4] = "four";
    EXPECT_TRUE(m.insert_or_assign(1, std::string("one")).second);
    EXPECT_EQ(ids(m), (std::vector<std::uint32_t>{1, 2, 4, 7, 9}));

    // An id already there keeps its entry on emplace and is replaced by
    // insert_or_assign and operator[].
    EXPECT_FALSE(m.emplace(7, "other").second);
    EXPECT_EQ(m.at(7), "seven");
    EXPECT_FALSE(m.insert_or_assign(2, std::string("deux")).second);
    // operator[] gives access to the stored value, so appending changes the entry in place.
    m[9] += "!";
    EXPECT_EQ(m.at(2), "deux");
    EXPECT_EQ(m.at(9), "nine!");
    EXPECT_EQ(m.size(), 5u);
}

TEST(IdMap, FindsErasesAndComparesLikeAnOrderedMap) {
    IdMap<std::string> m;
    for (const std::uint32_t id : {5u, 3u, 8u, 1u}) {
        m.emplace(id, std::to_string(id));
    }
    EXPECT_TRUE(m.contains(3));
    EXPECT_FALSE(m.contains(4));
    EXPECT_EQ(m.find(0), m.end());
    EXPECT_EQ(m.find(9), m.end());
    EXPECT_EQ(m.erase(4), 0u);
    EXPECT_EQ(m.erase(3), 1u);
    // Erasing while walking, as the replication state drops what is gone.
    for (auto it = m.begin(); it != m.end();) {
        // Erasing makes the old iterator unusable, so the walk goes on from the one erase returns,
        // which is the entry after the removed one.
        it = it->first == 5 ? m.erase(it) : std::next(it);
    }
    EXPECT_EQ(ids(m), (std::vector<std::uint32_t>{1, 8}));

    IdMap<std::string> same;
    same.emplace(8, "8");
    same.emplace(1, "1");
    // The entries went in as 8 and then 1; equality depends on the contents and not on their
    // history.
    EXPECT_EQ(m, same);
    same[8] = "eight";
    EXPECT_NE(m, same);
}

}  // namespace
}  // namespace kr::game
