#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/data/registry.h"

// The per-mission snapshot of the definition registry. The registry is an
// ordered list searched from its newest record; the world, the bots, the game
// step and the tank sounds look records up by name several times a step, so
// the store keeps one entry per name behind a hash index of the ASCII
// lower-cased name, with the host's per-match scale values already written
// into the records. A store is filled once and then only read.
namespace kr::game {

// One entry of the host's scale table: the three per-match scale texts of the
// definition called `name`.
struct ScaleRecord {
    std::string name;
    std::string damage_scale;
    std::string armor_scale;
    std::string fire_scale;
};

// The scale text that the table gives a record's field: only the keys
// damage_scale, armor_scale and fire_scale (any ASCII letter case) have one,
// taken from the first table record whose name matches the record name. The
// text is borrowed from the table.
std::optional<std::string_view> match_level_field(const std::vector<ScaleRecord>& table,
                                                  std::string_view record_name,
                                                  std::string_view key);

// Field keys lower-cased (ASCII letters only) to value texts.
using FieldMap = std::unordered_map<std::string, std::string>;

// A whole record with a key map, owned by whoever asked for it. The typed
// parameter records are read from views; the campaign levels build their own
// (class "Level").
struct RecordView {
    std::string name;
    std::string class_name;
    FieldMap fields;
};

struct FieldsStore {
    // Copies of the registry records (never one without a name). A position
    // never changes once given: a later record of the same name takes the
    // place of the earlier one.
    std::vector<assets::FieldRecord> records;
    // Lower-cased name to position in records; exactly one per name.
    std::unordered_map<std::string, std::size_t> index;
};

FieldsStore new_fields_store();

// Adds the records in order to a store fresh from new_fields_store. Records
// without a name are left out; for each lower-cased name the store keeps the
// last record, at the position of the first. With a scale table, the scale
// fields a record already has take the table's texts; none is added.
void rebuild_fields_store(FieldsStore& store, const std::vector<assets::FieldRecord>& records,
                          const std::optional<std::vector<ScaleRecord>>& scales);

// The same from the registry's entries, oldest first.
void rebuild_fields_store(FieldsStore& store, const assets::DefRegistry& registry,
                          const std::optional<std::vector<ScaleRecord>>& scales);

// The entry of that name (ASCII letter case ignored), or null. Valid as long as
// the store.
const assets::FieldRecord* find_field_record(const FieldsStore& store, std::string_view name);

// The value of the last field with that key (ASCII letter case ignored) in the
// named record, borrowed from the store; nothing when the record or the key is
// absent. Builds nothing.
std::optional<std::string_view> record_field_value(const FieldsStore& store,
                                                   std::string_view record_name,
                                                   std::string_view key);

// A copy of the named record with a freshly built key map, or nothing.
std::optional<RecordView> record_field_map(const FieldsStore& store, std::string_view record_name);

// Inserts every pair with its key lower-cased; a later pair of an equal key
// replaces the earlier value.
void build_field_map(FieldMap& map, const assets::FieldList& fields);

// The value of that key (ASCII letter case ignored), borrowed from the view.
std::optional<std::string_view> field_map_get(const RecordView& view, std::string_view key);
std::string_view field_map_get_or(const RecordView& view, std::string_view key,
                                  std::string_view fallback);

}  // namespace kr::game
