/*
 * Checks, with tables of cases, how an import entry is classified: the stage it runs in, whether
 * it is optional, whether it is tutorial art, and which install files it reads and needs. The
 * answers come from the entry's kind and its path strings alone, so no files are set up. A case
 * that fails does not stop the ones after it, and the trace names it.
 */
#include "import/entry_class.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/import_options.h"

namespace kr::import {
namespace {

using Paths = std::vector<std::string>;

// A Copy is sorted by the ending of its install path, not of its asset: Tank01.DTS is a model
// whatever its case, while x.dts.bak goes with the sounds although the asset is called x.dts. The
// other kinds have one stage each in these cases, whatever their paths.
TEST(EntryClass, EachKindHasItsStage) {
    struct Case {
        Entry entry;
        std::uint8_t stage;
    };
    const Case cases[] = {
        {{"models/tanks/tank01.dts", how::Copy{"game/data/shapes/tanks/Tank01.DTS"}}, kStageModels},
        {{"models/tanks/tank02.dts", how::Copy{"game/data/shapes/tanks/Tank02.dts"}}, kStageModels},
        {{"sound/sfx/vent.ogg", how::Copy{"game/data/sound/vent.ogg"}}, kStageSounds},
        {{"models/x.dts", how::Copy{"game/data/shapes/x.dts.bak"}}, kStageSounds},
        {{"models/tanks/tank01.png", how::Image{"game/data/t.jpg", std::nullopt, true}},
         kStageTextures},
        {{"models/tanks/ltread.ifl", how::Ifl{"game/data/LTread.ifl"}}, kStageTextures},
        {{"sky/skyblue.dml", how::Dml{"game/data/skies/SkyBlue.dml", 5}}, kStageTextures},
        {{"missions/kr1_1.ter", how::Terrain{"game/data/missions/KR1_1.ter"}}, kStageMaps},
        {{"missions/kr1_1.ron", how::Mission{"game/data/missions/KR1_1.mis"}}, kStageMaps},
        {{"models/x.png", how::Recolour{"models/y.png", -338, 0.2f, 1, 3, 128}},
         kStageWeaponEffects},
        {{"sound/sfx/x.ogg", how::Sound{{"sound/sfx/y.ogg"}, "", how::Peak{-1}}},
         kStageWeaponEffects},
        {{"models/x.normal.png", how::NormalMap{"models/x.png"}}, kStageNormalMaps},
        {{"missions/kr1_1.png", how::Picture{"kr1_1", {}, std::nullopt}}, kStagePictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.asset);
        EXPECT_EQ(entry_stage(c.entry), c.stage);
    }
}

TEST(EntryClass, PicturesAndInterfaceSoundsAndArtAreOptional) {
    // One source shared by the Copy cases leaves the asset path as the only thing that can change
    // the answer. The prefix must start the path and include its slash, so models/ui/x.png and a
    // bare "ui" are both required entries.
    const how::Copy copy{"game/data/x"};
    struct Case {
        Entry entry;
        bool optional;
    };
    const Case cases[] = {
        {{"missions/kr1_1.png", how::Picture{"kr1_1", {}, "game/client/ui/Missions/KR1_1.jpg"}},
         true},
        {{"ui/icons/lives.png", copy}, true},
        {{"sound/ui/ticktoc.wav", copy}, true},
        {{"sound/music/b1.ogg", copy}, true},
        {{"sound/voice/voczoom.ogg", copy}, true},
        {{"sound/sfx/vent.ogg", copy}, false},
        {{"models/ui/x.png", copy}, false},
        {{"UI/icons/lives.png", copy}, false},  // the prefixes are exact
        {{"ui", copy}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.asset);
        EXPECT_EQ(is_optional_entry(c.entry), c.optional);
    }
}

// The text between "marquee" and ".png" is read as a number from 1 to 8. Leading zeros and a
// single plus are accepted, so "05" is 5 and "+3" is 3; an empty number, a space, a minus or a
// second plus is refused. The words around the number must match in case.
TEST(EntryClass, TutorialArtIsMarqueeOneToEight) {
    struct Case {
        const char* asset;
        bool art;
    };
    const Case cases[] = {
        {"ui/backgrounds/marquee1.png", true},           {"ui/backgrounds/marquee8.png", true},
        {"ui/backgrounds/marquee+3.png", true},          {"ui/backgrounds/marquee05.png", true},
        {"ui/backgrounds/marquee.png", false},           {"ui/backgrounds/marquee9.png", false},
        {"ui/backgrounds/marquee0.png", false},          {"ui/backgrounds/marquee-1.png", false},
        {"ui/backgrounds/marquee++1.png", false},        {"ui/backgrounds/marquee 1.png", false},
        {"ui/backgrounds/marquee4294967297.png", false},  // beyond 32 bits, not 1
        {"ui/backgrounds/marquee1.png.png", false},      {"ui/backgrounds/marquee1.PNG", false},
        {"ui/backgrounds/marqueebackground.png", false}, {"ui/backgrounds/Marquee1.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        EXPECT_EQ(is_tutorial_art(c.asset), c.art);
    }
}

// What an entry reads can be more than it needs: an Image with an alpha picture reads both files
// but needs only the first. Recolour, Sound and NormalMap name assets as their sources, so they
// list no install files. The lists are compared in order, the colour picture before its alpha.
TEST(EntryClass, TheInstallFilesAnEntryReadsAndNeeds) {
    struct Case {
        How how;
        Paths reads;
        Paths needs;
    };
    const Case cases[] = {
        {how::Copy{"game/data/a.dts"}, {"game/data/a.dts"}, {"game/data/a.dts"}},
        {how::Image{"game/data/t.jpg", "game/data/t.alpha.jpg", true},
         {"game/data/t.jpg", "game/data/t.alpha.jpg"},
         {"game/data/t.jpg"}},
        {how::Image{"game/data/t.jpg", std::nullopt, false},
         {"game/data/t.jpg"},
         {"game/data/t.jpg"}},
        {how::Ifl{"game/data/a.ifl"}, {"game/data/a.ifl"}, {"game/data/a.ifl"}},
        {how::Dml{"game/data/a.dml", 5}, {"game/data/a.dml"}, {"game/data/a.dml"}},
        {how::Terrain{"game/data/a.ter"}, {"game/data/a.ter"}, {"game/data/a.ter"}},
        {how::Mission{"game/data/a.mis"}, {"game/data/a.mis"}, {"game/data/a.mis"}},
        {how::Recolour{"models/a.png", 0, 0, 0, 0, 0}, {}, {}},
        {how::Sound{{"sound/sfx/a.ogg"}, "", how::Lufs{-19}}, {}, {}},
        {how::NormalMap{"models/a.png"}, {}, {}},
        {how::Picture{"a", {}, "game/client/ui/Missions/A.jpg"},
         {"game/client/ui/Missions/A.jpg"},
         {"game/client/ui/Missions/A.jpg"}},
        {how::Picture{"a", {}, std::nullopt}, {}, {}},
    };
    for (const Case& c : cases) {
        // These cases have no asset name, so the trace shows the index of the kind held in the
        // variant.
        SCOPED_TRACE(c.how.index());
        EXPECT_EQ(entry_game_files(c.how), c.reads);
        EXPECT_EQ(required_game_files(c.how), c.needs);
    }
}

}  // namespace
}  // namespace kr::import
