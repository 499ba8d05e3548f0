#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The table between the object ids that the rules, the host, the wire and the
// scene use and the world's own entity handles. One registry exists per
// loaded mission.
namespace kr::gameplay {

using ObjectId = std::uint32_t;

// Link kinds.
inline constexpr std::uint32_t kTankLink = 0;
inline constexpr std::uint32_t kFlagLink = 1;
inline constexpr std::uint32_t kMapObjectLink = 2;

struct ObjectEntry {
    std::string name;
    std::string def_name;
    std::optional<std::uint32_t> team;
    std::optional<std::uint32_t> player;
    std::uint32_t kind = 0;
    std::uint32_t handle = 0;
    ObjectId id = 0;
};

struct ObjectLinkHash {
    std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& key) const noexcept {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.first) << 32) |
                                          key.second);
    }
};

// The entries of a run of ids, `slots[id - base]` (null where the id has
// none): the ids asked for every step are found by their place in the run
// rather than by a walk down the map's tree. Every entry whose id lies in the
// run has its slot; the ids of a mission come mostly in sequence, and one
// far from the run is found in the map alone.
struct ObjectIdTable {
    ObjectId base = 0;
    std::vector<ObjectEntry*> slots;
};

// Entries are added and removed only through the functions below, which keep
// the id table in step with the map.
struct ObjectRegistry {
    // Ascending by id.
    std::map<ObjectId, ObjectEntry> entries;
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, ObjectId, ObjectLinkHash> links;
    // 0 reads as 1: no object ever gets id 0.
    ObjectId next_id = 1;
    // Points into `entries`: a move keeps the map's nodes and so the table,
    // a copy builds its own.
    ObjectIdTable by_id;

    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry& other);
    ObjectRegistry& operator=(const ObjectRegistry& other);
    ObjectRegistry(ObjectRegistry&&) noexcept = default;
    ObjectRegistry& operator=(ObjectRegistry&&) noexcept = default;
    ~ObjectRegistry() = default;
};

ObjectRegistry new_object_registry(ObjectId first_id);
ObjectId register_object(ObjectRegistry& registry, std::uint32_t kind, std::uint32_t handle,
                         std::string_view name, std::string_view def_name);
void insert_object(ObjectRegistry& registry, ObjectId id, std::uint32_t kind, std::uint32_t handle,
                   std::string_view name, std::string_view def_name);
std::optional<ObjectEntry> unregister_object(ObjectRegistry& registry, ObjectId id);
ObjectId next_object_id(const ObjectRegistry& registry);
const ObjectEntry* object_entry(const ObjectRegistry& registry, ObjectId id);
ObjectEntry* object_entry(ObjectRegistry& registry, ObjectId id);
const ObjectEntry* object_by_link(const ObjectRegistry& registry, std::uint32_t kind,
                                  std::uint32_t handle);
const ObjectEntry* object_by_tank_handle(const ObjectRegistry& registry, std::uint32_t handle);
const ObjectEntry* object_by_handle_kind1(const ObjectRegistry& registry, std::uint32_t handle);
const ObjectEntry* object_by_handle_kind2(const ObjectRegistry& registry, std::uint32_t handle);
std::optional<std::uint32_t> object_tank_handle(const ObjectRegistry& registry, ObjectId id);
std::optional<std::uint32_t> object_handle_kind1(const ObjectRegistry& registry, ObjectId id);
std::optional<std::uint32_t> object_handle_kind2(const ObjectRegistry& registry, ObjectId id);
// The first entry in id order whose name equals `name` ignoring ASCII case;
// an empty name matches nothing.
std::optional<ObjectId> object_id_by_name(const ObjectRegistry& registry, std::string_view name);

}  // namespace kr::gameplay
