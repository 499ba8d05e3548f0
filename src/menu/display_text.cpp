#include "menu/display_text.h"

#include <cstddef>

#include "gameplay/client_text.h"
#include "platform/utf8.h"

namespace kr::menu {

std::string sanitize_display_text(std::string_view text) {
    const std::string plain = gameplay::strip_markup(text);
    std::string out;
    out.reserve(plain.size());
    for (std::size_t at = 0; at < plain.size();) {
        const Decoded d = decode_utf8(plain, at);
        if (d.cp >= 32 || d.cp == '\t' || d.cp == '\n') {
            if (d.valid) {
                out.append(plain, at, d.len);
            } else {
                append_utf8(out, d.cp);
            }
        }
        at += d.len;
    }
    return out;
}

}  // namespace kr::menu
