/*
 * Lets tests drive the menu without an engine: the menu calls the MenuHost overrides, which log
 * the call and answer from public members that the test fills in. Changes made through the menu,
 * such as creating a player, choosing a tank or applying options, are written back to those
 * members, so later reads see them. Values that are awkward to check as text are also kept whole
 * in the lists of what the menu handed over. Operations that can be refused return the text of the
 * refusal, and nullopt when they succeed.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "menu/menu_host.h"
#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::test {

// Stands in for the engine behind the menu: every operation appends one
// line to `calls`, its name followed by its arguments as short text
// ("set_player_tank 2", "tank_preview 1 780 630", "answer_dialog 1",
// "play_ui_sound 0"), and answers from the public members a test sets. It
// keeps the contract rules a fake can keep cheaply: the roster's refusals
// (a blank name, a seventh profile, a name taken in any ASCII case, the last
// profile's deletion) with their texts, the locked fourth tank
// reads as tank 1 and cannot be chosen, a preview above index 3 asks for
// nothing, the profiles-changed flag is taken once after a creation, and an
// answered dialog goes away.
class RecordingMenuHost : public menu::MenuHost {
public:
    std::vector<std::string> calls;

    // ---- Answers ----
    std::vector<menu::PlayerProfile> profiles;
    // The current player.
    std::optional<std::string> player;
    // When set, the matching operation refuses with this text.
    std::optional<std::string> select_error;
    // Checked before the roster's own rules, so with this set even a valid name is refused and the
    // roster stays as it was.
    std::optional<std::string> create_error;
    std::optional<std::string> delete_error;
    // When set, create_player stores this name in place of the trimmed one,
    // as a host that cleans names does.
    std::optional<std::string> stored_name;
    // Raised by create_player only; deleting or selecting a player leaves it alone.
    bool profiles_changed = false;
    bool tutorial = true;
    std::vector<menu::TankChoice> tanks = default_tanks();
    // The stored tank index.
    std::uint64_t tank = 0;
    // What tank_preview answers for an index up to 3.
    menu::TextureHandle preview;
    menu::SoloOverview overview;
    std::vector<menu::HighScoreRow> scores = default_high_scores();
    std::optional<std::uint64_t> latest_score;
    std::optional<menu::ResultsView> results;
    std::vector<menu::VoteMap> maps;
    bool can_vote = false;
    std::vector<menu::MissionRow> missions;
    std::vector<menu::GameModeRow> modes = default_game_modes();
    std::uint64_t bots_allowed = 10;
    std::vector<std::string> bots;
    menu::TextureHandle mission_picture;
    bool replace = false;
    std::uint32_t health_packs = 2;
    std::optional<menu::LoadingStatus> loading;
    std::optional<menu::PendingDialog> dialog;
    menu::OptionsRecord options;
    std::vector<menu::DisplayMode> display_list;
    menu::PixelSize desktop{1920, 1080};
    std::vector<menu::BindingRow> bindings;
    // Present but default-constructed at the start, as is mod_view below; a test assigns nullopt
    // to play a host that has no answer.
    std::optional<menu::GameDataInfo> data_info = menu::GameDataInfo{};
    std::optional<menu::ModList> mod_view = menu::ModList{};
    std::optional<std::string> newer;
    std::string credits;
    std::string title = "Korvel";
    // What ui_image answers for each key; absent keys answer empty.
    std::vector<std::pair<menu::UiImageKey, menu::TextureHandle>> images;
    std::vector<menu::ServerRow> servers;
    // What server_rows_version answers; absent (the default) like a host
    // that cannot tell, so the rows are read every frame.
    std::optional<std::uint64_t> servers_version;
    // Written by set_browser_source. The menu has no matching read here, so the test looks at the
    // member.
    std::uint8_t browser_source = 1;
    std::string master_list;
    bool searching = false;
    bool find_result = true;
    std::optional<menu::HostGame> host_game;
    std::vector<std::string> recent;
    std::optional<std::string> online_notice;

    // ---- What the menu handed over, in order ----
    std::vector<std::uint8_t> answers;
    std::vector<menu::UiSound> sounds;
    // Holds the requests for indexes up to 3; a higher index appears in `calls` but not here.
    std::vector<std::pair<std::uint64_t, menu::PixelSize>> preview_requests;
    std::vector<menu::OptionsRecord> applied_options;
    std::vector<std::vector<std::string>> enabled_mods;
    std::vector<std::string> opened_links;

    static constexpr std::string_view kLockHint =
        "Score more than 500,000 points in a solo campaign to unlock.";

    // The last entry is the locked one and carries the hint. player_tank and set_player_tank
    // consult the list, so a test unlocks that tank by clearing the flag in `tanks`.
    static std::vector<menu::TankChoice> default_tanks() {
        return {
            {"Light", std::nullopt, {0.9f, 0.8f, 0.9f, 0.3f}, false},
            {"Medium", std::nullopt, {0.6f, 0.6f, 0.6f, 0.6f}, false},
            {"Heavy", std::nullopt, {0.3f, 0.4f, 0.4f, 0.9f}, false},
            {"Baby Boss", std::string(kLockHint), {0.5f, 0.5f, 0.5f, 1.0f}, true},
        };
    }
    static std::vector<menu::HighScoreRow> default_high_scores() {
        std::vector<menu::HighScoreRow> rows;
        // Produces ten rows in falling order, from "Player 1" with 10000 down to "Player 10" with
        // 1000.
        for (std::int64_t i = 0; i < 10; ++i) {
            rows.push_back({"Player " + std::to_string(i + 1), std::nullopt, (10 - i) * 1000, 1});
        }
        return rows;
    }
    static std::vector<menu::GameModeRow> default_game_modes() {
        // The numbers run from 0 in list order, and the flag is true for the two team modes.
        return {{"Battlemode", 0, false},
                {"Team Battlemode", 1, true},
                {"Scrum", 2, false},
                {"Team Scrum", 3, true}};
    }

    // The recorded lines of one operation, with or without arguments.
    std::vector<std::string> calls_to(std::string_view operation) const {
        std::vector<std::string> out;
        for (const std::string& line : calls) {
            // A line matches when it equals the operation or continues with a space, so "player"
            // does not pick up "player_profiles". The size test guards the index after it. Passing
            // arguments works too: "set_player_tank 2" finds exactly those calls.
            if (line == operation || (line.size() > operation.size() &&
                                      line.compare(0, operation.size(), operation) == 0 &&
                                      line[operation.size()] == ' ')) {
                out.push_back(line);
            }
        }
        return out;
    }

    // ---- The operations ----

    std::vector<menu::PlayerProfile> player_profiles() override {
        record("player_profiles");
        return profiles;
    }
    std::optional<std::string> current_player() override {
        record("current_player");
        // A current player who is no longer in the roster, for instance after being deleted, reads
        // as none. The stored name itself is kept, so it counts again if such a profile returns.
        if (player && find_profile(*player) == profiles.size()) {
            return std::nullopt;
        }
        return player;
    }
    std::optional<std::string> select_player(const std::string& name) override {
        record("select_player " + name);
        if (select_error) {
            return select_error;
        }
        // Names must match exactly here, so "bob" does not select "Bob", although create_player
        // would refuse "bob" beside "Bob".
        if (find_profile(name) == profiles.size()) {
            return "No player named \"" + name + "\"";
        }
        player = name;
        return std::nullopt;
    }
    std::optional<std::string> create_player(const std::string& name) override {
        record("create_player " + name);
        if (create_error) {
            return create_error;
        }
        // The order of the checks decides which refusal is seen: a blank name is reported as blank
        // even when the roster is full.
        const std::string wanted(ron::trim_white_space(name));
        if (wanted.empty()) {
            return "Please enter a player name.";
        }
        if (profiles.size() >= menu::kMaxPlayerProfiles) {
            return "There can be at most " + std::to_string(menu::kMaxPlayerProfiles) + " players.";
        }
        // From here on the cleaned name counts. With stored_name "Ann", a request for "Ann!" is
        // compared, stored and made current as "Ann".
        const std::string stored = stored_name.value_or(wanted);
        for (const menu::PlayerProfile& profile : profiles) {
            if (equals_ignore_ascii_case(profile.name, stored)) {
                return "A player named \"" + stored + "\" already exists.";
            }
        }
        // Reached only when every check has passed, so a refusal leaves roster, current player and
        // flag untouched. The new player becomes the current one.
        profiles.push_back({stored, "0", "0", "---"});
        player = stored;
        profiles_changed = true;
        return std::nullopt;
    }
    std::optional<std::string> delete_player(const std::string& name) override {
        record("delete_player " + name);
        if (delete_error) {
            return delete_error;
        }
        const std::size_t at = find_profile(name);
        // An unknown name is reported before the rule about the last profile, so with one profile
        // left only its own name gets that second refusal.
        if (at == profiles.size()) {
            return "No player named \"" + name + "\"";
        }
        if (profiles.size() == 1) {
            return "The last player cannot be deleted.";
        }
        // `player` is not changed when the current profile goes; current_player then answers
        // nullopt until another one is selected or created.
        profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(at));
        return std::nullopt;
    }
    bool take_profiles_changed() override {
        record("take_profiles_changed");
        // Reads and clears in one step, so one creation is reported once; several creations before
        // a read are also reported as one.
        return std::exchange(profiles_changed, false);
    }
    bool tutorial_available() override {
        record("tutorial_available");
        return tutorial;
    }
    std::vector<menu::TankChoice> tank_choices() override {
        record("tank_choices");
        return tanks;
    }
    std::uint64_t player_tank() override {
        record("player_tank");
        // The stored index stays as it is and only the answer changes: 3 reads as 1 while that
        // tank is locked, and as 3 again once a test unlocks it.
        return locked(tank) ? 1 : tank;
    }
    void set_player_tank(std::uint64_t index) override {
        record("set_player_tank " + std::to_string(index));
        // A refused index is still recorded but keeps the earlier choice. An index beyond the end
        // of `tanks` is not locked, so with a shortened list 0 to 3 are still accepted.
        if (index <= 3 && !locked(index)) {
            tank = index;
        }
    }
    menu::TextureHandle tank_preview(std::uint64_t index, menu::PixelSize size) override {
        record("tank_preview " + std::to_string(index) + " " + pixels(size));
        if (index > 3) {
            return nullptr;
        }
        // A locked tank can still be previewed; only the index limit matters here.
        preview_requests.emplace_back(index, size);
        return preview;
    }
    menu::SoloOverview solo_overview() override {
        record("solo_overview");
        return overview;
    }
    std::vector<menu::HighScoreRow> high_scores() override {
        record("high_scores");
        return scores;
    }
    std::optional<std::uint64_t> latest_high_score() override {
        record("latest_high_score");
        return latest_score;
    }
    std::optional<menu::ResultsView> final_scores() override {
        record("final_scores");
        return results;
    }
    std::vector<menu::VoteMap> vote_maps() override {
        record("vote_maps");
        return maps;
    }
    bool vote_available() override {
        record("vote_available");
        return can_vote;
    }
    std::vector<menu::MissionRow> mission_list() override {
        record("mission_list");
        return missions;
    }
    std::vector<menu::GameModeRow> game_modes() override {
        record("game_modes");
        return modes;
    }
    std::uint64_t bot_limit() override {
        record("bot_limit");
        return bots_allowed;
    }
    std::vector<std::string> bot_roster() override {
        record("bot_roster");
        return bots;
    }
    menu::TextureHandle mission_preview(const std::string& mission, menu::PixelSize size) override {
        record("mission_preview " + mission + " " + pixels(size));
        return mission_picture;
    }
    bool replace_bots() override {
        record("replace_bots");
        return replace;
    }
    std::uint32_t min_health_packs() override {
        record("min_health_packs");
        return health_packs;
    }
    void set_min_health_packs(std::uint32_t count) override {
        record("set_min_health_packs " + std::to_string(count));
        // Caps the count at 3, so 5 is stored as 3, while the line above it shows the 5 that was
        // asked for. A value that a test writes straight into the member is not capped.
        health_packs = count < 3 ? count : 3;
    }
    std::optional<menu::LoadingStatus> loading_status() override {
        record("loading_status");
        return loading;
    }
    std::optional<menu::PendingDialog> pending_dialog() override {
        record("pending_dialog");
        return dialog;
    }
    void answer_dialog(std::uint8_t answer) override {
        record("answer_dialog " + std::to_string(answer));
        answers.push_back(answer);
        // The next pending_dialog answers nullopt, so a menu that asks each frame sees the dialog
        // close. The answer is noted even when no dialog was open.
        dialog.reset();
    }
    menu::OptionsRecord load_options() override {
        record("load_options");
        return options;
    }
    void apply_options(const menu::OptionsRecord& given) override {
        record("apply_options");
        // Keeps every record applied, while `options` holds just the latest, which the next
        // load_options returns.
        applied_options.push_back(given);
        options = given;
    }
    std::vector<menu::DisplayMode> display_modes() override {
        record("display_modes");
        return display_list;
    }
    menu::PixelSize desktop_resolution() override {
        record("desktop_resolution");
        return desktop;
    }
    std::vector<menu::BindingRow> bindable_actions() override {
        record("bindable_actions");
        return bindings;
    }
    std::optional<menu::GameDataInfo> game_data_info() override {
        record("game_data_info");
        return data_info;
    }
    std::optional<menu::ModList> mods() override {
        record("mods");
        return mod_view;
    }
    void set_enabled_mods(const std::vector<std::string>& names) override {
        std::string line = "set_enabled_mods";
        for (const std::string& name : names) {
            // Names are joined with plain spaces, so one containing a space cannot be told from
            // two in the line; enabled_mods keeps the exact list. `mod_view` does not follow the
            // change.
            line += " " + name;
        }
        record(std::move(line));
        enabled_mods.push_back(names);
    }
    void open_mods_folder() override { record("open_mods_folder"); }
    std::optional<std::string> newer_version() override {
        record("newer_version");
        return newer;
    }
    void open_release_page() override { record("open_release_page"); }
    void open_link(const std::string& address) override {
        record("open_link " + address);
        opened_links.push_back(address);
    }
    std::string credits_text() override {
        record("credits_text");
        return credits;
    }
    std::string product_title() override {
        record("product_title");
        return title;
    }
    menu::TextureHandle ui_image(menu::Painter&, const menu::UiImageKey& key) override {
        record("ui_image " + image_key_text(key));
        // A linear search that needs nothing from the key but equality; the first entry for a key
        // wins. The painter is not used, as the textures are prepared by the test.
        for (const auto& [known, texture] : images) {
            if (known == key) {
                return texture;
            }
        }
        return nullptr;
    }
    void play_ui_sound(menu::UiSound sound) override {
        // The enumerator is logged as its number, and `sounds` keeps the typed value.
        record("play_ui_sound " + std::to_string(static_cast<unsigned>(sound)));
        sounds.push_back(sound);
    }
    std::vector<menu::ServerRow> server_rows() override {
        record("server_rows");
        return servers;
    }
    // Adds no line, so these reads cannot be counted in `calls`. A test that supplies a version
    // has to change it itself whenever it changes `servers`.
    std::optional<std::uint64_t> server_rows_version() override { return servers_version; }
    void refresh_servers() override { record("refresh_servers"); }
    void set_browser_source(std::uint8_t source) override {
        record("set_browser_source " + std::to_string(source));
        browser_source = source;
    }
    std::string master_servers() override {
        record("master_servers");
        return master_list;
    }
    void set_master_servers(const std::string& list) override {
        record("set_master_servers " + list);
        master_list = list;
    }
    bool browser_searching() override {
        record("browser_searching");
        return searching;
    }
    bool find_server(const std::string& address) override {
        record("find_server " + address);
        // The address is only recorded; a test decides beforehand whether the search succeeds.
        return find_result;
    }
    std::optional<menu::HostGame> saved_host_game() override {
        record("saved_host_game");
        return host_game;
    }
    std::vector<std::string> recent_servers() override {
        record("recent_servers");
        return recent;
    }
    std::optional<std::string> take_online_notice() override {
        record("take_online_notice");
        // Hands the notice over once and leaves nullopt behind, so a second call finds nothing.
        return std::exchange(online_notice, std::nullopt);
    }

    // "Mission m1", "Slide 3", "SlideBackdrop", "TallyIcon 2", "Life".
    static std::string image_key_text(const menu::UiImageKey& key) {
        return std::visit(
            [](const auto& k) -> std::string {
                using K = std::decay_t<decltype(k)>;
                // The branches must be `if constexpr`: each key type has different members, and
                // the ones not taken are dropped before access to, say, `id` on a slide would be
                // checked.
                if constexpr (std::is_same_v<K, menu::image_key::Mission>) {
                    return "Mission " + k.id;
                } else if constexpr (std::is_same_v<K, menu::image_key::Slide>) {
                    return "Slide " + std::to_string(k.n);
                } else if constexpr (std::is_same_v<K, menu::image_key::SlideBackdrop>) {
                    return "SlideBackdrop";
                } else if constexpr (std::is_same_v<K, menu::image_key::TallyIcon>) {
                    return "TallyIcon " + std::to_string(static_cast<unsigned>(k.kind));
                } else {
                    // Whatever key type is not named above ends here, so a key type added later
                    // needs its own branch to get its own text.
                    return "Life";
                }
            },
            key);
    }

private:
    void record(std::string line) { calls.push_back(std::move(line)); }

    static std::string pixels(menu::PixelSize size) {
        return std::to_string(size.width) + " " + std::to_string(size.height);
    }

    // Answers false for an index past the end of the list, which keeps the lookup in bounds when a
    // test empties or shortens `tanks`.
    bool locked(std::uint64_t index) const { return index < tanks.size() && tanks[index].locked; }

    // Returns profiles.size() when no name matches, and callers compare against that before using
    // the position. The comparison is case-sensitive.
    std::size_t find_profile(const std::string& name) const {
        std::size_t at = 0;
        while (at < profiles.size() && profiles[at].name != name) {
            ++at;
        }
        return at;
    }
};

}  // namespace kr::test
