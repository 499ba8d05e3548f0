#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/field_list.h"

// Every definition is held at run time as a flat record of (key, value) texts,
// whatever typed form its data file gave it, so that the data tables, the
// world, the scene and the menus read all kinds through the same lookups.
// Mission objects take the same form, nested for the members of a group.
//
// Names, classes and keys compare as field_key_equals does: equal length, ASCII
// letters folded, every other byte exact. All lookups are linear scans in list
// order; the registries are small and order is part of their meaning.
namespace kr::assets {

struct FieldRecord {
    // `class` of the record: a typed definition's kind name spelled as in the
    // Def variant list, otherwise the class text as its source wrote it.
    std::string class_name;
    std::string name;
    FieldList fields;
    // Members of a mission group. Registry records never have any.
    std::vector<FieldRecord> children;
    // Registry records never keep one: what they inherit is already copied
    // into fields.
    std::optional<std::string> parent;
    bool def = false;

    friend bool operator==(const FieldRecord&, const FieldRecord&) = default;
};

struct DefRegistryEntry {
    FieldRecord record;
    // Set only by the registry's owner (the engine marks every entry present
    // once its boot script has run); remove_transient_records keeps exactly
    // these entries.
    bool permanent = false;

    friend bool operator==(const DefRegistryEntry&, const DefRegistryEntry&) = default;
};

// Oldest entry first. Entries are only appended or removed, never moved, so
// that a datablock update always lands on the oldest entry of its name while
// lookups see the newest.
struct DefRegistry {
    std::vector<DefRegistryEntry> entries;
};

// Stores or merges one flattened record and answers whether it was accepted.
// A datablock with a name updates the oldest entry of that name in place (an
// empty value removes the field) when the classes match and is refused when
// they do not; any other datablock is appended. A record that is not a
// datablock is appended when its class ends in "def" after at least one more
// byte, and refused otherwise. A new entry starts from a copy of the fields of
// the newest entry named parent, if there is one. A refused call changes
// nothing.
bool merge_def_record(DefRegistry& registry, std::string_view class_name, std::string_view name,
                      std::optional<std::string_view> parent, bool datablock,
                      const FieldList& fields);

// The record of the newest entry with that name, or null. Valid until the
// registry next changes.
const FieldRecord* find_def_record(const DefRegistry& registry, std::string_view name);

// Replaces the value of the first field of that key in place (the stored key
// keeps its spelling), appends the field when the key is new, and removes it
// when the value is empty.
void set_record_field(FieldRecord& record, std::string_view key, std::string_view value);

// Takes the registry back to the entries marked permanent, in their order.
void remove_transient_records(DefRegistry& registry);

// The value of the first field of that key, borrowed from the list, or none.
std::optional<std::string_view> find_field_value(const FieldList& fields, std::string_view key);
std::optional<std::string_view> find_field_value(const FieldRecord& record, std::string_view key);
// The same value, or an empty text when the record has no such field.
std::string_view field_or_empty(const FieldRecord& record, std::string_view key);

// The numbers of the field's value (parse_float_words): how vectors, rotations
// and colours are stored. Empty when the field is absent.
std::vector<float> parse_field_value(const FieldList& fields, std::string_view key);
std::vector<float> parse_field_value(const FieldRecord& record, std::string_view key);

// The record and every record nested below it, depth first, each before its
// own children. Valid until one of them next changes.
std::vector<const FieldRecord*> collect_object_tree(const FieldRecord& record);

}  // namespace kr::assets
