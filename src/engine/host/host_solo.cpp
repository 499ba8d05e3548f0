/*
 * Carries a shell::SoloRun, the campaign cursor kept in SoloState, from level to level and passes
 * the player's figures between it and the match record. Starting a level steps the cursor until it
 * stands on a mission the game data has. Between levels the figures travel in a circle: from the
 * record into a SoloTally, from there into the cursor, through the level summary, and back into
 * the record, so the two mappings between record and cursor have to mirror each other. The local
 * player is found through the local link's server end, and the code copes with there being none.
 */
#include "engine/host/host_solo.h"

#include <string>
#include <string_view>
#include <utility>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "gameplay/campaign.h"
#include "gameplay/hud_state.h"
#include "gameplay/match_flow.h"
#include "gameplay/mode_names.h"
#include "platform/decimal_text.h"
#include "shell/solo_run.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

// The text is parsed as a double and then narrowed, so a value such as 0.1 is rounded to the
// nearest float here.
float number_f32(const shell::CampaignLevel& level, std::string_view field) {
    return static_cast<float>(
        platform::parse_number_lenient(shell::solo_level_parameters(level, field)));
}

double number_f64(const shell::CampaignLevel& level, std::string_view field) {
    return platform::parse_number_lenient(shell::solo_level_parameters(level, field));
}

// Serves both as the index of the boss count in class_kills and as the number of tank classes
// before it. Indexes 0 to 2 line up with the first three entries of the cursor's kills, whose
// fourth entry holds brains instead, so a loop over all four would mix bosses with brains.
constexpr std::size_t kBossKills = 3;

// An absent count reads as 0. A count above 2147483647 turns negative here, and stored_count turns
// it back into the same stored value.
std::int32_t count_of(const std::optional<std::uint32_t>& field) {
    return static_cast<std::int32_t>(field.value_or(0));
}

// The reverse of count_of: -1 is stored as 4294967295, which count_of reads as -1 again.
std::uint32_t stored_count(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

// The record of the player at the local link's server end, when bound.
gameplay::MatchPlayer* local_record(const LocalLink& link, RulesPart& rules) {
    if (!link.server_end) {
        return nullptr;
    }
    const auto player = player_connection(rules.match, *link.server_end);
    if (!player) {
        return nullptr;
    }
    // The state is asked for change only once a player is bound to the connection, so a lookup
    // that fails before this point leaves it alone.
    gameplay::ServerState& state = change_server_state(rules);
    const auto found = state.players.find(*player);
    // The pointer leads into the state's own player table and must not be held past the removal of
    // that entry; the callers here use it at once.
    return found != state.players.end() ? &found->second : nullptr;
}

// The run's figures after its tally, every one of them present, so that the
// next level goes on from them.
void give_back_figures(gameplay::MatchPlayer& record, const shell::SoloRun& run) {
    record.lives = run.lives;
    record.campaign_score = run.score;
    for (std::size_t k = 0; k < kBossKills; ++k) {
        record.class_kills[k] = stored_count(run.kills[k]);
    }
    record.brains = stored_count(run.kills[3]);
    record.brains_max = stored_count(run.brain_goal);
    // The survival mark travels in the record's deaths and the boss mark in its boss kills.
    // solo_tally reads both from the same places, so a change to one side needs the same change on
    // the other.
    record.deaths = stored_count(run.survival_bonus_done);
    record.class_kills[kBossKills] = stored_count(run.boss_bonus_due);
}

}  // namespace

const std::vector<shell::CampaignLevel>* solo_levels(SoloState& solo, const DataPart& data,
                                                     ConsoleLog& log) {
    if (!solo.levels) {
        std::vector<shell::CampaignLevel> levels =
            shell::load_campaign_levels(data.assets.asset_root);
        // An empty result is not kept, so the next call reads the file again and warns again if
        // there is still nothing.
        if (levels.empty()) {
            console_log(log, LogLevel::warning, "shell: no solo levels");
            return nullptr;
        }
        solo.levels = std::move(levels);
    }
    return &*solo.levels;
}

bool select_solo_level(SoloState& solo, const DataPart& data, ConsoleLog& log, std::uint32_t n) {
    const std::vector<shell::CampaignLevel>* levels = solo_levels(solo, data, log);
    if (levels == nullptr) {
        return false;
    }
    // The new cursor is looked up before anything in solo is touched, which is what leaves the old
    // run and its summary whole when level n does not exist.
    std::optional<shell::SoloRun> cursor = shell::campaign_level_at(*levels, n);
    if (!cursor) {
        return false;
    }
    solo.run = std::move(cursor);
    solo.level_summary.reset();
    solo.hiscore_found = false;
    // Ranks count from 0, so the table's size is one past the last place and stands for no place
    // at all.
    solo.hiscore_rank = static_cast<unsigned>(shell::kHiScoreTableSize);
    solo.game_over_shown = false;
    return true;
}

std::optional<gameplay::SoloStart> begin_solo_level(SoloState& solo, const DataPart& data,
                                                    UserDataPart& user, ConsoleLog& log,
                                                    bool restart) {
    // A cursor just placed has taken no step toward its level yet.
    if (restart && (!solo.run || solo.run->level_number + 1 > solo.run->start_level)) {
        // Reached without a cursor or with one that has moved. With start_level 5, a cursor at
        // level_number 4 gives 5 > 5 and is kept, while one that has stepped to 5 gives 6 > 5 and
        // is replaced.
        if (!select_solo_level(solo, data, log, 1)) {
            return std::nullopt;
        }
    }
    if (!solo.run) {
        return std::nullopt;
    }
    shell::SoloRun& run = *solo.run;
    // Each call steps the run itself, so run.position and run.level_number below belong to the
    // level being tried, not to the one before it.
    const shell::CampaignLevel* level = shell::next_campaign_level(run);
    // Bounds the walk in case the cursor keeps yielding levels. With 3 levels the count goes 3, 2,
    // 1, 0 and the fourth missing mission ends the search.
    std::size_t attempts = run.levels.size();
    while (level != nullptr) {
        const std::string path = assets::mission_asset_path(level->mission);
        if (assets::asset_exists(data.assets, path)) {
            const std::string name = shell::get_setting_string(user.vars, "player.name");
            // The mark is made only after the mission is found, so a skipped level does not count
            // as reached.
            host_mark_level_reached(user, log, name, run.level_number);
            return gameplay::SoloStart{path, read_solo_level_rules(*level), run.position,
                                       run.level_number};
        }
        console_log(log, LogLevel::warning,
                    "solo: " + path + " is not in the game data; level " +
                        std::to_string(run.level_number) + " skipped");
        if (attempts == 0) {
            console_log(log, LogLevel::warning,
                        "solo: no level of the campaign is in the game data");
            return std::nullopt;
        }
        --attempts;
        level = shell::next_campaign_level(run);
    }
    return std::nullopt;
}

gameplay::SoloLevelRules read_solo_level_rules(const shell::CampaignLevel& level) {
    gameplay::SoloLevelRules r;
    r.name = level.mission;
    // The six numbers from bronze to heavy stay doubles; those after them are narrowed to float.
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
    r.level_type = gameplay::parse_level_type(shell::solo_level_parameters(level, "level_type"))
                       .value_or(gameplay::LevelType::Battle);
    return r;
}

SoloTally solo_tally(const LocalLink& link, const RulesPart& rules) {
    const gameplay::ServerState& state = read_server_state(rules);
    SoloTally tally;
    // These two belong to the match and not to a player's record, so they are filled in even when
    // no local player is found.
    tally.position = state.campaign_level.value_or(0);
    tally.level_number = state.campaign_counter.value_or(0);
    const std::optional<gameplay::MatchPlayer> player = local_match_player(link, rules);
    if (!player) {
        return tally;
    }
    tally.lives = player->lives.value_or(0);
    tally.score = player->campaign_score.value_or(0.0);
    for (std::size_t k = 0; k < kBossKills; ++k) {
        tally.kills[k] = count_of(player->class_kills[k]);
    }
    tally.kills[3] = count_of(player->brains);
    tally.brain_goal = count_of(player->brains_max);
    tally.survival_bonus_done = count_of(player->deaths);
    tally.boss_bonus_due = count_of(player->class_kills[kBossKills]);
    return tally;
}

void take_solo_tally(shell::SoloRun& run, const SoloTally& tally) {
    run.lives = tally.lives;
    run.score = tally.score;
    run.kills = tally.kills;
    run.brain_goal = tally.brain_goal;
    run.survival_bonus_done = tally.survival_bonus_done;
    run.boss_bonus_due = tally.boss_bonus_due;
    // The cursor follows the match's place in the campaign, not its own. A match without a
    // campaign level gives position 0, which apply_solo_level_scales treats as no current level.
    run.position = tally.position;
    run.level_number = tally.level_number;
}

void apply_solo_level_scales(const SoloState& solo, RulesPart& rules, gameplay::HostHooks& hooks) {
    if (!solo.run) {
        return;
    }
    const shell::SoloRun& run = *solo.run;
    // Positions count from 1: position 1 is levels[0], and with 10 levels position 10 is the last.
    // The test also keeps the subtraction below from wrapping at 0.
    if (run.position < 1 || run.position > run.levels.size()) {
        return;
    }
    const gameplay::SoloLevelRules level = read_solo_level_rules(run.levels[run.position - 1]);
    (void)lend_server_state(rules, hooks,
                            [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                gameplay::set_level_scales(state, h, level.damage_scale,
                                                           level.armor_scale, level.fire_scale);
                            });
}

void show_local_lives(ClientPart& client, const LocalLink& link, const RulesPart& rules) {
    std::string text = "3";
    if (const std::optional<gameplay::MatchPlayer> player = local_match_player(link, rules)) {
        text = player->lives ? std::to_string(*player->lives) : std::string();
    }
    gameplay::set_lives(client.client_play.hud, text);
}

void clear_pending_level(SoloState& solo, const LocalLink& link, RulesPart& rules) {
    if (!solo.run) {
        return;
    }
    solo.run->kills = {};
    solo.level_summary.reset();
    if (gameplay::MatchPlayer* record = local_record(link, rules)) {
        // The next solo_tally reads these two as the boss and survival marks, so leftovers would
        // carry this level's boss kills and deaths into the next level's tally.
        record->class_kills[kBossKills] = 0;
        record->deaths = 0;
    }
}

void prepare_next_solo_level(HostContext& host, gameplay::HostHooks& hooks) {
    if (!host.legacy.front_end) {
        return;
    }
    const LocalLink& link = host.link;
    const bool own_server = link.client_end && link.server_end &&
                            session_is_live(host.link, *link.server_end, RemoteSessionCheck{});
    if (host.solo.run && own_server &&
        gameplay::flag_set(read_server_state(host.rules).solo_campaign)) {
        // The cursor is moved out of the host while it is tallied. Only the branch with lives left
        // puts it back, so in the other one leave_game already finds the host without a cursor.
        shell::SoloRun run = *std::exchange(host.solo.run, std::nullopt);
        take_solo_tally(run, solo_tally(host.link, host.rules));
        if (run.lives > 0) {
            // Has to come before the figures are given back, because the record must receive them
            // as they stand after the tally.
            std::optional<shell::LevelTally> summary = shell::campaign_level_summary(run);
            if (gameplay::MatchPlayer* record = local_record(host.link, host.rules)) {
                give_back_figures(*record, run);
            }
            host.solo.level_summary = std::move(summary);
            host.solo.run = std::move(run);
            // Reads the lives from the record, so it follows give_back_figures.
            show_local_lives(host.client, host.link, host.rules);
        } else {
            host.solo.level_summary.reset();
            host.legacy.return_screen = static_cast<std::uint8_t>(LegacyGui::soloPlayGui);
            leave_game(host, hooks);
        }
    }
    HostDialogEffects effects(host);
    set_dialog_content(host.legacy, effects, LegacyGui::soloPlayGui);
}

void leave_to_screen(HostContext& host, gameplay::HostHooks& hooks) {
    host.solo.run.reset();
    host.solo.level_summary.reset();
    host.time_scale = shell::SettingValue(shell::IntForm{1});
    // Set before leave_game, so that the screen to return to is known when the game is left.
    host.legacy.return_screen = static_cast<std::uint8_t>(LegacyGui::tankSelectionGui);
    leave_game(host, hooks);
}

}  // namespace kr::engine
