#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/vars.h"

// The earlier game's interface state that the host keeps for its key-bound
// functions: the legacy dialog stack, the pause and quit requests and the
// chat-log length.
namespace kr::engine {

struct HostContext;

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

// The dialog becomes the content: the bottom entry of the stack, under the
// dialogs shown over it. Nothing before the video is initialised.
void set_dialog_content(HostContext& host, LegacyGui kind);

// Shows a legacy screen, with the legacy front end only: the loading screen
// starts with empty loading texts and bar, the connection-error screen makes
// the text its pending dialog (mode 4); the screen becomes the content.
void set_menu_screen(HostContext& host, LegacyGui screen, std::string_view text);

// Puts the dialog on the stack above the entries of its layer or below; the
// bottom entry always stays below it. A dialog already up moves to its new
// place. Nothing before the video is initialised.
void push_dialog(HostContext& host, LegacyGui kind, std::uint32_t layer);

// Takes the dialog off the stack when it is up. Nothing before the video is
// initialised.
void pop_dialog(HostContext& host, LegacyGui kind);

// A dialog that shows the mouse cursor is up (the end-game screen or any
// screen after the player list): the mouse stays free and its buttons and
// wheel do not reach the game.
bool dialog_open(const HostContext& host);
// The play screen is the content, so the keys and the mouse steer the game.
bool play_input_active(const HostContext& host);

// Raises the pause request. With the legacy front end, a local match that is
// a solo campaign or between rounds is also slowed to a standstill (time
// scale "0.00001").
void pause_play(HostContext& host);

// The time scale goes back to 1 and the host's quit flag is raised.
void request_quit(HostContext& host);

// Cycles hud.chat_length through 1, 2, 3 and back to 1.
void set_chat_log_length(shell::Vars& vars);

}  // namespace kr::engine
