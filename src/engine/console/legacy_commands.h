#pragma once

#include <string>
#include <string_view>

#include "engine/console/key_functions.h"
#include "engine/console/legacy_gui.h"
#include "gameplay/chat_entry.h"
#include "gameplay/key_binds.h"

// The earlier game's key-bound console functions, and its preference
// defaults written at boot.
namespace kr::engine {

struct HostContext;
struct ConsoleLog;

// Performs one action produced by the action maps with its value text.
void legacy_console_command(HostContext& host, gameplay::BindAction action, std::string_view value);

// What a key-bound action asks of whoever shows the window once
// program_wide_command has done its part: nothing more, full screen on or
// off, the help, the quit, or an action only a game can perform.
enum class WindowRequest : std::uint8_t { None, ToggleFullScreen, ToggleHelp, Quit, GameAction };

// The part of an action that needs no game, the same on every screen: the
// console's, the script trace's and the profiler's use counts, the log mode
// and the screenshot request. A quit asked with the value "0" (a release)
// asks nothing.
WindowRequest program_wide_command(KeyFunctionState& keys, ConsoleLog& console,
                                   gameplay::BindAction action, std::string_view value);

// Closes an open chat line: its dialog leaves the stack and its text is
// emptied.
void close_chat_line(gameplay::ChatEntry& chat, LegacyGuiPart& legacy, DialogEffects& effects);

// Counts one more screenshot and gives the path its picture is saved to:
// "screenshots/screenshot_00001.png" and so on, at least five digits.
std::string next_screenshot_path(KeyFunctionState& keys);

// Adds one to the name's count in the host's use-count table.
void count_command_use(KeyFunctionState& keys, std::string_view name);

// Writes the boot preferences: the lowest layer of the settings, below the
// server defaults and settings.ron.
void apply_boot_prefs(shell::Vars& vars);

}  // namespace kr::engine
