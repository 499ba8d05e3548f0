#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "ron/error.h"

namespace kr::ron {

template <typename T>
using ReadResult = kr::Result<T, Error>;

// The value type of a result, for helpers that wrap a caller's reader.
template <typename R>
struct ResultValue;
template <typename T, typename E>
struct ResultValue<kr::Result<T, E>> {
    using type = T;
};

// Success or an Error, used like a Result<void>: `return {};` on success,
// `return kr::err(...)` or `return reader.fail(...)` on failure, ok() and
// error(). It holds std::monostate rather than void so that the generic
// helpers (read_option, with_level) can treat an inner reader that stores
// what it reads itself like any other reader of a value.
class ReadStatus : public kr::Result<std::monostate, Error> {
public:
    ReadStatus() : Result(std::monostate{}) {}
    using Result::Result;
};
// An inner reader that stores what it reads itself: the option says only
// whether a value was there.
template <>
struct ResultValue<ReadStatus> {
    using type = std::monostate;
};

// The notation's extensions. unwrap_newtypes and explicit_struct_names are
// the record readers' business as much as the reader's: open_struct honours
// explicit_struct_names; no reader here reads a newtype struct, so
// unwrap_newtypes is only recorded for the readers that do.
struct Extensions {
    bool unwrap_newtypes = false;
    bool implicit_some = false;
    bool unwrap_variant_newtypes = false;
    bool explicit_struct_names = false;
};

// Switches on the extension of that name; false for a name the notation does not have.
bool enable_extension(Extensions& extensions, std::string_view name);

struct ReaderOptions {
    // On from the start; a text's own attributes can add to these, never remove them.
    Extensions extensions;
    // Nesting levels allowed; none means no limit (and no protection of the stack).
    std::optional<std::size_t> recursion_limit = 128;
};

// One number as written. Integers keep sign and magnitude apart so that any
// width can be checked against them; floats keep their text so that a 32-bit
// read rounds once, from the text.
struct Number {
    bool is_float = false;
    bool negative = false;
    std::uint64_t magnitude = 0;
    double value = 0;
    std::string_view text;
};

// What begins at the reading position, by its first characters.
enum class Form {
    end,
    parenthesis,
    list,
    map,
    string,
    byte_string,
    character,
    byte_literal,
    number,
    identifier,
    other,
};

// How an optional value is written: `None`, `Some(` ... `)`, or bare.
enum class OptionForm { none, wrapped, bare };

// What a value of any form makes of an integer literal beyond the 64 bits a
// Number holds.
enum class WideIntegers {
    // A number, the nearest double: a value read in whatever shape it has
    // (a generic value, a field a record does not declare) is never refused
    // for its size.
    number,
    // "Integer is out of bounds": a value captured to be checked as a number
    // fails in its own form first.
    refuse,
};

// The reader of the data notation over one text. It is a set of small
// operations that record readers drive, one call per token or step, with the
// state those readers share: the position, the extensions, the nesting budget,
// the newtype-variant mark and the last identifier. Every failure comes back as
// an Error whose span runs from the start of the last step to the position.
//
// Operations skip no blanks unless they say so; the structural helpers
// (lists, maps, records, tuples, options) skip them where the notation allows
// them.
class Reader {
public:
    explicit Reader(std::string_view text, ReaderOptions options = {});

    // --- State
    std::string_view text() const { return text_; }
    std::size_t offset() const { return pos_; }
    bool at_end() const { return pos_ >= text_.size(); }
    std::string_view rest() const { return text_.substr(pos_); }
    bool next_is(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    // The byte `ahead` bytes on, or '\0' past the end.
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    Form next_form() const;
    // Whether a name (bare or r#) begins here; a quoted, raw or byte text does not.
    bool at_identifier() const;
    // Whether a field name and its ":" follow, as at the start of `(a: 1)`
    // but not of `(a, b)`; takes nothing.
    bool at_field_name() const;

    const Extensions& extensions() const { return extensions_; }
    Extensions& extensions() { return extensions_; }

    // Set by an entry that took the "(" of a variant for the record inside it,
    // and by `Some(` under unwrap_variant_newtypes; the record, tuple or list
    // read next clears it.
    bool newtype_variant() const { return newtype_variant_; }
    void set_newtype_variant(bool on) { newtype_variant_ = on; }

    // The name that read_identifier took last (without its r#).
    std::string_view last_identifier() const { return last_identifier_; }
    void set_last_identifier(std::string_view name) { last_identifier_ = name; }

    // Levels still allowed; none when unlimited.
    std::optional<std::size_t> depth_budget() const;
    // Fails with the depth error when no level is left.
    ReadStatus take_level();
    // A count at its largest value stays there.
    void give_level();

    // Runs `read` one nesting level deeper; the level comes back only on success.
    template <typename F>
    auto with_level(F&& read) -> std::invoke_result_t<F&> {
        KR_CHECK(take_level());
        auto result = read();
        if (result.ok()) {
            give_level();
        }
        return result;
    }

    // Where the last step began. A reader that takes a whole value through
    // several steps marks the value's start, so that an error raised about
    // the value covers all of it.
    std::size_t step_start() const { return step_start_; }
    void set_step_start(std::size_t offset) { step_start_ = offset; }

    Position position() const { return position_at(pos_); }
    Position position_at(std::size_t offset) const;
    // From the start of the last step to the position.
    Span span() const;

    // --- Errors, stamped with the current span
    Error error(ErrorCode code) const;
    Err<Error> fail(ErrorCode code) const { return kr::err(error(code)); }
    Err<Error> fail(Error detail) const;

    // --- The text as a whole
    // The "#![enable(...)]" attributes at the head of the text, after blanks.
    ReadStatus read_attributes();
    // Only blanks may follow the value.
    ReadStatus expect_end();

    // --- Tokens
    // White space, line comments and nested block comments.
    ReadStatus skip_blanks() {
        // Most calls already stand at a token; those cost no call.
        if (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c > ' ' && c < 0x80 && c != '/') {
                note_empty_blanks();
                return {};
            }
        }
        return skip_blanks_run();
    }
    bool take_char(char c);
    // The word (`None`, `Some`, `true`) when no identifier character follows it.
    bool take_word(std::string_view word);
    ReadResult<std::string_view> read_identifier();
    // A double-quoted text with escapes, or a raw text r#"..."#.
    ReadResult<std::string> read_string();
    ReadResult<std::string> read_byte_string();
    ReadResult<char32_t> read_char();
    ReadResult<std::uint8_t> read_byte_literal();
    ReadResult<Number> read_number();

    // One value of any form and the blanks after it, as written: from the
    // start of the blanks just skipped before it (or from here) to the end of
    // the blanks after it. Comments in that stretch stay in it. Wide integers
    // are refused.
    ReadResult<std::string_view> capture_raw_value();
    // One value of any form, read by the generic value reader's grammar
    // (read_value) and dropped: it accepts exactly what that reader reads.
    ReadStatus skip_value(WideIntegers wide = WideIntegers::number);

    // --- Separators
    // Skips blanks; whether another element of a list closed by `closing`
    // follows. Without a comma after the previous element only `closing` may
    // come ("Expected comma"). `closing` is not taken.
    ReadResult<bool> has_another_element(char closing, bool comma_seen);
    // Blanks, then "," and the blanks after it if one is there.
    ReadResult<bool> take_optional_comma();
    // Blanks, ":" ("Expected colon"), blanks.
    ReadStatus take_colon();

    // --- Typed values
    // `true` or `false` ("Expected boolean").
    ReadResult<bool> read_bool();
    // An integer in any of the notation's forms (decimal, 0x, 0o, 0b, "_"
    // between digits, a byte literal) within the range: "Integer is out of
    // bounds" outside it, "Expected integer" for anything else, floats included.
    ReadResult<std::uint64_t> read_unsigned(std::uint64_t max);
    ReadResult<std::int64_t> read_signed(std::int64_t min, std::int64_t max);
    template <typename Int>
    ReadResult<Int> read_integer() {
        using Limits = std::numeric_limits<Int>;
        if constexpr (std::is_signed_v<Int>) {
            KR_TRY(v, read_signed(Limits::min(), Limits::max()));
            return static_cast<Int>(*v);
        } else {
            KR_TRY(v, read_unsigned(Limits::max()));
            return static_cast<Int>(*v);
        }
    }
    // Any number, inf and NaN included ("Expected float" for anything else).
    ReadResult<double> read_f64();
    ReadResult<float> read_f32();

    // --- Optional values
    // `None`; `Some`, blanks, "(" and the blanks after it; or nothing (the
    // bare value, which needs implicit_some, else "Expected option"). `Some`
    // without "(" stays taken and the bare value behind it is read.
    ReadResult<OptionForm> open_option();
    // After the value inside `Some(`: an optional comma and ")".
    ReadStatus close_option();
    // An optional value whose inner value `read_inner` reads, one level
    // deeper; inside `Some(` under unwrap_variant_newtypes with the newtype
    // mark set, so that a record or tuple there shares the parentheses.
    template <typename F>
    auto read_option(F&& read_inner)
        -> ReadResult<std::optional<typename ResultValue<std::invoke_result_t<F&>>::type>> {
        using T = typename ResultValue<std::invoke_result_t<F&>>::type;
        KR_TRY(form, open_option());
        if (*form == OptionForm::none) {
            return std::optional<T>();
        }
        const bool wrapped = *form == OptionForm::wrapped;
        if (wrapped) {
            newtype_variant_ = extensions_.unwrap_variant_newtypes;
        }
        auto inner = with_level(read_inner);
        newtype_variant_ = false;
        if (!inner.ok()) {
            return kr::err(std::move(inner).error());
        }
        if (wrapped) {
            KR_CHECK(close_option());
        }
        return std::optional<T>(std::move(inner).value());
    }

    // --- Records, tuples, lists, maps
    // What opens a record named `name`: nothing when the newtype mark stands
    // (the mark is cleared), else an optional name that must be `name`
    // (required under explicit_struct_names), blanks and "(". Says whether it
    // took a "(" of its own.
    ReadResult<bool> open_struct(std::string_view name);
    // "(" of a plain tuple, unless the newtype mark stands (then cleared).
    ReadResult<bool> open_tuple();
    // Blanks, and the ")" when the record or tuple took its own "(".
    ReadStatus close_struct(bool own);

    // The fields of a record up to its ")" (not taken), with one level for
    // the record: for each name `on_field(name)` runs and reads the value,
    // normally through field_value or skip_field_value.
    template <typename F>
    ReadStatus read_fields(F&& on_field) {
        KR_CHECK(take_level());
        bool comma = true;
        for (;;) {
            KR_TRY(more, has_another_element(')', comma));
            if (!*more) {
                break;
            }
            KR_TRY(name, with_level([&] { return read_identifier(); }));
            KR_CHECK(on_field(*name));
            KR_TRY(c, take_optional_comma());
            comma = *c;
        }
        give_level();
        return skip_blanks();
    }
    // ":" and the value, read one level deeper.
    template <typename F>
    auto field_value(F&& read) -> std::invoke_result_t<F&> {
        KR_CHECK(take_colon());
        return with_level(read);
    }
    ReadStatus skip_field_value();

    // Exactly `count` elements closed by ")", each read by
    // `read_element(index)` one level deeper; fewer fail with the
    // invalid-length error naming `expected`. The ")" is not taken.
    template <typename F>
    ReadStatus read_elements(std::size_t count, std::string_view expected, F&& read_element) {
        bool comma = true;
        for (std::size_t i = 0; i < count; ++i) {
            KR_TRY(more, has_another_element(')', comma));
            if (!*more) {
                return fail(invalid_length_error(i, expected));
            }
            KR_CHECK(with_level([&] { return read_element(i); }));
            KR_TRY(c, take_optional_comma());
            comma = *c;
        }
        return {};
    }
    // A plain tuple of `count` elements ("a tuple of size 2").
    template <typename F>
    ReadStatus read_tuple(std::size_t count, std::string_view expected, F&& read_element) {
        KR_TRY(own, open_tuple());
        return finish_tuple(*own, count, expected, read_element);
    }
    // A tuple record such as Resolution(1280, 720, 32); fewer elements fail
    // naming "tuple struct {name} with {count} elements".
    template <typename F>
    ReadStatus read_tuple_struct(std::string_view name, std::size_t count, F&& read_element) {
        KR_TRY(own, open_struct(name));
        return finish_tuple(*own, count, tuple_struct_expected(name, count), read_element);
    }

    // "[", elements with the comma rule, "]"; each by `read_element()` one level deeper.
    template <typename F>
    ReadStatus read_list(F&& read_element) {
        KR_CHECK(open_seq('[', ErrorCode::expected_array));
        bool comma = true;
        for (;;) {
            KR_TRY(more, has_another_element(']', comma));
            if (!*more) {
                break;
            }
            KR_CHECK(with_level(read_element));
            KR_TRY(c, take_optional_comma());
            comma = *c;
        }
        return close_seq(']', ErrorCode::expected_array_end);
    }
    // A list of quoted or raw texts.
    ReadResult<std::vector<std::string>> read_string_list();
    // "{", entries `key: value` with the comma rule, "}".
    template <typename K, typename V>
    ReadStatus read_map(K&& read_key, V&& read_value) {
        KR_CHECK(open_seq('{', ErrorCode::expected_map));
        bool comma = true;
        for (;;) {
            KR_TRY(more, has_another_element('}', comma));
            if (!*more) {
                break;
            }
            KR_CHECK(with_level(read_key));
            KR_CHECK(field_value(read_value));
            KR_TRY(c, take_optional_comma());
            comma = *c;
        }
        return close_seq('}', ErrorCode::expected_map_end);
    }

    static std::string tuple_struct_expected(std::string_view name, std::size_t count);

private:
    void mark(std::size_t start) { step_start_ = start; }
    void note_empty_blanks() {
        line_comment_open_ = false;
        if (pos_ != blanks_end_) {
            blanks_start_ = pos_;
            blanks_end_ = pos_;
        }
    }
    ReadStatus skip_blanks_run();
    // An integer literal (or byte literal) as sign and magnitude, unchecked against any width.
    ReadResult<Number> read_integer_literal();
    std::size_t identifier_end(std::size_t from) const;
    bool word_at(std::size_t at, std::string_view word) const;
    ReadStatus read_quoted(std::string* out, bool bytes);
    ReadStatus read_raw(std::string* out, std::size_t prefix);
    ReadStatus read_escape(std::string* out, bool bytes, ErrorCode unclosed);
    ReadResult<char32_t> read_char_body(ErrorCode malformed);
    ReadStatus open_seq(char open, ErrorCode missing);
    ReadStatus close_seq(char close, ErrorCode missing);

    template <typename F>
    ReadStatus finish_tuple(bool own, std::size_t count, std::string_view expected,
                            F& read_element) {
        KR_CHECK(take_level());
        KR_CHECK(read_elements(count, expected, read_element));
        give_level();
        return close_struct(own);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Extensions extensions_;
    bool limited_ = true;
    std::size_t budget_ = 128;
    bool newtype_variant_ = false;
    std::string_view last_identifier_;
    // Where the last step began, for error spans.
    std::size_t step_start_ = 0;
    // The last run of blanks, so that a captured value can reach back over
    // the blanks in front of it.
    std::size_t blanks_start_ = 0;
    std::size_t blanks_end_ = 0;
    // The last run of blanks ended in a line comment at the end of the text.
    bool line_comment_open_ = false;
};

// White space (not comments) trimmed from both ends.
std::string_view trim_white_space(std::string_view text);

// An integer literal too long for the 64 bits a Number holds, as the nearest
// float or double, rounded once from its digits: `literal` is the whole
// literal as written, sign, base prefix and "_" included.
float wide_integer_to_f32(std::string_view literal);
double wide_integer_to_f64(std::string_view literal);

// Puts what a field's reader read into the record's member, or passes its
// error on: the step every record reader takes once per field.
template <typename T, typename Out>
ReadStatus keep(ReadResult<T> value, Out& out) {
    if (!value.ok()) {
        return kr::err(std::move(value).error());
    }
    out = std::move(value).value();
    return {};
}

// A whole text that holds one value, as every file of the notation does: its
// leading attributes, the value that `read_root(reader)` reads, and nothing
// after it but blanks and comments.
template <typename F>
auto read_document(std::string_view text, ReaderOptions options, F&& read_root)
    -> std::invoke_result_t<F&, Reader&> {
    Reader r(text, std::move(options));
    KR_CHECK(r.read_attributes());
    KR_TRY(value, read_root(r));
    KR_CHECK(r.expect_end());
    return value;
}

}  // namespace kr::ron
