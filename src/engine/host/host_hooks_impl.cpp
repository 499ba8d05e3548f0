/*
 * Carries out what the match rules ask of the host: settings, timers, connections, missions, game
 * data and world objects. Requests about a player go through the connection bound to that player,
 * while requests about an object go by its id. A tank spawned while the world does not match the
 * loaded mission waits in the match's pending list, and most later calls on its id look there
 * before they turn to the world's registry. Mission changes set a flag in the frame state that
 * asks for the scene to be rebuilt, rather than rebuilding it on the spot.
 */
#include "engine/host/host_hooks_impl.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <utility>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/host_delivery.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_session.h"
#include "engine/host/host_solo.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "engine/world/gamedata.h"
#include "engine/world/world_objects.h"
#include "game/fields.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "game/params.h"
#include "game/transform_text.h"
#include "game/world.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/panic.h"
#include "shell/banlist.h"
#include "shell/mission_catalog.h"
#include "shell/mission_lists.h"
#include "shell/roster.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

// Stands in for the audio output of a host that runs without sound, so that
// the game data still loads: it keeps no definitions and plays nothing.
struct SilentAudio final : audio::AudioBackend {
    bool open_output() override { return true; }
    void close_output() override {}
    std::string get_string(std::string_view) override { return {}; }
    // Each call that makes a voice returns the handle 0, and the calls that take a handle ignore
    // it, so a caller can pass it back without a check.
    audio::VoiceHandle play_profile(std::string_view, const audio::Position&) override { return 0; }
    audio::VoiceHandle start_voice(audio::VoiceHandle) override { return 0; }
    audio::VoiceHandle create_voice(std::string_view, std::optional<std::string_view>,
                                    const audio::Position&) override {
        return 0;
    }
    void stop_voice(audio::VoiceHandle) override {}
    void stop_all() override {}
    void set_voice_param(audio::VoiceHandle, std::uint8_t, float) override {}
    void set_voice_vector(audio::VoiceHandle, std::uint8_t, const audio::Vec3&) override {}
    void set_listener_gain(std::uint8_t, float) override {}
    bool set_channel_volume(std::uint32_t, float) override { return false; }
    float channel_volume(std::uint32_t) override { return 0.0f; }
    std::uint32_t wave_length_ms(std::string_view) override { return 0; }
    void set_listener(const audio::Vec3&, const audio::Vec3&, const audio::Vec3&) override {}
    bool play_music(std::string_view) override { return false; }
    void stop_music() override {}
    std::vector<std::string> update() override { return {}; }
    std::string status_line() override { return {}; }
    std::size_t voice_count() override { return 0; }
    void register_definitions(std::string_view, std::string_view,
                              const audio::DefinitionFields&) override {}
    // register_definitions drops what it is given, so the lookups have nothing to find and answer
    // with none for every name.
    std::optional<std::string> find_profile(std::string_view) override { return std::nullopt; }
    std::optional<std::string> find_music_track(std::string_view) override { return std::nullopt; }
    std::optional<std::string> find_description(std::string_view) override { return std::nullopt; }
};

}  // namespace

audio::AudioBackend& audio_of(const std::unique_ptr<audio::AudioBackend>& audio) {
    static SilentAudio silent;
    return audio ? *audio : silent;
}

// The callers here build this bundle right before each use, so an audio output that was set or
// replaced in between is picked up.
GameDataHost data_host(DataPart& data, ConsoleLog& log, audio::AudioBackend& audio,
                       const std::filesystem::path& root) {
    return GameDataHost{
        root, data.defs, data.power_up_weapons, data.gameplay_data, data.used_data_names,
        log,  audio};
}

namespace {

// A table entry's name; an index outside the table is the rules' fault.
template <typename Table>
const std::string& entry_name(const Table& table, std::uint16_t index, std::string_view what) {
    // Valid indices run from 0 to size - 1: with 3 entries, index 3 already panics. Callers that
    // look the name up first therefore fail on a bad index before they have changed anything.
    if (index >= table.entries.size()) {
        platform::panic(std::string(what) + " index " + std::to_string(index) +
                        " outside its table");
    }
    return table.entries[index].name;
}

// While no game data is loaded this answers with one shared, default-made record, so callers can
// read its tables without a null test.
const gameplay::GameplayData& data_of(const HostContext& host) {
    static const gameplay::GameplayData empty;
    return host.data.gameplay_data ? *host.data.gameplay_data : empty;
}

// A handle from here also proves that host.world.game is set, and the callers rely on that when
// they dereference the world without testing it again. An object that waits in the pending list is
// not looked up here, so callers that support pending objects must try pending() first.
std::optional<game::EntityId> tank_handle(const HostContext& host, gameplay::ObjectId object) {
    if (!host.world.game) {
        return std::nullopt;
    }
    return gameplay::object_tank_handle(host.world.game->registry, object);
}

}  // namespace

// Reads leading spaces, one optional sign and then digits, and stops at the first other character.
// " +8080x" gives 8080, "70000" is cut to 65535, and "abc", "-5" and an empty text give 0.
std::uint16_t parse_port_request(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_ascii_space(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint32_t value = 0;
    bool any = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        any = true;
        // The cap after every digit keeps the sum from overflowing however long the text is: the
        // largest step is 100000 * 10 + 9 = 1000009. Since 100000 lies above 65535, a capped
        // number still ends as 65535.
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(text[at] - '0'),
                                        100000);
    }
    // Without the digit flag, a text with no number could not be told from a written zero; here
    // both end as 0, as does everything with a minus sign.
    if (!any || negative) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 65535));
}

// Both sides must exist and carry the same generation; a world of generation 4 beside a mission of
// generation 5 is not current. The spawn calls use this to decide whether an object may go
// straight into the world.
bool world_is_current(const WorldPart& world, const HostMission& mission) {
    return world.game && mission.loaded && mission.loaded->generation == world.game->generation;
}

// Returns a pointer into the list itself, so that callers can edit the object in place. Use it at
// once: spawn_tank and remove_object change the list and may leave the pointer dangling.
PendingObject* HostRulesHooks::pending(gameplay::ObjectId object) {
    for (PendingObject& p : host_.rules.match.pending_objects) {
        if (p.id == object) {
            return &p;
        }
    }
    return nullptr;
}

// Settings, clock and console.

std::string HostRulesHooks::get_setting(gameplay::SettingKey key) {
    return shell::get_setting_string(host_.user.vars, gameplay::setting_key_text(key));
}

void HostRulesHooks::set_setting(gameplay::SettingKey key, std::string_view text) {
    // The tank setting is parsed into a value of its own form; every other key is stored as the
    // plain text it came with.
    shell::SettingValue value = key == gameplay::SettingKey::player_tank
                                    ? parse_tank_setting(text)
                                    : shell::SettingValue(shell::TextForm{std::string(text)});
    shell::set_setting_value(host_.user.vars, gameplay::setting_key_text(key), std::move(value));
}

std::vector<gameplay::BotSlot> HostRulesHooks::bot_slots() {
    return read_bot_slots(host_.user.vars);
}

// The selected player's completed-missions count, 0 when it does not read.
double HostRulesHooks::solo_player_record() {
    return platform::parse_number_lenient(player_stat_text(
        host_.user.files.roster, shell::last_selection(host_.user.files.roster), "cmissions"));
}

void HostRulesHooks::record_solo_result(double points) {
    host_record_solo_hiscore(host_.user, host_.console.log, points);
}

std::string HostRulesHooks::platform_name() {
    return host_.frame.platform_name;
}

std::uint32_t HostRulesHooks::now_ms() {
    // The result has 32 bits, which is room for about 49.7 days of milliseconds.
    return static_cast<std::uint32_t>(host_.timers.clock_ms);
}

std::uint32_t HostRulesHooks::schedule_event(std::uint32_t delay_ms) {
    // The returned id is what cancel_event takes to withdraw the timer. The kind marks the timer
    // as one that belongs to the rules.
    return file_host_timer(host_.timers, delay_ms, HostTimerKind::rules_event);
}

void HostRulesHooks::cancel_event(std::uint32_t timer_id) {
    cancel_host_timer(host_.timers, timer_id);
}

void HostRulesHooks::console_print(std::string_view text) {
    console_log(host_.console.log, LogLevel::normal, text);
}
void HostRulesHooks::console_error(std::string_view text) {
    console_log(host_.console.log, LogLevel::error, text);
}

// Messages, sounds and connections.

void HostRulesHooks::send_to_player(std::uint32_t target_kind, gameplay::PlayerId player,
                                    const gameplay::GameMessage& message) {
    // Other target kinds are ignored here, whereas deliver_message hands them to the client in
    // this process.
    if (target_kind != gameplay::kTargetPlayer) {
        return;
    }
    if (const auto connection = connection_of_player(host_.rules.match, player)) {
        deliver_to_client(host_.link, host_.session, *connection, message);
    }
}

void HostRulesHooks::deliver_message(std::uint32_t target_kind, gameplay::PlayerId player,
                                     const gameplay::HudCommand& command) {
    if (target_kind == gameplay::kTargetPlayer) {
        const auto connection = connection_of_player(host_.rules.match, player);
        // The host's own connection counts as local even if the session table holds a record for
        // it, so its commands are handled here and not sent out. The test of own_id comes first
        // because two empty optionals compare equal, which would make a missing connection look
        // like the host's own.
        const bool own = host_.session.block.own_id && connection == host_.session.block.own_id;
        // A player without a connection fails this test as well and falls through to the local
        // handling, like every target kind other than a player.
        if (connection && is_remote_client(host_.session.block, *connection) && !own) {
            deliver_to_client(host_.link, host_.session, *connection, gameplay::KRClient{command});
            return;
        }
    }
    // The player at this machine takes it as its client takes the server's
    // message, engine steps included: the solo game over's records, the end
    // of target practice, a sound.
    host_.server_messages.handle_local_server_message(command);
}

void HostRulesHooks::play_sound_2d(gameplay::PlayerId player, std::uint16_t sound) {
    host_.player_sounds.play(player, sound, std::nullopt);
}

void HostRulesHooks::play_sound_at(gameplay::PlayerId player, std::uint16_t sound,
                                   std::string_view position) {
    const std::vector<float> numbers = game::parse_float_list(position);
    std::optional<audio::Vec3> at;
    // Fewer than three numbers leave the position empty, and the sound then plays as play_sound_2d
    // would play it. Numbers after the third are ignored.
    if (numbers.size() >= 3) {
        at = audio::Vec3{numbers[0], numbers[1], numbers[2]};
    }
    host_.player_sounds.play(player, sound, at);
}

std::string HostRulesHooks::player_address(gameplay::PlayerId player) {
    const auto connection = connection_of_player(host_.rules.match, player);
    // Empty text means that no connection is bound to the player, which callers can tell apart
    // from the local address returned at the end.
    if (!connection) {
        return "";
    }
    if (const auto found = host_.session.block.clients.find(*connection);
        found != host_.session.block.clients.end()) {
        return peer_address_text(found->second.address);
    }
    // A bound connection without a network peer is the client in this
    // process.
    return std::string(gameplay::kLocalAddress);
}

// Without a bound connection nothing is sent, and no acknowledgement of the phase is queued
// either.
void HostRulesHooks::send_load_phase1(gameplay::PlayerId player, std::string_view mission_counter) {
    if (const auto connection = connection_of_player(host_.rules.match, player)) {
        send_load_phase1_to(host_.link, host_.session, host_.data, *connection, mission_counter);
    }
}

// The last two arguments are not used. The status is the default one in every case, also when the
// player has no connection, so it does not tell whether anything was sent.
Status HostRulesHooks::send_load_phase2(gameplay::PlayerId player, std::string_view mission_name,
                                        std::uint8_t, std::string_view) {
    if (const auto connection = connection_of_player(host_.rules.match, player)) {
        send_load_phase2_to(host_.link, host_.session, host_.data, host_.mission, *connection,
                            mission_name);
    }
    return {};
}

void HostRulesHooks::reset_player_connection(gameplay::PlayerId player) {
    if (const auto connection = connection_of_player(host_.rules.match, player)) {
        reset_connection_load(host_.link, host_.session, *connection);
    }
}

void HostRulesHooks::set_control_object(gameplay::PlayerId player, gameplay::ObjectId object) {
    if (const auto connection = connection_of_player(host_.rules.match, player)) {
        // Stored before check_entered, which looks for this entry. A later call replaces the
        // object, but the connection is not reported as entered a second time.
        host_.link.control_objects[*connection] = object;
        check_entered(host_.link, host_.session, *connection);
    }
}

void HostRulesHooks::drop_player(gameplay::PlayerId player, std::string_view reason) {
    const auto connection = connection_of_player(host_.rules.match, player);
    if (!connection) {
        return;
    }
    if (is_remote_client(host_.session.block, *connection)) {
        HostSession session(host_, *this);
        // The player is unbound only when the session answers true, while the binding is erased at
        // the end either way.
        if (handle_server_drop(host_.session.block, session, *connection, reason)) {
            engine::unbind_connection_player(host_.rules, *this, *connection);
        }
    } else {
        // The client in this process has no session record to drop, so its session is ended
        // through the client side instead.
        HostClientSide client_side(host_, *this);
        end_client_session(host_.link, host_.rules, *this, client_side, *connection);
    }
    // Comes last so that the calls above still find the player under this connection. The id is a
    // copy and not a reference into the map, and erasing a key that is already gone does nothing.
    host_.rules.match.connection_players.erase(*connection);
}

void HostRulesHooks::ban_player(std::string_view ban_key, std::string_view address,
                                std::string_view ban_time) {
    const std::int64_t seconds = ban_seconds_of(ban_time);
    // The time is read once and used for both the new entry and the save. The list stores the
    // moment a ban ends, not its length: a ban of 600 seconds made at 1000 ends at 1600.
    const std::int64_t now = unix_time_seconds();
    add_ban(host_.user.files, ban_key, address, now + seconds);
    save_ban_list(host_.user, host_.console.log, now);
}

void HostRulesHooks::allow_connections(bool on) {
    // The ban times get their defaults before the port opens, and closing the port leaves the
    // settings alone.
    if (on) {
        ensure_ban_time_defaults(host_.user.vars);
    }
    HostSession session(host_, *this);
    // One call serves both directions: the flag decides whether the port is opened or closed.
    open_server_port(host_.session.block, session, on);
}

void HostRulesHooks::list_on_master() {
    // Only the wish is recorded here; this call itself sends nothing.
    host_.session.block.list_on_master = true;
}
void HostRulesHooks::unlist_from_master() {
    host_.session.block.list_on_master = false;
}

void HostRulesHooks::set_port_request(std::string_view text) {
    // The port is only noted for the session; an open port is not touched by this call. Text that
    // holds no usable number is stored as 0.
    host_.session.block.requested_port = parse_port_request(text);
}

// Missions.

bool HostRulesHooks::mission_exists(std::string_view path) {
    return assets::asset_exists(host_.data.assets, path);
}

std::vector<std::string> HostRulesHooks::list_missions(std::optional<std::uint8_t> world) {
    shell::CatalogNotices notices;
    const auto& rows = shell::load_mission_catalog(host_.data.catalog, host_.data.assets, notices);
    // The catalog fills the notices while it loads, so they can be logged only after that call.
    for (const auto& [level, text] : notices) {
        console_log(host_.console.log, level, text);
    }
    // The 0 is a filler that keeps the call simple: the flag before it says whether to filter at
    // all. World 0 is passed as true and 0, no world as false and 0.
    return shell::mission_paths_of_world(rows, world.has_value(), world.value_or(0));
}

// Despite its name this only reads the mission's information and returns its display name;
// set_mission is the call that loads one. A mission whose information cannot be read gives an
// empty text.
std::string HostRulesHooks::load_mission(std::string_view path) {
    const auto info = shell::read_mission_info(host_.data.assets, path);
    return info ? info->display_name : std::string();
}

// Only raises the flag. The mission stays loaded until take_mission_change is called, so the rules
// can go on using it in the meantime.
void HostRulesHooks::request_mission_change() {
    host_.rules.match.mission_changed = true;
}

bool HostRulesHooks::take_mission_change() {
    if (!host_.rules.match.mission_changed) {
        return false;
    }
    // Cleared here so that one request is taken once: a second call answers false until
    // request_mission_change runs again. mission_change_pending looks at the same flag without
    // clearing it.
    host_.rules.match.mission_changed = false;
    unload_host_mission(host_.mission);
    host_.frame.scene_rebuild_requested = true;
    return true;
}

bool HostRulesHooks::mission_change_pending() {
    return host_.rules.match.mission_changed;
}

void HostRulesHooks::set_mission(std::string_view path) {
    GameDataHost data = data_host(host_.data, host_.console.log, audio_of(host_.audio),
                                  host_.data.assets.asset_root);
    MissionLoadHost load{host_.data.assets, data, host_.mission};
    (void)load_host_mission(load, path);
    // Asked for whatever the load returned, since that result is dropped. has_mission tells
    // afterwards whether a mission is there.
    host_.frame.scene_rebuild_requested = true;
}

bool HostRulesHooks::has_mission() {
    return host_.mission.loaded.has_value();
}

void HostRulesHooks::unload_mission() {
    unload_host_mission(host_.mission);
    host_.frame.scene_rebuild_requested = true;
}

std::string HostRulesHooks::mission_music_track() {
    if (!host_.mission.loaded) {
        return "";
    }
    // A mission without this field gives the same empty text as no mission at all, so a caller
    // cannot tell the two apart.
    const auto track = assets::find_field_value(host_.mission.loaded->group, "music_track");
    return track ? std::string(*track) : std::string();
}

std::optional<std::vector<gameplay::GroupMember>> HostRulesHooks::mission_group_members(
    std::string_view name) {
    return loaded_group_members(host_.mission.loaded, name);
}

// Game data.

void HostRulesHooks::reload_game_data() {
    // Loads the data files again without dropping the present records first; reset_game_data is
    // the call that removes them.
    GameDataHost data = data_host(host_.data, host_.console.log, audio_of(host_.audio),
                                  host_.data.assets.asset_root);
    load_game_data(data);
}

void HostRulesHooks::reset_game_data() {
    // The mission's own records are those not marked permanent at boot.
    assets::remove_transient_records(host_.data.defs);
    // The weapon list goes with the data files it came from: kept, it would
    // name projectiles the registry no longer holds, and the rebuild would
    // report each of them as not declared until the next load.
    host_.data.power_up_weapons.clear();
    GameDataHost data = data_host(host_.data, host_.console.log, audio_of(host_.audio),
                                  host_.data.assets.asset_root);
    // Must follow the two removals above, because the rebuild works from the definitions and the
    // weapon list as they stand at this moment.
    rebuild_gameplay_data(data);
    // These are the names that send_load_phase1_to puts into its message to a remote client, so
    // they must not outlast the data they belong to.
    host_.data.used_data_names.clear();
    host_.rules.match.scale_table.clear();
}

const gameplay::GameplayData& HostRulesHooks::game_data() {
    return data_of(host_);
}

void HostRulesHooks::set_scale_table(const std::vector<gameplay::ScaleRow>& rows) {
    host_.rules.match.scale_table = rows;
}

// World objects.

std::optional<gameplay::ObjectId> HostRulesHooks::spawn_tank(std::uint16_t tank_def,
                                                             std::uint32_t owner_kind,
                                                             std::uint32_t owner_id) {
    // The name is copied, and a bad index panics, before either way of spawning has changed
    // anything.
    const std::string name = entry_name(data_of(host_).tanks, tank_def, "tank definition");
    if (world_is_current(host_.world, host_.mission)) {
        // The tank starts at the origin without rotation and without a name; a later
        // set_object_transform puts it where the rules want it.
        const auto id = add_tank_by_def(*host_.world.game, name, "", false,
                                        game::Vec3{0.0f, 0.0f, 0.0f}, game::kIdentityRotation, 0);
        if (!id) {
            return std::nullopt;
        }
        if (gameplay::ObjectEntry* entry =
                gameplay::object_entry(host_.world.game->registry, *id)) {
            entry->name.clear();
            // Only a player as owner is noted in the registry entry. A pending tank, by contrast,
            // keeps the kind and the id of any owner.
            if (owner_kind == gameplay::kOwnerPlayer) {
                entry->player = owner_id;
            }
        }
        return id;
    }
    // The id must clash neither with earlier pending objects nor with the world's registry, so the
    // larger of the two next numbers is taken. With a counter of 5 and a registry at 9 the tank
    // gets 9 and the counter moves to 10. With a counter of 0 and no world it gets 1, as 0 is not
    // handed out.
    std::uint32_t id = host_.rules.match.pending_counter;
    if (host_.world.game) {
        id = std::max(id, gameplay::next_object_id(host_.world.game->registry));
    }
    id = std::max<std::uint32_t>(id, 1);
    host_.rules.match.pending_counter = id + 1;
    PendingObject object;
    object.definition = name;
    object.owner_kind = owner_kind;
    object.owner_id = owner_id;
    object.id = id;
    host_.rules.match.pending_objects.push_back(std::move(object));
    // The id can be used at once: calls such as set_object_transform and set_tank_team find the
    // object through pending() and edit it there.
    return id;
}

std::optional<gameplay::ObjectId> HostRulesHooks::spawn_mission_item(std::uint16_t item) {
    const std::string name = entry_name(data_of(host_).flags, item, "item");
    // Unlike a tank, an item is not put on the pending list, so the caller gets no id while the
    // world is not current. The index was checked before this and panics even then.
    if (!world_is_current(host_.world, host_.mission)) {
        return std::nullopt;
    }
    // No name and no placement: the rules place the item themselves.
    return add_world_object(*host_.world.game, name, "", game::Vec3{}, false, 0);
}

std::optional<gameplay::ObjectId> HostRulesHooks::spawn_powerup(std::string_view name,
                                                                std::uint16_t power_up) {
    const std::string def = entry_name(data_of(host_).power_ups, power_up, "power-up");
    if (!world_is_current(host_.world, host_.mission)) {
        return std::nullopt;
    }
    // The power-up takes the route of an object placed by the mission: the record is filled with
    // the class, the name and the definition field that such an object would carry.
    assets::FieldRecord record;
    record.class_name = "PowerUp";
    record.name = std::string(name);
    record.fields.push_back({"def", def});
    return spawn_mission_object(*host_.world.game, record);
}

void HostRulesHooks::remove_object(gameplay::ObjectId object) {
    // Both places are tried, because the id alone does not say whether the object still waits or
    // is already in the world. An id that is not on the list passes through the erase without
    // effect.
    std::erase_if(host_.rules.match.pending_objects,
                  [&](const PendingObject& p) { return p.id == object; });
    if (host_.world.game) {
        remove_world_object(*host_.world.game, object);
    }
}

// Only the world's registry is searched, so a tank on the pending list cannot be found by its
// name.
std::optional<gameplay::ObjectId> HostRulesHooks::find_object_by_name(std::string_view name) {
    if (!world_is_current(host_.world, host_.mission)) {
        return std::nullopt;
    }
    return gameplay::object_id_by_name(host_.world.game->registry, name);
}

bool HostRulesHooks::object_exists(gameplay::ObjectId object) {
    // A pending object counts as existing. The world is asked even when it is not current, so
    // objects of the previous mission still count until that world goes.
    return pending(object) != nullptr ||
           (host_.world.game &&
            gameplay::object_entry(host_.world.game->registry, object) != nullptr);
}

void HostRulesHooks::set_object_transform(gameplay::ObjectId object, std::string_view transform) {
    if (PendingObject* p = pending(object)) {
        // The text is split into the two fields of the pending object, and object_transform joins
        // them again when it is asked for.
        game::split_transform_text(transform, p->position, p->rotation);
    } else if (host_.world.game) {
        engine::set_object_transform(*host_.world.game, object, transform);
    }
}

std::string HostRulesHooks::object_transform(gameplay::ObjectId object) {
    if (PendingObject* p = pending(object)) {
        return game::join_transform_text(p->position, p->rotation);
    }
    return host_.world.game ? engine::object_transform(*host_.world.game, object) : std::string();
}

void HostRulesHooks::set_object_secondary_def(gameplay::ObjectId object,
                                              std::optional<std::uint16_t> ai) {
    // No AI is passed on as an empty name, while a given index must lie inside the table or the
    // lookup panics.
    const std::string name = ai ? entry_name(data_of(host_).tank_ais, *ai, "AI") : std::string();
    if (PendingObject* p = pending(object)) {
        p->ai_definition = name;
    } else if (host_.world.game) {
        set_tank_ai(*host_.world.game, object, name);
    }
}

void HostRulesHooks::set_tank_team(gameplay::ObjectId object, std::string_view colour) {
    if (PendingObject* p = pending(object)) {
        // The pending object keeps the colour as raw text, so nothing is checked at this point.
        // For a tank in the world the text is parsed below, and one that does not parse leaves the
        // team as it was.
        p->team = std::string(colour);
        return;
    }
    const auto handle = tank_handle(host_, object);
    const auto team = game::parse_team_color(colour);
    if (!handle || !team) {
        return;
    }
    game::set_tank_team(host_.world.game->world, *handle, static_cast<std::int32_t>(*team));
    // The team is held twice, in the game world and in the registry entry, and both must change
    // together or the two would disagree about the tank.
    if (gameplay::ObjectEntry* entry = gameplay::object_entry(host_.world.game->registry, object)) {
        entry->team = *team;
    }
}

void HostRulesHooks::set_tank_name(gameplay::ObjectId object, std::string_view name) {
    if (PendingObject* p = pending(object)) {
        p->name = std::string(name);
    } else if (const auto handle = tank_handle(host_, object)) {
        game::set_tank_name(host_.world.game->world, *handle, name);
    }
}

void HostRulesHooks::switch_object_def(gameplay::ObjectId object, std::uint16_t def) {
    // The index is read from the projectile table, and what changes is the weapon of a tank in the
    // world, not the definition of the object. A bad index panics even when the object turns out
    // not to be a tank.
    const std::string name = entry_name(data_of(host_).projectiles, def, "definition");
    const auto handle = tank_handle(host_, object);
    if (!handle) {
        return;
    }
    // When no parameters come back for the name, the tank keeps the weapon it has.
    if (auto params = cached_projectile_params(*host_.world.game, name)) {
        game::set_tank_weapon(host_.world.game->world, *handle, std::move(params));
    }
}

namespace {

// A pending object takes the name as its definition; an object of the world
// switches to it.
void set_object_def_for_rules(HostContext& host, PendingObject* pending, gameplay::ObjectId object,
                              const std::string& name) {
    if (pending != nullptr) {
        pending->definition = name;
        return;
    }
    // Without a world the request has nowhere to go and is dropped.
    if (host.world.game) {
        set_object_def(*host.world.game, object, name);
    }
}

}  // namespace

void HostRulesHooks::set_object_def_a(gameplay::ObjectId object, std::uint16_t tank_def) {
    set_object_def_for_rules(host_, pending(object), object,
                             entry_name(data_of(host_).tanks, tank_def, "tank definition"));
}

void HostRulesHooks::set_object_def_b(gameplay::ObjectId object, std::uint16_t power_up) {
    set_object_def_for_rules(host_, pending(object), object,
                             entry_name(data_of(host_).power_ups, power_up, "power-up"));
}

namespace {

template <typename Table>
std::optional<std::uint16_t> def_index_of(HostContext& host, const PendingObject* p,
                                          gameplay::ObjectId object, const Table& table) {
    // The kind of the object is not checked: its definition name is simply searched for in the
    // table the caller chose, so an object of another kind gives none unless that table has the
    // same name. An unknown id searches for an empty name.
    std::string name;
    if (p != nullptr) {
        name = p->definition;
    } else if (host.world.game) {
        if (const gameplay::ObjectEntry* entry =
                gameplay::object_entry(host.world.game->registry, object)) {
            name = entry->def_name;
        }
    }
    return table.find(name);
}

}  // namespace

std::optional<std::uint16_t> HostRulesHooks::object_def_index(gameplay::ObjectId object) {
    return def_index_of(host_, pending(object), object, data_of(host_).tanks);
}
std::optional<std::uint16_t> HostRulesHooks::object_def_index_b(gameplay::ObjectId object) {
    return def_index_of(host_, pending(object), object, data_of(host_).power_ups);
}
std::optional<std::uint16_t> HostRulesHooks::object_def_index_c(gameplay::ObjectId object) {
    return def_index_of(host_, pending(object), object, data_of(host_).flags);
}

bool HostRulesHooks::tank_is_destroyed(gameplay::ObjectId tank) {
    const auto handle = tank_handle(host_, tank);
    // False also covers an id that is not a tank and a host without a world, so it does not prove
    // that the tank is alive.
    return handle && game::tank_is_destroyed(host_.world.game->world, *handle);
}

void HostRulesHooks::play_object_thread(gameplay::ObjectId object, std::uint32_t thread,
                                        float speed, bool flag) {
    if (!host_.world.game) {
        return;
    }
    // Goes by a different kind of handle than the flag calls below; an object without one is
    // skipped, and the result of the play call is dropped.
    if (const auto handle = gameplay::object_handle_kind2(host_.world.game->registry, object)) {
        (void)game::play_object_thread(host_.world.game->world, *handle, thread, speed, flag);
    }
}

void HostRulesHooks::damage_tank_by_text(gameplay::ObjectId tank, float amount) {
    if (const auto handle = tank_handle(host_, tank)) {
        // The game function takes the damage as text, so the number is formatted here first.
        game::apply_tank_damage_text(host_.world.game->world, *handle,
                                     platform::format_f64(amount));
    }
}

std::optional<gameplay::ObjectId> HostRulesHooks::carried_flag(gameplay::ObjectId tank) {
    const auto handle = tank_handle(host_, tank);
    if (!handle) {
        return std::nullopt;
    }
    // The world knows the flag by its entity handle while the rules know it by object id, so the
    // registry translates back at the end. The answer is none when the tank carries nothing or
    // when the registry has no entry for the flag.
    const auto flag = game::tank_carried_flag(host_.world.game->world, *handle);
    if (!flag) {
        return std::nullopt;
    }
    const gameplay::ObjectEntry* entry =
        gameplay::object_by_handle_kind1(host_.world.game->registry, *flag);
    return entry ? std::optional<gameplay::ObjectId>(entry->id) : std::nullopt;
}

void HostRulesHooks::set_flag_owner(gameplay::ObjectId flag,
                                    std::optional<gameplay::ObjectId> owner) {
    if (!host_.world.game) {
        return;
    }
    const auto handle = gameplay::object_handle_kind1(host_.world.game->registry, flag);
    if (!handle) {
        return;
    }
    // Stays empty both when no owner is given and when the owner's id is not in the registry, so
    // an unknown owner has the same effect as none. Any registered object is accepted as owner;
    // its kind is not checked.
    std::optional<game::EntityId> owner_handle;
    if (owner) {
        if (const gameplay::ObjectEntry* entry =
                gameplay::object_entry(host_.world.game->registry, *owner)) {
            owner_handle = entry->handle;
        }
    }
    game::set_flag_owner(host_.world.game->world, *handle, owner_handle);
}

void HostRulesHooks::drop_carried_flag(gameplay::ObjectId flag) {
    if (!host_.world.game) {
        return;
    }
    // An id that does not belong to a flag has no handle of this kind and is ignored.
    if (const auto handle = gameplay::object_handle_kind1(host_.world.game->registry, flag)) {
        game::drop_carried_flag(host_.world.game->world, *handle);
    }
}

// Solo campaign and the rest.

std::optional<gameplay::SoloStart> HostRulesHooks::start_solo_level(bool fresh_start) {
    return begin_solo_level(host_.solo, host_.data, host_.user, host_.console.log, fresh_start);
}

// From the cached list only: a level is asked for while one is played.
std::optional<gameplay::SoloLevelRules> HostRulesHooks::solo_level_rules(std::uint32_t level) {
    // Levels count from 1 while the list counts from 0. With 10 levels, 1 reads element 0, 10
    // reads element 9 and 11 gives none. The test for 0 must stay, because 0 - 1 would wrap to a
    // huge unsigned index.
    if (!host_.solo.levels || level == 0 || level > host_.solo.levels->size()) {
        return std::nullopt;
    }
    return read_solo_level_rules((*host_.solo.levels)[level - 1]);
}

bool HostRulesHooks::is_release_build() {
#ifdef NDEBUG
    // NDEBUG is the macro that switches off the standard assert, so the answer is fixed when the
    // program is built.
    return true;
#else
    return false;
#endif
}

void HostRulesHooks::publish_match_lists(std::span<const gameplay::PlayerId> client_ids,
                                         std::span<const gameplay::PlayerId> bot_ids,
                                         std::span<const gameplay::TeamNamePair> teams) {
    // Replaces the previous lists as a whole. The ranges are copied because a span does not own
    // its elements, so the caller may free its own lists after the call.
    host_.rules.match.match_lists = MatchLists{{client_ids.begin(), client_ids.end()},
                                               {bot_ids.begin(), bot_ids.end()},
                                               {teams.begin(), teams.end()}};
}

void HostRulesHooks::set_player_text(gameplay::PlayerId player, std::string_view text) {
    // Adds an entry for a player without one and overwrites an older text. An empty text is stored
    // too and does not remove the entry.
    host_.rules.match.player_texts[player] = std::string(text);
}

}  // namespace kr::engine
