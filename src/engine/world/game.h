#pragma once

#include <array>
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
#include "engine/world/treads.h"
#include "game/fields.h"
#include "game/id_map.h"
#include "game/params.h"
#include "game/quaternion.h"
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
// content, the world's by-id operations only forget it. Each mode clears the
// other's valid flag, so a switch of modes starts unsmoothed.
struct ChaseCameraState {
    // The chase fields hold the last chase-mode frame.
    bool chase_valid = false;
    // Smoothed axes and position of the chase camera.
    game::Vec3 right;
    game::Vec3 up;
    game::Vec3 position;
    // Frame time (ms) of the last chase-mode frame.
    double chase_time = 0.0;
    // The aim fields hold the last aim-mode frame.
    bool aim_valid = false;
    // Smoothed camera height above the tank in aim mode.
    float aim_height = 0.0f;
    // Frame time (ms) of the last aim-mode frame.
    double aim_time = 0.0;
};

// The mouse-aim camera of the local player: on (1) or off, the tank it
// belongs to, its yaw (kept in -pi..pi) and pitch (kept in -0.6..1.45) in
// radians, and half the vertical field of view of the last frame drawn.
struct AimCamera {
    std::uint32_t active = 0;
    game::EntityId tank = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float half_vertical_fov = 0.513f;
};

// What this machine's copy of the world is: the server's own (a solo or
// hosted game, or no client at all), a dedicated server's, which draws and
// sounds nothing, or a client's replicated copy of another machine's.
enum class GameRole : std::uint8_t { Hosted = 0, Dedicated = 1, Remote = 2 };

// A tank's turret at the start of the last step (its pose there is a
// TankPose, treads.h).
struct TurretPose {
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// The local player's turret look: `look` is applied by the step, in units of
// pi per step, `look_input` is this frame's movement that no step has applied
// yet, in units of pi.
struct LocalView {
    bool active = false;
    game::EntityId tank = 0;
    std::array<float, 2> look{};
    std::array<float, 2> look_input{};
};

// The shared parameters of one tank definition and whether its shape
// loaded: a tank is only made of a definition whose shape is there.
struct CachedTankParams {
    game::SharedTankParams params;
    bool has_shape = false;
};

// How far the predicted tank is drawn from where the world has it, so that
// a correction does not show as a jump: the renderer draws the tank at
// (rotation ⊗ its rotation, its position + position).
struct DisplayOffset {
    game::Vec3 position;
    game::Quaternion rotation;
};

// The local tank's damage and ammunition as the last step left them: each
// warning fires once as its value crosses the threshold.
struct WarningSample {
    bool valid = false;
    game::EntityId tank = 0;
    float damage = 0.0f;
    std::int32_t ammo = 0;
};

// A power-up's last switch: its "activate" sequence plays forward from the
// moment it switched on and backward from the moment it switched off.
struct PowerUpActivation {
    std::int64_t time_ms = 0;
    bool forward = true;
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
    AimCamera aim_camera;
    std::uint32_t generation = 0;
    // Lower-cased name (ASCII A-Z only) to the shared parameters, or none
    // for a name that is not a projectile definition.
    std::unordered_map<std::string, game::SharedProjectileParams> projectile_params_cache;
    // Lower-cased (ASCII A-Z only) tank definition name to its parameters,
    // which every tank of that definition shares.
    std::map<std::string, CachedTankParams> tank_params_cache;
    std::map<std::uint32_t, ObjectTexts> transform_texts;
    std::map<std::uint32_t, ChaseCameraState> chase_camera_states;

    // Fixed for the life of the game.
    GameRole role = GameRole::Hosted;
    // Tank (or flag) world handle to its state at the start of the last step,
    // each table replaced whole every step: flat, so that refilling them
    // reuses their storage.
    game::IdMap<TankPose> step_start_transforms;
    game::IdMap<TurretPose> step_start_turrets;
    game::IdMap<game::Vec3> step_start_flags;
    // Tank world handle to its tread animation, made on the first step the
    // tank has a pose at the step's start.
    std::map<game::EntityId, TreadState> tread_states;
    LocalView local_view;
    // The fire button's count as the last step's input took it.
    std::int32_t last_trigger = 0;
    // Tank world handle to its display offset; only the predicted tank has
    // one, and only while it differs from none.
    std::map<game::EntityId, DisplayOffset> display_offsets;
    // World event kind name ("Fired", "Killed", ...) to how many the game saw.
    // Found by the name's view, so counting an event makes no text.
    std::map<std::string, std::uint64_t, std::less<>> event_counts;
    WarningSample warning_sample;
    bool low_ammo = false;
    // Map object world handle to its last switch, from the steps'
    // PowerUpSwitched events (on a client, the replicated ones).
    std::map<game::EntityId, PowerUpActivation> power_up_activations;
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
// position and rotation texts; gives its object id. None, with nothing
// created, when the definition is missing or is not of the kind the class
// needs.
std::optional<gameplay::ObjectId> spawn_mission_object(Game& game,
                                                       const assets::FieldRecord& record);

}  // namespace kr::engine
