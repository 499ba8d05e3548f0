/*
 * Walks a text with one byte position and turns what stands there into tokens, numbers, optional
 * values and the opening and closing of records, tuples and lists. The small token takers note
 * where their step began, and a failure turns that offset and the position into lines and columns
 * by scanning the text again, so plain reading keeps no line count. Attributes have to be read
 * before the value, because they switch on extensions that the later calls consult. Openers and
 * closers work in pairs: what open_struct or open_tuple returns belongs in close_struct, and the
 * level open_seq takes comes back in close_seq. Identifiers are returned as views into the text,
 * which must therefore outlive them.
 */
#include "ron/reader.h"

#include <charconv>
#include <cmath>

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::ron {

namespace {

// Whether the code point at `at` may continue an identifier; false at the end.
bool continues_identifier(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    // ASCII is settled without decoding; only bytes from 0x80 up need the Unicode table.
    if (c < 0x80) {
        return is_ascii_word_char(text[at]);
    }
    return is_ident_continue(decode_utf8(text, at).cp);
}

// A raw text begins here after its prefix: any number of "#" and a quote.
bool raw_string_at(std::string_view text, std::size_t at) {
    // Zero "#" count as well, so both r"x" and r#"x" qualify once the prefix is passed. In r#name
    // the run of "#" ends at a letter, and the answer is false.
    while (at < text.size() && text[at] == '#') {
        ++at;
    }
    return at < text.size() && text[at] == '"';
}

// Moves `p`, which must be the position of offset `from`, on to offset `to`. Columns count code
// points, not bytes: a two-byte character adds 1. Over "ab\ncd" up to offset 4, the newline sets
// the column to 1 and "c" makes it 2. An offset past the end is cut back to the end.
Position advance(std::string_view text, Position p, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    for (std::size_t i = from; i < to;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++p.line;
            p.col = 1;
            ++i;
            continue;
        }
        ++p.col;
        i += c < 0x80 ? 1 : decode_utf8(text, i).len;
    }
    return p;
}

}  // namespace

// Only ever switches flags on, so naming an extension twice is harmless. An unknown name leaves
// the flags as they were.
bool enable_extension(Extensions& extensions, std::string_view name) {
    if (name == "unwrap_newtypes") {
        extensions.unwrap_newtypes = true;
    } else if (name == "implicit_some") {
        extensions.implicit_some = true;
    } else if (name == "unwrap_variant_newtypes") {
        extensions.unwrap_variant_newtypes = true;
    } else if (name == "explicit_struct_names") {
        extensions.explicit_struct_names = true;
    } else {
        return false;
    }
    return true;
}

// Without a limit the budget is set to 0 but not consulted, because limited_ is false. An explicit
// limit of 0 is different: the first take_level fails.
Reader::Reader(std::string_view text, ReaderOptions options)
    : text_(text),
      extensions_(options.extensions),
      limited_(options.recursion_limit.has_value()),
      budget_(options.recursion_limit.value_or(0)) {}

// --- State

std::optional<std::size_t> Reader::depth_budget() const {
    if (!limited_) {
        return std::nullopt;
    }
    return budget_;
}

ReadStatus Reader::take_level() {
    if (limited_) {
        // Tested before the subtraction, since an unsigned 0 would wrap to a huge budget.
        if (budget_ == 0) {
            return fail(ErrorCode::exceeded_recursion_limit);
        }
        --budget_;
    }
    return {};
}

void Reader::give_level() {
    // Adding one to the largest count would wrap it to 0, and the next take_level would fail.
    if (limited_ && budget_ != std::numeric_limits<std::size_t>::max()) {
        ++budget_;
    }
}

// Scans from the start of the text on each call, so the cost grows with the offset.
Position Reader::position_at(std::size_t offset) const {
    return advance(text_, Position{}, 0, offset);
}

Span Reader::span() const {
    // set_step_start accepts any offset, so a start beyond the position is pulled back to keep the
    // span from running backwards.
    const std::size_t start = std::min(step_start_, pos_);
    const Position a = position_at(start);
    // Continues from the first position instead of rescanning the text in front of it.
    return Span{a, advance(text_, a, start, pos_)};
}

Error Reader::error(ErrorCode code) const {
    Error e = make_error(code);
    e.span = span();
    return e;
}

// Replaces whatever span `detail` already carried with that of the current step.
Err<Error> Reader::fail(Error detail) const {
    detail.span = span();
    return kr::err(std::move(detail));
}

// Judges by a short look ahead and takes nothing, so a caller can choose a reader and still start
// at the first character. The quoted forms with a "b" or "r" prefix have to be tested before
// names, because those letters also begin ordinary identifiers.
Form Reader::next_form() const {
    if (at_end()) {
        return Form::end;
    }
    const char c = text_[pos_];
    switch (c) {
        case '(':
            return Form::parenthesis;
        case '[':
            return Form::list;
        case '{':
            return Form::map;
        case '"':
            return Form::string;
        case '\'':
            return Form::character;
        case '+':
        case '-':
        case '.':
            return Form::number;
        case 'b':
            if (peek(1) == '"' || (peek(1) == 'r' && raw_string_at(text_, pos_ + 2))) {
                return Form::byte_string;
            }
            if (peek(1) == '\'') {
                return Form::byte_literal;
            }
            break;
        case 'r':
            // r"x" and r#"x"# are strings, while r#name fails this test and ends up as an
            // identifier below.
            if (raw_string_at(text_, pos_ + 1)) {
                return Form::string;
            }
            break;
        default:
            if (is_ascii_digit(c)) {
                return Form::number;
            }
            break;
    }
    // Whole words only: "inf" is a number, "info" a name. A signed "-inf" was already classed as a
    // number by its sign.
    if ((c == 'i' && word_at(pos_, "inf")) || (c == 'N' && word_at(pos_, "NaN"))) {
        return Form::number;
    }
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_') {
        // 'b' and 'r' texts were told apart above.
        return Form::identifier;
    }
    return at_identifier() ? Form::identifier : Form::other;
}

bool Reader::at_identifier() const {
    if (at_end()) {
        return false;
    }
    const char c = text_[pos_];
    // Comes before the general test, which would accept the "r" alone. At least one raw identifier
    // character must follow the "#"; a bare "r#" at the end of the text is no name.
    if (c == 'r' && peek(1) == '#') {
        return pos_ + 2 < text_.size() && is_raw_identifier_char(decode_utf8(text_, pos_ + 2).cp);
    }
    // Without this, the prefix letter of a quoted text would pass as the start of a name.
    if ((c == 'r' && peek(1) == '"') ||
        (c == 'b' && (peek(1) == '"' || peek(1) == '\'' ||
                      (peek(1) == 'r' && (peek(2) == '"' || peek(2) == '#'))))) {
        return false;
    }
    return is_ident_start(decode_utf8(text_, pos_).cp);
}

bool Reader::word_at(std::size_t at, std::string_view word) const {
    // `word` must not be empty, as its first character is read. That comparison rejects most
    // positions cheaply; compare() then stops at the end of the text, so a cut-off word does not
    // match.
    if (at >= text_.size() || text_[at] != word[0] || text_.compare(at, word.size(), word) != 0) {
        return false;
    }
    return !continues_identifier(text_, at + word.size());
}

// Returns the offset just past the last identifier character, or `from` itself if there is none.
// Whether the first character may start a name is for the caller to check beforehand.
std::size_t Reader::identifier_end(std::size_t from) const {
    std::size_t end = from;
    while (end < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[end]);
        if (c < 0x80) {
            if (!is_ascii_word_char(text_[end])) {
                break;
            }
            ++end;
            continue;
        }
        const Decoded d = decode_utf8(text_, end);
        if (!is_ident_continue(d.cp)) {
            break;
        }
        end += d.len;
    }
    return end;
}

// --- The text as a whole

ReadStatus Reader::read_attributes() {
    // Each round reads one whole attribute, so several may follow one another. A text without any
    // leaves at the first test, with only the leading blanks taken.
    for (;;) {
        KR_CHECK(skip_blanks());
        if (!take_char('#')) {
            break;
        }
        // "#", "!", "[", "enable", "(", blanks allowed between them.
        for (int step = 0; step < 4; ++step) {
            KR_CHECK(skip_blanks());
            const bool taken = step == 0   ? take_char('!')
                               : step == 1 ? take_char('[')
                               : step == 2 ? take_word("enable")
                                           : take_char('(');
            if (!taken) {
                return fail(ErrorCode::expected_attribute);
            }
        }
        for (;;) {
            KR_CHECK(skip_blanks());
            // Tested before each name, which lets both `enable()` and a trailing comma as in
            // `enable(implicit_some,)` through.
            if (next_is(')')) {
                break;
            }
            KR_TRY(name, read_identifier());
            // Takes effect at once, so extensions named before an unknown one stay on even though
            // the call fails.
            if (!enable_extension(extensions_, *name)) {
                Error e = make_error(ErrorCode::no_such_extension);
                e.name = std::string(*name);
                return fail(std::move(e));
            }
            KR_TRY(comma, take_optional_comma());
            // Without a comma the list must be over: in `enable(a b)` the "b" is then met where
            // ")" is required.
            if (!*comma) {
                break;
            }
        }
        if (!take_char(')')) {
            return fail(ErrorCode::expected_attribute_end);
        }
        KR_CHECK(skip_blanks());
        if (!take_char(']')) {
            return fail(ErrorCode::expected_attribute_end);
        }
    }
    // Drops the extension name read last, so that it is not mistaken for a name belonging to the
    // value.
    last_identifier_ = {};
    return {};
}

ReadStatus Reader::expect_end() {
    KR_CHECK(skip_blanks());
    if (!at_end()) {
        return fail(ErrorCode::trailing_characters);
    }
    return {};
}

// --- Tokens

ReadStatus Reader::skip_blanks_run() {
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    line_comment_open_ = false;
    // Ends a successful run. The step start moves only if something was skipped, so an empty run
    // keeps the previous step for error spans. A run that begins where the last one ended extends
    // it: after blanks from 4 to 7, a second call at 7 leaves the start at 4.
    const auto done = [&]() -> ReadStatus {
        if (pos_ != start) {
            mark(start);
        }
        if (start != blanks_end_) {
            blanks_start_ = start;
        }
        blanks_end_ = pos_;
        return {};
    };
    while (pos_ < n) {
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (is_ascii_space(static_cast<char>(c))) {
            ++pos_;
            continue;
        }
        if (c == '/') {
            if (pos_ + 1 >= n) {
                // Marks the run and steps over the lone "/", so that the error span includes it.
                mark(start);
                ++pos_;
                return fail(ErrorCode::eof);
            }
            const char next = text_[pos_ + 1];
            if (next == '/') {
                const std::size_t nl = text_.find('\n', pos_ + 2);
                if (nl == std::string_view::npos) {
                    // A comment with no newline after it reaches the end of the text; the flag
                    // records that it is still open, since anything appended there would fall
                    // inside it.
                    pos_ = n;
                    line_comment_open_ = true;
                    break;
                }
                pos_ = nl + 1;
                continue;
            }
            if (next == '*') {
                std::size_t depth = 1;
                std::size_t p = pos_ + 2;
                while (depth > 0 && p < n) {
                    const std::size_t q = text_.find_first_of("*/", p);
                    if (q == std::string_view::npos || q + 1 >= n) {
                        p = n;
                        break;
                    }
                    if (text_[q] == '*' && text_[q + 1] == '/') {
                        --depth;
                        p = q + 2;
                    } else if (text_[q] == '/' && text_[q + 1] == '*') {
                        ++depth;
                        p = q + 2;
                    } else {
                        p = q + 1;
                    }
                }
                if (depth > 0) {
                    mark(start);
                    pos_ = n;
                    return fail(ErrorCode::unclosed_block_comment);
                }
                pos_ = p;
                continue;
            }
            mark(start);
            Error e = make_error(ErrorCode::unexpected_char);
            e.ch = '/';
            return fail(std::move(e));
        }
        if (c < 0x80) {
            break;
        }
        const Decoded d = decode_utf8(text_, pos_);
        if (!is_white_space(d.cp)) {
            break;
        }
        pos_ += d.len;
    }
    return done();
}

// A miss changes neither the position nor the step start, so callers can try one character after
// another, and a failure reported afterwards still spans the previous step.
bool Reader::take_char(char c) {
    if (!next_is(c)) {
        return false;
    }
    mark(pos_);
    ++pos_;
    return true;
}

bool Reader::take_word(std::string_view word) {
    if (!word_at(pos_, word)) {
        return false;
    }
    mark(pos_);
    pos_ += word.size();
    return true;
}

ReadResult<std::string_view> Reader::read_identifier() {
    const std::size_t start = pos_;
    if (at_end()) {
        return fail(ErrorCode::eof);
    }
    const auto scan_raw = [&](std::size_t from) {
        std::size_t p = from;
        while (p < text_.size()) {
            const Decoded d = decode_utf8(text_, p);
            if (!is_raw_identifier_char(d.cp)) {
                break;
            }
            p += d.len;
        }
        return p;
    };
    // Refuses a spelling that would need the r# prefix. The position moves past it first, so the
    // span covers the text that the error names.
    const auto suggest = [&](std::size_t end) -> ReadResult<std::string_view> {
        mark(start);
        pos_ = end;
        Error e = make_error(ErrorCode::suggest_raw_identifier);
        e.name = std::string(text_.substr(start, end - start));
        return fail(std::move(e));
    };
    if (text_[start] == 'r' && peek(1) == '#') {
        const std::size_t end = scan_raw(start + 2);
        if (end == start + 2) {
            return fail(ErrorCode::expected_identifier);
        }
        mark(start);
        pos_ = end;
        // The r# is left out, so r#name compares equal to a field or record called "name".
        last_identifier_ = text_.substr(start + 2, end - start - 2);
        return last_identifier_;
    }
    if (!at_identifier()) {
        const Decoded d = decode_utf8(text_, start);
        if (is_ascii_digit(text_[start]) || d.cp == '.' || d.cp == '+' || d.cp == '-') {
            return suggest(scan_raw(start));
        }
        return fail(ErrorCode::expected_identifier);
    }
    const std::size_t end = identifier_end(start);
    // Stops `a-b` from being read as the name "a" with "-b" left over for some later and less
    // clear error.
    if (end < text_.size() && (text_[end] == '.' || text_[end] == '+' || text_[end] == '-')) {
        return suggest(scan_raw(end));
    }
    mark(start);
    pos_ = end;
    last_identifier_ = text_.substr(start, end - start);
    return last_identifier_;
}

// --- Separators

ReadResult<bool> Reader::has_another_element(char closing, bool comma_seen) {
    KR_CHECK(skip_blanks());
    // The closing character is tested before the comma, which permits a trailing comma as in `[1,
    // 2,]`. Callers pass true for the first element, so an empty list passes too. In `[1 2]` no
    // comma was seen and the 2 is refused. At the end of the text after a comma the answer is
    // true, and reading the element reports the failure.
    if (next_is(closing)) {
        return false;
    }
    if (comma_seen) {
        return true;
    }
    return fail(ErrorCode::expected_comma);
}

ReadResult<bool> Reader::take_optional_comma() {
    KR_CHECK(skip_blanks());
    if (!take_char(',')) {
        return false;
    }
    KR_CHECK(skip_blanks());
    return true;
}

ReadStatus Reader::take_colon() {
    KR_CHECK(skip_blanks());
    if (!take_char(':')) {
        return fail(ErrorCode::expected_colon);
    }
    return skip_blanks();
}

// --- Typed values

ReadResult<bool> Reader::read_bool() {
    if (take_word("true")) {
        return true;
    }
    if (take_word("false")) {
        return false;
    }
    return fail(ErrorCode::expected_boolean);
}

ReadResult<Number> Reader::read_integer_literal() {
    // A byte literal b'a' stands for its byte value wherever an integer may.
    if (next_form() == Form::byte_literal) {
        KR_TRY(byte, read_byte_literal());
        Number number;
        // For b'a' the magnitude is 97; the defaults already say an integer without a minus sign.
        number.magnitude = *byte;
        return number;
    }
    if (next_form() != Form::number) {
        return fail(ErrorCode::expected_integer);
    }
    KR_TRY(num, read_number());
    if (num->is_float) {
        return fail(ErrorCode::expected_integer);
    }
    return num;
}

ReadResult<std::uint64_t> Reader::read_unsigned(std::uint64_t max) {
    KR_TRY(num, read_integer_literal());
    // A written -0 is accepted as 0. With a maximum of 255, both -1 and 256 are out of bounds.
    if ((num->negative && num->magnitude != 0) || num->magnitude > max) {
        return fail(ErrorCode::integer_out_of_bounds);
    }
    return num->magnitude;
}

// `min` must not be above zero nor `max` below it: numbers without a minus sign are compared with
// `max` alone, and negative ones with `min` alone.
ReadResult<std::int64_t> Reader::read_signed(std::int64_t min, std::int64_t max) {
    KR_TRY(num, read_integer_literal());
    if (num->negative) {
        // The magnitude of `min` is one more than that of `max` in two's complement.
        const std::uint64_t limit = static_cast<std::uint64_t>(-(min + 1)) + 1;
        // For a `min` of -128 the limit is -(-128 + 1) + 1 = 128, so -128 passes and -129 does
        // not. Adding one before negating keeps the smallest 64-bit value from overflowing.
        if (num->magnitude > limit) {
            return fail(ErrorCode::integer_out_of_bounds);
        }
        // Subtracts one before the cast and again after negating, so a magnitude of 2^63 reaches
        // the smallest 64-bit value without overflow; 128 gives -127 - 1 = -128. Zero is split off
        // because 0 - 1 would wrap.
        return num->magnitude == 0 ? 0 : -static_cast<std::int64_t>(num->magnitude - 1) - 1;
    }
    if (num->magnitude > static_cast<std::uint64_t>(max)) {
        return fail(ErrorCode::integer_out_of_bounds);
    }
    return static_cast<std::int64_t>(num->magnitude);
}

ReadResult<double> Reader::read_f64() {
    if (next_form() != Form::number) {
        return fail(ErrorCode::expected_float);
    }
    KR_TRY(num, read_number());
    if (num->is_float) {
        return num->value;
    }
    const double magnitude = static_cast<double>(num->magnitude);
    // The sign is applied after the conversion, so an integer written -0 becomes negative zero.
    return num->negative ? -magnitude : magnitude;
}

ReadResult<float> Reader::read_f32() {
    if (next_form() != Form::number) {
        return fail(ErrorCode::expected_float);
    }
    KR_TRY(num, read_number());
    if (!num->is_float) {
        // Goes from the 64-bit integer to float directly, which rounds once.
        const float magnitude = static_cast<float>(num->magnitude);
        return num->negative ? -magnitude : magnitude;
    }
    // Infinity and NaN have no digits worth parsing again and survive the narrowing.
    if (!std::isfinite(num->value)) {
        return static_cast<float>(num->value);
    }
    // Straight from the text: through double the value would round twice.
    float value = 0;
    const char* first = num->text.data();
    const char* last = first + num->text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Taken when the text is outside float's range, as 1e40 is although a double holds it, or when
    // parsing stops before its end. The sign is removed here because the return applies it.
    if (ec == std::errc::result_out_of_range || end != last) {
        value = static_cast<float>(num->value < 0 ? -num->value : num->value);
    }
    return num->negative ? -value : value;
}

// --- Optional values

ReadResult<OptionForm> Reader::open_option() {
    // Tried first, so that under implicit_some the word None still means an absent value and not a
    // bare one.
    if (take_word("None")) {
        return OptionForm::none;
    }
    if (take_word("Some")) {
        KR_CHECK(skip_blanks());
        if (take_char('(')) {
            KR_CHECK(skip_blanks());
            return OptionForm::wrapped;
        }
    }
    if (extensions_.implicit_some) {
        return OptionForm::bare;
    }
    return fail(ErrorCode::expected_option);
}

ReadStatus Reader::close_option() {
    // Whether a comma was there does not matter; blanks are skipped either way, so `Some(1)` and
    // `Some(1, )` both arrive at ")".
    KR_CHECK(take_optional_comma());
    if (!take_char(')')) {
        return fail(ErrorCode::expected_struct_like_end);
    }
    return {};
}

// --- Records, tuples, lists, maps

ReadResult<bool> Reader::open_struct(std::string_view name) {
    // The mark says that the "(" is already taken. For `Some(x: 1)` under unwrap_variant_newtypes,
    // open_option takes "(", this returns false, the fields are read, close_struct(false) leaves
    // ")" and close_option takes it. Clearing the mark makes records nested in the fields open
    // their own parentheses.
    if (newtype_variant_) {
        newtype_variant_ = false;
        return false;
    }
    KR_CHECK(skip_blanks());
    if (at_identifier()) {
        KR_TRY(found, read_identifier());
        if (*found != name) {
            return fail(struct_name_error(name, *found));
        }
        KR_CHECK(skip_blanks());
    } else if (extensions_.explicit_struct_names) {
        Error e = make_error(ErrorCode::expected_struct_name);
        e.name = std::string(name);
        return fail(std::move(e));
    }
    if (!take_char('(')) {
        Error e = make_error(ErrorCode::expected_struct_like);
        e.name = std::string(name);
        return fail(std::move(e));
    }
    return true;
}

ReadResult<bool> Reader::open_tuple() {
    if (newtype_variant_) {
        newtype_variant_ = false;
        return false;
    }
    KR_CHECK(skip_blanks());
    if (!take_char('(')) {
        return fail(ErrorCode::expected_struct_like);
    }
    return true;
}

// `own` must be what the matching opener returned; with false the ")" is left for whoever took the
// "(".
ReadStatus Reader::close_struct(bool own) {
    KR_CHECK(skip_blanks());
    if (own && !take_char(')')) {
        return fail(ErrorCode::expected_struct_like_end);
    }
    return {};
}

ReadStatus Reader::open_seq(char open, ErrorCode missing) {
    // Clears the mark but still demands the bracket: a list or map does not share a variant's
    // parentheses the way a record does.
    newtype_variant_ = false;
    KR_CHECK(skip_blanks());
    if (!take_char(open)) {
        return fail(missing);
    }
    // This level is for the list or map itself; read_list and read_map take another around each
    // element, key or value. Reading `[[1]]` with two nested read_list calls thus holds four
    // levels at the 1.
    return take_level();
}

ReadStatus Reader::close_seq(char close, ErrorCode missing) {
    // Returns the level from open_seq. A failure among the elements does not get here, so that
    // level stays spent.
    give_level();
    KR_CHECK(skip_blanks());
    if (!take_char(close)) {
        return fail(missing);
    }
    return {};
}

std::string Reader::tuple_struct_expected(std::string_view name, std::size_t count) {
    // Gives, for example, "tuple struct Resolution with 3 elements"; only a count of 1 takes the
    // singular.
    return "tuple struct " + std::string(name) + " with " + std::to_string(count) +
           (count == 1 ? " element" : " elements");
}

// Returns a view into `text`, empty when it holds nothing but white space.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode_utf8(text, begin);
        if (!is_white_space(d.cp)) {
            break;
        }
        begin += d.len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Decodes backwards within what the first loop left, so it cannot reach into the part
        // already cut; the offset is relative to `begin` for that reason.
        const Decoded d = decode_utf8_before(text.substr(begin), end - begin);
        // Bytes that do not decode stop the trimming and stay in the result.
        if (!d.valid || !is_white_space(d.cp)) {
            break;
        }
        end -= d.len;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kr::ron
