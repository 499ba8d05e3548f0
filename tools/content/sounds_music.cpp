// The built-in music loop "Night Drive": a synthesized night-time groove in
// A minor at 108 beats a minute (four-on-the-floor kick, snare, hats, an
// octave-pumping bass, detuned saw pads and a ping-pong arpeggio), 24 bars,
// written as 44,100 Hz stereo Ogg Vorbis.
//
//   sounds_music OUT.ogg
//
// The track is rendered into a circular buffer one loop long: every note's
// tail that rings past the end lands at the start, and every effect with
// memory runs around the circle until it settles. The signal is therefore
// periodic and the loop point is as smooth as any other pair of samples.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numbers>
#include <vector>

#include "content_files.h"
#include "sounds_audio.h"

namespace {

using kr::content::Biquad;
using kr::content::Rng;

constexpr int kRate = 44100;
// 108 beats a minute makes a sixteenth a whole number of frames.
constexpr std::int64_t kBeat = 24500;
constexpr std::int64_t kSixteenth = kBeat / 4;
constexpr std::int64_t kBar = 4 * kBeat;
constexpr int kBars = 24;
constexpr std::int64_t kFrames = kBars * kBar;
constexpr double kTwoPi = 2 * std::numbers::pi;

double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Band-limited corrections at the saw's reset, so the bright oscillators
// do not alias.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Saw {
    double phase = 0;
    double step = 0;
    double next() {
        double v = 2 * phase - 1 - poly_blep(phase, step);
        phase += step;
        if (phase >= 1) {
            phase -= 1;
        }
        return v;
    }
};

// A stereo bus over the loop; positions wrap around it.
struct Bus {
    std::vector<double> l = std::vector<double>(std::size_t(kFrames));
    std::vector<double> r = std::vector<double>(std::size_t(kFrames));
    void add(std::int64_t pos, double vl, double vr) {
        auto i = std::size_t(((pos % kFrames) + kFrames) % kFrames);
        l[i] += vl;
        r[i] += vr;
    }
};

void kick(Bus& bus, std::int64_t pos, double vel) {
    const auto len = std::int64_t(0.5 * kRate);
    double phase = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        double t = double(i) / kRate;
        double freq = 46 + 90 * std::exp(-t / 0.03);
        phase += kTwoPi * freq / kRate;
        double env = std::exp(-t / 0.17) * std::min(1.0, t / 0.0015);
        double v = vel * env * (std::sin(phase) + 0.2 * std::exp(-t / 0.004) * std::sin(3 * phase));
        bus.add(pos + i, v, v);
    }
}

void snare(Bus& bus, std::int64_t pos, double vel, Rng& rng) {
    const auto len = std::int64_t(0.35 * kRate);
    Biquad band_l = Biquad::bandpass(kRate, 1900, 0.6), band_r = band_l;
    Biquad high_l = Biquad::highpass(kRate, 700, 0.7071), high_r = high_l;
    double phase = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        double t = double(i) / kRate;
        double attack = std::min(1.0, t / 0.001);
        phase += kTwoPi * (180 + 40 * std::exp(-t / 0.01)) / kRate;
        double body = 0.55 * std::sin(phase) * std::exp(-t / 0.045);
        double noise_env = std::exp(-t / 0.11);
        double nl = high_l.process(band_l.process(rng.between(-1, 1)));
        double nr = high_r.process(band_r.process(rng.between(-1, 1)));
        bus.add(pos + i, vel * attack * (body + 1.6 * nl * noise_env),
                vel * attack * (body + 1.6 * nr * noise_env));
    }
}

void hat(Bus& bus, std::int64_t pos, double vel, bool open, Rng& rng) {
    const double decay = open ? 0.13 : 0.022;
    const auto len = std::int64_t((open ? 0.45 : 0.12) * kRate);
    Biquad high1 = Biquad::highpass(kRate, 7200, 0.7071), high2 = high1;
    for (std::int64_t i = 0; i < len; ++i) {
        double t = double(i) / kRate;
        double v = vel * std::exp(-t / decay) * std::min(1.0, t / 0.0005) *
                   high2.process(high1.process(rng.between(-1, 1)));
        bus.add(pos + i, 0.8 * v, v);
    }
}

// A swept filter takes new coefficients but keeps its history, so that the
// sweep does not click.
void retune(Biquad& filter, Biquad next) {
    next.x1 = filter.x1, next.x2 = filter.x2, next.y1 = filter.y1, next.y2 = filter.y2;
    filter = next;
}

// A plucked saw with a sub-octave sine; the filter opens on each note and
// closes fast, the pumping line such night drives ride on.
void bass(Bus& bus, std::int64_t pos, std::int64_t dur, double note, double vel) {
    const auto release = std::int64_t(0.03 * kRate);
    Saw saw{0, midi_hz(note) / kRate};
    double sub_phase = 0;
    Biquad filter;
    for (std::int64_t i = 0; i < dur + release; ++i) {
        double t = double(i) / kRate;
        if (i % 32 == 0) {
            retune(filter, Biquad::lowpass(kRate, 220 + 1600 * std::exp(-t / 0.07), 1.4));
        }
        double env = std::min(1.0, t / 0.003);
        if (i >= dur) {
            env *= 1.0 - double(i - dur) / double(release);
        }
        sub_phase += kTwoPi * midi_hz(note - 12) / kRate;
        double v = vel * env * (0.7 * filter.process(saw.next()) + 0.5 * std::sin(sub_phase));
        bus.add(pos + i, v, v);
    }
}

// Three detuned saws a channel per chord tone, detuned differently left and
// right for width, under a soft low-pass.
void pad(Bus& bus, std::int64_t pos, std::int64_t dur, const std::vector<int>& notes, Rng& rng) {
    const auto attack = std::int64_t(0.35 * kRate);
    const auto release = std::int64_t(0.9 * kRate);
    constexpr std::array<double, 3> kCentsL = {-9, 0, 7};
    constexpr std::array<double, 3> kCentsR = {-6, 2, 11};
    for (int note : notes) {
        std::array<Saw, 3> left, right;
        for (std::size_t k = 0; k < 3; ++k) {
            left[k] = Saw{rng.unit(), midi_hz(note + kCentsL[k] / 100) / kRate};
            right[k] = Saw{rng.unit(), midi_hz(note + kCentsR[k] / 100) / kRate};
        }
        Biquad low_l = Biquad::lowpass(kRate, 1500, 0.8), low_r = low_l;
        for (std::int64_t i = 0; i < dur + release; ++i) {
            double env = std::min(1.0, double(i) / double(attack));
            if (i >= dur) {
                env *= std::exp(-3.0 * double(i - dur) / double(release)) *
                       (1.0 - double(i - dur) / double(release));
            }
            double vl = 0, vr = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                vl += left[k].next();
                vr += right[k].next();
            }
            bus.add(pos + i, env * low_l.process(vl), env * low_r.process(vr));
        }
    }
}

// A short pulse pluck.
void arp(Bus& bus, std::int64_t pos, double note, double vel) {
    const auto len = std::int64_t(0.3 * kRate);
    double step = midi_hz(note) / kRate;
    Saw a{0, step}, b{0.3, step};
    Biquad filter;
    for (std::int64_t i = 0; i < len; ++i) {
        double t = double(i) / kRate;
        if (i % 32 == 0) {
            retune(filter, Biquad::lowpass(kRate, 700 + 3200 * std::exp(-t / 0.05), 1.1));
        }
        double env =
            std::exp(-t / 0.12) * std::min(1.0, t / 0.002) * (1.0 - double(i) / double(len));
        double v = vel * env * filter.process(a.next() - b.next());
        bus.add(pos + i, v, v);
    }
}

// Ping-pong echo around the circle: the dry signal enters left, each echo
// crosses to the other side. Three turns settle it (feedback^turns is far
// below audibility).
void ping_pong(Bus& bus, std::int64_t delay, double feedback, double wet) {
    const auto n = std::size_t(kFrames);
    const auto d = std::size_t(delay);
    std::vector<double> dry(n), yl(n), yr(n);
    for (std::size_t i = 0; i < n; ++i) {
        dry[i] = 0.5 * (bus.l[i] + bus.r[i]);
    }
    for (int turn = 0; turn < 3; ++turn) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = (i + n - d) % n;
            yl[i] = dry[i] + feedback * yr[j];
            yr[i] = feedback * yl[j];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        bus.l[i] += wet * (yl[i] - dry[i]);
        bus.r[i] += wet * yr[i];
    }
}

struct Chord {
    int root;                // the bass note
    std::vector<int> tones;  // the pad voicing
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sounds_music OUT.ogg\n");
        return 2;
    }
    try {
        const Chord am{45, {57, 60, 64}}, f{41, {57, 60, 65}}, c{48, {55, 60, 64}},
            g{43, {55, 59, 62}}, e{40, {56, 59, 64}};
        // Eight bars of pads and groove, eight with the arpeggio, eight that
        // climb to E and hand back to the A minor of the first bar.
        const std::array<const Chord*, kBars> bars = {
            &am, &am, &f,  &f,  &c,  &c, &g, &g,  //
            &am, &f,  &c,  &g,  &am, &f, &c, &g,  //
            &f,  &g,  &am, &am, &f,  &g, &e, &e,
        };

        Rng rng(0x6e69676874647276ull);
        Bus drums, low, pads, arps;
        auto humanise = [&](double vel) { return vel * rng.between(0.88, 1.0); };

        for (int b = 0; b < kBars; ++b) {
            const std::int64_t bar = b * kBar;
            const Chord& chord = *bars[std::size_t(b)];
            for (int beat = 0; beat < 4; ++beat) {
                kick(drums, bar + beat * kBeat, humanise(1.0));
            }
            snare(drums, bar + 1 * kBeat, humanise(0.5), rng);
            snare(drums, bar + 3 * kBeat, humanise(0.5), rng);
            if (b == kBars - 1) {
                for (int s = 1; s < 4; ++s) {
                    snare(drums, bar + 3 * kBeat + s * kSixteenth, 0.18 + 0.08 * s, rng);
                }
            }
            for (int s = 0; s < 16; ++s) {
                const std::int64_t at = bar + s * kSixteenth;
                const bool offbeat = s % 4 == 2;
                if (s == 14 && b % 2 == 1) {
                    hat(drums, at, humanise(0.22), true, rng);
                } else if (offbeat) {
                    hat(drums, at, humanise(0.3), false, rng);
                } else if (b >= 16 || (b >= 8 && s % 2 == 1)) {
                    hat(drums, at, humanise(s % 2 == 1 ? 0.14 : 0.1), false, rng);
                }
            }
            for (int eighth = 0; eighth < 8; ++eighth) {
                const bool up = b >= 8 && eighth % 2 == 1;
                bass(low, bar + eighth * 2 * kSixteenth, 2 * kSixteenth * 8 / 10,
                     chord.root + (up ? 12 : 0), humanise(up ? 0.8 : 1.0));
            }
            if (b >= 8) {
                constexpr std::array<int, 16> kSteps = {0, 1, 2, 3, 2, 1, 0, 1,
                                                        2, 3, 4, 3, 2, 1, 2, 3};
                for (int s = 0; s < 16; ++s) {
                    int k = kSteps[std::size_t(s)];
                    int note = chord.tones[std::size_t(k % 3)] + 12 * (k / 3) + 12;
                    arp(arps, bar + s * kSixteenth, note, humanise(s % 4 == 0 ? 1.0 : 0.75));
                }
            }
        }
        // A held chord is one pad note, not a swell every bar.
        for (int b = 0; b < kBars;) {
            int end = b + 1;
            while (end < kBars && bars[std::size_t(end)] == bars[std::size_t(b)]) {
                ++end;
            }
            pad(pads, b * kBar, (end - b) * kBar, bars[std::size_t(b)]->tones, rng);
            b = end;
        }
        ping_pong(arps, 3 * kSixteenth, 0.42, 0.55);

        kr::content::PcmSound out;
        out.rate = kRate;
        out.channels = 2;
        out.samples.resize(std::size_t(2 * kFrames));
        std::vector<double> mix(std::size_t(2 * kFrames));
        double peak = 0;
        for (std::int64_t i = 0; i < kFrames; ++i) {
            auto n = std::size_t(i);
            // The bass and pads duck under each kick.
            double since = double(i % kBeat) / kRate;
            double duck = 1.0 - 0.5 * std::exp(-since / 0.09);
            double l =
                0.8 * drums.l[n] + duck * (0.42 * low.l[n] + 0.05 * pads.l[n]) + 0.22 * arps.l[n];
            double r =
                0.8 * drums.r[n] + duck * (0.42 * low.r[n] + 0.05 * pads.r[n]) + 0.22 * arps.r[n];
            mix[2 * n] = std::tanh(1.2 * l);
            mix[2 * n + 1] = std::tanh(1.2 * r);
            peak = std::max({peak, std::abs(mix[2 * n]), std::abs(mix[2 * n + 1])});
        }
        // Headroom for the codec, whose decoded peaks overshoot the input's.
        for (std::size_t k = 0; k < mix.size(); ++k) {
            out.samples[k] = float(0.84 * mix[k] / peak);
        }
        kr::content::write_file(argv[1],
                                kr::content::encode_vorbis(out, 0.25f, 0x4e444956u, "Night Drive"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sounds_music: %s\n", e.what());
        return 1;
    }
    return 0;
}
