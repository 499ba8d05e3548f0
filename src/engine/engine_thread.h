#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/console/console_input.h"
#include "engine/dedicated_loop.h"
#include "engine/host/host.h"
#include "engine/launch_options.h"
#include "engine/window/app_handler.h"
#include "engine/window/engine.h"
#include "gameplay/host_hooks.h"
#include "platform/clock.h"
#include "platform/result.h"

// The body of the thread "engine": it chooses the role the command line
// asks for and runs it. The master server runs until the quit signal; the
// import converts the earlier game's install, then boots the new data to
// record their source; the dedicated server boots the host and runs the
// fixed-step loop until it is told to quit, then saves; the windowed game
// runs the window's event loop over the setup screen or the game until the
// window closes.
namespace kr::engine {

// The stack the engine thread is started with: 32 MiB.
inline constexpr std::size_t kEngineThreadStack = 32u * 1024u * 1024u;

inline constexpr std::string_view kBootFailed = "the boot sequence failed (see the console log)";
inline constexpr std::string_view kNoNetworkServer =
    "dedicated server: no network server (missing or bad -mission?)";

// "{assets}: no game data. Start the game normally to import it from your
// Varnath installation, or run `korvel --import DIR` (docs/import.md)".
std::string no_game_data_text(const std::filesystem::path& assets);

// The role's run; an error text is the fatal-error report's.
Status run_engine_thread(LaunchOptions options);

// The import role's end, after a good import into `game_data_dir`: the
// install is looked up again from `--import`'s folder (the folder found is
// the source, else the given one), and a host booted from the new data
// records that source and saves the settings. A boot that fails skips the
// record and the save; only host creation's error is returned.
Status record_imported_data(const LaunchOptions& options,
                            const std::filesystem::path& game_data_dir);

// Prepares a created host: writes "Data directory: {}" with the user data
// directory, runs the boot script with the host's game arguments, keeps the
// definitions loaded so far as base records and, when the script succeeded,
// builds the menu states. The result is the booted flag; false when the
// script failed (the details are in the console log).
bool host_boot(HostContext& host);

// Creates the host over `assets` with the command line's settings and runs
// its boot: the game server's port (--port), the statistics period
// (--net-stats), then after the boot script the masters and the port
// mapping, so that the command line wins over settings.ron.
Result<std::unique_ptr<HostContext>> boot(const LaunchOptions& options,
                                          const std::filesystem::path& assets);

// Resolves the command line's --mission against the asset directory and
// starts it on the host's own game server; nothing without one. The
// resolver's or the start's error text.
Status start_launch_mission(HostContext& host, const LaunchOptions& options,
                            const std::filesystem::path& assets);

// The windowed game over a booted host: in the free viewer camera when a
// mission was given on the command line.
std::unique_ptr<Engine> make_engine(std::unique_ptr<HostContext> host,
                                    const std::filesystem::path& assets, bool mission_given);

// Boots a new engine from an asset directory with the shared command line:
// boot, the launch mission, the engine. Errors are texts; nothing is
// written.
EngineMaker engine_maker(std::shared_ptr<const LaunchOptions> options);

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
