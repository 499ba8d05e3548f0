/*
 * Steps a SoloRun through its level list. The two functions after next_campaign_level replay it
 * from position 0, because a jump changes the levels in place and level n therefore depends on the
 * jumps passed before it. Positions are zero-based indexes, while goto_level counts from 1 and is
 * 0 for an ordinary level.
 */
#include "shell/solo_run.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "platform/ascii.h"

namespace kr::shell {

namespace {

constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

// A jump makes every other level harder and worth more; the scales stop at 1.
void apply_jump(std::vector<CampaignLevel>& levels, const CampaignLevel& jump) {
    for (CampaignLevel& level : levels) {
        if (level.entry_number == jump.entry_number) {
            continue;
        }
        // Points have no cap and grow with each pass over the jump, but a fire_scale of 0.9 raised
        // by 0.25 stops at 1.0.
        level.fire_scale = std::min(level.fire_scale + jump.add_fire_scale, 1.0);
        level.damage_scale = std::min(level.damage_scale + jump.add_damage_scale, 1.0);
        level.armor_scale = std::min(level.armor_scale + jump.add_armor_scale, 1.0);
        level.bronze_pts += jump.add_bronze_pts;
        level.silver_pts += jump.add_silver_pts;
        level.gold_pts += jump.add_gold_pts;
        level.boss_pts += jump.add_boss_pts;
        level.brain_pts += jump.add_brain_pts;
    }
}

}  // namespace

CampaignLevel* next_campaign_level(SoloRun& run) {
    // Both counters advance even when the call ends in null, so the old position is kept for the
    // lookup.
    const std::uint32_t p = run.position;
    ++run.position;
    ++run.level_number;
    if (p == kNoPosition || p >= run.levels.size()) {
        return nullptr;
    }
    if (run.levels[p].goto_level == 0) {
        return &run.levels[p];
    }
    // A copy: the jump's own values must not change while they are added.
    const CampaignLevel jump = run.levels[p];
    apply_jump(run.levels, jump);
    // With goto_level 2 the level returned is index 1, and position becomes 2, the entry after it.
    run.position = jump.goto_level;
    if (jump.goto_level > run.levels.size()) {
        return nullptr;
    }
    return &run.levels[jump.goto_level - 1];
}

std::optional<SoloRun> campaign_level_at(std::vector<CampaignLevel> levels, std::uint32_t n) {
    SoloRun run;
    run.levels = std::move(levels);
    const std::uint32_t first = std::max<std::uint32_t>(n, 1);
    // For n = 3 two levels are taken, which leaves level_number at 2 and the third level for the
    // caller's next call.
    for (std::uint32_t i = 1; i < first; ++i) {
        if (next_campaign_level(run) == nullptr) {
            return std::nullopt;
        }
    }
    // The next call must yield a level.
    if (run.position == kNoPosition || run.position >= run.levels.size()) {
        return std::nullopt;
    }
    // The jump is only looked at: applying it here would add its values a second time when the
    // caller takes the level.
    const std::uint32_t jump_to = run.levels[run.position].goto_level;
    if (jump_to != 0 && jump_to > run.levels.size()) {
        return std::nullopt;
    }
    run.start_level = first;
    return run;
}

std::vector<CampaignLevelRow> build_campaign_levels(const std::vector<CampaignLevel>& levels,
                                                    std::uint32_t count) {
    SoloRun run;
    run.levels = levels;
    // Missions with ASCII letters folded, and how often each came up.
    std::map<std::string, std::uint32_t> seen;
    std::vector<CampaignLevelRow> rows;
    // A 64-bit i can pass the largest count; a 32-bit one would wrap to 0 and never exceed it.
    for (std::uint64_t i = 1; i <= count; ++i) {
        const CampaignLevel* level = next_campaign_level(run);
        if (level == nullptr) {
            break;
        }
        const std::uint32_t occurrence = ++seen[to_ascii_lower(level->mission)];
        rows.push_back({level->mission, level->level_type, level->mission_briefing,
                        static_cast<std::uint32_t>(i),
                        static_cast<std::uint32_t>(level->entry_number), occurrence});
    }
    return rows;
}

}  // namespace kr::shell
