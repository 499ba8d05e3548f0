#include "game/player_name.h"

#include <cstddef>

#include "platform/utf8.h"

namespace kr::game {

namespace {

bool is_name_gap(char32_t cp) {
    return cp == ' ' || cp == '_';
}

}  // namespace

std::string clean_player_name(std::string_view text) {
    constexpr std::size_t kMaxChars = 16;
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '_')) {
        ++pos;
    }
    std::string out;
    std::size_t count = 0;
    bool last_was_gap = false;
    // Bytes of the result up to its last character that is no gap: what is
    // left once the trailing gaps are cut off.
    std::size_t kept_len = 0;
    while (pos < text.size() && count < kMaxChars) {
        const Decoded d = decode_utf8(text, pos);
        pos += d.len;
        if (d.cp < 32 || d.cp == '\'' || d.cp == ',' || d.cp == '.' || d.cp == '`') {
            continue;
        }
        if (is_name_gap(d.cp)) {
            if (last_was_gap) {
                continue;
            }
            last_was_gap = true;
        } else {
            last_was_gap = false;
        }
        append_utf8(out, d.cp);
        ++count;
        if (!last_was_gap) {
            kept_len = out.size();
        }
    }
    out.resize(kept_len);
    return out;
}

}  // namespace kr::game
