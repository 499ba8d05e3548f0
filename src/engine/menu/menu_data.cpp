/*
 * Shapes credits, campaign and tally data into what the menu draws. For a solo game, solo_run_view
 * reduces the run to a view, and build_solo_overview combines that view with the campaign levels
 * into score, level, lives, rows, mission and briefing, using the tally helpers when a tally is
 * pending. The functions keep no state between calls. The view holds the tally by pointer, so the
 * tally must outlive it.
 */
#include "engine/menu/menu_data.h"

#include <algorithm>

#include "engine/menu/menu_rows.h"
#include "game/saturating.h"
#include "platform/text_replace.h"
#include "platform/utf8.h"

namespace kr::engine {

namespace {

// The spaces belong to the marker and go with it: "Left TAB Right" becomes the two words with one
// tab between them, while "TABLE" is untouched.
constexpr std::string_view kTabMarker = " TAB ";

// Negative numbers become 0 before the cast, which would otherwise turn -1 into 4294967295.
std::uint32_t count_of(std::int32_t lives) {
    return static_cast<std::uint32_t>(std::max(lives, 0));
}

}  // namespace

std::string expand_tab_markers(std::string_view text) {
    return replace_all(text, kTabMarker, "\t");
}

std::string credits_text_of(std::optional<std::string_view> file_bytes) {
    if (!file_bytes) {
        return {};
    }
    // The file may hold any bytes, so they are made valid UTF-8 before the markers are replaced.
    return expand_tab_markers(to_valid_utf8(*file_bytes));
}

std::string read_credits_text(const assets::AssetIndex& assets) {
    const std::optional<std::string> bytes = assets::read_asset_file(assets, "ui/credits.txt");
    return bytes ? credits_text_of(*bytes) : std::string();
}

std::uint32_t listed_level_count(std::uint32_t reached) {
    // Reaching level 5 still lists 20 levels, 37 lists 37, and 120 lists 99.
    return std::clamp<std::uint32_t>(reached, 20, 99);
}

SoloRunView solo_run_view(const shell::SoloRun& run, const shell::LevelTally* tally) {
    SoloRunView view;
    view.levels = run.levels;
    // After a level has been taken the run's position is that level's
    // entry number, one past its index.
    if (run.position > 0) {
        view.current = run.position - 1;
    }
    view.score = run.score;
    // The run counts the level it has taken, won or not; a pending tally
    // means that level is won.
    if (run.level_number > 0) {
        // With level_number 4, a pending tally gives 4 completed levels and no tally gives 3.
        view.completed = run.level_number - (tally != nullptr ? 0 : 1);
    }
    view.lives = run.lives;
    view.tally = tally;
    return view;
}

// goto_level counts from 1, and 0 means the entry is played itself. An entry with goto_level 2
// yields levels[1]. Only one step is followed: the target's own goto_level is not looked at. An
// index or target beyond the list gives null, so callers must check.
const shell::CampaignLevel* played_level(std::span<const shell::CampaignLevel> levels,
                                         std::size_t index) {
    if (index >= levels.size()) {
        return nullptr;
    }
    const std::uint32_t go_to = levels[index].goto_level;
    if (go_to == 0) {
        return &levels[index];
    }
    return go_to <= levels.size() ? &levels[go_to - 1] : nullptr;
}

menu::SoloTally solo_tally_of(const shell::LevelTally& tally) {
    menu::SoloTally out;
    out.events = tally_events(tally.steps);
    out.start_score = game::saturating_trunc(tally.start_score);
    out.start_lives = std::max(tally.start_lives, 0);
    for (const shell::TallyRow& row : tally.rows) {
        const std::int64_t points = game::saturating_trunc(row.value);
        switch (row.kind) {
            case shell::TallyRowKind::BrainKills:
                // A brain row also carries points for its class, so after the total is noted it
                // goes on into the tank case.
                out.brains_total = count_of(row.brain_goal);
                [[fallthrough]];
            case shell::TallyRowKind::TankKills:
                // A class outside the table is dropped instead of written past its end. Points are
                // assigned, not added, so a later row of the same class replaces an earlier one.
                if (row.kill_class < out.unit_points.size()) {
                    out.unit_points[row.kill_class] = points;
                }
                break;
            case shell::TallyRowKind::SurvivalBonus:
                out.survival_bonus = points;
                break;
            case shell::TallyRowKind::BossBonus:
                out.boss_bonus = points;
                break;
            case shell::TallyRowKind::CompletionBonus:
                out.completion_bonus = points;
                break;
        }
    }
    return out;
}

std::vector<menu::TallyLine> solo_tally_lines(const shell::LevelTally& tally) {
    std::vector<menu::TallyLine> lines = tally_lines(tally.rows);
    // One added life shows no count, three show "x3", and zero or fewer add no line.
    if (tally.lives_added > 0) {
        lines.push_back(menu::TallyLine{
            "Extra life!",
            tally.lives_added == 1 ? std::string() : "x" + std::to_string(tally.lives_added)});
    }
    return lines;
}

menu::SoloOverview build_solo_overview(const SoloOverviewSource& source) {
    menu::SoloOverview overview;
    const shell::CampaignLevel* current = nullptr;
    if (source.run) {
        const SoloRunView& run = *source.run;
        overview.run_in_progress = true;
        // A run that has not taken a level leaves the mission and briefing empty; the first level
        // is not used in its place.
        if (run.current) {
            current = played_level(run.levels, *run.current);
        }
        // The score reads 0 until a level has been completed, whatever the run holds.
        overview.score = run.completed != 0 ? game::saturating_trunc(run.score) : 0;
        // Three completed levels show level 4. The largest value is kept as it is, since adding
        // one would wrap to 0.
        overview.level = run.completed == UINT32_MAX ? run.completed : run.completed + 1;
        overview.lives = std::max(run.lives, 0);
        if (run.tally != nullptr) {
            overview.tally_lines = solo_tally_lines(*run.tally);
            overview.tally = solo_tally_of(*run.tally);
        }
    } else if (source.levels != nullptr) {
        // With no run under way the page presents the campaign's first entry, following its
        // goto_level if it has one.
        current = played_level(*source.levels, 0);
    }
    if (source.levels != nullptr) {
        // A player who has reached nothing counts as having reached level 1, and the list is still
        // built for 20 levels.
        const std::uint32_t reached = std::max<std::uint32_t>(source.reached, 1);
        overview.levels =
            level_rows(shell::build_campaign_levels(*source.levels, listed_level_count(reached)),
                       reached, source.mission_title);
    }
    if (current != nullptr) {
        overview.mission = current->mission;
        overview.briefing = current->mission_briefing;
    }
    // The title lookup is optional; without it, or without a mission, the title stays empty.
    if (!overview.mission.empty() && source.mission_title) {
        overview.mission_title = source.mission_title(overview.mission);
    }
    return overview;
}

}  // namespace kr::engine
