#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_host.h"

// The menu's record that lives as long as the menu: the stack of screens,
// whose last entry is the screen shown, and what the frame and the screens
// keep between frames.
namespace kr::menu {

enum class Screen : std::uint8_t {
    PlayerSelect = 0,
    TutorialPrompt = 1,
    Tutorial = 2,
    MainMenu = 3,
    Garage = 4,
    Solo = 5,
    HighScores = 6,
    Loading = 7,
    CustomGame = 8,
    Online = 9,
    Settings = 10,
    Help = 11,
    Credits = 12,
    QuitConfirm = 13,
    Pause = 14,
    Results = 15,
    VoteMap = 16,
};

// The top bar's tab that lights for the screen: 0 Play, 1 Garage, 2
// Players, 3 Options, 4 Help; none for Loading, QuitConfirm and the three
// in-game screens.
std::optional<std::uint8_t> screen_tab_group(Screen screen);

// The tutorial's slide show between frames; the unstarted state (no
// change running, both times 0, slide 0) is how a new menu state and every
// start of the tutorial from another screen leave it.
struct TutorialState {
    struct Transition {
        // Input-clock seconds.
        double start = 0.0;
        std::uint32_t target = 0;
        double duration_ms = 0.0;
    };
    std::optional<Transition> transition;
    // Input-clock seconds from which the current slide counts as shown.
    double slide_shown_at = 0.0;
    double fade_in_ms = 0.0;
    // 1 to 8 once started.
    std::uint32_t slide = 0;
    bool started = false;
};

// How far the Solo screen has played a level's tally; the identity
// values tell a new tally from the one already seen.
struct TallyAnimation {
    // A tally has been seen.
    bool active = false;
    std::int64_t start_score = 0;
    // The last step's score, or start_score for a tally without steps.
    std::int64_t final_score = 0;
    std::uint32_t level = 0;
    std::uint64_t event_count = 0;
    // Input-clock seconds at which the tally was first shown.
    double start_time = 0.0;
    // The first step whose sound has not been queued yet.
    std::uint64_t next_sound = 0;
    // Every step has been reached: the tally shows complete and silent.
    bool finished = false;
};

// A join that waits for the server's password; the password dialog is open
// while one is held.
struct PendingJoin {
    // As the join will use it, possibly with the browser's "IP:" prefix.
    std::string address;
    // Typed so far; empty when the dialog opens.
    std::string password;
    bool operator==(const PendingJoin&) const = default;
};

// The server list as last read from the host and sorted. A thousand rows
// are too many to copy and sort in every frame: they are read again only
// when the host's rows version moves (or is unknown) or the order changes.
struct ServerListCache {
    std::vector<ServerRow> rows;
    // The host's version the rows were read at; absent reads every frame.
    std::optional<std::uint64_t> version;
    std::uint64_t sort_column = 0;
    bool sort_ascending = true;
    // False until the first read.
    bool filled = false;
};

// The master-servers dialog's edit; the setting is written only by Save.
struct MasterServersDialog {
    // One entry per row, as being edited.
    std::vector<std::string> rows;
    // The row typed text goes to.
    std::size_t focus = 0;
    // The last Save found an invalid entry.
    bool show_hint = false;
    bool operator==(const MasterServersDialog&) const = default;
};

// The Settings screen's tabs, in the order of its tab strip.
enum class SettingsTab : std::uint8_t {
    Display = 0,
    Graphics = 1,
    Sound = 2,
    Controls = 3,
    GameData = 4,
    Mods = 5,
};

// The Online screen's tabs, in the order of its tab bar.
enum class OnlineTab : std::uint8_t {
    Join = 0,
    Host = 1,
};

// The Online screen's text fields that can hold the focus.
enum class OnlineField : std::uint8_t {
    Address = 0,
    ServerName = 1,
    Password = 2,
    None = 255,
};

// The server details panel's tabs.
enum class DetailsTab : std::uint8_t {
    Info = 0,
    Players = 1,
};

// The Host tab's right-hand list.
enum class HostList : std::uint8_t {
    Maps = 0,
    Bots = 1,
};

struct MenuState {
    // The last entry is the current screen.
    std::vector<Screen> screen_stack;
    // UiSound codes waiting to be played after the frame.
    std::vector<std::uint8_t> sound_queue;
    // The sound-enabled widget hovered in this frame, 0 for none.
    std::uint64_t hover_id = 0;
    // hover_id as the previous frame ended.
    std::uint64_t last_hover_id = 0;
    // The keyboard-focused item of the current screen.
    std::uint64_t focus_index = 0;
    // A message the current screen shows, such as a prompt's error.
    std::optional<std::string> notice;
    // While present the new-player prompt is open, holding what was typed.
    std::optional<std::string> new_player_name;
    // While present the delete-player prompt is open for that name.
    std::optional<std::string> delete_prompt;
    // The two dialogs of the Online screen, open while present.
    std::optional<PendingJoin> password_prompt;
    std::optional<MasterServersDialog> master_dialog;
    // The copy of the options the Settings screen edits.
    std::optional<OptionsRecord> settings_edit;
    // The Settings screen's tab, kept across visits.
    SettingsTab settings_tab = SettingsTab::Display;
    // Whether the host gives mod information; asked once.
    std::optional<bool> mods_supported;
    // The Mods tab's copy of the host's list, edited in place; dropped
    // whenever another tab is shown.
    std::optional<ModList> mod_list;
    // The key of the Mods tab's selected entry.
    std::optional<std::string> selected_mod;
    // A text entry took this frame's Enter or Escape: the frame skips its
    // own back key once.
    bool key_taken = false;
    // The player list's highlighted row, and whether it has been moved onto
    // the current player once.
    std::uint32_t selected_profile = 0;
    bool selection_initialised = false;
    TutorialState tutorial;
    // The Custom game screen's choices, made on its first frame and kept
    // for as long as the menu lives.
    std::optional<CustomGame> custom_game;
    // The Online screen's tab: the server browser (Join) or Host.
    OnlineTab online_tab = OnlineTab::Join;
    // The server browser starts a new search when next drawn while false.
    bool browser_started = false;
    // The browser's address field, at most 63 characters when typed.
    std::string address_text;
    // The focused text field of the Online screen: the browser's address,
    // or the Host tab's server name or password.
    OnlineField browser_focus = OnlineField::None;
    // The address of the server list's selected server.
    std::optional<std::string> selected_server;
    // The server list's order: the column key (0 Server, 1 Map, 2 Mode,
    // 3 Players, 4 Ping, 5 the padlock) and its direction.
    std::uint64_t sort_column = 0;
    bool sort_ascending = true;
    ServerListCache server_list;
    // The browser's source: internet games through the master servers, or
    // games on the local network.
    bool browse_internet = true;
    // The details panel's tab.
    DetailsTab details_tab = DetailsTab::Info;
    // The address of the last Find whose query could not be sent, shown
    // until the next search or Find.
    std::optional<std::string> find_failed;
    // The team asked for when joining.
    TeamChoice join_team = TeamChoice::Auto;
    // The Host tab's form, filled on the tab's first frame and kept for as
    // long as the menu lives.
    std::optional<HostGame> host_form;
    // The Host tab's right-hand list: the map rotation or the bots.
    HostList host_list_tab = HostList::Maps;
    TallyAnimation tally_animation;
    // The level chosen in the Solo screen's list; kept while the high
    // scores are shown over it, forgotten on any other way out.
    std::optional<std::uint32_t> solo_selection;
};

// A state whose stack holds the one screen, everything else as at creation.
MenuState new_menu_state(Screen screen);

// The three changes of the stack; each sets focus_index to 0 and drops the
// notice. Only pop_screen drops settings_edit.
void push_screen(MenuState& state, Screen screen);
// False, changing nothing, when the stack holds one entry or none.
bool pop_screen(MenuState& state);
void reset_screen_stack(MenuState& state, Screen screen);

// The current screen; PlayerSelect for an empty stack.
Screen top_screen(const MenuState& state);

// A text field takes what is typed: the new-player or a password dialog,
// the master-servers dialog, or a focused field of the Online screen.
bool text_field_open(const MenuState& state);

}  // namespace kr::menu
