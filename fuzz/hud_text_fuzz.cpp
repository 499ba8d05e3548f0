#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "menu/hud.h"
#include "menu/hud_lines.h"
#include "nul_split.h"
#include "painted_texts.h"
#include "platform/utf8.h"
#include "support/recording_painter.h"

// The HUD's text path on bytes from a server: the first byte picks the
// flags, then NUL-separated texts: a message line, a print, the typed chat
// text and the highlight names. Control stripping keeps only valid UTF-8
// without controls but the line feed; the sections of a line join back to
// it, each name section one of the names; the whole HUD drawn from them
// draws only valid UTF-8 and leaves its clips as it found them.
namespace {

using kr::fuzz::require;
namespace menu = kr::menu;

bool is_hud_control(char32_t cp) {
    return (cp <= 31 && cp != '\n') || (cp >= 127 && cp <= 159);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    std::vector<std::string> parts =
        kr::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    const std::string& line = parts[0];
    std::vector<menu::HighlightName> names;
    for (std::size_t k = 3; k < parts.size(); ++k) {
        names.push_back({parts[k], {static_cast<std::uint8_t>(k), 0, 0, 255}});
    }

    const std::string clean = menu::strip_hud_control_chars(line);
    require(kr::is_valid_utf8(clean));
    for (std::size_t at = 0; at < clean.size();) {
        const kr::Decoded d = kr::decode_utf8(clean, at);
        require(!is_hud_control(d.cp));
        at += d.len;
    }

    const menu::Rgba line_colour = menu::kHudText;
    const std::vector<menu::TextSection> sections = menu::line_sections(clean, line_colour, names);
    std::string joined;
    for (const menu::TextSection& section : sections) {
        require(!section.text.empty());
        require(kr::is_valid_utf8(section.text));
        if (section.colour != line_colour) {
            require(std::any_of(names.begin(), names.end(), [&](const menu::HighlightName& n) {
                return n.text == section.text && n.colour == section.colour;
            }));
        }
        joined += section.text;
    }
    require(joined == clean);

    menu::HudView view;
    view.message_lines = {{line, 1.0f, static_cast<float>(flags & 0x0F), (flags & 0x10) != 0}};
    view.highlight_names = names;
    view.chat_input = menu::ChatInput{parts[2], (flags & 0x20) != 0};
    view.center_print = parts[1];
    view.bottom_print = parts[1];
    view.caret_clock_ms = flags;
    kr::test::RecordingPainter painter;
    menu::HudTextures textures;
    textures.asset_dir = "/nonexistent";
    menu::hud_ui(painter, view, textures);
    require(painter.clip_depth() == 0);
    kr::fuzz::require_valid_texts(painter);
    return 0;
}
