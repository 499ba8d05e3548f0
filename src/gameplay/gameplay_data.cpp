/*
 * Turns the flat text records of a definition registry into typed tables whose entries refer to
 * each other by 16-bit position. build_gameplay_data walks the registry twice: declare_record
 * reads the plain fields and gives each name its position, then resolve_record looks up the names
 * a record mentions and stores their positions. The weapon roll is filled last because it looks
 * names up in the finished projectile and sound tables. These steps share one GameplayData and
 * append what they cannot place to its problems list, which format_data_problem turns into text.
 */
#include "gameplay/gameplay_data.h"

#include <cmath>
#include <span>
#include <utility>

#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/unicode.h"

namespace kr::gameplay {

namespace {

// --- Texts --------------------------------------------------------------

// Controls, format characters, separators other than the space, private use
// and non-characters: what would hide or garble a name on the console.
bool is_printable(std::uint32_t cp) {
    // Tab, line feed and carriage return fall in this range too, but debug_quoted has already
    // given them their short escapes.
    if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) {
        return false;
    }
    // Single code points outside the ranges below: no-break space, soft hyphen, Arabic letter
    // mark, Ogham space and Mongolian vowel separator.
    if (cp == 0xa0 || cp == 0xad || cp == 0x061c || cp == 0x1680 || cp == 0x180e) {
        return false;
    }
    // The gap from 0x2010 to 0x2027 is deliberate room for visible punctuation such as dashes,
    // curly quotes and the ellipsis, which stay printable.
    if ((cp >= 0x2000 && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202f) ||
        (cp >= 0x205f && cp <= 0x206f) || cp == 0x3000 || cp == 0xfeff ||
        (cp >= 0xfff0 && cp <= 0xfffb)) {
        return false;
    }
    // The mask catches the last two code points of every plane at once: 0x1fffe and 0x1ffff both
    // give 0xfffe. From 0xf0000 up there are only the private use planes.
    if ((cp >= 0xe000 && cp <= 0xf8ff) || (cp >= 0xfdd0 && cp <= 0xfdef) ||
        (cp & 0xfffe) == 0xfffe || cp >= 0xf0000 || (cp >= 0xe0000 && cp <= 0xe0fff)) {
        return false;
    }
    return true;
}

// --- Field readings -------------------------------------------------------

std::string read_text(const assets::FieldRecord& r, std::string_view key) {
    return std::string(ron::trim_white_space(assets::field_or_empty(r, key)));
}

// The fallback stands in for an absent field only. A field that is present goes through the parser
// whatever it holds, so a volume with unreadable text does not get the 1.0 of a missing one.
float read_number(const assets::FieldRecord& r, std::string_view key, float fallback) {
    const auto v = assets::find_field_value(r, key);
    if (!v) {
        return fallback;
    }
    return static_cast<float>(platform::parse_number_lenient(*v));
}

// An absent field is false, and so is one that reads as zero, including negative zero.
bool read_flag(const assets::FieldRecord& r, std::string_view key) {
    return assets::find_field_value(r, key) && read_number(r, key, 0.0f) != 0.0f;
}

// The value passes through a 32-bit float, which holds each whole number only up to 16777216;
// 16777217 comes out as 16777216.
std::int32_t read_whole(const assets::FieldRecord& r, std::string_view key) {
    return whole_from_float(read_number(r, key, 0.0f));
}

// --- Classes ----------------------------------------------------------------

enum class DefClass {
    // declare_record and resolve_record switch over these values without a default branch, so a
    // new value needs a case in both, as well as a row in kClasses.
    sound_desc,
    sound,
    explosion,
    particle,
    emitter,
    reticle,
    projectile,
    power_up,
    boost,
    volcano,
    flag,
    tank_ai,
    tank_fx,
    tank_misc,
    tank_camera,
    camera,
    marker,
    tank,
};

// Ties a record's class text to its enum value. The name is kept because a table_full problem
// reports it in this spelling, whatever case the record used.
struct ClassName {
    std::string_view name;
    DefClass cls;
};

// The whole name has to match, so the order of the rows does not matter: "TankDef" cannot catch a
// "TankAiDef" record.
constexpr ClassName kClasses[] = {
    {"SoundDescDef", DefClass::sound_desc},
    {"SoundDef", DefClass::sound},
    {"ExplosionDef", DefClass::explosion},
    {"ParticleDef", DefClass::particle},
    {"EmitterDef", DefClass::emitter},
    {"ReticleDef", DefClass::reticle},
    {"ProjectileDef", DefClass::projectile},
    {"PowerUpDef", DefClass::power_up},
    {"BoostDef", DefClass::boost},
    {"VolcanoDef", DefClass::volcano},
    {"FlagDef", DefClass::flag},
    {"TankAiDef", DefClass::tank_ai},
    {"TankFxDef", DefClass::tank_fx},
    {"TankMiscDef", DefClass::tank_misc},
    {"TankCameraDef", DefClass::tank_camera},
    {"CameraDef", DefClass::camera},
    {"MarkerDef", DefClass::marker},
    {"TankDef", DefClass::tank},
};

// The pointer leads into the constant table and stays valid. Null means the class has no table
// here; both passes skip such a record, though it still counts in the fingerprint.
const ClassName* find_class(std::string_view class_name) {
    for (const ClassName& c : kClasses) {
        if (equals_ignore_ascii_case(class_name, c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// The order here is the order of TankFxEntry::sound_list, so moving a row changes which sound sits
// at which position.
constexpr std::string_view kTankFxSounds[] = {
    "hard_tank_collision_sound",
    "soft_tank_collision_sound",
    "hard_static_collision_sound",
    "soft_static_collision_sound",
    "hard_ground_collision_sound",
    "soft_ground_collision_sound",
    "loose_head_sound",
    "fire_sound",
    "dry_fire_sound",
    "engine_knock_sound",
    "engine_sound_a",
    "engine_sound_b",
};

// Fills the `def` of problems that come from the weapon list, since those have no record name to
// show.
constexpr std::string_view kPowerUpWeapons = "power-up weapons";

// --- Declaration --------------------------------------------------------

template <typename Entry>
void declare(NamedTable<Entry>& table, Entry entry, const ClassName& cls,
             std::vector<DataProblem>& problems) {
    // A repeated name replaces the whole entry but keeps its position: with "Foo" at 3, a later
    // "foo" becomes entry 3. Testing this before the size lets a full table still take
    // redefinitions.
    if (const auto it = table.index.find(std::string_view(entry.name)); it != table.index.end()) {
        table.entries[it->second] = std::move(entry);
        return;
    }
    // With 65536 entries the last position is 65535, the largest a uint16 holds. One more would
    // wrap to 0 in the cast below and point at the first entry.
    if (table.entries.size() >= kMaxTableEntries) {
        problems.push_back(
            {entry.name, std::string(cls.name), std::string(), DataProblemKind::table_full, 0});
        return;
    }
    // The size before the push is the new entry's position. The key has to be taken from the name
    // before the entry is moved into the table.
    const auto position = static_cast<std::uint16_t>(table.entries.size());
    table.index.emplace(to_ascii_lower(entry.name), position);
    table.entries.push_back(std::move(entry));
}

// Fills only what can be read from the record alone. References start as none, because the
// definitions they name may not be declared yet. The braced lists follow the member order of the
// entry structs, so reordering a struct's members means changing them here.
void declare_record(GameplayData& d, const assets::FieldRecord& r, const ClassName& cls) {
    std::vector<DataProblem>& p = d.problems;
    switch (cls.cls) {
        case DefClass::sound_desc:
            declare(d.sound_descs,
                    {r.name, read_number(r, "volume", 1.0f), read_flag(r, "is_looping"),
                     read_flag(r, "is_3d")},
                    cls, p);
            break;
        case DefClass::sound:
            declare(d.sounds, {r.name, read_text(r, "file"), {}}, cls, p);
            break;
        case DefClass::explosion:
            declare(d.explosions, {r.name, read_text(r, "resource"), {}}, cls, p);
            break;
        case DefClass::particle:
            declare(d.particles, {r.name, read_text(r, "texture")}, cls, p);
            break;
        case DefClass::emitter:
            declare(d.emitters, {r.name, {}}, cls, p);
            break;
        case DefClass::reticle:
            declare(d.reticles, {r.name, read_text(r, "image")}, cls, p);
            break;
        case DefClass::projectile: {
            ProjectileEntry e;
            e.name = r.name;
            e.damage = read_number(r, "damage", 0.0f);
            e.rounds = read_whole(r, "rounds");
            declare(d.projectiles, std::move(e), cls, p);
            break;
        }
        case DefClass::power_up: {
            PowerUpEntry e;
            e.name = r.name;
            // Both texts are trimmed first, so blanks around a value do not affect the
            // classification.
            e.kind = classify_pickup(ron::trim_white_space(assets::field_or_empty(r, "behavior")),
                                     ron::trim_white_space(assets::field_or_empty(r, "kind")));
            declare(d.power_ups, std::move(e), cls, p);
            break;
        }
        case DefClass::boost:
            declare(d.boosts, {r.name, {}}, cls, p);
            break;
        case DefClass::volcano:
            declare(d.volcanoes, {r.name, {}, {}}, cls, p);
            break;
        case DefClass::flag: {
            FlagEntry e;
            e.name = r.name;
            e.practice = read_flag(r, "practice");
            declare(d.flags, std::move(e), cls, p);
            break;
        }
        case DefClass::tank_ai:
            declare(d.tank_ais, {r.name}, cls, p);
            break;
        case DefClass::tank_fx:
            declare(d.tank_fxs, {r.name, {}, {}, {}}, cls, p);
            break;
        case DefClass::tank_misc:
            declare(d.tank_miscs, {r.name}, cls, p);
            break;
        case DefClass::tank_camera:
            declare(d.tank_cameras, {r.name}, cls, p);
            break;
        case DefClass::camera:
            declare(d.cameras, {r.name}, cls, p);
            break;
        case DefClass::marker:
            declare(d.markers, {r.name}, cls, p);
            break;
        case DefClass::tank: {
            TankEntry e;
            e.name = r.name;
            e.damage_scale = read_number(r, "damage_scale", 0.0f);
            e.armor_scale = read_number(r, "armor_scale", 0.0f);
            e.fire_scale = read_number(r, "fire_scale", 0.0f);
            // Works on the name as spelled, while table lookups ignore ASCII case. "bronze_tank"
            // and "Bronze_tank" share one entry, but only the second spelling gives the bronze
            // class, and the record declared last decides.
            e.tank_class = tank_class_from_name(r.name);
            declare(d.tanks, std::move(e), cls, p);
            break;
        }
    }
}

// --- Resolution -----------------------------------------------------------

struct ResolveContext {
    // Holds references only, so it must not outlive the record and the problems list;
    // resolve_record makes one on its stack for each record.
    const assets::FieldRecord& record;
    std::vector<DataProblem>& problems;
};

template <typename Entry>
DefIndex resolve_def_reference(ResolveContext& ctx, const NamedTable<Entry>& table,
                               std::string_view field) {
    // A view into the record's own text, so nothing is copied unless a problem has to be reported.
    const std::string_view target =
        ron::trim_white_space(assets::field_or_empty(ctx.record, field));
    // A blank field means "no reference" and is not reported.
    if (target.empty()) {
        return std::nullopt;
    }
    // The condition asks whether there is an index, not whether it is nonzero, so a hit at
    // position 0 counts.
    if (const DefIndex i = table.find(target)) {
        return i;
    }
    // The members left out take their defaults, which make this an `undeclared` problem with
    // amount 0.
    ctx.problems.push_back({ctx.record.name, std::string(field), std::string(target)});
    return std::nullopt;
}

template <typename Entry>
std::vector<std::uint16_t> resolve_def_reference_list(ResolveContext& ctx,
                                                      const NamedTable<Entry>& table,
                                                      std::span<const std::string_view> fields) {
    // Fields that name the same definition each add their index, so duplicates stay. With three
    // fields of which the second is unresolved, the result has two elements and no marker for the
    // missing one.
    std::vector<std::uint16_t> out;
    for (const std::string_view field : fields) {
        if (const DefIndex i = resolve_def_reference(ctx, table, field)) {
            out.push_back(*i);
        }
    }
    return out;
}

// Particle names are separated by spaces and tabs only; other white space
// belongs to the name.
std::vector<std::uint16_t> resolve_particles(ResolveContext& ctx,
                                             const NamedTable<ParticleEntry>& table) {
    static constexpr std::string_view kField = "particles";
    const std::string_view value = assets::field_or_empty(ctx.record, kField);
    std::vector<std::uint16_t> out;
    // For "dust  smoke" with two blanks, the pieces are "dust" (0 to 4), an empty one at 5 and
    // "smoke" from 6. The empty piece is skipped, so runs of separators and separators at either
    // end do no harm.
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t end = value.find_first_of(" \t", pos);
        const std::string_view piece =
            value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!piece.empty()) {
            if (const DefIndex i = table.find(piece)) {
                out.push_back(*i);
            } else {
                // Each unknown name gets its own problem, and the names after it are still
                // resolved.
                ctx.problems.push_back({ctx.record.name, std::string(kField), std::string(piece)});
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    return out;
}

// Resolves the references of one record and stores them in its entry. A
// record whose entry was refused by a full table has nothing to store into.
template <typename Entry, typename Resolve>
void resolve_into(NamedTable<Entry>& table, const assets::FieldRecord& r, Resolve&& resolve) {
    // Finds the entry by name, so records that share a name all write to the same one. Each
    // callback assigns every reference of its entry, so the last record wins here just as it did
    // in declare; problems of the replaced records remain listed.
    const DefIndex own = table.find(r.name);
    if (!own) {
        return;
    }
    // The reference stays valid during the callback because no table grows in the second pass.
    resolve(table.entries[*own]);
}

void resolve_record(GameplayData& d, const assets::FieldRecord& r, const ClassName& cls) {
    ResolveContext ctx{r, d.problems};
    switch (cls.cls) {
        case DefClass::sound:
            resolve_into(d.sounds, r, [&](SoundEntry& e) {
                e.description = resolve_def_reference(ctx, d.sound_descs, "description");
            });
            break;
        case DefClass::explosion:
            resolve_into(d.explosions, r, [&](ExplosionEntry& e) {
                e.sound = resolve_def_reference(ctx, d.sounds, "sound");
            });
            break;
        case DefClass::emitter:
            resolve_into(d.emitters, r, [&](EmitterEntry& e) {
                e.particle_list = resolve_particles(ctx, d.particles);
            });
            break;
        case DefClass::projectile:
            resolve_into(d.projectiles, r, [&](ProjectileEntry& e) {
                e.tank_explosion = resolve_def_reference(ctx, d.explosions, "tank_explosion");
                e.own_tank_explosion =
                    resolve_def_reference(ctx, d.explosions, "own_tank_explosion");
                e.bounce_explosion = resolve_def_reference(ctx, d.explosions, "bounce_explosion");
                e.other_explosion = resolve_def_reference(ctx, d.explosions, "other_explosion");
                e.reticle = resolve_def_reference(ctx, d.reticles, "reticle");
                e.emitter = resolve_def_reference(ctx, d.emitters, "emitter");
                e.fire_sound = resolve_def_reference(ctx, d.sounds, "fire_sound");
            });
            break;
        case DefClass::power_up:
            resolve_into(d.power_ups, r, [&](PowerUpEntry& e) {
                e.sound = resolve_def_reference(ctx, d.sounds, "sound");
                e.sound_off = resolve_def_reference(ctx, d.sounds, "sound_off");
                e.test_projectile = resolve_def_reference(ctx, d.projectiles, "test_projectile");
                e.test_sound = resolve_def_reference(ctx, d.sounds, "test_sound");
            });
            break;
        case DefClass::boost:
            resolve_into(d.boosts, r, [&](BoostEntry& e) {
                e.sound = resolve_def_reference(ctx, d.sounds, "sound");
            });
            break;
        case DefClass::volcano:
            resolve_into(d.volcanoes, r, [&](VolcanoEntry& e) {
                e.projectile = resolve_def_reference(ctx, d.projectiles, "Projectile");
                e.sound = resolve_def_reference(ctx, d.sounds, "sound");
            });
            break;
        case DefClass::flag:
            resolve_into(d.flags, r, [&](FlagEntry& e) {
                e.hard_collision_sound =
                    resolve_def_reference(ctx, d.sounds, "hard_collision_sound");
                e.soft_collision_sound =
                    resolve_def_reference(ctx, d.sounds, "soft_collision_sound");
                e.snag_sound = resolve_def_reference(ctx, d.sounds, "snag_sound");
            });
            break;
        case DefClass::tank_fx:
            resolve_into(d.tank_fxs, r, [&](TankFxEntry& e) {
                // sound_list is rebuilt whole, so a redefinition leaves no sounds of the earlier
                // record behind.
                e.sound_list = resolve_def_reference_list(ctx, d.sounds, kTankFxSounds);
                e.damage_emitter = resolve_def_reference(ctx, d.emitters, "damage_emitter");
                e.brain_projectile = resolve_def_reference(ctx, d.projectiles, "brain_projectile");
            });
            break;
        case DefClass::tank:
            resolve_into(d.tanks, r, [&](TankEntry& e) {
                e.default_projectile =
                    resolve_def_reference(ctx, d.projectiles, "default_projectile");
                e.ai = resolve_def_reference(ctx, d.tank_ais, "ai");
                e.fx = resolve_def_reference(ctx, d.tank_fxs, "fx");
                e.misc = resolve_def_reference(ctx, d.tank_miscs, "misc");
                e.camera = resolve_def_reference(ctx, d.tank_cameras, "Camera");
            });
            break;
        // Entries of these classes hold no references, so the first pass has already completed
        // them.
        case DefClass::sound_desc:
        case DefClass::particle:
        case DefClass::reticle:
        case DefClass::tank_ai:
        case DefClass::tank_misc:
        case DefClass::tank_camera:
        case DefClass::camera:
        case DefClass::marker:
            break;
    }
}

// Spreads the weights over slots so that one position picks a weapon: weights 1 and 3 give four
// slots, the first weapon in slot 0 and the second in slots 1 to 3.
void build_weapon_roll(GameplayData& d, const std::vector<PowerUpWeaponEntry>& weapons) {
    for (const PowerUpWeaponEntry& w : weapons) {
        // Without its projectile a weapon gets no slots at all, whereas an unknown sound below is
        // reported and the weapon stays in the roll without one.
        const DefIndex projectile = d.projectiles.find(w.projectile);
        if (!projectile) {
            d.problems.push_back({std::string(kPowerUpWeapons), "projectile", w.projectile});
            continue;
        }
        const DefIndex sound = d.sounds.find(w.sound);
        // An empty sound name is a valid "no sound" and makes no problem.
        if (!sound && !w.sound.empty()) {
            d.problems.push_back({std::string(kPowerUpWeapons), "sound", w.sound});
        }
        // The roll is picked by position like any other table; a weight that
        // would take it past that is a defect of the data, not an allocation.
        if (w.weight > kMaxWeaponRollSlots - d.weapon_roll.size()) {
            // The weapon is refused whole, not cut to fit: with 65000 slots filled, 536 are left,
            // so weight 600 gets none, yet a later weapon of weight 500 still fits. Since the roll
            // never exceeds the limit, the subtraction in the test cannot wrap.
            d.problems.push_back({std::string(kPowerUpWeapons), "weight", w.projectile,
                                  DataProblemKind::weight_over_limit, w.weight});
            continue;
        }
        // A weight of 0 passes the test above and adds no slot, without a problem.
        d.weapon_roll.insert(d.weapon_roll.end(), w.weight, WeaponRollSlot{sound, *projectile});
    }
}

}  // namespace

// The order of the tests decides, not the place in the name: "BossSilver" gives silver, because
// "Silver" is tried before "Boss".
TankClass tank_class_from_name(std::string_view name) {
    if (name.find("Bronze") != std::string_view::npos) {
        return TankClass::bronze;
    }
    if (name.find("Silver") != std::string_view::npos) {
        return TankClass::silver;
    }
    if (name.find("Gold") != std::string_view::npos) {
        return TankClass::gold;
    }
    if (name.find("Boss") != std::string_view::npos) {
        return TankClass::boss;
    }
    return TankClass::none;
}

// The range is checked first because casting a float that does not fit the integer type is
// undefined behavior in C++.
std::int32_t whole_from_float(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2147483647 has no exact float; the nearest is 2147483648, so the bound is that value with
    // ">=". Positive infinity ends up here too.
    if (value >= 2147483648.0f) {
        return 2147483647;
    }
    // -2147483648 is both an exact float and a valid int32, so it passes this test and is cast
    // normally; only smaller values saturate.
    if (value < -2147483648.0f) {
        // Written as a subtraction because 2147483648 without its sign does not fit a 32-bit int.
        return -2147483647 - 1;
    }
    // The cast drops the fraction, so 2.7 gives 2 and -2.7 gives -2.
    return static_cast<std::int32_t>(value);
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes make the string grow beyond that.
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The loop moves on by the decoded length alone, so it relies on that being at least 1 for
        // malformed input as well.
        const Decoded d = decode_utf8(text, pos);
        if (!d.valid) {
            for (const char byte : text.substr(pos, d.len)) {
                out += "\\x{";
                append_ascii_hex(out, static_cast<unsigned char>(byte));
                out += '}';
            }
            pos += d.len;
            continue;
        }
        const std::uint32_t cp = d.cp;
        const std::size_t len = d.len;
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            // Doubling the backslash keeps a name that really contains a backslash and an "n"
            // distinct from one with a line feed.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (is_printable(cp)) {
                    // Copies the original bytes, so printable characters beyond ASCII appear as
                    // they are.
                    out.append(text.substr(pos, len));
                } else {
                    ron::append_unicode_escape(out, cp);
                }
        }
        pos += len;
    }
    out += '"';
    return out;
}

std::string fmt_undeclared_name(const DataProblem& problem) {
    return problem.def + ": " + problem.field + " names " + debug_quoted(problem.target) +
           ", which is not declared";
}

// The switch has no default: `undeclared` breaks out to the shared return at the end, and the
// other kinds return their own text.
std::string format_data_problem(const DataProblem& problem) {
    switch (problem.kind) {
        case DataProblemKind::undeclared:
            break;
        case DataProblemKind::weight_over_limit:
            return problem.def + ": " + problem.field + " " + std::to_string(problem.amount) +
                   " of " + debug_quoted(problem.target) + " would take the weapon roll past " +
                   std::to_string(kMaxWeaponRollSlots) + " slots";
        // For this kind `field` holds the class name, which gives for instance "X: TankDef table
        // is full at 65536 entries, definition left out".
        case DataProblemKind::table_full:
            return problem.def + ": " + problem.field + " table is full at " +
                   std::to_string(kMaxTableEntries) + " entries, definition left out";
    }
    return fmt_undeclared_name(problem);
}

GameplayData build_gameplay_data(const assets::DefRegistry& registry,
                                 const std::vector<PowerUpWeaponEntry>& weapons) {
    GameplayData d;
    // Taken from the registry itself, so it also covers nameless records and classes without a
    // table, which the passes below skip.
    d.fingerprint = definition_fingerprint(registry);
    for (const assets::DefRegistryEntry& entry : registry.entries) {
        // NamedTable::find rejects the empty name, so an entry without one could never be reached
        // and would only use up a position.
        if (entry.record.name.empty()) {
            continue;
        }
        if (const ClassName* cls = find_class(entry.record.class_name)) {
            declare_record(d, entry.record, *cls);
        }
    }
    // Starts only once each name has its position. Positions no longer change from here on, so the
    // stored indices stay right.
    for (const assets::DefRegistryEntry& entry : registry.entries) {
        if (entry.record.name.empty()) {
            continue;
        }
        if (const ClassName* cls = find_class(entry.record.class_name)) {
            resolve_record(d, entry.record, *cls);
        }
    }
    // Runs after both passes, so problems of the weapon list come after those of the records.
    build_weapon_roll(d, weapons);
    return d;
}

std::vector<PowerUpWeaponEntry> convert_power_up_weapons(
    const std::vector<assets::PowerUpWeapon>& weapons) {
    std::vector<PowerUpWeaponEntry> entries;
    entries.reserve(weapons.size());
    for (const assets::PowerUpWeapon& weapon : weapons) {
        // Only a missing weight becomes 1. An explicit 0 stays 0, and build_weapon_roll then gives
        // that weapon no slot.
        entries.push_back({weapon.projectile, weapon.sound, weapon.weight.value_or(1)});
    }
    return entries;
}

}  // namespace kr::gameplay
