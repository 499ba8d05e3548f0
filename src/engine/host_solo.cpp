/*
 * Runs the solo campaign's cursor and starts solo games. The level list is loaded on first use and
 * kept in the host; select_solo_level places a cursor on it, and begin_solo_level steps that
 * cursor to the next level whose mission is in the game data and packs its rules for the gameplay
 * side. start_solo and start_tutorial put up the loading screen, let the rules choose the start,
 * and connect with the arguments they return.
 */
#include "engine/host_solo.h"

#include <string>
#include <string_view>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console_log.h"
#include "engine/host_user_files.h"
#include "engine/legacy_gui.h"
#include "engine/lending.h"
#include "engine/local_link.h"
#include "game/fmt.h"
#include "gameplay/mode_names.h"
#include "shell/solo_run.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

// Lenient parse of a named level parameter, narrowed to float for the rules fields of that width.
float number_f32(const shell::CampaignLevel& level, std::string_view field) {
    return static_cast<float>(
        game::parse_number_lenient(shell::solo_level_parameters(level, field)));
}

double number_f64(const shell::CampaignLevel& level, std::string_view field) {
    return game::parse_number_lenient(shell::solo_level_parameters(level, field));
}

}  // namespace

// Only a non-empty list is kept, so after a failed load the next call reads the campaign again.
// The pointer refers to the list inside the host and is null when there are no levels.
const std::vector<shell::CampaignLevel>* solo_levels(HostContext& host) {
    if (!host.solo_levels) {
        std::vector<shell::CampaignLevel> levels =
            shell::load_campaign_levels(host.assets.asset_root);
        if (levels.empty()) {
            console_log(host.console, 1, "shell: no solo levels");
            return nullptr;
        }
        host.solo_levels = std::move(levels);
    }
    return &*host.solo_levels;
}

bool select_solo_level(HostContext& host, std::uint32_t n) {
    const std::vector<shell::CampaignLevel>* levels = solo_levels(host);
    if (levels == nullptr) {
        return false;
    }
    // Built in a local first: a number the campaign does not have returns false and leaves the
    // current run untouched.
    std::optional<shell::SoloRun> cursor = shell::campaign_level_at(*levels, n);
    if (!cursor) {
        return false;
    }
    host.solo_run = std::move(cursor);
    return true;
}

std::optional<gameplay::SoloStart> begin_solo_level(HostContext& host, bool restart) {
    // A cursor just placed has taken no step toward its level yet.
    if (restart &&
        (!host.solo_run || host.solo_run->level_number + 1 > host.solo_run->start_level)) {
        // With start_level 3, a level_number of 2 gives 3 > 3, so the placed cursor is kept; at 3
        // it gives 4 > 3 and the run goes back to level 1.
        if (!select_solo_level(host, 1)) {
            return std::nullopt;
        }
    }
    if (!host.solo_run) {
        return std::nullopt;
    }
    // A reference, so that the steps taken below stay in the host's cursor, including those over
    // skipped levels.
    shell::SoloRun& run = *host.solo_run;
    const shell::CampaignLevel* level = shell::next_campaign_level(run);
    // Bounds the search even if the cursor keeps yielding levels. With 2 levels, the first two
    // misses count 2 down to 0 and a third gives up.
    std::size_t attempts = run.levels.size();
    while (level != nullptr) {
        const std::string path = assets::mission_asset_path(level->mission);
        if (assets::asset_exists(host.assets, path)) {
            // Progress is recorded only for a level whose mission was found, never for a skipped
            // one.
            const std::string name = shell::get_setting_string(host.vars, "player.name");
            host_mark_level_reached(host, name, run.level_number);
            // Position and number are read after the stepping, so they describe the level found.
            return gameplay::SoloStart{path, read_solo_level_rules(*level), run.position,
                                       run.level_number};
        }
        console_log(host.console, 1,
                    "solo: " + path + " is not in the game data; level " +
                        std::to_string(run.level_number) + " skipped");
        if (attempts == 0) {
            console_log(host.console, 1, "solo: no level of the campaign is in the game data");
            return std::nullopt;
        }
        --attempts;
        level = shell::next_campaign_level(run);
    }
    return std::nullopt;
}

// Fills the rules by parameter name. The medal and tank-class values keep double precision, the
// other numbers are floats.
gameplay::SoloLevelRules read_solo_level_rules(const shell::CampaignLevel& level) {
    gameplay::SoloLevelRules r;
    r.name = level.mission;
    r.bronze = number_f64(level, "bronze");
    r.silver = number_f64(level, "silver");
    r.gold = number_f64(level, "gold");
    r.light = number_f64(level, "light");
    r.medium = number_f64(level, "medium");
    r.heavy = number_f64(level, "heavy");
    r.damage_scale = number_f32(level, "damage_scale");
    r.armor_scale = number_f32(level, "armor_scale");
    r.fire_scale = number_f32(level, "fire_scale");
    r.start_bots = number_f32(level, "start_bots");
    r.max_live_bots = number_f32(level, "max_live_bots");
    r.max_spawn_bots = number_f32(level, "max_spawn_bots");
    r.end_bots = number_f32(level, "end_bots");
    r.min_bot_ticks = number_f32(level, "min_bot_ticks");
    r.max_bot_ticks = number_f32(level, "max_bot_ticks");
    r.max_mission_ticks = number_f32(level, "max_mission_ticks");
    r.quick_shot_time = number_f32(level, "quick_shot_time");
    r.bronze_pts = number_f32(level, "bronze_pts");
    r.silver_pts = number_f32(level, "silver_pts");
    r.gold_pts = number_f32(level, "gold_pts");
    r.boss_pts = number_f32(level, "boss_pts");
    r.brain_pts = number_f32(level, "brain_pts");
    // A level type that does not parse is played as Battle.
    r.level_type = gameplay::parse_level_type(shell::solo_level_parameters(level, "level_type"))
                       .value_or(gameplay::LevelType::Battle);
    return r;
}

void start_solo(HostContext& host, gameplay::HostHooks& hooks) {
    change_server_state(host).solo_campaign = false;
    host.return_screen = static_cast<std::uint8_t>(LegacyGui::tankSelectionGui);
    prepare_to_load(host);
    // The rules call is an argument, so it has finished before connect_with_args begins.
    connect_with_args(host, hooks, rules_start_solo_level(host, hooks));
}

// Same sequence as start_solo, but with the player screen to return to and the target practice
// rules; it does not move the campaign cursor itself.
void start_tutorial(HostContext& host, gameplay::HostHooks& hooks) {
    change_server_state(host).solo_campaign = false;
    host.return_screen = static_cast<std::uint8_t>(LegacyGui::loadPlayerGui);
    prepare_to_load(host);
    connect_with_args(host, hooks, rules_start_target_practice(host, hooks));
}

}  // namespace kr::engine
