#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "menu/menu_canvas.h"
#include "menu/screens/form_controls.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"

// A field's typed text from whatever the window hands over: the first byte
// is the character limit, then each chunk is a key or a text event. A byte
// below 16 is a key press (its low bits the key, bit 3 an auto-repeat);
// otherwise its value less 16 is the length of the text chunk that follows,
// fed as the frame's text. Every frame ends with the field holding valid
// UTF-8 of at most the limit in characters, whatever bytes came in.
namespace {

using kr::fuzz::require;
namespace menu = kr::menu;

constexpr std::size_t kMaxInput = 4096;
// The frame's keys as the window gives them: the ones the handler acts on
// and two it ignores.
constexpr menu::MenuKey kKeys[] = {menu::MenuKey::Backspace, menu::MenuKey::Enter,
                                   menu::MenuKey::Escape,    menu::MenuKey::Tab,
                                   menu::MenuKey::Space,     menu::MenuKey::Delete,
                                   menu::MenuKey::Backspace, menu::MenuKey::ArrowLeft};

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += kr::decode_utf8(text, pos).len) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxInput) {
        return 0;
    }
    static kr::test::MenuHarness harness;
    const std::size_t limit = data[0] % 40;
    std::string text;
    std::size_t pos = 1;
    while (pos < size) {
        // One frame: a few events, text and keys.
        for (int events = 0; events < 4 && pos < size; ++events) {
            const std::uint8_t b = data[pos++];
            if (b < 16) {
                harness.key(kKeys[b & 7u], (b & 8u) != 0);
                continue;
            }
            const std::size_t len = std::min<std::size_t>(b - 16u, size - pos);
            harness.type(std::string(reinterpret_cast<const char*>(data) + pos, len));
            pos += len;
        }
        menu::TypedKeys keys;
        harness.frame(
            [&](menu::MenuCanvas& canvas) { menu::apply_typed_text(canvas, text, limit, keys); });
        require(kr::is_valid_utf8(text));
        require(characters(text) <= limit);
    }
    return 0;
}
