/*
 * Turns the text fields of mission records into numbers, flags and paths that the scene build can
 * use directly. Nothing is kept between calls, and a missing field answers a number or flag reader
 * with the fallback or false, so callers need no error handling. The two path helpers differ in
 * reach: one goes through the asset join, the other judges the name by its text alone.
 */
#include "render/scene/scene_fields.h"

#include "assets/field_list.h"
#include "assets/layout.h"
#include "platform/ascii.h"

namespace kr::render::scene {

const assets::FieldRecord* first_object_of_class(
    std::span<const assets::FieldRecord* const> objects, std::string_view class_name) {
    for (const assets::FieldRecord* object : objects) {
        if (equals_ignore_ascii_case(object->class_name, class_name)) {
            return object;
        }
    }
    return nullptr;
}

float number_field(const assets::FieldRecord& record, std::string_view key, float fallback) {
    const auto text = assets::find_field_value(record, key);
    if (!text) {
        return fallback;
    }
    return assets::parse_float_word(*text).value_or(fallback);
}

std::vector<float> vector_field(const assets::FieldRecord& record, std::string_view key) {
    return assets::parse_field_value(record, key);
}

bool flag_field(const assets::FieldRecord& record, std::string_view key) {
    const auto text = assets::find_field_value(record, key);
    if (!text) {
        return false;
    }
    if (equals_ignore_ascii_case(*text, "true")) {
        return true;
    }
    // Text that is not a number, such as "yes", reads as false; "0.5" reads as true.
    const auto number = assets::parse_float_word(*text);
    return number && *number != 0.0f;
}

std::optional<std::filesystem::path> join_scene_path(const std::filesystem::path& root,
                                                     const std::filesystem::path& base,
                                                     std::string_view name) {
    auto joined = assets::join_asset_path(root, base, name);
    if (!joined.ok()) {
        return std::nullopt;
    }
    return std::move(joined).value();
}

std::optional<std::filesystem::path> join_below(const std::filesystem::path& folder,
                                                std::string_view name) {
    const std::filesystem::path relative = assets::text_to_path(name);
    // Appending an absolute path with `/` would replace `folder` instead of extending it.
    if (relative.has_root_path()) {
        return std::nullopt;
    }
    // Compared part by part: "a..b" passes, while "x/../y" is refused even though it would end
    // inside the folder.
    for (const auto& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    return folder / relative;
}

}  // namespace kr::render::scene
