/*
 * Turns patterns, index entries, map rows and separated number text into plain lists, keeping no
 * state between calls. glob_filter_names runs glob_match over the result of index_paths;
 * mission_paths_of_world goes from map rows to asset paths, and mission_ids_of_paths from paths to
 * ids.
 */
#include "shell/mission_lists.h"

#include <algorithm>
#include <set>

#include "assets/layout.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"

namespace kr::shell {

namespace {

std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_utf8(text, at);
        out.push_back(d.cp);
        at += d.len;
    }
    return out;
}

}  // namespace

bool glob_match(std::string_view pattern_text, std::string_view text_bytes) {
    // Comparing code points instead of bytes lets a question mark stand for one whole character,
    // even one of several bytes.
    const std::u32string pattern = code_points(pattern_text);
    const std::u32string text = code_points(text_bytes);
    std::size_t p = 0;
    std::size_t t = 0;
    // The last star met and the text position it was tried from; a mismatch
    // lets that star take one more character.
    bool starred = false;
    std::size_t star_p = 0;
    std::size_t star_t = 0;
    while (t < text.size()) {
        // A star is a wild card even where the text holds a star itself:
        // taken as that character, it could not stretch when a later one
        // fails to match.
        if (p < pattern.size() && pattern[p] == U'*') {
            starred = true;
            star_p = p;
            star_t = t;
            // The star first takes nothing: only the pattern moves on.
            ++p;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starred) {
            // For "a*bc" and "abbc", the c fails against the second b; the star then takes the
            // first b, and matching resumes at the second and succeeds. Retrying only the last
            // star is enough, as the earlier ones took as little text as possible.
            p = star_p + 1;
            ++star_t;
            t = star_t;
        } else {
            return false;
        }
    }
    // With the text used up, only stars can still match: "a*" accepts "a", "a?" does not.
    while (p < pattern.size() && pattern[p] == U'*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<std::string> index_paths(const assets::AssetIndex& index) {
    // The set drops keys present in both maps and gives the paths in sorted order.
    std::set<std::string> paths;
    for (const auto& [key, entry] : index.files) {
        paths.insert(key);
    }
    for (const auto& [key, relative] : index.user_files) {
        paths.insert(key);
    }
    return {paths.begin(), paths.end()};
}

std::vector<std::string> glob_filter_names(const assets::AssetIndex& index,
                                           std::string_view pattern) {
    std::vector<std::string> paths = index_paths(index);
    std::erase_if(paths, [&](const std::string& path) { return !glob_match(pattern, path); });
    return paths;
}

std::vector<std::string> mission_paths_of_world(std::span<const MapListing> maps, bool restrict,
                                                std::uint8_t world) {
    std::vector<std::string> paths;
    for (const MapListing& map : maps) {
        // World 0 is left out of the unrestricted list, but restricting to world 0 selects exactly
        // those maps.
        if (restrict ? map.world == world : map.world != 0) {
            paths.push_back(assets::mission_asset_path(map.id));
        }
    }
    return paths;
}

std::vector<std::string> mission_ids_of_paths(std::span<const std::string> paths) {
    std::vector<std::string> ids;
    ids.reserve(paths.size());
    for (const std::string& path : paths) {
        ids.push_back(assets::file_stem_of(path));
    }
    return ids;
}

std::vector<double> parse_f64_fields(std::string_view text, char separator) {
    std::vector<double> values;
    for (;;) {
        const std::size_t cut = text.find(separator);
        // Without a further separator, cut is npos and substr takes the rest. Empty fields count:
        // "1;2;" split at the semicolon gives three values, and empty text gives one.
        values.push_back(platform::parse_number_lenient(text.substr(0, cut)));
        if (cut == std::string_view::npos) {
            return values;
        }
        text.remove_prefix(cut + 1);
    }
}

}  // namespace kr::shell
