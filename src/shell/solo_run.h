#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/campaign_level.h"

// One solo game's walk through the campaign: the run's own copy of the
// levels, its score, lives and kills still to be tallied, and where it stands
// in the level sequence. A jump entry is never played: it raises the other
// levels' scales and points and sends the sequence back to an earlier entry.
namespace kr::shell {

// The defaults are those of a new run, before its first level.
struct SoloRun {
    std::vector<CampaignLevel> levels;
    double score = 0;
    // Index of the next entry to look at; after a level has been taken, that
    // level's entry_number.
    std::uint32_t position = 0;
    // How many levels the run has taken: the current level's number.
    std::uint32_t level_number = 0;
    std::int32_t lives = 3;
    // Kills not yet tallied: bronze tanks, silver tanks, gold tanks, brains.
    std::array<std::int32_t, 4> kills{};
    std::int32_t brain_goal = 0;
    // Not 0: no survival bonus is due.
    std::int32_t survival_bonus_done = 0;
    // Not 0: a boss bonus is due.
    std::int32_t boss_bonus_due = 0;
    std::uint32_t start_level = 1;

    bool operator==(const SoloRun&) const = default;
};

// One row of the solo menu's level list.
struct CampaignLevelRow {
    std::string mission;
    std::string level_type;
    std::string mission_briefing;
    std::uint32_t level_number = 0;
    std::uint32_t entry_number = 0;
    // 1 the first time the mission (ASCII letter case ignored) comes up in
    // the list, 2 the second time, and so on.
    std::uint32_t occurrence = 0;

    bool operator==(const CampaignLevelRow&) const = default;
};

// Takes the next level of the sequence, applying the jumps on the way; null
// when the sequence has ended. The level lives in the run's list.
CampaignLevel* next_campaign_level(SoloRun& run);

// A new run whose next level is level number n (0 counts as 1), the jumps
// before it already applied; none when the sequence has no level n.
std::optional<SoloRun> campaign_level_at(std::vector<CampaignLevel> levels, std::uint32_t n);

// The first `count` levels of a new run's sequence, fewer when it ends first.
std::vector<CampaignLevelRow> build_campaign_levels(const std::vector<CampaignLevel>& levels,
                                                    std::uint32_t count);

}  // namespace kr::shell
