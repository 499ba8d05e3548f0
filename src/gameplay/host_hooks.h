#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gameplay/gameplay_data.h"
#include "gameplay/messages.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "platform/result.h"

// Everything the match rules may ask of the engine, in one table. The host
// lends the ServerState for the length of a rule call, so no operation here
// may reach the state; what they touch lives in the host. Operations on a
// player without a connection, a missing world or an unknown object do
// nothing and answer their none value.
namespace kr::gameplay {

// The settings the rules read and write, in the host's fixed key order.
enum class SettingKey : std::uint8_t {
    max_players = 0,
    replace_bots = 1,
    port = 2,
    display_on_master = 3,
    max_chat_len = 4,
    flood_protection_enabled = 5,
    kick_ban_time = 6,
    ban_time = 7,
    connection_error = 8,
    map_rotation = 9,
    map_rotation_random = 10,
    player_name = 11,
    player_team = 12,
    player_tank = 13,
};

inline constexpr std::uint8_t kSettingKeyCount = 14;

// The settings-store key of the setting ("server.max_players" ...).
const char* setting_key_text(SettingKey key);

// A target kind of send_to_player and deliver_message: only a player is
// addressed.
inline constexpr std::uint32_t kTargetPlayer = 1;

// What player_address gives for the client in the host's own process.
inline constexpr std::string_view kLocalAddress = "local";

// A member of a mission group: a nested group gives its name and the
// transform texts of its own children; any other child its transform text
// (position x y z, rotation axis x y z, angle in radians).
struct NestedGroup {
    std::string name;
    std::vector<std::string> transforms;
    bool operator==(const NestedGroup&) const = default;
};
using GroupMember = std::variant<std::string, NestedGroup>;

// One row of the scale table: a bot tank class and its damage, armour and
// fire scales as texts.
struct ScaleRow {
    std::string key;
    std::string damage;
    std::string armour;
    std::string fire;
    bool operator==(const ScaleRow&) const = default;
};

// The campaign level to play now.
struct SoloStart {
    std::string mission_name;
    SoloLevelRules rules;
    std::uint32_t level = 0;  // from 1
    std::uint32_t counter = 0;
};

using TeamNamePair = std::pair<std::uint32_t, std::string>;

struct HostHooks {
    virtual ~HostHooks() = default;

    // Settings, clock and console.
    virtual std::string get_setting(SettingKey key) = 0;
    virtual void set_setting(SettingKey key, std::string_view text) = 0;
    virtual std::vector<BotSlot> bot_slots() = 0;
    virtual double solo_player_record() = 0;
    virtual void record_solo_result(double points) = 0;
    virtual std::string platform_name() = 0;
    virtual std::uint32_t now_ms() = 0;
    // Returns a timer id (never 0, unique among pending timers) that comes
    // back through dispatch_timed_event once the delay has passed.
    virtual std::uint32_t schedule_event(std::uint32_t delay_ms) = 0;
    // An unknown or already fired id is ignored.
    virtual void cancel_event(std::uint32_t timer_id) = 0;
    virtual void console_print(std::string_view text) = 0;
    virtual void console_error(std::string_view text) = 0;

    // Messages, sounds and connections. A target kind other than
    // kTargetPlayer, or a player without a connection (a bot), gets nothing.
    virtual void send_to_player(std::uint32_t target_kind, PlayerId player,
                                const GameMessage& message) = 0;
    virtual void deliver_message(std::uint32_t target_kind, PlayerId player,
                                 const HudCommand& command) = 0;
    virtual void play_sound_2d(PlayerId player, std::uint16_t sound) = 0;
    virtual void play_sound_at(PlayerId player, std::uint16_t sound, std::string_view position) = 0;
    // kLocalAddress for the client in the host's process, "" without a
    // connection.
    virtual std::string player_address(PlayerId player) = 0;
    virtual void send_load_phase1(PlayerId player, std::string_view mission_counter) = 0;
    virtual Status send_load_phase2(PlayerId player, std::string_view mission_name,
                                    std::uint8_t phase, std::string_view mission_counter) = 0;
    virtual void reset_player_connection(PlayerId player) = 0;
    virtual void set_control_object(PlayerId player, ObjectId object) = 0;
    virtual void drop_player(PlayerId player, std::string_view reason) = 0;
    virtual void ban_player(std::string_view ban_key, std::string_view address,
                            std::string_view ban_time) = 0;
    virtual void allow_connections(bool on) = 0;
    virtual void list_on_master() = 0;
    virtual void unlist_from_master() = 0;
    virtual void set_port_request(std::string_view text) = 0;

    // Missions.
    virtual bool mission_exists(std::string_view path) = 0;
    virtual std::vector<std::string> list_missions(std::optional<std::uint8_t> world) = 0;
    // The mission's title without loading it; "" when it cannot be read.
    virtual std::string load_mission(std::string_view path) = 0;
    virtual void request_mission_change() = 0;
    virtual bool take_mission_change() = 0;
    virtual bool mission_change_pending() = 0;
    virtual void set_mission(std::string_view path) = 0;
    virtual bool has_mission() = 0;
    virtual void unload_mission() = 0;
    virtual std::string mission_music_track() = 0;
    // None when the loaded mission has no group of that name.
    virtual std::optional<std::vector<GroupMember>> mission_group_members(
        std::string_view name) = 0;

    // Game data.
    virtual void reload_game_data() = 0;
    virtual void reset_game_data() = 0;
    virtual const GameplayData& game_data() = 0;
    virtual void set_scale_table(const std::vector<ScaleRow>& rows) = 0;

    // World objects, by object id.
    // Owner kind kOwnerPlayer with a player id marks a match player's tank.
    virtual std::optional<ObjectId> spawn_tank(std::uint16_t tank_def, std::uint32_t owner_kind,
                                               std::uint32_t owner_id) = 0;
    virtual std::optional<ObjectId> spawn_mission_item(std::uint16_t item) = 0;
    virtual std::optional<ObjectId> spawn_powerup(std::string_view name,
                                                  std::uint16_t power_up) = 0;
    virtual void remove_object(ObjectId object) = 0;
    virtual std::optional<ObjectId> find_object_by_name(std::string_view name) = 0;
    virtual bool object_exists(ObjectId object) = 0;
    // A three-number position or the seven-number transform text.
    virtual void set_object_transform(ObjectId object, std::string_view transform) = 0;
    virtual std::string object_transform(ObjectId object) = 0;
    // Gives the tank that AI definition or, with none, takes the AI off it.
    virtual void set_object_secondary_def(ObjectId object, std::optional<std::uint16_t> ai) = 0;
    virtual void set_tank_team(ObjectId object, std::string_view colour) = 0;
    virtual void set_tank_name(ObjectId object, std::string_view name) = 0;
    // A tank takes the projectile definition as its weapon.
    virtual void switch_object_def(ObjectId object, std::uint16_t def) = 0;
    virtual void set_object_def_a(ObjectId object, std::uint16_t tank_def) = 0;
    virtual void set_object_def_b(ObjectId object, std::uint16_t power_up) = 0;
    virtual std::optional<std::uint16_t> object_def_index(ObjectId object) = 0;
    virtual std::optional<std::uint16_t> object_def_index_b(ObjectId object) = 0;
    virtual std::optional<std::uint16_t> object_def_index_c(ObjectId object) = 0;
    virtual bool tank_is_destroyed(ObjectId tank) = 0;
    virtual void play_object_thread(ObjectId object, std::uint32_t thread, float speed,
                                    bool flag) = 0;
    // -100 is a full heal.
    virtual void damage_tank_by_text(ObjectId tank, float amount) = 0;
    virtual std::optional<ObjectId> carried_flag(ObjectId tank) = 0;
    virtual void set_flag_owner(ObjectId flag, std::optional<ObjectId> owner) = 0;
    virtual void drop_carried_flag(ObjectId flag) = 0;

    // Solo campaign and the rest.
    virtual std::optional<SoloStart> start_solo_level(bool fresh_start) = 0;
    virtual std::optional<SoloLevelRules> solo_level_rules(std::uint32_t level) = 0;
    // Developer-only actions are refused in a release build.
    virtual bool is_release_build() = 0;
    virtual void publish_match_lists(std::span<const PlayerId> client_ids,
                                     std::span<const PlayerId> bot_ids,
                                     std::span<const TeamNamePair> teams) = 0;
    virtual void set_player_text(PlayerId player, std::string_view text) = 0;
};

}  // namespace kr::gameplay
