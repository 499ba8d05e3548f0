#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

// What the sound generators share: a second-order filter section, the WAV
// reader for the speech synthesiser's output, and the Ogg Vorbis encoder
// that writes every built-in sound.
namespace kr::content {

// One biquad section (the usual cookbook forms), direct form I in doubles so
// long renders keep their precision.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void reset() { x1 = x2 = y1 = y2 = 0; }

    static Biquad lowpass(double rate, double freq, double q) {
        return from_cos(
            rate, freq, q, [](double c) { return (1 - c) / 2; }, [](double c) { return 1 - c; });
    }
    static Biquad highpass(double rate, double freq, double q) {
        return from_cos(
            rate, freq, q, [](double c) { return (1 + c) / 2; }, [](double c) { return -(1 + c); });
    }
    // Band-pass with 0 dB at the centre.
    static Biquad bandpass(double rate, double freq, double q) {
        double w = 2 * std::numbers::pi * freq / rate;
        double alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        Biquad f;
        f.b0 = alpha / a0;
        f.b1 = 0;
        f.b2 = -alpha / a0;
        f.a1 = -2 * std::cos(w) / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
    static Biquad peaking(double rate, double freq, double q, double gain_db) {
        double w = 2 * std::numbers::pi * freq / rate;
        double alpha = std::sin(w) / (2 * q);
        double a = std::pow(10.0, gain_db / 40);
        double a0 = 1 + alpha / a;
        Biquad f;
        f.b0 = (1 + alpha * a) / a0;
        f.b1 = -2 * std::cos(w) / a0;
        f.b2 = (1 - alpha * a) / a0;
        f.a1 = -2 * std::cos(w) / a0;
        f.a2 = (1 - alpha / a) / a0;
        return f;
    }

private:
    template <class B0, class B1>
    static Biquad from_cos(double rate, double freq, double q, B0 b0_of, B1 b1_of) {
        double w = 2 * std::numbers::pi * freq / rate;
        double c = std::cos(w);
        double alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        Biquad f;
        f.b0 = b0_of(c) / a0;
        f.b1 = b1_of(c) / a0;
        f.b2 = f.b0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
};

struct PcmSound {
    std::vector<float> samples;  // interleaved by frame
    int rate = 0;
    int channels = 0;
};

// A RIFF WAVE file of 8- or 16-bit integer PCM; throws with a reason when the
// file is anything else. A data chunk whose stated size runs past the end of
// the file (a stream that was never finished) is read to the end.
PcmSound read_wav(const std::filesystem::path& path);

// Ogg Vorbis bytes of the sound at a VBR quality (-0.1 .. 1). The stream
// serial is fixed by the caller, so the same samples always give the same
// bytes. The title goes into the comment header.
std::vector<std::uint8_t> encode_vorbis(const PcmSound& sound, float quality, std::uint32_t serial,
                                        const std::string& title);

}  // namespace kr::content
