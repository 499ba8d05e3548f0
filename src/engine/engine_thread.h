#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assets/asset_index.h"
#include "audio/audio_backend.h"
#include "engine/console/console_input.h"
#include "engine/dedicated_loop.h"
#include "engine/host/host.h"
#include "engine/launch_options.h"
#include "gameplay/host_hooks.h"
#include "platform/clock.h"
#include "platform/result.h"

// The body of the thread "engine": it chooses the role the command line
// asks for and runs it. The master server runs until the quit signal; the
// dedicated server boots the host and runs the fixed-step loop until it is
// told to quit, then saves. The windowed game and the import need the
// window, the sound and the picture libraries: they come from the build's
// WindowedRoles (windowed_roles.h), and a build without them (the
// server-only build) answers them with kNoWindowText. Nothing here needs a
// window.
namespace kr::engine {

// The stack the engine thread is started with: 32 MiB.
inline constexpr std::size_t kEngineThreadStack = 32u * 1024u * 1024u;

inline constexpr std::string_view kBootFailed = "the boot sequence failed (see the console log)";
inline constexpr std::string_view kNoNetworkServer =
    "dedicated server: no network server (missing or bad --mission?)";
// The answer of a build without a window to the windowed game and the
// import (which converts the earlier game's sounds and pictures), after the
// process entry's "error: ".
inline constexpr std::string_view kNoWindowText =
    "this build has no window or sound: it runs only --dedicated and --master";

// The roles only a build with a window, sound and pictures has.
class WindowedRoles {
public:
    virtual ~WindowedRoles() = default;
    // The windowed game: the setup screen or the game, until the window
    // closes.
    virtual Status run_windowed(LaunchOptions options) = 0;
    // The import of --import's folder into `game_data_dir`.
    virtual Status run_import(const LaunchOptions& options,
                              const std::filesystem::path& game_data_dir) = 0;
};

// Writes a line of the process shell that no console log can carry: one
// that comes before a host (and with it the log) exists, in a role that has
// none, or that belongs to the exit report the process entry ends on
// standard error.
void write_shell_line(std::FILE* stream, const std::string& text);

// "{assets}: no game data. Start the game normally to import it from your
// Varnath installation, or run `korvel --import DIR` (docs/import.md)".
std::string no_game_data_text(const std::filesystem::path& assets);

// The role's run; an error text is the fatal-error report's. `windowed` is
// the build's windowed roles, null in a build that has none.
Status run_engine_thread(LaunchOptions options, WindowedRoles* windowed);

// Prepares a created host: writes "Data directory: {}" with the user data
// directory, runs the boot script with the host's game arguments, keeps the
// definitions loaded so far as base records and, when the script succeeded,
// builds the menu states. The result is the booted flag; false when the
// script failed (the details are in the console log).
bool host_boot(HostContext& host);

// The sound output of the windowed game over the host's files; the boot
// script opens it.
using SoundOpener =
    std::function<std::unique_ptr<audio::AudioBackend>(const assets::AssetIndex& files)>;

// Creates the host over `assets` with the command line's settings and runs
// its boot: the game server's port (--port), the statistics period
// (--net-stats), then after the boot script the masters and the port
// mapping, so that the command line wins over settings.ron. A game with
// sound (neither dedicated nor --no-sound) gets its output from
// `open_sound` before the boot, when one is given.
Result<std::unique_ptr<HostContext>> boot(const LaunchOptions& options,
                                          const std::filesystem::path& assets,
                                          const SoundOpener& open_sound = {});

// The command line's mission started on a booted host, over the parts the
// start touches.
class MissionLaunch {
public:
    MissionLaunch(DataPart& data, ConsoleLog& log, audio::AudioBackend& audio, HostMission& mission,
                  FramePart& frame, RulesPart& rules)
        : data_(data), log_(log), audio_(audio), mission_(mission), frame_(frame), rules_(rules) {}

    // Resolves --mission against the asset directory (with the game data's
    // mods) and starts it on the rules' game server, loading it into the
    // host's mission; the frame is asked for a new scene. Nothing without
    // one. The resolver's or the start's error text.
    Status start(const LaunchOptions& options, const std::filesystem::path& assets);

private:
    DataPart& data_;
    ConsoleLog& log_;
    audio::AudioBackend& audio_;
    HostMission& mission_;
    FramePart& frame_;
    RulesPart& rules_;
};

// The dedicated loop's steps over a booted host and the console's channel.
class HostServerSteps final : public ServerSteps {
public:
    HostServerSteps(HostContext& host, gameplay::HostHooks& hooks, HostStepParts& parts,
                    ConsoleInput& console, const platform::Clock& clock)
        : host_(host), hooks_(hooks), parts_(parts), console_(console), clock_(clock) {}

    bool stop_requested() override;
    void tick() override;
    void sleep_until(std::int64_t deadline_us) override;

private:
    HostContext& host_;
    gameplay::HostHooks& hooks_;
    HostStepParts& parts_;
    ConsoleInput& console_;
    const platform::Clock& clock_;
    // The server's datagram count when the last wait began.
    std::uint64_t read_at_last_wait_ = 0;
};

}  // namespace kr::engine
