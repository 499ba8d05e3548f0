#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"

// How the scene build reads mission objects: a missing or malformed field
// always falls back to the caller's default, never fails the build.
namespace kr::render::scene {

// The first object whose class equals `class_name`, ASCII case ignored.
const assets::FieldRecord* first_object_of_class(
    std::span<const assets::FieldRecord* const> objects, std::string_view class_name);

// The field as one number; `fallback` when absent or not exactly a number
// (surrounding blanks included).
float number_field(const assets::FieldRecord& record, std::string_view key, float fallback);

// The numbers of the field's words, in order.
std::vector<float> vector_field(const assets::FieldRecord& record, std::string_view key);

// True for "true" in any case or a number other than zero; false otherwise
// and when absent.
bool flag_field(const assets::FieldRecord& record, std::string_view key);

// A mission's relative file name as a file path: joined against the two
// folders and the active mods. None for a name that would leave them.
std::optional<std::filesystem::path> join_scene_path(const std::filesystem::path& root,
                                                     const std::filesystem::path& base,
                                                     std::string_view name);

// `name` below `folder` without the asset lookups; none for a name that is
// absolute or climbs with "..", since file data must not reach outside.
std::optional<std::filesystem::path> join_below(const std::filesystem::path& folder,
                                                std::string_view name);

}  // namespace kr::render::scene
