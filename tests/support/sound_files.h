#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "sounds_audio.h"
#include "support/test_tones.h"

// Sound files for the audio tests, made by our own writers: Ogg Vorbis
// through the content tools' encoder (libvorbisenc), WAV through libsndfile,
// and the test tones they hold.
namespace kr::test {

// Ogg Vorbis bytes of the samples; no samples gives the three headers and an
// empty last packet.
inline std::string ogg_bytes(const std::vector<float>& samples, int channels, int rate,
                             std::uint32_t serial = 1234) {
    kr::content::PcmSound pcm{samples, rate, channels};
    const std::vector<std::uint8_t> bytes = kr::content::encode_vorbis(pcm, 0.4f, serial, "test");
    return std::string(bytes.begin(), bytes.end());
}

// libsndfile writes into a string through these.
struct WavSink {
    std::string bytes;
    sf_count_t offset = 0;

    static sf_count_t length(void* self) {
        return sf_count_t(static_cast<WavSink*>(self)->bytes.size());
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto* sink = static_cast<WavSink*>(self);
        sf_count_t base = whence == SEEK_CUR   ? sink->offset
                          : whence == SEEK_END ? sf_count_t(sink->bytes.size())
                                               : 0;
        sink->offset = base + offset;
        return sink->offset;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self) {
        auto* sink = static_cast<WavSink*>(self);
        const sf_count_t available = sf_count_t(sink->bytes.size()) - sink->offset;
        const sf_count_t n = count < available ? count : available;
        if (n <= 0) {
            return 0;
        }
        std::memcpy(out, sink->bytes.data() + sink->offset, std::size_t(n));
        sink->offset += n;
        return n;
    }
    static sf_count_t write(const void* in, sf_count_t count, void* self) {
        auto* sink = static_cast<WavSink*>(self);
        const auto end = std::size_t(sink->offset + count);
        if (sink->bytes.size() < end) {
            sink->bytes.resize(end);
        }
        std::memcpy(sink->bytes.data() + sink->offset, in, std::size_t(count));
        sink->offset += count;
        return count;
    }
    static sf_count_t tell(void* self) { return static_cast<WavSink*>(self)->offset; }
};

// A WAV file being written into `sink`; null when libsndfile refuses the
// format.
inline SNDFILE* open_wav_sink(WavSink& sink, int channels, int rate, int subtype) {
    static SF_VIRTUAL_IO io{WavSink::length, WavSink::seek, WavSink::read, WavSink::write,
                            WavSink::tell};
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | subtype;
    return sf_open_virtual(&io, SFM_WRITE, &info, &sink);
}

// A WAV file of integer samples written as given (16-bit: the sample itself;
// 24-bit: the sample; 8-bit: -128..127), in `subtype` (SF_FORMAT_PCM_16 and
// the like).
inline std::string wav_int_bytes(const std::vector<int>& samples, int channels, int rate,
                                 int subtype) {
    WavSink sink;
    SNDFILE* file = open_wav_sink(sink, channels, rate, subtype);
    if (file == nullptr) {
        return {};
    }
    // libsndfile takes ints left-aligned in 32 bits.
    int shift = 16;
    if (subtype == SF_FORMAT_PCM_24) {
        shift = 8;
    } else if (subtype == SF_FORMAT_PCM_32) {
        shift = 0;
    } else if (subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8) {
        shift = 24;
    }
    std::vector<int> aligned;
    for (const int v : samples) {
        aligned.push_back(int(std::uint32_t(v) << shift));
    }
    sf_write_int(file, aligned.data(), sf_count_t(aligned.size()));
    sf_close(file);
    return sink.bytes;
}

// A WAV file of 32-bit float samples, kept as given.
inline std::string wav_float_bytes(const std::vector<float>& samples, int channels, int rate) {
    WavSink sink;
    SNDFILE* file = open_wav_sink(sink, channels, rate, SF_FORMAT_FLOAT);
    if (file == nullptr) {
        return {};
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    sf_write_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return sink.bytes;
}

// 16-bit WAV of float samples (rounded to the nearest step of 1/32768).
inline std::string wav_bytes(const std::vector<float>& samples, int channels, int rate) {
    std::vector<int> ints;
    for (const float v : samples) {
        ints.push_back(int(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v * 32768.0)))));
    }
    return wav_int_bytes(ints, channels, rate, SF_FORMAT_PCM_16);
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace kr::test
