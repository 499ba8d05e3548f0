#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "menu/menu_host.h"
#include "shell/campaign_level.h"
#include "shell/level_tally.h"
#include "shell/solo_run.h"

// The menu data the engine's menu host builds only when a screen first asks:
// the credits text and the tutorial flag (once a run), and the solo overview
// (at most once a menu frame). The builders take what they read as
// arguments; the host gathers it from its records.
namespace kr::engine {

struct HostContext;
struct LocalLink;
struct RulesPart;
struct SoloState;

// Every " TAB " (blank, T, A, B, blank), scanning from the start without
// overlaps, becomes one TAB character.
std::string expand_tab_markers(std::string_view text);

// The credits text of the file's bytes: decoded as UTF-8 with invalid
// sequences replaced, then its TAB markers expanded. No bytes: empty.
std::string credits_text_of(std::optional<std::string_view> file_bytes);

// The credits text of "ui/credits.txt" in the asset store.
std::string read_credits_text(const assets::AssetIndex& assets);

// At least 20 levels are listed, at most 99.
std::uint32_t listed_level_count(std::uint32_t reached);

// A solo run as the overview reads it.
struct SoloRunView {
    // The run's own copy of the levels, jumps applied.
    std::span<const shell::CampaignLevel> levels;
    // Index into `levels` of the current level; none when unset.
    std::optional<std::size_t> current;
    double score = 0;
    std::uint32_t completed = 0;
    std::int32_t lives = 0;
    // The pending tally, null for none.
    const shell::LevelTally* tally = nullptr;
};

// The view of the host's run: its current level is the entry last taken,
// won once its tally is pending.
SoloRunView solo_run_view(const shell::SoloRun& run, const shell::LevelTally* tally);

// The level at `index` of the list, or the level its go-to number names
// (counting from 1); null when either lies beyond the list.
const shell::CampaignLevel* played_level(std::span<const shell::CampaignLevel> levels,
                                         std::size_t index);

// Everything the solo overview is built from.
struct SoloOverviewSource {
    // Present only while a run is in progress on this engine's own server.
    std::optional<SoloRunView> run;
    // The campaign's solo levels; null when it has none.
    const std::vector<shell::CampaignLevel>* levels = nullptr;
    // The highest level the current player has reached (below 1 counts as 1).
    std::uint32_t reached = 1;
    // The catalog title of a mission id.
    std::function<std::string(std::string_view)> mission_title;
};

// The pending tally's summary and its lines (with "Extra life!" last when
// lives were added).
menu::SoloTally solo_tally_of(const shell::LevelTally& tally);
std::vector<menu::TallyLine> solo_tally_lines(const shell::LevelTally& tally);

menu::SoloOverview build_solo_overview(const SoloOverviewSource& source);

// Whether the host's solo run can be continued: it has a run, its own client
// is connected to its own server with a player record there, and the match
// was started as a solo campaign.
bool solo_run_in_progress(const SoloState& solo, const LocalLink& link, const RulesPart& rules);

// The overview's source from the host's records: the run only while it is
// in progress, the campaign's solo-level list (read when not yet held), the
// current player's reached level and the catalog titles. The source refers
// into the host and is used before the host changes.
SoloOverviewSource solo_overview_source(HostContext& host);

}  // namespace kr::engine
