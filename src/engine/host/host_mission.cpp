/*
 * Turns mission files into the object trees that the host runs, and places tanks in the game
 * world. Loading reads and parses the file, registers its defs, numbers the objects into
 * `MissionNode` trees, hangs the conditional objects into them and keeps one "MissionGroup" in
 * `HostMission`. That group is stored twice, as a flat list and as a record tree, both made from
 * the same nodes. `HostMission` also carries a generation number and a `changed` flag, which
 * loading and unloading update. The other functions resolve mission names to asset paths, read
 * group placements out of a loaded mission, and create tanks or set their AI.
 */
#include "engine/host/host_mission.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/data/flat_field.h"
#include "assets/data/mission_flat.h"
#include "assets/layout.h"
#include "assets/mod_overlay.h"
#include "engine/world/world_objects.h"
#include "game/bot.h"
#include "game/fields.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/world.h"
#include "platform/ascii.h"
#include "platform/panic.h"
#include "platform/utf8.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

// The record of a node with the node's members as its children, to any
// depth: the form in which the engine reads a group's tree.
assets::FieldRecord record_tree(const MissionNode& node) {
    assets::FieldRecord out = node.record;
    out.children.reserve(node.children.size());
    for (const MissionNode& child : node.children) {
        out.children.push_back(record_tree(child));
    }
    return out;
}

// A parent comes before its members, but the numbers need not rise along the list. If group 1
// holds 2 and 3, and a conditional object numbered 4 is added to 2, the list reads 1, 2, 4, 3.
void list_in_pre_order(const MissionNode& node,
                       std::vector<std::pair<std::uint32_t, assets::FieldRecord>>& out) {
    out.emplace_back(node.number, node.record);
    for (const MissionNode& child : node.children) {
        list_in_pre_order(child, out);
    }
}

// Depth first, a node before its members, so the earliest match in file order wins. Unnamed nodes
// never match. The pointer goes into a `children` vector and is lost when that vector grows.
MissionNode* find_node(MissionNode& node, std::string_view name) {
    if (!node.record.name.empty() && equals_ignore_ascii_case(node.record.name, name)) {
        return &node;
    }
    for (MissionNode& child : node.children) {
        if (MissionNode* found = find_node(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// A missing position or rotation counts as empty text, so a record without either field still
// yields a placement.
std::string placement_of(const assets::FieldRecord& record) {
    return game::join_transform_text(assets::find_field_value(record, "position").value_or(""),
                                     assets::find_field_value(record, "rotation").value_or(""));
}

bool is_group(const assets::FieldRecord& record) {
    return equals_ignore_ascii_case(record.class_name, "Group");
}

// `fs::canonical` fails for a path that does not exist. The error code form turns that into none
// instead of an exception.
std::optional<fs::path> canonical_or_none(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::canonical(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<assets::Mission> read_mission_file(const assets::AssetIndex& assets,
                                                 ConsoleLog& console, std::string_view name) {
    if (!assets::asset_exists(assets, name)) {
        console_log(console, LogLevel::error, "Missing file: " + std::string(name) + "!");
        return std::nullopt;
    }
    const std::optional<std::string> bytes = assets::read_asset_file(assets, name);
    if (!bytes) {
        return std::nullopt;
    }
    // The whole text is checked before parsing, so the parser only ever gets valid UTF-8.
    if (!is_valid_utf8(*bytes)) {
        console_log(console, LogLevel::error,
                    std::string(name) + ": stream did not contain valid UTF-8");
        return std::nullopt;
    }
    Result<assets::Mission> mission = assets::parse_mission(*bytes);
    if (!mission.ok()) {
        console_log(console, LogLevel::error, std::string(name) + ": " + mission.error());
        return std::nullopt;
    }
    return std::move(mission).value();
}

// The number is taken before the members are visited, so a parent's is lower than theirs. With the
// counter at 0, a group of two plain objects gets 1, its members 2 and 3, and the counter stays at
// 3 for the next call.
MissionNode collect_mission_objects(const assets::MissionObject& object, std::uint32_t& counter) {
    MissionNode node;
    node.number = ++counter;
    std::visit(
        [&](const auto& typed) {
            using R = std::decay_t<decltype(typed)>;
            if constexpr (std::is_same_v<R, assets::Generic>) {
                node.record.class_name = typed.class_name;
                node.record.def = typed.def;
            } else {
                // The tag table is read by the variant's index, so its entries must stay in the
                // order of the variant's alternatives. A `Generic` object brings its own class
                // name and def instead.
                node.record.class_name = std::string(assets::kMissionObjectTags[object.index()]);
            }
            node.record.name = typed.name;
        },
        static_cast<const assets::MissionObject::Variant&>(object));
    node.record.fields =
        assets::flat_fields_to_record_fields(assets::flatten_mission_object(object));
    node.record.parent = assets::mission_object_parent(object);
    if (const auto* group = std::get_if<assets::Group>(&object)) {
        node.children.reserve(group->children.size());
        for (const assets::MissionObject& child : group->children) {
            node.children.push_back(collect_mission_objects(child, counter));
        }
    }
    return node;
}

// Only builds the value; no game world is touched. `group_number` is the group's number within the
// whole mission, so it is above 1 when other objects come before the group.
LoadedMission place_mission_object_in_scene(const MissionNode& group, std::uint32_t generation) {
    LoadedMission loaded;
    list_in_pre_order(group, loaded.objects);
    loaded.group = record_tree(group);
    loaded.group_number = group.number;
    loaded.generation = generation;
    return loaded;
}

// The result points into `node` and is valid only while that tree lives unchanged.
const assets::FieldRecord* find_mission_object(const assets::FieldRecord& node,
                                               std::string_view name) {
    // The shared search lets an empty name match an unnamed object; no
    // object is found by an empty name here.
    if (name.empty()) {
        return nullptr;
    }
    return assets::find_mission_object_by_name(node, name);
}

// All top-level objects are numbered first, then those of the conditional blocks, so conditional
// objects never shift the numbers of the regular ones.
std::optional<LoadedMission> loaded_mission_of(const assets::Mission& mission,
                                               std::uint32_t generation) {
    std::uint32_t counter = 0;
    std::vector<MissionNode> tops;
    tops.reserve(mission.objects.size());
    for (const assets::MissionObject& object : mission.objects) {
        tops.push_back(collect_mission_objects(object, counter));
    }

    for (const assets::Conditional& block : mission.conditional) {
        // The objects of such a block are neither added nor numbered.
        if (block.unless.second.empty()) {
            continue;
        }
        for (const assets::MissionObject& object : block.objects) {
            // Numbered whether or not its target exists, so that the numbers
            // of a mission do not depend on which targets it holds.
            MissionNode node = collect_mission_objects(object, counter);
            MissionNode* target = nullptr;
            // Top-level trees are searched from the last to the first. The search runs anew for
            // each object, because adding a child can move nodes in memory, and because an object
            // added earlier may itself be the target.
            for (auto top = tops.rbegin(); top != tops.rend() && target == nullptr; ++top) {
                target = find_node(*top, block.add_to);
            }
            if (target != nullptr) {
                target->children.push_back(std::move(node));
            }
        }
    }

    // Only top-level objects are looked at, and the last one of that name wins; a "MissionGroup"
    // nested in another object is not found.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        if (equals_ignore_ascii_case(top->record.name, "MissionGroup")) {
            return place_mission_object_in_scene(*top, generation);
        }
    }
    return std::nullopt;
}

// True means that the file was read, not that a group was found: `loaded` is empty afterwards if
// the mission has no "MissionGroup". When the read fails, the mission loaded before, its
// generation and `changed` stay as they were.
bool load_host_mission(MissionLoadHost& host, std::string_view name) {
    const std::optional<assets::Mission> mission =
        read_mission_file(host.assets, host.data.console, name);
    if (!mission) {
        return false;
    }
    register_mission_defs(host.data, name, *mission);
    const std::uint32_t generation = ++host.mission.generation_counter;
    std::optional<LoadedMission> loaded = loaded_mission_of(*mission, generation);
    host.mission.loaded = std::move(loaded);
    host.mission.changed = true;
    return true;
}

// `changed` is set only if a mission was loaded, so unloading twice reports one change.
void unload_host_mission(HostMission& mission) {
    if (mission.loaded) {
        mission.loaded.reset();
        mission.changed = true;
    }
}

// The order matters: game data is loaded first, since `load_host_mission` then registers the
// mission's own defs on top of it. The old mission is dropped before the new one is read, so an
// error leaves none loaded, while `mission_name` already holds the new name.
Status start_mission_on_server(MissionLoadHost& host, gameplay::ServerState* state,
                               std::string_view name) {
    load_game_data(host.data);
    unload_host_mission(host.mission);
    if (state == nullptr) {
        platform::panic("server state changed while the server runs");
    }
    state->mission_name = std::string(name);
    if (!load_host_mission(host, name)) {
        return err("could not load " + std::string(name));
    }
    // Reached when the file parsed but held no usable group; its defs are registered by then.
    if (!host.mission.loaded) {
        return err(std::string(name) + " has no MissionGroup");
    }
    host.mission.changed = true;
    return {};
}

// Both sides are made canonical before they are compared, so links and ".." cannot make a file
// seem inside or outside a directory. The file and the base directory must therefore exist.
std::optional<std::string> relative_asset_path(const fs::path& base, const fs::path& path,
                                               std::span<const fs::path> mod_dirs) {
    const std::optional<fs::path> root = canonical_or_none(base);
    if (!root) {
        return std::nullopt;
    }
    const std::optional<fs::path> found = assets::resolve_asset_path(path);
    if (!found) {
        return std::nullopt;
    }
    const std::optional<fs::path> file = canonical_or_none(*found);
    if (!file) {
        return std::nullopt;
    }
    // The base directory is tried first, then the mod directories in the order given. A mod
    // directory that cannot be resolved is passed over.
    if (std::optional<std::string> inside = assets::relative_mod_path(*root, *file)) {
        return inside;
    }
    // A mod's copy stands for the asset path it overrides.
    for (const fs::path& dir : mod_dirs) {
        if (const std::optional<fs::path> mod = canonical_or_none(dir)) {
            if (std::optional<std::string> inside = assets::relative_mod_path(*mod, *file)) {
                return inside;
            }
        }
    }
    return std::nullopt;
}

// Tries several readings of the name and returns the first that is an existing file below the
// asset root or a mod directory. For `maps\a.ron` the slashes are turned, giving `maps/a.ron`; as
// that has a slash and a dot, the bare-name reading is left out.
Result<std::string> resolve_mission_name(std::string_view asset_root, std::string_view name,
                                         std::span<const fs::path> mod_dirs) {
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    std::vector<std::string> candidates;
    if (n.find_first_of("/.") == std::string::npos) {
        candidates.push_back(assets::mission_asset_path(n));
    }
    if (std::optional<std::string> earlier = assets::normalize_mission_path(n)) {
        candidates.push_back(std::move(*earlier));
    }
    candidates.push_back(n);

    const fs::path root = assets::text_to_path(asset_root).lexically_normal();
    for (const std::string& candidate : candidates) {
        const fs::path path = assets::text_to_path(candidate);
        // An absolute path is not joined to the root, but `relative_asset_path` still demands that
        // it lie below the root or a mod directory.
        const fs::path joined = path.is_absolute() ? path : root / path;
        if (std::optional<std::string> found = relative_asset_path(root, joined, mod_dirs)) {
            return std::move(*found);
        }
    }
    // The last try takes the name as given, with its backslashes and without the root in front, so
    // a relative path is not tied to the asset directory here.
    if (std::optional<std::string> found =
            relative_asset_path(root, assets::text_to_path(name), mod_dirs)) {
        return std::move(*found);
    }
    return err(std::string(name) + ": not a mission of the asset directory " +
               std::string(asset_root));
}

// A mission without defs leaves the game data alone and is not noted as a used file. Otherwise the
// gameplay data is rebuilt once, after the last def, so that it takes in all of them.
void register_mission_defs(GameDataHost& data, std::string_view name,
                           const assets::Mission& mission) {
    if (mission.defs.empty()) {
        return;
    }
    note_used_file(data.used_data_names, name);
    for (const assets::Def& def : mission.defs) {
        register_loaded_def(data, def);
    }
    rebuild_gameplay_data(data);
}

// Takes only the defs from the mission; no `HostMission` is changed. The ending is compared in
// lower case, so `A.RON` passes.
bool load_joined_mission(const assets::AssetIndex& assets, GameDataHost& data,
                         std::string_view name) {
    if (name.empty() || !to_ascii_lower(name).ends_with(".ron")) {
        return false;
    }
    // Tested here so that a missing file is a quiet false; `read_mission_file` would write an
    // error to the console.
    if (!assets::asset_exists(assets, name)) {
        return false;
    }
    const std::optional<assets::Mission> mission = read_mission_file(assets, data.console, name);
    if (!mission) {
        return false;
    }
    register_mission_defs(data, name, *mission);
    return true;
}

// Keeps the order of the members and goes one level down. A plain member gives its placement, a
// group gives its name with one placement for each direct member. A group inside that nested group
// counts as a single point, and its own members are not visited.
std::vector<gameplay::GroupMember> collect_group_placements(
    std::span<const assets::FieldRecord> members) {
    std::vector<gameplay::GroupMember> out;
    out.reserve(members.size());
    for (const assets::FieldRecord& member : members) {
        if (!is_group(member)) {
            out.emplace_back(placement_of(member));
            continue;
        }
        gameplay::NestedGroup nested{member.name, {}};
        nested.transforms.reserve(member.children.size());
        for (const assets::FieldRecord& point : member.children) {
            nested.transforms.push_back(placement_of(point));
        }
        out.emplace_back(std::move(nested));
    }
    return out;
}

// None if the name is not found or belongs to something other than a group; an empty group gives
// an empty list.
std::optional<std::vector<gameplay::GroupMember>> loaded_group_members(const LoadedMission& mission,
                                                                       std::string_view name) {
    const assets::FieldRecord* group = find_mission_object(mission.group, name);
    if (group == nullptr || !is_group(*group)) {
        return std::nullopt;
    }
    return collect_group_placements(group->children);
}

std::optional<std::vector<gameplay::GroupMember>> loaded_group_members(
    const std::optional<LoadedMission>& mission, std::string_view name) {
    if (!mission) {
        return std::nullopt;
    }
    return loaded_group_members(*mission, name);
}

// The parameters and the shape must both be there before anything is changed, so a none result
// leaves the world and the registry untouched.
std::optional<gameplay::ObjectId> add_tank_by_def(Game& game, std::string_view def_name,
                                                  std::string_view object_name, bool keep_id,
                                                  const game::Vec3& position,
                                                  const game::RotationMatrix& rotation,
                                                  gameplay::ObjectId requested_id) {
    game::SharedTankParams params = cached_tank_params(game, def_name);
    if (!params || !tank_shape_loaded(game, def_name)) {
        return std::nullopt;
    }
    // The id now names the new tank: an object that held it would stay in
    // the world with no id to reach it by.
    const bool keep = keep_id && requested_id != 0;
    // The old holder has to go before `insert_object` gives its id to the new tank. With `keep_id`
    // set but an id of 0, nothing is removed and the registry picks the id.
    if (keep && gameplay::object_entry(game.registry, requested_id) != nullptr) {
        remove_world_object(game, requested_id);
    }
    // The tank enters the world first because the registry entry needs its handle. `params` is
    // moved from here and must not be used below.
    const game::EntityId handle = game::add_tank(game.world, std::move(params), position, rotation);
    const std::string registered = canonical_def_name(game.fields, def_name);
    if (keep) {
        gameplay::insert_object(game.registry, requested_id, gameplay::kTankLink, handle,
                                object_name, registered);
        return requested_id;
    }
    return gameplay::register_object(game.registry, gameplay::kTankLink, handle, object_name,
                                     registered);
}

// An id that is not linked to a tank is ignored. An empty or unknown AI name still reaches
// `set_tank_brain`, with a null brain, so it replaces the earlier brain rather than keeping it.
void set_tank_ai(Game& game, gameplay::ObjectId tank, std::string_view ai_name) {
    const std::optional<std::uint32_t> handle = gameplay::object_tank_handle(game.registry, tank);
    if (!handle) {
        return;
    }
    game::SharedBotParams brain;
    if (!ai_name.empty()) {
        if (std::optional<game::BotParams> params = game::bot_params(game.fields, ai_name)) {
            brain = std::make_shared<const game::BotParams>(std::move(*params));
        }
    }
    game::set_tank_brain(game.world, *handle, std::move(brain));
}

}  // namespace kr::engine
