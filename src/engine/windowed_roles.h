#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_thread.h"
#include "engine/launch_options.h"
#include "engine/window/app_handler.h"
#include "engine/window/engine.h"
#include "platform/result.h"

// The roles of the build with a window: the windowed game, which runs the
// window's event loop over the setup screen or the game until the window
// closes, and the import, which converts the earlier game's install, then
// boots the new data to record their source. The program of that build
// hands GameWindowRoles to the engine thread (engine_thread.h).
namespace kr::engine {

class GameWindowRoles final : public WindowedRoles {
public:
    Status run_windowed(LaunchOptions options) override;
    Status run_import(const LaunchOptions& options,
                      const std::filesystem::path& game_data_dir) override;
};

// The import role's end, after a good import into `game_data_dir`: the
// install is looked up again from `--import`'s folder (the folder found is
// the source, else the given one), and a host booted from the new data
// records that source and saves the settings. A boot that fails skips the
// record and the save; only host creation's error is returned. The warnings
// are the writes that failed, each naming its file and the reason.
Result<std::vector<std::string>> record_imported_data(const LaunchOptions& options,
                                                      const std::filesystem::path& game_data_dir);

// The windowed game over a booted host: in the free viewer camera when a
// mission was given on the command line.
std::unique_ptr<Engine> make_engine(std::unique_ptr<HostContext> host,
                                    const std::filesystem::path& assets, bool mission_given);

// Boots a new engine from an asset directory with the shared command line:
// boot with the sound output, the launch mission, the engine. Errors are
// texts; nothing is written.
EngineMaker engine_maker(std::shared_ptr<const LaunchOptions> options);

}  // namespace kr::engine
