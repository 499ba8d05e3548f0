#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/console/legacy_gui.h"
#include "engine/host/loading_screen.h"
#include "engine/host/local_link.h"

// The client's side of the three mission-start phases of a join (to another
// machine's server or to the host's own): the console lines, the loading
// screen's status and bar, the loading music and the lighting step, each
// phase answered with its acknowledgement; and what the connection events of
// the player's own session show on the loading and connection-error screens.
// Engine thread only, inside the host tick.
namespace kr::audio {
struct AudioBackend;
}  // namespace kr::audio

namespace kr::engine {

struct ClientPart;
struct ConsoleLog;
struct DataPart;
struct FramePart;
struct HostTimers;
struct RulesPart;
struct SessionPart;
struct UserDataPart;

// The loading screen's status line with an empty bar.
void set_loading_status(LoadingScreen& loading, std::string_view text);
// The bar at the number of the text (lenient, clamped to 0..1), the text kept
// as the bar's own.
void set_loading_progress(LoadingScreen& loading, std::string_view text);

// MissionStartPhase1: the new mission's lines, the chat line closed, "Loading
// defs...", the loading music (a sound description of that name gives the
// text played, else the track itself; only a registered music track or a
// file of the asset index is played), then the acknowledgement.
// Without sound output `audio` is null.
void loading_phase_1(ConsoleLog& log, LoadingScreen& loading, LocalLink& link, SessionPart& session,
                     ClientPart& client, LegacyGuiPart& legacy, DialogEffects& effects,
                     const DataPart& data, audio::AudioBackend* audio, std::string_view sequence,
                     std::string_view mission, std::string_view music_track);
// MissionStartPhase2: "Loading objects..." and the acknowledgement.
void loading_phase_2(ConsoleLog& log, LoadingScreen& loading, LocalLink& link, SessionPart& session,
                     std::string_view sequence);
// MissionStartPhase3: keeps the sequence for the acknowledgement, which
// waits for the lighting-done event it queues, and the mission path as the
// host's own when it is a path of the asset index; starts the lighting timer.
void loading_phase_3(ConsoleLog& log, LoadingScreen& loading, const DataPart& data, LocalLink& link,
                     HostTimers& timers, std::string_view sequence, std::string_view mission_path);

// The lighting timer: keeps the bar full and runs again 1 ms later until the
// lighting-done event has been handled.
void finish_loading_lighting(LoadingScreen& loading, HostTimers& timers);

// Target practice's welcome, on the first control object of the player's own
// session (the local link's entered game, or the first tank a remote
// server's snapshots name): PlayGui becomes the content and, in target
// practice, the welcome dialog opens with the world all but stopped.
void start_target_practice(ConsoleLog& log, LegacyGuiPart& legacy, DialogEffects& effects,
                           const RulesPart& rules, std::optional<shell::SettingValue>& time_scale);

// The engine's reaction to a connection event of the player's own session:
// the lag and brains display reset, target practice's welcome, the loading
// bar, the lighting's end with the phase-3 acknowledgement, and the
// connection-error screen with its message.
void handle_connection_event(ConsoleLog& log, LoadingScreen& loading, LocalLink& link,
                             SessionPart& session, ClientPart& client, LegacyGuiPart& legacy,
                             DialogEffects& effects, const RulesPart& rules,
                             std::optional<shell::SettingValue>& time_scale,
                             const ConnectionEvent& event);

// The message of a rejection code (ASCII case ignored), shown on the
// connection-error screen. A refused password reads as incorrect once after
// an attempt that sent one.
void connection_error_text(LegacyGuiPart& legacy, DialogEffects& effects, LoadingScreen& loading,
                           std::string_view code);
// The same message without showing it.
std::string rejection_message(LoadingScreen& loading, std::string_view code);

// Back to the shell's resolution when it differs from the play resolution
// (video.shell_resolution and video.sim_resolution, ASCII case ignored).
void switch_window_resolution(FramePart& frame, UserDataPart& user);

}  // namespace kr::engine
