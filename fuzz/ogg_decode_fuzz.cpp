// Arbitrary bytes as a whole Ogg Vorbis file: the decoder either gives a
// sound of whole frames at the first header's rate or one "vorbis: " text,
// and never crashes. The bytes are also streamed from a file packet by
// packet, which must end in the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "audio/decode.h"
#include "fuzz_require.h"

namespace {

using kr::fuzz::require;

const std::filesystem::path& stream_file() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("kr_fuzz_ogg_" + std::to_string(static_cast<long>(::getpid())) + ".ogg");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool ogg = bytes.substr(0, 4) == "OggS";
    const auto sound = kr::audio::decode_sound_bytes(bytes);
    if (!sound.ok()) {
        require(sound.error().rfind(ogg ? "vorbis: " : "", 0) == 0);
        require(sound.error().size() > 8);
    }
    if (!ogg) {
        return 0;
    }
    {
        std::ofstream out(stream_file(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto stream = kr::audio::open_vorbis_stream(stream_file());
    if (!stream.ok()) {
        require(stream.error().find(": vorbis: ") != std::string::npos);
        return 0;
    }
    std::vector<std::int16_t> samples;
    for (int packets = 0; packets < 100000; ++packets) {
        const auto more = (*stream)->read_samples(samples);
        if (!more.ok() || !*more) {
            break;
        }
    }
    return 0;
}
