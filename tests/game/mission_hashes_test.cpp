// Sixteen bots fighting on the built-in mission kr1_5 for 1,875 steps (one
// minute of game time), hashed after every step and compared with the list
// recorded beside this file, mission_hashes.txt: one hexadecimal FNV-1a
// hash a line, a line a step. The same list must pass on every system the
// server runs on (Linux natively, Windows under Wine), which is what keeps
// a client's prediction bit for bit with its server's world.
//
// The world is built from the shipped files as the engine builds it, with
// what this library alone holds: the terrain, the mission area, gravity,
// the props' collision meshes and the spawn points. Boost pads and power-ups
// belong to the rules' object registry and are left out.
//
// When the world's behaviour changes on purpose, run the test once with
// KR_RECORD_STEP_HASHES=1 in its environment: it then writes the list
// afresh in the source tree (and reports itself skipped), and the new list
// is committed with the change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/layout.h"
#include "assets/terrain.h"
#include "game/bot.h"
#include "game/fields.h"
#include "game/params.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/terrain.h"
#include "game/transform_text.h"
#include "game/world.h"
#include "game/world_step.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/file_read.h"
#include "support/builtin_registry.h"
#include "support/world_digest.h"

namespace kr::game {
namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 1875;
constexpr std::size_t kBots = 16;
// The tank kinds the bots drive, a light, a medium and a heavy of every
// skill, in turn; each kind's own AI drives it.
constexpr std::string_view kKinds[] = {
    "GoldHeavyTank",  "SilverMediumTank", "BronzeLightTank",  "GoldLightTank",   "BronzeHeavyTank",
    "GoldMediumTank", "SilverLightTank",  "BronzeMediumTank", "SilverHeavyTank",
};

const fs::path kBuiltin = KR_BUILTIN_DIR;
const fs::path kMissions = kBuiltin / "missions";

// Every object of the mission's tree, an object before its members.
void flatten(const assets::FieldRecord& record, std::vector<assets::FieldRecord>& out) {
    out.push_back(record);
    for (const assets::FieldRecord& child : record.children) {
        flatten(child, out);
    }
}

Result<Heightfield> mission_terrain(const assets::FieldRecord& terrain) {
    const float square_size =
        platform::parse_f32_lenient(assets::field_or_empty(terrain, "square_size"));
    const std::string_view file = assets::field_or_empty(terrain, "terrain_file");
    KR_TRY(joined, assets::join_asset_path(kBuiltin, kMissions, file));
    const std::optional<fs::path> found = assets::resolve_asset_path(*joined);
    if (!found) {
        return err("terrain " + std::string(file) + " not found");
    }
    KR_TRY(bytes, platform::read_whole_file(*found));
    KR_TRY(parsed, assets::read_terrain_file(std::span<const std::uint8_t>(
                       reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())));
    return build_world_terrain(*parsed, square_size);
}

struct Mission {
    World world;
    // The spawn points of each drop group, in mission order; the group's
    // index is the team.
    std::vector<std::vector<Vec3>> drops;
};

Result<Mission> load_kr1_5() {
    KR_TRY(text, platform::read_whole_file(kMissions / "kr1_5.ron"));
    KR_TRY(parsed, assets::parse_mission(*text));
    std::vector<assets::FieldRecord> objects;
    for (const assets::MissionObject& object : parsed->objects) {
        flatten(assets::mission_object_to_generic(object), objects);
    }
    Mission mission;
    std::vector<std::string> groups;
    for (const assets::FieldRecord& record : objects) {
        const std::string kind = to_ascii_lower(record.class_name);
        if (kind == "terrain") {
            KR_TRY(terrain, mission_terrain(record));
            mission.world = new_world(std::move(*terrain));
        }
    }
    World& world = mission.world;
    world.team_play = true;
    world.brain_eject = true;
    for (const assets::FieldRecord& record : objects) {
        const std::string kind = to_ascii_lower(record.class_name);
        const Transform transform = read_object_transform(record);
        if (kind == "missionarea") {
            const std::vector<float> a = parse_float_list(assets::field_or_empty(record, "area"));
            if (a.size() == 4) {
                world.mission_area = AreaRect{a[0], a[1], a[2], a[3]};
            }
            world.floor_z = platform::parse_f32_lenient(assets::field_or_empty(record, "floor"));
        } else if (kind == "info") {
            const float g = platform::parse_f32_lenient(assets::field_or_empty(record, "gravity"));
            if (g > 0.0f && std::isfinite(g)) {
                world.gravity = g;
            }
        } else if (kind == "prop") {
            const auto shape =
                load_shape(kBuiltin, kMissions, assets::field_or_empty(record, "shape"));
            if (!shape) {
                return err("no shape for prop " + record.name);
            }
            add_static_collider(
                world, std::make_shared<const CollisionMesh>(build_static_collision_mesh(*shape)),
                transform);
        } else if (kind == "group" && record.name.ends_with("PlayerDropPoints") &&
                   record.name != "PlayerDropPoints") {
            mission.drops.emplace_back();
            for (const assets::FieldRecord& point : record.children) {
                mission.drops.back().push_back(read_object_transform(point)[3]);
            }
        }
    }
    return mission;
}

struct Kind {
    SharedTankParams tank;
    SharedBotParams brain;
};

// The kind's tank and AI from the built-in game data, with the tank's
// death sequences from its development stand-in's shape.
Result<Kind> bot_kind(const FieldsStore& fields, std::string_view name) {
    std::optional<TankParams> tank = tank_params(fields, name);
    const std::optional<std::string_view> ai = record_field_value(fields, name, "ai");
    std::optional<BotParams> brain = ai ? bot_params(fields, *ai) : std::nullopt;
    if (!tank || !brain) {
        return err("no tank or AI for " + std::string(name));
    }
    const auto shape = load_shape(KR_DEV_ASSETS_DIR, kMissions, tank->shape);
    if (!shape) {
        return err("no shape " + tank->shape);
    }
    find_death_sequences(*tank, *shape);
    return Kind{std::make_shared<const TankParams>(std::move(*tank)),
                std::make_shared<const BotParams>(std::move(*brain))};
}

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

TEST(MissionHashes, SixteenBotsOnKr15GiveTheRecordedHashOfEveryStep) {
    Result<Mission> loaded = load_kr1_5();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Mission mission = std::move(loaded).value();
    World& world = mission.world;
    ASSERT_TRUE(world.terrain.has_value());
    ASSERT_GT(world.statics.size(), 100u) << "the props' meshes";
    ASSERT_EQ(mission.drops.size(), 2u);

    FieldsStore fields = new_fields_store();
    rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    // Eight a team, each team on its own drop points, the kinds in turn.
    for (std::size_t b = 0; b < kBots; ++b) {
        const std::size_t team = b % 2;
        ASSERT_GT(mission.drops[team].size(), b / 2);
        const Vec3 at = mission.drops[team][b / 2];
        const Result<Kind> kind = bot_kind(fields, kKinds[b % std::size(kKinds)]);
        ASSERT_TRUE(kind.ok()) << kind.error();
        const EntityId id = add_tank(world, kind->tank, at, kIdentityRotation);
        set_tank_heading(world, id, at, std::nullopt);
        set_tank_brain(world, id, kind->brain);
        set_tank_team(world, id, static_cast<std::int32_t>(team) + 1);
    }

    std::vector<std::string> hashes;
    int fired = 0, hits = 0, kills = 0;
    for (int step = 0; step < kSteps; ++step) {
        const std::vector<WorldEvent> events = step_world(world);
        for (const WorldEvent& e : events) {
            fired += std::holds_alternative<Fired>(e);
            if (const auto* d = std::get_if<Damaged>(&e)) {
                hits += d->attacker && *d->attacker != d->tank;
            }
            if (const auto* k = std::get_if<KilledTank>(&e)) {
                kills += k->attacker && *k->attacker != k->tank;
            }
        }
        test::WorldDigest digest;
        digest.step(events, world);
        digest.generators(world);
        hashes.push_back(hex(digest.hash.value));
    }
    // Bots that stood still would hash the same on any system: these fire
    // hundreds of shells, hit often and destroy most of each other.
    EXPECT_GT(fired, 200);
    EXPECT_GT(hits, 50);
    EXPECT_GE(kills, 5);

    if (const char* record = std::getenv("KR_RECORD_STEP_HASHES"); record && *record) {
        std::ofstream out(KR_STEP_HASHES_FILE, std::ios::binary | std::ios::trunc);
        for (const std::string& h : hashes) {
            out << h << '\n';
        }
        ASSERT_TRUE(out.flush()) << "cannot write " << KR_STEP_HASHES_FILE;
        GTEST_SKIP() << "wrote the hashes of " << hashes.size() << " steps to "
                     << KR_STEP_HASHES_FILE;
    }
    const Result<std::string> text = platform::read_whole_file(KR_STEP_HASHES_FILE);
    ASSERT_TRUE(text.ok()) << text.error();
    const std::vector<std::string> recorded = lines_of(*text);
    ASSERT_EQ(recorded.size(), hashes.size()) << "lines in " << KR_STEP_HASHES_FILE;
    for (std::size_t step = 0; step < hashes.size(); ++step) {
        ASSERT_EQ(hashes[step], recorded[step])
            << "step " << step + 1 << " of " << hashes.size() << " differs: recorded "
            << recorded[step] << ", this run " << hashes[step];
    }
}

}  // namespace
}  // namespace kr::game
