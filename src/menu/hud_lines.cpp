#include "menu/hud_lines.h"

namespace kr::menu {

std::vector<TextSection> line_sections(std::string_view, Rgba, std::span<const HighlightName>) {
    return {};
}

std::size_t longest_name_match(std::span<const HighlightName>, std::string_view, std::size_t,
                               std::size_t first) {
    return first;
}

void draw_message_lines(Painter&, const HudView&) {}

void draw_chat_input(Painter&, const HudView&) {}

}  // namespace kr::menu
