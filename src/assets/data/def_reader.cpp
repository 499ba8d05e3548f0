/*
 * Reads definition text into typed values by joining the header's template readers to the tag
 * unions, tuples and lists used here. For a tagged value the identifier is read first, its
 * position in a tag array selects the union alternative, and the record behind it is read through
 * that alternative's field table. All readers work on one ron::Reader, which also remembers the
 * last identifier, so a record has to be read directly after its tag. A failure travels up as an
 * error result, and partly filled values are dropped on the way.
 */
#include "assets/data/def_reader.h"

#include <utility>

namespace kr::assets {

namespace def_reader_detail {

// `count` number texts in parentheses, such as (1, 0, 0, 0).
template <std::size_t N>
ron::ReadResult<std::array<NumberText, N>> read_number_group(ron::Reader& r,
                                                             std::string_view expected) {
    // Each slot starts empty and is filled by the index read_tuple passes in. The unpacking below
    // dereferences every slot, so it depends on a successful read_tuple having visited all N
    // positions.
    std::array<std::optional<NumberText>, N> numbers;
    auto st = r.read_tuple(N, expected, [&](std::size_t i) -> ron::ReadStatus {
        return ron::keep(read_number_text(r), numbers[i]);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    // The index pack moves the slots out in order, so N = 3 builds the array from numbers[0],
    // numbers[1] and numbers[2].
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<NumberText, N>{std::move(*numbers[I])...};
    }
    (std::make_index_sequence<N>());
}

ron::ReadResult<std::pair<std::string, std::string>> read_text_pair(ron::Reader& r) {
    std::pair<std::string, std::string> pair;
    auto st = r.read_tuple(2, "a tuple of size 2", [&](std::size_t i) -> ron::ReadStatus {
        // Index 0 fills the key and the other index the value; both go through read_string, so a
        // bare number is not read as text here.
        return ron::keep(r.read_string(), i == 0 ? pair.first : pair.second);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return pair;
}

ron::ReadResult<FieldList> read_pair_list(ron::Reader& r) {
    return read_list_of<std::pair<std::string, std::string>>(r, [&] { return read_text_pair(r); });
}

ron::ReadResult<TripleText> read_triple(ron::Reader& r) {
    return read_number_group<3>(r, "an array of length 3");
}

ron::ReadResult<QuadText> read_quad(ron::Reader& r) {
    return read_number_group<4>(r, "an array of length 4");
}

ron::ReadResult<std::vector<NumberText>> read_number_list(ron::Reader& r) {
    return read_list_of<NumberText>(r, [&] { return read_number_text(r); });
}

ron::ReadResult<std::vector<QuadText>> read_quad_list(ron::Reader& r) {
    // Each element goes through read_quad, so a group inside a list is held to the same four
    // numbers as a single one.
    return read_list_of<QuadText>(r, [&] { return read_quad(r); });
}

}  // namespace def_reader_detail

namespace {

// The alternative of `Union` whose tag stands at `index`, read behind its tag.
template <typename Union, std::size_t... I>
ron::ReadResult<Union> read_alternative(ron::Reader& r, std::size_t index,
                                        std::index_sequence<I...>) {
    // This error stands only if the index matches no alternative. The fold below stops at the
    // first match: for index 2, positions 0 and 1 yield false, position 2 reads its record and
    // yields true even if that read failed, and later positions are not tried.
    ron::ReadResult<Union> result = kr::err(ron::make_error(ron::ErrorCode::expected_struct_like));
    (void)((index == I ? (
                             result = [&]() -> ron::ReadResult<Union> {
                                 using R = std::variant_alternative_t<I, Union>;
                                 // KR_TRY returns from the lambda only, so a failed record becomes
                                 // the value of `result`.
                                 KR_TRY(record, read_record_variant<R>(r));
                                 return Union(std::in_place_index<I>, std::move(record).value());
                             }(),
                             true)
                       : false) ||
           ...);
    return result;
}

// The tags must stand in the same order as the union's alternatives, because the position of the
// matching tag is used directly as the variant index. A tag added or moved in one place only would
// read a record through the wrong kind's table.
template <typename Union, std::size_t N>
ron::ReadResult<Union> read_tagged(ron::Reader& r, const std::array<std::string_view, N>& tags,
                                   std::string_view union_name) {
    // The identifier must still be the reader's last one when the alternative is read, since
    // read_record_variant takes the record's name for its errors from there.
    KR_TRY(tag, r.read_identifier());
    for (std::size_t i = 0; i < N; ++i) {
        if (tags[i].size() == tag->size() && tags[i] == *tag) {
            return read_alternative<Union>(r, i, std::make_index_sequence<N>());
        }
    }
    return r.fail(ron::unknown_variant_error(*tag, tags, union_name));
}

template <typename T>
ron::ReadResult<T> read_field_value(ron::Reader& r, bool& comma) {
    // Value-initialized, so optionals and lists start out empty. On failure `comma` keeps whatever
    // the caller had in it.
    T value{};
    if (auto st = r.field_value([&] { return def_reader_detail::read_value(r, value); });
        !st.ok()) {
        return kr::err(std::move(st).error());
    }
    // The comma is taken after field_value has returned, so it belongs to the surrounding field
    // list and not to the value.
    KR_TRY(c, r.take_optional_comma());
    comma = *c;
    return value;
}

}  // namespace

ron::ReaderOptions with_definition_extensions(ron::ReaderOptions options) {
    // Only these two flags change; the recursion limit and the other options stay as passed in.
    // Applying this twice does no harm, which happens when read_def_list is called with its
    // default options.
    options.extensions.implicit_some = true;
    options.extensions.unwrap_variant_newtypes = true;
    return options;
}

ron::ReaderOptions def_reader_options() {
    ron::ReaderOptions options;
    options.recursion_limit = 128;
    return with_definition_extensions(std::move(options));
}

ron::ReadResult<Def> read_def_value(ron::Reader& r) {
    // The union's name serves the unknown-tag error only; it is not expected in the text.
    return read_tagged<Def>(r, kDefTags, "Def");
}

ron::ReadResult<ClientObject> read_client_object_value(ron::Reader& r) {
    return read_tagged<ClientObject>(r, kClientObjectTags, "ClientObject");
}

ron::ReadResult<std::vector<Def>> read_def_elements(ron::Reader& r) {
    return read_list_of<Def>(r, [&] { return read_def_value(r); });
}

ron::ReadResult<std::vector<ClientObject>> read_client_object_elements(ron::Reader& r) {
    return read_list_of<ClientObject>(r, [&] { return read_client_object_value(r); });
}

ron::ReadResult<std::string> read_text_value(ron::Reader& r, bool& comma) {
    return read_field_value<std::string>(r, comma);
}
ron::ReadResult<std::optional<std::string>> read_optional_text_value(ron::Reader& r, bool& comma) {
    return read_field_value<std::optional<std::string>>(r, comma);
}
ron::ReadResult<std::optional<NumberText>> read_optional_number_value(ron::Reader& r, bool& comma) {
    return read_field_value<std::optional<NumberText>>(r, comma);
}
ron::ReadResult<std::vector<NumberText>> read_number_list_value(ron::Reader& r, bool& comma) {
    return read_field_value<std::vector<NumberText>>(r, comma);
}
ron::ReadResult<FieldList> read_pairs_value(ron::Reader& r, bool& comma) {
    return read_field_value<FieldList>(r, comma);
}

ron::ReadResult<std::vector<Def>> read_def_list(std::string_view text, ron::ReaderOptions options) {
    // Options given by a caller get the two extensions but keep their own recursion limit; the
    // limit of 128 comes only with def_reader_options.
    return ron::read_document(text, with_definition_extensions(std::move(options)),
                              [](ron::Reader& r) { return read_def_elements(r); });
}

}  // namespace kr::assets
