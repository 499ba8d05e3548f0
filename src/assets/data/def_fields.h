/*
 * Maps the keys of each definition record to the members that store them, in compile-time tables
 * of member pointers. A table is an array of FieldSpec entries: code holding a record of type R
 * goes through FieldTable<R>::fields and visits an entry's slot, where the active variant
 * alternative, fixed by the member's type, tells which value form to read or write. kFieldNames
 * takes its list from the same array, so the two cannot drift apart. The primary FieldTable is
 * declared without a body, so using a record type that has no table is a compile error. Everything
 * here is constant data, but the order of entries carries meaning.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/data/defs.h"
#include "assets/field_list.h"
#include "assets/number_text.h"

// The field table of every definition record: each field's name as written
// in the data files and the member it fills, in declaration order. The one
// record reader walks these tables, and the flatteners emit present fields in
// their order, so a kind's fields are listed here and nowhere else.
namespace kr::assets {

// Where a field's value goes; the member's type decides how it is read.
// `Extra` are value forms that only some records have (the lists and the text
// pair of the mission file's records); such a record names them by
// specializing FieldSlotForms, so the definition tables keep exactly the
// forms below.
template <typename R, typename... Extra>
using BasicFieldSlot = std::variant<std::string R::*,                 // name: a quoted string
                                    std::optional<std::string> R::*,  // text
                                    std::optional<NumberText> R::*,   // number
                                    std::vector<NumberText> R::*,     // number list
                                    std::vector<QuadText> R::*,       // quad list
                                    std::vector<std::string> R::*,    // text list
                                    FieldList R::*,                   // pair list
                                    std::optional<TripleText> R::*,   // triple
                                    std::optional<QuadText> R::*,     // quad
                                    bool R::*,                        // flag: true or false
                                    Extra R::*...>;

// A struct stands between the record and its variant because an alias template cannot be
// specialized and a struct can. A specialization has to be visible before the first use of
// FieldSlot or FieldSpec for that record, since by then the default forms would already be chosen.
// It should not add a form that BasicFieldSlot already lists: with the same alternative twice, a
// member pointer no longer converts to the variant unambiguously.
template <typename R>
struct FieldSlotForms {
    using type = BasicFieldSlot<R>;
};

// Table code names this alias and not BasicFieldSlot directly; naming the latter would bypass a
// record's specialization and lose its extra forms.
template <typename R>
using FieldSlot = typename FieldSlotForms<R>::type;

// An aggregate filled by position, so the member order name, slot, required is part of every table
// below. An entry that stops after the slot gets required = false from the default initializer.
template <typename R>
struct FieldSpec {
    // The view owns nothing. The tables give it string literals, which live for the whole program;
    // a view of a temporary string would dangle.
    std::string_view name;
    // A pointer to member, not to an object: one table serves every record of type R, and the
    // caller combines the slot with a record by `record.*pointer`. The variant picks its
    // alternative from the member's declared type, so changing a member from text to number in its
    // record changes how the field is read without an edit here, and a type outside the listed
    // forms fails to compile. The optional forms can tell a field that was not given from an empty
    // one; a plain string, bool or list has no such separate state.
    FieldSlot<R> slot;
    // A field that must be given: its absence fails the record.
    bool required = false;
};

// FieldTable<R>::fields; Record is the type the members belong to (a record
// that shares another's table names that one).
template <typename R>
struct FieldTable;

// The names of a table in declaration order, as the reading errors list them.
template <typename R>
inline constexpr auto kFieldNames = [] {
    // Binding by constexpr reference works because the table has static storage, and it keeps
    // size() usable as the array length on the next line. For a record whose table derives from
    // another's, the lookup finds the inherited array.
    constexpr auto& fields = FieldTable<R>::fields;
    // The length comes from the table, so adding a field there needs no second edit here.
    std::array<std::string_view, fields.size()> names{};
    // Copying index by index keeps names[i] and fields[i] about the same field, so a position
    // found in one is valid in the other. For CameraDef the result is name, parent, mode, extra.
    // The loop runs during compilation, as the variable it initializes is constexpr.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        names[i] = fields[i].name;
    }
    return names;
}();

// Not interchangeable with the ClientSoundDesc table: this one has the two distance fields and no
// is_streaming, and channel comes third here but seventh there.
template <>
struct FieldTable<SoundDescDef> {
    using Record = SoundDescDef;
    // The size is written by hand and must follow the list. One entry too many does not compile,
    // but one too few does: the array is then padded with an entry that has an empty name and a
    // null member pointer, and kFieldNames would list it too. A tenth field here therefore means
    // changing 9 to 10 as well. The outer braces belong to std::array, the inner ones to the array
    // inside it.
    static constexpr std::array<FieldSpec<SoundDescDef>, 9> fields = {{
        {"name", &SoundDescDef::name},
        {"parent", &SoundDescDef::parent},
        {"channel", &SoundDescDef::channel},
        {"volume", &SoundDescDef::volume},
        {"is_looping", &SoundDescDef::is_looping},
        {"is_3d", &SoundDescDef::is_3d},
        {"reference_distance", &SoundDescDef::reference_distance},
        {"max_distance", &SoundDescDef::max_distance},
        {"extra", &SoundDescDef::extra},
    }};
};

// Also the table of ClientSound, which inherits it along with Record = SoundDef. A field added,
// renamed or moved here changes the interface sounds in the same way, and the slots point into
// SoundDef for both.
template <>
struct FieldTable<SoundDef> {
    using Record = SoundDef;
    // description can hold only one of the plain slot forms, so a SoundDescDef is not nested in a
    // sound; it is a record of its own with its own table.
    static constexpr std::array<FieldSpec<SoundDef>, 6> fields = {{
        {"name", &SoundDef::name},
        {"parent", &SoundDef::parent},
        {"file", &SoundDef::file},
        {"description", &SoundDef::description},
        {"preload", &SoundDef::preload},
        {"extra", &SoundDef::extra},
    }};
};

// The smallest definition table: mode is the one field of its own between the name, parent and
// extra entries that the other typed tables have as well.
template <>
struct FieldTable<CameraDef> {
    using Record = CameraDef;
    static constexpr std::array<FieldSpec<CameraDef>, 4> fields = {{
        {"name", &CameraDef::name},
        {"parent", &CameraDef::parent},
        {"mode", &CameraDef::mode},
        {"extra", &CameraDef::extra},
    }};
};

// Flattening leaves out name and parent, so a marker yields category, then shape, then whatever
// pairs extra holds.
template <>
struct FieldTable<MarkerDef> {
    using Record = MarkerDef;
    static constexpr std::array<FieldSpec<MarkerDef>, 5> fields = {{
        {"name", &MarkerDef::name},
        {"parent", &MarkerDef::parent},
        {"category", &MarkerDef::category},
        {"shape", &MarkerDef::shape},
        {"extra", &MarkerDef::extra},
    }};
};

// The unit is part of the key: duration_ms is matched as written, and a plain duration would be a
// different key with no slot here.
template <>
struct FieldTable<ExplosionDef> {
    using Record = ExplosionDef;
    // The eight entries are name and parent, five fields of the explosion itself, and extra.
    static constexpr std::array<FieldSpec<ExplosionDef>, 8> fields = {{
        {"name", &ExplosionDef::name},
        {"parent", &ExplosionDef::parent},
        {"start_size", &ExplosionDef::start_size},
        {"end_size", &ExplosionDef::end_size},
        {"duration_ms", &ExplosionDef::duration_ms},
        {"resource", &ExplosionDef::resource},
        {"sound", &ExplosionDef::sound},
        {"extra", &ExplosionDef::extra},
    }};
};

// inherit_velocity is also a key of ProjectileDef. A key has meaning only within its own table, so
// the two fill unrelated members and may differ in form.
template <>
struct FieldTable<ParticleDef> {
    using Record = ParticleDef;
    // colors, sizes and times sit next to each other, which keeps them together in flattened
    // output. Where a member is a list, the table still has one entry for it: the position of each
    // element becomes the suffix of the flattened key, so the number of elements never affects the
    // size 16.
    static constexpr std::array<FieldSpec<ParticleDef>, 16> fields = {{
        {"name", &ParticleDef::name},
        {"parent", &ParticleDef::parent},
        {"texture", &ParticleDef::texture},
        {"drag_coefficient", &ParticleDef::drag_coefficient},
        {"gravity_coefficient", &ParticleDef::gravity_coefficient},
        {"inherit_velocity", &ParticleDef::inherit_velocity},
        {"constant_acceleration", &ParticleDef::constant_acceleration},
        {"lifetime_ms", &ParticleDef::lifetime_ms},
        {"lifetime_variance_ms", &ParticleDef::lifetime_variance_ms},
        {"inverse_alpha", &ParticleDef::inverse_alpha},
        {"spin_random_min", &ParticleDef::spin_random_min},
        {"spin_random_max", &ParticleDef::spin_random_max},
        {"colors", &ParticleDef::colors},
        {"sizes", &ParticleDef::sizes},
        {"times", &ParticleDef::times},
        {"extra", &ParticleDef::extra},
    }};
};

// Several fields come as a base value followed by its variance, such as ejection_period_ms and
// period_variance_ms. The table only places them; it states no relation between the two, and each
// can be given without the other.
template <>
struct FieldTable<EmitterDef> {
    using Record = EmitterDef;
    // particles has to be one of the slot forms, none of which embeds a record, so an emitter does
    // not contain its ParticleDef.
    static constexpr std::array<FieldSpec<EmitterDef>, 14> fields = {{
        {"name", &EmitterDef::name},
        {"parent", &EmitterDef::parent},
        {"ejection_period_ms", &EmitterDef::ejection_period_ms},
        {"period_variance_ms", &EmitterDef::period_variance_ms},
        {"ejection_velocity", &EmitterDef::ejection_velocity},
        {"velocity_variance", &EmitterDef::velocity_variance},
        {"ejection_offset", &EmitterDef::ejection_offset},
        {"theta_min", &EmitterDef::theta_min},
        {"theta_max", &EmitterDef::theta_max},
        {"phi_reference_vel", &EmitterDef::phi_reference_vel},
        {"phi_variance", &EmitterDef::phi_variance},
        {"override_advances", &EmitterDef::override_advances},
        {"particles", &EmitterDef::particles},
        {"extra", &EmitterDef::extra},
    }};
};

// Three groups share a prefix: smooth_, anim_ and spot_. Their switches, animate and show_spot,
// are ordinary entries, so a group's fields are stored whether or not its switch is given.
template <>
struct FieldTable<ReticleDef> {
    using Record = ReticleDef;
    static constexpr std::array<FieldSpec<ReticleDef>, 21> fields = {{
        {"name", &ReticleDef::name},
        {"parent", &ReticleDef::parent},
        {"image", &ReticleDef::image},
        {"size", &ReticleDef::size},
        {"start_time", &ReticleDef::start_time},
        {"time_step", &ReticleDef::time_step},
        {"tick_count", &ReticleDef::tick_count},
        {"spacing_exponent", &ReticleDef::spacing_exponent},
        {"smooth_near", &ReticleDef::smooth_near},
        {"smooth_far", &ReticleDef::smooth_far},
        {"smooth_exponent", &ReticleDef::smooth_exponent},
        {"animate", &ReticleDef::animate},
        {"anim_image", &ReticleDef::anim_image},
        {"anim_time", &ReticleDef::anim_time},
        {"anim_size", &ReticleDef::anim_size},
        {"show_spot", &ReticleDef::show_spot},
        {"spot_image", &ReticleDef::spot_image},
        {"spot_size_near", &ReticleDef::spot_size_near},
        {"spot_size_far", &ReticleDef::spot_size_far},
        {"ring_image", &ReticleDef::ring_image},
        {"extra", &ReticleDef::extra},
    }};
};

// The longest list among the weapon records. The four explosion fields, reticle and emitter are
// plain values, because no slot form can hold an ExplosionDef, ReticleDef or EmitterDef.
template <>
struct FieldTable<ProjectileDef> {
    using Record = ProjectileDef;
    // Related fields stand together (volley_, spread_, launch_, exhaust_), but only their position
    // counts: a new spread field placed in the middle moves all later entries in flattened output
    // and in the names that reading errors list. Such an insertion also takes 44 to 45.
    static constexpr std::array<FieldSpec<ProjectileDef>, 44> fields = {{
        {"name", &ProjectileDef::name},
        {"parent", &ProjectileDef::parent},
        {"velocity", &ProjectileDef::velocity},
        {"inherit_velocity", &ProjectileDef::inherit_velocity},
        {"bounces", &ProjectileDef::bounces},
        {"blast_radius", &ProjectileDef::blast_radius},
        {"rounds", &ProjectileDef::rounds},
        {"keep_previous_weapon", &ProjectileDef::keep_previous_weapon},
        {"can_be_kept", &ProjectileDef::can_be_kept},
        {"reload_ms", &ProjectileDef::reload_ms},
        {"volley_delay_ms", &ProjectileDef::volley_delay_ms},
        {"volley_size", &ProjectileDef::volley_size},
        {"sync_ms", &ProjectileDef::sync_ms},
        {"sync_lead_ms", &ProjectileDef::sync_lead_ms},
        {"damage", &ProjectileDef::damage},
        {"gravity_scale", &ProjectileDef::gravity_scale},
        {"sprite_scale", &ProjectileDef::sprite_scale},
        {"resource", &ProjectileDef::resource},
        {"tank_explosion", &ProjectileDef::tank_explosion},
        {"own_tank_explosion", &ProjectileDef::own_tank_explosion},
        {"bounce_explosion", &ProjectileDef::bounce_explosion},
        {"other_explosion", &ProjectileDef::other_explosion},
        {"reticle", &ProjectileDef::reticle},
        {"bounce_factor", &ProjectileDef::bounce_factor},
        {"emitter", &ProjectileDef::emitter},
        {"max_rotation", &ProjectileDef::max_rotation},
        {"pellet_count", &ProjectileDef::pellet_count},
        {"spread_angle", &ProjectileDef::spread_angle},
        {"spread_exponent", &ProjectileDef::spread_exponent},
        {"spread_ring", &ProjectileDef::spread_ring},
        {"spread_jitter", &ProjectileDef::spread_jitter},
        {"spread_inner", &ProjectileDef::spread_inner},
        {"trail_length", &ProjectileDef::trail_length},
        {"launch_pitch_min", &ProjectileDef::launch_pitch_min},
        {"launch_pitch_max", &ProjectileDef::launch_pitch_max},
        {"launch_range_min", &ProjectileDef::launch_range_min},
        {"launch_range_max", &ProjectileDef::launch_range_max},
        {"max_life_ms", &ProjectileDef::max_life_ms},
        {"fire_sound", &ProjectileDef::fire_sound},
        {"display_shape", &ProjectileDef::display_shape},
        {"exhaust_glow", &ProjectileDef::exhaust_glow},
        {"exhaust_glow_size", &ProjectileDef::exhaust_glow_size},
        {"exhaust_offset", &ProjectileDef::exhaust_offset},
        {"extra", &ProjectileDef::extra},
    }};
};

// Starts with the same five keys as BoostDef, yet each table lists them for itself, because the
// member pointers are bound to one record type. A key wanted in both has to be added to both.
template <>
struct FieldTable<PowerUpDef> {
    using Record = PowerUpDef;
    // sound and sound_off, like shadow and static_shadow, are separate keys with separate members;
    // giving one leaves the other unset.
    static constexpr std::array<FieldSpec<PowerUpDef>, 19> fields = {{
        {"name", &PowerUpDef::name},
        {"parent", &PowerUpDef::parent},
        {"category", &PowerUpDef::category},
        {"shape", &PowerUpDef::shape},
        {"kind", &PowerUpDef::kind},
        {"shadow", &PowerUpDef::shadow},
        {"shadow_animation", &PowerUpDef::shadow_animation},
        {"starts_on", &PowerUpDef::starts_on},
        {"min_off_ms", &PowerUpDef::min_off_ms},
        {"max_off_ms", &PowerUpDef::max_off_ms},
        {"sound", &PowerUpDef::sound},
        {"sound_off", &PowerUpDef::sound_off},
        {"ai_pickup", &PowerUpDef::ai_pickup},
        {"activate_sequence", &PowerUpDef::activate_sequence},
        {"static_shadow", &PowerUpDef::static_shadow},
        {"behavior", &PowerUpDef::behavior},
        {"test_projectile", &PowerUpDef::test_projectile},
        {"test_sound", &PowerUpDef::test_sound},
        {"extra", &PowerUpDef::extra},
    }};
};

// The numbered fields are separate members, not elements of a list. The digit belongs to the key,
// so velocity2 is flattened under that whole name and not as velocity with suffix 2.
template <>
struct FieldTable<BoostDef> {
    using Record = BoostDef;
    // Eight leading entries, four states of three entries each, then sound and extra: 8 + 12 + 2 =
    // 22. State n begins at index 8 + 3(n - 1), so state 3 takes indexes 14 to 16. A fifth state
    // would need three more members and a size of 25. num_states is an ordinary field and does not
    // decide which numbered entries are present. The fields of different states can have the same
    // type, so the compiler would accept velocity2 paired with the member velocity1; check each
    // digit against its member.
    static constexpr std::array<FieldSpec<BoostDef>, 22> fields = {{
        {"name", &BoostDef::name},
        {"parent", &BoostDef::parent},
        {"category", &BoostDef::category},
        {"shape", &BoostDef::shape},
        {"kind", &BoostDef::kind},
        {"shadow", &BoostDef::shadow},
        {"advance_delay_on_enter", &BoostDef::advance_delay_on_enter},
        {"num_states", &BoostDef::num_states},
        {"state_name1", &BoostDef::state_name1},
        {"velocity1", &BoostDef::velocity1},
        {"min_duration1", &BoostDef::min_duration1},
        {"state_name2", &BoostDef::state_name2},
        {"velocity2", &BoostDef::velocity2},
        {"min_duration2", &BoostDef::min_duration2},
        {"state_name3", &BoostDef::state_name3},
        {"velocity3", &BoostDef::velocity3},
        {"min_duration3", &BoostDef::min_duration3},
        {"state_name4", &BoostDef::state_name4},
        {"velocity4", &BoostDef::velocity4},
        {"min_duration4", &BoostDef::min_duration4},
        {"sound", &BoostDef::sound},
        {"extra", &BoostDef::extra},
    }};
};

// Here shape follows the two shadow fields, while PowerUpDef and BoostDef put it before shadow.
// Flattened output keeps this difference, so the tables should not be sorted to match one another.
template <>
struct FieldTable<VolcanoDef> {
    using Record = VolcanoDef;
    // Eleven leading entries, five zones of four entries each, then projectile, sound and extra:
    // 11 + 20 + 3 = 34. Zone n begins at index 11 + 4(n - 1), so zone 3 takes indexes 19 to 22. A
    // sixth zone would raise the size to 38. The number in each key has to agree with the one in
    // its member, for a zone_weight entry pointing at another zone's weight could still compile.
    static constexpr std::array<FieldSpec<VolcanoDef>, 34> fields = {{
        {"name", &VolcanoDef::name},
        {"parent", &VolcanoDef::parent},
        {"category", &VolcanoDef::category},
        {"shadow", &VolcanoDef::shadow},
        {"static_shadow", &VolcanoDef::static_shadow},
        {"shape", &VolcanoDef::shape},
        {"num_zones", &VolcanoDef::num_zones},
        {"min_attack_delay", &VolcanoDef::min_attack_delay},
        {"max_attack_delay", &VolcanoDef::max_attack_delay},
        {"min_attack_rocks", &VolcanoDef::min_attack_rocks},
        {"max_attack_rocks", &VolcanoDef::max_attack_rocks},
        {"zone_name1", &VolcanoDef::zone_name1},
        {"zone_weight1", &VolcanoDef::zone_weight1},
        {"zone_focus_weight1", &VolcanoDef::zone_focus_weight1},
        {"zone_radius1", &VolcanoDef::zone_radius1},
        {"zone_name2", &VolcanoDef::zone_name2},
        {"zone_weight2", &VolcanoDef::zone_weight2},
        {"zone_focus_weight2", &VolcanoDef::zone_focus_weight2},
        {"zone_radius2", &VolcanoDef::zone_radius2},
        {"zone_name3", &VolcanoDef::zone_name3},
        {"zone_weight3", &VolcanoDef::zone_weight3},
        {"zone_focus_weight3", &VolcanoDef::zone_focus_weight3},
        {"zone_radius3", &VolcanoDef::zone_radius3},
        {"zone_name4", &VolcanoDef::zone_name4},
        {"zone_weight4", &VolcanoDef::zone_weight4},
        {"zone_focus_weight4", &VolcanoDef::zone_focus_weight4},
        {"zone_radius4", &VolcanoDef::zone_radius4},
        {"zone_name5", &VolcanoDef::zone_name5},
        {"zone_weight5", &VolcanoDef::zone_weight5},
        {"zone_focus_weight5", &VolcanoDef::zone_focus_weight5},
        {"zone_radius5", &VolcanoDef::zone_radius5},
        {"projectile", &VolcanoDef::projectile},
        {"sound", &VolcanoDef::sound},
        {"extra", &VolcanoDef::extra},
    }};
};

// Shares spring_vel_scale and both spring_correct_scale keys with TankDef, and the two unstuck_
// keys with TankMiscDef. They are separate entries for separate records, so renaming a key here
// leaves the tank's key as it is.
template <>
struct FieldTable<FlagDef> {
    using Record = FlagDef;
    static constexpr std::array<FieldSpec<FlagDef>, 21> fields = {{
        {"name", &FlagDef::name},
        {"parent", &FlagDef::parent},
        {"category", &FlagDef::category},
        {"shape", &FlagDef::shape},
        {"bounce_terrain", &FlagDef::bounce_terrain},
        {"bounce_static", &FlagDef::bounce_static},
        {"friction_terrain", &FlagDef::friction_terrain},
        {"unstuck_time", &FlagDef::unstuck_time},
        {"unstuck_boost", &FlagDef::unstuck_boost},
        {"spring_range", &FlagDef::spring_range},
        {"spring_vel_scale", &FlagDef::spring_vel_scale},
        {"spring_correct_scale1", &FlagDef::spring_correct_scale1},
        {"spring_correct_scale2", &FlagDef::spring_correct_scale2},
        {"hard_collision_sound", &FlagDef::hard_collision_sound},
        {"hard_collision_speed", &FlagDef::hard_collision_speed},
        {"soft_collision_sound", &FlagDef::soft_collision_sound},
        {"soft_collision_speed", &FlagDef::soft_collision_speed},
        {"collision_interval_ms", &FlagDef::collision_interval_ms},
        {"snag_sound", &FlagDef::snag_sound},
        {"no_pickup", &FlagDef::no_pickup},
        {"extra", &FlagDef::extra},
    }};
};

// The one typed kind that is imported and registered as something other than a datablock. That
// difference comes from the kind and not from a field, so nothing in this table shows it.
template <>
struct FieldTable<TankAiDef> {
    using Record = TankAiDef;
    // Six of the entries end in _weight. Each is a field of its own, so a record may give some of
    // them and leave the rest out.
    static constexpr std::array<FieldSpec<TankAiDef>, 21> fields = {{
        {"name", &TankAiDef::name},
        {"parent", &TankAiDef::parent},
        {"home_range", &TankAiDef::home_range},
        {"target_range", &TankAiDef::target_range},
        {"disengage_range", &TankAiDef::disengage_range},
        {"aim", &TankAiDef::aim},
        {"aim_speed", &TankAiDef::aim_speed},
        {"trigger_happy", &TankAiDef::trigger_happy},
        {"long_shot_scale", &TankAiDef::long_shot_scale},
        {"flee_damage", &TankAiDef::flee_damage},
        {"flee_on_time", &TankAiDef::flee_on_time},
        {"flee_off_time", &TankAiDef::flee_off_time},
        {"scan_delay", &TankAiDef::scan_delay},
        {"follow", &TankAiDef::follow},
        {"snipe_weight", &TankAiDef::snipe_weight},
        {"ram_weight", &TankAiDef::ram_weight},
        {"flank_weight", &TankAiDef::flank_weight},
        {"back_weight", &TankAiDef::back_weight},
        {"oc_weight", &TankAiDef::oc_weight},
        {"revenge_weight", &TankAiDef::revenge_weight},
        {"extra", &TankAiDef::extra},
    }};
};

// Camera, effect and miscellaneous settings have tables of their own. The members camera and misc
// are plain values of the forms above, so reading a tank never reads a TankCameraDef or
// TankMiscDef inside it.
template <>
struct FieldTable<TankDef> {
    using Record = TankDef;
    // damage_scale, armor_scale and fire_scale are also keys of SpLevel, where they fill that
    // record's own members. damage_amount is a further field here, not another spelling of
    // damage_scale.
    static constexpr std::array<FieldSpec<TankDef>, 31> fields = {{
        {"name", &TankDef::name},
        {"parent", &TankDef::parent},
        {"category", &TankDef::category},
        {"shape", &TankDef::shape},
        {"brain_shape", &TankDef::brain_shape},
        {"camera", &TankDef::camera},
        {"fx", &TankDef::fx},
        {"misc", &TankDef::misc},
        {"turn_rate", &TankDef::turn_rate},
        {"accel_rate", &TankDef::accel_rate},
        {"decel_rate", &TankDef::decel_rate},
        {"coast_decel_rate", &TankDef::coast_decel_rate},
        {"anti_slide_rate", &TankDef::anti_slide_rate},
        {"max_speed", &TankDef::max_speed},
        {"turret_pitch_center", &TankDef::turret_pitch_center},
        {"turret_yaw_range", &TankDef::turret_yaw_range},
        {"turret_pitch_range", &TankDef::turret_pitch_range},
        {"turret_auto_level", &TankDef::turret_auto_level},
        {"suspension_range", &TankDef::suspension_range},
        {"spring_range_x", &TankDef::spring_range_x},
        {"spring_range_y", &TankDef::spring_range_y},
        {"spring_vel_scale", &TankDef::spring_vel_scale},
        {"spring_correct_scale1", &TankDef::spring_correct_scale1},
        {"spring_correct_scale2", &TankDef::spring_correct_scale2},
        {"damage_amount", &TankDef::damage_amount},
        {"damage_scale", &TankDef::damage_scale},
        {"armor_scale", &TankDef::armor_scale},
        {"fire_scale", &TankDef::fire_scale},
        {"default_projectile", &TankDef::default_projectile},
        {"ai", &TankDef::ai},
        {"extra", &TankDef::extra},
    }};
};

// The keys keep their cam_ prefix although the record holds nothing but camera settings. The
// prefix is part of what the data files write and of what the game looks up, so it cannot be
// dropped here alone.
template <>
struct FieldTable<TankCameraDef> {
    using Record = TankCameraDef;
    static constexpr std::array<FieldSpec<TankCameraDef>, 12> fields = {{
        {"name", &TankCameraDef::name},
        {"parent", &TankCameraDef::parent},
        {"cam_focus_dist", &TankCameraDef::cam_focus_dist},
        {"cam_focus_up_dist", &TankCameraDef::cam_focus_up_dist},
        {"cam_backup_dist", &TankCameraDef::cam_backup_dist},
        {"cam_float_height", &TankCameraDef::cam_float_height},
        {"cam_smooth", &TankCameraDef::cam_smooth},
        {"cam_smooth_turn", &TankCameraDef::cam_smooth_turn},
        {"cam_smooth_up", &TankCameraDef::cam_smooth_up},
        {"cam_fov", &TankCameraDef::cam_fov},
        {"cam_near", &TankCameraDef::cam_near},
        {"extra", &TankCameraDef::extra},
    }};
};

// Three collision groups (tank, static, ground) repeat the same five fields: hard sound and speed,
// soft sound and speed, and an interval. The two engine groups, a and b, likewise repeat a sound,
// two pitches and two volumes.
template <>
struct FieldTable<TankFxDef> {
    using Record = TankFxDef;
    // The size adds up as 2 for name and parent, 9 corpse fields, 3 x 5 collision fields, 7 from
    // loose_head_sound to engine_knock_max, 2 x 5 engine fields, 4 from damage_emitter_start to
    // brain_projectile, and extra: 48. Counting by group is the quickest check after an edit,
    // since a missing entry would leave an unnamed one at the end. Entries of parallel groups look
    // alike, so compare the key with the member when copying a line.
    static constexpr std::array<FieldSpec<TankFxDef>, 48> fields = {{
        {"name", &TankFxDef::name},
        {"parent", &TankFxDef::parent},
        {"corpse_rotate_rate", &TankFxDef::corpse_rotate_rate},
        {"corpse_shake_time", &TankFxDef::corpse_shake_time},
        {"corpse_shake_speed", &TankFxDef::corpse_shake_speed},
        {"corpse_shake_amp", &TankFxDef::corpse_shake_amp},
        {"corpse_jump_height", &TankFxDef::corpse_jump_height},
        {"corpse_flip_speed", &TankFxDef::corpse_flip_speed},
        {"corpse_smoke_time", &TankFxDef::corpse_smoke_time},
        {"corpse_fade_time", &TankFxDef::corpse_fade_time},
        {"corpse_fade_speed", &TankFxDef::corpse_fade_speed},
        {"hard_tank_collision_sound", &TankFxDef::hard_tank_collision_sound},
        {"hard_tank_collision_speed", &TankFxDef::hard_tank_collision_speed},
        {"soft_tank_collision_sound", &TankFxDef::soft_tank_collision_sound},
        {"soft_tank_collision_speed", &TankFxDef::soft_tank_collision_speed},
        {"tank_collision_interval_ms", &TankFxDef::tank_collision_interval_ms},
        {"hard_static_collision_sound", &TankFxDef::hard_static_collision_sound},
        {"hard_static_collision_speed", &TankFxDef::hard_static_collision_speed},
        {"soft_static_collision_sound", &TankFxDef::soft_static_collision_sound},
        {"soft_static_collision_speed", &TankFxDef::soft_static_collision_speed},
        {"static_collision_interval_ms", &TankFxDef::static_collision_interval_ms},
        {"hard_ground_collision_sound", &TankFxDef::hard_ground_collision_sound},
        {"hard_ground_collision_speed", &TankFxDef::hard_ground_collision_speed},
        {"soft_ground_collision_sound", &TankFxDef::soft_ground_collision_sound},
        {"soft_ground_collision_speed", &TankFxDef::soft_ground_collision_speed},
        {"ground_collision_interval_ms", &TankFxDef::ground_collision_interval_ms},
        {"loose_head_sound", &TankFxDef::loose_head_sound},
        {"fire_sound", &TankFxDef::fire_sound},
        {"dry_fire_sound", &TankFxDef::dry_fire_sound},
        {"engine_knock_sound", &TankFxDef::engine_knock_sound},
        {"engine_knock_start", &TankFxDef::engine_knock_start},
        {"engine_knock_min", &TankFxDef::engine_knock_min},
        {"engine_knock_max", &TankFxDef::engine_knock_max},
        {"engine_sound_a", &TankFxDef::engine_sound_a},
        {"engine_pitch_a0", &TankFxDef::engine_pitch_a0},
        {"engine_pitch_a1", &TankFxDef::engine_pitch_a1},
        {"engine_vol_a0", &TankFxDef::engine_vol_a0},
        {"engine_vol_a1", &TankFxDef::engine_vol_a1},
        {"engine_sound_b", &TankFxDef::engine_sound_b},
        {"engine_pitch_b0", &TankFxDef::engine_pitch_b0},
        {"engine_pitch_b1", &TankFxDef::engine_pitch_b1},
        {"engine_vol_b0", &TankFxDef::engine_vol_b0},
        {"engine_vol_b1", &TankFxDef::engine_vol_b1},
        {"damage_emitter_start", &TankFxDef::damage_emitter_start},
        {"damage_emitter", &TankFxDef::damage_emitter},
        {"damage_emitter_node", &TankFxDef::damage_emitter_node},
        {"brain_projectile", &TankFxDef::brain_projectile},
        {"extra", &TankFxDef::extra},
    }};
};

// bounce_static is a FlagDef key as well, while bounce_tank exists only here.
template <>
struct FieldTable<TankMiscDef> {
    using Record = TankMiscDef;
    static constexpr std::array<FieldSpec<TankMiscDef>, 9> fields = {{
        {"name", &TankMiscDef::name},
        {"parent", &TankMiscDef::parent},
        {"boost_ticks", &TankMiscDef::boost_ticks},
        {"bounce_static", &TankMiscDef::bounce_static},
        {"bounce_tank", &TankMiscDef::bounce_tank},
        {"unstuck_time", &TankMiscDef::unstuck_time},
        {"unstuck_boost", &TankMiscDef::unstuck_boost},
        {"repair_rate", &TankMiscDef::repair_rate},
        {"extra", &TankMiscDef::extra},
    }};
};

// A table of its own, unlike ClientSound, which borrows the one of SoundDef: the interface
// descriptions have is_streaming and lack the two distance fields, so sharing would offer keys the
// record does not have.
template <>
struct FieldTable<ClientSoundDesc> {
    using Record = ClientSoundDesc;
    static constexpr std::array<FieldSpec<ClientSoundDesc>, 8> fields = {{
        {"name", &ClientSoundDesc::name},
        {"parent", &ClientSoundDesc::parent},
        {"volume", &ClientSoundDesc::volume},
        {"is_looping", &ClientSoundDesc::is_looping},
        {"is_streaming", &ClientSoundDesc::is_streaming},
        {"is_3d", &ClientSoundDesc::is_3d},
        {"channel", &ClientSoundDesc::channel},
        {"extra", &ClientSoundDesc::extra},
    }};
};

// Belongs to no definition kind, yet it has the same table form so that its record can be
// flattened and read by key like the others.
template <>
struct FieldTable<MusicDef> {
    using Record = MusicDef;
    // Of the numbered moods only the first has members, mood1 and sequences1. A key such as mood2
    // has no slot, and extra is the place for pairs without one; num_moods does not change that.
    static constexpr std::array<FieldSpec<MusicDef>, 14> fields = {{
        {"name", &MusicDef::name},
        {"parent", &MusicDef::parent},
        {"num_moods", &MusicDef::num_moods},
        {"k1", &MusicDef::k1},
        {"k2", &MusicDef::k2},
        {"k3", &MusicDef::k3},
        {"smooth1", &MusicDef::smooth1},
        {"smooth2", &MusicDef::smooth2},
        {"smooth3", &MusicDef::smooth3},
        {"mood_smooth", &MusicDef::mood_smooth},
        {"mood_scale", &MusicDef::mood_scale},
        {"mood1", &MusicDef::mood1},
        {"sequences1", &MusicDef::sequences1},
        {"extra", &MusicDef::extra},
    }};
};

// Like MusicDef, a record outside the definition kinds that is still flattened through its table.
// Each of the eight add_ keys has a counterpart without the prefix, for example add_gold_pts and
// gold_pts. Both are stored side by side, and nothing here adds one to the other.
template <>
struct FieldTable<SpLevel> {
    using Record = SpLevel;
    // bronze, silver and gold are different keys from bronze_pts, silver_pts and gold_pts, so a
    // name has to match as a whole and not by its beginning.
    static constexpr std::array<FieldSpec<SpLevel>, 37> fields = {{
        {"name", &SpLevel::name},
        {"parent", &SpLevel::parent},
        {"damage_scale", &SpLevel::damage_scale},
        {"armor_scale", &SpLevel::armor_scale},
        {"fire_scale", &SpLevel::fire_scale},
        {"start_bots", &SpLevel::start_bots},
        {"max_live_bots", &SpLevel::max_live_bots},
        {"max_spawn_bots", &SpLevel::max_spawn_bots},
        {"end_bots", &SpLevel::end_bots},
        {"min_bot_ticks", &SpLevel::min_bot_ticks},
        {"max_bot_ticks", &SpLevel::max_bot_ticks},
        {"max_mission_ticks", &SpLevel::max_mission_ticks},
        {"quick_shot_time", &SpLevel::quick_shot_time},
        {"bronze", &SpLevel::bronze},
        {"silver", &SpLevel::silver},
        {"gold", &SpLevel::gold},
        {"light", &SpLevel::light},
        {"medium", &SpLevel::medium},
        {"heavy", &SpLevel::heavy},
        {"bronze_pts", &SpLevel::bronze_pts},
        {"silver_pts", &SpLevel::silver_pts},
        {"gold_pts", &SpLevel::gold_pts},
        {"boss_pts", &SpLevel::boss_pts},
        {"brain_pts", &SpLevel::brain_pts},
        {"level_type", &SpLevel::level_type},
        {"mission", &SpLevel::mission},
        {"mission_briefing", &SpLevel::mission_briefing},
        {"goto_level", &SpLevel::goto_level},
        {"add_damage_scale", &SpLevel::add_damage_scale},
        {"add_armor_scale", &SpLevel::add_armor_scale},
        {"add_fire_scale", &SpLevel::add_fire_scale},
        {"add_bronze_pts", &SpLevel::add_bronze_pts},
        {"add_silver_pts", &SpLevel::add_silver_pts},
        {"add_gold_pts", &SpLevel::add_gold_pts},
        {"add_boss_pts", &SpLevel::add_boss_pts},
        {"add_brain_pts", &SpLevel::add_brain_pts},
        {"extra", &SpLevel::extra},
    }};
};

// The catch-all record of the `Other` alternatives.
template <>
struct FieldTable<Generic> {
    using Record = Generic;
    // class is the only entry in these tables marked required: a typed record's class follows from
    // its kind, but this one has to carry its own. The key differs from the member class_name
    // because class is a reserved word in C++. There is no extra entry, as fields already takes
    // the pairs of any key. A missing name does not fail the record through this table.
    static constexpr std::array<FieldSpec<Generic>, 5> fields = {{
        {"class", &Generic::class_name, true},
        {"name", &Generic::name},
        {"parent", &Generic::parent},
        {"def", &Generic::def},
        {"fields", &Generic::fields},
    }};
};

// The interface sounds share the world sounds' table.
template <>
struct FieldTable<ClientSound> : FieldTable<SoundDef> {};

}  // namespace kr::assets
