#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "engine/menu/menu_states.h"
#include "menu/menu_host.h"
#include "platform/result.h"

// The engine's side of the menu: one short-lived object per menu frame over
// the host record and the menu host cache, answering the menu's questions
// from the settings, the player records and user files, the game host, the
// server browser and the audio. What must outlive the frame lives in the
// cache; the profile list and the solo overview are built at most once a
// frame.
namespace kr::engine {

// The project's release page, which the update notice opens.
inline constexpr std::string_view kReleasePageUrl = "https://korvel.invalid/releases";
// The pending-dialog mode of a message the menu host itself raises (a save
// that failed): it only informs, and its answer only puts the time scale
// back (modes from 4 on are connection errors, which close the game view).
inline constexpr std::uint8_t kMenuNoticeMode = 3;

// What the per-frame host reaches beyond the host record: the parts that
// live above the host (the window's held keys, the update check's cell, the
// dialog handling of the menu's actions).
struct MenuHostLinks {
    // Releases every held key and binding; empty: nothing is held.
    std::function<void()> release_held_keys;
    // The update check's set-once text; empty: never set.
    std::function<std::optional<std::string>()> newer_version;
    // Takes the pending dialog and acts on the answer; empty: the dialog is
    // only taken.
    std::function<void(std::uint8_t answer)> answer_dialog;
    // Starts a program with one argument (platform::open_with_program).
    std::function<Status(std::string_view program, std::string_view argument)> open_with;
};

class EngineMenuHost final : public menu::MenuHost {
public:
    EngineMenuHost(HostContext& host, MenuHostCache& cache, MenuHostLinks links);

    std::vector<menu::PlayerProfile> player_profiles() override;
    std::optional<std::string> current_player() override;
    std::optional<std::string> select_player(const std::string& name) override;
    std::optional<std::string> create_player(const std::string& name) override;
    std::optional<std::string> delete_player(const std::string& name) override;
    bool take_profiles_changed() override;
    bool tutorial_available() override;
    std::vector<menu::TankChoice> tank_choices() override;
    std::uint64_t player_tank() override;
    void set_player_tank(std::uint64_t index) override;
    menu::TextureHandle tank_preview(std::uint64_t index, menu::PixelSize size) override;
    menu::SoloOverview solo_overview() override;
    std::vector<menu::HighScoreRow> high_scores() override;
    std::optional<std::uint64_t> latest_high_score() override;
    std::optional<menu::ResultsView> final_scores() override;
    std::vector<menu::VoteMap> vote_maps() override;
    bool vote_available() override;
    std::vector<menu::MissionRow> mission_list() override;
    std::vector<menu::GameModeRow> game_modes() override;
    std::uint64_t bot_limit() override;
    std::vector<std::string> bot_roster() override;
    menu::TextureHandle mission_preview(const std::string& mission, menu::PixelSize size) override;
    bool replace_bots() override;
    std::uint32_t min_health_packs() override;
    void set_min_health_packs(std::uint32_t count) override;
    std::optional<menu::LoadingStatus> loading_status() override;
    std::optional<menu::PendingDialog> pending_dialog() override;
    void answer_dialog(std::uint8_t answer) override;
    menu::OptionsRecord load_options() override;
    void apply_options(const menu::OptionsRecord& options) override;
    std::vector<menu::DisplayMode> display_modes() override;
    menu::PixelSize desktop_resolution() override;
    std::vector<menu::BindingRow> bindable_actions() override;
    std::optional<menu::GameDataInfo> game_data_info() override;
    std::optional<menu::ModList> mods() override;
    void set_enabled_mods(const std::vector<std::string>& names) override;
    void open_mods_folder() override;
    std::optional<std::string> newer_version() override;
    void open_release_page() override;
    void open_link(const std::string& address) override;
    std::string credits_text() override;
    std::string product_title() override;
    menu::TextureHandle ui_image(menu::Painter& painter, const menu::UiImageKey& key) override;
    void play_ui_sound(menu::UiSound sound) override;
    std::vector<menu::ServerRow> server_rows() override;
    std::optional<std::uint64_t> server_rows_version() override;
    void refresh_servers() override;
    void set_browser_source(std::uint8_t source) override;
    std::string master_servers() override;
    void set_master_servers(const std::string& list) override;
    bool browser_searching() override;
    bool find_server(const std::string& address) override;
    std::optional<menu::HostGame> saved_host_game() override;
    std::vector<std::string> recent_servers() override;
    std::optional<std::string> take_online_notice() override;

private:
    // The engine for the length of one operation; taking it twice is a
    // broken invariant.
    class Guard {
    public:
        explicit Guard(EngineMenuHost& owner);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        HostContext& host;

    private:
        EngineMenuHost& owner_;
    };

    const std::vector<menu::PlayerProfile>& profiles(const UserDataPart& user);
    // The roster written; the failure's message, or none.
    std::optional<std::string> save_roster(UserDataPart& user, ConsoleLog& log);
    void release_keys_after_boot(const ConsolePart& console);
    bool fourth_tank_locked(const UserDataPart& user) const;
    void open_address(ConsoleLog& log, std::string_view address, std::string_view format);

    HostContext& host_;
    MenuHostCache& cache_;
    MenuHostLinks links_;
    bool taken_ = false;
    std::optional<std::vector<menu::PlayerProfile>> profiles_;
    std::optional<menu::SoloOverview> overview_;
};

// The message a failed save of a user file shows in the menu.
std::string save_failure_message(std::string_view file, std::string_view why);

}  // namespace kr::engine
