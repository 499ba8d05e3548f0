/*
 * Prepares text for the menus, as new strings or as views into the caller's text. The sanitising
 * functions first ask shown_as_is, which lets fit text through as a plain copy; other text loses
 * its markup and is filtered by keep_characters. The views that the trimming functions and
 * drop_last_character return are valid only as long as the text behind them.
 */
#include "menu/display_text.h"

#include <algorithm>
#include <cstddef>

#include "gameplay/client_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::menu {

std::string keep_characters(std::string_view text, bool (*keep)(char32_t)) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_utf8(text, at);
        if (keep(d.cp)) {
            // The bytes of an invalid sequence are not copied; the character the decoder gave in
            // their place is encoded instead.
            if (d.valid) {
                out.append(text, at, d.len);
            } else {
                append_utf8(out, d.cp);
            }
        }
        at += d.len;
    }
    return out;
}

namespace {

// Most texts are already fit to show: no markup, no control character (but
// TAB and line feed where `tab_and_line_feed` lets them be) and valid
// UTF-8, so nothing would be taken out. A server list checks thousands of
// them a frame.
bool shown_as_is(std::string_view text, bool tab_and_line_feed) {
    bool ascii = true;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // A lone '<' is enough to send the text the slow way, markup or not.
        if (c == '<' || (b < 32 && !(tab_and_line_feed && (c == '\t' || c == '\n')))) {
            return false;
        }
        ascii = ascii && b < 0x80;
    }
    return ascii || is_valid_utf8(text);
}

}  // namespace

std::string sanitize_display_text(std::string_view text) {
    if (shown_as_is(text, true)) {
        return std::string(text);
    }
    return keep_characters(gameplay::strip_markup(text),
                           [](char32_t c) { return c >= 32 || c == '\t' || c == '\n'; });
}

void append_one_line(std::string& out, std::string_view text) {
    if (shown_as_is(text, false)) {
        out.append(text);
        return;
    }
    // Earlier content of out must stay as it is, so only the part from here on has its tabs and
    // line feeds replaced.
    const std::size_t from = out.size();
    out += sanitize_display_text(text);
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == '\t') {
            out[i] = ' ';
        }
    }
}

std::string sanitize_one_line(std::string_view text) {
    std::string out;
    append_one_line(out, text);
    return out;
}

std::string_view drop_last_character(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        // Bytes of the form 10xxxxxx continue a character: for "aé" the loop passes A9, stops at
        // C3 and leaves "a".
        if ((static_cast<unsigned char>(text[end]) & 0xC0u) != 0x80u) {
            break;
        }
    }
    return text.substr(0, end);
}

std::string_view trim_end(std::string_view text) {
    const std::string_view both = ron::trim_white_space(text);
    // An empty result is handled first, as its pointer need not lie within text.
    if (both.empty()) {
        return {};
    }
    // Measured from the start of text to keep the leading white space: "  ab " gives 2 + 2, so "
    // ab" remains.
    return text.substr(0, static_cast<std::size_t>(both.data() - text.data()) + both.size());
}

std::string_view trim_start(std::string_view text) {
    const std::string_view both = ron::trim_white_space(text);
    return both.empty() ? std::string_view{}
                        : text.substr(static_cast<std::size_t>(both.data() - text.data()));
}

}  // namespace kr::menu
