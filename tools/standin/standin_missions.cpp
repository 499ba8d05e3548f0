#include "standin_missions.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "missions_ground.h"
#include "missions_layout.h"
#include "missions_plans.h"
#include "missions_terrain.h"
#include "platform/ascii.h"
#include "support/mis_writer.h"

namespace kr::standin {

namespace {

namespace cm = content::missions;
using test::mis_bare;
using test::mis_placement;
using test::mis_text;
using test::MisObject;

// The look that several missions have in common. plan_for takes the style, pictures and props from
// it, and script_for the shapes folder for the header and the sky.
struct World {
    cm::Style style;
    const char* terrains;  // the folder below game/data/terrains/
    const char* texture;   // the pictures' common stem
    const char* shapes;    // the folder below game/data/shapes/
    std::vector<const char*> props;
    const char* sky;  // the material list below game/data/skies/
};

const World kGreen{
    cm::Style::green,
    "FTerrain",
    "fterrain",
    "Green",
    {"rockgreen01", "rockgreen03", "rockgreen05", "treegreen01", "treegreen02", "treegreen03"},
    "sky_day.dml"};
const World kBlue{
    cm::Style::blue,
    "BlueTerrain",
    "blueterrain",
    "Blue",
    {"rockblue01", "rockblue02", "rockblue03", "treeblue01", "treeblue04", "bones", "fishbones"},
    "SkyBlue.dml"};
// A red plan fills three material slots where the others fill four; see plan_for.
const World kRed{
    cm::Style::red, "RedTerrain", "redterrain", "Red", {"rockred01", "rockred02", "rockred03"},
    "SkyRed.dml"};

// The mission and its ground are separate so that several missions can share one terrain file.
struct MissionRow {
    const char* id;      // the stem, as the install spells it
    const char* ground;  // the stem of the terrain it plays on
    const World* world;
};

// Each ground must be the id of a row in this table, because mission_script uses the row it finds
// without a check. Both rows should also have the same world: the sky comes from the mission's
// row, but props and terrain pictures come from the ground's. GreenBrain, for example, plays on
// KR1_4, and both are green.
const MissionRow kMissions[] = {
    {"KR1_1", "KR1_1", &kGreen},      {"KR1_2", "KR1_2", &kGreen},    {"KR1_3", "KR1_3", &kGreen},
    {"KR1_4", "KR1_4", &kGreen},      {"KR2_1", "KR2_1", &kBlue},     {"KR2_2", "KR2_2", &kBlue},
    {"KR2_3", "KR2_3", &kBlue},       {"KR2_4", "KR2_4", &kBlue},     {"KR3_1", "KR3_1", &kRed},
    {"KR3_2", "KR3_2", &kRed},        {"KR3_3", "KR3_3", &kRed},      {"KR3_4", "KR3_4", &kRed},
    {"GreenBrain", "KR1_4", &kGreen}, {"BlueBrain", "KR2_4", &kBlue}, {"RedBrain", "KR3_4", &kRed},
    {"target", "KR1_1", &kGreen},
};

// Keeps the letter case, as find_row ignores it. Without a slash the name starts at 0, and without
// a dot it runs to the end.
std::string stem_of(std::string_view game_path) {
    const std::size_t slash = game_path.rfind('/');
    std::string_view name = game_path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    return std::string(name.substr(0, name.rfind('.')));
}

// Returns null for an unknown stem, which both entry points turn into an error for row names that
// come from outside.
const MissionRow* find_row(std::string_view stem) {
    for (const MissionRow& row : kMissions) {
        if (equals_ignore_ascii_case(row.id, stem)) {
            return &row;
        }
    }
    return nullptr;
}

// The plan a terrain grows from: its seed drawn from its name, the world's
// look, a few of each object.
cm::Plan plan_for(const MissionRow& ground_row) {
    const World& w = *ground_row.world;
    cm::Plan p;
    p.id = ground_row.id;
    // Multiplying before each addition makes the order of the letters count, so KR1_2 and KR2_1
    // get different seeds. Overflow wraps, as the type is unsigned, and the cast to uint8_t gives
    // the same value whether char is signed or not. The id is taken as the table spells it, so
    // changing its case there changes the map.
    std::uint64_t seed = 0x5354414e44ull;
    for (const char c : std::string_view(ground_row.id)) {
        seed = seed * 131 + static_cast<std::uint8_t>(c);
    }
    p.seed = seed;
    p.style = w.style;
    // The same 256 as in the MissionArea text of script_for, which runs from -128 to 128; change
    // the two together.
    p.area = 256;
    p.floor = 90;
    const int slots = w.style == cm::Style::red ? 3 : 4;
    for (int i = 0; i < slots; ++i) {
        // Slot 0 of the green world becomes "~/data/terrains/FTerrain/fterrain01". The fixed "0"
        // gives two digits up to slot 8, well above the four used here.
        p.materials[static_cast<std::size_t>(i)] = std::string("~/data/terrains/") + w.terrains +
                                                   "/" + w.texture + "0" + std::to_string(i + 1);
    }
    p.spawns_per_team = 4;
    p.props = 14;
    p.power_ups = 4;
    p.boosts = 2;
    for (const char* prop : w.props) {
        p.prop_palette.push_back(
            {std::string("~/data/shapes/") + w.shapes + "/" + prop + ".dts", 1, 0.8, 1.3});
    }
    // script_for falls back on "Heal" and "Boost1" for an object without a definition name, so
    // these names should stay in the two lists.
    p.power_up_defs = {{"Heal", 2}, {"Reload", 1}};
    p.boost_defs = {"Boost1"};
    return p;
}

// The plan is kept beside its results because write_terrain needs it along with the ground.
struct Grown {
    cm::Plan plan;
    cm::Ground ground;
    cm::Layout layout;
};

// The generator's own steps, as it grows a built-in map.
Grown grow(const MissionRow& ground_row) {
    Grown g{plan_for(ground_row), {}, {}};
    // One generator runs through both steps, so place continues from the state grow_ground leaves.
    // Swapping the calls, or drawing a number between them, changes the layout of every map.
    content::Rng rng(g.plan.seed);
    g.ground = cm::grow_ground(g.plan, rng);
    g.layout = cm::place(g.plan, g.ground, rng);
    // Lifts low ground to 4 above the floor, that is to 94 with a floor of 90; higher ground stays
    // as it is. This happens after place has used the old heights, so settle has to follow with
    // the changed field.
    for (double& h : g.ground.field.h) {
        h = std::max(h, g.plan.floor + 4.0);
    }
    cm::settle(g.ground.field, g.layout);
    return g;
}

// Writes up to three decimals without trailing zeros: 12.5 goes from "12.500" to "12.5".
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string out = text;
    // The format puts a point in every finite number, and the loop stops there at the latest:
    // "100.000" becomes "100." and then "100", with the zeros before the point kept.
    while (out.back() == '0') {
        out.pop_back();
    }
    if (out.back() == '.') {
        out.pop_back();
    }
    // A small negative such as -0.0001 is printed as "-0.000" and stripped to "-0", which is
    // written as plain "0".
    return out == "-0" ? "0" : out;
}

std::string position_of(const cm::Placed& p) {
    return num(p.x) + " " + num(p.y) + " " + num(p.z);
}

// An axis and an angle: a turn about the z axis by the heading, which is passed on without a
// change of unit.
std::string rotation_of(const cm::Placed& p) {
    return "0 0 1 " + num(p.heading);
}

// Fills in the position, rotation and scale; callers append the fields of their class after these.
MisObject placed(std::string class_name, std::string name, const cm::Placed& p,
                 std::string_view scale = "1 1 1") {
    return MisObject{std::move(class_name),
                     std::move(name),
                     std::nullopt,
                     mis_placement(position_of(p), rotation_of(p), scale),
                     {}};
}

// The spawn points stay unnamed, and the group's name tells which team they belong to. An empty
// list gives an empty group.
MisObject spawn_group(std::string name, const std::vector<cm::Placed>& spawns) {
    MisObject group{"SimGroup", std::move(name), std::nullopt, {}, {}};
    for (const cm::Placed& p : spawns) {
        MisObject spawn = placed("SpawnSphere", "", p);
        spawn.fields.push_back(mis_bare("dataBlock", "SpawnSphereMarker"));
        spawn.fields.push_back(mis_bare("radius", "1"));
        spawn.fields.push_back(mis_bare("sphereWeight", "100"));
        group.children.push_back(std::move(spawn));
    }
    return group;
}

// The row gives the mission's name and sky, while g holds the ground and objects grown from the
// row of its terrain, which may be another one.
test::MisScript script_for(const MissionRow& row, const Grown& g) {
    const World& w = *row.world;
    test::MisScript s;
    s.header = {std::string(row.id) + ": a stand-in mission on the " + w.shapes + " world"};
    // The sound profile below refers to this description by its name, so the two must keep the
    // same spelling.
    s.datablocks.push_back({"AudioDescription",
                            "AudioClose3d",
                            std::nullopt,
                            {mis_bare("volume", "1.0"), mis_bare("isLooping", "true"),
                             mis_bare("is3D", "true"), mis_bare("type", "$SimAudioType")},
                            {}});
    // The script names the vent's sound as a .wav; the install has it as
    // .ogg, which the reference lookup finds.
    s.datablocks.push_back({"AudioProfile",
                            "VentSound",
                            std::nullopt,
                            {mis_text("fileName", "~/data/sound/vent.wav"),
                             mis_bare("description", "AudioClose3d"), mis_bare("preload", "true")},
                            {}});
    // The name ScrumFlag ties three parts together: this datablock, the dataBlock field of the
    // ball and the onPickup function.
    s.datablocks.push_back({"FlagData",
                            "ScrumFlag",
                            std::nullopt,
                            {mis_text("category", "Flags"),
                             mis_text("shapeFile", "~/data/shapes/Common/scrumball.dts")},
                            {}});

    // The conditional block at the end names this group as MissionGroup, so renaming it here means
    // renaming it there.
    MisObject mission{"SimGroup", "MissionGroup", std::nullopt, {}, {}};
    mission.children.push_back({"ScriptObject",
                                "MissionInfo",
                                std::nullopt,
                                {mis_text("name", std::string("Stand-in ") + row.id),
                                 mis_text("desc0", "Our own ground in the earlier game's form.")},
                                {}});
    mission.children.push_back(
        {"MissionArea",
         "MissionArea",
         std::nullopt,
         {mis_text("area", "-128 -128 256 256"), mis_bare("flightCeiling", "300"),
          mis_bare("flightCeilingRange", "20")},
         {}});
    {
        MisObject sky{"Sky", "Sky", std::nullopt, mis_placement("0 0 0"), {}};
        sky.fields.push_back(mis_text("materialList", std::string("~/data/skies/") + w.sky));
        sky.fields.push_back(mis_bare("visibleDistance", "900"));
        sky.fields.push_back(mis_text("fogColor", "0.6 0.65 0.7 1"));
        mission.children.push_back(std::move(sky));
    }
    // Each part of the direction is 1/√3, about 0.57735, which gives a vector of length 1; the
    // negative z points it downwards.
    mission.children.push_back(
        {"Sun",
         "Sun",
         std::nullopt,
         {mis_text("direction", "0.57735 0.57735 -0.57735"), mis_text("color", "0.8 0.8 0.8 1"),
          mis_text("ambient", "0.4 0.4 0.4 1")},
         {}});
    {
        MisObject terrain{
            "TerrainBlock", "Terrain", std::nullopt, mis_placement("-512 -512 0"), {}};
        // Named after the ground, not the mission: GreenBrain refers to "./KR1_4.ter", the file
        // whose heights its objects were placed on.
        terrain.fields.push_back(mis_text("terrainFile", std::string("./") + row.ground + ".ter"));
        terrain.fields.push_back(mis_text("detailTexture", "~/data/terrains/details/detail1"));
        terrain.fields.push_back(mis_bare("squareSize", "8"));
        mission.children.push_back(std::move(terrain));
    }
    MisObject drops{"SimGroup", "PlayerDropPoints", std::nullopt, {}, {}};
    drops.children.push_back(spawn_group("GreenPlayerDropPoints", g.layout.green));
    drops.children.push_back(spawn_group("BluePlayerDropPoints", g.layout.blue));
    mission.children.push_back(std::move(drops));

    MisObject scenery{"SimGroup", "Scenery", std::nullopt, {}, {}};
    for (const cm::Placed& p : g.layout.props) {
        // One scale serves all three axes, so a prop grows evenly: 0.9 becomes "0.9 0.9 0.9".
        MisObject prop =
            placed("TSStatic", "", p, num(p.scale) + " " + num(p.scale) + " " + num(p.scale));
        prop.fields.push_back(mis_text("shapeName", p.what));
        scenery.children.push_back(std::move(prop));
    }
    mission.children.push_back(std::move(scenery));

    MisObject pickups{"SimGroup", "Pickups", std::nullopt, {}, {}};
    int n = 0;
    for (const cm::Placed& p : g.layout.power_ups) {
        // The counter goes up before it is used, so names begin at PowerUp1. It is reset before
        // the boosts, which begin at Pad1.
        MisObject pup = placed("PowerUp", "PowerUp" + std::to_string(++n), p);
        pup.fields.push_back(mis_bare("dataBlock", p.what.empty() ? "Heal" : p.what));
        pickups.children.push_back(std::move(pup));
    }
    n = 0;
    for (const cm::Placed& p : g.layout.boosts) {
        MisObject pad = placed("Boost", "Pad" + std::to_string(++n), p);
        pad.fields.push_back(mis_bare("dataBlock", p.what.empty() ? "Boost1" : p.what));
        pickups.children.push_back(std::move(pad));
    }
    mission.children.push_back(std::move(pickups));
    // The group is moved into the script, so its children have to be complete by this point.
    s.objects.push_back(std::move(mission));

    // A scrum ball in the middle, unless the game is played for points.
    test::MisConditional scrum{"$Game::missionType", "Points", "MissionGroup", {}};
    {
        cm::Placed centre;
        // The height is read at 0, 0, the middle of the mission area, from the field already
        // raised by grow. The added 1 puts the ball above the surface.
        centre.z = g.ground.field.height(0, 0) + 1;
        MisObject ball = placed("Flag", "ScrumBall", centre);
        ball.fields.push_back(mis_bare("dataBlock", "ScrumFlag"));
        scrum.objects.push_back(std::move(ball));
    }
    s.conditionals.push_back(std::move(scrum));
    s.functions.push_back({std::string("ScrumFlag"),
                           "onPickup",
                           {"%this", "%tank"},
                           {"%this.holder = %tank;", "return %tank;"}});
    // Without a namespace this is a plain function, unlike onPickup above. For KR1_1 its body is
    // $Mission::name = "KR1_1"; with the id as the table spells it.
    s.functions.push_back({std::nullopt,
                           "onMissionLoaded",
                           {},
                           {std::string("$Mission::name = \"") + row.id + "\";"}});
    return s;
}

}  // namespace

Result<std::string> mission_script(std::string_view game_path) {
    const MissionRow* row = find_row(stem_of(game_path));
    if (row == nullptr) {
        return err(std::string(game_path) + ": no stand-in mission of that name");
    }
    // grow gets the row of the ground, not of the mission, so its seed is the one
    // write_mission_terrain uses for that terrain file. For a mission with its own ground, the two
    // rows are the same.
    const MissionRow* ground = find_row(row->ground);
    return test::write_mis_script(script_for(*row, grow(*ground)));
}

Status write_mission_terrain(std::string_view game_path, const std::filesystem::path& file) {
    // The terrain's own stem picks the row, and its ground field is not followed: KR1_4.ter grows
    // from KR1_4, where mission_script also arrives for GreenBrain.
    const MissionRow* row = find_row(stem_of(game_path));
    if (row == nullptr) {
        return err(std::string(game_path) + ": no stand-in terrain of that name");
    }
    // Covers growing as well as writing, so a standard exception from either reaches write_standin
    // as an error that names the output file.
    try {
        const Grown g = grow(*row);
        cm::write_terrain(file, g.plan, g.ground);
    } catch (const std::exception& e) {
        return err(file.string() + ": " + e.what());
    }
    return {};
}

}  // namespace kr::standin
