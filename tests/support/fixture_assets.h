#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/data/registry.h"
#include "assets/dts.h"
#include "assets/terrain.h"
#include "game/fields.h"
#include "support/dts_writer.h"
#include "support/field_stores.h"

// A small, complete asset tree for tests that need a whole mission: shapes
// for a tank, a crate prop, a boost pad, a volcano with its rock, a power-up
// and a ball; a terrain of gentle hills; a mission file that places one or
// more of every object the world loads; and the definitions those objects
// name, as the records of a fields store. Everything is made by our own
// writers, so the tree is the same on every machine.
//
// Typical use, in a test derived from TempDirTest:
//
//     const test::FixtureAssets assets = test::write_fixture_assets(dir_);
//     game::FieldsStore fields = test::fixture_fields_store();
//     // parse assets.mission_file, build the loaded mission, load the world
//
// The world the mission makes (square size 8, a 64 × 64 grid centred on the
// origin, so the terrain spans −256..256 m and repeats beyond):
//   - terrain height 50 m plus hills of up to 8 m (fixture_terrain_height);
//   - mission area −200 −200 400 400, floor 10, gravity 1;
//   - eight spawn points in two team groups under "PlayerDropPoints";
//   - three crates (props) with a box collision mesh, "Crate1" to "Crate3";
//   - one boost pad "Pad1" (FixtureBoost, launching up and forward);
//   - power-ups "Health1", "Health2" (FixtureHealth) and "Weapon1"
//     (FixtureWeaponPickup);
//   - a volcano "Volcano1" (FixtureVolcano) whose single zone is the marker
//     "target1";
//   - a ball "Ball" (FixtureBall), which the loader leaves to its caller.
namespace kr::test {

// ---- Names and paths ---------------------------------------------------------

inline constexpr std::string_view kFixtureMissionId = "fixture";
inline constexpr std::string_view kFixtureMissionPath = "missions/fixture.ron";
inline constexpr std::string_view kFixtureTerrainPath = "missions/fixture.ter";
inline constexpr std::string_view kFixtureTankShape = "models/fixture/tank.dts";
inline constexpr std::string_view kFixtureCrateShape = "models/fixture/crate.dts";
inline constexpr std::string_view kFixturePadShape = "models/fixture/pad.dts";
inline constexpr std::string_view kFixtureVolcanoShape = "models/fixture/volcano.dts";
inline constexpr std::string_view kFixtureRockShape = "models/fixture/rock.dts";
inline constexpr std::string_view kFixturePowerUpShape = "models/fixture/powerup.dts";
inline constexpr std::string_view kFixtureBallShape = "models/fixture/ball.dts";

inline constexpr std::string_view kFixtureTank = "FixtureTank";
inline constexpr std::string_view kFixtureShell = "FixtureShell";
inline constexpr std::string_view kFixtureLobber = "FixtureLobber";
inline constexpr std::string_view kFixtureRock = "FixtureRock";
inline constexpr std::string_view kFixtureBrain = "FixtureBrain";
inline constexpr std::string_view kFixtureBot = "FixtureBot";
inline constexpr std::string_view kFixtureBoost = "FixtureBoost";
inline constexpr std::string_view kFixtureHealth = "FixtureHealth";
inline constexpr std::string_view kFixtureWeaponPickup = "FixtureWeaponPickup";
inline constexpr std::string_view kFixtureVolcano = "FixtureVolcano";
inline constexpr std::string_view kFixtureBall = "FixtureBall";

// The rock is this tall, so a volcano's rock radius is half of it.
inline constexpr float kFixtureRockHeight = 3.0f;

// ---- Shapes ------------------------------------------------------------------

namespace fixture_detail {

// Two triangles per face of a box whose corner i has x = bit 0, y = bit 1,
// z = bit 2, wound so that the collision builder's (first, third, second)
// order makes every normal point out of the box.
inline std::vector<std::uint32_t> box_indices() {
    return {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
            2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
}

inline assets::ShapeMesh box_mesh(const assets::Point3& min, const assets::Point3& max) {
    assets::ShapeMesh m;
    m.kind = assets::MeshKind::Standard;
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back(
            {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z});
    }
    m.normals.assign(m.vertices.size(), assets::Point3{0.0f, 0.0f, 1.0f});
    m.encoded_normals.assign(m.vertices.size(), 0);
    m.indices = box_indices();
    m.primitives = {make_primitive(0, static_cast<std::uint32_t>(m.indices.size()), 0)};
    m.frame_count = 1;
    m.material_frame_count = 1;
    m.bounds = {min, max};
    return m;
}

struct NodeSpec {
    std::string name;
    std::optional<std::uint32_t> parent;
    assets::Point3 translation;
    assets::Quat rotation{};
};

// One box object on node 0, drawn by a visible level and, when asked, by a
// "collision-1" level as well; the shape's bounds are the box's.
inline assets::Shape box_shape(const std::vector<NodeSpec>& nodes, const assets::Point3& min,
                               const assets::Point3& max, bool collision) {
    assets::Shape s;
    for (const NodeSpec& n : nodes) {
        s.names.push_back(n.name);
        s.nodes.push_back({n.name, n.parent, n.rotation, n.translation});
    }
    s.names.push_back("box");
    s.names.push_back("detail64");
    s.objects = {{"box", 0u, 0, 1, 1.0f}};
    s.sub_shapes = {{0, static_cast<std::uint32_t>(s.nodes.size()), 0, 1}};
    s.details = {{"detail64", 0, 0, 64.0f, {}}};
    if (collision) {
        s.names.push_back("collision-1");
        s.details.push_back({"collision-1", 0, 0, -1.0f, {}});
    }
    s.meshes = {box_mesh(min, max)};
    s.bounds = {min, max};
    s.center = {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, (min.z + max.z) / 2.0f};
    s.radius = max.z - min.z;
    return s;
}

inline assets::ShapeSequence still_sequence(const std::string& name, float duration) {
    assets::ShapeSequence q;
    q.name = name;
    q.keyframe_count = 1;
    q.duration = duration;
    return q;
}

}  // namespace fixture_detail

// A tank with every node the tank layout reads (the five mount nodes and the
// eight suspension points), a hull box and two death sequences of 2 s and
// 1.25 s. Its bounds are (−1.3, −1.6, 0) to (1.3, 1.6, 2.6).
inline assets::Shape fixture_tank_shape() {
    using fixture_detail::NodeSpec;
    const std::vector<NodeSpec> nodes = {
        {"hull", std::nullopt, {0.0f, 0.0f, 0.0f}}, {"codeTurret", 0u, {0.0f, 0.2f, 1.47f}},
        {"codeWeapon", 1u, {0.0f, 0.4f, 0.28f}},    {"codeMuzzle", 2u, {0.0f, 1.2f, 0.0f}},
        {"codeSeat", 1u, {-0.2f, 0.0f, 0.58f}},     {"codeScrum", 0u, {0.0f, 0.0f, 3.0f}},
        {"inner_RF", 0u, {0.7f, 0.9f, 0.3f}},       {"inner_RR", 0u, {0.7f, -0.9f, 0.3f}},
        {"inner_LR", 0u, {-0.7f, -0.9f, 0.3f}},     {"inner_LF", 0u, {-0.7f, 0.9f, 0.3f}},
        {"outer_RF", 0u, {0.8f, 1.4f, 0.7f}},       {"outer_RR", 0u, {0.8f, -1.4f, 0.6f}},
        {"outer_LR", 0u, {-0.8f, -1.4f, 0.6f}},     {"outer_LF", 0u, {-0.8f, 1.4f, 0.7f}},
    };
    assets::Shape s =
        fixture_detail::box_shape(nodes, {-1.2f, -1.5f, 0.0f}, {1.2f, 1.5f, 1.6f}, false);
    s.names.push_back("death1");
    s.names.push_back("death2");
    s.sequences = {fixture_detail::still_sequence("death1", 2.0f),
                   fixture_detail::still_sequence("death2", 1.25f)};
    s.bounds = {{-1.3f, -1.6f, 0.0f}, {1.3f, 1.6f, 2.6f}};
    return s;
}

// A solid box prop of the given extent with a "collision" detail level.
inline assets::Shape fixture_box_prop_shape(const assets::Point3& min = {-2.0f, -2.0f, 0.0f},
                                            const assets::Point3& max = {2.0f, 2.0f, 3.0f}) {
    return fixture_detail::box_shape({{"crate", std::nullopt, {}}}, min, max, true);
}

// A flat pad 4 m square and 0.2 m high without collision, its "direction"
// node turned 45° about x, so that its z axis leans from up toward +y.
inline assets::Shape fixture_pad_shape() {
    return fixture_detail::box_shape(
        {{"pad", std::nullopt, {}},
         {"direction", 0u, {0.0f, 0.0f, 0.2f}, quat16(12540, 0, 0, 30273)}},
        {-2.0f, -2.0f, 0.0f}, {2.0f, 2.0f, 0.2f}, false);
}

// A solid cone stand-in, 12 m wide and 8 m tall, whose "muzzlenode" sits on
// its top.
inline assets::Shape fixture_volcano_shape() {
    return fixture_detail::box_shape(
        {{"volcano", std::nullopt, {}}, {"muzzlenode", 0u, {0.0f, 0.0f, 8.0f}}},
        {-6.0f, -6.0f, 0.0f}, {6.0f, 6.0f, 8.0f}, true);
}

// A rock `height` metres tall (the volcano's projectile shape).
inline assets::Shape fixture_rock_shape(float height = kFixtureRockHeight) {
    return fixture_detail::box_shape({{"rock", std::nullopt, {}}}, {-0.5f, -0.5f, 0.0f},
                                     {0.5f, 0.5f, height}, false);
}

// A 1 m power-up without collision (tanks drive through health and weapons).
inline assets::Shape fixture_power_up_shape() {
    return fixture_detail::box_shape({{"powerup", std::nullopt, {}}}, {-0.5f, -0.5f, 0.0f},
                                     {0.5f, 0.5f, 1.0f}, false);
}

inline assets::Shape fixture_ball_shape() {
    return fixture_detail::box_shape({{"ball", std::nullopt, {}}}, {-0.5f, -0.5f, -0.5f},
                                     {0.5f, 0.5f, 0.5f}, false);
}

// ---- Terrain -----------------------------------------------------------------

// The stored height (32 per metre) of grid cell (x, y) of the fixture terrain:
// 50 m plus two crossing rows of parabolic hills, 256 m apart and up to 4 m
// each. Integer arithmetic, so every machine writes the same file.
inline std::uint16_t fixture_terrain_stored_height(std::int64_t x, std::int64_t y) {
    const auto bump = [](std::int64_t i) {
        const std::int64_t t = ((i % 32) + 32) % 32;
        return t * (32 - t);  // 0..256
    };
    return static_cast<std::uint16_t>(50 * 32 + (bump(x) + bump(y)) / 2);
}

// The fixture terrain's height in metres at grid cell (x, y).
inline float fixture_terrain_height(std::int64_t x, std::int64_t y) {
    return static_cast<float>(fixture_terrain_stored_height(x, y)) / 32.0f;
}

// 2^block_shift cells on a side (64 by default), one named material.
inline assets::TerrainFile fixture_terrain(std::uint8_t block_shift = 6) {
    assets::TerrainFile t;
    t.version = 4;
    t.block_shift = block_shift;
    const std::int64_t side = std::int64_t{1} << block_shift;
    const auto cells = static_cast<std::size_t>(side * side);
    t.heights.resize(cells);
    for (std::int64_t y = 0; y < side; ++y) {
        for (std::int64_t x = 0; x < side; ++x) {
            t.heights[static_cast<std::size_t>(x + y * side)] = fixture_terrain_stored_height(x, y);
        }
    }
    t.material_map.assign(cells, 0);
    t.material_names[0] = "terrain/grass";
    t.alpha_maps[0] = std::vector<std::uint8_t>(cells, 255);
    t.first_text = "fixture";
    return t;
}

// ---- Definitions -------------------------------------------------------------

// Every definition the fixture mission names, with the keys the typed
// parameter builders read.
inline std::vector<assets::FieldRecord> fixture_definition_records() {
    const auto s = [](std::string_view v) { return std::string(v); };
    return {
        record("ReticleDef", "FixtureReticle",
               {{"image", "models/reticles/reticle.png"}, {"tick_count", "10"}}),
        record("ProjectileDef", s(kFixtureShell),
               {{"velocity", "80"},
                {"inherit_velocity", "1"},
                {"bounces", "0"},
                {"rounds", "100"},
                {"reload_ms", "200"},
                {"volley_delay_ms", "1000"},
                {"volley_size", "5"},
                {"damage", "1"},
                {"gravity_scale", "0.4"},
                {"sprite_scale", "0.4"},
                {"max_life_ms", "6000"},
                {"resource", "models/projectiles/shell.png"},
                {"reticle", "FixtureReticle"}}),
        record("ProjectileDef", s(kFixtureLobber),
               {{"velocity", "40"},
                {"rounds", "10"},
                {"reload_ms", "800"},
                {"keep_previous_weapon", "1"},
                {"can_be_kept", "1"},
                {"damage", "2"},
                {"blast_radius", "6"},
                {"sprite_scale", "0.6"},
                {"launch_pitch_min", "20"},
                {"launch_pitch_max", "60"},
                {"launch_range_min", "20"},
                {"launch_range_max", "150"},
                {"max_life_ms", "10000"},
                {"resource", "models/projectiles/lob.png"},
                {"reticle", "FixtureReticle"}}),
        record("ProjectileDef", s(kFixtureRock),
               {{"velocity", "40"},
                {"inherit_velocity", "0"},
                {"bounces", "2"},
                {"bounce_factor", "0.3"},
                {"blast_radius", "5"},
                {"damage", "3"},
                {"gravity_scale", "0.75"},
                {"sprite_scale", "1"},
                {"max_life_ms", "10000"},
                {"resource", s(kFixtureRockShape)}}),
        record("ProjectileDef", s(kFixtureBrain),
               {{"velocity", "10"},
                {"bounces", "3"},
                {"damage", "0"},
                {"sprite_scale", "0.5"},
                {"resource", "models/projectiles/brain.png"}}),
        record("TankMiscDef", "FixtureTankMisc",
               {{"boost_ticks", "5"},
                {"bounce_static", "0.4"},
                {"bounce_tank", "0.5"},
                {"unstuck_time", "1000"},
                {"unstuck_boost", "5"},
                {"repair_rate", "0.5"}}),
        record("TankFxDef", "FixtureTankFx",
               {{"corpse_smoke_time", "4"},
                {"corpse_fade_time", "4"},
                {"corpse_fade_speed", "1"},
                {"corpse_shake_time", "0.8"},
                {"damage_emitter_start", "0.3"},
                {"hard_tank_collision_speed", "10"},
                {"brain_projectile", s(kFixtureBrain)}}),
        record("TankAiDef", s(kFixtureBot),
               {{"home_range", "1000"},
                {"target_range", "300"},
                {"disengage_range", "400"},
                {"aim", "5"},
                {"aim_speed", "0.2"},
                {"trigger_happy", "5"},
                {"long_shot_scale", "4"},
                {"flee_damage", "0.7"},
                {"flee_on_time", "8000"},
                {"flee_off_time", "10000"},
                {"scan_delay", "1500"},
                {"follow", "1"}}),
        record("TankDef", s(kFixtureTank),
               {{"shape", s(kFixtureTankShape)},
                {"brain_shape", "models/fixture/brain.dts"},
                {"fx", "FixtureTankFx"},
                {"misc", "FixtureTankMisc"},
                {"turn_rate", "68"},
                {"accel_rate", "12"},
                {"decel_rate", "20"},
                {"coast_decel_rate", "10"},
                {"anti_slide_rate", "11"},
                {"max_speed", "12"},
                {"turret_pitch_center", "2"},
                {"turret_yaw_range", "58"},
                {"turret_pitch_range", "21"},
                {"turret_auto_level", "0.5"},
                {"suspension_range", "0.6"},
                {"damage_amount", "14"},
                {"default_projectile", s(kFixtureShell)},
                {"ai", s(kFixtureBot)}}),
        record("BoostDef", s(kFixtureBoost),
               {{"shape", s(kFixturePadShape)},
                {"kind", "additive"},
                {"advance_delay_on_enter", "200"},
                {"num_states", "1"},
                {"state_name1", ""},
                {"velocity1", "20"},
                {"min_duration1", "0"}}),
        record("PowerUpDef", s(kFixtureHealth),
               {{"shape", s(kFixturePowerUpShape)},
                {"kind", "health"},
                {"starts_on", "1"},
                {"min_off_ms", "20000"},
                {"max_off_ms", "30000"},
                {"ai_pickup", "1"}}),
        record("PowerUpDef", s(kFixtureWeaponPickup),
               {{"shape", s(kFixturePowerUpShape)},
                {"kind", "weapon"},
                {"starts_on", "1"},
                {"min_off_ms", "30000"},
                {"max_off_ms", "40000"},
                {"ai_pickup", "1"}}),
        record("VolcanoDef", s(kFixtureVolcano),
               {{"shape", s(kFixtureVolcanoShape)},
                {"num_zones", "1"},
                {"min_attack_delay", "15000"},
                {"max_attack_delay", "25000"},
                {"min_attack_rocks", "3"},
                {"max_attack_rocks", "6"},
                {"zone_name1", "target1"},
                {"zone_weight1", "1"},
                {"zone_focus_weight1", "4"},
                {"zone_radius1", "15"},
                {"projectile", s(kFixtureRock)}}),
        record("FlagDef", s(kFixtureBall),
               {{"shape", s(kFixtureBallShape)},
                {"bounce_terrain", "0.7"},
                {"bounce_static", "0.5"},
                {"friction_terrain", "0.4"},
                {"unstuck_time", "2500"},
                {"unstuck_boost", "10"}}),
    };
}

inline game::FieldsStore fixture_fields_store() {
    return store_of(fixture_definition_records());
}

// ---- Mission -----------------------------------------------------------------

// The fixture mission as its file holds it. Spawn points, props and map
// objects sit on or just above the hills.
inline std::string fixture_mission_text() {
    return R"(// The fixture mission: one or more of everything the world loads.
#![enable(implicit_some)]
#![enable(unwrap_variant_newtypes)]
(
  objects: [
    Group(
      name: "MissionGroup",
      children: [
        Info(name: "MissionInfo", display_name: "Fixture Hills", gravity: 1),
        MissionArea(name: "MissionArea", area: (-200, -200, 400, 400), floor: 10),
        Sun(name: "Sun", direction: (0.57735, 0.57735, -0.57735)),
        Terrain(
          name: "Terrain",
          position: (-256, -256, 0),
          terrain_file: "missions/fixture.ter",
          square_size: 8,
          block_shift: 6,
        ),
        Group(
          name: "PlayerDropPoints",
          children: [
            Group(
              name: "GreenPlayerDropPoints",
              children: [
                SpawnPoint(name: "Green1", position: (-120, -120, 58), rotation: (0, 0, 1, -45)),
                SpawnPoint(name: "Green2", position: (-120, -40, 58), rotation: (0, 0, 1, -90)),
                SpawnPoint(name: "Green3", position: (-40, -120, 58), rotation: (0, 0, 1, 0)),
                SpawnPoint(name: "Green4", position: (-80, -80, 58), rotation: (0, 0, 1, -45)),
              ],
            ),
            Group(
              name: "RedPlayerDropPoints",
              children: [
                SpawnPoint(name: "Red1", position: (120, 120, 58), rotation: (0, 0, 1, 135)),
                SpawnPoint(name: "Red2", position: (120, 40, 58), rotation: (0, 0, 1, 90)),
                SpawnPoint(name: "Red3", position: (40, 120, 58), rotation: (0, 0, 1, 180)),
                SpawnPoint(name: "Red4", position: (80, 80, 58), rotation: (0, 0, 1, 135)),
              ],
            ),
          ],
        ),
        Prop(name: "Crate1", position: (0, -60, 54), rotation: (0, 0, 1, 30), shape: "models/fixture/crate.dts"),
        Prop(name: "Crate2", position: (-60, 0, 54), shape: "models/fixture/crate.dts"),
        Prop(name: "Crate3", position: (60, 20, 54), scale: (1.5, 1.5, 1), shape: "models/fixture/crate.dts"),
        Boost(name: "Pad1", position: (-30, 30, 54), rotation: (0, 0, 1, 0), def: "FixtureBoost"),
        PowerUp(name: "Health1", position: (20, -20, 54), def: "FixtureHealth"),
        PowerUp(name: "Health2", position: (-20, 20, 54), def: "FixtureHealth"),
        PowerUp(name: "Weapon1", position: (30, 30, 54), def: "FixtureWeaponPickup"),
        Volcano(name: "Volcano1", position: (100, -100, 54), def: "FixtureVolcano"),
        Other(class: "Marker", name: "target1", fields: [("position", "60 -60 54")]),
        Flag(name: "Ball", position: (0, 0, 60), def: "FixtureBall"),
      ],
    ),
  ],
)
)";
}

// ---- The tree on disk --------------------------------------------------------

struct FixtureAssets {
    std::filesystem::path root;
    // The folder of the mission file, as the host keeps it.
    std::filesystem::path mission_dir;
    std::filesystem::path mission_file;
};

inline void write_fixture_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write fixture file " + path.string());
    }
}

// Writes every file of the fixture tree below `root` (the asset directory).
inline FixtureAssets write_fixture_assets(const std::filesystem::path& root) {
    const auto put_shape = [&](std::string_view path, const assets::Shape& shape) {
        write_fixture_file(root / path, write_dts(shape).bytes);
    };
    put_shape(kFixtureTankShape, fixture_tank_shape());
    put_shape(kFixtureCrateShape, fixture_box_prop_shape());
    put_shape(kFixturePadShape, fixture_pad_shape());
    put_shape(kFixtureVolcanoShape, fixture_volcano_shape());
    put_shape(kFixtureRockShape, fixture_rock_shape());
    put_shape(kFixturePowerUpShape, fixture_power_up_shape());
    put_shape(kFixtureBallShape, fixture_ball_shape());

    Result<std::vector<std::uint8_t>> terrain = assets::write_terrain_file(fixture_terrain());
    if (!terrain.ok()) {
        throw std::runtime_error("fixture terrain: " + terrain.error());
    }
    write_fixture_file(
        root / kFixtureTerrainPath,
        std::string_view(reinterpret_cast<const char*>(terrain->data()), terrain->size()));
    write_fixture_file(root / kFixtureMissionPath, fixture_mission_text());

    FixtureAssets out;
    out.root = root;
    out.mission_file = root / kFixtureMissionPath;
    out.mission_dir = out.mission_file.parent_path();
    return out;
}

}  // namespace kr::test
