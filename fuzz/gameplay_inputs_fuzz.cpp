// Arbitrary bytes as the gameplay library's small outside inputs, the first
// byte choosing which: the earlier game's key configuration script (what it
// binds saves and reads back as the same bindings, and every line it leaves
// is trimmed), a position text (three components, each a 32-bit float), a
// HUD flag, or key events on an open chat line (the line never holds more
// than its 120 characters, and what it sends is trimmed).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_require.h"
#include "gameplay/binds_file.h"
#include "gameplay/binds_import.h"
#include "gameplay/chat_entry.h"
#include "gameplay/client_text.h"
#include "gameplay/hud_state.h"
#include "gameplay/script_text.h"
#include "gameplay/vector_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace {

using kr::fuzz::require;
namespace gp = kr::gameplay;

void import_binds(std::string_view script) {
    gp::Binds binds;
    for (const std::string& line : gp::import_legacy_binds(binds, script)) {
        require(!line.empty() && kr::ron::trim_white_space(line) == line);
    }
    const auto written = gp::save_binds_text(binds);
    if (!written) {
        require(!kr::is_valid_utf8(script));
        return;
    }
    const auto back = gp::load_binds_text(*written);
    require(back.ok());
    const auto again = gp::save_binds_text(*back);
    require(again.ok() && *again == *written);
}

void read_vector(std::string_view text) {
    for (const double component : gp::parse_vector_text(text)) {
        require(std::isnan(component) ||
                static_cast<double>(static_cast<float>(component)) == component);
    }
}

void read_flag(std::string_view text) {
    if (gp::parse_hud_flag(text)) {
        require(!text.empty());
    }
}

// Each event: a key of the list, pressed when the byte's high bit is clear,
// and as its typed text the next bytes up to a NUL.
void type_chat(std::string_view events) {
    static constexpr std::string_view kKeys[] = {"a",  "backspace", "return", "numpadenter",
                                                 "up", "tab",       "escape", "space"};
    gp::ChatEntry chat;
    gp::toggle_chat_line(chat, false);
    std::size_t at = 0;
    while (at < events.size()) {
        const auto head = static_cast<std::uint8_t>(events[at++]);
        const std::size_t end = std::min(events.find('\0', at), events.size());
        std::optional<std::string> typed;
        if (head & 0x40) {
            typed = std::string(events.substr(at, end - at));
            at = end + 1;
        }
        const auto result = gp::chat_line_key(chat, kKeys[head % 8], (head & 0x80) == 0, typed);
        require(gp::count_chars(chat.chat_text) <= gp::kChatTextMaxChars);
        if (const auto* send = std::get_if<gp::ChatSend>(&result)) {
            require(send->text == gp::trim_blanks(send->text));
            gp::close_chat_line(chat);
            gp::toggle_chat_line(chat, true);
        } else if (std::holds_alternative<gp::ChatClose>(result)) {
            gp::close_chat_line(chat);
            require(chat.chat_text.empty() && !chat.chat_open);
            gp::toggle_chat_line(chat, false);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            import_binds(rest);
            break;
        case 1:
            read_vector(rest);
            break;
        case 2:
            read_flag(rest);
            break;
        default:
            type_chat(rest);
            break;
    }
    return 0;
}
