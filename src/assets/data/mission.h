#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/data/def_files.h"
#include "assets/data/defs.h"
#include "assets/data/generic.h"
#include "assets/data/mission_object.h"
#include "platform/result.h"
#include "ron/reader.h"

// A mission file (missions/<id>.ron): the mission's own definitions, its tree
// of objects and the blocks of objects added only under a condition. One
// reader serves the asset side and the engine side, each entry point under
// one name.
namespace kr::assets {

// Objects added to the children of the object named `add_to` unless the
// earlier game's variable `unless.first` holds exactly `unless.second`.
struct Conditional {
    static constexpr std::string_view kTypeName = "Conditional";

    std::pair<std::string, std::string> unless;
    std::string add_to;
    std::vector<MissionObject> objects;

    bool operator==(const Conditional&) const = default;
};

struct Mission {
    static constexpr std::string_view kTypeName = "Mission";

    std::vector<Def> defs;
    std::vector<MissionObject> objects;
    std::vector<Conditional> conditional;

    bool operator==(const Mission&) const = default;
};

// 128 levels of nesting, implicit_some and unwrap_variant_newtypes on; a
// text's own attributes add to these, never remove them.
// The nesting levels mission reading allows.
inline constexpr std::size_t kMissionReadingLevels = 320;
ron::ReaderOptions mission_reader_options();

// --- Whole texts and files ---------------------------------------------------
// The error text is the reader's span, ": ", and its message.

Result<Mission> parse_mission(std::string_view text);
// The reader over `text` with `options` (the two extensions are added).
ron::ReadResult<Mission> mission_from_text(ron::ReaderOptions options, std::string_view text);

// A mod's copy of `path` when an active mod has one, else `path` itself; the
// error text is "{path}: {error}" naming the path that was read. A file that
// is not valid UTF-8 does not read.
Result<Mission> load_mission_by_path(const std::filesystem::path& path);

// --- The top-level record and the conditional blocks ---------------------------
// Both read their own head: an optional record name that must be theirs, "(",
// the fields, ")"; they take one nesting level for the fields. Field errors
// name `Mission` or `Conditional`.

ron::ReadResult<Mission> read_mission_struct(ron::Reader& reader);
ron::ReadResult<Conditional> read_conditional_struct(ron::Reader& reader);

// A field name's index in declaration order (defs 0, objects 1, conditional 2;
// unless 0, add_to 1, objects 2), matched exactly; any other name is the
// unknown-field error listing the three, naming no record yet. The `read_`
// forms read the name as an identifier first.
ron::ReadResult<std::size_t> match_mission_field(std::string_view name);
ron::ReadResult<std::size_t> match_conditional_field(std::string_view name);
ron::ReadResult<std::size_t> read_mission_key(ron::Reader& reader);
ron::ReadResult<std::size_t> read_conditional_key(ron::Reader& reader);

// --- Lists -------------------------------------------------------------------
// "[", the elements with the comma rule, "]", with one nesting level for the
// list and one for each element.

// `objects` of the mission and of a block, `children` of a group.
ron::ReadResult<std::vector<MissionObject>> read_object_list(ron::Reader& reader);
// `conditional` of the mission.
ron::ReadResult<std::vector<Conditional>> read_conditional_list(ron::Reader& reader);
// `defs` of the mission, each element read by read_mission_def.
ron::ReadResult<std::vector<Def>> read_mission_defs(ron::Reader& reader);

// The next element of such a list: none at the closing "]" (not taken), else
// the element one nesting level deeper and the comma after it; a second
// element without a comma before it fails with "Expected comma".
ron::ReadResult<std::optional<MissionObject>> read_mission_object_list_element(
    ron::Reader& reader, ListElementState& state);
ron::ReadResult<std::optional<Conditional>> read_conditional_list_element(ron::Reader& reader,
                                                                          ListElementState& state);
ron::ReadResult<std::optional<Def>> read_mission_def(ron::Reader& reader, ListElementState& state);

// One definition of `defs`: one nesting level for the union, then the tag,
// matched exactly against the 19 tags, and that kind's entry.
ron::ReadResult<Def> read_mission_def(ron::Reader& reader);

// --- Objects -----------------------------------------------------------------

// One tagged object: one nesting level for the union, the tag (matched
// exactly against the thirteen tags of MissionObject), then that tag's
// variant reader.
ron::ReadResult<MissionObject> read_mission_object(ron::Reader& reader);
ron::ReadResult<MissionObject> visit_mission_object_variant(ron::Reader& reader);

// A tag's index in kMissionObjectTags; any other text is the unknown-variant
// error listing the thirteen tags (the union reader adds `MissionObject`).
ron::ReadResult<std::size_t> match_mission_object_variant(std::string_view tag);

// A `_object_variant` reader stands just after its tag, the reader's last
// identifier: "(", the record's fields directly inside, an optional comma,
// ")". Field errors name the tag as written.
//
// A `_struct` reader is the record reader: behind a tag that set the
// unwrapped-variant mark it reads only the fields, up to the ")" it leaves;
// otherwise its own optional name, "(", the fields and ")". It takes one
// nesting level for the fields.
//
// A `match_` function gives a field name's index in the record's declaration
// order, matched exactly, or the unknown-field error listing the record's
// fields and naming no record yet. PowerUp, Boost and Volcano share
// match_placed_object_field.

#define KR_DECLARE_MISSION_OBJECT(name, R)                                \
    ron::ReadResult<R> read_##name##_object_variant(ron::Reader& reader); \
    ron::ReadResult<R> read_##name##_struct(ron::Reader& reader);

KR_DECLARE_MISSION_OBJECT(group, Group)
KR_DECLARE_MISSION_OBJECT(info, Info)
KR_DECLARE_MISSION_OBJECT(mission_area, MissionArea)
KR_DECLARE_MISSION_OBJECT(sky, Sky)
KR_DECLARE_MISSION_OBJECT(sun, Sun)
KR_DECLARE_MISSION_OBJECT(terrain, Terrain)
KR_DECLARE_MISSION_OBJECT(spawn_point, SpawnPoint)
KR_DECLARE_MISSION_OBJECT(prop, Prop)
KR_DECLARE_MISSION_OBJECT(power_up, PowerUp)
KR_DECLARE_MISSION_OBJECT(boost, Boost)
KR_DECLARE_MISSION_OBJECT(volcano, Volcano)
KR_DECLARE_MISSION_OBJECT(flag, Flag)

#undef KR_DECLARE_MISSION_OBJECT

#define KR_DECLARE_MISSION_FIELD_MATCH(name) \
    ron::ReadResult<std::size_t> match_##name##_field(std::string_view field);

KR_DECLARE_MISSION_FIELD_MATCH(group)
KR_DECLARE_MISSION_FIELD_MATCH(info)
KR_DECLARE_MISSION_FIELD_MATCH(mission_area)
KR_DECLARE_MISSION_FIELD_MATCH(sky)
KR_DECLARE_MISSION_FIELD_MATCH(sun)
KR_DECLARE_MISSION_FIELD_MATCH(terrain)
KR_DECLARE_MISSION_FIELD_MATCH(spawn_point)
KR_DECLARE_MISSION_FIELD_MATCH(prop)
KR_DECLARE_MISSION_FIELD_MATCH(placed_object)
KR_DECLARE_MISSION_FIELD_MATCH(flag)

#undef KR_DECLARE_MISSION_FIELD_MATCH

}  // namespace kr::assets
