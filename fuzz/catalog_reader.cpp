// Arbitrary text as missions/catalog.ron: reading may fail but never crash,
// and every failure is one non-empty error that begins with its position. A
// catalog that reads merges with mission files named after its own ids (and
// a few of its own) into a map list whose every map has a file, is not
// hidden, is listed once and has a name; Quick Play picks only maps of
// worlds 1 to 3.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "platform/ascii.h"
#include "shell/catalog.h"

namespace {

using kr::fuzz::require;
using namespace kr::shell;

bool has_id(const std::vector<std::string>& ids, std::string_view id) {
    for (const std::string& held : ids) {
        if (kr::equals_ignore_ascii_case(held, id)) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = read_catalog_file(text);
    if (!file.ok()) {
        require(!file.error().empty() && kr::is_ascii_digit(file.error()[0]));
        return 0;
    }

    // One mission file per distinct id, spelled in lower case as the loader
    // spells them, each in the world its id names.
    std::vector<std::string> ids;
    std::vector<MissionListInfo> infos;
    const auto add_info = [&](std::string_view id) {
        const std::string lower = kr::to_ascii_lower(id);
        if (!has_id(ids, lower)) {
            ids.push_back(lower);
            infos.push_back({lower, std::string(id), "", world_from_mission_id(id)});
        }
    };
    for (const CatalogEntry& entry : file->missions) {
        add_info(entry.id);
    }
    add_info("kr1_9");
    add_info("zz_unlisted");

    const std::vector<CatalogFile> copies = {*file, *file};
    const std::vector<MapListing> maps = merge_catalog(copies, infos);
    require(maps == merge_catalog(std::vector<CatalogFile>{*file}, infos));
    std::vector<std::string> seen;
    for (const MapListing& map : maps) {
        require(has_id(ids, map.id));
        require(!has_id(file->hidden, map.id));
        require(!has_id(seen, map.id));
        // A file name always has a stem, so the id is never empty there.
        require(!map.name.empty() || map.id.empty());
        seen.push_back(map.id);
    }
    // Every file that is not hidden is a map.
    std::size_t shown = 0;
    for (const std::string& id : ids) {
        shown += has_id(file->hidden, id) ? 0 : 1;
    }
    require(maps.size() == shown);

    std::int32_t state = 1;
    if (const auto pick = pick_quick_play_map(maps, state)) {
        require(pick->world >= 1 && pick->world <= 3);
        require(state == 16807);
    } else {
        require(state == 1);
    }
    return 0;
}
