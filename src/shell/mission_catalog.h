#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "shell/catalog.h"
#include "shell/log_level.h"

// The map list and mission titles of one host, read from the asset index once
// and kept: the catalog copies merged with the mission files of missions/.
// Nothing here clears what it has built; the host that owns the catalog
// decides when a changed asset set calls for a new one.
namespace kr::shell {

struct MissionCatalog {
    // The merged map list; none until the first load_mission_catalog.
    std::optional<std::vector<MapListing>> rows;
    // Mission id (exact text, as asked for) to its title.
    std::map<std::string, std::string> display_names;
};

// Console lines for the host's log: (level, text), level 1 a notice.
using CatalogNotices = std::vector<std::pair<LogLevel, std::string>>;

// The facts of one mission file of the index; none when the file is not
// there, cannot be read, is not UTF-8 or is not a mission. Reports nothing.
std::optional<MissionListInfo> read_mission_info(const assets::AssetIndex& index,
                                                 std::string_view path);

// The map list, built on the first call: every copy of missions/catalog.ron
// (the asset root's, then each mod's) and every mission file directly in
// missions/ that no copy hides. A copy that does not read and a mission file
// that does not read are left out, each with a notice.
const std::vector<MapListing>& load_mission_catalog(MissionCatalog& catalog,
                                                    const assets::AssetIndex& index,
                                                    CatalogNotices& notices);

// The title of a mission id: the map list's name for it (id compared ignoring
// ASCII case), else the mission file's display name, else the id itself.
// The first answer for an id is kept and given again. Builds the map list
// when it is not built yet, adding its notices.
std::string mission_display_name(MissionCatalog& catalog, const assets::AssetIndex& index,
                                 std::string_view id, CatalogNotices& notices);

}  // namespace kr::shell
