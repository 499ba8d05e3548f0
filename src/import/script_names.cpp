#include "import/script_names.h"

#include <iterator>

#include "platform/ascii.h"

namespace kr::import {

namespace {

constexpr ClassRow kClassTable[] = {
    {"", ""},
};

constexpr FieldRow kFieldTable[] = {
    {"", "", ""},
};

constexpr AudioTypeRow kAudioTypes[] = {
    {"", ""},
};

}  // namespace

std::span<const ClassRow> class_table() {
    return kClassTable;
}
std::span<const FieldRow> field_table() {
    return kFieldTable;
}
std::span<const AudioTypeRow> audio_type_table() {
    return kAudioTypes;
}

std::string source_field(const FieldRow& row) {
    return std::string(row.from);
}

std::string map_class_name(std::string_view class_name) {
    return std::string(class_name);
}

std::string map_field_name(std::string_view /*kind*/, std::string_view field) {
    return snake_case_key(field);
}

std::string snake_case_key(std::string_view name) {
    return std::string(name);
}

std::optional<std::string_view> audio_type_name(std::string_view /*variable*/) {
    return std::nullopt;
}

Result<MappedFields> convert_object_fields(std::string_view class_name,
                                           const std::vector<ConvertedField>& /*fields*/) {
    return MappedFields{map_class_name(class_name), {}};
}

}  // namespace kr::import
