/*
 * Resamples voices to the output rate by linear interpolation and sums them into stereo.
 * render_mix fills an output buffer and advance_voices_silently moves voices on without output;
 * both go through mix_voice, which has one path for whole sounds and one for streams. Between
 * calls a voice keeps its place in read_position, counted in source frames from the start of a
 * whole sound or from the front of a stream's ring. A false answer marks a voice as finished, and
 * it is erased after the walk over the map.
 */
#include "audio/mix.h"

#include <algorithm>
#include <cmath>

namespace kr::audio {

namespace {

// Frames a silent advance moves a stream by per call of mix_voice.
constexpr std::uint64_t kSilentChunk = 1024;

float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float length_of(const Vec3& v) {
    return std::sqrt(dot(v, v));
}

// Source frames per output frame: a 22050 Hz sound at pitch 1 and 44100 Hz output steps by 0.5, so
// each source frame spans two output frames.
double step_of(const Mixer& mixer, const Voice& voice) {
    return static_cast<double>(voice.pitch) * static_cast<double>(voice.sample_rate) /
           static_cast<double>(mixer.output_rate);
}

float lerp(float a, float b, float t) {
    return (1.0f - t) * a + t * b;
}

bool mix_buffer_voice(const Mixer& mixer, Voice& voice, const SoundBuffer& sound, float left,
                      float right, std::span<float> buffer, std::uint64_t n) {
    const std::size_t channels = voice.channels;
    // Frames are counted with sound.channels but samples are indexed with voice.channels, so the
    // two have to agree.
    const std::size_t count = sound.samples.size() / std::max<std::size_t>(sound.channels, 1);
    // An empty sound finishes even when looping; the wraps below would otherwise divide by zero.
    if (count == 0) {
        return false;
    }
    const auto frames = static_cast<double>(count);
    const double step = step_of(mixer, voice);
    double& pos = voice.read_position;
    // Jumps in one step, so a muted voice keeps its time. With 1000 frames, position 900, step 1
    // and n = 300, the position becomes 1200: a looping voice goes on at 200, any other is
    // finished.
    if ((left == 0.0f && right == 0.0f) || buffer.size() / 2 < n) {
        pos += static_cast<double>(n) * step;
        if (pos >= frames) {
            if (!voice.looping) {
                return false;
            }
            pos = std::fmod(pos, frames);
        }
        return true;
    }
    const float* samples = sound.samples.data();
    const bool mono = channels == 1;
    // The sample of source frame j, channel c; past the end a looping sound
    // wraps and any other is silent.
    auto sample = [&](std::size_t j, std::size_t c) -> float {
        // Reached through i + 1 at the last frame: a loop blends into its first frame, while any
        // other sound fades towards silence.
        if (j >= count) {
            if (!voice.looping) {
                return 0.0f;
            }
            j %= count;
        }
        return samples[j * channels + c];
    };
    for (std::uint64_t k = 0; k < n; ++k) {
        const double whole = std::floor(pos);
        const auto i = static_cast<std::size_t>(whole);
        const auto t = static_cast<float>(pos - whole);
        const float l = lerp(sample(i, 0), sample(i + 1, 0), t);
        // A mono sound feeds both sides. With more than two channels, only the first two are
        // heard.
        const float r = mono ? l : lerp(sample(i, 1), sample(i + 1, 1), t);
        buffer[2 * k] += l * left;
        buffer[2 * k + 1] += r * right;
        pos += step;
        if (pos >= frames) {
            if (!voice.looping) {
                // The frames added so far stay in the buffer; the voice adds nothing to the rest.
                return false;
            }
            pos -= frames;
        }
    }
    return true;
}

bool mix_stream_voice(Mixer& mixer, Voice& voice, StreamingSource& stream, float left, float right,
                      std::span<float> buffer) {
    const std::size_t channels = voice.channels;
    const bool mono = channels == 1;
    const double step = step_of(mixer, voice);
    double& pos = voice.read_position;
    const std::size_t n = buffer.size() / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(std::floor(pos));
        int ends = 0;
        // Interpolation reads frames i and i + 1, so i + 2 must be buffered unless the stream has
        // ended.
        while (stream.ring.size() / channels < i + 2 && !stream.ended) {
            refill_stream(mixer, voice, ends);
        }
        const std::size_t buffered = stream.ring.size() / channels;
        // The stream has ended and no frame is left at this position.
        if (buffered <= i) {
            return false;
        }
        auto sample = [&](std::size_t j, std::size_t c) -> float {
            return j < buffered ? stream.ring[j * channels + c] : 0.0f;
        };
        const auto t = static_cast<float>(pos - static_cast<double>(i));
        const float l = lerp(sample(i, 0), sample(i + 1, 0), t);
        const float r = mono ? l : lerp(sample(i, 1), sample(i + 1, 1), t);
        buffer[2 * k] += l * left;
        buffer[2 * k + 1] += r * right;
        pos += step;
        // Drops the frames already passed and lowers the position by as many, keeping the
        // fraction. A large step can pass the buffered end: with 3 frames and position 5.25, all 3
        // go and 2.25 remains, so the next round refills and skips on.
        const std::size_t consumed = std::min(static_cast<std::size_t>(std::floor(pos)), buffered);
        if (consumed > 0) {
            stream.ring.erase(
                stream.ring.begin(),
                stream.ring.begin() + static_cast<std::ptrdiff_t>(consumed * channels));
            pos -= static_cast<double>(consumed);
        }
    }
    return true;
}

// Removes the finished voices; the music handle goes with the music voice.
void remove_finished(Mixer& mixer, VoiceMap& voices, const std::vector<VoiceHandle>& finished) {
    for (const VoiceHandle handle : finished) {
        voices.erase(handle);
        if (handle == mixer.music_handle) {
            mixer.music_handle = 0;
        }
    }
}

}  // namespace

std::pair<float, float> voice_gains(const Mixer& mixer, const Voice& voice) {
    const SoundDescription& d = voice.description;
    float g = voice.volume;
    // A channel number outside the table gets no channel volume rather than an out-of-range read.
    if (d.channel < kChannelCount) {
        g *= mixer.channel_volumes[d.channel];
    }
    g *= mixer.master_gain;
    if (!d.is_3d) {
        return {g, g};
    }
    const Vec3 rel = {voice.position[0] - mixer.listener_position[0],
                      voice.position[1] - mixer.listener_position[1],
                      voice.position[2] - mixer.listener_position[2]};
    const float distance = length_of(rel);
    if (distance >= d.max_distance) {
        g = 0.0f;
    } else {
        // Full gain up to the reference distance, then reference / distance, and 0 from
        // max_distance on. With reference 2 and maximum 50, a distance of 8 gives 0.25. `c` is 0
        // when the reference and the distance both are, which counts as full gain instead of 0 /
        // 0.
        const float r = std::max(d.reference_distance, 0.0f);
        const float m = std::max(d.max_distance, r);
        const float c = std::min(m, std::max(r, distance));
        g *= c <= 0.0f ? 1.0f : std::min(1.0f, r / c);
    }
    const float dir_length = length_of(d.cone_vector);
    // The cone is skipped when both angles are full circles, or when a near-zero distance or
    // direction leaves no angle to measure.
    if (distance > 1e-6f && (d.cone_inside_angle < 360.0f || d.cone_outside_angle < 360.0f) &&
        dir_length > 1e-6f) {
        // The angle between the cone's direction and the way to the listener.
        const float cosine =
            std::clamp(-dot(rel, d.cone_vector) / (distance * dir_length), -1.0f, 1.0f);
        const float angle = std::acos(cosine) * 57.29578f;
        // The cone angles are full widths, so each is halved to compare with the angle off the
        // axis. With 90 inside, 180 outside and an outside volume of 0.2, a listener 67.5 degrees
        // off gets 1 - 0.8 * 22.5 / 45 = 0.6.
        const float inside = 0.5f * d.cone_inside_angle;
        const float outside = 0.5f * d.cone_outside_angle;
        float factor = 1.0f;
        if (angle <= inside) {
            factor = 1.0f;
        } else if (angle >= outside) {
            factor = d.cone_outside_volume;
        } else {
            factor =
                1.0f + (d.cone_outside_volume - 1.0f) * (angle - inside) /
                           std::max(0.5f * (d.cone_outside_angle - d.cone_inside_angle), 1e-6f);
        }
        g *= factor;
    }
    // Sounds that are not mono keep their own left and right, and at the listener's own position
    // there is no side to pan to.
    if (voice.channels != 1 || distance <= 1e-4f) {
        return {g, g};
    }
    const Vec3& f = mixer.listener_forward;
    const Vec3& u = mixer.listener_up;
    // Forward cross up: forward (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0). Parallel or zero
    // vectors give no direction, so a fixed one is used below.
    Vec3 right = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    const float right_length = length_of(right);
    if (right_length > 1e-6f) {
        right = {right[0] / right_length, right[1] / right_length, right[2] / right_length};
    } else {
        right = {1.0f, 0.0f, 0.0f};
    }
    const float pan = std::clamp(dot(rel, right) / distance, -1.0f, 1.0f);
    // Only the far side gets quieter: pan 0 leaves both at full gain, 0.75 gives left 0.5 and
    // right 1, and 1 silences the left.
    return {g * std::min(1.0f, std::sqrt(1.0f - pan)), g * std::min(1.0f, std::sqrt(1.0f + pan))};
}

bool mix_voice(Mixer& mixer, Voice& voice, float left, float right, std::span<float> buffer,
               std::uint64_t frames) {
    if (auto* sound = std::get_if<std::shared_ptr<const SoundBuffer>>(&voice.source)) {
        return mix_buffer_voice(mixer, voice, **sound, left, right, buffer, frames);
    }
    // `frames` is not passed on: a stream takes its count from the buffer's size, so callers size
    // the buffer to match.
    return mix_stream_voice(mixer, voice, std::get<StreamingSource>(voice.source), left, right,
                            buffer);
}

void render_mix(Mixer& mixer, std::span<float> buffer) {
    mixer.last_callback_us = mixer.clock->now_us();
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    const std::size_t frames = buffer.size() / 2;
    const std::span<float> stereo = buffer.first(frames * 2);
    // Moved out so that the mixer can be passed on for changes while the map is walked. The map
    // put back below replaces whatever mixer.voices holds by then.
    VoiceMap voices = std::move(mixer.voices);
    mixer.voices.clear();
    std::vector<VoiceHandle> finished;
    for (auto& [handle, voice] : voices) {
        if (!voice.playing) {
            continue;
        }
        const auto [left, right] = voice_gains(mixer, voice);
        if (!mix_voice(mixer, voice, left, right, stereo, frames)) {
            finished.push_back(handle);
        }
    }
    remove_finished(mixer, voices, finished);
    mixer.voices = std::move(voices);
    for (float& sample : buffer) {
        // Clamped after the sum, not per voice, so loud voices of opposite sign can still cancel
        // out.
        sample = std::min(std::max(sample, -1.0f), 1.0f);
    }
}

void advance_voices_silently(Mixer& mixer, VoiceMap& voices, std::uint64_t frames,
                             std::vector<float>& scratch) {
    std::vector<VoiceHandle> finished;
    for (auto& [handle, voice] : voices) {
        if (!voice.playing) {
            continue;
        }
        bool lives = true;
        if (std::holds_alternative<StreamingSource>(voice.source)) {
            // At 44100 Hz the cap is 88200 frames, done as 86 chunks of 1024 and one of 136.
            std::uint64_t left =
                std::min<std::uint64_t>(frames, 2 * static_cast<std::uint64_t>(mixer.output_rate));
            while (left > 0 && lives) {
                const std::uint64_t chunk = std::min(left, kSilentChunk);
                // The size sets how far the stream moves, so the last, smaller chunk has to shrink
                // the buffer too. The contents are not read here.
                scratch.resize(static_cast<std::size_t>(2 * chunk));
                lives = mix_voice(mixer, voice, 0.0f, 0.0f, scratch, chunk);
                left -= chunk;
            }
        } else {
            // Zero gains take the jump in mix_buffer_voice, so the empty buffer is never written
            // and a long span costs no more than a short one.
            lives = mix_voice(mixer, voice, 0.0f, 0.0f, {}, frames);
        }
        if (!lives) {
            finished.push_back(handle);
        }
    }
    remove_finished(mixer, voices, finished);
}

}  // namespace kr::audio
