// Arbitrary bytes through the data-notation reader: the attribute parser and a
// generic value read and skipped alike, a value skipped and captured, and a record read the way the
// definition and settings readers read theirs. Nothing may crash, hang or
// leave the reader in a state its callers cannot trust.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "ron/reader.h"
#include "ron/value.h"

namespace {

using kr::ron::Error;
using kr::ron::Extensions;
using kr::ron::Reader;
using kr::ron::ReaderOptions;
using kr::ron::ReadResult;
using kr::ron::ReadStatus;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every error has a message and a span inside the text.
void check_error(const Reader& r, const Error& e) {
    check(!e.message().empty());
    check(!e.to_string().empty());
    const kr::ron::Position end = r.position_at(r.text().size());
    check(e.span.start.line <= e.span.end.line);
    check(e.span.end.line < end.line || (e.span.end.line == end.line && e.span.end.col <= end.col));
}

template <typename R>
bool note(const Reader& r, const R& result) {
    if (!result.ok()) {
        check_error(r, result.error());
    }
    return result.ok();
}

Extensions all_extensions(bool on) {
    Extensions e;
    e.implicit_some = on;
    e.unwrap_variant_newtypes = on;
    return e;
}

// The skipper reads by the generic reader's grammar: it accepts exactly what
// the reader reads, refuses the rest with the same error and stops where the
// reader stops.
void read_generic(std::string_view text, bool extensions) {
    Reader r(text, ReaderOptions{all_extensions(extensions), 128});
    if (!note(r, r.read_attributes())) {
        return;
    }
    Reader skipping = r;
    auto value = kr::ron::read_value(r);
    const ReadStatus skipped = skipping.skip_value();
    check(skipped.ok() == value.ok() && skipping.offset() == r.offset());
    check(value.ok() || skipped.error().to_string() == value.error().to_string());
    if (!note(r, value)) {
        return;
    }
    check(r.depth_budget() == 128u);
    note(r, r.expect_end());
}

void skip_and_capture(std::string_view text) {
    Reader r(text);
    if (note(r, r.skip_value())) {
        check(r.depth_budget() == 128u);
        note(r, r.expect_end());
    }
    Reader c(text);
    auto raw = c.capture_raw_value();
    if (note(c, raw)) {
        check(raw->size() <= text.size());
        check(c.depth_budget() == 128u);
        (void)kr::ron::trim_white_space(*raw);
    }
}

// A record of every value kind a record reader uses, in a variant's
// parentheses (definitions) or with a head of its own (settings).
constexpr std::array<std::string_view, 8> kFields = {
    "name", "parent", "speed", "extra", "tank", "scale", "size", "flag",
};

ReadStatus read_field(Reader& r, std::size_t field) {
    const auto pass = [](auto result) -> ReadStatus {
        if (!result.ok()) {
            return kr::err(std::move(result).error());
        }
        return {};
    };
    switch (field) {
        case 0:
            return pass(r.read_string());
        case 1:
            return pass(r.read_option([&] { return r.read_string(); }));
        case 2:
            return pass(r.read_option([&]() -> ReadResult<std::string> {
                KR_TRY(raw, r.capture_raw_value());
                return std::string(kr::ron::trim_white_space(*raw));
            }));
        case 3:
            return r.read_list([&] {
                return r.read_tuple(2, "a tuple of size 2",
                                    [&](std::size_t) { return pass(r.read_string()); });
            });
        case 4:
            return pass(r.read_option([&] { return r.read_integer<std::uint8_t>(); }));
        case 5:
            return pass(r.read_option([&] { return r.read_f32(); }));
        case 6:
            return r.read_tuple_struct(
                "Size", 3, [&](std::size_t) { return pass(r.read_integer<std::int32_t>()); });
        default:
            return pass(r.read_bool());
    }
}

ReadStatus read_record_fields(Reader& r) {
    std::array<bool, kFields.size()> given{};
    return r.read_fields([&](std::string_view name) -> ReadStatus {
        std::size_t field = 0;
        while (field < kFields.size() && kFields[field] != name) {
            ++field;
        }
        if (field == kFields.size()) {
            if (name.size() % 2 == 0) {
                return r.skip_field_value();
            }
            return r.fail(kr::ron::unknown_field_error(name, kFields));
        }
        if (given[field]) {
            return r.fail(kr::ron::duplicate_field_error(name));
        }
        given[field] = true;
        return r.field_value([&] { return read_field(r, field); });
    });
}

void read_record(std::string_view text, bool as_variant) {
    Reader r(text, ReaderOptions{all_extensions(as_variant), 128});
    if (!note(r, r.read_attributes())) {
        return;
    }
    ReadStatus st;
    if (as_variant) {
        auto kind = r.read_identifier();
        if (!note(r, kind)) {
            return;
        }
        const std::string kind_name(*kind);
        if (!note(r, r.skip_blanks()) || !r.take_char('(')) {
            return;
        }
        r.set_newtype_variant(true);
        st = r.with_level([&] {
            // The record reader notes that its "(" was taken and clears the mark.
            r.set_newtype_variant(false);
            return read_record_fields(r);
        });
        if (!st.ok()) {
            const Error named = kr::ron::attach_record_name(std::move(st).error(), kind_name);
            check_error(r, named);
            return;
        }
        check(!r.newtype_variant());
        if (!note(r, r.take_optional_comma()) || !r.take_char(')')) {
            return;
        }
    } else {
        auto own = r.open_struct("Settings");
        if (!note(r, own)) {
            return;
        }
        st = read_record_fields(r);
        if (!note(r, st) || !note(r, r.close_struct(*own))) {
            return;
        }
    }
    check(r.depth_budget() == 128u);
    note(r, r.expect_end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    read_generic(text, false);
    read_generic(text, true);
    skip_and_capture(text);
    read_record(text, true);
    read_record(text, false);
    return 0;
}
