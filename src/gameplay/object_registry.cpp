#include "gameplay/object_registry.h"

#include <utility>

#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

ObjectId read_next_id(ObjectId id) {
    return id == 0 ? 1 : id;
}

template <typename Registry>
auto find_entry(Registry& registry, ObjectId id) -> decltype(&registry.entries.begin()->second) {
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
    registry.entries.insert_or_assign(id, std::move(entry));
    registry.links[key] = id;
}

std::optional<ObjectEntry> unregister_object(ObjectRegistry& registry, ObjectId id) {
    auto it = registry.entries.find(id);
    if (it == registry.entries.end()) {
        return std::nullopt;
    }
    ObjectEntry entry = std::move(it->second);
    registry.entries.erase(it);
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
