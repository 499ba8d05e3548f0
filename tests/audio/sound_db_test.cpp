/*
 * Checks how text records become sound profiles, descriptions and music tracks, and how file names
 * in them lead to loaded sounds. The SoundDatabase tests register definitions as name and value
 * pairs and read the stored fields back, mostly with odd spellings. The SoundFiles tests write
 * real files, build a database over them and go through resolve_sound_file, the cache and the
 * preload step. Names match without regard to ASCII case throughout, but the tolerance for
 * malformed values differs from field to field.
 */
#include "audio/sound_db.h"

#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace kr::audio {
namespace {

using Fields = DefinitionFields;

TEST(SoundDatabase, RegistrationReplacesInPlaceAndRefusesOtherClasses) {
    SoundDatabase db;
    EXPECT_TRUE(register_definition(db, "SoundDef", "Boom", {{"file", "a.ogg"}}));
    EXPECT_TRUE(register_definition(db, "sounddef", "Other", {}));
    // The name matches "Boom" from the first call, so this record takes over slot 0 with its own
    // spelling and file, and the count stays at two.
    EXPECT_TRUE(register_definition(db, "SOUNDDEF", "BOOM", {{"file", "b.ogg"}}));
    EXPECT_FALSE(register_definition(db, "ClientSound", "Boom", {{"file", "c.ogg"}}));
    ASSERT_EQ(db.profiles.size(), 2u);
    EXPECT_EQ(db.profiles[0].name, "BOOM");
    EXPECT_EQ(db.profiles[0].file, "b.ogg");
    EXPECT_EQ(db.profiles[1].name, "Other");
    // A profile and a description may share a name; lookups fold ASCII only.
    EXPECT_TRUE(register_definition(db, "SoundDescDef", "boom", {}));
    EXPECT_EQ(find_sound_profile(db, "bOoM")->name, "BOOM");
    EXPECT_EQ(find_sound_description(db, "BOOM")->name, "boom");
    // Case is folded but spaces are not trimmed from a looked-up name.
    EXPECT_EQ(find_sound_profile(db, "BOOM "), nullptr);
}

// Numbers are read as far as they make sense: "0.6abc" gives 0.6, "1.2.3" gives 1.2, and "abc"
// gives 0. An exponent is not understood, so "1e-5" comes out as 1. A vector with too few parts is
// filled with zeros, and the channel name may have spaces around it.
TEST(SoundDatabase, DescriptionFieldsReadAsTheRecordsWriteThem) {
    SoundDatabase db;
    ASSERT_TRUE(register_definition(db, "SoundDescDef", "D",
                                    {{"volume", "0.2"},
                                     {"volume", "0.6abc"},
                                     {"reference_distance", "1e-5"},
                                     {"max_distance", "1.2.3"},
                                     {"cone_inside_angle", "-5"},
                                     {"cone_outside_angle", ".5"},
                                     {"cone_outside_volume", "abc"},
                                     {"cone_vector", "0 1"},
                                     {"channel", " Music "},
                                     {"is_looping", "True"},
                                     {"is_streaming", "0.5"},
                                     {"is_3d", "yes"}}));
    const SoundDescription& d = db.descriptions.at(0);
    EXPECT_EQ(d.volume, 0.6f);  // the later of two pairs
    EXPECT_EQ(d.reference_distance, 1.0f);
    EXPECT_EQ(d.max_distance, 1.2f);
    EXPECT_EQ(d.cone_inside_angle, -5.0f);
    EXPECT_EQ(d.cone_outside_angle, 0.5f);
    EXPECT_EQ(d.cone_outside_volume, 0.0f);
    EXPECT_EQ(d.cone_vector, (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(d.channel, 4u);
    EXPECT_TRUE(d.is_looping);
    EXPECT_TRUE(d.is_streaming);
    EXPECT_FALSE(d.is_3d);

    // A record without fields shows the defaults that a description falls back on.
    ASSERT_TRUE(register_definition(db, "SoundDescDef", "Plain", {}));
    const SoundDescription& plain = db.descriptions.at(1);
    EXPECT_EQ(plain.cone_vector, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(plain.max_distance, 100.0f);
    EXPECT_EQ(plain.volume, 1.0f);
}

TEST(SoundDatabase, FlagsAndChannelsTable) {
    struct Flag {
        const char* text;
        bool value;
    };
    // A flag is true for the word "true" in any case or for a number other than zero. The leading
    // space in " true" is enough to make it false.
    const Flag kFlags[] = {{"1", true},    {"TRUE", true},   {"true", true},   {"0", false},
                           {"yes", false}, {"false", false}, {" true", false}, {"0.5", true}};
    for (const Flag& f : kFlags) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(read_flag_field(f.text), f.value);
    }
    struct Channel {
        const char* text;
        std::uint32_t value;
    };
    // Unlike the float fields, a channel must be a number as a whole, so "7x" gives 0 and not 7.
    // Numbers above 31 are held at 31, as 40 shows, but one too large for 32 bits counts as
    // unreadable and gives 0.
    const Channel kChannels[] = {{"Music", 4},      {"gui", 1}, {"SIM", 2}, {"message", 3},
                                 {"default", 0},    {"7", 7},   {"+7", 7},  {"40", 31},
                                 {"-1", 0},         {"", 0},    {"+", 0},   {"7x", 0},
                                 {"99999999999", 0}};
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_channel(c.text), c.value);
    }
}

// In a key such as "mood32" the first digit is the mood counted from one and the second the slot
// counted from zero, so it lands in moods[2][2]. Likewise "sequences11" lands in sequences[0][1].
// Unknown keys are ignored.
TEST(SoundDatabase, MusicTracksKeepTheirMoodAndSequenceSlots) {
    SoundDatabase db;
    ASSERT_TRUE(register_definition(db, "MusicDef", "Set",
                                    {{"mood10", "a.ogg"},
                                     {"mood32", "z.ogg"},
                                     {"sequences11", "1 2"},
                                     {"num_moods", "2.9"},
                                     {"k1", "ignored"}}));
    const MusicTrack& t = db.music_tracks.at(0);
    EXPECT_EQ(t.moods[0][0], "a.ogg");
    EXPECT_EQ(t.moods[2][2], "z.ogg");
    EXPECT_EQ(t.moods[1][1], "");
    EXPECT_EQ(t.sequences[0][1], "1 2");
    // The fraction is cut off, not rounded. A negative count is kept as it stands, as the next
    // record shows.
    EXPECT_EQ(t.num_moods, 2);
    ASSERT_TRUE(register_definition(db, "MusicDef", "Neg", {{"num_moods", "-3"}}));
    EXPECT_EQ(db.music_tracks.at(1).num_moods, -3);
}

class SoundFiles : public test::AudioTest {};

TEST_F(SoundFiles, NamesResolveThroughTheAssetIndexOnly) {
    put("sound/UI/x.ogg", test::wav_bytes({0.5f}, 1, 8000));
    put("sound/sfx/b.wav", test::wav_bytes({0.5f}, 1, 8000));
    // This file really exists, next to the asset folder, so the "../" lookup below fails because
    // of the rule and not for want of a file.
    test::write_file(dir_.parent_path() / (dir_.filename().string() + "_outside.ogg"), "x");
    const SoundDatabase db = database();
    const auto found = [&](std::string_view name) { return resolve_sound_file(db, name); };
    // Slashes, case and a leading "/" or "./" do not matter, and .wav and .ogg stand in for each
    // other when the named one is absent. A name with no extension or with .mp3 gets no such
    // substitute.
    EXPECT_EQ(found("sound\\ui\\x.WAV"), dir_ / "sound/UI/x.ogg");
    EXPECT_EQ(found("/sound/ui/X.ogg"), dir_ / "sound/UI/x.ogg");
    EXPECT_EQ(found("./sound/ui/x.ogg"), dir_ / "sound/UI/x.ogg");
    EXPECT_EQ(found("sound/sfx/b.ogg"), dir_ / "sound/sfx/b.wav");
    EXPECT_EQ(found("sound/sfx/b"), std::nullopt);
    EXPECT_EQ(found("sound/sfx/b.mp3"), std::nullopt);
    // What could leave the asset folders names nothing, even where a file is.
    EXPECT_EQ(found("../" + dir_.filename().string() + "_outside.ogg"), std::nullopt);
    // Any ".." is refused, even where the path would end up inside the assets again.
    EXPECT_EQ(found("sound/../sound/ui/x.ogg"), std::nullopt);
    EXPECT_EQ(found("C:/sound/ui/x.ogg"), std::nullopt);
    // The length of 19 covers the 14 characters of the path, the NUL and ".txt"; without it the
    // view would end at the NUL and name a real file.
    EXPECT_EQ(found(std::string_view("sound/ui/x.ogg\0.txt", 19)), std::nullopt);
    EXPECT_EQ(found((dir_ / "sound/UI/x.ogg").string()), std::nullopt);
}

TEST_F(SoundFiles, TheCacheSharesOneBufferAndRetriesFailures) {
    put("sound/a.wav", test::wav_bytes({0.25f, 0.5f}, 1, 8000));
    // The explicit length keeps the bytes after the first NUL, where the string would otherwise
    // end.
    put("sound/bad.wav", std::string("RIFF\x04\0\0\0WAVEjunkjunk", 20));
    SoundDatabase db = database();
    SoundCache cache;
    auto first = load_sound_by_file(db, cache, "sound\\a.wav");
    auto second = load_sound_by_file(db, cache, "SOUND/A.WAV");
    ASSERT_TRUE(first.ok() && second.ok());
    // Both spellings resolve to one path, which is the cache key, so they share one buffer.
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(cache.size(), 1u);

    auto bad = load_sound_by_file(db, cache, "sound/bad.wav");
    ASSERT_FALSE(bad.ok());
    // Searching with rfind from position 0 tests that the message starts with this text, leaving
    // the decoder's own wording open.
    EXPECT_EQ(bad.error().rfind((dir_ / "sound" / "bad.wav").string() + ": wav: ", 0), 0u)
        << bad.error();
    EXPECT_EQ(cache.size(), 1u);
    // Mended on disk, the same name loads on the next try.
    put("sound/bad.wav", test::wav_bytes({0.5f}, 1, 8000));
    EXPECT_TRUE(load_sound_by_file(db, cache, "sound/bad.wav").ok());

    auto missing = load_sound_by_file(db, cache, "sound\\gone.wav");
    ASSERT_FALSE(missing.ok());
    // The message repeats the name as it was asked for, backslash included.
    EXPECT_EQ(missing.error(), "audio file not found: sound\\gone.wav");
}

// Of the four profiles A alone is loaded: B is streamed, C is not flagged, and the file of Gone is
// missing. Its unknown description does not stop the attempt, so the failure reported is the
// file's.
TEST_F(SoundFiles, PreloadLoadsFlaggedSoundsThatAreNotStreamed) {
    put("s/a.wav", test::wav_bytes({0.5f}, 1, 8000));
    put("s/b.wav", test::wav_bytes({0.5f}, 1, 8000));
    put("s/c.wav", test::wav_bytes({0.5f}, 1, 8000));
    SoundDatabase db = database();
    SoundCache cache;
    ASSERT_TRUE(register_definition(db, "SoundDescDef", "Streamed", {{"is_streaming", "1"}}));
    ASSERT_TRUE(register_definition(db, "SoundDef", "A", {{"file", "s/a.wav"}, {"preload", "1"}}));
    ASSERT_TRUE(register_definition(
        db, "SoundDef", "B", {{"file", "s/b.wav"}, {"preload", "1"}, {"description", "Streamed"}}));
    ASSERT_TRUE(register_definition(db, "SoundDef", "C", {{"file", "s/c.wav"}}));
    ASSERT_TRUE(
        register_definition(db, "SoundDef", "Gone",
                            {{"file", "s/gone.wav"}, {"preload", "1"}, {"description", "Nope"}}));
    const auto failures = preload_all_profiles(db, cache);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "Gone");
    EXPECT_EQ(failures[0].second, "audio file not found: s/gone.wav");
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.begin()->first, dir_ / "s/a.wav");
    // An empty result means no failure; the unchanged cache size shows that C was passed over, not
    // loaded.
    EXPECT_EQ(preload_profile(db, cache, "C"), std::nullopt);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace kr::audio
