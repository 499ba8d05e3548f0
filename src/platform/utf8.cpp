/*
 * Converts between UTF-8, UTF-16 and code points, and replaces malformed input with U+FFFD instead
 * of failing. decode_utf8 is the one place that judges UTF-8: validation, repair and the
 * conversion to UTF-16 step through a text by the length it returns, which is at least 1 even for
 * bad bytes, so their loops always advance. append_utf8 is its counterpart for output.
 */
#include "platform/utf8.h"

namespace kr {

// The caller must pass a pos inside the text, since the lead byte is read unchecked. For E2 82 AC,
// cp goes from 0x2 to 0x82 to 0x20AC, with length 3.
Decoded decode_utf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // The count of continuation bytes and the range the first of them must
    // lie in: the narrowed ranges shut out overlong forms, surrogates and
    // values above U+10FFFF at the earliest byte that shows them.
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, cp = lead & 0x0F;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, cp = lead & 0x07;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // A stray continuation byte, C0, C1 or anything above F4 can't start a sequence and is
        // skipped alone.
        return {0xFFFD, 1, false};
    }
    std::size_t len = 1;
    // Stops at the end of the text or at a byte out of range, which is left for the next call as
    // it may start a character. A text ending in E2 82 gives one invalid result of length 2; E0 80
    // gives length 1, because 80 is below A0.
    for (; len <= need && pos + len < text.size(); ++len) {
        const unsigned char b = byte(pos + len);
        if (b < lo || b > hi) {
            break;
        }
        cp = (cp << 6) | (b & 0x3F);
        // The narrowed range holds for the first continuation byte only.
        lo = 0x80;
        hi = 0xBF;
    }
    if (len <= need) {
        return {0xFFFD, len, false};
    }
    return {cp, len, true};
}

// Does not check cp: a surrogate would be written as three bytes that decode_utf8 rejects.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Where the first invalid subpart starts, or text.size().
std::size_t first_invalid(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII takes a short way past the decoder.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Decoded d = decode_utf8(text, pos);
        if (!d.valid) {
            break;
        }
        pos += d.len;
    }
    return pos;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    return first_invalid(text) == text.size();
}

// The prefix already known to be valid is copied whole, and decoding resumes at the first bad
// byte. "a", FF, "b" becomes "a", U+FFFD, "b".
std::string to_valid_utf8(std::string_view text) {
    std::size_t pos = first_invalid(text);
    std::string out(text.substr(0, pos));
    if (pos == text.size()) {
        return out;
    }
    out.reserve(text.size() + 8);
    // The valid bytes go out in runs; each invalid subpart as one U+FFFD.
    std::size_t run = pos;
    while (pos < text.size()) {
        const Decoded d = decode_utf8(text, pos);
        if (!d.valid) {
            out.append(text.data() + run, pos - run);
            out += "\xEF\xBF\xBD";
            run = pos + d.len;
        }
        pos += d.len;
    }
    // Writes the valid bytes after the last replacement, if there are any.
    out.append(text.data() + run, pos - run);
    return out;
}

// The property's 25 characters; the Unicode stability policy keeps the set
// small and fixed, so a table serves without a Unicode library.
std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        char32_t cp = unit;
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. The second unit is then skipped.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // Validity needs no check here, as an invalid part already carries U+FFFD as its cp.
        const Decoded d = decode_utf8(text, pos);
        pos += d.len;
        if (d.cp >= 0x10000) {
            // Splits the 20 bits left after taking off 0x10000: 0x1F600 leaves 0xF600, whose
            // halves 0x3D and 0x200 give D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((d.cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.cp));
        }
    }
    return out;
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace kr
