// Arbitrary bytes as a sound source of the import: the decoder gives one
// mono clip or one text, never a crash, never more samples than the bytes
// can hold as WAV, and a clip survives the mixer's WAV writer with its
// length, its rate and each sample within one step of 16 bits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "import/sound_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kr::fuzz::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool ogg = bytes.size() >= 4 && bytes.substr(0, 4) == "OggS";
    const bool wav =
        !ogg && bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
    const kr::Result<kr::import::AudioClip> clip = kr::import::decode_audio_file(bytes);
    if (!clip.ok()) {
        const std::string& error = clip.error();
        if (ogg) {
            require(error.rfind("vorbis: ", 0) == 0);
        } else if (wav) {
            require(error.rfind("WAV: ", 0) == 0);
        } else {
            require(error == "unknown audio format (expected Ogg Vorbis or WAV)");
        }
        return 0;
    }
    require(ogg || wav);
    if (wav) {
        require(clip->samples.size() <= size / 2);
    }
    for (const float sample : clip->samples) {
        require(sample >= -1.0f && sample < 1.0f);
    }
    const kr::Result<kr::import::AudioClip> again =
        kr::import::decode_audio_file(kr::import::write_wav(*clip));
    require(again.ok());
    require(again->sample_rate == clip->sample_rate);
    require(again->samples.size() == clip->samples.size());
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        require(std::abs(again->samples[i] - clip->samples[i]) <= 1.0f / 16384);
    }
    return 0;
}
