#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/data/def_fields.h"
#include "assets/data/defs.h"
#include "ron/error.h"
#include "ron/reader.h"

// The one reader of definition records, for the data files and for the
// definitions inside mission files alike: a record's body is read through its
// kind's field table, so every kind follows the same rules and errors.
namespace kr::assets {

// The options every definition text is read with: implicit_some and
// unwrap_variant_newtypes on, 128 levels of nesting.
ron::ReaderOptions def_reader_options();

// `options` with implicit_some and unwrap_variant_newtypes switched on: a
// text's own attributes add to the two extensions, they never remove them.
ron::ReaderOptions with_definition_extensions(ron::ReaderOptions options);

// The fields of one record up to its closing parenthesis (not taken): every
// name matched exactly against the table, each at most once ("None" counts as
// given), each value read in its slot's form; fields not given keep their
// missing values. Errors about fields name `kind`.
template <typename R>
ron::ReadStatus read_record_fields(ron::Reader& reader, std::string_view kind, R& record);

// A record behind its tag: "(", the fields directly inside (the tag's
// parentheses are the record's), ")".
template <typename R>
ron::ReadResult<R> read_record_variant(ron::Reader& reader);

// A record standing on its own: an optional type name that must be
// `type_name`, "(", the fields, ")".
template <typename R>
ron::ReadResult<R> read_record_struct(ron::Reader& reader, std::string_view type_name);

// A field name's index in R's table, matched exactly; any other name is the
// unknown-field error listing R's names, naming no record yet.
template <typename R>
ron::ReadResult<std::size_t> match_table_field(std::string_view name);

// A record with its own head (an optional type name that must be
// `type_name`, "(", the fields, ")") unless a tag's "(" stands for it, taking
// one nesting level for its fields where read_record_struct takes two. The
// mission file's nesting budget counts one level per record.
template <typename R>
ron::ReadResult<R> read_own_record(ron::Reader& reader, std::string_view type_name);

// One definition: its tag (matched exactly against the 19 tags), then the
// kind's record.
ron::ReadResult<Def> read_def_value(ron::Reader& reader);
// One entry of the sounds file's interface and music lists.
ron::ReadResult<ClientObject> read_client_object_value(ron::Reader& reader);

// A bracketed list of definitions, each element one nesting level deeper.
ron::ReadResult<std::vector<Def>> read_def_elements(ron::Reader& reader);
ron::ReadResult<std::vector<ClientObject>> read_client_object_elements(ron::Reader& reader);

// A whole data file that is one list of definitions.
ron::ReadResult<std::vector<Def>> read_def_list(std::string_view text,
                                                ron::ReaderOptions options = def_reader_options());

// --- One field's value ------------------------------------------------------
// Each reads ":", the value in its kind's form one level deeper, and a comma
// if one follows; `comma` then tells whether one did, which the field loop
// needs before the next name.
ron::ReadResult<std::string> read_text_value(ron::Reader& reader, bool& comma);
ron::ReadResult<std::optional<std::string>> read_optional_text_value(ron::Reader& reader,
                                                                     bool& comma);
ron::ReadResult<std::optional<NumberText>> read_optional_number_value(ron::Reader& reader,
                                                                      bool& comma);
ron::ReadResult<std::vector<NumberText>> read_number_list_value(ron::Reader& reader, bool& comma);
ron::ReadResult<FieldList> read_pairs_value(ron::Reader& reader, bool& comma);

// --- The template readers -------------------------------------------------

// "[", elements each read by `read_element()` one level deeper with the comma
// rule, "]", the elements in written order.
template <typename T, typename F>
ron::ReadResult<std::vector<T>> read_list_of(ron::Reader& r, F&& read_element) {
    std::vector<T> out;
    auto st = r.read_list([&]() -> ron::ReadStatus {
        KR_TRY(element, read_element());
        out.push_back(std::move(element).value());
        return {};
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return out;
}

// The reader of a value form that a record adds of its own through
// FieldSlotForms (the mission file's lists): the module that adds the form
// specializes this with `static ron::ReadResult<T> read(ron::Reader&)`.
template <typename T>
struct SlotFormReader;

namespace def_reader_detail {

// "(" key "," value ")" pairs and groups of numbers.
ron::ReadResult<FieldList> read_pair_list(ron::Reader& reader);
ron::ReadResult<std::pair<std::string, std::string>> read_text_pair(ron::Reader& reader);
ron::ReadResult<TripleText> read_triple(ron::Reader& reader);
ron::ReadResult<QuadText> read_quad(ron::Reader& reader);
ron::ReadResult<std::vector<NumberText>> read_number_list(ron::Reader& reader);
ron::ReadResult<std::vector<QuadText>> read_quad_list(ron::Reader& reader);

template <typename T>
ron::ReadStatus read_value(ron::Reader& r, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        return ron::keep(r.read_string(), out);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        return ron::keep(r.read_option([&] { return r.read_string(); }), out);
    } else if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
        return ron::keep(r.read_option([&] { return read_number_text(r); }), out);
    } else if constexpr (std::is_same_v<T, std::vector<NumberText>>) {
        return ron::keep(read_number_list(r), out);
    } else if constexpr (std::is_same_v<T, std::vector<QuadText>>) {
        return ron::keep(read_quad_list(r), out);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return ron::keep(r.read_string_list(), out);
    } else if constexpr (std::is_same_v<T, FieldList>) {
        return ron::keep(read_pair_list(r), out);
    } else if constexpr (std::is_same_v<T, std::optional<TripleText>>) {
        return ron::keep(r.read_option([&] { return read_triple(r); }), out);
    } else if constexpr (std::is_same_v<T, std::optional<QuadText>>) {
        return ron::keep(r.read_option([&] { return read_quad(r); }), out);
    } else if constexpr (std::is_same_v<T, std::pair<std::string, std::string>>) {
        return ron::keep(read_text_pair(r), out);
    } else if constexpr (std::is_same_v<T, bool>) {
        return ron::keep(r.read_bool(), out);
    } else {
        return ron::keep(SlotFormReader<T>::read(r), out);
    }
}

// The position of `name` in the table, comparing lengths before bytes.
template <typename R>
std::optional<std::size_t> match_field(std::string_view name) {
    constexpr auto& fields = FieldTable<R>::fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.size() == name.size() && fields[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// After a record's own "(", with the unwrapped-variant mark set by its tag:
// the fields, one level for the record, then the blanks before ")".
template <typename R>
ron::ReadResult<R> read_body(ron::Reader& r, std::string_view kind) {
    KR_CHECK(r.skip_blanks());
    r.set_newtype_variant(false);
    R record;
    KR_CHECK(read_record_fields(r, kind, record));
    return record;
}

}  // namespace def_reader_detail

template <typename R>
ron::ReadStatus read_record_fields(ron::Reader& r, std::string_view kind, R& record) {
    using Table = FieldTable<R>;
    constexpr auto& fields = Table::fields;
    typename Table::Record& target = record;
    std::array<bool, fields.size()> given{};
    auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
        const auto index = def_reader_detail::match_field<R>(name);
        if (!index) {
            return r.fail(
                ron::attach_record_name(ron::unknown_field_error(name, kFieldNames<R>), kind));
        }
        if (given[*index]) {
            return r.fail(
                ron::attach_record_name(ron::duplicate_field_error(fields[*index].name), kind));
        }
        given[*index] = true;
        return r.field_value([&] {
            return std::visit(
                [&](auto member) { return def_reader_detail::read_value(r, target.*member); },
                fields[*index].slot);
        });
    });
    if (!st.ok()) {
        return st;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !given[i]) {
            return r.fail(ron::attach_record_name(ron::missing_field_error(fields[i].name), kind));
        }
    }
    return {};
}

template <typename R>
ron::ReadResult<R> read_record_variant(ron::Reader& r) {
    const std::string kind(r.last_identifier());
    KR_CHECK(r.skip_blanks());
    if (!r.take_char('(')) {
        return r.fail(ron::ErrorCode::expected_struct_like);
    }
    // Without unwrap_variant_newtypes the record keeps its own parentheses
    // inside the tag's.
    auto record = r.extensions().unwrap_variant_newtypes
                      ? r.with_level([&] { return def_reader_detail::read_body<R>(r, kind); })
                      : r.with_level([&]() -> ron::ReadResult<R> {
                            KR_CHECK(r.skip_blanks());
                            return read_record_struct<R>(r, kind);
                        });
    if (!record.ok()) {
        return record;
    }
    KR_CHECK(r.take_optional_comma());
    if (!r.take_char(')')) {
        return r.fail(ron::ErrorCode::expected_struct_like_end);
    }
    return record;
}

template <typename R>
ron::ReadResult<R> read_record_struct(ron::Reader& r, std::string_view type_name) {
    KR_TRY(own, r.open_struct(type_name));
    KR_TRY(record, r.with_level([&] { return def_reader_detail::read_body<R>(r, type_name); }));
    KR_CHECK(r.close_struct(*own));
    return record;
}

template <typename R>
ron::ReadResult<std::size_t> match_table_field(std::string_view name) {
    if (const auto index = def_reader_detail::match_field<R>(name)) {
        return *index;
    }
    return kr::err(ron::unknown_field_error(name, kFieldNames<R>));
}

template <typename R>
ron::ReadResult<R> read_own_record(ron::Reader& r, std::string_view type_name) {
    KR_TRY(own, r.open_struct(type_name));
    KR_CHECK(r.skip_blanks());
    R record;
    KR_CHECK(read_record_fields(r, type_name, record));
    KR_CHECK(r.close_struct(*own));
    return record;
}

}  // namespace kr::assets
