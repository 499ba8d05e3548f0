#include <string>
#include <vector>

#include "engine/engine_thread.h"
#include "engine/host/server_information.h"
#include "engine/process_entry.h"
#include "engine/window/sdl_leak_suppressions.h"

// The version the build gives the program is the one the servers report and
// the crash reports name.
static_assert(std::string_view(KR_VERSION) == kr::engine::kServerInfoVersion);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return kr::engine::run_process(args, kr::engine::run_engine_thread);
}
