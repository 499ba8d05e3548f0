#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "audio/decode.h"
#include "platform/result.h"

// Long sounds, music above all, decoded packet by packet while they play.
// A looping voice reopens its file at the end, the music voice goes on with
// its next segment, any other voice ends when its decoded frames run out.
namespace kr::audio {

struct Mixer;
struct Voice;

struct StreamingSource {
    std::unique_ptr<VorbisStream> stream;
    // Decoded samples not yet consumed, interleaved by the voice's channel
    // count; the voice's read position counts frames from the front.
    std::deque<float> ring;
    // No more samples will come; never cleared.
    bool ended = false;
};

// Appends one decoded packet to the ring as samples / 32768: true, false at
// the end of the data, or "{path}: vorbis: {description}".
Result<bool> decode_stream_packet(VorbisStream& stream, std::deque<float>& ring);

// One refill step of a streaming voice: a packet into the ring (converted to
// the voice's channel count), or at the end of the file the next file to
// play (the next music segment, the same file again for a looping voice) or
// the end. `ends` counts the ends of data within the current output frame;
// the fifth ends the stream. Messages go to the Mixer's list.
void refill_stream(Mixer& mixer, Voice& voice, int& ends);

}  // namespace kr::audio
