/*
 * Runs a match's rules against a real simulated world, inside a test. step_match moves the world
 * one step, counts the step's events, hands the same events to the rules and then fires the timers
 * that are due. The rules answer by calling back into WorldHost, which turns their object ids into
 * world handles through the game's registry and their definition indices into names through the
 * game data tables. World, registry and clock are shared by all of these through one engine::Game,
 * so the order within a step decides what each part sees. start_match_with_client comes first when
 * a test wants a client in the match.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/world/game.h"
#include "engine/world/world_objects.h"
#include "game/bot.h"
#include "game/fields.h"
#include "game/map_objects.h"
#include "game/params.h"
#include "game/shape_layout.h"
#include "game/tank_params.h"
#include "game/world.h"
#include "game/world_events.h"
#include "gameplay/bots.h"
#include "gameplay/client_commands.h"
#include "gameplay/gameplay_data.h"
#include "gameplay/host_hooks.h"
#include "gameplay/join_leave.h"
#include "gameplay/object_events.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_start.h"
#include "gameplay/server_state.h"
#include "gameplay/timed_event.h"
#include "platform/ascii.h"
#include "support/bot_match.h"
#include "support/client_load.h"

// The match rules' host over a real running game: tanks are made from their
// definitions and shapes (cached per kind, as the host does), registered and
// moved through the engine's own object operations; the game data is the one
// the engine builds from the same registry. The connections are left out: a
// message or sound to a player is counted by kind, and a player named in
// `connected` is the one client. The clock is the world's; timers fire
// through the rules' dispatcher from run_due, which the test calls after
// each step.
namespace kr::test {

// The game, the mission and the game data are held by reference, so all three must outlive the
// host. Every call that takes an object id looks it up afresh, which lets the rules keep ids of
// objects that have since left the registry: such calls on tanks then do nothing or give an empty
// answer.
class WorldHost : public gameplay::HostHooks {
public:
    // `mission_path` is the rules' name of the mission already in the world
    // ("missions/kr1_1.ron"): the one mission the host can load.
    WorldHost(engine::Game& game, const engine::LoadedMission& mission,
              const gameplay::GameplayData& data, std::string mission_path)
        : mission_path(std::move(mission_path)), game_(game), mission_(mission), data_(data) {}

    // Counts of what reached the host, by operation.
    std::map<std::string, int> counts;
    // Prints and errors go into this one list in the order they came, without a mark of which was
    // which.
    std::vector<std::string> console;

    // Fires timers in order of due time, and by id where the times are equal. At clock 320, the
    // entries (300, 2), (320, 1) and (330, 3) fire timer 2, then timer 1, and leave timer 3
    // waiting. Each timer leaves both containers before its dispatch, so the rules may schedule or
    // cancel from inside it without disturbing the loop. A timer they schedule there with no delay
    // is due at the same clock and fires in this same call.
    void run_due(gameplay::ServerState& state) {
        const std::uint32_t now = now_ms_value();
        while (!queue_.empty() && queue_.begin()->first <= now) {
            const std::uint32_t id = queue_.begin()->second;
            queue_.erase(queue_.begin());
            due_.erase(id);
            gameplay::dispatch_timed_event(state, *this, id);
        }
    }

    // Settings, clock and console.
    std::string get_setting(gameplay::SettingKey key) override {
        // A setting that was never set reads as empty text, the same as one set to empty text.
        const auto found = settings.find(key);
        return found == settings.end() ? std::string() : found->second;
    }
    void set_setting(gameplay::SettingKey key, std::string_view text) override {
        settings[key] = std::string(text);
    }
    std::vector<gameplay::BotSlot> bot_slots() override { return {}; }
    double solo_player_record() override { return 0.0; }
    void record_solo_result(double) override {}
    std::string platform_name() override { return "linux"; }
    std::uint32_t now_ms() override { return now_ms_value(); }
    std::uint32_t schedule_event(std::uint32_t delay_ms) override {
        // Ids count upwards, so of two timers due at the same millisecond the one scheduled first
        // fires first. With the clock at 1000, a delay of 500 puts the pair (1500, id) in the
        // queue and 1500 under the id in due_.
        const std::uint32_t id = next_timer_++;
        const std::uint32_t due = now_ms_value() + delay_ms;
        due_[id] = due;
        queue_.insert({due, id});
        return id;
    }
    void cancel_event(std::uint32_t timer_id) override {
        // The queue is sorted by due time, so the time kept in due_ is needed to build the key to
        // erase. A timer that has fired or was cancelled before is no longer in due_, and
        // cancelling it again does nothing.
        if (const auto found = due_.find(timer_id); found != due_.end()) {
            queue_.erase({found->second, timer_id});
            due_.erase(found);
        }
    }
    void console_print(std::string_view text) override { console.emplace_back(text); }
    void console_error(std::string_view text) override { console.emplace_back(text); }

    // Messages, sounds and connections.
    void send_to_player(std::uint32_t, gameplay::PlayerId,
                        const gameplay::GameMessage& m) override {
        // The key holds the message's kind, so a test can ask for one kind of message, but neither
        // the receiver nor the contents are kept.
        ++counts[std::string("send ") + gameplay::game_message_name(m)];
    }
    void deliver_message(std::uint32_t, gameplay::PlayerId, const gameplay::HudCommand&) override {
        ++counts["deliver_message"];
    }
    void play_sound_2d(gameplay::PlayerId, std::uint16_t) override { ++counts["play_sound_2d"]; }
    void play_sound_at(gameplay::PlayerId, std::uint16_t, std::string_view) override {
        ++counts["play_sound_at"];
    }
    std::string player_address(gameplay::PlayerId player) override {
        // Only the player in `connected` has an address. Any other id, or any id while `connected`
        // is empty, gets empty text.
        return connected && *connected == player ? "local" : "";
    }
    void send_load_phase1(gameplay::PlayerId, std::string_view) override {}
    Status send_load_phase2(gameplay::PlayerId, std::string_view, std::uint8_t,
                            std::string_view) override {
        return {};
    }
    void reset_player_connection(gameplay::PlayerId) override {}
    void set_control_object(gameplay::PlayerId, gameplay::ObjectId) override {}
    void drop_player(gameplay::PlayerId, std::string_view) override {}
    void ban_player(std::string_view, std::string_view, std::string_view) override {}
    void allow_connections(bool) override {}
    void list_on_master() override {}
    void unlist_from_master() override {}
    void set_port_request(std::string_view) override {}

    // Missions: the one mission the world was loaded with, which the rules
    // may set and unset; its objects stay in the world throughout.
    bool mission_exists(std::string_view path) override { return path == mission_path; }
    // The filter is ignored: the mission is listed whatever type is asked for.
    std::vector<std::string> list_missions(std::optional<std::uint8_t>) override {
        return {mission_path};
    }
    std::string load_mission(std::string_view path) override {
        // Nothing is loaded here, as the world already holds the mission. The title is the answer
        // for its path, empty text for any other.
        return path == mission_path ? mission_title : std::string();
    }
    void request_mission_change() override { change_pending_ = true; }
    // Reads the request and clears it in one go, so a request is taken once, however often it was
    // made before. mission_change_pending looks at it without clearing it.
    bool take_mission_change() override { return std::exchange(change_pending_, false); }
    bool mission_change_pending() override { return change_pending_; }
    // Setting any other path leaves the host without a mission, even if one was set before.
    void set_mission(std::string_view path) override { mission_set_ = path == mission_path; }
    bool has_mission() override { return mission_set_; }
    void unload_mission() override { mission_set_ = false; }
    std::string mission_music_track() override { return ""; }
    std::optional<std::vector<gameplay::GroupMember>> mission_group_members(
        std::string_view name) override {
        return spawn_group_members(mission_, name);
    }

    // Game data.
    void reload_game_data() override {}
    void reset_game_data() override {}
    // The same tables for the host's whole life: reloading and resetting do nothing, so a
    // definition index the rules hold keeps its meaning.
    const gameplay::GameplayData& game_data() override { return data_; }
    void set_scale_table(const std::vector<gameplay::ScaleRow>&) override {}

    // World objects.
    std::optional<gameplay::ObjectId> spawn_tank(std::uint16_t tank_def, std::uint32_t owner_kind,
                                                 std::uint32_t owner_id) override {
        // An index outside the table throws from at() instead of giving an empty result.
        const std::string& name = data_.tanks.entries.at(tank_def).name;
        const game::SharedTankParams params = tank_kind(name);
        // A definition that can't be read, or whose shape can't be loaded, makes no tank: nothing
        // has been added to the world or the registry yet.
        if (!params) {
            return std::nullopt;
        }
        // The tank must be in the world before it is registered, because the registry entry links
        // to the handle add_tank returns. It starts one unit above the origin without any turn,
        // wherever the mission's spawn points are; placing it is a separate call to
        // set_object_transform.
        const game::EntityId handle =
            game::add_tank(game_.world, params, {0.0f, 0.0f, 1.0f}, game::kIdentityRotation);
        const gameplay::ObjectId id =
            gameplay::register_object(game_.registry, gameplay::kTankLink, handle, "", name);
        // Only a player's ownership is written to the entry, for any other kind of owner the id is
        // dropped. The entry was registered just above, so it is used without a null check.
        if (owner_kind == gameplay::kOwnerPlayer) {
            gameplay::object_entry(game_.registry, id)->player = owner_id;
        }
        ++counts["spawn_tank"];
        return id;
    }
    std::optional<gameplay::ObjectId> spawn_mission_item(std::uint16_t) override {
        return std::nullopt;
    }
    std::optional<gameplay::ObjectId> spawn_powerup(std::string_view, std::uint16_t) override {
        return std::nullopt;
    }
    void remove_object(gameplay::ObjectId object) override {
        engine::remove_world_object(game_, object);
    }
    std::optional<gameplay::ObjectId> find_object_by_name(std::string_view name) override {
        return gameplay::object_id_by_name(game_.registry, name);
    }
    bool object_exists(gameplay::ObjectId object) override {
        return gameplay::object_entry(game_.registry, object) != nullptr;
    }
    void set_object_transform(gameplay::ObjectId object, std::string_view transform) override {
        engine::set_object_transform(game_, object, transform);
    }
    std::string object_transform(gameplay::ObjectId object) override {
        return engine::object_transform(game_, object);
    }
    void set_object_secondary_def(gameplay::ObjectId object,
                                  std::optional<std::uint16_t> ai) override {
        // An object that is not a tank has no tank handle and is left alone.
        const std::optional<std::uint32_t> handle =
            gameplay::object_tank_handle(game_.registry, object);
        if (!handle) {
            return;
        }
        // Stays null when no `ai` is given, or when its definition can't be read, and the null is
        // passed on to the world as the tank's brain.
        game::SharedBotParams brain;
        if (ai) {
            brain = bot_kind(data_.tank_ais.entries.at(*ai).name);
        }
        game::set_tank_brain(game_.world, *handle, brain);
    }
    void set_tank_team(gameplay::ObjectId object, std::string_view colour) override {
        if (const auto handle = gameplay::object_tank_handle(game_.registry, object)) {
            // Case doesn't matter, so "BLUE" gives 1. Every text other than the two names, empty
            // text included, gives 3.
            const std::int32_t team = equals_ignore_ascii_case(colour, "Blue")    ? 1
                                      : equals_ignore_ascii_case(colour, "Green") ? 2
                                                                                  : 3;
            game::set_tank_team(game_.world, *handle, team);
        }
    }
    void set_tank_name(gameplay::ObjectId object, std::string_view name) override {
        if (const auto handle = gameplay::object_tank_handle(game_.registry, object)) {
            game::set_tank_name(game_.world, *handle, name);
        }
    }
    void switch_object_def(gameplay::ObjectId object, std::uint16_t def) override {
        if (const auto handle = gameplay::object_tank_handle(game_.registry, object)) {
            const std::string& name = data_.projectiles.entries.at(def).name;
            // Projectile records come from the engine's own cache in the game, unlike tanks and
            // bots, whose records this host caches itself.
            game::set_tank_weapon(game_.world, *handle,
                                  engine::cached_projectile_params(game_, name));
            ++counts["switch_object_def"];
        }
    }
    void set_object_def_a(gameplay::ObjectId, std::uint16_t) override {}
    // Changes which power-up a spot in the world offers. The new definition is looked up and every
    // check made before anything is written, so a refused change leaves both the spot and its
    // registry entry as they were. A map object that isn't a power-up is never turned into one.
    void set_object_def_b(gameplay::ObjectId object, std::uint16_t power_up) override {
        gameplay::ObjectEntry* entry = gameplay::object_entry(game_.registry, object);
        if (entry == nullptr || entry->kind != gameplay::kMapObjectLink) {
            return;
        }
        game::MapObject* spot = game::find_map_object(game_.world, entry->handle);
        const std::string& name = data_.power_ups.entries.at(power_up).name;
        const auto record = game::record_field_map(game_.fields, name);
        if (spot == nullptr || !record || !std::holds_alternative<game::PowerUp>(spot->kind)) {
            return;
        }
        spot->kind = game::PowerUp{
            std::make_shared<const game::PowerUpParams>(game::power_up_params(*record))};
        // The entry's name must follow the spot's kind, since object_def_index_b finds the
        // definition by this name and would otherwise still report the old one.
        entry->def_name = name;
        ++counts["set_object_def_b"];
    }
    std::optional<std::uint16_t> object_def_index(gameplay::ObjectId object) override {
        return def_of(object, gameplay::kTankLink, data_.tanks);
    }
    std::optional<std::uint16_t> object_def_index_b(gameplay::ObjectId object) override {
        return def_of(object, gameplay::kMapObjectLink, data_.power_ups);
    }
    std::optional<std::uint16_t> object_def_index_c(gameplay::ObjectId object) override {
        return def_of(object, gameplay::kFlagLink, data_.flags);
    }
    bool tank_is_destroyed(gameplay::ObjectId tank) override {
        const auto handle = gameplay::object_tank_handle(game_.registry, tank);
        // An object that is no longer registered, or is not a tank, counts as not destroyed.
        return handle && game::tank_is_destroyed(game_.world, *handle);
    }
    void play_object_thread(gameplay::ObjectId, std::uint32_t, float, bool) override {}
    void damage_tank_by_text(gameplay::ObjectId tank, float amount) override {
        if (const auto handle = gameplay::object_tank_handle(game_.registry, tank)) {
            // The amount goes to the world as the text of a whole number, cut towards zero: 12.9
            // becomes "12" and 0.9 becomes "0".
            game::apply_tank_damage_text(game_.world, *handle,
                                         std::to_string(static_cast<int>(amount)));
            ++counts["damage_tank_by_text"];
        }
    }
    std::optional<gameplay::ObjectId> carried_flag(gameplay::ObjectId tank) override {
        // Goes from the rules' id to the tank's handle, from there to the flag's handle in the
        // world, and back through the registry to the flag's own id. The result is empty as soon
        // as one of these is missing.
        const auto handle = gameplay::object_tank_handle(game_.registry, tank);
        if (!handle) {
            return std::nullopt;
        }
        const std::optional<game::EntityId> flag = game::tank_carried_flag(game_.world, *handle);
        if (!flag) {
            return std::nullopt;
        }
        const gameplay::ObjectEntry* entry =
            gameplay::object_by_link(game_.registry, gameplay::kFlagLink, *flag);
        return entry ? std::optional<gameplay::ObjectId>(entry->id) : std::nullopt;
    }
    void set_flag_owner(gameplay::ObjectId, std::optional<gameplay::ObjectId>) override {}
    void drop_carried_flag(gameplay::ObjectId) override {}

    // Solo campaign and the rest.
    std::optional<gameplay::SoloStart> start_solo_level(bool) override { return std::nullopt; }
    std::optional<gameplay::SoloLevelRules> solo_level_rules(std::uint32_t) override {
        return std::nullopt;
    }
    bool is_release_build() override { return false; }
    void publish_match_lists(std::span<const gameplay::PlayerId>,
                             std::span<const gameplay::PlayerId>,
                             std::span<const gameplay::TeamNamePair>) override {}
    void set_player_text(gameplay::PlayerId, std::string_view) override {}

    // Starts with one entry, which the rules can read from their first call on. set_setting
    // replaces it like any other.
    std::map<gameplay::SettingKey, std::string> settings{
        {gameplay::SettingKey::display_on_master, "never"}};
    // Set by start_match_with_client; a test that adds its client another way has to set it
    // itself.
    std::optional<gameplay::PlayerId> connected;
    std::string mission_path;
    std::string mission_title = "Test Mission";

private:
    std::uint32_t now_ms_value() const {
        // The world's clock is signed and may be below zero. Without the clamp, -32 would become
        // 4294967264 as an unsigned number and make nearly every timer due at once.
        return static_cast<std::uint32_t>(std::max<std::int64_t>(game_.world.clock_ms, 0));
    }

    template <typename Table>
    std::optional<std::uint16_t> def_of(gameplay::ObjectId object, std::uint32_t kind,
                                        const Table& table) {
        // The entry's kind has to match the table's before the name is looked up, so that an
        // object of another kind with a like-named definition doesn't yield an index into the
        // wrong table.
        const gameplay::ObjectEntry* entry = gameplay::object_entry(game_.registry, object);
        if (entry == nullptr || entry->kind != kind) {
            return std::nullopt;
        }
        return table.find(entry->def_name);
    }

    // Gives all tanks of a kind the same immutable record, read on first use. The key is in lower
    // case, so "Heavy" and "heavy" share one entry.
    game::SharedTankParams tank_kind(const std::string& name) {
        const std::string key = to_ascii_lower(name);
        if (const auto found = tanks_.find(key); found != tanks_.end()) {
            return found->second;
        }
        game::SharedTankParams made;
        if (std::optional<game::TankParams> params = game::tank_params(game_.fields, name)) {
            if (const std::optional<assets::Shape> shape =
                    game::load_shape(game_.asset_root, game_.mission_dir, params->shape)) {
                // Fills in what the record takes from the shape. It has to come before the record
                // is moved into its shared form, which is const.
                game::find_death_sequences(*params, *shape);
                made = std::make_shared<const game::TankParams>(std::move(*params));
            }
        }
        // A failure is stored too, as null, so a kind that couldn't be made is not read again and
        // each later spawn of it fails the same way.
        tanks_.emplace(key, made);
        return made;
    }

    // The same cache for bots' brains, null results included, but with no shape to load.
    game::SharedBotParams bot_kind(const std::string& name) {
        const std::string key = to_ascii_lower(name);
        if (const auto found = brains_.find(key); found != brains_.end()) {
            return found->second;
        }
        game::SharedBotParams made;
        if (std::optional<game::BotParams> brain = game::bot_params(game_.fields, name)) {
            made = std::make_shared<const game::BotParams>(std::move(*brain));
        }
        brains_.emplace(key, made);
        return made;
    }

    engine::Game& game_;
    const engine::LoadedMission& mission_;
    const gameplay::GameplayData& data_;
    std::uint32_t next_timer_ = 1;
    bool change_pending_ = false;
    // False at first although the world already holds the mission: has_mission turns true only
    // once the rules set it.
    bool mission_set_ = false;
    // Due time by timer id. It holds the same timers as queue_, and the two must change together:
    // cancel_event finds a queue entry only through this map.
    std::map<std::uint32_t, std::uint32_t> due_;
    // Pairs of due time and timer id, in that order, so that the first element is the next timer
    // to fire.
    std::set<std::pair<std::uint32_t, std::uint32_t>> queue_;
    std::map<std::string, game::SharedTankParams> tanks_;
    std::map<std::string, game::SharedBotParams> brains_;
};

// What a run showed, counted from the world's events beside the rules.
struct RuleTally {
    int pickups = 0;  // power-ups of a known class entered by a known tank
    // Shots by any tank, known to the registry or not.
    int fired = 0;
    int hits = 0;    // damage by another tank
    int kills = 0;   // tanks destroyed by another tank
    int losses = 0;  // known tanks destroyed, by anything
};

// Adds one step to the running totals, never resetting them. Shots, hits and kills are read from
// the world's raw events, which name attacker and victim. Pickups and losses need the registry's
// view of the objects, so they come from the translated events. A tank that destroys itself
// therefore adds nothing to kills, but one to losses if it is registered.
inline void tally_step(const engine::Game& game, const gameplay::GameplayData& data,
                       std::span<const game::WorldEvent> events, RuleTally& tally) {
    for (const game::WorldEvent& event : events) {
        if (std::holds_alternative<game::Fired>(event)) {
            ++tally.fired;
        } else if (const auto* damaged = std::get_if<game::Damaged>(&event)) {
            // The condition adds 1 or 0. Attacker 3 on tank 5 adds 1, while attacker 5 on tank 5,
            // or damage without an attacker, adds 0. It counts events, whatever the amount of
            // damage.
            tally.hits += damaged->attacker && *damaged->attacker != damaged->tank;
        } else if (const auto* killed = std::get_if<game::KilledTank>(&event)) {
            tally.kills += killed->attacker && *killed->attacker != killed->tank;
        }
    }
    for (const gameplay::ObjectEvent& event :
         gameplay::translate_world_events_for_rules(game.registry, events)) {
        if (const auto* entered = std::get_if<gameplay::object_event::PowerUpEntered>(&event)) {
            // A name the table doesn't hold adds nothing.
            tally.pickups += data.power_ups.find(entered->name).has_value();
        } else {
            tally.losses += std::holds_alternative<gameplay::object_event::KilledTank>(event);
        }
    }
}

// Starts a network match on the host's mission through the rules, as a
// dedicated server would, and has one client join it and walk the load
// phases, so that the round starts and the bots get their tanks. Returns the
// client's id.
inline gameplay::PlayerId start_match_with_client(gameplay::ServerState& state, WorldHost& host,
                                                  std::string_view client_name) {
    // The server has to exist before a player can be added to its state.
    gameplay::createServer(state, host, true, host.mission_path);
    const gameplay::PlayerId client =
        gameplay::add_match_player(state, host, gameplay::ConnectionKind::remote_client);
    // Set before the client enters the game, so that player_address already knows the client
    // during the calls that follow.
    host.connected = client;
    gameplay::client_enters_game(state, host, client, client_name, "", "1");
    acknowledge_load_phases(state, host, client);
    return client;
}

// One server step: the world, the rules with the step's events, the timers
// that are due. The client presses SPACE as soon as its tank is a wreck.
inline void step_match(gameplay::ServerState& state, WorldHost& host, engine::Game& game,
                       std::optional<gameplay::PlayerId> client, RuleTally& tally) {
    // Kept for the whole function, because both the tally and the rules read the same events.
    const std::vector<game::WorldEvent> events = game::step_world(game.world);
    // Tallied before the rules see the events: their handling may remove objects from the
    // registry, which the tally's translation still needs.
    tally_step(game, host.game_data(), events, tally);
    // The rules come before the timers, so a timer they schedule here without a delay still fires
    // in this step. The time passed is the world's clock after the step.
    gameplay::handle_step_events(state, host, game.registry, events,
                                 static_cast<std::uint64_t>(game.world.clock_ms));
    host.run_due(state);
    if (!client) {
        return;
    }
    // Looked up only now, as the rules and timers above may have removed the player or changed its
    // tank.
    const auto player = state.players.find(*client);
    // A client without a tank presses nothing. The check is made anew in every step, so the
    // command is repeated for as long as the player still has a destroyed tank.
    if (player != state.players.end() && player->second.tank &&
        host.tank_is_destroyed(*player->second.tank)) {
        gameplay::handle_client_command(state, host, *client, gameplay::SpawnPlayer{});
    }
}

}  // namespace kr::test
