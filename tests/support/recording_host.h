/*
 * Gives tests of the match rules a host made of plain public data: a test seeds the members, the
 * rules call the HostHooks overrides, and each override adds one line to `calls` while answering
 * from, or updating, those same members. Time moves only when a test writes `now` or calls one of
 * the advance methods. Those take timers that schedule_event queued and pass them to
 * gameplay::dispatch_timed_event along with this host, so a fired event calls back into the same
 * overrides and may queue or cancel more timers. Static helpers build the text of the lines.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "gameplay/gameplay_data.h"
#include "gameplay/host_hooks.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"
#include "gameplay/timed_event.h"
#include "platform/ascii.h"

namespace kr::test {

// Stands in for the engine's host under the match rules. Every call becomes
// one line of `calls`, in call order, and lookups answer from the members a
// test fills in. Lines read `name arg arg`: texts in double quotes (not
// escaped), a tagged message text as t"...", numbers in decimal, an absent
// optional as none; a GameMessage is its variant name followed by its fields
// and a HUD command its script name and value.
//
// The host's clock is manual. Timers keep the host's order (due time, then
// id); run_due and advance_to hand each due one to the rules' dispatcher, so
// a test sees the rules' timed events fire as the host tick would fire them.
class RecordingHost : public gameplay::HostHooks {
public:
    // Nothing here empties this list, so lines from a test's set-up stay in it until the test
    // clears them or filters with calls_to.
    std::vector<std::string> calls;

    // Clock and timers.
    std::uint32_t now = 0;
    // Starts at 1 and skips back to 1 after 4294967295, so schedule_event does not hand out 0
    // unless a test puts it here.
    std::uint32_t next_timer_id = 1;
    // timer_due and timer_queue hold the same timers from two sides: by id for cancelling, by due
    // time for firing. An entry must be added to or removed from both together, otherwise a
    // cancelled timer would still fire.
    std::map<std::uint32_t, std::uint32_t> timer_due;               // id -> due
    std::set<std::pair<std::uint32_t, std::uint32_t>> timer_queue;  // (due, id)

    // Settings by their store key ("server.max_chat_len"); unset reads "".
    std::map<std::string, std::string> settings;

    // Answers, neutral unless a test sets them.
    std::vector<gameplay::BotSlot> bot_slots_result;
    double solo_player_record_result = 0.0;
    std::string platform_name_result = "windows";
    std::map<gameplay::PlayerId, std::string> addresses;
    // Handed back by send_load_phase2 whatever its arguments; a default-constructed Status until a
    // test replaces it.
    Status send_load_phase2_result;
    // Missions the host can read, by path, with their titles.
    std::map<std::string, std::string> missions;
    std::vector<std::string> list_missions_result;
    // Raised by request_mission_change and lowered by take_mission_change, which lowers
    // mission_loaded with it.
    bool mission_change = false;
    // Follows set_mission and unload_mission, not load_mission, which only looks up a title.
    bool mission_loaded = false;
    std::string music_track;
    // Mission groups by name (ASCII case ignored when looked up).
    std::vector<std::pair<std::string, std::vector<gameplay::GroupMember>>> groups;
    // game_data returns a reference to this member, so an edit made by a test is visible through a
    // reference the rules already hold.
    gameplay::GameplayData data;
    std::optional<gameplay::SoloStart> solo_start_result;
    // A level without an entry makes solo_level_rules answer nullopt.
    std::map<std::uint32_t, gameplay::SoloLevelRules> solo_levels;
    bool release_build = false;

    // When set, each fired timer first records "fire KIND TIME" (the kind of
    // its pending event, or "cancelled"), so a test can check when the
    // rules' events went off.
    bool log_fires = false;

    // The world as the rules see it, by object id. Spawns hand out fresh ids
    // from next_object_id and make the object exist, unless refused.
    gameplay::ObjectId next_object_id = 1;
    // While true, the three spawn calls answer nullopt, their lines end in "-> none", and
    // next_object_id does not advance.
    bool refuse_spawns = false;
    // Decides what object_exists answers. The maps below are separate, so giving an object a name
    // or a class there does not make it exist.
    std::set<gameplay::ObjectId> objects;
    std::map<std::string, gameplay::ObjectId> object_names;
    std::map<gameplay::ObjectId, std::string> transforms;
    std::map<gameplay::ObjectId, std::uint16_t> def_a;  // tank class
    std::map<gameplay::ObjectId, std::uint16_t> def_b;  // power-up class
    std::map<gameplay::ObjectId, std::uint16_t> def_c;  // flag class
    // Read by tank_is_destroyed and filled by the test; damage_tank_by_text records its amount but
    // adds nothing here.
    std::set<gameplay::ObjectId> destroyed_tanks;
    // The test keeps this up to date. set_flag_owner and drop_carried_flag are recorded without
    // changing it.
    std::map<gameplay::ObjectId, gameplay::ObjectId> carried_flags;  // tank -> flag

    // What the last publish_match_lists handed over.
    std::vector<gameplay::PlayerId> published_clients;
    std::vector<gameplay::PlayerId> published_bots;
    std::vector<gameplay::TeamNamePair> published_teams;

    // The recorded lines whose operation is `operation`, in order.
    std::vector<std::string> calls_to(std::string_view operation) const {
        std::vector<std::string> out;
        for (const std::string& line : calls) {
            // The operation is the text before the first space. A line without arguments has no
            // space, so find gives npos and substr keeps the whole line. Comparing the full head
            // means "spawn" does not pick up "spawn_tank 2 0 1 -> 5".
            const std::string_view head = std::string_view(line).substr(0, line.find(' '));
            if (head == operation) {
                out.push_back(line);
            }
        }
        return out;
    }

    // Seeds a setting without adding a line, unlike set_setting, so preparing a test does not
    // disturb what it later checks in `calls`.
    void set(gameplay::SettingKey key, std::string text) {
        settings[gameplay::setting_key_text(key)] = std::move(text);
    }

    // Fires every timer due at the current clock, earliest first, including
    // those that the fired events file for now.
    void run_due(gameplay::ServerState& state) {
        // The front of the queue is read again on each turn because the dispatched event may have
        // added or cancelled timers. An event that files itself again with a delay of 0 is due at
        // once and keeps this loop going.
        while (!timer_queue.empty() && timer_queue.begin()->first <= now) {
            fire_first(state);
        }
    }

    // Moves the clock forward to `ms`, firing each timer that falls due on the
    // way with the clock at its due time.
    void advance_to(std::uint32_t ms, gameplay::ServerState& state) {
        // Timers filed by the fired events count too if they fall due by `ms`. With the clock at
        // 100 and timers due at 150 and 300, advance_to(200) fires the first at 150, ends at 200
        // and leaves the second queued.
        while (!timer_queue.empty() && timer_queue.begin()->first <= ms) {
            // The maximum keeps the clock from running backwards for a timer that is already
            // overdue, for instance after a test moved `now` by hand; such a timer fires at the
            // current time.
            now = std::max(now, timer_queue.begin()->first);
            fire_first(state);
        }
        // Covers the stretch after the last timer fired. A target earlier than the clock leaves
        // the clock where it is.
        now = std::max(now, ms);
    }
    // The target is worked out once, before any timer fires: at 1000, advance_by(500) ends at 1500
    // however many timers go off on the way.
    void advance_by(std::uint32_t ms, gameplay::ServerState& state) { advance_to(now + ms, state); }

    // The timer ids still pending, in firing order.
    std::vector<std::uint32_t> pending_timers() const {
        std::vector<std::uint32_t> ids;
        for (const auto& [due, id] : timer_queue) {
            ids.push_back(id);
        }
        return ids;
    }

    // Settings, clock and console.
    std::string get_setting(gameplay::SettingKey key) override {
        const char* name = gameplay::setting_key_text(key);
        // The key stands unquoted in the line while a value is quoted, as in set_setting
        // server.max_chat_len "120".
        record("get_setting", name);
        const auto found = settings.find(name);
        return found == settings.end() ? std::string() : found->second;
    }
    void set_setting(gameplay::SettingKey key, std::string_view text) override {
        const char* name = gameplay::setting_key_text(key);
        record("set_setting", name, quoted(text));
        settings[name] = std::string(text);
    }
    std::vector<gameplay::BotSlot> bot_slots() override {
        record("bot_slots");
        return bot_slots_result;
    }
    double solo_player_record() override {
        record("solo_player_record");
        return solo_player_record_result;
    }
    void record_solo_result(double points) override {
        record("record_solo_result", number(points));
    }
    std::string platform_name() override {
        record("platform_name");
        return platform_name_result;
    }
    // Reading the clock through the hook leaves a line; a test that wants the time without one
    // reads `now`.
    std::uint32_t now_ms() override {
        record("now_ms");
        return now;
    }
    std::uint32_t schedule_event(std::uint32_t delay_ms) override {
        const std::uint32_t id = next_timer_id;
        // The wrap is tested before adding, so the counter goes from 4294967295 to 1 and not to 0.
        next_timer_id = id == 4294967295u ? 1 : id + 1;
        // The room left is compared first because the 32-bit sum could wrap. At now 4294967290
        // there is room for 5, so a delay of 10 makes the timer due at once, while a delay of 5 is
        // due at 4294967295.
        const std::uint32_t due = delay_ms > 4294967295u - now ? now : now + delay_ms;
        timer_due[id] = due;
        timer_queue.emplace(due, id);
        // Recorded after the id is chosen so that the line can show it: a delay of 500 that gets
        // id 3 reads "schedule_event 500 -> 3".
        record("schedule_event", number(delay_ms), "->", number(id));
        return id;
    }
    void cancel_event(std::uint32_t timer_id) override {
        record("cancel_event", number(timer_id));
        // The queue is ordered by due time first, so its entry can only be erased with the due
        // time that timer_due remembers. An id that already fired or was never given out changes
        // nothing beyond the recorded line.
        const auto found = timer_due.find(timer_id);
        if (found != timer_due.end()) {
            timer_queue.erase({found->second, timer_id});
            timer_due.erase(found);
        }
    }
    void console_print(std::string_view text) override { record("console_print", quoted(text)); }
    void console_error(std::string_view text) override { record("console_error", quoted(text)); }

    // Messages, sounds and connections.
    void send_to_player(std::uint32_t target_kind, gameplay::PlayerId player,
                        const gameplay::GameMessage& message) override {
        record("send_to_player", number(target_kind), number(player), describe(message));
    }
    void deliver_message(std::uint32_t target_kind, gameplay::PlayerId player,
                         const gameplay::HudCommand& command) override {
        record("deliver_message", number(target_kind), number(player), describe(command));
    }
    void play_sound_2d(gameplay::PlayerId player, std::uint16_t sound) override {
        record("play_sound_2d", number(player), number(sound));
    }
    void play_sound_at(gameplay::PlayerId player, std::uint16_t sound,
                       std::string_view position) override {
        record("play_sound_at", number(player), number(sound), quoted(position));
    }
    std::string player_address(gameplay::PlayerId player) override {
        record("player_address", number(player));
        const auto found = addresses.find(player);
        return found == addresses.end() ? std::string() : found->second;
    }
    void send_load_phase1(gameplay::PlayerId player, std::string_view mission_counter) override {
        record("send_load_phase1", number(player), quoted(mission_counter));
    }
    Status send_load_phase2(gameplay::PlayerId player, std::string_view mission_name,
                            std::uint8_t phase, std::string_view mission_counter) override {
        record("send_load_phase2", number(player), quoted(mission_name), number(phase),
               quoted(mission_counter));
        // The result does not depend on the arguments, so a test makes the send fail by setting
        // the member beforehand.
        return send_load_phase2_result;
    }
    void reset_player_connection(gameplay::PlayerId player) override {
        record("reset_player_connection", number(player));
    }
    void set_control_object(gameplay::PlayerId player, gameplay::ObjectId object) override {
        record("set_control_object", number(player), number(object));
    }
    void drop_player(gameplay::PlayerId player, std::string_view reason) override {
        record("drop_player", number(player), quoted(reason));
    }
    void ban_player(std::string_view ban_key, std::string_view address,
                    std::string_view ban_time) override {
        record("ban_player", quoted(ban_key), quoted(address), quoted(ban_time));
    }
    void allow_connections(bool on) override { record("allow_connections", flag(on)); }
    void list_on_master() override { record("list_on_master"); }
    void unlist_from_master() override { record("unlist_from_master"); }
    void set_port_request(std::string_view text) override {
        record("set_port_request", quoted(text));
    }

    // Missions.
    bool mission_exists(std::string_view path) override {
        record("mission_exists", quoted(path));
        return missions.contains(std::string(path));
    }
    std::vector<std::string> list_missions(std::optional<std::uint8_t> world) override {
        // The world is only recorded, "none" when absent; the answer is not filtered by it, so a
        // test puts in exactly the list it wants returned.
        record("list_missions", world ? number(*world) : "none");
        return list_missions_result;
    }
    std::string load_mission(std::string_view path) override {
        record("load_mission", quoted(path));
        // A path missing from `missions` gives an empty title, which reads the same as a mission
        // stored with an empty title; mission_exists tells the two apart.
        const auto found = missions.find(std::string(path));
        return found == missions.end() ? std::string() : found->second;
    }
    void request_mission_change() override {
        record("request_mission_change");
        mission_change = true;
    }
    bool take_mission_change() override {
        record("take_mission_change");
        const bool was = mission_change;
        // Taking the request also counts as losing the current mission: after request and take,
        // has_mission answers false until set_mission is called. A second take answers false and
        // touches nothing.
        if (was) {
            mission_change = false;
            mission_loaded = false;
        }
        return was;
    }
    bool mission_change_pending() override {
        record("mission_change_pending");
        return mission_change;
    }
    void set_mission(std::string_view path) override {
        record("set_mission", quoted(path));
        // Any path is accepted here, whether or not it is listed in `missions`.
        mission_loaded = true;
    }
    bool has_mission() override {
        record("has_mission");
        return mission_loaded;
    }
    void unload_mission() override {
        record("unload_mission");
        mission_loaded = false;
    }
    std::string mission_music_track() override {
        record("mission_music_track");
        return music_track;
    }
    std::optional<std::vector<gameplay::GroupMember>> mission_group_members(
        std::string_view name) override {
        record("mission_group_members", quoted(name));
        // The first group whose name matches wins. A group that exists with no members gives an
        // empty vector, an unknown name gives nullopt.
        for (const auto& [group, members] : groups) {
            if (equals_ignore_ascii_case(group, name)) {
                return members;
            }
        }
        return std::nullopt;
    }

    // Game data.
    void reload_game_data() override { record("reload_game_data"); }
    void reset_game_data() override { record("reset_game_data"); }
    const gameplay::GameplayData& game_data() override {
        record("game_data");
        return data;
    }
    void set_scale_table(const std::vector<gameplay::ScaleRow>& rows) override {
        // Rows are joined with commas because each already holds four space-separated parts: two
        // rows read "[a 1 2 3, b 4 5 6]", no rows read "[]".
        std::string list = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            list += (i == 0 ? "" : ", ") + rows[i].key + " " + rows[i].damage + " " +
                    rows[i].armour + " " + rows[i].fire;
        }
        record("set_scale_table", list + "]");
    }

    // World objects.
    std::optional<gameplay::ObjectId> spawn_tank(std::uint16_t tank_def, std::uint32_t owner_kind,
                                                 std::uint32_t owner_id) override {
        // The spawn comes before the record so that the line can end with the new id, or with
        // "none" when spawning is refused.
        const auto id = spawn();
        record("spawn_tank", number(tank_def), number(owner_kind), number(owner_id), "->",
               optional_number(id));
        // A class is noted only for an object that came into being; a refused spawn has no id to
        // file it under.
        if (id) {
            def_a[*id] = tank_def;
        }
        return id;
    }
    std::optional<gameplay::ObjectId> spawn_mission_item(std::uint16_t item) override {
        const auto id = spawn();
        record("spawn_mission_item", number(item), "->", optional_number(id));
        if (id) {
            // Mission items are filed in the third class map, so object_def_index_c answers for
            // them while the other two lookups give nullopt.
            def_c[*id] = item;
        }
        return id;
    }
    std::optional<gameplay::ObjectId> spawn_powerup(std::string_view name,
                                                    std::uint16_t power_up) override {
        const auto id = spawn();
        record("spawn_powerup", quoted(name), number(power_up), "->", optional_number(id));
        if (id) {
            def_b[*id] = power_up;
            // A later power-up spawned under exactly the same name takes the name over; the
            // earlier object still exists but is no longer found by it.
            object_names[std::string(name)] = *id;
        }
        return id;
    }
    void remove_object(gameplay::ObjectId object) override {
        record("remove_object", number(object));
        // Only existence ends here. Name, transform and classes stay in their maps, so lookups by
        // this id or name keep answering after the removal.
        objects.erase(object);
    }
    std::optional<gameplay::ObjectId> find_object_by_name(std::string_view name) override {
        record("find_object_by_name", quoted(name));
        // Walks the names in the map's sorted order, so when two differ only in case the one that
        // sorts first is found.
        for (const auto& [known, id] : object_names) {
            if (equals_ignore_ascii_case(known, name)) {
                return id;
            }
        }
        return std::nullopt;
    }
    bool object_exists(gameplay::ObjectId object) override {
        record("object_exists", number(object));
        return objects.contains(object);
    }
    void set_object_transform(gameplay::ObjectId object, std::string_view transform) override {
        record("set_object_transform", number(object), quoted(transform));
        transforms[object] = std::string(transform);
    }
    std::string object_transform(gameplay::ObjectId object) override {
        record("object_transform", number(object));
        const auto found = transforms.find(object);
        return found == transforms.end() ? std::string() : found->second;
    }
    void set_object_secondary_def(gameplay::ObjectId object,
                                  std::optional<std::uint16_t> ai) override {
        // Only recorded: the three class maps keep their values, and an absent index reads "none".
        record("set_object_secondary_def", number(object), ai ? number(*ai) : "none");
    }
    void set_tank_team(gameplay::ObjectId object, std::string_view colour) override {
        record("set_tank_team", number(object), quoted(colour));
    }
    void set_tank_name(gameplay::ObjectId object, std::string_view name) override {
        record("set_tank_name", number(object), quoted(name));
    }
    void switch_object_def(gameplay::ObjectId object, std::uint16_t def) override {
        // Recorded without changing a class map, since the call does not say which of them the
        // index belongs to; a test that needs a new class to show up in lookups sets it in the
        // map.
        record("switch_object_def", number(object), number(def));
    }
    void set_object_def_a(gameplay::ObjectId object, std::uint16_t tank_def) override {
        record("set_object_def_a", number(object), number(tank_def));
        // Written even when the object does not exist, and read back by object_def_index.
        def_a[object] = tank_def;
    }
    void set_object_def_b(gameplay::ObjectId object, std::uint16_t power_up) override {
        record("set_object_def_b", number(object), number(power_up));
        def_b[object] = power_up;
    }
    std::optional<std::uint16_t> object_def_index(gameplay::ObjectId object) override {
        record("object_def_index", number(object));
        // An object may have an entry in more than one class map, so the three lookups are
        // independent of each other and of object_exists.
        return lookup(def_a, object);
    }
    std::optional<std::uint16_t> object_def_index_b(gameplay::ObjectId object) override {
        record("object_def_index_b", number(object));
        return lookup(def_b, object);
    }
    std::optional<std::uint16_t> object_def_index_c(gameplay::ObjectId object) override {
        record("object_def_index_c", number(object));
        return lookup(def_c, object);
    }
    bool tank_is_destroyed(gameplay::ObjectId tank) override {
        record("tank_is_destroyed", number(tank));
        return destroyed_tanks.contains(tank);
    }
    void play_object_thread(gameplay::ObjectId object, std::uint32_t thread, float speed,
                            bool on) override {
        // The speed goes through the same number helper as the integers, so 0.5f reads "0.5" and
        // 1.0f reads "1".
        record("play_object_thread", number(object), number(thread), number(speed), flag(on));
    }
    void damage_tank_by_text(gameplay::ObjectId tank, float amount) override {
        record("damage_tank_by_text", number(tank), number(amount));
    }
    std::optional<gameplay::ObjectId> carried_flag(gameplay::ObjectId tank) override {
        record("carried_flag", number(tank));
        return lookup(carried_flags, tank);
    }
    void set_flag_owner(gameplay::ObjectId flag_id,
                        std::optional<gameplay::ObjectId> owner) override {
        // An absent owner reads "none".
        record("set_flag_owner", number(flag_id), optional_number(owner));
    }
    void drop_carried_flag(gameplay::ObjectId flag_id) override {
        record("drop_carried_flag", number(flag_id));
    }

    // Solo campaign and the rest.
    std::optional<gameplay::SoloStart> start_solo_level(bool fresh_start) override {
        record("start_solo_level", flag(fresh_start));
        // The same answer is given for a fresh start and for a continued one; nullopt is the
        // default, so a test has to supply a start before this succeeds.
        return solo_start_result;
    }
    std::optional<gameplay::SoloLevelRules> solo_level_rules(std::uint32_t level) override {
        record("solo_level_rules", number(level));
        return lookup(solo_levels, level);
    }
    bool is_release_build() override {
        record("is_release_build");
        return release_build;
    }
    void publish_match_lists(std::span<const gameplay::PlayerId> client_ids,
                             std::span<const gameplay::PlayerId> bot_ids,
                             std::span<const gameplay::TeamNamePair> teams) override {
        // The spans do not own their elements, so the lists are copied for the test to read after
        // the call. Each publish replaces the previous lists whole.
        published_clients.assign(client_ids.begin(), client_ids.end());
        published_bots.assign(bot_ids.begin(), bot_ids.end());
        published_teams.assign(teams.begin(), teams.end());
        // Teams are separated by commas since each is a pair, ids by spaces: clients 1 and 4, bot
        // 9 and two teams read "publish_match_lists [1 4] [9] [0 Red, 1 Blue]".
        std::string team_list = "[";
        for (std::size_t i = 0; i < teams.size(); ++i) {
            team_list += (i == 0 ? "" : ", ") + number(teams[i].first) + " " + teams[i].second;
        }
        record("publish_match_lists", id_list(client_ids), id_list(bot_ids), team_list + "]");
    }
    void set_player_text(gameplay::PlayerId player, std::string_view text) override {
        record("set_player_text", number(player), quoted(text));
    }

    // Text forms used in the lines; public so that a test can build an
    // expected line from a value.
    static std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

    // The leading t keeps a tagged text distinct from a plain one with the same characters: t"hi"
    // against "hi".
    static std::string text(const gameplay::MessageText& value) {
        return (value.is_tagged() ? "t" : "") + quoted(value.text);
    }

    static std::string describe(const gameplay::HudCommand& command) {
        return std::string(gameplay::hud_kind_name(command.kind)) + " " + quoted(command.value);
    }

    // The visit picks an append_fields overload by the variant's type. Types without an overload
    // of their own fall to the empty template at the end of the group, so a new message type with
    // fields prints only its name until it gets one.
    static std::string describe(const gameplay::GameMessage& message) {
        std::string out = gameplay::game_message_name(message);
        std::visit([&](const auto& m) { append_fields(out, m); }, message);
        return out;
    }

private:
    // Joins the operation and its arguments with single spaces. Arguments must already be text
    // that std::string can append; numbers and booleans have to pass through number or flag first,
    // because appending a bare integer would add a character instead.
    template <typename... Args>
    void record(std::string_view operation, const Args&... args) {
        std::string line(operation);
        ((line += " ", line += args), ...);
        calls.push_back(std::move(line));
    }

    // Needs a non-empty queue, which both callers check before calling.
    void fire_first(gameplay::ServerState& state) {
        const auto [due, id] = *timer_queue.begin();
        // The timer leaves both containers before its event runs, so the event sees it as no
        // longer pending and can freely add or cancel others.
        timer_queue.erase(timer_queue.begin());
        timer_due.erase(id);
        if (log_fires) {
            // The kind has to be looked up before the dispatch, while the rules may still hold the
            // pending event under this id. With no such event the line reads, for example, "fire
            // cancelled 150"; the dispatcher is called in that case as well.
            const auto code = state.timers.find(id);
            record("fire",
                   code == state.timers.end() ? std::string("cancelled")
                                              : std::string(gameplay::timed_event_kind_name(
                                                    gameplay::timed_event_kind(code->second))),
                   number(now));
        }
        gameplay::dispatch_timed_event(state, *this, id);
    }

    // Shared by the three spawn overrides, which record the outcome themselves. The id counts up
    // from next_object_id, so with the defaults the first object is 1 and the second is 2.
    std::optional<gameplay::ObjectId> spawn() {
        if (refuse_spawns) {
            return std::nullopt;
        }
        const gameplay::ObjectId id = next_object_id++;
        objects.insert(id);
        return id;
    }

    // Returns a copy of the value, or nullopt for a missing key, without inserting an entry as
    // operator[] would.
    template <typename K, typename V>
    static std::optional<V> lookup(const std::map<K, V>& map, const K& key) {
        const auto found = map.find(key);
        return found == map.end() ? std::nullopt : std::optional<V>(found->second);
    }

    // Locale-free and exact, so lines compare the same everywhere.
    template <typename T>
    static std::string number(T value) {
        // Large enough for any 64-bit integer, at most 20 characters, and for the shortest exact
        // form of a double. Should the conversion fail, the line shows "?" instead of stopping the
        // test. Large round floating values may take the exponent form, such as 1e+06.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
    }
    // Chosen ahead of the template for a std::uint8_t, so a phase of 2 is converted as an unsigned
    // int and reads "2".
    static std::string number(std::uint8_t value) { return number(static_cast<unsigned>(value)); }
    template <typename T>
    static std::string optional_number(const std::optional<T>& value) {
        return value ? number(*value) : "none";
    }
    // Spelled out here because std::to_chars does not accept bool.
    static std::string flag(bool value) { return value ? "true" : "false"; }
    static std::string id_list(std::span<const gameplay::PlayerId> ids) {
        std::string out = "[";
        for (std::size_t i = 0; i < ids.size(); ++i) {
            out += (i == 0 ? "" : " ") + number(ids[i]);
        }
        return out + "]";
    }
    static std::string texts(const std::vector<gameplay::MessageText>& values) {
        std::string out = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out += (i == 0 ? "" : " ") + text(values[i]);
        }
        return out + "]";
    }

    static void add(std::string& out, const std::string& field) { out += " " + field; }

    // The message text comes first, then the kind, which append_kind writes as its name and
    // fields. That group has no catch-all, so a new kind without an overload fails to compile.
    static void append_fields(std::string& out, const gameplay::ServerMessage& m) {
        add(out, text(m.message));
        std::visit([&](const auto& kind) { append_kind(out, kind); }, m.kind);
    }
    static void append_fields(std::string& out, const gameplay::ChatMessage& m) {
        add(out, quoted(m.sender));
        add(out, text(m.voice));
        add(out, quoted(m.pitch));
        add(out, text(m.message));
        add(out, texts(m.args));
    }
    // The two print messages share one body because their fields match. The constraint makes this
    // template the better match than the unconstrained empty one, which would otherwise compete
    // for the same types.
    template <typename Print>
    requires std::is_same_v<Print, gameplay::CenterPrint> ||
        std::is_same_v<Print, gameplay::BottomPrint>
    static void append_fields(std::string& out, const Print& m) {
        add(out, text(m.message));
        add(out, quoted(m.time));
        add(out, quoted(m.lines));
        // The word appears only when the flag is set, so lines for the usual case stay short and a
        // test expects "lower" at the very end.
        if (m.lower_case_tag) {
            add(out, "lower");
        }
    }
    static void append_fields(std::string& out, const gameplay::SyncClock& m) {
        add(out, quoted(m.time));
        add(out, quoted(m.mode));
        if (m.lower_case_tag) {
            add(out, "lower");
        }
    }
    static void append_fields(std::string& out, const gameplay::MissionStart& m) {
        add(out, quoted(m.mission_counter));
    }
    static void append_fields(std::string& out, const gameplay::MissionEnd& m) {
        add(out, quoted(m.mission_counter));
    }
    static void append_fields(std::string& out, const gameplay::MissionStartPhase1& m) {
        add(out, quoted(m.mission_counter));
        add(out, quoted(m.mission_name));
        add(out, quoted(m.music));
    }
    // Constrained to the two later phases, whose fields are the same; the first phase also carries
    // music and has its own overload.
    template <typename Phase>
    requires std::is_same_v<Phase, gameplay::MissionStartPhase2> ||
        std::is_same_v<Phase, gameplay::MissionStartPhase3>
    static void append_fields(std::string& out, const Phase& m) {
        add(out, quoted(m.mission_counter));
        add(out, quoted(m.mission_name));
    }
    static void append_fields(std::string& out, const gameplay::GameEnd& m) {
        add(out, quoted(m.statistics));
    }
    static void append_fields(std::string& out, const gameplay::KRClient& m) {
        add(out, describe(m.command));
    }
    static void append_fields(std::string& out, const gameplay::VoteStatus& m) {
        add(out, quoted(m.mission));
        add(out, number(m.yes_votes));
        add(out, number(m.no_votes));
        add(out, number(m.voters));
        add(out, number(m.seconds_left));
        // Three outcomes are told apart: "true", "false", and "none" when no own vote is present.
        add(out, m.own_vote ? flag(*m.own_vote) : "none");
    }
    static void append_fields(std::string& out, const gameplay::MapList& m) {
        // Each entry is the quoted mission and the quoted title, so two entries read ["m1" "One",
        // "m2" "Two"] and an empty list reads [].
        std::string list = "[";
        for (std::size_t i = 0; i < m.entries.size(); ++i) {
            list += (i == 0 ? "" : ", ") + quoted(m.entries[i].mission) + " " +
                    quoted(m.entries[i].title);
        }
        add(out, list + "]");
    }
    // The variants without fields.
    template <typename M>
    static void append_fields(std::string&, const M&) {}

    static void append_kind(std::string& out, const gameplay::MsgClientJoin& k) {
        add(out, "MsgClientJoin");
        add(out, text(k.name));
        // The order of this list is the order in the line. Every value is quoted, so an empty one
        // still shows as "" and the later ones keep their positions.
        for (const std::string* field :
             {&k.client_id, &k.team, &k.join_flag_a, &k.score, &k.score_total, &k.join_flag_b,
              &k.is_admin, &k.is_super_admin}) {
            add(out, quoted(*field));
        }
    }
    static void append_kind(std::string& out, const gameplay::MsgClientDrop& k) {
        add(out, "MsgClientDrop");
        add(out, text(k.name));
        add(out, quoted(k.client_id));
    }
    static void append_kind(std::string& out, const gameplay::MsgClientKilled& k) {
        add(out, "MsgClientKilled");
        add(out, text(k.victim));
        add(out, text(k.killer));
    }
    static void append_kind(std::string& out, const gameplay::MsgClientScoreChanged& k) {
        add(out, "MsgClientScoreChanged");
        add(out, quoted(k.score));
        add(out, quoted(k.score_total));
        // The client id comes last here, after both scores, whereas a drop puts it straight after
        // the name.
        add(out, quoted(k.client_id));
    }
    static void append_kind(std::string& out, const gameplay::MsgTeamScoreChanged& k) {
        add(out, "MsgTeamScoreChanged");
        add(out, quoted(k.score));
        add(out, quoted(k.score_total));
        add(out, quoted(k.team));
    }
    static void append_kind(std::string& out, const gameplay::MsgAddTeam& k) {
        add(out, "MsgAddTeam");
        add(out, quoted(k.team));
        add(out, text(k.display_name));
        add(out, quoted(k.score));
        add(out, quoted(k.score_total));
    }
    static void append_kind(std::string& out, const gameplay::MsgLoadInfo& k) {
        add(out, "MsgLoadInfo");
        add(out, text(k.mission_name));
    }
    static void append_kind(std::string& out, const gameplay::MsgLoadInfoDone&) {
        add(out, "MsgLoadInfoDone");
    }
    static void append_kind(std::string& out, const gameplay::MsgConnectionError& k) {
        add(out, "MsgConnectionError");
        add(out, text(k.reason));
    }
    static void append_kind(std::string& out, const gameplay::MsgAdminForce& k) {
        add(out, "MsgAdminForce");
        add(out, text(k.text));
    }
    static void append_kind(std::string& out, const gameplay::MsgOther& k) {
        // No kind name is written in this case: the tag itself stands in that place, in the quoted
        // text form, which sets it apart from the unquoted names of the other kinds.
        add(out, text(k.tag));
        add(out, texts(k.args));
    }
};

}  // namespace kr::test
