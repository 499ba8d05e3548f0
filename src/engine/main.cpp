#include <string>
#include <utility>
#include <vector>

#include "engine/engine_thread.h"
#include "engine/host/server_information.h"
#include "engine/process_entry.h"
#include "platform/running_program.h"
#if KR_WINDOWED_ROLES
#include "engine/window/sdl_leak_suppressions.h"
#include "engine/windowed_roles.h"
#endif

// The version the build gives the program is the one the servers report and
// the crash reports name.
static_assert(std::string_view(KR_VERSION) == kr::engine::kServerInfoVersion);

int main(int argc, char** argv) {
    const std::vector<std::string> args = kr::platform::program_arguments(argc, argv);
    // The server-only build has no window: the engine thread answers the
    // roles that need one with its refusal.
#if KR_WINDOWED_ROLES
    kr::engine::GameWindowRoles roles;
    kr::engine::WindowedRoles* windowed = &roles;
#else
    kr::engine::WindowedRoles* windowed = nullptr;
#endif
    return kr::platform::finish_process(
        kr::engine::run_process(args, [windowed](kr::engine::LaunchOptions options) {
            return kr::engine::run_engine_thread(std::move(options), windowed);
        }));
}
