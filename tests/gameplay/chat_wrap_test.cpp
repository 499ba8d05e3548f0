/*
 * Checks how chat text is cut into display lines and how a "~w" marker in a message becomes a
 * sound path. The wrapping cases compare wrap_chat_text with exact lines, and a longer text is
 * wrapped and joined again to show that nothing is lost. The sound cases pass a text, a voice and
 * a pitch to play_message_sound and look at the text before the marker, the path and the pitch
 * that is kept. The name cases also call is_safe_sound_name directly, so the name check and the
 * message handling have to agree.
 */
#include "gameplay/chat_wrap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

using Lines = std::vector<std::string>;

std::string letters(std::size_t n, char c = 'a') {
    return std::string(n, c);
}

std::string repeat(std::string_view part, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += part;
    }
    return out;
}

TEST(ChatWrap, CutsIntoLinesOfFiftyBreakingAtTheLastBlank) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    // The blank at which a line breaks belongs to neither line: 47 letters, a blank and 3 letters
    // are 51 characters, one too many, and come out as 47 and 3. Without a blank the cut falls at
    // 50 exactly, so 120 letters give 50, 50 and 20.
    const Case kCases[] = {
        {"exactly fifty", letters(50), {letters(50)}},
        {"blank before the last word",
         letters(47) + " " + letters(3, 'b'),
         {letters(47), letters(3, 'b')}},
        {"no blanks", letters(120), {letters(50), letters(50), letters(20)}},
        // The break carries 9 characters over, so 49 are left for the end.
        {"forty-nine left",
         letters(40) + " " + letters(9, 'b') + letters(40, 'c'),
         {letters(40), letters(9, 'b') + letters(40, 'c')}},
        // A blank as the 50th character does not shorten the line.
        {"blank at the end of the line",
         letters(49) + " " + letters(5, 'b'),
         {letters(49) + " ", letters(5, 'b')}},
        {"leading blank stays", " " + letters(10), {" " + letters(10)}},
        {"only colour codes", "\x02\x03\x04\x05\x06\x07\x0b\x0c\x0e\x10\x11", {}},
        {"empty", "", {}},
        {"colour codes removed", "\x02hi\x11 there\x0e", {"hi there"}},
        // Characters, not bytes: 50 two-byte letters fit one line.
        {"multi-byte letters", repeat("\xC3\xA9", 51), {repeat("\xC3\xA9", 50), "\xC3\xA9"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_chat_text(c.text), c.lines);
    }
}

TEST(ChatWrap, KeepsWordsWholeAcrossSeveralLines) {
    const std::string word = "word567890";  // 10 characters
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += (i ? " " : "") + word;
    }
    const Lines lines = wrap_chat_text(text);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 50u);
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        joined += (joined.empty() ? "" : " ") + line;
    }
    // Joining with single blanks restores the input, so a break may drop one blank and nothing
    // else.
    EXPECT_EQ(joined, text);
    // Four words with their blanks take 43 characters and a fifth would make 54, so twelve words
    // need three lines.
    EXPECT_EQ(lines.size(), 3u);
}

TEST(MessageSound, TurnsTheMarkerIntoASoundPath) {
    struct Case {
        const char* text;
        const char* voice;
        const char* path;  // nullptr: no sound
        const char* before;
    };
    // An empty voice leads to sound/sfx, a named one to sound/voice and its folder. The ending is
    // added unless the name already ends in lower-case ".wav", hence "great.WAV.wav".
    const Case kCases[] = {
        {"Nice shot!~wgreat", "", "sound/sfx/great.wav", "Nice shot!"},
        {"Nice shot!~wgreat", "default", "sound/voice/default/great.wav", "Nice shot!"},
        {"~wgreat.wav", "", "sound/sfx/great.wav", ""},
        {"~wgreat.WAV", "", "sound/sfx/great.WAV.wav", ""},
        {"\xC3\xA9~wx", "", "sound/sfx/x.wav", "\xC3\xA9"},
        {"no marker here", "", nullptr, "no marker here"},
        // The first marker counts; the second is part of the name and makes
        // it unsafe.
        {"a~wb~wc", "", nullptr, "a"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const MessageSound got = play_message_sound(c.text, c.voice, "1");
        EXPECT_EQ(got.text_before, c.before);
        // Has to be an ASSERT: the path is read through got.sound below.
        ASSERT_EQ(got.sound.has_value(), c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(got.sound->path, c.path);
        }
    }
}

TEST(MessageSound, TakesAtMostAThousandCharactersOfName) {
    // The name is cut to 1000 letters before ".wav" is added, so the ending survives the cut.
    const MessageSound got = play_message_sound("hi~w" + letters(1005), "", "1");
    ASSERT_TRUE(got.sound);
    EXPECT_EQ(got.sound->path, "sound/sfx/" + letters(1000) + ".wav");
}

TEST(MessageSound, KeepsAPitchFromHalfToTwo) {
    struct Case {
        const char* pitch;
        bool kept;
    };
    // Both ends of the range count. The number is read leniently, so " 1.5x" passes as 1.5, but
    // what is kept is the text as sent. A refused pitch does not stop the sound.
    const Case kCases[] = {{"0.4", false}, {"3", false},   {"0.5", true}, {"1", true},
                           {"2", true},    {"abc", false}, {"", false},   {" 1.5x", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pitch);
        const MessageSound got = play_message_sound("hi~wgreat", "", c.pitch);
        ASSERT_TRUE(got.sound);
        if (c.kept) {
            EXPECT_EQ(got.sound->pitch, std::optional<std::string>(c.pitch));
        } else {
            EXPECT_FALSE(got.sound->pitch);
        }
    }
}

TEST(MessageSound, PlaysOnlyNamesInsideTheSoundFolders) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Letters, digits, '_', '-' and single dots pass. Two dots in a row are refused even inside a
    // word, as in "a..b". The empty name passes and still yields a sound.
    const Case kCases[] = {
        {"great", true},
        {"great.wav", true},
        {"big_boom-2.wav", true},
        {"", true},
        {"..", false},
        {"../secret", false},
        {"a..b", false},
        {"sub/great", false},
        {"sub\\great", false},
        {"/etc/passwd", false},
        {"C:great", false},
        {"c:\\x.wav", false},
        {"gr eat", false},
        {"great\x01", false},
        {"gr\xC3\xA9"
         "at",
         false},
        {"~great", false},
        {"%2e%2e", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_safe_sound_name(c.name), c.safe);
        const MessageSound got = play_message_sound(std::string("hi~w") + c.name, "", "1");
        EXPECT_EQ(got.sound.has_value(), c.safe);
        // The text before the marker is returned even when the sound is refused.
        EXPECT_EQ(got.text_before, "hi");
    }
    // The voice becomes a folder in the path, so it is checked as well, even with an acceptable
    // name.
    EXPECT_FALSE(play_message_sound("hi~wgreat", "../default", "1").sound);
    EXPECT_FALSE(play_message_sound("hi~wgreat", "a/b", "1").sound);
}

}  // namespace
}  // namespace kr::gameplay
