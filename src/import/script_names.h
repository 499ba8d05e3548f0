#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/flat_field.h"
#include "import/converted_object.h"
#include "platform/result.h"

// The earlier game's class and field names translated into the game's kinds
// and keys (AudioProfile to SoundDef, fileName to file), and its audio-type
// variables into sound channels. Every name compares with only the ASCII
// letters folded (equals_ignore_ascii_case). Pure, constant data: safe on
// any thread.
namespace kr::import {

// An earlier game class and the game's kind it becomes.
struct ClassRow {
    std::string_view source_class;
    std::string_view kind;
};

// One field of one kind. Most rows' source field is the key without its
// underscores (max_speed matches maxSpeed); `from` is empty for those and
// names the source field of a row that renames (channel from type).
struct FieldRow {
    std::string_view kind;
    std::string_view key;
    std::string_view from;
};

// An audio-type variable, in lower case without its "$", and its channel.
struct AudioTypeRow {
    std::string_view variable;
    std::string_view channel;
};

// The tables, in lookup order: 32 classes; 424 fields grouped by kind; 5
// audio types.
std::span<const ClassRow> class_table();
std::span<const FieldRow> field_table();
std::span<const AudioTypeRow> audio_type_table();

// The field name a row matches: `from`, or the key without underscores.
std::string source_field(const FieldRow& row);

// The kind of the first class row that matches; an unlisted class is kept as
// written, so that it reaches the builders (and `Other`) unchanged.
std::string map_class_name(std::string_view class_name);

// The key of the first row of `kind` that matches `field`; without one,
// snake_case_key(field). `kind` is map_class_name's result.
std::string map_field_name(std::string_view kind, std::string_view field);

// The import's snake-case rule: an ASCII capital is lowered, with "_" ahead
// of it when the character before it (as read) is an ASCII lower-case letter
// or digit; nothing else changes (collISI gives coll_isi, is3D is3_d).
// Not the settings-key rule: that one splits ABCName as abc_name.
std::string snake_case_key(std::string_view name);

// The channel of an audio-type variable, all leading "$" dropped
// ($$GuiAudioType gives "gui"); nothing for any other name.
std::optional<std::string_view> audio_type_name(std::string_view variable);

// One declaration's kind and fields in the game's names.
struct MappedFields {
    std::string kind;
    // One per input field, in input order; the index text is the suffix.
    std::vector<assets::FlatField> fields;
};

// The class and every field of one declaration mapped; a variable value
// becomes its channel. A variable that is no audio type fails the whole
// declaration with "{class}.{field}: the variable {value} is not supported",
// names as written.
Result<MappedFields> convert_object_fields(std::string_view class_name,
                                           const std::vector<ConvertedField>& fields);

}  // namespace kr::import
