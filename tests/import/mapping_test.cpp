/*
 * Checks the table that says how asset files are made from the game install, and the reader that
 * parses it. The first tests take builtin_mapping() and compare its counts, its ordering rules and
 * some rows with fixed values, then look at the raw text behind it. The later tests feed small
 * texts to parse_mapping, directly or wrapped by with_how, and compare the parsed variants or the
 * exact error with its position. Adding, removing or changing a table row can therefore mean
 * changing the counts here as well.
 */
#include "import/mapping.h"
#include "ron/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "import/builtin_files.h"

namespace kr::import {
namespace {

// Walks the entries for the asset and gives a pointer into the mapping, so the mapping must
// outlive the result. Null stands for two cases, an unknown asset and an asset made in another way
// than T, because get_if gives null for the wrong alternative.
template <typename T>
const T* how_as(const Mapping& mapping, std::string_view asset) {
    for (const auto& e : mapping.files) {
        if (e.asset == asset) {
            return std::get_if<T>(&e.how);
        }
    }
    return nullptr;
}

// Pins the make-up of the built-in table. The ten kinds add up to the 423 entries: 148 + 119 + 88
// + 21 + 16 + 12 + 10 + 4 + 3 + 2.
TEST(BuiltinMapping, HasItsEntriesByKindOursAndReplaced) {
    const Mapping m = builtin_mapping();
    ASSERT_EQ(m.files.size(), 423u);
    std::map<std::string_view, int> by_kind;
    for (const auto& e : m.files) {
        // kHowNames is indexed by the variant's position, so its names must stand in the same
        // order as the alternatives, or the counts land under the wrong kind.
        ++by_kind[kHowNames[e.how.index()]];
    }
    const std::map<std::string_view, int> expected = {
        {"Image", 148},  {"NormalMap", 119}, {"Copy", 88}, {"Picture", 21}, {"Mission", 16},
        {"Terrain", 12}, {"Ifl", 10},        {"Sound", 4}, {"Dml", 3},      {"Recolour", 2}};
    EXPECT_EQ(by_kind, expected);

    ASSERT_EQ(m.ours.size(), 119u);
    // The sizes are asserted first because the loop below indexes both lists with one counter. The
    // names must agree in order too, not only as a set.
    ASSERT_EQ(BUILTIN_FILES.size(), m.ours.size());
    for (std::size_t i = 0; i < m.ours.size(); ++i) {
        EXPECT_EQ(m.ours[i], BUILTIN_FILES[i].name) << i;
    }

    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"game/data/sound/vocArea.ogg", "sound/voice/vocarea.ogg"},
        {"game/data/sound/vocBounce.ogg", "sound/voice/vocbounce.ogg"},
        {"game/data/sound/vocHealth.ogg", "sound/voice/vochealth.ogg"},
        {"game/data/sound/vocReload.ogg", "sound/voice/vocreload.ogg"},
        {"game/data/sound/vocSpeedy.ogg", "sound/voice/vocspeedy.ogg"}};
    EXPECT_EQ(m.replaced, replaced);
}

// The table's own rules: sorted, every path once, every asset a later pass
// reads made by an earlier pass or carried, pictures without a game file
// only for missions with their own terrain.
TEST(BuiltinMapping, MeetsItsInvariants) {
    const Mapping m = builtin_mapping();
    const std::set<std::string> ours(m.ours.begin(), m.ours.end());
    // Starts out with the carried files, so the insert in the loop also fails for an asset that is
    // both carried and made, not just for one that is made twice.
    std::set<std::string> seen(ours);
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        if (i > 0) {
            // Strictly less: two equal neighbours fail as well as two in the wrong order. The
            // comparison is std::string's, by byte.
            EXPECT_LT(m.files[i - 1].asset, m.files[i].asset);
        }
        EXPECT_TRUE(seen.insert(m.files[i].asset).second) << m.files[i].asset;
    }
    // Pass 0 makes every kind before Recolour; Recolour and Sound are pass 1,
    // NormalMap pass 2.
    auto made_before = [&](std::string_view asset, std::size_t pass) {
        // A carried file exists before any pass runs, so it may be the source for each of them.
        if (ours.contains(std::string(asset))) {
            return true;
        }
        for (const auto& e : m.files) {
            if (e.asset == asset) {
                const std::size_t index = e.how.index();
                // Turns the variant index into a pass: 0 to 5 give 0, 6 and 7 give 1, 8 gives 2,
                // and 9, the Picture, gives 3. A new kind put in the middle shifts these numbers,
                // and this line has to follow.
                const std::size_t its = index <= 5 ? 0 : index <= 7 ? 1 : index == 8 ? 2 : 3;
                // Strict, since assets of one pass cannot rely on each other: a Recolour whose
                // source is itself a Recolour gives 1 < 1 and fails. A source that no entry makes
                // falls through to false.
                return its < pass;
            }
        }
        return false;
    };
    // These three counts are gathered in the loop and compared after it, which catches a row whose
    // source, alpha or upscaled flag changed while the rules still hold.
    int png_sources = 0;
    int with_alpha = 0;
    int not_upscaled = 0;
    for (const auto& e : m.files) {
        SCOPED_TRACE(e.asset);
        if (const auto* r = std::get_if<how::Recolour>(&e.how)) {
            EXPECT_TRUE(made_before(r->from, 1));
        } else if (const auto* s = std::get_if<how::Sound>(&e.how)) {
            for (const auto& from : s->from) {
                EXPECT_TRUE(made_before(from, 1)) << from;
            }
        } else if (const auto* n = std::get_if<how::NormalMap>(&e.how)) {
            EXPECT_TRUE(made_before(n->asset, 2));
            // Cutting four characters takes off ".png", so terrain/moon/moon_ice.png must give
            // terrain/moon/moon_ice.normal.png as the entry's own asset.
            EXPECT_EQ(n->asset.substr(0, n->asset.size() - 4) + ".normal.png", e.asset);
        } else if (const auto* p = std::get_if<how::Picture>(&e.how)) {
            EXPECT_EQ("missions/" + p->mission + ".png", e.asset);
            // Compares two booleans, so the rule holds both ways: a picture without a game file
            // needs a carried terrain of the same mission, and one with a game file must not have
            // it.
            EXPECT_EQ(!p->game_file, ours.contains("missions/" + p->mission + ".ter"));
        } else if (const auto* i = std::get_if<how::Image>(&e.how)) {
            // A bool adds as 0 or 1, so this counts the sources that are PNG files.
            png_sources += i->from.ends_with(".png");
            if (i->alpha) {
                ++with_alpha;
                // The alpha picture stands beside its source and is a JPEG whatever the source's
                // extension is: bluedot.jpg goes with bluedot.alpha.jpg, and a .png source would
                // also go with .alpha.jpg.
                EXPECT_EQ(*i->alpha, i->from.substr(0, i->from.size() - 4) + ".alpha.jpg");
            }
            not_upscaled += !i->upscaled;
        }
    }
    EXPECT_EQ(png_sources, 31);
    EXPECT_EQ(with_alpha, 30);
    EXPECT_EQ(not_upscaled, 3);
    for (const auto& [game, asset] : m.replaced) {
        // The second name of a replaced pair is the file that takes the game file's place, so it
        // has to be one of the carried ones.
        EXPECT_TRUE(ours.contains(asset)) << asset;
    }
}

// Takes rows of different kinds and compares their fields. Each pointer checked with ASSERT_NE
// stops the test when the row is gone or has changed its kind, before its fields are read.
TEST(BuiltinMapping, RowsReadAsWritten) {
    const Mapping m = builtin_mapping();
    const auto* tank = how_as<how::Image>(m, "models/tanks/tank01.png");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->from, "game/data/shapes/tanks/Tank01.jpg");
    EXPECT_FALSE(tank->alpha);
    EXPECT_TRUE(tank->upscaled);

    const auto* dot = how_as<how::Image>(m, "ui/icons/bluedot.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->from, "game/client/ui/bitmaps/bluedot.jpg");
    // An optional equals a plain string only when it holds a value and that value is equal, so
    // this line also checks that the alpha is there.
    EXPECT_EQ(dot->alpha, "game/client/ui/bitmaps/bluedot.alpha.jpg");
    EXPECT_FALSE(dot->upscaled);

    const auto* sky = how_as<how::Dml>(m, "sky/skyblue.dml");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->from, "game/data/skies/SkyBlue.dml");
    EXPECT_EQ(sky->keep, 5u);

    const auto* reticle = how_as<how::Recolour>(m, "models/reticles/mortarreticle.png");
    ASSERT_NE(reticle, nullptr);
    EXPECT_EQ(reticle->from, "models/reticles/splashreticle.png");
    EXPECT_EQ(reticle->hue, 26.0f);
    // An exact comparison of floats: the reader must round the written number to the same float as
    // the compiler does for 0.85f.
    EXPECT_EQ(reticle->min_saturation, 0.85f);
    EXPECT_EQ(reticle->value, 1.0f);
    EXPECT_EQ(reticle->thicken, 7u);
    EXPECT_EQ(reticle->at_width, 128u);

    const auto* scatter = how_as<how::Sound>(m, "sound/sfx/explodescatter.ogg");
    ASSERT_NE(scatter, nullptr);
    EXPECT_EQ(scatter->from, std::vector<std::string>{"sound/sfx/explode.ogg"});
    // Asserted before std::get, which throws when the variant holds the other kind of level.
    ASSERT_TRUE(std::holds_alternative<how::Peak>(scatter->level));
    EXPECT_EQ(std::get<how::Peak>(scatter->level).value, -6.0f);
    const auto* mortar = how_as<how::Sound>(m, "sound/sfx/mortarfire.ogg");
    ASSERT_NE(mortar, nullptr);
    EXPECT_EQ(mortar->from.size(), 2u);
    EXPECT_EQ(std::get<how::Lufs>(mortar->level).value, -13.0f);

    const auto* picture = how_as<how::Picture>(m, "missions/kr2_4.png");
    ASSERT_NE(picture, nullptr);
    const std::array<float, 6> camera = {12.367f, -53.115f, 101.4f, 335.802f, 5.861f, 60.345f};
    EXPECT_EQ(picture->camera, camera);
    EXPECT_EQ(picture->game_file, "game/client/ui/Missions/KR2_4.jpg");
    EXPECT_FALSE(how_as<how::Picture>(m, "missions/kr4_2.png")->game_file);

    const auto* mission = how_as<how::Mission>(m, "missions/target.ron");
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->game_path, "game/data/missions/target.mis");
    const auto* vent = how_as<how::Copy>(m, "sound/sfx/vent.ogg");
    ASSERT_NE(vent, nullptr);
    EXPECT_EQ(vent->game_path, "game/data/sound/vent.ogg");
    const auto* normal = how_as<how::NormalMap>(m, "terrain/moon/moon_ice.normal.png");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->asset, "terrain/moon/moon_ice.png");
}

TEST(BuiltinMapping, TextHasCrLfEndsAndItsHead) {
    const std::string_view text = builtin_mapping_text();
    // A range and not one size, so rows can be edited without touching this test, while a text
    // that is cut short or doubled still fails.
    EXPECT_GT(text.size(), 65'000u);
    EXPECT_LT(text.size(), 80'000u);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // The check for i > 0 comes first, so a line feed at the very start is reported and
            // text[i - 1] is never read before the beginning. The assert stops at the first bare
            // line feed.
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    const std::string_view head =
        "// The importer's mapping (src/import, docs/import.md): every asset file made\r\n"
        "// from the game install (game path -> asset path, how) and the\r\n"
        "// project's own files. ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // One search over the joined text shows that the enable lines, the opening and the first entry
    // follow each other directly, with two spaces of indent for each level.
    EXPECT_NE(text.find("\r\n#![enable(implicit_some)]\r\n#![enable(unwrap_variant_newtypes)]\r\n"
                        "(\r\n  files: [\r\n    (\r\n      asset: \"missions/bluebrain.png\",\r\n"
                        "      how: Picture(\r\n        mission: \"bluebrain\",\r\n"
                        "        camera: (-58.147, -34.17, 130.887, 153.274, -6.134, 66.721),\r\n"),
              std::string_view::npos);
}

// --- The reader -------------------------------------------------------------

// A mapping of one entry whose `how` is `how`, with no enable lines: the
// extensions hold anyway.
std::string with_how(std::string_view how) {
    // The part before `how` is 31 characters long, so `how` starts at column 32, and the expected
    // positions of the refused texts count from there. Changing the asset name or a blank here
    // shifts all of those columns.
    return "(files: [(asset: \"a.png\", how: " + std::string(how) + ")], ours: [], replaced: [])";
}

// The text mixes the forms the reader has to take: fields in another order, an alpha left out,
// written as None or as a bare string, whole numbers for floats, an exponent, trailing commas and
// a comment after the end.
TEST(ParseMapping, ReadsEachKind) {
    const auto m = parse_mapping(
        "(\n"
        "  files: [\n"
        "    (asset: \"a\", how: Copy(\"game/data/a.dts\")),\n"
        "    (asset: \"b\", how: Image(from: \"game/data/b.jpg\", upscaled: false)),\n"
        "    (asset: \"c\", how: Image(from: \"game/data/c.jpg\", alpha: None, upscaled: true)),\n"
        "    (asset: \"d\", how: Image(upscaled: true, alpha: \"game/data/d.alpha.jpg\",\n"
        "                               from: \"game/data/d.jpg\")),\n"
        "    (asset: \"e\", how: Ifl(\"game/data/e.ifl\")),\n"
        "    (how: Dml(from: \"game/data/f.dml\", keep: 5000000000), asset: \"f\"),\n"
        "    (asset: \"g\", how: Terrain(\"game/data/g.ter\")),\n"
        "    (asset: \"h\", how: Mission(\"game/data/h.mis\")),\n"
        "    (asset: \"i\", how: Recolour(from: \"b\", hue: -338, min_saturation: 0.5,\n"
        "                                  value: 1e0, thicken: 3, at_width: 4294967295)),\n"
        "    (asset: \"j\", how: Sound(from: [\"a\", \"b\"], filter: \"[0:a][1:a]amix[out]\",\n"
        "                               level: Lufs(-19.5))),\n"
        "    (asset: \"k\", how: NormalMap(\"b\")),\n"
        "    (asset: \"l\", how: Picture(mission: \"l\", camera: (1, 2, 3, 4.5, -5, 60.0),\n"
        "                                 game_file: \"game/client/ui/l.jpg\")),\n"
        "    (asset: \"m\", how: Picture(mission: \"m\", camera: (0, 0, 0, 0, 0, 0),\n"
        "                                 game_file: None)),\n"
        "    (asset: \"n\", how: Picture(mission: \"n\", camera: (0, 0, 0, 0, 0, 0))),\n"
        "  ],\n"
        "  ours: [\"o\"],\n"
        "  replaced: [(\"game/data/p.ogg\", \"o\")],\n"
        ")\n"
        "// the end\n");
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_EQ(m->files.size(), 14u);
    EXPECT_EQ(std::get<how::Copy>(m->files[0].how).game_path, "game/data/a.dts");
    EXPECT_FALSE(std::get<how::Image>(m->files[1].how).alpha);
    EXPECT_FALSE(std::get<how::Image>(m->files[2].how).alpha);
    EXPECT_EQ(std::get<how::Image>(m->files[3].how).alpha, "game/data/d.alpha.jpg");
    EXPECT_EQ(std::get<how::Image>(m->files[3].how).from, "game/data/d.jpg");
    EXPECT_EQ(std::get<how::Ifl>(m->files[4].how).game_path, "game/data/e.ifl");
    EXPECT_EQ(m->files[5].asset, "f");
    // More than 32 bits can hold, so keep has to be read as a wider number. thicken refuses the
    // same 5000000000 as out of bounds.
    EXPECT_EQ(std::get<how::Dml>(m->files[5].how).keep, 5'000'000'000u);
    EXPECT_EQ(std::get<how::Terrain>(m->files[6].how).game_path, "game/data/g.ter");
    EXPECT_EQ(std::get<how::Mission>(m->files[7].how).game_path, "game/data/h.mis");
    const auto& r = std::get<how::Recolour>(m->files[8].how);
    EXPECT_EQ(r.hue, -338.0f);
    EXPECT_EQ(r.value, 1.0f);
    EXPECT_EQ(r.thicken, 3u);
    // The largest unsigned 32-bit value, accepted as the upper end of the range.
    EXPECT_EQ(r.at_width, 4'294'967'295u);
    const auto& s = std::get<how::Sound>(m->files[9].how);
    EXPECT_EQ(s.from, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(std::get<how::Lufs>(s.level).value, -19.5f);
    EXPECT_EQ(std::get<how::NormalMap>(m->files[10].how).asset, "b");
    const auto& l = std::get<how::Picture>(m->files[11].how);
    EXPECT_EQ(l.camera, (std::array<float, 6>{1, 2, 3, 4.5f, -5, 60}));
    EXPECT_EQ(l.game_file, "game/client/ui/l.jpg");
    EXPECT_FALSE(std::get<how::Picture>(m->files[12].how).game_file);
    EXPECT_FALSE(std::get<how::Picture>(m->files[13].how).game_file);
    EXPECT_EQ(m->ours, std::vector<std::string>{"o"});
    EXPECT_EQ(m->replaced.size(), 1u);
}

// Unknown fields stand at three levels, in the mapping, in an entry and inside a kind. The skipped
// note holds a list with a struct in it, so skipping has to pass over a whole nested value to find
// the next field.
TEST(ParseMapping, SkipsUnknownFields) {
    const auto m = parse_mapping(
        "(version: 3, files: [(asset: \"a.png\", note: [1, (x: \"y\")], how: "
        "Image(from: \"game/data/a.jpg\", size: 64, upscaled: true))], ours: [], replaced: [])");
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_EQ(m->files.size(), 1u);
    EXPECT_EQ(m->files[0].asset, "a.png");
    EXPECT_EQ(std::get<how::Image>(m->files[0].how).from, "game/data/a.jpg");
}

TEST(ParseMapping, RefusesWithTheReadersMessage) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Positions are line:column with the end exclusive. In the first row 5.0 covers columns 83 to
    // 85 and is reported as 1:83-1:86, the last element read when the sixth was missing. A missing
    // field is likewise reported at the last value read, such as None at 1:70-1:74.
    const Case kCases[] = {
        {with_how("Picture(mission: \"m\", camera: (1.0, 2.0, 3.0, 4.0, 5.0))"),
         "1:83-1:86: Expected an array of length 6 but found 5 elements instead"},
        {with_how("Imag(from: \"game/data/a.jpg\", upscaled: true)"),
         "1:32-1:36: Unexpected variant named `Imag` in enum `How`, expected one of `Copy`, "
         "`Image`, `Ifl`, `Dml`, `Terrain`, `Mission`, `Recolour`, `Sound`, `NormalMap`, or "
         "`Picture` instead"},
        {with_how("Recolour(from: \"a\", hue: 0.0, min_saturation: 0.0, value: 0.0, "
                  "thicken: -1, at_width: 0)"),
         "1:104-1:106: Integer is out of bounds"},
        {with_how("Recolour(from: \"a\", hue: 0.0, min_saturation: 0.0, value: 0.0, "
                  "thicken: 5000000000, at_width: 0)"),
         "1:104-1:114: Integer is out of bounds"},
        {with_how("Image(from: \"game/data/a.jpg\", alpha: None)"),
         "1:70-1:74: Unexpected missing field named `upscaled` in `Image`"},
        {with_how("Image(from: \"game/data/a.jpg\", from: \"game/data/b.jpg\", upscaled: true)"),
         "1:63-1:67: Unexpected duplicate field named `from` in `Image`"},
        {with_how("Sound(from: [\"a\"], filter: \"[0:a]anull[out]\", level: Loud(-3.0))"),
         "1:85-1:89: Unexpected variant named `Loud` in enum `Level`, expected either `Lufs` or "
         "`Peak` instead"},
        {with_how("Sound(from: \"a\", filter: \"[0:a]anull[out]\", level: Lufs(-3.0))"),
         "1:43-1:44: Expected opening `[`"},
        {with_how("Dml(from: \"game/data/a.dml\", keep: 1.5)"), "1:67-1:70: Expected integer"},
        {"(files: [], ours: [], replaced: [(\"a\", \"b\", \"c\")])",
         "1:44-1:45: Expected closing `)`"},
        {"(files: [], ours: [], replaced: [(\"a\")])",
         "1:35-1:38: Expected a tuple of size 2 but found one element instead"},
        {with_how("Image Image(from: \"a\", upscaled: true)"), "1:37-1:38: Expected opening `(`"},
        {"(files: [], ours: [])",
         "1:20-1:21: Unexpected missing field named `replaced` in `Mapping`"},
        {"(files: [(how: Copy(\"game/data/a.dts\"))], ours: [], replaced: [])",
         "1:38-1:39: Unexpected missing field named `asset` in `Entry`"},
        {"(files: [], ours: [], replaced: []) x", "1:36-1:37: Non-whitespace trailing characters"},
    };
    // A skipped field's value counts against the same 128 levels.
    auto nested = [](std::size_t depth) {
        // The opening brackets start at column 71, after the 31 characters of with_how and 39 of
        // this text. The error at column 191 is thus at the 121st bracket, ahead of 128, because
        // the structures around the list use up levels as well.
        return with_how("Image(from: \"a\", upscaled: true, deep: " + std::string(depth, '[') +
                        std::string(depth, ']') + ")");
    };
    EXPECT_TRUE(parse_mapping(nested(100)).ok());
    const auto deep = parse_mapping(nested(130));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "1:191-1:192: " + std::string(ron::kRecursionLimitText));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto m = parse_mapping(c.text);
        ASSERT_FALSE(m.ok());
        EXPECT_EQ(m.error(), c.error);
    }
}

}  // namespace
}  // namespace kr::import
