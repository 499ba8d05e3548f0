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

std::string sanitize_display_text(std::string_view text) {
    return keep_characters(gameplay::strip_markup(text),
                           [](char32_t c) { return c >= 32 || c == '\t' || c == '\n'; });
}

std::string sanitize_one_line(std::string_view text) {
    std::string out = sanitize_display_text(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

std::string_view drop_last_character(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0u) != 0x80u) {
            break;
        }
    }
    return text.substr(0, end);
}

std::string_view trim_end(std::string_view text) {
    const std::string_view both = ron::trim_white_space(text);
    if (both.empty()) {
        return {};
    }
    return text.substr(0, static_cast<std::size_t>(both.data() - text.data()) + both.size());
}

std::string_view trim_start(std::string_view text) {
    const std::string_view both = ron::trim_white_space(text);
    return both.empty() ? std::string_view{}
                        : text.substr(static_cast<std::size_t>(both.data() - text.data()));
}

}  // namespace kr::menu
