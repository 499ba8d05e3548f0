/*
 * Builds a name-indexed snapshot of definition records and answers lookups in it. Both
 * rebuild_fields_store overloads feed add_record, which writes in the host's scale texts and
 * replaces duplicates. Record lookups go through find_field_record; record_field_value then scans
 * the stored fields in place, while record_field_map copies them into a view for field_map_get.
 * Index names and view keys are lower-cased on both insertion and lookup, which is what makes
 * letter case irrelevant.
 */
#include "game/fields.h"

#include "platform/ascii.h"
#include "platform/panic.h"

namespace kr::game {

namespace {

// match_level_field treats a key that passes here and is neither damage_scale nor armor_scale as
// fire_scale, so a new key needs its own branch there too.
bool is_scale_key(std::string_view key) {
    return equals_ignore_ascii_case(key, "damage_scale") ||
           equals_ignore_ascii_case(key, "armor_scale") ||
           equals_ignore_ascii_case(key, "fire_scale");
}

void add_record(FieldsStore& store, const assets::FieldRecord& record,
                const std::optional<std::vector<ScaleRecord>>& scales) {
    if (record.name.empty()) {
        return;
    }
    // The scales are written into a copy, which leaves the caller's record as it was.
    assets::FieldRecord copy = record;
    if (scales) {
        for (auto& [key, value] : copy.fields) {
            if (auto scale = match_level_field(*scales, copy.name, key)) {
                // The matched text is only borrowed from the table, so the field takes its own
                // string.
                value = std::string(*scale);
            }
        }
    }
    std::string key = to_ascii_lower(copy.name);
    auto found = store.index.find(key);
    if (found != store.index.end()) {
        // Overwriting in place keeps the indexed positions valid. Adding "Tank", "Gun", "TANK"
        // leaves TANK at 0 and Gun at 1.
        store.records.at(found->second) = std::move(copy);
        return;
    }
    // The size is read before the push, so it equals the position the new record is about to take.
    store.index.emplace(std::move(key), store.records.size());
    store.records.push_back(std::move(copy));
}

}  // namespace

std::optional<std::string_view> match_level_field(const std::vector<ScaleRecord>& table,
                                                  std::string_view record_name,
                                                  std::string_view key) {
    if (!is_scale_key(key)) {
        return std::nullopt;
    }
    for (const ScaleRecord& scale : table) {
        if (!equals_ignore_ascii_case(scale.name, record_name)) {
            continue;
        }
        if (equals_ignore_ascii_case(key, "damage_scale")) {
            return scale.damage_scale;
        }
        if (equals_ignore_ascii_case(key, "armor_scale")) {
            return scale.armor_scale;
        }
        // Only fire_scale can reach this point, because the other keys were rejected or returned
        // above.
        return scale.fire_scale;
    }
    return std::nullopt;
}

FieldsStore new_fields_store() {
    return FieldsStore{};
}

void rebuild_fields_store(FieldsStore& store, const std::vector<assets::FieldRecord>& records,
                          const std::optional<std::vector<ScaleRecord>>& scales) {
    // Nothing is cleared first, so records already in the store would be merged with these.
    for (const assets::FieldRecord& record : records) {
        add_record(store, record, scales);
    }
}

void rebuild_fields_store(FieldsStore& store, const assets::DefRegistry& registry,
                          const std::optional<std::vector<ScaleRecord>>& scales) {
    for (const assets::DefRegistryEntry& entry : registry.entries) {
        add_record(store, entry.record, scales);
    }
}

const assets::FieldRecord* find_field_record(const FieldsStore& store, std::string_view name) {
    // An empty store answers without building a lower-cased copy of the name.
    if (store.index.empty()) {
        return nullptr;
    }
    auto found = store.index.find(to_ascii_lower(name));
    if (found == store.index.end()) {
        return nullptr;
    }
    // Every index entry must name an existing record; a broken one stops here instead of reading
    // out of bounds.
    if (found->second >= store.records.size()) {
        platform::panic("fields store index points past its records");
    }
    return &store.records[found->second];
}

std::optional<std::string_view> record_field_value(const FieldsStore& store,
                                                   std::string_view record_name,
                                                   std::string_view key) {
    const assets::FieldRecord* record = find_field_record(store, record_name);
    if (record == nullptr) {
        return std::nullopt;
    }
    // Searching from the back lets the last duplicate key win, the same choice build_field_map
    // makes by overwriting.
    for (auto it = record->fields.rbegin(); it != record->fields.rend(); ++it) {
        if (equals_ignore_ascii_case(it->first, key)) {
            return it->second;
        }
    }
    return std::nullopt;
}

std::optional<RecordView> record_field_map(const FieldsStore& store, std::string_view record_name) {
    const assets::FieldRecord* record = find_field_record(store, record_name);
    if (record == nullptr) {
        return std::nullopt;
    }
    // The view owns its strings, so it stays usable after the store is gone.
    RecordView view{record->name, record->class_name, {}};
    view.fields.reserve(record->fields.size());
    build_field_map(view.fields, record->fields);
    return view;
}

void build_field_map(FieldMap& map, const assets::FieldList& fields) {
    for (const auto& [key, value] : fields) {
        map.insert_or_assign(to_ascii_lower(key), value);
    }
}

std::optional<std::string_view> field_map_get(const RecordView& view, std::string_view key) {
    if (view.fields.empty()) {
        return std::nullopt;
    }
    // The map's own comparison is case-sensitive, so the key must be lowered as it was on
    // insertion.
    auto found = view.fields.find(to_ascii_lower(key));
    if (found == view.fields.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string_view field_map_get_or(const RecordView& view, std::string_view key,
                                  std::string_view fallback) {
    // The result may be the fallback itself, so the fallback's text must outlive the use of the
    // result.
    return field_map_get(view, key).value_or(fallback);
}

}  // namespace kr::game
