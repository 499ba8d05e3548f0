#include "engine/host/loading_phases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_commands.h"
#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/host_timers.h"
#include "engine/host/join_checks.h"
#include "engine/host/lending.h"
#include "gameplay/chat_entry.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

constexpr std::string_view kTargetPracticeWelcome =
    "Welcome to target practice.\nIn target practice you can shoot at tanks and they won't shoot "
    "back.  If you want an easy target shoot a big tank: the little ones are much harder to hit "
    "because they run away.  Destroy 5 tanks in order to succeed.  You can press 'ESC' at any "
    "time to leave target practice.";
constexpr float kStandstillTimeScale = 0.00001f;
constexpr std::uint8_t kWelcomeDialogMode = 2;

struct Rejection {
    std::string_view code;
    std::string_view message;
};
constexpr std::string_view kIncompatibleProtocol =
    "Incompatible protocol version: Your game version is not compatible with this server.";
constexpr std::array<Rejection, 7> kRejections = {{
    {"CR_SERVERFULL", "This server is full."},
    {"CR_YOUAREBANNED", "You are not allowed to play on this server."},
    {"CR_INVALID_CONNECT_PACKET", "Internal Error: badly formed network packet"},
    {"CR_INVALID_PROTOCOL_VERSION", kIncompatibleProtocol},
    {"CHR_PROTOCOL", kIncompatibleProtocol},
    {"CHR_CLASSCRC",
     "Incompatible game classes: Your game version is not compatible with this "
     "server."},
    {"CHR_INVALID_CHALLENGE_PACKET", "Internal Error: Invalid server response packet"},
}};

void set_full_bar(LoadingScreen& loading) {
    loading.progress = 1.0f;
    loading.progress_text = "1";
}

void file_lighting_timer(HostTimers& timers) {
    (void)file_host_timer(timers, 1, HostTimerKind::loading_lighting);
}

void show_connection_error(LegacyGuiPart& legacy, DialogEffects& effects,
                           const std::string& message) {
    set_menu_screen(legacy, effects, LegacyGui::connErrorGui, message);
}

// What the server names is played only as a registered music track or as a
// file the asset index holds: never a path that leads out of the asset
// folder.
std::optional<std::string> loading_music_to_play(const DataPart& data, audio::AudioBackend& audio,
                                                 const std::string& text) {
    if (audio.find_music_track(text)) {
        return text;
    }
    if (text.empty() || server_path_problem(text)) {
        return std::nullopt;
    }
    if (const auto found = assets::resolve_indexed_path(data.assets, text)) {
        return assets::path_to_text(*found);
    }
    return std::nullopt;
}

std::int32_t leading_int(std::string_view text) {
    const std::int64_t value = leading_integer(text, std::int64_t{1} << 31).value_or(0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The mission folder of the game is read from a path the server names: only
// an asset of the index is taken.
std::string mission_in_assets(const DataPart& data, std::string_view path) {
    const bool in_assets = !server_path_problem(path) && assets::asset_exists(data.assets, path);
    return in_assets ? std::string(path) : std::string();
}

}  // namespace

void start_target_practice(ConsoleLog& log, LegacyGuiPart& legacy, DialogEffects& effects,
                           const RulesPart& rules, std::optional<shell::SettingValue>& time_scale) {
    console_log(log, LogLevel::normal, "*** Initial Control Object");
    if (!play_gui_is_content(legacy)) {
        set_dialog_content(legacy, effects, LegacyGui::PlayGui);
    }
    if (!gameplay::flag_set(read_server_state(rules).target_practice)) {
        return;
    }
    if (legacy.front_end) {
        legacy.pending_dialog =
            PendingDialog{std::string(kTargetPracticeWelcome), kWelcomeDialogMode};
    }
    time_scale = shell::FloatForm{kStandstillTimeScale};
}

void set_loading_status(LoadingScreen& loading, std::string_view text) {
    set_loading_progress(loading, "0");
    loading.status_text = std::string(text);
}

void set_loading_progress(LoadingScreen& loading, std::string_view text) {
    const double value = platform::parse_number_lenient(text);
    // A text that reads as no number ("nan") leaves the bar empty.
    loading.progress = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
    loading.progress_text = std::string(text);
}

void loading_phase_1(ConsoleLog& log, LoadingScreen& loading, LocalLink& link, SessionPart& session,
                     ClientPart& client, LegacyGuiPart& legacy, DialogEffects& effects,
                     const DataPart& data, audio::AudioBackend* audio, std::string_view sequence,
                     std::string_view mission, std::string_view music_track) {
    console_log(log, LogLevel::normal, "*** New Mission: " + std::string(mission));
    console_log(log, LogLevel::normal, "*** Phase 1: Download Definitions & Targets");
    loading.named_mission = mission_in_assets(data, mission);
    close_chat_line(client.client_play.chat, legacy, effects);
    set_loading_status(loading, "Loading defs...");
    if (audio) {
        const std::string text =
            audio->find_description(music_track).value_or(std::string(music_track));
        if (const auto play = loading_music_to_play(data, *audio, text)) {
            (void)audio->play_music(*play);
        }
    }
    send_client_command(link, session, gameplay::MissionStartPhaseAck{1, std::string(sequence)});
}

void loading_phase_2(ConsoleLog& log, LoadingScreen& loading, LocalLink& link, SessionPart& session,
                     std::string_view sequence) {
    console_log(log, LogLevel::normal, "*** Phase 2: Download Mission Objects");
    set_loading_status(loading, "Loading objects...");
    send_client_command(link, session, gameplay::MissionStartPhaseAck{2, std::string(sequence)});
}

void loading_phase_3(ConsoleLog& log, LoadingScreen& loading, const DataPart& data, LocalLink& link,
                     HostTimers& timers, std::string_view sequence, std::string_view mission_path) {
    console_log(log, LogLevel::normal, "*** Phase 3: Mission Lighting");
    loading.phase3_sequence = std::string(sequence);
    loading.mission_path = mission_in_assets(data, mission_path);
    queue_host_event(
        link, HostEvent{HostEvent::Connection{{ConnectionEvent::LightingDone{}}}, std::nullopt});
    console_log(log, LogLevel::error, "Lighting mission....");
    file_lighting_timer(timers);
    set_loading_status(loading, "Lighting mission...");
    loading.lighting_pending = true;
}

void finish_loading_lighting(LoadingScreen& loading, HostTimers& timers) {
    set_full_bar(loading);
    if (loading.lighting_pending) {
        file_lighting_timer(timers);
    }
}

std::string rejection_message(LoadingScreen& loading, std::string_view code) {
    if (equals_ignore_ascii_case(code, "CHR_PASSWORD")) {
        return std::exchange(loading.password_sent, false) ? "That password is incorrect."
                                                           : "That server requires a password.";
    }
    for (const Rejection& rejection : kRejections) {
        if (equals_ignore_ascii_case(code, rejection.code)) {
            return std::string(rejection.message);
        }
    }
    return "Connection error.  Please try another server.  Error code: (" + std::string(code) + ")";
}

void connection_error_text(LegacyGuiPart& legacy, DialogEffects& effects, LoadingScreen& loading,
                           std::string_view code) {
    set_menu_screen(legacy, effects, LegacyGui::connErrorGui, rejection_message(loading, code));
}

void handle_connection_event(ConsoleLog& log, LoadingScreen& loading, LocalLink& link,
                             SessionPart& session, ClientPart& client, LegacyGuiPart& legacy,
                             DialogEffects& effects, const RulesPart& rules,
                             std::optional<shell::SettingValue>& time_scale,
                             const ConnectionEvent& event) {
    using E = ConnectionEvent;
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::Connected>) {
                client.client_play.lagging = false;
                client.client_play.hud.brains_visible = false;
            } else if constexpr (std::is_same_v<T, E::Entered>) {
                start_target_practice(log, legacy, effects, rules, time_scale);
            } else if constexpr (std::is_same_v<T, E::Dropped>) {
                show_connection_error(legacy, effects,
                                      "The server has dropped the connection: " + e.reason);
            } else if constexpr (std::is_same_v<T, E::ServerTimedOut>) {
                show_connection_error(legacy, effects, "The server connection has timed out.");
            } else if constexpr (std::is_same_v<T, E::Failed>) {
                show_connection_error(legacy, effects,
                                      client.received.connection_error_text + " (" + e.text + ")");
            } else if constexpr (std::is_same_v<T, E::Rejected>) {
                connection_error_text(legacy, effects, loading, e.reason);
            } else if constexpr (std::is_same_v<T, E::TimedOut>) {
                show_connection_error(legacy, effects, "Your connection to the server timed out.");
            } else if constexpr (std::is_same_v<T, E::DefinitionProgress>) {
                const std::string text = platform::format_f64(static_cast<double>(e.number) /
                                                              static_cast<double>(e.count));
                if (!legacy.dialogs.empty() &&
                    legacy.dialogs.front().kind == LegacyGui::loadingGui) {
                    set_loading_progress(loading, text);
                }
            } else if constexpr (std::is_same_v<T, E::ObjectTotal>) {
                loading.object_total = e.count;
                loading.object_count = 0.0f;
            } else if constexpr (std::is_same_v<T, E::ObjectLoaded>) {
                loading.object_count += 1.0f;
                set_loading_progress(
                    loading, platform::format_f64(static_cast<double>(loading.object_count) /
                                                  static_cast<double>(loading.object_total)));
            } else if constexpr (std::is_same_v<T, E::LightingDone>) {
                console_log(log, LogLevel::normal, "Mission lighting done");
                set_full_bar(loading);
                loading.lighting_pending = false;
                send_client_command(link, session,
                                    gameplay::MissionStartPhaseAck{3, loading.phase3_sequence});
            }
        },
        event.detail);
}

void switch_window_resolution(FramePart& frame, UserDataPart& user) {
    const std::string play = shell::get_setting_string(user.vars, "video.sim_resolution");
    const std::string shell_mode = shell::get_setting_string(user.vars, "video.shell_resolution");
    if (equals_ignore_ascii_case(play, shell_mode)) {
        return;
    }
    const std::int32_t full =
        leading_int(shell::get_setting_string(user.vars, "video.full_screen"));
    set_video_mode(frame, user.vars, leading_int(shell::nth_word(shell_mode, 0)),
                   leading_int(shell::nth_word(shell_mode, 1)),
                   leading_int(shell::nth_word(shell_mode, 2)),
                   full != 0 && !frame.display.windowed_start ? 1 : 0);
}

}  // namespace kr::engine
