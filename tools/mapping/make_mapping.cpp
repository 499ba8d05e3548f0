// Writes the importer's mapping (mapping.ron) from the tables below: every
// asset file the import makes, how it is made and from which file of the
// earlier game's installation, and the project's own files.
//
//   make_mapping <dir>
//
// Writes <dir>/mapping.ron. Built with the project (target make_mapping) and
// run by hand from the source tree; its output is committed and carried by
// the program:
//
//   build/tools/mapping/make_mapping src/import
//
// A test checks that it still makes exactly the committed bytes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ron/writer.h"
#include "text_lines.h"

namespace {

// The asset directories of the rows that read the install, their game
// directory and their files. The kind of a file follows from its name.
struct Directory {
    // Ends with a slash, since the file name is appended to it directly. entry_of compares it with
    // "missions/" to choose the mission rules, so that spelling matters.
    std::string_view assets;
    // Also ends with a slash. Several rows may read the same game directory: the tanks' shapes
    // directory feeds effects, projectiles, reticles and tanks.
    std::string_view game;
    // Names on the asset side, with the asset's extension. The stem and extension on the install
    // side are worked out in entry_of, so kr1_1.ron here stands for KR1_1.mis there.
    std::vector<std::string_view> names;
};

// A file gets an entry from the install tables only by being listed here. That includes the ones
// made from other assets, such as mortarreticle.png and mortarfire.ogg: their rows in kRecolours
// and kSounds say how, but add no entry by themselves. The order of rows and names does not reach
// the output, because make_text sorts the entries.
const std::vector<Directory> kDirectories = {
    {"missions/",
     "game/data/missions/",
     {"bluebrain.png",   "bluebrain.ron", "greenbrain.png", "greenbrain.ron", "kr1_1.png",
      "kr1_1.ron",       "kr1_1.ter",     "kr1_2.png",      "kr1_2.ron",      "kr1_2.ter",
      "kr1_3.png",       "kr1_3.ron",     "kr1_3.ter",      "kr1_4.png",      "kr1_4.ron",
      "kr1_4.ter",       "kr1_5.png",     "kr2_1.png",      "kr2_1.ron",      "kr2_1.ter",
      "kr2_2.png",       "kr2_2.ron",     "kr2_2.ter",      "kr2_3.png",      "kr2_3.ron",
      "kr2_3.ter",       "kr2_4.png",     "kr2_4.ron",      "kr2_4.ter",      "kr2_5.png",
      "kr3_1.png",       "kr3_1.ron",     "kr3_1.ter",      "kr3_2.png",      "kr3_2.ron",
      "kr3_2.ter",       "kr3_3.png",     "kr3_3.ron",      "kr3_3.ter",      "kr3_4.png",
      "kr3_4.ron",       "kr3_4.ter",     "kr3_5.png",      "kr4_1.png",      "kr4_2.png",
      "poweruptest.png", "redbrain.png",  "redbrain.ron",   "target.ron"}},
    {"models/effects/",
     "game/data/shapes/tanks/",
     {"areaexplosion.dts", "areaexplosion.png", "bouncebump.png", "bounceexplosion.dts",
      "bounceexplosion01.png", "defaultexplosion.dts", "smoke.png", "tankexplosion.ifl",
      "tankexplosion01.png", "tankexplosion02.png", "tankexplosion03.png", "tankexplosion04.png",
      "tankexplosion05.png", "tankexplosion06.png"}},
    {"models/items/",
     "game/data/shapes/Common/",
     {"boostarrow.ifl",      "boostarrow01.png",    "boostarrow02.png",     "boostarrow03.png",
      "boostarrow04.png",    "boostpad.dts",        "boostpad.png",         "electro.ifl",
      "electro01.png",       "electro02.png",       "electro03.png",        "electroball.png",
      "health.dts",          "health.ifl",          "health.png",           "healthflash.png",
      "healthlight01.png",   "healthlight02.png",   "healthlight03.png",    "healthlight04.png",
      "healthlight05.png",   "healthlight06.png",   "healthlight07.png",    "jet.png",
      "jumppad.dts",         "powerup.dts",         "powerup.ifl",          "powerup.png",
      "powerupflash.png",    "powerupglass.png",    "powerupglassspec.png", "poweruplight01.png",
      "poweruplight02.png",  "poweruplight03.png",  "poweruplight04.png",   "poweruplight05.png",
      "poweruplight06.png",  "poweruplight07.png",  "rechageglass.png",     "recharge.dts",
      "rechargelight.ifl",   "rechargelight01.png", "rechargelight02.png",  "rechargelight03.png",
      "rechargelight04.png", "rechargelight05.png", "rechargelight06.png",  "rechargemap.png",
      "scrumball.dts",       "scrumball.ifl",       "scrumball.png",        "scrumgoal.dts",
      "scrumgoal.ifl",       "scrumgoal01.png",     "scrumgoal02.png",      "scrumgoal03.png",
      "scrumgoal04.png",     "scrumgoal05.png",     "scrumgoal06.png",      "scrumgoal07.png",
      "scrumgoal08.png"}},
    {"models/markers/", "game/data/shapes/markers/", {"octahedron.dts"}},
    {"models/projectiles/",
     "game/data/shapes/tanks/",
     {"areaprojectile.png", "bounceprojectile.png", "defaultprojectile.png", "mortarprojectile.png",
      "speedyprojectile.png"}},
    {"models/props/blue/",
     "game/data/shapes/Blue/",
     {"bones.dts", "dragonbone.png", "fishbone.png", "fishbones.dts", "rockblue01.dts",
      "rockblue01.png", "rockblue02.dts", "rockblue03.dts", "treeblue01.dts", "treeblue01bark.png",
      "treeblue02.dts", "treeblue03.dts", "treeblue04.dts", "treeblue05.dts", "treeblue06.dts"}},
    {"models/props/green/",
     "game/data/shapes/Green/",
     {"rockgreen01.dts", "rockgreen01.png", "rockgreen02.dts", "rockgreen03.dts", "rockgreen04.dts",
      "rockgreen05.dts", "treegreen01.dts", "treegreen01bark.png", "treegreen01branch.png",
      "treegreen02.dts", "treegreen03.dts"}},
    {"models/props/red/",
     "game/data/shapes/Red/",
     {"obsidian.png", "rockred01.dts", "rockred02.dts", "rockred03.dts"}},
    {"models/reticles/",
     "game/data/shapes/tanks/",
     {"bouncereticle.png", "mortarreticle.png", "reticle.png", "reticlespot.png",
      "speedyreticle.png", "splashreticle.png"}},
    {"models/tanks/",
     "game/data/shapes/tanks/",
     {"bossglass.png",   "bossglassspec.png", "bot01.dts",       "bot01.png",
      "bot02.dts",       "bot02.png",         "bot03.dts",       "bot03.png",
      "brain.dts",       "brain.png",         "brainglass.png",  "brainjar01.dts",
      "brainjar01.png",  "brainjar02.dts",    "brainjar02.png",  "brainjar03.dts",
      "brainjar03.png",  "brainjar04.dts",    "brainjar04.png",  "ltread.ifl",
      "muzzleflash.png", "rtread.ifl",        "tank01.dts",      "tank01.png",
      "tank02.dts",      "tank02.png",        "tank03.dts",      "tank03.png",
      "tank04.dts",      "tank04.png",        "tank05.dts",      "tanktread01.png",
      "tanktread02.png", "tanktread03.png",   "tanktread04.png", "tanktread05.png",
      "tanktread06.png", "tanktread07.png"}},
    {"models/volcano/",
     "game/data/shapes/Common/",
     {"volcano.dts", "volcano.png", "volcanobump.png", "volcanoexplosion.png", "volcanorock.png",
      "volcanorock01.dts"}},
    {"sky/",
     "game/data/skies/",
     {"day_0001.png", "day_0002.png", "day_0003.png", "day_0004.png", "day_0005.png", "sky_day.dml",
      "skyblue.dml", "skyblue01.png", "skyblue02.png", "skyblue03.png", "skyblue04.png",
      "skyblue05.png", "skyred.dml", "skyred01.png", "skyred02.png", "skyred03.png", "skyred04.png",
      "skyred05.png"}},
    {"sound/music/",
     "game/data/sound/",
     {"b1.ogg", "b3.ogg", "g1.ogg", "g2.ogg", "g3.ogg", "r1.ogg", "r3.ogg"}},
    {"sound/sfx/",
     "game/data/sound/",
     {"activatepup.ogg",
      "bouncebounce.ogg",
      "bouncevolcano.ogg",
      "dryfire.wav",
      "eject.ogg",
      "erupt.ogg",
      "explode.ogg",
      "explodearea.ogg",
      "explodehit.ogg",
      "explodehityou.ogg",
      "explodemortar.ogg",
      "explodescatter.ogg",
      "explodevolcano.ogg",
      "fireproj.ogg",
      "groundcoll.ogg",
      "mortarfire.ogg",
      "pickuppup.ogg",
      "scatterfire.ogg",
      "softcoll.ogg",
      "staticcoll.ogg",
      "tankcoll.ogg",
      "tankdamage.ogg",
      "tankengine.ogg",
      "tankidle.ogg",
      "ufo.ogg",
      "vent.ogg",
      "zap.ogg"}},
    {"sound/ui/",
     "game/data/sound/",
     {"mousedown.wav", "mouseover.wav", "spbonus.ogg", "spcount1.ogg", "spcount2.wav",
      "spextra.ogg", "spquick.ogg", "spsurvival.ogg", "ticktoc.wav"}},
    {"sound/voice/", "game/data/sound/", {"voczoom.ogg"}},
    {"terrain/blue/",
     "game/data/terrains/BlueTerrain/",
     {"blueterrain01.png", "blueterrain02.png", "blueterrain03.png", "blueterrain04.png"}},
    {"terrain/detail/", "game/data/terrains/details/", {"detail1.png"}},
    {"terrain/green/",
     "game/data/terrains/FTerrain/",
     {"fterrain01.png", "fterrain02.png", "fterrain03.png", "fterrain04.png"}},
    {"terrain/red/",
     "game/data/terrains/RedTerrain/",
     {"redterrain01.png", "redterrain02.png", "redterrain03.png", "redterrain04.png"}},
    {"ui/backgrounds/",
     "game/client/ui/backgrounds/",
     {"marquee1.png", "marquee2.png", "marquee3.png", "marquee4.png", "marquee5.png",
      "marquee6.png", "marquee7.png", "marquee8.png", "marqueebackground.png"}},
    {"ui/hud/", "game/client/ui/", {"lagicon.png", "radar_base.png"}},
    {"ui/icons/",
     "game/client/ui/bitmaps/",
     {"bluedot.png", "brainicon.png", "bronzebothead.png", "goldbothead.png", "greendot.png",
      "lives.png", "reddot.png", "silverbothead.png"}},
};

// The stems whose capitalisation in the install differs from the asset's
// (the install lookup ignores case; these keep the names people know).
const std::map<std::string_view, std::string_view> kInstallStems = {
    {"bluebrain", "BlueBrain"}, {"greenbrain", "GreenBrain"}, {"redbrain", "RedBrain"},
    {"kr1_1", "KR1_1"},         {"kr1_2", "KR1_2"},           {"kr1_3", "KR1_3"},
    {"kr1_4", "KR1_4"},         {"kr2_1", "KR2_1"},           {"kr2_2", "KR2_2"},
    {"kr2_3", "KR2_3"},         {"kr2_4", "KR2_4"},           {"kr3_1", "KR3_1"},
    {"kr3_2", "KR3_2"},         {"kr3_3", "KR3_3"},           {"kr3_4", "KR3_4"},
    {"tank01", "Tank01"},       {"tank02", "Tank02"},         {"tank03", "Tank03"},
    {"tank04", "Tank04"},       {"tank05", "Tank05"},         {"skyblue", "SkyBlue"},
    {"skyred", "SkyRed"},
};

// Pictures whose game file is a .png rather than a .jpg.
const std::set<std::string_view> kPngSources = {
    "models/effects/bouncebump.png",
    "models/effects/smoke.png",
    "models/items/electro01.png",
    "models/items/electro02.png",
    "models/items/electro03.png",
    "models/items/healthflash.png",
    "models/items/jet.png",
    "models/items/powerupflash.png",
    "models/items/powerupglass.png",
    "models/items/powerupglassspec.png",
    "models/items/rechageglass.png",
    "models/items/scrumgoal01.png",
    "models/items/scrumgoal02.png",
    "models/items/scrumgoal03.png",
    "models/items/scrumgoal04.png",
    "models/items/scrumgoal05.png",
    "models/items/scrumgoal06.png",
    "models/items/scrumgoal07.png",
    "models/items/scrumgoal08.png",
    "models/reticles/bouncereticle.png",
    "models/reticles/reticle.png",
    "models/reticles/reticlespot.png",
    "models/reticles/speedyreticle.png",
    "models/reticles/splashreticle.png",
    "models/tanks/bossglass.png",
    "models/tanks/bossglassspec.png",
    "models/tanks/brainglass.png",
    "models/tanks/muzzleflash.png",
    "models/volcano/volcanobump.png",
    "models/volcano/volcanoexplosion.png",
    "ui/hud/lagicon.png",
};

// Pictures with a transparency mask beside them.
const std::set<std::string_view> kWithAlpha = {
    "models/effects/areaexplosion.png",
    "models/effects/bounceexplosion01.png",
    "models/effects/tankexplosion01.png",
    "models/effects/tankexplosion02.png",
    "models/effects/tankexplosion03.png",
    "models/effects/tankexplosion04.png",
    "models/effects/tankexplosion05.png",
    "models/effects/tankexplosion06.png",
    "models/projectiles/areaprojectile.png",
    "models/projectiles/bounceprojectile.png",
    "models/projectiles/defaultprojectile.png",
    "models/projectiles/speedyprojectile.png",
    "models/props/green/treegreen01branch.png",
    "ui/backgrounds/marquee1.png",
    "ui/backgrounds/marquee2.png",
    "ui/backgrounds/marquee3.png",
    "ui/backgrounds/marquee4.png",
    "ui/backgrounds/marquee5.png",
    "ui/backgrounds/marquee6.png",
    "ui/backgrounds/marquee7.png",
    "ui/backgrounds/marquee8.png",
    "ui/hud/radar_base.png",
    "ui/icons/bluedot.png",
    "ui/icons/brainicon.png",
    "ui/icons/bronzebothead.png",
    "ui/icons/goldbothead.png",
    "ui/icons/greendot.png",
    "ui/icons/lives.png",
    "ui/icons/reddot.png",
    "ui/icons/silverbothead.png",
};

// The pictures that are not upscaled.
const std::set<std::string_view> kNotUpscaled = {
    "ui/icons/bluedot.png",
    "ui/icons/greendot.png",
    "ui/icons/reddot.png",
};

// How the picture of one mission is made. The row is found by the stem of the picture's name, so
// mission must match it exactly, in the asset's lower case.
struct PictureRow {
    std::string_view mission;
    // Written in this order as the camera tuple; picture() goes through all six, so a row that
    // lists fewer would write zeros for the rest.
    float camera[6];
    std::string_view game_file;  // empty: none
};

// Each .png listed under "missions/" needs a row here, or the generator stops in entry_of. The
// rows without a game file are those whose mission file is in ours() and not read from the
// install. Some missions share a view: bluebrain has the numbers of kr2_2, greenbrain those of
// kr1_1 and redbrain those of kr3_3, so a changed view may have to be changed twice.
const std::vector<PictureRow> kPictures = {
    {"bluebrain",
     {-58.147f, -34.17f, 130.887f, 153.274f, -6.134f, 66.721f},
     "game/client/ui/Missions/BlueBrain.jpg"},
    {"greenbrain",
     {-28.37f, 68.9f, 140.137f, 97.411f, -1.937f, 49.345f},
     "game/client/ui/Missions/GreenBrain.jpg"},
    {"kr1_1",
     {-28.37f, 68.9f, 140.137f, 97.411f, -1.937f, 49.345f},
     "game/client/ui/Missions/KR1_1.jpg"},
    {"kr1_2", {169.0f, 0.0f, 143.5f, 250.2f, -2.5f, 53.0f}, "game/client/ui/Missions/KR1_2.jpg"},
    {"kr1_3",
     {1.835f, -47.336f, 111.831f, 25.465f, -14.686f, 58.93f},
     "game/client/ui/Missions/KR1_3.jpg"},
    {"kr1_4",
     {-78.086f, 163.701f, 89.616f, 192.932f, -1.958f, 55.406f},
     "game/client/ui/Missions/KR1_4.jpg"},
    {"kr1_5", {-110.0f, -110.0f, 145.0f, 38.0f, -16.0f, 60.0f}, ""},
    {"kr2_1", {121.0f, -25.0f, 111.0f, 178.0f, 9.0f, 56.0f}, "game/client/ui/Missions/KR2_1.jpg"},
    {"kr2_2",
     {-58.147f, -34.17f, 130.887f, 153.274f, -6.134f, 66.721f},
     "game/client/ui/Missions/KR2_2.jpg"},
    {"kr2_3",
     {92.257f, 20.093f, 152.527f, 238.176f, -19.267f, 90.487f},
     "game/client/ui/Missions/KR2_3.jpg"},
    {"kr2_4",
     {12.367f, -53.115f, 101.4f, 335.802f, 5.861f, 60.345f},
     "game/client/ui/Missions/KR2_4.jpg"},
    {"kr2_5", {22.0f, -112.0f, 125.0f, -11.0f, 1.0f, 46.0f}, ""},
    {"kr3_1",
     {26.121f, 246.159f, 204.692f, 164.51f, -14.083f, 65.424f},
     "game/client/ui/Missions/KR3_1.jpg"},
    {"kr3_2",
     {-163.887f, 109.735f, 136.877f, 139.612f, -2.715f, 55.915f},
     "game/client/ui/Missions/KR3_2.jpg"},
    {"kr3_3",
     {157.556f, -281.65f, 140.598f, 318.981f, -3.064f, 50.581f},
     "game/client/ui/Missions/KR3_3.jpg"},
    {"kr3_4",
     {-24.218f, -157.918f, 138.092f, 25.044f, -1.901f, 59.078f},
     "game/client/ui/Missions/KR3_4.jpg"},
    {"kr3_5", {-134.0f, 44.0f, 106.0f, 106.0f, 18.0f, 100.0f}, ""},
    {"kr4_1", {-5.871f, -19.07f, 107.272f, 18.0f, -3.465f, 105.0f}, ""},
    {"kr4_2", {8.402f, -43.552f, 132.121f, 344.0f, 1.07f, 100.0f}, ""},
    {"poweruptest", {0.0f, -125.0f, 116.0f, 0.0f, -8.0f, 64.0f}, ""},
    {"redbrain",
     {157.556f, -281.65f, 140.598f, 318.981f, -3.064f, 50.581f},
     "game/client/ui/Missions/RedBrain.jpg"},
};

// One picture made from another by a change of colour. Both paths are asset paths, not install
// paths, and asset must also be listed in kDirectories for the row to be used.
struct RecolourRow {
    std::string_view asset;
    std::string_view from;
    float hue;
    float min_saturation;
    float value;
    // Written as whole numbers, unlike the floats above. The row for the reticle uses both this
    // and at_width; the row for the projectile leaves both at 0.
    unsigned thicken;
    unsigned at_width;
};

// The rows are tried before the rules by extension. Without its row, mortarreticle.png would be
// taken as a plain image and looked for in the install as mortarreticle.jpg.
const std::vector<RecolourRow> kRecolours = {
    {"models/projectiles/mortarprojectile.png", "models/projectiles/areaprojectile.png", 22.0f,
     0.75f, 0.9f, 0, 0},
    {"models/reticles/mortarreticle.png", "models/reticles/splashreticle.png", 26.0f, 0.85f, 1.0f,
     7, 128},
};

// One sound mixed from other sounds by an ffmpeg filter graph, then brought to a level. As with
// the recoloured pictures, asset must be in kDirectories too.
struct SoundRow {
    std::string_view asset;
    // Asset paths of the inputs. Their order counts: the filter calls the first one [0:a] and the
    // second one [1:a], so swapping them swaps their treatment.
    std::vector<std::string_view> from;
    // Takes the inputs by number and ends in the label [out]. The number of inputs it names has to
    // agree with the length of from.
    std::string_view filter;
    // Becomes the name of the variant around db, as in Lufs(-13), and is written without quotes.
    std::string_view level;  // "Lufs" or "Peak"
    float db;
};

// In the filters, asetrate changes pitch and length together and aresample brings the rate back to
// 44100. For a source sampled at 44100, asetrate=22050 plays at half speed, so the 0.45 s cut of
// explode.ogg in mortarfire lasts 0.9 s and sounds an octave lower. normalize=0 keeps amix from
// scaling the inputs down, which is why the quieter parts carry their own volume. In scatterfire
// one shot is split into four, three of them delayed by 17, 36 and 58 ms.
const std::vector<SoundRow> kSounds = {
    {"sound/sfx/explodemortar.ogg",
     {"sound/sfx/explodevolcano.ogg", "sound/sfx/explodearea.ogg"},
     "[0:a]asetrate=37485,aresample=44100[v];[1:a]asetrate=33075,aresample=44100,volume=0.8[a];"
     "[v][a]amix=inputs=2:duration=longest:normalize=0,bass=g=4:f=90,afade=t=out:st=2.0:d=0.8["
     "out]",
     "Lufs",
     -11.4f},
    {"sound/sfx/explodescatter.ogg",
     {"sound/sfx/explode.ogg"},
     "[0:a]atrim=0:0.3,asetpts=PTS-STARTPTS,asetrate=70560,aresample=44100,highpass=f=450,afade="
     "t=out:st=0.08:d=0.14[out]",
     "Peak",
     -6.0f},
    {"sound/sfx/mortarfire.ogg",
     {"sound/sfx/fireproj.ogg", "sound/sfx/explode.ogg"},
     "[0:a]asetrate=27342,aresample=44100,bass=g=6:f=110[f];[1:a]atrim=0:0.45,asetpts=PTS-"
     "STARTPTS,asetrate=22050,aresample=44100,lowpass=f=380,volume=0.7[e];[f][e]amix=inputs=2:"
     "duration=longest:normalize=0[out]",
     "Lufs",
     -13.0f},
    {"sound/sfx/scatterfire.ogg",
     {"sound/sfx/fireproj.ogg"},
     "[0:a]atrim=0:0.5,asetpts=PTS-STARTPTS,asplit=4[a][b][c][d];[a]asetrate=52038,aresample="
     "44100[a1];[b]asetrate=58212,aresample=44100,adelay=17,volume=0.8[b1];[c]asetrate=55125,"
     "aresample=44100,adelay=36,volume=0.75[c1];[d]asetrate=62622,aresample=44100,adelay=58,"
     "volume=0.6[d1];[a1][b1][c1][d1]amix=inputs=4:duration=longest:normalize=0,highpass=f=280["
     "out]",
     "Lufs",
     -13.7f},
};

// The project's own files, in the order of the program's built-in files.
std::vector<std::string> ours() {
    // The order of the calls is the order of the "ours" list in the output, which is not sorted.
    // make_text also takes the moon ground pictures from this list to give them normal maps.
    std::vector<std::string> out;
    // Joins the directory to each name without adding a slash, so dir must end with one.
    auto add = [&](std::string_view dir, std::vector<std::string_view> names) {
        for (const auto name : names) {
            out.push_back(std::string(dir) + std::string(name));
        }
    };
    add("data/",
        {"ai.ron", "binds.ron", "cameras.ron", "campaign.ron", "effects.ron", "map_objects.ron",
         "markers.ron", "pickups.ron", "sounds.ron", "tanks.ron", "weapons.ron"});
    add("missions/", {"catalog.ron", "kr1_5.ron", "kr1_5.ter", "kr1_5_macro.png", "kr2_5.ron",
                      "kr2_5.ter", "kr2_5_macro.png", "kr3_5.ron", "kr3_5.ter", "kr3_5_macro.png",
                      "kr4_1.ron", "kr4_1.ter", "kr4_1_macro.png", "kr4_2.ron", "kr4_2.ter",
                      "kr4_2_macro.png", "poweruptest.ron", "poweruptest.ter"});
    add("models/effects/", {"ember.png"});
    add("models/projectiles/",
        {"mortarrocket.dts", "mortarrocket.png", "mortarrockethot.png", "scatterprojectile.png"});
    add("models/props/dev/", {"devbox.dts", "devbox.png"});
    add("models/props/green/", {"driftlog.dts", "driftlog.png", "rowboat.dts", "rowboat.png"});
    add("models/props/halloween/",
        {"halloween.png", "lantern.dts", "lantern_glow.png", "lantern_tall.dts",
         "lantern_tall_glow.png", "pumpkin_carved.dts", "pumpkin_carved_glow.png"});
    // Each of these props is a shape with a picture of the same stem: "lander" gives lander.dts
    // and lander.png, in that order. A prop with a glow picture or another set of files does not
    // fit this loop and needs an add() of its own, as the lantern has.
    for (const std::string_view prop :
         {"basemodule", "boulder", "boulder2", "lander", "landingpad", "radardish", "rockslab",
          "rockspire", "rubble", "solarpanel", "wreck_engine", "wreck_nose", "wreck_pipe",
          "wreck_sphere", "wreck_tank"}) {
        const std::string stem = "models/props/moon/" + std::string(prop);
        out.push_back(stem + ".dts");
        out.push_back(stem + ".png");
    }
    add("models/props/red/", {"darktower.dts", "darktower.png", "darktowerglow.png",
                              "wreck_fighter.dts", "wreck_fighter.png", "wreck_fighter_glow.png"});
    add("models/reticles/", {"scatterreticle.png"});
    add("sky/", {"darkcortex.dml", "darkcortex01.png", "darkcortex02.png", "darkcortex03.png",
                 "darkcortex04.png", "darkcortex05.png", "eclipse.png", "halloween_cloud.png",
                 "halloween_moon.png", "moon.dml", "moon01.png", "moon02.png", "moon03.png",
                 "moon04.png", "moon05.png", "moon_earth.png", "moon_sun.png"});
    add("sound/music/", {"nightdrive.ogg"});
    add("sound/voice/", {"vocarea.ogg", "vocbounce.ogg", "vochealth.ogg", "vocmortar.ogg",
                         "vocreload.ogg", "vocscatter.ogg", "vocspeedy.ogg"});
    add("terrain/detail/", {"moon_detail.png"});
    add("terrain/dev/", {"devgrid.png"});
    add("terrain/green/", {"stream.png"});
    add("terrain/moon/", {"moon_highland_dust.png", "moon_ice.png", "moon_mare_basalt.png",
                          "moon_mare_dark.png", "moon_mare_regolith.png", "moon_rim_rubble.png"});
    add("ui/", {"credits.txt"});
    return out;
}

// Pairs of a file in the install and the project's own file that stands in its place. The game
// path keeps the capitals of the install, the asset path is in lower case, and each asset named
// here is also in ours(). vocmortar.ogg and vocscatter.ogg are in ours() as well but have no pair
// here. The pairs are written in this order.
const std::vector<std::pair<std::string_view, std::string_view>> kReplaced = {
    {"game/data/sound/vocArea.ogg", "sound/voice/vocarea.ogg"},
    {"game/data/sound/vocBounce.ogg", "sound/voice/vocbounce.ogg"},
    {"game/data/sound/vocHealth.ogg", "sound/voice/vochealth.ogg"},
    {"game/data/sound/vocReload.ogg", "sound/voice/vocreload.ogg"},
    {"game/data/sound/vocSpeedy.ogg", "sound/voice/vocspeedy.ogg"},
};

constexpr std::string_view kPictureGameDir = "game/client/ui/Missions/";

// --- Writing ----------------------------------------------------------------

std::string literal(std::string_view text) {
    // Quoting is left to the RON writer, so text from the tables goes through here and is not put
    // between quotes by hand.
    std::string out;
    kr::ron::append_quoted_text(out, text);
    return out;
}

// Takes a float and not a double on purpose of the tables: their values are floats, and the writer
// formats them as such, so 0.9f is not widened first.
std::string number(float value) {
    std::string out;
    kr::ron::append_f32(out, value);
    return out;
}

// Cuts at the last dot and works on whole paths as well: "models/tanks/bot01.png" gives
// "models/tanks/bot01". A name without a dot comes back whole. The result is a view into the
// argument and must not outlive it.
std::string_view stem_of(std::string_view name) {
    return name.substr(0, name.rfind('.'));
}
// Includes the dot, as the comparisons in entry_of expect: "bot01.dts" gives ".dts". The name must
// have a dot; without one, substr gets npos as its start and throws.
std::string_view extension_of(std::string_view name) {
    return name.substr(name.rfind('.'));
}

// Looks up the whole stem, not a part of it: "skyblue" becomes "SkyBlue", while "skyblue01" is not
// in the table and stays as it is.
std::string install_stem(std::string_view stem) {
    const auto it = kInstallStems.find(stem);
    return std::string(it == kInstallStems.end() ? stem : it->second);
}

// One entry's lines below its `how:`, which `how` begins.
struct Entry {
    // The path the entry is sorted by, and the key by which pictures are looked up in the tables.
    std::string asset;
    // Never empty: both builders below put a first line in, and make_text reads it with front().
    // The first line carries the variant's name, and the last one gets the comma that ends the
    // entry's value.
    std::vector<std::pair<int, std::string>> how;  // indentation below the entry, text
};

// For the kinds that need nothing but a path. The whole value fits on one line, which is then both
// the first and the last, for example Copy("game/data/shapes/tanks/Tank01.dts") for tank01.dts.
Entry one_path(std::string asset, std::string_view kind, std::string_view path) {
    return {std::move(asset), {{0, std::string(kind) + "(" + literal(path) + ")"}}};
}

// For the kinds with named fields: an opening line such as "Image(", the fields one level deeper,
// and the closing bracket back at the level of the opening. The levels in fields are relative to
// the variant, so 0 is a field and 1 an item within a field's list. The field texts bring their
// own commas.
Entry with_fields(std::string asset, std::string_view kind,
                  const std::vector<std::pair<int, std::string>>& fields) {
    Entry e{std::move(asset), {{0, std::string(kind) + "("}}};
    for (const auto& [level, text] : fields) {
        e.how.push_back({level + 1, text});
    }
    // Without a comma here, since make_text adds one to the last line of an entry.
    e.how.push_back({0, ")"});
    return e;
}

// Describes a picture taken from the install. from is the full game path with its real extension;
// the tables for the mask and the upscaling are asked by the asset path, so their rows must be
// spelled exactly like directory plus name.
Entry image(const std::string& asset, const std::string& from) {
    // The mask's name comes from the game file, not from the asset: areaexplosion.jpg has
    // areaexplosion.alpha.jpg beside it. The mask is a .jpg whatever the extension of from is.
    const std::string alpha = kWithAlpha.contains(asset)
                                  ? literal(std::string(stem_of(from)) + ".alpha.jpg")
                                  : std::string("None");
    // Upscaling is the rule and the table lists the exceptions, so a new picture is upscaled
    // unless it is added there.
    const bool upscaled = !kNotUpscaled.contains(asset);
    return with_fields(asset, "Image",
                       {{0, "from: " + literal(from) + ","},
                        {0, "alpha: " + alpha + ","},
                        {0, std::string("upscaled: ") + (upscaled ? "true" : "false") + ","}});
}

// asset is the picture's own path and row supplies the rest. An empty game_file turns into None
// instead of an empty string, so that the importer's reader sees an absent value.
Entry picture(const std::string& asset, const PictureRow& row) {
    std::string camera = "camera: (";
    // The comma goes before each number but the first, which leaves none after the sixth: (169, 0,
    // 143.5, ...).
    for (int i = 0; i < 6; ++i) {
        camera += (i == 0 ? "" : ", ") + number(row.camera[i]);
    }
    camera += "),";
    return with_fields(
        asset, "Picture",
        {{0, "mission: " + literal(row.mission) + ","},
         {0, camera},
         {0, "game_file: " +
                 (row.game_file.empty() ? std::string("None") : literal(row.game_file)) + ","}});
}

// Both paths come from the row, so nothing of the install's directory enters the entry; the source
// picture has an entry of its own.
Entry recolour(const RecolourRow& row) {
    return with_fields(std::string(row.asset), "Recolour",
                       {{0, "from: " + literal(row.from) + ","},
                        {0, "hue: " + number(row.hue) + ","},
                        {0, "min_saturation: " + number(row.min_saturation) + ","},
                        {0, "value: " + number(row.value) + ","},
                        {0, "thicken: " + std::to_string(row.thicken) + ","},
                        {0, "at_width: " + std::to_string(row.at_width) + ","}});
}

// The list of inputs has a variable length, so the fields are gathered in a vector first. The
// inputs stand one level deeper than "from: [" and its closing bracket.
Entry sound(const SoundRow& row) {
    std::vector<std::pair<int, std::string>> fields = {{0, "from: ["}};
    for (const auto from : row.from) {
        fields.push_back({1, literal(from) + ","});
    }
    fields.push_back({0, "],"});
    fields.push_back({0, "filter: " + literal(row.filter) + ","});
    // The level's kind is put in as the variant's name with the number in it: "Peak" and -6 give
    // level: Peak(-6).
    fields.push_back({0, "level: " + std::string(row.level) + "(" + number(row.db) + "),"});
    return with_fields(std::string(row.asset), "Sound", fields);
}

// The entry of one file of a directory of the install.
Entry entry_of(const Directory& dir, std::string_view name) {
    // The full asset path is the key for the recolour and sound rows, the mask, the .png sources
    // and the exceptions from upscaling.
    const std::string asset = std::string(dir.assets) + std::string(name);
    // Made files are looked for first. By its extension alone, explodemortar.ogg would become a
    // Copy of an install file of that name instead of a mix of two other sounds.
    for (const auto& row : kRecolours) {
        if (row.asset == asset) {
            return recolour(row);
        }
    }
    for (const auto& row : kSounds) {
        if (row.asset == asset) {
            return sound(row);
        }
    }
    const std::string_view ext = extension_of(name);
    // The install path without an extension; the branches below add the one the game uses. For
    // tank01.dts it is "game/data/shapes/tanks/Tank01".
    const std::string game_stem = std::string(dir.game) + install_stem(stem_of(name));
    // Missions have rules of their own, because here a .png is a picture with a camera and not an
    // image to convert, and a .ron comes from a .mis file: kr1_1.ron is read from
    // game/data/missions/KR1_1.mis.
    if (dir.assets == "missions/") {
        if (ext == ".ron") {
            return one_path(asset, "Mission", game_stem + ".mis");
        }
        if (ext == ".ter") {
            return one_path(asset, "Terrain", game_stem + ".ter");
        }
        for (const auto& row : kPictures) {
            if (row.mission == stem_of(name)) {
                return picture(asset, row);
            }
        }
        // A mission picture without a row ends the program with code 1. main has not opened the
        // output at this point, so an existing mapping.ron keeps its content.
        std::fprintf(stderr, "make_mapping: no picture row for %s\n", asset.c_str());
        std::exit(1);
    }
    // Copied files keep their extension, so a sound must be listed with the one it has in the
    // install: dryfire.wav and eject.ogg stand side by side for that reason.
    if (ext == ".dts" || ext == ".ogg" || ext == ".wav") {
        return one_path(asset, "Copy", game_stem + std::string(ext));
    }
    if (ext == ".ifl") {
        return one_path(asset, "Ifl", game_stem + ".ifl");
    }
    if (ext == ".dml") {
        return with_fields(asset, "Dml",
                           {{0, "from: " + literal(game_stem + ".dml") + ","}, {0, "keep: 5,"}});
    }
    // Whatever is left is taken for a picture. The asset is a .png, while the game's file is a
    // .jpg unless the table says otherwise: bot01.png comes from bot01.jpg, smoke.png from
    // smoke.png. A new kind of file needs a branch above this line, or it is written as an image.
    return image(asset, game_stem + (kPngSources.contains(asset) ? ".png" : ".jpg"));
}

// Tells by the directory whether a picture lies on a surface that gets a normal map. The terrain
// directories are named one by one, which leaves out "terrain/detail/"; sky and interface pictures
// match none of the prefixes.
bool has_normal_map(std::string_view asset) {
    for (const std::string_view dir :
         {"models/", "terrain/blue/", "terrain/green/", "terrain/red/", "terrain/moon/"}) {
        if (asset.substr(0, dir.size()) == dir) {
            return true;
        }
    }
    return false;
}

// Builds the whole text in memory from the tables: first the install's entries, then the normal
// maps that follow from them, then the sorting and the writing. It reads nothing but the tables,
// so the same tables give the same bytes.
std::string make_text() {
    std::vector<Entry> entries;
    // Gathered apart from entries, so that pictures of the install and the project's own moon
    // pictures go through the same loop below.
    std::vector<std::string> normal_sources;
    for (const auto& dir : kDirectories) {
        for (const auto name : dir.names) {
            entries.push_back(entry_of(dir, name));
            // Valid until the next push_back, which may move the entries; the path is therefore
            // copied into normal_sources.
            const Entry& e = entries.back();
            // The kind is recognised by the first line that with_fields wrote, bracket included,
            // so a change of that text or of the name "Image" must be made here too. Otherwise the
            // normal maps would drop out without an error. Recoloured pictures begin with
            // "Recolour(" and get no normal map.
            if (e.how.front().second == "Image(" && has_normal_map(e.asset)) {
                normal_sources.push_back(e.asset);
            }
        }
    }
    const std::vector<std::string> own = ours();
    // The project's own files have no entry saying how they are made, but normal maps are derived
    // from the moon's ground pictures, so those sources are added by hand.
    for (const auto& asset : own) {
        if (asset.starts_with("terrain/moon/")) {
            normal_sources.push_back(asset);
        }
    }
    // models/tanks/bot01.png gives the entry models/tanks/bot01.normal.png, made from the first
    // path. The source is an asset path, not one of the install.
    for (const auto& source : normal_sources) {
        const std::string asset = std::string(stem_of(source)) + ".normal.png";
        entries.push_back(one_path(asset, "NormalMap", source));
    }
    // Sorting by the bytes of the path makes the output independent of the order of the tables.
    // std::sort promises no order between equal paths, so a path should be listed once.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.asset < b.asset; });

    // The two enable lines belong to the format used below: implicit_some lets alpha and game_file
    // hold a plain string where a value is present and None where not, and unwrap_variant_newtypes
    // lets a variant's fields stand directly in its brackets.
    kr::content::TextLines t;
    t.lines(0,
            {"// The importer's mapping (src/import, docs/import.md): every asset file made",
             "// from the game install (game path -> asset path, how) and the",
             "// project's own files. Generated from tools/mapping by `make_mapping src/import`.",
             "#![enable(implicit_some)]", "#![enable(unwrap_variant_newtypes)]", "("});
    t.line(1, "files: [");
    for (const auto& e : entries) {
        t.line(2, "(");
        t.line(3, "asset: " + literal(e.asset) + ",");
        // Levels count from the entry's fields at 3. An Image has "how: Image(" at 3, its fields
        // at 4 and ")," at 3. A one-line value is first and last at once and gets both the "how: "
        // and the comma.
        for (std::size_t i = 0; i < e.how.size(); ++i) {
            const auto& [level, text] = e.how[i];
            const bool first = i == 0;
            const bool last = i + 1 == e.how.size();
            t.line(3 + level, (first ? "how: " : "") + text + (last ? "," : ""));
        }
        t.line(2, "),");
    }
    t.line(1, "],");
    t.line(1, "ours: [");
    // Written in the order of ours(), unlike the entries above.
    for (const auto& asset : own) {
        t.line(2, literal(asset) + ",");
    }
    t.line(1, "],");
    t.line(1, "replaced: [");
    for (const auto& [game, asset] : kReplaced) {
        t.line(2, "(" + literal(game) + ", " + literal(asset) + "),");
    }
    t.line(1, "],");
    t.line(0, ")");
    return t.str();
}

}  // namespace

// Gives 2 for a wrong number of arguments and 1 when the file cannot be written. The directory
// must exist, since opening the file does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mapping <dir>\n");
        return 2;
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "mapping.ron";
    // Made before the file is opened, because opening truncates it and make_text may end the
    // program.
    const std::string text = make_text();
    // Binary mode keeps the line ends as they are in the text on any platform, which a comparison
    // byte by byte depends on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check after it also catches a failure that shows up only
    // then, such as a full disk. A failed open is caught by the same check.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_mapping: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
