#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include <vorbis/vorbisfile.h>

// Ogg Vorbis decoding for the content tests: the whole stream as floats, the
// samples owned by the result.
namespace kr::test {

struct DecodedSound {
    long rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved by frame

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    float at(std::size_t frame, int channel) const {
        return samples[frame * std::size_t(channels) + std::size_t(channel)];
    }
};

// None when the file does not open as Ogg Vorbis or its stream breaks off.
inline std::optional<DecodedSound> decode_ogg(const std::filesystem::path& path) {
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) {
        return std::nullopt;
    }
    DecodedSound out;
    const vorbis_info* info = ov_info(&file, -1);
    out.rate = info->rate;
    out.channels = info->channels;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&file);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < out.channels; ++c) {
                out.samples.push_back(pcm[c][i]);
            }
        }
    }
    ov_clear(&file);
    return out;
}

}  // namespace kr::test
