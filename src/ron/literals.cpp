// The reader's literal tokens: quoted and raw texts, byte texts, characters,
// byte literals and numbers.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::ron {

namespace {

// Whether a decimal float text that from_chars found out of range is too
// large (rather than too small): the place of its first significant digit,
// shifted by the exponent, lies above the point.
bool float_text_overflows(std::string_view text) {
    std::size_t i = 0;
    long long before_point = 0;
    long long leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
        // Zeros ahead of the first other digit do not count towards the size: 007 has one digit
        // before the point.
        significant = significant || text[i] != '0';
        before_point += significant ? 1 : 0;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_ascii_digit(text[i]); ++i) {
            // Zeros count just until a significant digit appears, be it before or behind the
            // point, so 1.001 counts none.
            if (!significant && text[i] == '0') {
                ++leading_fraction_zeros;
            }
            significant = significant || text[i] != '0';
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
            // The cap keeps a very long exponent from overflowing long long; a million is already
            // far outside what a double can hold.
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    // Worked through: 0.001e400 has two leading fraction zeros, so -2 + 400 is above 0 and the
    // value is too large. 123e-400 has three digits before the point, so 3 - 400 is below 0 and
    // the value is too small.
    const long long place = before_point > 0 ? before_point : -leading_fraction_zeros;
    return place + exponent > 0;
}

// A wide integer literal as the float type F (see wide_integer_to_f32).
template <typename F>
F wide_integer_value(std::string_view literal) {
    // The sign is taken off here and put back at the end, because from_chars accepts no leading
    // plus.
    const bool negative = literal.starts_with('-');
    if (literal.starts_with('-') || literal.starts_with('+')) {
        literal.remove_prefix(1);
    }
    // Bits per digit for the prefixed forms; 0 for decimal.
    int digit_bits = 0;
    // The size test comes first so that a lone 0 is read as decimal and literal[1] is not touched.
    if (literal.size() > 1 && literal[0] == '0') {
        digit_bits = literal[1] == 'x' ? 4 : literal[1] == 'o' ? 3 : literal[1] == 'b' ? 1 : 0;
    }
    if (digit_bits != 0) {
        // The hexadecimal format of from_chars expects bare digits without 0x.
        literal.remove_prefix(2);
    }
    std::string digits;
    for (const char c : literal) {
        if (c != '_') {
            digits += c;
        }
    }
    // Octal and binary go over to hexadecimal bit for bit, which from_chars
    // reads as the mantissa of a hexadecimal float.
    if (digit_bits == 1 || digit_bits == 3) {
        // For 0o17 the digits give 001 and 111, padded in front to 0000 1111, which becomes 0f, or
        // 15. Reading bits this way leaves the one rounding to from_chars.
        std::string bits;
        for (const char c : digits) {
            const int d = c - '0';
            for (int b = digit_bits - 1; b >= 0; --b) {
                bits += ((d >> b) & 1) != 0 ? '1' : '0';
            }
        }
        // The outer remainder turns a padding of 4 into 0 when the length is already a multiple of
        // 4.
        bits.insert(0, (4 - bits.size() % 4) % 4, '0');
        digits.clear();
        for (std::size_t i = 0; i < bits.size(); i += 4) {
            const int nibble = (bits[i] - '0') << 3 | (bits[i + 1] - '0') << 2 |
                               (bits[i + 2] - '0') << 1 | (bits[i + 3] - '0');
            digits += "0123456789abcdef"[nibble];
        }
    }
    F value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value,
                        digit_bits == 0 ? std::chars_format::general : std::chars_format::hex);
    // An integer cannot be too small for the type, so out of range means too large here. A 1 with
    // 39 zeros exceeds the float range and becomes infinity.
    if (ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<F>::infinity();
    }
    // Negating after the conversion makes -0 a negative zero.
    return negative ? -value : value;
}

}  // namespace

// --- Texts

ReadResult<std::string> Reader::read_string() {
    std::string out;
    if (next_is('"')) {
        mark(pos_);
        KR_CHECK(read_quoted(&out, false));
        return out;
    }
    // An r can also begin an identifier, so next_form has to confirm that a raw string follows.
    if (next_is('r') && next_form() == Form::string) {
        mark(pos_);
        KR_CHECK(read_raw(&out, 1));
        return out;
    }
    return fail(ErrorCode::expected_string);
}

ReadResult<std::string> Reader::read_byte_string() {
    if (next_form() != Form::byte_string) {
        return fail(ErrorCode::expected_byte_string);
    }
    std::string out;
    mark(pos_);
    ReadStatus st;
    if (peek(1) == '"') {
        // Steps over the b so that pos_ stands on the opening quote, where read_quoted expects it.
        // The raw form instead passes 2 to skip both b and r.
        ++pos_;
        st = read_quoted(&out, true);
    } else {
        st = read_raw(&out, 2);
    }
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return out;
}

// Starts with pos_ on the opening quote and ends behind the closing one. Plain stretches are
// copied whole and escapes are handed to read_escape: for "a\nb" it appends a, then the line feed,
// then b. With a null out the text is checked and skipped without being stored.
ReadStatus Reader::read_quoted(std::string* out, bool bytes) {
    std::size_t p = pos_ + 1;
    for (;;) {
        const std::size_t q = text_.find_first_of("\"\\", p);
        if (q == std::string_view::npos) {
            pos_ = text_.size();
            return fail(ErrorCode::expected_string_end);
        }
        if (out != nullptr) {
            out->append(text_.substr(p, q - p));
        }
        if (text_[q] == '"') {
            pos_ = q + 1;
            return {};
        }
        pos_ = q;
        // read_escape starts on the backslash and leaves pos_ behind the escape. An escaped quote
        // is used up there, so the search for the closing quote does not see it.
        KR_CHECK(read_escape(out, bytes, ErrorCode::expected_string_end));
        p = pos_;
    }
}

// Reads a raw text whose letters before the hashes number prefix. It ends at the first quote
// followed by as many hashes as stood in front: in r#"a"b"# the quote behind a has none after it
// and belongs to the content, while the next one closes. A null out skips the text.
ReadStatus Reader::read_raw(std::string* out, std::size_t prefix) {
    std::size_t p = pos_ + prefix;
    std::size_t hashes = 0;
    while (p < text_.size() && text_[p] == '#') {
        ++hashes;
        ++p;
    }
    // The character at p is taken to be the opening quote without a test, so callers must have
    // settled the form first.
    const std::size_t content = p + 1;  // behind the opening quote
    for (std::size_t q = content;; ++q) {
        q = text_.find('"', q);
        if (q == std::string_view::npos) {
            pos_ = text_.size();
            return fail(ErrorCode::expected_string_end);
        }
        std::size_t closing = 0;
        // Counting stops at the number needed, so further hashes are left for whatever is read
        // next.
        while (closing < hashes && q + 1 + closing < text_.size() &&
               text_[q + 1 + closing] == '#') {
            ++closing;
        }
        if (closing == hashes) {
            if (out != nullptr) {
                // This replaces what out held, whereas read_quoted appends to it.
                out->assign(text_.substr(content, q - content));
            }
            pos_ = q + 1 + hashes;
            return {};
        }
    }
}

ReadStatus Reader::read_escape(std::string* out, bool bytes, ErrorCode unclosed) {
    const auto invalid = [&](const char* what) {
        Error e = make_error(ErrorCode::invalid_escape);
        e.text = what;
        return fail(std::move(e));
    };
    if (pos_ + 1 >= text_.size()) {
        pos_ = text_.size();
        return fail(unclosed);
    }
    const char c = text_[pos_ + 1];
    pos_ += 2;
    char simple = 0;
    switch (c) {
        case '"':
        case '\\':
        case '\'':
            simple = c;
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case '0':
            simple = '\0';
            break;
        case 'x': {
            if (pos_ + 2 > text_.size()) {
                pos_ = text_.size();
                return fail(unclosed);
            }
            const int hi = ascii_hex_value(text_[pos_]);
            const int lo = ascii_hex_value(text_[pos_ + 1]);
            if (hi < 0 || lo < 0) {
                // Leaves pos_ on the digit at fault: for \x4g that is the g.
                pos_ += hi < 0 ? 0 : 1;
                return invalid("Non-hex digit found");
            }
            pos_ += 2;
            const int value = hi * 16 + lo;
            if (!bytes && value > 0x7F) {
                return invalid("Not a valid byte-escaped Unicode character");
            }
            if (out != nullptr) {
                *out += static_cast<char>(value);
            }
            return {};
        }
        case 'u': {
            if (bytes) {
                return invalid("Unknown escape character");
            }
            if (!next_is('{')) {
                return invalid("Missing { in Unicode escape");
            }
            ++pos_;
            char32_t value = 0;
            std::size_t digits = 0;
            // Six digits at most keep the value within FFFFFF, so it cannot overflow before the
            // range test below.
            while (digits < 6 && pos_ < text_.size() && ascii_hex_value(text_[pos_]) >= 0) {
                value = value * 16 + static_cast<char32_t>(ascii_hex_value(text_[pos_]));
                ++digits;
                ++pos_;
            }
            if (at_end()) {
                return fail(unclosed);
            }
            if (!next_is('}')) {
                // A hexadecimal digit here is a seventh one, so the brace is what is missing;
                // anything else was not a digit to begin with.
                return ascii_hex_value(text_[pos_]) >= 0
                           ? invalid("No } at the end of Unicode escape")
                           : invalid("Non-hex digit found");
            }
            ++pos_;
            if (digits == 0) {
                return invalid("Expected 1-6 digits, got 0 digits in Unicode escape");
            }
            // Surrogates and values above 10FFFF are not characters and have no valid UTF-8 form.
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                return invalid("Not a valid Unicode-escaped character");
            }
            if (out != nullptr) {
                append_utf8(*out, value);
            }
            return {};
        }
        default:
            return invalid("Unknown escape character");
    }
    // Reached by the one-character escapes alone; \0 adds a real zero byte, which std::string can
    // hold.
    if (out != nullptr) {
        *out += simple;
    }
    return {};
}

// --- Characters

ReadResult<char32_t> Reader::read_char_body(ErrorCode malformed) {
    // Starts behind the opening quote and takes one character and the closing quote. The malformed
    // code also selects the rules: expected_byte_literal turns on byte escapes. An empty pair of
    // quotes fails here.
    if (at_end() || next_is('\'')) {
        return fail(malformed);
    }
    char32_t cp = 0;
    if (next_is('\\')) {
        std::string escaped;
        if (auto st =
                read_escape(&escaped, malformed == ErrorCode::expected_byte_literal, malformed);
            !st.ok()) {
            return kr::err(std::move(st).error());
        }
        // A byte goes through unsigned char so that \xFF gives 255 where char is signed. A
        // character may have become several UTF-8 bytes, so it is decoded again.
        cp = malformed == ErrorCode::expected_byte_literal ? static_cast<unsigned char>(escaped[0])
                                                           : decode_utf8(escaped, 0).cp;
    } else {
        const Decoded d = decode_utf8(text_, pos_);
        cp = d.cp;
        pos_ += d.len;
    }
    // Exactly one code point may stand before the closing quote, so 'ab' fails at the b.
    if (!take_char('\'')) {
        return fail(malformed);
    }
    return cp;
}

ReadResult<char32_t> Reader::read_char() {
    if (!next_is('\'')) {
        return fail(ErrorCode::expected_char);
    }
    const std::size_t start = pos_;
    mark(start);
    ++pos_;
    auto cp = read_char_body(ErrorCode::expected_char);
    mark(start);
    return cp;
}

ReadResult<std::uint8_t> Reader::read_byte_literal() {
    if (next_form() != Form::byte_literal) {
        return fail(ErrorCode::expected_byte_literal);
    }
    const std::size_t start = pos_;
    mark(start);
    // Noted before reading, because afterwards \xFF and a directly written ÿ have the same value
    // of 255. The test below lets the escape through and refuses the direct form.
    const bool escaped = peek(2) == '\\';
    pos_ += 2;
    auto cp = read_char_body(ErrorCode::expected_byte_literal);
    mark(start);
    if (!cp.ok()) {
        return kr::err(std::move(cp).error());
    }
    if (!escaped && *cp > 0x7F) {
        return fail(ErrorCode::expected_byte_literal);
    }
    return static_cast<std::uint8_t>(*cp);
}

// --- Numbers

ReadResult<Number> Reader::read_number() {
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    // Gives a zero character past the end, so the lookahead below needs no bounds tests.
    const auto at = [&](std::size_t p) { return p < n ? text_[p] : '\0'; };
    const auto failing = [&](ErrorCode code, std::size_t stop) {
        mark(start);
        pos_ = stop;
        return fail(code);
    };
    mark(start);
    Number num;
    // The scan moves p and leaves pos_ alone until the number is complete or an error sets its
    // stopping place.
    std::size_t p = pos_;
    if (at(p) == '+' || at(p) == '-') {
        num.negative = at(p) == '-';
        ++p;
    }
    if (word_at(p, "inf") || word_at(p, "NaN")) {
        const bool inf = at(p) == 'i';
        num.is_float = true;
        num.text = text_.substr(p, 3);
        const double magnitude = inf ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
        num.value = num.negative ? -magnitude : magnitude;
        pos_ = p + 3;
        return num;
    }
    if (at(p) == '0' && (at(p + 1) == 'x' || at(p + 1) == 'o' || at(p + 1) == 'b')) {
        const unsigned base = at(p + 1) == 'x' ? 16 : at(p + 1) == 'o' ? 8 : 2;
        p += 2;
        // An underscore may not come straight after the prefix, but later ones are skipped: 0x_F
        // fails and 0xF_F is 255.
        if (at(p) == '_') {
            return failing(ErrorCode::underscore_at_beginning, p + 1);
        }
        std::size_t digits = 0;
        bool overflow = false;
        for (; p < n; ++p) {
            const char c = text_[p];
            if (c == '_') {
                continue;
            }
            const int d = ascii_hex_value(c);
            if (d >= 0 && static_cast<unsigned>(d) < base) {
                const auto digit = static_cast<std::uint64_t>(d);
                // Tests whether magnitude * base + digit would pass the 64-bit maximum without
                // computing it. In base 16, sixteen F digits just fit and a seventeenth does not.
                if (num.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
                    // The scan goes on after an overflow, so the error stops at the literal's end
                    // and a wrong digit further on is reported first.
                    overflow = true;
                } else {
                    num.magnitude = num.magnitude * base + digit;
                }
                ++digits;
            } else if (is_ascii_digit(c)) {
                // A decimal digit too large for the base is an error: 0b12 reports the 2. A letter
                // that is no digit of the base merely ends the number.
                mark(start);
                pos_ = p + 1;
                Error e = make_error(ErrorCode::invalid_integer_digit);
                e.ch = static_cast<char32_t>(c);
                e.base = base;
                return fail(std::move(e));
            } else {
                break;
            }
        }
        if (digits == 0) {
            return failing(ErrorCode::expected_integer, p);
        }
        if (overflow) {
            return failing(ErrorCode::integer_out_of_bounds, p);
        }
        pos_ = p;
        return num;
    }
    if (at(p) == '_') {
        return failing(ErrorCode::underscore_at_beginning, p + 1);
    }
    const std::size_t digits_start = p;
    std::size_t int_digits = 0;
    bool underscore = false;
    const auto scan_digits = [&] {
        for (; p < n && (is_ascii_digit(text_[p]) || text_[p] == '_'); ++p) {
            // Underscores are accepted for now, since whether they are allowed depends on the
            // number turning out to be an integer.
            underscore = underscore || text_[p] == '_';
        }
    };
    scan_digits();
    for (std::size_t i = digits_start; i < p; ++i) {
        int_digits += text_[i] != '_' ? 1 : 0;
    }
    // A second "." would begin a range, which no value here holds.
    if (at(p) == '.' && at(p + 1) != '.' && (int_digits > 0 || is_ascii_digit(at(p + 1)))) {
        // Both 1. and .5 count as floats, while a point with no digit on either side does not.
        num.is_float = true;
        ++p;
        scan_digits();
    }
    if ((at(p) == 'e' || at(p) == 'E') && (int_digits > 0 || num.is_float)) {
        std::size_t q = p + 1;
        if (at(q) == '+' || at(q) == '-') {
            ++q;
        }
        // An underscore is let through here so that 1e_5 gets the more exact underscore error
        // below. For 1e with nothing after it, the exponent itself is the error.
        if (!is_ascii_digit(at(q)) && at(q) != '_') {
            return failing(ErrorCode::expected_float, q);
        }
        num.is_float = true;
        p = q;
        scan_digits();
    }
    if (!num.is_float && int_digits == 0) {
        return failing(
            at(digits_start) == '.' ? ErrorCode::expected_float : ErrorCode::expected_integer, p);
    }
    if (num.is_float) {
        // This covers the whole literal, so 1_000.5 fails although 1_000 is a valid integer.
        if (underscore) {
            return failing(ErrorCode::float_underscore, p);
        }
        num.text = text_.substr(digits_start, p - digits_start);
        double value = 0;
        const char* first = num.text.data();
        const char* last = first + num.text.size();
        const auto [end, ec] = std::from_chars(first, last, value);
        // from_chars leaves value unchanged when out of range, so the result is chosen here: 1e400
        // becomes infinity and 1e-400 becomes zero.
        if (ec == std::errc::result_out_of_range) {
            value = float_text_overflows(num.text) ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (ec != std::errc() || end != last) {
            return failing(ErrorCode::expected_float, p);
        }
        // The sign is applied to the value last, so -0.0 keeps it.
        num.value = num.negative ? -value : value;
        pos_ = p;
        return num;
    }
    for (std::size_t i = digits_start; i < p; ++i) {
        if (text_[i] == '_') {
            continue;
        }
        const auto digit = static_cast<std::uint64_t>(text_[i] - '0');
        // The same overflow test in base 10: after 1844674407370955161 a final 5 reaches the
        // maximum and still fits, while a 6 fails.
        if (num.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return failing(ErrorCode::integer_out_of_bounds, p);
        }
        num.magnitude = num.magnitude * 10 + digit;
    }
    // Integer zero has no sign, so -0 reads the same as 0.
    num.negative = num.negative && num.magnitude != 0;
    // The stored text leaves out the sign but keeps the underscores.
    num.text = text_.substr(digits_start, p - digits_start);
    pos_ = p;
    return num;
}

// Converts straight to float rather than by way of double, so the value is rounded once.
float wide_integer_to_f32(std::string_view literal) {
    return wide_integer_value<float>(literal);
}

double wide_integer_to_f64(std::string_view literal) {
    return wide_integer_value<double>(literal);
}

}  // namespace kr::ron
