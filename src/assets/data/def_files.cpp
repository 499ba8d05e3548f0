/*
 * Reads the sounds and pick-ups data files and defines the named entry points for the definition
 * kinds. A whole-file reader hands its text to ron::read_document, which calls back into the
 * reader of the top-level record. That reader goes through read_plain_record, which turns a field
 * name into an index and lets a callback fill the member for that index. The entry points further
 * down are stamped out by macros and forward to the shared record readers, some wrapping the
 * record in a union. Progress lives in the ron::Reader passed along, so the order of calls on it
 * is the order of the text.
 */
#include "assets/data/def_files.h"

#include <array>
#include <utility>

#include "ron/error.h"

namespace kr::assets {

namespace {

// A name's position is its index. The switch in read_sounds_file_struct and its list of required
// flags both count on this order, so a name moved or inserted here needs the same change there.
constexpr std::array<std::string_view, 3> kSoundsFileFields = {"game", "interface", "music"};
// The reader tests only for index 0 and treats the rest as the weapons list, so a third name would
// need its own branch.
constexpr std::array<std::string_view, 2> kPickupsFileFields = {"pickups", "weapons"};
constexpr std::array<std::string_view, 3> kPowerUpWeaponFields = {"projectile", "sound", "weight"};

// Takes no reader, so its error has no position; callers pass it through fail() on their reader. N
// comes from the table, and a hit is always below N.
template <std::size_t N>
ron::ReadResult<std::size_t> match_name(std::string_view name,
                                        const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].size() == name.size() && names[i] == name) {
            return i;
        }
    }
    return kr::err(ron::unknown_field_error(name, names));
}

// A record whose fields are not definition values, read by hand: an optional
// record name that must be `type_name`, "(", fields in any order, each at most
// once, ")". `read_value(index)` reads the value of the field at `index`; the
// required fields are tested in declaration order once the fields end.
template <std::size_t N, typename F>
ron::ReadStatus read_plain_record(ron::Reader& r, std::string_view type_name,
                                  const std::array<std::string_view, N>& names,
                                  const std::array<bool, N>& required, F&& read_value) {
    // The result of opening is kept for close_struct at the end, so that the record is closed in
    // the way it was opened.
    KR_TRY(own, r.open_struct(type_name));
    auto body = r.with_level([&]() -> ron::ReadStatus {
        KR_CHECK(r.skip_blanks());
        // Cleared only after open_struct has run, so that a record nested in a field value is not
        // taken as sharing a tag's parentheses.
        r.set_newtype_variant(false);
        // One flag per declared name, all false at the start and local to this record, so nested
        // records do not disturb each other's counts.
        std::array<bool, N> given{};
        auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
            auto index = match_name(name, names);
            if (!index.ok()) {
                return r.fail(ron::attach_record_name(std::move(index).error(), type_name));
            }
            // Tested before the value is read, so a repeated field fails at once and its second
            // value never replaces the first.
            if (given[*index]) {
                return r.fail(
                    ron::attach_record_name(ron::duplicate_field_error(names[*index]), type_name));
            }
            given[*index] = true;
            const std::size_t i = *index;
            return r.field_value([&]() -> ron::ReadStatus { return read_value(i); });
        });
        // A failure inside the fields is reported ahead of missing fields, which can only be
        // judged once the field list has ended.
        if (!st.ok()) {
            return st;
        }
        // Stops at the first gap. A weapon written as (weight: 3) leaves the flags false, false,
        // true, so the error names projectile and does not mention sound.
        for (std::size_t i = 0; i < N; ++i) {
            if (required[i] && !given[i]) {
                return r.fail(
                    ron::attach_record_name(ron::missing_field_error(names[i]), type_name));
            }
        }
        return {};
    });
    if (!body.ok()) {
        return body;
    }
    return r.close_struct(*own);
}

// Weapons carry no tag, so the record reader is itself the element reader.
ron::ReadResult<std::vector<PowerUpWeapon>> read_power_up_weapons(ron::Reader& r) {
    return read_list_of<PowerUpWeapon>(r, [&] { return read_power_up_weapon_struct(r); });
}

// The alternative is chosen by type, not by conversion: read_as<Def, SoundDef> gives a Def holding
// a SoundDef. If the record fails to read, its error is returned and no union is built.
template <typename Union, typename R>
ron::ReadResult<Union> read_as(ron::Reader& r) {
    KR_TRY(record, read_record_variant<R>(r));
    return Union(std::in_place_type<R>, std::move(record).value());
}

}  // namespace

// --- Whole files -------------------------------------------------------------

ron::ReadResult<SoundsFile> read_sounds_file(std::string_view text, ron::ReaderOptions options) {
    // The extensions are added here and not left to the default argument, so options supplied by a
    // caller get them too.
    return ron::read_document(text, with_definition_extensions(std::move(options)),
                              [](ron::Reader& r) { return read_sounds_file_struct(r); });
}

ron::ReadResult<PickupsFile> read_pickups_file(std::string_view text, ron::ReaderOptions options) {
    return ron::read_document(text, with_definition_extensions(std::move(options)),
                              [](ron::Reader& r) { return read_pickups_file_struct(r); });
}

ron::ReadResult<SoundsFile> read_sounds_file_struct(ron::Reader& r) {
    SoundsFile file;
    auto st = read_plain_record(
        r, SoundsFile::kTypeName, kSoundsFileFields, {true, true, true},
        [&](std::size_t i) -> ron::ReadStatus {
            switch (i) {
                // The game list holds Def values while the other two hold ClientObject values,
                // hence the different element readers. The default branch is index 2, as
                // match_name yields no other.
                case 0:
                    return ron::keep(read_def_elements(r), file.game);
                case 1:
                    return ron::keep(read_client_object_elements(r), file.interface);
                default:
                    return ron::keep(read_client_object_elements(r), file.music);
            }
        });
    // A record that failed halfway may have some lists filled; it is dropped and only the error
    // goes back.
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return file;
}

ron::ReadResult<PickupsFile> read_pickups_file_struct(ron::Reader& r) {
    PickupsFile file;
    auto st = read_plain_record(r, PickupsFile::kTypeName, kPickupsFileFields, {true, true},
                                [&](std::size_t i) -> ron::ReadStatus {
                                    if (i == 0) {
                                        return ron::keep(read_def_elements(r), file.pickups);
                                    }
                                    return ron::keep(read_power_up_weapons(r), file.weapons);
                                });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return file;
}

// The flag has to be cleared before read_plain_record, which opens the record before doing its own
// clearing.
ron::ReadResult<PowerUpWeapon> read_power_up_weapon_struct(ron::Reader& r) {
    // The weapon's own parentheses are never shared with a tag.
    r.set_newtype_variant(false);
    PowerUpWeapon weapon;
    auto st = read_plain_record(
        r, PowerUpWeapon::kTypeName, kPowerUpWeaponFields, {true, true, false},
        [&](std::size_t i) -> ron::ReadStatus {
            switch (i) {
                case 0:
                    return ron::keep(r.read_string(), weapon.projectile);
                case 1:
                    return ron::keep(r.read_string(), weapon.sound);
                default:
                    // An absent weight stays empty and is not turned into 1 here, so equality
                    // tells it apart from a written 1. With implicit_some on, a bare 3 is accepted
                    // as well as Some(3).
                    return ron::keep(r.read_option([&] { return r.read_integer<std::uint32_t>(); }),
                                     weapon.weight);
            }
        });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return weapon;
}

// --- Field names -------------------------------------------------------------

ron::ReadResult<std::size_t> match_sounds_file_field(std::string_view name) {
    // Uses the same table as the record reader, so the indices of both agree.
    return match_name(name, kSoundsFileFields);
}
ron::ReadResult<std::size_t> match_pickups_file_field(std::string_view name) {
    return match_name(name, kPickupsFileFields);
}
ron::ReadResult<std::size_t> match_power_up_weapon_field(std::string_view name) {
    return match_name(name, kPowerUpWeaponFields);
}

ron::ReadResult<std::size_t> read_pickups_file_field_id(ron::Reader& r) {
    return read_field_id(r, match_pickups_file_field);
}
ron::ReadResult<std::size_t> read_power_up_weapon_field_id(ron::Reader& r) {
    return read_field_id(r, match_power_up_weapon_field);
}
// This matcher comes from the macros below and looks in the shared table for PowerUpDef, not in
// the arrays at the top.
ron::ReadResult<std::size_t> read_power_up_def_field_id(ron::Reader& r) {
    return read_field_id(r, match_power_up_def_field);
}

// --- List elements -----------------------------------------------------------

ron::ReadResult<std::optional<Def>> next_def_element(ron::Reader& r, ListElementState& state) {
    // The caller keeps one fresh state per list and calls until the result is empty. For [a, b]
    // the first call leaves comma_after true and the second leaves it false, which still allows
    // the "]". For [a b] it is false after a, so b is refused.
    return next_list_element<Def>(r, state, [&] { return read_def_value(r); });
}

ron::ReadResult<std::optional<ClientObject>> read_client_object_list_element(
    ron::Reader& r, ListElementState& state) {
    return next_list_element<ClientObject>(r, state, [&] { return read_client_object_value(r); });
}

ron::ReadResult<std::optional<PowerUpWeapon>> read_power_up_weapon_list_element(
    ron::Reader& r, ListElementState& state) {
    return next_list_element<PowerUpWeapon>(r, state,
                                            [&] { return read_power_up_weapon_struct(r); });
}

ron::ReadResult<std::optional<PowerUpWeapon>> read_power_up_weapon_entry(ron::Reader& r,
                                                                         ListElementState& state) {
    return read_power_up_weapon_list_element(r, state);
}

// Takes no list state: commas and the nesting level are left to the caller.
ron::ReadResult<ClientObject> read_client_object_entry(ron::Reader& r) {
    return read_client_object_value(r);
}

// --- Entries -----------------------------------------------------------------
// Every entry point is the shared reader for its record; these name them.

// The engine's road: the entry, the record reader and the field matcher.
#define KR_ENGINE_ENTRY(name, R)                                                       \
    ron::ReadResult<R> read_##name##_variant_engine(ron::Reader& r) {                  \
        return read_record_variant<R>(r);                                              \
    }                                                                                  \
    ron::ReadResult<R> read_##name##_struct_engine(ron::Reader& r) {                   \
        return read_record_struct<R>(r, R::kTypeName);                                 \
    }                                                                                  \
    ron::ReadResult<std::size_t> match_##name##_field_engine(std::string_view field) { \
        return match_table_field<R>(field);                                            \
    }

// The `_struct` reader passes the type's own name, and it returns the plain record even for kinds
// whose `_variant` reader returns a union.
#define KR_STRUCT_AND_MATCH(name, R)                                            \
    ron::ReadResult<R> read_##name##_struct(ron::Reader& r) {                   \
        return read_record_struct<R>(r, R::kTypeName);                          \
    }                                                                           \
    ron::ReadResult<std::size_t> match_##name##_field(std::string_view field) { \
        return match_table_field<R>(field);                                     \
    }

// Includes the engine entries, so a kind listed with this macro must not also be given to
// KR_ENGINE_ENTRY, or its functions are defined twice.
#define KR_RECORD_ENTRY(name, R)                               \
    ron::ReadResult<R> read_##name##_variant(ron::Reader& r) { \
        return read_record_variant<R>(r);                      \
    }                                                          \
    KR_STRUCT_AND_MATCH(name, R)                               \
    KR_ENGINE_ENTRY(name, R)

// Leaves out the engine entries, because those return the record and not the union. The Def kinds
// get them from separate lines below; the ClientObject kinds have none.
#define KR_UNION_ENTRY(name, Union, R)                             \
    ron::ReadResult<Union> read_##name##_variant(ron::Reader& r) { \
        return read_as<Union, R>(r);                               \
    }                                                              \
    KR_STRUCT_AND_MATCH(name, R)

// The first argument is pasted into the function names: flag_def gives read_flag_def_variant,
// read_flag_def_struct and match_flag_def_field. Names and types have to agree with the
// declarations in the header.
KR_RECORD_ENTRY(tank_def, TankDef)
KR_RECORD_ENTRY(tank_fx_def, TankFxDef)
KR_RECORD_ENTRY(tank_misc_def, TankMiscDef)
KR_RECORD_ENTRY(reticle_def, ReticleDef)
KR_RECORD_ENTRY(projectile_def, ProjectileDef)
KR_RECORD_ENTRY(camera_def, CameraDef)
KR_RECORD_ENTRY(marker_def, MarkerDef)
KR_RECORD_ENTRY(boost_def, BoostDef)
KR_RECORD_ENTRY(volcano_def, VolcanoDef)
KR_RECORD_ENTRY(flag_def, FlagDef)
KR_RECORD_ENTRY(tank_camera_def, TankCameraDef)

KR_UNION_ENTRY(sound_desc_def, Def, SoundDescDef)
KR_UNION_ENTRY(sound_def, Def, SoundDef)
KR_UNION_ENTRY(explosion_def, Def, ExplosionDef)
KR_UNION_ENTRY(particle_def, Def, ParticleDef)
KR_UNION_ENTRY(emitter_def, Def, EmitterDef)
KR_UNION_ENTRY(power_up_def, Def, PowerUpDef)
KR_UNION_ENTRY(tank_ai_def, Def, TankAiDef)
KR_UNION_ENTRY(client_sound_desc, ClientObject, ClientSoundDesc)
KR_UNION_ENTRY(client_sound, ClientObject, ClientSound)
KR_UNION_ENTRY(music_def, ClientObject, MusicDef)

KR_ENGINE_ENTRY(sound_desc_def, SoundDescDef)
KR_ENGINE_ENTRY(sound_def, SoundDef)
KR_ENGINE_ENTRY(explosion_def, ExplosionDef)
KR_ENGINE_ENTRY(particle_def, ParticleDef)
KR_ENGINE_ENTRY(emitter_def, EmitterDef)
KR_ENGINE_ENTRY(power_up_def, PowerUpDef)
KR_ENGINE_ENTRY(tank_ai_def, TankAiDef)

#undef KR_RECORD_ENTRY
#undef KR_UNION_ENTRY
#undef KR_STRUCT_AND_MATCH
#undef KR_ENGINE_ENTRY

ron::ReadResult<Def> read_def_entry_engine(ron::Reader& r) {
    return read_def_value(r);
}
ron::ReadResult<Def> visit_def_variant_engine(ron::Reader& r) {
    return read_def_value(r);
}
ron::ReadResult<NumberText> read_number_text_engine(ron::Reader& r) {
    return read_number_text(r);
}

// The weapon records' readers under the names the rest of the readers call
// them by: the `_struct` record readers behind them.
ron::ReadResult<ReticleDef> read_reticle_def(ron::Reader& r) {
    // The `_struct` reader called here is defined by KR_RECORD_ENTRY above and is not declared in
    // def_files.h, so keep this below the macro lines.
    return read_reticle_def_struct(r);
}
ron::ReadResult<ProjectileDef> read_projectile_def(ron::Reader& r) {
    return read_projectile_def_struct(r);
}

}  // namespace kr::assets
