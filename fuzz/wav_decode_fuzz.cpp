// Arbitrary bytes as a whole WAV file: the reader either gives a sound with
// the file's channel count and whole frames or one "wav: " text, and never
// crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio/decode.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kr::fuzz::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool wav =
        bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
    const auto sound = kr::audio::decode_sound_bytes(bytes);
    if (!sound.ok()) {
        require(!sound.error().empty());
        require(!wav || sound.error().rfind("wav: ", 0) == 0);
        return 0;
    }
    if (wav) {
        require(sound->channels > 0);
        require(sound->samples.size() % sound->channels == 0);
    }
    return 0;
}
