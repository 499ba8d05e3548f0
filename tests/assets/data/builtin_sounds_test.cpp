// The program's own data/sounds.ron as shipped: its exact size and layout, the
// three lists it reads into with the values of their records, and that
// writing the record read gives the shipped bytes again.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_files.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"

namespace kr::assets {
namespace {

// Opens the file in binary mode so that every "\r\n" arrives as two bytes on any platform; text
// mode on Windows would drop the CRs, and the size and line-end tests would fail. A file that
// can't be opened is recorded as a failure and gives an empty string. EXPECT is used because
// ASSERT can't return from a function with a result.
std::string read_sounds_text() {
    const std::string path = std::string(KR_BUILTIN_DIR) + "/data/sounds.ron";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads and parses the shipped file anew for each test, since googletest builds a fresh fixture
// every time. A failed ASSERT in SetUp() skips the test body, so the tests may take file_ as
// filled.
class BuiltinSoundsFile : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = read_sounds_text();
        auto file = read_sounds_file(text_);
        ASSERT_TRUE(file.ok()) << file.error().to_string();
        file_ = std::move(*file);
    }

    // Looks for an entry that is both of alternative R and of exactly this name, letter case
    // included. An entry of the same name but another type is passed over. The pointer goes into
    // the list itself, so it holds only while that list is unchanged; nullptr means no match.
    template <typename R, typename V>
    const R* find(const std::vector<V>& list, std::string_view name) const {
        for (const V& entry : list) {
            if (const R* r = std::get_if<R>(&entry); r != nullptr && r->name == name) {
                return r;
            }
        }
        return nullptr;
    }

    std::string text_;
    SoundsFile file_;
};

// Gives the number as it was written, so "1" and "1.0" would differ in a comparison. A field left
// out becomes "-", which lets the tables below state absence as plain text.
std::string text_of(const std::optional<NumberText>& n) {
    return n ? std::string(n->text()) : "-";
}
std::string text_of(const std::optional<std::string>& t) {
    return t ? *t : "-";
}

TEST_F(BuiltinSoundsFile, HasItsSizeHeaderAndLayout) {
    EXPECT_EQ(text_.size(), 11142u);
    std::size_t lines = 0;
    // Each LF must follow a CR. The i > 0 test comes first so that an LF as the very first byte is
    // reported instead of reading before the text.
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++lines;
            EXPECT_TRUE(i > 0 && text_[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    // The text ends in a line break, as checked below, so the count of LFs is also the count of
    // lines.
    EXPECT_EQ(lines, 480u);
    // rfind() with position 0 can match only at the start, so this is a prefix test: 0 for a
    // match, npos otherwise.
    EXPECT_EQ(
        text_.rfind("// The game's sounds: descriptions (volume, looping, 3D range) and the\r\n"
                    "// sounds of the game world (`game`), the interface sounds (`interface`)\r\n"
                    "// and the music tracks with their sequencing (`music`).\r\n"
                    "// See kr_assets::data::defs for the fields.\r\n"
                    "#![enable(implicit_some)]\r\n"
                    "#![enable(unwrap_variant_newtypes)]\r\n"
                    "(\r\n"
                    "  game: [\r\n"
                    "    SoundDescDef(\r\n"
                    "      name: \"AudioDefault3d\",\r\n"
                    "      channel: \"sim\",\r\n",
                    0),
        0u);
    // Pins the one comment inside the list to its place, between the end of one entry and the
    // start of "ActivateMortar". The record doesn't hold it, so the writing test at the end has to
    // supply it again.
    EXPECT_NE(text_.find("      preload: 1,\r\n"
                         "    ),\r\n"
                         "    // The Mortar and Scatter shot power-ups: their sounds (the importer "
                         "makes\r\n"
                         "    // the files from the game's sounds).\r\n"
                         "    SoundDef(\r\n"
                         "      name: \"ActivateMortar\",\r\n"),
              std::string::npos);
    EXPECT_TRUE(text_.ends_with("    ),\r\n  ],\r\n)\r\n"));
}

// The kinds come in blocks: `game` has 12 descriptions and then 34 sounds, `interface` has 3
// descriptions and then 9 sounds. The sizes are asserted first because the loops index the lists
// by position. Adding an entry to the file means changing both the sizes and, for a description,
// the block limits.
TEST_F(BuiltinSoundsFile, HoldsItsEntriesInOrderWithoutParentOrExtra) {
    ASSERT_EQ(file_.game.size(), 46u);
    ASSERT_EQ(file_.interface.size(), 12u);
    ASSERT_EQ(file_.music.size(), 4u);
    for (std::size_t i = 0; i < file_.game.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 12) {
            const auto* d = std::get_if<SoundDescDef>(&file_.game[i]);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(d->parent);
            EXPECT_TRUE(d->extra.empty());
            EXPECT_EQ(text_of(d->channel), "sim");
        } else {
            const auto* s = std::get_if<SoundDef>(&file_.game[i]);
            ASSERT_NE(s, nullptr);
            EXPECT_FALSE(s->parent);
            EXPECT_TRUE(s->extra.empty());
            EXPECT_EQ(text_of(s->preload), "1");
        }
    }
    for (std::size_t i = 0; i < file_.interface.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 3) {
            EXPECT_TRUE(std::holds_alternative<ClientSoundDesc>(file_.interface[i]));
        } else {
            const auto* s = std::get_if<ClientSound>(&file_.interface[i]);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(text_of(s->description), "AudioGui");
            EXPECT_EQ(text_of(s->preload), "1");
            EXPECT_FALSE(s->parent);
        }
    }
    const char* const kTracks[] = {"Lush", "Spooky", "Frantic", "Lunar"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kTracks[i]);
        const auto* m = std::get_if<MusicDef>(&file_.music[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, kTracks[i]);
        EXPECT_EQ(text_of(m->num_moods), "1");
        // Loops over pointers to the optionals, which avoids copying them and lets one check serve
        // several fields.
        for (const auto* k : {&m->k1, &m->k2, &m->k3}) {
            EXPECT_EQ(text_of(*k), "0.33");
        }
        for (const auto* s : {&m->smooth1, &m->smooth2, &m->smooth3, &m->mood_smooth}) {
            EXPECT_EQ(text_of(*s), "0.5");
        }
        EXPECT_EQ(text_of(m->mood_scale), "1");
        EXPECT_FALSE(m->parent);
        EXPECT_TRUE(m->extra.empty());
    }
}

TEST_F(BuiltinSoundsFile, SpotChecksOfTheDescriptions) {
    struct Case {
        const char* name;
        const char* volume;
        const char* looping;
        const char* is_3d;
        const char* reference;
        const char* max;
    };
    // Numbers are compared as text, so "0.6" must be written just so in the file. "AudioLooping2D"
    // isn't 3D and leaves out both distances, hence its two "-".
    const Case kCases[] = {
        {"AudioDefault3d", "1", "0", "1", "50", "100"},
        {"AudioDefault3dMed", "0.6", "0", "1", "50", "100"},
        {"AudioClose3d", "1", "0", "1", "10", "60"},
        {"AudioCloseLooping3d", "1", "1", "1", "10", "50"},
        {"AudioClosestLooping3d", "1", "1", "1", "5", "30"},
        {"AudioDefaultLooping3dLo", "0.4", "1", "1", "50", "100"},
        {"AudioLooping2D", "1", "1", "0", "-", "-"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto* d = find<SoundDescDef>(file_.game, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text_of(d->volume), c.volume);
        EXPECT_EQ(text_of(d->is_looping), c.looping);
        EXPECT_EQ(text_of(d->is_3d), c.is_3d);
        EXPECT_EQ(text_of(d->reference_distance), c.reference);
        EXPECT_EQ(text_of(d->max_distance), c.max);
    }

    struct ClientCase {
        const char* name;
        const char* looping;
        const char* streaming;
        const char* channel;
    };
    // Only "AudioMusic" writes the streaming field; for the other two it must be absent, not "0".
    const ClientCase kClient[] = {
        {"AudioGui", "0", "-", "gui"},
        {"AudioMessage", "0", "-", "message"},
        {"AudioMusic", "1", "1", "music"},
    };
    for (const ClientCase& c : kClient) {
        SCOPED_TRACE(c.name);
        const auto* d = find<ClientSoundDesc>(file_.interface, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text_of(d->volume), "1");
        EXPECT_EQ(text_of(d->is_looping), c.looping);
        EXPECT_EQ(text_of(d->is_streaming), c.streaming);
        EXPECT_EQ(text_of(d->is_3d), "0");
        EXPECT_EQ(text_of(d->channel), c.channel);
    }
}

TEST_F(BuiltinSoundsFile, SpotChecksOfTheSounds) {
    struct Case {
        const char* name;
        const char* file;
        const char* description;
    };
    // The description names are checked as written and not looked up. Their letter case can differ
    // from the entry they resemble: "AudioDefault3DMed" here, "AudioDefault3dMed" in the list of
    // descriptions, which find() would treat as two names.
    const Case kGame[] = {
        {"DefaultBoom", "sound/sfx/explode.ogg", "AudioDefault3DMed"},
        {"SplashBoom", "sound/sfx/explodearea.ogg", "AudioDefault3D"},
        {"ActivateMortar", "sound/voice/vocmortar.ogg", "Audio2D"},
        {"EruptSound", "sound/sfx/erupt.ogg", "Audio2D"},
        {"dryFireSound", "sound/sfx/dryfire.wav", "AudioDefault3DMed"},
        {"TankIdleSound", "sound/sfx/tankidle.ogg", "AudioDefaultLooping3DMed"},
        {"SaucerEngineSound", "sound/sfx/ufo.ogg", "AudioDefaultLooping3D"},
    };
    for (const Case& c : kGame) {
        SCOPED_TRACE(c.name);
        const auto* s = find<SoundDef>(file_.game, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(text_of(s->file), c.file);
        EXPECT_EQ(text_of(s->description), c.description);
    }
    // Fixes the end of the list; std::get throws if the last entry is not a SoundDef.
    EXPECT_EQ(std::get<SoundDef>(file_.game.back()).name, "SaucerEngineSound");

    // Only the file is compared in this loop, as the test of the entries already holds each
    // interface sound to "AudioGui".
    const Case kInterface[] = {
        {"AudioButtonOver", "sound/ui/mouseover.wav", "AudioGui"},
        {"AudioTickToc", "sound/ui/ticktoc.wav", "AudioGui"},
        {"SPCount2", "sound/ui/spcount2.wav", "AudioGui"},
        {"SPBonus", "sound/ui/spbonus.ogg", "AudioGui"},
    };
    for (const Case& c : kInterface) {
        SCOPED_TRACE(c.name);
        const auto* s = find<ClientSound>(file_.interface, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(text_of(s->file), c.file);
    }
}

TEST_F(BuiltinSoundsFile, MusicSetsHaveTheirFilesAndSequences) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> sequences;
    };
    // Both lists are compared whole, so order and length count too. No number in a sequence
    // exceeds the set's count of files: "Lush" has three files and uses 1 to 3, "Lunar" has one
    // and uses just 1.
    const Case kCases[] = {
        {"Lush",
         {"sound/music/g1.ogg", "sound/music/g2.ogg", "sound/music/g3.ogg"},
         {"1 1 2 3 1 1 2 3", "1 2 2 3 1 2 2 3"}},
        {"Spooky", {"sound/music/b1.ogg", "sound/music/b3.ogg"}, {"1 1 2 1 1 2", "1 2 2 1 2 2"}},
        {"Frantic", {"sound/music/r1.ogg", "sound/music/r3.ogg"}, {"1 1 2", "1 1 1"}},
        {"Lunar", {"sound/music/nightdrive.ogg"}, {"1", "1 1"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto* m = find<MusicDef>(file_.music, c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mood1, c.files);
        EXPECT_EQ(m->sequences1, c.sequences);
    }
}

TEST_F(BuiltinSoundsFile, WritingTheRecordReadGivesTheShippedBytes) {
    // The layout carries the comments, which the parsed record has no place for. They are given
    // without "//" or line ends; the writer adds those.
    SoundsFileLayout layout;
    layout.header = {
        "The game's sounds: descriptions (volume, looping, 3D range) and the",
        "sounds of the game world (`game`), the interface sounds (`interface`)",
        "and the music tracks with their sequencing (`music`).",
        "See kr_assets::data::defs for the fields.",
    };
    // Index 22 needs a list of 23. Entries 0 to 21 get an empty layout, and the 23 sounds after
    // "ActivateMortar" have none at all, so the writer has to accept a layout shorter than the
    // list.
    layout.game.resize(23);
    layout.game[22].comments = {
        "The Mortar and Scatter shot power-ups: their sounds (the importer makes",
        "the files from the game's sounds).",
    };
    // Ties the fixed index to its entry: 12 descriptions and 10 sounds come before it. If an entry
    // is added earlier in the file, this stops the test with a clear cause, before a long byte
    // comparison fails.
    ASSERT_EQ(std::get<SoundDef>(file_.game[22]).name, "ActivateMortar");
    auto again = write_sounds_file(file_, layout);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, text_);
}

}  // namespace
}  // namespace kr::assets
