/*
 * Checks how the words of a music sequence pick segment files, and how starting and stopping music
 * changes the mixer's state. The sequence tests work on a bare MusicState or MusicTrack and need
 * no audio files; they set random_state, variant and step by hand, so that the outcome does not
 * hang on the draw. The MusicPlay test then goes through play_music on a Mixer, where the track,
 * the voice and its handle can each be present or gone on their own.
 */
#include "audio/music.h"

#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio_fixture.h"

namespace kr::audio {
namespace {

// Fills the first and third mood rows and leaves the second empty, so a file name tells which row
// was read: "g" for the first, "t" for the third.
MusicTrack track_of(std::int32_t moods, std::array<std::string, 3> first_sequences,
                    std::array<std::string, 3> third_sequences = {}) {
    MusicTrack t;
    t.name = "T";
    t.num_moods = moods;
    t.moods[0] = {"g1.ogg", "g2.ogg", "g3.ogg"};
    t.moods[2] = {"t1.ogg", "t2.ogg", "t3.ogg"};
    t.sequences[0] = first_sequences;
    t.sequences[2] = third_sequences;
    return t;
}

// The segments that follow, as the stream's ends ask for them ("=" where the
// same file plays again).
std::vector<std::string> following(MusicState& music, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(next_segment_if_changed(music).value_or("="));
    }
    return out;
}

TEST(MusicSequences, LushPlaysItsFirstSequenceWordByWordThenDrawsAgain) {
    MusicState music;
    music.random_state = 0x1234567;
    music.track = track_of(1, {"1 1 2 3 1 1 2 3", "1 2 2 3 1 2 2 3", ""});
    next_segment(music, true);
    EXPECT_EQ(music.mood, 1);
    // The third sequence is empty, so it must not be drawn. Both others begin with "1", which
    // makes g1.ogg the first segment whichever is drawn.
    ASSERT_TRUE(music.variant == 1 || music.variant == 2) << music.variant;
    EXPECT_EQ(music.current_segment, "g1.ogg");
    // Pins the variant so that the rest of "1 1 2 3 1 1 2 3" is known: the seven calls read words
    // two to eight.
    music.variant = 1;
    EXPECT_EQ(following(music, 7), (std::vector<std::string>{"=", "g2.ogg", "g3.ogg", "g1.ogg", "=",
                                                             "g2.ogg", "g3.ogg"}));
    // Used up: a new draw starts again from the first word.
    next_segment(music, false);
    EXPECT_EQ(music.step, 0u);
    EXPECT_EQ(music.current_segment, "g1.ogg");
}

// A step counts words, not segments played. In "1 x 2" step 1 lands on "x" and moves on to "2",
// and step 2 reads that same "2", so g2.ogg comes twice. A zero is passed over in the same way,
// while 4 and -2 end the sequence, even with a good word after them.
TEST(MusicSequences, OddWordsAreSkippedOrEndTheSequence) {
    struct Case {
        const char* sequence;
        std::vector<std::string> segments;  // from the first, before the next draw
    };
    const Case kCases[] = {
        {"1 x 2", {"g1.ogg", "g2.ogg", "g2.ogg"}},
        {"1 4 2", {"g1.ogg"}},
        {"0 2", {"g2.ogg", "g2.ogg"}},
        {" 3  +1 ", {"g3.ogg", "g1.ogg"}},
        {"1 -2 3", {"g1.ogg"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sequence);
        const MusicTrack track = track_of(1, {c.sequence, "", ""});
        std::vector<std::string> got;
        // Six steps are more than the longest case has words, so the loop also sees that nothing
        // follows the last word.
        for (std::uint32_t step = 0; step < 6; ++step) {
            std::string s = segment_for_step(track, 1, 1, step);
            if (s.empty()) {
                break;
            }
            got.push_back(s);
        }
        EXPECT_EQ(got, c.segments);
    }
    EXPECT_EQ(segment_for_step(track_of(1, {"1", "", ""}), 1, 4, 0), "");
}

TEST(MusicSequences, ATrackWithoutMoodsUsesTheThirdRow) {
    MusicState music;
    music.track = track_of(0, {"1", "1", ""}, {"2 3", "", ""});
    // Two first-row sequences to draw from, but only the third row's first
    // sequence holds words.
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        music.random_state = seed;
        // Variant 0 makes next_segment draw anew for each seed. The draw looks at the first row,
        // so it can give 2, whose third-row sequence is empty and yields no segment.
        music.variant = 0;
        next_segment(music, true);
        EXPECT_EQ(music.mood, -1);
        EXPECT_EQ(music.current_segment, music.variant == 1 ? "t2.ogg" : "") << seed;
    }
    // A later restart keeps the variant and goes on at the next word.
    music.variant = 1;
    music.step = 0;
    music.mood = -1;
    next_segment(music, true);
    EXPECT_EQ(music.variant, 1u);
    EXPECT_EQ(music.step, 1u);
    EXPECT_EQ(music.current_segment, "t3.ogg");
}

class MusicPlay : public test::AudioTest {};

TEST_F(MusicPlay, PlayAndStopKeepTheRulesOfTheTrackState) {
    put("m/g1.ogg", test::ogg_bytes(test::sine_frames(1, 22050, 500, 300.0f, 0.5f), 1, 22050));
    Mixer m = mixer();
    // Its own music description, not streamed: music streams all the same.
    define(m, "SoundDescDef", "audiomusic", {{"is_streaming", "0"}, {"volume", "0.5"}});
    define(m, "MusicDef", "Lush",
           {{"num_moods", "1"}, {"mood10", "m/g1.ogg"}, {"sequences10", "1 1"}});
    define(m, "MusicDef", "Silent",
           {{"num_moods", "1"}, {"mood10", "m/none.ogg"}, {"sequences10", "1"}});
    ASSERT_TRUE(play_music(m, "lush").ok());
    const VoiceHandle first = m.music_handle;
    ASSERT_NE(first, 0u);
    // This reference points into the voice map and is read only before the next play_music, which
    // removes the voice.
    const Voice& voice = m.voices.at(first);
    EXPECT_TRUE(voice.playing && voice.music_segments);
    EXPECT_TRUE(std::holds_alternative<StreamingSource>(voice.source));
    EXPECT_EQ(voice.volume, 0.5f);

    // An unknown name still stops what was playing: voice, handle and track are all gone
    // afterwards.
    const auto nope = play_music(m, "nope");
    ASSERT_FALSE(nope.ok());
    EXPECT_EQ(nope.error(), "music: 'nope' is not a music track");
    EXPECT_EQ(m.music_handle, 0u);
    EXPECT_TRUE(m.voices.empty());
    EXPECT_FALSE(m.music.track);

    const auto silent = play_music(m, "Silent");
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.error(), "audio file not found: m/none.ogg");
    // Here the track exists and only its file is missing, so the track stays set although no voice
    // was made.
    EXPECT_TRUE(m.music.track);
    EXPECT_EQ(m.music_handle, 0u);

    ASSERT_TRUE(play_music(m, "Lush").ok());
    stop_all_voices(m);  // the voice goes, the track stays
    EXPECT_TRUE(m.music.track);
    // An empty name is a request to stop, not an error. The stop_music calls after it check that
    // stopping with nothing playing does no harm.
    EXPECT_TRUE(play_music(m, "").ok());
    EXPECT_FALSE(m.music.track);
    stop_music(m);
    stop_music(m);
    EXPECT_EQ(m.music.current_segment, "");
}

}  // namespace
}  // namespace kr::audio
