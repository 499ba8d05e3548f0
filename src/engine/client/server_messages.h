#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/messages.h"
#include "shell/vars.h"

// The client's receiver of the server's game messages, in the earlier game's
// client script conventions: each message becomes its argument texts and
// goes to the HUD, the score board, the message area, the audio or the
// loading screens. Engine thread only, inside the host tick.
namespace kr::audio {
struct AudioBackend;
}  // namespace kr::audio

namespace kr::engine {

struct ClientPart;
struct ConsolePart;
struct DialogEffects;
struct HostEventSink;
struct HostTimers;
struct LegacyGuiPart;
struct LoadingScreen;
class MissionLoader;
struct MenuPart;
struct RulesPart;
struct UserDataPart;

// The description message sounds play with, and their longest length.
inline constexpr std::string_view kMessageSoundDescription = "AudioMessage";
inline constexpr float kLongestMessageSoundMs = 5000.0f;

// The time in ms that the HUD clock is set and read at. A player joined to
// another machine's server counts on the server's steps as its snapshots
// bring them: its own steps fall behind real time whenever its frames are
// slower than the frame loop's catch-up, the server's, which the round's end
// keeps, do not. The server's own machine counts on the host time.
std::uint64_t hud_clock_ms(const ClientPart& client, const HostTimers& timers);

// Copies of texts[first] to texts[end - 1], empty past the end of the list;
// none when end is below first.
std::vector<std::string> strings_in_range(std::span<const std::string> texts, std::size_t first,
                                          std::size_t end);

// Made once with the host; every call passes only the message.
class ServerMessageReceiver {
public:
    // What the messages reach.
    struct Parts {
        ClientPart& client;
        const RulesPart& rules;
        UserDataPart& user;
        // The console's log, and the action maps and key functions the vote
        // screen takes over.
        ConsolePart& console;
        LegacyGuiPart& legacy;
        DialogEffects& effects;
        HostTimers& timers;
        // The host's sound output, which the host may set after the receiver
        // is made; null while there is none.
        const std::unique_ptr<audio::AudioBackend>& audio;
        std::optional<shell::SettingValue>& time_scale;
        const MenuPart& menu;
        // The menus' handler, which sees every message after the receiver;
        // the host sets and clears it, null while there is none.
        HostEventSink* const& client_side;
        // The loading screen, whose lighting a mission's end stops waiting
        // for, and what runs the mission-start phases.
        LoadingScreen& loading;
        MissionLoader& mission_loader;
    };

    explicit ServerMessageReceiver(const Parts& parts) : parts_(parts) {}
    ServerMessageReceiver(const ServerMessageReceiver&) = delete;
    ServerMessageReceiver& operator=(const ServerMessageReceiver&) = delete;

    // One game message of the server for the player at this machine.
    void receive(const gameplay::GameMessage& message);

    // One HUD command of the server: the HUD and its clock, a sound, the time
    // scale, and with the menus the practice dialog or the solo game's end
    // timer.
    void handle_local_server_message(const gameplay::HudCommand& command);

    // The score-board messages of a scripted message (arguments in script
    // form, index 0 the tag); the type is compared exactly, any other is
    // ignored.
    void handle_scoreboard_message(std::string_view type, std::span<const std::string> args);

    // A SyncClock: a non-zero mode sets the clock (its countdown shown from
    // 30 s); otherwise the time text is kept as the statistics key, the
    // countdown is hidden and, for a timed round (a time above 0), the clock
    // is set to the round's time left, which the HUD shows from then on.
    void apply_sync_clock(std::string_view time, std::string_view mode);

    // A GameStart: the last game's clock is forgotten and, in a network game,
    // the board's rows are kept for the last game's results while every
    // column of the board (score, kills, deaths, assists) goes back to 0.
    void apply_game_start();

private:
    // A GameEnd: the sounds stop; a network game counts the game's kills and
    // deaths in the player's statistics, resets the statistics key, keeps the
    // host clock of the game's end, rebuilds the score board and shows the
    // end-of-game screen.
    void apply_game_end(std::string_view statistics);

    // Shows a chat or server text in the message area (only while the play
    // screen is the first legacy screen) and plays the sound its "~w" marker
    // names: one message sound at a time, at most 5000 ms after the pitch.
    void play_sound_message(std::string_view text, std::string_view voice, std::string_view pitch,
                            bool is_chat);

    // Keeps the server's map list; opens the vote screen when the player
    // asked for the list while playing.
    void receive_map_list(std::span<const gameplay::MapListEntry> entries);

    Parts parts_;
};

}  // namespace kr::engine
