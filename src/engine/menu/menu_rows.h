#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/data/registry.h"
#include "assets/mods.h"
#include "menu/menu_host.h"
#include "net/server_browser.h"
#include "shell/catalog.h"
#include "shell/hiscores.h"
#include "shell/level_tally.h"
#include "shell/solo_run.h"
#include "shell/vars.h"

// The rows the engine's menu host answers with, each built from the engine's
// own records: tank choices, the Host form's bots, map rows, the Results
// rows of the score-board lines, the solo tally and level rows, high scores,
// mods, the browser's player lists and the roster's profiles. Every builder
// keeps the order of its input and none fails: text from outside (score-board
// lines, server replies, the credits file) only ever gives odd rows.
namespace kr::engine {

// One row of the built-in tank table, in menu order.
struct TankTableRow {
    std::string_view label;
    // Under "models/tanks".
    std::string_view shape_file;
    std::string_view jar_file;
    // The tank definition its stats come from.
    std::string_view definition;
    // max_speed, accel_rate, turn_rate, damage_amount, armor_scale when the
    // definition or a field is missing.
    std::array<float, 5> defaults{};
};

inline constexpr std::array<TankTableRow, 4> kTankTable{{
    {"Light", "tank01.dts", "brainjar01.dts", "LightTank", {15.9f, 14.0f, 61.0f, 11.8f, 1.0f}},
    {"Medium", "tank02.dts", "brainjar02.dts", "MediumTank", {11.9f, 12.0f, 68.0f, 14.0f, 1.0f}},
    {"Heavy", "tank03.dts", "brainjar03.dts", "HeavyTank", {9.1f, 8.5f, 82.0f, 21.0f, 1.0f}},
    {"Baby Boss", "tank05.dts", "brainjar04.dts", "BabyBoss", {16.0f, 15.0f, 61.0f, 10.0f, 1.8f}},
}};

// The folder of the tank and brain-jar shapes.
inline constexpr std::string_view kTankShapeFolder = "models/tanks";

// What a locked Baby Boss tells the player.
inline constexpr std::string_view kBabyBossLockHint =
    "Score more than 500,000 points in a solo campaign to unlock.";

// The four tanks with their stat bars from the definitions (defaults where a
// definition or field is missing or empty); the fourth locked unless the
// Baby Boss is unlocked.
std::vector<menu::TankChoice> tank_choice_rows(const assets::DefRegistry& defs,
                                               bool baby_boss_unlocked);

// The Host form's n bots read back from "server.bot.{i}", "server.bot_team.{i}"
// and "server.bot_name.{i}".
std::vector<menu::BotSetup> bots_from_settings(const shell::Vars& settings, std::size_t n);

// "Green", "Blue", "Red", "Moon" for worlds 1 to 4, "Special" otherwise.
std::string_view world_label(std::uint32_t world);

// One map row per catalog entry, in catalog order.
std::vector<menu::MissionRow> mission_rows(std::span<const shell::MapListing> catalog);

// Each id's mission path (the reverse is shell::mission_ids_of_paths).
std::vector<std::string> mission_paths_of_ids(std::span<const std::string> ids);

// One Results row of a TAB-separated score-board line; `local` is the local
// player's name (empty: no row is local).
menu::ResultRow result_row(std::string_view line, std::string_view local);
// Whether the line carries the kills, deaths and assists: a line gains its
// seventh field only once the score board has written the counters.
bool result_line_has_counters(std::string_view line);

// "Bronze tanks", "Silver tanks", "Gold tanks", "Brains"; empty past 3.
std::string_view tally_class_name(std::uint8_t kind);

// One tally line per row of a level tally, in order.
std::vector<menu::TallyLine> tally_lines(std::span<const shell::TallyRow> rows);

// The tally's counting steps as the menu plays them.
std::vector<menu::TallyEvent> tally_events(std::span<const shell::TallyStep> steps);

// The Solo screen's level rows; `reached` is the highest level the player
// has reached, `mission_title` the catalog title of a mission id.
std::vector<menu::SoloLevelEntry> level_rows(
    std::span<const shell::CampaignLevelRow> levels, std::uint32_t reached,
    const std::function<std::string(std::string_view)>& mission_title);

// High-score entries paired with their saved starts; the shorter list
// decides the length.
std::vector<menu::HighScoreRow> high_score_rows(
    std::span<const shell::HiScore> entries, std::span<const std::optional<std::uint32_t>> starts);

// The enabled mods first, in the enabled list's order (names not installed
// give no row), then the other installed mods in installation order.
std::vector<menu::ModEntry> mod_rows(std::span<const assets::ModRecord> installed,
                                     std::span<const std::string> enabled);

// A server's (team text, name) entries paired with its per-player numbers
// (the scores; 0 past the numbers' end).
std::vector<menu::ServerPlayer> server_player_rows(
    std::span<const std::pair<std::string, std::string>> players,
    std::span<const std::int16_t> numbers);

// The menu's row of a server the browser found.
menu::ServerRow menu_server_row(const net::ServerRow& row);

// The roster's profiles of slots [first, first + count), in slot order.
std::vector<menu::PlayerProfile> profile_rows(const shell::Vars& roster, std::size_t first,
                                              std::size_t count);

}  // namespace kr::engine
