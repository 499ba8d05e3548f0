#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "shell/vars.h"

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
struct ConnectionEvent;
struct ConsoleLog;
struct DataPart;
struct DialogEffects;
struct HostTimers;
struct LegacyGuiPart;
struct LoadingScreen;
struct LocalLink;
struct RulesPart;
struct SessionPart;

// Made once with the host, over the parts a mission load touches; each call
// passes only what the server's message or the connection event carries.
class MissionLoader {
public:
    // The parts a mission load touches, named where the host makes the
    // loader.
    struct Parts {
        ConsoleLog& log;
        LoadingScreen& loading;
        LocalLink& link;
        SessionPart& session;
        ClientPart& client;
        LegacyGuiPart& legacy;
        DialogEffects& effects;
        const DataPart& data;
        // The host's output, null while the host runs without sound.
        const std::unique_ptr<audio::AudioBackend>& audio;
        HostTimers& timers;
        const RulesPart& rules;
        std::optional<shell::SettingValue>& time_scale;
    };

    explicit MissionLoader(const Parts& p)
        : log_(p.log),
          loading_(p.loading),
          link_(p.link),
          session_(p.session),
          client_(p.client),
          legacy_(p.legacy),
          effects_(p.effects),
          data_(p.data),
          audio_(p.audio),
          timers_(p.timers),
          rules_(p.rules),
          time_scale_(p.time_scale) {}
    MissionLoader(const MissionLoader&) = delete;
    MissionLoader& operator=(const MissionLoader&) = delete;

    // MissionStartPhase1: the new mission's lines, the chat line closed,
    // "Loading defs...", the loading music (a sound description of that name
    // gives the text played, else the track itself; only a registered music
    // track or a file of the asset index is played), then the
    // acknowledgement.
    void phase_1(std::string_view sequence, std::string_view mission, std::string_view track);
    // MissionStartPhase2: "Loading objects..." and the acknowledgement.
    void phase_2(std::string_view sequence);
    // MissionStartPhase3: keeps the sequence for the acknowledgement, which
    // waits for the lighting-done event it queues, and the mission path as
    // the host's own when it is a path of the asset index; starts the
    // lighting timer.
    void phase_3(std::string_view sequence, std::string_view mission_path);

    // The lighting timer: keeps the bar full and runs again 1 ms later until
    // the lighting-done event has been handled.
    void finish_lighting();

    // The engine's reaction to a connection event of the player's own
    // session: the lag and brains display reset, target practice's welcome,
    // the loading bar, the lighting's end with the phase-3 acknowledgement,
    // and the connection-error screen with its message.
    void on_connection_event(const ConnectionEvent& event);

    // The message of a rejection code (rejection_message) shown on the
    // connection-error screen.
    void show_rejection(std::string_view code);

private:
    ConsoleLog& log_;
    LoadingScreen& loading_;
    LocalLink& link_;
    SessionPart& session_;
    ClientPart& client_;
    LegacyGuiPart& legacy_;
    DialogEffects& effects_;
    const DataPart& data_;
    const std::unique_ptr<audio::AudioBackend>& audio_;
    HostTimers& timers_;
    const RulesPart& rules_;
    std::optional<shell::SettingValue>& time_scale_;
};

}  // namespace kr::engine
