/*
 * Answers the menu's questions about matches: the final scores with the wait for the next mission,
 * the maps to vote on, what a new game can be set up with, and how far a load has come. Methods
 * that need engine state open a Guard first, reach the host through it and copy what they find
 * into menu records. The final scores depend on results_up and results_time in cache_, which the
 * legacy GUI flow writes when the end-game screen comes up. The health pack setter is the one
 * method here that changes a setting.
 */
#include "engine/menu/engine_menu_host.h"

#include <algorithm>
#include <filesystem>

#include "engine/menu/menu_rows.h"
#include "engine/menu/menu_settings.h"
#include "gameplay/bots.h"
#include "gameplay/health_floor.h"
#include "gameplay/prints.h"
#include "platform/decimal_text.h"
#include "shell/mission_catalog.h"
#include "shell/vars.h"

namespace kr::engine {

using namespace menu_settings;

namespace {

namespace fs = std::filesystem;

// Applied when the menu writes the setting; reading goes through the gameplay parser instead.
constexpr std::uint32_t kMaxHealthPacks = 3;

}  // namespace

// --- Matches

std::optional<menu::ResultsView> EngineMenuHost::final_scores() {
    Guard g(*this);
    // The flag is 1 only while the end-game screen is the content GUI; follow_content_gui puts it
    // back to 0 for any other GUI, so the scores vanish with that screen.
    if (cache_.results_up != 1) {
        return std::nullopt;
    }
    HostContext& host = g.host;
    const std::string local = setting(host.user.vars, "player.name");
    menu::ResultsView view;
    const gameplay::FinalRows rows = gameplay::results_rows(host.client.client_play);
    for (const gameplay::BoardRow& row : rows.team_rows) {
        view.teams.push_back(result_row(row.line, local));
    }
    // Only the teams are sorted here, highest score first. The stable sort leaves teams with equal
    // scores in the order results_rows gave them, and the players keep that function's order
    // throughout.
    std::stable_sort(
        view.teams.begin(), view.teams.end(),
        [](const menu::ResultRow& a, const menu::ResultRow& b) { return a.score > b.score; });
    for (const gameplay::BoardRow& row : rows.player_rows) {
        view.players.push_back(result_row(row.line, local));
        // One player line with counters is enough to show them for the whole table; once true, the
        // flag stays true for the remaining rows.
        view.show_kda = view.show_kda || result_line_has_counters(row.line);
    }
    const fs::path announced(host.loading.mission_path);
    // The title is looked up by the bare file name, so a path like a/b.mis asks for "b". With no
    // mission path the stem is empty and the title stays unset.
    if (!announced.stem().empty()) {
        shell::CatalogNotices notices;
        view.map_title = shell::mission_display_name(host.data.catalog, host.data.assets,
                                                     announced.stem().string(), notices);
    }
    const double progress = platform::parse_number_lenient(host.loading.progress_text);
    // A text that parses to zero or less leaves load_progress at its default.
    if (progress > 0.0) {
        view.load_progress = static_cast<float>(progress);
    }
    // The countdown runs on the host clock, the clock of the rules' timer
    // that loads the next mission.
    const std::uint64_t now = host.timers.clock_ms;
    // With a pause of 20 s, a start at 5000 ms and the clock at 12500 ms, 7500 ms have passed and
    // 12.5 s are left. A start later than the clock counts as no time passed, because the unsigned
    // subtraction would wrap to a huge value, and an expired pause gives 0 instead of a negative
    // number.
    const auto seconds_left = [now](std::uint32_t pause_s, std::uint64_t since_ms) {
        const std::uint64_t elapsed_ms = now >= since_ms ? now - since_ms : 0;
        const float left = static_cast<float>(pause_s) - static_cast<float>(elapsed_ms) / 1000.0f;
        return left > 0.0f ? left : 0.0f;
    };
    // Requiring server_state to hold a value is what allows it to be dereferenced further down.
    const bool hosted = !host.client.client_replication && host.rules.server_state.has_value();
    if (!hosted) {
        // A remote server's match: its next mission comes the round pause
        // after its end of the game arrived; without that end, no time is
        // known.
        const std::optional<std::uint64_t> end = host.client.received.game_end_ms;
        // An unknown end gives the same 0 as a countdown that has run out. This path returns with
        // scrum and hosted still at their defaults.
        view.next_map_in = end ? seconds_left(gameplay::kRoundPauseSeconds, *end) : 0.0f;
        return view;
    }
    const gameplay::ServerState& state = *host.rules.server_state;
    // A hosted match uses the pause from its own server state, not the constant used for remote
    // servers, and counts from the moment the end-game screen came up here.
    view.next_map_in = seconds_left(state.round_pause_s, cache_.results_time);
    view.scrum = state.scrum;
    view.hosted = true;
    return view;
}

std::vector<menu::VoteMap> EngineMenuHost::vote_maps() {
    Guard g(*this);
    std::vector<menu::VoteMap> maps;
    for (const gameplay::MapListEntry& entry : g.host.client.client_play.map_list) {
        maps.push_back({entry.mission, entry.title});
    }
    return maps;
}

bool EngineMenuHost::vote_available() {
    Guard g(*this);
    // A client of a remote server can open the vote whatever the local rules hold. Otherwise a
    // local server state must exist and be marked multiplayer; having none means no.
    if (g.host.client.client_replication) {
        return true;
    }
    return g.host.rules.server_state && gameplay::flag_set(g.host.rules.server_state->multiplayer);
}

std::vector<menu::MissionRow> EngineMenuHost::mission_list() {
    Guard g(*this);
    shell::CatalogNotices notices;
    // The notices gathered while loading go no further than this local, so the menu gets rows and
    // no messages.
    return mission_rows(
        shell::load_mission_catalog(g.host.data.catalog, g.host.data.assets, notices));
}

std::vector<menu::GameModeRow> EngineMenuHost::game_modes() {
    // The table is constant, so no Guard is taken. The numbers run from 0 to 3, and the last value
    // is true for the two team modes alone.
    return {
        {"Battlemode", 0, false},
        {"Team Battlemode", 1, true},
        {"Scrum", 2, false},
        {"Team Scrum", 3, true},
    };
}

std::uint64_t EngineMenuHost::bot_limit() {
    // saved_host_game caps the stored bot count at the same constant, so the menu and a restored
    // setup agree on the maximum.
    return kBotLimit;
}

std::vector<std::string> EngineMenuHost::bot_roster() {
    std::vector<std::string> names;
    for (const gameplay::BuiltinBot& bot : gameplay::kBuiltinBots) {
        names.emplace_back(bot.name);
    }
    return names;
}

menu::TextureHandle EngineMenuHost::mission_preview(const std::string&, menu::PixelSize) {
    return nullptr;
}

bool EngineMenuHost::replace_bots() {
    Guard g(*this);
    return replace_bots_setting(g.host.user.vars);
}

std::uint32_t EngineMenuHost::min_health_packs() {
    Guard g(*this);
    return gameplay::parse_min_health_packs(setting(g.host.user.vars, "server.min_health_packs"));
}

void EngineMenuHost::set_min_health_packs(std::uint32_t count) {
    Guard g(*this);
    // The count is stored as decimal text after the cap: 2 is kept as "2", while 5 becomes "3".
    shell::set_setting_string(g.host.user.vars, "server.min_health_packs",
                              std::to_string(std::min(count, kMaxHealthPacks)));
}

std::optional<menu::LoadingStatus> EngineMenuHost::loading_status() {
    Guard g(*this);
    const HostContext& host = g.host;
    // Only the front of the stack counts, as in show_legacy_gui; a loading GUI further down
    // reports no load. The emptiness test has to come first because front() needs an element.
    if (host.legacy.dialogs.empty() || host.legacy.dialogs.front().kind != LegacyGui::loadingGui) {
        return std::nullopt;
    }
    menu::LoadingStatus status;
    // The server names the mission it loads as soon as the client is in;
    // until then the line says what the engine started (a join's server).
    status.title = host.client.received.load_info_text.empty()
                       ? host.loading.title_text
                       : host.client.received.load_info_text;
    // Until the engine has a status text, the line reads as a connection attempt instead of
    // staying blank.
    status.stage = host.loading.status_text.empty() ? "Connecting..." : host.loading.status_text;
    status.progress = host.loading.progress;
    return status;
}

}  // namespace kr::engine
