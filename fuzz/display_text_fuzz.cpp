#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "gameplay/client_text.h"
#include "menu/display_text.h"
#include "platform/utf8.h"

// The menu's display texts on bytes from the earlier game's data or a
// server. Stripping the markup never adds a byte, leaves a complete tag or
// breaks valid UTF-8; the cleaned text is valid UTF-8 with no character
// below the blank but TAB and line feed, and cleaning it again changes
// nothing.
namespace {

using kr::fuzz::require;

bool holds_complete_tag(std::string_view text) {
    const std::size_t open = text.find('<');
    return open != std::string_view::npos && text.find('>', open + 1) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string plain = kr::gameplay::strip_markup(text);
    require(plain.size() <= text.size());
    require(!holds_complete_tag(plain));
    // Tags begin and end at ASCII bytes, so taking them out never splits a
    // character.
    require(!kr::is_valid_utf8(text) || kr::is_valid_utf8(plain));

    const std::string clean = kr::menu::sanitize_display_text(text);
    require(kr::is_valid_utf8(clean));
    for (std::size_t at = 0; at < clean.size();) {
        const kr::Decoded d = kr::decode_utf8(clean, at);
        require(d.cp >= 32 || d.cp == '\t' || d.cp == '\n');
        at += d.len;
    }
    require(kr::menu::sanitize_display_text(clean) == clean);
    return 0;
}
