/*
 * Checks two text parsers with different manners: level types are trimmed and answer nullopt for
 * unknown text, while legacy modes are taken as they stand and answer 0.
 */
#include "gameplay/mode_names.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(ModeNames, ReadsLevelTypesTrimmedInAnyCase) {
    struct Case {
        const char* text;
        std::optional<LevelType> type;
    };
    // Trimming touches the ends alone, so an inner space as in "b oss" still fails, and so does a
    // longer word such as "bosses".
    const Case kCases[] = {
        {"battle", LevelType::Battle}, {" BoSs ", LevelType::Boss}, {"\tBrain\n", LevelType::Brain},
        {"bosses", std::nullopt},      {"", std::nullopt},          {"b oss", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_level_type(c.text), c.type);
    }
}

TEST(ModeNames, ReadsLegacyGameModesUntrimmed) {
    struct Case {
        const char* text;
        int mode;
    };
    const Case kCases[] = {
        {"S", 2},  {"s", 2}, {"TB", 1}, {"tb", 1}, {"ts", 3},  {"TS", 3},
        {" S", 0}, {"B", 0}, {"X", 0},  {"", 0},   {"TS ", 0}, {"Scrum", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_legacy_game_mode(c.text), c.mode);
    }
}

}  // namespace
}  // namespace kr::gameplay
