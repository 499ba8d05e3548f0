#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/data/generic.h"
#include "assets/field_list.h"
#include "assets/number_text.h"

// The objects of a mission file: a tree of typed records under the top
// group. They follow the conventions of the definitions (defs.h): `name` is
// empty when not written, `parent` and every text and number are absent when
// not written, a text written as "" is present and empty, numbers keep the
// text they were written with, and `extra` holds the fields no slot takes.
// Each record's field table (mission_fields.h) lists its field names in
// declaration order, which is the order of flattening and of the names in
// reading errors.
namespace kr::assets {

struct MissionObject;

// A named group of objects; the top one is named "MissionGroup". A group has
// no parent, and its `extra` comes before its children.
struct Group {
    static constexpr std::string_view kTypeName = "Group";

    std::string name;
    // Names a MusicDef.
    std::optional<std::string> music_track;
    FieldList extra;
    // Groups included, to any depth.
    std::vector<MissionObject> children;

    bool operator==(const Group&) const = default;
};

// The mission's display name, description lines and gravity.
struct Info {
    static constexpr std::string_view kTypeName = "Info";

    std::string name;
    std::optional<std::string> parent;
    std::optional<std::string> display_name;
    std::optional<std::string> desc0;
    std::optional<std::string> desc1;
    std::optional<std::string> desc2;
    std::optional<NumberText> gravity;
    FieldList extra;

    bool operator==(const Info&) const = default;
};

// The playable area and its height limits.
struct MissionArea {
    static constexpr std::string_view kTypeName = "MissionArea";

    std::string name;
    std::optional<std::string> parent;
    // The x and y of one corner, then the width and the height.
    std::optional<QuadText> area;
    std::optional<NumberText> flight_ceiling;
    std::optional<NumberText> flight_ceiling_range;
    std::optional<NumberText> floor;
    // A text ("true" or "false"), not a number or a flag.
    std::optional<std::string> locked;
    FieldList extra;

    bool operator==(const MissionArea&) const = default;
};

// Every placed object, from Sky on, has `position` and `scale` as (x, y, z)
// and `rotation` as an axis (x, y, z) followed by an angle in degrees right
// after `parent`. Colours are (r, g, b, a) as written.

// Sky, fog, wind and clouds.
struct Sky {
    static constexpr std::string_view kTypeName = "Sky";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // A .dml path.
    std::optional<std::string> material_list;
    std::optional<NumberText> visible_distance;
    std::optional<NumberText> use_sky_textures;
    std::optional<NumberText> render_bottom_texture;
    std::optional<QuadText> sky_solid_color;
    std::optional<NumberText> fog_distance;
    std::optional<QuadText> fog_color;
    std::optional<TripleText> fog_volume1;
    std::optional<TripleText> fog_volume2;
    std::optional<TripleText> fog_volume3;
    std::optional<QuadText> fog_volume_color1;
    std::optional<QuadText> fog_volume_color2;
    std::optional<QuadText> fog_volume_color3;
    std::optional<TripleText> wind_velocity;
    std::optional<NumberText> wind_effect_precipitation;
    std::optional<NumberText> no_render_bans;
    std::optional<NumberText> cloud_height_per0;
    std::optional<NumberText> cloud_height_per1;
    std::optional<NumberText> cloud_height_per2;
    std::optional<NumberText> cloud_speed1;
    std::optional<NumberText> cloud_speed2;
    std::optional<NumberText> cloud_speed3;
    // One text of entries separated by "; ", each an image path and three
    // numbers.
    std::optional<std::string> sky_sprites;
    std::optional<std::string> locked;
    FieldList extra;

    bool operator==(const Sky&) const = default;
};

// Light direction and colours.
struct Sun {
    static constexpr std::string_view kTypeName = "Sun";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    std::optional<TripleText> direction;
    std::optional<QuadText> color;
    std::optional<QuadText> ambient;
    std::optional<std::string> locked;
    FieldList extra;

    bool operator==(const Sun&) const = default;
};

// The terrain file and its textures.
struct Terrain {
    static constexpr std::string_view kTypeName = "Terrain";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // A .ter path.
    std::optional<std::string> terrain_file;
    // Image paths; may be empty.
    std::optional<std::string> detail_texture;
    std::optional<std::string> macro_texture;
    std::optional<NumberText> square_size;
    std::optional<NumberText> tile;
    std::optional<NumberText> block_shift;
    std::optional<std::string> locked;
    FieldList extra;

    bool operator==(const Terrain&) const = default;
};

// A place where tanks appear.
struct SpawnPoint {
    static constexpr std::string_view kTypeName = "SpawnPoint";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // Names a MarkerDef.
    std::optional<std::string> def;
    std::optional<NumberText> radius;
    std::optional<NumberText> sphere_weight;
    std::optional<NumberText> indoor_weight;
    std::optional<NumberText> outdoor_weight;
    std::optional<NumberText> lock_count;
    std::optional<NumberText> homing_count;
    std::optional<std::string> locked;
    FieldList extra;

    bool operator==(const SpawnPoint&) const = default;
};

// A static model.
struct Prop {
    static constexpr std::string_view kTypeName = "Prop";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // A .dts path.
    std::optional<std::string> shape;
    std::optional<NumberText> tree_lighting;
    std::optional<NumberText> light_boost;
    FieldList extra;

    bool operator==(const Prop&) const = default;
};

// The one field list of a placed power-up, boost pad and volcano; each of
// the three is a type of its own so that the union tells them apart.
struct PlacedObject {
    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // Names the definition of the placed object.
    std::optional<std::string> def;
    std::optional<NumberText> light_boost;
    FieldList extra;

    bool operator==(const PlacedObject&) const = default;
};

struct PowerUp : PlacedObject {
    static constexpr std::string_view kTypeName = "PowerUp";

    bool operator==(const PowerUp&) const = default;
};

struct Boost : PlacedObject {
    static constexpr std::string_view kTypeName = "Boost";

    bool operator==(const Boost&) const = default;
};

struct Volcano : PlacedObject {
    static constexpr std::string_view kTypeName = "Volcano";

    bool operator==(const Volcano&) const = default;
};

// A placed ball. Unlike the other placed objects it has no `light_boost`.
struct Flag {
    static constexpr std::string_view kTypeName = "Flag";

    std::string name;
    std::optional<std::string> parent;
    std::optional<TripleText> position;
    std::optional<QuadText> rotation;
    std::optional<TripleText> scale;
    // Names the definition of the placed ball.
    std::optional<std::string> def;
    FieldList extra;

    bool operator==(const Flag&) const = default;
};

// One mission object. A struct over the variant rather than an alias, so that
// a Group can hold a list of them before the union is complete; std::visit,
// std::get and index() work on it as on the variant itself.
struct MissionObject : std::variant<Group, Info, MissionArea, Sky, Sun, Terrain, SpawnPoint, Prop,
                                    PowerUp, Boost, Volcano, Flag, Generic> {
    using Variant = std::variant<Group, Info, MissionArea, Sky, Sun, Terrain, SpawnPoint, Prop,
                                 PowerUp, Boost, Volcano, Flag, Generic>;
    using Variant::Variant;

    bool operator==(const MissionObject&) const = default;
};

// The tags of MissionObject as written in mission files, in the order of its
// alternatives. Each names the record it holds, except `Other`, which holds
// a Generic.
inline constexpr std::array<std::string_view, 13> kMissionObjectTags = {
    "Group", "Info",    "MissionArea", "Sky",     "Sun",  "Terrain", "SpawnPoint",
    "Prop",  "PowerUp", "Boost",       "Volcano", "Flag", "Other",
};

// The tag an object is written with.
std::string_view mission_object_tag_name(const MissionObject& object);

}  // namespace kr::assets
