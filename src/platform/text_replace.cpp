/*
 * Builds new strings from pieces of the inputs, which stay unchanged.
 */
#include "platform/text_replace.h"

namespace kr {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match at each position without moving pos on, and the loop would
    // never end.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0;;) {
        const std::size_t found = text.find(from, pos);
        // With no match left, the huge count is cut to the rest of the text.
        out.append(text.substr(pos, found - pos));
        if (found == std::string_view::npos) {
            return out;
        }
        out.append(to);
        pos = found + from.size();
    }
}

std::string join_texts(std::span<const std::string> parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

}  // namespace kr
