/*
 * Prepares message text for display: one function cuts it into lines, another splits off a sound
 * marker and builds the file path and pitch. Both work with character counts, not bytes. The sound
 * name and the voice must pass is_safe_sound_name before they enter a path.
 */
#include "gameplay/chat_wrap.h"

#include <cstdint>

#include "gameplay/client_text.h"
#include "gameplay/script_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

constexpr std::size_t kSoundNameChars = 1000;

}  // namespace

std::vector<std::string> wrap_chat_text(std::string_view text) {
    std::vector<std::string> lines;
    std::string s = remove_chars(text, kMessageColourChars);
    std::size_t r = count_chars(s);
    while (r > 0) {
        std::string line = take_chars(s, kChatLineWidth);
        std::size_t width = kChatLineWidth;
        if (r < kChatLineWidth) {
            width = r;
            r = 0;
        } else {
            r -= kChatLineWidth;
        }
        s = char_range(s, width, r);
        if (r > 0) {
            const std::string tail = text_from_last(line, U' ');
            const std::size_t t = count_chars(tail);
            if (t > 1) {
                // When the last blank of a 50-character line has four letters after it, t is 5:
                // the letters return to the front of s, r grows by 4 and the line keeps 45
                // characters. Since t is at most 50, each pass still uses up at least one
                // character and the loop ends.
                s = tail.substr(1) + s;
                r += t - 1;
                line = take_chars(line, width - t);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool is_safe_sound_name(std::string_view name) {
    if (name.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

MessageSound play_message_sound(std::string_view text, std::string_view voice,
                                std::string_view pitch) {
    MessageSound out;
    const std::int64_t at = find_text(text, "~w");
    if (at < 0) {
        out.text_before = std::string(text);
        return out;
    }
    const auto i = static_cast<std::size_t>(at);
    out.text_before = take_chars(text, i);
    const std::string name = char_range(text, i + 2, kSoundNameChars);
    // An empty voice passes the check. A refused name drops the sound but keeps text_before.
    if (!is_safe_sound_name(name) || !is_safe_sound_name(voice)) {
        return out;
    }
    MessageSoundFile file;
    file.path =
        voice.empty() ? "sound/sfx/" + name : "sound/voice/" + std::string(voice) + "/" + name;
    // Only a name that ends in ".wav" keeps its own extension; the first
    // occurrence decides, letter case counts.
    const std::int64_t wav = find_text(file.path, ".wav");
    // In "sound/sfx/beep.wav" the match is at 14, which is 18 - 4, so the path stays; the name
    // "a.wav.wav" matches too early and gets another ".wav".
    if (wav != static_cast<std::int64_t>(count_chars(file.path)) - 4) {
        file.path += ".wav";
    }
    const float p = platform::parse_f32_text(pitch);
    if (p >= 0.5f && p <= 2.0f) {
        file.pitch = std::string(pitch);
    }
    out.sound = std::move(file);
    return out;
}

}  // namespace kr::gameplay
