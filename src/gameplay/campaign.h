#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// The solo campaign's rules. The host owns the campaign's levels and hands
// the rules one level at a time; the rules push the level's difficulty to
// the host's scale table, spawn the enemy bots by the level's mix, tick every
// 5 seconds to end the level or bring the next bot, score the player's kills
// (with quick-shot bonuses and extra lives) and end the game with the last
// life.
namespace kr::gameplay {

struct HostHooks;

inline constexpr std::uint32_t kCampaignTickMs = 5000;
// A level does not end in the second after a credited kill or brain.
inline constexpr std::int64_t kLevelEndGraceMs = 1000;
inline constexpr std::string_view kGameOverText = "G A M E  O V E R";

// The level rules, or a record with an empty name, all numbers 0 and the
// level type Battle when the state has none.
SoloLevelRules campaign_rules_or_zero(const ServerState& state);

// Takes the level to play from the host (a fresh start when the counter is
// absent or 0), keeps its number, counter and rules and pushes its scales;
// gives its mission ("" when the host has none, nothing changed).
std::string start_campaign_level(ServerState& state, HostHooks& host);
// Reads the nine bot tank classes' own scales from the game data and pushes
// the scale table for campaign level 1.
void load_tank_scales(ServerState& state, HostHooks& host);
// Zeroes the level's bot counters, draws the first spawn countdown and files
// the first campaign tick 5 s later; gives its timer id.
std::optional<std::uint32_t> start_campaign_ticks(ServerState& state, HostHooks& host);
// The level's first enemies, and its boss on a boss level.
void spawn_level_bots(ServerState& state, HostHooks& host);
// Pushes the scale table for damage s1, armour 1/s2 and fire 1/s3. A factor
// that comes out infinite or not a number (a zero scale) counts as 1.
void set_level_scales(ServerState& state, HostHooks& host, float damage, float armour, float fire);
// One enemy bot of the named tank class, or of the class the level's medal
// and size mixes draw; in team Red at a spawn point of the green group.
void spawn_enemy_bot(ServerState& state, HostHooks& host,
                     const std::optional<std::string>& tank_class);
// Draws the campaign ticks until the next spawn check: from min_bot_ticks to
// max_bot_ticks.
void reset_spawn_countdown(ServerState& state);
// The campaign's 5-second tick while a level runs: ends the level (enough
// kills, the boss down, every brain collected, the tick limit) or counts
// down to the next enemy bot and files the next tick.
void campaign_tick(ServerState& state, HostHooks& host);
// A tank destroyed in a campaign level: a credited kill scores, a bot lost
// otherwise is replaced, a player's tank costs a life.
void campaign_tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                             ObjectId killer);

}  // namespace kr::gameplay
