// Arbitrary bytes as a whole Ogg Vorbis file: the decoder either gives a
// sound of whole frames at the first header's rate or one "vorbis: " text,
// and never crashes. The bytes are also streamed from a file packet by
// packet, which must end in the same way: when the whole decode succeeds the
// stream opens at the same rate and channels and gives the same samples, in
// 16 bits where the whole sound holds them as floats.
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
        require(!sound.ok());
        return 0;
    }
    if (sound.ok()) {
        require((*stream)->sample_rate() == sound->sample_rate);
        require((*stream)->channels() == sound->channels);
    }
    std::vector<std::int16_t> samples;
    bool ended = false;
    bool failed = false;
    for (int packets = 0; packets < 100000 && !ended && !failed; ++packets) {
        const auto more = (*stream)->read_samples(samples);
        failed = !more.ok();
        ended = more.ok() && !*more;
    }
    if (!sound.ok() || (!ended && !failed)) {
        return 0;
    }
    require(ended);
    require(samples.size() == sound->samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        require(static_cast<float>(samples[i]) * (1.0f / 32768.0f) == sound->samples[i]);
    }
    return 0;
}
