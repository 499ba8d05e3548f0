#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/data/registry.h"
#include "game/fields.h"
#include "game/params.h"
#include "game/world.h"
#include "gameplay/object_registry.h"
#include "platform/result.h"

// The engine's record of one running mission: the world built from the
// host's loaded mission, the game data's fields, the directories that
// resolve the mission's files and the object registry, with the engine
// tables that live exactly as long as the world.
namespace kr::engine {

// The host's loaded mission: the "MissionGroup" node and everything under
// it, in pre-order with their numbers.
struct LoadedMission {
    std::vector<std::pair<std::uint32_t, assets::FieldRecord>> objects;
    assets::FieldRecord group;
    std::uint32_t group_number = 0;
    std::uint32_t generation = 0;
};

// A map object's placement as given through set_object_transform.
struct ObjectTexts {
    std::string position;
    std::string rotation;  // axis as given, angle in degrees
};

// The chase camera's smoothing state for one tank; the camera owns its
// content, the world's by-id operations only forget it.
struct ChaseCameraState {
    game::Vec3 position;
    game::Vec3 target;
    bool valid = false;
};

struct Game {
    game::World world;
    game::FieldsStore fields;
    std::string asset_root;
    std::string mission_dir;
    gameplay::ObjectRegistry registry;
    // Registry id to the position and rotation texts of an object made from
    // a mission record.
    std::map<std::uint32_t, ObjectTexts> object_texts;
    float half_fov = 0.513f;
    std::uint32_t generation = 0;
    // Lower-cased name (ASCII A-Z only) to the shared parameters, or none
    // for a name that is not a projectile definition.
    std::unordered_map<std::string, game::SharedProjectileParams> projectile_params_cache;
    std::map<std::uint32_t, ObjectTexts> transform_texts;
    std::map<std::uint32_t, ChaseCameraState> chase_camera_states;
};

// Builds the running game of a loaded mission: terrain, mission area, floor,
// gravity, props as static colliders, spawn points, named positions and map
// objects (flags are the caller's). Fails only on the mission's terrain: its
// file missing ("terrain {} not found", the name as the mission wrote it),
// unreadable (the system's text) or not a terrain (the reader's text);
// anything else that does not load is skipped. `fields` moves into the game,
// and a failed load drops it.
Result<Game> load_mission_into_world(std::string_view asset_root, std::string_view mission_dir,
                                     const LoadedMission& mission, game::FieldsStore fields,
                                     std::uint32_t first_object_id);

// Half the height of the box of the projectile's .dts resource, the size
// such a projectile is given in place of its own; none for another kind of
// resource, or a shape that does not load or whose box is inverted.
std::optional<float> dts_projectile_half_size(const Game& game,
                                              const game::ProjectileParams& params);

// Creates the power-up, boost pad or volcano of one mission object from the
// definition its "def" names, registers it as a map object and records its
// position and rotation texts. False, with nothing created, when the
// definition is missing or is not of the kind the class needs.
bool spawn_mission_object(Game& game, const assets::FieldRecord& record);

}  // namespace kr::engine
