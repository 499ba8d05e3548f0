/*
 * Declares the bridge through which the gameplay rules act on the running host. The rules call it
 * through the `gameplay::HostHooks` interface, and `HostRulesHooks` keeps no data of its own
 * beyond a reference to one `HostContext`, so what a call changes must live there or behind it.
 * Players and objects cross this border as ids, and placements as text, so the rules hold no
 * pointers into the world. The free functions above the class are helpers that take their parts as
 * arguments and need no hooks object.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "gameplay/host_hooks.h"

// The host as the rules see it: every operation acts on the host context
// (never on the server state, which is lent to the rules for the call), and
// a player, object or mission that is not there answers the none value.
namespace kr::engine {

// The requested server port of a text: leading white space skipped, an
// optional sign, the decimal digits up to the first other byte; below 0
// gives 0 and above 65535 gives 65535.
std::uint16_t parse_port_request(std::string_view text);

// Whether the world was built from the loaded mission.
bool world_is_current(const WorldPart& world, const HostMission& mission);

// The host's audio output, or one that plays nothing when it has none.
audio::AudioBackend& audio_of(const std::unique_ptr<audio::AudioBackend>& audio);
// The host's game data as the loaders borrow it, files read below `root`.
GameDataHost data_host(DataPart& data, ConsoleLog& log, audio::AudioBackend& audio,
                       const std::filesystem::path& root);

// `final`, with a reference as its one member: copies of a hooks object share the same host, and
// one cannot be assigned to another.
class HostRulesHooks final : public gameplay::HostHooks {
public:
    // Binds the reference and does nothing else, so the host context must outlive this object.
    explicit HostRulesHooks(HostContext& host) : host_(host) {}

    std::string get_setting(gameplay::SettingKey key) override;
    void set_setting(gameplay::SettingKey key, std::string_view text) override;
    std::vector<gameplay::BotSlot> bot_slots() override;
    double solo_player_record() override;
    void record_solo_result(double points) override;
    std::string platform_name() override;
    // Thirty-two bits of milliseconds span about 49.7 days. Take differences in unsigned
    // arithmetic: from 4294967290 to 4 is then 10 ms, where a signed or wider subtraction would go
    // wrong.
    std::uint32_t now_ms() override;
    // The returned number is the timer id that `cancel_event` takes, so a caller that may need to
    // cancel must keep it.
    std::uint32_t schedule_event(std::uint32_t delay_ms) override;
    void cancel_event(std::uint32_t timer_id) override;
    void console_print(std::string_view text) override;
    void console_error(std::string_view text) override;

    void send_to_player(std::uint32_t target_kind, gameplay::PlayerId player,
                        const gameplay::GameMessage& message) override;
    void deliver_message(std::uint32_t target_kind, gameplay::PlayerId player,
                         const gameplay::HudCommand& command) override;
    void play_sound_2d(gameplay::PlayerId player, std::uint16_t sound) override;
    void play_sound_at(gameplay::PlayerId player, std::uint16_t sound,
                       std::string_view position) override;
    std::string player_address(gameplay::PlayerId player) override;
    void send_load_phase1(gameplay::PlayerId player, std::string_view mission_counter) override;
    // Unlike phase 1, this send returns a `Status`, so a caller can learn of a failure and has to
    // look at it.
    Status send_load_phase2(gameplay::PlayerId player, std::string_view mission_name,
                            std::uint8_t phase, std::string_view mission_counter) override;
    void reset_player_connection(gameplay::PlayerId player) override;
    void set_control_object(gameplay::PlayerId player, gameplay::ObjectId object) override;
    void drop_player(gameplay::PlayerId player, std::string_view reason) override;
    // All three arguments are text views, so the compiler accepts them in any order; keep to key,
    // address, time.
    void ban_player(std::string_view ban_key, std::string_view address,
                    std::string_view ban_time) override;
    void allow_connections(bool on) override;
    void list_on_master() override;
    void unlist_from_master() override;
    void set_port_request(std::string_view text) override;

    bool mission_exists(std::string_view path) override;
    // An empty `world` is a different request from world 0, so pass `std::nullopt` rather than 0
    // when no world is meant.
    std::vector<std::string> list_missions(std::optional<std::uint8_t> world) override;
    std::string load_mission(std::string_view path) override;
    void request_mission_change() override;
    bool take_mission_change() override;
    bool mission_change_pending() override;
    void set_mission(std::string_view path) override;
    bool has_mission() override;
    void unload_mission() override;
    std::string mission_music_track() override;
    // None and an empty list are different answers, as in `loaded_group_members`: none when no
    // group of that name is loaded, an empty list when the group has no members.
    std::optional<std::vector<gameplay::GroupMember>> mission_group_members(
        std::string_view name) override;

    void reload_game_data() override;
    void reset_game_data() override;
    // Gives a reference, not a copy. A caller that must keep the present values across a reload or
    // reset has to copy them first.
    const gameplay::GameplayData& game_data() override;
    void set_scale_table(const std::vector<gameplay::ScaleRow>& rows) override;

    std::optional<gameplay::ObjectId> spawn_tank(std::uint16_t tank_def, std::uint32_t owner_kind,
                                                 std::uint32_t owner_id) override;
    std::optional<gameplay::ObjectId> spawn_mission_item(std::uint16_t item) override;
    std::optional<gameplay::ObjectId> spawn_powerup(std::string_view name,
                                                    std::uint16_t power_up) override;
    void remove_object(gameplay::ObjectId object) override;
    std::optional<gameplay::ObjectId> find_object_by_name(std::string_view name) override;
    bool object_exists(gameplay::ObjectId object) override;
    void set_object_transform(gameplay::ObjectId object, std::string_view transform) override;
    std::string object_transform(gameplay::ObjectId object) override;
    // None is not the same as def 0, since 0 is an ordinary value of the index type.
    void set_object_secondary_def(gameplay::ObjectId object,
                                  std::optional<std::uint16_t> ai) override;
    void set_tank_team(gameplay::ObjectId object, std::string_view colour) override;
    void set_tank_name(gameplay::ObjectId object, std::string_view name) override;
    void switch_object_def(gameplay::ObjectId object, std::uint16_t def) override;
    void set_object_def_a(gameplay::ObjectId object, std::uint16_t tank_def) override;
    void set_object_def_b(gameplay::ObjectId object, std::uint16_t power_up) override;
    // The optional keeps "no index" apart from index 0, so test it before use rather than
    // comparing the value with 0.
    std::optional<std::uint16_t> object_def_index(gameplay::ObjectId object) override;
    std::optional<std::uint16_t> object_def_index_b(gameplay::ObjectId object) override;
    std::optional<std::uint16_t> object_def_index_c(gameplay::ObjectId object) override;
    bool tank_is_destroyed(gameplay::ObjectId tank) override;
    void play_object_thread(gameplay::ObjectId object, std::uint32_t thread, float speed,
                            bool flag) override;
    void damage_tank_by_text(gameplay::ObjectId tank, float amount) override;
    std::optional<gameplay::ObjectId> carried_flag(gameplay::ObjectId tank) override;
    void set_flag_owner(gameplay::ObjectId flag, std::optional<gameplay::ObjectId> owner) override;
    void drop_carried_flag(gameplay::ObjectId flag) override;

    std::optional<gameplay::SoloStart> start_solo_level(bool fresh_start) override;
    std::optional<gameplay::SoloLevelRules> solo_level_rules(std::uint32_t level) override;
    bool is_release_build() override;
    // The spans and the text in them are borrowed for the call; whatever must last longer has to
    // be copied.
    void publish_match_lists(std::span<const gameplay::PlayerId> client_ids,
                             std::span<const gameplay::PlayerId> bot_ids,
                             std::span<const gameplay::TeamNamePair> teams) override;
    void set_player_text(gameplay::PlayerId player, std::string_view text) override;

private:
    // Not part of the `HostHooks` interface. The pointer does not pass ownership, and callers must
    // test it for null before use.
    PendingObject* pending(gameplay::ObjectId object);
    HostContext& host_;
};

}  // namespace kr::engine
