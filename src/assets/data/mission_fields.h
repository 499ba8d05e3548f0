/*
 * Tells the general record reader how to fill each mission record. A table pairs a field's written
 * name with the member it fills, its position is the field's index, and a trailing `true` marks a
 * field that must be given. Where a record has list or pair members, FieldSlotForms adds those
 * types to what its entries may point at, and SlotFormReader picks the list reader by the member's
 * type. Those list readers are in mission.cpp and come back to these tables for every element that
 * is a mission record, which is how groups nest.
 */
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "assets/data/def_fields.h"
#include "assets/data/def_reader.h"
#include "assets/data/defs.h"
#include "assets/data/mission.h"
#include "assets/data/mission_object.h"

// The field tables of the mission file's records, read by the one record
// reader of def_reader.h like the definitions. Three records hold value forms
// the definitions do not have: the object lists (`objects`, `children`), the
// mission's definition and conditional lists, and the text pair `unless`.
namespace kr::assets {

// Has to stand before the table that points at members of these types: a specialisation must be
// declared before its first use.
template <>
struct FieldSlotForms<Mission> {
    using type = BasicFieldSlot<Mission, std::vector<Def>, std::vector<MissionObject>,
                                std::vector<Conditional>>;
};

// `add_to` is plain text and needs no form of its own here; `unless` and `objects` do.
template <>
struct FieldSlotForms<Conditional> {
    using type = BasicFieldSlot<Conditional, std::pair<std::string, std::string>,
                                std::vector<MissionObject>>;
};

// Of the group's four fields, `children` alone needs an added form.
template <>
struct FieldSlotForms<Group> {
    using type = BasicFieldSlot<Group, std::vector<MissionObject>>;
};

// The list forms are read by the mission reader (mission.cpp).
template <>
struct SlotFormReader<std::vector<MissionObject>> {
    // Chosen by type and not by field name, so `objects` of a mission, `objects` of a block and
    // `children` of a group all come through here. For a group this closes the loop: its children
    // may be groups whose children are read the same way.
    static ron::ReadResult<std::vector<MissionObject>> read(ron::Reader& reader) {
        return read_object_list(reader);
    }
};

template <>
struct SlotFormReader<std::vector<Conditional>> {
    // Blocks do not nest, because Mission is the one record here with a field of this type.
    static ron::ReadResult<std::vector<Conditional>> read(ron::Reader& reader) {
        return read_conditional_list(reader);
    }
};

template <>
struct SlotFormReader<std::vector<Def>> {
    // Each definition is read through read_mission_def, which clears the unwrapped-variant mark
    // and takes a nesting level before the tag is read.
    static ron::ReadResult<std::vector<Def>> read(ron::Reader& reader) {
        return read_mission_defs(reader);
    }
};

// The top-level record: only `objects` must be given.
template <>
struct FieldTable<Mission> {
    using Record = Mission;
    // The order gives the indices that match_mission_field returns, so `conditional` is 2. The
    // requirement is on the field and not on its contents: `objects: []` meets it.
    static constexpr std::array<FieldSpec<Mission>, 3> fields = {{
        {"defs", &Mission::defs},
        {"objects", &Mission::objects, true},
        {"conditional", &Mission::conditional},
    }};
};

// A conditional block: every field must be given.
template <>
struct FieldTable<Conditional> {
    using Record = Conditional;
    // A block that adds nothing must still write its `objects` list.
    static constexpr std::array<FieldSpec<Conditional>, 3> fields = {{
        {"unless", &Conditional::unless, true},
        {"add_to", &Conditional::add_to, true},
        {"objects", &Conditional::objects, true},
    }};
};

// No object record has a required field.
template <>
struct FieldTable<Group> {
    using Record = Group;
    // A group has no `parent` and no placement fields, so `position` in a group is an
    // unknown-field error. Such a name is not gathered into `extra`, which is itself a field
    // written under that name; this holds for the other tables too.
    static constexpr std::array<FieldSpec<Group>, 4> fields = {{
        {"name", &Group::name},
        {"music_track", &Group::music_track},
        {"extra", &Group::extra},
        {"children", &Group::children},
    }};
};

template <>
struct FieldTable<Info> {
    using Record = Info;
    // The description lines count from 0, so `desc3` is unknown.
    static constexpr std::array<FieldSpec<Info>, 8> fields = {{
        {"name", &Info::name},
        {"parent", &Info::parent},
        {"display_name", &Info::display_name},
        {"desc0", &Info::desc0},
        {"desc1", &Info::desc1},
        {"desc2", &Info::desc2},
        {"gravity", &Info::gravity},
        {"extra", &Info::extra},
    }};
};

template <>
struct FieldTable<MissionArea> {
    using Record = MissionArea;
    // The array size is written out by hand and must grow with each added entry; a size that is
    // too small does not compile.
    static constexpr std::array<FieldSpec<MissionArea>, 8> fields = {{
        {"name", &MissionArea::name},
        {"parent", &MissionArea::parent},
        {"area", &MissionArea::area},
        {"flight_ceiling", &MissionArea::flight_ceiling},
        {"flight_ceiling_range", &MissionArea::flight_ceiling_range},
        {"floor", &MissionArea::floor},
        {"locked", &MissionArea::locked},
        {"extra", &MissionArea::extra},
    }};
};

template <>
struct FieldTable<Sky> {
    using Record = Sky;
    // The numbered fields do not share a first number: fog volumes, their colours and cloud speeds
    // run from 1 to 3, while `cloud_height_per` runs from 0 to 2. `cloud_speed0` and
    // `cloud_height_per3` are therefore unknown fields.
    static constexpr std::array<FieldSpec<Sky>, 30> fields = {{
        {"name", &Sky::name},
        {"parent", &Sky::parent},
        {"position", &Sky::position},
        {"rotation", &Sky::rotation},
        {"scale", &Sky::scale},
        {"material_list", &Sky::material_list},
        {"visible_distance", &Sky::visible_distance},
        {"use_sky_textures", &Sky::use_sky_textures},
        {"render_bottom_texture", &Sky::render_bottom_texture},
        {"sky_solid_color", &Sky::sky_solid_color},
        {"fog_distance", &Sky::fog_distance},
        {"fog_color", &Sky::fog_color},
        {"fog_volume1", &Sky::fog_volume1},
        {"fog_volume2", &Sky::fog_volume2},
        {"fog_volume3", &Sky::fog_volume3},
        {"fog_volume_color1", &Sky::fog_volume_color1},
        {"fog_volume_color2", &Sky::fog_volume_color2},
        {"fog_volume_color3", &Sky::fog_volume_color3},
        {"wind_velocity", &Sky::wind_velocity},
        {"wind_effect_precipitation", &Sky::wind_effect_precipitation},
        {"no_render_bans", &Sky::no_render_bans},
        {"cloud_height_per0", &Sky::cloud_height_per0},
        {"cloud_height_per1", &Sky::cloud_height_per1},
        {"cloud_height_per2", &Sky::cloud_height_per2},
        {"cloud_speed1", &Sky::cloud_speed1},
        {"cloud_speed2", &Sky::cloud_speed2},
        {"cloud_speed3", &Sky::cloud_speed3},
        {"sky_sprites", &Sky::sky_sprites},
        {"locked", &Sky::locked},
        {"extra", &Sky::extra},
    }};
};

template <>
struct FieldTable<Sun> {
    using Record = Sun;
    // `rotation` and `direction` are separate entries filling separate members; giving one does
    // not set the other.
    static constexpr std::array<FieldSpec<Sun>, 10> fields = {{
        {"name", &Sun::name},
        {"parent", &Sun::parent},
        {"position", &Sun::position},
        {"rotation", &Sun::rotation},
        {"scale", &Sun::scale},
        {"direction", &Sun::direction},
        {"color", &Sun::color},
        {"ambient", &Sun::ambient},
        {"locked", &Sun::locked},
        {"extra", &Sun::extra},
    }};
};

template <>
struct FieldTable<Terrain> {
    using Record = Terrain;
    // Inserting an entry shifts the index of those after it: `block_shift` is 10 now and would
    // become 11 with a new entry above it.
    static constexpr std::array<FieldSpec<Terrain>, 13> fields = {{
        {"name", &Terrain::name},
        {"parent", &Terrain::parent},
        {"position", &Terrain::position},
        {"rotation", &Terrain::rotation},
        {"scale", &Terrain::scale},
        {"terrain_file", &Terrain::terrain_file},
        {"detail_texture", &Terrain::detail_texture},
        {"macro_texture", &Terrain::macro_texture},
        {"square_size", &Terrain::square_size},
        {"tile", &Terrain::tile},
        {"block_shift", &Terrain::block_shift},
        {"locked", &Terrain::locked},
        {"extra", &Terrain::extra},
    }};
};

template <>
struct FieldTable<SpawnPoint> {
    using Record = SpawnPoint;
    // Name and member are matched by hand. Swapping the members of `lock_count` and `homing_count`
    // would still compile if their types agree, and each value would then land in the other's
    // member.
    static constexpr std::array<FieldSpec<SpawnPoint>, 14> fields = {{
        {"name", &SpawnPoint::name},
        {"parent", &SpawnPoint::parent},
        {"position", &SpawnPoint::position},
        {"rotation", &SpawnPoint::rotation},
        {"scale", &SpawnPoint::scale},
        {"def", &SpawnPoint::def},
        {"radius", &SpawnPoint::radius},
        {"sphere_weight", &SpawnPoint::sphere_weight},
        {"indoor_weight", &SpawnPoint::indoor_weight},
        {"outdoor_weight", &SpawnPoint::outdoor_weight},
        {"lock_count", &SpawnPoint::lock_count},
        {"homing_count", &SpawnPoint::homing_count},
        {"locked", &SpawnPoint::locked},
        {"extra", &SpawnPoint::extra},
    }};
};

template <>
struct FieldTable<Prop> {
    using Record = Prop;
    // A prop names its `shape` directly where placed objects and flags have `def`. It has no
    // `locked` entry, so that name is refused here although the sky and the terrain take it.
    static constexpr std::array<FieldSpec<Prop>, 9> fields = {{
        {"name", &Prop::name},
        {"parent", &Prop::parent},
        {"position", &Prop::position},
        {"rotation", &Prop::rotation},
        {"scale", &Prop::scale},
        {"shape", &Prop::shape},
        {"tree_lighting", &Prop::tree_lighting},
        {"light_boost", &Prop::light_boost},
        {"extra", &Prop::extra},
    }};
};

// One table for the power-up, the boost pad and the volcano.
template <>
struct FieldTable<PlacedObject> {
    using Record = PlacedObject;
    // The entries point at members of PlacedObject itself, so one set of pointers serves all three
    // kinds.
    static constexpr std::array<FieldSpec<PlacedObject>, 8> fields = {{
        {"name", &PlacedObject::name},
        {"parent", &PlacedObject::parent},
        {"position", &PlacedObject::position},
        {"rotation", &PlacedObject::rotation},
        {"scale", &PlacedObject::scale},
        {"def", &PlacedObject::def},
        {"light_boost", &PlacedObject::light_boost},
        {"extra", &PlacedObject::extra},
    }};
};

// Inherits `Record` as well as `fields`, so FieldTable<PowerUp>::Record is PlacedObject and not
// PowerUp.
template <>
struct FieldTable<PowerUp> : FieldTable<PlacedObject> {};
// A field meant for boosts alone would need a table of its own here, since an entry added to the
// shared one is accepted by all three kinds.
template <>
struct FieldTable<Boost> : FieldTable<PlacedObject> {};
// Shares its indices with the other two, which is why match_placed_object_field can serve them
// all.
template <>
struct FieldTable<Volcano> : FieldTable<PlacedObject> {};

template <>
struct FieldTable<Flag> {
    using Record = Flag;
    // Matches the placed-object table up to `def` but has no `light_boost`, so `extra` is index 6
    // here and 7 there. A flag that gives `light_boost` fails as an unknown field.
    static constexpr std::array<FieldSpec<Flag>, 7> fields = {{
        {"name", &Flag::name},
        {"parent", &Flag::parent},
        {"position", &Flag::position},
        {"rotation", &Flag::rotation},
        {"scale", &Flag::scale},
        {"def", &Flag::def},
        {"extra", &Flag::extra},
    }};
};

}  // namespace kr::assets
