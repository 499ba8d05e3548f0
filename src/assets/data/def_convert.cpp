/*
 * Turns imported text assignments into typed records and typed records back into flat text fields,
 * and loads and registers definitions. On the way in, a class name picks a builder from an array
 * indexed like the variant, and take_field sends each assignment to a typed slot or, when none
 * fits, to the record's `extra`. On the way out, flatten_record walks the same field table and
 * then adds `extra`, so an assignment that found no slot is still written back. The tag arrays,
 * the variants and the builder arrays are matched by position, with Generic last as the fallback.
 */
#include "assets/data/def_convert.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/data/def_fields.h"
#include "assets/data/def_reader.h"
#include "assets/data/mission_fields.h"
#include "assets/mod_overlay.h"
#include "assets/number_text.h"
#include "platform/ascii.h"

namespace kr::assets {
namespace {

// The table entries that are no field words: the record's identity and its
// leftovers are never filled from, nor flattened as, an assignment.
constexpr bool is_field_word(std::string_view table_name) {
    return table_name != "name" && table_name != "parent" && table_name != "extra";
}

// Finds the table entry for an imported key, ignoring ASCII letter case. An assignment to a key
// such as "name" gets null here, so take_field keeps it in `extra` and the record's own name stays
// as the builder set it.
template <typename R>
const FieldSpec<R>* find_field_word(std::string_view key) {
    for (const FieldSpec<R>& spec : FieldTable<R>::fields) {
        if (is_field_word(spec.name) && equals_ignore_ascii_case(spec.name, key)) {
            return &spec;
        }
    }
    return nullptr;
}

// Whether every field word of a table has a form the conversions know: texts,
// numbers, and the lists of numbers, colours and (flattened only) texts. A
// kind that gains another form must say how it converts before it compiles.
template <typename R>
constexpr bool has_convertible_fields(bool text_lists_allowed) {
    using Slot = FieldSlot<typename FieldTable<R>::Record>;
    // The forms are positions in the slot variant, tied to their types by the assertions below: 1
    // text, 2 number, 3 number list, 4 colour list, 5 text list. Reordering the variant stops the
    // build instead of letting a wrong form pass.
    for (const auto& spec : FieldTable<R>::fields) {
        const std::size_t form = spec.slot.index();
        const bool known =
            form == 1 || form == 2 || form == 3 || form == 4 || (text_lists_allowed && form == 5);
        if (is_field_word(spec.name) && !known) {
            return false;
        }
    }
    static_assert(std::is_same_v<std::variant_alternative_t<1, Slot>,
                                 std::optional<std::string> FieldTable<R>::Record::*>);
    static_assert(std::is_same_v<std::variant_alternative_t<2, Slot>,
                                 std::optional<NumberText> FieldTable<R>::Record::*>);
    static_assert(std::is_same_v<std::variant_alternative_t<3, Slot>,
                                 std::vector<NumberText> FieldTable<R>::Record::*>);
    static_assert(std::is_same_v<std::variant_alternative_t<4, Slot>,
                                 std::vector<QuadText> FieldTable<R>::Record::*>);
    static_assert(std::is_same_v<std::variant_alternative_t<5, Slot>,
                                 std::vector<std::string> FieldTable<R>::Record::*>);
    return true;
}

// The position of a list element: the subscript in plain decimal, exactly as
// the number would be written back, so 01 and +1 address nothing.
std::optional<std::uint64_t> list_position(std::string_view index) {
    if (index.empty() || (index.size() > 1 && index.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = index.data() + index.size();
    // Parsing must use up the whole subscript: "12a" stops at the letter and fails on ptr, while a
    // number too large for 64 bits fails on ec. "0" is accepted, since the leading-zero test
    // applies to longer texts.
    auto [ptr, ec] = std::from_chars(index.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The unnamed pointer is never read; callers pass a null of the wanted type so that overload
// resolution picks the conversion. An empty result means that the text does not fit the type, and
// the caller then keeps the raw text in `extra`.
std::optional<NumberText> to_element(std::string_view text, const NumberText*) {
    return check_number_text(text);
}
std::optional<QuadText> to_element(std::string_view text, const QuadText*) {
    return split_quad_text(text);
}
std::optional<NumberText> parse_slot_text(std::string_view text, const std::optional<NumberText>*) {
    return check_number_text(text);
}
std::optional<TripleText> parse_slot_text(std::string_view text, const std::optional<TripleText>*) {
    return split_triple_text(text);
}
std::optional<QuadText> parse_slot_text(std::string_view text, const std::optional<QuadText>*) {
    return split_quad_text(text);
}
// Gives the text form of one element. The number and text overloads lend a reference into their
// argument and the colour overload returns a new string, so callers copy the result into a
// std::string to treat all three alike.
const std::string& element_text(const NumberText& number) {
    return number.text();
}
std::string element_text(const QuadText& quad) {
    return join_quad_text(quad);
}
const std::string& element_text(const std::string& text) {
    return text;
}

// Once a list has lost its order (a gap, a bad subscript or value, or keys
// of its word already kept aside), its elements and every later one live in
// `extra` under their joined keys, so a reader finds the third element under
// word2 whether the list stayed typed or not.
template <typename T>
void take_list_element(std::vector<T>& list, FieldList& extra, std::string_view word,
                       const ImportedField& field, std::string joined) {
    // Finds out whether this list has spilled before. A key equal to the bare word does not count,
    // as it must be longer than the word: a plain assignment to an empty list is kept aside, and a
    // following element 0 can still start the typed list.
    bool spilled = false;
    for (const auto& [key, value] : extra) {
        if (key.size() > word.size() && starts_with_ignore_ascii_case(key, word)) {
            spilled = true;
            break;
        }
    }
    const std::optional<std::uint64_t> position = list_position(field.key_suffix);
    std::optional<T> element = to_element(field.value, static_cast<const T*>(nullptr));
    // Compared as 64-bit numbers, so that no position wraps onto a small one.
    if (!spilled && position && element && *position <= std::uint64_t{list.size()}) {
        // A position equal to the size appends and a smaller one overwrites, so the list never has
        // holes. With two elements, position 2 appends, 1 replaces the second, and 3 falls through
        // to the spill below.
        if (*position == list.size()) {
            list.push_back(std::move(*element));
        } else {
            list[static_cast<std::size_t>(*position)] = std::move(*element);
        }
        return;
    }
    // Spills the list. With elements a and b, an assignment to word3 leaves word0=a, word1=b and
    // word3 in `extra` and the list empty; a later word2 then finds those keys and joins them
    // there.
    const std::string lower_word = to_ascii_lower(word);
    for (std::size_t i = 0; i < list.size(); ++i) {
        set_field(extra, lower_word + std::to_string(i), std::string(element_text(list[i])));
    }
    // The elements now live in `extra`; left in the list as well, they would be flattened twice.
    list.clear();
    // Stored after the moved elements, so that a value that does not fit replaces the old element
    // under the same key: for a list of a and b, a bad value for word1 ends up in place of b.
    set_field(extra, std::move(joined), field.value);
}

// Whether any field of the table has the slot form `Slot`: the forms a
// record does not use are never visited, and are not compiled as if they were.
template <typename R, typename Slot>
constexpr bool table_uses_form() {
    for (const auto& spec : FieldTable<R>::fields) {
        if (std::holds_alternative<Slot>(spec.slot)) {
            return true;
        }
    }
    return false;
}

// Applies one assignment to the record. The table is searched by the key without its subscript,
// while `extra` stores the two joined, so an unknown key "foo" with suffix "2" is kept as "foo2".
// Assignments must come in source order, because a later one overrides an earlier one.
template <typename R>
void take_field(R& record, const ImportedField& field) {
    std::string joined = field.key + field.key_suffix;
    const FieldSpec<R>* spec = find_field_word<R>(field.key);
    if (spec == nullptr) {
        set_field(record.extra, std::move(joined), field.value);
        return;
    }
    std::visit(
        [&](auto member) {
            using Member = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (!table_uses_form<R, decltype(member)>()) {
                return;
            } else if constexpr (std::is_same_v<Member, std::vector<NumberText>> ||
                                 std::is_same_v<Member, std::vector<QuadText>>) {
                // Lists take subscripted assignments; every other field only
                // plain ones.
                take_list_element(record.*member, record.extra, spec->name, field,
                                  std::move(joined));
            } else if (!field.key_suffix.empty()) {
                // A subscript on a field that is no list addresses nothing in the slot, so the
                // slot keeps its value and the assignment is kept under its joined key.
                set_field(record.extra, std::move(joined), field.value);
            } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
                // A text slot takes the value as it is, even when empty. Dropping the pair of the
                // same key from `extra` matters because `extra` is flattened after the typed
                // fields: a stale value left there would follow the new one.
                record.*member = field.value;
                take_named_fields(record.extra, joined);
            } else if constexpr (std::is_same_v<Member, std::optional<NumberText>> ||
                                 std::is_same_v<Member, std::optional<TripleText>> ||
                                 std::is_same_v<Member, std::optional<QuadText>>) {
                // A text that does not fit empties the slot: the last
                // assignment decides, and it lives in `extra`.
                record.*member = parse_slot_text(field.value, static_cast<const Member*>(nullptr));
                // The key lives in the slot or in `extra`, not in both. If a number field gets a
                // good value, then one that check_number_text refuses, the slot ends empty and
                // `extra` holds the refused text; a further good value fills the slot and removes
                // that text again.
                if (record.*member) {
                    take_named_fields(record.extra, joined);
                } else {
                    set_field(record.extra, std::move(joined), field.value);
                }
            } else {
                // Ruled out for every built kind (has_convertible_fields); a
                // group's `children` come from the objects it holds, never
                // from an assignment.
                set_field(record.extra, std::move(joined), field.value);
            }
        },
        spec->slot);
}

// Builds one definition record: the identity comes from the parameters, then the assignments are
// applied in order. The assertion passes false because take_field has no conversion for text
// lists; a kind with such a field can be flattened but not built here.
template <typename R>
R build_record(std::string_view name, const std::optional<std::string>& parent,
               const std::vector<ImportedField>& fields) {
    static_assert(has_convertible_fields<R>(false));
    R record;
    record.name = std::string(name);
    record.parent = parent;
    for (const ImportedField& field : fields) {
        take_field(record, field);
    }
    return record;
}

// A mission object's record; the power-up, the boost pad and the volcano
// fill their shared field list.
template <typename R>
MissionObject build_object(std::string_view name, const std::optional<std::string>& parent,
                           const std::vector<ImportedField>& fields) {
    R object;
    // The table's Record may be a base that several object types share. Filling goes through this
    // reference to the shared part, while the whole object is what gets moved into the result.
    typename FieldTable<R>::Record& record = object;
    record.name = std::string(name);
    // The test is made at compile time for each type, so a type without a `parent` member still
    // compiles; its parent argument is dropped.
    if constexpr (requires { record.parent; }) {
        record.parent = parent;
    } else {
        (void)parent;  // a group has no parent
    }
    for (const ImportedField& field : fields) {
        take_field(record, field);
    }
    return MissionObject(std::move(object));
}

using ObjectBuilder = MissionObject (*)(std::string_view, const std::optional<std::string>&,
                                        const std::vector<ImportedField>&);

// Entry i builds alternative i of MissionObject::Variant, so the index of a matching tag can be
// used directly as the index of its builder.
template <std::size_t... I>
constexpr std::array<ObjectBuilder, sizeof...(I)> make_object_builders(std::index_sequence<I...>) {
    return {&build_object<std::variant_alternative_t<I, MissionObject::Variant>>...};
}

// One less than the variant's size leaves out Generic, which has no table-driven builder here. The
// assertion below requires Generic to stay last; adding a type after it would not compile.
constexpr std::size_t kTypedObjects = std::variant_size_v<MissionObject::Variant> - 1;
constexpr auto kObjectBuilders = make_object_builders(std::make_index_sequence<kTypedObjects>{});

static_assert(
    std::is_same_v<std::variant_alternative_t<kTypedObjects, MissionObject::Variant>, Generic>);

// Writes a record as flat fields, in table order and not in the order of the original assignments.
// Unset optionals and empty lists give nothing. A list of two elements under `word` gives (word,
// "0", first) and (word, "1", second), the split that take_field accepts on the way back in.
template <typename R>
std::vector<FlatField> flatten_record(const R& record) {
    static_assert(has_convertible_fields<R>(true));
    using Table = FieldTable<R>;
    using Owner = typename Table::Record;
    // Binds to the table's own record type, since the member pointers in the table belong to it
    // and R may be derived from it.
    const Owner& owner = record;
    std::vector<FlatField> out;
    for (const FieldSpec<Owner>& spec : Table::fields) {
        if (!is_field_word(spec.name)) {
            continue;
        }
        std::visit(
            [&](auto member) {
                const auto& value = owner.*member;
                using Member = std::remove_cvref_t<decltype(value)>;
                const std::string key(spec.name);
                if constexpr (std::is_same_v<Member, std::optional<std::string>> ||
                              std::is_same_v<Member, std::optional<NumberText>>) {
                    if (value) {
                        out.push_back({key, {}, std::string(element_text(*value))});
                    }
                } else if constexpr (std::is_same_v<Member, std::vector<NumberText>> ||
                                     std::is_same_v<Member, std::vector<QuadText>> ||
                                     std::is_same_v<Member, std::vector<std::string>>) {
                    for (std::size_t i = 0; i < value.size(); ++i) {
                        out.push_back(
                            {key, std::to_string(i), std::string(element_text(value[i]))});
                    }
                }
                // Other forms are ruled out (has_convertible_fields).
            },
            spec.slot);
    }
    // The leftovers come last, with their subscripts already part of the key.
    extend_flat_fields(out, owner.extra);
    return out;
}

// Constructs the alternative by position, so the index of the result is the kind number.
// def_class_name and register_def depend on that number to find the tag and the datablock flag.
template <std::size_t I>
Def build_kind(std::string_view name, const std::optional<std::string>& parent,
               const std::vector<ImportedField>& fields) {
    using R = std::variant_alternative_t<I, Def>;
    return Def(std::in_place_index<I>, build_record<R>(name, parent, fields));
}

using KindBuilder = Def (*)(std::string_view, const std::optional<std::string>&,
                            const std::vector<ImportedField>&);

template <std::size_t... I>
constexpr std::array<KindBuilder, sizeof...(I)> make_kind_builders(std::index_sequence<I...>) {
    return {&build_kind<I>...};
}

constexpr std::size_t kTypedKinds = std::variant_size_v<Def> - 1;
// The zero-based position of TankAiDef in Def. Adding or removing a kind before it shifts the
// position, and the assertion below then fails until this number follows.
constexpr std::size_t kTankAiKind = 13;
constexpr auto kKindBuilders = make_kind_builders(std::make_index_sequence<kTypedKinds>{});

static_assert(std::is_same_v<std::variant_alternative_t<kTankAiKind, Def>, TankAiDef>);
static_assert(std::is_same_v<std::variant_alternative_t<kTypedKinds, Def>, Generic>);

Result<OverlaidText> read_data_file(const std::filesystem::path& root, std::string_view name) {
    return read_overlaid_text(data_file_path(root, name));
}

// Unwraps a finished parse. A failure becomes an error text made from the path that was actually
// read, which the overlay supplies, and the reader's message.
template <typename T>
Result<T> parsed(const OverlaidText& file, ron::ReadResult<T> result) {
    if (!result.ok()) {
        return err(file_error(file.path, result.error().to_string()));
    }
    return std::move(*result);
}

}  // namespace

// Takes the name without folder or extension: "sounds" gives data/sounds.ron below the root.
std::filesystem::path data_file_path(const std::filesystem::path& root, std::string_view name) {
    return root / "data" / (std::string(name) + ".ron");
}

std::filesystem::path campaign_file_path(const std::filesystem::path& root) {
    return data_file_path(root, "campaign");
}

// Two categories share their file with other lists, so they need parsers of their own, and only
// the definitions are returned: the power-up weapons and the other sound lists have separate
// loaders. The category is compared with its exact letter case, and any name other than these two
// is read as a plain definition list.
Result<std::vector<Def>> load_defs_file(const std::filesystem::path& root,
                                        std::string_view category) {
    KR_TRY(file, read_data_file(root, category));
    if (category == "pickups") {
        KR_TRY(pickups, parsed(*file, read_pickups_file(file->text)));
        return std::move(pickups->pickups);
    }
    if (category == "sounds") {
        KR_TRY(sounds, parsed(*file, read_sounds_file(file->text)));
        return std::move(sounds->game);
    }
    return parsed(*file, read_def_list(file->text));
}

Result<std::vector<ClientObject>> load_sound_list(const std::filesystem::path& root,
                                                  std::string_view list) {
    KR_TRY(file, read_data_file(root, "sounds"));
    KR_TRY(sounds, parsed(*file, read_sounds_file(file->text)));
    // Any list name other than "music" gives the interface sounds; an unknown name is not an
    // error.
    return list == "music" ? std::move(sounds->music) : std::move(sounds->interface);
}

// Reads and parses the whole pickups file again and keeps just the weapons, so a parse error in
// the pickups part makes this fail too.
Result<std::vector<PowerUpWeapon>> load_power_up_weapons(const std::filesystem::path& root) {
    KR_TRY(file, read_data_file(root, "pickups"));
    KR_TRY(pickups, parsed(*file, read_pickups_file(file->text)));
    return std::move(pickups->weapons);
}

void take_named_fields(FieldList& pairs, std::string_view key) {
    remove_named_fields(pairs, key);
}

std::vector<FlatField> generic_fields_to_flat(const FieldList& pairs) {
    std::vector<FlatField> out;
    extend_flat_fields(out, pairs);
    return out;
}

// Appends the pairs with an empty suffix, leaving a subscript inside the key: "word2" stays whole,
// whereas a typed list gives "word" and "2". Code that compares flat fields must therefore join
// key and suffix first, as merge_sp_level_fields does.
void extend_flat_fields(std::vector<FlatField>& list, const FieldList& pairs) {
    list.reserve(list.size() + pairs.size());
    for (const auto& [key, value] : pairs) {
        list.push_back({key, {}, value});
    }
}

// Keeps a record without a field table: values stay as unchecked text under their joined keys. The
// datablock flag goes into `def`, from which register_def takes it back.
Generic build_generic_record(std::string_view class_name, std::string_view name,
                             const std::optional<std::string>& parent, bool datablock,
                             const std::vector<ImportedField>& fields) {
    Generic record;
    for (const ImportedField& field : fields) {
        set_field(record.fields, field.key + field.key_suffix, field.value);
    }
    record.class_name = std::string(class_name);
    record.name = std::string(name);
    record.parent = parent;
    record.def = datablock;
    return record;
}

// The typed builders and flatteners with a caller of their own; every other
// kind goes through build_def_from_import and flatten_def.
#define KR_DEF_BUILDER(Type, word)                                                     \
    Type build_##word(std::string_view name, const std::optional<std::string>& parent, \
                      const std::vector<ImportedField>& fields) {                      \
        return build_record<Type>(name, parent, fields);                               \
    }
#define KR_DEF_FLATTENER(Type, word)                         \
    std::vector<FlatField> flatten_##word(const Type& def) { \
        return flatten_record(def);                          \
    }

// The second argument completes the function name: this line defines build_sound_def and the next
// flatten_sound_def.
KR_DEF_BUILDER(SoundDef, sound_def)
KR_DEF_FLATTENER(SoundDef, sound_def)
KR_DEF_BUILDER(ExplosionDef, explosion_def)
KR_DEF_BUILDER(ParticleDef, particle_def)
KR_DEF_FLATTENER(ParticleDef, particle_def)
KR_DEF_BUILDER(EmitterDef, emitter_def)
KR_DEF_FLATTENER(EmitterDef, emitter_def)
KR_DEF_BUILDER(ProjectileDef, projectile_def)
KR_DEF_FLATTENER(ProjectileDef, projectile_def)
KR_DEF_BUILDER(VolcanoDef, volcano_def)
KR_DEF_FLATTENER(VolcanoDef, volcano_def)
KR_DEF_BUILDER(TankDef, tank_def)
KR_DEF_FLATTENER(TankDef, tank_def)
KR_DEF_FLATTENER(TankFxDef, tank_fx_def)

#undef KR_DEF_BUILDER
#undef KR_DEF_FLATTENER

std::vector<FlatField> flatten_sp_level(const SpLevel& level) {
    return flatten_record(level);
}

std::vector<FlatField> flatten_music_def(const MusicDef& music) {
    return flatten_record(music);
}

// Builds the typed record when both the class name and the datablock flag match a kind, and a
// Generic otherwise, so it has a result for any class name.
Def build_def_from_import(std::string_view class_name, std::string_view name,
                          const std::optional<std::string>& parent, bool datablock,
                          const std::vector<ImportedField>& fields) {
    for (std::size_t kind = 0; kind < kTypedKinds; ++kind) {
        if (!equals_ignore_ascii_case(kDefTags[kind], class_name)) {
            continue;
        }
        // Bot drivers are plain objects in the source, every other kind a
        // datablock; the other flag keeps the record as it came.
        if (datablock == (kind != kTankAiKind)) {
            // For TankAiDef, kind 13, the right side of the test is false, so a plain object is
            // typed; for the other kinds it is true and a datablock is needed. The builder is
            // found by the same index as the tag.
            return kKindBuilders[kind](name, parent, fields);
        }
        // The class name has matched but the flag has not, so searching further is pointless. The
        // record falls through to Generic, which keeps the flag as given.
        break;
    }
    return Def(std::in_place_index<kTypedKinds>,
               build_generic_record(class_name, name, parent, datablock, fields));
}

Def build_def_from_import(const ImportedRecord& record) {
    return build_def_from_import(record.class_name, record.name, record.parent, record.datablock,
                                 record.fields);
}

// Typed mission objects are plain objects, so a datablock skips the search and becomes a Generic
// even if its class name matches a tag. kMissionObjectTags has to follow the order of the variant,
// because the index found there selects the builder.
MissionObject build_mission_objects(std::string_view class_name, std::string_view name,
                                    const std::optional<std::string>& parent, bool datablock,
                                    const std::vector<ImportedField>& fields) {
    if (!datablock) {
        for (std::size_t kind = 0; kind < kTypedObjects; ++kind) {
            if (equals_ignore_ascii_case(kMissionObjectTags[kind], class_name)) {
                return kObjectBuilders[kind](name, parent, fields);
            }
        }
    }
    return MissionObject(build_generic_record(class_name, name, parent, datablock, fields));
}

std::vector<FlatField> flatten_def(const Def& def) {
    return std::visit(
        [](const auto& record) -> std::vector<FlatField> {
            using R = std::remove_cvref_t<decltype(record)>;
            // A Generic holds its pairs in `fields` and has no typed slots to walk, so its pairs
            // are copied out in their stored order.
            if constexpr (std::is_same_v<R, Generic>) {
                return generic_fields_to_flat(record.fields);
            } else {
                return flatten_record(record);
            }
        },
        def);
}

std::vector<FlatField> flatten_client_object(const ClientObject& object) {
    return std::visit(
        [](const auto& record) -> std::vector<FlatField> {
            using R = std::remove_cvref_t<decltype(record)>;
            if constexpr (std::is_same_v<R, Generic>) {
                return generic_fields_to_flat(record.fields);
            } else if constexpr (std::is_same_v<R, ClientSound>) {
                return flatten_sound_def(record);
            } else {
                return flatten_record(record);
            }
        },
        object);
}

// The view points into the definition and is valid only while that definition lives and its name
// is unchanged.
std::string_view def_name(const Def& def) {
    return std::visit([](const auto& record) -> std::string_view { return record.name; }, def);
}

// No parent and a parent with an empty name stay distinct: the first gives nullopt, the second an
// empty view. As with def_name, the view borrows from the definition.
std::optional<std::string_view> def_parent(const Def& def) {
    return std::visit(
        [](const auto& record) -> std::optional<std::string_view> {
            if (record.parent) {
                return std::string_view(*record.parent);
            }
            return std::nullopt;
        },
        def);
}

// A Generic answers with the class name it was given, a typed record with the spelling in
// kDefTags. The letter case of an imported class name is therefore not kept once the record is
// typed.
std::string_view def_class_name(const Def& def) {
    if (const Generic* generic = std::get_if<Generic>(&def)) {
        return generic->class_name;
    }
    return kDefTags[def.index()];
}

// Flattens the definition and merges it into the registry, passing on the answer of
// merge_def_record. The flag is worked out by the rule build_def_from_import applies: a typed
// record is a datablock unless it is a TankAiDef, and a Generic brings its own flag, which
// replaces the first guess.
bool register_def(DefRegistry& registry, const Def& def) {
    const FieldList pairs = flat_fields_to_record_fields(flatten_def(def));
    bool datablock = def.index() != kTankAiKind;
    if (const Generic* generic = std::get_if<Generic>(&def)) {
        datablock = generic->def;
    }
    return merge_def_record(registry, def_class_name(def), def_name(def), def_parent(def),
                            datablock, pairs);
}

}  // namespace kr::assets
