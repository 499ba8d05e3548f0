#include "gameplay/object_registry.h"

#include <algorithm>
#include <utility>

#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

ObjectId read_next_id(ObjectId id) {
    return id == 0 ? 1 : id;
}

// The id's place in the table's run, when the run holds it.
std::optional<std::size_t> table_slot(const ObjectIdTable& table, ObjectId id) {
    if (id < table.base || id - table.base >= table.slots.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(id - table.base);
}

// How long a run may grow for the entries it serves: a few slots for each,
// so that a table of scattered ids stays small.
std::size_t table_limit(const ObjectRegistry& registry) {
    return 2 * registry.entries.size() + 64;
}

// Fills the slots of `table` from index `from` on with the map's entries of
// their ids.
void fill_slots(ObjectRegistry& registry, std::size_t from) {
    ObjectIdTable& table = registry.by_id;
    for (auto it = registry.entries.lower_bound(table.base + static_cast<ObjectId>(from));
         it != registry.entries.end() && it->first - table.base < table.slots.size(); ++it) {
        table.slots[it->first - table.base] = &it->second;
    }
}

// The run starts again at the lowest id and reaches as far as the limit
// lets it; the ids above it are found in the map.
void rebuild_id_table(ObjectRegistry& registry) {
    ObjectIdTable& table = registry.by_id;
    table.slots.clear();
    if (registry.entries.empty()) {
        table.base = 0;
        return;
    }
    table.base = registry.entries.begin()->first;
    const std::uint64_t span =
        static_cast<std::uint64_t>(registry.entries.rbegin()->first) - table.base + 1;
    table.slots.assign(
        static_cast<std::size_t>(std::min<std::uint64_t>(span, table_limit(registry))), nullptr);
    fill_slots(registry, 0);
}

// The entry now in the map under `id` takes its slot: the run grows to an
// id a little past its end. An id beyond the limit is built again around
// only when the run's start is no longer the lowest id; otherwise the run
// grows to its limit, as a rebuild would, and the id is found in the map, so
// that ids climbing past the limit (respawns in a long match) cost nothing.
void note_entry(ObjectRegistry& registry, ObjectId id, ObjectEntry& entry) {
    ObjectIdTable& table = registry.by_id;
    if (const std::optional<std::size_t> slot = table_slot(table, id)) {
        table.slots[*slot] = &entry;
        return;
    }
    if (id >= table.base) {
        const std::uint64_t reach = static_cast<std::uint64_t>(id - table.base) + 1;
        const std::size_t limit = table_limit(registry);
        if (reach <= limit || registry.entries.begin()->first == table.base) {
            const std::size_t from = table.slots.size();
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(reach, limit));
            if (size > from) {
                table.slots.resize(size, nullptr);
                fill_slots(registry, from);
            }
            return;
        }
    }
    rebuild_id_table(registry);
}

template <typename Registry>
auto find_entry(Registry& registry, ObjectId id) -> decltype(&registry.entries.begin()->second) {
    if (const std::optional<std::size_t> slot = table_slot(registry.by_id, id)) {
        return registry.by_id.slots[*slot];
    }
    auto it = registry.entries.find(id);
    return it == registry.entries.end() ? nullptr : &it->second;
}

std::optional<std::uint32_t> handle_of_kind(const ObjectRegistry& registry, ObjectId id,
                                            std::uint32_t kind) {
    const ObjectEntry* entry = object_entry(registry, id);
    if (entry == nullptr || entry->kind != kind) {
        return std::nullopt;
    }
    return entry->handle;
}

}  // namespace

ObjectRegistry::ObjectRegistry(const ObjectRegistry& other)
    : entries(other.entries), links(other.links), next_id(other.next_id) {
    rebuild_id_table(*this);
}

ObjectRegistry& ObjectRegistry::operator=(const ObjectRegistry& other) {
    if (this != &other) {
        entries = other.entries;
        links = other.links;
        next_id = other.next_id;
        rebuild_id_table(*this);
    }
    return *this;
}

ObjectRegistry new_object_registry(ObjectId first_id) {
    ObjectRegistry registry;
    registry.next_id = read_next_id(first_id);
    return registry;
}

ObjectId register_object(ObjectRegistry& registry, std::uint32_t kind, std::uint32_t handle,
                         std::string_view name, std::string_view def_name) {
    const ObjectId id = read_next_id(registry.next_id);
    insert_object(registry, id, kind, handle, name, def_name);
    return id;
}

void insert_object(ObjectRegistry& registry, ObjectId id, std::uint32_t kind, std::uint32_t handle,
                   std::string_view name, std::string_view def_name) {
    const std::pair<std::uint32_t, std::uint32_t> key{kind, handle};
    // The world entity now belongs to the new object.
    if (auto link = registry.links.find(key); link != registry.links.end()) {
        (void)unregister_object(registry, link->second);
    }
    // An entry replaced under the same id but for another entity takes its
    // link with it, so that every link keeps pointing at an entry of its own
    // kind and handle.
    if (auto old = registry.entries.find(id); old != registry.entries.end()) {
        const std::pair<std::uint32_t, std::uint32_t> old_key{old->second.kind, old->second.handle};
        if (auto link = registry.links.find(old_key);
            link != registry.links.end() && link->second == id) {
            registry.links.erase(link);
        }
    }
    // Unsigned: id 4294967295 wraps to 0 and leaves the counter alone.
    const ObjectId after = id + 1;
    if (after > registry.next_id) {
        registry.next_id = after;
    }
    ObjectEntry entry;
    entry.name = std::string(name);
    entry.def_name = std::string(def_name);
    entry.kind = kind;
    entry.handle = handle;
    entry.id = id;
    const auto placed = registry.entries.insert_or_assign(id, std::move(entry)).first;
    note_entry(registry, id, placed->second);
    registry.links[key] = id;
}

std::optional<ObjectEntry> unregister_object(ObjectRegistry& registry, ObjectId id) {
    auto it = registry.entries.find(id);
    if (it == registry.entries.end()) {
        return std::nullopt;
    }
    ObjectEntry entry = std::move(it->second);
    registry.entries.erase(it);
    if (const std::optional<std::size_t> slot = table_slot(registry.by_id, id)) {
        registry.by_id.slots[*slot] = nullptr;
    }
    if (auto link = registry.links.find({entry.kind, entry.handle});
        link != registry.links.end() && link->second == id) {
        registry.links.erase(link);
    }
    return entry;
}

ObjectId next_object_id(const ObjectRegistry& registry) {
    return read_next_id(registry.next_id);
}

const ObjectEntry* object_entry(const ObjectRegistry& registry, ObjectId id) {
    return find_entry(registry, id);
}

ObjectEntry* object_entry(ObjectRegistry& registry, ObjectId id) {
    return find_entry(registry, id);
}

const ObjectEntry* object_by_link(const ObjectRegistry& registry, std::uint32_t kind,
                                  std::uint32_t handle) {
    auto link = registry.links.find({kind, handle});
    if (link == registry.links.end()) {
        return nullptr;
    }
    return object_entry(registry, link->second);
}

const ObjectEntry* object_by_tank_handle(const ObjectRegistry& registry, std::uint32_t handle) {
    return object_by_link(registry, kTankLink, handle);
}

const ObjectEntry* object_by_handle_kind1(const ObjectRegistry& registry, std::uint32_t handle) {
    return object_by_link(registry, kFlagLink, handle);
}

const ObjectEntry* object_by_handle_kind2(const ObjectRegistry& registry, std::uint32_t handle) {
    return object_by_link(registry, kMapObjectLink, handle);
}

std::optional<std::uint32_t> object_tank_handle(const ObjectRegistry& registry, ObjectId id) {
    return handle_of_kind(registry, id, kTankLink);
}

std::optional<std::uint32_t> object_handle_kind1(const ObjectRegistry& registry, ObjectId id) {
    return handle_of_kind(registry, id, kFlagLink);
}

std::optional<std::uint32_t> object_handle_kind2(const ObjectRegistry& registry, ObjectId id) {
    return handle_of_kind(registry, id, kMapObjectLink);
}

std::optional<ObjectId> object_id_by_name(const ObjectRegistry& registry, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    for (const auto& [id, entry] : registry.entries) {
        if (equals_ignore_ascii_case(entry.name, name)) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace kr::gameplay
