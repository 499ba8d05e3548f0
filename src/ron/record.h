#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "ron/error.h"
#include "ron/reader.h"

namespace kr::ron {

// What a record reader does with a field name the record does not have.
enum class UnknownFields {
    // Reads the value, whatever its shape, and drops it.
    skip,
    // Fails, listing the record's fields.
    reject,
};

// One named record of a fixed field table: the optional type name and "(",
// the fields in any order, ")". Each known field's value is read by
// `read_field(index)` after its ":"; a field given twice fails, and after
// the fields the first required one that was not given is named. A field
// written as None counts as given, so a second spelling of it is refused.
template <std::size_t N, typename F>
ReadStatus read_named_record(Reader& r, std::string_view type_name,
                             const std::array<std::string_view, N>& names,
                             const std::array<bool, N>& required, UnknownFields unknown,
                             F&& read_field) {
    KR_TRY(own, r.open_struct(type_name));
    std::array<bool, N> given{};
    auto st = r.read_fields([&](std::string_view name) -> ReadStatus {
        std::size_t field = 0;
        while (field < N && names[field] != name) {
            ++field;
        }
        if (field == N) {
            if (unknown == UnknownFields::skip) {
                return r.skip_field_value();
            }
            return r.fail(attach_record_name(unknown_field_error(name, names), type_name));
        }
        if (given[field]) {
            return r.fail(attach_record_name(duplicate_field_error(name), type_name));
        }
        given[field] = true;
        return r.field_value([&]() -> ReadStatus { return read_field(field); });
    });
    if (!st.ok()) {
        return st;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (required[i] && !given[i]) {
            return r.fail(attach_record_name(missing_field_error(names[i]), type_name));
        }
    }
    return r.close_struct(*own);
}

}  // namespace kr::ron
