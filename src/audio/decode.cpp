/*
 * Turns Ogg Vorbis and WAV data into samples through vorbisfile and libsndfile, both fed by
 * callbacks over memory or an open file. For a whole sound, load_sound_file reads the bytes,
 * decode_sound_bytes picks a decoder, and the result is interleaved floats. For a stream,
 * open_vorbis_stream builds a Decoder that owns the file, and read_samples pulls 16-bit runs from
 * it until it answers false. Fault codes become texts next to the decoder call, and the outer
 * functions put the path in front.
 */
#include "audio/decode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include "assets/bytes.h"
#include "platform/file_read.h"

namespace kr::audio {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOggFault = "Ogg decode problem";
constexpr std::string_view kHeaderFault = "Vorbis bitstream header decode problem";
// Bytes asked of the decoder per read: a packet's worth of samples or so.
constexpr int kReadBytes = 4096;
constexpr std::size_t kStreamBuffer = 8192;

// Where the decoder reads from: the bytes of a whole file, or an open file.
// `ran_out` tells a header cut off by the end of the data (a container fault)
// from a header that is there but broken.
struct Source {
    // `bytes` and `offset` serve the in-memory case, `file` the other; read_source goes by whether
    // `file` is null.
    std::string_view bytes;
    std::size_t offset = 0;
    std::FILE* file = nullptr;
    bool ran_out = false;
};

std::size_t read_source(void* out, std::size_t size, std::size_t count, void* data) {
    auto* source = static_cast<Source*>(data);
    const std::size_t wanted = size * count;
    std::size_t got = 0;
    if (source->file != nullptr) {
        got = std::fread(out, 1, wanted, source->file);
        // When nothing comes back, vorbisfile tells a failed read from the end of the data by
        // errno, so a failing read drops its partial bytes and sets it.
        if (got < wanted && std::ferror(source->file) != 0) {
            errno = EIO;
            return 0;
        }
    } else {
        got = std::min(wanted, source->bytes.size() - source->offset);
        std::memcpy(out, source->bytes.data() + source->offset, got);
        source->offset += got;
    }
    // A short read without an error means the data ended. The flag is never cleared, so
    // describe_open_fault can still see it after the open has failed.
    if (got < wanted) {
        source->ran_out = true;
    }
    return size == 0 ? 0 : got / size;
}

// Clearing the pointer makes a second call do nothing.
int close_source(void* data) {
    auto* source = static_cast<Source*>(data);
    if (source->file != nullptr) {
        std::fclose(source->file);
        source->file = nullptr;
    }
    return 0;
}

// Read front to back only: opening reads the headers and nothing more, and a
// chained file is followed as the data arrives.
constexpr ov_callbacks kCallbacks = {read_source, nullptr, close_source, nullptr};

std::string_view describe_open_fault(int code, const Source& source) {
    if (code == OV_EREAD || code == OV_EFAULT || source.ran_out) {
        return kOggFault;
    }
    return kHeaderFault;
}

// Header codes can turn up in mid-file because a chained stream brings new headers. Other codes,
// such as OV_HOLE for a gap in the data, get the Ogg text.
std::string_view describe_read_fault(long code) {
    return code == OV_EBADHEADER || code == OV_ENOTVORBIS || code == OV_EVERSION ? kHeaderFault
                                                                                 : kOggFault;
}

}  // namespace

// vorbisfile keeps the address of `source`, so a Decoder must not move once opened. It is held by
// a unique_ptr, whose moves leave the object in place.
struct VorbisStream::Decoder {
    Source source;
    OggVorbis_File file{};
    bool open = false;
    int section = 0;

    ~Decoder() {
        if (open) {
            ov_clear(&file);  // closes the file through close_source
        } else {
            // A failed ov_open_callbacks leaves the source to its caller; without this branch the
            // file would stay open.
            close_source(&source);
        }
    }
};

VorbisStream::VorbisStream(std::unique_ptr<Decoder> decoder, fs::path path)
    : decoder_(std::move(decoder)), path_(std::move(path)) {
    // Needs an opened decoder, since the values come from the headers. -1 asks for the current
    // logical stream, which right after opening is the first.
    const vorbis_info* info = ov_info(&decoder_->file, -1);
    sample_rate_ = static_cast<std::uint32_t>(std::max(info->rate, 0L));
    channels_ = static_cast<std::uint16_t>(std::clamp(info->channels, 0, 255));
}

VorbisStream::~VorbisStream() = default;

Result<bool> VorbisStream::read_samples(std::vector<std::int16_t>& out) {
    char buffer[kReadBytes];
    // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. The answer counts
    // bytes and may be less than asked: a full 4096 bytes is 2048 samples, or 1024 stereo frames.
    const long got = ov_read(&decoder_->file, buffer, kReadBytes, 0, 2, 1, &decoder_->section);
    if (got < 0) {
        return err(std::string(describe_read_fault(got)));
    }
    if (got == 0) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(got) / 2;
    // `out` grows only after a good read, so a fault or the end leaves it as it was.
    const std::size_t start = out.size();
    out.resize(start + count);
    std::memcpy(out.data() + start, buffer, count * 2);
    return true;
}

namespace {

// Decodes an open file to its end; the decoder is cleared either way.
Result<SoundBuffer> decode_vorbis(std::string_view bytes) {
    Source source;
    source.bytes = bytes;
    OggVorbis_File file{};
    if (const int code = ov_open_callbacks(&source, &file, nullptr, 0, kCallbacks); code != 0) {
        return err("vorbis: " + std::string(describe_open_fault(code, source)));
    }
    SoundBuffer out;
    const vorbis_info* info = ov_info(&file, -1);
    out.sample_rate = static_cast<std::uint32_t>(std::max(info->rate, 0L));
    out.channels = static_cast<std::uint16_t>(std::clamp(info->channels, 0, 255));
    int section = 0;
    char buffer[kReadBytes];
    for (;;) {
        const long got = ov_read(&file, buffer, kReadBytes, 0, 2, 1, &section);
        if (got < 0) {
            // The samples decoded so far are dropped: a sound that breaks part way gives the error
            // alone.
            ov_clear(&file);
            return err("vorbis: " + std::string(describe_read_fault(got)));
        }
        if (got == 0) {
            break;
        }
        for (long i = 0; i + 1 < got; i += 2) {
            std::int16_t v;
            std::memcpy(&v, buffer + i, 2);
            // Maps 16384 to 0.5 and -32768 to exactly -1; 32767 lands just below 1.
            out.samples.push_back(static_cast<float>(v) * (1.0f / 32768.0f));
        }
    }
    ov_clear(&file);
    return out;
}

// libsndfile reads from the bytes in memory through these.
struct WavBytes {
    std::string_view bytes;
    // Stays within 0..bytes.size(): wav_seek clamps it and wav_read adds no more than what is
    // left, so the remaining length there can't go negative.
    sf_count_t offset = 0;
};

sf_count_t wav_length(void* data) {
    return static_cast<sf_count_t>(static_cast<WavBytes*>(data)->bytes.size());
}
sf_count_t wav_seek(sf_count_t offset, int whence, void* data) {
    auto* wav = static_cast<WavBytes*>(data);
    const auto size = static_cast<sf_count_t>(wav->bytes.size());
    // SEEK_SET is the case left over. With 100 bytes, -10 from SEEK_END gives 90, and +30 is held
    // at 100.
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target = wav->offset + offset;
    } else if (whence == SEEK_END) {
        target = size + offset;
    }
    wav->offset = std::clamp<sf_count_t>(target, 0, size);
    return wav->offset;
}
sf_count_t wav_read(void* out, sf_count_t count, void* data) {
    auto* wav = static_cast<WavBytes*>(data);
    const sf_count_t got =
        std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(wav->bytes.size()) - wav->offset);
    std::memcpy(out, wav->bytes.data() + wav->offset, static_cast<std::size_t>(got));
    wav->offset += got;
    return got;
}
// Fills the write slot of the callback table; decode_wav opens for reading only.
sf_count_t wav_write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t wav_tell(void* data) {
    return static_cast<WavBytes*>(data)->offset;
}

// The samples of a WAV file whose "data" chunk comes before any "fmt "
// chunk, cut at the end of the file; none when a "fmt " chunk comes first
// or there is no "data" chunk. Such a file has no format of its own, and
// the format's defaults hold for it: one channel at 44100 Hz in 16 bits.
std::optional<std::string_view> data_without_format(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // In 64 bits, so that a chunk size near 2^32 moves past the end.
    std::uint64_t pos = 12;
    // The walk starts past "RIFF", its size and "WAVE", and needs a whole 8-byte chunk header for
    // another round.
    while (pos + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(pos, 4);
        const std::uint64_t length = assets::load_le<std::uint32_t>(data + pos + 4);
        if (id == "fmt ") {
            return std::nullopt;
        }
        if (id == "data") {
            // The loop condition gives pos + 8 <= size, so the subtraction can't wrap below zero.
            return bytes.substr(pos + 8, std::min<std::uint64_t>(length, bytes.size() - pos - 8));
        }
        // Chunks are padded to an even length: one of 5 bytes at 12 puts the next at 12 + 8 + 5 +
        // 1 = 26.
        pos += 8 + length + (length & 1);
    }
    return std::nullopt;
}

constexpr std::uint32_t kDefaultWavRate = 44100;

Result<SoundBuffer> decode_wav(std::string_view bytes) {
    if (const std::optional<std::string_view> pcm = data_without_format(bytes)) {
        SoundBuffer out;
        out.sample_rate = kDefaultWavRate;
        out.channels = 1;
        const auto* data = reinterpret_cast<const std::uint8_t*>(pcm->data());
        out.samples.reserve(pcm->size() / 2);
        // An odd last byte is dropped: 5 bytes give two samples. The cast restores the sign, so
        // 0xC000 is -16384 and becomes -0.5.
        for (std::size_t i = 0; i + 1 < pcm->size(); i += 2) {
            const auto value = static_cast<std::int16_t>(assets::load_le<std::uint16_t>(data + i));
            out.samples.push_back(static_cast<float>(value) * (1.0f / 32768.0f));
        }
        return out;
    }
    WavBytes wav{bytes};
    SF_VIRTUAL_IO io{wav_length, wav_seek, wav_read, wav_write, wav_tell};
    SF_INFO info{};
    // libsndfile calls back with the address of `wav`, so `wav` has to outlive `file`.
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &wav);
    if (file == nullptr) {
        // There is no handle to ask after a failed open; null asks for the library's last open
        // error.
        return err("wav: " + std::string(sf_strerror(nullptr)));
    }
    // Checked before the casts below: the channel count has to fit 16 bits, and a negative rate
    // would turn huge as unsigned.
    if (info.channels < 1 || info.channels > 65535 || info.samplerate < 0) {
        sf_close(file);
        return err(std::string("wav: The wave format of the file is not supported."));
    }
    SoundBuffer out;
    out.sample_rate = static_cast<std::uint32_t>(info.samplerate);
    out.channels = static_cast<std::uint16_t>(info.channels);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool floats = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    // Both read calls below count single samples, not frames: 1000 stereo frames make 2000.
    const auto total = static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)) *
                       static_cast<std::size_t>(info.channels);
    out.samples.resize(total);
    sf_count_t got = 0;
    if (floats) {
        got = sf_read_float(file, out.samples.data(), static_cast<sf_count_t>(total));
    } else {
        // libsndfile hands every integer width left-aligned in 32 bits, so one
        // scale of 2^-31 is the sample times 2^-(bits - 1) for every width.
        std::vector<int> ints(total);
        // A 16-bit 16384 arrives as 1073741824 and becomes 0.5. `ints` starts zeroed, so a short
        // read leaves zeros at the end, which the last resize cuts off.
        got = sf_read_int(file, ints.data(), static_cast<sf_count_t>(total));
        for (std::size_t i = 0; i < total; ++i) {
            out.samples[i] = static_cast<float>(ints[i]) * (1.0f / 2147483648.0f);
        }
    }
    // Fault and text are taken before sf_close, which ends the handle they are read from.
    const int fault = sf_error(file);
    std::string fault_text = fault != SF_ERR_NO_ERROR ? sf_strerror(file) : "";
    sf_close(file);
    if (fault != SF_ERR_NO_ERROR) {
        return err("wav: " + fault_text);
    }
    out.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    return out;
}

}  // namespace

Result<SoundBuffer> decode_sound_bytes(std::string_view bytes) {
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") {
        return decode_vorbis(bytes);
    }
    // The size test has to come first, as substr(8, 4) throws on fewer than 8 bytes.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") {
        return decode_wav(bytes);
    }
    return err(std::string("unknown audio format (expected Ogg Vorbis or RIFF WAVE)"));
}

Result<SoundBuffer> load_sound_file(const fs::path& path) {
    Result<std::string> bytes = platform::read_whole_file(path);
    if (!bytes.ok()) {
        return err(path.string() + ": " + bytes.error());
    }
    // The decoder gets a view into `bytes`, which lives until the return; the SoundBuffer holds
    // its own samples.
    Result<SoundBuffer> sound = decode_sound_bytes(*bytes);
    if (!sound.ok()) {
        return err(path.string() + ": " + sound.error());
    }
    return sound;
}

Result<std::unique_ptr<VorbisStream>> open_vorbis_stream(const fs::path& path) {
    auto decoder = std::make_unique<VorbisStream::Decoder>();
    // Reset so that an older errno is not reported as this failure; ENOENT stands in when the open
    // sets none.
    errno = 0;
    decoder->source.file = platform::open_for_reading(path);
    if (decoder->source.file == nullptr) {
        const int code = errno != 0 ? errno : ENOENT;
        return err(path.string() + ": " + std::generic_category().message(code));
    }
    // setvbuf has to come before the first read, and ov_open_callbacks already reads the headers.
    std::setvbuf(decoder->source.file, nullptr, _IOFBF, kStreamBuffer);
    if (const int code =
            ov_open_callbacks(&decoder->source, &decoder->file, nullptr, 0, kCallbacks);
        code != 0) {
        // `open` is still false here, so the Decoder's destructor closes the file itself.
        return err(path.string() +
                   ": vorbis: " + std::string(describe_open_fault(code, decoder->source)));
    }
    decoder->open = true;
    // The constructor is private and std::make_unique is no friend, hence the plain new.
    return std::unique_ptr<VorbisStream>(new VorbisStream(std::move(decoder), path));
}

}  // namespace kr::audio
