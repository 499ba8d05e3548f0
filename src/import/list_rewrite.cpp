/*
 * Goes through a list text line by line and swaps each name for the file name of the asset the
 * caller's resolver gives for it. Both rewriters first turn the Latin-1 bytes into a local UTF-8
 * string and then work on views into it, so that string has to outlive the loop. The new text
 * grows in a separate string, and the first unresolved name returns an error in its place, so a
 * partial text never gets out.
 */
#include "import/list_rewrite.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "assets/layout.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::import {

namespace {

// The bounds of the first run of characters that are not white space; an
// empty run when the line has none.
std::pair<std::size_t, std::size_t> first_word(std::string_view line) {
    // The trimmed view has to point into `line`, since the pointer difference gives the number of
    // leading blank bytes. For "  a.png 3" begin is 2, the scan stops at 5 and the result is {2,
    // 7}.
    const std::string_view trimmed = ron::trim_white_space(line);
    const std::size_t begin = static_cast<std::size_t>(trimmed.data() - line.data());
    std::size_t end = 0;
    while (end < trimmed.size()) {
        // Steps by whole characters: a Latin-1 character above 0x7F takes two bytes in this text,
        // and one of them alone says nothing about white space.
        const Decoded d = decode_utf8(trimmed, end);
        if (is_white_space(d.cp)) {
            break;
        }
        end += d.len;
    }
    return {begin, begin + end};
}

}  // namespace

std::string_view asset_file_name(std::string_view asset) {
    const std::size_t slash = asset.rfind('/');
    return slash == std::string_view::npos ? asset : asset.substr(slash + 1);
}

Result<std::string> rewrite_frame_list(std::string_view bytes, const ListResolver& resolve) {
    const std::string text = assets::latin1_to_string(bytes);
    const std::string_view all = text;
    std::string out;
    std::size_t start = 0;
    // The piece after the last "\n" is a line too, empty or not, so a final
    // line end comes out as one.
    while (true) {
        const std::size_t end = all.find('\n', start);
        const bool last = end == std::string_view::npos;
        std::string_view line = all.substr(start, (last ? all.size() : end) - start);
        // Takes off every "\r" at the end of the line, not just one.
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto [word_begin, word_end] = first_word(line);
        if (word_begin == word_end) {
            out += line;
        } else {
            const std::string_view word = line.substr(word_begin, word_end - word_begin);
            const std::optional<std::string> asset = resolve("./" + std::string(word));
            if (!asset) {
                return err("frame " + std::string(word) + " is not imported");
            }
            out += line.substr(0, word_begin);
            out += asset_file_name(*asset);
            out += line.substr(word_end);
        }
        if (last) {
            return out;
        }
        out += '\n';
        // After a final "\n" this equals the text's size, which substr accepts, and the next pass
        // handles the empty last line.
        start = end + 1;
    }
}

Result<std::string> rewrite_material_list(std::string_view bytes, std::uint64_t keep,
                                          const ListResolver& resolve) {
    const std::string text = assets::latin1_to_string(bytes);
    const std::string_view all = text;
    std::string out;
    std::uint64_t kept = 0;
    std::size_t start = 0;
    // Names after the first `keep` are never resolved, so an unknown one there is no error. A list
    // with fewer names just gives a shorter text.
    while (kept < keep && start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        // Trimming takes a "\r" before the "\n" with the other blanks.
        const std::string_view name = ron::trim_white_space(all.substr(start, end - start));
        // For a last line without "\n" this is one past the size; the loop's test then ends it
        // before substr could throw.
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        // The whole trimmed line is the name, so blanks inside it belong to it, unlike in a frame
        // list.
        const std::optional<std::string> asset = resolve("./" + std::string(name));
        if (!asset) {
            return err(std::string(name) + " is not imported");
        }
        out += asset_file_name(*asset);
        out += '\n';
        ++kept;
    }
    return out;
}

}  // namespace kr::import
