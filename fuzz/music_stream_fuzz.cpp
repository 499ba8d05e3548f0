// Arbitrary bytes as a streamed sound and a music track over it, mixed for
// a few output buffers: the first byte's low bit chooses a streaming voice
// (looping by the next bit, its pitch from the second byte) or the music
// player (the second byte the length of the sequence text that follows, its
// segments this file and one that is missing); the rest is the Ogg file. No
// more than one voice plays, the decoded samples held stay within a few
// packets, the messages within the mixer's list, and every sample mixed is
// a number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_index.h"
#include "audio/audio_backend.h"
#include "audio/mix.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/streaming.h"
#include "fuzz_require.h"
#include "platform/clock.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

// Samples a stream's ring may hold: a buffer's frames at the highest pitch
// and the widest layout, and more than a packet beside them.
constexpr std::size_t kMostRingSamples = 8 * 4096 * 8 + 65536;

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path path = kr::fuzz::scratch_path("music_stream");
        fs::remove_all(path);
        fs::create_directories(path / "m");
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool music = (data[0] & 1) != 0;
    std::string sequence;
    std::size_t at = 2;
    if (music) {
        const std::size_t length = std::min<std::size_t>(data[1], size - 2);
        sequence.assign(reinterpret_cast<const char*>(data) + 2, length);
        at += length;
    }
    std::ofstream(scratch() / "m/a.ogg", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + at, static_cast<std::streamsize>(size - at));

    kr::audio::SoundDatabase db;
    db.files = kr::assets::build_asset_index(scratch(), {}, {});
    kr::audio::Mixer mixer(44100, std::move(db), std::make_shared<kr::platform::ManualClock>(1));
    if (music) {
        require(kr::audio::register_definition(mixer.database, "MusicDef", "Fuzzed",
                                               {{"num_moods", "1"},
                                                {"mood10", "m/a.ogg"},
                                                {"mood11", "m/none.ogg"},
                                                {"mood12", "m/a.ogg"},
                                                {"sequences10", sequence},
                                                {"sequences11", "3 1 2"}}));
        (void)kr::audio::play_music(mixer, "Fuzzed");
    } else {
        require(kr::audio::register_definition(
            mixer.database, "SoundDescDef", "Streamed",
            {{"is_streaming", "1"}, {"is_looping", (data[0] & 2) ? "1" : "0"}}));
        const auto voice =
            kr::audio::create_description_voice(mixer, "Streamed", "m/a.ogg", std::nullopt);
        if (voice) {
            kr::audio::set_voice_param(mixer, kr::audio::start_voice(mixer, *voice),
                                       kr::audio::kVoiceParamPitch,
                                       static_cast<float>(data[1]) / 32.0f);
        }
    }
    std::vector<float> out(2 * 4096);
    for (int buffer = 0; buffer < 8 && !mixer.voices.empty(); ++buffer) {
        kr::audio::render_mix(mixer, out);
        require(mixer.voices.size() <= 1 && mixer.messages.size() <= kr::audio::kMaxMixerMessages);
        for (const auto& [handle, voice] : mixer.voices) {
            if (const auto* stream = std::get_if<kr::audio::StreamingSource>(&voice.source)) {
                require(stream->ring.size() <= kMostRingSamples);
            }
        }
        for (const float sample : out) {
            require(std::isfinite(sample));
        }
    }
    return 0;
}
