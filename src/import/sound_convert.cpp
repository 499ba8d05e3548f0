/*
 * Makes one game sound out of a recipe's source files. convert_sound_entry tries three routes in
 * turn: an external ffmpeg run twice, once to measure and once to encode; then the built-in mixer,
 * which decodes the sources to mono, runs the filter graph, levels the result and writes a WAV;
 * and at last a plain copy of the first source. Failure of one route leads to the next, with a
 * warning added to the shared ImportRun, while a cancelled encoder run ends the conversion. The
 * decoding and mixing functions work on bytes in memory and touch no files.
 */
#include "import/sound_convert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "assets/bytes.h"
#include "assets/layout.h"
#include "audio/decode.h"
#include "import/filter_graph.h"
#include "import/loudness.h"
#include "import/resample.h"
#include "platform/decimal_text.h"
#include "platform/file_read.h"
#include "platform/half_round.h"
#include "platform/overload.h"
#include "platform/process.h"
#include "platform/step_math.h"
#include "platform/user_dir.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::import {

namespace {

namespace fs = std::filesystem;

// The encoder's arguments and the resampling message repeat this rate as text, so a change here
// has to be made there too.
constexpr std::uint32_t kOutputRate = 44100;
// Maps -32768 to exactly -1.0 and 32767 to just under 1.0. write_wav scales by 32767 instead, so a
// full-scale 32767 that is read and written again comes out as 32766.
constexpr double kSampleScale = 1.0 / 32768.0;
// ffmpeg's loudness and peak summaries are the last lines it prints; a
// mebibyte of the tail holds them with room to spare, whatever it says before.
constexpr std::size_t kEncoderErrorCap = std::size_t{1} << 20;

std::string error_text(std::string_view subject, std::string_view reason) {
    return std::string(subject) + ": " + std::string(reason);
}

// The mean of each frame of interleaved samples (a short last frame still
// divided by the whole channel count), 0 channels counting as 1.
std::vector<float> frames_to_mono(std::span<const float> samples, std::size_t channels) {
    // Zero channels would leave the loop below standing still. With two channels, the samples 1,
    // 0, 0.5 give the means 0.5 and 0.25.
    channels = std::max<std::size_t>(channels, 1);
    std::vector<float> mono;
    mono.reserve((samples.size() + channels - 1) / channels);
    for (std::size_t i = 0; i < samples.size(); i += channels) {
        const std::size_t end = std::min(i + channels, samples.size());
        double sum = 0;
        for (std::size_t j = i; j < end; ++j) {
            sum += samples[j];
        }
        mono.push_back(static_cast<float>(sum / static_cast<double>(channels)));
    }
    return mono;
}

Result<AudioClip> decode_ogg(std::string_view bytes) {
    KR_TRY(sound, audio::decode_sound_bytes(bytes));
    return AudioClip{frames_to_mono(sound->samples, sound->channels), sound->sample_rate};
}

// The import's own WAV reading: the chunk walk is done in 64 bits, so a
// chunk size near 2^32 moves past the end of the file instead of wrapping
// back into it, and nothing is allocated beyond what the file holds.
Result<AudioClip> decode_wav(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint64_t size = bytes.size();
    // These defaults hold until a usable fmt chunk is met, so a data chunk that comes first is
    // read as 16-bit mono at 44100 Hz.
    std::uint32_t channels = 1;
    std::uint32_t rate = kOutputRate;
    std::uint32_t bits = 16;
    std::uint64_t pos = 12;
    while (true) {
        // Past this test body is at most size, so size - body below can't go under zero. It also
        // ends the walk: each round moves pos on by at least 8.
        if (pos + 8 > size) {
            return err(std::string("WAV: no data"));
        }
        const std::string_view id = bytes.substr(pos, 4);
        const std::uint64_t length = assets::load_le<std::uint32_t>(data + pos + 4);
        const std::uint64_t body = pos + 8;
        if (id == "fmt " && length >= 16 && size - body >= 16) {
            channels = std::max<std::uint32_t>(assets::load_le<std::uint16_t>(data + body + 2), 1);
            rate = assets::load_le<std::uint32_t>(data + body + 4);
            bits = assets::load_le<std::uint16_t>(data + body + 14);
        } else if (id == "data") {
            if (bits != 16) {
                return err("WAV: " + std::to_string(bits) + "-bit samples are not supported");
            }
            const std::uint64_t frame = std::uint64_t{channels} * 2;
            // Only whole frames are read: with stereo and 10 bytes left, available becomes 8 and
            // gives two samples. A length larger than the file is first cut to what is there, so
            // the reserve stays within the file's size.
            std::uint64_t available = std::min(length, size - body);
            available -= available % frame;
            AudioClip clip;
            clip.sample_rate = rate;
            clip.samples.reserve(available / frame);
            for (std::uint64_t at = body; at < body + available; at += frame) {
                std::int64_t sum = 0;
                for (std::uint64_t c = 0; c < channels; ++c) {
                    sum += static_cast<std::int16_t>(
                        assets::load_le<std::uint16_t>(data + at + 2 * c));
                }
                clip.samples.push_back(static_cast<float>(static_cast<double>(sum) * kSampleScale /
                                                          static_cast<double>(channels)));
            }
            return clip;
        }
        // Chunks are padded to an even length, and the pad byte isn't counted in length: a 5-byte
        // chunk at 12 is followed by one at 26.
        pos = body + length + (length & 1);
    }
}

// Lowest byte first: 44100 in four bytes is 44 AC 00 00. Value bits above the requested bytes are
// dropped, and bytes may not exceed 4, as a wider shift of a 32-bit value is undefined.
void append_le(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
    }
}

// One source, whole, from the output directory; a path that would leave it
// is refused as write_asset refuses one.
Result<std::string> read_source(const ImportRun& run, const std::string& source) {
    KR_TRY(file, asset_file(run, source));
    Result<std::string> bytes = platform::read_whole_file(*file);
    if (!bytes.ok()) {
        return err(error_text(source, bytes.error()));
    }
    return bytes;
}

// The text between the line ends (a "\r" before the "\n" removed).
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into text, which must outlive them. A final line end adds no empty line:
    // "a\n\nb\n" gives a, an empty line and b.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t cut = text.find('\n');
        std::string_view line = text.substr(0, cut);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (cut == std::string_view::npos) {
            break;
        }
        text.remove_prefix(cut + 1);
    }
    return lines;
}

std::optional<float> finite_f32(std::string_view text) {
    const std::optional<float> value = platform::parse_whole_f32(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// The integrated loudness of ebur128's summary: the last line that begins
// with "I:", its first word.
std::optional<float> summary_loudness(const std::vector<std::string_view>& lines) {
    // Searched from the end, as ebur128 may print running values before its summary. The first hit
    // decides: "I: -18.3 LUFS" gives -18.3, and a hit whose word is no number gives none without
    // looking further back.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const std::string_view trimmed = ron::trim_white_space(*line);
        if (!trimmed.starts_with("I:")) {
            continue;
        }
        const std::string_view rest = ron::trim_white_space(trimmed.substr(2));
        std::size_t end = 0;
        while (end < rest.size()) {
            // Moves by whole characters, which relies on encode having passed the output through
            // to_valid_utf8.
            const Decoded d = decode_utf8(rest, end);
            if (is_white_space(d.cp)) {
                break;
            }
            end += d.len;
        }
        return finite_f32(rest.substr(0, end));
    }
    return std::nullopt;
}

// The peak of volumedetect's summary: the first "max_volume: " line.
std::optional<float> summary_peak(const std::vector<std::string_view>& lines) {
    constexpr std::string_view kKey = "max_volume: ";
    for (const std::string_view line : lines) {
        // The key is searched inside the line because ffmpeg puts the filter's name before it;
        // "max_volume: -4.5 dB" is cut down to -4.5.
        const std::size_t at = line.find(kKey);
        if (at == std::string_view::npos) {
            continue;
        }
        std::string_view value = ron::trim_white_space(line.substr(at + kKey.size()));
        while (value.ends_with(" dB")) {
            value.remove_suffix(3);
        }
        return finite_f32(ron::trim_white_space(value));
    }
    return std::nullopt;
}

// The gain with exactly two decimals, in the C form whatever the locale.
std::string two_decimals(float gain) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, gain, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

float level_target(const how::Level& level) {
    return std::visit([](const auto& l) { return l.value; }, level);
}

// Failure is the error side of the Result around it, so a cancelled run can't be mistaken for a
// fault that calls for the mixer.
enum class Encoded { done, cancelled };

struct Encoder {
    ImportRun& run;
    std::string_view asset;
    const how::Sound& sound;
    // The program as the options name it, and where it was found.
    std::string_view name;
    fs::path program;

    std::function<bool()> cancel_check() const {
        if (!run.options.cancel) {
            return {};
        }
        return [flag = run.options.cancel] { return flag->load(); };
    }

    // One run; None when it was cancelled (then nothing else may start).
    Result<std::optional<platform::ProgramRun>> run_once(std::span<const std::string> args,
                                                         std::size_t error_cap) const {
        const std::function<bool()> cancelled = cancel_check();
        if (cancelled && cancelled()) {
            return std::optional<platform::ProgramRun>();
        }
        Result<platform::ProgramRun> ran = platform::run_program(
            program, args, platform::RunOptions{.error_cap = error_cap, .cancelled = cancelled});
        if (!ran.ok()) {
            return err(error_text(name, ran.error()));
        }
        // Tested before success, so that a program stopped by cancellation isn't reported as a
        // failed one.
        if (ran->cancelled) {
            return std::optional<platform::ProgramRun>();
        }
        if (!ran->success) {
            return err(error_text(asset, "ffmpeg failed (" + ran->status + ")"));
        }
        return std::optional<platform::ProgramRun>(std::move(*ran));
    }

    Result<Encoded> encode() const {
        KR_TRY(output, asset_file(run, asset));
        // -nostdin keeps ffmpeg from waiting for keys, and -y lets it replace an existing output
        // without asking. The inputs follow in the order of sound.from, which is the order the
        // filter's input numbers refer to.
        std::vector<std::string> common = {"-hide_banner", "-nostdin", "-y"};
        for (const std::string& source : sound.from) {
            KR_TRY(file, asset_file(run, source));
            common.push_back("-i");
            common.push_back(assets::path_to_text(*file));
        }

        // Measuring pass: the recipe's filter must leave its result in the label [out], which both
        // passes attach to. Both meters run whichever level is wanted, and the sound itself goes
        // to the null output. There is no -v error here, since it would silence the summaries that
        // are read below.
        std::vector<std::string> measure = common;
        measure.insert(measure.end(),
                       {"-filter_complex", sound.filter + ";[out]ebur128,volumedetect[o2]", "-map",
                        "[o2]", "-f", "null", "-"});
        KR_TRY(measured, run_once(measure, kEncoderErrorCap));
        if (!*measured) {
            return Encoded::cancelled;
        }
        const std::string errors = to_valid_utf8((*measured)->error_tail);
        const bool lufs = std::holds_alternative<how::Lufs>(sound.level);
        const std::optional<float> level =
            lufs ? summary_loudness(split_lines(errors)) : summary_peak(split_lines(errors));
        if (!level) {
            return err(error_text(asset, lufs ? "ffmpeg ebur128 gave no loudness"
                                              : "ffmpeg volumedetect gave no peak"));
        }
        // In dB: a target of -16 with -20.5 measured gives 4.5, passed on as 4.50.
        const float gain = level_target(sound.level) - *level;

        std::error_code ec;
        fs::create_directories(output->parent_path(), ec);
        if (ec) {
            return err(error_text(assets::path_to_text(output->parent_path()), ec.message()));
        }
        // Second pass, with the gain after the same filter. common is no longer needed, so it may
        // be moved from. Dropping metadata and asking for bitexact keeps tags and build-dependent
        // data out of the file.
        std::vector<std::string> encode = std::move(common);
        encode.insert(
            encode.end(),
            {"-filter_complex", sound.filter + ";[out]volume=" + two_decimals(gain) + "dB[o2]",
             "-map", "[o2]", "-v", "error", "-ac", "1", "-ar", "44100", "-c:a", "libvorbis", "-q:a",
             "4", "-map_metadata", "-1", "-fflags", "+bitexact", assets::path_to_text(*output)});
        KR_TRY(encoded, run_once(encode, 0));
        if (!*encoded) {
            return Encoded::cancelled;
        }
        // ffmpeg wrote the file itself, without write_asset, so it has to be recorded here, and
        // only after success.
        note_written(run, asset);
        return Encoded::done;
    }
};

// The program the options name: a text with a "/" is a path used as it is,
// a bare name is looked up in PATH.
Result<fs::path> find_encoder(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        return assets::text_to_path(name);
    }
    std::optional<fs::path> found =
        platform::find_program(name, platform::process_env("PATH").value_or(std::string()));
    if (!found) {
        return err(std::string(std::strerror(ENOENT)));
    }
    return std::move(*found);
}

}  // namespace

// The content decides, not a file name. The 12-byte minimum is also what lets decode_wav start its
// walk at offset 12.
Result<AudioClip> decode_audio_file(std::string_view bytes) {
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") {
        return decode_ogg(bytes);
    }
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") {
        return decode_wav(bytes);
    }
    return err(std::string("unknown audio format (expected Ogg Vorbis or WAV)"));
}

std::string write_wav(const AudioClip& clip) {
    // The size fields are 32 bits; a longer clip keeps its samples and the
    // sizes wrap, as the format can say no more.
    const auto data_size = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::string out;
    out.reserve(44 + clip.samples.size() * 2);
    out += "RIFF";
    // 36 is the 44-byte header less the 8 bytes up to the end of this field: 100 samples give 200
    // data bytes and 236 here.
    append_le(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    append_le(out, 16, 4);
    append_le(out, 1, 2);  // integer PCM
    append_le(out, 1, 2);  // one channel
    append_le(out, clip.sample_rate, 4);
    append_le(out, clip.sample_rate * 2, 4);
    append_le(out, 2, 2);   // block align
    append_le(out, 16, 2);  // bits per sample
    out += "data";
    append_le(out, data_size, 4);
    for (const float sample : clip.samples) {
        // Not a number is silence, so that the cast below is always defined.
        const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        // 0.5 becomes 16383.5 and rounds to 16384. Full scale is 32767 either way, so -1.0 gives
        // -32767.
        const float scaled =
            std::clamp(platform::round_half_away(clamped * 32767.0f), -32768.0f, 32767.0f);
        append_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)), 2);
    }
    return out;
}

// sources holds file contents, not paths, in the order the filter numbers them. A source that
// can't be decoded ends the whole mix. The rate is brought to kOutputRate before measuring, so the
// level is taken from the samples that the gain is applied to.
Result<std::string> mix_and_level(std::span<const std::string> sources, std::string_view filter,
                                  const how::Level& level) {
    std::vector<AudioClip> clips;
    clips.reserve(sources.size());
    for (const std::string& source : sources) {
        KR_TRY(clip, decode_audio_file(source));
        clips.push_back(std::move(*clip));
    }
    KR_TRY(mixed, run_filter_graph(clips, filter));
    AudioClip clip = std::move(*mixed);
    if (clip.sample_rate != kOutputRate) {
        if (!clip.samples.empty()) {
            // The graph bounds its streams, but a result at a very low rate
            // would grow past that bound here.
            const double ratio = static_cast<double>(clip.sample_rate) / kOutputRate;
            if (resampled_length(clip.samples.size(), ratio) > kMaxGraphSamples) {
                return err("resampling to 44100 Hz needs more than " +
                           std::to_string(kMaxGraphSamples) + " samples");
            }
            clip.samples = resample_linear(clip.samples, ratio);
        }
        clip.sample_rate = kOutputRate;
    }
    const double measured = std::visit(
        Overload{[&](const how::Peak&) {
                     if (clip.samples.empty()) {
                         // The same level the floor of 1e-9 below gives for silence, 20 *
                         // log10(1e-9), so the gain stays finite.
                         return -180.0;
                     }
                     float peak = 0;
                     for (const float sample : clip.samples) {
                         // A not-a-number sample compares false and never wins.
                         if (std::abs(sample) > peak) {
                             peak = std::abs(sample);
                         }
                     }
                     return 20.0 * platform::log10(std::max(static_cast<double>(peak), 1e-9));
                 },
                 [&](const how::Lufs&) { return integrated_loudness(clip); }},
        level);
    // Decibels back to a factor: 5 dB of gain is 10^(5/20), about 1.778.
    const auto factor = static_cast<float>(
        platform::pow(10.0, (static_cast<double>(level_target(level)) - measured) / 20.0));
    for (float& sample : clip.samples) {
        // Peaks that the gain pushes past full scale are cut off here. A not-a-number sample
        // passes through and becomes silence in write_wav.
        sample = std::clamp(sample * factor, -1.0f, 1.0f);
    }
    return write_wav(clip);
}

Result<std::vector<std::string>> read_source_files(const ImportRun& run,
                                                   std::span<const std::string> from) {
    std::vector<std::string> sources;
    sources.reserve(from.size());
    for (const std::string& source : from) {
        KR_TRY(bytes, read_source(run, source));
        sources.push_back(std::move(*bytes));
    }
    return sources;
}

// The same asset name can end up holding Vorbis from ffmpeg, WAV from the mixer or the first
// source's own bytes, so a reader must go by content.
Status convert_sound_entry(ImportRun& run, std::string_view asset, const how::Sound& sound) {
    if (sound.from.empty()) {
        return err(error_text(asset, "no source sounds"));
    }
    std::string reason = "ffmpeg not used";
    // No program to ask (none configured, or none of the name installed) is
    // the usual case, not a fault of one sound.
    bool no_encoder = true;
    if (const std::string& name = run.options.ffmpeg; !name.empty()) {
        // The lambda lets an early return end only this attempt, so its error becomes a reason to
        // go on to the mixer.
        Result<Encoded> encoded = [&]() -> Result<Encoded> {
            Result<fs::path> program = find_encoder(name);
            if (!program.ok()) {
                return err(error_text(name, program.error()));
            }
            no_encoder = false;
            return Encoder{run, asset, sound, name, std::move(*program)}.encode();
        }();
        if (encoded.ok()) {
            if (*encoded == Encoded::cancelled) {
                // A cancelled import keeps nothing, so the mixer need not run.
                return err(std::string(kImportCancelled));
            }
            return {};
        }
        reason = std::move(encoded).error();
    }

    Result<std::string> mixed = [&]() -> Result<std::string> {
        KR_TRY(sources, read_source_files(run, sound.from));
        return mix_and_level(*sources, sound.filter, sound.level);
    }();
    if (mixed.ok()) {
        KR_CHECK(write_asset(run, asset, *mixed));
        // A located encoder that failed gives one warning per sound with its reason; otherwise a
        // single shared warning is enough, and the search keeps it from being added twice.
        if (!no_encoder) {
            run.warnings.push_back(
                error_text(asset, "made by the built-in mixer (" + reason + ")"));
        } else if (std::find(run.warnings.begin(), run.warnings.end(), kMixedByKorvel) ==
                   run.warnings.end()) {
            run.warnings.emplace_back(kMixedByKorvel);
        }
        return {};
    }
    // Last resort: from isn't empty, as checked at the top. The copy is neither filtered nor
    // levelled and leaves out the other sources, which is why the warning carries both reasons.
    const std::string& first = sound.from.front();
    KR_TRY(copy, read_source(run, first));
    KR_CHECK(write_asset(run, asset, *copy));
    run.warnings.push_back(
        error_text(asset, reason + "; " + mixed.error() + "; copied " + first + " instead"));
    return {};
}

}  // namespace kr::import
