/*
 * Turns WAV bytes into interleaved float samples and float samples into an Ogg Vorbis stream held
 * in memory. The reader walks the RIFF chunks in file order, so the format chunk has to come
 * before the data chunk, and it returns at the first data chunk. The encoder pushes samples
 * through libvorbis blocks and packets into libogg pages, whose bytes are appended to one vector.
 * The two functions share nothing but PcmSound, and both report bad input by throwing
 * std::runtime_error.
 */
#include "sounds_audio.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <vorbis/vorbisenc.h>

#include "platform/file_read.h"

namespace kr::content {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

}  // namespace

PcmSound read_wav(const std::filesystem::path& path) {
    const auto file = kr::platform::read_whole_file(path);
    if (!file.ok()) {
        throw std::runtime_error("cannot read " + path.string() + ": " + file.error());
    }
    const std::vector<std::uint8_t> bytes(file->begin(), file->end());
    auto fail = [&](const char* why) { throw std::runtime_error(path.string() + ": " + why); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        fail("not a RIFF WAVE file");
    }
    PcmSound out;
    int bits = 0;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + pos;
        std::size_t size = le32(chunk + 4);
        std::size_t body = pos + 8;
        std::size_t available = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at chunk + 23, which is 16 bytes into the body.
            if (size < 16 || available < 16) {
                fail("short format chunk");
            }
            if (le16(chunk + 8) != 1) {
                fail("not integer PCM");
            }
            out.channels = le16(chunk + 10);
            out.rate = int(le32(chunk + 12));
            bits = le16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Rejecting zero channels here also keeps the modulo after the loops from dividing by
            // zero.
            if (out.channels == 0 || (bits != 8 && bits != 16)) {
                fail("data before a usable format chunk");
            }
            std::size_t n = std::min(size, available);
            if (bits == 16) {
                // The i + 1 < n test drops an odd last byte instead of reading past the data.
                for (std::size_t i = 0; i + 1 < n; i += 2) {
                    // The int16 cast restores the sign: bytes 00 80 give 0x8000, then -32768, then
                    // -1.0.
                    out.samples.push_back(float(std::int16_t(le16(chunk + 8 + i))) / 32768.0f);
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1.0 and
                    // 255 becomes 127/128.
                    out.samples.push_back((float(chunk[8 + i]) - 128.0f) / 128.0f);
                }
            }
            // Cuts a partial last frame: 7 stereo samples become 6.
            out.samples.resize(out.samples.size() - out.samples.size() % out.channels);
            return out;
        }
        // Chunks are padded to an even length that the size field leaves out: a 5-byte body
        // starting at 20 puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    fail("no data chunk");
    return out;
}

std::vector<std::uint8_t> encode_vorbis(const PcmSound& sound, float quality, std::uint32_t serial,
                                        const std::string& title) {
    if (sound.channels < 1 || sound.rate < 1) {
        throw std::runtime_error("vorbis: sound without channels or rate");
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, sound.rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis: the encoder refuses this rate or quality");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_comment_add_tag(&comment, "ARTIST", "Korvel");

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));

    std::vector<std::uint8_t> out;
    // A page only points into memory owned by the stream, so its bytes are copied out before the
    // next libogg call.
    auto append_page = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_page page;
    {
        ogg_packet id, comm, code;
        vorbis_analysis_headerout(&dsp, &comment, &id, &comm, &code);
        ogg_stream_packetin(&stream, &id);
        ogg_stream_packetin(&stream, &comm);
        ogg_stream_packetin(&stream, &code);
        // The audio starts on a page of its own, as decoders expect.
        while (ogg_stream_flush(&stream, &page) != 0) {
            append_page(page);
        }
    }

    const std::size_t channels = std::size_t(sound.channels);
    const std::size_t frames = sound.samples.size() / channels;
    constexpr std::size_t kChunk = 4096;
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // Cannot wrap below zero, since done grows by n, which is at most what remains.
        std::size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            // Writing zero frames tells libvorbis the input has ended, which lets it mark the last
            // packet; an empty sound comes here on the first pass.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    // Splits frames into one array per channel: in stereo with done = 4096, i = 1
                    // and c = 1 this reads sample 8195.
                    buffer[c][i] = sound.samples[(done + i) * channels + c];
                }
            }
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                // Pages come out only once enough data has gathered, except that the end-of-stream
                // packet forces out the rest; that final page ends the outer loop.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append_page(page);
                    if (ogg_page_eos(&page)) {
                        eos = true;
                    }
                }
            }
        }
    }

    // The info goes last because the encoder state set up from it still refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace kr::content
