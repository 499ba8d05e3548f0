/*
 * Writes definitions, sound and pickup files and converted missions as text, driven by the same
 * field tables the reader uses. For a record, the tag or type name is opened first, then
 * write_record_fields settles the field order, leaves out fields that hold nothing under the given
 * rule, and hands each remaining value to write_value, which picks the form from the member's
 * type. Mission lists lead from write_value back into whole records, so a mission is written
 * recursively, after fields_fit has measured its depth. The calls share one ron::Writer, whose
 * begin and end calls must pair up; on an error the open brackets are left as they are and the
 * text is given up.
 */
#include "assets/data/def_writer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/data/def_fields.h"
#include "assets/data/mission_fields.h"
#include "assets/number_text.h"

namespace kr::assets {

namespace {

// Whether the reader would fill the member with something when the field is
// not written at all: such a value need not be written. The data files write
// `name` and `class` even when empty; a converted mission leaves an empty
// `name` out and writes every field its reader requires, empty or not.
// An absent optional is never written, required or not.
template <typename T>
bool holds_something(const T& value, std::string_view field, bool required, DefWriteRule rule) {
    if constexpr (requires { value.has_value(); }) {
        return value.has_value();
    } else if constexpr (std::is_same_v<T, bool>) {
        // A false flag counts as nothing under either rule, so only true is written.
        return value;
    } else if (rule == DefWriteRule::conversion && required) {
        // Tested ahead of the string and list cases, so a required empty list, or even a required
        // empty `name`, is still written in a conversion, while the data file rule drops the same
        // empty list.
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        // Under the conversion rule only an empty `name` that is not required is dropped; any
        // other empty string, such as `class`, is written.
        return rule == DefWriteRule::data_file || field != "name" || !value.empty();
    } else if constexpr (std::is_same_v<T, std::pair<std::string, std::string>>) {
        // A pair has no absent state, so it is written even with both texts empty.
        return true;
    } else {
        return !value.empty();
    }
}

// Takes a span so that triples and quads share one form: a tuple with as many members as the array
// has numbers.
Status write_numbers(ron::Writer& w, std::span<const NumberText> numbers) {
    KR_CHECK(w.begin_tuple());
    for (const NumberText& n : numbers) {
        KR_CHECK(write_number_text(w, n));
    }
    return w.end_tuple();
}

// Items are written in vector order, and an empty vector still gives an open and a close. The
// first failing item ends the call with the list left open, so the caller has to pass the error on
// and not write further.
template <typename T, typename F>
Status write_list(ron::Writer& w, const std::vector<T>& items, F&& write_item) {
    KR_CHECK(w.begin_list());
    for (const T& item : items) {
        KR_CHECK(write_item(item));
    }
    return w.end_list();
}

template <typename F>
Status write_some(ron::Writer& w, F&& write_inner) {
    KR_CHECK(w.begin_some());
    KR_CHECK(write_inner());
    return w.end_some();
}

// The lists of a mission, always under the conversion's rule.
Status write_mission_object(ron::Writer& w, const MissionObject& object);
// Declared ahead because the calls form a circle: write_value writes child objects and
// conditionals, and these come back to write_value through write_record_fields.
Status write_conditional(ron::Writer& w, const Conditional& conditional);

Status write_text_pair(ron::Writer& w, const std::pair<std::string, std::string>& pair) {
    KR_CHECK(w.begin_tuple());
    KR_CHECK(w.text(pair.first));
    KR_CHECK(w.text(pair.second));
    return w.end_tuple();
}

// The value of one field in the form its slot reads.
template <typename T>
Status write_value(ron::Writer& w, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return w.text(value);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        // The dereference here and in the other optional branches needs a value to be present.
        // write_record_fields ensures that by asking holds_something first.
        return write_some(w, [&] { return w.text(*value); });
    } else if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
        return write_some(w, [&] { return write_number_text(w, *value); });
    } else if constexpr (std::is_same_v<T, std::vector<NumberText>>) {
        return write_list(w, value, [&](const NumberText& n) { return write_number_text(w, n); });
    } else if constexpr (std::is_same_v<T, std::vector<QuadText>>) {
        return write_list(w, value, [&](const QuadText& q) { return write_numbers(w, q); });
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return write_list(w, value, [&](const std::string& t) { return w.text(t); });
    } else if constexpr (std::is_same_v<T, FieldList>) {
        return write_list(w, value, [&](const std::pair<std::string, std::string>& p) {
            return write_text_pair(w, p);
        });
    } else if constexpr (std::is_same_v<T, std::pair<std::string, std::string>>) {
        return write_text_pair(w, value);
    } else if constexpr (std::is_same_v<T, std::vector<MissionObject>>) {
        return write_list(w, value,
                          [&](const MissionObject& o) { return write_mission_object(w, o); });
    } else if constexpr (std::is_same_v<T, std::vector<Conditional>>) {
        return write_list(w, value, [&](const Conditional& c) { return write_conditional(w, c); });
    } else if constexpr (std::is_same_v<T, std::vector<Def>>) {
        return write_list(w, value, [&](const Def& d) {
            // Definitions inside a mission get an empty layout, hence no comments and the table's
            // field order, and they follow the conversion rule like the rest of the mission.
            return write_def_value(w, d, {}, DefWriteRule::conversion);
        });
    } else if constexpr (std::is_same_v<T, std::optional<TripleText>> ||
                         std::is_same_v<T, std::optional<QuadText>>) {
        return write_some(w, [&] { return write_numbers(w, *value); });
    } else {
        // A slot type without a branch above stops the build here. A new form also needs its
        // reader, and a case in fields_fit if its value nests deeper than one level.
        static_assert(std::is_same_v<T, bool>);
        return w.boolean(value);
    }
}

template <typename R>
std::optional<std::size_t> field_index(std::string_view name) {
    constexpr auto& fields = FieldTable<R>::fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

Status unknown_layout_field(std::string_view kind, std::string_view name) {
    std::string message = "the layout names the field `";
    message += name;
    message += "`, which ";
    message += kind;
    message += " does not have";
    return kr::err(std::move(message));
}

// The layout is checked and the whole order fixed before the first field is written, so a wrong
// field name is reported before any field of this record reaches the writer. `kind` is used for
// that message only; the caller has already opened the record.
template <typename R>
Status write_record_fields(ron::Writer& w, std::string_view kind, const R& record,
                           const DefElementLayout& layout, DefWriteRule rule) {
    using Table = FieldTable<R>;
    constexpr auto& fields = Table::fields;
    // The slots point to members of Table::Record, so the record is accessed through a reference
    // of that type.
    const typename Table::Record& source = record;

    // Fields named by the layout come first, the rest follow in table order. With table fields a,
    // b, c, d and a layout naming c, a, the order becomes 2, 0, 1, 3.
    std::vector<std::size_t> order;
    std::array<bool, fields.size()> placed{};
    for (const std::string& name : layout.field_order) {
        const auto index = field_index<R>(name);
        if (!index) {
            return unknown_layout_field(kind, name);
        }
        // A name repeated in the layout keeps its first place; writing it twice would make the
        // reader refuse the record as having a duplicate field.
        if (!placed[*index]) {
            placed[*index] = true;
            order.push_back(*index);
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!placed[i]) {
            order.push_back(i);
        }
    }
    for (const FieldComments& c : layout.field_comments) {
        // The writing loop merely compares names and would silently lose comments meant for an
        // unknown field, so those names are checked here.
        if (!field_index<R>(c.field)) {
            return unknown_layout_field(kind, c.field);
        }
    }

    for (const std::size_t i : order) {
        auto st = std::visit(
            [&](auto member) -> Status {
                const auto& value = source.*member;
                // Asked before the comments are written, so a field left out takes its comments
                // with it instead of leaving them above the next field.
                if (!holds_something(value, fields[i].name, fields[i].required, rule)) {
                    return {};
                }
                for (const FieldComments& c : layout.field_comments) {
                    // The search goes on after a match: several entries for one field are all
                    // written, in layout order.
                    if (c.field != fields[i].name) {
                        continue;
                    }
                    for (const std::string& line : c.lines) {
                        KR_CHECK(w.comment(line));
                    }
                }
                KR_CHECK(w.field(fields[i].name));
                return write_value(w, value);
            },
            fields[i].slot);
        if (!st) {
            return st;
        }
    }
    return {};
}

const DefElementLayout& plain_layout() {
    // Static because callers hold on to a reference; a local object would be gone on return.
    static const DefElementLayout kPlain;
    return kPlain;
}

Status write_generic_fields(ron::Writer& w, const Generic& generic, const DefElementLayout& layout,
                            DefWriteRule rule) {
    // The kind passed on is the last definition tag, also when the object came from a mission. It
    // appears only in the unknown-field message, as the record's own tag is written by the caller.
    return write_record_fields(w, kDefTags.back(), generic, layout, rule);
}

Status write_mission_object(ron::Writer& w, const MissionObject& object) {
    const std::string_view tag = mission_object_tag_name(object);
    // The tag has to be written before the visit, which adds just the fields; end_record then
    // closes what this opened.
    KR_CHECK(w.begin_variant_record(tag));
    auto st = std::visit(
        [&](const auto& record) -> Status {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record)>, Generic>) {
                return write_generic_fields(w, record, plain_layout(), DefWriteRule::conversion);
            } else {
                return write_record_fields(w, tag, record, plain_layout(),
                                           DefWriteRule::conversion);
            }
        },
        object);
    if (!st) {
        return st;
    }
    return w.end_record();
}

// A conditional block and the mission itself are written alike: their type
// name as the record's tag, then their fields in declaration order.
template <typename R>
Status write_mission_record(ron::Writer& w, const R& record) {
    KR_CHECK(w.begin_record(R::kTypeName));
    if (auto s =
            write_record_fields(w, R::kTypeName, record, plain_layout(), DefWriteRule::conversion);
        !s) {
        return s;
    }
    return w.end_record();
}

Status write_conditional(ron::Writer& w, const Conditional& conditional) {
    return write_mission_record(w, conditional);
}

Status write_mission(ron::Writer& w, const Mission& mission) {
    return write_mission_record(w, mission);
}

// The nesting of a converted mission, counted by values rather than by
// brackets: the top record is level 0, and every field value, list element,
// object variant, tuple member and number text opens one more level, so a
// group costs three levels where the writer's own guard sees two brackets.
// The tree is measured before anything is written. Definitions stay a few
// levels deep and are not measured.
constexpr std::size_t kMissionLevelLimit = 128;

// Declared ahead because fields_fit and object_fits call each other down the tree of child
// objects.
bool object_fits(const MissionObject& object, std::size_t level);

// Whether every field of the record written at `level` stays within the
// limit.
template <typename R>
bool fields_fit(const R& record, std::size_t level) {
    using Table = FieldTable<R>;
    const typename Table::Record& source = record;
    bool fits = true;
    for (const auto& spec : Table::fields) {
        std::visit(
            [&](auto member) {
                const auto& value = source.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                // Returning from the lambda does not end the loop over the table, so once a field
                // has failed the later ones are passed over here. Fields the writer would leave
                // out cost no levels, which is why the same conversion rule is asked.
                if (!fits ||
                    !holds_something(value, spec.name, spec.required, DefWriteRule::conversion)) {
                    return;
                }
                std::size_t deepest = level + 1;  // the field's value
                if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
                    deepest = level + 2;  // and its number text
                } else if constexpr (std::is_same_v<T, std::optional<TripleText>> ||
                                     std::is_same_v<T, std::optional<QuadText>>) {
                    // The tuple is at level + 1, its members at level + 2 and their number texts
                    // at level + 3. In a record at level 125 that reaches 128 and fits; at level
                    // 126 it reaches 129 and does not.
                    deepest = level + 3;  // a member and its number text
                } else if constexpr (std::is_same_v<T, FieldList>) {
                    // An empty list opens only its own level; otherwise the pair and its two texts
                    // add two more.
                    deepest = value.empty() ? level + 1 : level + 3;  // element, member
                } else if constexpr (std::is_same_v<T, std::pair<std::string, std::string>>) {
                    deepest = level + 2;
                } else if constexpr (std::is_same_v<T, std::vector<MissionObject>>) {
                    // Each generation of children costs three levels: the list, the element and
                    // the variant. Starting from the mission at level 0, objects stand at 3, 6, 9
                    // and so on, so the 42nd generation at 126 can still fit and the 43rd at 129
                    // cannot.
                    for (const MissionObject& child : value) {
                        // The list element, then the object's variant.
                        if (!object_fits(child, level + 3)) {
                            fits = false;
                            return;
                        }
                    }
                } else if constexpr (std::is_same_v<T, std::vector<Conditional>>) {
                    for (const Conditional& c : value) {
                        // A conditional is a plain record with no variant around it, so it costs
                        // the list and the element only: in the mission's own list it stands at
                        // level 2 and its child objects at level 5.
                        if (!fields_fit(c, level + 2)) {
                            fits = false;
                            return;
                        }
                    }
                }
                // For lists of objects or conditionals this checks just the list's own level,
                // since the children have been measured above. Overwriting `fits` loses no
                // failure, because it is known to be true here.
                fits = deepest <= kMissionLevelLimit;
            },
            spec.slot);
    }
    return fits;
}

bool object_fits(const MissionObject& object, std::size_t level) {
    // Checked apart from the fields because an object with nothing to write would otherwise pass
    // at any depth.
    if (level > kMissionLevelLimit) {
        return false;  // stops the descent as soon as the limit is passed
    }
    return std::visit([&](const auto& record) { return fields_fit(record, level); }, object);
}

const DefElementLayout& element_layout(std::span<const DefElementLayout> layouts,
                                       std::size_t index) {
    static const DefElementLayout kPlain;
    // Layouts are matched to elements by position and may be fewer: with two layouts for five
    // elements, the last three are written plainly. Surplus layouts are ignored.
    return index < layouts.size() ? layouts[index] : kPlain;
}

Status write_element_comments(ron::Writer& w, const DefElementLayout& element) {
    for (const std::string& line : element.comments) {
        KR_CHECK(w.comment(line));
    }
    return {};
}

Status write_def_list_elements(ron::Writer& w, std::span<const Def> defs,
                               std::span<const DefElementLayout> layouts) {
    KR_CHECK(w.begin_list());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const DefElementLayout& element = element_layout(layouts, i);
        // An element's comments must go out before its tag is opened, otherwise they would end up
        // inside the record.
        KR_CHECK(write_element_comments(w, element));
        KR_CHECK(write_def_value(w, defs[i], element));
    }
    return w.end_list();
}

// A whole data file around one root value: the header comments, the root,
// and the line end after the root's last line.
template <typename F>
Result<std::string> write_data_file(std::span<const std::string> header, F&& write_root) {
    ron::Writer w(ron::data_file_config());
    // The header goes to the writer before the root value so that its lines stand at the top of
    // the file.
    for (const std::string& line : header) {
        KR_CHECK(w.comment(line));
    }
    KR_CHECK(write_root(w));
    // On failure there is no text to extend, so the error is returned unchanged.
    auto text = w.finish();
    if (text.ok()) {
        // The closing bracket's line ends like every other line.
        *text += ron::data_file_config().new_line;
    }
    return text;
}

}  // namespace

Status write_def_value(ron::Writer& w, const Def& def, const DefElementLayout& layout,
                       DefWriteRule rule) {
    // The tag comes from the alternative the variant holds, and the visit below picks the field
    // table by that same alternative, so name and fields belong together.
    const std::string_view tag = def_tag_name(def);
    KR_CHECK(w.begin_variant_record(tag));
    auto st = std::visit(
        [&](const auto& record) -> Status {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record)>, Generic>) {
                return write_generic_fields(w, record, layout, rule);
            } else {
                return write_record_fields(w, tag, record, layout, rule);
            }
        },
        def);
    if (!st) {
        return st;
    }
    return w.end_record();
}

Result<std::string> write_def_list(std::span<const Def> defs, const DefListLayout& layout) {
    // The lambda refers to `defs` and `layout` by reference, which holds because write_data_file
    // runs it before returning.
    return write_data_file(layout.header, [&](ron::Writer& w) {
        return write_def_list_elements(w, defs, layout.elements);
    });
}

Status write_client_object_value(ron::Writer& w, const ClientObject& object,
                                 const DefElementLayout& layout) {
    const std::string_view tag = client_object_tag_name(object);
    KR_CHECK(w.begin_variant_record(tag));
    auto st = std::visit(
        [&](const auto& record) {
            // Client objects follow the data file rule without a choice, so their strings are
            // written even when empty.
            return write_record_fields(w, tag, record, layout, DefWriteRule::data_file);
        },
        object);
    if (!st) {
        return st;
    }
    return w.end_record();
}

Status write_client_object_elements(ron::Writer& w, std::span<const ClientObject> objects,
                                    std::span<const DefElementLayout> layouts) {
    KR_CHECK(w.begin_list());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const DefElementLayout& element = element_layout(layouts, i);
        KR_CHECK(write_element_comments(w, element));
        // The same index picks object and layout, so reordering the objects means reordering their
        // layouts too.
        KR_CHECK(write_client_object_value(w, objects[i], element));
    }
    return w.end_list();
}

// Written by hand and not through a field table, so a field added to PowerUpWeapon has to be added
// here as well. Both texts are written even when empty, and no layout applies.
Status write_power_up_weapon(ron::Writer& w, const PowerUpWeapon& weapon) {
    KR_CHECK(w.begin_record(PowerUpWeapon::kTypeName));
    KR_CHECK(w.field("projectile"));
    KR_CHECK(w.text(weapon.projectile));
    KR_CHECK(w.field("sound"));
    KR_CHECK(w.text(weapon.sound));
    // Tests for presence, not for the number: a weight of 0 is written, an absent one is not.
    if (weapon.weight) {
        KR_CHECK(w.field("weight"));
        KR_CHECK(write_some(w, [&] { return w.integer(*weapon.weight); }));
    }
    return w.end_record();
}

Result<std::string> write_sounds_file(const SoundsFile& file, const SoundsFileLayout& layout) {
    return write_data_file(layout.header, [&](ron::Writer& w) -> Status {
        // The three lists are written in this fixed order, each with its own layouts, and an empty
        // list still gets its field name and brackets.
        KR_CHECK(w.begin_record(SoundsFile::kTypeName));
        KR_CHECK(w.field("game"));
        KR_CHECK(write_def_list_elements(w, file.game, layout.game));
        KR_CHECK(w.field("interface"));
        KR_CHECK(write_client_object_elements(w, file.interface, layout.interface));
        KR_CHECK(w.field("music"));
        KR_CHECK(write_client_object_elements(w, file.music, layout.music));
        return w.end_record();
    });
}

Result<std::string> write_pickups_file(const PickupsFile& file, const PickupsFileLayout& layout) {
    return write_data_file(layout.header, [&](ron::Writer& w) -> Status {
        KR_CHECK(w.begin_record(PickupsFile::kTypeName));
        KR_CHECK(w.field("pickups"));
        KR_CHECK(write_def_list_elements(w, file.pickups, layout.pickups));
        KR_CHECK(w.field("weapons"));
        if (auto s =
                write_list(w, file.weapons,
                           [&](const PowerUpWeapon& p) { return write_power_up_weapon(w, p); });
            !s) {
            return s;
        }
        return w.end_record();
    });
}

Result<std::string> write_mission_text(std::string_view header, const Mission& mission) {
    // The header is turned into comment lines here, outside the writer. A header of "A", CRLF,
    // CRLF, "B", LF gives the lines "// A", "//" and "// B"; an empty header gives none, and the
    // text starts with the record.
    std::string text;
    // The header's own line breaks, CRLF or LF, become LF; no line follows a
    // final break.
    while (!header.empty()) {
        const std::size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        // A carriage return is dropped only where a line feed follows it; on a last line without a
        // break it stays part of the text.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        text += line.empty() ? "//" : "// ";
        text += line;
        text += '\n';
        // When the break was the last character, end + 1 equals the size; substr allows that and
        // returns an empty view, which ends the loop.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    }
    // Measured before the writer exists, so a mission nested too deeply costs no output. The error
    // uses the writer's own depth message, so callers see the same text for both limits.
    if (!fields_fit(mission, 0)) {
        return kr::err(std::string(ron::kWriterDepthError));
    }
    ron::Writer w(ron::data_file_config());
    KR_CHECK(write_mission(w, mission));
    KR_TRY(record, w.finish());
    text += *record;
    text += '\n';
    return text;
}

}  // namespace kr::assets
