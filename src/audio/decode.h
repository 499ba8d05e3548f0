#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// Sound files into samples: a whole file decoded at once (Ogg Vorbis or RIFF
// WAVE, told apart by the first bytes), or an Ogg Vorbis file opened for a
// voice that decodes while it plays. Every failure is one text; nothing of a
// failed attempt survives.
namespace kr::audio {

// A whole decoded sound. Never changed after decoding: the cache and every
// voice that plays it share one.
struct SoundBuffer {
    // Interleaved by frame, nominally -1..1 (float WAV samples are kept as
    // stored and may lie outside).
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
};

// An open Ogg Vorbis file with its three headers read. Closing it (the
// destructor) closes the file.
class VorbisStream {
public:
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    std::uint16_t channels() const { return channels_; }

    // The next run of decoded samples, interleaved signed 16-bit, appended to
    // `out`; chained logical streams are followed. False at the end of the
    // data; an error text ("Ogg decode problem" and the like) on a fault.
    Result<bool> read_samples(std::vector<std::int16_t>& out);

private:
    struct Decoder;
    VorbisStream(std::unique_ptr<Decoder> decoder, std::filesystem::path path);
    friend Result<std::unique_ptr<VorbisStream>> open_vorbis_stream(
        const std::filesystem::path& path);

    std::unique_ptr<Decoder> decoder_;
    std::filesystem::path path_;
    std::uint32_t sample_rate_ = 0;
    std::uint16_t channels_ = 0;
};

// The whole file: "{path}: {system error}" when it cannot be read, else
// "{path}: " before the message of decode_sound_bytes.
Result<SoundBuffer> load_sound_file(const std::filesystem::path& path);

// The bytes of a whole file: "OggS" first is Ogg Vorbis, "RIFF"...."WAVE" a
// WAV file, anything else "unknown audio format (expected Ogg Vorbis or RIFF
// WAVE)". Decoder faults read "vorbis: {description}" or "wav: {description}".
Result<SoundBuffer> decode_sound_bytes(std::string_view bytes);

// Opens the file for streaming through an 8192-byte buffer and reads its
// headers: "{path}: {system error}" or "{path}: vorbis: {description}".
Result<std::unique_ptr<VorbisStream>> open_vorbis_stream(const std::filesystem::path& path);

}  // namespace kr::audio
