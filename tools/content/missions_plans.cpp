/*
 * Describes the six missions as plain data; no ground is grown and no random number drawn here.
 * The five grown maps start from `grown_map` and then fill in or override its values, while the
 * test map starts from a bare `Plan`. Whatever a function leaves out keeps the default from the
 * `Plan` struct. Many values lean on each other or on the layout code: names in the def lists on
 * entries in `defs`, prop paths on the text that `place` searches for, and object counts on the
 * rows of the test ground. Change such pairs together.
 */
#include "missions_plans.h"

#include <cstddef>

namespace kr::content::missions {

namespace {

// What every grown map starts from: the moon's detail grain over its ground
// and ten power-ups of the usual mix.
Plan grown_map(std::string id, Style style, std::uint64_t seed) {
    Plan p;
    // The id is also the stem of the mission's file names, which `missions_maps` looks for.
    p.id = std::move(id);
    p.style = style;
    // The seed fixes the random draws, so another seed moves the hills and the objects even when
    // nothing else in the plan changes.
    p.seed = seed;
    p.detail = "terrain/detail/moon_detail.png";
    p.power_ups = 10;
    // A map that assigns this list again replaces it whole and has to repeat the entries it wants
    // to keep.
    p.power_up_defs = {{"TestPowerup", 6}, {"Heal", 3}, {"Reload", 2}};
    return p;
}

Plan driftwood_bend() {
    Plan p = grown_map("kr1_5", Style::green, 0x6b72315f35ull);
    p.display_name = "Driftwood Bend";
    p.description = {"A green valley cut by a winding stream, with driftwood on its",
                     "banks and low hills round the field. Eight spawn points a team,",
                     "the teams facing each other across the water."};
    p.desc0 =
        "A stream winds twice across this grassy valley. Its banks give cover and its "
        "leap pads carry a tank clean over the water.";
    p.music = "Lush";
    // The area sets more than the outline. With 320, `place` puts green's spawns between x = -140
    // and x = -90, starts the power-ups at least 71 m apart and the pads 80 m apart.
    p.area = 320;
    // Slots not listed here stay empty; there are eight in all.
    p.materials = {"terrain/moon/moon_highland_dust.png", "terrain/green/stream.png",
                   "terrain/moon/moon_rim_rubble.png"};
    p.sky_list = "sky/darkcortex.dml";
    p.solid = {0.547, 0.641, 0.789, 0};
    p.fog = {0.62, 0.72, 0.8, 1};
    p.visible = 900, p.fog_distance = 450;
    p.sun_azimuth = 140, p.sun_elevation = 42;
    p.sun_color = {0.988, 0.985, 0.98, 1};
    p.ambient = {0.5, 0.5, 0.5, 1};
    p.props = 120, p.boosts = 6;
    // The first number is a weight, the other two the range of sizes. The weights add up to 15, so
    // of 120 props about 32 are logs and 8 are boats. Those 40 are moved to the stream banks
    // because "/green/" stands in their path; a shape filed under another folder stays where it
    // was scattered.
    p.prop_palette = {{"models/props/green/driftlog.dts", 4, 0.8, 1.3},
                      {"models/props/green/rowboat.dts", 1, 1, 1},
                      {"models/props/moon/boulder.dts", 3, 0.7, 1.6},
                      {"models/props/moon/boulder2.dts", 3, 0.7, 1.6},
                      {"models/props/moon/rockslab.dts", 2, 0.8, 1.4},
                      {"models/props/moon/rubble.dts", 2, 0.8, 1.2}};
    // "LeapBoost" is defined by the entry in `defs` below, so the two names must stay the same.
    p.boost_defs = {"LeapBoost", "Boost1", "TestJump"};
    // These entries go into the mission as they stand. A slip in the quotes or brackets is not
    // noticed here.
    p.defs = {
        "BoostDef(name: \"LeapBoost\", parent: \"Boost1\", kind: \"overridedir\", "
        "velocity1: 40)"};
    return p;
}

Plan eclipse_creek() {
    Plan p = grown_map("kr2_5", Style::blue, 0x6b72325f35ull);
    p.display_name = "Eclipse Creek";
    p.description = {"A cold blue upland under an eclipsed sun: a deep creek, frosted",
                     "tops and boulder fields. Eight spawn points a team."};
    p.desc0 =
        "Under a darkened sun a cold creek splits the upland. Hold the frosted heights or "
        "fight through the boulders below.";
    p.music = "Spooky";
    p.area = 352;
    p.materials = {"terrain/moon/moon_mare_regolith.png", "terrain/green/stream.png",
                   "terrain/moon/moon_rim_rubble.png", "terrain/moon/moon_ice.png"};
    p.sky_list = "sky/darkcortex.dml";
    // The first two numbers of the sprite equal the sun's azimuth and elevation below, so the
    // eclipse hangs where the light comes from. Move them together.
    p.sky_sprites = "sky/eclipse.png 76 20 9";
    p.solid = {0.42, 0.5, 0.66, 0};
    p.fog = {0.5, 0.58, 0.7, 1};
    p.visible = 850, p.fog_distance = 380;
    p.sun_azimuth = 76, p.sun_elevation = 20;
    p.sun_color = {0.72, 0.76, 0.86, 1};
    p.ambient = {0.42, 0.45, 0.52, 1};
    p.props = 112, p.boosts = 4;
    // Weights are chances, not counts. They add up to 16, and the two green shapes hold 3 of that,
    // so about 21 of the 112 props end up along the creek.
    p.prop_palette = {{"models/props/moon/boulder.dts", 4, 0.8, 1.8},
                      {"models/props/moon/boulder2.dts", 4, 0.8, 1.8},
                      {"models/props/moon/rockslab.dts", 3, 0.8, 1.5},
                      {"models/props/moon/rockspire.dts", 2, 0.8, 1.3},
                      {"models/props/green/driftlog.dts", 2, 0.8, 1.2},
                      {"models/props/green/rowboat.dts", 1, 1, 1}};
    p.boost_defs = {"Boost4", "TestJump"};
    return p;
}

Plan lantern_hollow() {
    Plan p = grown_map("kr3_5", Style::red, 0x6b72335f35ull);
    p.display_name = "Lantern Hollow";
    p.description = {"A red hollow among sharp ridges, lit by lanterns and carved",
                     "pumpkins, with a dark tower and a fallen fighter. Embers drift",
                     "round the lanterns. Eight spawn points a team."};
    p.desc0 =
        "Lanterns glow along the ridges of this red hollow. Mind the dark tower, and the "
        "pumpkins that heal whoever finds them first.";
    p.music = "Frantic";
    p.area = 384;
    p.materials = {"terrain/moon/moon_mare_dark.png", "terrain/moon/moon_rim_rubble.png",
                   "terrain/moon/moon_mare_basalt.png"};
    p.sky_list = "sky/darkcortex.dml";
    // Sprites are parted by a semicolon. The moon's 140 and 28 are the azimuth and elevation of
    // the sun below, so here the moon appears to give the light.
    p.sky_sprites = "sky/halloween_moon.png 140 28 8; sky/halloween_cloud.png 160 22 20";
    p.solid = {0.3, 0.16, 0.14, 0};
    p.fog = {0.36, 0.2, 0.18, 1};
    p.visible = 800, p.fog_distance = 320;
    p.fog_volume1 = {120, 0, 98};
    p.sun_azimuth = 140, p.sun_elevation = 28;
    p.sun_color = {0.86, 0.7, 0.62, 1};
    p.ambient = {0.42, 0.34, 0.34, 1};
    // The one map with wisps. `place` hangs them on props with "lantern" in their path, so the
    // palette has to keep such shapes for as long as this count is above zero.
    p.props = 152, p.boosts = 4, p.wisps = 9;
    // Both lantern shapes count for the wisps. Together they weigh 5 of 14.8, which makes about 51
    // lanterns among 152 props. The tower at 0.3 comes to about three, but no number of them is
    // promised.
    p.prop_palette = {{"models/props/halloween/lantern.dts", 3, 1, 1},
                      {"models/props/halloween/lantern_tall.dts", 2, 1, 1},
                      {"models/props/halloween/pumpkin_carved.dts", 3, 0.8, 1.4},
                      {"models/props/red/darktower.dts", 0.3, 1, 1},
                      {"models/props/red/wreck_fighter.dts", 0.5, 1, 1},
                      {"models/props/moon/rockspire.dts", 2, 0.8, 1.5},
                      {"models/props/moon/rubble.dts", 2, 0.8, 1.3},
                      {"models/props/moon/boulder2.dts", 2, 0.8, 1.5}};
    // The pumpkins heal in place of the usual health pick-up.
    p.power_up_defs = {{"TestPowerup", 6}, {"PumpkinHeal", 3}, {"Reload", 2}};
    p.boost_defs = {"Boost1", "TestJump"};
    // Supplies the "PumpkinHeal" named above. It builds on "Heal" and sets only its own times off,
    // 60 to 75 seconds.
    p.defs = {
        "PowerUpDef(name: \"PumpkinHeal\", parent: \"Heal\", min_off_ms: 60000, "
        "max_off_ms: 75000)"};
    return p;
}

// The two Moon maps share their sky, sun and low gravity; the first is a
// base by a rille, the second a wrecked ship on a cratered plain.
Plan moon_map(int which) {
    // `which` is 1 or 2. It becomes part of the id and picks the style and the seed; further down
    // it picks the texts, area, materials and props. A number other than 1 would get the wreck
    // under a new id.
    Plan p =
        grown_map("kr4_" + std::to_string(which), which == 1 ? Style::moon_base : Style::moon_wreck,
                  which == 1 ? 0x6b72345f31ull : 0x6b72345f32ull);
    p.music = "Lunar";
    // Held as text and left unset by the other plans.
    p.gravity = "0.45";
    p.sky_list = "sky/moon.dml";
    // The sun sprite's 225 and 15 repeat the azimuth and elevation set below; the Earth stands
    // elsewhere in the sky and is free of them.
    p.sky_sprites = "sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4";
    p.solid = {0, 0, 0, 0};
    p.fog = {0.02, 0.02, 0.03, 1};
    p.visible = 1200, p.fog_distance = 700;
    p.sun_azimuth = 225, p.sun_elevation = 15;
    p.sun_color = {1, 0.98, 0.95, 1};
    p.ambient = {0.25, 0.25, 0.28, 1};
    // Both maps share this count, but each branch below has its own palette, so the same weight
    // gives a slightly different share on each.
    p.props = 128, p.boosts = 4;
    p.boost_defs = {"TestJump", "Boost4"};
    if (which == 1) {
        p.display_name = "Rille Station";
        p.description = {"A moon base on the edge of a rille: modules, dishes and solar",
                         "panels among craters. Low gravity. Eight spawn points a team."};
        p.desc0 =
            "A small base keeps watch over the rille. Gravity is low: pads throw a tank "
            "far, and the craters make fine cover.";
        p.area = 432;
        p.materials = {"terrain/moon/moon_highland_dust.png", "terrain/moon/moon_mare_regolith.png",
                       "terrain/moon/moon_rim_rubble.png", "terrain/moon/moon_ice.png"};
        // The weights add up to 14.9: a solar panel at 1.5 comes to about 13 of the 128 props, a
        // lander at 0.4 to three or four.
        p.prop_palette = {{"models/props/moon/basemodule.dts", 1, 1, 1},
                          {"models/props/moon/lander.dts", 0.4, 1, 1},
                          {"models/props/moon/landingpad.dts", 0.4, 1, 1},
                          {"models/props/moon/radardish.dts", 0.6, 1, 1},
                          {"models/props/moon/solarpanel.dts", 1.5, 1, 1},
                          {"models/props/moon/boulder.dts", 3, 0.7, 1.8},
                          {"models/props/moon/boulder2.dts", 3, 0.7, 1.8},
                          {"models/props/moon/rockslab.dts", 2, 0.8, 1.5},
                          {"models/props/moon/rubble.dts", 2, 0.8, 1.4},
                          {"models/props/moon/rockspire.dts", 1, 0.8, 1.3}};
    } else {
        p.display_name = "Wreck Plain";
        p.description = {"A cratered plain strewn with the wreck of a great ship: engine,",
                         "nose, pipes and tanks. Low gravity. Eight spawn points a team."};
        p.desc0 =
            "The wreck of a great ship lies scattered over the plain. Fight from crater to "
            "crater in the low gravity.";
        p.area = 400;
        p.floor = 90;
        p.materials = {"terrain/moon/moon_mare_basalt.png", "terrain/moon/moon_mare_dark.png",
                       "terrain/moon/moon_rim_rubble.png", "terrain/moon/moon_highland_dust.png"};
        // The five wreck shapes weigh 4.1 of 15.1, so roughly 35 props are wreckage and the rest
        // is rock.
        p.prop_palette = {{"models/props/moon/wreck_engine.dts", 0.6, 1, 1},
                          {"models/props/moon/wreck_nose.dts", 0.4, 1, 1},
                          {"models/props/moon/wreck_pipe.dts", 1.5, 1, 1},
                          {"models/props/moon/wreck_sphere.dts", 0.8, 1, 1},
                          {"models/props/moon/wreck_tank.dts", 0.8, 1, 1},
                          {"models/props/moon/boulder.dts", 3, 0.7, 1.8},
                          {"models/props/moon/boulder2.dts", 3, 0.7, 1.8},
                          {"models/props/moon/rubble.dts", 2, 0.8, 1.4},
                          {"models/props/moon/rockslab.dts", 2, 0.8, 1.5},
                          {"models/props/moon/rockspire.dts", 1, 0.8, 1.3}};
    }
    return p;
}

// A level grid with every test power-up, the pads and the practice ball.
Plan power_up_test() {
    // Starts from a bare `Plan`, so the moon detail and the ten power-ups of the grown maps don't
    // apply.
    Plan p;
    p.id = "poweruptest";
    p.display_name = "Power-up Test";
    p.description = {"A level grid for trying every power-up, the pads and the practice",
                     "ball: the test power-ups stand in a row across the middle, the pads",
                     "to the east, a ramp and a mound beside them. Four spawn points a team."};
    p.desc0 = "Try each power-up, the pads and the practice ball on level ground.";
    p.music = "Lush";
    // The rows in the layout code are fixed numbers and don't follow this value. The boxes stand
    // 120 from the centre, just inside the edge at 128, so a smaller area would leave them
    // outside.
    p.area = 256;
    p.floor = 95;
    p.seed = 0x70757074ull;
    // This style sends `place` to the fixed rows, which need no palette and no random draws.
    p.style = Style::flat;
    p.materials = {"terrain/dev/devgrid.png"};
    p.detail = "";
    p.macro = false;
    p.sky_list = "sky/darkcortex.dml";
    p.solid = {0.547, 0.641, 0.789, 0};
    p.fog = {0.6, 0.65, 0.7, 1};
    p.visible = 700, p.fog_distance = 350;
    p.sun_color = {0.9, 0.9, 0.9, 1};
    p.ambient = {0.5, 0.5, 0.5, 1};
    p.spawns_per_team = 4;
    // The counts fit those rows: two lines of eight boxes, fifteen power-ups from x = -98 to x =
    // 98, and four pads.
    p.props = 16, p.power_ups = 15, p.boosts = 4;
    p.converted_style_locks = true;
    // Plain pointers to literals, so that the table can be built at compile time.
    struct Cartridge {
        const char* name;
        const char* projectile;
        const char* sound;
    };
    static constexpr Cartridge kCartridges[] = {
        {"TestSpeedy", "SpeedyProjectile", "ActivateSpeedy"},
        {"TestBounce", "BounceProjectile", "ActivateBounce"},
        {"TestSplash", "SplashProjectile", "ActivateSplash"},
        {"TestMortar", "MortarProjectile", "ActivateMortar"},
        {"TestScatter", "ScatterProjectile", "ActivateScatter"},
    };
    // Each cartridge yields a definition and an entry in `power_up_defs` under the same name. The
    // names go between quotes unchanged, so they must not contain quotes themselves.
    for (const Cartridge& c : kCartridges) {
        p.defs.push_back(std::string("PowerUpDef(name: \"") + c.name +
                         "\", parent: \"TestPowerup\", starts_on: 1, min_off_ms: 5000, "
                         "max_off_ms: 5000, behavior: \"PowerupTestCartridge\", "
                         "test_projectile: \"" +
                         c.projectile + "\", test_sound: \"" + c.sound + "\")");
        p.power_up_defs.emplace_back(c.name, 1);
    }
    p.defs.push_back(
        "PowerUpDef(name: \"TestRandom\", parent: \"TestPowerup\", starts_on: 1, "
        "min_off_ms: 5000, max_off_ms: 5000, behavior: \"PowerupTestRandom\")");
    p.defs.push_back(
        "PowerUpDef(name: \"TestHeal\", parent: \"Heal\", starts_on: 1, min_off_ms: 5000, "
        "max_off_ms: 5000, behavior: \"PowerupTestHeal\")");
    p.defs.push_back(
        "FlagDef(name: \"PracticeBallData\", parent: \"DefaultFlag\", unstuck_time: 3600000, "
        "extra: [(\"practice\", \"1\")])");
    // Added after the five cartridges on purpose: the station loops below count on random at index
    // 5 and heal at index 6.
    p.power_up_defs.emplace_back("TestRandom", 1);
    p.power_up_defs.emplace_back("TestHeal", 1);
    // Fifteen stations: each cartridge twice, then random, heal, random,
    // heal, random.
    std::vector<std::pair<std::string, double>> stations;
    // The remainder by 5 runs through all the cartridges and then starts over, so the two of a
    // kind stand five places apart, not side by side.
    for (int i = 0; i < 10; ++i) {
        stations.push_back(p.power_up_defs[std::size_t(i) % 5]);
    }
    for (int i = 0; i < 5; ++i) {
        // Gives the indices 5, 6, 5, 6, 5. With the ten before, that makes the fifteen set in
        // `power_ups`.
        stations.push_back(p.power_up_defs[5 + std::size_t(i) % 2]);
    }
    // Replaced only now, because both loops read the short list of seven while they build the long
    // one.
    p.power_up_defs = stations;
    // One entry for each of the four pads, which is why "TestJump" is listed twice.
    p.boost_defs = {"Boost1", "Boost4", "TestJump", "TestJump"};
    return p;
}

}  // namespace

// The missions are written in this order. Every call builds the plans afresh, so a caller may
// change its copy.
std::vector<Plan> plans() {
    return {driftwood_bend(), eclipse_creek(), lantern_hollow(),
            moon_map(1),      moon_map(2),     power_up_test()};
}

}  // namespace kr::content::missions
