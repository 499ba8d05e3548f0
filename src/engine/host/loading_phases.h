#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/console/legacy_gui.h"
#include "engine/host/loading_screen.h"

// The small steps of a mission load that the host's other paths share: the
// loading screen's status and bar, target practice's welcome on the first
// control object, the rejection messages and the shell's resolution when the
// game's view closes. Engine thread only.
namespace kr::engine {

struct ConsoleLog;
struct FramePart;
struct RulesPart;
struct UserDataPart;

// The loading screen's status line with an empty bar.
void set_loading_status(LoadingScreen& loading, std::string_view text);
// The bar at the number of the text (lenient, clamped to 0..1), the text kept
// as the bar's own.
void set_loading_progress(LoadingScreen& loading, std::string_view text);

// Target practice's welcome, on the first control object of the player's own
// session (the local link's entered game, or the first tank a remote
// server's snapshots name): PlayGui becomes the content and, in target
// practice, the welcome dialog opens with the world all but stopped.
void start_target_practice(ConsoleLog& log, LegacyGuiPart& legacy, DialogEffects& effects,
                           const RulesPart& rules, std::optional<shell::SettingValue>& time_scale);

// The message of a rejection code (ASCII case ignored), shown on the
// connection-error screen. A refused password reads as incorrect once after
// an attempt that sent one.
std::string rejection_message(LoadingScreen& loading, std::string_view code);

// Back to the shell's resolution when it differs from the play resolution
// (video.shell_resolution and video.sim_resolution, ASCII case ignored).
void switch_window_resolution(FramePart& frame, UserDataPart& user);

}  // namespace kr::engine
