#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gameplay/mode_names.h"
#include "gameplay/object_registry.h"
#include "gameplay/timed_event.h"

// The whole match state of one game server. The host owns it and lends it to
// the rules for the length of each call; the rules act on the engine only
// through HostHooks and keep no reference after a call returns.
namespace kr::gameplay {

struct HostHooks;

using PlayerId = std::uint32_t;

// An optional flag has three states; wherever it is tested only true counts.
using OptionalFlag = std::optional<bool>;
inline bool flag_set(const OptionalFlag& flag) {
    return flag.value_or(false);
}

// How a player is connected. Kinds 2 and 3 exist in the type but no path of
// this system makes them: a kind-2 record is not listed in client_ids, a
// kind-3 record is listed but keeps no scores.
enum class ConnectionKind : std::uint8_t {
    local_client = 0,
    remote_client = 1,
    unlisted = 2,
    scoreless = 3,
    bot = 4,
};

// A score slot that is absent, holds a value, or marks a record that keeps no
// score, kills or deaths at all.
struct NoScores {
    bool operator==(const NoScores&) const = default;
};
using PlayerScore = std::variant<std::monostate, double, NoScores>;

// One roster entry: a tank kind name ("GoldHeavyTank"), the bot's shown name
// and a team text (a team name, a team id in decimal, or anything else for
// none).
struct BotSlot {
    std::string tank;
    std::string name;
    std::string team;
    bool operator==(const BotSlot&) const = default;
};

BotSlot new_bot_slot(std::string_view tank, std::string_view name, std::string_view team);

// The rules of one campaign level, as the host builds them from the level's
// fields.
struct SoloLevelRules {
    std::string name;
    double bronze = 0.0;
    double silver = 0.0;
    double gold = 0.0;
    double light = 0.0;
    double medium = 0.0;
    double heavy = 0.0;
    float damage_scale = 0.0f;
    float armor_scale = 0.0f;
    float fire_scale = 0.0f;
    float start_bots = 0.0f;
    float max_live_bots = 0.0f;
    float max_spawn_bots = 0.0f;
    float end_bots = 0.0f;
    float min_bot_ticks = 0.0f;
    float max_bot_ticks = 0.0f;
    float max_mission_ticks = 0.0f;
    float quick_shot_time = 0.0f;
    float bronze_pts = 0.0f;
    float silver_pts = 0.0f;
    float gold_pts = 0.0f;
    float boss_pts = 0.0f;
    float brain_pts = 0.0f;
    LevelType level_type = LevelType::Battle;
    bool operator==(const SoloLevelRules&) const = default;
};

struct MatchPlayer {
    PlayerId id = 0;
    ConnectionKind kind = ConnectionKind::local_client;
    PlayerScore score;
    std::optional<double> score_total;
    std::optional<double> campaign_score;
    std::optional<std::int64_t> last_kill_ms;
    std::optional<double> joined_time_left_s;
    std::optional<std::string> plain_name;
    std::optional<std::string> bot_ai;
    std::optional<std::uint32_t> kills;
    std::optional<std::uint32_t> deaths;
    std::optional<std::int32_t> lives;
    // Campaign kills by bot class: Bronze, Silver, Gold, Boss.
    std::array<std::optional<std::uint32_t>, 4> class_kills{};
    std::optional<std::uint32_t> quick_shots;
    std::optional<std::uint32_t> brains;
    std::optional<std::uint32_t> bot_slot;
    std::optional<std::string> name;
    bool named = false;
    std::optional<ObjectId> tank;
    std::optional<std::uint16_t> tank_def;
    std::optional<std::uint16_t> bot_def;
    // 0 blue, 1 green, 2 none.
    std::uint8_t team = 2;
    OptionalFlag admin;
    OptionalFlag super_admin;
    bool ai_driving = false;
    // Mission load phase of the client; 255 for none.
    std::uint8_t phase = 255;
    std::string ban_key;
    std::optional<std::uint32_t> last_vote_call_ms;
    std::optional<std::uint32_t> last_cast_vote_ms;
    std::optional<std::uint32_t> last_map_list_ms;
    std::uint32_t chat_count = 0;
    bool gagged = false;
    std::uint64_t gag_time_ms = 0;
    std::uint32_t joined_ms = 0;
    // The brain total the campaign's brain level shows beside `brains`.
    std::optional<std::uint32_t> brains_max;
};

// Whether the record keeps a score at all (it is not in the no-scores state).
bool keeps_scores(const MatchPlayer& player);
// The round score when the record holds one.
std::optional<double> score_value(const MatchPlayer& player);

inline constexpr std::uint8_t kBlueTeam = 0;
inline constexpr std::uint8_t kGreenTeam = 1;
inline constexpr std::uint8_t kNoTeam = 2;

struct Team {
    std::string display_name;  // "Blue Team" or "Green Team"
    std::string colour;        // "Blue" or "Green"
    double score = 0.0;
    double score_total = 0.0;
    std::vector<PlayerId> members;
    std::uint32_t id = 0;
    std::uint8_t index = kBlueTeam;
};

// The name text of a team index used in messages and matched by
// team_index_of: "BlueTeam", "GreenTeam", "" for any other index.
const char* team_name_text(std::uint8_t index);

// An object the rules made for the running mission, or the marker that stands
// for the whole bot_tanks list at its place in the order of creation.
struct BotTanksMarker {
    bool operator==(const BotTanksMarker&) const = default;
};
using MissionObjectEntry = std::variant<ObjectId, BotTanksMarker>;

inline constexpr std::uint32_t kOwnerNone = 0;
inline constexpr std::uint32_t kOwnerPlayer = 1;

struct ObjectOwner {
    std::uint32_t kind = kOwnerNone;
    PlayerId player = 0;
    bool operator==(const ObjectOwner&) const = default;
};

struct KillStats {
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    std::uint32_t assists = 0;
    bool operator==(const KillStats&) const = default;
};

struct Vote {
    std::string mission_name;
    std::string mission_title;
    std::vector<PlayerId> yes_voters;
    std::vector<PlayerId> no_voters;
    std::uint32_t vote_end_ms = 0;
    std::uint32_t vote_timer = 0;
};

struct DamageHit {
    PlayerId attacker = 0;
    std::uint64_t time_ms = 0;
    bool operator==(const DamageHit&) const = default;
};

struct TankScales {
    float damage = 0.0f;
    float armour = 0.0f;
    float fire = 0.0f;
};

// The seconds between a round's end and the load of the next mission; no
// setting changes them, so a client of any server counts down the same.
inline constexpr std::uint32_t kRoundPauseSeconds = 3;

struct ServerState {
    // Match configuration and mode.
    float round_length_s = 900.0f;
    std::uint32_t round_pause_s = kRoundPauseSeconds;
    std::uint32_t vote_cooldown_ms = 180000;
    std::uint32_t stage2_delay_ms = 5000;
    bool scrum = false;
    bool teams = true;
    bool local_ai_driving = false;
    bool random_rotation = false;
    bool dedicated = false;
    OptionalFlag solo_campaign;
    OptionalFlag target_practice;
    // Unset before the first server start; false for a local game, true for a
    // network game.
    OptionalFlag multiplayer;
    // 0 Battlemode, 1 Team Battlemode, 2 Scrum, 3 Team Scrum.
    std::uint8_t legacy_game_mode = 0;
    std::string game_type;

    // Mission and rotation.
    std::vector<std::string> rotation;
    // The titles of the missions of `titled_rotation`, one for one, as the
    // host read them: read again only once `rotation` differs from it.
    std::vector<std::string> titled_rotation;
    std::vector<std::string> rotation_titles;
    std::string mission_name;
    std::string mission_title;
    std::optional<std::string> forced_next_mission;
    std::uint32_t mission_counter = 0;
    bool mission_loaded = false;
    std::optional<std::vector<MissionObjectEntry>> mission_objects;
    std::optional<std::vector<ObjectId>> bot_tanks;

    // Players, teams and bots.
    std::map<PlayerId, MatchPlayer> players;
    std::vector<PlayerId> client_ids;
    std::optional<std::vector<PlayerId>> bot_ids;
    std::int32_t player_count = 0;
    std::optional<std::vector<Team>> team_table;
    std::vector<BotSlot> bot_roster;
    std::map<ObjectId, ObjectOwner> object_owners;
    std::uint32_t next_id = 2000;

    // Timers and round.
    std::map<std::uint32_t, TimedEvent> timers;
    std::optional<std::uint32_t> round_timer;
    std::uint32_t round_start_ms = 0;
    bool round_armed = false;
    OptionalFlag game_running;
    OptionalFlag round_over;

    std::optional<Vote> vote;

    // Statistics. The damage log is only ever looked up by tank, never walked
    // in an order that reaches the world.
    std::unordered_map<ObjectId, std::vector<DamageHit>> damage_log;
    std::map<PlayerId, KillStats> kill_stats;
    bool stats_running = false;
    bool stats_changed = false;
    // The rules' per-object change lists, emptied at the first step of each
    // game (clear_object_changes); only looked up by object.
    std::unordered_map<ObjectId, std::vector<std::string>> object_changes;

    // Campaign.
    std::optional<SoloLevelRules> campaign_rules;
    std::optional<std::uint32_t> campaign_level;
    std::optional<std::uint32_t> campaign_counter;
    float bots_alive = 0.0f;
    float bots_spawned = 0.0f;
    float bots_killed = 0.0f;
    float spawn_countdown = 0.0f;
    std::array<TankScales, 9> tank_scales{};
    std::optional<std::uint32_t> campaign_timer;
    // Set once the player's last life is lost: the level's ticks stop and
    // the result is not recorded again.
    bool campaign_over = false;
    // Set while the host's scale table holds a campaign level's scales, so the
    // roster reset knows to give back the default one.
    bool campaign_scales = false;

    // Server information.
    std::string game_summary;
    std::string player_summary;

    // State of the rules' minimal standard generator.
    std::uint32_t random_seed = 0x5208dd0d;
};

ServerState new_server_state();

// Creates a human record of the given kind under the next id and returns it.
PlayerId add_match_player(ServerState& state, HostHooks& host, ConnectionKind kind);

// Only a target of kind 1 (a player) is looked up; a record that keeps no
// scores is not returned.
MatchPlayer* find_client_player(ServerState& state, std::uint32_t target_kind, PlayerId id);

// 2 for an empty text, without teams, or when no team's name (ASCII case
// ignored) or decimal id matches.
std::uint8_t team_index_of(const ServerState& state, std::string_view text);
// The first team of team_table with that index; none for kNoTeam or without
// a table.
const Team* team_with_index(const ServerState& state, std::uint8_t index);
Team* team_with_index(ServerState& state, std::uint8_t index);
// The team of the player's record; none without a record, a team or a table.
const Team* team_of_player(const ServerState& state, PlayerId player);
// The colour word of the first team with that index; "" otherwise.
std::string team_name_by_index(const ServerState& state, std::uint8_t index);

void add_mission_object(ServerState& state, ObjectId object);
void remove_object_links(ServerState& state, HostHooks& host, ObjectId object);
void publish_match_lists(const ServerState& state, HostHooks& host);

// When object_owners holds the object with owner kind 1: whether that player
// is in `players`, and the owner's id. Otherwise (false, 0).
std::pair<bool, PlayerId> player_of_tank(const ServerState& state, ObjectId object);

void remove_player(ServerState& state, HostHooks& host, PlayerId id);
void remove_mission_objects(ServerState& state, HostHooks& host);

// (number of client_ids, number of bot_ids).
std::pair<std::uint64_t, std::uint64_t> player_counts(const ServerState& state);
// The score of every client, then every bot; none for a missing record, no
// score, or a record that keeps none.
// Into `out`, which it replaces, so a caller that asks every step keeps one
// buffer.
void server_info_players_into(const ServerState& state, std::vector<std::optional<double>>& out);

// Seconds to a timer delay: the u32 count as f32, times 1000 in double
// precision, rounded half away from zero, clamped to the u32 range.
std::uint32_t delay_ms_from_seconds(float seconds);

}  // namespace kr::gameplay
