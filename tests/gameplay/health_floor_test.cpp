#include "gameplay/health_floor.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

using Changes = std::vector<HealthSpotChange>;

// A spot on the x axis.
HealthSpot spot(ObjectId id, float x, bool on, bool health, bool fresh = false) {
    return HealthSpot{id, x, 0.0f, 0.0f, on, health, fresh};
}

HealthSpotChange heal(ObjectId id) {
    return {id, "Heal"};
}
HealthSpotChange random_power_up(ObjectId id) {
    return {id, "TestPowerup"};
}

TEST(HealthFloor, SettingReadsAsACountFromZeroToThree) {
    const struct {
        const char* text;
        std::uint32_t minimum;
    } kCases[] = {{"", 2},   {" \t ", 2}, {"0", 0},   {"1", 1},
                  {"3", 3},  {"7", 3},    {"-1", 0},  {" 2x", 2},
                  {"+1", 1}, {"abc", 0},  {"1.9", 1}, {"99999999999999999999", 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_min_health_packs(c.text), c.minimum);
    }
}

TEST(HealthFloor, FewSpotsOrNoMinimumChangeNothing) {
    const std::vector<HealthSpot> two{spot(1, 0, true, false), spot(2, 5, true, false)};
    EXPECT_TRUE(enforce_health_floor(3, two).empty());
    const std::vector<HealthSpot> four{spot(1, 0, true, false), spot(2, 5, true, false),
                                       spot(3, 9, true, false), spot(4, 12, true, false)};
    EXPECT_TRUE(enforce_health_floor(0, four).empty());
}

TEST(HealthFloor, NewHealthGoesFarFromTheOldAndNeverToTheLastRandomSpot) {
    // No health yet: every distance is infinite and the later spot wins the
    // tie; the next one is the farthest from it.
    const std::vector<HealthSpot> spots{spot(1, 0, true, false), spot(2, 5, true, false),
                                        spot(3, 9, true, false), spot(4, 12, true, false)};
    EXPECT_EQ(enforce_health_floor(2, spots), (Changes{heal(4), heal(1)}));
    // Three of four at most, one keeps the random power-up.
    EXPECT_EQ(enforce_health_floor(3, spots), (Changes{heal(4), heal(1), heal(2)}));
    // Three spots: target min(2, 3) = 2.
    const std::vector<HealthSpot> three{spot(1, 0, true, false), spot(2, 5, true, false),
                                        spot(3, 9, true, false)};
    EXPECT_EQ(enforce_health_floor(3, three), (Changes{heal(3), heal(1)}));
}

TEST(HealthFloor, SpotsJustSwitchedOnComeFirstAndOffSpotsNever) {
    // A health pack at 0, switched off: it still counts for the distances.
    const std::vector<HealthSpot> spots{spot(1, 0, false, true), spot(2, 100, true, false),
                                        spot(3, 2, true, false, true), spot(4, 50, false, false),
                                        spot(5, 60, true, false)};
    // Fresh 3 beats the farther 2; then 2, 98 from the nearest health (3)
    // against the 58 of 5.
    EXPECT_EQ(enforce_health_floor(2, spots), (Changes{heal(3), heal(2)}));
    EXPECT_EQ(enforce_health_floor(3, spots), (Changes{heal(3), heal(2), heal(5)}));
}

TEST(HealthFloor, AllHealthGivesOneSpotBack) {
    // One spot is off: it becomes the random power-up.
    EXPECT_EQ(enforce_health_floor(
                  2, std::vector<HealthSpot>{spot(1, 0, true, true), spot(2, 5, false, true),
                                             spot(3, 9, true, true)}),
              Changes{random_power_up(2)});
    // Every spot on and health: the first one gives its health up, so the
    // map is never all health.
    EXPECT_EQ(enforce_health_floor(
                  3, std::vector<HealthSpot>{spot(1, 0, true, true), spot(2, 5, true, true),
                                             spot(3, 9, true, true)}),
              Changes{random_power_up(1)});
}

TEST(HealthFloor, NaNDistancesAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Spot 2's distance to the NaN health spot 1 is NaN and ignored: its
    // distance is the 4 to spot 3; spot 4 is only 1 from spot 3.
    const std::vector<HealthSpot> spots{HealthSpot{1, nan, 0, 0, true, true},
                                        spot(2, 14, true, false), spot(3, 10, true, true),
                                        spot(4, 11, true, false), spot(5, 30, false, false)};
    EXPECT_EQ(enforce_health_floor(3, spots), (Changes{heal(2)}));
}

}  // namespace
}  // namespace kr::gameplay
