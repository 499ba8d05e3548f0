#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "assets/data/mission.h"
#include "assets/data/registry.h"
#include "engine/console/console_log.h"
#include "engine/world/game.h"
#include "engine/world/gamedata.h"
#include "game/params.h"
#include "game/transform_text.h"
#include "gameplay/host_hooks.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "platform/result.h"

// The host's side of a mission: reading a mission file, merging its own
// definitions into the game data, building its numbered object tree and
// keeping the "MissionGroup" of it as the loaded mission that the game step
// builds the world from; the lookups the rules' mission hooks make in it;
// and making tanks in the running game for the rules. Engine thread only.
namespace kr::engine {

// One mission object in the untyped form, with the members of a group and
// its number within the mission (1, 2, 3, ... in pre-order).
struct MissionNode {
    // Its own `children` stay empty: the members are `children` below.
    assets::FieldRecord record;
    std::vector<MissionNode> children;
    std::uint32_t number = 0;
};

// The loaded mission and what tells the rest of the host that it changed.
// The host keeps one as a member.
struct HostMission {
    std::optional<LoadedMission> loaded;
    // Set by every replacement and every drop of a present mission; the
    // rules clear it through the host's take_mission_change hook.
    bool changed = false;
    // Counts every mission read, with or without a group; only grows.
    std::uint32_t generation_counter = 0;
};

// What a mission load borrows of the host for one call. The host owns all
// of it; a test builds one over locals.
struct MissionLoadHost {
    const assets::AssetIndex& assets;
    // The definition registry, the gameplay tables and the console.
    GameDataHost& data;
    HostMission& mission;
};

// The mission file `name` (a path relative to the asset directory) read
// through the asset index. None when it is not indexed ("Missing file: {}!"
// at level 2), cannot be read (no line), is not UTF-8 or does not parse
// ("{name}: {reason}" at level 2).
std::optional<assets::Mission> read_mission_file(const assets::AssetIndex& assets,
                                                 ConsoleLog& console, std::string_view name);

// One typed object as a numbered node: the counter is advanced and taken
// before any member is converted, so a group numbers before its members.
MissionNode collect_mission_objects(const assets::MissionObject& object, std::uint32_t& counter);

// The loaded mission of a "MissionGroup" node: every node of its tree in
// pre-order with its number, the node as a record tree, its number and the
// generation given.
LoadedMission place_mission_object_in_scene(const MissionNode& group, std::uint32_t generation);

// The node itself when its name is not empty and equals `name` ignoring
// ASCII case, else the first match among its members, depth first. An empty
// name finds nothing.
const assets::FieldRecord* find_mission_object(const assets::FieldRecord& node,
                                               std::string_view name);

// The mission's tree with the conditional blocks added to the objects they
// name, as the loaded mission of its last top-level "MissionGroup" under
// `generation`; none when it has no such group.
std::optional<LoadedMission> loaded_mission_of(const assets::Mission& mission,
                                               std::uint32_t generation);

// Reads the mission, registers its definitions (rebuilding the gameplay
// data once when there were any), builds its tree with the conditional
// blocks added to the objects they name, and makes the last top-level
// "MissionGroup" the loaded mission under a new generation; a mission
// without one leaves no loaded mission. False, with nothing changed, when
// the file did not read.
bool load_host_mission(MissionLoadHost& host, std::string_view name);

// The unload_mission hook: drops the loaded mission, marking the change
// when there was one.
void unload_host_mission(HostMission& mission);

// Loads the game data files, drops the loaded mission, names the mission in
// the server state and loads it: "could not load {}" when it did not read,
// "{} has no MissionGroup" when it has none. A missing server state (lent
// out to the rules) is a broken invariant.
Status start_mission_on_server(MissionLoadHost& host, gameplay::ServerState* state,
                               std::string_view name);

// The path of `path`, resolved letter-case-blind (active mods first),
// relative to `base` with '/' separators; none when nothing is found or it
// lies outside `base`. A copy found in one of `mod_dirs` counts by its path
// inside that mod, which is the asset path it overrides.
std::optional<std::string> relative_asset_path(
    const std::filesystem::path& base, const std::filesystem::path& path,
    std::span<const std::filesystem::path> mod_dirs = {});

// The asset-relative path of the mission a user typed: a bare id, the
// earlier game's mission path or a path below the asset directory, in any
// letter case and with either separator; then the name as a path of its
// own. Fails with "{name}: not a mission of the asset directory {root}".
Result<std::string> resolve_mission_name(std::string_view asset_root, std::string_view name,
                                         std::span<const std::filesystem::path> mod_dirs = {});

// Registers a mission's own definitions and rebuilds the gameplay data, the
// mission's file noted as used; nothing when it has none.
void register_mission_defs(GameDataHost& data, std::string_view name,
                           const assets::Mission& mission);

// On a client: registers the definitions of the mission the server names
// so that both sides play the same game data; the objects are not used.
// False for a name that does not end in ".ron" (any case), is not indexed,
// or does not read.
bool load_joined_mission(const assets::AssetIndex& assets, GameDataHost& data,
                         std::string_view name);

// The members of a group as the rules' spawn groups take them: a member
// group as its name with the transform texts of its own members (not
// expanded further), any other member as its transform text.
std::vector<gameplay::GroupMember> collect_group_placements(
    std::span<const assets::FieldRecord> members);

// The mission_group_members hook: the placements of the loaded mission's
// group of that name; none without a loaded mission, or when the name finds
// nothing or an object that is no group.
std::optional<std::vector<gameplay::GroupMember>> loaded_group_members(const LoadedMission& mission,
                                                                       std::string_view name);
std::optional<std::vector<gameplay::GroupMember>> loaded_group_members(
    const std::optional<LoadedMission>& mission, std::string_view name);

// Makes a tank of the definition at the pose and registers it, its
// parameters the game's shared ones of the definition: under
// `requested_id` with `keep_id` (an object that held that id leaves the
// world first), else, or for id 0, under the registry's next id; the
// definition name as its record spells it. None, with nothing made, when
// the definition or its shape does not load.
std::optional<gameplay::ObjectId> add_tank_by_def(Game& game, std::string_view def_name,
                                                  std::string_view object_name, bool keep_id,
                                                  const game::Vec3& position,
                                                  const game::RotationMatrix& rotation,
                                                  gameplay::ObjectId requested_id);

// Gives the tank the brain of the TankAiDef of that name, or takes its brain
// away for an empty or unknown name. An id that names no tank does nothing.
void set_tank_ai(Game& game, gameplay::ObjectId tank, std::string_view ai_name);

}  // namespace kr::engine
