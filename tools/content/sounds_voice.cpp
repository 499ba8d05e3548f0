// Turns one spoken line from the speech synthesiser (a mono WAV file) into
// an announcer's voice line: trimmed, resampled to the mixer's 44,100 Hz,
// narrowed to a radio band with a little presence and grit, normalised, and
// encoded as Ogg Vorbis.
//
//   sounds_voice IN.wav OUT.ogg TITLE SERIAL
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "content_files.h"
#include "sounds_audio.h"

namespace {

using kr::content::Biquad;
using kr::content::PcmSound;

constexpr int kRate = 44100;

double peak_of(const std::vector<double>& s) {
    double p = 0;
    for (double v : s) {
        p = std::max(p, std::abs(v));
    }
    return p;
}

std::vector<double> to_mono(const PcmSound& in) {
    std::vector<double> out(in.samples.size() / std::size_t(in.channels));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (int c = 0; c < in.channels; ++c) {
            sum += in.samples[i * std::size_t(in.channels) + std::size_t(c)];
        }
        out[i] = sum / in.channels;
    }
    return out;
}

// Drops the silence the synthesiser leaves around a line, keeping a few
// milliseconds so the first consonant is not cut.
std::vector<double> trim(const std::vector<double>& in, int rate) {
    double gate = peak_of(in) * 0.02;
    std::size_t first = 0, last = in.size();
    while (first < in.size() && std::abs(in[first]) <= gate) {
        ++first;
    }
    while (last > first && std::abs(in[last - 1]) <= gate) {
        --last;
    }
    std::size_t margin = std::size_t(rate / 200);
    first = first > margin ? first - margin : 0;
    last = std::min(in.size(), last + margin);
    return {in.begin() + std::ptrdiff_t(first), in.begin() + std::ptrdiff_t(last)};
}

// Linear interpolation is enough here: the band-pass that follows removes
// everything above speech, images included.
std::vector<double> resample(const std::vector<double>& in, int from, int to) {
    if (from == to || in.empty()) {
        return in;
    }
    std::size_t n = std::size_t(double(in.size()) * to / from);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double src = double(i) * from / to;
        std::size_t k = std::size_t(src);
        double t = src - double(k);
        double a = in[std::min(k, in.size() - 1)];
        double b = in[std::min(k + 1, in.size() - 1)];
        out[i] = a + (b - a) * t;
    }
    return out;
}

std::vector<double> radio(std::vector<double> x) {
    // Lead-in and room for the filters to ring out.
    x.insert(x.begin(), std::size_t(kRate * 0.02), 0.0);
    x.insert(x.end(), std::size_t(kRate * 0.08), 0.0);
    Biquad chain[] = {
        Biquad::highpass(kRate, 280, 0.7071),   Biquad::highpass(kRate, 280, 0.7071),
        Biquad::peaking(kRate, 2200, 1.0, 4.0), Biquad::lowpass(kRate, 3600, 0.7071),
        Biquad::lowpass(kRate, 3600, 0.7071),
    };
    for (double& v : x) {
        for (Biquad& f : chain) {
            v = f.process(v);
        }
    }
    double peak = peak_of(x);
    if (peak <= 0) {
        return x;
    }
    // A soft saturation lifts the quiet syllables against the loud ones,
    // like a compressed radio channel.
    constexpr double kDrive = 2.2;
    for (double& v : x) {
        v = std::tanh(kDrive * v / peak) / std::tanh(kDrive);
    }
    // The saturation's harmonics are taken back to the band.
    Biquad smooth = Biquad::lowpass(kRate, 4800, 0.7071);
    for (double& v : x) {
        v = smooth.process(v);
    }
    peak = peak_of(x);
    const double gain = 0.891 / peak;  // -1 dBFS
    std::size_t fade_in = std::size_t(kRate * 0.004), fade_out = std::size_t(kRate * 0.03);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double g = gain;
        if (i < fade_in) {
            g *= double(i) / double(fade_in);
        }
        if (x.size() - i <= fade_out) {
            g *= double(x.size() - 1 - i) / double(fade_out);
        }
        x[i] *= g;
    }
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: sounds_voice IN.wav OUT.ogg TITLE SERIAL\n");
        return 2;
    }
    try {
        PcmSound speech = kr::content::read_wav(argv[1]);
        std::vector<double> line =
            radio(resample(trim(to_mono(speech), speech.rate), speech.rate, kRate));
        PcmSound out;
        out.rate = kRate;
        out.channels = 1;
        out.samples.assign(line.begin(), line.end());
        auto serial = std::uint32_t(std::strtoul(argv[4], nullptr, 10));
        kr::content::write_file(argv[2], kr::content::encode_vorbis(out, 0.4f, serial, argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sounds_voice: %s\n", e.what());
        return 1;
    }
    return 0;
}
