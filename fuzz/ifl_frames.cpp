// Feeds arbitrary bytes to the frame-list parser of animated materials:
// every input gives frames with a name and a tick count of at least 1 that
// last no longer than the bound, nothing when no line names a frame, or a
// refusal.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_require.h"
#include "render/shape_mesh_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kr::fuzz::require;
    const auto frames = kr::render::parse_ifl_frames({reinterpret_cast<const char*>(data), size});
    if (!frames) {
        require(!frames.error().empty());
        return 0;
    }
    if (!*frames) {
        return 0;
    }
    require(!(*frames)->empty());
    std::uint64_t ticks = 0;
    for (const auto& f : **frames) {
        require(!f.name.empty());
        require(f.ticks >= 1);
        require(f.name.find_first_of(" \t\n\r") == std::string::npos);
        ticks += f.ticks;
    }
    require(ticks <= kr::render::kMaxIflTicks);
    return 0;
}
