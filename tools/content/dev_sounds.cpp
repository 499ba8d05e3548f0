// Writes the development stand-ins for the sounds the game's sound data
// names and an import would bring in: shots, explosions, collisions,
// engine loops, pickups, interface clicks and short music loops, all
// synthesized from seeded noise and plain oscillators. A name ending in
// .ogg gets Ogg Vorbis, one ending in .wav 16-bit PCM WAV.
//
// Usage: dev_sounds <assets/dev folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "content_files.h"
#include "sounds_audio.h"

namespace {

using kr::content::Biquad;
using kr::content::PcmSound;
using kr::content::Rng;

// Both output formats use this rate, so a partial must stay below half of it, 11025 Hz, or it
// folds back as a wrong tone.
constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

// Each value picks one formula in render: Boom and Thud are filtered noise, Engine mixes partials
// with a little filtered noise, Shot mixes raw noise with a falling tone, and the rest are plain
// tones.
enum class Kind { Shot, Boom, Thud, Engine, Chime, Click, Music, Hum };

struct Recipe {
    const char* path;  // below assets/dev
    Kind kind;
    // Cut to whole samples, so 0.35 s gives 7717. Engine also needs pitch times seconds to be a
    // whole number if its partials are to join up when looped.
    double seconds;
    double pitch;  // Hz: the tone, the filter corner or the engine's fundamental
};

// Builds the sound one sample at a time. Noise is drawn for every sample whatever the kind, so the
// same recipe and seed give the same samples. The filter remembers earlier samples, so it has to
// be fed once a sample, in order.
std::vector<float> render(const Recipe& r, Rng& rng) {
    const int n = static_cast<int>(r.seconds * kRate);
    std::vector<float> out(static_cast<std::size_t>(n));
    Biquad low = Biquad::lowpass(kRate, r.pitch, 0.8);
    // Accumulated for Shot and Hum, whose frequency changes as they play. Multiplying a changing
    // frequency by t would bend the pitch by more than intended.
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double noise = rng.between(-1.0, 1.0);
        double v = 0;
        switch (r.kind) {
            case Kind::Shot: {
                // The pitch slides down to 40 % of its start over the whole length: 420 Hz ends
                // near 168 Hz.
                phase += kTau * r.pitch * (1.0 - 0.6 * t / r.seconds) / kRate;
                // Noise and tone together can reach 1.1 at the start, which the clamp below trims.
                v = (0.6 * noise + 0.5 * std::sin(phase)) * std::exp(-t * 18.0);
                break;
            }
            case Kind::Boom:
                // The last factor ramps up over the first 5 ms, so the blast starts from silence
                // instead of a jump. The decay leaves about 3 % after 0.9 s.
                v = low.process(noise) * 2.5 * std::exp(-t * 4.0) * std::min(1.0, t * 200.0);
                break;
            case Kind::Thud:
                // No ramp here, so the impact is immediate, and the fast decay leaves about 5 %
                // after 0.1 s.
                v = low.process(noise) * 3.0 * std::exp(-t * 30.0);
                break;
            case Kind::Engine: {
                // Whole cycles of every partial in the loop, so it repeats
                // without a click.
                const double f = r.pitch;
                // At 45 Hz and 1 s the partials complete 45, 90 and 135 cycles.
                v = 0.35 * std::sin(kTau * f * t) + 0.2 * std::sin(kTau * 2 * f * t) +
                    0.1 * std::sin(kTau * 3 * f * t) + 0.08 * low.process(noise);
                // A 4 Hz throb between 0.6 and 1.0 of full level. It closes on itself only if the
                // length is a multiple of a quarter second.
                v *= 0.8 + 0.2 * std::sin(kTau * 4 * t);
                break;
            }
            case Kind::Chime: {
                // Two notes of equal length, the second a fifth above the first: 660 Hz, then 990
                // Hz.
                const double f = r.pitch * (t < r.seconds / 2 ? 1.0 : 1.5);
                // The fmod restarts the decay at the halfway point, so the second note is struck
                // afresh.
                v = 0.5 * std::sin(kTau * f * t) * std::exp(-std::fmod(t, r.seconds / 2) * 6.0);
                break;
            }
            case Kind::Click:
                // The decay is down to about 0.25 % after 0.05 s, so even the shortest click in
                // the table dies out before its end.
                v = 0.7 * std::sin(kTau * r.pitch * t) * std::exp(-t * 120.0);
                break;
            case Kind::Music: {
                // An eight-note arpeggio over a drone, two beats a second.
                static constexpr double kSteps[] = {0, 3, 7, 10, 12, 10, 7, 3};
                // Four notes a second, so the pattern takes 2 s and an 8 s piece plays it four
                // times. At t = 1.3 the product is 5.2: note 5, with a fifth of it gone.
                const int step = static_cast<int>(t * 4) % 8;
                const double beat = std::fmod(t * 4, 1.0);
                // The steps are semitones above the recipe's pitch: 7 over 110 Hz gives about 165
                // Hz.
                const double f = r.pitch * std::pow(2.0, kSteps[step] / 12.0);
                // Each note fades to about 2 % before the next, while the drone holds steady an
                // octave below the recipe's pitch.
                v = 0.3 * std::sin(kTau * f * t) * std::exp(-beat * 4.0) +
                    0.15 * std::sin(kTau * r.pitch / 2 * t);
                break;
            }
            case Kind::Hum:
                // The frequency swings by 30 % either way three times a second, so 180 Hz moves
                // between 126 and 234 Hz.
                phase += kTau * r.pitch * (1.0 + 0.3 * std::sin(kTau * 3 * t)) / kRate;
                // The half-sine envelope starts and ends at zero.
                v = 0.4 * std::sin(phase) * std::sin(std::numbers::pi * t / r.seconds);
                break;
        }
        // Keeps the range that wav_bytes relies on: a sample beyond 1 would not fit in 16 bits
        // there.
        out[static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(v, -1.0, 1.0));
    }
    return out;
}

// Writes a 44-byte header and then the samples. The sizes come from the sample count up front, so
// nothing has to be patched afterwards.
std::string wav_bytes(const std::vector<float>& samples) {
    std::string b;
    // WAV fields are little-endian; writing them byte by byte gives the same file whatever the
    // host's byte order.
    const auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            b.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
        }
    };
    const auto u16 = [&](std::uint32_t v) {
        b.push_back(static_cast<char>(v & 0xff));
        b.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    b += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    u32(36 + data);
    // The space after fmt belongs to the four-character chunk name.
    b += "WAVEfmt ";
    u32(16);
    u16(1);  // integer PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes a second, then bytes a frame, then bits a sample. All three follow from 16-bit mono
    // and must change together with it.
    u32(kRate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(data);
    for (float s : samples) {
        // Full scale maps to -32767..32767. Going through int16_t keeps the two's complement bits,
        // so -1 is stored as FF FF.
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
    }
    return b;
}

}  // namespace

// Returns 2 for wrong usage and 1 at the first exception, which ends the run with the remaining
// sounds unwritten.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dev_sounds <assets/dev folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        // A recipe's place in this table sets its seed, so an entry inserted in the middle changes
        // the noise of all that follow; one added at the end does not.
        const Recipe recipes[] = {
            {"sound/sfx/fireproj.ogg", Kind::Shot, 0.35, 420},
            {"sound/sfx/scatterfire.ogg", Kind::Shot, 0.3, 260},
            {"sound/sfx/mortarfire.ogg", Kind::Shot, 0.5, 160},
            {"sound/sfx/zap.ogg", Kind::Shot, 0.25, 900},
            {"sound/sfx/dryfire.wav", Kind::Click, 0.08, 1400},
            {"sound/sfx/explode.ogg", Kind::Boom, 0.9, 900},
            {"sound/sfx/explodearea.ogg", Kind::Boom, 1.1, 700},
            {"sound/sfx/explodehit.ogg", Kind::Boom, 0.8, 1200},
            {"sound/sfx/explodehityou.ogg", Kind::Boom, 1.0, 600},
            {"sound/sfx/explodemortar.ogg", Kind::Boom, 1.4, 450},
            {"sound/sfx/explodescatter.ogg", Kind::Boom, 0.5, 1600},
            {"sound/sfx/explodevolcano.ogg", Kind::Boom, 1.5, 350},
            {"sound/sfx/erupt.ogg", Kind::Boom, 2.0, 250},
            {"sound/sfx/bouncebounce.ogg", Kind::Thud, 0.25, 1500},
            {"sound/sfx/bouncevolcano.ogg", Kind::Thud, 0.4, 500},
            {"sound/sfx/tankcoll.ogg", Kind::Thud, 0.35, 700},
            {"sound/sfx/staticcoll.ogg", Kind::Thud, 0.35, 900},
            {"sound/sfx/softcoll.ogg", Kind::Thud, 0.2, 400},
            {"sound/sfx/tankdamage.ogg", Kind::Thud, 0.3, 2000},
            {"sound/sfx/eject.ogg", Kind::Shot, 0.4, 300},
            {"sound/sfx/vent.ogg", Kind::Boom, 0.8, 3000},
            {"sound/sfx/tankidle.ogg", Kind::Engine, 1.0, 45},
            {"sound/sfx/tankengine.ogg", Kind::Engine, 1.0, 70},
            {"sound/sfx/ufo.ogg", Kind::Engine, 1.0, 110},
            {"sound/sfx/pickuppup.ogg", Kind::Chime, 0.4, 660},
            {"sound/sfx/activatepup.ogg", Kind::Chime, 0.5, 880},
            {"sound/ui/mouseover.wav", Kind::Click, 0.05, 2200},
            {"sound/ui/mousedown.wav", Kind::Click, 0.08, 1200},
            {"sound/ui/ticktoc.wav", Kind::Click, 0.1, 1800},
            {"sound/ui/spcount2.wav", Kind::Chime, 0.3, 520},
            {"sound/ui/spcount1.ogg", Kind::Chime, 0.4, 780},
            {"sound/ui/spbonus.ogg", Kind::Chime, 0.6, 990},
            {"sound/ui/spextra.ogg", Kind::Chime, 0.6, 740},
            {"sound/ui/spquick.ogg", Kind::Chime, 0.5, 1100},
            {"sound/ui/spsurvival.ogg", Kind::Chime, 0.7, 440},
            {"sound/voice/voczoom.ogg", Kind::Hum, 0.6, 180},
            {"sound/music/b1.ogg", Kind::Music, 8.0, 110},
            {"sound/music/b3.ogg", Kind::Music, 8.0, 98},
            {"sound/music/g1.ogg", Kind::Music, 8.0, 131},
            {"sound/music/g2.ogg", Kind::Music, 8.0, 147},
            {"sound/music/g3.ogg", Kind::Music, 8.0, 165},
            {"sound/music/r1.ogg", Kind::Music, 8.0, 87},
            {"sound/music/r3.ogg", Kind::Music, 8.0, 123},
        };
        std::uint32_t serial = 0xDE50001u;
        for (const Recipe& r : recipes) {
            // A fresh generator for each sound keeps one recipe's length from shifting the noise
            // of the next.
            Rng rng(serial);
            std::vector<float> samples = render(r, rng);
            const std::filesystem::path path = out / r.path;
            // The comparison is exact and case-sensitive; any other extension goes to the Vorbis
            // branch.
            if (path.extension() == ".wav") {
                kr::content::write_file(path, wav_bytes(samples));
            } else {
                const PcmSound pcm{std::move(samples), kRate, 1};
                kr::content::write_file(
                    path, kr::content::encode_vorbis(pcm, 0.0f, serial, path.stem().string()));
            }
            ++serial;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dev_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
