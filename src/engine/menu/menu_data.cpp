#include "engine/menu/menu_data.h"

#include <algorithm>

#include "engine/host/host_solo.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/menu/menu_rows.h"
#include "game/saturating.h"
#include "platform/utf8.h"
#include "shell/mission_catalog.h"
#include "shell/progress.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

constexpr std::string_view kTabMarker = " TAB ";

std::uint32_t lives_of(std::int32_t lives) {
    return static_cast<std::uint32_t>(std::max(lives, 0));
}

}  // namespace

std::string expand_tab_markers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0;;) {
        const std::size_t found = text.find(kTabMarker, pos);
        out.append(text.substr(pos, found - pos));
        if (found == std::string_view::npos) {
            return out;
        }
        out.push_back('\t');
        pos = found + kTabMarker.size();
    }
}

std::string credits_text_of(std::optional<std::string_view> file_bytes) {
    if (!file_bytes) {
        return {};
    }
    return expand_tab_markers(to_valid_utf8(*file_bytes));
}

std::string read_credits_text(const assets::AssetIndex& assets) {
    const std::optional<std::string> bytes = assets::read_asset_file(assets, "ui/credits.txt");
    return bytes ? credits_text_of(*bytes) : std::string();
}

std::uint32_t listed_level_count(std::uint32_t reached) {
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
    view.completed = run.level_number;
    view.lives = run.lives;
    view.tally = tally;
    return view;
}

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
    out.points = game::saturating_trunc(tally.final_score - tally.start_score);
    std::uint32_t count = 0;
    for (const shell::TallyRow& row : tally.rows) {
        const std::int64_t points = game::saturating_trunc(row.value);
        switch (row.kind) {
            case shell::TallyRowKind::BrainKills:
                out.of = lives_of(row.brain_goal);
                [[fallthrough]];
            case shell::TallyRowKind::TankKills:
                if (row.kill_class < out.class_points.size()) {
                    out.class_points[row.kill_class] = points;
                }
                count += lives_of(row.count);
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
    out.count = count;
    return out;
}

std::vector<menu::TallyLine> solo_tally_lines(const shell::LevelTally& tally) {
    std::vector<menu::TallyLine> lines = tally_lines(tally.rows);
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
        if (run.current) {
            current = played_level(run.levels, *run.current);
        }
        overview.score = run.completed != 0 ? game::saturating_trunc(run.score) : 0;
        overview.level = run.completed == UINT32_MAX ? run.completed : run.completed + 1;
        overview.lives = lives_of(run.lives);
        if (run.tally != nullptr) {
            overview.tally_lines = solo_tally_lines(*run.tally);
            overview.tally = solo_tally_of(*run.tally);
        }
    } else if (source.levels != nullptr) {
        current = played_level(*source.levels, 0);
    }
    if (source.levels != nullptr) {
        const std::uint32_t reached = std::max<std::uint32_t>(source.reached, 1);
        overview.levels =
            level_rows(shell::build_campaign_levels(*source.levels, listed_level_count(reached)),
                       reached, source.mission_title);
    }
    if (current != nullptr) {
        overview.mission = current->mission;
        overview.briefing = current->mission_briefing;
    }
    if (!overview.mission.empty() && source.mission_title) {
        overview.mission_title = source.mission_title(overview.mission);
    }
    return overview;
}

bool solo_run_in_progress(const HostContext& host) {
    const LocalLink& link = host.link;
    if (!host.solo.run || !link.client_end || !link.server_end ||
        !session_is_live(link, *link.server_end, RemoteSessionCheck{})) {
        return false;
    }
    return local_match_player(host) && gameplay::flag_set(read_server_state(host).solo_campaign);
}

SoloOverviewSource solo_overview_source(HostContext& host) {
    SoloOverviewSource source;
    if (solo_run_in_progress(host)) {
        source.run = solo_run_view(*host.solo.run,
                                   host.solo.level_summary ? &*host.solo.level_summary : nullptr);
    }
    source.levels = solo_levels(host);
    source.reached = shell::level_value_by_name(
        host.user_files.progress, shell::get_setting_string(host.vars, "player.name"));
    source.mission_title = [&host](std::string_view id) {
        // The catalog's own notices are written when the map list is built
        // for the map choosers.
        shell::CatalogNotices notices;
        return shell::mission_display_name(host.catalog, host.assets, id, notices);
    };
    return source;
}

}  // namespace kr::engine
