/*
 * Brings key texts to one spacing so that they can be compared, and looks up bind maps by name.
 */
#include "gameplay/bind_model.h"

#include "assets/field_list.h"
#include "platform/ascii.h"

namespace kr::gameplay {

std::string normalize_key_text(std::string_view text) {
    std::string out;
    assets::for_each_white_space_word(text, [&](std::string_view word) {
        if (!out.empty()) {
            out += ' ';
        }
        out += word;
    });
    return out;
}

BindMap& find_or_add_bind_map(Binds& binds, std::string_view name) {
    for (BindMap& map : binds.maps) {
        if (equals_ignore_ascii_case(map.name, name)) {
            return map;
        }
    }
    // Appending may move the stored maps, so references returned by earlier calls can dangle
    // afterwards.
    binds.maps.push_back(BindMap{std::string(name), {}});
    return binds.maps.back();
}

}  // namespace kr::gameplay
