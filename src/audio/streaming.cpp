/*
 * Feeds streaming voices with decoded Vorbis samples and picks what follows when a file runs out.
 * Each refill step either adds one packet to the voice's ring or swaps in the next file and leaves
 * its decoding to the next step. The caller therefore repeats the step until the ring holds enough
 * frames or the source is marked as ended. The caller also owns the count of ends and has to start
 * it afresh for each output frame. Failures become mixer messages, and one in decoding or opening
 * ends the stream.
 */
#include "audio/streaming.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/mixer.h"

namespace kr::audio {

namespace fs = std::filesystem;

namespace {

// The fifth end of data within one output frame ends a stream: a looping
// file without audio would otherwise be reopened for ever.
constexpr int kMaxEndsPerFrame = 5;

// A packet of another channel count than the voice's, frame by frame: a mono
// packet duplicated, extra channels dropped, and a stereo packet for a mono
// voice as the mean of its two samples.
void append_converted(std::deque<float>& ring, const std::deque<float>& packet,
                      std::size_t stream_channels, std::size_t voice_channels) {
    // A channel count of 0 would keep the loop from advancing, so a run is at least one sample.
    const std::size_t run_length = std::max<std::size_t>(stream_channels, 1);
    for (std::size_t start = 0; start < packet.size(); start += run_length) {
        const std::size_t length = std::min(run_length, packet.size() - start);
        float sum = 0.0f;
        for (std::size_t i = 0; i < length; ++i) {
            sum += packet[start + i];
        }
        const float mean = sum / static_cast<float>(length);
        for (std::size_t c = 0; c < voice_channels; ++c) {
            // Voice channels beyond the packet's get the frame's mean: a stereo frame (0.2, 0.6)
            // for four channels becomes 0.2, 0.6, 0.4, 0.4. A mono voice gets the mean of all the
            // packet's channels.
            if (stream_channels <= 1) {
                ring.push_back(packet[start]);
            } else if (voice_channels > 1 && c < length) {
                ring.push_back(packet[start + c]);
            } else {
                ring.push_back(mean);
            }
        }
    }
}

// The file to go on with at the end of the current one; none ends the stream.
std::optional<fs::path> continuation(Mixer& mixer, const Voice& voice, const fs::path& current) {
    // Music is tested before the looping flag, so a music voice with a track goes on whether or
    // not it loops. No new segment means the current file plays again.
    if (voice.music_segments && mixer.music.track) {
        const std::optional<std::string> next = next_segment_if_changed(mixer.music);
        if (!next) {
            return current;
        }
        if (std::optional<fs::path> found = resolve_sound_file(mixer.database, *next)) {
            return found;
        }
        // A missing segment is reported and the current one repeats, so the music does not stop.
        queue_mixer_message(mixer, "music segment not found: " + *next);
        return current;
    }
    if (voice.looping) {
        return current;
    }
    return std::nullopt;
}

}  // namespace

Result<bool> decode_stream_packet(VorbisStream& stream, std::deque<float>& ring) {
    std::vector<std::int16_t> samples;
    for (;;) {
        samples.clear();
        Result<bool> read = stream.read_samples(samples);
        if (!read.ok()) {
            return err(stream.path().string() + ": vorbis: " + read.error());
        }
        if (!*read) {
            return false;
        }
        // An empty read is not the end of the data; the first audio packet of a Vorbis stream
        // yields no samples. Reading goes on, so true means that samples were added.
        if (samples.empty()) {
            continue;
        }
        for (const std::int16_t v : samples) {
            // The factor maps -32768 to -1.0 and 16384 to 0.5; the largest sample, 32767, stays
            // just below 1.0.
            ring.push_back(static_cast<float>(v) * (1.0f / 32768.0f));
        }
        return true;
    }
}

// The voice must hold a StreamingSource, or std::get throws. The packet is decoded into a local
// queue first, because the ring may only receive samples in the voice's channel count.
void refill_stream(Mixer& mixer, Voice& voice, int& ends) {
    StreamingSource& source = std::get<StreamingSource>(voice.source);
    std::deque<float> packet;
    Result<bool> decoded = decode_stream_packet(*source.stream, packet);
    if (!decoded.ok()) {
        queue_mixer_message(mixer, std::move(decoded).error());
        source.ended = true;
        return;
    }
    if (*decoded) {
        const std::size_t stream_channels = source.stream->channels();
        if (stream_channels == voice.channels) {
            source.ring.insert(source.ring.end(), packet.begin(), packet.end());
        } else {
            append_converted(source.ring, packet, stream_channels, voice.channels);
        }
        return;
    }
    // Counted before the next file is looked up, so at most four files are opened within one
    // output frame.
    if (++ends >= kMaxEndsPerFrame) {
        source.ended = true;
        return;
    }
    const std::optional<fs::path> next = continuation(mixer, voice, source.stream->path());
    if (!next) {
        source.ended = true;
        return;
    }
    Result<std::unique_ptr<VorbisStream>> reopened = open_vorbis_stream(*next);
    if (!reopened.ok()) {
        queue_mixer_message(mixer, std::move(reopened).error());
        source.ended = true;
        return;
    }
    // A different rate is only reported: the file is still used and voice.sample_rate stays as it
    // was.
    if ((*reopened)->sample_rate() != voice.sample_rate) {
        queue_mixer_message(mixer, (*reopened)->path().string() + ": sample rate " +
                                       std::to_string((*reopened)->sample_rate()) +
                                       " differs from stream rate " +
                                       std::to_string(voice.sample_rate));
    }
    // Only the decoder is replaced. Samples of the old file still in the ring stay ahead of the
    // new ones, so the two join without a gap.
    source.stream = std::move(reopened).value();
}

}  // namespace kr::audio
