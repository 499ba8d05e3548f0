/*
 * Turns a loaded mission into a running game. The terrain comes first, since its failure is what
 * stops the load; the world's area, floor and gravity follow, and then one pass over the objects
 * in mission order makes colliders, map objects, spawn points and named positions. Props and
 * points share the world's table of named boxes under different rules for a name already taken, so
 * the order of the objects decides what a duplicate name ends up meaning. Map objects go through
 * spawn_mission_object, which ties each world object to a registry entry.
 */
#include "engine/world/game.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <variant>

#include "assets/layout.h"
#include "assets/terrain.h"
#include "game/map_objects.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/terrain.h"
#include "game/transform_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/file_read.h"

namespace kr::engine {

namespace {

constexpr float kDefaultSquareSize = 8.0f;

// The first match in mission order wins, and later records of the same class are ignored. The
// pointer leads into `mission.objects`, so it holds only as long as that vector is left alone.
const assets::FieldRecord* first_of_class(const LoadedMission& mission,
                                          std::string_view class_name) {
    for (const auto& [number, record] : mission.objects) {
        if (equals_ignore_ascii_case(record.class_name, class_name)) {
            return &record;
        }
    }
    return nullptr;
}

// A flat box, with min equal to max on an axis, still passes. A NaN on either side fails its
// comparison, so such a box is refused too.
bool box_is_ordered(const assets::Box3& box) {
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// Has three outcomes: a mission with no Terrain record succeeds with an empty optional, a terrain
// that loads gives the height field, and one that is named but cannot be loaded gives an error.
Result<std::optional<game::Heightfield>> load_terrain(std::string_view asset_root,
                                                      std::string_view mission_dir,
                                                      const LoadedMission& mission) {
    const assets::FieldRecord* terrain = first_of_class(mission, "Terrain");
    if (terrain == nullptr) {
        return std::optional<game::Heightfield>{};
    }
    float square_size =
        platform::parse_f32_lenient(assets::field_or_empty(*terrain, "square_size"));
    // An infinite square would put the grid's origin at infinity and turn
    // every height query into a NaN.
    if (!(square_size > 0.0f) || !std::isfinite(square_size)) {
        // Text that is no number reads as 0, so it ends up here together with zero and negative
        // sizes.
        square_size = kDefaultSquareSize;
    }
    const std::string_view file = assets::field_or_empty(*terrain, "terrain_file");
    // One text serves both a name that cannot be joined to the directories and a joined path that
    // resolves to no file.
    const std::string not_found = "terrain " + std::string(file) + " not found";
    const Result<std::filesystem::path> joined = assets::join_asset_path(
        assets::text_to_path(asset_root), assets::text_to_path(mission_dir), file);
    if (!joined.ok()) {
        return err(not_found);
    }
    const std::optional<std::filesystem::path> found = assets::resolve_asset_path(*joined);
    if (!found) {
        return err(not_found);
    }
    KR_TRY(bytes, platform::read_whole_file(*found));
    KR_TRY(parsed, assets::read_terrain_file(std::span<const std::uint8_t>(
                       reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())));
    // The mission's position of the terrain is not used: the grid is
    // centred on the origin.
    return std::optional<game::Heightfield>(game::build_world_terrain(*parsed, square_size));
}

// Area and floor are read independently: a bad area does not keep the floor from being set, and
// whatever the mission leaves out stays as the new world had it.
void read_mission_area(game::World& world, const LoadedMission& mission) {
    const assets::FieldRecord* area = first_of_class(mission, "MissionArea");
    if (area == nullptr) {
        return;
    }
    const std::vector<float> numbers =
        game::parse_float_list(assets::field_or_empty(*area, "area"));
    // A list of three or five numbers is ignored whole instead of being filled up or cut.
    if (numbers.size() == 4) {
        world.mission_area = game::AreaRect{numbers[0], numbers[1], numbers[2], numbers[3]};
    }
    if (const auto floor = assets::find_field_value(*area, "floor")) {
        world.floor_z = platform::parse_f32_lenient(*floor);
    }
}

void read_gravity(game::World& world, const LoadedMission& mission) {
    const assets::FieldRecord* info = first_of_class(mission, "Info");
    if (info == nullptr) {
        return;
    }
    const float gravity = platform::parse_f32_lenient(assets::field_or_empty(*info, "gravity"));
    // An infinite pull would turn the first falling body's position into a
    // NaN that spreads through every contact.
    if (gravity > 0.0f && std::isfinite(gravity)) {
        // A gravity of 0 cannot be set from a mission: it fails the test above just as a negative
        // or unreadable one does, and the world keeps the value it already has.
        world.gravity = gravity;
    }
}

// Lower-cased shape path to the mesh every prop of that path shares, or
// none when the shape did not load; each path is loaded once per mission.
using ShapeCache = std::map<std::string, std::shared_ptr<const game::CollisionMesh>>;

// Adds one static collider for the record, taking its mesh from the cache. A prop with no shape,
// or with one that did not load, is left out entirely, its name included.
void place_prop(Game& game, ShapeCache& cache, const assets::FieldRecord& record,
                const game::Transform& transform) {
    const std::string_view shape_path = assets::field_or_empty(record, "shape");
    if (shape_path.empty()) {
        return;
    }
    // Paths that differ only in ASCII case share one entry; the spelling met first is the one used
    // for loading.
    const std::string key = to_ascii_lower(shape_path);
    auto cached = cache.find(key);
    if (cached == cache.end()) {
        std::shared_ptr<const game::CollisionMesh> mesh;
        if (const auto shape =
                game::load_shape(assets::text_to_path(game.asset_root),
                                 assets::text_to_path(game.mission_dir), shape_path)) {
            mesh = std::make_shared<const game::CollisionMesh>(
                game::build_static_collision_mesh(*shape));
        }
        // A failed load is stored as well, as a null mesh, so a broken shape used by fifty props
        // is tried once and not fifty times.
        cached = cache.emplace(key, std::move(mesh)).first;
    }
    if (!cached->second) {
        return;
    }
    const std::size_t index = game::add_static_collider(game.world, cached->second, transform);
    if (!record.name.empty()) {
        // A prop's box replaces whatever an earlier object of its name left.
        game::register_object_name(game.world, record.name, game.world.statics[index].box);
    }
}

// Spawn points and other placed objects never replace a name already taken.
void name_point(game::World& world, std::string_view name, const game::Vec3& at) {
    if (name.empty()) {
        return;
    }
    // `emplace` leaves an existing key untouched, and keys are lower-cased: of two spawn points
    // "Base" and "BASE", the first keeps the name. The box has no extent, both its corners being
    // the point itself.
    world.named_boxes.emplace(to_ascii_lower(name), game::Bounds{at, at});
}

// Never fails: a shape that does not load is replaced by the default one. A mesh without triangles
// is not attached. The shape is loaded anew on each call, as the prop cache is not used here.
game::MapObjectShapeInfo map_object_shape(const Game& game, std::string_view shape_path) {
    const auto shape = game::load_shape(assets::text_to_path(game.asset_root),
                                        assets::text_to_path(game.mission_dir), shape_path);
    if (!shape) {
        return game::default_map_object_shape();
    }
    game::MapObjectShapeInfo info = game::find_direction_nodes(*shape);
    game::CollisionMesh mesh = game::build_static_collision_mesh(*shape);
    if (!mesh.triangles.empty()) {
        info.collision_mesh = std::make_shared<const game::CollisionMesh>(std::move(mesh));
    }
    return info;
}

// The volcano's own copy of its rock parameters, sized by the rock's shape;
// the shared record stays as it is for every other user.
void size_volcano_rock(const Game& game, game::VolcanoParams& params) {
    // A volcano may have no rock parameters, and a rock without a usable .dts box keeps the size
    // its definition gave.
    if (!params.projectile) {
        return;
    }
    const std::optional<float> half = dts_projectile_half_size(game, *params.projectile);
    if (!half) {
        return;
    }
    auto copy = std::make_shared<game::ProjectileParams>(*params.projectile);
    copy->half_size = *half;
    params.projectile = std::move(copy);
}

}  // namespace

std::optional<float> dts_projectile_half_size(const Game& game,
                                              const game::ProjectileParams& params) {
    if (!game::shape_is_dts(params)) {
        return std::nullopt;
    }
    const auto shape = game::load_shape(assets::text_to_path(game.asset_root),
                                        assets::text_to_path(game.mission_dir), params.resource);
    if (!shape || !box_is_ordered(shape->bounds)) {
        return std::nullopt;
    }
    // Measured from the box's extent and not from the shape's origin: z from -1 to 3 gives 2. The
    // order check above keeps this from going negative.
    return (shape->bounds.max.z - shape->bounds.min.z) * 0.5f;
}

// Both early exits for unusable parameters come before the call that adds to the world, and
// registration follows that call, so a refused record leaves neither a world object nor a registry
// entry behind.
std::optional<gameplay::ObjectId> spawn_mission_object(Game& game,
                                                       const assets::FieldRecord& record) {
    std::string def(assets::field_or_empty(record, "def"));
    if (const assets::FieldRecord* stored = game::find_field_record(game.fields, def)) {
        // From here on the definition goes by the name its own record stores, not by the mission's
        // spelling; that name is also what the registry receives.
        def = stored->name;
    }
    const std::optional<game::RecordView> definition = game::record_field_map(game.fields, def);
    if (!definition) {
        return std::nullopt;
    }
    game::MapObjectShapeInfo shape =
        map_object_shape(game, game::field_map_get_or(*definition, "shape", ""));
    const game::Transform transform = game::read_object_transform(record);

    const std::string class_name = to_ascii_lower(record.class_name);
    game::EntityId world_id = 0;
    if (class_name == "volcano") {
        std::optional<game::VolcanoParams> params = game::volcano_params(game.fields, def);
        if (!params) {
            return std::nullopt;
        }
        // Must run before the parameters are moved into a shared const object below, after which
        // the rock could no longer be swapped.
        size_volcano_rock(game, *params);
        world_id =
            game::add_volcano(game.world, record.name,
                              std::make_shared<const game::VolcanoParams>(std::move(*params)),
                              transform, std::move(shape));
    } else if (class_name == "boost") {
        std::optional<game::BoostParams> params = game::boost_params(game.fields, def);
        if (!params) {
            return std::nullopt;
        }
        world_id = game::add_boost_pad(
            game.world, record.name, std::make_shared<const game::BoostParams>(std::move(*params)),
            transform, std::move(shape));
    } else {
        // Any class other than volcano and boost lands here, so callers have to sort out the
        // classes beforehand, as the mission load does.
        world_id = game::add_power_up(
            game.world, record.name,
            std::make_shared<const game::PowerUpParams>(game::power_up_params(*definition)),
            transform, std::move(shape));
    }

    // The world handle is stored in the entry under the map object link, which is how the registry
    // leads back to the world object. The id returned is a separate number from that handle.
    const gameplay::ObjectId id = gameplay::register_object(game.registry, gameplay::kMapObjectLink,
                                                            world_id, record.name, def);
    // Keeps the texts as the mission wrote them, not rebuilt from the transform; an older entry
    // under the same id is overwritten.
    game.object_texts.insert_or_assign(
        id, ObjectTexts{std::string(assets::field_or_empty(record, "position")),
                        std::string(assets::field_or_empty(record, "rotation"))});
    return id;
}

Result<Game> load_mission_into_world(std::string_view asset_root, std::string_view mission_dir,
                                     const LoadedMission& mission, game::FieldsStore fields,
                                     std::uint32_t first_object_id) {
    KR_TRY(terrain, load_terrain(asset_root, mission_dir, mission));

    Game game;
    // World, fields, directories and registry all have to be in place before the object loop,
    // because place_prop and spawn_mission_object read them from the game.
    game.world = game::new_world(std::move(*terrain));
    game.fields = std::move(fields);
    game.asset_root = std::string(asset_root);
    game.mission_dir = std::string(mission_dir);
    game.registry = gameplay::new_object_registry(first_object_id);
    game.generation = mission.generation;

    read_mission_area(game.world, mission);
    read_gravity(game.world, mission);

    ShapeCache shapes;
    // Mission order matters for names: a prop takes over the name of an earlier point, while a
    // point that comes after a prop of its name changes nothing.
    for (const auto& [number, record] : mission.objects) {
        const game::Transform transform = game::read_object_transform(record);
        const std::string class_name = to_ascii_lower(record.class_name);
        if (class_name == "prop") {
            place_prop(game, shapes, record, transform);
        } else if (class_name == "boost" || class_name == "powerup" || class_name == "volcano") {
            (void)spawn_mission_object(game, record);
        } else if (class_name == "spawnpoint") {
            // Element 3 of the transform is the position. The spawn point is recorded even when it
            // has no name.
            game.world.spawn_points.push_back(transform[3]);
            name_point(game.world, record.name, transform[3]);
        } else if (!assets::field_or_empty(record, "position").empty()) {
            // Other classes only lend their name to a place, and only if they give a position;
            // without this test, records that have none would claim names at a point the mission
            // never stated.
            name_point(game.world, record.name, transform[3]);
        }
    }

    game.world.brain_eject = true;
    return game;
}

}  // namespace kr::engine
