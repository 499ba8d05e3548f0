#include "assets/data/registry.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/ascii.h"

namespace kr::assets {

namespace {

// A record that is not a datablock must still name a definition kind: its
// class ends in "def" after at least one more byte, so "Def" alone is no kind.
bool names_definition_kind(std::string_view class_name) {
    constexpr std::string_view kSuffix = "def";
    return class_name.size() > kSuffix.size() &&
           equals_ignore_ascii_case(class_name.substr(class_name.size() - kSuffix.size()), kSuffix);
}

void apply_fields(FieldRecord& record, const FieldList& fields) {
    for (const auto& [key, value] : fields) {
        set_record_field(record, key, value);
    }
}

}  // namespace

bool merge_def_record(DefRegistry& registry, std::string_view class_name, std::string_view name,
                      std::optional<std::string_view> parent, bool datablock,
                      const FieldList& fields) {
    if (datablock) {
        if (!name.empty()) {
            // The oldest entry of the name decides, also when several records
            // that are not datablocks were stored under it since.
            const auto existing = std::find_if(registry.entries.begin(), registry.entries.end(),
                                               [&](const DefRegistryEntry& entry) {
                                                   return field_key_equals(entry.record.name, name);
                                               });
            if (existing != registry.entries.end()) {
                if (!field_key_equals(existing->record.class_name, class_name)) {
                    return false;
                }
                apply_fields(existing->record, fields);
                return true;
            }
        }
    } else if (!names_definition_kind(class_name)) {
        return false;
    }

    FieldRecord record;
    record.class_name = std::string(class_name);
    record.name = std::string(name);
    record.def = true;
    // Inheritance is a copy taken now: a parent stored later, or changed
    // later, does not reach this record.
    if (parent && !parent->empty()) {
        if (const FieldRecord* inherited = find_def_record(registry, *parent)) {
            record.fields = inherited->fields;
        }
    }
    apply_fields(record, fields);
    registry.entries.push_back(DefRegistryEntry{std::move(record), false});
    return true;
}

const FieldRecord* find_def_record(const DefRegistry& registry, std::string_view name) {
    for (auto it = registry.entries.rbegin(); it != registry.entries.rend(); ++it) {
        if (field_key_equals(it->record.name, name)) {
            return &it->record;
        }
    }
    return nullptr;
}

void set_record_field(FieldRecord& record, std::string_view key, std::string_view value) {
    FieldList& fields = record.fields;
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
        return field_key_equals(field.first, key);
    });
    if (found == fields.end()) {
        if (!value.empty()) {
            fields.emplace_back(std::string(key), std::string(value));
        }
    } else if (value.empty()) {
        fields.erase(found);
    } else {
        found->second.assign(value);
    }
}

void remove_transient_records(DefRegistry& registry) {
    std::erase_if(registry.entries, [](const DefRegistryEntry& entry) { return !entry.permanent; });
}

std::optional<std::string_view> find_field_value(const FieldList& fields, std::string_view key) {
    for (const auto& [field_key, value] : fields) {
        if (field_key_equals(field_key, key)) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> find_field_value(const FieldRecord& record, std::string_view key) {
    return find_field_value(record.fields, key);
}

std::string_view field_or_empty(const FieldRecord& record, std::string_view key) {
    return find_field_value(record, key).value_or(std::string_view{});
}

std::vector<float> parse_field_value(const FieldList& fields, std::string_view key) {
    const std::optional<std::string_view> value = find_field_value(fields, key);
    return value ? parse_float_words(*value) : std::vector<float>{};
}

std::vector<float> parse_field_value(const FieldRecord& record, std::string_view key) {
    return parse_field_value(record.fields, key);
}

std::vector<const FieldRecord*> collect_object_tree(const FieldRecord& record) {
    // An explicit stack, so that a deeply nested group built in code cannot
    // run the thread out of stack.
    std::vector<const FieldRecord*> tree;
    std::vector<const FieldRecord*> pending = {&record};
    while (!pending.empty()) {
        const FieldRecord* next = pending.back();
        pending.pop_back();
        tree.push_back(next);
        for (auto child = next->children.rbegin(); child != next->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
    return tree;
}

}  // namespace kr::assets
