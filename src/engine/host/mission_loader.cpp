/*
 * Walks the client through a mission load as the server announces it, and turns connection events
 * into what the player sees. Phases 1 and 2 update the loading screen and acknowledge at once.
 * Phase 3 only stores its sequence, queues a LightingDone event and files a timer;
 * on_connection_event sends the third acknowledgement when that event is handled. The phases and
 * the events share the LoadingScreen, whose lighting_pending flag decides whether the timer is
 * filed again. A mission path from the server is kept only if the asset index holds it.
 */
#include "engine/host/mission_loader.h"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "audio/audio_backend.h"
#include "engine/client/client_part.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_commands.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host_timers.h"
#include "engine/host/join_checks.h"
#include "engine/host/loading_phases.h"
#include "engine/host/loading_screen.h"
#include "engine/host/local_link.h"
#include "engine/host/rules_part.h"
#include "engine/session/session_part.h"
#include "engine/userdata/data_part.h"
#include "gameplay/chat_entry.h"
#include "platform/decimal_text.h"

namespace kr::engine {

namespace {

// The number and its text are written together, so that the two forms of the progress agree.
void set_full_bar(LoadingScreen& loading) {
    loading.progress = 1.0f;
    loading.progress_text = "1";
}

// Files a single run, 1 ms ahead; the repetition comes from finish_lighting filing it again.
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
    // A registered track name is accepted before any path check, so it need not be in the asset
    // index.
    if (audio.find_music_track(text)) {
        return text;
    }
    if (text.empty() || server_path_problem(text)) {
        return std::nullopt;
    }
    // The text handed back is the path the index resolved, not the server's spelling of it.
    if (const auto found = assets::resolve_indexed_path(data.assets, text)) {
        return assets::path_to_text(*found);
    }
    return std::nullopt;
}

// The mission folder of the game is read from a path the server names: only
// an asset of the index is taken.
std::string mission_in_assets(const DataPart& data, std::string_view path) {
    // The path check comes first, so a refused path is not looked up in the index. Callers store
    // the result as it is: a refused or unknown mission leaves an empty string in place of the
    // previous one.
    const bool in_assets = !server_path_problem(path) && assets::asset_exists(data.assets, path);
    return in_assets ? std::string(path) : std::string();
}

}  // namespace

void MissionLoader::phase_1(std::string_view sequence, std::string_view mission,
                            std::string_view track) {
    console_log(log_, LogLevel::normal, "*** New Mission: " + std::string(mission));
    console_log(log_, LogLevel::normal, "*** Phase 1: Download Definitions & Targets");
    loading_.named_mission = mission_in_assets(data_, mission);
    close_chat_line(client_.client_play.chat, legacy_, effects_);
    set_loading_status(loading_, "Loading defs...");
    // Without sound the music is skipped, and so is a track that is refused; the phase is
    // acknowledged below in either case.
    if (audio_) {
        const std::string text = audio_->find_description(track).value_or(std::string(track));
        if (const auto play = loading_music_to_play(data_, *audio_, text)) {
            (void)audio_->play_music(*play);
        }
    }
    send_client_command(link_, session_, gameplay::MissionStartPhaseAck{1, std::string(sequence)});
}

void MissionLoader::phase_2(std::string_view sequence) {
    console_log(log_, LogLevel::normal, "*** Phase 2: Download Mission Objects");
    set_loading_status(loading_, "Loading objects...");
    send_client_command(link_, session_, gameplay::MissionStartPhaseAck{2, std::string(sequence)});
}

void MissionLoader::phase_3(std::string_view sequence, std::string_view mission_path) {
    console_log(log_, LogLevel::normal, "*** Phase 3: Mission Lighting");
    // Copied because the view belongs to the caller, while the acknowledgement that needs the text
    // goes out from a later event.
    loading_.phase3_sequence = std::string(sequence);
    loading_.mission_path = mission_in_assets(data_, mission_path);
    queue_host_event(
        link_, HostEvent{HostEvent::Connection{{ConnectionEvent::LightingDone{}}}, std::nullopt});
    console_log(log_, LogLevel::error, "Lighting mission....");
    file_lighting_timer(timers_);
    set_loading_status(loading_, "Lighting mission...");
    loading_.lighting_pending = true;
}

// If LightingDone was handled before this run, the bar is filled once more and nothing is filed,
// which ends the cycle.
void MissionLoader::finish_lighting() {
    set_full_bar(loading_);
    if (loading_.lighting_pending) {
        file_lighting_timer(timers_);
    }
}

void MissionLoader::show_rejection(std::string_view code) {
    show_connection_error(legacy_, effects_, rejection_message(loading_, code));
}

void MissionLoader::on_connection_event(const ConnectionEvent& event) {
    using E = ConnectionEvent;
    // The branch is chosen at compile time for each event kind. A kind without a branch is
    // ignored, so a newly added one compiles and does nothing here.
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::Connected>) {
                client_.client_play.lagging = false;
                client_.client_play.hud.brains_visible = false;
            } else if constexpr (std::is_same_v<T, E::Entered>) {
                start_target_practice(log_, legacy_, effects_, rules_, time_scale_);
            } else if constexpr (std::is_same_v<T, E::Dropped>) {
                show_connection_error(legacy_, effects_,
                                      "The server has dropped the connection: " + e.reason);
            } else if constexpr (std::is_same_v<T, E::ServerTimedOut>) {
                show_connection_error(legacy_, effects_, "The server connection has timed out.");
            } else if constexpr (std::is_same_v<T, E::Failed>) {
                show_connection_error(legacy_, effects_,
                                      client_.received.connection_error_text + " (" + e.text + ")");
            } else if constexpr (std::is_same_v<T, E::Rejected>) {
                show_rejection(e.reason);
            } else if constexpr (std::is_same_v<T, E::TimedOut>) {
                show_connection_error(legacy_, effects_,
                                      "Your connection to the server timed out.");
            } else if constexpr (std::is_same_v<T, E::DefinitionProgress>) {
                // Both sides become double before the division: 3 of 4 gives 0.75, where integer
                // division would give 0.
                const std::string text = platform::format_f64(static_cast<double>(e.number) /
                                                              static_cast<double>(e.count));
                // Emptiness is tested first because front() needs an element. Progress that
                // arrives while another dialog is in front is dropped, not kept for later.
                if (!legacy_.dialogs.empty() &&
                    legacy_.dialogs.front().kind == LegacyGui::loadingGui) {
                    set_loading_progress(loading_, text);
                }
            } else if constexpr (std::is_same_v<T, E::ObjectTotal>) {
                // Divisor and counter for the ObjectLoaded branch, so the total has to come before
                // the first object. A further total starts the count over.
                loading_.object_total = e.count;
                loading_.object_count = 0.0f;
            } else if constexpr (std::is_same_v<T, E::ObjectLoaded>) {
                // With a total of 40, the tenth object gives 10 / 40 = 0.25.
                loading_.object_count += 1.0f;
                set_loading_progress(
                    loading_, platform::format_f64(static_cast<double>(loading_.object_count) /
                                                   static_cast<double>(loading_.object_total)));
            } else if constexpr (std::is_same_v<T, E::LightingDone>) {
                console_log(log_, LogLevel::normal, "Mission lighting done");
                set_full_bar(loading_);
                // Clearing the flag stops finish_lighting from filing the timer again.
                loading_.lighting_pending = false;
                send_client_command(link_, session_,
                                    gameplay::MissionStartPhaseAck{3, loading_.phase3_sequence});
            }
        },
        event.detail);
}

}  // namespace kr::engine
