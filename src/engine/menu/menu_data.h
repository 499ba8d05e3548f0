#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/menu_host.h"
#include "shell/campaign_level.h"
#include "shell/level_tally.h"
#include "shell/solo_run.h"

// The menu data the engine's menu host builds only when a screen first asks:
// the credits text and the tutorial flag (once a run), and the solo overview
// (at most once a menu frame). The builders take what they read as
// arguments; the host gathers it from its records.
namespace kr::engine {

// Every " TAB " (blank, T, A, B, blank), scanning from the start without
// overlaps, becomes one TAB character.
std::string expand_tab_markers(std::string_view text);

// The credits text of the file's bytes: decoded as UTF-8 with invalid
// sequences replaced, then its TAB markers expanded. No bytes: empty.
std::string credits_text_of(std::optional<std::string_view> file_bytes);

// At least 20 levels are listed, at most 99.
std::uint32_t listed_level_count(std::uint32_t reached);

// A solo run as the overview reads it.
struct SoloRunView {
    const shell::SoloRun* run = nullptr;
    // The run's current level, null for none.
    const shell::CampaignLevel* current = nullptr;
    // The pending tally, null for none.
    const shell::LevelTally* tally = nullptr;
};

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

}  // namespace kr::engine
