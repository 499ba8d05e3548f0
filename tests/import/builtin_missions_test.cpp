// The built-in missions as committed under builtin/missions/: every mission
// file reads, together they hold the objects the game ships with, every
// terrain and macro picture reads, the objects stand on the ground of a
// playable map, and the catalog lists the maps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/mission.h"
#include "assets/terrain.h"
#include "ron/reader.h"
#include "ron/value.h"
#include "support/builtin_files.h"
#include "support/png_decode.h"

namespace {

using namespace kr::assets;

// These ids are the file stems under missions/, shared by each mission's .ron and .ter. The tests
// loop over them, and the totals of the counting test hold for exactly these six.
constexpr std::string_view kMissionIds[] = {"kr1_5", "kr2_5", "kr3_5",
                                            "kr4_1", "kr4_2", "poweruptest"};

// The prop shapes the program carries among its own files.
const std::set<std::string> kShippedPropShapes = [] {
    std::set<std::string> out;
    const std::pair<const char*, std::vector<const char*>> kFolders[] = {
        {"dev", {"devbox"}},
        {"green", {"driftlog", "rowboat"}},
        {"halloween", {"lantern", "lantern_tall", "pumpkin_carved"}},
        {"moon",
         {"basemodule", "boulder", "boulder2", "lander", "landingpad", "radardish", "rockslab",
          "rockspire", "rubble", "solarpanel", "wreck_engine", "wreck_nose", "wreck_pipe",
          "wreck_sphere", "wreck_tank"}},
        {"red", {"darktower", "wreck_fighter"}},
    };
    for (const auto& [folder, shapes] : kFolders) {
        for (const char* shape : shapes) {
            out.insert(std::string("models/props/") + folder + "/" + shape + ".dts");
        }
    }
    return out;
}();

// A mission that does not parse is reported and replaced by an empty one, so the caller goes on;
// taking .at(0) of an object list from it then throws, which the test framework reports as another
// failure.
Mission read_mission(std::string_view id) {
    auto mission = parse_mission(read_builtin("missions/" + std::string(id) + ".ron"));
    EXPECT_TRUE(mission.ok()) << id << ": " << (mission.ok() ? "" : mission.error());
    return mission.ok() ? std::move(mission).value() : Mission{};
}

double number(const NumberText& n) {
    return std::stod(n.text());
}

// Every object of the tree, depth first, with the name of the group holding it.
template <typename F>
void for_each_object(const std::vector<MissionObject>& objects, const std::string& group, F&& f) {
    for (const MissionObject& object : objects) {
        f(object, group);
        // A group has already been passed to f as an object of its own when its children follow.
        // They get the name of this group alone, not the path from the top.
        if (const auto* g = std::get_if<Group>(&object)) {
            for_each_object(g->children, g->name, f);
        }
    }
}

// Gathers copies of one kind of object from any depth, in file order. Being copies they outlive
// the mission, which lets callers pass a temporary one.
template <typename T>
std::vector<T> all_of(const Mission& mission) {
    std::vector<T> out;
    for_each_object(mission.objects, "", [&](const MissionObject& o, const std::string&) {
        if (const auto* t = std::get_if<T>(&o)) {
            out.push_back(*t);
        }
    });
    return out;
}

TerrainFile read_terrain(std::string_view relative) {
    // The bytes need a name of their own: the span just points into them, and they must last until
    // the read is done.
    const std::string bytes = read_builtin(relative);
    auto terrain = read_terrain_file(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(terrain.ok()) << relative << ": " << (terrain.ok() ? "" : terrain.error());
    return terrain.ok() ? std::move(terrain).value() : TerrainFile{};
}

// The ground height under a world position, with the block centred on the
// origin as the world and the renderer place it.
double ground_at(const TerrainFile& t, double square, double x, double y) {
    const double side = double(1 << t.block_shift);
    // A shift of 8 gives 256 cells a side; with squares of 2 units the block starts at -256, and x
    // = 10 falls on cell (10 + 256) / 2 = 133. The nearest cell's height is taken with nothing
    // blended in between, so callers allow a tolerance.
    const double origin = -0.5 * side * square;
    return terrain_height_at_cell(t, std::int64_t(std::lround((x - origin) / square)),
                                  std::int64_t(std::lround((y - origin) / square)));
}

TEST(BuiltinMissions, EveryMissionReadsWithItsTopGroupInTheShippedOrder) {
    const std::set<std::string> music = {"Lush", "Spooky", "Frantic", "Lunar"};
    for (std::string_view id : kMissionIds) {
        SCOPED_TRACE(id);
        const Mission mission = read_mission(id);
        ASSERT_EQ(mission.objects.size(), 1u);
        const auto* top = std::get_if<Group>(&mission.objects[0]);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->name, "MissionGroup");
        ASSERT_TRUE(top->music_track.has_value());
        EXPECT_TRUE(music.count(*top->music_track)) << *top->music_track;
        EXPECT_TRUE(mission.conditional.empty());

        const std::vector<std::string_view> head = {"Info", "MissionArea", "Sky",
                                                    "Sun",  "Terrain",     "Group"};
        // This check is fatal because children 0, 4 and 5 are used by index below; std::get also
        // throws if one of them is another kind of object.
        ASSERT_GE(top->children.size(), head.size());
        for (std::size_t i = 0; i < head.size(); ++i) {
            EXPECT_EQ(mission_object_tag_name(top->children[i]), head[i]) << i;
        }
        EXPECT_EQ(std::get<Info>(top->children[0]).name, "MissionInfo");
        EXPECT_TRUE(std::get<Info>(top->children[0]).display_name.has_value());
        const auto& drops = std::get<Group>(top->children[5]);
        EXPECT_EQ(drops.name, "PlayerDropPoints");
        ASSERT_EQ(drops.children.size(), 2u);
        EXPECT_EQ(std::get<Group>(drops.children[0]).name, "GreenPlayerDropPoints");
        EXPECT_EQ(std::get<Group>(drops.children[1]).name, "BluePlayerDropPoints");
        // Both teams get the same number of places to start from.
        EXPECT_EQ(std::get<Group>(drops.children[0]).children.size(),
                  std::get<Group>(drops.children[1]).children.size());

        const auto& terrain = std::get<Terrain>(top->children[4]);
        EXPECT_EQ(terrain.terrain_file, "missions/" + std::string(id) + ".ter");
        // poweruptest may go without a macro picture; the picture test skips a mission that names
        // none.
        if (id != "poweruptest") {
            EXPECT_EQ(terrain.macro_texture, "missions/" + std::string(id) + "_macro.png");
        }
    }
}

TEST(BuiltinMissions, TheSixTogetherHoldTheShippedObjectCounts) {
    std::map<std::string, int> counts;
    for (std::string_view id : kMissionIds) {
        for_each_object(read_mission(id).objects, "",
                        [&](const MissionObject& o, const std::string&) {
                            ++counts[std::string(mission_object_tag_name(o))];
                        });
    }
    // MissionArea, Sky, Sun and Terrain each equal the number of missions. Since every mission
    // starts with one of each, none has a second, and .at(0) in other tests takes the only one.
    // The four named groups of each mission make 4 x 6 = 24 of the 25, and one Info of the 7 is an
    // extra.
    const std::map<std::string, int> expected = {
        {"Group", 25},   {"Info", 7},    {"MissionArea", 6}, {"Sky", 6},
        {"Sun", 6},      {"Terrain", 6}, {"SpawnPoint", 88}, {"Prop", 656},
        {"PowerUp", 65}, {"Boost", 26},  {"Other", 9},
    };
    // The whole map is compared, so an object kind not listed above fails the test as well.
    EXPECT_EQ(counts, expected);
}

TEST(BuiltinMissions, MissionsNameOnlyShippedShapesAndKnownDefinitions) {
    const std::string pickups = read_builtin("data/pickups.ron");
    const std::string map_objects = read_builtin("data/map_objects.ron");
    const std::string markers = read_builtin("data/markers.ron");
    // Looks for the text name: "X" and does not parse the file. The closing quote keeps a name
    // from matching a longer one that starts with it, and the single space after the colon must be
    // there.
    auto defined = [](const std::string& text, const std::string& name) {
        return text.find("name: \"" + name + "\"") != std::string::npos;
    };
    for (std::string_view id : kMissionIds) {
        SCOPED_TRACE(id);
        const Mission mission = read_mission(id);
        // Definitions inside the mission itself count for its power-ups and boosts; spawn points
        // must be defined in markers.ron.
        std::set<std::string> own;
        for (const Def& d : mission.defs) {
            own.insert(name_of(d));
        }
        for (const Prop& p : all_of<Prop>(mission)) {
            ASSERT_TRUE(p.shape.has_value());
            EXPECT_TRUE(kShippedPropShapes.count(*p.shape)) << *p.shape;
        }
        for (const PowerUp& p : all_of<PowerUp>(mission)) {
            ASSERT_TRUE(p.def.has_value());
            EXPECT_TRUE(own.count(*p.def) || defined(pickups, *p.def)) << *p.def;
        }
        for (const Boost& b : all_of<Boost>(mission)) {
            ASSERT_TRUE(b.def.has_value());
            EXPECT_TRUE(own.count(*b.def) || defined(map_objects, *b.def)) << *b.def;
        }
        for (const SpawnPoint& s : all_of<SpawnPoint>(mission)) {
            EXPECT_TRUE(s.def && defined(markers, *s.def));
        }
    }
}

TEST(BuiltinMissions, EveryTerrainReadsAndMatchesItsTerrainObject) {
    for (std::string_view id : kMissionIds) {
        SCOPED_TRACE(id);
        const Mission mission = read_mission(id);
        const Terrain object = all_of<Terrain>(mission).at(0);
        const TerrainFile t = read_terrain(*object.terrain_file);
        ASSERT_FALSE(t.heights.empty());
        // Compared as text, so the object must write the shift as a plain whole number: 8 would
        // match, 8.0 would not.
        EXPECT_EQ(std::to_string(t.block_shift), object.block_shift->text());

        double sum = 0;
        for (std::uint16_t h : t.heights) {
            // Heights are stored in 1/32 units: a stored 3200 is 100, and the bounds 90 and 125
            // below are 2880 and 4000.
            sum += h / 32.0;
        }
        const double mean = sum / double(t.heights.size());
        EXPECT_GT(mean, 90);
        EXPECT_LT(mean, 125);
        const double floor = number(*all_of<MissionArea>(mission).at(0).floor);
        EXPECT_GT(*std::min_element(t.heights.begin(), t.heights.end()) / 32.0, floor);

        // Materials are shipped terrain pictures, and in every cell their
        // weights make up the whole.
        for (std::size_t slot = 0; slot < 8; ++slot) {
            const std::string& name = t.material_names[slot];
            if (!name.empty()) {
                EXPECT_EQ(name.rfind("terrain/", 0), 0u) << name;
            }
        }
        for (std::size_t cell = 0; cell < t.heights.size(); ++cell) {
            int total = 0;
            for (const auto& alpha : t.alpha_maps) {
                // A slot without a map adds 0. The sum is an int because a byte would wrap: 200 +
                // 100 must give 300 and fail, not 44.
                total += alpha ? (*alpha)[cell] : 0;
            }
            // Fatal, so the first bad cell ends the test instead of each one adding a failure of
            // its own.
            ASSERT_EQ(total, 255) << "cell " << cell;
        }
    }
}

TEST(BuiltinMissions, ObjectsStandOnTheGroundAndThePlayPlacesLieInsideTheArea) {
    for (std::string_view id : kMissionIds) {
        SCOPED_TRACE(id);
        const Mission mission = read_mission(id);
        const Terrain object = all_of<Terrain>(mission).at(0);
        const TerrainFile t = read_terrain(*object.terrain_file);
        const double square = number(*object.square_size);
        const auto area = *all_of<MissionArea>(mission).at(0).area;
        // The area is a corner followed by its extents: -128, -128, 256, 256 would reach from -128
        // to 128 on both axes.
        const double x0 = number(area[0]), y0 = number(area[1]);
        const double x1 = x0 + number(area[2]), y1 = y0 + number(area[3]);
        EXPECT_GE(number(area[2]), 256);
        EXPECT_LE(number(area[2]), 432);

        struct Spot {
            double x, y, z;
        };
        // Generic, so that it serves spawn points, power-ups, boosts and props alike; it relies on
        // the position being present.
        const auto spot = [](const auto& object) {
            const auto& at = *object.position;
            return Spot{number(at[0]), number(at[1]), number(at[2])};
        };
        std::vector<Spot> spawns, pickups;
        for (const SpawnPoint& s : all_of<SpawnPoint>(mission)) {
            spawns.push_back(spot(s));
        }
        for (const PowerUp& p : all_of<PowerUp>(mission)) {
            pickups.push_back(spot(p));
        }
        for (const Boost& p : all_of<Boost>(mission)) {
            pickups.push_back(spot(p));
        }
        for (const auto* list : {&spawns, &pickups}) {
            for (const Spot& s : *list) {
                // A place on the border already fails. The height may be off by up to 2, since
                // ground_at takes the nearest cell and does not follow the slope between cells.
                EXPECT_TRUE(s.x > x0 && s.x < x1 && s.y > y0 && s.y < y1) << s.x << " " << s.y;
                EXPECT_NEAR(s.z, ground_at(t, square, s.x, s.y), 2.0) << s.x << " " << s.y;
            }
        }
        // No two tanks start on top of each other.
        for (std::size_t i = 0; i < spawns.size(); ++i) {
            // Starting at i + 1 compares each pair once. Height is left out of the distance, which
            // must be above 15: starts 9 apart in x and 12 in y lie at exactly 15 and fail.
            for (std::size_t j = i + 1; j < spawns.size(); ++j) {
                EXPECT_GT(std::hypot(spawns[i].x - spawns[j].x, spawns[i].y - spawns[j].y), 15)
                    << i << " " << j;
            }
        }
        // Props get a wider tolerance of 3 and no area check, so scenery may stand outside the
        // playable part.
        for (const Prop& p : all_of<Prop>(mission)) {
            const Spot s = spot(p);
            EXPECT_NEAR(s.z, ground_at(t, square, s.x, s.y), 3.0) << s.x << " " << s.y;
        }
    }
}

TEST(BuiltinMissions, MacroPicturesDecode) {
    for (std::string_view id : kMissionIds) {
        SCOPED_TRACE(id);
        // The picture name is copied out because the mission and the object list are temporaries
        // that end with this line.
        const auto macro = all_of<Terrain>(read_mission(id)).at(0).macro_texture;
        if (!macro) {
            continue;
        }
        std::string why;
        const auto picture = kr::test::decode_png(read_builtin(*macro), &why);
        ASSERT_TRUE(picture.has_value()) << why;
        EXPECT_EQ(picture->width, picture->height);
        EXPECT_GE(picture->width, 128);
    }
}

TEST(BuiltinMissions, CatalogListsTheShippedMapsByWorldAndHidesTheOthers) {
    kr::ron::ReaderOptions options;
    options.extensions.implicit_some = true;
    auto value = kr::ron::read_document(read_builtin("missions/catalog.ron"), options,
                                        [](kr::ron::Reader& r) { return kr::ron::read_value(r); });
    ASSERT_TRUE(value.ok()) << value.error().to_string();
    const auto* root = std::get_if<kr::ron::Struct>(&value->data);
    ASSERT_NE(root, nullptr);

    std::vector<std::pair<std::string, std::int64_t>> entries;
    std::vector<std::string> hidden;
    // Fields and elements are taken in file order and collected in vectors, so the order of the
    // catalog is checked along with its contents.
    for (const kr::ron::Field& f : root->fields) {
        const auto& list = std::get<kr::ron::List>(f.value.data);
        for (const kr::ron::Value& e : list.elements) {
            if (f.name == "hidden") {
                hidden.push_back(std::get<std::string>(e.data));
                continue;
            }
            ASSERT_EQ(f.name, "missions");
            // The start values match no expected entry, so a missing id or world shows up in the
            // comparison.
            std::pair<std::string, std::int64_t> entry{"", -1};
            for (const kr::ron::Field& k : std::get<kr::ron::Struct>(e.data).fields) {
                if (k.name == "id") {
                    entry.first = std::get<std::string>(k.value.data);
                } else {
                    ASSERT_EQ(k.name, "world");
                    entry.second = *std::get<kr::ron::Integer>(k.value.data).to_i64();
                }
            }
            entries.push_back(entry);
        }
    }
    std::vector<std::pair<std::string, std::int64_t>> expected;
    for (int world = 1; world <= 4; ++world) {
        // Worlds 1 to 3 have five maps each and world 4 has two, 17 in all; poweruptest with world
        // 0 makes 18, more than the six missions in kMissionIds.
        for (int i = 1; i <= (world == 4 ? 2 : 5); ++i) {
            expected.emplace_back("kr" + std::to_string(world) + "_" + std::to_string(i), world);
        }
    }
    expected.emplace_back("poweruptest", 0);
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(hidden, (std::vector<std::string>{"greenbrain", "bluebrain", "redbrain", "target"}));
}

}  // namespace
