#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// The mission catalog (missions/catalog.ron): which mission files are maps of
// the game's map list, in which order, world, name and music. The menus' map
// choosers, Quick Play and the server's rotation all draw from the one list
// that merge_catalog makes. Mission ids compare ignoring ASCII case.
namespace kr::shell {

// One map of a catalog copy; what it leaves out comes from the mission file.
struct CatalogEntry {
    // The mission file's name without folder and extension.
    std::string id;
    // 1 green, 2 blue, 3 red, 4 the Moon, 0 a special map.
    std::optional<std::uint8_t> world;
    std::optional<std::string> name;
    std::optional<std::string> music;
    bool operator==(const CatalogEntry&) const = default;
};

struct CatalogFile {
    // In map order.
    std::vector<CatalogEntry> missions;
    // Ids of mission files that are not maps.
    std::vector<std::string> hidden;
    bool operator==(const CatalogFile&) const = default;
};

// What the merge needs of one readable mission file.
struct MissionListInfo {
    std::string id;
    // Empty when the mission gives none.
    std::string display_name;
    std::string music_track;
    std::optional<std::uint8_t> world;
    bool operator==(const MissionListInfo&) const = default;
};
using MissionSummary = MissionListInfo;

// One map of the merged list; every field set.
struct MapListing {
    // Spelled as the mission file's name.
    std::string id;
    std::uint8_t world = 0;
    // Never empty: the id when nothing else names the map.
    std::string name;
    std::string music;
    bool operator==(const MapListing&) const = default;
};
using CatalogRow = MapListing;

inline constexpr std::string_view kCatalogPath = "missions/catalog.ron";
// The music of a map that names none.
inline constexpr std::string_view kDefaultMapMusic = "Lush";

// One copy of catalog.ron read whole (implicit_some on, unknown fields
// refused), or the reader's error with its place in the text.
kr::Result<CatalogFile> read_catalog_file(std::string_view text);

// The map list: the catalogs' entries merged by id in copy order (a later
// copy's world, name and music replace earlier ones), kept where a mission
// file reads and is not hidden; then every other readable, unhidden mission,
// sorted by world (0 last) and id.
std::vector<MapListing> merge_catalog(std::span<const CatalogFile> catalogs,
                                      std::span<const MissionListInfo> infos);

// The world an id such as kr2_3 names (1 to 4), or none.
std::optional<std::uint8_t> world_from_mission_id(std::string_view id);

// A random map of worlds 1 to 3, advancing the state once; none, with the
// state unchanged, when the list holds no such map.
std::optional<MapListing> pick_quick_play_map(std::span<const MapListing> list,
                                              std::int32_t& state);

}  // namespace kr::shell
