/*
 * Builds the map list and the mission titles on demand and keeps them in the caller's
 * MissionCatalog. load_mission_catalog reads the catalog copies first, because their hidden ids
 * decide which mission files are opened, then collects the facts of the remaining files through
 * read_mission_info and merges the two. mission_display_name tries its kept titles, then that
 * list, then the single mission file. Kept answers are returned without another look at the index,
 * whereas read_mission_info reads its file on each call.
 */
#include "shell/mission_catalog.h"

#include <algorithm>
#include <utility>

#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/data/registry.h"
#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/ip_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::shell {

namespace {

constexpr std::string_view kMissionFolder = "missions/";
constexpr std::string_view kMissionExtension = ".ron";

// The first record of that class and name, both compared ignoring ASCII case.
const assets::FieldRecord* find_record(const std::vector<const assets::FieldRecord*>& records,
                                       std::string_view class_name, std::string_view name) {
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto* record) {
        return equals_ignore_ascii_case(record->class_name, class_name) &&
               equals_ignore_ascii_case(record->name, name);
    });
    return found == records.end() ? nullptr : *found;
}

std::string field_text(const assets::FieldRecord* record, std::string_view key) {
    if (record == nullptr) {
        // Accepting null lets callers pass the result of find_record unchecked. A missing record
        // and a missing key both give empty text.
        return {};
    }
    return std::string(assets::find_field_value(*record, key).value_or(std::string_view()));
}

// The mission files of the index: keys missions/*.ron directly in the
// folder, the catalog itself left out, each with the path as spelled on disk.
// Sorted by key, so that the notices come in one order on every machine.
std::map<std::string, std::string> mission_files(const assets::AssetIndex& index) {
    // The one slash allowed is the one in the folder prefix, so missions/a.ron passes and
    // missions/sub/a.ron does not.
    const auto is_mission_key = [](std::string_view key) {
        return key.starts_with(kMissionFolder) && key.ends_with(kMissionExtension) &&
               std::count(key.begin(), key.end(), '/') == 1 &&
               !equals_ignore_ascii_case(key, kCatalogPath);
    };
    std::map<std::string, std::string> files;
    for (const auto& [key, entry] : index.files) {
        if (is_mission_key(key)) {
            files.insert_or_assign(key, entry.relative_path);
        }
    }
    // The user's own copies stand for the file wherever they exist.
    for (const auto& [key, relative] : index.user_files) {
        if (is_mission_key(key)) {
            // Replaces the path stored for the same key, which is why this loop has to run after
            // the one over index.files.
            files.insert_or_assign(key, relative);
        }
    }
    return files;
}

}  // namespace

std::optional<MissionListInfo> read_mission_info(const assets::AssetIndex& index,
                                                 std::string_view path) {
    if (!assets::asset_exists(index, path)) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = assets::read_asset_file(index, path);
    if (!bytes || !is_valid_utf8(*bytes)) {
        return std::nullopt;
    }
    const auto mission = assets::parse_mission(*bytes);
    if (!mission.ok()) {
        return std::nullopt;
    }
    // Every record of the tree, each before its children; conditional blocks
    // are not applied.
    std::vector<assets::FieldRecord> tops;
    tops.reserve(mission->objects.size());
    for (const assets::MissionObject& object : mission->objects) {
        tops.push_back(assets::mission_object_to_generic(object));
    }
    // These pointers lead into the records held by tops, so tops is filled completely first and
    // must outlive them; growing it later could move the records away.
    std::vector<const assets::FieldRecord*> records;
    for (const assets::FieldRecord& top : tops) {
        const std::vector<const assets::FieldRecord*> tree = assets::collect_object_tree(top);
        records.insert(records.end(), tree.begin(), tree.end());
    }
    const assets::FieldRecord* info = find_record(records, "Info", "MissionInfo");
    const assets::FieldRecord* group = find_record(records, "Group", "MissionGroup");

    MissionListInfo out;
    out.id = assets::file_stem_of(path);
    out.display_name = field_text(info, "display_name");
    out.music_track = field_text(group, "music_track");
    if (info != nullptr) {
        if (const auto world = assets::find_field_value(*info, "world")) {
            // The bound of 255 matches the eight bits of out.world. A world that is absent or does
            // not parse leaves the field at its default and does not reject the mission.
            if (const auto n =
                    platform::parse_unsigned_decimal(ron::trim_white_space(*world), 255)) {
                out.world = static_cast<std::uint8_t>(*n);
            }
        }
    }
    return out;
}

const std::vector<MapListing>& load_mission_catalog(MissionCatalog& catalog,
                                                    const assets::AssetIndex& index,
                                                    CatalogNotices& notices) {
    // The optional is tested, not the vector, so a list that came out empty also counts as built.
    // The returned reference points into the catalog and lasts only until rows is replaced or the
    // catalog goes away.
    if (catalog.rows) {
        return *catalog.rows;
    }
    std::vector<CatalogFile> copies;
    std::vector<std::string> hidden;
    for (const std::string& bytes : assets::read_asset_layers(index, kCatalogPath)) {
        // Malformed UTF-8 in a catalog copy is repaired before reading, while read_mission_info
        // turns a mission file with such bytes away.
        auto copy = read_catalog_file(to_valid_utf8(bytes));
        if (!copy.ok()) {
            notices.emplace_back(LogLevel::warning,
                                 std::string(kCatalogPath) + ": " + copy.error());
            continue;
        }
        // The hidden ids of all copies are pooled, so any one copy can hide a file. They are taken
        // before the next line moves the copy's contents out.
        hidden.insert(hidden.end(), copy->hidden.begin(), copy->hidden.end());
        copies.push_back(std::move(copy).value());
    }

    std::vector<MissionListInfo> infos;
    for (const auto& [key, path] : mission_files(index)) {
        const std::string id = assets::file_stem_of(path);
        // Hidden files are skipped before they are opened, so a hidden file that cannot be read
        // causes no notice.
        if (std::any_of(hidden.begin(), hidden.end(),
                        [&](const std::string& h) { return equals_ignore_ascii_case(h, id); })) {
            continue;
        }
        std::optional<MissionListInfo> info = read_mission_info(index, path);
        if (!info) {
            notices.emplace_back(LogLevel::warning,
                                 path + ": not a readable mission file; left out of the map list");
            continue;
        }
        infos.push_back(std::move(*info));
    }
    // From here on calls return early, so the notices above are added only by the call that builds
    // the list.
    catalog.rows = merge_catalog(copies, infos);
    return *catalog.rows;
}

std::string mission_display_name(MissionCatalog& catalog, const assets::AssetIndex& index,
                                 std::string_view id, CatalogNotices& notices) {
    // The kept titles are looked up by exact text, so "Arena" and "arena" get an entry each even
    // though both can find the same row below.
    if (const auto held = catalog.display_names.find(std::string(id));
        held != catalog.display_names.end()) {
        return held->second;
    }
    std::string title;
    const std::vector<MapListing>& rows = load_mission_catalog(catalog, index, notices);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const MapListing& r) {
        return equals_ignore_ascii_case(r.id, id);
    });
    if (row != rows.end()) {
        title = row->name;
    } else if (const std::optional<MissionListInfo> info =
                   read_mission_info(index, assets::mission_asset_path(id));
               info && !info->display_name.empty()) {
        title = info->display_name;
    } else {
        title = std::string(id);
    }
    // The fallback to the id is kept as well: a mission file that turns up later does not change a
    // title already given from this catalog.
    catalog.display_names.emplace(std::string(id), title);
    return title;
}

}  // namespace kr::shell
