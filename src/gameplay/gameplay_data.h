#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/data/def_files.h"
#include "assets/data/registry.h"
#include "gameplay/fingerprint.h"
#include "gameplay/pickup_kind.h"
#include "platform/ascii.h"
#include "platform/fnv1a.h"

// The typed, index-addressed form of the definitions that the match rules and
// the host read during play. One GameplayData is built whole from the
// registry and then never changed; a rebuild replaces it.
namespace kr::gameplay {

// A reference from one definition to another, by position in the named
// table; none when the field is absent, blank, or names nothing declared.
using DefIndex = std::optional<std::uint16_t>;

// The most entries a table can hold, and the most slots of the weapon roll:
// positions are 16-bit.
inline constexpr std::size_t kMaxTableEntries = 65536;
inline constexpr std::size_t kMaxWeaponRollSlots = 65536;

// Keys fold ASCII letters only, so lookups need no lower-cased copy.
struct AsciiFoldHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        platform::Fnv1a64 hash;
        for (const char c : text) {
            hash.feed_byte(static_cast<std::uint8_t>(to_ascii_lower(c)));
        }
        return static_cast<std::size_t>(hash.value);
    }
};
struct AsciiFoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return equals_ignore_ascii_case(a, b);
    }
};

// The entries of one definition class. An entry's position is its index; its
// key is its name with ASCII letters lower-cased (nothing trimmed).
template <typename Entry>
struct NamedTable {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::uint16_t, AsciiFoldHash, AsciiFoldEqual> index;

    // None for the empty name and for names no entry has.
    DefIndex find(std::string_view name) const {
        if (name.empty()) {
            return std::nullopt;
        }
        const auto it = index.find(name);
        if (it == index.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    // Every index a GameplayData holds was produced by a lookup in the same
    // data, so it is always in range.
    const Entry& at(std::uint16_t i) const { return entries[i]; }
    const Entry* find_entry(std::string_view name) const {
        const DefIndex i = find(name);
        return i ? &entries[*i] : nullptr;
    }
    std::size_t size() const { return entries.size(); }
};

struct SoundDescEntry {
    std::string name;
    float volume = 1.0f;
    bool is_looping = false;
    bool is_3d = false;
};

struct SoundEntry {
    std::string name;
    std::string file;
    DefIndex description;
};

struct ExplosionEntry {
    std::string name;
    std::string resource;
    DefIndex sound;
};

struct ParticleEntry {
    std::string name;
    std::string texture;
};

struct EmitterEntry {
    std::string name;
    std::vector<std::uint16_t> particle_list;
};

struct ReticleEntry {
    std::string name;
    std::string image;
};

// `damage` and `rounds` are read here as plain numbers with 0 when absent;
// the world's ProjectileParams reads them with its own defaults, on purpose.
struct ProjectileEntry {
    std::string name;
    DefIndex tank_explosion;
    DefIndex own_tank_explosion;
    DefIndex bounce_explosion;
    DefIndex other_explosion;
    DefIndex reticle;
    DefIndex emitter;
    DefIndex fire_sound;
    float damage = 0.0f;
    std::int32_t rounds = 0;
};

struct PowerUpEntry {
    std::string name;
    DefIndex sound;
    DefIndex sound_off;
    DefIndex test_projectile;
    DefIndex test_sound;
    PickupKind kind = PickupKind::other;
};

struct BoostEntry {
    std::string name;
    DefIndex sound;
};

struct VolcanoEntry {
    std::string name;
    DefIndex projectile;
    DefIndex sound;
};

struct FlagEntry {
    std::string name;
    DefIndex hard_collision_sound;
    DefIndex soft_collision_sound;
    DefIndex snag_sound;
    bool practice = false;
};

// These kinds are tabled only so that their names resolve and can be found.
struct TankAiEntry {
    std::string name;
};
struct TankMiscEntry {
    std::string name;
};
struct TankCameraEntry {
    std::string name;
};
struct CameraEntry {
    std::string name;
};
struct MarkerEntry {
    std::string name;
};

struct TankFxEntry {
    std::string name;
    // The declared sounds among the twelve sound fields, in field order;
    // fields that are absent, blank or unresolved leave no gap.
    std::vector<std::uint16_t> sound_list;
    DefIndex damage_emitter;
    DefIndex brain_projectile;
};

enum class TankClass : std::uint8_t {
    bronze = 0,
    silver = 1,
    gold = 2,
    boss = 3,
    none = 255,
};

// The first of "Bronze", "Silver", "Gold", "Boss" found in the name, letter
// case exact; none otherwise.
TankClass tank_class_from_name(std::string_view name);

// The scales default to 0 here, unlike TankParams' 1: the rules treat an
// absent scale as "not given".
struct TankEntry {
    std::string name;
    DefIndex default_projectile;
    DefIndex ai;
    DefIndex fx;
    DefIndex misc;
    DefIndex camera;
    float damage_scale = 0.0f;
    float armor_scale = 0.0f;
    float fire_scale = 0.0f;
    TankClass tank_class = TankClass::none;
};

// One slot of the random weapon roll; a weapon of weight w fills w slots.
struct WeaponRollSlot {
    DefIndex sound;
    std::uint16_t projectile = 0;

    friend bool operator==(const WeaponRollSlot&, const WeaponRollSlot&) = default;
};

// One weapon a weapon pick-up can roll, as the pick-ups file lists it.
struct PowerUpWeaponEntry {
    std::string projectile;
    std::string sound;
    // Share of the roll; 1 when the file gives none.
    std::uint32_t weight = 1;

    friend bool operator==(const PowerUpWeaponEntry&, const PowerUpWeaponEntry&) = default;
};

// One entry per weapon of the pick-ups file, in file order; a weapon with
// no weight counts once.
std::vector<PowerUpWeaponEntry> convert_power_up_weapons(
    const std::vector<assets::PowerUpWeapon>& weapons);

enum class DataProblemKind : std::uint8_t {
    // `field` of `def` names `target`, which nothing declares.
    undeclared,
    // A power-up weapon (`def` "power-up weapons", `field` "weight",
    // `target` its projectile) whose weight `amount` would take the weapon
    // roll past kMaxWeaponRollSlots; it gets no slot.
    weight_over_limit,
    // A definition `def` of class `field` that finds its table already
    // holding kMaxTableEntries; it gets no entry. `target` stays empty.
    table_full,
};

// A defect of the data found while building; the build still succeeds.
struct DataProblem {
    // The record's name as spelled, or "power-up weapons" for the weapon
    // table.
    std::string def;
    // The field name as the builder spells it ("Camera", "Projectile").
    std::string field;
    // The name the field gives, trimmed.
    std::string target;
    DataProblemKind kind = DataProblemKind::undeclared;
    // The weight asked for, for weight_over_limit; else 0.
    std::uint64_t amount = 0;

    friend bool operator==(const DataProblem&, const DataProblem&) = default;
};

// The text in double quotes with \" \\ \t \r \n \0 escapes and \u{hex} for
// other characters that are not printable; a byte that is not UTF-8 is
// written as \x{hex}.
std::string debug_quoted(std::string_view text);

// "{def}: {field} names {target}, which is not declared" with the target
// debug-quoted.
std::string fmt_undeclared_name(const DataProblem& problem);

// The console text of any problem: fmt_undeclared_name for an undeclared
// name, a message naming the limit for the others.
std::string format_data_problem(const DataProblem& problem);

struct GameplayData {
    NamedTable<SoundDescEntry> sound_descs;
    NamedTable<SoundEntry> sounds;
    NamedTable<ExplosionEntry> explosions;
    NamedTable<ParticleEntry> particles;
    NamedTable<EmitterEntry> emitters;
    NamedTable<ReticleEntry> reticles;
    NamedTable<ProjectileEntry> projectiles;
    NamedTable<PowerUpEntry> power_ups;
    NamedTable<BoostEntry> boosts;
    NamedTable<VolcanoEntry> volcanoes;
    NamedTable<FlagEntry> flags;
    NamedTable<TankAiEntry> tank_ais;
    NamedTable<TankFxEntry> tank_fxs;
    NamedTable<TankMiscEntry> tank_miscs;
    NamedTable<TankCameraEntry> tank_cameras;
    NamedTable<CameraEntry> cameras;
    NamedTable<MarkerEntry> markers;
    NamedTable<TankEntry> tanks;
    std::vector<WeaponRollSlot> weapon_roll;
    std::vector<DataProblem> problems;
    DefinitionFingerprint fingerprint;
};

// Builds the tables from every record of the registry (in its order) and the
// host's power-up weapon table. Every name is declared before any reference
// is resolved, so a definition may name one that comes later. Never fails:
// what does not resolve or fit becomes a DataProblem, in the order found.
GameplayData build_gameplay_data(const assets::DefRegistry& registry,
                                 const std::vector<PowerUpWeaponEntry>& weapons);

// The whole-number reading of the tables: the value as a 32-bit float,
// toward zero, saturating at the int32 range, 0 for not-a-number.
std::int32_t whole_from_float(float value);

}  // namespace kr::gameplay
