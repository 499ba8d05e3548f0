#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/action_maps.h"
#include "gameplay/host_hooks.h"
#include "shell/vars.h"

// The earlier game's interface state that the host keeps for its key-bound
// functions and its menus: the legacy dialog stack, the pause and quit
// requests, the menu's resume and dialog answer, and the chat-log
// length.
namespace kr::engine {

struct ConsolePart;
struct HostContext;
struct RulesPart;

// The earlier game's dialog kinds, in its numbering.
enum class LegacyGui : std::uint8_t {
    PlayGui = 0,
    EndGameGui = 1,
    MessageHud = 2,
    PlayerListGui = 3,
    loadPlayerGui = 4,
    tankSelectionGui = 5,
    soloPlayGui = 6,
    soloGameOverGui = 7,
    loadingGui = 8,
    connErrorGui = 9,
    joinGameGui = 10,
    MarqueeGui = 11,
};

// One entry of the legacy dialog stack; the stack is kept bottom first, with
// at most one entry per kind.
struct LegacyDialog {
    LegacyGui kind = LegacyGui::PlayGui;
    std::uint32_t layer = 0;
    bool operator==(const LegacyDialog&) const = default;
};

// A dialog the menu shows over the game until the player answers it: its
// text, its mode (2 the target practice welcome, 4 a connection error) and
// the answer taken by default.
struct PendingDialog {
    std::string text;
    std::uint8_t mode = 0;
    std::uint8_t default_answer = 0;
    bool operator==(const PendingDialog&) const = default;
};

// The legacy screen code for "none".
inline constexpr std::uint8_t kNoScreen = 255;

// What the host keeps of the earlier game's front end: whether it runs, its
// dialog stack, the cursor as the dialogs ask for it, the dialog waiting for
// an answer and the screen to show when the game is left.
struct LegacyGuiPart {
    bool front_end = false;
    // Bottom first: the content, then the dialogs over it.
    std::vector<LegacyDialog> dialogs;
    // The cursor as the dialogs ask for it: shown while a dialog that takes
    // the mouse is up, and the request that the window capture the mouse,
    // raised when the cursor goes away after the boot.
    bool dialog_open = false;
    bool play_input_active = false;
    // The mouse cursor's name, set when the boot counts the play and
    // whenever the dialogs show the cursor.
    std::string cursor_name;
    // Shown over the game until the player answers it.
    std::optional<PendingDialog> pending_dialog;
    // The legacy screen to show when the game is left.
    std::uint8_t return_screen = kNoScreen;
};

// What a change of the dialog stack does beyond the stack itself, and the
// two readings that gate it. The stack keeps only LegacyGuiPart; the host
// carries the effects out (HostDialogEffects) and a test may record them.
struct DialogEffects {
    virtual ~DialogEffects() = default;
    // Before the video is initialised the stack does not change.
    virtual bool video_initialised() const = 0;
    // Once the boot is done the cursor's coming and going moves the window's
    // mouse capture.
    virtual bool booted() const = 0;
    // The end-game screen came up: its loading text reads "0".
    virtual void end_game_shown() = 0;
    // Play came up: the HUD starts again. True when the game is a solo
    // campaign, which shows no player list.
    virtual bool play_shown() = 0;
    // Play's movement keys ("MoveMap") taken when play comes up, given back
    // when it leaves.
    virtual void play_keys(bool active) = 0;
    // The loading screen came up through set_menu_screen: its texts and bar
    // start empty, and the mission an earlier game named is forgotten.
    virtual void loading_begins() = 0;
};

// The host's dialog effects: the frame's and the boot's readings, the
// loading screen, the HUD, the action maps and the match's solo mark.
struct HostDialogEffects final : DialogEffects {
    explicit HostDialogEffects(HostContext& host) : host_(host) {}
    bool video_initialised() const override;
    bool booted() const override;
    void end_game_shown() override;
    bool play_shown() override;
    void play_keys(bool active) override;
    void loading_begins() override;

private:
    HostContext& host_;
};

// Every operation on the stack below does nothing before the video is
// initialised, and each ends with the cursor following the stack: shown
// (`LegacyGuiPart::dialog_open`, cursor "DefaultCursor") while the end-game
// screen or any screen after the player list is up, hidden otherwise; once
// the boot is done, hiding it asks the window to capture the mouse
// (`LegacyGuiPart::play_input_active`) and showing it gives the mouse back.
// A dialog newly on the stack starts what it stands for: the end-game
// screen's loading text reads "0"; play resets the HUD, pushes the player
// list unless the game is a solo campaign and activates "MoveMap", which
// play's leaving deactivates.

// The dialog becomes the content: the bottom entry of the stack, under the
// dialogs shown over it. The other dialogs of layer 0 go with the content
// they were shown over.
void set_dialog_content(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind);

// Shows a legacy screen, with the legacy front end only: the loading screen
// starts with empty loading texts and bar, the connection-error screen makes
// the text its pending dialog (mode 4); the screen becomes the content.
void set_menu_screen(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui screen,
                     std::string_view text);

// Puts the dialog on the stack above the entries of its layer or below; the
// bottom entry always stays below it. A dialog already up moves to its new
// place and starts nothing again.
void push_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind,
                 std::uint32_t layer);

// Takes the dialog off the stack when it is up.
void pop_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind);

// The play screen is the content: the message lines take messages and the
// help key pauses the game.
bool play_gui_is_content(const LegacyGuiPart& legacy);

// With the legacy front end: the movement keys stop ("MoveMap"), a local
// match that is a solo campaign or between rounds is slowed to a standstill
// (time scale "0.00001"), and the pause request is raised for the menus.
void pause_play(const LegacyGuiPart& legacy, ConsolePart& console, const RulesPart& rules,
                std::optional<shell::SettingValue>& time_scale);

// With the legacy front end: the movement keys come back and a match that
// pause_play slowed runs at the time scale "1" again.
void resume_play(const LegacyGuiPart& legacy, gameplay::ActionMaps& action_maps,
                 const RulesPart& rules, std::optional<shell::SettingValue>& time_scale);

// Takes the return screen, leaving none, and shows it ("joinGameGui" when
// none was set) unless it already is the content.
void show_return_screen(LegacyGuiPart& legacy, DialogEffects& effects);

// The menu's answer to the pending dialog, which it takes; nothing without
// one. A connection error (mode 4 and above) ends the game's view: the
// sounds stop, the HUD is cleared, the return screen shows and the window
// goes back to the shell's resolution. The other modes choose an action,
// the dialog's mode when the answer is yes, else its default answer (the
// target practice welcome always takes the default); action 1 leaves the
// game, and the time scale goes back to 1.
void apply_menu_screen(HostContext& host, gameplay::HostHooks& hooks, bool answer);

// The time scale goes back to 1 and the host's quit flag is raised.
void request_quit(std::optional<shell::SettingValue>& time_scale, bool& quit_requested);

// Cycles hud.chat_length through 1, 2, 3 and back to 1.
void set_chat_log_length(shell::Vars& vars);

}  // namespace kr::engine
