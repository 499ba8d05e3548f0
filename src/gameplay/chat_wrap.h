#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Chat and server message texts in the earlier game's style, prepared for the
// message area: colour control characters removed, cut into lines, and a
// trailing sound marker turned into a sound to play.
namespace kr::gameplay {

// The earlier game's colour and format codes, which the message area draws
// as colours and never shows as characters.
inline constexpr std::string_view kMessageColourChars(
    "\x02\x03\x04\x05\x06\x07\x0b\x0c\x0e\x10\x11", 11);

// Characters a message line holds at most.
inline constexpr std::size_t kChatLineWidth = 50;

// The lines of the message area, in order; a break drops the last blank of
// a line and carries the word after it to the next line, and a line without
// a blank is cut hard. No lines for a text with no characters left once the
// colour control characters are gone.
std::vector<std::string> wrap_chat_text(std::string_view text);

struct MessageSoundFile {
    std::string path;
    // The pitch text as received when it reads as a number from 0.5 to 2;
    // absent otherwise, and the caller plays at pitch 1.
    std::optional<std::string> pitch;
};

struct MessageSound {
    // Present only for a text with a "~w" marker whose sound (and voice) name
    // is safe to look up.
    std::optional<MessageSoundFile> sound;
    // The characters before the marker; the whole text without one.
    std::string text_before;
};

// True for a name that can only reach a file inside the sound folders:
// ASCII letters, digits, "_", "-" and "." and no "..". Every other name
// (a separator, a drive, an absolute or parent path) plays nothing: the name
// comes from the server or another player.
bool is_safe_sound_name(std::string_view name);

// The sound after the first "~w" of the text (at most 1000 characters), in
// the voice's folder, or the general one for an empty voice; ".wav" is added
// unless the name already ends in it.
MessageSound play_message_sound(std::string_view text, std::string_view voice,
                                std::string_view pitch);

}  // namespace kr::gameplay
