#pragma once

#include <array>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_files.h"
#include "assets/data/defs.h"
#include "assets/data/flat_field.h"
#include "assets/data/mission_object.h"
#include "assets/data/registry.h"
#include "assets/field_list.h"
#include "platform/result.h"

// The two conversions of every definition kind besides its data-file form:
// building the typed record from a datablock that the import of the earlier
// game's scripts hands over, and flattening a typed record into the ordered
// (key, suffix, value) list that the registry stores and the game reads by
// key. Both directions keep every source text: what fits no typed field is
// kept in the record's `extra`, and nothing is ever interpreted or refused.
//
// All of it is pure and may run on any thread.
namespace kr::assets {

// One assignment of an imported datablock. The import keeps the subscript of
// an indexed assignment apart from the name; the two joined give the key the
// assignment is known by.
using ImportedField = FlatField;

// One converted datablock (or object) as the import hands it over. The class
// is already one of our kind names when the conversion knows the source class.
struct ImportedRecord {
    std::string class_name;
    std::string name;
    std::optional<std::string> parent;
    bool datablock = false;
    std::vector<ImportedField> fields;
};

// --- Shared operations -----------------------------------------------------

// The same operation as remove_named_fields, under the name the builders use.
void take_named_fields(FieldList& pairs, std::string_view key);

// One entry per pair, in order, with an empty suffix.
std::vector<FlatField> generic_fields_to_flat(const FieldList& pairs);
// Appends one entry per pair, in order, with an empty suffix.
void extend_flat_fields(std::vector<FlatField>& list, const FieldList& pairs);

// The catch-all record: every field under its joined key, set with set_field
// so that the last assignment of a key wins and takes its place.
Generic build_generic_record(std::string_view class_name, std::string_view name,
                             const std::optional<std::string>& parent, bool datablock,
                             const std::vector<ImportedField>& fields);

// --- Builders --------------------------------------------------------------
// Each takes the datablock's name, parent and assignments in source order.

SoundDef build_sound_def(std::string_view name, const std::optional<std::string>& parent,
                         const std::vector<ImportedField>& fields);
ExplosionDef build_explosion_def(std::string_view name, const std::optional<std::string>& parent,
                                 const std::vector<ImportedField>& fields);
ParticleDef build_particle_def(std::string_view name, const std::optional<std::string>& parent,
                               const std::vector<ImportedField>& fields);
EmitterDef build_emitter_def(std::string_view name, const std::optional<std::string>& parent,
                             const std::vector<ImportedField>& fields);
ProjectileDef build_projectile_def(std::string_view name, const std::optional<std::string>& parent,
                                   const std::vector<ImportedField>& fields);
VolcanoDef build_volcano_def(std::string_view name, const std::optional<std::string>& parent,
                             const std::vector<ImportedField>& fields);
TankDef build_tank_def(std::string_view name, const std::optional<std::string>& parent,
                       const std::vector<ImportedField>& fields);

// The typed kind whose class the record names (any ASCII case, whole name),
// when its datablock flag fits the kind: TankAiDef only for a record that is
// not a datablock, every other kind only for a datablock. Anything else
// becomes an `Other` keeping the class as written.
Def build_def_from_import(std::string_view class_name, std::string_view name,
                          const std::optional<std::string>& parent, bool datablock,
                          const std::vector<ImportedField>& fields);
Def build_def_from_import(const ImportedRecord& record);

// One object of an imported mission script as a mission object. A datablock,
// and any class without a typed record here (any ASCII case, whole name), is
// an `Other` built by build_generic_record. A typed class puts each plain
// field whose name is one of its slots into that slot when the text fits the
// slot's form, and everything else (indexed fields, unknown names, texts that
// do not fit) into `extra` by set_field, so the last assignment of a key
// decides where it lives. A group's parent is dropped: groups have none.
// Never fails; numbers keep their source text.
MissionObject build_mission_objects(std::string_view class_name, std::string_view name,
                                    const std::optional<std::string>& parent, bool datablock,
                                    const std::vector<ImportedField>& fields);

// --- Flatteners ------------------------------------------------------------
// Present typed fields in declaration order under their own keys, list
// elements with their position as suffix, then the `extra` pairs; never the
// name or the parent.

std::vector<FlatField> flatten_sound_def(const SoundDef& def);
std::vector<FlatField> flatten_particle_def(const ParticleDef& def);
std::vector<FlatField> flatten_emitter_def(const EmitterDef& def);
std::vector<FlatField> flatten_projectile_def(const ProjectileDef& def);
std::vector<FlatField> flatten_volcano_def(const VolcanoDef& def);
std::vector<FlatField> flatten_tank_def(const TankDef& def);
std::vector<FlatField> flatten_tank_fx_def(const TankFxDef& def);

// Records that are no definition kinds but are read like flattened ones.
std::vector<FlatField> flatten_sp_level(const SpLevel& level);
std::vector<FlatField> flatten_music_def(const MusicDef& music);

std::vector<FlatField> flatten_def(const Def& def);
std::vector<FlatField> flatten_client_object(const ClientObject& object);

// --- Records of any kind ---------------------------------------------------

std::string_view def_name(const Def& def);
std::optional<std::string_view> def_parent(const Def& def);

// The class a definition is registered under: its kind's tag, or a Generic's
// own class.
std::string_view def_class_name(const Def& def);

// Flattens the definition and merges it into the registry under its class;
// every typed kind but TankAiDef merges as a datablock, a Generic by its own
// flag. True when the registry took it.
bool register_def(DefRegistry& registry, const Def& def);

// --- The definition files -------------------------------------------------
// Each file is read whole through the active mods (a mod's copy replaces the
// root's), with implicit_some and unwrap_variant_newtypes always on. One bad
// record fails the file; the error is "{path}: {reason}" for the path read.

// The definition files in the order the game loads them: a record may
// inherit only from a parent already registered, so the order matters.
inline constexpr std::array<std::string_view, 9> kDefFileCategories = {
    "sounds", "cameras", "markers", "effects", "weapons", "pickups", "map_objects", "ai", "tanks",
};

// root / data / "{name}.ron".
std::filesystem::path data_file_path(const std::filesystem::path& root, std::string_view name);
std::filesystem::path campaign_file_path(const std::filesystem::path& root);

// The definitions of data/{category}.ron: the `pickups` list of the pick-ups
// file for "pickups", the `game` list of the sounds file for "sounds", the
// whole list for any other category (compared byte for byte).
Result<std::vector<Def>> load_defs_file(const std::filesystem::path& root,
                                        std::string_view category);

// The `music` list of data/sounds.ron for exactly "music", else its
// `interface` list.
Result<std::vector<ClientObject>> load_sound_list(const std::filesystem::path& root,
                                                  std::string_view list);

// The `weapons` list of data/pickups.ron.
Result<std::vector<PowerUpWeapon>> load_power_up_weapons(const std::filesystem::path& root);

}  // namespace kr::assets
