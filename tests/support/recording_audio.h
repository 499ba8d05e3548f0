#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "audio/audio_backend.h"
#include "platform/ascii.h"

namespace kr::test {

// Stands in for the sound side: every call becomes one line of `calls`, in
// call order, and answers the neutral value or the one the test put in the
// matching member. Two doubles given the same calls hold the same lines, so a
// test can build its expected list by making those calls on a second one.
//
// Lines read like the call: `name(arg, arg)`, texts in double quotes (not
// escaped), numbers in their shortest round-trip form, an absent optional as
// none, a vector as (x, y, z), a field list as [key=value, key=value].
class RecordingAudio : public audio::AudioBackend {
public:
    std::vector<std::string> calls;

    // Answers, neutral unless a test sets them.
    bool open_output_result = true;
    std::string string_result;
    audio::VoiceHandle voice_result = 0;        // play_profile, create_voice
    audio::VoiceHandle start_voice_result = 0;  // start_voice
    bool set_channel_volume_result = false;
    float channel_volume_result = 0.0f;
    std::uint32_t wave_length_result = 0;
    bool play_music_result = false;
    std::string status_line_result;
    std::size_t voice_count_result = 0;
    // Handed out by the next update, which empties it.
    std::vector<std::string> messages;
    // The names find_profile and find_music_track know (ASCII case ignored);
    // they answer the stored spelling.
    std::vector<std::string> profiles;
    std::vector<std::string> music_tracks;
    // What find_description answers: description name (ASCII case ignored)
    // to its text.
    std::vector<std::pair<std::string, std::string>> descriptions;

    // The recorded lines that begin with `operation(`, in order.
    std::vector<std::string> calls_to(std::string_view operation) const {
        const std::string prefix = std::string(operation) + "(";
        std::vector<std::string> out;
        for (const std::string& line : calls) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    bool open_output() override {
        record("open_output");
        return open_output_result;
    }
    void close_output() override { record("close_output"); }
    std::string get_string(std::string_view query) override {
        record("get_string", text(query));
        return string_result;
    }
    audio::VoiceHandle play_profile(std::string_view sound,
                                    const audio::Position& position) override {
        record("play_profile", text(sound), vec(position));
        return voice_result;
    }
    audio::VoiceHandle start_voice(audio::VoiceHandle voice) override {
        record("start_voice", number(voice));
        return start_voice_result;
    }
    audio::VoiceHandle create_voice(std::string_view name, std::optional<std::string_view> file,
                                    const audio::Position& position) override {
        record("create_voice", text(name), file ? text(*file) : "none", vec(position));
        return voice_result;
    }
    void stop_voice(audio::VoiceHandle voice) override { record("stop_voice", number(voice)); }
    void stop_all() override { record("stop_all"); }
    void set_voice_param(audio::VoiceHandle voice, std::uint8_t param, float value) override {
        record("set_voice_param", number(voice), number(param), number(value));
    }
    void set_voice_vector(audio::VoiceHandle voice, std::uint8_t param,
                          const audio::Vec3& value) override {
        record("set_voice_vector", number(voice), number(param), vec(value));
    }
    void set_listener_gain(std::uint8_t param, float value) override {
        record("set_listener_gain", number(param), number(value));
    }
    bool set_channel_volume(std::uint32_t channel, float volume) override {
        record("set_channel_volume", number(channel), number(volume));
        return set_channel_volume_result;
    }
    float channel_volume(std::uint32_t channel) override {
        record("channel_volume", number(channel));
        return channel_volume_result;
    }
    std::uint32_t wave_length_ms(std::string_view file) override {
        record("wave_length_ms", text(file));
        return wave_length_result;
    }
    void set_listener(const audio::Vec3& position, const audio::Vec3& forward,
                      const audio::Vec3& up) override {
        record("set_listener", vec(position), vec(forward), vec(up));
    }
    bool play_music(std::string_view track) override {
        record("play_music", text(track));
        return play_music_result;
    }
    void stop_music() override { record("stop_music"); }
    std::vector<std::string> update() override {
        record("update");
        std::vector<std::string> out = std::move(messages);
        messages.clear();
        return out;
    }
    std::string status_line() override {
        record("status_line");
        return status_line_result;
    }
    std::size_t voice_count() override {
        record("voice_count");
        return voice_count_result;
    }
    void register_definitions(std::string_view class_name, std::string_view name,
                              const audio::DefinitionFields& fields) override {
        std::string list = "[";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            list += (i == 0 ? "" : ", ") + fields[i].first + "=" + fields[i].second;
        }
        list += "]";
        record("register_definitions", text(class_name), text(name), list);
    }
    std::optional<std::string> find_profile(std::string_view sound) override {
        record("find_profile", text(sound));
        return find_in(profiles, sound);
    }
    std::optional<std::string> find_music_track(std::string_view track) override {
        record("find_music_track", text(track));
        return find_in(music_tracks, track);
    }
    std::optional<std::string> find_description(std::string_view name) override {
        record("find_description", text(name));
        for (const auto& [stored, value] : descriptions) {
            if (equals_ignore_ascii_case(stored, name)) {
                return value;
            }
        }
        return std::nullopt;
    }

private:
    template <typename... Args>
    void record(std::string_view operation, const Args&... args) {
        std::string line(operation);
        line += "(";
        std::string_view separator;
        ((line += separator, line += args, separator = ", "), ...);
        line += ")";
        calls.push_back(std::move(line));
    }

    static std::string text(std::string_view value) { return "\"" + std::string(value) + "\""; }

    // Locale-free and exact, so lines compare the same everywhere.
    template <typename T>
    static std::string number(T value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
    }

    static std::string vec(const audio::Vec3& value) {
        return "(" + number(value[0]) + ", " + number(value[1]) + ", " + number(value[2]) + ")";
    }
    static std::string vec(const audio::Position& value) { return value ? vec(*value) : "none"; }

    static std::optional<std::string> find_in(const std::vector<std::string>& names,
                                              std::string_view name) {
        for (const std::string& known : names) {
            if (equals_ignore_ascii_case(known, name)) {
                return known;
            }
        }
        return std::nullopt;
    }
};

}  // namespace kr::test
