#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/defs_campaign.h"
#include "assets/data/registry.h"
#include "assets/field_list.h"
#include "platform/result.h"
#include "ron/reader.h"

// The solo campaign's level table, data/campaign.ron: its one record, the
// reading of it (a mod's copy first), the merge of a level with the levels it
// inherits from, and the numbered levels SPLevel1, SPLevel2 ... as the flat
// definition records the campaign level reader takes.
//
// Everything here is pure but the file read, and runs on the engine thread.
namespace kr::assets {

// The whole file. Both fields must be written; `levels` may be empty.
struct SpLevels {
    static constexpr std::string_view kTypeName = "SpLevels";

    // Read and kept; nothing looks at it.
    std::string group;
    // In file order.
    std::vector<SpLevel> levels;

    bool operator==(const SpLevels&) const = default;
};

// --- Reading ---------------------------------------------------------------

// The whole text: attributes (adding to implicit_some and
// unwrap_variant_newtypes, which are always on), one SpLevels record with an
// optional name that must be SpLevels, then only blanks and comments. The
// error holds where reading stopped.
ron::ReadResult<SpLevels> parse_sp_levels(std::string_view text);

// The file at `path`, or the active mods' copy of it: "{path read}: {reason}"
// on failure, the reason being the system's, the UTF-8 check's, or the
// reader's message with its position.
Result<SpLevels> read_campaign_file(const std::filesystem::path& path);

// The top record on its own: optional name SpLevels, "(", fields, ")".
ron::ReadResult<SpLevels> read_sp_levels_struct(ron::Reader& reader);

// One level, through the shared definition record reader: optional name
// SpLevel, "(", fields, ")".
ron::ReadResult<SpLevel> read_sp_level_struct(ron::Reader& reader);

// A field name's index among the 37 fields of SpLevel, matched exactly; any
// other name is the unknown-field error listing them.
ron::ReadResult<std::size_t> match_sp_level_field(std::string_view name);

// --- Levels ----------------------------------------------------------------

// How far a level's parents are followed. It is also what ends a chain that
// comes back to a level it has passed.
inline constexpr int kMaxSpLevelParentDepth = 32;

// "SPLevel{n}", n in decimal without leading zeros.
std::string sp_level_name(std::size_t n);

// The first level in file order whose name equals `name` with ASCII letters
// folded; null when none does.
const SpLevel* find_sp_level(std::span<const SpLevel> levels, std::string_view name);

// The level's flat fields over those of its parent chain: keys with ASCII
// letters folded to lower case, each once, an own value in place of an
// inherited one and a nearer parent's in place of a farther one's. A parent
// that names no level adds nothing; at `depth` kMaxSpLevelParentDepth the
// parent is no longer looked up.
FieldList merge_sp_level_fields(std::span<const SpLevel> levels, const SpLevel& level,
                                int depth = 0);

// Levels 1 to N as definition records of class "Level", each named as its
// file writes it and holding its merged fields: N is the last number before
// the first that no level's name gives.
std::vector<FieldRecord> build_solo_level_records(const SpLevels& file);

// build_solo_level_records of data/campaign.ron under the asset root (a
// mod's copy first). Empty when the file cannot be read or parsed, or has no
// level 1; why is not kept, since no caller can do anything about it.
std::vector<FieldRecord> load_solo_level_records(const std::filesystem::path& root);

}  // namespace kr::assets
