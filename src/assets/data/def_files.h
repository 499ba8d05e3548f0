#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/data/def_reader.h"
#include "assets/data/defs.h"
#include "ron/reader.h"

// The three shapes of a definition data file (a plain list of definitions,
// data/sounds.ron and data/pickups.ron) and the named entry points of every
// kind's reader. The entry points are thin names over the one record reader
// in def_reader.h, so every kind and both roads (the data files and the
// mission files) keep the same reading rules.
namespace kr::assets {

// One weapon a weapon pick-up can hand out. Unlike the definition records it
// has required fields and holds its weight as a number.
struct PowerUpWeapon {
    static constexpr std::string_view kTypeName = "PowerUpWeapon";

    std::string projectile;
    std::string sound;
    // Absent counts as 1 in the weapon roll.
    std::optional<std::uint32_t> weight;

    bool operator==(const PowerUpWeapon&) const = default;
};

// data/sounds.ron. Every list must be given, though any may be empty.
struct SoundsFile {
    static constexpr std::string_view kTypeName = "SoundsFile";

    std::vector<Def> game;
    std::vector<ClientObject> interface;
    std::vector<ClientObject> music;
};

// data/pickups.ron. Both lists must be given, though either may be empty.
struct PickupsFile {
    static constexpr std::string_view kTypeName = "PickupsFile";

    std::vector<Def> pickups;
    std::vector<PowerUpWeapon> weapons;
};

// --- Whole files -----------------------------------------------------------
// Each reads a whole text: its attributes, which add to implicit_some and
// unwrap_variant_newtypes (always on) but never remove them, the value, and
// then nothing but blanks and comments. read_def_list (the plain list) lives
// with the shared reader.

ron::ReadResult<SoundsFile> read_sounds_file(std::string_view text,
                                             ron::ReaderOptions options = def_reader_options());
ron::ReadResult<PickupsFile> read_pickups_file(std::string_view text,
                                               ron::ReaderOptions options = def_reader_options());

// The top-level records on their own: an optional record name that must be
// the record's, "(", the fields, ")". Missing fields fail in declaration order.
ron::ReadResult<SoundsFile> read_sounds_file_struct(ron::Reader& reader);
ron::ReadResult<PickupsFile> read_pickups_file_struct(ron::Reader& reader);
// A weapon is always a plain record with its own parentheses, never unwrapped.
ron::ReadResult<PowerUpWeapon> read_power_up_weapon_struct(ron::Reader& reader);

// --- Field names -----------------------------------------------------------
// A field name's index in its record's declaration order, matched exactly;
// any other name is the unknown-field error listing the record's names,
// naming no record yet.

ron::ReadResult<std::size_t> match_sounds_file_field(std::string_view name);
ron::ReadResult<std::size_t> match_pickups_file_field(std::string_view name);
ron::ReadResult<std::size_t> match_power_up_weapon_field(std::string_view name);

// One field name read as an identifier where the reader stands, then given
// to `match` (a name to its index, as the match functions here); a name it
// refuses fails with the span of the name. The one reader of field names for
// definition files and missions alike.
template <typename Match>
ron::ReadResult<std::size_t> read_field_id(ron::Reader& reader, Match&& match) {
    KR_TRY(name, reader.read_identifier());
    auto index = match(*name);
    if (!index.ok()) {
        return reader.fail(std::move(index).error());
    }
    return index;
}

ron::ReadResult<std::size_t> read_pickups_file_field_id(ron::Reader& reader);
ron::ReadResult<std::size_t> read_power_up_weapon_field_id(ron::Reader& reader);
ron::ReadResult<std::size_t> read_power_up_def_field_id(ron::Reader& reader);

// --- List elements ---------------------------------------------------------

// Where a list reader stands between two elements.
struct ListElementState {
    bool element_read = false;
    bool comma_after = false;
};

// The next element of a bracketed list: none at the closing "]" (not taken),
// else one element one nesting level deeper and the comma after it. A second
// element without a comma before it fails.
// One element of a bracketed list closed by "]", read by `read_element()`
// one level deeper: none at the "]" (not taken).
template <typename T, typename F>
ron::ReadResult<std::optional<T>> next_list_element(ron::Reader& r, ListElementState& state,
                                                    F&& read_element) {
    KR_TRY(more, r.has_another_element(']', !state.element_read || state.comma_after));
    if (!*more) {
        return std::optional<T>();
    }
    KR_TRY(element, r.with_level(read_element));
    KR_TRY(comma, r.take_optional_comma());
    state.element_read = true;
    state.comma_after = *comma;
    return std::optional<T>(std::move(element).value());
}

ron::ReadResult<std::optional<Def>> next_def_element(ron::Reader& reader, ListElementState& state);
ron::ReadResult<std::optional<ClientObject>> read_client_object_list_element(
    ron::Reader& reader, ListElementState& state);
ron::ReadResult<std::optional<PowerUpWeapon>> read_power_up_weapon_list_element(
    ron::Reader& reader, ListElementState& state);
// The same element reader under the name the weapons list gives it.
ron::ReadResult<std::optional<PowerUpWeapon>> read_power_up_weapon_entry(ron::Reader& reader,
                                                                         ListElementState& state);
// One tagged entry of the interface and music lists.
ron::ReadResult<ClientObject> read_client_object_entry(ron::Reader& reader);

// --- Entries of the data files ---------------------------------------------
// A `_variant` reader stands just after its tag (the reader's last
// identifier) and reads "(", the record's fields, ")"; errors about fields
// name the tag. A `_struct` reader reads the record on its own, under its own
// name; behind a tag whose "(" it shares it reads only the fields.

// The tank kinds: the record itself.
ron::ReadResult<TankDef> read_tank_def_variant(ron::Reader& reader);
ron::ReadResult<TankFxDef> read_tank_fx_def_variant(ron::Reader& reader);
ron::ReadResult<TankMiscDef> read_tank_misc_def_variant(ron::Reader& reader);
ron::ReadResult<TankDef> read_tank_def_struct(ron::Reader& reader);
ron::ReadResult<TankFxDef> read_tank_fx_def_struct(ron::Reader& reader);
ron::ReadResult<TankMiscDef> read_tank_misc_def_struct(ron::Reader& reader);

// The weapon kinds: the record itself.
ron::ReadResult<ReticleDef> read_reticle_def_variant(ron::Reader& reader);
ron::ReadResult<ProjectileDef> read_projectile_def_variant(ron::Reader& reader);
ron::ReadResult<ReticleDef> read_reticle_def(ron::Reader& reader);
ron::ReadResult<ProjectileDef> read_projectile_def(ron::Reader& reader);

// The map-object and camera kinds: the record itself.
ron::ReadResult<CameraDef> read_camera_def_variant(ron::Reader& reader);
ron::ReadResult<MarkerDef> read_marker_def_variant(ron::Reader& reader);
ron::ReadResult<BoostDef> read_boost_def_variant(ron::Reader& reader);
ron::ReadResult<VolcanoDef> read_volcano_def_variant(ron::Reader& reader);
ron::ReadResult<FlagDef> read_flag_def_variant(ron::Reader& reader);
ron::ReadResult<TankCameraDef> read_tank_camera_def_variant(ron::Reader& reader);
ron::ReadResult<CameraDef> read_camera_def_struct(ron::Reader& reader);
ron::ReadResult<MarkerDef> read_marker_def_struct(ron::Reader& reader);
ron::ReadResult<BoostDef> read_boost_def_struct(ron::Reader& reader);
ron::ReadResult<VolcanoDef> read_volcano_def_struct(ron::Reader& reader);
ron::ReadResult<FlagDef> read_flag_def_struct(ron::Reader& reader);
ron::ReadResult<TankCameraDef> read_tank_camera_def_struct(ron::Reader& reader);

// The effect, sound, AI and pick-up kinds: the record as its alternative.
ron::ReadResult<Def> read_sound_desc_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_sound_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_explosion_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_particle_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_emitter_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_power_up_def_variant(ron::Reader& reader);
ron::ReadResult<Def> read_tank_ai_def_variant(ron::Reader& reader);
ron::ReadResult<ClientObject> read_client_sound_desc_variant(ron::Reader& reader);
ron::ReadResult<ClientObject> read_client_sound_variant(ron::Reader& reader);
ron::ReadResult<ClientObject> read_music_def_variant(ron::Reader& reader);
ron::ReadResult<SoundDescDef> read_sound_desc_def_struct(ron::Reader& reader);
ron::ReadResult<SoundDef> read_sound_def_struct(ron::Reader& reader);
ron::ReadResult<ExplosionDef> read_explosion_def_struct(ron::Reader& reader);
ron::ReadResult<ParticleDef> read_particle_def_struct(ron::Reader& reader);
ron::ReadResult<EmitterDef> read_emitter_def_struct(ron::Reader& reader);
ron::ReadResult<PowerUpDef> read_power_up_def_struct(ron::Reader& reader);
ron::ReadResult<TankAiDef> read_tank_ai_def_struct(ron::Reader& reader);
ron::ReadResult<ClientSoundDesc> read_client_sound_desc_struct(ron::Reader& reader);
ron::ReadResult<ClientSound> read_client_sound_struct(ron::Reader& reader);
ron::ReadResult<MusicDef> read_music_def_struct(ron::Reader& reader);

ron::ReadResult<std::size_t> match_tank_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_tank_fx_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_tank_misc_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_reticle_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_projectile_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_camera_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_marker_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_boost_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_volcano_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_flag_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_tank_camera_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_sound_desc_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_sound_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_explosion_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_particle_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_emitter_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_power_up_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_tank_ai_def_field(std::string_view name);
ron::ReadResult<std::size_t> match_client_sound_desc_field(std::string_view name);
ron::ReadResult<std::size_t> match_client_sound_field(std::string_view name);
ron::ReadResult<std::size_t> match_music_def_field(std::string_view name);

// --- Entries of the mission files (the engine's road) ----------------------
// The same readers under the names the mission reading gives them. An entry
// stands behind its tag and returns the record itself; the dispatcher wraps
// it as the alternative of the same name.

// One element of a mission's `defs` list: the tag, matched exactly against
// the 19 tags, then that kind's entry. Both names serve the one dispatcher.
ron::ReadResult<Def> read_def_entry_engine(ron::Reader& reader);
ron::ReadResult<Def> visit_def_variant_engine(ron::Reader& reader);
// One number field's value, kept as its literal text.
ron::ReadResult<NumberText> read_number_text_engine(ron::Reader& reader);

#define KR_DECLARE_ENGINE_ENTRY(name, R)                                  \
    ron::ReadResult<R> read_##name##_variant_engine(ron::Reader& reader); \
    ron::ReadResult<R> read_##name##_struct_engine(ron::Reader& reader);  \
    ron::ReadResult<std::size_t> match_##name##_field_engine(std::string_view name);

KR_DECLARE_ENGINE_ENTRY(tank_def, TankDef)
KR_DECLARE_ENGINE_ENTRY(tank_fx_def, TankFxDef)
KR_DECLARE_ENGINE_ENTRY(tank_misc_def, TankMiscDef)
KR_DECLARE_ENGINE_ENTRY(reticle_def, ReticleDef)
KR_DECLARE_ENGINE_ENTRY(projectile_def, ProjectileDef)
KR_DECLARE_ENGINE_ENTRY(boost_def, BoostDef)
KR_DECLARE_ENGINE_ENTRY(volcano_def, VolcanoDef)
KR_DECLARE_ENGINE_ENTRY(flag_def, FlagDef)
KR_DECLARE_ENGINE_ENTRY(tank_camera_def, TankCameraDef)
KR_DECLARE_ENGINE_ENTRY(camera_def, CameraDef)
KR_DECLARE_ENGINE_ENTRY(marker_def, MarkerDef)
KR_DECLARE_ENGINE_ENTRY(sound_desc_def, SoundDescDef)
KR_DECLARE_ENGINE_ENTRY(sound_def, SoundDef)
KR_DECLARE_ENGINE_ENTRY(tank_ai_def, TankAiDef)
KR_DECLARE_ENGINE_ENTRY(explosion_def, ExplosionDef)
KR_DECLARE_ENGINE_ENTRY(particle_def, ParticleDef)
KR_DECLARE_ENGINE_ENTRY(emitter_def, EmitterDef)
KR_DECLARE_ENGINE_ENTRY(power_up_def, PowerUpDef)

#undef KR_DECLARE_ENGINE_ENTRY

}  // namespace kr::assets
