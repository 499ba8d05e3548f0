// Feeds arbitrary bytes to the reader of kept program files, as a damaged
// or foreign file in the user folder gives them: every input is refused or
// read into a program whose file, written again for the same driver, is the
// input byte for byte, so nothing but what was written is ever accepted.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_require.h"
#include "render/gpu/program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kr::fuzz::require;
    constexpr std::string_view kDriver = "fuzz vendor\nfuzz renderer";
    constexpr std::string_view kVersion = "4.5 (Core Profile) fuzz";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto kept = kr::render::gpu::read_kept_program(bytes, kDriver, kVersion);
    if (!kept) {
        return 0;
    }
    require(kr::render::gpu::kept_program_bytes(*kept, kDriver, kVersion) == bytes);
    require(!kr::render::gpu::read_kept_program(bytes, kDriver, "another version"));
    return 0;
}
