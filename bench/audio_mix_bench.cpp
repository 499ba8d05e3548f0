#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "audio/mix.h"
#include "audio/mixer.h"
#include "platform/clock.h"

// One output buffer of a busy battle: 64 playing voices (mono, 3D, spread
// around the listener, pitches off 1) mixed into 1024 stereo frames at
// 48 kHz, about 21.3 ms of sound. The figure to watch is share_pct: the time
// of one mix as a percentage of the buffer's duration, on one core; the
// budget is 2. Beside it, SDL's own mixer adds the same voices' frames,
// already stereo and at the output rate, with SDL_MixAudioFormat.
namespace {

constexpr int kVoices = 64;
constexpr std::size_t kFrames = 1024;
constexpr std::uint32_t kRate = 48000;
constexpr double kBufferSeconds = double(kFrames) / kRate;

std::shared_ptr<const kr::audio::SoundBuffer> tone(float hz, std::uint32_t rate) {
    auto sound = std::make_shared<kr::audio::SoundBuffer>();
    sound->sample_rate = rate;
    sound->channels = 1;
    for (std::uint32_t i = 0; i < rate; ++i) {
        sound->samples.push_back(0.3f * std::sin(6.2831853f * hz * float(i) / float(rate)));
    }
    return sound;
}

benchmark::Counter share_of_buffer() {
    // iterations x (buffer / 100) / time, inverted: percent of the buffer.
    return benchmark::Counter(
        kBufferSeconds / 100.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MixerMix64Voices(benchmark::State& state) {
    kr::audio::Mixer mixer(kRate, {}, std::make_shared<kr::platform::SteadyClock>());
    for (int i = 0; i < kVoices; ++i) {
        kr::audio::Voice voice;
        voice.source = tone(200.0f + 10.0f * float(i), i % 2 == 0 ? 44100 : 22050);
        voice.sample_rate = i % 2 == 0 ? 44100 : 22050;
        voice.channels = 1;
        voice.looping = true;
        voice.playing = true;
        voice.pitch = 0.9f + 0.005f * float(i);
        voice.description.is_3d = true;
        voice.description.reference_distance = 5.0f;
        voice.description.max_distance = 400.0f;
        const float angle = 6.2831853f * float(i) / kVoices;
        voice.position = {30.0f * std::cos(angle), 30.0f * std::sin(angle), 2.0f};
        mixer.voices.emplace(kr::audio::VoiceHandle(i + 1), std::move(voice));
    }
    std::vector<float> buffer(2 * kFrames);
    for (auto _ : state) {
        kr::audio::render_mix(mixer, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["share_pct"] = share_of_buffer();
}
BENCHMARK(BM_MixerMix64Voices);

void BM_SdlMixAudioFormat64Voices(benchmark::State& state) {
    std::vector<std::vector<float>> voices;
    for (int i = 0; i < kVoices; ++i) {
        const auto sound = tone(200.0f + 10.0f * float(i), kRate);
        std::vector<float> stereo;
        for (std::size_t k = 0; k < kFrames; ++k) {
            stereo.push_back(sound->samples[k]);
            stereo.push_back(sound->samples[k]);
        }
        voices.push_back(std::move(stereo));
    }
    std::vector<float> buffer(2 * kFrames);
    const auto bytes = static_cast<Uint32>(buffer.size() * sizeof(float));
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (const std::vector<float>& voice : voices) {
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(buffer.data()),
                               reinterpret_cast<const Uint8*>(voice.data()), AUDIO_F32SYS, bytes,
                               64);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["share_pct"] = share_of_buffer();
}
BENCHMARK(BM_SdlMixAudioFormat64Voices);

}  // namespace

BENCHMARK_MAIN();
