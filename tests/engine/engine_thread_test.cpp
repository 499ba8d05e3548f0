// The engine thread's choice of role: a build with a window hands the
// windowed game and the import to its roles, one without refuses both with
// the same text and still runs the dedicated server.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_thread.h"
#include "engine/launch_options.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Records each role it is asked to run, with the import's folder.
class RecordingRoles final : public WindowedRoles {
public:
    Status run_windowed(LaunchOptions options) override {
        calls.push_back("windowed " + options.assets.string());
        return {};
    }
    Status run_import(const LaunchOptions& options, const fs::path& game_data_dir) override {
        calls.push_back("import " + options.import_dir->string() + " into " +
                        game_data_dir.string());
        return {};
    }
    std::vector<std::string> calls;
};

class EngineThread : public test::TempDirTest {
protected:
    LaunchOptions options(bool import) const {
        LaunchOptions o;
        o.assets = dir_ / "gamedata";
        o.assets_given = true;
        o.data_dir = dir_ / "user";
        if (import) {
            o.import_dir = dir_ / "varnath";
        }
        return o;
    }
};

TEST_F(EngineThread, TheWindowedGameAndTheImportRunOnlyInABuildWithAWindow) {
    struct Case {
        const char* role;
        bool import;
        std::string call;
    };
    const Case cases[] = {
        {"windowed", false, "windowed " + (dir_ / "gamedata").string()},
        // A named asset directory is the one the import fills.
        {"import", true,
         "import " + (dir_ / "varnath").string() + " into " + (dir_ / "gamedata").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        RecordingRoles roles;
        EXPECT_TRUE(run_engine_thread(options(c.import), &roles));
        EXPECT_EQ(roles.calls, std::vector<std::string>{c.call});

        const Status refused = run_engine_thread(options(c.import), nullptr);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
                  "this build has no window or sound: it runs only --dedicated and --master");
        EXPECT_FALSE(fs::exists(dir_ / "user"));
    }
}

TEST_F(EngineThread, ABuildWithoutAWindowStillRunsTheDedicatedServer) {
    LaunchOptions o = options(false);
    o.dedicated = true;
    fs::create_directories(o.assets);
    // The server's own answer to an asset directory without game data, not
    // the refusal.
    const Status run = run_engine_thread(o, nullptr);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), o.assets.string() +
                               ": no game data (missions/) found; point --assets at the asset "
                               "directory");
}

}  // namespace
}  // namespace kr::engine
