/*
 * Reads mission text into a Mission. Loading a path fetches the text, parse_mission supplies the
 * options, and mission_from_text hands the document to the table-driven record reader. The tables
 * in mission_fields.h send list fields back to the list readers here, which read one element at a
 * time; an object element is chosen by its tag and read as that record. A group's children take
 * the same road again, so reading recurses as deep as the groups nest. Position and nesting live
 * in the reader that is passed along.
 */
#include "assets/data/mission.h"

#include <array>
#include <utility>
#include <variant>

#include "assets/data/def_reader.h"
#include "assets/data/mission_fields.h"
#include "assets/mod_overlay.h"
#include "ron/error.h"

namespace kr::assets {

namespace {

constexpr std::string_view kMissionObjectUnion = "MissionObject";

// A mission's keys may stand after blanks, where a definition file's field
// names are read at the name itself.
template <typename Match>
ron::ReadResult<std::size_t> read_key(ron::Reader& r, Match&& match) {
    KR_CHECK(r.skip_blanks());
    return read_field_id(r, std::forward<Match>(match));
}

// The alternative at `I` behind its tag.
template <std::size_t I>
ron::ReadResult<MissionObject> read_alternative(ron::Reader& r) {
    using R = std::variant_alternative_t<I, MissionObject::Variant>;
    KR_TRY(record, read_record_variant<R>(r));
    // Building by position rather than by type ties the alternative to its tag's index, even if
    // two alternatives were to hold the same type.
    return MissionObject(std::in_place_index<I>, std::move(record).value());
}

using AlternativeReader = ron::ReadResult<MissionObject> (*)(ron::Reader&);

// The reader for tag `I` sits at index `I`, so kMissionObjectTags and MissionObject::Variant must
// keep the same order. A tag beyond the last alternative does not compile, but an alternative
// without a tag merely gets no reader.
constexpr auto kAlternativeReaders = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<AlternativeReader, sizeof...(I)>{&read_alternative<I>...};
}
(std::make_index_sequence<kMissionObjectTags.size()>());

}  // namespace

// Allowing one more nested group costs six levels: forty groups take 40 × 6 = 240 of the 255, and
// the 320 − 255 = 65 left over would hold ten more.
ron::ReaderOptions mission_reader_options() {
    ron::ReaderOptions options = def_reader_options();
    // Every mission that can be written must load. The reader takes six
    // levels for a group inside a group (its parent's field, the list, the
    // element, the union, the variant and the record) where the writer
    // counts three: the deepest mission the writer lets through, forty groups
    // inside each other in a conditional block, takes 255 of the reader's
    // levels, and 320 leave room for the writer's other deepest shapes.
    options.recursion_limit = kMissionReadingLevels;
    return options;
}

// --- Whole texts and files ---------------------------------------------------

ron::ReadResult<Mission> mission_from_text(ron::ReaderOptions options, std::string_view text) {
    // The deeper nesting limit comes in through `options`, so a caller with options of its own has
    // to bring the limit too.
    return ron::read_document(text, with_definition_extensions(std::move(options)),
                              [](ron::Reader& r) { return read_mission_struct(r); });
}

Result<Mission> parse_mission(std::string_view text) {
    auto mission = mission_from_text(mission_reader_options(), text);
    if (!mission.ok()) {
        return kr::err(mission.error().to_string());
    }
    // The reader's result and the returned one are different types, so the mission is moved out by
    // hand to avoid copying the whole tree.
    return std::move(mission).value();
}

Result<Mission> load_mission_by_path(const std::filesystem::path& path) {
    KR_TRY(file, read_overlaid_text(path));
    // The parse works on a view of `file->text`, so `file` has to stay alive until it returns.
    Result<Mission> mission = parse_mission(file->text);
    if (!mission.ok()) {
        return kr::err(file_error(file->path, mission.error()));
    }
    return mission;
}

// --- The top-level record and the conditional blocks ---------------------------

ron::ReadResult<Mission> read_mission_struct(ron::Reader& r) {
    return read_own_record<Mission>(r, Mission::kTypeName);
}
ron::ReadResult<Conditional> read_conditional_struct(ron::Reader& r) {
    return read_own_record<Conditional>(r, Conditional::kTypeName);
}

// The index is the position in FieldTable<Mission>, so reordering that table changes what this
// returns.
ron::ReadResult<std::size_t> match_mission_field(std::string_view name) {
    return match_table_field<Mission>(name);
}
ron::ReadResult<std::size_t> match_conditional_field(std::string_view name) {
    return match_table_field<Conditional>(name);
}
ron::ReadResult<std::size_t> read_mission_key(ron::Reader& r) {
    return read_key(r, match_mission_field);
}
ron::ReadResult<std::size_t> read_conditional_key(ron::Reader& r) {
    return read_key(r, match_conditional_field);
}

// --- Lists -------------------------------------------------------------------

ron::ReadResult<std::vector<MissionObject>> read_object_list(ron::Reader& r) {
    // Also reached from a group's `children`, which makes this the point where reading recurses;
    // the reader's recursion limit is what bounds it.
    return read_list_of<MissionObject>(r, [&] { return read_mission_object(r); });
}

ron::ReadResult<std::vector<Conditional>> read_conditional_list(ron::Reader& r) {
    return read_list_of<Conditional>(r, [&] { return read_conditional_struct(r); });
}

ron::ReadResult<std::vector<Def>> read_mission_defs(ron::Reader& r) {
    return read_list_of<Def>(r, [&] { return read_mission_def(r); });
}

// The caller keeps one `state` for the whole list and calls until the result is empty. A fresh
// state for each call would lose track of the comma needed between elements.
ron::ReadResult<std::optional<MissionObject>> read_mission_object_list_element(
    ron::Reader& r, ListElementState& state) {
    return next_list_element<MissionObject>(r, state, [&] { return read_mission_object(r); });
}

ron::ReadResult<std::optional<Conditional>> read_conditional_list_element(ron::Reader& r,
                                                                          ListElementState& state) {
    return next_list_element<Conditional>(r, state, [&] { return read_conditional_struct(r); });
}

// The `state` argument selects this overload; the lambda calls the one-argument overload below, so
// this does not call itself.
ron::ReadResult<std::optional<Def>> read_mission_def(ron::Reader& r, ListElementState& state) {
    return next_list_element<Def>(r, state, [&] { return read_mission_def(r); });
}

ron::ReadResult<Def> read_mission_def(ron::Reader& r) {
    // A mark left by an enclosing tag would make the next record reader expect bare fields and
    // skip its own name and "(".
    r.set_newtype_variant(false);
    return r.with_level([&] { return read_def_value(r); });
}

// --- Objects -----------------------------------------------------------------

ron::ReadResult<MissionObject> read_mission_object(ron::Reader& r) {
    // Cleared before the object's own tag is read, so that the mark of a surrounding group does
    // not carry over to its child.
    r.set_newtype_variant(false);
    return r.with_level([&] { return visit_mission_object_variant(r); });
}

ron::ReadResult<MissionObject> visit_mission_object_variant(ron::Reader& r) {
    KR_CHECK(r.skip_blanks());
    // No other identifier may be read between here and the variant reader, which takes the
    // reader's last identifier as the tag to name in field errors.
    KR_TRY(tag, r.with_level([&] { return r.read_identifier(); }));
    auto index = match_mission_object_variant(*tag);
    if (!index.ok()) {
        ron::Error error = std::move(index).error();
        // The matcher returns its error without an outer name, so an unknown tag gets
        // `MissionObject` here; a name already set is kept.
        if (!error.outer) {
            error.outer = std::string(kMissionObjectUnion);
        }
        return r.fail(std::move(error));
    }
    // The index is in range because the matcher returns positions in kMissionObjectTags and the
    // reader array has that table's size.
    return kAlternativeReaders[*index](r);
}

ron::ReadResult<std::size_t> match_mission_object_variant(std::string_view tag) {
    for (std::size_t i = 0; i < kMissionObjectTags.size(); ++i) {
        if (kMissionObjectTags[i].size() == tag.size() && kMissionObjectTags[i] == tag) {
            return i;
        }
    }
    ron::Error error = ron::unknown_variant_error(tag, kMissionObjectTags, kMissionObjectUnion);
    // Cleared so that the matcher alone names no union; visit_mission_object_variant puts the name
    // back.
    error.outer.reset();
    return kr::err(std::move(error));
}

// Both roads into a record are the one table-driven reader.
#define KR_MISSION_OBJECT_ENTRY(name, R)                              \
    ron::ReadResult<R> read_##name##_object_variant(ron::Reader& r) { \
        return read_record_variant<R>(r);                             \
    }                                                                 \
    ron::ReadResult<R> read_##name##_struct(ron::Reader& r) {         \
        return read_own_record<R>(r, R::kTypeName);                   \
    }

// This line defines read_group_object_variant and read_group_struct. The tag dispatch above does
// not pass through these functions: it calls read_record_variant directly.
KR_MISSION_OBJECT_ENTRY(group, Group)
KR_MISSION_OBJECT_ENTRY(info, Info)
KR_MISSION_OBJECT_ENTRY(mission_area, MissionArea)
KR_MISSION_OBJECT_ENTRY(sky, Sky)
KR_MISSION_OBJECT_ENTRY(sun, Sun)
KR_MISSION_OBJECT_ENTRY(terrain, Terrain)
KR_MISSION_OBJECT_ENTRY(spawn_point, SpawnPoint)
KR_MISSION_OBJECT_ENTRY(prop, Prop)
KR_MISSION_OBJECT_ENTRY(power_up, PowerUp)
KR_MISSION_OBJECT_ENTRY(boost, Boost)
KR_MISSION_OBJECT_ENTRY(volcano, Volcano)
KR_MISSION_OBJECT_ENTRY(flag, Flag)

#undef KR_MISSION_OBJECT_ENTRY

#define KR_MISSION_FIELD_MATCH(name, R)                                         \
    ron::ReadResult<std::size_t> match_##name##_field(std::string_view field) { \
        return match_table_field<R>(field);                                     \
    }

KR_MISSION_FIELD_MATCH(group, Group)
KR_MISSION_FIELD_MATCH(info, Info)
KR_MISSION_FIELD_MATCH(mission_area, MissionArea)
KR_MISSION_FIELD_MATCH(sky, Sky)
KR_MISSION_FIELD_MATCH(sun, Sun)
KR_MISSION_FIELD_MATCH(terrain, Terrain)
KR_MISSION_FIELD_MATCH(spawn_point, SpawnPoint)
KR_MISSION_FIELD_MATCH(prop, Prop)
KR_MISSION_FIELD_MATCH(placed_object, PlacedObject)
KR_MISSION_FIELD_MATCH(flag, Flag)

#undef KR_MISSION_FIELD_MATCH

}  // namespace kr::assets
